// Short strokes traced with the default options: "Delete short lines" takes specks of noise, not
// the short strokes of small marks and lettering that thinning leaves as short pieces between
// junctions or off a longer stroke.
#include "FigureTraceTest.h"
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

class TraceShortStrokeTest : public FigureTraceTest {};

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

// Where a stroke crosses two strokes that run close together, thinning leaves the piece of it
// between the two junctions no longer than the stroke is wide: a piece of a stroke, not a blob
// of ink, so the crossing stroke stays traced along its whole length.
TEST_F(TraceShortStrokeTest, APieceBetweenTwoCloseJunctionsIsNoBlob)
{
    struct Case {
        double width, gap;
    };
    for (const Case& c : {Case{3, 6}, Case{2, 5}, Case{4, 7}, Case{5, 5}}) {
        SCOPED_TRACE("width " + std::to_string(c.width) + ", strokes " + std::to_string(c.gap) + " apart");
        auto raster = BlankRaster(60, 60);
        DrawThickLine(*raster, 25.3, 5, 25.3, 55, c.width);
        DrawThickLine(*raster, 25.3 + c.gap, 5, 25.3 + c.gap, 55, c.width);
        const Stroke crossing{5, 20, 55, 33};
        DrawThickLine(*raster, crossing.x0, crossing.y0, crossing.x1, crossing.y1, c.width);
        const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
        ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
        double farthest = 0;
        for (const TracedPoint& p : InnerPoints(crossing, 0))
            farthest = std::max(farthest, TracedFigures::NearestDistance(out.points, p));
        EXPECT_LE(farthest, c.width / 2 + 1.0);
    }
}

// A small thick circle cut off its centre by a thicker stroke: the short arc between the two
// junctions on the near side is no blob either, and the circle stays whole.
TEST_F(TraceShortStrokeTest, ACircleCutNearItsRimKeepsItsShortArc)
{
    struct Case {
        double radius, width, offset; // the cut's distance from the centre in radii
    };
    for (const Case& c : {Case{12, 4, 0.6}, Case{12, 3, 0.3}, Case{17.3, 3, 0.6}}) {
        SCOPED_TRACE("radius " + std::to_string(c.radius) + ", width " + std::to_string(c.width));
        auto raster = BlankRaster(80, 80);
        const double cx = 40.3, cy = 39.6;
        constexpr int kSteps = 720;
        for (int i = 0; i < kSteps; ++i) {
            const double a = 2 * std::numbers::pi * i / kSteps, b = 2 * std::numbers::pi * (i + 1) / kSteps;
            DrawThickLine(*raster, cx + c.radius * std::cos(a), cy + c.radius * std::sin(a),
                          cx + c.radius * std::cos(b), cy + c.radius * std::sin(b), c.width);
        }
        const double cut = cx + c.offset * c.radius;
        DrawThickLine(*raster, cut - 3, 2, cut + 1, 78, c.width + 2);
        const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
        ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
        ASSERT_EQ(out.circles.size(), 1u);
        EXPECT_NEAR(out.circles[0].x, cx, 1.0);
        EXPECT_NEAR(out.circles[0].y, cy, 1.0);
        EXPECT_NEAR(out.circles[0].radius, c.radius, 1.0);
    }
}

// Specks shorter than the delete length and blobs of ink are still deleted, alone or beside a
// stroke.
TEST_F(TraceShortStrokeTest, SpecksAndBlobsAreStillDeleted)
{
    auto raster = BlankRaster(60, 60);
    DrawThickLine(*raster, 10, 30, 50, 30, 3);
    DrawThickLine(*raster, 10, 10, 16, 12, 1);
    DrawThickLine(*raster, 40, 45, 40, 50, 2);
    FillDisc(*raster, 40.2, 12.3, 6);
    const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
    ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
    EXPECT_EQ(out.entities, 1);
    for (const TracedPoint& p : out.points)
        EXPECT_NEAR(p.y, 30, 1.5);
}

} // namespace
