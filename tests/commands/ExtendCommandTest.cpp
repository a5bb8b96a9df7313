#include "CurveEditTestSupport.h"

namespace {

// A line from (200,100) to (300,100) between two vertical boundaries at x = 100 and x = 500.
class ExtendCommandTest : public CurveEditTest {
protected:
    ExtendCommandTest()
    {
        line_ = AddLine({200, 100}, {300, 100});
        left_ = AddLine({100, 50}, {100, 150});
        right_ = AddLine({500, 50}, {500, 150});
    }

    ObjectHandle line_, left_, right_;
};

TEST_F(ExtendCommandTest, TheNearerEndMovesToTheNextBoundary)
{
    Enter({"extend", "100,60", "500,60", ""});
    EXPECT_EQ(Frame().Prompt(), "Select object to extend or [Extend/No extend]:");
    // Picked exactly halfway: the end moves.
    Enter({"250,100"});
    EXPECT_TRUE(SameSegment(LineOf(line_), {200, 100}, {500, 100}));
    EXPECT_EQ(Frame().Prompt(), "Select object to extend or [Extend/No extend/Undo]:");
    // The end on a boundary: nothing lies beyond it, nothing changes.
    Enter({"450,100"});
    EXPECT_TRUE(SameSegment(LineOf(line_), {200, 100}, {500, 100}));
    Enter({"210,100", ""});
    EXPECT_FALSE(Running());
    EXPECT_TRUE(SameSegment(LineOf(line_), {100, 100}, {500, 100}));
    EXPECT_EQ(UndoLabels(), std::vector<std::string>{"EXTEND"});
    EXPECT_EQ(UndoOnce(), "EXTEND");
    EXPECT_TRUE(SameSegment(LineOf(line_), {200, 100}, {300, 100}));
}

TEST_F(ExtendCommandTest, AnEndOnABoundaryGoesOnToTheNextOne)
{
    const ObjectHandle middle = AddLine({300, 50}, {300, 150});
    Enter({"extend", "300,60", "500,60", "", "290,100", ""});
    EXPECT_TRUE(SameSegment(LineOf(line_), {200, 100}, {500, 100}));
    EXPECT_TRUE(SameSegment(LineOf(middle), {300, 50}, {300, 150}));
}

TEST_F(ExtendCommandTest, ProlongedBoundariesOnlyInExtendModeAndParallelsNever)
{
    const ObjectHandle shortBoundary = AddLine({400, 120}, {400, 200});
    const ObjectHandle parallel = AddLine({600, 200}, {600, 300});
    Enter({"extend", "400,190", "", "290,100", "600,290"});
    EXPECT_TRUE(SameSegment(LineOf(line_), {200, 100}, {300, 100}));
    Enter({"E", "600,290", "290,100", "U", ""});
    EXPECT_TRUE(SameSegment(LineOf(line_), {200, 100}, {300, 100}));
    EXPECT_TRUE(SameSegment(LineOf(parallel), {600, 200}, {600, 300}));
    EXPECT_TRUE(UndoLabels().empty());
    Enter({"extend", "400,190", "", "290,100", ""});
    EXPECT_TRUE(SameSegment(LineOf(line_), {200, 100}, {400, 100}));
    EXPECT_TRUE(SameSegment(LineOf(shortBoundary), {400, 120}, {400, 200}));
}

TEST_F(ExtendCommandTest, ArcsTurnToTheBoundaryAndNeverCloseOnThemselves)
{
    // The arc about (400,400) of radius 100 from 0 to 90 degrees; a vertical boundary through x = 350.
    const ObjectHandle arc = AddArc({400, 400}, 100, 0, kHalfPi);
    AddLine({350, 450}, {350, 550});
    Enter({"extend", "350,540", "", "440,490", ""});
    EXPECT_NEAR(CircleOf(arc)->start, 0.0, 1e-6);
    EXPECT_NEAR(CircleOf(arc)->end, 120.0, 1e-6);

    // A pick just before the start counts as near the end; a boundary through the arc's own start
    // point would close it: no change.
    const ObjectHandle closing = AddArc({400, 200}, 50, 0, 3 * kHalfPi);
    AddLine({430, 200}, {470, 200});
    Enter({"extend", "460,200", "", "449,190", ""});
    EXPECT_NEAR(CircleOf(closing)->start, 0.0, 1e-6);
    EXPECT_NEAR(CircleOf(closing)->end, 270.0, 1e-6);
}

TEST_F(ExtendCommandTest, CirclesServeAsBoundariesButCannotBeExtended)
{
    const ObjectHandle circle = AddCircle({700, 100}, 50);
    // A pick on the circle hits nothing the pick offers and ends the run.
    Enter({"extend", "700,150", "", "290,100", "700,50"});
    EXPECT_FALSE(Running());
    EXPECT_TRUE(SameSegment(LineOf(line_), {200, 100}, {650, 100}));
    EXPECT_FALSE(CircleOf(circle)->isArc);
    EXPECT_EQ(UndoLabels(), std::vector<std::string>{"EXTEND"});
}

}  // namespace
