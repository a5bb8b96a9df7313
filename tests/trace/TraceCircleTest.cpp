/*
 * Checks the circle and arc primitives and the free geometry helpers they rest on. Arcs are built
 * through a local helper that takes degrees, so each case reads in degrees while the primitives
 * store radians. Tests that change TraceSettings hold a TraceSettingsGuard for their scope; the
 * others need none. Most checks are table-driven and compare within tolerances, since the stored
 * values come from trigonometry.
 */
#include "TraceSettingsGuard.h"

#include "trace/TraceArc.h"
#include "trace/TraceCircle.h"
#include "trace/TraceGeometry.h"
#include "trace/TraceVertex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// Owns the pointer MakeArc returns, so each case frees its arc; the angles are converted to
// radians before the call.
std::unique_ptr<TraceArc> ArcOf(double cx, double cy, double r, double startDegrees, double endDegrees)
{
    return std::unique_ptr<TraceArc>(MakeArc(Point3d(cx, cy), r, Degrees(startDegrees), Degrees(endDegrees)));
}

} // namespace

TEST(TraceCircle, FactoriesStoreAbsoluteRadiusAndNormalisedAngles)
{
    std::unique_ptr<TraceCircle> circle(MakeCircle(Point3d(1, 2), -3));
    EXPECT_EQ(circle->radius, 3);
    EXPECT_EQ(circle->type, TracePrimitive::kCircle);
    EXPECT_TRUE(circle->closed);

    struct Case {
        double start, end;         // degrees given
        double wantStart, wantEnd; // degrees stored
    };
    // {350, 10} lifts an end below the start by a full turn to 370, {-90, 0} moves a negative
    // start into 0..360 with the end following by the same turn, and {0, 720} cuts an end past one
    // full turn back to 360.
    const Case cases[] = {{350, 10, 350, 370}, {-90, 0, 270, 360}, {10, 100, 10, 100}, {0, 720, 0, 360}};
    for (const Case& c : cases) {
        // The radius is given as -2 so that every case also checks that the stored radius is its
        // absolute value.
        auto arc = ArcOf(0, 0, -2, c.start, c.end);
        EXPECT_EQ(arc->type, TracePrimitive::kArc);
        EXPECT_TRUE(arc->closed); // inherited from the circle
        EXPECT_EQ(arc->radius, 2);
        EXPECT_NEAR(arc->startAngle, Degrees(c.wantStart), 1e-12) << c.start;
        EXPECT_NEAR(arc->endAngle, Degrees(c.wantEnd), 1e-12) << c.end;
        // The end points follow from the stored angles on a circle of radius 2 at the origin.
        EXPECT_NEAR(arc->startPoint.x, 2 * std::cos(Degrees(c.wantStart)), 1e-12);
        EXPECT_NEAR(arc->endPoint.y, 2 * std::sin(Degrees(c.wantEnd)), 1e-12);
    }
}

TEST(TraceCircle, BaseBehaviourOfCirclesAndArcs)
{
    TraceSettingsGuard guard;
    TraceSettings.i_ConDis = 4;
    auto arc = ArcOf(0, 0, 5, 0, 90);
    // Both are primed with (1, 1), so a returned default point cannot be the argument handed back.
    Point3d start(1, 1), end(1, 1);
    EXPECT_EQ(arc->GetStartPoint(start), Point3d());
    EXPECT_EQ(arc->GetEndPoint(end), Point3d());
    // The quarter circle's true length would be about 7.85 (5 times pi over 2); the test pins the
    // value arcs report with i_ConDis at 4.
    EXPECT_EQ(arc->GetLength(), 8.0);
    EXPECT_TRUE(arc->IsDegenerate());
    EXPECT_EQ(arc->JoinAtEnd(arc.get(), true), nullptr);
    double x = 0, y = 0;
    // The midpoint lies halfway round the sweep, at 45 degrees on radius 5.
    arc->GetMidPoint(x, y);
    EXPECT_NEAR(x, 5 * std::cos(kPi / 4), 1e-12);
    EXPECT_NEAR(y, 5 * std::sin(kPi / 4), 1e-12);
}

TEST(TraceCircle, BoundingBoxes)
{
    TraceCircle circle;
    circle.centre = Point3d(10, 20);
    circle.radius = 5;
    // The accumulating box starts at 0..1 on both axes; its maxX grows to the circle's right edge
    // at 15, while box gets the circle's own extent of 5..15 by 15..25.
    TraceBox accumulate{0, 1, 0, 1};
    TraceBox box;
    EXPECT_TRUE(circle.GetBoundingBox(&accumulate, box));
    EXPECT_EQ(box.minX, 5);
    EXPECT_EQ(box.maxY, 25);
    EXPECT_EQ(accumulate.maxX, 15);

    // An axis direction inside the sweep sets that side of the box: 90 degrees lies in 10..100, so
    // maxY is the full radius, while 0 degrees does not, so maxX comes from the end at 10 degrees.
    auto arc = ArcOf(0, 0, 1, 10, 100);
    ASSERT_TRUE(arc->GetBoundingBox(nullptr, box));
    EXPECT_NEAR(box.maxY, 1.0, 1e-15);            // the top is on the arc
    EXPECT_NEAR(box.maxX, std::cos(Degrees(10)), 1e-15); // the point at 0 degrees is not
    EXPECT_NEAR(box.minX, std::cos(Degrees(100)), 1e-15);
    EXPECT_NEAR(box.minY, std::sin(Degrees(10)), 1e-15);

    // The sweep 300..420 crosses 0 degrees, so maxX reaches the radius; 270 lies outside it, so
    // minY comes from the start point.
    auto across = ArcOf(0, 0, 1, 300, 420); // through angle 0
    ASSERT_TRUE(across->GetBoundingBox(nullptr, box));
    EXPECT_NEAR(box.maxX, 1.0, 1e-15);
    EXPECT_NEAR(box.minY, std::sin(Degrees(300)), 1e-15);
}

TEST(TraceCircle, CopiesAndPointList)
{
    TraceCircle circle;
    circle.width = 1.5;
    circle.centre = Point3d(3, 4);
    circle.radius = 2;
    // The first vertex of the point list takes the circle's width as its start width.
    EXPECT_TRUE(circle.AddPoint(1, 1));
    EXPECT_TRUE(circle.AddPoint(2, 2));
    ASSERT_NE(circle.FirstPoint(), nullptr);
    EXPECT_EQ(circle.FirstPoint()->startWidth, 1.5);
    EXPECT_EQ(circle.FirstPoint()->next->x, 2);
    std::unique_ptr<TracePrimitive> copy(circle.Clone());
    auto& c = static_cast<TraceCircle&>(*copy);
    EXPECT_EQ(c.centre, Point3d(3, 4));
    EXPECT_EQ(c.radius, 2);
    EXPECT_EQ(c.FirstPoint(), nullptr); // the point list is not copied

    auto arc = ArcOf(1, 1, 3, 20, 50);
    std::unique_ptr<TracePrimitive> arcCopy(arc->Clone());
    ASSERT_EQ(arcCopy->type, TracePrimitive::kArc);
    auto& a = static_cast<TraceArc&>(*arcCopy);
    EXPECT_EQ(a.startAngle, arc->startAngle);
    EXPECT_EQ(a.endAngle, arc->endAngle);
    EXPECT_EQ(a.endPoint, arc->endPoint);
    EXPECT_EQ(a.centre, arc->centre);
}

TEST(TraceCircle, CircleThroughPoints)
{
    Point3d centre;
    double radius = 0, bulge = 0;
    // The bulge is the tangent of a quarter of the sweep, signed by direction: a half circle gives
    // tan 45 = 1, a quarter tan 22.5 = tan(pi/8), and the far-side path from (1, 0) through (-m,
    // -m) to (0, 1) turns 270 degrees clockwise, giving -tan(3pi/8).
    ASSERT_TRUE(CircleThroughPoints({1, 0}, {0, 1}, {-1, 0}, centre, &radius, &bulge));
    EXPECT_NEAR(centre.x, 0, 1e-12);
    EXPECT_NEAR(centre.y, 0, 1e-12);
    EXPECT_NEAR(radius, 1, 1e-12);
    EXPECT_NEAR(bulge, 1, 1e-12); // a half circle, counter-clockwise
    ASSERT_TRUE(CircleThroughPoints({-1, 0}, {0, 1}, {1, 0}, centre, &radius, &bulge));
    EXPECT_NEAR(bulge, -1, 1e-12);
    // A quarter arc through its middle.
    const double m = std::sqrt(0.5);
    ASSERT_TRUE(CircleThroughPoints({1, 0}, {m, m}, {0, 1}, centre, nullptr, &bulge));
    EXPECT_NEAR(bulge, std::tan(kPi / 8), 1e-12);
    // A three-quarter arc: through the far side.
    ASSERT_TRUE(CircleThroughPoints({1, 0}, {-m, -m}, {0, 1}, centre, nullptr, &bulge));
    EXPECT_NEAR(bulge, -std::tan(3 * kPi / 8), 1e-9);

    // Collinear points fail, and so do two points only 5e-6 apart.
    EXPECT_FALSE(CircleThroughPoints({0, 0}, {1, 1}, {2, 2}, centre));
    EXPECT_FALSE(CircleThroughPoints({0, 0}, {5e-6, 0}, {2, 3}, centre));
}

TEST(TraceCircle, ArcFromBulge)
{
    Point3d centre, middle;
    double radius = 0;
    // With bulge 1 the half circle runs counter-clockwise from (-1, 0) to (1, 0), so its middle
    // lies below at (0, -1).
    ASSERT_TRUE(ArcFromBulge({-1, 0}, {1, 0}, 1, centre, &radius, &middle));
    EXPECT_NEAR(centre.x, 0, 1e-15);
    EXPECT_NEAR(centre.y, 0, 1e-15);
    EXPECT_NEAR(radius, 1, 1e-15);
    EXPECT_NEAR(middle.x, 0, 1e-15);
    EXPECT_NEAR(middle.y, -1, 1e-15);
    // A bulge of -tan(pi/8) is a clockwise quarter on chord 2: radius 2 / (2 sin 45) = sqrt 2,
    // centre below at y = -1, middle above at sqrt 2 - 1.
    ASSERT_TRUE(ArcFromBulge({-1, 0}, {1, 0}, -std::tan(kPi / 8), centre, &radius, &middle));
    EXPECT_NEAR(radius, std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(centre.y, -1, 1e-12);
    EXPECT_NEAR(middle.y, std::sqrt(2.0) - 1, 1e-12);
    // A near-zero bulge and a near-zero chord both fail.
    EXPECT_FALSE(ArcFromBulge({-1, 0}, {1, 0}, 9e-6, centre));
    EXPECT_FALSE(ArcFromBulge({0, 0}, {2e-5, 0}, 1, centre));
}

TEST(TraceCircle, ArcThroughThreePointsGivesRawAngles)
{
    Point3d centre;
    double radius = 0, start = 0, end = 0;
    // The raw start of -pi/2 is not moved into 0..2pi as MakeArc's stored angles are.
    ASSERT_TRUE(ArcThroughThreePoints({0, -1}, {1, 0}, {-1, 0}, centre, radius, start, end));
    EXPECT_NEAR(start, -kPi / 2, 1e-12);
    EXPECT_NEAR(end, kPi, 1e-12);
    EXPECT_FALSE(ArcThroughThreePoints({0, 0}, {1, 0}, {2, 0}, centre, radius, start, end));
}

TEST(TraceCircle, MergeArcs)
{
    TraceSettingsGuard guard;
    TraceSettings.i_ConDis = 2;
    Point3d centre;
    double radius = 0, start = 0, end = 0;

    struct Case {
        const char* name;
        double a[5], b[5]; // centre x, y, radius, start and end degrees
        bool merges;
        double wantRadius, wantStart, wantEnd; // degrees, raw angles of the merged arc
    };
    // In the first case b's centre and radius differ by 0.2, so its end at 360 lands on x = 10.4
    // rather than 10; the merged halves make a full circle whose start and end both normalise to
    // 0.
    const Case cases[] = {
        {"two halves of one circle", {0, 0, 10, 0, 180}, {0.2, 0, 10.2, 180, 360}, true, 10.1, 0, 0},
        {"other's end meets this start", {0, 0, 10, 90, 180}, {0, 0, 10, 0, 89}, true, 10, 0, 180},
        {"this end meets other's start", {0, 0, 10, 0, 89}, {0, 0, 10, 90, 180}, true, 10, 0, 180},
        {"ends apart", {0, 0, 10, 0, 80}, {0, 0, 10, 100, 180}, false, 0, 0, 0},
        {"different circles", {0, 0, 10, 0, 90}, {0, 20, 10, 270, 360}, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = ArcOf(c.a[0], c.a[1], c.a[2], c.a[3], c.a[4]);
        auto b = ArcOf(c.b[0], c.b[1], c.b[2], c.b[3], c.b[4]);
        ASSERT_EQ(a->TryMerge(*b, centre, radius, start, end), c.merges);
        if (!c.merges)
            continue;
        // The joint is the midpoint of the two touching ends, a little inside the circle.
        EXPECT_NEAR(radius, c.wantRadius, 1e-6);
        EXPECT_NEAR(TraceNormalizeAngle(start), Degrees(c.wantStart), 1e-4);
        EXPECT_NEAR(TraceNormalizeAngle(end), Degrees(c.wantEnd), 1e-4);
    }
}
