#include "RasterArt.h"
#include "TracePolylineSupport.h"

#include "trace/ChordBender.h"
#include "trace/TraceInk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Arc fitting takes no radius wider than the picture: the picture is as wide as the arc.
constexpr int32_t kWidth = 520, kHeight = 200;

double RowToY(double row)
{
    return kHeight - 1 - row;
}

// An arc of radius 500 about a centre far below the picture, in rows downwards, from angle a0
// over the sweep: its chord from end to end lies 3.3 px below its middle.
constexpr double kCx = 200.3, kCy = 640.6, kRadius = 500.0, kA0 = -1.77, kSweep = 0.23;

XY OnArc(double angle)
{
    return {kCx + kRadius * std::cos(angle), RowToY(kCy + kRadius * std::sin(angle))};
}

void DrawArc(RasterImage& raster, double width)
{
    const int steps = 400;
    for (int k = 0; k < steps; ++k) {
        const double a = kA0 + kSweep * k / steps, b = kA0 + kSweep * (k + 1) / steps;
        DrawThickLine(raster, kCx + kRadius * std::cos(a), kCy + kRadius * std::sin(a), kCx + kRadius * std::cos(b),
                      kCy + kRadius * std::sin(b), width);
    }
}

// The point halfway along the segment from v, on its bulge.
XY MiddleOfSegment(const TraceVertex* v)
{
    const TraceVertex* w = v->next;
    const double sagitta = v->bulge * std::hypot(w->x - v->x, w->y - v->y) / 2.0;
    const double length = std::hypot(w->x - v->x, w->y - v->y);
    // A positive bulge bows to the right of the way from v to w.
    return {(v->x + w->x) / 2.0 + sagitta * (w->y - v->y) / length, (v->y + w->y) / 2.0 - sagitta * (w->x - v->x) / length};
}

// A chord laid across a curved stroke is bent onto the stroke's middle with its ends kept; chords
// along straight ink stay straight, however far off its middle they lie: a chord beside a
// straight stroke's middle, and one along a straight stroke that a shorter one widens on one side
// over its middle (its ink's middle bows off the chord, but not its edges).
TEST(ChordBenderTest, OnlyChordsAcrossCurvedInkAreBent)
{
    struct Case {
        const char* name;
        void (*draw)(RasterImage&);
        XY from, to;
        bool bent;
    };
    const Case cases[] = {
        {"chord of a 4 px arc", [](RasterImage& r) { DrawArc(r, 4.0); }, OnArc(kA0), OnArc(kA0 + kSweep), true},
        {"chord of a 2 px arc, backwards", [](RasterImage& r) { DrawArc(r, 2.0); }, OnArc(kA0 + kSweep), OnArc(kA0), true},
        {"chord 2 px off a straight stroke", [](RasterImage& r) { DrawThickLine(r, 20, 100.3, 380, 100.3, 5.0); },
         {30, RowToY(102.3)}, {370, RowToY(102.3)}, false},
        {"chord of a stroke widened by a shorter one alongside",
         [](RasterImage& r) {
             DrawThickLine(r, 20, 100.3, 380, 100.3, 4.0);
             DrawThickLine(r, 90, 103.3, 310, 103.3, 3.0);
         },
         {30, RowToY(100.3)}, {370, RowToY(100.3)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<RasterImage> raster = BlankRaster(kWidth, kHeight);
        c.draw(*raster);
        const std::unique_ptr<TracePolyline> polyline = PolylineOf({c.from, c.to}, 3.0);
        const TraceInk ink(*raster);
        ChordBender(ink, kWidth).Bend({polyline.get()});
        const TraceVertex* from = polyline->First();
        EXPECT_EQ(polyline->GetVertexCount(), 2);
        EXPECT_DOUBLE_EQ(from->x, c.from.x);
        EXPECT_DOUBLE_EQ(from->next->y, c.to.y);
        if (!c.bent) {
            EXPECT_TRUE(from->StartsStraight());
            continue;
        }
        const XY middle = MiddleOfSegment(from);
        const double row = kHeight - 1 - middle.y;
        EXPECT_NEAR(std::hypot(middle.x - kCx, row - kCy), kRadius, 0.5);
    }
}

} // namespace
