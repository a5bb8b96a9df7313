// A main frame without windows: it embeds a command engine and answers the engine's frame messages
// on a UI thread of its own, so that tools and tests can type command lines and read what the user
// would see (the prompt, the typed text, the command history, the progress bar, message boxes) while
// the engine's command and redraw threads run exactly as in the program.
//
// Its windows are message targets on that one UI thread: the frame, the drawing view, the command
// box's input line and the text window. As in the program, the frame and the view pass every message
// to the engine's message filter first; the input line passes WM_CHAR and WM_KEYDOWN, the text window
// WM_CHAR. What the filter leaves is handled as the main frame handles it: status texts, progress,
// display refresh, modal dialogs (run through a replaceable handler), calls on the UI thread, the
// drawing-aid toggles, observer notifications and the close request.
//
// The user's actions (Type, PressKey, RunMacro, ...) are called from another thread (the test's); each
// is delivered synchronously to the UI thread, and the submitting keys wait until the engine has
// settled: no command runs, or the running command waits for input that nothing answered yet.
#pragma once

#include "engine/CommandCatalog.h"
#include "engine/CommandEngine.h"
#include "engine/CommandFrame.h"
#include "engine/KeywordMenu.h"

#include <cstdint>
#include <functional>
#include <map>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class HeadlessMessageTarget;
class MessageTarget;

class HeadlessFrame : public CommandFrame {
public:
    struct Options {
        bool registerCommands = true;  // the built-in command table
        // The folders' registration functions that offer the handlers (none: every name unhandled).
        std::vector<CommandRegistration> commandSets;
        bool newDrawing = true;        // a new drawing, as the program starts with
    };

    // Sets itself up as the program's main frame does: makes its engine the process's default session,
    // starts the engine's threads and wires its windows in.
    HeadlessFrame();
    explicit HeadlessFrame(const Options& options);
    // Ends the engine's threads (a command still waiting for input is cancelled), then its UI thread.
    ~HeadlessFrame() override;
    HeadlessFrame(const HeadlessFrame&) = delete;
    HeadlessFrame& operator=(const HeadlessFrame&) = delete;

    CommandEngine& Engine() { return engine_; }
    DrawingDatabase& Database() { return engine_.Database(); }
    MessageTarget& FrameWindow();
    MessageTarget& ViewWindow();
    MessageTarget& CommandLineWindow();
    MessageTarget& TextWindow();

    // ---- What the user does (not on the UI thread) ----
    // Types the bytes into the command box's input line; waits for the engine after every blank.
    void Type(std::string_view text);
    // Types the text and presses Enter.
    void TypeLine(std::string_view text);
    // Presses and releases a key: WM_KEYDOWN to the input line, its character for Enter, Esc and
    // Backspace, WM_KEYUP to the frame; waits for the engine after Enter and Esc.
    void PressKey(int32_t virtualKey);
    // Holds a modifier down (or lets it go): WM_KEYDOWN or WM_KEYUP to the frame.
    void HoldKey(int32_t virtualKey, bool down);
    // Runs a command text as a menu does, and waits for the engine.
    CommandResult RunMacro(const std::string& text, bool echo = true);
    // Runs a command with one literal argument, as the recent-file list does, and waits.
    CommandResult RunCommandWithArgument(const std::string& name, const std::string& argument);
    // A menu, toolbar or keyword-popup command id, as WM_COMMAND from the view; waits.
    void ChooseCommand(int32_t commandId);
    // A point picked in the view, after snapping (the engine's AnswerPoint); waits.
    void PickPoint(const Point2d& point, int32_t keyFlags = 0);
    // ---- The mouse over the view (client pixels, y down), delivered as the view's messages ----
    void MouseMove(int32_t x, int32_t y, uintptr_t keys = 0);
    // Press and release of the left button; waits for the engine.
    void LeftClick(int32_t x, int32_t y, uintptr_t keys = 0);
    void RightClick(int32_t x, int32_t y, uintptr_t keys = 0);
    void MiddleDown(int32_t x, int32_t y);
    void MiddleUp(int32_t x, int32_t y);
    void MiddleDoubleClick(int32_t x, int32_t y);
    // One wheel turn at the pixel (delta in WHEEL_DELTA units, positive away from the user).
    void Wheel(int32_t x, int32_t y, int32_t delta, uintptr_t keys = 0);
    // The frame's timer expires (WM_TIMER to the frame), as the program's timer would; waits.
    void FireTimer(int32_t id);
    int32_t SnapMenusShown() const;
    bool IsMouseCaptured() const;

    // Asks the frame to close (WM_CLOSE): false while a command runs (the frame says so in a message
    // box); true when the engine's threads ended.
    bool Close();
    // Waits until no command runs and the UI thread has nothing left to do, or the running command
    // waits for an answer nothing gave yet; false after the time-out.
    bool WaitUntilSettled(int timeoutMs = 10000);
    // Runs the work on the UI thread and returns when it is done.
    void RunOnUiThread(const std::function<void()>& work);

    // ---- What the user sees ----
    std::string Prompt() const;
    std::string TypedText() const;
    bool IsCommandActive() const;
    // Every line of the command history, oldest first.
    std::vector<std::string> History() const;
    std::vector<std::string> HistorySince(size_t first) const;
    size_t HistorySize() const;
    bool IsProgressShown() const;
    std::string ProgressCaption() const;
    std::vector<int32_t> ProgressPositions() const;
    std::string StatusText(int32_t pane) const;
    int32_t RefreshCount() const;
    int32_t PaintCount() const;
    std::vector<std::string> MessageBoxes() const;
    int32_t BeepCount() const;
    std::vector<std::string> OpenedDocuments() const;
    bool IsTextWindowShown() const;
    bool IsCrosshairShown() const;
    int32_t KeywordMenusShown() const;
    KeywordMenu LastKeywordMenu() const;
    int32_t SnapDialogsOpened() const;
    // Whether the bar with the Property and Layers tabs is shown (WM_CAD_TOGGLE_CTRL_BAR flips it).
    bool IsControlBarShown() const;
    // How many times the frame window received the message (sent or posted).
    int32_t FrameMessageCount(uint32_t msg) const;
    std::set<int32_t> ArmedTimers() const;
    // True once a quit command's close request (WM_CLOSE with CLOSE_SAVE_ASKED) ended the engine.
    bool IsClosed() const;

    // ---- Answers the user would give ----
    void SetClipboardText(const std::string& text);
    void SetMessageBoxAnswer(int32_t button);
    // Whether the desktop has a program that opens documents (false: a desktop without a browser).
    void SetDocumentsOpen(bool open);
    // Runs instead of a dialog's own DoModal (UI thread); its result is the dialog's.
    void SetModalHandler(std::function<int32_t(CommandDialog&)> handler);

    // ---- CommandFrame (UI thread) ----
    void SetPrompt(const std::string& text) override;
    void PrintMessage(const std::string& text) override;
    void FlushLine() override;
    void SubmitText(std::string& text) override;
    void SetActive(bool active) override;
    bool PutCommandChar(int32_t c, std::string& text, bool blankIsLiteral) override;
    bool IsCommandLineEmpty() const override;
    void ToggleTextWindow() override;
    void ShowCommandCaret(bool show) override;
    void InvalidateView() override;
    void FocusFrame() override;
    void FocusView() override;
    void SetViewCrosshair(bool on) override;
    void FocusDynamicInput() override;
    void ShowKeywordMenu(const KeywordMenu& menu) override;
    int32_t ShowMessageBox(const std::string& text, uint32_t type, uint32_t helpId) override;
    void Beep() override;
    bool OpenDocument(const std::string& path) override;
    bool GetClipboardText(std::string& text) override;
    bool IsKeyDown(int32_t virtualKey) const override;
    bool GetCursorInView(int32_t& x, int32_t& y) const override;
    void CaptureMouse(bool capture) override;
    void ShowSnapMenu(int32_t x, int32_t y) override;
    int32_t SetTimer(int32_t id, int32_t milliseconds) override;
    void KillTimer(int32_t id) override;

private:
    class Window;
    enum WindowIndex : uint32_t { kFrame = 1, kView = 2, kCommandLine = 3, kTextWindow = 4, kInternal = 15 };

    intptr_t Dispatch(uint32_t packed, uintptr_t wParam, intptr_t lParam);
    intptr_t WindowProc(WindowIndex window, uint32_t msg, uintptr_t wParam, intptr_t lParam);
    intptr_t FrameProc(uint32_t msg, uintptr_t wParam, intptr_t lParam);
    intptr_t OnClose();
    // After WM_CAD_COMMAND_DONE: the close that a quit command asked for.
    void CloseAfterCommand();
    void OnToggleMode(uintptr_t mode);
    bool IsSettledOnUi() const;
    MessageTarget* Target(WindowIndex window) const;
    intptr_t SendTo(WindowIndex window, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);
    void EchoLine(const std::string& line);

    // Declared first: the engine outlives the UI thread that calls it.
    CommandEngine engine_;
    SessionContext* previousDefault_ = nullptr;

    mutable std::mutex mutex_;  // the state below: written on the UI thread, read by the user's thread
    std::string prompt_;
    std::string typed_;
    bool active_ = false;
    std::vector<std::string> history_;
    bool progressShown_ = false;
    std::string progressCaption_;
    std::vector<int32_t> progressPositions_;
    std::map<int32_t, std::string> statusTexts_;
    int32_t refreshCount_ = 0;
    int32_t paintCount_ = 0;
    int32_t invalidateCount_ = 0;
    std::vector<std::string> messageBoxes_;
    int32_t messageBoxAnswer_ = IDOK;
    int32_t beepCount_ = 0;
    std::vector<std::string> openedDocuments_;
    bool documentsOpen_ = true;
    std::string clipboard_;
    bool hasClipboardText_ = false;
    bool textWindowShown_ = false;
    bool controlBarShown_ = true;
    bool caretShown_ = true;
    bool crosshairShown_ = true;
    WindowIndex focus_ = kFrame;
    int32_t keywordMenusShown_ = 0;
    KeywordMenu lastKeywordMenu_;
    int32_t snapDialogsOpened_ = 0;
    std::set<int32_t> timers_;
    std::map<uint32_t, int32_t> frameMessages_;
    std::set<int32_t> keysDown_;
    int32_t cursorX_ = -1, cursorY_ = -1;
    bool mouseCaptured_ = false;
    int32_t snapMenusShown_ = 0;
    std::function<int32_t(CommandDialog&)> modalHandler_;
    bool closeAfterCommand_ = false;  // UI thread
    bool closed_ = false;

    std::unique_ptr<HeadlessMessageTarget> ui_;
    std::unique_ptr<Window> frameWindow_;
    std::unique_ptr<Window> viewWindow_;
    std::unique_ptr<Window> commandLine_;
    std::unique_ptr<Window> textWindow_;
};
