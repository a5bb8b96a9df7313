/*
 * Tests the intersection routines and the helpers beneath them: solving quadratics, testing
 * whether an angle lies in a sweep, and testing a point against a segment's box or a ray. It then
 * covers lines, rays, segments, circles and arcs, where a mode chooses which of the two figures is
 * cut to its extent. Outputs are preset to a far-off sentinel point so that each case can tell a
 * written result from one left alone. The counts and the order of crossings are checked along with
 * the points. Many cases put offsets of 5e-8 and 2e-7 on either side of the routines' tolerance
 * and expect the first to count and the second not.
 */
#include "drawing/Intersections.h"

#include "drawing/Angle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Points are compared to 1e-12 unless a case passes its own tolerance.
constexpr double kExact = 1e-12;
// This sentinel lies far from every test point, so an output still equal to it was never written.
const Point2d kUntouched(-777.0, 777.0);
// sin 60°, the height above and below the axis at which two unit circles with centres 1 apart
// cross.
const double kSqrt3Half = std::sqrt(3.0) / 2.0;

void ExpectPointNear(const Point2d& actual, const Point2d& expected, double tolerance = kExact)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

}  // namespace

TEST(Intersections, SolveQuadratic)
{
    struct Case {
        double a, b, c;
        int16_t count;
        double root1, root2;
    };
    // For example, {1,-2,1} has discriminant 4 - 4 = 0 and so one root, 2 / 2 = 1. {1,0,-2e-8} has
    // discriminant 8e-8, small enough to count as 0, giving one root, 0. A zero a falls back to
    // the linear root, -c / b = 2.
    const Case cases[] = {
        {1, -2, 1, 1, 1, 1},     // double root
        {1, 0, -1, 2, -1, 1},    // in the order (-b - sqrt) / 2a, (-b + sqrt) / 2a
        {-1, 0, 1, 2, 1, -1},    // the same order with a negative leading factor
        {1, -3, 2, 2, 1, 2},
        {0, 0, 5, 0, 0, 0},
        {0, 2, -4, 1, 2, 2},     // linear
        {1, 0, 1, 0, 0, 0},
        {1, 0, -2e-8, 1, 0, 0},  // discriminant 8e-8: within the tolerance of 0
    };
    // When no root is found the outputs stay as they were preset, so the count alone tells the
    // caller whether r1 and r2 hold anything.
    for (const Case& c : cases) {
        double r1 = -99, r2 = -99;
        ASSERT_EQ(SolveQuadratic(c.a, c.b, c.c, r1, r2), c.count) << c.a << " " << c.b << " " << c.c;
        if (c.count > 0) {
            EXPECT_NEAR(r1, c.root1, kExact);
            EXPECT_NEAR(r2, c.root2, kExact);
        } else {
            EXPECT_EQ(r1, -99);
        }
    }
    // Roots eight orders of magnitude apart keep their digits.
    double r1 = 0, r2 = 0;
    // The product of the roots is c / a = 1, so the small root is 1 / 1e8. Asking for it to within
    // 1e-22 rules out any result that loses its digits to cancellation between -b and the square
    // root.
    ASSERT_EQ(SolveQuadratic(1, -1e8, 1, r1, r2), 2);
    EXPECT_NEAR(r1, 1e-8, 1e-22);
    EXPECT_NEAR(r2, 1e8, 1e-6);
    ASSERT_EQ(SolveQuadratic(1, 1e8, 1, r1, r2), 2);
    EXPECT_NEAR(r1, -1e8, 1e-6);
    EXPECT_NEAR(r2, -1e-8, 1e-22);
}

TEST(Intersections, AngleInSweep)
{
    struct Case {
        double start, end, angle;
        bool inside;
    };
    // Sweeps run counter-clockwise from start to end. When end is below start the sweep wraps
    // through 0: from 3π/2 to π/2 it holds 0 but not π, and from π to π/2 it holds 3π/2. Equal
    // ends mean the full circle, and angles stored beyond one turn are reduced first.
    const Case cases[] = {
        {0, kTwoPi, 0, true},              // the full circle
        {0, kTwoPi, 4.0, true},
        {1.0, 1.0, 3.0, true},             // equal ends: the full circle
        {3 * kHalfPi, kHalfPi, 0, true},   // the sweep passes angle 0
        {3 * kHalfPi, kHalfPi, kPi, false},
        {0, kHalfPi, kHalfPi + 5e-8, true},
        {0, kHalfPi, kHalfPi + 2e-7, false},
        {0, kHalfPi, -5e-8, true},
        {0, kHalfPi, -2e-7, false},
        {kHalfPi, kPi, 0, false},
        {5 * kHalfPi + 0.1, 3 * kPi, kHalfPi + 0.2, true},  // stored beyond one turn
        {kPi, kHalfPi, 3 * kHalfPi, true},  // end below start: the sweep runs through 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(AngleInSweep(c.start, c.end, c.angle), c.inside) << c.start << " " << c.end << " " << c.angle;
}

TEST(Intersections, PointInSegmentBoxAndAheadOnRay)
{
    struct BoxCase {
        Point2d p;
        bool inside;
    };
    // The box spans the end points in either order and is widened by the tolerance: a point 5e-8
    // outside it counts, a point 2e-7 outside does not. A vertical segment's zero-width box gets
    // the same widening.
    const BoxCase boxCases[] = {
        {{1, 1}, true}, {{0, 0}, true}, {{2, 2}, true}, {{2 + 5e-8, 1}, true}, {{2 + 2e-7, 1}, false},
        {{1, -2e-7}, false},
    };
    for (const BoxCase& c : boxCases) {
        EXPECT_EQ(PointInSegmentBox({0, 0}, {2, 2}, c.p), c.inside) << c.p.x << "," << c.p.y;
        EXPECT_EQ(PointInSegmentBox({2, 2}, {0, 0}, c.p), c.inside);
    }
    EXPECT_TRUE(PointInSegmentBox({1, 0}, {1, 5}, {1 + 5e-8, 3}));  // a vertical segment's thin box

    struct RayCase {
        Point2d a, b, p;
        bool ahead;
    };
    // A point is ahead when it lies at or past A in the direction A→B, with 5e-8 behind A still
    // allowed. A zero-length direction has nothing ahead. In the near-vertical case the point's x
    // of -1e-15 is behind A, yet the point counts because its y of 5 puts it well ahead.
    const RayCase rayCases[] = {
        {{0, 0}, {1, 0}, {5, 0}, true},
        {{0, 0}, {1, 0}, {0, 0}, true},
        {{0, 0}, {1, 0}, {-5e-8, 0}, true},
        {{0, 0}, {1, 0}, {-1, 0}, false},
        {{0, 0}, {0, 1}, {0, 3}, true},
        {{0, 0}, {0, 1}, {0, -1}, false},
        {{2, 2}, {2, 2}, {2, 2}, false},  // no direction
        // Almost vertical: the point's x is rounding noise, its y says it is far ahead.
        {{0, 0}, {1e-12, 1}, {-1e-15, 5}, true},
    };
    for (const RayCase& c : rayCases)
        EXPECT_EQ(IsAheadOnRay(c.a, c.b, c.p), c.ahead) << c.p.x << "," << c.p.y;
}

TEST(Intersections, IntersectLinesByMode)
{
    struct Case {
        const char* name;
        Point2d p1, p2, p3, p4;
        int16_t mode;
        bool crosses;
        bool writesOutput;
        Point2d point;
    };
    // The mode says which inputs are limited: both unlimited, only the first a segment, or both
    // segments, and any unlisted value acts as both. When the lines cross outside a limit, the
    // point is still written but false is returned. Parallel lines write nothing, and neither do
    // collinear ones except in the touching modes 10 and 11. There, segments that meet give a
    // shared point: (1,0) where [0,1] touches [1,2], and (2,0), the first segment's end, where
    // [0,2] overlaps [1,3].
    const Case cases[] = {
        {"segments crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, kLinesBothSegments, true, true, {1, 1}},
        {"beyond the first segment", {0, 0}, {1, 0}, {2, -1}, {2, 1}, kLinesBothSegments, false, true, {2, 0}},
        {"unlimited", {0, 0}, {1, 0}, {2, -1}, {2, 1}, kLinesUnlimited, true, true, {2, 0}},
        {"first limited, beyond it", {0, 0}, {1, 0}, {2, -1}, {2, 1}, kLinesFirstSegment, false, true, {2, 0}},
        {"first limited, beyond the second", {0, 0}, {4, 0}, {2, -1}, {2, -0.5}, kLinesFirstSegment, true, true,
         {2, 0}},
        {"both limited, beyond the second", {0, 0}, {4, 0}, {2, -1}, {2, -0.5}, kLinesBothSegments, false, true,
         {2, 0}},
        {"unlisted mode limits both", {0, 0}, {4, 0}, {2, -1}, {2, -0.5}, 7, false, true, {2, 0}},
        {"touching at the end within tolerance", {0, 0}, {1, 0}, {1 + 5e-8, -1}, {1 + 5e-8, 1}, kLinesBothSegments,
         true, true, {1 + 5e-8, 0}},
        {"before the start within tolerance", {0, 0}, {1, 0}, {-5e-8, -1}, {-5e-8, 1}, kLinesBothSegments, true,
         true, {-5e-8, 0}},
        {"before the start beyond tolerance", {0, 0}, {1, 0}, {-2e-7, -1}, {-2e-7, 1}, kLinesBothSegments, false,
         true, {-2e-7, 0}},
        {"parallel", {0, 0}, {1, 0}, {0, 1}, {1, 1}, kLinesUnlimited, false, false, {}},
        {"collinear touching", {0, 0}, {1, 0}, {1, 0}, {2, 0}, kLinesBothSegments, false, false, {}},
        {"collinear touching, mode 10", {0, 0}, {1, 0}, {1, 0}, {2, 0}, kLinesBothSegmentsTouching, true, true,
         {1, 0}},
        {"collinear touching, mode 11", {0, 0}, {1, 0}, {1, 0}, {2, 0}, kLinesFirstSegmentTouching, true, true,
         {1, 0}},
        {"collinear overlapping, mode 10", {0, 0}, {2, 0}, {1, 0}, {3, 0}, kLinesBothSegmentsTouching, true, true,
         {2, 0}},
        {"collinear apart, mode 10", {0, 0}, {1, 0}, {2, 0}, {3, 0}, kLinesBothSegmentsTouching, false, false, {}},
        {"parallel apart, mode 10", {0, 0}, {1, 0}, {0, 1}, {1, 1}, kLinesBothSegmentsTouching, false, false, {}},
        // Directions 1e-4 long: their cross product is below 1e-7, so they count as parallel.
        {"short segments", {0, 0}, {1e-4, 0}, {5e-5, -5e-5}, {5e-5, 5e-5}, kLinesUnlimited, false, false, {}},
        {"zero-length first segment off the second", {5, 5}, {5, 5}, {0, 0}, {10, 1}, kLinesBothSegmentsTouching,
         false, false, {}},
        {"zero-length first segment on the second's end", {10, 1}, {10, 1}, {0, 0}, {10, 1},
         kLinesBothSegmentsTouching, true, true, {10, 1}},
        {"zero-length second segment at P2", {0, 0}, {1, 0}, {1, 0}, {1, 0}, kLinesBothSegmentsTouching, true, true,
         {1, 0}},
        {"zero-length segments", {0, 0}, {0, 0}, {0, 0}, {1, 1}, kLinesUnlimited, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point2d out = kUntouched;
        // Whether an output is written is listed apart from whether the lines cross, because a
        // miss beyond a limit still writes the crossing of the unlimited lines.
        EXPECT_EQ(IntersectLines(c.p1, c.p2, c.p3, c.p4, c.mode, out), c.crosses);
        if (c.writesOutput)
            ExpectPointNear(out, c.point);
        else
            EXPECT_EQ(out, kUntouched);
    }
}

TEST(Intersections, SegmentsAndRays)
{
    enum Kind { SegmentRay, Rays, LineRay };
    struct Case {
        const char* name;
        Kind kind;
        Point2d a1, a2, b1, b2;
        bool crosses;
        Point2d point;
    };
    // A ray starts at its first point, counts that start, and runs through its second point. The
    // segment is cut at its ends, while the line in the last cases runs past both of its points.
    const Case cases[] = {
        {"ray towards the segment", SegmentRay, {0, 0}, {2, 0}, {1, 1}, {1, 0.5}, true, {1, 0}},
        {"segment behind the ray", SegmentRay, {0, 0}, {2, 0}, {1, 1}, {1, 2}, false, {}},
        {"crossing at the ray's start", SegmentRay, {0, 0}, {2, 0}, {1, 0}, {1, 1}, true, {1, 0}},
        {"ray passing the segment's end", SegmentRay, {0, 0}, {2, 0}, {3, 1}, {3, 0}, false, {}},
        {"parallel", SegmentRay, {0, 0}, {2, 0}, {0, 1}, {1, 1}, false, {}},
        // Only an exactly zero cross product counts as parallel here.
        {"short segment", SegmentRay, {0, 0}, {1e-4, 0}, {5e-5, 1}, {5e-5, 0}, true, {5e-5, 0}},
        {"zero-length ray", SegmentRay, {0, 0}, {2, 0}, {1, 1}, {1, 1}, false, {}},
        {"rays crossing", Rays, {0, 0}, {1, 0}, {5, -5}, {5, -4}, true, {5, 0}},
        {"second ray pointing away", Rays, {0, 0}, {1, 0}, {5, 5}, {5, 6}, false, {}},
        {"first ray pointing away", Rays, {0, 0}, {-1, 0}, {5, -5}, {5, -4}, false, {}},
        {"rays from one point", Rays, {0, 0}, {1, 0}, {0, 0}, {0, 1}, true, {0, 0}},
        {"line and ray towards it", LineRay, {0, 0}, {1, 0}, {5, 5}, {5, 4}, true, {5, 0}},
        {"line behind the ray", LineRay, {0, 0}, {1, 0}, {5, 5}, {5, 6}, false, {}},
        {"line beyond its points", LineRay, {0, 0}, {1, 0}, {-5, 5}, {-5, 4}, true, {-5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point2d out = kUntouched;
        bool crosses = false;
        switch (c.kind) {
        case SegmentRay:
            crosses = IntersectSegmentRay(c.a1, c.a2, c.b1, c.b2, out);
            break;
        case Rays:
            crosses = IntersectRays(c.a1, c.a2, c.b1, c.b2, out);
            break;
        case LineRay:
            crosses = IntersectLineRay(c.a1, c.a2, c.b1, c.b2, out);
            break;
        }
        EXPECT_EQ(crosses, c.crosses);
        // Unlike the mode-driven function, these write the point only when they return true.
        if (c.crosses)
            ExpectPointNear(out, c.point);
        else
            EXPECT_EQ(out, kUntouched);
    }
}

TEST(Intersections, LineTangentToCircle)
{
    struct Case {
        const char* name;
        Point2d l1, l2;
        double radius;
        bool tangent;
        Point2d foot;
    };
    // The foot of the perpendicular from the centre is written whether or not the line is tangent.
    // The line is tangent when the foot's distance from the centre equals the radius within the
    // tolerance: 5e-8 off passes, 0.001 does not. With a zero radius, a line through the centre
    // touches at the centre.
    const Case cases[] = {
        {"touching", {-1, 1}, {1, 1}, 1, true, {0, 1}},
        {"within tolerance", {-1, 1 + 5e-8}, {1, 1 + 5e-8}, 1, true, {0, 1 + 5e-8}},
        {"missing", {-1, 1.001}, {1, 1.001}, 1, false, {0, 1.001}},
        {"crossing", {-1, 0.5}, {1, 0.5}, 1, false, {0, 0.5}},
        {"given by two near points", {0, 1}, {1e-4, 1}, 1, true, {0, 1}},
        {"through the centre of a zero radius", {-1, -1}, {1, 1}, 0, true, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point2d foot = kUntouched;
        EXPECT_EQ(IsLineTangentToCircle(c.l1, c.l2, {0, 0}, c.radius, foot), c.tangent);
        ExpectPointNear(foot, c.foot);
    }
    Point2d foot = kUntouched;
    // Two equal points give no line, so false is returned and the foot is not written.
    EXPECT_FALSE(IsLineTangentToCircle({0, 1}, {0, 1}, {0, 0}, 1, foot));  // no line
    EXPECT_EQ(foot, kUntouched);
}

TEST(Intersections, IntersectLineArcByMode)
{
    struct Case {
        const char* name;
        Point2d centre;
        double start, end, radius;
        Point2d l1, l2;
        int16_t mode;
        int16_t count;
        Point2d p0, p1;
    };
    const double upperStart = 0, upperEnd = kPi;          // upper half
    const double leftStart = kHalfPi, leftEnd = 3 * kHalfPi;  // left half
    const Point2d o(0, 0);
    // A point on the unit circle at 1 radian, whose computed coordinates need not lie exactly on
    // it.
    const double c1 = std::cos(1.0), s1 = std::sin(1.0);
    // Half the chord that y = 0.99 cuts from the unit circle: sqrt(1 - 0.9801) = sqrt(0.0199),
    // about 0.141.
    const double chordHalf = std::sqrt(1 - 0.99 * 0.99);
    // Each mode pairs a line, ray or segment with either the full circle or only the arc's sweep,
    // and an unlisted value acts as a line with the full circle. Crossings come in the order the
    // line runs from L1 to L2, so with L1 at (2,0) the point (1,0) comes before (-1,0). A tangent
    // counts once. Ends within 1e-7 of each other make the point L1, which counts once when it
    // lies on the circle and, in arc modes, inside the sweep.
    const Case cases[] = {
        {"tangent line", o, 0, kTwoPi, 1, {-1, 1}, {1, 1}, kLineWithCircle, 1, {0, 1}, {}},
        {"tangent within tolerance", o, 0, kTwoPi, 1, {-1, 1 - 5e-8}, {1, 1 - 5e-8}, kLineWithCircle, 1,
         {0, 1 - 5e-8}, {}},
        {"segment through the half arc's ends", o, upperStart, upperEnd, 1, {-2, 0}, {2, 0}, kSegmentWithArc, 2,
         {-1, 0}, {1, 0}},
        {"crossings in the line's direction", o, 0, kTwoPi, 1, {2, 0}, {-2, 0}, kLineWithCircle, 2, {1, 0}, {-1, 0}},
        {"missing line", o, 0, kTwoPi, 1, {-2, 2}, {2, 2}, kLineWithCircle, 0, {}, {}},
        {"missing line in a limited mode", o, 0, kTwoPi, 1, {-2, 2}, {2, 2}, kSegmentWithArc, 0, {}, {}},
        {"segment inside the circle", o, 0, kTwoPi, 1, {-0.5, 0}, {0.5, 0}, kSegmentWithCircle, 0, {}, {}},
        {"segment inside, as a line", o, 0, kTwoPi, 1, {-0.5, 0}, {0.5, 0}, kLineWithArc, 2, {-1, 0}, {1, 0}},
        {"segment leaving the circle", o, 0, kTwoPi, 1, {0, 0}, {2, 0}, kSegmentWithCircle, 1, {1, 0}, {}},
        {"only the second passes", o, 0, kTwoPi, 1, {0, 0}, {-2, 0}, kSegmentWithCircle, 1, {-1, 0}, {}},
        {"ray with the circle", o, 0, kTwoPi, 1, {0, 0}, {0.1, 0}, kRayWithCircle, 1, {1, 0}, {}},
        {"ray from outside", o, 0, kTwoPi, 1, {-3, 0}, {-2, 0}, kRayWithCircle, 2, {-1, 0}, {1, 0}},
        {"ray pointing away", o, 0, kTwoPi, 1, {-3, 0}, {-4, 0}, kRayWithCircle, 0, {}, {}},
        {"ray missing the arc's sweep", o, leftStart, leftEnd, 1, {0, 0}, {1, 0}, kRayWithArc, 0, {}, {}},
        {"ray into the arc's sweep", o, leftStart, leftEnd, 1, {0, 0}, {-1, 0}, kRayWithArc, 1, {-1, 0}, {}},
        {"line with the left half", o, leftStart, leftEnd, 1, {-5, 0}, {5, 0}, kLineWithArc, 1, {-1, 0}, {}},
        {"tangent outside the sweep", o, upperStart, upperEnd, 1, {-1, -1}, {1, -1}, kSegmentWithArc, 0, {}, {}},
        {"tangent inside the sweep", o, upperStart, upperEnd, 1, {-1, 1}, {1, 1}, kSegmentWithArc, 1, {0, 1}, {}},
        {"unlisted mode: unlimited", o, upperStart, upperEnd, 1, {5, 0}, {6, 0}, 9, 2, {-1, 0}, {1, 0}},
        {"crossing off-centre", {3, 4}, 0, kTwoPi, 5, {0, 0}, {6, 0}, kSegmentWithCircle, 2, {0, 0}, {6, 0}},
        // A line given by two points 1e-3 apart still has two crossings.
        {"line given by near points", o, 0, kTwoPi, 1, {0, 0.99}, {0.001, 0.99}, kLineWithCircle, 2,
         {-chordHalf, 0.99}, {chordHalf, 0.99}},
        // A line of length within 1e-7 is the point L1.
        {"zero-length line on the circle", o, 0, kTwoPi, 1, {0, 1}, {0, 1}, kLineWithCircle, 1, {0, 1}, {}},
        {"zero-length line, not exactly on it", o, 0, kTwoPi, 1, {c1, s1}, {c1, s1}, kLineWithCircle, 1, {c1, s1},
         {}},
        {"zero-length line outside the sweep", o, upperStart, upperEnd, 1, {0, -1}, {0, -1}, kSegmentWithArc, 0, {},
         {}},
        {"zero-length line, full circle mode", o, upperStart, upperEnd, 1, {0, -1}, {0, -1}, kSegmentWithCircle, 1,
         {0, -1}, {}},
        {"zero-length line off the circle", o, 0, kTwoPi, 1, {0, 0.5}, {0, 0.5}, kLineWithCircle, 0, {}, {}},
        {"zero radius, line through the centre", {3, 3}, 0, kTwoPi, 0, {0, 0}, {6, 6}, kLineWithCircle, 1, {3, 3},
         {}},
        {"zero radius, line missing", {3, 3}, 0, kTwoPi, 0, {0, 0}, {6, 5}, kLineWithCircle, 0, {}, {}},
        {"zero radius arc, segment through", {3, 3}, kPi / 4, kHalfPi, 0, {0, 0}, {6, 6}, kSegmentWithArc, 1, {3, 3},
         {}},
        {"zero radius, zero-length line on it", {3, 3}, 0, kTwoPi, 0, {3, 3}, {3, 3}, kSegmentWithArc, 1, {3, 3},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point2d out[2] = {kUntouched, kUntouched};
        // Only the first count slots of out are checked, so the slots beyond it may hold anything.
        const int16_t count = IntersectLineArc(c.centre, c.start, c.end, c.radius, c.l1, c.l2, c.mode, out);
        ASSERT_EQ(count, c.count);
        if (count >= 1)
            ExpectPointNear(out[0], c.p0, 1e-9);
        if (count == 2)
            ExpectPointNear(out[1], c.p1, 1e-9);
    }
}

TEST(Intersections, IntersectArcsByMode)
{
    struct Case {
        const char* name;
        Point2d c1;
        double s1, e1, r1;
        Point2d c2;
        double s2, e2, r2;
        int16_t mode;
        int16_t count;
        Point2d p0, p1;
    };
    const Point2d o(0, 0);
    // Two crossings come with the one to the left of the direction from centre 1 to centre 2
    // first. Swapping the centres swaps them. Circles with the same centre give nothing, even when
    // equal. The same-circle modes give the first arc's end or start instead, such as (0,1) for an
    // end at π/2, when that point lies in the second arc's sweep. A zero radius acts as the point
    // at its centre.
    const Case cases[] = {
        {"two unit circles", o, 0, kTwoPi, 1, {1, 0}, 0, kTwoPi, 1, kCircles, 2, {0.5, kSqrt3Half},
         {0.5, -kSqrt3Half}},
        {"order follows centre 1 to centre 2", {1, 0}, 0, kTwoPi, 1, o, 0, kTwoPi, 1, kCircles, 2,
         {0.5, -kSqrt3Half}, {0.5, kSqrt3Half}},
        {"touching from outside", o, 0, kTwoPi, 1, {2, 0}, 0, kTwoPi, 1, kCircles, 1, {1, 0}, {}},
        {"touching from outside within tolerance", o, 0, kTwoPi, 1, {2 + 5e-8, 0}, 0, kTwoPi, 1, kCircles, 1, {1, 0},
         {}},
        {"touching from inside, larger second", {1, 0}, 0, kTwoPi, 1, o, 0, kTwoPi, 2, kCircles, 1, {2, 0}, {}},
        {"touching from inside, larger first", o, 0, kTwoPi, 2, {1, 0}, 0, kTwoPi, 1, kCircles, 1, {2, 0}, {}},
        {"apart", o, 0, kTwoPi, 1, {3, 0}, 0, kTwoPi, 1, kCircles, 0, {}, {}},
        {"one inside the other", o, 0, kTwoPi, 3, {0.5, 0}, 0, kTwoPi, 1, kCircles, 0, {}, {}},
        {"equal concentric arcs", o, 0, kPi, 1, o, 0, kPi, 1, kArcs, 0, {}, {}},
        {"concentric circles", o, 0, kTwoPi, 1, o, 0, kTwoPi, 1, kCircles, 0, {}, {}},
        {"same circle, first's end on the second", o, 0, kHalfPi, 1, o, kPi / 4, kPi, 1, kArcsEndOnSameCircle, 1,
         {0, 1}, {}},
        {"same circle, first's start off the second", o, 0, kHalfPi, 1, o, kPi / 4, kPi, 1, kArcsStartOnSameCircle,
         0, {}, {}},
        {"same circle, first's start on the second", o, kHalfPi, kPi, 1, o, 0, kHalfPi, 1, kArcsStartOnSameCircle, 1,
         {0, 1}, {}},
        {"concentric, different radii", o, 0, kHalfPi, 1, o, kPi / 4, kPi, 2, kArcsEndOnSameCircle, 0, {}, {}},
        {"upper half with a full circle", o, 0, kPi, 1, {1, 0}, 0, kTwoPi, 1, kArcs, 1, {0.5, kSqrt3Half}, {}},
        {"only the second candidate in the sweep", o, kPi, kTwoPi, 1, {1, 0}, 0, kTwoPi, 1, kArcs, 1,
         {0.5, -kSqrt3Half}, {}},
        {"crossing outside the second's sweep", o, 0, kPi, 1, {1, 0}, kPi, kTwoPi, 1, kArcs, 0, {}, {}},
        {"the second's sweep ignored", o, 0, kPi, 1, {1, 0}, kPi, kTwoPi, 1, kArcWithCircle, 1, {0.5, kSqrt3Half},
         {}},
        {"unlisted mode: unlimited", o, 0, 0.1, 1, {1, 0}, 0, 0.1, 1, 8, 2, {0.5, kSqrt3Half}, {0.5, -kSqrt3Half}},
        {"large circles", o, 0, kTwoPi, 1e8, {1e8, 0}, 0, kTwoPi, 1e8, kCircles, 2, {5e7, 1e8 * kSqrt3Half},
         {5e7, -1e8 * kSqrt3Half}},
        {"zero radius on a circle", o, 0, kTwoPi, 0, {1, 0}, 0, kTwoPi, 1, kCircles, 1, {0, 0}, {}},
        {"zero radius arc on an arc", o, kPi / 4, kHalfPi, 0, {1, 0}, kHalfPi, 3 * kHalfPi, 1, kArcs, 1, {0, 0}, {}},
        {"zero radius off a circle", o, 0, kTwoPi, 0, {2, 0}, 0, kTwoPi, 1, kCircles, 0, {}, {}},
        {"two zero radii at one point", o, 0, kTwoPi, 0, o, 0, kTwoPi, 0, kCircles, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point2d out[2] = {kUntouched, kUntouched};
        const int16_t count = IntersectArcs(c.c1, c.s1, c.e1, c.r1, c.c2, c.s2, c.e2, c.r2, c.mode, out);
        ASSERT_EQ(count, c.count);
        // The tolerance grows with the first radius, so the 1e8 circles are compared to 1e-9 × 1e8
        // = 0.1.
        const double tolerance = 1e-9 * std::max(1.0, c.r1);
        if (count >= 1)
            ExpectPointNear(out[0], c.p0, tolerance);
        if (count == 2)
            ExpectPointNear(out[1], c.p1, tolerance);
    }
}

TEST(Intersections, ArcsMeetingOnlyAtCloseEndPoints)
{
    // Two small circles touch at (0, 0.1); the first arc stops 5e-7 radians short of that point
    // (beyond the angle tolerance), yet its end lies within 1e-7 of the second arc's start.
    const double shortOfTop = kHalfPi - 5e-7;
    Point2d out[2] = {kUntouched, kUntouched};
    // 5e-7 radians on a radius of 0.1 moves the end only about 5e-8, which is within 1e-7. So the
    // close end points count even though the angle test rejects the touching point.
    ASSERT_EQ(IntersectArcs({0, 0}, 0, shortOfTop, 0.1, {0, 0.2}, 3 * kHalfPi, kTwoPi, 0.1, kArcs, out), 1);
    ExpectPointNear(out[0], {0, 0.1}, 1e-15);  // the point of the second arc

    // Without close end points nothing counts.
    const double wellShort = kHalfPi - 1e-3;
    // 1e-3 radians short puts the first arc's end about 1e-4 from the touching point, far beyond
    // 1e-7, so no crossing is reported.
    EXPECT_EQ(IntersectArcs({0, 0}, 0, wellShort, 0.1, {0, 0.2}, 3 * kHalfPi, kTwoPi, 0.1, kArcs, out), 0);
}
