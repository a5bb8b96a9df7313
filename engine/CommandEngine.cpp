/*
 * Relays between the UI thread and the command thread. Text from the UI thread is queued as
 * tokens, then either answers a running command's request or is handed to the command thread by
 * name; the command thread reports back through OnCommandFinished. Every path to a window goes
 * through the atomic frame pointers and FrameReachable, so calls do nothing without a frame, and
 * the command thread stops sending once it is closing. RunOnUi runs work directly on the UI
 * thread, or waits on a sent WM_CAD_CALL_ON_UI, so its lambdas may capture locals by reference.
 * Progress numbers each begin and throttles its posted positions.
 */
#include "engine/CommandEngine.h"

#include "display/DisplayDevice.h"
#include "display/GdiDisplayDevice.h"
#include "display/ViewContext.h"
#include "drawing/LanguageTable.h"
#include "engine/CommandDialog.h"
#include "engine/CommandFrame.h"
#include "engine/EngineObserver.h"
#include "platform/MessageTarget.h"
#include "platform/Messages.h"

#include <algorithm>
#include <memory>

namespace {

// Target of RunOnUi: the argument is the address of a std::function on the caller's stack, still
// alive because CallOnUi returns only with the function's result.
intptr_t RunCallable(uintptr_t argument)
{
    (*reinterpret_cast<const std::function<void()>*>(argument))();
    return 0;
}

// The recent-file list's macro: it does not become the last command.
constexpr std::string_view kRecentFileMacro = "^C^Copen";

}  // namespace

// The command thread is linked to the database and this engine, and the device to the redraw
// thread, before the view takes ownership of the device.
CommandEngine::CommandEngine() : database_(this), input_(this)
{
    commandThread_.SetDatabase(&database_);
    commandThread_.SetEngine(this);
    auto device = std::make_unique<GdiDisplayDevice>();
    device->AttachRedrawThread(&redrawThread_);
    database_.View().SetDevice(std::move(device));
    // A complete pass posts WM_PAINT (kBackgroundReady) to the view, whose handler sets the repaint mark.
    redrawThread_.SetBackgroundPass([this](RedrawThread& thread) {
        // Each background pass first kills a pending regen timer of the frame, then returns the
        // result of regenerating the background on the redraw thread.
        KillFrameTimer(kRegenTimer);
        return database_.View().RegenBackground(thread);
    });
}

CommandEngine::~CommandEngine()
{
    // Threads are stopped before the pointers are cleared, so no running thread still reaches a
    // window while the frame goes away.
    StopThreads();
    redrawThread_.SetNotifyWindow(nullptr);
    frame_.store(nullptr);
    frameWindow_.store(nullptr);
    viewWindow_.store(nullptr);
    ForgetSessionContext(&commandThread_);
}

// ---- Wiring ----

void CommandEngine::AttachFrame(CommandFrame* frame, MessageTarget* frameWindow, MessageTarget* viewWindow)
{
    // Atomic because the command and redraw threads read these pointers; passing all nulls
    // detaches the frame.
    frame_.store(frame);
    frameWindow_.store(frameWindow);
    viewWindow_.store(viewWindow);
    redrawThread_.SetNotifyWindow(viewWindow);
}

bool CommandEngine::StartThreads()
{
    // Both threads are started even if the first fails; only a started redraw thread is waited
    // for, so the caller finds it idle.
    const bool commandStarted = commandThread_.Start();
    const bool redrawStarted = redrawThread_.Start();
    if (redrawStarted)
        redrawThread_.IdleEvent().Wait();
    return commandStarted && redrawStarted;
}

bool CommandEngine::Shutdown()
{
    // While the busy flag is set nothing is stopped; the frame stays open and may ask again.
    if (commandThread_.IsBusy())
        return false;
    StopThreads();
    return true;
}

void CommandEngine::StopThreads()
{
    // The command thread goes first, so a running command is told to close before the redraw
    // thread quits.
    commandThread_.Shutdown();
    redrawThread_.Quit();
}

// ---- Messages to the frame ----

bool CommandEngine::FrameReachable() const
{
    MessageTarget* window = frameWindow_.load();
    if (!window)
        return false;
    // Once the command thread is closing, only a call made on the frame window's own thread still
    // counts as reachable; such a call runs directly, with no waiting on another thread.
    return !commandThread_.IsClosing() || window->IsTargetThread();
}

intptr_t CommandEngine::SendToFrame(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    // 0 is also what DoModal, CallOnUi and CmdCallOnUIThread report for an absent frame.
    if (!FrameReachable())
        return 0;
    return frameWindow_.load()->Send(msg, wParam, lParam);
}

bool CommandEngine::PostToFrame(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    // Unlike sending, posting skips the closing check and needs only a window.
    MessageTarget* window = frameWindow_.load();
    return window && window->Post(msg, wParam, lParam);
}

intptr_t CommandEngine::CallOnUi(UiFunction function, uintptr_t argument)
{
    if (!function)
        return 0;
    // The function travels in lParam and its argument in wParam; a null function answers 0, like
    // an absent frame.
    return SendToFrame(WM_CAD_CALL_ON_UI, argument, reinterpret_cast<intptr_t>(function));
}

void CommandEngine::RunOnUi(const std::function<void()>& work)
{
    MessageTarget* window = frameWindow_.load();
    // On the UI thread the work runs directly; from another thread while the command thread is
    // closing, CallOnUi answers 0 and the work is skipped.
    if (!window || window->IsTargetThread()) {
        // Without a frame there is no UI thread to keep the work on.
        work();
        return;
    }
    CallOnUi(&RunCallable, reinterpret_cast<uintptr_t>(&work));
}

int32_t CommandEngine::DoModal(CommandDialog& dialog)
{
    // The dialog's address travels in lParam; the frame's answer is narrowed to 32 bits, and is 0
    // when the frame is unreachable.
    return static_cast<int32_t>(SendToFrame(WM_CAD_DO_MODAL, 0, reinterpret_cast<intptr_t>(&dialog)));
}

// ---- Running commands ----

CommandResult CommandEngine::RunMacro(const std::string& text, bool echo)
{
    input_.FinishEndedCommand();
    // Snapshots: the last command is restored when the text yields no token, and the queue is
    // restored when the line is refused with CMD_BUSY.
    const std::string keptLastCommand = input_.LastCommand();
    const TokenQueue before = input_.Tokens();
    // A text starting with the recent-file macro, such as "^C^Copen x", leaves the last command as
    // it was; a shorter text only compares the characters it has.
    if (std::string_view(text).substr(0, kRecentFileMacro.size()) != kRecentFileMacro)
        input_.SetLastCommand(text);
    input_.PushTokens(text);
    return RunQueuedTokens(keptLastCommand, echo, before, text);
}

CommandResult CommandEngine::RunCommandWithArgument(const std::string& name, const std::string& argument)
{
    input_.FinishEndedCommand();
    const TokenQueue before = input_.Tokens();
    input_.PushCommandWithArgument(name, argument);
    // The current last command is passed as the one to keep, so running with an argument leaves it
    // unchanged; the refusal message shows name, a blank and the argument.
    return RunQueuedTokens(input_.LastCommand(), true, before, name + " " + argument);
}

CommandResult CommandEngine::RunQueuedTokens(const std::string& keptLastCommand, bool echo, const TokenQueue& before,
                                             const std::string& line)
{
    CommandToken token;
    // An empty or blank text yields no token; the last command is restored because RunMacro may
    // already have replaced it with that text.
    if (!input_.PopToken(token)) {
        input_.SetLastCommand(keptLastCommand);
        return CMD_OK;
    }
    // While a command runs, only the first token is used here; the rest stay queued for its later
    // requests.
    if (IsCommandRunning()) {
        if (IsCancelToken(token))
            return RunCommand("^C");
        // Typed input for the running command; further tokens answer its later requests.
        std::string typed = token.text;
        SubmitText(typed);
        // SubmitText may change its argument: a literal token is dispatched with its own text, any
        // other with what SubmitText left.
        input_.DispatchTypedInput(token.literal ? token.text : typed, true);
        return CMD_OK;
    }
    // No command runs: cancels end what the UI thread had pending; a literal never starts a command.
    while (IsCancelToken(token) || token.literal) {
        if (!token.literal) {
            // A request the UI side still has pending is reset and ended, and the command line is
            // flushed.
            if (input_.IsRequestActive() && input_.Request().kind != kInputNone) {
                input_.Request().Reset();
                input_.EndInput();
                FlushCommandLine();
            }
            // The cancel's text is submitted only when the command line holds something.
            if (!IsCommandLineEmpty()) {
                std::string typed = token.text;
                SubmitText(typed);
            }
        }
        // Cancels alone return CMD_OK without starting anything.
        if (!input_.PopToken(token))
            return CMD_OK;
    }
    if (echo && !token.text.empty()) {
        std::string typed = token.text;
        SubmitText(typed);
    }
    // AsTyped supplies the spelling used in the unknown-command message.
    const CommandResult result = RunCommand(token.text, token.AsTyped());
    if (result == CMD_BUSY) {
        // The previous command is still being finished: the line is refused whole, so none of its
        // words is later taken for a command of its own.
        input_.Tokens() = before;
        PrintMessage(GetLangString("HasCommandRunning1", "命令执行中，不能执行新命令.", true) + ": " + line);
    }
    return result;
}

CommandResult CommandEngine::RunCommand(const std::string& name, std::string_view typed)
{
    // Any name other than "^C" starts a command; "^C" only cancels.
    if (name != "^C") {
        SetCommandActive(true);
        if (frame_.load())
            SendToFrame(WM_CAD_NOTIFY_OBSERVERS, kEngineCommandStarted, 0);
        // Stored before the hand-over, which may end before this returns; kept only when it was taken.
        std::string previous = input_.TypedCommand();
        input_.SetTypedCommand(typed.empty() ? name : std::string(typed));
        const CommandResult result = commandThread_.PostCommandByName(name);
        if (result != CMD_OK)
            input_.SetTypedCommand(std::move(previous));
        return result;
    }
    // With a command running, character 27 (Esc) is fed to the input as if the key were pressed;
    // the out value is not used. With no command running, "^C" does nothing and returns CMD_OK.
    if (IsCommandRunning()) {
        intptr_t ignored = 0;
        input_.OnChar(27, ignored);
    }
    return CMD_OK;
}

CommandResult CommandEngine::RunCommandWithParams(const std::string& name, int32_t first, int32_t second)
{
    // The parameters are set before the hand-over so the handler can read them; OnCommandFinished
    // resets them to 0 and 0.
    database_.SetCommandParameters(first, second);
    return RunCommand(name);
}

void CommandEngine::OnCommandFinished(CommandResult result)
{
    database_.SetCommandParameters(0, 0);
    // Only with a display device, and a frame that is absent or reachable; with no frame window,
    // RunOnUi clears on the command thread itself.
    if (database_.View().Device() && (!frameWindow_.load() || FrameReachable()))
        RunOnUi([this] { ClearGripsAndMarks(); });
    EndProgress();
    if (CommandFrame* frame = frame_.load(); frame && FrameReachable())
        RunOnUi([frame] { frame->FocusFrame(); });
    // Only with a view window is the end recorded in the input and WM_CAD_COMMAND_DONE posted,
    // with the result in wParam.
    if (MessageTarget* view = viewWindow_.load()) {
        input_.NoteCommandEnded(result);
        view->Post(WM_CAD_COMMAND_DONE, static_cast<uintptr_t>(result), 0);
    }
    if (frame_.load())
        PostToFrame(WM_CAD_NOTIFY_OBSERVERS, kEngineCommandEnded, 0);
}

void CommandEngine::TakeBackUnstorableSteps(uint64_t stepsBefore)
{
    const std::string reason = database_.TakeBackUnstorableSteps(stepsBefore);
    // An empty reason means nothing was taken back; otherwise the reason follows the message and
    // the view is regenerated.
    if (reason.empty())
        return;
    PrintMessage(GetLangString("UnstorableChange", "图形无法保存该结果，没有改变任何对象。", false) + " " + reason);
    RefreshView(true);
}

void CommandEngine::ClearGripsAndMarks()
{
    ViewContext& view = database_.View();
    HandleArray gripped;
    view.GetGripHandles(gripped);
    // Only when some object holds grips are those objects passed to SetSelection and the grips
    // cleared.
    if (!gripped.IsEmpty()) {
        view.SetSelection(gripped, false);
        view.ClearGrips();
    }
    DisplayDevice* device = view.Device();
    // OnCommandFinished calls this only when the view has a device, so device is not null here; a
    // refresh follows only when items are still marked afterwards.
    device->ApplyToMarked(0, nullptr);
    if (device->MarkedCount() > 0)
        RefreshView(true);
}

// ---- View and observers ----

void CommandEngine::RefreshView(bool regenerate)
{
    if (viewWindow_.load() && FrameReachable())
        RunOnUi([this, regenerate] { RefreshViewOnUi(regenerate); });
    drawingChanged.store(0);
}

void CommandEngine::RefreshViewOnUi(bool regenerate)
{
    ViewContext& view = database_.View();
    if (regenerate) {
        view.SetBackgroundComplete(false);
        SendToFrame(WM_CAD_REFRESH_DISPLAY, 0, 0);
    }
    if (CommandFrame* frame = frame_.load())
        frame->InvalidateView();
    // Observers are told only when grips changed or an undo step was pushed since the last
    // refresh.
    if (view.GripsChanged() || drawingChanged.load())
        NotifyObservers();
}

void CommandEngine::NotifyObservers()
{
    RunOnUi([this] {
        ViewContext& view = database_.View();
        view.ClearGripsChanged();
        // The highlight's address travels in lParam of a send, so it stays valid while the
        // observers read it.
        SendToFrame(WM_CAD_NOTIFY_OBSERVERS, kEngineSelectionChanged, reinterpret_cast<intptr_t>(&view.Highlight()));
    });
}

void CommandEngine::AddObserver(EngineObserver* observer)
{
    // Null observers and ones already added are ignored.
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void CommandEngine::RemoveObserver(EngineObserver* observer)
{
    // Removes every occurrence; an observer not in the list is ignored.
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void CommandEngine::CallObservers(uintptr_t event, intptr_t data)
{
    // Iterating over a copy lets an observer add or remove observers from its handler; one removed
    // during the round may still be called in it.
    const std::vector<EngineObserver*> observers = observers_;
    for (EngineObserver* observer : observers) {
        if (!observer->OnEngineEvent(event, data))
            break;
    }
}

int32_t CommandEngine::SetFrameTimer(int32_t timerId, int32_t milliseconds)
{
    CommandFrame* frame = frame_.load();
    return frame ? frame->SetTimer(timerId, milliseconds) : 0;
}

void CommandEngine::KillFrameTimer(int32_t timerId)
{
    if (CommandFrame* frame = frame_.load())
        frame->KillTimer(timerId);
}

bool CommandEngine::IsMouseInputPending() const
{
    CommandFrame* frame = frame_.load();
    return frame && frame->IsMouseInputPending();
}

// ---- Command line and text window ----

void CommandEngine::ShowPrompt(const std::string& text)
{
    CommandFrame* frame = frame_.load();
    if (frame && FrameReachable())
        RunOnUi([frame, &text] { frame->SetPrompt(text); });
}

void CommandEngine::PrintMessage(const std::string& text)
{
    CommandFrame* frame = frame_.load();
    // Captured by reference as in ShowPrompt; RunOnUi waits, so text outlives the call.
    if (frame && FrameReachable())
        RunOnUi([frame, &text] { frame->PrintMessage(text); });
}

void CommandEngine::FlushCommandLine()
{
    CommandFrame* frame = frame_.load();
    if (frame && FrameReachable())
        RunOnUi([frame] { frame->FlushLine(); });
}

void CommandEngine::SetPrompt(const std::string& text)
{
    if (CommandFrame* frame = frame_.load())
        frame->SetPrompt(text);
}

void CommandEngine::SubmitText(std::string& text)
{
    if (CommandFrame* frame = frame_.load())
        frame->SubmitText(text);
}

bool CommandEngine::PutCommandChar(int32_t c, std::string& text, bool blankIsLiteral)
{
    CommandFrame* frame = frame_.load();
    // Without a frame the result is true.
    return frame ? frame->PutCommandChar(c, text, blankIsLiteral) : true;
}

bool CommandEngine::IsCommandLineEmpty() const
{
    CommandFrame* frame = frame_.load();
    // No frame counts as an empty command line.
    return !frame || frame->IsCommandLineEmpty();
}

void CommandEngine::SetCommandActive(bool active)
{
    if (CommandFrame* frame = frame_.load())
        frame->SetActive(active);
}

void CommandEngine::ToggleTextWindow()
{
    if (CommandFrame* frame = frame_.load())
        frame->ToggleTextWindow();
}

// ---- Progress ----

void CommandEngine::BeginProgress(const char* caption, int32_t total)
{
    // Range, count and throttle are reset before the begin is sent, so steps of the new progress
    // never count toward the old one.
    progressTotal_.store(total);
    progressCount_.store(0);
    progressThrottle_.Restart();
    // fetch_add returns the old value, so the first begin carries serial 0 + 1 = 1.
    const uintptr_t serial = progressSerial_.fetch_add(1) + 1;
    if (frame_.load())
        SendToFrame(WM_CAD_PROGRESS_BEGIN, serial, reinterpret_cast<intptr_t>(caption ? caption : ""));
}

void CommandEngine::SetProgressPos(int32_t position)
{
    // Posted, never sent: the operation goes on while the UI thread shows the bar, and the throttle
    // keeps the posts to the changes a person can see.
    if (frame_.load() && progressThrottle_.Admit(position))
        PostToFrame(WM_CAD_PROGRESS_POS, 0, position);
}

void CommandEngine::EndProgress()
{
    // The end names the progress it ends: posted, it may arrive after the next progress began.
    if (frame_.load())
        PostToFrame(WM_CAD_PROGRESS_END, progressSerial_.load(), 0);
}

void CommandEngine::StepIt(int32_t)
{
    // count is this step's number: the third step of a total of 8 gives 3 * 100 / 8 = 37 percent;
    // the int64_t product keeps count * 100 from overflowing.
    const int32_t count = progressCount_.fetch_add(1) + 1;
    const int32_t total = progressTotal_.load();
    // A step without a positive range has no position to show.
    if (total <= 0)
        return;
    SetProgressPos(static_cast<int32_t>(int64_t(count) * 100 / total));
}
