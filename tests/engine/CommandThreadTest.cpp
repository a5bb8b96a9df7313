/*
 * Tests the command thread and how it works with the UI thread of a headless frame. It covers one
 * command at a time, the answer handshake, the shared session, two clicks against one request, and
 * closing or destroying the frame while a command waits. It also covers progress reporting and a
 * stress run beside the redraw thread. The fixture registers five test commands whose counters
 * live in the shared TestCommandState, reset for each test. A HangGuard stops the program if a
 * test or the frame's shutdown never ends. StartSpin and StopSpin bracket the tests that need a
 * command that keeps running until its cancel flag is set.
 */
#include "engine/HeadlessTestSupport.h"
#include "engine/ProbeCommand.h"
#include "engine/TestCommands.h"

#include "common/Waiting.h"
#include "drawing/GxBlock.h"
#include "engine/CommandThread.h"
#include "engine/SessionContext.h"
#include "platform/Messages.h"
#include "platform/VirtualKeys.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace {

class CommandThreads : public HeadlessFrameTest {
protected:
    // Watches the whole test and the frame's shutdown (the destructor ends the frame while the guard
    // is alive): threads that never end stop the test program with a message.
    HangGuard guard_{"a command-thread test and its frame's shutdown", 4 * kWaitLimitMs};

    // frame_ is reset here, in the derived destructor, so the frame shuts down while guard_ still
    // lives. Without this, frame_ belongs to the base class and would be destroyed only after
    // guard_.
    ~CommandThreads() override { frame_.reset(); }

    CommandThreads()
    {
        // This reset comes first because TestCommandState is shared by every test, and counts left
        // by an earlier test would otherwise be read as this one's.
        TestCommandState::Instance().Reset();
        EXPECT_EQ(AddCommand("count", &CountCommand), CMD_OK);
        EXPECT_EQ(AddCommand("probe", &ProbeCommand), CMD_OK);
        EXPECT_EQ(AddCommand("spin", &SpinCommand), CMD_OK);
        EXPECT_EQ(AddCommand("progress", &ProgressCommand), CMD_OK);
        EXPECT_EQ(AddCommand("longprogress", &LongProgressCommand), CMD_OK);
    }

    void StartSpin()
    {
        // The macro is started from the UI thread. WaitUntil then polls spinRuns, so the caller
        // goes on only once the command is running.
        Frame().RunOnUiThread([&] { Engine().RunMacro("spin", true); });
        // An ASSERT in a helper returns only from the helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test.
        ASSERT_TRUE(WaitUntil([] { return TestCommandState::Instance().spinRuns > 0; }))
            << "the spin command did not start";
    }
    void StopSpin()
    {
        // The flag is set from the test thread directly, and WaitUntilSettled then waits for spin
        // to end.
        Engine().GetCommandThread().SetCancelFlag();
        ASSERT_TRUE(Frame().WaitUntilSettled());
    }
};

TEST(CommandThread, AThreadThatNeverStartedTakesNoMessage)
{
    CommandThread thread;
    // Before its thread has started, a CommandThread refuses messages and reports CMD_BUSY for a
    // posted command.
    EXPECT_FALSE(thread.SendThreadMessage(WM_CAD_RUN_COMMAND));
    EXPECT_EQ(thread.PostCommandByName("line"), CMD_BUSY);
}

TEST(CommandThread, AnAnswerGivenBeforeTheWaitIsKept)
{
    CommandThread thread;
    // The signal is given before anyone waits, so the test passes only if it is kept until
    // WaitForAnswer runs.
    thread.ResetAnswer();
    thread.SignalAnswer();
    auto waiting = std::async(std::launch::async, [&] { thread.WaitForAnswer(); });
    // The wait is bounded by kWaitLimitMs. On a timeout the extra signal frees the async task,
    // because the destructor of a std::async future blocks until its task ends.
    const bool returned = waiting.wait_for(std::chrono::milliseconds(kWaitLimitMs)) == std::future_status::ready;
    if (!returned)
        thread.SignalAnswer();  // release the waiter, so the test can end
    EXPECT_TRUE(returned) << "the answer signalled before the wait was lost";
}

TEST_F(CommandThreads, ACommandPostedWhileAnotherRunsIsRefusedAndTheRunningOneGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(StartSpin());
    // While spin runs, both posting and adding a command give CMD_BUSY.
    EXPECT_EQ(Engine().GetCommandThread().PostCommandByName("count"), CMD_BUSY);
    EXPECT_EQ(Engine().GetCommandThread().AddCommand("late", &CountCommand), CMD_BUSY);
    EXPECT_TRUE(Engine().IsCommandRunning());
    EXPECT_EQ(TestCommandState::Instance().countRuns, 0);
    StopSpin();
    // spinRuns is 1: the cancelled command ran exactly once.
    EXPECT_EQ(TestCommandState::Instance().spinRuns, 1);
    EXPECT_EQ(TestCommandState::Instance().countRuns, 0);  // never run later
}

TEST_F(CommandThreads, TheSessionIsTheSameEngineOnBothThreads)
{
    CommandEngine* onUiThread = nullptr;
    DrawingDatabase* databaseOnUiThread = nullptr;
    Frame().RunOnUiThread([&] {
        // These read the UI thread's session, and CountCommand stores the same lookups from the
        // command thread. All four must name one engine and one database.
        onUiThread = GetCommandEngine();
        databaseOnUiThread = GetCurrentDatabase();
    });
    Frame().TypeLine("count");
    EXPECT_EQ(onUiThread, &Engine());
    EXPECT_EQ(TestCommandState::Instance().engineOnCommandThread.load(), &Engine());
    EXPECT_EQ(databaseOnUiThread, &Database());
    EXPECT_EQ(TestCommandState::Instance().databaseOnCommandThread.load(), &Database());
}

TEST_F(CommandThreads, TwoQuickClicksAnswerOneRequestOnly)
{
    ProbeSetup setup;
    setup.asks = 2;
    ProbeState::Instance().Reset(setup);
    Frame().TypeLine("probe");
    Frame().RunOnUiThread([&] {
        // Two answers are given back to back. The probe takes only the first, and the second is
        // not kept for its next request.
        Engine().Input().AnswerPoint(0, {1, 1});
        Engine().Input().AnswerPoint(0, {2, 2});
    });
    ASSERT_TRUE(Frame().WaitUntilSettled());
    EXPECT_TRUE(Engine().IsCommandRunning());  // the second request waits for its own answer
    auto answers = ProbeState::Instance().Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].point, Point2d(1, 1));
    // The second request gets only this later click, 3,3.
    Frame().PickPoint({3, 3});
    answers = ProbeState::Instance().Answers();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].point, Point2d(3, 3));
}

TEST_F(CommandThreads, CloseIsRefusedWhileACommandRunsAndEndsBothThreadsWhenIdle)
{
    ProbeState::Instance().Reset(ProbeSetup{});
    Frame().TypeLine("probe");
    // Close is refused while probe waits for a point, and the HasCommandRunning text is shown as a
    // message box.
    EXPECT_FALSE(Frame().Close());
    ASSERT_EQ(Frame().MessageBoxes().size(), 1u);
    EXPECT_EQ(Frame().MessageBoxes()[0], "There is a command is still running, please end it first.");
    EXPECT_TRUE(Engine().IsCommandRunning());  // still waiting for its point
    // The typed point answers the request and lets probe end. After that, Close succeeds and both
    // threads are finished.
    Frame().TypeLine("1,1");
    EXPECT_EQ(ProbeState::Instance().Answers().at(0).point, Point2d(1, 1));

    EXPECT_TRUE(Frame().Close());
    EXPECT_TRUE(Engine().GetCommandThread().IsFinished());
    EXPECT_TRUE(Engine().GetRedrawThread().IsFinished());
}

TEST_F(CommandThreads, CloseBetweenACommandsEndAndItsBookkeepingDoesNotHang)
{
    Frame().TypeLine("count");
    bool closed = false;
    Frame().RunOnUiThread([&] {
        // With the idle event reset, Shutdown runs as if the end of the command were not yet
        // booked, and it must still return true and end the thread.
        Engine().GetCommandThread().IdleEvent().Reset();  // WM_CAD_COMMAND_DONE not handled yet
        closed = Engine().Shutdown();
    });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(Engine().GetCommandThread().IsFinished());
}

TEST_F(CommandThreads, DestroyingTheFrameCancelsAWaitingCommandAndEndsItsThreads)
{
    ProbeSetup setup;
    setup.asks = 3;  // it would ask again after the cancel: every further request ends at once
    ProbeState::Instance().Reset(setup);
    Frame().TypeLine("probe");
    ASSERT_TRUE(Engine().IsCommandRunning());
    // Destroying the frame ends the waiting request, and each later ask of the probe ends at once,
    // so all three answers are CMD_CANCEL.
    frame_.reset();
    const auto answers = ProbeState::Instance().Answers();
    ASSERT_EQ(answers.size(), 3u);
    for (const ProbeAnswer& answer : answers)
        EXPECT_EQ(answer.result, CMD_CANCEL);
    EXPECT_EQ(CurrentSessionContext(), nullptr);
}

TEST_F(CommandThreads, ProgressStepsMoveTheStatusBar)
{
    struct Case {
        int32_t range;
        std::vector<int32_t> positions;
    };
    // Each position is steps times 100 divided by the range, cut to a whole number. For range 3
    // that gives 1*100/3 = 33, 2*100/3 = 66 and 3*100/3 = 100.
    const Case cases[] = {
        {10, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        {3, {33, 66, 100}},
        {0, {}},  // no range, no position, no fault
    };
    for (const Case& c : cases) {
        TestCommandState::Instance().progressRange = c.range;
        Frame().TypeLine("progress");
        // Positions that come within a thirtieth of a second of the last shown one may be left out;
        // the first and the full bar never are.
        const std::vector<int32_t> shown = Frame().ProgressPositions();
        // std::includes needs both ranges sorted. It passes when every shown position is one of
        // the expected ones.
        EXPECT_TRUE(std::includes(c.positions.begin(), c.positions.end(), shown.begin(), shown.end())) << c.range;
        if (!c.positions.empty()) {
            ASSERT_FALSE(shown.empty()) << c.range;
            EXPECT_EQ(shown.front(), c.positions.front()) << c.range;
            EXPECT_EQ(shown.back(), c.positions.back()) << c.range;
        }
        EXPECT_EQ(Frame().ProgressCaption(), "Working");
        // After the command, the caption is still "Working" but the bar is hidden.
        EXPECT_FALSE(Frame().IsProgressShown());
    }
}

TEST_F(CommandThreads, ProgressOfEveryItemGoesOnWhileTheUiThreadIsBusyAndEscStopsIt)
{
    TestCommandState& state = TestCommandState::Instance();
    struct Case {
        int32_t range;
        bool pressEsc;
    };
    // The 2000000 case runs to its end, and the INT32_MAX case is stopped by Esc.
    for (const Case c : {Case{2000000, false}, Case{INT32_MAX, true}}) {
        state.Reset();
        state.progressRange = c.range;
        Frame().RunOnUiThread([&] { Engine().RunMacro("longprogress", true); });
        ASSERT_TRUE(WaitUntil([&] { return state.progressBegun.load(); }));
        // The UI thread answers nothing for a while: a position that waited for it would stop the steps.
        const int64_t before = state.progressSteps;
        bool wentOn = false;
        // The UI thread itself waits here, for up to 5 s, while the command must make a million
        // more steps. WaitUntil gives false if the steps stall.
        Frame().RunOnUiThread([&] { wentOn = WaitUntil([&] { return state.progressSteps - before >= 1000000; }, 5000); });
        EXPECT_TRUE(wentOn) << c.range;
        if (c.pressEsc) {
            ASSERT_TRUE(Engine().IsCommandRunning());
            Frame().PressKey(VK_ESCAPE);
        }
        ASSERT_TRUE(Frame().WaitUntilSettled());
        EXPECT_EQ(state.spinSawCancel.load(), c.pressEsc) << c.range;
        // Every item stepped, yet only changed positions were shown, never more than the bar has.
        const std::vector<int32_t> shown = Frame().ProgressPositions();
        // There are at most 101 positions, 0 to 100. adjacent_find with greater_equal finds any
        // pair that does not rise, so none must be found.
        EXPECT_LE(shown.size(), 101u) << c.range;
        EXPECT_TRUE(std::adjacent_find(shown.begin(), shown.end(), std::greater_equal<>()) == shown.end()) << c.range;
        if (!c.pressEsc) {
            // Without Esc every item stepped, so progressSteps equals the range.
            EXPECT_EQ(state.progressSteps, c.range);
            ASSERT_FALSE(shown.empty());
            EXPECT_EQ(shown.back(), 100);
        }
        EXPECT_FALSE(Frame().IsProgressShown());
    }
}

TEST(CommandEngineWithoutFrame, PromptsProgressAndRefreshDoNothing)
{
    CommandEngine engine;
    engine.ShowPrompt("x");
    engine.PrintMessage("y");
    engine.FlushCommandLine();
    engine.BeginProgress("z", 4);
    engine.StepIt(0);
    engine.EndProgress();
    engine.RefreshView(true);
    // A bare engine has no frame: the UI calls above return without effect, and SetFrameTimer
    // returns 0.
    EXPECT_EQ(engine.SetFrameTimer(6, 50), 0);
    EXPECT_TRUE(engine.IsCommandLineEmpty());
    EXPECT_EQ(engine.ProgressSteps(), 1);
    EXPECT_FALSE(engine.IsCancelled());
    EXPECT_EQ(engine.GetHelpFileName(), "help/kespcad.html");
}

TEST_F(CommandThreads, StressCommandsWhileTheRedrawThreadRendersAndMessagesCross)
{
    // Many short commands, each drawing, while background passes run: the handshakes and the redraw
    // halts are what ThreadSanitizer checks here.
    const char* env = std::getenv("KESP_STRESS_MS");
    const auto budget = std::chrono::milliseconds(env ? std::atoi(env) : 300);
    const auto end = std::chrono::steady_clock::now() + budget;
    int lines = 0;
    while (std::chrono::steady_clock::now() < end) {
        Engine().GetRedrawThread().PostThreadMessage(WM_CAD_REGEN);
        // lines % 97 changes the end point from line to line. The redraw passes posted around the
        // typing overlap the command, and Enter ends each line command before count runs.
        Frame().TypeLine("line 0,0 " + std::to_string(lines % 97) + ",3");
        Engine().GetRedrawThread().PostThreadMessage(WM_CAD_REGEN);
        Frame().PressKey(VK_RETURN);
        Frame().RunMacro("count");
        ++lines;
    }
    ASSERT_TRUE(Frame().WaitUntilSettled());
    // Each loop round ran count once and added one line, so both counts equal lines.
    EXPECT_EQ(TestCommandState::Instance().countRuns, lines);
    Frame().RunOnUiThread([&] { EXPECT_EQ(Database().CurrentBlock()->Entities().Count(), lines); });
    // At least one redraw pass started during the run.
    EXPECT_GT(Engine().GetRedrawThread().PassesStarted(), 0u);
}

}  // namespace
