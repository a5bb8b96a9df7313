/*
 * Tests the line command in a headless frame with typed points, a macro, and a menu macro's
 * cancel. Each check types or queues input, then reads back the drawn line shapes, the history
 * text, the prompt or the undo stack. Most checks are table driven. Each case starts on a new
 * drawing and searches only the history written since it began, so no case sees another's lines or
 * undo steps.
 */
#include "CommandTestSupport.h"

#include "drawing/GxLayerList.h"

#include <string>
#include <vector>

namespace {

class LineCommand : public CommandTest {};

TEST_F(LineCommand, TypedPoints)
{
    // The constructor lets the message default to null, so only the cases that expect a history
    // line need to name one.
    struct Case {
        Case(const char* name_, const char* command_, std::vector<std::string> inputs_, std::vector<LineShape> lines_,
             const char* message_ = nullptr)
            : name(name_), command(command_), inputs(std::move(inputs_)), lines(std::move(lines_)), message(message_)
        {
        }

        const char* name;
        const char* command;
        std::vector<std::string> inputs;
        std::vector<LineShape> lines;
        const char* message;  // a history line the run must print, or null
    };
    // Traced: in "closed after three points", "c" answers the fourth request and adds a segment
    // from 10,0 back to 0,0, giving three segments. In "no Close at the third point", the "c"
    // comes after only two points, so it is refused with "Requires a point", and Esc keeps the
    // single segment.
    const Case cases[] = {
        {"two points and Enter", "line", {"0,0", "10,10", ""}, {{{0, 0}, {10, 10}}}},
        {"closed after three points", "line", {"0,0", "10,10", "10,0", "c"},
         {{{0, 0}, {10, 10}}, {{10, 10}, {10, 0}}, {{10, 0}, {0, 0}}}},
        {"Close spelled out", "LINE", {"0,0", "1,0", "1,1", "Close"},
         {{{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}, {{1, 1}, {0, 0}}}},
        {"no Close at the third point", "line", {"0,0", "10,10", "c", kEsc}, {{{0, 0}, {10, 10}}},
         "Requires a point"},
        {"Esc at the first point", "line", {kEsc}, {}},
        {"Enter at the first point", "line", {""}, {}},
        {"five points and Esc", "l", {"0,0", "1,0", "2,0", "3,0", "4,0", kEsc},
         {{{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}, {{2, 0}, {3, 0}}, {{3, 0}, {4, 0}}}},
        {"a repeated point", "line", {"1,1", "1,1", ""}, {{{1, 1}, {1, 1}}}},
        {"relative points", "line", {"5,5", "@10,0", "@0,10", ""}, {{{5, 5}, {15, 5}}, {{15, 5}, {15, 15}}}},
        {"polar points", "line", {"0,0", "@10<90", ""}, {{{0, 0}, {0, 10}}}},
    };
    // A new drawing is opened on the UI thread before the history mark is taken, so the undo count
    // and lines below belong to this case alone.
    for (const Case& c : cases) {
        Frame().RunOnUiThread([&] { Database().New(); });
        const size_t start = Frame().HistorySize();
        Frame().TypeLine(c.command);
        Enter(c.inputs);
        const std::vector<LineShape> lines = Lines();
        // ASSERT_EQ returns from the whole test, so a count mismatch also skips every later case
        // in the table.
        ASSERT_EQ(lines.size(), c.lines.size()) << c.name;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_TRUE(Near(lines[i].start, c.lines[i].start)) << c.name << " segment " << i;
            EXPECT_TRUE(Near(lines[i].end, c.lines[i].end)) << c.name << " segment " << i;
            // Every segment goes on layer "0", even when another layer is current.
            EXPECT_EQ(lines[i].layer, "0") << c.name;
        }
        const std::vector<std::string> history = Frame().HistorySince(start);
        EXPECT_TRUE(Contains(history, "LINE")) << c.name;
        if (c.message) {
            EXPECT_TRUE(Contains(history, c.message)) << c.name;
        }
        // One undo step when anything was drawn, none otherwise.
        EXPECT_EQ(UndoSteps(), c.lines.empty() ? 0 : 1) << c.name;
    }
}

// Close is offered only once three points exist, because a close needs at least two segments to
// make a closed figure. Both the prompt text and the keyword menu are checked.
TEST_F(LineCommand, CloseIsOfferedFromTheFourthPointOn)
{
    Frame().TypeLine("line");
    EXPECT_EQ(Frame().Prompt(), "LINE Specify the first point:");
    Frame().TypeLine("0,0");
    EXPECT_EQ(Frame().Prompt(), "Specify next point:");
    Frame().TypeLine("1,0");
    EXPECT_EQ(Frame().Prompt(), "Specify next point:");
    Frame().TypeLine("1,1");
    EXPECT_EQ(Frame().Prompt(), "Specify next point or [Close]:");
    // The engine's input request and keyword menu are read inside RunOnUiThread, as the database
    // calls in this file are.
    Frame().RunOnUiThread([&] {
        EXPECT_EQ(Engine().Input().Request().keywords, "Close");
        ASSERT_EQ(Engine().Input().GetKeywordMenu().items.size(), 1u);
        EXPECT_EQ(Engine().Input().GetKeywordMenu().items[0].text, "Close");
    });
    Frame().TypeLine("2,2");
    EXPECT_EQ(Frame().Prompt(), "Specify next point or [Close]:");
    // Esc keeps the segments already drawn: four points give three segments.
    Frame().PressKey(VK_ESCAPE);
    EXPECT_EQ(Lines().size(), 3u);
}

TEST_F(LineCommand, OneUndoStepNamedLineThatUndoRemovesWhole)
{
    // Spaces split one typed line into separate answers, so this single line draws the first two
    // segments and closes them with "c".
    Frame().TypeLine("line 0,0 10,10 10,0 c");
    ASSERT_EQ(Lines().size(), 3u);
    EXPECT_EQ(UndoSteps(), 1);
    Frame().RunOnUiThread([&] { EXPECT_TRUE(Database().IsModified()); });
    EXPECT_EQ(UndoOnce(), "LINE");
    EXPECT_EQ(Lines().size(), 0u);
    std::string label;
    // Redo reports the name of the step it restores through label.
    Frame().RunOnUiThread([&] { EXPECT_TRUE(Database().Undo().Redo(label)); });
    EXPECT_EQ(label, "LINE");
    EXPECT_EQ(Lines().size(), 3u);

    // A second run is a second step; undo takes back only its own lines.
    Frame().TypeLine("line 20,20 30,30");
    Frame().PressKey(VK_RETURN);
    EXPECT_EQ(Lines().size(), 4u);
    EXPECT_EQ(UndoOnce(), "LINE");
    EXPECT_EQ(Lines().size(), 3u);
}

TEST_F(LineCommand, FromAMacroTheQueuedPointsAnswerEveryRequest)
{
    // The macro's queued answers satisfy every request, so the command has ended by the time
    // RunMacro returns.
    Frame().RunMacro("line 0,0 10,10 10,0 c");
    EXPECT_FALSE(Engine().IsCommandRunning());
    const std::vector<LineShape> lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(Near(lines[2].start, {10, 0}));
    EXPECT_TRUE(Near(lines[2].end, {0, 0}));
    EXPECT_EQ(UndoSteps(), 1);
}

TEST_F(LineCommand, LinesGoOnLayerZeroWhateverLayerIsCurrent)
{
    Frame().RunOnUiThread([&] { Database().SetCurrentLayer(Database().LayerList()->FindLayer("dim")); });
    Frame().TypeLine("line 0,0 1,1");
    Frame().PressKey(VK_RETURN);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].layer, "0");
}

// After the first segment, the new line is the block's entity 0 and already has a display record.
// The next point must raise the frame's refresh count.
TEST_F(LineCommand, EachSegmentIsDrawnAndShownAtOnce)
{
    Frame().TypeLine("line 0,0 1,1");
    const int32_t refreshes = Frame().RefreshCount();
    Frame().RunOnUiThread([&] {
        GxEntity* line = Database().CurrentBlock()->Entities().At(0);
        EXPECT_NE(Database().View().FindDisplayRecord(line->Handle()), nullptr);
    });
    Frame().TypeLine("2,0");
    EXPECT_GT(Frame().RefreshCount(), refreshes);
    Frame().PressKey(VK_ESCAPE);
}

TEST_F(LineCommand, TheCancelOfAMenuMacroEndsItAndRunsTheNextCommand)
{
    Frame().TypeLine("line 0,0 1,0");
    // "^C^C" cancels the running line, which keeps its one segment as one undo step, and then
    // starts a new line command.
    Frame().RunMacro("^C^Cline");
    // The first run ended with its one segment as one step; the new run waits for its first point.
    EXPECT_TRUE(Engine().IsCommandRunning());
    EXPECT_EQ(Frame().Prompt(), "LINE Specify the first point:");
    EXPECT_EQ(UndoSteps(), 1);
    Frame().PressKey(VK_ESCAPE);
    EXPECT_EQ(Lines().size(), 1u);
}

}  // namespace
