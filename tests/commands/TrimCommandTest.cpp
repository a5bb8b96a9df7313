#include "CurveEditTestSupport.h"

#include "drawing/GxPolyline.h"

namespace {

// A line from (100,100) to (500,100) and two vertical cutting edges through it at x = 200 and 400.
class TrimCommandTest : public CurveEditTest {
protected:
    TrimCommandTest()
    {
        line_ = AddLine({100, 100}, {500, 100});
        left_ = AddLine({200, 50}, {200, 150});
        right_ = AddLine({400, 50}, {400, 150});
    }

    ObjectHandle line_, left_, right_;
};

TEST_F(TrimCommandTest, OneEdgeKeepsTheSideAwayFromThePick)
{
    Enter({"trim", "200,60", ""});
    EXPECT_TRUE(Contains(Printed(), "The current edge mode: No extend"));
    EXPECT_EQ(Frame().Prompt(), "Select object to trim or [Extend/No extend]");
    Enter({"150,100"});
    EXPECT_TRUE(SameSegment(LineOf(line_), {200, 100}, {500, 100}));
    EXPECT_EQ(Frame().Prompt(), "Select object to trim or [Extend/No extend/Undo]");
    Enter({"U", "300,100", ""});
    EXPECT_FALSE(Running());
    EXPECT_TRUE(SameSegment(LineOf(line_), {100, 100}, {200, 100}));
    EXPECT_EQ(UndoLabels(), std::vector<std::string>{"TRIM"});
    EXPECT_EQ(UndoOnce(), "TRIM");
    EXPECT_TRUE(SameSegment(LineOf(line_), {100, 100}, {500, 100}));
}

TEST_F(TrimCommandTest, PickBetweenTwoEdgesSplitsTheLine)
{
    Enter({"trim", "200,60", "400,60", "", "300,100", ""});
    EXPECT_TRUE(SameSegment(LineOf(line_), {100, 100}, {200, 100}));
    const std::vector<Segment2d> added = NewLines({line_, left_, right_});
    ASSERT_EQ(added.size(), 1u);
    EXPECT_TRUE(NearPoint(added[0].start, {400, 100}));
    EXPECT_TRUE(NearPoint(added[0].end, {500, 100}));
    EXPECT_EQ(UndoOnce(), "TRIM");
    EXPECT_EQ(EntityCount(), 3);
    EXPECT_TRUE(SameSegment(LineOf(line_), {100, 100}, {500, 100}));
}

TEST_F(TrimCommandTest, ACutAtTheLinesOwnStartCountsAsNone)
{
    const ObjectHandle onEdge = AddLine({200, 300}, {500, 300});
    const ObjectHandle first = AddLine({200, 250}, {200, 350});
    AddLine({400, 250}, {400, 350});
    Enter({"trim", "200,260", "400,260", "", "300,300", ""});
    EXPECT_TRUE(SameSegment(LineOf(onEdge), {400, 300}, {500, 300}));
    EXPECT_TRUE(SameSegment(LineOf(first), {200, 250}, {200, 350}));
}

TEST_F(TrimCommandTest, EdgeModeReachesTheProlongationAndOutlivesTheRun)
{
    const ObjectHandle shortEdge = AddLine({300, 120}, {300, 200});
    // The edge stops above the line: no cut, no message, the loop asks again.
    Enter({"trim", "300,190", ""});
    Enter({"250,100"});
    EXPECT_TRUE(SameSegment(LineOf(line_), {100, 100}, {500, 100}));
    EXPECT_EQ(Printed(), std::vector<std::string>{"Select object to trim or [Extend/No extend]250,100"});
    EXPECT_TRUE(Running());
    Enter({"E", "250,100", ""});
    EXPECT_TRUE(SameSegment(LineOf(line_), {300, 100}, {500, 100}));
    EXPECT_EQ(GetPreference().EdgeMode, 1);
    EXPECT_TRUE(SameSegment(LineOf(shortEdge), {300, 120}, {300, 200}));
    // The next run starts in extend mode and says so; "N" goes back.
    Enter({"trim", "300,190", ""});
    EXPECT_TRUE(Contains(Printed(), "The current edge mode: Extend"));
    Enter({"N", ""});
    EXPECT_EQ(GetPreference().EdgeMode, 0);
}

TEST_F(TrimCommandTest, CirclesNeedTwoCutsAndBecomeTheArcAwayFromThePick)
{
    const ObjectHandle circle = AddCircle({600, 400}, 50);
    const ObjectHandle across = AddLine({500, 400}, {700, 400});
    const ObjectHandle halfway = AddLine({600, 300}, {600, 400});  // one crossing, at the bottom
    Enter({"trim", "690,400", "", "640,430"});
    // Crossed twice by the horizontal edge: the circle goes, the lower half stays as a new arc.
    EXPECT_FALSE(CircleOf(circle));
    std::vector<ArcData> arcs = NewCircles({circle});
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_TRUE(arcs[0].isArc);
    EXPECT_TRUE(NearPoint(arcs[0].centre, {600, 400}));
    EXPECT_NEAR(arcs[0].start, 180.0, 1e-6);
    EXPECT_NEAR(arcs[0].end, 360.0, 1e-6);
    Enter({"U", ""});
    EXPECT_TRUE(CircleOf(circle));
    EXPECT_TRUE(NewCircles({circle}).empty());

    // A single crossing leaves the circle whole.
    Enter({"trim", "600,310", "", "560,430", ""});
    ASSERT_TRUE(CircleOf(circle));
    EXPECT_FALSE(CircleOf(circle)->isArc);
    EXPECT_TRUE(LineOf(across) && LineOf(halfway));
}

TEST_F(TrimCommandTest, ArcsSplitBetweenTwoEdges)
{
    const ObjectHandle arc = AddArc({600, 400}, 100, 0, kPi);
    AddLine({550, 380}, {550, 600});
    AddLine({650, 380}, {650, 600});
    Enter({"trim", "550,590", "650,590", "", "600,500", ""});
    // The edges cut the arc at 60 and 120 degrees.
    const std::optional<ArcData> kept = CircleOf(arc);
    ASSERT_TRUE(kept);
    EXPECT_NEAR(kept->start, 0.0, 1e-6);
    EXPECT_NEAR(kept->end, 60.0, 1e-6);
    std::vector<ArcData> added = NewCircles({arc});
    ASSERT_EQ(added.size(), 1u);
    EXPECT_NEAR(added[0].start, 120.0, 1e-6);
    EXPECT_NEAR(added[0].end, 180.0, 1e-6);
}

TEST_F(TrimCommandTest, InCommandUndoTakesBackOnePickAtATime)
{
    Enter({"trim", "300,100", "200,60", "400,60", "", "200,140", "400,140", "450,100"});
    EXPECT_TRUE(SameSegment(LineOf(line_), {100, 100}, {400, 100}));
    Enter({"U"});
    EXPECT_TRUE(SameSegment(LineOf(line_), {100, 100}, {500, 100}));
    EXPECT_EQ(Frame().Prompt(), "Select object to trim or [Extend/No extend/Undo]");
    Enter({"U", "U"});
    EXPECT_EQ(Frame().Prompt(), "Select object to trim or [Extend/No extend]");
    EXPECT_TRUE(SameSegment(LineOf(left_), {200, 50}, {200, 150}));
    EXPECT_TRUE(SameSegment(LineOf(right_), {400, 50}, {400, 150}));
    // A run whose picks were all taken back leaves no step.
    Enter({""});
    EXPECT_TRUE(UndoLabels().empty());

    // A click on empty space ends the run like Enter; what it changed is one step.
    Enter({"trim", "200,60", "", "150,100", "700,500"});
    EXPECT_FALSE(Running());
    EXPECT_EQ(UndoLabels(), std::vector<std::string>{"TRIM"});
}

TEST_F(TrimCommandTest, TheEdgesAreCopies)
{
    // Two short edges cut the vertical edge above and below the line; trimming it there takes away
    // the part that crosses the line, yet its edge still cuts the line.
    AddLine({150, 80}, {250, 80});
    AddLine({150, 120}, {250, 120});
    Enter({"trim", "200,60", "160,80", "160,120", "", "200,90"});
    EXPECT_TRUE(SameSegment(LineOf(left_), {200, 50}, {200, 80}));
    Enter({"150,100", ""});
    EXPECT_TRUE(SameSegment(LineOf(line_), {200, 100}, {500, 100}));
}

TEST_F(TrimCommandTest, SelectionsWithoutEdgesAndEntitiesThatCannotBeCut)
{
    auto polyline = std::make_unique<GxPolyline>();
    polyline->AddVertex(PolylineVertex({600, 200}, 0, 0, 0));
    polyline->AddVertex(PolylineVertex({700, 200}, 0, 0, 0));
    Add(std::move(polyline));
    const int beeps = Frame().BeepCount();
    Enter({"trim", "650,200", ""});
    EXPECT_FALSE(Running());
    EXPECT_TRUE(Contains(Printed(), "Can not find any available edge!"));
    EXPECT_EQ(Frame().BeepCount(), beeps + 1);
    // An empty or cancelled edge selection ends silently.
    Enter({"trim", ""});
    EXPECT_FALSE(Running());
    EXPECT_TRUE(UndoLabels().empty());
}

}  // namespace
