/*
 * Exercises SnapFeature records of the point, line and arc types. It covers intersecting two
 * records, splitting one record at a point into two new ones, measuring lengths, ends, extents and
 * directions, and Evaluate, which picks one requested snap mode and its point for a cursor. Small
 * builders fill only the fields each type uses on top of a default record. Outputs are preset to
 * the sentinel kUntouched or to -1, so a test can tell a written result from a call that left its
 * arguments alone. Angles are in radians throughout.
 */
#include "drawing/SnapFeature.h"

#include "drawing/Angle.h"
#include "drawing/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Tolerance for results that come from exact arithmetic or a single trigonometric call.
constexpr double kExact = 1e-12;
// Sentinel preloaded into output points; it lies far from every test's geometry, so an unchanged
// value shows the call wrote nothing.
const Point2d kUntouched(-777.0, 777.0);

// Compares the coordinates separately, so a failure names the axis that is off.
void ExpectPointNear(const Point2d& actual, const Point2d& expected, double tolerance = kExact)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// Builds a point record; the modes passed decide which snap modes Evaluate may answer with.
SnapFeature PointFeature(const Point2d& p, uint32_t modes)
{
    SnapFeature f;
    f.type = SnapFeature::kPoint;
    f.modes = modes;
    f.point = p;
    return f;
}

// Builds a line record from two points; with no kind given it is a finite segment carrying
// kSnapModesOfLine.
SnapFeature LineFeature(const Point2d& start, const Point2d& end, int16_t kind = SnapFeature::kSegment,
                        uint32_t modes = kSnapModesOfLine)
{
    SnapFeature f;
    f.type = SnapFeature::kLine;
    f.modes = modes;
    f.start = start;
    f.end = end;
    f.lineKind = kind;
    return f;
}

// Builds an arc record with its angles stored exactly as given, so reversed angles or spans beyond
// one turn reach the code unchanged.
SnapFeature ArcFeature(const Point2d& centre, double radius, double start, double end,
                       uint32_t modes = kSnapModesOfArc)
{
    SnapFeature f;
    f.type = SnapFeature::kArc;
    f.modes = modes;
    f.centre = centre;
    f.radius = radius;
    f.startAngle = start;
    f.endAngle = end;
    return f;
}

// Converts degrees to radians, e.g. 180 gives kPi and 350 gives about 6.109.
double Degrees(double degrees)
{
    return degrees * kPi / 180.0;
}

}  // namespace

TEST(SnapFeature, NewRecordsAreEmpty)
{
    const SnapFeature f;
    EXPECT_EQ(f.type, SnapFeature::kEmpty);
    EXPECT_EQ(f.handle, ObjectHandle());
    EXPECT_EQ(f.lineKind, SnapFeature::kSegment);
    EXPECT_EQ(f.start, Point2d());

    // The array's new storage holds cleared records, and appending copies every field.
    SnapFeatureArray array;
    // A nonzero handle, so that CopyFrom can be seen to carry it.
    SnapFeature arc = ArcFeature({1, 2}, 3, 0.5, 1.5);
    arc.handle = ObjectHandle(0x1234567890ULL);
    ASSERT_TRUE(array.Add(arc));
    // Growing to three keeps index 0 as added and fills indices 1 and 2 with default records.
    ASSERT_TRUE(array.SetSize(3));
    EXPECT_EQ(array[1].type, SnapFeature::kEmpty);
    SnapFeature copy;
    // Copies from the stored element rather than from arc, which also checks that Add kept every
    // field.
    copy.CopyFrom(array[0]);
    EXPECT_EQ(copy.handle, arc.handle);
    EXPECT_EQ(copy.centre, arc.centre);
    EXPECT_EQ(copy.endAngle, 1.5);
    EXPECT_EQ(copy.modes, kSnapModesOfArc);
}

// Each case gives the expected number of intersection points and, up to that many, the points in
// the order written to out.
TEST(SnapFeature, IntersectRecordsByKind)
{
    // A line's kind limits where a crossing may lie: within the segment, anywhere on an infinite
    // line, or from the start onward for a ray.
    const int16_t seg = SnapFeature::kSegment, inf = SnapFeature::kInfiniteLine, ray = SnapFeature::kRay;
    struct Case {
        const char* name;
        SnapFeature a, b;
        int16_t count;
        Point2d p0, p1;
    };
    // Horizontal line feature a: from (0, 0) to (1, 0); vertical b at x = 3 or x = -3.
    const Case cases[] = {
        {"segments apart", LineFeature({0, 0}, {1, 0}, seg), LineFeature({3, -1}, {3, 1}, seg), 0, {}, {}},
        {"segments crossing", LineFeature({0, 0}, {4, 0}, seg), LineFeature({3, -1}, {3, 1}, seg), 1, {3, 0}, {}},
        {"segment with infinite line", LineFeature({0, 0}, {4, 0}, seg), LineFeature({3, 5}, {3, 6}, inf), 1, {3, 0},
         {}},
        {"segment too short for the infinite line", LineFeature({0, 0}, {1, 0}, seg),
         LineFeature({3, 5}, {3, 6}, inf), 0, {}, {}},
        {"infinite line with segment", LineFeature({0, 0}, {1, 0}, inf), LineFeature({3, -1}, {3, 1}, seg), 1, {3, 0},
         {}},
        {"infinite lines", LineFeature({0, 0}, {1, 0}, inf), LineFeature({3, 5}, {3, 6}, inf), 1, {3, 0}, {}},
        {"rays crossing", LineFeature({0, 0}, {1, 0}, ray), LineFeature({3, 5}, {3, 4}, ray), 1, {3, 0}, {}},
        {"rays apart", LineFeature({0, 0}, {1, 0}, ray), LineFeature({3, 5}, {3, 6}, ray), 0, {}, {}},
        {"ray with infinite line", LineFeature({0, 0}, {1, 0}, ray), LineFeature({3, 5}, {3, 6}, inf), 1, {3, 0}, {}},
        {"ray away from infinite line", LineFeature({0, 0}, {1, 0}, ray), LineFeature({-3, 5}, {-3, 6}, inf), 0, {},
         {}},
        {"infinite line with ray", LineFeature({0, 0}, {1, 0}, inf), LineFeature({-3, 5}, {-3, 4}, ray), 1, {-3, 0},
         {}},
        {"ray and segment behind it", LineFeature({0, 0}, {1, 0}, ray), LineFeature({-3, -1}, {-3, 1}, seg), 0, {},
         {}},
        {"ray through a segment", LineFeature({0, 0}, {1, 0}, ray), LineFeature({3, -1}, {3, 1}, seg), 1, {3, 0}, {}},
        {"crossing at the ray's start", LineFeature({0, 0}, {1, 0}, ray), LineFeature({0, -1}, {0, 1}, seg), 1, {0, 0},
         {}},
        {"segment and ray", LineFeature({3, -1}, {3, 1}, seg), LineFeature({0, 0}, {1, 0}, ray), 1, {3, 0}, {}},
        {"kind above 2 is a ray", LineFeature({0, 0}, {1, 0}, 5), LineFeature({-3, -1}, {-3, 1}, seg), 0, {}, {}},
        {"negative kind is an infinite line", LineFeature({0, 0}, {1, 0}, -1), LineFeature({-3, -1}, {-3, 1}, seg), 1,
         {-3, 0}, {}},
        {"collinear overlapping segments", LineFeature({0, 0}, {2, 0}, seg), LineFeature({1, 0}, {3, 0}, seg), 0, {},
         {}},
        {"point with line", PointFeature({0, 0}, kSnapNode), LineFeature({0, 0}, {1, 0}), 0, {}, {}},
        {"line with point", LineFeature({0, 0}, {1, 0}), PointFeature({0, 0}, kSnapNode), 0, {}, {}},
        {"empty with arc", SnapFeature(), ArcFeature({0, 0}, 1, 0, kTwoPi), 0, {}, {}},
        {"line touching an arc", LineFeature({-1, 1}, {1, 1}, seg), ArcFeature({0, 0}, 1, 0, kTwoPi), 1, {0, 1}, {}},
        {"arc with segment", ArcFeature({0, 0}, 1, 0, kPi), LineFeature({-2, 0}, {2, 0}, seg), 2, {-1, 0}, {1, 0}},
        {"arc with ray", ArcFeature({0, 0}, 1, 0, kTwoPi), LineFeature({0, 0}, {0, 0.5}, ray), 1, {0, 1}, {}},
        {"arc with infinite line outside its sweep", ArcFeature({0, 0}, 1, 0, kPi),
         LineFeature({0, -0.5}, {1, -0.5}, inf), 0, {}, {}},
        {"arc with infinite line", ArcFeature({0, 0}, 1, kHalfPi, 3 * kHalfPi), LineFeature({5, 0}, {6, 0}, inf), 1,
         {-1, 0}, {}},
        {"arcs within their sweeps", ArcFeature({0, 0}, 1, 0, kPi), ArcFeature({1, 0}, 1, 0, kTwoPi), 1,
         {0.5, std::sqrt(3.0) / 2}, {}},
        {"circles", ArcFeature({0, 0}, 1, 0, kTwoPi), ArcFeature({1, 0}, 1, 0, kTwoPi), 2,
         {0.5, std::sqrt(3.0) / 2}, {0.5, -std::sqrt(3.0) / 2}},
    };
    // For example, the upper half arc against the segment from (-2, 0) to (2, 0) meets it at both
    // ends of its sweep, (-1, 0) first, while a collinear overlap counts as no intersection at
    // all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both slots start as the sentinel; only the first count slots are checked afterwards.
        Point2d out[2] = {kUntouched, kUntouched};
        const int16_t count = IntersectSnapFeatures(c.a, c.b, out);
        ASSERT_EQ(count, c.count);
        // The 1e-9 tolerance absorbs the square root in circle crossings such as (0.5, sqrt(3)/2).
        if (count >= 1)
            ExpectPointNear(out[0], c.p0, 1e-9);
        if (count == 2)
            ExpectPointNear(out[1], c.p1, 1e-9);
    }
}

// SplitAt is also called on const records, so splitting leaves the record as it is; the pieces
// arrive through the two unique_ptr outputs and replace what they held.
TEST(SnapFeature, SplitLines)
{
    std::unique_ptr<SnapFeature> first, second;
    SnapFeature segment = LineFeature({0, 0}, {10, 0});
    segment.handle = ObjectHandle(7);

    // (4, 0) lies strictly inside, giving the segments (0, 0)-(4, 0) and (4, 0)-(10, 0).
    ASSERT_TRUE(segment.SplitAt({4, 0}, first, second));
    EXPECT_EQ(first->type, SnapFeature::kLine);
    EXPECT_EQ(first->lineKind, SnapFeature::kSegment);
    EXPECT_EQ(first->start, Point2d(0, 0));
    EXPECT_EQ(first->end, Point2d(4, 0));
    EXPECT_EQ(second->start, Point2d(4, 0));
    EXPECT_EQ(second->end, Point2d(10, 0));
    EXPECT_EQ(first->handle, ObjectHandle());  // the pieces carry geometry only
    EXPECT_EQ(first->modes, 0u);

    // At an end: refused, and earlier pieces are released.
    EXPECT_FALSE(segment.SplitAt({10, 5e-8}, first, second));
    // (10, 5e-8) is off the end by less than the end tolerance, so it counts as the end; the
    // refused call resets the pieces from the earlier split to null.
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
    // A split exactly at the start is refused as well.
    EXPECT_FALSE(segment.SplitAt({0, 0}, first, second));

    const SnapFeature line = LineFeature({0, 0}, {1, 1}, SnapFeature::kInfiniteLine);
    ASSERT_TRUE(line.SplitAt({0, 0}, first, second));  // an infinite line splits anywhere
    EXPECT_EQ(first->lineKind, SnapFeature::kRay);
    EXPECT_EQ(second->lineKind, SnapFeature::kRay);
    // Both rays start at the split point; the second points the other way, its end being the split
    // point minus the direction: (0, 0) - (1, 1) = (-1, -1).
    EXPECT_EQ(first->start, Point2d(0, 0));
    EXPECT_EQ(first->end, Point2d(1, 1));
    EXPECT_EQ(second->start, Point2d(0, 0));
    EXPECT_EQ(second->end, Point2d(-1, -1));

    const SnapFeature ray = LineFeature({0, 0}, {1, 0}, SnapFeature::kRay);
    // A ray's start is its only end, so a split there is refused.
    EXPECT_FALSE(ray.SplitAt({0, 0}, first, second));
    // At (5, 0) the pieces are a segment from the start to the split and a ray from (5, 0) whose
    // end lies one direction length further, at (6, 0).
    ASSERT_TRUE(ray.SplitAt({5, 0}, first, second));
    EXPECT_EQ(first->lineKind, SnapFeature::kSegment);
    EXPECT_EQ(first->end, Point2d(5, 0));
    EXPECT_EQ(second->lineKind, SnapFeature::kRay);
    EXPECT_EQ(second->start, Point2d(5, 0));
    EXPECT_EQ(second->end, Point2d(6, 0));

    // Points and empty records have nothing to split.
    EXPECT_FALSE(PointFeature({0, 0}, kSnapNode).SplitAt({0, 0}, first, second));
    EXPECT_FALSE(SnapFeature().SplitAt({0, 0}, first, second));
}

// Each case splits an arc of radius 2 round (1, 1) at the point at angle at, and lists the angles
// both pieces should carry.
TEST(SnapFeature, SplitArcs)
{
    struct Case {
        const char* name;
        double start, end, at;
        double firstStart, firstEnd, secondStart, secondEnd;
    };
    // The last two arcs run from 3pi/2 to 5pi/2 across angle 0. Split at 0, the first piece ends
    // at 2pi and the second runs from 0 to pi/2. Split at pi/4, the first piece ends at 9pi/4, a
    // turn above pi/4, so it stays after its start, and the second runs from pi/4 to pi/2.
    const Case cases[] = {
        {"quarter at its middle", 0, kHalfPi, kPi / 4, 0, kPi / 4, kPi / 4, kHalfPi},
        {"full circle", 0, kTwoPi, kPi, 0, kPi, kPi, kTwoPi},
        {"through angle 0, split at 0", 3 * kHalfPi, 5 * kHalfPi, 0, 3 * kHalfPi, kTwoPi, 0, kHalfPi},
        {"through angle 0, split beyond it", 3 * kHalfPi, 5 * kHalfPi, kPi / 4, 3 * kHalfPi, 9 * kPi / 4, kPi / 4,
         kHalfPi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SnapFeature arc = ArcFeature({1, 1}, 2, c.start, c.end);
        std::unique_ptr<SnapFeature> first, second;
        // PointOnCircle turns the angle into the split point, and SplitAt must recover the angle
        // from that point alone.
        ASSERT_TRUE(arc.SplitAt(PointOnCircle({1, 1}, 2, c.at), first, second));
        EXPECT_EQ(first->type, SnapFeature::kArc);
        EXPECT_EQ(first->centre, Point2d(1, 1));
        EXPECT_EQ(first->radius, 2.0);
        EXPECT_NEAR(first->startAngle, c.firstStart, kExact);
        EXPECT_NEAR(first->endAngle, c.firstEnd, kExact);
        EXPECT_NEAR(second->startAngle, c.secondStart, kExact);
        EXPECT_NEAR(second->endAngle, c.secondEnd, kExact);
        // The record itself keeps its angles.
        EXPECT_EQ(arc.startAngle, c.start);
        EXPECT_EQ(arc.endAngle, c.end);
    }
    std::unique_ptr<SnapFeature> first, second;
    const SnapFeature quarter = ArcFeature({0, 0}, 1, 0, kHalfPi);
    EXPECT_FALSE(quarter.SplitAt({1, 0}, first, second));  // at its ends
    EXPECT_FALSE(quarter.SplitAt({0, 1}, first, second));
    // A refused split leaves the outputs null.
    EXPECT_EQ(first, nullptr);
}

TEST(SnapFeature, MeasuresAndQueries)
{
    const SnapFeature segment = LineFeature({1, 2}, {4, 6});
    const SnapFeature circle = ArcFeature({0, 0}, 1, 0, kTwoPi, kSnapModesOfCircle);
    const SnapFeature arc = ArcFeature({0, 0}, 1, kPi / 4, 3 * kPi / 4);
    const SnapFeature point = PointFeature({3, 3}, kSnapNode);

    // (1, 2) to (4, 6) is 3 across and 4 up, so the length is 5.
    EXPECT_DOUBLE_EQ(segment.GetLength(), 5.0);
    EXPECT_DOUBLE_EQ(circle.GetLength(), kTwoPi);
    // Radius 2 times the stored span of 0.5 gives 1; the reversed angles are not wrapped into a
    // span of 2pi - 0.5.
    EXPECT_DOUBLE_EQ(ArcFeature({0, 0}, 2, 1, 0.5).GetLength(), 1.0);  // the angles as stored
    EXPECT_EQ(point.GetLength(), 0.0);

    Point2d p = kUntouched;
    // The arc's start is at pi/4 and its end at 3pi/4, mirrored across the y axis.
    arc.GetStartPoint(p);
    ExpectPointNear(p, {std::cos(kPi / 4), std::sin(kPi / 4)});
    arc.GetEndPoint(p);
    ExpectPointNear(p, {-std::cos(kPi / 4), std::sin(kPi / 4)});
    segment.GetEndPoint(p);
    EXPECT_EQ(p, Point2d(4, 6));
    p = kUntouched;
    // A point record gives no start point and leaves the output as it was.
    point.GetStartPoint(p);
    EXPECT_EQ(p, kUntouched);

    double minX = -1, minY = -1, maxX = -1, maxY = -1;
    // The sweep from pi/4 to 3pi/4 holds the quadrant point at pi/2, so maxY is 1; the other
    // bounds come from the two ends at height sin(pi/4).
    arc.GetExtents(minX, minY, maxX, maxY);
    EXPECT_DOUBLE_EQ(maxY, 1.0);
    EXPECT_NEAR(minY, std::sin(kPi / 4), kExact);
    EXPECT_NEAR(minX, -std::cos(kPi / 4), kExact);
    EXPECT_NEAR(maxX, std::cos(kPi / 4), kExact);
    segment.GetExtents(minX, minY, maxX, maxY);
    EXPECT_EQ(minX, 1.0);
    EXPECT_EQ(maxY, 6.0);
    point.GetExtents(minX, minY, maxX, maxY);  // other types leave the outputs
    // minX is still 1, left over from the segment's extents.
    EXPECT_EQ(minX, 1.0);
    // Stored beyond one turn (7 .. 8 is 0.72 .. 1.72 rad): only the quadrant point at pi/2 lies on it.
    ArcFeature({0, 0}, 1, 7.0, 8.0).GetExtents(minX, minY, maxX, maxY);
    EXPECT_DOUBLE_EQ(maxY, 1.0);
    // maxX comes from the start at angle 7, cos(7) being about 0.754.
    EXPECT_NEAR(maxX, std::cos(7.0), kExact);

    // A point 5e-8 off the end still counts as the end.
    EXPECT_TRUE(segment.IsEndPoint({4, 6 + 5e-8}));
    EXPECT_FALSE(segment.IsEndPoint({2.5, 4}));
    EXPECT_TRUE(arc.IsEndPoint({-std::cos(kPi / 4), std::sin(kPi / 4)}));
    // A point record has no ends.
    EXPECT_FALSE(point.IsEndPoint({3, 3}));

    // (2.5, 4) is the segment's midpoint.
    EXPECT_TRUE(segment.ContainsPoint({2.5, 4}));
    EXPECT_FALSE(segment.ContainsPoint({7, 10}));  // on the line, beyond the segment
    EXPECT_TRUE(LineFeature({1, 2}, {4, 6}, SnapFeature::kInfiniteLine).ContainsPoint({2.5, 4}));
    EXPECT_FALSE(LineFeature({1, 2}, {4, 6}, SnapFeature::kInfiniteLine).ContainsPoint({7, 10}));
    // (0, 1) is at angle pi/2, inside the sweep; (0, -1) is on the circle but outside the sweep,
    // and (0, 1.001) is off the circle by more than the tolerance.
    EXPECT_TRUE(arc.ContainsPoint({0, 1}));
    EXPECT_FALSE(arc.ContainsPoint({0, -1}));
    EXPECT_FALSE(arc.ContainsPoint({0, 1.001}));
    EXPECT_FALSE(point.ContainsPoint({3, 3}));

    // The region tested lies between the chord at height sin(pi/4), about 0.707, and the arc.
    EXPECT_TRUE(arc.IsInArcSegment({0, 0.9}));    // between the chord and the arc
    EXPECT_FALSE(arc.IsInArcSegment({0, 0.5}));   // below the chord
    EXPECT_FALSE(arc.IsInArcSegment({0, 1.1}));   // outside the circle
    // A point 5e-8 outside the circle still counts as inside.
    EXPECT_TRUE(arc.IsInArcSegment({0, 1 + 5e-8}));
    // Only arcs have this region.
    EXPECT_FALSE(segment.IsInArcSegment({2.5, 4}));
}

TEST(SnapFeature, DirectionsAtEnds)
{
    const SnapFeature segment = LineFeature({1, 1}, {4, 5});
    Point2d direction = kUntouched;
    // At the start the direction is end minus start, (3, 4); at the end it is start minus end, so
    // both point into the segment.
    segment.GetDirectionAt({1, 1}, direction);
    EXPECT_EQ(direction, Point2d(3, 4));
    segment.GetDirectionAt({4, 5}, direction);
    EXPECT_EQ(direction, Point2d(-3, -4));
    EXPECT_NEAR(segment.GetTangentAngleAt({1, 1}), std::atan2(4.0, 3.0), kExact);
    // atan2(-4, -3) is negative, so the angle is lifted by a turn into [0, 2pi).
    EXPECT_NEAR(segment.GetTangentAngleAt({4, 5}), std::atan2(-4.0, -3.0) + kTwoPi, kExact);

    // Quarter arc from (1, 0) to (0, 1): into the arc means up at its start, right at its end.
    const SnapFeature arc = ArcFeature({0, 0}, 1, 0, kHalfPi);
    arc.GetDirectionAt({1, 0}, direction);
    ExpectPointNear(direction, {1, 10});
    arc.GetDirectionAt({0, 1}, direction);
    ExpectPointNear(direction, {10, 1});
    EXPECT_NEAR(arc.GetTangentAngleAt({1, 0}), kHalfPi, kExact);
    EXPECT_NEAR(arc.GetTangentAngleAt({0, 1}), 0.0, kExact);

    direction = kUntouched;
    PointFeature({0, 0}, kSnapNode).GetDirectionAt({0, 0}, direction);
    // A point record has no direction and leaves the output as it was.
    EXPECT_EQ(direction, kUntouched);
}

TEST(SnapFeature, ChordAngleFrom)
{
    const SnapFeature circle = ArcFeature({0, 0}, 1, 0, kTwoPi);
    // From (1, 0) a chord of length sqrt(2) reaches (0, 1) or (0, -1): the hint picks the side.
    EXPECT_NEAR(circle.ChordAngleFrom({1, 0}, kHalfPi, std::sqrt(2.0)), 3 * kPi / 4, 1e-9);
    // The result is the chord's direction: to (0, -1) that is (-1, -1), angle 5pi/4, where the
    // first call's (0, 1) gives (-1, 1), angle 3pi/4.
    EXPECT_NEAR(circle.ChordAngleFrom({1, 0}, 3 * kHalfPi, std::sqrt(2.0)), 5 * kPi / 4, 1e-9);
    // Lines, and distances that cannot reach the circle, give the hint back.
    EXPECT_EQ(LineFeature({0, 0}, {1, 0}).ChordAngleFrom({0, 0}, 7.5, 1.0), 7.5);
    // A chord of 3 exceeds the circle's diameter of 2, so no end point exists and the hint 1.25
    // comes back.
    EXPECT_EQ(circle.ChordAngleFrom({1, 0}, 1.25, 3.0), 1.25);
}

// Evaluate on the segment (0, 0)-(10, 0) returns the one mode it chose, writing its point and that
// point's distance to the cursor, or returns 0 with the outputs untouched.
TEST(SnapFeature, EvaluateLine)
{
    const SnapFeature segment = LineFeature({0, 0}, {10, 0});
    // The last picked point, used here only by the perpendicular cases.
    const Point2d last(5, 5);
    struct Case {
        const char* name;
        const Point2d* last;
        Point2d cursor;
        uint32_t requested;
        uint32_t mode;
        Point2d point;
    };
    // The cursor (5, 3) is 5.83 from both ends, and the tie goes to the start. At (6, 3) the
    // midpoint (5, 0) is 3.16 away against 5 for the end (10, 0), so it wins when both modes are
    // asked for. The perpendicular foot is dropped from last (5, 5), not from the cursor, and may
    // lie on the extended line.
    const Case cases[] = {
        {"halfway between the ends: the start", nullptr, {5, 3}, kSnapEndPoint, kSnapEndPoint, {0, 0}},
        {"nearer to the end", nullptr, {6, 3}, kSnapEndPoint, kSnapEndPoint, {10, 0}},
        {"midpoint", nullptr, {6, 3}, kSnapEndPoint | kSnapMidPoint, kSnapMidPoint, {5, 0}},
        {"end point before nearest on equal distance", nullptr, {10, 0}, kSnapEndPoint | kSnapNearest, kSnapEndPoint,
         {10, 0}},
        {"nearest", nullptr, {3, 2}, kSnapEndPoint | kSnapNearest, kSnapNearest, {3, 0}},
        {"nearest beyond the segment: none", nullptr, {12, 1}, kSnapNearest, 0, {}},
        {"perpendicular on the extended line", &last, {12, 1}, kSnapPerpendicular, kSnapPerpendicular, {5, 0}},
        {"perpendicular needs a last point", nullptr, {12, 1}, kSnapPerpendicular, 0, {}},
        {"centre not offered by lines", nullptr, {5, 0}, kSnapCenter | kSnapQuadrant | kSnapTangent, 0, {}},
        {"not requested", nullptr, {5, 0}, kSnapCenter, 0, {}},
        {"not offered", nullptr, {5, 0}, kSnapNode | kSnapInsertion, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point2d point = kUntouched;
        double distance = -1;
        // The expected distance is from the cursor to the returned point, whichever mode chose it.
        EXPECT_EQ(segment.Evaluate(c.last, c.cursor, c.requested, point, distance), c.mode);
        if (c.mode != 0) {
            ExpectPointNear(point, c.point);
            EXPECT_NEAR(distance, PointDistance(c.point, c.cursor), kExact);
        } else {
            // A refused evaluation writes neither the point nor the distance.
            EXPECT_EQ(point, kUntouched);
            EXPECT_EQ(distance, -1);
        }
    }

    // Nearest by line kind: the ray and the infinite line reach beyond the end.
    Point2d point;
    double distance = 0;
    // The ray runs on past (10, 0), so the cursor (12, 1) snaps to (12, 0); behind its start, at
    // (-2, 1), there is nothing.
    EXPECT_EQ(LineFeature({0, 0}, {10, 0}, SnapFeature::kRay).Evaluate(nullptr, {12, 1}, kSnapNearest, point, distance),
              kSnapNearest);
    ExpectPointNear(point, {12, 0});
    EXPECT_EQ(LineFeature({0, 0}, {10, 0}, SnapFeature::kRay).Evaluate(nullptr, {-2, 1}, kSnapNearest, point, distance),
              0u);
    // The infinite line also reaches (-2, 0), behind its first point.
    EXPECT_EQ(LineFeature({0, 0}, {10, 0}, SnapFeature::kInfiniteLine)
                  .Evaluate(nullptr, {-2, 1}, kSnapNearest, point, distance),
              kSnapNearest);
    ExpectPointNear(point, {-2, 0});
    // A short line still gives its perpendicular foot.
    EXPECT_EQ(LineFeature({0, 0}, {1e-4, 0}).Evaluate(&last, {5, 5}, kSnapPerpendicular, point, distance),
              kSnapPerpendicular);
    // The foot (5, 0) lies far beyond the 1e-4 long segment, on its extended line.
    ExpectPointNear(point, {5, 0});
}

// Applies the same Evaluate contract to a unit circle round the origin, its upper half and its
// first quadrant.
TEST(SnapFeature, EvaluateArc)
{
    const Point2d o(0, 0);
    const SnapFeature circle = ArcFeature(o, 1, 0, kTwoPi, kSnapModesOfCircle);
    const SnapFeature upper = ArcFeature(o, 1, 0, kPi);
    const SnapFeature firstQuadrant = ArcFeature(o, 1, 0, kHalfPi);
    // From (2, 0) the tangent points satisfy cos = r / d = 1 / 2, which gives (0.5, ±sqrt(3)/2),
    // hence tangentX and tangentY.
    const Point2d outside(2, 0);
    const Point2d inside(0.5, 0);
    const Point2d onCircle(1, 0);
    const Point2d lowerLeft(-3, -1);  // direction from the centre about 198 degrees
    const double tangentX = 0.5, tangentY = std::sqrt(3.0) / 2;
    struct Case {
        const char* name;
        SnapFeature feature;
        const Point2d* last;
        Point2d cursor;
        uint32_t requested;
        uint32_t mode;
        Point2d point;
    };
    // The upper arc has no lower tangent point, so the upper one is returned even with the cursor
    // near the lower. From (-3, -1) the line through the centre meets the circle at ±(3,
    // 1)/sqrt(10). The near foot, at about 198 degrees, is outside the first quadrant, so the
    // opposite one at about 18 degrees is chosen. Likewise, a cursor below the upper half arc gets
    // the opposite point (0, 1), and the arc from 350 to 370 degrees holds angle 0, so (1, 0) is
    // its quadrant point.
    const Case cases[] = {
        {"end point of an arc", upper, nullptr, {-0.9, 0.2}, kSnapEndPoint, kSnapEndPoint, {-1, 0}},
        {"circle offers no end point", circle, nullptr, {1, 0}, kSnapEndPoint, 0, {}},
        {"midpoint of an arc", upper, nullptr, {0, 0.5}, kSnapMidPoint, kSnapMidPoint, {0, 1}},
        {"centre", circle, nullptr, {0.1, 0.1}, kSnapCenter | kSnapQuadrant, kSnapCenter, {0, 0}},
        {"quadrant", circle, nullptr, {0.1, -0.9}, kSnapCenter | kSnapQuadrant, kSnapQuadrant, {0, -1}},
        {"quadrant off the sweep", ArcFeature(o, 1, Degrees(10), Degrees(80)), nullptr, {1, 0}, kSnapQuadrant, 0, {}},
        {"quadrant lifted by a turn", ArcFeature(o, 1, Degrees(350), Degrees(370)), nullptr, {1, 0.1}, kSnapQuadrant,
         kSnapQuadrant, {1, 0}},
        {"tangent from outside, nearer point", circle, &outside, {0.6, -0.9}, kSnapTangent, kSnapTangent,
         {tangentX, -tangentY}},
        {"tangent from outside, first point", circle, &outside, {0.6, 0.9}, kSnapTangent, kSnapTangent,
         {tangentX, tangentY}},
        {"tangent point off the arc", upper, &outside, {0.6, -0.9}, kSnapTangent, kSnapTangent, {tangentX, tangentY}},
        {"tangent from inside", circle, &inside, {0.5, 0.9}, kSnapTangent, 0, {}},
        {"tangent from a point on the circle", circle, &onCircle, {1, 0.1}, kSnapTangent, 0, {}},
        {"tangent needs a last point", circle, nullptr, {1, 0}, kSnapTangent, 0, {}},
        {"perpendicular: the nearer foot", circle, &outside, {-0.8, 0.1}, kSnapPerpendicular, kSnapPerpendicular,
         {-1, 0}},
        {"perpendicular: the opposite foot on the arc", firstQuadrant, &lowerLeft, {0, 0},
         kSnapPerpendicular, kSnapPerpendicular, {3 / std::sqrt(10.0), 1 / std::sqrt(10.0)}},
        {"nearest on the arc", upper, nullptr, {0, 3}, kSnapNearest, kSnapNearest, {0, 1}},
        {"nearest below a half arc: the opposite point", upper, nullptr, {0, -3}, kSnapNearest, kSnapNearest, {0, 1}},
        {"nearest off the sweep", firstQuadrant, nullptr, {-1, 0.2}, kSnapNearest, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point2d point = kUntouched;
        double distance = -1;
        EXPECT_EQ(c.feature.Evaluate(c.last, c.cursor, c.requested, point, distance), c.mode);
        if (c.mode != 0) {
            // Arc results pass through square roots and trigonometry, hence 1e-9 rather than
            // kExact.
            ExpectPointNear(point, c.point, 1e-9);
            EXPECT_NEAR(distance, PointDistance(c.point, c.cursor), 1e-9);
        } else {
            EXPECT_EQ(point, kUntouched);
        }
    }
}

// A point record answers with one of the modes it offers and returns its own location.
TEST(SnapFeature, EvaluatePoint)
{
    const SnapFeature node = PointFeature({2, 3}, kSnapNode);
    const SnapFeature text = PointFeature({2, 3}, kSnapEndPoint);
    const SnapFeature insertion = PointFeature({2, 3}, kSnapInsertion | kSnapNode);
    const Point2d last(0, 0);
    Point2d point = kUntouched;
    double distance = 0;
    // Node is the only mode offered and is the answer; the point is 1 away from the cursor (2, 4).
    EXPECT_EQ(node.Evaluate(nullptr, {2, 4}, 0x3FF, point, distance), kSnapNode);
    EXPECT_EQ(point, Point2d(2, 3));
    EXPECT_DOUBLE_EQ(distance, 1.0);
    // The same location with only the end-point mode offered answers with end point.
    EXPECT_EQ(text.Evaluate(nullptr, {2, 4}, 0x3FF, point, distance), kSnapEndPoint);
    EXPECT_EQ(insertion.Evaluate(nullptr, {2, 4}, kSnapInsertion, point, distance), kSnapInsertion);
    EXPECT_EQ(insertion.Evaluate(nullptr, {2, 4}, 0x3FF, point, distance), kSnapNode);  // node is tried first
    // End point is requested but node is the only mode offered, so nothing is returned.
    EXPECT_EQ(node.Evaluate(nullptr, {2, 4}, kSnapEndPoint, point, distance), 0u);
    // Every mode a point offers gives the point; tangent and perpendicular only with a last point.
    const SnapFeature all = PointFeature({2, 3}, kSnapTangent | kSnapPerpendicular);
    // Without a last point neither offered mode can answer; with one, tangent is chosen ahead of
    // perpendicular.
    EXPECT_EQ(all.Evaluate(nullptr, {2, 4}, 0x3FF, point, distance), 0u);
    EXPECT_EQ(all.Evaluate(&last, {2, 4}, 0x3FF, point, distance), kSnapTangent);
}
