// Whether a dimension text reads upright in some output (the view, a printed page, a DXF block): the
// font's strokes of the same text, laid out by the test at angle 0 (upright by definition), are placed
// on the text's box in the expected reading direction, and the output is asked for ink along them. The
// same strokes turned half round about the box's centre give the other answer, so an upside-down text
// shows as a low upright share and a high turned one.
#pragma once

#include "display/TextStyle.h"
#include "drawing/Angle.h"
#include "drawing/DimensionGeometry.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxDimStyle.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

// The strokes of a text as the style lays them out.
class StrokeCollector : public StrokeSink {
public:
    void AddPolyline(int32_t count, const Point2d* points) override
    {
        strokes.emplace_back(points, points + count);
    }
    std::vector<std::vector<Point2d>> strokes;
};

// Where a dimension's text box lies, as the placement rules put it, and the text's size.
struct DimensionTextBox {
    std::string text;
    Point2d centre;
    double height = 0.0;
    double width = 0.0;
};

// The text box of a generated dimension (call with the dimension's database current). Linear and
// angular texts are centred on point 11; a radial text starts one gap along the leader beyond point 10
// and one gap above it.
inline DimensionTextBox TextBoxOf(DrawingDatabase& database, const DimensionGeometry& g)
{
    DimensionTextBox box;
    const GxDimStyle& style = *database.DimStyle();
    box.text = g.text;
    box.height = style.textHeight * style.dimScale;
    const double gap = style.textGap * style.dimScale;
    Point2d extent;
    database.GetTextStyle()->GetTextExtent(g.text.c_str(), box.height, extent);
    box.width = extent.x;
    if (g.kind == DimensionGeometry::kRadial || g.kind == DimensionGeometry::kDiameter) {
        const Point2d& p10 = g.DefPoint(10);
        const double t = VectorAngle(g.DefPoint(13), p10);
        const double along = gap + box.width / 2.0, up = gap + box.height / 2.0;
        box.centre = Point2d(p10.x + along * std::cos(t) - up * std::sin(t), p10.y + along * std::sin(t) + up * std::cos(t));
    } else {
        box.centre = g.DefPoint(11);
    }
    return box;
}

struct UprightShares {
    double upright = 0.0;  // share of the upright strokes' points that find ink
    double turned = 0.0;   // the same for the strokes turned half round
};

// `inkAt` answers for a world point. `readingAngle` is the direction the text should read in.
inline UprightShares MeasureUpright(DrawingDatabase& database, const DimensionTextBox& box, double readingAngle,
                                    const std::function<bool(const Point2d&)>& inkAt)
{
    StrokeCollector reference;
    database.GetTextStyle()->WriteDxfText(Point2d(0, 0), box.height, 0.0, box.text.c_str(), true, reference);
    const double step = box.height / 40.0;
    const double c = std::cos(readingAngle), s = std::sin(readingAngle);
    int samples = 0, upright = 0, turned = 0;
    auto place = [&](double u, double v) {
        return Point2d(box.centre.x + u * c - v * s, box.centre.y + u * s + v * c);
    };
    for (const std::vector<Point2d>& stroke : reference.strokes) {
        for (size_t i = 0; i + 1 < stroke.size(); ++i) {
            const Point2d a = stroke[i], b = stroke[i + 1];
            const int n = std::max(1, int(std::hypot(b.x - a.x, b.y - a.y) / step));
            for (int k = 0; k <= n; ++k) {
                const double u = a.x + (b.x - a.x) * k / n, v = a.y + (b.y - a.y) * k / n;
                ++samples;
                upright += inkAt(place(u, v));
                turned += inkAt(place(-u, -v));
            }
        }
    }
    if (samples == 0)
        return {};
    return {double(upright) / samples, double(turned) / samples};
}
