/*
 * Tests the fillet command by typing its answers into the frame, then reading back the new arc,
 * the trimmed entities, their layers, the stored settings and the undo stack. Each test adds
 * entities, enters the command and its picks as separate answers, and compares the geometry the
 * command leaves. The fixture's helpers read the database inside RunOnUiThread and copy the result
 * out, so assertions run on the test thread. Picks are world points, so they only hit entities
 * inside the view the constructor zooms to.
 */
#include "CurveEditTestSupport.h"

#include "drawing/CommandSettings.h"
#include "drawing/GxLayer.h"

namespace {

constexpr const char* kTooLarge = "Radius is too large!";

class FilletCommandTest : public CurveEditTest {
protected:
    // Zooms so that every pick point used by the tests lies inside the view.
    FilletCommandTest() { ZoomTo({-20, -20}, {60, 40}); }

    CommandSettings Settings()
    {
        CommandSettings settings;
        // Copies the whole settings value out on the UI thread; callers compare its trimModeand
        // filletRadius after a command has stored them.
        Frame().RunOnUiThread([&] { settings = Database().Settings(); });
        return settings;
    }
    std::string LayerOf(ObjectHandle handle)
    {
        std::string name;
        Frame().RunOnUiThread([&] {
            GxEntity* entity = Database().CurrentBlock()->FindEntity(handle);
            // An unknown handle or an entity without a layer gives an empty name rather than
            // failing.
            name = entity && entity->Layer() ? entity->Layer()->Name() : "";
        });
        return name;
    }
    // The handle of the one entity that is not among the known ones.
    ObjectHandle Added(const std::vector<ObjectHandle>& known)
    {
        // If several entities are unknown, the last one in block order wins; if none is, the
        // default-constructed handle is returned.
        ObjectHandle found;
        Frame().RunOnUiThread([&] {
            for (GxEntity* entity : Database().CurrentBlock()->Entities()) {
                if (std::find(known.begin(), known.end(), entity->Handle()) == known.end())
                    found = entity->Handle();
            }
        });
        return found;
    }
};

TEST_F(FilletCommandTest, TwoLinesAreRoundedAsOneUndoStep)
{
    const ObjectHandle first = AddLine({0, 0}, {20, 0});
    const ObjectHandle second = AddLine({0, 0}, {0, 20});
    Enter({"fillet"});
    EXPECT_TRUE(Contains(Printed(), "Current settings: Mode: TRIM, Radius: 5.0000"));
    EXPECT_EQ(Frame().Prompt(), "Select the first object or [Radius/Trim]:");
    Enter({"r"});
    EXPECT_EQ(Frame().Prompt(), "Specify fillet radius <5.0000>:");
    // The radius answer returns to the first-object prompt, so "10,0" is already the first pick,
    // on the horizontal line.
    Enter({"5", "10,0"});
    EXPECT_EQ(Frame().Prompt(), "Select the second object:");
    Enter({"0,10"});
    EXPECT_FALSE(Running());
    // Radius 5 at the corner of the two axes puts the centre at (5,5); the arc runs from 180° at
    // the tangent point (0,5) to 270° at (5,0).
    const std::vector<ArcData> arcs = NewCircles({});
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_TRUE(NearPoint(arcs[0].centre, {5, 5}));
    EXPECT_DOUBLE_EQ(arcs[0].radius, 5);
    EXPECT_NEAR(arcs[0].start, 180.0, 1e-6);
    EXPECT_NEAR(arcs[0].end, 270.0, 1e-6);
    EXPECT_EQ(LayerOf(Added({first, second})), "0");
    EXPECT_TRUE(SameSegment(LineOf(first), {5, 0}, {20, 0}));
    EXPECT_TRUE(SameSegment(LineOf(second), {0, 5}, {0, 20}));
    // Trimming both lines and adding the arc form a single undo step, so one undo restores both
    // lines and removes the arc.
    EXPECT_EQ(UndoLabels(), std::vector<std::string>{"FILLET"});
    EXPECT_EQ(UndoOnce(), "FILLET");
    EXPECT_TRUE(NewCircles({}).empty());
    EXPECT_TRUE(SameSegment(LineOf(first), {0, 0}, {20, 0}));
    EXPECT_TRUE(SameSegment(LineOf(second), {0, 0}, {0, 20}));
}

TEST_F(FilletCommandTest, CrossingLinesLoseTheArmsBeyondTheCorner)
{
    const ObjectHandle first = AddLine({-10, 0}, {20, 0});
    const ObjectHandle second = AddLine({0, -10}, {0, 20});
    Enter({"fillet", "10,0", "0,10"});
    EXPECT_TRUE(SameSegment(LineOf(first), {5, 0}, {20, 0}));
    EXPECT_TRUE(SameSegment(LineOf(second), {0, 5}, {0, 20}));
    ASSERT_EQ(NewCircles({}).size(), 1u);
    EXPECT_TRUE(NearPoint(NewCircles({})[0].centre, {5, 5}));
}

TEST_F(FilletCommandTest, RadiusZeroMeetsAtTheCornerAndNoTrimOnlyAddsTheArc)
{
    const ObjectHandle first = AddLine({2, 0}, {20, 0});
    const ObjectHandle second = AddLine({0, 3}, {0, 20});
    // With radius zero the lines are extended to meet at (0,0) and no arc is added, so the count
    // stays at two.
    Enter({"fillet", "r", "0", "10,0", "0,10"});
    EXPECT_EQ(EntityCount(), 2);
    EXPECT_TRUE(SameSegment(LineOf(first), {0, 0}, {20, 0}));
    EXPECT_TRUE(SameSegment(LineOf(second), {0, 0}, {0, 20}));

    Enter({"fillet", "t"});
    EXPECT_EQ(Frame().Prompt(), "Enter Trim mode option [Trim/No trim] <TRIM>:");
    // No-trim mode and radius 4 are kept in the settings; the arc centre is (4,4) and the first
    // line keeps its full length from the earlier corner.
    Enter({"n", "r", "4", "10,0", "0,10"});
    EXPECT_EQ(Settings().trimMode, 0);
    EXPECT_EQ(Settings().filletRadius, 4.0);
    ASSERT_EQ(NewCircles({}).size(), 1u);
    EXPECT_TRUE(NearPoint(NewCircles({})[0].centre, {4, 4}));
    EXPECT_TRUE(SameSegment(LineOf(first), {0, 0}, {20, 0}));
}

TEST_F(FilletCommandTest, ImpossibleFilletsSayTheRadiusIsTooLarge)
{
    const ObjectHandle first = AddLine({0, 0}, {20, 0});
    AddLine({0, 10}, {20, 10});
    AddLine({30, 0}, {30, 3});
    // Each refusal prints the message without a beep and without an undo entry.
    const int beeps = Frame().BeepCount();
    Enter({"fillet", "5,0", "5,10"});  // parallel lines
    EXPECT_TRUE(Contains(Printed(), kTooLarge));
    Enter({"fillet", "5,0", "15,0"});  // the same line twice
    EXPECT_TRUE(Contains(Printed(), kTooLarge));
    // The fillet would touch the vertical line at (30,5), beyond its top end at (30,3).
    Enter({"fillet", "15,0", "30,2"});  // the short arm has no room for radius 5
    EXPECT_TRUE(Contains(Printed(), kTooLarge));
    EXPECT_EQ(Frame().BeepCount(), beeps);
    EXPECT_EQ(EntityCount(), 3);
    EXPECT_TRUE(SameSegment(LineOf(first), {0, 0}, {20, 0}));
    EXPECT_TRUE(UndoLabels().empty());
}

TEST_F(FilletCommandTest, ALinePickedOutsideACircleTouchesItFromOutside)
{
    const ObjectHandle line = AddLine({0, 4}, {40, 4});
    const ObjectHandle circle = AddCircle({20, 10}, 5);
    Enter({"fillet", "r", "2", "10,4", "15,10"});
    // The fillet centre sits 2 above the line at y 6 and 5+2=7 from the circle centre; with a rise
    // of 4 the horizontal offset is sqrt(49-16)=sqrt(33).
    const double x = 20.0 - std::sqrt(33.0);
    EXPECT_TRUE(SameSegment(LineOf(line), {0, 4}, {x, 4}));
    const std::optional<ArcData> kept = CircleOf(circle);
    ASSERT_TRUE(kept);
    // A circle is never trimmed; only the line is shortened to the tangent point.
    EXPECT_FALSE(kept->isArc);
    const std::optional<ArcData> fillet = CircleOf(Added({line, circle}));
    ASSERT_TRUE(fillet);
    EXPECT_TRUE(NearPoint(fillet->centre, {x, 6}));
    EXPECT_DOUBLE_EQ(fillet->radius, 2);
    // 270° points straight down from the centre to the tangent point on the line.
    EXPECT_NEAR(fillet->start, 270.0, 1e-6);
}

TEST_F(FilletCommandTest, TheFilletArcTakesTheFirstPickedArcsLayer)
{
    const ObjectHandle line = AddLine({0, 4}, {40, 4});
    // The arc is the lower half of the circle, from 180° to 360°, on layer "dim".
    const ObjectHandle arc = Add(std::make_unique<GxArc>(Point2d(20, 10), 5, kPi, kTwoPi), "dim");
    const Point2d onArc(20 - 5 * std::sqrt(0.5), 10 - 5 * std::sqrt(0.5));
    const std::string pick = std::to_string(onArc.x) + "," + std::to_string(onArc.y);
    Enter({"fillet", "r", "2", pick, "10,4"});
    const ObjectHandle fillet = Added({line, arc});
    EXPECT_EQ(LayerOf(fillet), "dim");
    // The arc now ends where the fillet touches it.
    EXPECT_NEAR(CircleOf(arc)->start, 180.0, 1e-6);
    // The arc's new end is the direction from the circle centre towards the fillet centre, offset
    // (-sqrt(33),-4), that is 180° plus atan2(4, sqrt(33)).
    EXPECT_NEAR(CircleOf(arc)->end, 180.0 + std::atan2(4.0, std::sqrt(33.0)) * 180.0 / kPi, 1e-6);

    EXPECT_EQ(UndoOnce(), "FILLET");
    // Picking the line first gives the fillet the line's layer instead of the arc's.
    Enter({"fillet", "10,4", pick});
    EXPECT_EQ(LayerOf(Added({line, arc})), "0");
}

TEST_F(FilletCommandTest, TwoCirclesGetAnArcBetweenThemAndStayWhole)
{
    const ObjectHandle left = AddCircle({10, 10}, 5);
    const ObjectHandle right = AddCircle({30, 10}, 5);
    Enter({"fillet", "r", "8", "13.5355,13.5355", "26.4645,13.5355"});
    const std::optional<ArcData> fillet = CircleOf(Added({left, right}));
    ASSERT_TRUE(fillet);
    // Both circles are touched from outside, so the fillet centre is 5+8=13 from each; half the
    // gap is 10, so it lies sqrt(169-100)=sqrt(69) above the centre line.
    EXPECT_TRUE(NearPoint(fillet->centre, {20, 10 + std::sqrt(69.0)}));
    EXPECT_FALSE(CircleOf(left)->isArc);
    EXPECT_FALSE(CircleOf(right)->isArc);
    // The fillet keeps the short arc between the two tangent points.
    EXPECT_LT(fillet->end - fillet->start, 180.0);
}

TEST_F(FilletCommandTest, TwoArcsAreTrimmedToTheFilletFromTheirFarEnds)
{
    // The right half of one circle and the left half of the other, picked on their upper quarters.
    const ObjectHandle left = Add(std::make_unique<GxArc>(Point2d(10, 10), 5, 3 * kHalfPi, kHalfPi), "dim");
    const ObjectHandle right = AddArc({30, 10}, 5, kHalfPi, 3 * kHalfPi);
    Enter({"fillet", "r", "8", "13.5355,13.5355", "26.4645,13.5355"});
    // The angle at the left centre towards the fillet centre (10, sqrt(69)); the right arc's
    // matching angle is mirrored as 180° minus it.
    const double touch = std::atan2(std::sqrt(69.0), 10.0) * 180.0 / kPi;
    EXPECT_NEAR(CircleOf(left)->start, touch, 1e-6);
    EXPECT_NEAR(CircleOf(left)->end, 90.0, 1e-6);
    EXPECT_NEAR(CircleOf(right)->start, 90.0, 1e-6);
    EXPECT_NEAR(CircleOf(right)->end, 180.0 - touch, 1e-6);
    const ObjectHandle fillet = Added({left, right});
    EXPECT_TRUE(NearPoint(CircleOf(fillet)->centre, {20, 10 + std::sqrt(69.0)}));
    EXPECT_EQ(LayerOf(fillet), "dim");  // a clone of the first arc
    EXPECT_EQ(UndoOnce(), "FILLET");
    EXPECT_NEAR(CircleOf(left)->start, 270.0, 1e-6);
}

TEST_F(FilletCommandTest, RadiusAnswers)
{
    AddLine({0, 0}, {20, 0});
    // An empty answer keeps the radius at its default of 5.
    Enter({"fillet", "r", ""});
    EXPECT_EQ(Settings().filletRadius, 5.0);
    EXPECT_EQ(Frame().Prompt(), "Select the first object or [Radius/Trim]:");
    Enter({"r", "-2"});
    EXPECT_TRUE(Running());  // refused by the request, which asks again
    EXPECT_EQ(Frame().Prompt(), "Specify fillet radius <5.0000>:");
    // A negative radius is not stored; the later "2.5" is, and stays after the command is
    // cancelled.
    Enter({"2.5", "<esc>"});
    EXPECT_FALSE(Running());
    EXPECT_EQ(Settings().filletRadius, 2.5);
    Enter({"fillet"});
    EXPECT_TRUE(Contains(Printed(), "Current settings: Mode: TRIM, Radius: 2.5000"));
    Enter({"<esc>"});
}

}  // namespace
