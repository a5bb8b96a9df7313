/*
 * Runs a command engine behind window-less message targets that all share one UI thread, and
 * records what the engine shows so a caller on another thread can read it back under mutex_. Every
 * window message and every piece of UI-thread work goes through ui_ as a packed message, and
 * Dispatch splits it again. The user actions send such messages synchronously and most then poll
 * WaitUntilSettled. The CommandFrame overrides run on the UI thread and change the recorded state,
 * which the read accessors copy out under the same lock.
 */
#include "engine/HeadlessFrame.h"

#include "display/DisplayDevice.h"
#include "display/ViewContext.h"
#include "drawing/LanguageTable.h"
#include "drawing/Preference.h"
#include "engine/CommandDialog.h"
#include "platform/HeadlessMessageTarget.h"
#include "platform/Messages.h"
#include "platform/VirtualKeys.h"

#include <chrono>
#include <thread>

namespace {

// A window's messages travel through the UI thread's one queue with the window in the top bits.
constexpr uint32_t kWindowShift = 24;
// With a shift of 24 the mask is 0x00FFFFFF: message numbers have to stay below 1 << 24, and
// window indices must fit in the top 8 bits.
constexpr uint32_t kMessageMask = (1u << kWindowShift) - 1;
constexpr uint32_t kSnapOffBit = 0x4000;

// Example: window 3 (kCommandLine) with message 0x102 packs to 0x03000102, and kInternal (15) with
// message 0 packs to 0x0F000000.
uint32_t Pack(uint32_t window, uint32_t msg)
{
    return (window << kWindowShift) | (msg & kMessageMask);
}

// The argument is the address of the std::function that RunOnUiThread was given. It is still alive
// here only because that Send returns after this call.
intptr_t RunWork(uintptr_t argument)
{
    (*reinterpret_cast<const std::function<void()>*>(argument))();
    return 0;
}

}  // namespace

// One window of the frame: a message target on the frame's UI thread.
class HeadlessFrame::Window : public MessageTarget {
public:
    // Holds no state besides its index, so any number of Window objects can share the one UI
    // target and be told apart in Dispatch.
    Window(HeadlessMessageTarget& ui, uint32_t index) : ui_(ui), index_(index) {}
    bool IsTargetThread() const override { return ui_.IsTargetThread(); }

protected:
    intptr_t DoSend(uint32_t msg, uintptr_t wParam, intptr_t lParam) override
    {
        return ui_.Send(Pack(index_, msg), wParam, lParam);
    }
    bool DoPost(uint32_t msg, uintptr_t wParam, intptr_t lParam) override
    {
        return ui_.Post(Pack(index_, msg), wParam, lParam);
    }

private:
    HeadlessMessageTarget& ui_;
    uint32_t index_;
};

HeadlessFrame::HeadlessFrame() : HeadlessFrame(Options{}) {}

HeadlessFrame::HeadlessFrame(const Options& options)
{
    // ui_ is created before the windows, because each Window keeps a reference to it, and before
    // any engine call, because every later step reaches the UI thread through it.
    ui_ = std::make_unique<HeadlessMessageTarget>(
        [this](uint32_t packed, uintptr_t wParam, intptr_t lParam) { return Dispatch(packed, wParam, lParam); });
    frameWindow_ = std::make_unique<Window>(*ui_, kFrame);
    viewWindow_ = std::make_unique<Window>(*ui_, kView);
    commandLine_ = std::make_unique<Window>(*ui_, kCommandLine);
    textWindow_ = std::make_unique<Window>(*ui_, kTextWindow);
    // The old default is kept so the destructor can restore it once this engine is gone.
    previousDefault_ = SetDefaultSessionContext(&engine_.Context());
    engine_.StartThreads();
    // options is captured by reference; that only works because RunOnUiThread returns after the
    // work has run.
    RunOnUiThread([&] {
        engine_.AttachFrame(this, frameWindow_.get(), viewWindow_.get());
        // As the main frame does once the language table is read.
        engine_.Database().ReloadSnapNames();
        if (options.registerCommands) {
            CommandCatalog catalog;
            for (CommandRegistration registration : options.commandSets)
                registration(catalog);
            engine_.RegisterCommands(catalog);
        }
        if (options.newDrawing)
            engine_.Database().New();
    });
}

HeadlessFrame::~HeadlessFrame()
{
    // The command and redraw threads are stopped before the frame is detached, so none of them can
    // post to windows that are about to go away.
    engine_.StopThreads();
    RunOnUiThread([&] { engine_.AttachFrame(nullptr, nullptr, nullptr); });
    // Destroying ui_ ends the UI thread; after this, RunOnUiThread and SendTo can no longer be
    // used.
    ui_.reset();
    SessionContext* ours = &engine_.Context();
    // The default is restored only when it still points at this engine or is unset, so a session
    // installed later by someone else is left alone. If the saved default was this engine itself,
    // nullptr is stored so the default never points at a destroyed engine.
    if (CurrentSessionContext() == ours || !CurrentSessionContext())
        SetDefaultSessionContext(previousDefault_ == ours ? nullptr : previousDefault_);
}

MessageTarget& HeadlessFrame::FrameWindow()
{
    return *frameWindow_;
}

MessageTarget& HeadlessFrame::ViewWindow()
{
    return *viewWindow_;
}

MessageTarget& HeadlessFrame::CommandLineWindow()
{
    return *commandLine_;
}

MessageTarget& HeadlessFrame::TextWindow()
{
    return *textWindow_;
}

// kInternal has no window object, so it falls to the default and gets nullptr.
MessageTarget* HeadlessFrame::Target(WindowIndex window) const
{
    switch (window) {
    case kFrame:
        return frameWindow_.get();
    case kView:
        return viewWindow_.get();
    case kCommandLine:
        return commandLine_.get();
    case kTextWindow:
        return textWindow_.get();
    default:
        return nullptr;
    }
}

intptr_t HeadlessFrame::SendTo(WindowIndex window, uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    return ui_->Send(Pack(window, msg), wParam, lParam);
}

// ---- The UI thread ----

intptr_t HeadlessFrame::Dispatch(uint32_t packed, uintptr_t wParam, intptr_t lParam)
{
    // Dispatch undoes Pack: the top 8 bits give the window and the low 24 bits give the message.
    const auto window = static_cast<WindowIndex>(packed >> kWindowShift);
    const uint32_t msg = packed & kMessageMask;
    if (window == kInternal)
        return RunWork(wParam);
    return WindowProc(window, msg, wParam, lParam);
}

intptr_t HeadlessFrame::WindowProc(WindowIndex window, uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    // Key state is recorded before the filter runs, so IsKeyDown stays correct even for keys the
    // engine's filter consumes.
    if (msg == WM_KEYDOWN || msg == WM_KEYUP) {
        std::lock_guard lock(mutex_);
        if (msg == WM_KEYDOWN)
            keysDown_.insert(static_cast<int32_t>(wParam));
        else
            keysDown_.erase(static_cast<int32_t>(wParam));
    }
    // The frame and the view offer every message to the filter; the input line offers only WM_CHAR
    // and WM_KEYDOWN, and the text window only WM_CHAR.
    const bool filtered = window == kFrame || window == kView ||
                          (window == kCommandLine && (msg == WM_CHAR || msg == WM_KEYDOWN)) ||
                          (window == kTextWindow && msg == WM_CHAR);
    if (filtered) {
        intptr_t result = 0;
        if (engine_.Input().FilterMessage(Target(window), msg, wParam, lParam, result)) {
            // A command's end reaches the view through the filter. This is the point where a close
            // request deferred by WM_CLOSE is carried out.
            if (msg == WM_CAD_COMMAND_DONE && window == kView)
                CloseAfterCommand();
            return result;
        }
    }
    if (window == kFrame)
        return FrameProc(msg, wParam, lParam);
    if (window == kView && msg == WM_PAINT) {
        // The redraw thread's background-ready paint marks the view's background complete before
        // the paint is counted.
        if (wParam == RedrawThread::kBackgroundReady)
            engine_.Database().View().SetBackgroundComplete(true);
        std::lock_guard lock(mutex_);
        ++paintCount_;
    }
    return 0;
}

intptr_t HeadlessFrame::FrameProc(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    {
        std::lock_guard lock(mutex_);
        // Counts only the messages that reach FrameProc, that is, those the filter did not
        // consume.
        ++frameMessages_[msg];
    }
    switch (msg) {
    case WM_CAD_STATUS_TEXT: {
        std::lock_guard lock(mutex_);
        // A null lParam stores an empty text for the pane instead of reading through the pointer.
        statusTexts_[static_cast<int32_t>(wParam)] = lParam ? reinterpret_cast<const char*>(lParam) : "";
        return 0;
    }
    case WM_CAD_PROGRESS_BEGIN: {
        std::lock_guard lock(mutex_);
        progressShown_ = true;
        progressCaption_ = lParam ? reinterpret_cast<const char*>(lParam) : "";
        // Every new progress run starts with an empty position list, so ProgressPositions reports
        // only the current run.
        progressPositions_.clear();
        return 0;
    }
    case WM_CAD_PROGRESS_POS: {
        std::lock_guard lock(mutex_);
        progressPositions_.push_back(static_cast<int32_t>(lParam));
        return 0;
    }
    case WM_CAD_PROGRESS_END: {
        std::lock_guard lock(mutex_);
        progressShown_ = false;
        return 0;
    }
    case WM_CAD_REFRESH_DISPLAY: {
        std::lock_guard lock(mutex_);
        ++refreshCount_;
        return 0;
    }
    case WM_CAD_TOGGLE_CTRL_BAR: {
        std::lock_guard lock(mutex_);
        controlBarShown_ = !controlBarShown_;
        return 0;
    }
    case WM_CAD_DO_MODAL: {
        auto* dialog = reinterpret_cast<CommandDialog*>(lParam);
        if (!dialog)
            return 0;
        std::function<int32_t(CommandDialog&)> handler;
        {
            std::lock_guard lock(mutex_);
            // The handler is copied under the lock and called outside it. Because std::mutex is
            // not recursive, a handler that calls the frame's locking methods would otherwise
            // deadlock.
            handler = modalHandler_;
        }
        // With no handler installed, the dialog's own DoModal runs; either way the view gets the
        // focus afterwards.
        const int32_t result = handler ? handler(*dialog) : dialog->DoModal();
        FocusView();
        return result;
    }
    case WM_CAD_CALL_ON_UI: {
        auto function = reinterpret_cast<UiFunction>(lParam);
        return function ? function(wParam) : 0;
    }
    case WM_CAD_TOGGLE_MODE:
        OnToggleMode(wParam);
        return 0;
    case WM_CAD_NOTIFY_OBSERVERS:
        engine_.CallObservers(wParam, lParam);
        return 0;
    case WM_CLOSE:
        // A quit command's own close request cannot go through while that command runs. The flag
        // makes CloseAfterCommand finish it when WM_CAD_COMMAND_DONE arrives.
        if (wParam == CLOSE_SAVE_ASKED && engine_.IsCommandRunning()) {
            // The quit command itself asks to close: go on once it has ended.
            closeAfterCommand_ = true;
            return 0;
        }
        return OnClose();
    default:
        return 0;
    }
}

void HeadlessFrame::OnToggleMode(uintptr_t mode)
{
    Preference& preference = GetPreference();
    // Mode 2 flips Ortho, mode 3 flips the snap-off bit, mode 4 flips entity highlighting, and any
    // other value does nothing.
    if (mode == 2) {
        preference.Ortho = !preference.Ortho;
    } else if (mode == 3) {
        // Example: with OSnapMode 0x4001 some snap mode besides the off bit is set, so XOR turns
        // it into 0x0001. With OSnapMode 0x4000 nothing else is set, and the dialog counter goes
        // up instead.
        if (preference.OSnapMode & ~kSnapOffBit) {
            preference.OSnapMode ^= kSnapOffBit;
        } else {
            // No snap mode chosen: the object-snap dialog opens instead.
            std::lock_guard lock(mutex_);
            ++snapDialogsOpened_;
        }
    } else if (mode == 4) {
        preference.HighltEntity = !preference.HighltEntity;
        // Turning highlighting off also clears the hot item and the snap tooltip, then refreshes
        // the view so no stale highlight remains.
        if (!preference.HighltEntity) {
            ViewContext& view = engine_.Database().View();
            if (DisplayDevice* device = view.Device())
                device->SetHotItem(ObjectHandle());
            view.Snap().SetTooltipText("");
            engine_.RefreshView(false);
        }
    }
}

intptr_t HeadlessFrame::OnClose()
{
    if (engine_.IsCommandRunning()) {
        // While a command runs, closing is refused with a message box, whose text comes from the
        // language table with a built-in fallback, and 0 is returned.
        ShowMessageBox(GetLangString("HasCommandRunning", "还有命令没有执行完毕，请先终止该命令再退出！", true), MB_OK,
                       0);
        return 0;
    }
    // Returns 1 only when the engine's Shutdown succeeds; that value is what Close turns into
    // true.
    return engine_.Shutdown() ? 1 : 0;
}

void HeadlessFrame::CloseAfterCommand()
{
    if (!closeAfterCommand_ || engine_.IsCommandRunning())
        return;
    // The flag is cleared before OnClose, so a later WM_CAD_COMMAND_DONE does not try to close a
    // second time.
    closeAfterCommand_ = false;
    if (OnClose() != 0) {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
}

bool HeadlessFrame::IsClosed() const
{
    std::lock_guard lock(mutex_);
    return closed_;
}

bool HeadlessFrame::IsSettledOnUi() const
{
    // The engine accessors used here are not const, hence the const_cast; the method only reads.
    CommandEngine& engine = const_cast<CommandEngine&>(engine_);
    CommandThread& thread = engine.GetCommandThread();
    const CommandInput& input = engine.Input();
    // A busy command thread counts as settled only while it waits on a request nothing has
    // answered yet.
    if (thread.IsBusy())
        return input.IsRequestActive() && !input.IsRequestAnswered();
    // Otherwise the thread must be idle and no other message may be queued.
    return thread.IsIdle() && ui_->Queue().Size() == 0;
}

// ---- The user's actions ----

void HeadlessFrame::RunOnUiThread(const std::function<void()>& work)
{
    ui_->Send(Pack(kInternal, 0), reinterpret_cast<uintptr_t>(&work), 0);
}

bool HeadlessFrame::WaitUntilSettled(int timeoutMs)
{
    // Polls with one UI-thread round trip per try and a 1 ms sleep in between. The deadline is
    // checked after each try, so even a zero time-out checks once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        bool settled = false;
        RunOnUiThread([&] { settled = IsSettledOnUi(); });
        if (settled)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void HeadlessFrame::Type(std::string_view text)
{
    for (const char c : text) {
        // Each byte is widened through uint8_t, so UTF-8 bytes are not sign-extended: the byte
        // 0xE4 arrives as 228, not -28.
        SendTo(kCommandLine, WM_CHAR, static_cast<uint8_t>(c), 0);
        // A blank can end the input like Enter does, which may start or advance a command, so the
        // engine is given time to settle before the next byte.
        if (c == ' ')
            WaitUntilSettled();
    }
}

void HeadlessFrame::TypeLine(std::string_view text)
{
    Type(text);
    PressKey(VK_RETURN);
}

void HeadlessFrame::PressKey(int32_t virtualKey)
{
    // Mirrors a real key press: the key-down and the character go to the input line, while the
    // key-up goes to the frame.
    SendTo(kCommandLine, WM_KEYDOWN, static_cast<uintptr_t>(virtualKey), 0);
    // Only Enter, Esc and Backspace produce a character here (13, 27 and 8); other keys send just
    // the down and up messages.
    if (virtualKey == VK_RETURN)
        SendTo(kCommandLine, WM_CHAR, 13, 0);
    else if (virtualKey == VK_ESCAPE)
        SendTo(kCommandLine, WM_CHAR, 27, 0);
    else if (virtualKey == VK_BACK)
        SendTo(kCommandLine, WM_CHAR, 8, 0);
    SendTo(kFrame, WM_KEYUP, static_cast<uintptr_t>(virtualKey), 0);
    if (virtualKey == VK_RETURN || virtualKey == VK_ESCAPE)
        WaitUntilSettled();
}

void HeadlessFrame::HoldKey(int32_t virtualKey, bool down)
{
    // The frame passes the message through WindowProc, which updates keysDown_ for IsKeyDown.
    SendTo(kFrame, down ? WM_KEYDOWN : WM_KEYUP, static_cast<uintptr_t>(virtualKey), 0);
}

CommandResult HeadlessFrame::RunMacro(const std::string& text, bool echo)
{
    // The result starts as CMD_OK and keeps that value only if the UI-thread work never assigns
    // it.
    CommandResult result = CMD_OK;
    RunOnUiThread([&] { result = engine_.RunMacro(text, echo); });
    WaitUntilSettled();
    return result;
}

CommandResult HeadlessFrame::RunCommandWithArgument(const std::string& name, const std::string& argument)
{
    CommandResult result = CMD_OK;
    RunOnUiThread([&] { result = engine_.RunCommandWithArgument(name, argument); });
    WaitUntilSettled();
    return result;
}

void HeadlessFrame::ChooseCommand(int32_t commandId)
{
    SendTo(kView, WM_COMMAND, static_cast<uintptr_t>(commandId), 0);
    WaitUntilSettled();
}

void HeadlessFrame::PickPoint(const Point2d& point, int32_t keyFlags)
{
    // Answers the pending point request directly on the UI thread and skips the view's mouse
    // handling, so no snapping is applied here.
    RunOnUiThread([&] { engine_.Input().AnswerPoint(keyFlags, point); });
    WaitUntilSettled();
}

void HeadlessFrame::MouseMove(int32_t x, int32_t y, uintptr_t keys)
{
    {
        // The cursor is stored before sending, so GetCursorInView returns the new position while
        // the engine handles the move.
        std::lock_guard lock(mutex_);
        cursorX_ = x;
        cursorY_ = y;
    }
    SendTo(kView, WM_MOUSEMOVE, keys, MakeMousePosition(x, y));
    WaitUntilSettled();
}

void HeadlessFrame::LeftClick(int32_t x, int32_t y, uintptr_t keys)
{
    {
        std::lock_guard lock(mutex_);
        cursorX_ = x;
        cursorY_ = y;
    }
    // The down message carries MK_LBUTTON and the up message does not, matching what the button
    // state is at each moment.
    SendTo(kView, WM_LBUTTONDOWN, keys | MK_LBUTTON, MakeMousePosition(x, y));
    SendTo(kView, WM_LBUTTONUP, keys, MakeMousePosition(x, y));
    WaitUntilSettled();
}

void HeadlessFrame::RightClick(int32_t x, int32_t y, uintptr_t keys)
{
    SendTo(kView, WM_RBUTTONDOWN, keys | MK_RBUTTON, MakeMousePosition(x, y));
    WaitUntilSettled();
}

void HeadlessFrame::MiddleDown(int32_t x, int32_t y)
{
    // Does not wait, so the engine can be observed while the button is still down; MiddleUp waits.
    SendTo(kView, WM_MBUTTONDOWN, MK_MBUTTON, MakeMousePosition(x, y));
}

void HeadlessFrame::MiddleUp(int32_t x, int32_t y)
{
    SendTo(kView, WM_MBUTTONUP, 0, MakeMousePosition(x, y));
    WaitUntilSettled();
}

void HeadlessFrame::MiddleDoubleClick(int32_t x, int32_t y)
{
    SendTo(kView, WM_MBUTTONDBLCLK, MK_MBUTTON, MakeMousePosition(x, y));
    WaitUntilSettled();
}

void HeadlessFrame::Wheel(int32_t x, int32_t y, int32_t delta, uintptr_t keys)
{
    // The view's client area stands at the screen's origin here.
    SendTo(kView, WM_MOUSEWHEEL, MakeWheelParam(delta * WHEEL_DELTA, keys), MakeMousePosition(x, y));
    WaitUntilSettled();
}

void HeadlessFrame::FireTimer(int32_t id)
{
    SendTo(kFrame, WM_TIMER, static_cast<uintptr_t>(id), 0);
    WaitUntilSettled();
}

int32_t HeadlessFrame::SnapMenusShown() const
{
    std::lock_guard lock(mutex_);
    return snapMenusShown_;
}

bool HeadlessFrame::IsMouseCaptured() const
{
    std::lock_guard lock(mutex_);
    return mouseCaptured_;
}

bool HeadlessFrame::GetCursorInView(int32_t& x, int32_t& y) const
{
    std::lock_guard lock(mutex_);
    // The coordinates start at -1, so false means no MouseMove or LeftClick has set the cursor
    // yet.
    if (cursorX_ < 0)
        return false;
    x = cursorX_;
    y = cursorY_;
    return true;
}

void HeadlessFrame::CaptureMouse(bool capture)
{
    std::lock_guard lock(mutex_);
    mouseCaptured_ = capture;
}

void HeadlessFrame::ShowSnapMenu(int32_t, int32_t)
{
    std::lock_guard lock(mutex_);
    ++snapMenusShown_;
}

bool HeadlessFrame::Close()
{
    // Returns false both when the close is refused and when it is deferred until a quit command
    // ends.
    return SendTo(kFrame, WM_CLOSE) != 0;
}

// ---- What the user sees ----

std::string HeadlessFrame::Prompt() const
{
    std::lock_guard lock(mutex_);
    return prompt_;
}

std::string HeadlessFrame::TypedText() const
{
    std::lock_guard lock(mutex_);
    return typed_;
}

bool HeadlessFrame::IsCommandActive() const
{
    std::lock_guard lock(mutex_);
    return active_;
}

std::vector<std::string> HeadlessFrame::History() const
{
    std::lock_guard lock(mutex_);
    return history_;
}

std::vector<std::string> HeadlessFrame::HistorySince(size_t first) const
{
    std::lock_guard lock(mutex_);
    // Example: with 5 lines, first = 3 returns the lines at indices 3 and 4, while first = 5 or
    // more returns an empty list.
    if (first >= history_.size())
        return {};
    return std::vector<std::string>(history_.begin() + static_cast<std::ptrdiff_t>(first), history_.end());
}

size_t HeadlessFrame::HistorySize() const
{
    std::lock_guard lock(mutex_);
    return history_.size();
}

bool HeadlessFrame::IsProgressShown() const
{
    std::lock_guard lock(mutex_);
    return progressShown_;
}

std::string HeadlessFrame::ProgressCaption() const
{
    std::lock_guard lock(mutex_);
    return progressCaption_;
}

std::vector<int32_t> HeadlessFrame::ProgressPositions() const
{
    std::lock_guard lock(mutex_);
    return progressPositions_;
}

std::string HeadlessFrame::StatusText(int32_t pane) const
{
    std::lock_guard lock(mutex_);
    const auto it = statusTexts_.find(pane);
    return it == statusTexts_.end() ? std::string() : it->second;
}

int32_t HeadlessFrame::RefreshCount() const
{
    std::lock_guard lock(mutex_);
    return refreshCount_;
}

int32_t HeadlessFrame::PaintCount() const
{
    std::lock_guard lock(mutex_);
    return paintCount_;
}

std::vector<std::string> HeadlessFrame::MessageBoxes() const
{
    std::lock_guard lock(mutex_);
    return messageBoxes_;
}

int32_t HeadlessFrame::BeepCount() const
{
    std::lock_guard lock(mutex_);
    return beepCount_;
}

std::vector<std::string> HeadlessFrame::OpenedDocuments() const
{
    std::lock_guard lock(mutex_);
    return openedDocuments_;
}

bool HeadlessFrame::IsTextWindowShown() const
{
    std::lock_guard lock(mutex_);
    return textWindowShown_;
}

bool HeadlessFrame::IsCrosshairShown() const
{
    std::lock_guard lock(mutex_);
    return crosshairShown_;
}

int32_t HeadlessFrame::KeywordMenusShown() const
{
    std::lock_guard lock(mutex_);
    return keywordMenusShown_;
}

KeywordMenu HeadlessFrame::LastKeywordMenu() const
{
    std::lock_guard lock(mutex_);
    return lastKeywordMenu_;
}

int32_t HeadlessFrame::SnapDialogsOpened() const
{
    std::lock_guard lock(mutex_);
    return snapDialogsOpened_;
}

bool HeadlessFrame::IsControlBarShown() const
{
    std::lock_guard lock(mutex_);
    return controlBarShown_;
}

int32_t HeadlessFrame::FrameMessageCount(uint32_t msg) const
{
    std::lock_guard lock(mutex_);
    const auto found = frameMessages_.find(msg);
    return found == frameMessages_.end() ? 0 : found->second;
}

std::set<int32_t> HeadlessFrame::ArmedTimers() const
{
    std::lock_guard lock(mutex_);
    return timers_;
}

void HeadlessFrame::SetClipboardText(const std::string& text)
{
    std::lock_guard lock(mutex_);
    clipboard_ = text;
    hasClipboardText_ = true;
}

void HeadlessFrame::SetMessageBoxAnswer(int32_t button)
{
    std::lock_guard lock(mutex_);
    messageBoxAnswer_ = button;
}

void HeadlessFrame::SetDocumentsOpen(bool open)
{
    std::lock_guard lock(mutex_);
    documentsOpen_ = open;
}

void HeadlessFrame::SetModalHandler(std::function<int32_t(CommandDialog&)> handler)
{
    std::lock_guard lock(mutex_);
    modalHandler_ = std::move(handler);
}

// ---- The command box and the text window ----

void HeadlessFrame::EchoLine(const std::string& line)
{
    // Does not lock; every caller must already hold mutex_.
    history_.push_back(line);
}

void HeadlessFrame::SetPrompt(const std::string& text)
{
    std::lock_guard lock(mutex_);
    prompt_ = text;
}

void HeadlessFrame::PrintMessage(const std::string& text)
{
    std::lock_guard lock(mutex_);
    // A partly typed line is echoed before the message, but typed_ is kept so the user can go on
    // typing.
    if (!typed_.empty())
        EchoLine(prompt_ + typed_);
    EchoLine(text);
}

void HeadlessFrame::FlushLine()
{
    std::lock_guard lock(mutex_);
    // An empty prompt with nothing typed leaves no blank line in the history.
    if (!prompt_.empty() || !typed_.empty())
        EchoLine(prompt_ + typed_);
    prompt_.clear();
    typed_.clear();
}

void HeadlessFrame::SubmitText(std::string& text)
{
    std::lock_guard lock(mutex_);
    // The passed text is appended to what was typed and the whole line is handed back. Example:
    // typed "10" and text ",20" give back "10,20", echoed after the prompt.
    typed_ += text;
    text = typed_;
    EchoLine(prompt_ + typed_);
    typed_.clear();
}

void HeadlessFrame::SetActive(bool active)
{
    std::lock_guard lock(mutex_);
    active_ = active;
    // Ending a command clears the prompt but keeps any typed text.
    if (!active)
        prompt_.clear();
}

bool HeadlessFrame::PutCommandChar(int32_t c, std::string& text, bool blankIsLiteral)
{
    std::lock_guard lock(mutex_);
    // Returns true while the line is still being edited, and false when Enter, an acting blank or
    // Esc has finished it.
    if (c == 8) {
        // Backspace takes the whole last character, all bytes of it.
        while (!typed_.empty() && (static_cast<uint8_t>(typed_.back()) & 0xC0) == 0x80)
            typed_.pop_back();
        if (!typed_.empty())
            typed_.pop_back();
        return true;
    }
    // Enter (13 or 10), or a blank that is not literal, hands the line to the caller, echoes it
    // and clears both the line and the prompt.
    if (c == 13 || c == 10 || (c == ' ' && !blankIsLiteral)) {
        text = typed_;
        EchoLine(prompt_ + typed_);
        typed_.clear();
        prompt_.clear();
        return false;
    }
    if (c == 27) {
        std::string line = prompt_ + typed_;
        // The echoed line gets " *Cancel*" only when text was typed or a command is active; the
        // caller then receives an empty text.
        if (!typed_.empty() || active_)
            line += " *Cancel*";
        EchoLine(line);
        typed_.clear();
        prompt_.clear();
        text.clear();
        return false;
    }
    // Any other value is stored as a single byte, so c is cut to its low eight bits.
    typed_ += static_cast<char>(c);
    return true;
}

bool HeadlessFrame::IsCommandLineEmpty() const
{
    std::lock_guard lock(mutex_);
    return typed_.empty();
}

void HeadlessFrame::ToggleTextWindow()
{
    std::lock_guard lock(mutex_);
    textWindowShown_ = !textWindowShown_;
}

void HeadlessFrame::ShowCommandCaret(bool show)
{
    std::lock_guard lock(mutex_);
    caretShown_ = show;
}

// ---- Windows ----

void HeadlessFrame::InvalidateView()
{
    std::lock_guard lock(mutex_);
    ++invalidateCount_;
}

void HeadlessFrame::FocusFrame()
{
    std::lock_guard lock(mutex_);
    focus_ = kFrame;
}

void HeadlessFrame::FocusView()
{
    std::lock_guard lock(mutex_);
    focus_ = kView;
}

void HeadlessFrame::SetViewCrosshair(bool on)
{
    std::lock_guard lock(mutex_);
    crosshairShown_ = on;
}

void HeadlessFrame::FocusDynamicInput()
{
    std::lock_guard lock(mutex_);
    // kInternal is reused as the focus value that means the dynamic input box, since it is not one
    // of the four windows.
    focus_ = kInternal;
}

void HeadlessFrame::ShowKeywordMenu(const KeywordMenu& menu)
{
    std::lock_guard lock(mutex_);
    ++keywordMenusShown_;
    lastKeywordMenu_ = menu;
}

int32_t HeadlessFrame::ShowMessageBox(const std::string& text, uint32_t, uint32_t)
{
    std::lock_guard lock(mutex_);
    messageBoxes_.push_back(text);
    // Records the text and returns the answer set by SetMessageBoxAnswer, which starts as IDOK;
    // the type and help id are not used.
    return messageBoxAnswer_;
}

void HeadlessFrame::Beep()
{
    std::lock_guard lock(mutex_);
    ++beepCount_;
}

bool HeadlessFrame::OpenDocument(const std::string& path)
{
    std::lock_guard lock(mutex_);
    // With opening turned off, the path is not recorded and false is returned.
    if (!documentsOpen_)
        return false;
    openedDocuments_.push_back(path);
    return true;
}

bool HeadlessFrame::GetClipboardText(std::string& text)
{
    std::lock_guard lock(mutex_);
    if (!hasClipboardText_)
        return false;
    text = clipboard_;
    return true;
}

bool HeadlessFrame::IsKeyDown(int32_t virtualKey) const
{
    std::lock_guard lock(mutex_);
    return keysDown_.count(virtualKey) != 0;
}

int32_t HeadlessFrame::SetTimer(int32_t id, int32_t)
{
    std::lock_guard lock(mutex_);
    // The interval is not used: a timer only fires when FireTimer sends WM_TIMER, and arming the
    // same id twice leaves a single entry.
    timers_.insert(id);
    return id;
}

void HeadlessFrame::KillTimer(int32_t id)
{
    std::lock_guard lock(mutex_);
    timers_.erase(id);
}
