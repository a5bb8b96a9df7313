/*
 * Tests CHAMFER on two lines whose extensions meet at (12,0). The cases cover the distance and the
 * angle methods, trim and no-trim modes, zero distances, and refused chamfers that print the
 * failure line and change nothing. The keyword options are also tested: they store their values in
 * the drawing's settings at once, and the tests check that those changes leave no undo step.
 */
#include "CurveEditTestSupport.h"

#include "drawing/CommandSettings.h"

namespace {

constexpr const char* kFailed = "倒角参数不合适，不能倒角！";

// Line 1 from (0,0) to (10,0) and line 2 from (12,2) to (12,10), whose corner is (12,0).
class ChamferCommandTest : public CurveEditTest {
protected:
    ChamferCommandTest()
    {
        ZoomTo({-10, -10}, {30, 20});
        first_ = AddLine({0, 0}, {10, 0});
        second_ = AddLine({12, 2}, {12, 10});
    }
    CommandSettings Settings()
    {
        CommandSettings settings;
        // The settings are copied on the UI thread.
        Frame().RunOnUiThread([&] { settings = Database().Settings(); });
        return settings;
    }
    bool Unchanged()
    {
        return SameSegment(LineOf(first_), {0, 0}, {10, 0}) && SameSegment(LineOf(second_), {12, 2}, {12, 10})
               && EntityCount() == 2;
    }

    ObjectHandle first_, second_;
};

TEST_F(ChamferCommandTest, DistancesAddTheChamferAndTrimBothLines)
{
    Enter({"chamfer"});
    EXPECT_TRUE(Contains(Printed(), "(TRIM mode) Current chamfer Dist1: 0.5000, Dist2: 0.5000"));
    EXPECT_EQ(Frame().Prompt(), "Select first line or [Distance/Angle/Trim/mEthod]:");
    Enter({"d"});
    EXPECT_EQ(Frame().Prompt(), "Specify first chamfer distance<0.50>:");
    Enter({"1", "1", "5,0"});
    EXPECT_EQ(Frame().Prompt(), "Select second line:");
    Enter({"12,5"});
    EXPECT_FALSE(Running());
    const std::vector<Segment2d> added = NewLines({first_, second_});
    ASSERT_EQ(added.size(), 1u);
    EXPECT_TRUE(NearPoint(added[0].start, {11, 0}));
    EXPECT_TRUE(NearPoint(added[0].end, {12, 1}));
    EXPECT_TRUE(SameSegment(LineOf(first_), {0, 0}, {11, 0}));
    EXPECT_TRUE(SameSegment(LineOf(second_), {12, 1}, {12, 10}));
    EXPECT_EQ(UndoLabels(), std::vector<std::string>{"CHAMFER"});
    EXPECT_EQ(UndoOnce(), "CHAMFER");
    EXPECT_TRUE(Unchanged());
}

TEST_F(ChamferCommandTest, LengthAndAngleInDegreesGiveTheSameChamfer)
{
    Enter({"chamfer", "a", "1"});
    EXPECT_EQ(Frame().Prompt(), "Specify chamfer angle from the first line<0.0000>:");
    Enter({"45", "5,0", "12,5"});
    ASSERT_EQ(NewLines({first_, second_}).size(), 1u);
    EXPECT_TRUE(NearPoint(NewLines({first_, second_})[0].end, {12, 1}));
    EXPECT_TRUE(SameSegment(LineOf(first_), {0, 0}, {11, 0}));
    // The angle is stored in radians, and method 1 marks the angle method.
    EXPECT_NEAR(Settings().chamferAngle, kPi / 4, 1e-12);
    EXPECT_EQ(Settings().chamferMethod, 1);
    // The angle is shown in degrees, in the settings line and as the default.
    Enter({"chamfer"});
    EXPECT_TRUE(Contains(Printed(), "(TRIM mode) Current chamfer Length: 1.0000, Angle: 45.00"));
    Enter({"a", ""});
    EXPECT_EQ(Frame().Prompt(), "Specify chamfer angle from the first line<45.0000>:");
    Enter({"<esc>"});
}

TEST_F(ChamferCommandTest, NoTrimModeOnlyAddsTheChamfer)
{
    Enter({"chamfer", "t"});
    EXPECT_EQ(Frame().Prompt(), "Enter Trim mode option [Trim/No trim] <TRIM>:");
    // The empty answer at the second distance takes the default, which is the first distance.
    Enter({"n", "d", "1", "", "5,0", "12,5"});
    EXPECT_EQ(NewLines({first_, second_}).size(), 1u);
    EXPECT_TRUE(SameSegment(LineOf(first_), {0, 0}, {10, 0}));
    EXPECT_TRUE(SameSegment(LineOf(second_), {12, 2}, {12, 10}));
    EXPECT_EQ(Settings().trimMode, 0);
    EXPECT_EQ(Settings().chamferDistance2, 1.0);  // Enter takes distance 1
}

TEST_F(ChamferCommandTest, ZeroDistancesMeetAtTheCorner)
{
    // With zero distances, both lines are extended to meet at the corner and no chamfer line is
    // added.
    Enter({"chamfer", "d", "0", "0", "5,0", "12,5"});
    EXPECT_EQ(EntityCount(), 2);
    EXPECT_TRUE(SameSegment(LineOf(first_), {0, 0}, {12, 0}));
    EXPECT_TRUE(SameSegment(LineOf(second_), {12, 0}, {12, 10}));
}

TEST_F(ChamferCommandTest, ImpossibleChamfersChangeNothing)
{
    const ObjectHandle parallel = AddLine({0, 5}, {10, 5});
    struct Case {
        std::vector<std::string> inputs;
    };
    const Case cases[] = {
        {{"chamfer", "d", "13", "1", "5,0", "12,5"}},  // beyond line 1's far end
        {{"chamfer", "5,0", "5,5"}},                   // parallel lines
        {{"chamfer", "5,0", "3,0"}},                   // the same line twice
    };
    for (const Case& c : cases) {
        Enter(c.inputs);
        EXPECT_FALSE(Running());
        // The pick in inputs[1] names the failing case in the output.
        EXPECT_TRUE(Contains(Printed(), kFailed)) << c.inputs[1];
        EXPECT_TRUE(SameSegment(LineOf(first_), {0, 0}, {10, 0}));
        EXPECT_TRUE(SameSegment(LineOf(parallel), {0, 5}, {10, 5}));
        EXPECT_EQ(EntityCount(), 3);
    }
    // None of the refused chamfers leaves an undo step.
    EXPECT_TRUE(UndoLabels().empty());
}

TEST_F(ChamferCommandTest, KeywordsChangeTheDrawingsSettingsAtOnce)
{
    // The empty second answer makes the second distance equal to the first, so both are 2.
    Enter({"chamfer", "D", "2", "", "<esc>"});
    EXPECT_FALSE(Running());
    EXPECT_EQ(Settings().chamferDistance1, 2.0);
    EXPECT_EQ(Settings().chamferDistance2, 2.0);
    EXPECT_TRUE(Unchanged());
    // Esc at the first distance ends the command; at the angle it only keeps the angle.
    Enter({"chamfer", "d", "<esc>"});
    EXPECT_FALSE(Running());
    Enter({"chamfer", "a", "3", "<esc>"});
    // After Esc at the angle the command keeps running; the length of 3 is already stored and the
    // method has switched to 1.
    EXPECT_TRUE(Running());
    EXPECT_EQ(Settings().chamferLength, 3.0);
    EXPECT_EQ(Settings().chamferMethod, 1);
    Enter({"e"});
    EXPECT_EQ(Frame().Prompt(), "Enter trim method [Distance/Angle] <Angle>:");
    Enter({"d", "<esc>"});
    // Choosing Distance sets the method back to 0.
    EXPECT_EQ(Settings().chamferMethod, 0);
    EXPECT_TRUE(Unchanged());
    EXPECT_TRUE(UndoLabels().empty());
}

}  // namespace
