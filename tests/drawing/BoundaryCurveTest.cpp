/*
 * Tests the edge sets used to extend and cut lines and arcs. Helpers build segment and arc edges,
 * which go into a BoundaryCurveArray. The tests then check which hit ExtendLine and ExtendArc
 * return, and which point lists CutLine and CutArc fill. They also check how an edge's kind and
 * mode decide whether a point on its prolongation counts, which edges lines, circles and arcs give
 * under an affine matrix, and how the array's capacity grows.
 */
#include "CurrentDrawing.h"

#include "drawing/AffineMatrix.h"
#include "drawing/Angle.h"
#include "drawing/BoundaryCurveArray.h"
#include "drawing/GxArc.h"
#include "drawing/GxCircle.h"
#include "drawing/GxLine.h"
#include "drawing/PointArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Compares each coordinate separately against an absolute tolerance of 1e-9, so it suits only
// coordinates of modest size like those used here.
bool Near(const Point2d& a, const Point2d& b)
{
    return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9;
}

// Mode 2 is the default because it lets an extending search reach both prolongations of the
// segment, as the mode cases below show.
std::unique_ptr<BoundaryLine> Segment(const Point2d& start, const Point2d& end, int32_t mode = 2)
{
    auto line = std::make_unique<BoundaryLine>();
    line->Set(start, end, BoundaryCurve::kSegment, mode);
    return line;
}

std::unique_ptr<BoundaryArc> Arc(const Point2d& centre, double radius, double start, double end,
                                 int32_t kind = BoundaryCurve::kArc, int32_t mode = 2)
{
    auto arc = std::make_unique<BoundaryArc>();
    arc->Set(centre, radius, start, end, kind, mode);
    return arc;
}

TEST(BoundaryCurve, SegmentEdgeReachesItsProlongationOnlyWithTheFlag)
{
    BoundaryCurveArray edges;
    edges.Append(Segment({0, 0}, {10, 0}));
    Point2d hit;
    // The moving end (5, 2) heads down from (5, 5), so the first edge crossing ahead of it is y =
    // 0 at x = 5, inside the segment.
    ASSERT_TRUE(edges.ExtendLine({5, 5}, {5, 2}, false, hit));
    EXPECT_TRUE(Near(hit, {5, 0}));
    // The point (15, 0) lies past the segment's end at (10, 0), so it is reached only when
    // prolongations are allowed.
    EXPECT_FALSE(edges.ExtendLine({15, 5}, {15, 2}, false, hit));
    ASSERT_TRUE(edges.ExtendLine({15, 5}, {15, 2}, true, hit));
    EXPECT_TRUE(Near(hit, {15, 0}));
    // A moving end on the edge is not strictly before it.
    EXPECT_FALSE(edges.ExtendLine({5, 5}, {5, 0}, true, hit));
}

TEST(BoundaryCurve, EdgeModesOfSegmentsAndRays)
{
    struct Case {
        int32_t kind;
        int32_t mode;
        bool extend;
        Point2d point;
        bool contained;
    };
    // Per these expectations, with extension on, mode 2 accepts points behind the start, mode 1
    // only points ahead of the start, and mode 0 neither. Rays and infinite lines accept far
    // points without extension.
    const Case cases[] = {
        {BoundaryCurve::kSegment, 2, false, {5, 0}, true},
        {BoundaryCurve::kSegment, 2, false, {-5, 0}, false},
        {BoundaryCurve::kSegment, 2, true, {-5, 0}, true},
        {BoundaryCurve::kSegment, 0, true, {-5, 0}, false},
        {BoundaryCurve::kSegment, 1, true, {15, 0}, true},   // ahead on the ray from the start
        {BoundaryCurve::kSegment, 1, true, {-5, 0}, false},  // behind the start
        {BoundaryCurve::kRay, 1, false, {50, 0}, true},
        {BoundaryCurve::kRay, 1, true, {-5, 0}, false},
        {BoundaryCurve::kRay, 2, true, {-5, 0}, true},
        {BoundaryCurve::kInfiniteLine, 0, false, {-500, 0}, true},
    };
    for (const Case& c : cases) {
        BoundaryLine line;
        line.Set({0, 0}, {10, 0}, c.kind, c.mode);
        EXPECT_EQ(line.Contains(c.point, c.extend), c.contained) << c.kind << " " << c.mode << " " << c.point.x;
    }
    // This quarter arc runs from 0 to 90 degrees on the unit circle. (-1, 0) lies at 180 degrees,
    // on the circle but outside the arc, so only the extended test in mode 2 accepts it.
    const auto arc = Arc({0, 0}, 1, 0, kHalfPi);
    EXPECT_TRUE(arc->Contains({0, 1}, false));
    EXPECT_FALSE(arc->Contains({-1, 0}, false));
    EXPECT_TRUE(arc->Contains({-1, 0}, true));
    EXPECT_FALSE(Arc({0, 0}, 1, 0, kHalfPi, BoundaryCurve::kArc, 0)->Contains({-1, 0}, true));
    EXPECT_TRUE(Arc({0, 0}, 1, 0, kTwoPi, BoundaryCurve::kFullCircle)->Contains({-1, 0}, false));
}

TEST(BoundaryCurve, ConcentricArcsNeitherCutNorExtendEachOther)
{
    const auto edge = Arc({1, 1}, 5, 0, kPi);
    Point2d hits[2];
    // Circles of radius 3 and 5 about the same centre never meet, so the flag that allows
    // prolongations cannot produce a hit.
    EXPECT_EQ(edge->CutArc({1, 1}, 3, 0, kTwoPi, true, hits), 0);
    EXPECT_FALSE(edge->ExtendArcHit({1, 1}, 3, 0, 1, true, true, hits));
}

TEST(BoundaryCurve, CutsComeEdgeByEdgeWithTwoHitsReversed)
{
    BoundaryCurveArray edges;
    edges.Append(Arc({0, 0}, 1, 0, kTwoPi, BoundaryCurve::kFullCircle));
    edges.Append(Segment({-5, 3}, {5, 3}));
    PointArray points;
    // The stale point shows that CutLine replaces the list's contents rather than appending, since
    // the first expected hit sits at index 0.
    points.AddXY(99, 99);
    // The hits are listed edge by edge in insertion order. The circle's pair comes first, with (0,
    // -1) before (0, 1) even though the line reaches y = 1 first.
    ASSERT_EQ(edges.CutLine({0, 5}, {0, -5}, BoundaryCurve::kSegment, false, points), 3);
    EXPECT_TRUE(Near(points[0], {0, -1}));
    EXPECT_TRUE(Near(points[1], {0, 1}));
    EXPECT_TRUE(Near(points[2], {0, 3}));

    // A full circle is cut over 0..2 pi; a line edge crossing it gives both points.
    BoundaryCurveArray line;
    line.Append(Segment({-5, 0}, {5, 0}));
    ASSERT_EQ(line.CutArc({0, 0}, 2, 0, kTwoPi, false, points), 2);
    EXPECT_TRUE(Near(points[0], {-2, 0}) || Near(points[0], {2, 0}));
    EXPECT_FALSE(Near(points[0], points[1]));
    // A segment edge that stops short of the arc cuts it only with the flag.
    BoundaryCurveArray shortEdge;
    shortEdge.Append(Segment({-1, 0}, {1, 0}));
    // The edge spans only -1 to 1, so the crossings at x = ±2 on the radius-2 circle lie on its
    // prolongation.
    EXPECT_EQ(shortEdge.CutArc({0, 0}, 2, 0, kTwoPi, false, points), 0);
    EXPECT_EQ(shortEdge.CutArc({0, 0}, 2, 0, kTwoPi, true, points), 2);
}

TEST(BoundaryCurve, EmptySetAnswersNothing)
{
    BoundaryCurveArray edges;
    Point2d out(7, 7);
    PointArray points;
    points.AddXY(1, 1);
    EXPECT_FALSE(edges.ExtendLine({0, 0}, {1, 0}, true, out));
    EXPECT_FALSE(edges.ExtendArc({0, 0}, 1, 0, 1, true, true, out));
    EXPECT_EQ(edges.CutLine({0, 0}, {1, 0}, BoundaryCurve::kSegment, true, points), 0);
    EXPECT_EQ(points.Count(), 0);
    EXPECT_EQ(edges.CutArc({0, 0}, 1, 0, 1, true, points), 0);
}

TEST(BoundaryCurve, ArcsExtendToTheFirstEdgeInTheirDirection)
{
    // The arc of radius 5 about the origin from 0 to 45 degrees; a vertical edge through x = -3 and a
    // short one at x = 3 above y = 5, whose line the circle crosses at (3, 4) and (3, -4).
    BoundaryCurveArray edges;
    edges.Append(Segment({-3, -10}, {-3, 10}));
    edges.Append(Segment({3, 5}, {3, 10}));
    Point2d out;
    // Going counterclockwise from 45 degrees, the point (3, 4) at about 53 degrees misses the
    // short edge, which starts at y = 5. The search therefore reaches (-3, 4) at about 127
    // degrees. With prolongations allowed, (3, 4) counts and is met first.
    ASSERT_TRUE(edges.ExtendArc({0, 0}, 5, 0, kPi / 4, true, false, out));
    EXPECT_TRUE(Near(out, {-3, 4}));
    ASSERT_TRUE(edges.ExtendArc({0, 0}, 5, 0, kPi / 4, true, true, out));
    EXPECT_TRUE(Near(out, {3, 4}));
    // Clockwise before the start.
    ASSERT_TRUE(edges.ExtendArc({0, 0}, 5, kPi / 4, 0, false, false, out));
    EXPECT_TRUE(Near(out, {-3, -4}));
    ASSERT_TRUE(edges.ExtendArc({0, 0}, 5, kPi / 4, 0, false, true, out));
    EXPECT_TRUE(Near(out, {3, -4}));

    // Circle edges extend lines to the nearer crossing beyond the moving end.
    BoundaryCurveArray circle;
    circle.Append(Arc({10, 0}, 2, 0, kTwoPi, BoundaryCurve::kFullCircle));
    // From the moving end (1, 0), the crossing at x = 8 lies ahead. From (9, 0), that crossing is
    // behind the end, so the far one at x = 12 is returned.
    ASSERT_TRUE(circle.ExtendLine({0, 0}, {1, 0}, false, out));
    EXPECT_TRUE(Near(out, {8, 0}));
    ASSERT_TRUE(circle.ExtendLine({0, 0}, {9, 0}, false, out));
    EXPECT_TRUE(Near(out, {12, 0}));
}

class EntityBoundaryCurves : public CurrentDrawingTest {};

TEST_F(EntityBoundaryCurves, LinesCirclesAndArcsOfferOneEdgeEach)
{
    GxLine line({0, 0}, {10, 0});
    GxCircle circle({1, 2}, 3);
    GxArc arc({0, 0}, 2, kHalfPi, kPi);
    AffineMatrix stretch;
    // Only the x coefficient changes from the default matrix, so the line's end (10, 0) maps to
    // (20, 0) while y is unchanged.
    stretch.a = 2.0;  // x scaled twice, y once
    BoundaryCurveArray curves;
    line.GetBoundaryCurves(stretch, curves);
    circle.GetBoundaryCurves(stretch, curves);
    arc.GetBoundaryCurves(stretch, curves);
    ASSERT_EQ(curves.Count(), 1);  // a line always gives its edge; circles and arcs not under this scale
    const auto& edge = static_cast<const BoundaryLine&>(curves.At(0));
    EXPECT_EQ(edge.kind, BoundaryCurve::kSegment);
    EXPECT_EQ(edge.edgeMode, 2);
    EXPECT_EQ(edge.source, line.Handle());
    EXPECT_TRUE(Near(edge.end, {20, 0}));

    AffineMatrix mirror;
    // A uniform-size mirror keeps circles and arcs. The centre (1, 2) maps to (-1, 2), and the arc
    // from 90 to 180 degrees maps onto 0 to 90 degrees.
    mirror.a = -1.0;  // mirrored in the y axis
    curves.Clear();
    circle.GetBoundaryCurves(mirror, curves);
    arc.GetBoundaryCurves(mirror, curves);
    ASSERT_EQ(curves.Count(), 2);
    const auto& full = static_cast<const BoundaryArc&>(curves.At(0));
    EXPECT_EQ(full.kind, BoundaryCurve::kFullCircle);
    EXPECT_TRUE(Near(full.centre, {-1, 2}));
    EXPECT_DOUBLE_EQ(full.radius, 3);
    EXPECT_DOUBLE_EQ(full.endAngle - full.startAngle, kTwoPi);
    // The quarter from 90 to 180 degrees becomes the quarter from 0 to 90 degrees.
    const auto& quarter = static_cast<const BoundaryArc&>(curves.At(1));
    EXPECT_EQ(quarter.kind, BoundaryCurve::kArc);
    EXPECT_EQ(quarter.source, arc.Handle());
    EXPECT_NEAR(quarter.startAngle, 0.0, 1e-9);
    EXPECT_NEAR(quarter.endAngle, kHalfPi, 1e-9);
}

// Reserve(1) on an empty array gives 8, growth during Append adds 8, and Reserve(20) on capacity
// 16 adds 20 + 8 to give 44. Clear frees the storage, bringing the capacity back to 0.
TEST(BoundaryCurveArray, GrowsByEightOrByTheRequestPlusEight)
{
    BoundaryCurveArray curves;
    curves.Reserve(1);
    EXPECT_EQ(curves.Capacity(), 8);
    for (int i = 0; i < 7; ++i)
        curves.Append(Segment({0, 0}, {1, 0}));
    EXPECT_EQ(curves.Capacity(), 8);
    curves.Append(Segment({0, 0}, {1, 0}));  // count + 1 reaches the capacity
    EXPECT_EQ(curves.Capacity(), 16);
    curves.Reserve(20);
    EXPECT_EQ(curves.Capacity(), 44);
    curves.Clear();
    EXPECT_EQ(curves.Count(), 0);
    EXPECT_EQ(curves.Capacity(), 0);
}

}  // namespace
