/*
 * Checks which traced pieces the circle leftover filter treats as leftovers of a circle's stroke,
 * and which end runs it cuts off free ends. Every case uses the same ring: 3 px wide, radius 20,
 * centred on (40, 30). Each case builds a fresh polyline from points placed on or off that ring.
 * Leftovers takes the circles and candidate polylines and returns those that go. EndRuns finds
 * runs, CutOff trims the first one in place, and the stroke's remaining vertices are compared with
 * the case's leading points.
 */
#include "RasterArt.h"
#include "TracePolylineSupport.h"

#include "trace/CircleLeftoverFilter.h"
#include "trace/TraceCircle.h"
#include "trace/TraceInk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

// A ring of 3 px ink round (40, 30), radius 20, with pieces laid along and across it.
constexpr double kCentreX = 40.0, kCentreY = 30.0, kRadius = 20.0, kRingWidth = 3.0;

XY OnRing(double degrees, double off = 0.0)
{
    // Degrees become radians, and `off` moves the point radially, outward when positive and inward
    // when negative. For example, OnRing(90, -6) gives (40, 30 + 14) = (40, 44).
    const double a = degrees * std::numbers::pi / 180.0;
    return {kCentreX + (kRadius + off) * std::cos(a), kCentreY + (kRadius + off) * std::sin(a)};
}

std::unique_ptr<TraceCircle> Ring()
{
    // Width is set after construction, so every caller gets a ring matching kRingWidth, the 3 px
    // the pieces are drawn with.
    std::unique_ptr<TraceCircle> circle(MakeCircle(Point3d(kCentreX, kCentreY), kRadius));
    circle->SetWidth(kRingWidth);
    return circle;
}

struct PieceCase {
    std::string name;
    std::vector<XY> points;
    double width;
    double bulge; // of the first segment
    bool goes;
};

TEST(CircleLeftoverFilterTest, OnlyPiecesWithinTheCirclesStrokeGo)
{
    // The bulge of a segment turning a third of the way round, counter-clockwise.
    const double kThirdBulge = std::tan(2.0 * std::numbers::pi / 3.0 / 4.0);
    // A third of a turn is 120 degrees, so the bulge is tan(30 degrees), about 0.577, matching the
    // arcs from 100 to 220 degrees.
    const std::vector<PieceCase> cases = {
        {"a short chord of the ring", {OnRing(20), OnRing(45)}, 3.0, 0.0, true},
        {"a chord with its end drawn into a crossing's ink", {OnRing(20), OnRing(45), OnRing(48, 1.5)}, 3.0, 0.0,
         true},
        {"an arc along the ring, a third of it", {OnRing(100), OnRing(220)}, 3.0, kThirdBulge, true},
        {"the same arc bulged the other way", {OnRing(100), OnRing(220)}, 3.0, -kThirdBulge, false},
        {"a long chord that leaves the ring mid-way", {OnRing(20), OnRing(80)}, 3.0, 0.0, false},
        {"a stroke across the ring", {OnRing(300, -6.0), OnRing(300, 6.0)}, 3.0, 0.0, false},
        {"a thicker stroke along the ring", {OnRing(20), OnRing(45)}, 8.0, 0.0, false},
        {"a piece longer than half the ring", {OnRing(0), OnRing(60), OnRing(120), OnRing(180), OnRing(200)}, 3.0,
         0.0, false},
    };
    const std::unique_ptr<TraceCircle> ring = Ring();
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TracePolyline> piece = PolylineOf(c.points, c.width);
        // Only the first segment's bulge is set; later segments keep whatever bulge PolylineOf
        // gave them.
        piece->First()->bulge = c.bulge;
        const std::vector<TracePolyline*> gone = CircleLeftoverFilter::Leftovers({ring.get()}, {piece.get()});
        // Each case passes a single piece, so the result holds either that piece or nothing.
        EXPECT_EQ(gone.size(), c.goes ? 1u : 0u);
    }
}

TEST(CircleLeftoverFilterTest, APieceWhoseEndMeetsAnotherStrokeStays)
{
    const std::unique_ptr<TraceCircle> ring = Ring();
    const std::unique_ptr<TracePolyline> piece = PolylineOf({OnRing(20), OnRing(45)}, 3.0);
    // A stroke leaving the ring outwards from the piece's second end, and one far off.
    const std::unique_ptr<TracePolyline> stroke = PolylineOf({OnRing(45, 0.5), OnRing(45, 30.0)}, 3.0);
    const std::unique_ptr<TracePolyline> apart = PolylineOf({{150.0, 10.0}, {170.0, 60.0}}, 3.0);
    // Without the outward stroke, the piece's end at 45 degrees is free and the piece goes; the
    // distant polyline has no effect on it.
    EXPECT_TRUE(CircleLeftoverFilter::Leftovers({ring.get()}, {piece.get(), apart.get()}).size() == 1u);
    // The stroke starts 0.5 px outward from the piece's end, so that end counts as meeting another
    // stroke and nothing goes.
    EXPECT_TRUE(CircleLeftoverFilter::Leftovers({ring.get()}, {piece.get(), stroke.get(), apart.get()}).empty());
}

// A point `back` pixels back along the ring's tangent from the point at the angle, counter-clockwise
// being forward.
XY BackAlongTangent(double degrees, double back)
{
    const double a = degrees * std::numbers::pi / 180.0;
    const XY on = OnRing(degrees);
    // The counter-clockwise tangent at angle a is (-sin a, cos a), so subtracting `back` times it
    // steps behind the point.
    return {on.x + back * std::sin(a), on.y - back * std::cos(a)};
}

struct EndRunCase {
    std::string name;
    std::vector<XY> points; // the last end free, the run towards it
    double width;
    bool meetsAnother; // another polyline's end lies at the free end
    size_t keptVertices; // 0: no run is cut
};

TEST(CircleLeftoverFilterTest, OnlyRunsGoingOnAlongTheRingFromAJunctionAreCutOffAFreeEnd)
{
    const std::vector<EndRunCase> cases = {
        {"a stroke from inside turning onto the ring", {OnRing(300, -15.0), OnRing(300), OnRing(330), OnRing(350)},
         3.0, false, 2},
        {"the same run with another stroke going on from its end",
         {OnRing(300, -15.0), OnRing(300), OnRing(330), OnRing(350)}, 3.0, true, 0},
        {"a stroke along the tangent going on round the ring",
         {BackAlongTangent(300, 15.0), OnRing(300), OnRing(330), OnRing(350)}, 3.0, false, 0},
        {"a run shorter than twice the stroke across", {OnRing(300, -15.0), OnRing(300), OnRing(320)}, 3.0, false, 0},
        {"a thicker stroke along the ring", {OnRing(300, -15.0), OnRing(300), OnRing(330), OnRing(350)}, 8.0, false,
         0},
    };
    const std::unique_ptr<TraceCircle> ring = Ring();
    // The ink image stays blank; it only has to cover the ring, which reaches x 60 and y 50.
    const auto raster = BlankRaster(100, 80);
    const TraceInk ink(*raster);
    for (const EndRunCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TracePolyline> stroke = PolylineOf(c.points, c.width);
        // This polyline starts at the stroke's free end and runs to a far corner, but it is passed
        // only when the case says the end meets another.
        const std::unique_ptr<TracePolyline> other = PolylineOf({c.points.back(), {95.0, 75.0}}, 3.0);
        std::vector<TracePolyline*> polylines = {stroke.get()};
        if (c.meetsAnother)
            polylines.push_back(other.get());
        const std::vector<CircleLeftoverFilter::Run> runs = CircleLeftoverFilter::EndRuns({ring.get()}, polylines, ink);
        ASSERT_EQ(runs.size(), c.keptVertices > 0 ? 1u : 0u);
        if (runs.empty())
            continue;
        CircleLeftoverFilter::CutOff(runs[0]);
        // With keptVertices of 2, the inside start and OnRing(300) survive, and the run on round
        // the ring to 330 and 350 degrees is gone.
        const std::vector<XY> kept(c.points.begin(), c.points.begin() + static_cast<std::ptrdiff_t>(c.keptVertices));
        Points expected;
        for (const XY& p : kept)
            expected.emplace_back(p.x, p.y);
        ExpectPoints(*stroke, expected);
    }
}

} // namespace
