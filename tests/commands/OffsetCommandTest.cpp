#include "EditTestSupport.h"

#include "commands/OffsetCommand.h"
#include "drawing/Angle.h"

#include <vector>

namespace {

class OffsetCommand : public EditFrameTest {
protected:
    // The distance is the program's: every test starts as the program does.
    OffsetCommand() { SetOffsetDistance(kStartOffsetDistance); }
    ~OffsetCommand() override { SetOffsetDistance(kStartOffsetDistance); }
};

TEST_F(OffsetCommand, LineOnTheSideOfThePoint)
{
    AddLine({0, 0}, {10, 0}, "dim");
    const size_t mark = Frame().HistorySize();
    Frame().TypeLine("offset");
    EXPECT_EQ(Frame().Prompt(), "Specify offset distance or [Through/Erase]<10.00>");
    Enter({"2 5,0 5,3", ""});
    EXPECT_TRUE(Contains(Frame().HistorySince(mark), "OFFSET"));
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(Close(lines[1].start, {0, 2}));
    EXPECT_TRUE(Close(lines[1].end, {10, 2}));
    EXPECT_EQ(lines[1].layer, "dim");
    EXPECT_EQ(UndoLabels(), std::vector<std::string>{"OFFSET"});
    EXPECT_EQ(OffsetDistance(), 2.0);

    // The next run offers 2; the right side, and a point on the line, go to the right.
    Frame().TypeLine("offset");
    EXPECT_EQ(Frame().Prompt(), "Specify offset distance or [Through/Erase]<2.00>");
    Frame().TypeLine("");
    EXPECT_EQ(Frame().Prompt(), "Select object to offset:");
    Frame().TypeLine("5,0 5,-3");
    EXPECT_EQ(Frame().Prompt(), "Select object to offset or [Undo]:");
    Enter({"5,0 5,0", ""});
    const auto after = Lines();
    ASSERT_EQ(after.size(), 4u);
    EXPECT_TRUE(Close(after[2].start, {0, -2}));
    EXPECT_TRUE(Close(after[3].start, {0, -2}));
    EXPECT_EQ(UndoLabels(), (std::vector<std::string>{"OFFSET", "OFFSET"}));
    // One undo step takes both offsets of the run.
    EXPECT_EQ(UndoOnce(), "OFFSET");
    EXPECT_EQ(Lines().size(), 2u);
}

TEST_F(OffsetCommand, CirclesAndArcs)
{
    struct Case {
        const char* name;
        std::string inputs;
        double radius;  // of the copy; 0: none made
    };
    const Case cases[] = {
        {"inside", "offset 2 5,0 1,0", 3},
        {"outside", "offset 2 5,0 9,0", 7},
        {"too far inside", "offset 6 5,0 1,0", 0},
        {"through a point", "offset T 5,0 8,0", 8},
        {"through a point on it", "offset T 5,0 5,0", 0},
    };
    for (const Case& c : cases) {
        SetOffsetDistance(kStartOffsetDistance);
        Frame().RunOnUiThread([&] { Database().New(); });
        AddCircle({0, 0}, 5);
        Enter({c.inputs, ""});
        const auto circles = Circles();
        ASSERT_EQ(circles.size(), c.radius > 0 ? 2u : 1u) << c.name;
        if (c.radius > 0) {
            EXPECT_DOUBLE_EQ(circles[1].radius, c.radius) << c.name;
        }
        EXPECT_EQ(UndoLabels().size(), c.radius > 0 ? 1u : 0u) << c.name;
    }

    // An arc keeps its angles on the new radius.
    Frame().RunOnUiThread([&] { Database().New(); });
    AddArc({0, 0}, 5, 0, kHalfPi);
    Enter({"offset 1 3.535534,3.535534 8,8", ""});
    const auto arcs = Arcs();
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_DOUBLE_EQ(arcs[1].radius, 6);
    EXPECT_DOUBLE_EQ(arcs[1].start, 0);
    EXPECT_DOUBLE_EQ(arcs[1].end, kHalfPi);
}

TEST_F(OffsetCommand, ThroughModeIsKeptForTheNextRun)
{
    AddLine({0, 0}, {10, 0});
    Enter({"offset T 5,0 3,4", ""});
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(Close(lines[1].start, {0, 4}));
    Frame().TypeLine("offset");
    EXPECT_EQ(Frame().Prompt(), "Specify offset distance or [Through/Erase] <Through>");
    Frame().TypeLine("");
    EXPECT_EQ(Frame().Prompt(), "Select object to offset:");
    Frame().TypeLine("5,0");
    EXPECT_EQ(Frame().Prompt(), "Specify point on side to offset");
    // A through point on the line makes nothing, and the loop goes on.
    Frame().TypeLine("7,0");
    EXPECT_EQ(Frame().Prompt(), "Select object to offset:");
    Enter({""});
    EXPECT_EQ(Lines().size(), 2u);
}

TEST_F(OffsetCommand, EraseSourcesAndUndoInTheRun)
{
    const ObjectHandle line = AddLine({0, 0}, {10, 0});
    Frame().TypeLine("offset E");
    EXPECT_EQ(Frame().Prompt(), "Erase source objects? [Yes/No] <N>:");
    Frame().TypeLine("Y");
    EXPECT_EQ(Frame().Prompt(), "Specify offset distance or [Through/Erase]<10.00>");
    Frame().TypeLine("2 5,0 5,1");
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(Close(lines[0].start, {0, 2}));
    // "U" brings the source back and removes the copy.
    Frame().TypeLine("U");
    lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].handle, line);
    EXPECT_EQ(Frame().Prompt(), "Select object to offset:");
    Enter({"<esc>"});
    EXPECT_TRUE(UndoLabels().empty());

    // Erase answered with Enter stays off; Esc at the distance makes nothing.
    Enter({"offset E", "", "2 5,0 5,1", ""});
    EXPECT_EQ(Lines().size(), 2u);
    Enter({"offset", "<esc>"});
    EXPECT_EQ(UndoLabels().size(), 1u);
}

}  // namespace
