/*
 * Checks the circle and arc entities end to end. The tests cover class registration and defaults,
 * and record round trips through an in-memory archive. They also cover angle normalising,
 * flattening into polylines or wide polygons on the recording device, grip and stretch edits,
 * affine transforms including mirrors, extents, snap features, info text and property rows.
 * Geometry that passes through flattening or trigonometry is compared with Near or EXPECT_NEAR
 * tolerances. Two local helpers build index lists for grip calls and copy an entity by writing and
 * reading back its records.
 */
#include "EntityDrawing.h"
#include "TestEntities.h"

#include "drawing/AffineMatrix.h"
#include "drawing/Angle.h"
#include "drawing/Geometry.h"
#include "drawing/GxArc.h"
#include "drawing/GxCircle.h"
#include "drawing/GxLayer.h"
#include "drawing/PointArray.h"
#include "drawing/SnapFeature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>

namespace {
// Adds nothing of its own; Draw, SaveBytes, Database and Items come through the inherited fixture.
class CircleArcTest : public EntityDrawingTest {};

// Turns a brace list into the DynArray that grip and stretch calls take. An empty list gives an
// empty array, which the tests use to show that nothing moves.
DynArray<int32_t> Indices(std::initializer_list<int32_t> values)
{
    DynArray<int32_t> indices;
    for (int32_t v : values)
        indices.Add(v);
    return indices;
}

// Writes the entity's records, reads them back with a fresh archive over the same database, and
// returns the object the reader holds under the entity's handle, cast to T. The read is checked
// with EXPECT_TRUE rather than ASSERT, so a failed read still returns and the caller's null check
// reports it. The unique_ptr deletes whatever GetObject returned.
template <class T>
std::unique_ptr<T> LoadedCopy(DrawingDatabase& database, const T& entity)
{
    const std::vector<uint8_t> bytes = WriteRecords(database, {&entity});
    ProjectArchive reader(&database);
    reader.OpenMemoryForReading(bytes);
    EXPECT_TRUE(reader.ReadTables());
    return std::unique_ptr<T>(static_cast<T*>(reader.GetObject(entity.Handle())));
}
}

TEST_F(CircleArcTest, RegisteredClassesAndDefaults)
{
    std::unique_ptr<GxObject> arc = CreateObjectByClassName("GxArc");
    ASSERT_NE(arc, nullptr);
    // The arc is also a kind of circle, while the reverse check on the circle below fails.
    EXPECT_TRUE(arc->IsKindOf(&GxCircle::classDescriptor));
    EXPECT_TRUE(arc->IsKindOf(&GxEntity::classDescriptor));
    const auto& a = static_cast<const GxArc&>(*arc);
    EXPECT_EQ(a.Radius(), 1.0);
    EXPECT_EQ(a.StartAngle(), 0.0);
    EXPECT_EQ(a.EndAngle(), kTwoPi);
    std::unique_ptr<GxObject> circle = CreateObjectByClassName("GxCircle");
    ASSERT_NE(circle, nullptr);
    EXPECT_FALSE(circle->IsKindOf(&GxArc::classDescriptor));
    // The same string is reused, so GetTypeName must replace its contents rather than append.
    std::string name;
    static_cast<const GxCircle&>(*circle).GetTypeName(name);
    EXPECT_EQ(name, "Circle");
    a.GetTypeName(name);
    EXPECT_EQ(name, "Arc");
}

TEST_F(CircleArcTest, RecordsRoundTrip)
{
    // Angles are in radians: the arc runs counter-clockwise from 0.25 to 4.0.
    GxArc arc(Point2d(1, 2), 3.5, 0.25, 4.0);
    arc.SetLineWidth(0.5);
    // Entity record, centre, radius, start, end.
    EXPECT_EQ(SaveBytes(arc).size(), 3u + 30 + 16 + 8 + 16);
    std::unique_ptr<GxArc> copy = LoadedCopy(Database(), arc);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Centre(), Point2d(1, 2));
    EXPECT_EQ(copy->Radius(), 3.5);
    EXPECT_EQ(copy->StartAngle(), 0.25);
    EXPECT_EQ(copy->EndAngle(), 4.0);
    EXPECT_EQ(copy->LineWidth(), 0.5);

    GxCircle circle(Point2d(-1, 0), 2.0);
    // 3 + 30 + 16 + 8 gives 57 bytes for the circle, against 73 for the arc; the difference is the
    // arc's two angle doubles.
    EXPECT_EQ(SaveBytes(circle).size(), 3u + 30 + 16 + 8);
    std::unique_ptr<GxCircle> circleCopy = LoadedCopy(Database(), circle);
    ASSERT_NE(circleCopy, nullptr);
    EXPECT_EQ(circleCopy->Centre(), Point2d(-1, 0));
    EXPECT_EQ(circleCopy->Radius(), 2.0);
}

TEST_F(CircleArcTest, NormalizeAngles)
{
    struct Case {
        double start;
        double end;
        double normalStart;
        double normalEnd;
    };
    // Traced cases: for {-pi/2, pi/2} the start is lifted by a turn to 3pi/2 and the end follows
    // to 5pi/2, keeping the sweep of pi. For {7, 1}, 7 exceeds 2pi (about 6.283), so it drops to
    // about 0.717, below the end. For {1, 2 + 4pi} the end comes down by whole turns to 2, the
    // first value above the start.
    const Case cases[] = {
        {0.0, kTwoPi, 0.0, kTwoPi},                  // the full default arc keeps its turn
        {1.0, 1.0, 1.0, 1.0 + kTwoPi},               // equal angles are a full turn
        {-kHalfPi, kHalfPi, 3 * kHalfPi, 5 * kHalfPi},
        {7.0, 1.0, 7.0 - kTwoPi, 1.0},
        {1.0, 2.0 + 2 * kTwoPi, 1.0, 2.0},
    };
    for (const Case& c : cases) {
        GxArc arc(Point2d(), 1.0, c.start, c.end);
        arc.NormalizeAngles();
        // The input pair is streamed so that a failing case can be told apart.
        EXPECT_NEAR(arc.StartAngle(), c.normalStart, 1e-12) << c.start << " " << c.end;
        EXPECT_NEAR(arc.EndAngle(), c.normalEnd, 1e-12) << c.start << " " << c.end;
    }
}

TEST_F(CircleArcTest, ThinCirclesAreClosedFlattenedPolylines)
{
    GxCircle circle(Point2d(100, 100), 50.0);
    const auto primitives = Draw(circle);
    ASSERT_EQ(primitives.size(), 1u);
    EXPECT_EQ(primitives[0].kind, RecordingDevice::Primitive::kPolyline);
    const auto& points = primitives[0].points;
    // The expected segment count is the full turn divided by the segment angle for this radius,
    // truncated. The polyline has one more point than segments because the first point repeats to
    // close it.
    const int32_t n = static_cast<int32_t>(std::trunc(kTwoPi / SegmentAngle(50.0)));
    // The point-count check below assumes this radius already gives at least the eight-segment
    // minimum.
    ASSERT_GE(n, 8);
    ASSERT_EQ(static_cast<int32_t>(points.size()), n + 1);
    EXPECT_EQ(points.front(), points.back());
    // The flattening starts at angle zero, which is the centre plus (r, 0).
    EXPECT_TRUE(Near(points.front(), Point2d(150, 100)));
    for (const Point2d& p : points)
        EXPECT_NEAR(PointDistance(p, Point2d(100, 100)), 50.0, 1e-9);
}

TEST_F(CircleArcTest, WideCircleIsARingMitredAtTheSeam)
{
    GxCircle circle(Point2d(0, 0), 200.0);
    circle.SetLineWidth(10.0);
    const auto primitives = Draw(circle);
    ASSERT_EQ(primitives.size(), 1u);
    EXPECT_EQ(primitives[0].kind, RecordingDevice::Primitive::kPolygon);
    const auto& out = primitives[0].points;
    // The polygon holds an inner side and an outer side of n points each.
    const size_t n = out.size() / 2;
    ASSERT_EQ(out.size(), 2 * n);
    // The left side (inside, the circle runs counter-clockwise) runs forward, the right side back;
    // both ends of each side meet.
    for (size_t i = 0; i < n; ++i) {
        // With width 10 the inner side lies at 200 - 5 = 195 and the outer at 205. The outer side
        // is indexed from the end because it is stored in reverse.
        EXPECT_NEAR(PointDistance(out[i], Point2d()), 195.0, 0.05) << i;
        EXPECT_NEAR(PointDistance(out[2 * n - 1 - i], Point2d()), 205.0, 0.05) << i;
    }
    // Each side starts and ends at the same point, so the ring closes at the seam without a gap.
    EXPECT_TRUE(Near(out[0], out[n - 1], 1e-9));
    EXPECT_TRUE(Near(out[n], out[2 * n - 1], 1e-9));
}

TEST_F(CircleArcTest, ArcsDrawOpenFromStartToEndAndFullSweepsAsCircles)
{
    GxArc quarter(Point2d(0, 0), 100.0, 0.0, kHalfPi);
    const auto thin = Draw(quarter);
    ASSERT_EQ(thin.size(), 1u);
    EXPECT_EQ(thin[0].kind, RecordingDevice::Primitive::kPolyline);
    EXPECT_TRUE(Near(thin[0].points.front(), Point2d(100, 0)));
    EXPECT_TRUE(Near(thin[0].points.back(), Point2d(0, 100), 1e-9));
    // Unlike the closed circle, the arc's count is rounded up by the + 1 and held to at least 8
    // segments. The drawn polyline has one more point than that count.
    const int32_t n = static_cast<int32_t>(std::trunc(kHalfPi / SegmentAngle(100.0) + 1));
    EXPECT_EQ(static_cast<int32_t>(thin[0].points.size()), std::max(n, 8) + 1);

    // A sweep of a full turn (within 1e-7) is a closed circle, also as a wide ring.
    GxArc full(Point2d(0, 0), 100.0, 1.0, 1.0 + kTwoPi - 5e-8);
    const auto closed = Draw(full);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].points.front(), closed[0].points.back());
    EXPECT_TRUE(Near(closed[0].points.front(), Point2d(100, 0)));
    full.SetLineWidth(4.0);
    const auto ring = Draw(full);
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_EQ(ring[0].kind, RecordingDevice::Primitive::kPolygon);
    // The wide ring has one inner and one outer copy of the thin polyline's points.
    EXPECT_EQ(ring[0].points.size(), 2 * closed[0].points.size());

    // A wide arc has square ends.
    quarter.SetLineWidth(4.0);
    const auto band = Draw(quarter);
    ASSERT_EQ(band.size(), 1u);
    const auto& out = band[0].points;
    // Square to the first and last chord of the flattened centre line, 2 units to either side.
    const std::vector<Point2d>& line = thin[0].points;
    const size_t last = line.size() - 1;
    // Returns p offset by the given distance at right angles to the direction from p to q. A
    // positive offset goes to the left.
    const auto side = [](const Point2d& p, const Point2d& q, double offset) {
        const double a = VectorAngle(p, q) + kHalfPi;
        return Point2d(p.x + offset * std::cos(a), p.y + offset * std::sin(a));
    };
    // Each side of the band has exactly one point per point of the flattened centre line.
    const size_t half = out.size() / 2;
    ASSERT_EQ(half, line.size());
    EXPECT_TRUE(Near(out.front(), side(line[0], line[1], 2.0)));
    // The band ends on the right side at the start, so the right side is stored from end to start.
    EXPECT_TRUE(Near(out.back(), side(line[0], line[1], -2.0)));
    const Point2d endLeft = side(line[last - 1], line[last], 2.0);
    const Point2d endRight = side(line[last - 1], line[last], -2.0);
    // The end cap is computed at the second-to-last point and then moved by the last chord, so it
    // sits square at the arc's end point.
    const Point2d shift(line[last].x - line[last - 1].x, line[last].y - line[last - 1].y);
    EXPECT_TRUE(Near(out[half - 1], Point2d(endLeft.x + shift.x, endLeft.y + shift.y)));
    EXPECT_TRUE(Near(out[half], Point2d(endRight.x + shift.x, endRight.y + shift.y)));
    // 100 - 4 / 2 = 98.
    EXPECT_NEAR(PointDistance(out.front(), Point2d()), 98.0, 0.01);  // inside: the arc runs counter-clockwise
}

TEST_F(CircleArcTest, CircleGrips)
{
    GxCircle circle(Point2d(1, 1), 2.0);
    PointArray grips;
    circle.GetGripPoints(grips);
    // The grips are the centre, then the east, north, west and south quadrant points at the
    // radius.
    ASSERT_EQ(grips.Count(), 5);
    EXPECT_EQ(grips[0], Point2d(1, 1));
    EXPECT_EQ(grips[1], Point2d(3, 1));
    EXPECT_EQ(grips[2], Point2d(1, 3));
    EXPECT_EQ(grips[3], Point2d(-1, 1));
    EXPECT_EQ(grips[4], Point2d(1, -1));

    struct Case {
        const char* name;
        std::initializer_list<int32_t> indices;
        Point2d offset;
        Point2d centre;
        double radius;
    };
    // For "centre then east", the centre moves to (2, 1). The moved circle's east grip (4, 1) then
    // moves to (5, 1), giving radius 3. Listing the grips in the other order gives the same
    // result. The north grip (1, 3) moved to (3, 3) gives sqrt(2^2 + 2^2) = sqrt 8. East moved to
    // (1, 1 + 5e-8) lies almost on the centre, and the radius stays 2.
    const Case cases[] = {
        {"centre then east: the moved circle's east grip moves too", {0, 1}, Point2d(1, 0), Point2d(2, 1), 3.0},
        {"east then centre", {1, 0}, Point2d(1, 0), Point2d(2, 1), 3.0},
        {"north grip sideways", {2}, Point2d(2, 0), Point2d(1, 1), std::sqrt(8.0)},
        {"east grip onto the centre keeps the radius", {1}, Point2d(-2, 5e-8), Point2d(1, 1), 2.0},
        {"any other index moves the centre", {7}, Point2d(0, 1), Point2d(1, 2), 2.0},
    };
    for (const Case& c : cases) {
        GxCircle moved(Point2d(1, 1), 2.0);
        moved.MoveGripPoints(Indices(c.indices), c.offset);
        EXPECT_TRUE(Near(moved.Centre(), c.centre)) << c.name;
        EXPECT_NEAR(moved.Radius(), c.radius, 1e-12) << c.name;
    }

    GxCircle stretched(Point2d(1, 1), 2.0);
    // The duplicated index 0 and the quadrant index still move the centre only once, by (1, 2).
    stretched.MoveStretchPoints(Indices({0, 0, 3}), Point2d(1, 2));
    EXPECT_EQ(stretched.Centre(), Point2d(2, 3));  // once, whatever the list holds
    stretched.MoveStretchPoints(Indices({}), Point2d(1, 2));
    EXPECT_EQ(stretched.Centre(), Point2d(2, 3));
}

TEST_F(CircleArcTest, ArcGripsRefitThroughThreePoints)
{
    GxArc arc(Point2d(0, 0), 1.0, 0.0, kPi);
    PointArray grips;
    arc.GetGripPoints(grips);
    // The grips are the start point, the point at the mid angle, and the end point.
    ASSERT_EQ(grips.Count(), 3);
    EXPECT_TRUE(Near(grips[0], Point2d(1, 0)));
    EXPECT_TRUE(Near(grips[1], Point2d(0, 1)));
    EXPECT_TRUE(Near(grips[2], Point2d(-1, 0)));

    // Pulling the middle grip up to (0, 3): the arc through (1, 0), (0, 3), (-1, 0).
    GxArc pulled = GxArc(Point2d(0, 0), 1.0, 0.0, kPi);
    // The mid grip (0, 1) moves by (0, 2) to (0, 3). A centre (0, k) is then equidistant when 1 +
    // k^2 = (3 - k)^2, which gives k = 4/3 and radius sqrt(1 + 16/9) = 5/3.
    pulled.MoveGripPoints(Indices({1}), Point2d(0, 2));
    EXPECT_TRUE(Near(pulled.Centre(), Point2d(0, 4.0 / 3.0)));
    EXPECT_NEAR(pulled.Radius(), 5.0 / 3.0, 1e-12);
    EXPECT_TRUE(Near(pulled.StartPoint(), Point2d(1, 0)));
    EXPECT_TRUE(Near(pulled.EndPoint(), Point2d(-1, 0)));
    // After the refit, the start lies in [0, 2pi) and the end above it.
    EXPECT_GE(pulled.StartAngle(), 0.0);
    EXPECT_LT(pulled.StartAngle(), kTwoPi);
    EXPECT_GT(pulled.EndAngle(), pulled.StartAngle());

    struct Case {
        const char* name;
        std::initializer_list<int32_t> indices;
        Point2d offset;
    };
    // Every case leaves the arc as it was. Two grips or none are ignored. The mid grip moved to
    // (0, 0) is collinear with the ends. The end (-1, 0) moved by (2, 0) lands on the start (1,
    // 0).
    const Case unchanged[] = {
        {"two grips", {0, 2}, Point2d(1, 1)},
        {"no grip", {}, Point2d(1, 1)},
        {"middle grip onto the chord: collinear", {1}, Point2d(0, -1)},
        {"end grip onto the start: coincident", {2}, Point2d(2, 0)},
    };
    for (const Case& c : unchanged) {
        GxArc same(Point2d(0, 0), 1.0, 0.0, kPi);
        same.MoveGripPoints(Indices(c.indices), c.offset);
        EXPECT_EQ(same.Centre(), Point2d(0, 0)) << c.name;
        EXPECT_EQ(same.Radius(), 1.0) << c.name;
        EXPECT_EQ(same.EndAngle(), kPi) << c.name;
    }
}

TEST_F(CircleArcTest, ArcStretch)
{
    GxArc arc(Point2d(0, 0), 1.0, 0.0, kPi);
    // Moving both stretch points translates the whole arc and keeps the radius and the angles.
    arc.MoveStretchPoints(Indices({0, 1}), Point2d(5, 1));
    EXPECT_TRUE(Near(arc.Centre(), Point2d(5, 1)));
    EXPECT_EQ(arc.Radius(), 1.0);
    EXPECT_NEAR(arc.EndAngle(), kPi, 1e-12);

    // One end moves; the arc goes through the unchanged mid-angle point (0, 1).
    GxArc one(Point2d(0, 0), 1.0, 0.0, kPi);
    // The end (-1, 0) moves by (1, -1) to (0, -1). The circle through (1, 0), (0, 1) and (0, -1)
    // is again the unit circle about the origin.
    one.MoveStretchPoints(Indices({1}), Point2d(1, -1));
    EXPECT_TRUE(Near(one.StartPoint(), Point2d(1, 0)));
    EXPECT_TRUE(Near(one.EndPoint(), Point2d(0, -1)));
    EXPECT_NEAR(PointDistance(one.Centre(), Point2d(0, 1)), one.Radius(), 1e-12);

    PointArray points;
    one.GetStretchPoints(points);
    // An arc has only its two end points as stretch points.
    ASSERT_EQ(points.Count(), 2);
}

TEST_F(CircleArcTest, TransformsIncludingMirrors)
{
    GxCircle circle(Point2d(1, 0), 2.0);
    circle.SetLineWidth(1.0);
    AffineMatrix stretch;
    stretch.SetScale(3.0, 0.5);
    // The x scale 3 maps the centre (1, 0) to (3, 0), the radius 2 to 6 and the width 1 to 3. The
    // y scale of 0.5 enters neither the radius nor the width.
    circle.Transform(stretch);
    EXPECT_EQ(circle.Centre(), Point2d(3, 0));
    EXPECT_EQ(circle.Radius(), 6.0);  // along x
    EXPECT_EQ(circle.LineWidth(), 3.0);

    struct Case {
        const char* name;
        AffineMatrix matrix;
        Point2d start;
        Point2d end;
    };
    AffineMatrix mirrorY;
    mirrorY.SetFlipX();  // x' = -x
    AffineMatrix mirrorX;
    mirrorX.SetFlipY();  // y' = -y
    AffineMatrix rotate;
    rotate.SetRotation(kHalfPi);
    // A mirror reverses the direction of travel, so start and end exchange. Mirrored in the x
    // axis, (2, 0) stays put and (0, 2) goes to (0, -2), so the arc now runs from (0, -2) to (2,
    // 0).
    const Case cases[] = {
        // The quarter from (2, 0) to (0, 2) mirrored in the y axis runs from (0, 2) to (-2, 0).
        {"mirror in the y axis", mirrorY, Point2d(0, 2), Point2d(-2, 0)},
        {"mirror in the x axis", mirrorX, Point2d(0, -2), Point2d(2, 0)},
        {"quarter turn", rotate, Point2d(0, 2), Point2d(-2, 0)},
    };
    for (const Case& c : cases) {
        GxArc arc(Point2d(0, 0), 2.0, 0.0, kHalfPi);
        arc.Transform(c.matrix);
        EXPECT_TRUE(Near(arc.StartPoint(), c.start, 1e-9)) << c.name;
        EXPECT_TRUE(Near(arc.EndPoint(), c.end, 1e-9)) << c.name;
        EXPECT_NEAR(arc.EndAngle() - arc.StartAngle(), kHalfPi, 1e-9) << c.name;  // still counter-clockwise
        EXPECT_GE(arc.StartAngle(), 0.0) << c.name;
        EXPECT_LT(arc.StartAngle(), kTwoPi) << c.name;
    }
}

TEST_F(CircleArcTest, Extents)
{
    GxCircle circle(Point2d(1, 1), 2.0);
    Point2d minimum(0, 0);
    Point2d maximum(0, 0);
    circle.GetExtents(minimum, maximum);
    EXPECT_EQ(minimum, Point2d(-1, -1));
    EXPECT_EQ(maximum, Point2d(3, 3));

    // The arc sets the box to its own extents rather than widening it.
    GxArc arc(Point2d(0, 0), 1.0, 0.0, kHalfPi);
    // The box is seeded wider than the arc to show that GetExtents replaces it.
    minimum = Point2d(-10, -10);
    maximum = Point2d(10, 10);
    arc.GetExtents(minimum, maximum);
    EXPECT_TRUE(Near(minimum, Point2d(0, 0), 1e-12));
    // The quarter from (1, 0) to (0, 1) spans x and y from 0 to 1.
    EXPECT_TRUE(Near(maximum, Point2d(1, 1), 1e-12));
}

TEST_F(CircleArcTest, SnapFeatures)
{
    const AffineMatrix identity;
    AffineMatrix mirror;
    mirror.SetFlipY();  // a = 1, e = -1
    AffineMatrix skew;
    skew.SetScale(2.0, 1.0);

    GxCircle circle(Point2d(1, 1), 2.0);
    SnapFeatureArray features(16);
    circle.GetSnapFeatures(nullptr, Point2d(), 0, identity, features);
    ASSERT_EQ(features.Count(), 1);
    EXPECT_EQ(features[0].type, SnapFeature::kArc);
    EXPECT_EQ(features[0].modes, 0x3B4u);
    EXPECT_EQ(features[0].handle, circle.Handle());
    EXPECT_EQ(features[0].radius, 2.0);
    // Without a transform, a circle yields a single arc record spanning zero to a full turn.
    EXPECT_EQ(features[0].endAngle, kTwoPi);

    // Under a mirror a circle gives only its centre and quadrant points.
    features.Clear();
    circle.GetSnapFeatures(nullptr, Point2d(), 0, mirror, features);
    ASSERT_EQ(features.Count(), 5);
    EXPECT_EQ(features[0].type, SnapFeature::kPoint);
    EXPECT_EQ(features[0].modes, 0x4u);
    // Under the mirror, the centre (1, 1) maps to (1, -1), and the east and north quadrant points
    // (3, 1) and (1, 3) map to (3, -1) and (1, -3).
    EXPECT_EQ(features[0].point, Point2d(1, -1));
    EXPECT_EQ(features[1].modes, 0x10u);
    EXPECT_TRUE(Near(features[1].point, Point2d(3, -1)));
    EXPECT_TRUE(Near(features[2].point, Point2d(1, -3)));

    // ... while an arc keeps its arc record, with the angles exchanged.
    GxArc arc(Point2d(0, 0), 1.0, 0.0, kHalfPi);
    features.Clear();
    arc.GetSnapFeatures(nullptr, Point2d(), 0, mirror, features);
    ASSERT_EQ(features.Count(), 1);
    EXPECT_EQ(features[0].modes, 0x3B7u);
    // The quarter from 0 to pi/2 mirrors to -pi/2 to 0. Exchanged and brought into range, that is
    // 3pi/2 to 2pi.
    EXPECT_NEAR(features[0].startAngle, 3 * kHalfPi, 1e-12);
    EXPECT_NEAR(features[0].endAngle, kTwoPi, 1e-12);

    // A non-uniform placement: the centre and the quadrant points inside the sweep.
    GxArc half(Point2d(0, 0), 1.0, 0.5, 0.5 + kPi);
    features.Clear();
    // The sweep 0.5 to 0.5 + pi contains the quadrant angles pi/2 and pi but not 0 or 3pi/2. Under
    // the x scale of 2 these give (0, 1) and (-2, 0), and with the centre that makes three
    // features.
    half.GetSnapFeatures(nullptr, Point2d(), 0, skew, features);
    ASSERT_EQ(features.Count(), 3);
    EXPECT_EQ(features[0].modes, 0x4u);
    EXPECT_TRUE(Near(features[1].point, Point2d(0, 1)));
    EXPECT_TRUE(Near(features[2].point, Point2d(-2, 0)));

    // The full default arc keeps its whole turn.
    GxArc full;
    features.Clear();
    full.GetSnapFeatures(nullptr, Point2d(), 0, identity, features);
    ASSERT_EQ(features.Count(), 1);
    EXPECT_NEAR(features[0].endAngle - features[0].startAngle, kTwoPi, 1e-12);
}

TEST_F(CircleArcTest, DescribeThemselves)
{
    GxLayer layer;
    layer.SetName("L1");
    GxCircle circle(Point2d(1, 2), 3.0);
    circle.SetHandle(ObjectHandle(0xAB));
    circle.SetLayer(&layer);
    std::string text;
    // The handle prints in hexadecimal (0xAB as AB), and coordinates print with four decimals.
    circle.GetInfoText(text);
    EXPECT_EQ(text, "Entity type\xEF\xBC\x9A" "Circle\nHandle:AB, Layer:L1\ncentre: X=1.0000, Y=2.0000\nradius: 3.0000");

    GxArc arc(Point2d(0, 0), 1.5, 0.0, kHalfPi);
    arc.SetHandle(ObjectHandle(0x100));
    arc.SetLayer(&layer);
    // The call replaces the circle's text rather than appending to it. The angles print in
    // degrees, with pi/2 shown as 90.0000.
    arc.GetInfoText(text);
    EXPECT_EQ(text, "Entity type\xEF\xBC\x9A" "Arc\nHandle:100, Layer:L1\ncentre: X=0.0000, Y=0.0000\nradius: 1.5000\n"
                    "start angle:0.0000\nend angle:90.0000");
}

TEST_F(CircleArcTest, PropertyRowsAndEdits)
{
    GxLayer layer;
    GxArc arc(Point2d(1, 2), 3.0, kHalfPi, kPi);
    arc.SetLayer(&layer);
    PropertyList list;
    ASSERT_TRUE(arc.FillProperties(list));
    EXPECT_EQ(list.typeName, "Arc");
    const auto items = Items(list);
    // There are nine rows in all: the common rows, a circle heading with centre and radius, and an
    // arc heading with the two angles.
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items[0]->name, "Common");
    EXPECT_EQ(items[3]->name, "Geometry (Circle)");
    EXPECT_EQ(items[4]->name, "Center");
    EXPECT_EQ(items[5]->name, "Radius");
    EXPECT_EQ(items[5]->value.GroupCode(), 40);
    EXPECT_EQ(items[5]->kind, PropertyKind::kRealG);
    EXPECT_EQ(items[6]->name, "Geometry (Arc)");
    EXPECT_EQ(items[7]->name, "Start Angle");
    // Angles are shown in degrees: pi/2 as 90 and pi as 180.
    EXPECT_NEAR(items[7]->value.Real(), 90.0, 1e-12);
    EXPECT_EQ(items[7]->kind, PropertyKind::kReal2);
    EXPECT_EQ(items[8]->value.GroupCode(), 51);
    EXPECT_NEAR(items[8]->value.Real(), 180.0, 1e-12);

    // Edits are stored as given: a negative radius, angles in degrees without normalising.
    PropertyItem radius;
    // Edits are matched by group code: 40 for the radius, 50 for the start angle and 10 for the
    // centre.
    radius.value.SetReal(40, -2.0);
    PropertyItem start;
    start.value.SetReal(50, 450.0);
    PropertyItem centre;
    centre.value.SetPoint(10, Point2d(7, 8));
    for (const PropertyItem* item : {&radius, &start, &centre})
        EXPECT_TRUE(arc.SetProperty(*item));
    EXPECT_EQ(arc.Radius(), -2.0);
    // 450 degrees becomes 2.5pi radians, left above a full turn.
    EXPECT_NEAR(arc.StartAngle(), 450.0 * kPi / 180.0, 1e-12);
    EXPECT_EQ(arc.Centre(), Point2d(7, 8));
}
