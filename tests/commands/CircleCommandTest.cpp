/*
 * Drives the circle command through the frame and checks several results: the circles it adds, the
 * jig it links into the view while asking for points, the radius it keeps in the drawing settings,
 * and its undo labels. Each test types inputs with Enter, then reads the drawing back on the UI
 * thread through the CurveEditTest readers. JigPreviews also calls CircleJig::Preview directly,
 * without running the command.
 */
#include "CurveEditTestSupport.h"

#include "commands/CircleJig.h"
#include "drawing/CommandSettings.h"
#include "drawing/Geometry.h"
#include "drawing/GxLayer.h"

namespace {

class CircleCommandTest : public CurveEditTest {
protected:
    // Zooms before any test types input, so every typed pick below in single-digit units is
    // resolved in this world window.
    CircleCommandTest() { ZoomTo({-10, -10}, {30, 20}); }

    double DefaultRadius()
    {
        double radius = 0.0;
        // The lambda writes into the captured local on the UI thread, and the value is returned
        // after RunOnUiThread comes back.
        Frame().RunOnUiThread([&] { radius = Database().Settings().circleRadius; });
        return radius;
    }
    // The mode of the circle jig linked into the view; -1 when none is.
    int32_t LinkedJigMode()
    {
        int32_t mode = -1;
        Frame().RunOnUiThread([&] {
            for (Jig* jig = Database().View().FirstJig(); jig; jig = jig->next) {
                if (auto* circle = dynamic_cast<CircleJig*>(jig))
                    mode = circle->mode;
            }
        });
        return mode;
    }
    // Counts every circle in the drawing with no handle excluded, so it fits only tests whose
    // drawing held no circle before the run; it also requires a full circle, not an arc.
    void ExpectOneCircle(const Point2d& centre, double radius)
    {
        const std::vector<ArcData> circles = NewCircles({});
        ASSERT_EQ(circles.size(), 1u);
        EXPECT_FALSE(circles[0].isArc);
        EXPECT_TRUE(NearPoint(circles[0].centre, centre));
        EXPECT_NEAR(circles[0].radius, radius, 1e-9);
    }
};

TEST_F(CircleCommandTest, TheLastRadiusIsOfferedNext)
{
    Enter({"circle", "0,0"});
    EXPECT_EQ(Frame().Prompt(), "Specify the radius of circle or [Diameter]:");
    EXPECT_EQ(LinkedJigMode(), CircleJig::kCentreRadius);
    Enter({""});  // refused without a default
    EXPECT_TRUE(Running());
    Enter({"2.5"});
    ExpectOneCircle({0, 0}, 2.5);
    // -1 here shows the jig was unlinked from the view when the command ended.
    EXPECT_EQ(LinkedJigMode(), -1);
    EXPECT_EQ(UndoLabels(), std::vector<std::string>{"CIRCLE"});
    Enter({"circle", "5,5"});
    // The radius typed in the first run is now offered as the default, shown with two decimals.
    EXPECT_EQ(Frame().Prompt(), "Specify the radius of circle or [Diameter]<2.50>:");
    Enter({""});
    EXPECT_FALSE(Running());
    EXPECT_EQ(NewCircles({}).size(), 2u);
    EXPECT_EQ(UndoOnce(), "CIRCLE");
    // The stored default stays 2.5 after the second circle is undone.
    EXPECT_EQ(DefaultRadius(), 2.5);
}

TEST_F(CircleCommandTest, DiameterTwoPointsAndThreePoints)
{
    Enter({"c", "1,1", "d"});
    EXPECT_EQ(LinkedJigMode(), CircleJig::kCentreDiameter);
    Enter({"4"});
    // Diameter 4 around (1,1) gives radius 2.
    ExpectOneCircle({1, 1}, 2);
    // A diameter run leaves the stored default radius at 0.
    EXPECT_EQ(DefaultRadius(), 0.0);
    UndoOnce();

    Enter({"circle", "2p", "0,0"});
    EXPECT_EQ(Frame().Prompt(), "Specify the second end point of circle's diameter:");
    EXPECT_EQ(LinkedJigMode(), CircleJig::kTwoPoints);
    Enter({"4,0"});
    // The diameter ends (0,0) and (4,0) give centre (2,0) and radius 2.
    ExpectOneCircle({2, 0}, 2);
    UndoOnce();

    // The option is accepted in upper case as well as lower case.
    Enter({"circle", "3P", "0,0", "2,0"});
    EXPECT_EQ(LinkedJigMode(), CircleJig::kThreePoints);
    Enter({"1,1"});
    // (0,0), (2,0) and (1,1) all lie on the circle of centre (1,0) and radius 1.
    ExpectOneCircle({1, 0}, 1);
    UndoOnce();
    // Three points on one line have no circle: the command ends and adds nothing.
    Enter({"circle", "3p", "0,0", "1,1", "2,2"});
    EXPECT_FALSE(Running());
    EXPECT_TRUE(NewCircles({}).empty());
    EXPECT_EQ(DefaultRadius(), 0.0);
}

TEST_F(CircleCommandTest, JigPreviews)
{
    CircleJig jig;
    Point2d centre;
    double radius = 0.0;
    jig.a = {1, 1};
    jig.mode = CircleJig::kCentreDiameter;
    // The cursor (1,5) is 4 from a, and in diameter mode that distance is the diameter, so the
    // radius is 2.
    ASSERT_TRUE(jig.Preview({1, 5}, centre, radius));
    EXPECT_DOUBLE_EQ(radius, 2.0);
    jig.mode = CircleJig::kThreePoints;
    jig.a = {0, 0};
    jig.b = {1, 1};
    // a, b and the cursor are collinear, so Preview reports no circle.
    EXPECT_FALSE(jig.Preview({2, 2}, centre, radius));
    jig.b = {2, 0};
    ASSERT_TRUE(jig.Preview({1, 1}, centre, radius));
    EXPECT_TRUE(NearPoint(centre, {1, 0}));
}

TEST_F(CircleCommandTest, TangentToTwoLines)
{
    AddLine({0, 0}, {10, 0});
    AddLine({0, 0}, {0, 10});
    Enter({"circle", "t"});
    EXPECT_EQ(Frame().Prompt(), "Specify point on object for first tangent of circle:");
    Enter({"5,0", "0,5"});
    EXPECT_EQ(Frame().Prompt(), "Specify radius of circle:");
    Enter({"1"});
    // The lines run along the two axes; with radius 1 and picks on their positive halves, the
    // centre is (1,1).
    ExpectOneCircle({1, 1}, 1);
    // The tangent mode records its undo step as Circle, unlike the CIRCLE of the other modes.
    EXPECT_EQ(UndoLabels(), std::vector<std::string>{"Circle"});
    EXPECT_EQ(DefaultRadius(), 1.0);
    // The radius is the default of the next run, with four decimals.
    Enter({"circle", "t", "5,0", "0,5"});
    EXPECT_EQ(Frame().Prompt(), "Specify radius of circle<1.0000>:");
    Enter({"<esc>"});
}

TEST_F(CircleCommandTest, TangentCirclesThatDoNotExist)
{
    AddLine({0, 0}, {10, 0});
    AddLine({0, 5}, {10, 5});
    AddCircle({20, 0}, 2);
    AddCircle({20, 15}, 2);
    struct Case {
        std::vector<std::string> inputs;
    };
    const Case cases[] = {
        {{"circle", "t", "5,0", "5,5", "1"}},      // parallel lines
        {{"circle", "t", "20,2", "20,13", "1"}},   // circles too far apart for the radius
        {{"circle", "t", "19,0", "20,2", "3"}},    // a line picked inside a circle and too large a circle
    };
    // Added after the case table but before the runs: this line passes through the circle at
    // (20,0), and the third case's pick (19,0) lies inside that circle.
    AddLine({15, 0}, {25, 0});
    // Each case must end the command and print the message; Printed covers only that case's
    // inputs, and the streamed input names a failing case.
    for (const Case& c : cases) {
        Enter(c.inputs);
        EXPECT_FALSE(Running());
        EXPECT_TRUE(Contains(Printed(), "Circle does not exist")) << c.inputs[2];
    }
    // No failed run leaves an undo record.
    EXPECT_TRUE(UndoLabels().empty());
}

TEST_F(CircleCommandTest, TangentToALineAndACircleFromOutsideAndInside)
{
    AddLine({-10, 0}, {30, 0});
    const ObjectHandle circle = AddCircle({10, 3.5}, 2);
    // With radius 1 the centre is at y 1 and 2 + 1 = 3 from (10,3.5), so its x is 10 ± sqrt(9 −
    // 2.5²) ≈ 10 ± 1.66; the pick at (0,0) selects about 8.34.
    Enter({"circle", "t", "0,0", "10,5.5", "1"});
    // Outside: the centre lies 1 above the line and 3 from the circle's centre.
    std::vector<ArcData> added = NewCircles({circle});
    ASSERT_EQ(added.size(), 1u);
    EXPECT_NEAR(added[0].centre.y, 1.0, 1e-9);
    EXPECT_NEAR(PointDistance(added[0].centre, {10, 3.5}), 3.0, 1e-9);
    EXPECT_LT(added[0].centre.x, 10.0);  // on the side of the line's pick
    UndoOnce();

    // A line through the circle picked inside it: the new circle touches it from inside.
    AddLine({0, 4}, {20, 4});
    // The pick (11,4) is about 1.12 from (10,3.5), inside the circle, so the new circle lies
    // inside: centre at y 4.5 and 2 − 0.5 = 1.5 from the circle's centre.
    Enter({"circle", "t", "11,4", "10,5.5", "0.5"});
    added = NewCircles({circle});
    ASSERT_EQ(added.size(), 1u);
    EXPECT_NEAR(added[0].centre.y, 4.5, 1e-9);
    EXPECT_NEAR(PointDistance(added[0].centre, {10, 3.5}), 1.5, 1e-9);
}

TEST_F(CircleCommandTest, AnArcCountsAsItsCircleAndLockedLayersArePickable)
{
    AddLine({0, 0}, {10, 0}, "dim");
    // The line's layer is locked before the run, yet the pick at (5,0) still finds the line.
    LockLayer("dim");
    // The arc covers only its upper half; the tangent circle touches its circle below.
    const ObjectHandle arc = AddArc({5, 4}, 2, 0, kPi);
    // The pick (7,4) is the arc's point at angle 0; with radius 1 the centre sits at y 1 and 2 + 1
    // = 3 from (5,4).
    Enter({"circle", "t", "5,0", "7,4", "1"});
    // The arc's own handle is excluded, so only the added circle is counted.
    const std::vector<ArcData> added = NewCircles({arc});
    ASSERT_EQ(added.size(), 1u);
    EXPECT_NEAR(added[0].centre.y, 1.0, 1e-9);
    EXPECT_NEAR(PointDistance(added[0].centre, {5, 4}), 3.0, 1e-9);
}

}  // namespace
