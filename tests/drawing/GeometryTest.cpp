#include "drawing/Geometry.h"

#include "drawing/PointArray.h"
#include "drawing/PointInPolygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kExact = 1e-12;

void ExpectPointNear(const Point2d& actual, const Point2d& expected, double tolerance = kExact)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

const Point2d kUntouched(-777.0, 777.0);

}  // namespace

TEST(Geometry, PointSideOfLine)
{
    struct Case {
        Point2d p, a, b;
        int side;
    };
    const Case cases[] = {
        {{0, 1}, {0, 0}, {1, 0}, 1},
        {{0, -1}, {0, 0}, {1, 0}, -1},
        {{0.5, 1e-8}, {0, 0}, {1, 0}, 0},       // 1e-8 from a unit line: within the tolerance
        {{0.5, 2e-7}, {0, 0}, {1, 0}, 1},
        {{5, 5}, {0, 0}, {0, 0}, 0},           // no line: everything is on it
        {{0.5, 1e-8}, {0, 0}, {100, 0}, 1},    // the tolerance is on the product, not a distance
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointSideOfLine(c.p, c.a, c.b), c.side) << c.p.x << "," << c.p.y;
}

TEST(Geometry, DistancesToLinesAndSegments)
{
    EXPECT_DOUBLE_EQ(PointDistance({0, 0}, {3, 4}), 5.0);
    Point2d middle;
    Midpoint({1, 2}, {3, -6}, middle);
    ExpectPointNear(middle, {2, -2});

    EXPECT_DOUBLE_EQ(PointLineDistance({3, 5}, {0, 0}, {10, 0}), 5.0);
    EXPECT_DOUBLE_EQ(PointLineDistance({3, 5}, {-10, 0}, {-20, 0}), 5.0);  // the line, not the segment
    // Squared length 1e-8 is below 1e-7: the distance to A.
    EXPECT_DOUBLE_EQ(PointLineDistance({3, 5}, {0, 0}, {0.0001, 0}), std::sqrt(34.0));

    struct Case {
        Point2d p;
        double distance;
    };
    const Case segmentCases[] = {
        {{-3, 4}, 5.0},   // before A
        {{13, -4}, 5.0},  // beyond B
        {{4, 2}, 2.0},    // over the middle
        {{0, 0}, 0.0},
        {{10, 0}, 0.0},
    };
    for (const Case& c : segmentCases)
        EXPECT_DOUBLE_EQ(PointSegmentDistance(c.p, {0, 0}, {10, 0}), c.distance) << c.p.x << "," << c.p.y;
    EXPECT_DOUBLE_EQ(PointSegmentDistance({3, 4}, {0, 0}, {0, 0}), 5.0);  // zero-length segment
}

TEST(Geometry, PerpendicularFoot)
{
    Point2d foot = kUntouched;
    EXPECT_TRUE(PerpendicularFoot({3, 5}, {0, 0}, {10, 0}, foot));
    ExpectPointNear(foot, {3, 0});
    EXPECT_TRUE(PerpendicularFoot({0, 0}, {0, 2}, {2, 0}, foot));
    ExpectPointNear(foot, {1, 1});

    foot = kUntouched;
    EXPECT_FALSE(PerpendicularFoot({3, 5}, {1, 1}, {1, 1}, foot));
    EXPECT_EQ(foot, kUntouched);

    // A line 1e-4 long: the foot is still found exactly (a crossing with the perpendicular would
    // count the two as parallel).
    EXPECT_TRUE(PerpendicularFoot({0.00005, 3}, {0, 0}, {0.0001, 0}, foot));
    ExpectPointNear(foot, {0.00005, 0});

    // On a segment the foot outside it is still given.
    foot = kUntouched;
    PerpendicularFootOnSegment({20, 1}, {0, 0}, {10, 0}, foot);
    ExpectPointNear(foot, {20, 0});
    foot = kUntouched;
    PerpendicularFootOnSegment({20, 1}, {4, 4}, {4, 4}, foot);
    EXPECT_EQ(foot, kUntouched);
}

TEST(Geometry, ClassifyPointToBox)
{
    struct Case {
        Point2d p;
        int code;
    };
    const Case cases[] = {
        {{5, 5}, kBoxInside},    {{-1, 5}, kBoxLeft},       {{11, 5}, kBoxRight},
        {{5, 11}, kBoxAbove},    {{5, -1}, kBoxBelow},      {{-1, -1}, kBoxOutside},
        {{11, 11}, kBoxOutside}, {{-1, 10}, kBoxOutside},   {{0, 11}, kBoxOutside},  // beyond a side's end
        {{0, 5}, kBoxOnOutline}, {{10, 10}, kBoxOnOutline}, {{5, 0}, kBoxOnOutline},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassifyPointToBox(c.p, {0, 0}, {10, 10}), c.code) << c.p.x << "," << c.p.y;
        EXPECT_EQ(ClassifyPointToBox(c.p, {10, 0}, {0, 10}), c.code) << "corners given crosswise";
    }
}

TEST(Geometry, PolygonTurningSense)
{
    const std::vector<Point2d> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<Point2d> squareClockwise(square.rbegin(), square.rend());
    // Reflex vertex at index 1: the first triple's centroid lies outside.
    const std::vector<Point2d> dart = {{0, 0}, {5, 3}, {10, 0}, {5, 10}};
    const std::vector<Point2d> dartClockwise(dart.rbegin(), dart.rend());
    const std::vector<Point2d> lShape = {{0, 0}, {0, 10}, {3, 10}, {3, 3}, {10, 3}, {10, 0}};  // clockwise

    EXPECT_TRUE(IsPolygonCounterClockwise(square.data(), 4));
    EXPECT_FALSE(IsPolygonCounterClockwise(squareClockwise.data(), 4));
    EXPECT_TRUE(IsPolygonCounterClockwise(dart.data(), 4));
    EXPECT_FALSE(IsPolygonCounterClockwise(dartClockwise.data(), 4));
    EXPECT_FALSE(IsPolygonCounterClockwise(lShape.data(), 6));
    EXPECT_TRUE(IsPolygonCounterClockwise(square.data(), 2));
    EXPECT_TRUE(IsPolygonCounterClockwise(nullptr, 0));
}

TEST(Geometry, PointInPolygonWindingAndItsFlatEdgeSlack)
{
    const std::vector<Point2d> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const std::vector<Point2d> clockwise(square.rbegin(), square.rend());
    EXPECT_EQ(PointInPolygon(Point2d(0.5, 0.5), square.data(), 4), 1);
    EXPECT_EQ(PointInPolygon(Point2d(0.5, 0.5), clockwise.data(), 4), 2);
    EXPECT_EQ(PointInPolygon(Point2d(2, 0.5), square.data(), 4), -1);
    EXPECT_EQ(PointInPolygon(Point2d(1, 0.5), square.data(), 4), 0);  // on an edge, by the crossing
    EXPECT_EQ(PointInPolygon(Point2d(0, 0), square.data(), 4), 0);    // a vertex
    EXPECT_EQ(PointInPolygon(Point2d(0, 0), square.data(), 0), -1);    // nothing to be inside of

    // The first edge jumps across the origin, passing it on the right, with a height of 0.00008:
    // flat (through the point) for a slack of 0.0001, outside for a finer one; the same in floats.
    const std::vector<Point2d> sliver = {{1, 0.00004}, {-0.5, -0.00004}, {-1, -1}, {1, -1}};
    EXPECT_EQ(PointInPolygon(0.0, 0.0, sliver.data(), 4, 0.0001), 0);
    EXPECT_EQ(PointInPolygon(0.0, 0.0, sliver.data(), 4, 1e-7), -1);
    struct FloatVertex {
        float x, y;
    };
    const FloatVertex floats[] = {{1, 0.00004f}, {-0.5f, -0.00004f}, {-1, -1}, {1, -1}};
    EXPECT_EQ(PointInPolygon(0.0f, 0.0f, floats, 4, 0.0001f), 0);
    EXPECT_EQ(PointInPolygon(0.0f, 0.0f, floats, 4, 1e-7f), -1);
}

TEST(Geometry, ArcExtents)
{
    Point2d min, max;
    GetArcExtents({0, 0}, 1, 3 * kHalfPi, 5 * kHalfPi, min, max);  // through angle 0
    ExpectPointNear(max, {1, 1});
    ExpectPointNear(min, {0, -1});

    GetArcExtents({0, 0}, 1, kPi / 4, 3 * kPi / 4, min, max);
    EXPECT_DOUBLE_EQ(max.y, 1.0);
    EXPECT_NEAR(min.y, std::sin(kPi / 4), kExact);
    EXPECT_NEAR(min.x, -std::cos(kPi / 4), kExact);

    GetArcExtents({5, 5}, 2, 0, kTwoPi, min, max);  // full circle
    ExpectPointNear(min, {3, 3});
    ExpectPointNear(max, {7, 7});

    GetArcExtents({0, 0}, 1, 0.1, 0.2, min, max);  // no quadrant point in the sweep
    EXPECT_NEAR(max.x, std::cos(0.1), kExact);
    EXPECT_NEAR(max.y, std::sin(0.2), kExact);

    // A start angle many turns away ends (and gives the same box as the normal form).
    GetArcExtents({0, 0}, 1, 1e6 * kTwoPi + 0.1, 1e6 * kTwoPi + 1.7, min, max);
    EXPECT_NEAR(max.y, 1.0, 1e-6);
}

TEST(Geometry, NearestPointOnArcAndDistance)
{
    const Point2d centre(0, 0);
    Point2d out = kUntouched;
    // Upper half of the unit circle.
    EXPECT_TRUE(NearestPointOnArc({0, 5}, centre, 1, 0, kPi, out));
    ExpectPointNear(out, {0, 1});
    EXPECT_DOUBLE_EQ(PointArcDistance({0, 5}, centre, 1, 0, kPi), 4.0);

    // Below: only the point opposite the nearest one lies in the sweep.
    EXPECT_TRUE(NearestPointOnArc({0, -5}, centre, 1, 0, kPi, out));
    ExpectPointNear(out, {0, 1});
    // The distance to the arc is that to its nearer end, not to the circle.
    EXPECT_NEAR(PointArcDistance({0, -5}, centre, 1, 0, kPi), std::sqrt(26.0), kExact);
    EXPECT_NEAR(PointArcDistance({3, -4}, centre, 1, 0, kPi), std::sqrt(20.0), kExact);

    // Neither point on the sweep.
    out = kUntouched;
    EXPECT_FALSE(NearestPointOnArc({1, -5}, centre, 1, kPi / 4, kPi / 3, out));
    EXPECT_EQ(out, kUntouched);

    EXPECT_DOUBLE_EQ(PointArcDistance({0.5, 0}, {0, 0}, 1, 0, kTwoPi), 0.5);  // inside the circle
}

TEST(Geometry, ThreePointConstructions)
{
    Point2d centre;
    double radius = 0, start = 0, end = 0, bulge = 0;

    ASSERT_TRUE(ArcFrom3Points({1, 0}, {0, 1}, {-1, 0}, centre, radius, start, end));
    ExpectPointNear(centre, {0, 0});
    EXPECT_NEAR(radius, 1.0, kExact);
    EXPECT_NEAR(start, 0.0, kExact);
    EXPECT_NEAR(end, kPi, kExact);

    ASSERT_TRUE(ArcFrom3Points({-1, 0}, {0, 1}, {1, 0}, centre, radius, start, end));
    EXPECT_NEAR(start, kTwoPi, kExact);  // clockwise points: start lifted above end
    EXPECT_NEAR(end, kPi, kExact);
    NormalizeAngle(start);
    EXPECT_EQ(start, 0.0);

    ASSERT_TRUE(CircleFrom3Points({1, 0}, {0, 1}, {-1, 0}, centre, &radius, &bulge));
    EXPECT_NEAR(bulge, 1.0, kExact);
    ASSERT_TRUE(CircleFrom3Points({-1, 0}, {0, 1}, {1, 0}, centre, &radius, &bulge));
    EXPECT_NEAR(bulge, -1.0, kExact);
    // Three quarters of a circle counter-clockwise: bulge tan(3pi/8).
    ASSERT_TRUE(CircleFrom3Points({1, 0}, {-1, 0}, {0, -1}, centre, &radius, &bulge));
    EXPECT_NEAR(bulge, std::tan(3 * kPi / 8), 1e-12);
    // Clockwise through the lower half: the bulge is negative with the same magnitude.
    ASSERT_TRUE(CircleFrom3Points({1, 0}, {0, -1}, {-1, 0}, centre, &radius, &bulge));
    EXPECT_NEAR(bulge, -1.0, kExact);
    EXPECT_TRUE(CircleFrom3Points({1, 0}, {0, 1}, {-1, 0}, centre));  // optional outputs left out

    struct Refused {
        Point2d p1, p2, p3;
    };
    const Refused refused[] = {
        {{0, 0}, {1, 1}, {2, 2}},         // collinear
        {{0, 0}, {0, 5e-8}, {3, 1}},      // two close points
        {{0, 0}, {1, 1}, {0, 0}},         // first and last equal
        {{0, 0}, {1, 0}, {2, 1e-8}},      // almost collinear
    };
    for (const Refused& r : refused) {
        Point2d c = kUntouched;
        double rad = -1;
        EXPECT_FALSE(CircleFrom3Points(r.p1, r.p2, r.p3, c, &rad, &bulge));
        EXPECT_FALSE(ArcFrom3Points(r.p1, r.p2, r.p3, c, rad, start, end));
        EXPECT_EQ(c, kUntouched);
        EXPECT_EQ(rad, -1);
    }
}

TEST(Geometry, ArcFromBulge)
{
    struct Case {
        double bulge;
        Point2d centre;
        double radius;
        Point2d middle;
    };
    const Case cases[] = {
        {1.0, {0, 0}, 1.0, {0, -1}},            // half circle counter-clockwise below the chord
        {-1.0, {0, 0}, 1.0, {0, 1}},
        {0.5, {0, 0.75}, 1.25, {0, -0.5}},
        {-0.5, {0, -0.75}, 1.25, {0, 0.5}},
        {2.0, {0, -0.75}, 1.25, {0, -2}},       // beyond a half circle: centre across the chord
    };
    for (const Case& c : cases) {
        Point2d centre, middle;
        double radius = 0;
        ASSERT_TRUE(ArcFromBulge({-1, 0}, {1, 0}, c.bulge, centre, &radius, &middle)) << c.bulge;
        ExpectPointNear(centre, c.centre);
        EXPECT_NEAR(radius, c.radius, kExact);
        ExpectPointNear(middle, c.middle);
    }

    Point2d centre = kUntouched;
    EXPECT_FALSE(ArcFromBulge({-1, 0}, {1, 0}, 0.0, centre));
    EXPECT_FALSE(ArcFromBulge({2, 3}, {2, 3}, 1.0, centre));
    EXPECT_FALSE(ArcFromBulge({0, 0}, {1e-10, 0}, 1e-320, centre));  // the sagitta vanishes
    EXPECT_FALSE(ArcFromBulge({0, 0}, {2, 0}, 1e-310, centre));      // the radius overflows
    EXPECT_EQ(centre, kUntouched);
}

TEST(Geometry, BulgeFromCentre)
{
    double bulge = -1;
    // A quarter turn counter-clockwise from (1, 0) to (0, 1) about the origin; B only gives the
    // direction.
    ASSERT_TRUE(BulgeFromCentre({1, 0}, {0, 0}, {0, 5}, 1, bulge));
    EXPECT_NEAR(bulge, std::tan(kPi / 8), 1e-12);
    ASSERT_TRUE(BulgeFromCentre({1, 0}, {0, 0}, {0, 5}, 0, bulge));
    EXPECT_NEAR(bulge, std::tan(3 * kPi / 8), 1e-12);
    ASSERT_TRUE(BulgeFromCentre({1, 0}, {0, 0}, {-3, 0}, 1, bulge));
    EXPECT_NEAR(bulge, 1.0, 1e-12);

    // No chord: B in the direction of A, B at the centre, A at the centre.
    bulge = -1;
    EXPECT_FALSE(BulgeFromCentre({1, 0}, {0, 0}, {7, 0}, 1, bulge));
    EXPECT_FALSE(BulgeFromCentre({1, 0}, {0, 0}, {0, 0}, 1, bulge));
    EXPECT_FALSE(BulgeFromCentre({0, 0}, {0, 0}, {0, 1}, 1, bulge));
    EXPECT_EQ(bulge, -1);
}

TEST(Geometry, OffsetCorner)
{
    struct Case {
        const char* name;
        Point2d p0, p1, p2;
        double h0, h1, h2;
        Point2d left, right;
    };
    const Case cases[] = {
        {"straight on", {0, 0}, {5, 0}, {10, 0}, 1, 1, 1, {5, 1}, {5, -1}},
        {"left turn", {0, 0}, {10, 0}, {10, 10}, 1, 1, 1, {9, 1}, {11, -1}},
        {"right turn", {0, 0}, {10, 0}, {10, -10}, 1, 1, 1, {11, 1}, {9, -1}},
        {"widening band", {0, 0}, {10, 0}, {10, 10}, 1, 1, 3, {8.8, 1}, {10.8, -1}},
        // Short segments of a small wide circle meet exactly too.
        {"short segments", {0, 0}, {1e-4, 0}, {1e-4, 1e-4}, 1e-5, 1e-5, 1e-5, {9e-5, 1e-5}, {1.1e-4, -1e-5}},
        {"reversal", {0, 0}, {10, 0}, {0, 0}, 1, 1, 1, {10, 1}, {10, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point2d left = kUntouched, right = kUntouched;
        OffsetCorner(c.p0, c.p1, c.p2, c.h0, c.h1, c.h2, left, right);
        const double tolerance = 1e-12 * (1.0 + std::fabs(c.p1.x));
        ExpectPointNear(left, c.left, tolerance);
        ExpectPointNear(right, c.right, tolerance);
    }
}

TEST(Geometry, ArcToPointsSpacesThePointsEvenlyWithBothEnds)
{
    PointArray points;
    points.AddXY(99, 99);
    ASSERT_TRUE(ArcToPoints({1, 1}, 2, 0, kHalfPi, 5, points));
    ASSERT_EQ(points.Count(), 6);  // appended behind what was there
    for (int i = 0; i < 5; ++i) {
        const double angle = i * kHalfPi / 4;
        ExpectPointNear(points[i + 1], {1 + 2 * std::cos(angle), 1 + 2 * std::sin(angle)});
    }
    EXPECT_EQ(points[5], PointOnCircle({1, 1}, 2, kHalfPi));

    PointArray single;
    ASSERT_TRUE(ArcToPoints({0, 0}, 1, kPi, kTwoPi, 1, single));
    ASSERT_EQ(single.Count(), 1);
    ExpectPointNear(single[0], {-1, 0});
    PointArray none;
    EXPECT_TRUE(ArcToPoints({0, 0}, 1, 0, 1, 0, none));
    EXPECT_TRUE(ArcToPoints({0, 0}, 1, 0, 1, -3, none));
    EXPECT_EQ(none.Count(), 0);
}

TEST(Geometry, RaiseAndLowerAnglesByWholeTurns)
{
    EXPECT_EQ(RaiseAngleToAtLeast(1.0, 0.5), 1.0);
    EXPECT_DOUBLE_EQ(RaiseAngleToAtLeast(0.0, 3 * kHalfPi), kTwoPi);
    EXPECT_DOUBLE_EQ(RaiseAngleToAtLeast(-kTwoPi, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(LowerAngleToAtMost(kPi, 0.0), -kPi);
    EXPECT_DOUBLE_EQ(LowerAngleToAtMost(0.5, 1.0), 0.5);

    // Far apart: ends quickly and lands within one turn of the limit.
    const double raised = RaiseAngleToAtLeast(0.25, 1e9);
    EXPECT_GE(raised, 1e9);
    EXPECT_LT(raised, 1e9 + kTwoPi);
    EXPECT_NEAR(std::remainder(raised - 0.25, kTwoPi), 0.0, 1e-5);
    EXPECT_GE(RaiseAngleToAtLeast(0.0, 1e300), 1e300);  // beyond the precision of a turn
    const double lowered = LowerAngleToAtMost(1e9, -5.0);
    EXPECT_LE(lowered, -5.0);
    EXPECT_GT(lowered, -5.0 - kTwoPi);
}
