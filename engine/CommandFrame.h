// The main frame as the command engine sees it: the command box and the text window, the drawing
// view's window state, message boxes, the clipboard and the frame's timers.
//
// The Qt main frame implements it for the program, HeadlessFrame for tests and tools without windows.
// Every operation runs on the UI thread (the thread of the frame's message target) except SetTimer and
// KillTimer, which any thread may call. The engine reaches these operations from other threads only
// through messages sent to the frame window (WM_CAD_CALL_ON_UI), never directly.
//
// The drawing view's window gets WM_PAINT from the redraw thread; with wParam
// RedrawThread::kBackgroundReady it first sets the view's repaint mark (a new background is ready).
#pragma once

#include <cstdint>
#include <string>

struct KeywordMenu;

class CommandFrame {
public:
    virtual ~CommandFrame() = default;

    // ---- Command box and text window: both show the same prompt, typed text and history ----
    // Replaces the prompt shown before the typed text.
    virtual void SetPrompt(const std::string& text) = 0;
    // Adds a line to the history; a typed text is echoed with its prompt in front of it first.
    virtual void PrintMessage(const std::string& text) = 0;
    // Echoes prompt and typed text into the history and clears both.
    virtual void FlushLine() = 0;
    // Appends the text to the typed line, returns the whole line in the same string, echoes it with
    // the prompt into the history and clears the typed text.
    virtual void SubmitText(std::string& text) = 0;
    // The command-active mark: with it an Esc echoes " *Cancel*"; clearing it empties the prompt.
    virtual void SetActive(bool active) = 0;
    // One typed character (Backspace edits). True while typing goes on. Enter, line feed, and a blank
    // that is not literal echo prompt and line, clear both and return false with the line; Esc echoes
    // the line (with " *Cancel*" when text was typed or a command is active), clears both and returns
    // false with an empty text.
    virtual bool PutCommandChar(int32_t c, std::string& text, bool blankIsLiteral) = 0;
    virtual bool IsCommandLineEmpty() const = 0;
    // Shows the text window when the frame is active, else hides it.
    virtual void ToggleTextWindow() = 0;
    virtual void ShowCommandCaret(bool show) = 0;

    // ---- Windows ----
    // Repaints the drawing view and its children without erasing.
    virtual void InvalidateView() = 0;
    virtual void FocusFrame() = 0;
    virtual void FocusView() = 0;
    // The view's crosshair flag: while set the view hides the system cursor and draws its own.
    virtual void SetViewCrosshair(bool on) = 0;
    virtual void FocusDynamicInput() = 0;
    // Tracks the keyword popup next to the cursor's prompt hint; a chosen item comes back to the
    // message filter as WM_COMMAND from the view.
    virtual void ShowKeywordMenu(const KeywordMenu& menu) = 0;
    // A message box; the id of the pressed button.
    virtual int32_t ShowMessageBox(const std::string& text, uint32_t type, uint32_t helpId) = 0;
    virtual void Beep() = 0;
    // Opens a document with the desktop's "open" action; false when that failed.
    virtual bool OpenDocument(const std::string& path) = 0;
    virtual bool GetClipboardText(std::string& text) = 0;
    // The key is held down (Ctrl, Shift).
    virtual bool IsKeyDown(int32_t virtualKey) const = 0;
    // A mouse message for the view waits in the UI thread's queue.
    virtual bool IsMouseInputPending() const { return false; }
    // Screen pixel to view client pixel (the wheel's position comes in screen pixels).
    virtual void ScreenToView(int32_t& x, int32_t& y) const { (void)x, (void)y; }
    // Where the system cursor is, in view client pixels; false when unknown.
    virtual bool GetCursorInView(int32_t& x, int32_t& y) const { (void)x, (void)y; return false; }
    // The object-snap menu at the view pixel (a right click during a point request); its items
    // come back as the frame's commands.
    virtual void ShowSnapMenu(int32_t x, int32_t y) { (void)x, (void)y; }
    // Captures the mouse for the view while the middle button pans, or releases it.
    virtual void CaptureMouse(bool capture) { (void)capture; }

    // ---- Timers of the frame (any thread) ----
    // Arms the timer; its expiry reaches the message filter as WM_TIMER. Returns the id.
    virtual int32_t SetTimer(int32_t id, int32_t milliseconds) = 0;
    virtual void KillTimer(int32_t id) = 0;
};

// Button sets and answers of message boxes.
constexpr uint32_t MB_OK = 0x00;
constexpr uint32_t MB_OKCANCEL = 0x01;
constexpr uint32_t MB_YESNOCANCEL = 0x03;
constexpr uint32_t MB_YESNO = 0x04;
constexpr uint32_t MB_ICONWARNING = 0x30;
constexpr int32_t IDOK = 1;
constexpr int32_t IDCANCEL = 2;
constexpr int32_t IDYES = 6;
constexpr int32_t IDNO = 7;
