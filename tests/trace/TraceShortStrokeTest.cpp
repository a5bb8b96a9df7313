// Short strokes traced with the default options: "Delete short lines" takes specks of noise, not
// the short strokes of small marks and lettering that thinning leaves as short pieces between
// junctions or off a longer stroke.
#include "RasterArt.h"
#include "TraceSettingsGuard.h"
#include "TracedFigures.h"
#include "trace/TraceOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

class TraceShortStrokeTest : public ::testing::Test {
protected:
    TraceShortStrokeTest()
    {
        TraceSettings.SetDefaults();
        TraceSettings.s_WidthSeries.SetDefault();
        TraceSettings.s_AngleSeries.SetDefault();
    }

    TraceSettingsGuard guard_;
    FigureTracer tracer_;
};

struct Stroke {
    double x0, y0, x1, y1;
};

// Points every half pixel along the stroke, without `margin` pixels at each end.
std::vector<TracedPoint> InnerPoints(const Stroke& s, double margin)
{
    std::vector<TracedPoint> points;
    const double length = std::hypot(s.x1 - s.x0, s.y1 - s.y0);
    for (double along = margin; along <= length - margin; along += 0.5) {
        const double t = along / length;
        points.push_back({s.x0 + t * (s.x1 - s.x0), s.y0 + t * (s.y1 - s.y0)});
    }
    return points;
}

// Narrow Vs, as the strokes of small lettering: near the apex thinning leaves the two arms as one
// line, and the rest of the shorter arm, beside it, as a piece shorter than the delete length.
// That piece is the only trace of its arm and stays: every point of both arms lies within half
// the width and a pixel and a half of the output, and the output keeps to the ink.
TEST_F(TraceShortStrokeTest, BothArmsOfANarrowVAreTraced)
{
    struct V {
        double width, degrees, length;
    };
    const V vs[] = {{2, 24, 16}, {3, 18, 22}, {3, 24, 16}, {1, 18, 22}, {2, 14, 30}};
    for (const V& v : vs) {
        SCOPED_TRACE("width " + std::to_string(v.width) + ", " + std::to_string(v.degrees) + " degrees, arm "
                     + std::to_string(v.length));
        auto raster = BlankRaster(60, 50);
        const double half = v.degrees / 2 * std::numbers::pi / 180;
        // The apex on the left, the upper arm longer than the lower one.
        const Stroke upper{8, 25.3, 8 + v.length * std::cos(half), 25.3 - v.length * std::sin(half)};
        const Stroke lower{8, 25.3, 8 + 0.8 * v.length * std::cos(half), 25.3 + 0.8 * v.length * std::sin(half)};
        std::vector<TracedPoint> truth;
        for (const Stroke& s : {upper, lower}) {
            DrawThickLine(*raster, s.x0, s.y0, s.x1, s.y1, v.width);
            const std::vector<TracedPoint> points = InnerPoints(s, 0);
            truth.insert(truth.end(), points.begin(), points.end());
        }
        const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
        ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
        double farthest = 0;
        for (const TracedPoint& p : truth)
            farthest = std::max(farthest, TracedFigures::NearestDistance(out.points, p));
        EXPECT_LE(farthest, v.width / 2 + 1.5);
        EXPECT_LE(out.FarthestFrom(truth), v.width / 2 + 1.0);
    }
}

// Specks shorter than the delete length are still deleted, alone or beside a stroke.
TEST_F(TraceShortStrokeTest, SpecksAreStillDeleted)
{
    auto raster = BlankRaster(60, 60);
    DrawThickLine(*raster, 10, 30, 50, 30, 3);
    DrawThickLine(*raster, 10, 10, 16, 12, 1);
    DrawThickLine(*raster, 40, 45, 40, 50, 2);
    const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
    ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
    EXPECT_EQ(out.entities, 1);
    for (const TracedPoint& p : out.points)
        EXPECT_NEAR(p.y, 30, 1.5);
}

} // namespace
