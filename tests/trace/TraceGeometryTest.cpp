/*
 * Checks the plane geometry helpers that tracing uses, each called directly with small hand-picked
 * numbers whose answers can be worked out by hand. These cover segment intersection under three
 * modes, distance snapping, angle wrapping and arc ranges, a quadratic solver, tolerance
 * comparisons, the circular TraceVertex list, clipping a box against the global
 * TraceClipRectangle, and crossings of segments and circles with arcs. ClipBoxToRect reads that
 * global, so its test sets it first and clears it afterwards.
 */
#include "TraceSettingsGuard.h"
#include "trace/TraceGeometry.h"
#include "trace/TraceVertex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// The expected answer of IntersectTraceLines for modes 0, 1 and 2, and the crossing point, which
// is the same in every mode.
struct LineCase {
    const char* name;
    Point2d p1, p2, p3, p4;
    bool infinite, firstSegment, bothSegments;
    Point2d crossing;
};

} // namespace

TEST(TraceGeometry, IntersectTraceLinesByMode)
{
    const LineCase cases[] = {
        {"crossing inside both", {0, 0}, {2, 0}, {1, -1}, {1, 1}, true, true, true, {1, 0}},
        {"beyond the first segment", {0, 0}, {2, 0}, {3, -1}, {3, 1}, true, false, false, {3, 0}},
        {"at the first segment's end", {0, 0}, {2, 0}, {2, -1}, {2, 1}, true, true, true, {2, 0}},
        {"beyond the second segment", {0, 0}, {2, 0}, {1, 1}, {1, 2}, true, true, false, {1, 0}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Indexed by mode: 0 accepts any crossing of the infinite lines, 1 only one on the first
        // segment, 2 only one on both segments.
        const bool expected[3] = {c.infinite, c.firstSegment, c.bothSegments};
        for (int16_t mode = 0; mode <= 2; ++mode) {
            // Starts at (-7, -7), so the check shows that the crossing was actually written.
            Point2d out(-7, -7);
            EXPECT_EQ(IntersectTraceLines(c.p1, c.p2, c.p3, c.p4, mode, out), expected[mode]) << "mode " << mode;
            // The crossing is written in every mode, also when it lies off a segment.
            EXPECT_NEAR(out.x, c.crossing.x, 1e-12);
            EXPECT_NEAR(out.y, c.crossing.y, 1e-12);
        }
    }
}

TEST(TraceGeometry, ParallelLinesLeaveTheOutputAlone)
{
    for (int16_t mode = 0; mode <= 2; ++mode) {
        Point2d out(-7, -7);
        EXPECT_FALSE(IntersectTraceLines({0, 0}, {2, 0}, {0, 1}, {5, 1}, mode, out));
        // Collinear lines count as parallel: the call returns false and leaves the output
        // unchanged.
        EXPECT_FALSE(IntersectTraceLines({0, 0}, {2, 0}, {3, 0}, {5, 0}, mode, out)); // collinear
        EXPECT_EQ(out, Point2d(-7, -7));
    }
}

TEST(TraceGeometry, PointDistanceSnapsToZero)
{
    // Both coordinates differ by 9e-6, a distance of about 1.27e-5, yet the result is 0, while a
    // difference of 1e-5 on x alone is not snapped; the snap goes by the coordinate differences,
    // not by the distance.
    EXPECT_EQ(TracePointDistance({1, 1}, {1 + 9e-6, 1 - 9e-6}), 0.0);
    EXPECT_NEAR(TracePointDistance({1, 1}, {1 + 1e-5, 1}), 1e-5, 1e-12); // not strictly below
    EXPECT_DOUBLE_EQ(TracePointDistance({0, 0}, {3, 4}), 5.0);
}

TEST(TraceGeometry, AngleBetweenVectors)
{
    EXPECT_DOUBLE_EQ(AngleBetween(1, 0, 5, 0), 0.0);
    EXPECT_DOUBLE_EQ(AngleBetween(1, 0, -3, 0), kPi);
    EXPECT_NEAR(AngleBetween(2, 0, 0, 7), kPi / 2, 1e-15);
    EXPECT_NEAR(AngleBetween(0, 0, 1, 0), kPi / 2, 1e-15); // a zero vector is used as it is
}

TEST(TraceGeometry, AngleRanges)
{
    // 0.1 and 2π - 0.1 are 0.2 apart across zero, so they are near within 0.3 but not within 0.15;
    // 7π is treated as π.
    EXPECT_TRUE(AnglesNear(0.1, 2 * kPi - 0.1, 0.3));
    EXPECT_FALSE(AnglesNear(0.1, 2 * kPi - 0.1, 0.15));
    EXPECT_TRUE(AnglesNear(7 * kPi, kPi + 0.05, 0.1));
    // Measured counter-clockwise, the sweep from 3π/2 to π/2 passes through zero and is π.
    EXPECT_DOUBLE_EQ(CounterClockwiseSweep(3 * kPi / 2, kPi / 2), kPi);
    EXPECT_DOUBLE_EQ(CounterClockwiseSweep(kPi / 2, 3 * kPi / 2), kPi);
    EXPECT_DOUBLE_EQ(CounterClockwiseSweep(-kPi / 2, 0), kPi / 2);

    // The arc from 350° to 10° wraps through 0°, so 0° lies inside it and 20° does not; 5e-6 past
    // the end still counts as inside.
    EXPECT_TRUE(AngleInArc(Degrees(350), Degrees(10), 0.0));
    EXPECT_FALSE(AngleInArc(Degrees(350), Degrees(10), Degrees(20)));
    EXPECT_TRUE(AngleInArc(Degrees(10), Degrees(100), Degrees(100) + 5e-6));
    EXPECT_TRUE(AngleInArcWidened(Degrees(10), Degrees(100), Degrees(9.5), Degrees(1)));
    EXPECT_FALSE(AngleInArcWidened(Degrees(10), Degrees(100), Degrees(8), Degrees(1)));
}

TEST(TraceGeometry, NormalizeAngleKeepsAFullTurn)
{
    // The result lies in (0, 2π]: -π/2 becomes 3π/2, while 2π stays 2π instead of becoming 0;
    // infinity passes through unchanged.
    EXPECT_DOUBLE_EQ(TraceNormalizeAngle(-kPi / 2), 3 * kPi / 2);
    EXPECT_DOUBLE_EQ(TraceNormalizeAngle(2 * kPi), 2 * kPi);
    EXPECT_NEAR(TraceNormalizeAngle(5 * kPi), kPi, 1e-12);
    EXPECT_NEAR(TraceNormalizeAngle(1e6), std::fmod(1e6, 2 * kPi), 1e-6);
    EXPECT_TRUE(std::isinf(TraceNormalizeAngle(INFINITY)));
}

TEST(TraceGeometry, SolveTraceQuadratic)
{
    struct Case {
        double a, b, c;
        int kind;
        double r1, r2;
    };
    // x² - 3x + 2 gives kind 1 with roots 1 and 2; x² + 2x + 1 gives kind 0 with -1 in both; a
    // linear equation and one with no real roots give -1 and leave both roots at 99.
    const Case cases[] = {{1, -3, 2, 1, 2, 1}, {1, 2, 1, 0, -1, -1}, {0, 1, 1, -1, 99, 99}, {1, 0, 1, -1, 99, 99}};
    for (const Case& c : cases) {
        double r1 = 99, r2 = 99;
        EXPECT_EQ(SolveTraceQuadratic(c.a, c.b, c.c, r1, r2), c.kind) << c.a << " " << c.b << " " << c.c;
        EXPECT_DOUBLE_EQ(r1, c.r1);
        EXPECT_DOUBLE_EQ(r2, c.r2);
    }
}

TEST(TraceGeometry, ToleranceComparisons)
{
    // The box around the segment is widened by 0.001: a point 0.001 outside counts as near, while
    // 0.0011 outside does not.
    EXPECT_TRUE(PointNearSegmentBox(0, 0, 10, 5, 10.001, -0.001));
    EXPECT_FALSE(PointNearSegmentBox(0, 0, 10, 5, 10.0011, 2));
    EXPECT_TRUE(IsNearWithinMilli(1.0, 1.001));
    EXPECT_FALSE(IsNearWithinMilli(1.0, 1.0011));
    EXPECT_TRUE(IsNearEqual(1.0, 1.5, 0.5));
    EXPECT_TRUE(PointsNear(0, 0, 0.5, -0.5, 0.5));
    EXPECT_FALSE(PointsNear(0, 0, 0.5, -0.6, 0.5));
}

// RingInsertLast returns the head of a circular list; RingRemove returns the new head and sets the
// removed record's next to null, leaving the record for the caller to delete.
TEST(TraceGeometry, RingRoutines)
{
    TraceVertex* first = nullptr;
    TraceVertex* records[3];
    for (int i = 0; i < 3; ++i) {
        records[i] = new TraceVertex;
        records[i]->x = i;
        first = RingInsertLast(first, records[i]);
    }
    ASSERT_EQ(first, records[0]);
    EXPECT_EQ(first->prev, records[2]);
    EXPECT_EQ(records[2]->next, records[0]);

    first = RingRemove(first, records[0]);
    EXPECT_EQ(first, records[1]);
    EXPECT_EQ(records[0]->next, nullptr);
    EXPECT_EQ(first->prev, records[2]);
    delete records[0];

    first = RingRemoveLast(first); // deletes records[2]
    EXPECT_EQ(first, records[1]);
    EXPECT_EQ(first->next, first);
    // Removing the only record empties the ring, and nullptr comes back.
    EXPECT_EQ(RingRemove(first, records[1]), nullptr);
    delete records[1];
    EXPECT_EQ(RingRemove(nullptr, nullptr), nullptr);

    TraceVertex* ring = nullptr;
    for (int i = 0; i < 4; ++i)
        ring = RingInsertLast(ring, new TraceVertex);
    RingDeleteAll(ring); // checked for leaks by the sanitizer build
}

TEST(TraceGeometry, ClipBoxToRect)
{
    TraceClipRectangle = {0, 10, 10, 0};
    TraceBox out;
    // The box 5..15 by -5..5 is cut to 5..10 by 0..5 and reported as 1; boxes wholly outside give
    // 0.
    EXPECT_EQ(ClipBoxToRect({5, 15, -5, 5}, out), 1);
    EXPECT_EQ(out.minX, 5);
    EXPECT_EQ(out.maxX, 10);
    EXPECT_EQ(out.minY, 0);
    EXPECT_EQ(out.maxY, 5);
    EXPECT_EQ(ClipBoxToRect({11, 15, 0, 5}, out), 0);
    EXPECT_EQ(ClipBoxToRect({1, 2, -5, -1}, out), 0);
    // The global is reset, so the clip set here does not reach other tests.
    TraceClipRectangle = {};
}

TEST(TraceGeometry, ArcIntersections)
{
    // Unit circle at the origin, limited to the upper half from 0 to π.
    const TraceArcShape upperHalf{{0, 0}, 1, 0, kPi};
    Point2d found[2];
    // A horizontal segment through the upper half circle.
    ASSERT_EQ(IntersectTraceSegmentArc({-2, 0.5}, {2, 0.5}, upperHalf, found), 2);
    // At y = 0.5 the circle gives x = ±sqrt(1 - 0.25) = ±sqrt(0.75).
    EXPECT_NEAR(std::fabs(found[0].x), std::sqrt(0.75), 1e-12);
    EXPECT_NEAR(found[0].x, -found[1].x, 1e-12);
    // Below the half circle: no crossing on the arc.
    EXPECT_EQ(IntersectTraceSegmentArc({-2, -0.5}, {2, -0.5}, upperHalf, found), 0);
    // A tangent at the top counts once.
    ASSERT_EQ(IntersectTraceSegmentArc({-2, 1}, {2, 1}, upperHalf, found), 1);
    EXPECT_NEAR(found[0].x, 0, 1e-12);
    Point2d tangent;
    EXPECT_TRUE(LineArcTangentPoint({-2, 1}, {2, 1}, upperHalf, tangent));
    EXPECT_FALSE(LineArcTangentPoint({-2, -1}, {2, -1}, upperHalf, tangent));

    const TraceArcShape shifted{{1, 0}, 1, 0, 2 * kPi};
    // The circles meet at (0.5, ±sqrt(0.75)); only the upper point lies on the half arc.
    ASSERT_EQ(IntersectTraceArcs(upperHalf, shifted, found), 1); // only the upper crossing is on both
    EXPECT_NEAR(found[0].x, 0.5, 1e-12);
    EXPECT_NEAR(found[0].y, std::sqrt(0.75), 1e-12);
}
