#include "engine/HeadlessTestSupport.h"
#include "engine/ProbeCommand.h"
#include "engine/TestCommands.h"

#include "common/Waiting.h"

#include "controls/TreeListEditInfo.h"
#include "controls/TreeListRowData.h"
#include "display/GripSet.h"
#include "display/ViewContext.h"
#include "drawing/GxBlock.h"
#include "drawing/GxLayer.h"
#include "drawing/GxLayerList.h"
#include "drawing/GxLine.h"
#include "drawing/Preference.h"
#include "drawing/UndoHistory.h"
#include "engine/EngineObserver.h"
#include "platform/MessageTarget.h"
#include "platform/Messages.h"
#include "platform/VirtualKeys.h"

#include <QBuffer>

#include <chrono>
#include <thread>

namespace {

// Loads a menu file given as text into the engine's manager and numbers its commands.
void LoadMenuText(MenuFileManager& menuFile, const char* text)
{
    QByteArray bytes(text);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    menuFile.Parse(buffer);
    menuFile.AssignCommandIds();
}

class MessageFilter : public HeadlessFrameTest {
protected:
    MessageFilter()
    {
        TestCommandState::Instance().Reset();
        EXPECT_EQ(AddCommand("count", &CountCommand), CMD_OK);
        EXPECT_EQ(AddCommand("probe", &ProbeCommand), CMD_OK);
        EXPECT_EQ(AddCommand("spin", &SpinCommand), CMD_OK);
    }

    int Count() const { return TestCommandState::Instance().countRuns; }
    std::string LastCommand()
    {
        std::string last;
        Frame().RunOnUiThread([&] { last = Engine().Input().LastCommand(); });
        return last;
    }
    void WaitForProbe(const ProbeSetup& setup)
    {
        ProbeState::Instance().Reset(setup);
        Frame().TypeLine("probe");
        ASSERT_TRUE(Engine().IsCommandRunning());
    }
    std::vector<std::string> Since(size_t start) { return Frame().HistorySince(start); }
    // The spin command has begun its work (its cancel flag was cleared when it started).
    void WaitForSpin()
    {
        ASSERT_TRUE(WaitUntil([] { return TestCommandState::Instance().spinRuns > 0; }));
    }
};

TEST_F(MessageFilter, TypedCommandsAreFoundWithoutRegardToCase)
{
    Frame().TypeLine("COUNT");
    Frame().TypeLine("CoUnT");
    EXPECT_EQ(Count(), 2);
    EXPECT_FALSE(Engine().IsCommandRunning());
    EXPECT_FALSE(Frame().IsCommandActive());
}

TEST_F(MessageFilter, EmptyEnterRepeatsTheLastCommandButNotAnUnknownOne)
{
    Frame().TypeLine("count");
    size_t start = Frame().HistorySize();
    Frame().PressKey(VK_RETURN);
    EXPECT_EQ(Count(), 2);
    EXPECT_TRUE(Contains(Since(start), "count"));  // the repeated command is echoed

    start = Frame().HistorySize();
    Frame().TypeLine("nosuch");
    EXPECT_EQ(Since(start), (std::vector<std::string>{"nosuch", "Unknown command: nosuch"}));
    start = Frame().HistorySize();
    Frame().PressKey(VK_RETURN);
    EXPECT_EQ(Count(), 2);
    EXPECT_FALSE(AnyContains(Since(start), "Unknown command"));
}

TEST_F(MessageFilter, AliasesAndTheLiteralUnderscore)
{
    struct Case {
        const char* typed;
        int runs;              // count runs it adds
        const char* message;   // a history line it must print, or null
    };
    const Case cases[] = {
        {"e", 0, "ERASE"},                              // "^C^Cerase": the erase command asks to select
        {"E", 0, "ERASE"},
        // An unknown command is named as it was typed, not by the name it was looked up under.
        {"ii", 0, "Unknown command: ii"},               // an alias of a command this frame does not offer (insertimage)
        {"bw", 0, "Unknown command: bw"},               // an alias of a command that never existed (BPoly)
        {"_imagetoggle", 0, "Unknown command: _imagetoggle"},  // "_" keeps it from the alias table
        {"_ii", 0, "Unknown command: _ii"},             // even a word that is an alias
        {"_count", 1, nullptr},
    };
    for (const Case& c : cases) {
        const int before = Count();
        const size_t start = Frame().HistorySize();
        Frame().TypeLine(c.typed);
        EXPECT_EQ(Count() - before, c.runs) << c.typed;
        if (c.message) {
            EXPECT_TRUE(Contains(Since(start), c.message)) << c.typed;
        }
        if (c.message && std::string(c.message) == "ERASE")
            Frame().PressKey(VK_ESCAPE);
        EXPECT_FALSE(Engine().IsCommandRunning()) << c.typed;
    }
    // A macro text beginning with "_" is one token, blanks and all.
    const size_t start = Frame().HistorySize();
    Frame().RunMacro("_count 1,1");
    EXPECT_TRUE(Contains(Since(start), "Unknown command: _count 1,1"));
}

TEST_F(MessageFilter, RestOfAnUnknownCommandsLineIsNotRunAsCommands)
{
    const size_t start = Frame().HistorySize();
    Frame().RunMacro("lnie count count");
    EXPECT_EQ(Count(), 0);
    const auto history = Since(start);
    EXPECT_TRUE(Contains(history, "Unknown command: lnie"));
    EXPECT_FALSE(AnyContains(history, "Unknown command: count"));
}

TEST_F(MessageFilter, EscCancelsThePendingRequest)
{
    WaitForProbe(ProbeSetup{});
    const size_t start = Frame().HistorySize();
    Frame().Type("12");
    Frame().PressKey(VK_ESCAPE);
    const auto answers = ProbeState::Instance().Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].result, CMD_CANCEL);
    EXPECT_TRUE(Contains(Since(start), "Probe:12 *Cancel*"));
    EXPECT_EQ(Frame().TypedText(), "");
}

TEST_F(MessageFilter, EscWhileACommandWorksWithoutRequestOnlySetsTheCancelFlag)
{
    Frame().RunOnUiThread([&] { Engine().RunMacro("spin", true); });
    WaitForSpin();
    const size_t start = Frame().HistorySize();
    Frame().PressKey(VK_ESCAPE);
    ASSERT_TRUE(Frame().WaitUntilSettled());
    EXPECT_TRUE(TestCommandState::Instance().spinSawCancel);
    EXPECT_FALSE(AnyContains(Since(start), "*Cancel*"));  // the command line is not touched

    // The next command starts with a clear flag.
    Frame().TypeLine("count");
    EXPECT_FALSE(TestCommandState::Instance().cancelledAtStart);
}

// The command polls its flag: it may end between the key-down and the character of the same Esc.
TEST_F(MessageFilter, TheCharacterOfAnEscThatCancelledAWorkingCommandCancelsNothingMore)
{
    Frame().RunOnUiThread([&] { Engine().RunMacro("spin", true); });
    WaitForSpin();
    Frame().RunOnUiThread([&] { Engine().Input().OnKeyDown(VK_ESCAPE); });
    ASSERT_TRUE(Frame().WaitUntilSettled());
    ASSERT_TRUE(TestCommandState::Instance().spinSawCancel);
    const size_t start = Frame().HistorySize();
    intptr_t ignored = 0;
    Frame().RunOnUiThread([&] { Engine().Input().OnChar(27, ignored); });
    EXPECT_EQ(Frame().HistorySize(), start) << "the command line was cancelled too";

    // The next Esc cancels the command line as before.
    Frame().Type("abc");
    Frame().PressKey(VK_ESCAPE);
    EXPECT_TRUE(AnyContains(Since(start), "abc *Cancel*"));
}

TEST_F(MessageFilter, CtrlPauseCancelsButShiftCtrlPauseDoesNot)
{
    Frame().RunOnUiThread([&] { Engine().RunMacro("spin", true); });
    WaitForSpin();
    Frame().HoldKey(VK_CONTROL, true);
    Frame().HoldKey(VK_SHIFT, true);
    Frame().RunOnUiThread([&] { Engine().Input().OnKeyDown(VK_PAUSE); });
    EXPECT_FALSE(Engine().GetCommandThread().IsCancelFlagSet());
    Frame().HoldKey(VK_SHIFT, false);
    Frame().RunOnUiThread([&] { Engine().Input().OnKeyDown(VK_PAUSE); });
    Frame().HoldKey(VK_CONTROL, false);
    ASSERT_TRUE(Frame().WaitUntilSettled());
    EXPECT_TRUE(TestCommandState::Instance().spinSawCancel);
}

TEST_F(MessageFilter, EscWithNothingRunningRemovesAllGrips)
{
    Frame().TypeLine("line 0,0 5,5");
    Frame().PressKey(VK_RETURN);
    Frame().RunOnUiThread([&] {
        ViewContext& view = Database().View();
        GxEntity* line = Database().CurrentBlock()->Entities().At(0);
        PointArray grips;
        line->GetGripPoints(grips);
        auto* set = new GripSet;
        set->Set(line, grips);
        view.AddGripSet(set);
        HandleArray handles;
        handles.Add(line->Handle());
        view.SetSelection(handles, true);
        EXPECT_EQ(view.GripSetCount(), 1);
    });
    Frame().PressKey(VK_ESCAPE);
    // The grips go; the entities are shown plain again.
    Frame().RunOnUiThread([&] { EXPECT_EQ(Database().View().GripSetCount(), 0); });
}

TEST_F(MessageFilter, QueuedCancelsCancelEveryRequestTheyReach)
{
    // A command that asks again after a cancel: both queued "^C" cancel, none is taken for text.
    ProbeSetup setup;
    setup.asks = 2;
    WaitForProbe(setup);
    const size_t start = Frame().HistorySize();
    Frame().RunMacro("^C^Cline");
    const auto answers = ProbeState::Instance().Answers();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].result, CMD_CANCEL);
    EXPECT_EQ(answers[1].result, CMD_CANCEL);
    EXPECT_FALSE(AnyContains(Since(start), "Requires a point"));
    // The rest of the macro runs once the command has ended.
    EXPECT_TRUE(Engine().IsCommandRunning());
    EXPECT_EQ(Frame().Prompt(), "LINE Specify the first point:");
    Frame().PressKey(VK_ESCAPE);
}

TEST_F(MessageFilter, OnlyCancelTokensLeftRunNothing)
{
    WaitForProbe(ProbeSetup{});
    Frame().RunMacro("^C^C");
    EXPECT_FALSE(Engine().IsCommandRunning());
    EXPECT_EQ(ProbeState::Instance().Answers().at(0).result, CMD_CANCEL);
    Frame().RunOnUiThread([&] { EXPECT_TRUE(Engine().Input().Tokens().empty()); });
}

TEST_F(MessageFilter, AOneWordMacroIsAppendedToTheTypedLineOfTheRunningCommand)
{
    WaitForProbe(ProbeSetup{});
    Frame().Type("1");
    Frame().RunMacro("0,5");
    const auto answers = ProbeState::Instance().Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].point, Point2d(10, 5));
}

TEST_F(MessageFilter, ALineRefusedAsBusyIsReportedAndDropped)
{
    CommandResult refused = CMD_OK;
    Frame().TypeLine("count");
    Frame().RunOnUiThread([&] {
        // As between a command's end and the UI thread's handling of WM_CAD_COMMAND_DONE: no command
        // runs, but the command thread is not idle yet.
        Engine().GetCommandThread().IdleEvent().Reset();
        refused = Engine().RunMacro("line 0,0 10,10", true);
        Engine().GetCommandThread().SetIdle();
    });
    EXPECT_EQ(refused, CMD_BUSY);
    ASSERT_TRUE(Frame().WaitUntilSettled());
    EXPECT_FALSE(Engine().IsCommandRunning());
    const auto history = Frame().History();
    EXPECT_TRUE(Contains(history,
                         "There is a command is still running, cannot run new command util it is end.: line 0,0 10,10"));
    EXPECT_FALSE(AnyContains(history, "Unknown command"));  // "0,0" never ran as a command
    Frame().RunOnUiThread([&] {
        EXPECT_TRUE(Engine().Input().Tokens().empty());
        EXPECT_EQ(Database().CurrentBlock()->Entities().Count(), 0);
    });
    Frame().TypeLine("count");  // and the engine goes on as before
    EXPECT_EQ(Count(), 2);
}

TEST_F(MessageFilter, AFileNameIsHandedOverAsOneLiteralArgument)
{
    EXPECT_EQ(AddCommand("open", &ProbeCommand), CMD_OK);
    ProbeState::Instance().Reset(ProbeOf(kInputString));
    const std::string path = "/home/me/my drawings/^Cold \"v2\" _x.ksp";
    Frame().TypeLine("count");
    Frame().RunCommandWithArgument("open", path);
    const auto answers = ProbeState::Instance().Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].result, CMD_OK);
    EXPECT_EQ(answers[0].text, path);
    // The recent-file open does not become the last command: Enter repeats the one before.
    EXPECT_EQ(LastCommand(), "count");
    Frame().PressKey(VK_RETURN);
    EXPECT_EQ(Count(), 2);

    // While a command waits, the open cancels it first.
    WaitForProbe(ProbeSetup{});
    ProbeState::Instance().Reset(ProbeOf(kInputString));
    Frame().RunCommandWithArgument("open", path);
    const auto afterCancel = ProbeState::Instance().Answers();
    ASSERT_EQ(afterCancel.size(), 2u);
    EXPECT_EQ(afterCancel[0].result, CMD_CANCEL);  // the waiting command
    EXPECT_EQ(afterCancel[1].text, path);
}

TEST_F(MessageFilter, ALiteralArgumentIsNeverRunAsACommand)
{
    const size_t start = Frame().HistorySize();
    Frame().RunCommandWithArgument("nosuchopen", "count");
    EXPECT_EQ(Count(), 0);
    const auto history = Since(start);
    EXPECT_TRUE(Contains(history, "Unknown command: nosuchopen"));
    EXPECT_FALSE(AnyContains(history, "Unknown command: count"));
}

TEST_F(MessageFilter, TheRecentFileMacroAndEmptyTextsLeaveTheLastCommand)
{
    EXPECT_EQ(AddCommand("open", &ProbeCommand), CMD_OK);
    ProbeState::Instance().Reset(ProbeOf(kInputString));
    Frame().TypeLine("count");
    Frame().RunMacro("^C^Copen \"/tmp/a b.ksp\"");
    EXPECT_EQ(ProbeState::Instance().Answers().at(0).text, "/tmp/a b.ksp");
    EXPECT_EQ(LastCommand(), "count");
    Frame().PressKey(VK_RETURN);
    EXPECT_EQ(Count(), 2);
    Frame().TypeLine("probe");
    Frame().PressKey(VK_ESCAPE);
    Frame().RunMacro("   ");
    EXPECT_EQ(LastCommand(), "probe");
}

TEST_F(MessageFilter, FunctionKeysToggleDrawingAids)
{
    Preference& preference = GetPreference();
    const uint32_t savedModes = preference.OSnapMode;
    const bool savedOrtho = preference.Ortho;
    const bool savedHighlight = preference.HighltEntity;
    preference.OSnapMode = 0x25;
    preference.Ortho = false;
    preference.HighltEntity = true;

    Frame().PressKey(VK_F2);
    EXPECT_TRUE(Frame().IsTextWindowShown());
    Frame().PressKey(VK_F8);
    EXPECT_TRUE(preference.Ortho);
    Frame().PressKey(VK_F11);
    EXPECT_FALSE(preference.HighltEntity);
    Frame().PressKey(VK_F3);
    EXPECT_EQ(preference.OSnapMode, 0x4025u);
    Frame().PressKey(VK_F3);
    EXPECT_EQ(preference.OSnapMode, 0x25u);
    // With no mode chosen F3 opens the object-snap dialog.
    preference.OSnapMode = 0;
    Frame().PressKey(VK_F3);
    EXPECT_EQ(Frame().SnapDialogsOpened(), 1);

    // With a modifier they are no toggles: they go to the accelerators.
    LoadMenuText(Engine().MenuFile(), "***ACCELERATORS\n[SHIFT+\"F2\"]count\n");
    Frame().HoldKey(VK_SHIFT, true);
    Frame().PressKey(VK_F2);
    Frame().PressKey(VK_F8);
    Frame().HoldKey(VK_SHIFT, false);
    EXPECT_TRUE(Frame().IsTextWindowShown());
    EXPECT_TRUE(preference.Ortho);
    ASSERT_TRUE(Frame().WaitUntilSettled());
    EXPECT_EQ(Count(), 1);
    preference.OSnapMode = savedModes;
    preference.Ortho = savedOrtho;
    preference.HighltEntity = savedHighlight;
}

TEST_F(MessageFilter, AcceleratorsAndMenuCommandsRunTheirMacros)
{
    LoadMenuText(Engine().MenuFile(), "***POP1\n**File\nID_F[&File]\nID_COUNT[&Count]^C^Ccount\n"
                                      "***ACCELERATORS\nID_COUNT[CONTROL+\"K\"]\n");
    Frame().HoldKey(VK_CONTROL, true);
    Frame().PressKey('K');
    Frame().HoldKey(VK_CONTROL, false);
    ASSERT_TRUE(Frame().WaitUntilSettled());
    EXPECT_EQ(Count(), 1);

    Frame().ChooseCommand(34500);
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(Engine().MenuFile().PressedToolbarButton(), 0);  // released when the command ended

    // A menu id without a macro is consumed; ids outside the range are not the filter's.
    bool handled = false;
    Frame().RunOnUiThread([&] {
        handled = Engine().Input().OnCommand(34501);
        EXPECT_FALSE(Engine().Input().OnCommand(32788));
        EXPECT_FALSE(Engine().Input().OnCommand(40001));
    });
    EXPECT_TRUE(handled);
    EXPECT_EQ(Count(), 2);
}

TEST_F(MessageFilter, PasteTypesUpToTheFirstBlankUnlessBlanksAreLiteral)
{
    Frame().SetClipboardText("circle 0,0");
    Frame().HoldKey(VK_CONTROL, true);
    Frame().PressKey('V');
    Frame().HoldKey(VK_CONTROL, false);
    EXPECT_EQ(Frame().TypedText(), "circle");
    EXPECT_FALSE(Engine().IsCommandRunning());  // pasting never submits
    Frame().PressKey(VK_ESCAPE);

    WaitForProbe(ProbeOf(kInputString));
    Frame().SetClipboardText("two words\nnext line");
    Frame().HoldKey(VK_CONTROL, true);
    Frame().PressKey('V');
    Frame().HoldKey(VK_CONTROL, false);
    EXPECT_EQ(Frame().TypedText(), "two words");
    Frame().PressKey(VK_RETURN);
    EXPECT_EQ(ProbeState::Instance().Answers().at(0).text, "two words");
}

TEST_F(MessageFilter, BackspaceAndControlCharacters)
{
    Frame().Type("coxx");
    Frame().PressKey(VK_BACK);
    Frame().PressKey(VK_BACK);
    Frame().Type("\t\x01unt");  // control characters are ignored
    EXPECT_EQ(Frame().TypedText(), "count");
    Frame().Type("点");
    EXPECT_EQ(Frame().TypedText(), "count点");
    Frame().PressKey(VK_BACK);  // the whole character, all of its bytes
    EXPECT_EQ(Frame().TypedText(), "count");
    Frame().PressKey(VK_RETURN);
    EXPECT_EQ(Count(), 1);
}

class RecordingObserver : public EngineObserver {
public:
    bool OnEngineEvent(uintptr_t event, intptr_t) override
    {
        std::lock_guard lock(mutex);
        events.push_back(event);
        return true;
    }
    std::vector<uintptr_t> Events()
    {
        std::lock_guard lock(mutex);
        return events;
    }
    std::mutex mutex;
    std::vector<uintptr_t> events;
};

TEST_F(MessageFilter, ObserversHearOfCommandsAndDrawingChanges)
{
    RecordingObserver observer;
    Frame().RunOnUiThread([&] {
        Engine().AddObserver(&observer);
        Engine().AddObserver(&observer);  // no duplicates
    });
    Frame().TypeLine("count");
    EXPECT_EQ(observer.Events(), (std::vector<uintptr_t>{kEngineCommandStarted, kEngineCommandEnded}));
    Frame().TypeLine("line 0,0 1,0");
    Frame().PressKey(VK_RETURN);
    // The undo step marks the drawing changed; the next view refresh (the next request) tells the
    // observers.
    ProbeState::Instance().Reset(ProbeSetup{});
    Frame().TypeLine("probe");
    Frame().PressKey(VK_ESCAPE);
    const auto events = observer.Events();
    EXPECT_NE(std::find(events.begin() + 2, events.end(), kEngineSelectionChanged), events.end());
    EXPECT_EQ(events.back(), kEngineCommandEnded);
    Frame().RunOnUiThread([&] { Engine().RemoveObserver(&observer); });
}

TEST_F(MessageFilter, LayerStateChangesAreRefusedWhileACommandRunsAndUndoneAsOneStep)
{
    GxLayer* layer = nullptr;
    Frame().RunOnUiThread([&] { layer = Database().LayerList()->FindLayer("dim"); });
    ASSERT_NE(layer, nullptr);
    TreeListRowData row;
    row.owner = layer;
    TreeListEditInfo hide{.row = 1, .column = 1, .newText = "False", .rowData = &row};

    WaitForProbe(ProbeSetup{});
    EXPECT_EQ(Frame().FrameWindow().Send(WM_CAD_LAYER_STATE_CHANGED, 0, reinterpret_cast<intptr_t>(&hide)), 0);
    EXPECT_EQ(Frame().MessageBoxes().size(), 1u);
    Frame().PressKey(VK_ESCAPE);
    Frame().RunOnUiThread([&] { EXPECT_TRUE(layer->IsVisible()); });

    // Two gripped lines, one of them on the layer that is hidden.
    Frame().TypeLine("line 0,0 1,0 1,1");
    Frame().PressKey(VK_RETURN);
    Frame().RunOnUiThread([&] {
        ViewContext& view = Database().View();
        EntityArray& entities = Database().CurrentBlock()->Entities();
        entities.At(1)->SetLayer(layer);
        for (GxEntity* entity : entities) {
            PointArray grips;
            entity->GetGripPoints(grips);
            auto* set = new GripSet;
            set->Set(entity, grips);
            view.AddGripSet(set);
        }
        EXPECT_EQ(view.GripSetCount(), 2);
    });
    EXPECT_EQ(Frame().FrameWindow().Send(WM_CAD_LAYER_STATE_CHANGED, 0, reinterpret_cast<intptr_t>(&hide)), 1);
    ASSERT_TRUE(Frame().WaitUntilSettled());
    Frame().RunOnUiThread([&] {
        // The hidden entity lost its grips at once; the posted Esc then removed the others.
        EXPECT_EQ(Database().View().GripSetCount(), 0);
        GxLayer* current = Database().LayerList()->FindLayer("dim");
        EXPECT_FALSE(current->IsVisible());
        std::string label;
        EXPECT_TRUE(Database().Undo().Undo(label));
        EXPECT_TRUE(Database().LayerList()->FindLayer("dim")->IsVisible());
    });
}

}  // namespace
