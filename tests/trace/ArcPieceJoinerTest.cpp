#include "RasterArt.h"

#include "trace/ArcPieceJoiner.h"
#include "trace/TraceInk.h"
#include "trace/TracePolyline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 420, kHeight = 300;

// A curve through the top (210, 220) of the picture (tracer terms, y upwards) with a level tangent
// there, by its signed arc length from the top (negative leftwards): on a circle of the radius
// below the top, or on the level line for radius 0.
struct Curve {
    double radius;

    Point2d At(double s) const
    {
        if (radius == 0)
            return Point2d(210 + s, 220);
        const double a = std::numbers::pi / 2 - s / radius;
        return Point2d(210 + radius * std::cos(a), 220 - radius + radius * std::sin(a));
    }
    // The bulge of the arc from arc length s0 to s1 (clockwise, as the curve bends down).
    double Bulge(double s0, double s1) const { return radius == 0 ? 0.0 : std::tan(-(s1 - s0) / radius / 4); }
};

// Draws the curve from arc length s0 to s1 as ink of the width.
void DrawCurve(RasterImage& raster, const Curve& curve, double s0, double s1, double width)
{
    for (double s = s0; s < s1; s += 1.0) {
        const Point2d a = curve.At(s), b = curve.At(std::min(s + 1.0, s1));
        DrawThickLine(raster, a.x, kHeight - 1 - a.y, b.x, kHeight - 1 - b.y, width);
    }
}

// A piece of the curve from arc length s0 to s1 as a polyline of arc segments of about `step`.
std::unique_ptr<TracePolyline> Piece(const Curve& curve, double s0, double s1, double step)
{
    auto polyline = std::make_unique<TracePolyline>();
    const int segments = std::max(1, static_cast<int>(std::round((s1 - s0) / step)));
    for (int k = 0; k <= segments; ++k) {
        const double s = s0 + (s1 - s0) * k / segments;
        const Point2d p = curve.At(s);
        polyline->AddPoint(p.x, p.y, 2.0);
        if (k < segments)
            polyline->Last()->bulge = curve.Bulge(s, s0 + (s1 - s0) * (k + 1) / segments);
    }
    // As arc fitting leaves a polyline it bent.
    polyline->allStraight = curve.radius == 0;
    return polyline;
}

} // namespace

// Two pieces of one circle whose free ends face each other across a gap in which the ink goes on
// round the circle become one polyline: their arcs and the gap one arc segment on the circle. A
// piece that goes on along another circle with the same tangent (a smaller one, or a straight line)
// is no piece of that circle: it stays apart.
TEST(ArcPieceJoiner, JoinsPiecesOfOneCircleAndNoOtherCurve)
{
    struct Case {
        const char* name;
        double secondRadius; // of the curve the right piece lies on
        bool joined;
    };
    const Case cases[] = {{"one circle", 200, true}, {"a smaller circle", 110, false}, {"a line", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Curve left{200}, right{c.secondRadius};
        auto raster = BlankRaster(kWidth, kHeight);
        DrawCurve(*raster, left, -150, 0, 2.0);
        DrawCurve(*raster, right, 0, 150, 2.0);
        std::unique_ptr<TracePolyline> a = Piece(left, -140, -10, 30);
        std::unique_ptr<TracePolyline> b = Piece(right, 10, 140, 30);
        const int before = a->GetVertexCount() + b->GetVertexCount();
        const TraceInk ink(*raster);
        const std::vector<TracePolyline*> emptied = ArcPieceJoiner(*raster, ink, 1000).Join({a.get(), b.get()});
        if (!c.joined) {
            EXPECT_TRUE(emptied.empty());
            EXPECT_EQ(a->GetVertexCount() + b->GetVertexCount(), before);
            continue;
        }
        ASSERT_EQ(emptied.size(), 1u);
        const TracePolyline& joined = emptied[0] == b.get() ? *a : *b;
        ASSERT_EQ(joined.GetVertexCount(), 2);
        // The arc segment runs from one far end to the other round the drawn circle.
        const TraceVertex* first = joined.First();
        const Point2d ends[2] = {left.At(-140), left.At(140)};
        const Point2d from(first->x, first->y), to(first->next->x, first->next->y);
        EXPECT_LT(std::min(std::hypot(from.x - ends[0].x, from.y - ends[0].y), std::hypot(from.x - ends[1].x, from.y - ends[1].y)), 0.01);
        EXPECT_LT(std::min(std::hypot(to.x - ends[0].x, to.y - ends[0].y), std::hypot(to.x - ends[1].x, to.y - ends[1].y)), 0.01);
        // Its middle lies off the chord's middle by the sagitta, on the bulge's side.
        const double chord = std::hypot(to.x - from.x, to.y - from.y), sagitta = first->bulge * chord / 2;
        const Point2d middle((from.x + to.x) / 2 + (to.y - from.y) / chord * sagitta,
                             (from.y + to.y) / 2 - (to.x - from.x) / chord * sagitta);
        EXPECT_LT(std::hypot(middle.x - 210, middle.y - 220), 0.5) << middle.x << " " << middle.y;
    }
}
