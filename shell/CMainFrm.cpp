/*
 * Builds and runs the main window: the drawing view in the centre, the status bar, the command box
 * docked at the bottom, the control bar with the Property and Layers tabs, and the hidden text
 * window. Messages to the frame window and the timeouts of its timers enter through WindowProc.
 * WindowProc shows them first to the scanner hook and then to the engine's input filter, and
 * FrameProc handles the rest on the UI thread. The command-line operations go to both the command
 * box and the text window, and the Ortho, OSnap and Highlight panes show and toggle the
 * preference. Closing checks for a running command and unsaved changes, shuts the engine down and
 * releases the instance entry and the temporary folder; the destructor does the same when no close
 * took place.
 */
#include "shell/CMainFrm.h"

#include "controls/CDynamicInputEdit.h"
#include "display/DisplayDevice.h"
#include "display/SnapOverlay.h"
#include "display/ViewContext.h"
#include "drawing/LanguageTable.h"
#include "drawing/PathHelpers.h"
#include "drawing/Preference.h"
#include "engine/CommandDialog.h"
#include "engine/EngineObserver.h"
#include "engine/KeywordMenu.h"
#include "platform/GuiThreadCall.h"
#include "platform/Messages.h"
#include "platform/QtMessageTarget.h"
#include "platform/VirtualKeys.h"
#include "shell/CCommandBar.h"
#include "shell/CEditStatic.h"
#include "shell/CMainStatusBar.h"
#include "shell/CMainView.h"
#include "shell/CTextWindowDlg.h"
#include "shell/DialogKeyRelay.h"
#include "shell/InstanceTable.h"
#include "shell/MainFrameHooks.h"
#include "shell/QuestionKeyGuard.h"
#include "shell/ProgramIcon.h"
#include "shell/RecentFileList.h"
#include "shell/ShellColors.h"
#include "shell/TempFolder.h"

#include <QCursor>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDockWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <thread>

namespace {

// While this bit is set in OSnapMode, object snap is off but the mode bits stay as they are, so
// the pane can switch snap on and off without losing the chosen modes.
constexpr uint32_t kSnapOffBit = 0x4000;
// Status-bar indices of the three owner-drawn mode panes, shared by IsModeOn, OnToggleMode and
// OnDrawPane.
constexpr int kOrthoPane = 2;
constexpr int kSnapPane = 3;
constexpr int kHighlightPane = 4;
constexpr int kLastPaneWidth = 80;

// One object-snap mode: its menu command id, its bit in OSnapMode, its language key and the
// fallback text of its menu entry.
struct SnapCommand {
    int32_t id;
    uint32_t bit;
    const char* key;
    const char* text;
};

// The object-snap pane menu, in its order after "捕捉设置&S..." and a separator.
constexpr SnapCommand kSnapCommands[] = {
    {32779, 1u << 0, "EndPoint", "端点"},    {32780, 1u << 1, "MidPoint", "中点"},
    {32785, 1u << 5, "Intersection", "交点"}, {32781, 1u << 2, "Center", "圆心"},
    {32782, 1u << 4, "Quadrant", "象限点"},  {32783, 1u << 8, "Tangent", "切点"},
    {32786, 1u << 7, "Perpendicular", "垂足"}, {32784, 1u << 6, "Insertion", "插入点"},
    {32787, 1u << 9, "Nearest", "最近点"},
};

bool IsOrthoOn()
{
    return GetPreference().Ortho;
}

bool IsSnapOn()
{
    const uint32_t modes = GetPreference().OSnapMode;
    // No mode at all also counts as off. Example: 0x0001 is on and 0x4001 is off.
    return modes != 0 && (modes & kSnapOffBit) == 0;
}

bool IsHighlightOn()
{
    return GetPreference().HighltEntity;
}

bool IsModeOn(int pane)
{
    switch (pane) {
    case kOrthoPane:
        return IsOrthoOn();
    case kSnapPane:
        return IsSnapOn();
    case kHighlightPane:
        return IsHighlightOn();
    default:
        return false;
    }
}

QString ExtensionOf(const std::string& path)
{
    const QString name = QString::fromStdString(path);
    const int dot = name.lastIndexOf('.');
    const int slash = name.lastIndexOf('/');
    // The dot must come after the last slash, so a dot in a folder name gives no extension.
    // Example: "a.b/c" gives an empty string and "x/Plan.KSP" gives ".ksp".
    return dot > slash ? name.mid(dot).toLower() : QString();
}

QMessageBox::StandardButtons ButtonsOf(uint32_t type)
{
    // The low four bits of the type choose the buttons, as in the MB_ constants; any other value
    // shows OK only.
    switch (type & 0x0F) {
    case MB_OKCANCEL:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_YESNOCANCEL:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO:
        return QMessageBox::Yes | QMessageBox::No;
    default:
        return QMessageBox::Ok;
    }
}

// Maps the pressed button back to an ID answer; Ok and any other result give IDOK.
int32_t AnswerOf(int button)
{
    switch (button) {
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    case QMessageBox::Cancel:
        return IDCANCEL;
    default:
        return IDOK;
    }
}

}  // namespace

// ---- Construction ----

CMainFrm::CMainFrm(const Options& options) : arguments_(options.arguments)
{
    setObjectName("CMainFrm");
    // Every window and dialog of the program shows its icon.
    ProgramIcon::InstallAsWindowIcon();
    // The engine's session context becomes the default, and the previous default is kept for the
    // destructor to restore.
    previousDefault_ = SetDefaultSessionContext(&engine_.Context());
    // The engine and the status bar send to this message target, and every message it gets runs
    // WindowProc.
    frameWindow_ = std::make_unique<QtMessageTarget>(
        [this](uint32_t msg, uintptr_t wParam, intptr_t lParam) { return WindowProc(msg, wParam, lParam); });
    engine_.StartThreads();
    resize(800, 600);
    CreateWindows();
    WireEngine(options);
}

void CMainFrm::CreateWindows()
{
    view_ = new CMainView(*this);
    setCentralWidget(view_);
    questionKeyGuard_ = std::make_unique<QuestionKeyGuard>(*view_, engine_);

    statusBar_ = new CMainStatusBar(this, frameWindow_.get());
    setStatusBar(statusBar_);
    for (int pane : {kOrthoPane, kSnapPane, kHighlightPane})
        statusBar_->SetPaneOwnerDrawn(pane, true);
    statusBar_->SetPaneWidth(CMainStatusBar::kPaneCount - 1, kLastPaneWidth);
    // The pane texts are set when the event loop handles this posted message, after the window
    // setup that follows here.
    frameWindow_->Post(WM_CAD_INIT_PANES);

    // The text window is a top-level window of its own, centred on the screen, hidden.
    textWindow_ = std::make_unique<CTextWindowDlg>();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        textWindow_->move(screen->availableGeometry().center() - textWindow_->rect().center());
    textWindow_->SetEngine(&engine_);
    textWindow_->hide();

    setDockOptions(QMainWindow::AnimatedDocks);
    commandBar_ = new CCommandBar(this, view_);
    addDockWidget(Qt::BottomDockWidgetArea, commandBar_);
    CreateCtrlBar();
}

void CMainFrm::CreateCtrlBar()
{
    ctrlBar_ = new QDockWidget("Ctrl bar", this);
    ctrlBar_->setObjectName("Ctrl bar");
    ctrlBar_->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    ctrlBar_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    ctrlTabs_ = new QTabWidget(ctrlBar_);
    ctrlTabs_->setTabPosition(QTabWidget::South);
    ctrlTabs_->setFocusPolicy(Qt::NoFocus);
    ctrlBar_->setWidget(ctrlTabs_);
    addDockWidget(Qt::RightDockWidgetArea, ctrlBar_);
    // Gives the control bar a starting width of 200 pixels.
    resizeDocks({ctrlBar_}, {200}, Qt::Horizontal);
}

void CMainFrm::WireEngine(const Options& options)
{
    MainFrameHooks& hooks = GetMainFrameHooks();
    // The engine is attached to the frame, its message target and the view's target before
    // anything below uses the engine.
    engine_.AttachFrame(this, frameWindow_.get(), &view_->Target());

    CommandCatalog catalog;
    // Each command set adds its commands to one catalog, and the engine registers that catalog in
    // a single call.
    for (CommandRegistration registration : options.commandSets)
        registration(catalog);
    engine_.RegisterCommands(catalog);

    if (hooks.buildMenus)
        hooks.buildMenus(*this);

    QWidget* propertyView = hooks.createPropertyView ? hooks.createPropertyView(*this) : nullptr;
    QWidget* layerView = hooks.createLayerView ? hooks.createLayerView(*this) : nullptr;
    // A missing hook leaves an empty placeholder tab, so Property is always tab 0 and Layers tab
    // 1.
    ctrlTabs_->addTab(propertyView ? propertyView : new QWidget, "Property");
    ctrlTabs_->addTab(layerView ? layerView : new QWidget, "Layers");

    textWindow_->setWindowTitle(QString::fromStdString(GetLangString("TextWindow", "文本窗口", false)));
    engine_.Database().ReloadSnapNames();
    if (hooks.startScanner)
        hooks.startScanner(*this);

    // A new empty drawing is created and regenerated before the timers start, and so before the
    // open-file timer can load a file named on the command line.
    engine_.Database().New();
    engine_.Database().RegenerateDrawing();

    // Only the widget of tab 0 is checked; when it is an EngineObserver, it receives the engine's
    // notifications.
    if (auto* observer = dynamic_cast<EngineObserver*>(ctrlTabs_->widget(0)))
        engine_.AddObserver(observer);

    // These timers go through StartTimerOnUi, so their timeouts come back to WindowProc as
    // WM_TIMER.
    StartTimerOnUi(kCaretTimer, 1000);
    StartTimerOnUi(kPulseTimer, 300);
    instanceId_ = CurrentInstanceId();
    RegisterInstanceWindow(instanceId_, true);  // a full table leaves this copy out
    GetTempFolder().CreateInstanceFolder(instanceId_);
    // The file named on the command line is opened from the event loop, 100 ms after start-up.
    StartTimerOnUi(kOpenFileTimer, 100);
    SetTitleText({});
}

CMainFrm::~CMainFrm()
{
    // The key guard goes first, while the view and the engine it was built with still exist.
    questionKeyGuard_.reset();
    if (!closed_) {
        // Destroyed without closing (the program ends otherwise): a running command is told to close.
        StopEngineThreads();
        if (GetMainFrameHooks().endScanner)
            GetMainFrameHooks().endScanner(*this);  // the scanner's window is going
        RegisterInstanceWindow(instanceId_, false);
        GetTempFolder().DeleteInstanceFolder(instanceId_);
    }
    // The timers are stopped on both paths, so none fires into a frame that is being destroyed.
    for (auto& [id, timer] : timers_)
        timer->stop();
    // The windows outlive the engine (they go with the frame's base): the engine lets go of them.
    engine_.SetLayerTreeList(nullptr);
    engine_.Database().View().Dynamic().AttachEdit(nullptr);
    engine_.Database().View().ShowDynamicInput(false);
    engine_.AttachFrame(nullptr, nullptr, nullptr);
    textWindow_.reset();
    SessionContext* ours = &engine_.Context();
    // The default context is restored only when it is still this engine's or is empty, and a
    // previous default equal to this engine's own context becomes null.
    if (CurrentSessionContext() == ours || !CurrentSessionContext())
        SetDefaultSessionContext(previousDefault_ == ours ? nullptr : previousDefault_);
}

void CMainFrm::StopEngineThreads()
{
    // The threads may be sending to this frame: answer them while they end.
    std::atomic<bool> stopped{false};
    // The helper thread does the blocking StopThreads, so this thread can go on processing events
    // in 5 ms slices until the flag is set; join then only collects a thread that has finished.
    std::thread stopper([&] {
        engine_.StopThreads();
        stopped.store(true);
    });
    while (!stopped.load())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    stopper.join();
}

std::set<int32_t> CMainFrm::ArmedTimers() const
{
    // Lists the ids whose timer is running; stopped timers stay in timers_ but are left out.
    std::set<int32_t> armed;
    for (const auto& [id, timer] : timers_) {
        if (timer->isActive())
            armed.insert(id);
    }
    return armed;
}

// ---- Messages ----

intptr_t CMainFrm::WindowProc(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    // After a successful close, every message is ignored and answered with 0.
    if (closed_)
        return 0;
    // The TWAIN source's events come as the frame's messages; the scanner bridge sees every one first.
    const auto& scannerMessage = GetMainFrameHooks().scannerMessage;
    if (scannerMessage && scannerMessage(*this, msg, wParam, lParam))
        return 0;
    intptr_t result = 0;
    // The engine's input filter sets result for the messages it handles; only the rest reach
    // FrameProc.
    if (engine_.Input().FilterMessage(frameWindow_.get(), msg, wParam, lParam, result)) {
        // Keys typed ahead go to the request once the command thread has it back.
        if (msg == WM_CAD_INPUT_REQUEST && wParam == 1 && view_->HasTypedAhead())
            PostToThreadOf(view_, [view = view_] { view->ReplayTypedAhead(); });
        return result;
    }
    return FrameProc(msg, wParam, lParam);
}

intptr_t CMainFrm::FrameProc(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    switch (msg) {
    case WM_CAD_STATUS_TEXT:
        // lParam carries a C string, and a null pointer shows as empty text.
        SetPaneTextFit(static_cast<int>(wParam), lParam ? reinterpret_cast<const char*>(lParam) : "");
        return 1;
    case WM_CAD_PROGRESS_BEGIN:
        // Each begin records its serial for the end message to match; an end with serial 0 removes
        // any bar.
        progressSerial_ = wParam;
        BeginProgressBar(lParam ? reinterpret_cast<const char*>(lParam) : "");
        return 0;
    case WM_CAD_PROGRESS_POS:
        // Positions that arrive while no bar exists are dropped; BeginProgressBar sets the range
        // to 0 to 100.
        if (progress_)
            progress_->setValue(static_cast<int>(lParam));
        return 0;
    case WM_CAD_PROGRESS_END:
        // A late end of an earlier progress leaves the bar of the one shown now alone.
        if (wParam == 0 || wParam == progressSerial_)
            EndProgressBar();
        return 0;
    case WM_CAD_REFRESH_DISPLAY:
        engine_.Database().View().Redraw();
        view_->update();
        return 0;
    case WM_CAD_SHOW_BAR:
        if (auto* bar = reinterpret_cast<QWidget*>(lParam))
            bar->setVisible(wParam != 0);
        return 0;
    case WM_CAD_TOGGLE_CTRL_BAR:
        ctrlBar_->setVisible(!ctrlBar_->isVisible());
        return 0;
    case WM_CAD_DO_MODAL: {
        auto* dialog = reinterpret_cast<CommandDialog*>(lParam);
        int32_t answer = 0;
        if (dialog) {
            // The DialogKeyRelay on the view lives exactly as long as the modal call. Afterwards
            // the focus returns to the view, even when lParam was null.
            DialogKeyRelay typedAhead(*view_);
            answer = dialog->DoModal();
        }
        FocusView();
        return answer;
    }
    case WM_CAD_CALL_ON_UI: {
        auto function = reinterpret_cast<UiFunction>(lParam);
        // The function runs here on the UI thread with wParam as its argument, and its result
        // becomes the message's answer; a null function gives 0.
        return function ? function(wParam) : 0;
    }
    case WM_CAD_TOGGLE_MODE:
        OnToggleMode(static_cast<int>(wParam));
        return 0;
    case WM_CAD_PANE_MENU:
        // lParam points to the click point in screen coordinates; a null pointer is ignored.
        if (lParam)
            OnPaneMenu(static_cast<int>(wParam), *reinterpret_cast<const QPoint*>(lParam));
        return 0;
    case WM_CAD_DRAW_PANE:
        if (lParam)
            OnDrawPane(*reinterpret_cast<const PaneDrawing*>(lParam));
        return 0;
    case WM_CAD_INIT_PANES:
        OnInitPanes();
        return 0;
    case WM_CAD_SET_CMDLINE_ROWS:
        OnSetCmdLineRows();
        return 0;
    case WM_CAD_UPDATE_TITLE:
        OnUpdateTitle();
        return 0;
    case WM_CAD_SCANNER: {
        MainFrameHooks& hooks = GetMainFrameHooks();
        return hooks.scanner ? hooks.scanner(*this, wParam) : 0;
    }
    case WM_CAD_NOTIFY_OBSERVERS:
        engine_.CallObservers(wParam, lParam);
        return 0;
    case WM_COMMAND:
        // Only the low 16 bits of wParam carry the command id.
        OnFrameCommand(static_cast<int32_t>(wParam & 0xFFFF));
        return 0;
    case WM_TIMER:
        OnTimer(static_cast<int32_t>(wParam));
        return 0;
    case WM_CLOSE:
        OnCloseRequest(wParam);
        return 0;
    default:
        return 0;
    }
}

bool CMainFrm::OnFrameCommand(int32_t id)
{
    Preference& preference = GetPreference();
    // The settings entry opens the snap dialog through the hook, and after OK the pane's look
    // follows the new setting.
    if (id == kSnapSettingsCommand) {
        if (GetMainFrameHooks().snapDialog(*this) == IDOK)
            SetPaneLook(kSnapPane, !IsSnapOn());
        return true;
    }
    for (const SnapCommand& command : kSnapCommands) {
        if (command.id == id) {
            // Each snap entry flips only its own bit; the off bit and the pane's look stay as they
            // are.
            preference.OSnapMode ^= command.bit;
            return true;
        }
    }
    intptr_t ignored = 0;
    // The OK and Cancel entries act like typing Enter (13) and Escape (27) into the engine's
    // input.
    if (id == kOkCommand)
        return engine_.Input().OnChar(13, ignored);
    if (id == kCancelCommand)
        return engine_.Input().OnChar(27, ignored);
    // false tells the caller that the id is not one of the frame's commands.
    return false;
}

void CMainFrm::OnTimer(int32_t id)
{
    switch (id) {
    case kCaretTimer:
        // The timer is stopped before the caret is shown, so each start of the caret timer shows
        // the caret once.
        KillTimerOnUi(kCaretTimer);
        commandBar_->ShowCaret();
        break;
    case kPulseTimer:
        // Nothing drawn follows the pulse yet, so it repaints nothing: an idle program stays idle.
        engine_.Database().View().Origin().StepPulse();
        break;
    case kOpenFileTimer:
        // This timer also fires only once per start; the arguments are looked at a single time.
        KillTimerOnUi(kOpenFileTimer);
        OnOpenFileTimer();
        break;
    case CommandEngine::kRegenTimer:
        // The background pass of the display list runs on the redraw thread, which stops the
        // timer.
        engine_.GetRedrawThread().PostThreadMessage(WM_CAD_REGEN);
        break;
    default:
        break;
    }
}

void CMainFrm::OnOpenFileTimer()
{
    // Only a single argument is used, and its extension picks the project hook or the
    // background-image hook; any other file is ignored. The observers are notified in every case.
    if (arguments_.size() == 1) {
        const std::string& path = arguments_.front();
        const QString extension = ExtensionOf(path);
        MainFrameHooks& hooks = GetMainFrameHooks();
        if (extension == ".ksp")
            hooks.openProject(*this, path);
        else if (extension == ".ksi")
            hooks.openBackgroundImage(*this, path);
    }
    engine_.NotifyObservers();
}

// ---- Status bar ----

void CMainFrm::SetPaneTextFit(int pane, const std::string& text)
{
    // While the status bar is in simple mode showing a progress label, pane texts are dropped.
    if (statusBar_->IsSimple())
        return;
    const QString shown = QString::fromStdString(text);
    statusBar_->SetPaneText(pane, shown);
    // Pane 0 keeps its width. Every other pane fits its text plus 2 pixels but is never narrower
    // than two text heights. Example: at height 14, a 30-pixel text gets 32 and a 20-pixel text
    // gets 28.
    if (pane != 0) {
        const QFontMetrics metrics(statusBar_->font());
        const int cx = metrics.horizontalAdvance(shown);
        const int cy = metrics.height();
        statusBar_->SetPaneWidth(pane, cx < 2 * cy ? 2 * cy : cx + 2);
        statusBar_->repaint();
    }
}

void CMainFrm::SetPaneLook(int pane, bool raised)
{
    if (!statusBar_->IsSimple())
        statusBar_->SetPaneRaised(pane, raised);
}

void CMainFrm::OnInitPanes()
{
    if (statusBar_->IsSimple())
        return;
    // An empty text gives pane 1 the smallest width, two text heights.
    SetPaneTextFit(1, "");
    SetPaneTextFit(kOrthoPane, "Ortho");
    // A raised pane marks a mode that is off, so each pane is passed the negation of its state.
    SetPaneLook(kOrthoPane, !IsOrthoOn());
    SetPaneTextFit(kSnapPane, "OSnap");
    SetPaneLook(kSnapPane, !IsSnapOn());
    SetPaneTextFit(kHighlightPane, "Highlight");
    SetPaneLook(kHighlightPane, !IsHighlightOn());
    statusBar_->repaint();
}

void CMainFrm::OnToggleMode(int pane)
{
    Preference& preference = GetPreference();
    switch (pane) {
    case kOrthoPane:
        preference.Ortho = !preference.Ortho;
        SetPaneLook(kOrthoPane, !IsOrthoOn());
        break;
    case kSnapPane:
        // When some mode bit is set, the pane only flips the off bit. Example: 0x0021 becomes
        // 0x4021 (off) and then 0x0021 again.
        if ((preference.OSnapMode & ~kSnapOffBit) != 0) {
            preference.OSnapMode ^= kSnapOffBit;
            SetPaneLook(kSnapPane, !IsSnapOn());
        } else if (GetMainFrameHooks().snapDialog(*this) == IDOK) {
            // No mode was chosen: the object-snap dialog opens instead.
            SetPaneLook(kSnapPane, !IsSnapOn());
        }
        break;
    case kHighlightPane:
        preference.HighltEntity = !preference.HighltEntity;
        SetPaneLook(kHighlightPane, !IsHighlightOn());
        // Switching highlighting off clears the device's hot item and the snap tooltip, then
        // refreshes the view.
        if (!preference.HighltEntity) {
            ViewContext& view = engine_.Database().View();
            if (DisplayDevice* device = view.Device())
                device->SetHotItem(ObjectHandle());
            view.Snap().SetTooltipText("");
            engine_.RefreshView(true);
        }
        break;
    default:
        break;
    }
    statusBar_->update();
}

void CMainFrm::OnPaneMenu(int pane, const QPoint& screenPoint)
{
    // Only the OSnap pane has a menu.
    if (pane != kSnapPane)
        return;
    QMenu menu(this);
    QAction* settings = menu.addAction(
        QString::fromStdString(GetLangString("DLGSNAP_CAPTION", "", false) + "..."));
    settings->setData(kSnapSettingsCommand);
    menu.addSeparator();
    const uint32_t modes = GetPreference().OSnapMode;
    for (const SnapCommand& command : kSnapCommands) {
        QAction* action = menu.addAction(QString::fromStdString(GetLangString(command.key, command.text, false)));
        action->setData(command.id);
        action->setCheckable(true);
        action->setChecked((modes & command.bit) != 0);
    }
    // The chosen entry is handled at once through WindowProc, as a WM_COMMAND that carries the id
    // stored in the action's data.
    if (QAction* chosen = menu.exec(screenPoint))
        WindowProc(WM_COMMAND, static_cast<uintptr_t>(chosen->data().toInt()), 0);
}

void CMainFrm::FillSnapMenu(QMenu& menu) const
{
    // The view's snap menu puts OK and Cancel at the top and the settings entry at the bottom, the
    // other way round from the pane menu.
    menu.addAction(QString::fromStdString(GetLangString("Ok", "确定", true)))->setData(kOkCommand);
    menu.addAction(QString::fromStdString(GetLangString("Cancel", "取消", true)))->setData(kCancelCommand);
    menu.addSeparator();
    const uint32_t modes = GetPreference().OSnapMode;
    for (const SnapCommand& command : kSnapCommands) {
        QAction* action = menu.addAction(QString::fromStdString(GetLangString(command.key, command.text, false)));
        action->setData(command.id);
        action->setCheckable(true);
        action->setChecked((modes & command.bit) != 0);
    }
    menu.addSeparator();
    menu.addAction(QString::fromStdString(GetLangString("DLGSNAP_CAPTION", "", false) + "..."))
        ->setData(kSnapSettingsCommand);
}

void CMainFrm::ShowSnapMenu(int32_t x, int32_t y)
{
    QMenu menu(this);
    menu.setObjectName("SnapMenu");
    FillSnapMenu(menu);
    // Bottom-aligned at the click; the chosen command comes back to the frame as a posted WM_COMMAND,
    // after the right click that opened the menu has been handled.
    const QPoint click = view_->mapToGlobal(QPoint(x, y));
    if (QAction* chosen = menu.exec(click - QPoint(0, menu.sizeHint().height())))
        frameWindow_->Post(WM_COMMAND, static_cast<uintptr_t>(chosen->data().toInt()), 0);
}

void CMainFrm::CaptureMouse(bool capture)
{
    // While the middle button pans, moves outside the view still reach it.
    if (capture && view_->isVisible())
        view_->grabMouse();
    else if (!capture && QWidget::mouseGrabber() == view_)
        view_->releaseMouse();
}

void CMainFrm::OnDrawPane(const PaneDrawing& drawing)
{
    if (!drawing.painter)
        return;
    QPainter& painter = *drawing.painter;
    QRect rect = drawing.rect;
    // A mode that is on is drawn as a sunken button with a lightened base colour inside; a mode
    // that is off gets a darkened button colour.
    if (IsModeOn(drawing.pane)) {
        QStyleOptionButton button;
        button.rect = rect;
        button.state = QStyle::State_Sunken | QStyle::State_Enabled;
        style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &button, &painter, this);
        // The text rectangle shrinks with the sunken face, so the text sits inside it.
        rect.adjust(1, 1, -2, -2);
        painter.fillRect(rect, Lightened(palette().color(QPalette::Base)));
    } else {
        painter.fillRect(rect, Darkened(palette().color(QPalette::Button)));
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     statusBar_->PaneText(drawing.pane));
}

void CMainFrm::OnSetCmdLineRows()
{
    commandBar_->SetRows(GetPreference().CmdLineNumber);
    engine_.RefreshView(true);
}

void CMainFrm::BeginProgressBar(const std::string& label)
{
    // The status bar switches to simple mode with the label as its text, and the progress bar
    // takes the width to the right of the label.
    statusBar_->SetSimple(true);
    const QString text = QString::fromStdString(label);
    statusBar_->SetSimpleText(text);
    const int labelWidth = QFontMetrics(statusBar_->font()).horizontalAdvance(text);
    QRect r = statusBar_->rect();
    int left = labelWidth + 5;
    int right = r.right() + 1;
    // The bar starts 5 pixels after the label. With more than 115 pixels left, 15 pixels stay free
    // at the right; when the label is wider than the status bar, the bar takes the last 100 pixels
    // (starting at 0 at least). Example: width 400 and label 60 give left 65, right 385.
    if (right - left > 115)
        right -= 15;
    else if (right < left)
        left = std::max(0, right - 100);
    r = QRect(QPoint(left, r.top()), QPoint(right - 1, r.bottom()));
    // The progress bar is created once and reused until EndProgressBar deletes it.
    if (!progress_) {
        progress_ = new QProgressBar(statusBar_);
        progress_->setObjectName("Progress");
        progress_->setTextVisible(false);
    }
    progress_->setGeometry(r);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->show();
    progress_->repaint();
}

void CMainFrm::EndProgressBar()
{
    statusBar_->SetSimple(false);
    // Deleting a null pointer does nothing, so ending with no bar only leaves simple mode.
    delete progress_;
    progress_ = nullptr;
}

// Posted after a drawing was opened or saved under its path: the title names it and the File menu's
// History offers it first (kept at once, so another copy of the program sees it too).
void CMainFrm::OnUpdateTitle()
{
    const std::string& path = engine_.Database().Path();
    SetTitleText(path);
    if (!path.empty()) {
        GetRecentFileList().Add(path);
        GetRecentFileList().Save();
    }
}

void CMainFrm::SetTitleText(const std::string& path)
{
    // With no path, the title is kTitle alone.
    QString title = kTitle;
    if (!path.empty())
        title += " - " + QString::fromStdString(path);
    setWindowTitle(title);
}

// ---- Activation and closing ----

void CMainFrm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        OnActivate(isActiveWindow());
}

void CMainFrm::OnActivate(bool active)
{
    view_->SetActive(active);
    // Deactivation removes the caret; activation shows it only while the dynamic input edit is
    // hidden.
    if (!active)
        commandBar_->RemoveCaret();
    else if (!view_->DynamicInputEdit().isVisible())
        commandBar_->ShowCaret();
}

void CMainFrm::OnCloseRequest(uintptr_t wParam)
{
    if (wParam == CLOSE_SAVE_ASKED && engine_.IsCommandRunning()) {
        // The quit command itself asks to close: go on once it has ended.
        closeAfterCommand_ = true;
        return;
    }
    // Any other close request closes at once, and OnClose then asks about saving unless wParam
    // says this was already asked.
    closeSaveAsked_ = wParam == CLOSE_SAVE_ASKED;
    close();
}

void CMainFrm::AfterCommandDone()
{
    view_->ReplayTypedAhead();
    // Typed-ahead keys are replayed after every command. A close deferred by OnCloseRequest goes
    // on only once no command runs, and it counts as already asked about saving.
    if (!closeAfterCommand_ || engine_.IsCommandRunning())
        return;
    closeAfterCommand_ = false;
    closeSaveAsked_ = true;
    close();
}

void CMainFrm::closeEvent(QCloseEvent* event)
{
    // A further close after a successful one goes through without questions.
    if (closed_) {
        event->accept();
        return;
    }
    // The flag is used once and reset, so a later plain close asks again.
    const bool saveAsked = closeSaveAsked_;
    closeSaveAsked_ = false;
    if (OnClose(saveAsked))
        event->accept();
    else
        event->ignore();
}

bool CMainFrm::OnClose(bool saveAsked)
{
    // The checks run in order: a running command refuses the close, then unsaved changes are asked
    // about, then the engine shuts down. Any refusal leaves the window open.
    if (engine_.IsCommandRunning()) {
        ShowMessageBox(GetLangString("HasCommandRunning", "还有命令没有执行完毕，请先终止该命令再退出！", true), MB_OK, 0);
        return false;
    }
    if (!saveAsked && engine_.Database().IsModified()) {
        const int32_t answer =
            ShowMessageBox(GetLangString("IfNeedSave", "文件已被改变，要保存吗？", true), MB_YESNOCANCEL, 0);
        if (answer == IDCANCEL)
            return false;
        // After Yes the quick save runs; if the drawing is still modified afterwards, the close
        // stops.
        if (answer == IDYES) {
            GetMainFrameHooks().quickSave(*this);
            EndProgressBar();
            if (engine_.Database().IsModified())
                return false;
        }
    }
    // Forwarding from the view stops before the shutdown and is turned back on if Shutdown
    // refuses.
    view_->SetForwarding(false);
    if (!engine_.Shutdown()) {
        view_->SetForwarding(true);  // a command started meanwhile
        return false;
    }
    if (GetMainFrameHooks().endScanner)
        GetMainFrameHooks().endScanner(*this);
    ViewContext& view = engine_.Database().View();
    view.Clear();
    view.ClearGrips();
    RegisterInstanceWindow(instanceId_, false);
    GetTempFolder().DeleteInstanceFolder(instanceId_);
    for (auto& [id, timer] : timers_)
        timer->stop();
    // closed_ makes WindowProc ignore messages and makes the destructor skip its own cleanup.
    closed_ = true;
    textWindow_->hide();
    return true;
}

// ---- The command box and the text window ----

void CMainFrm::SetPrompt(const std::string& text)
{
    commandBar_->SetPrompt(text);
    textWindow_->SetPrompt(text);
}

void CMainFrm::PrintMessage(const std::string& text)
{
    commandBar_->PrintMessage(text);
    textWindow_->PrintMessage(text);
}

void CMainFrm::FlushLine()
{
    commandBar_->FlushLine();
    textWindow_->FlushLine();
}

void CMainFrm::SubmitText(std::string& text)
{
    // Each window gets its own copy, because SubmitText takes the text by reference; the command
    // bar's version is the one the caller gets back.
    std::string twin = text;
    commandBar_->SubmitText(text);
    textWindow_->SubmitText(twin);
}

void CMainFrm::SetActive(bool active)
{
    commandBar_->InputLine().SetActiveMark(active);
    textWindow_->InputLine().SetActiveMark(active);
}

bool CMainFrm::PutCommandChar(int32_t c, std::string& text, bool blankIsLiteral)
{
    // Line feed, carriage return and, unless blanks are literal, a space end the line. Both lines
    // are accepted, text gets the command bar's line and the text window's copy is dropped. false
    // means the line ended or was cancelled.
    if (c == 10 || c == 13 || (c == ' ' && !blankIsLiteral)) {
        std::string twin;
        textWindow_->AcceptLine(twin);
        commandBar_->AcceptLine(text);
        return false;
    }
    // Escape cancels both lines and empties text.
    if (c == 27) {
        textWindow_->CancelLine();
        commandBar_->CancelLine();
        text.clear();
        return false;
    }
    // Any other character, backspace included, goes to both input lines, and text gets the command
    // bar's typed text so far.
    textWindow_->InputLine().AddChar(c);
    commandBar_->InputLine().AddChar(c);
    text = commandBar_->InputLine().TypedText();
    return true;
}

bool CMainFrm::IsCommandLineEmpty() const
{
    return commandBar_->InputLine().TypedText().empty();
}

void CMainFrm::ToggleTextWindow()
{
    // When the frame is active or the text window is hidden, the text window is shown and brought
    // to the front. Otherwise it is hidden, and the frame and the view take back the focus.
    if (isActiveWindow() || !textWindow_->isVisible()) {
        textWindow_->show();
        textWindow_->activateWindow();
        textWindow_->raise();
    } else {
        textWindow_->hide();
        activateWindow();
        view_->setFocus();
        raise();
    }
}

void CMainFrm::ShowCommandCaret(bool show)
{
    // Showing goes through the command bar, while hiding only hides the caret of the command bar's
    // input line.
    if (show)
        commandBar_->ShowCaret();
    else
        commandBar_->InputLine().HideCaret();
}

// ---- Windows ----

void CMainFrm::InvalidateView()
{
    view_->update();
}

void CMainFrm::FocusFrame()
{
    activateWindow();
    // The view takes the focus unless it or its dynamic input edit already has it, so typing in
    // the edit is not cut off.
    if (!view_->hasFocus() && !view_->DynamicInputEdit().hasFocus())
        view_->setFocus();
}

void CMainFrm::FocusView()
{
    view_->setFocus();
}

void CMainFrm::SetViewCrosshair(bool on)
{
    view_->SetCursorHidden(on);
}

void CMainFrm::FocusDynamicInput()
{
    view_->DynamicInputEdit().setFocus(Qt::OtherFocusReason);
}

void CMainFrm::ShowKeywordMenu(const KeywordMenu& keywords)
{
    QMenu menu(this);
    for (const KeywordMenuItem& item : keywords.items)
        menu.addAction(QString::fromStdString(item.text))->setData(item.id);
    // Under the prompt tooltip, from its lower-left corner; at the cursor when no tooltip shows.
    const SnapOverlay& hint = engine_.Database().View().Snap();
    // tooltipLeft and tooltipBottom are view coordinates, and the menu starts two pixels left of
    // the tooltip.
    const QPoint at = hint.HasTooltip() ? view_->mapToGlobal(QPoint(hint.tooltipLeft - 2, hint.tooltipBottom))
                                        : QCursor::pos();
    // The chosen keyword's id is posted to the view's target as WM_COMMAND rather than handled
    // here.
    if (QAction* chosen = menu.exec(at))
        view_->Target().Post(WM_COMMAND, static_cast<uintptr_t>(chosen->data().toInt()), 0);
}

int32_t CMainFrm::ShowMessageBox(const std::string& text, uint32_t type, uint32_t)
{
    // An installed handler answers in place of a real box and gets the text and the type.
    if (messageBoxHandler_)
        return messageBoxHandler_(text, type);
    QMessageBox box(this);
    box.setWindowTitle(kTitle);
    box.setText(QString::fromStdString(text));
    box.setStandardButtons(ButtonsOf(type));
    // The values 0x10 to 0x40 in the type's second four bits pick the icon, as in the MB_ICON
    // constants; other values show no icon.
    switch (type & 0xF0) {
    case 0x10:
        box.setIcon(QMessageBox::Critical);
        break;
    case 0x20:
        box.setIcon(QMessageBox::Question);
        break;
    case 0x30:
        box.setIcon(QMessageBox::Warning);
        break;
    case 0x40:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    return AnswerOf(box.exec());
}

void CMainFrm::Beep()
{
    QApplication::beep();
}

bool CMainFrm::OpenDocument(const std::string& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

bool CMainFrm::GetClipboardText(std::string& text)
{
    const QString clip = QGuiApplication::clipboard()->text();
    // Only a null string counts as failure; empty text is returned as success.
    if (clip.isNull())
        return false;
    text = clip.toStdString();
    return true;
}

void CMainFrm::NoteKey(int32_t virtualKey, bool down)
{
    if (down)
        keysDown_.insert(virtualKey);
    else
        keysDown_.erase(virtualKey);
}

bool CMainFrm::IsKeyDown(int32_t virtualKey) const
{
    const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    // Control and Shift are read from the live modifier state; every other key comes from the set
    // that NoteKey keeps.
    if (virtualKey == VK_CONTROL)
        return modifiers & Qt::ControlModifier;
    if (virtualKey == VK_SHIFT)
        return modifiers & Qt::ShiftModifier;
    return keysDown_.count(virtualKey) != 0;
}

// ---- Timers ----

int32_t CMainFrm::SetTimer(int32_t id, int32_t milliseconds)
{
    // Called from another thread, the start is posted to the frame's thread, because a QTimer is
    // started in its own thread. The id is returned at once either way.
    if (QThread::currentThread() == thread())
        StartTimerOnUi(id, milliseconds);
    else
        PostToThreadOf(this, [this, id, milliseconds] { StartTimerOnUi(id, milliseconds); });
    return id;
}

void CMainFrm::KillTimer(int32_t id)
{
    if (QThread::currentThread() == thread())
        KillTimerOnUi(id);
    else
        PostToThreadOf(this, [this, id] { KillTimerOnUi(id); });
}

void CMainFrm::StartTimerOnUi(int32_t id, int32_t milliseconds)
{
    // timers_ holds one QTimer per id, created on first use and kept after it stops, so a later
    // start restarts it. A negative interval becomes 0.
    QTimer*& timer = timers_[id];
    if (!timer) {
        timer = new QTimer(this);
        // The timeout goes through WindowProc, so after a close the timers are ignored like any
        // other message.
        connect(timer, &QTimer::timeout, this, [this, id] { WindowProc(WM_TIMER, static_cast<uintptr_t>(id), 0); });
    }
    timer->start(std::max(0, milliseconds));
}

void CMainFrm::KillTimerOnUi(int32_t id)
{
    // An unknown id is ignored.
    const auto it = timers_.find(id);
    if (it != timers_.end())
        it->second->stop();
}

void CMainFrm::ScreenToView(int32_t& x, int32_t& y) const
{
    const QPoint inView = view_->mapFromGlobal(QPoint(x, y));
    x = inView.x();
    y = inView.y();
}

bool CMainFrm::GetCursorInView(int32_t& x, int32_t& y) const
{
    const QPoint inView = view_->mapFromGlobal(QCursor::pos());
    // When the cursor is outside the view, the method returns false and leaves x and y unchanged.
    if (!view_->rect().contains(inView))
        return false;
    x = inView.x();
    y = inView.y();
    return true;
}
