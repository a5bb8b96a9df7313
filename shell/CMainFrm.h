// The main frame of kespcad: the one top-level window and the owner of the command engine.
//
// It holds the drawing view (its central widget), the status bar with six panes, the command box
// docked at the bottom, the "Ctrl bar" with the Property and Layers tabs docked at the right, and the
// hidden text window. It starts the engine's threads before any window exists, wires the engine to
// its windows, creates the first drawing, runs its timers (1: the command line's caret, 5: the
// origin marker's pulse and a redraw, 7: the file named on the command line) and keeps this copy's
// entry in the instance table and its temporary folder.
//
// It is the engine's CommandFrame: the engine's threads reach it only through messages to its window
// (FrameWindow), which run WindowProc on the GUI thread; every message goes to the engine's filter
// before the frame's own handling. The shell's other windows and services join it through
// MainFrameHooks.
//
// Closing is refused while a command runs; a modified drawing asks to be saved first (not again when
// a quit command already asked: WM_CLOSE with CLOSE_SAVE_ASKED, which waits for that command's end).
// Then both engine threads end, the display is cleared, the instance entry and folder go.
#pragma once

#include "engine/CommandCatalog.h"
#include "engine/CommandEngine.h"
#include "engine/CommandFrame.h"

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CCommandBar;
class CMainStatusBar;
class CMainView;
class CTextWindowDlg;
class MessageTarget;
class QuestionKeyGuard;
class QDockWidget;
class QMenu;
class QProgressBar;
class QTabWidget;
class QTimer;
struct PaneDrawing;

class CMainFrm : public QMainWindow, public CommandFrame {
public:
    static constexpr const char* kTitle = "Velmora Tablescan CAD";
    // The frame's own timers (2, 3, 4 and 6 belong to the engine).
    static constexpr int32_t kCaretTimer = 1;
    static constexpr int32_t kPulseTimer = 5;
    static constexpr int32_t kOpenFileTimer = 7;
    // Commands of the object-snap pane menu and of the right-button menu.
    static constexpr int32_t kSnapSettingsCommand = 32778;
    static constexpr int32_t kOkCommand = 32788;
    static constexpr int32_t kCancelCommand = 32789;

    struct Options {
        // The folders' registration functions that offer the command handlers.
        std::vector<CommandRegistration> commandSets;
        // The program's arguments after its own path: exactly one names a file to open.
        std::vector<std::string> arguments;
    };

    // Starts the engine threads, then creates the windows, the first drawing and the timers.
    explicit CMainFrm(const Options& options);
    ~CMainFrm() override;
    CMainFrm(const CMainFrm&) = delete;
    CMainFrm& operator=(const CMainFrm&) = delete;

    CommandEngine& Engine() { return engine_; }
    MessageTarget& FrameWindow() { return *frameWindow_; }
    CMainView& View() { return *view_; }
    CMainStatusBar& StatusBar() { return *statusBar_; }
    CCommandBar& CommandBar() { return *commandBar_; }
    CTextWindowDlg& TextWindow() { return *textWindow_; }
    QDockWidget& CtrlBar() { return *ctrlBar_; }
    QTabWidget& CtrlTabs() { return *ctrlTabs_; }
    QProgressBar* ProgressControl() const { return progress_; }
    bool IsClosed() const { return closed_; }
    std::set<int32_t> ArmedTimers() const;

    // ---- Messages (GUI thread) ----
    intptr_t WindowProc(uint32_t msg, uintptr_t wParam, intptr_t lParam);
    // The view's WM_CAD_COMMAND_DONE went through the filter: a close that waited for it goes on.
    void AfterCommandDone();
    // A key went down or up in one of the frame's windows.
    void NoteKey(int32_t virtualKey, bool down);

    // ---- Status bar, progress and title ----
    void SetPaneTextFit(int pane, const std::string& text);
    void SetPaneLook(int pane, bool raised);
    void OnInitPanes();
    void OnToggleMode(int pane);
    void OnPaneMenu(int pane, const QPoint& screenPoint);
    // The right-button menu of a point request: confirm, cancel, the snap modes (checked by the
    // object-snap mode flags) and the snap settings, each item with its command id in its data.
    void FillSnapMenu(QMenu& menu) const;
    void OnDrawPane(const PaneDrawing& drawing);
    void OnSetCmdLineRows();
    void BeginProgressBar(const std::string& label);
    void EndProgressBar();
    void OnUpdateTitle();
    // "Velmora Tablescan CAD", with " - <path>" for a non-empty path.
    void SetTitleText(const std::string& path);

    // Instead of a message box (tests): gets the text and the button set, answers the button.
    using MessageBoxHandler = std::function<int32_t(const std::string& text, uint32_t type)>;
    void SetMessageBoxHandler(MessageBoxHandler handler) { messageBoxHandler_ = std::move(handler); }

    // ---- CommandFrame (GUI thread; SetTimer and KillTimer from any thread) ----
    void SetPrompt(const std::string& text) override;
    void ScreenToView(int32_t& x, int32_t& y) const override;
    bool GetCursorInView(int32_t& x, int32_t& y) const override;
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
    void ShowSnapMenu(int32_t x, int32_t y) override;
    void CaptureMouse(bool capture) override;
    int32_t SetTimer(int32_t id, int32_t milliseconds) override;
    void KillTimer(int32_t id) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreateWindows();
    void CreateCtrlBar();
    void WireEngine(const Options& options);
    intptr_t FrameProc(uint32_t msg, uintptr_t wParam, intptr_t lParam);
    bool OnFrameCommand(int32_t id);
    void OnTimer(int32_t id);
    void OnOpenFileTimer();
    void OnActivate(bool active);
    void OnCloseRequest(uintptr_t wParam);
    // The close sequence; false (and the frame stays) when refused.
    bool OnClose(bool saveAsked);
    void StartTimerOnUi(int32_t id, int32_t milliseconds);
    void KillTimerOnUi(int32_t id);
    // Ends the engine threads while this thread keeps answering their messages.
    void StopEngineThreads();

    // Declared first: the engine outlives the windows' message targets.
    CommandEngine engine_;
    SessionContext* previousDefault_ = nullptr;
    std::unique_ptr<MessageTarget> frameWindow_;
    CMainView* view_ = nullptr;
    std::unique_ptr<QuestionKeyGuard> questionKeyGuard_;
    CMainStatusBar* statusBar_ = nullptr;
    CCommandBar* commandBar_ = nullptr;
    QProgressBar* progress_ = nullptr;
    uintptr_t progressSerial_ = 0;
    QDockWidget* ctrlBar_ = nullptr;
    QTabWidget* ctrlTabs_ = nullptr;
    std::unique_ptr<CTextWindowDlg> textWindow_;
    std::vector<std::string> arguments_;
    std::map<int32_t, QTimer*> timers_;
    std::set<int32_t> keysDown_;
    MessageBoxHandler messageBoxHandler_;
    int64_t instanceId_ = 0;
    bool closeAfterCommand_ = false;
    bool closeSaveAsked_ = false;
    bool closed_ = false;
};
