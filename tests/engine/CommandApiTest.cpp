/*
 * Tests the calls a command makes from its own thread: message boxes, modal dialogs, calls run on
 * the UI thread, printing, command parameters, grips left behind, requests that no one can answer,
 * and HandleArray sorting. ServicesCommand stores what it saw in the single ServiceResults. Its
 * values are atomics and its thread ids are guarded by the mutex, because the command thread
 * writes them and the test thread reads them. The CommandApi fixture registers "services" and
 * "grip" on the UI thread before any test types them.
 */
#include "engine/HeadlessTestSupport.h"
#include "engine/TestCommands.h"

#include "display/GripSet.h"
#include "display/ViewContext.h"
#include "drawing/GxBlock.h"
#include "drawing/GxLine.h"
#include "drawing/HandleArray.h"
#include "drawing/LanguageTable.h"
#include "engine/CommandDialog.h"
#include "platform/VirtualKeys.h"

#include <QCoreApplication>

#include <thread>

namespace {

// What the service commands below saw; written on the command thread, read after the command ended.
struct ServiceResults {
    // These are atomics so that the command thread's stores and the test thread's loads need no
    // lock. The two parameters start at -1, a value no test expects.
    std::atomic<int32_t> messageBoxAnswer{0};
    std::atomic<int32_t> dialogResult{0};
    std::atomic<intptr_t> uiCallResult{0};
    std::atomic<int32_t> parameter1{-1};
    std::atomic<int32_t> parameter2{-1};
    // Thread ids are not atomic, so every read and write of them in this file happens under mutex.
    std::thread::id commandThread;
    std::thread::id dialogThread;
    std::thread::id uiCallThread;
    std::mutex mutex;

    static ServiceResults& Instance()
    {
        // A function-local static gives one instance for the whole test program, so each run of
        // "services" overwrites the values of the run before it.
        static ServiceResults results;
        return results;
    }
};

class NumberDialog : public CommandDialog {
public:
    // It records the thread it runs on and doubles value from 21 to 42. It returns 6, the one code
    // ServicesCommand accepts.
    int32_t DoModal() override
    {
        std::lock_guard lock(ServiceResults::Instance().mutex);
        ServiceResults::Instance().dialogThread = std::this_thread::get_id();
        value *= 2;  // the dialog's plain data comes back to the command
        return 6;
    }
    int32_t value = 21;
};

// ServicesCommand hands this to CmdCallOnUIThread with 20, so it returns 40. The thread it records
// is compared with the dialog's thread.
intptr_t TwiceOnUi(uintptr_t argument)
{
    std::lock_guard lock(ServiceResults::Instance().mutex);
    ServiceResults::Instance().uiCallThread = std::this_thread::get_id();
    return static_cast<intptr_t>(argument) * 2;
}

// Runs on the command thread and calls each service in turn. Each result goes into ServiceResults
// for the test to check once the command has ended.
CommandResult ServicesCommand()
{
    ServiceResults& results = ServiceResults::Instance();
    {
        std::lock_guard lock(results.mutex);
        results.commandThread = std::this_thread::get_id();
    }
    // The frame's canned answer, IDNO in the test, comes back here as the box's result.
    results.messageBoxAnswer = CmdMessageBox("Continue?", MB_YESNO, 0);
    NumberDialog dialog;
    const int32_t code = CmdDoModal(dialog);
    // Only the code 6 passes dialog.value on; any other code stores -1.
    results.dialogResult = code == 6 ? dialog.value : -1;
    results.uiCallResult = CmdCallOnUIThread(&TwiceOnUi, 20);
    CmdBeepPrint("Beeped");
    CmdPrintf("%s %.2f %d", "Value", 2.5, 7);
    DrawingDatabase* database = GetCurrentDatabase();
    // The parameters are read while the command still runs, because they hold only for that one
    // command.
    results.parameter1 = database->CommandParameter1();
    results.parameter2 = database->CommandParameter2();
    return CMD_OK;
}

// Leaves its entity gripped and highlighted, as a command that selected it would.
CommandResult GripCommand()
{
    // At(0) needs an entity in the current block, so the test draws a line before it types "grip".
    DrawingDatabase* database = GetCurrentDatabase();
    GxEntity* entity = database->CurrentBlock()->Entities().At(0);
    CommandEngine* engine = GetCommandEngine();
    // The grip set and the selection are changed inside RunOnUi rather than directly on the
    // command thread.
    engine->RunOnUi([&] {
        ViewContext& view = database->View();
        PointArray grips;
        entity->GetGripPoints(grips);
        auto* set = new GripSet;
        set->Set(entity, grips);
        view.AddGripSet(set);
        HandleArray handles;
        handles.Add(entity->Handle());
        view.SetSelection(handles, true);
    });
    return CMD_OK;
}

// Adds two commands to the built-in ones. EXPECT_EQ reports a refused registration without ending
// the constructor.
class CommandApi : public HeadlessFrameTest {
protected:
    CommandApi()
    {
        EXPECT_EQ(AddCommand("services", &ServicesCommand), CMD_OK);
        EXPECT_EQ(AddCommand("grip", &GripCommand), CMD_OK);
    }
};

TEST_F(CommandApi, DialogsMessageBoxesAndCallsRunOnTheUiThread)
{
    // The frame answers the next message box with IDNO instead of showing it.
    Frame().SetMessageBoxAnswer(IDNO);
    // HistorySince(start) then skips every line that was there before the command.
    const size_t start = Frame().HistorySize();
    Frame().TypeLine("services");

    ServiceResults& results = ServiceResults::Instance();
    EXPECT_EQ(results.messageBoxAnswer, IDNO);
    EXPECT_EQ(Frame().MessageBoxes(), (std::vector<std::string>{"Continue?"}));
    // 21 doubled by NumberDialog::DoModal gives 42.
    EXPECT_EQ(results.dialogResult, 42);
    EXPECT_EQ(results.uiCallResult, 40);
    {
        std::lock_guard lock(results.mutex);
        // The dialog does not run on the command thread; it runs on the same thread as TwiceOnUi.
        EXPECT_NE(results.dialogThread, results.commandThread);
        EXPECT_EQ(results.dialogThread, results.uiCallThread);
    }
    EXPECT_EQ(Frame().BeepCount(), 1);
    const auto history = Frame().HistorySince(start);
    EXPECT_TRUE(Contains(history, "Beeped"));
    // CmdPrintf formats as printf does: %.2f turns 2.5 into 2.50.
    EXPECT_TRUE(Contains(history, "Value 2.50 7"));
}

TEST_F(CommandApi, CommandParametersHoldForOneCommand)
{
    // The command is started from the UI thread with parameters 3 and 4, and the test waits for
    // the engine to settle before it reads what the command stored.
    Frame().RunOnUiThread([&] { Engine().RunCommandWithParams("services", 3, 4); });
    ASSERT_TRUE(Frame().WaitUntilSettled());
    EXPECT_EQ(ServiceResults::Instance().parameter1, 3);
    EXPECT_EQ(ServiceResults::Instance().parameter2, 4);
    // Once the command has ended, the database reports 0 for both parameters.
    Frame().RunOnUiThread([&] {
        EXPECT_EQ(Database().CommandParameter1(), 0);
        EXPECT_EQ(Database().CommandParameter2(), 0);
    });
}

TEST_F(CommandApi, ACommandThatLeavesGripsEndsWithAPlainView)
{
    // This draws the entity that GripCommand takes at index 0, and Enter ends the line command
    // before "grip" runs.
    Frame().TypeLine("line 0,0 5,5");
    Frame().PressKey(VK_RETURN);
    Frame().TypeLine("grip");
    // The command left one grip set on the view, yet none remain after it ends.
    Frame().RunOnUiThread([&] { EXPECT_EQ(Database().View().GripSetCount(), 0); });
}

// With no frame to answer it, the request returns CMD_CANCEL at once.
TEST(CommandApiWithoutFrame, EveryRequestEndsAsCancelledInsteadOfWaiting)
{
    // An engine whose frame never came: nobody could answer, so the request does not wait.
    CommandResult result = CMD_OK;
    std::thread commandThread([&] {
        CommandEngine lonely;
        // CmdGetPoint finds its engine through the calling thread's session context. The context
        // is set for this thread and cleared before the local engine goes out of scope.
        SetThreadSessionContext(&lonely.Context());
        Point2d point;
        std::string text;
        result = CmdGetPoint(nullptr, nullptr, point, text);
        // The request ends as cancelled, yet the cancel flag stays unset.
        EXPECT_FALSE(CmdIsCancelled());
        SetThreadSessionContext(nullptr);
    });
    commandThread.join();
    EXPECT_EQ(result, CMD_CANCEL);
}

TEST_F(CommandApi, AskedOnTheUiThreadARequestEndsAsCancelledInsteadOfHanging)
{
    CommandResult result = CMD_OK;
    Frame().RunOnUiThread([&] {
        double number = 0.0;
        std::string text;
        // A request made on the UI thread returns CMD_CANCEL rather than blocking the thread that
        // answers requests.
        result = CmdGetReal(nullptr, number, text);
    });
    EXPECT_EQ(result, CMD_CANCEL);
}

TEST(HandleArrayHelpers, SortAscendingAsUnsignedSixtyFourBit)
{
    HandleArray handles;
    for (uint64_t value : {5ull, 1ull, 1ull << 32, 3ull})
        handles.Add(ObjectHandle(value));
    // Sort takes the first and last index, both inclusive, so 0 and Count() - 1 cover all four.
    // Since 1 << 32 sorts last, the comparison uses all 64 bits.
    handles.Sort(0, handles.Count() - 1);
    std::vector<uint64_t> sorted;
    for (ObjectHandle handle : handles)
        sorted.push_back(handle.Value());
    EXPECT_EQ(sorted, (std::vector<uint64_t>{1, 3, 5, 1ull << 32}));
    // Clear also releases the storage, so Capacity drops to 0 as well as Count.
    handles.Clear();
    EXPECT_EQ(handles.Count(), 0);
    EXPECT_EQ(handles.Capacity(), 0);
}

}  // namespace
