#include "shell/CMainFrm.h"

#include "commands/DrawingCommands.h"
#include "commands/FileCommands.h"
#include "controls/CDynamicInputEdit.h"
#include "controls/CTreeListCtrl.h"
#include "controls/DialogControls.h"
#include "display/GdiDisplayDevice.h"
#include "display/ViewContext.h"
#include "display/ViewTransform.h"
#include "drawing/GxBlock.h"
#include "drawing/GxLayer.h"
#include "drawing/GxLayerList.h"
#include "drawing/GxLine.h"
#include "drawing/LanguageTable.h"
#include "drawing/Preference.h"
#include "drawing/UndoHistory.h"
#include "engine/CommandApi.h"
#include "engine/EngineObserver.h"
#include "engine/RedrawThread.h"
#include "engine/SessionContext.h"
#include "platform/Messages.h"
#include "platform/SettingsStore.h"
#include "shell/CCommandBar.h"
#include "shell/CEditStatic.h"
#include "shell/CLayerView.h"
#include "shell/CHistoryEdit.h"
#include "shell/CMainStatusBar.h"
#include "shell/CMainView.h"
#include "shell/CTextWindowDlg.h"
#include "shell/InstanceTable.h"
#include "shell/CInputDlg.h"
#include "shell/MainFrameHooks.h"
#include "shell/ProgramIcon.h"
#include "shell/RecentFileList.h"
#include "shell/TempFolder.h"

#include "common/ScratchDir.h"
#include "engine/TestCommands.h"
#include "shell/MenuBarBuilder.h"

#include "common/Waiting.h"
#include "shell/FrameTyping.h"

#include <QApplication>
#include <QDockWidget>
#include <QProgressBar>
#include <QTabWidget>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#define QTEST_QPA_MOUSE_HANDLING  // mouse moves and clicks come through the window system, as a user's do
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void MouseClick(QWidget* widget, Qt::MouseButton button, const QPoint& position)
{
    const QPointF local(position);
    const QPointF global(widget->mapToGlobal(position));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// "quit" as the quit command does it: ask to save, then ask the frame to close.
CommandResult TestQuitCommand()
{
    if (GetCommandEngine()->Database().IsModified() && CmdMessageBox("IfNeedSave", MB_YESNOCANCEL, 0) == IDCANCEL)
        return CMD_OK;
    GetCommandEngine()->PostToFrame(WM_CLOSE, CLOSE_SAVE_ASKED, 0);
    return CMD_OK;
}

// A command with progress that ends at once, and one that shows progress and waits for a point.
CommandResult TestProgressCommand()
{
    CommandEngine* engine = GetCommandEngine();
    engine->BeginProgress("Working", 10);
    engine->StepIt(0);
    engine->EndProgress();
    return CMD_OK;
}

CommandResult TestProgressThenAskCommand()
{
    CommandEngine* engine = GetCommandEngine();
    engine->BeginProgress("Second", 10);
    Point2d point;
    std::string text;
    CmdGetPoint(nullptr, "Point:", point, text);
    engine->EndProgress();
    return CMD_OK;
}

// Stands in for the tracer's layer separation: a command that adds a layer.
CommandResult TestAddLayerCommand()
{
    DrawingDatabase& database = GetCommandEngine()->Database();
    database.LayerList()->GetOrCreateLayer("walls");
    database.RefreshLayerList();
    return CMD_OK;
}

void RegisterTestCommands(CommandCatalog& catalog)
{
    catalog.Add("quit", &TestQuitCommand);
    catalog.Add("seperatelayers", &TestAddLayerCommand);
    catalog.Add("new", &TestProgressCommand);
    catalog.Add("open", &TestProgressThenAskCommand);
    catalog.Add("qsave", &LongProgressCommand);  // a long save that reports every item it writes
}

class MainFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousTable_ = InstanceTableName();
        table_ = "/kesp-frame-test-" + std::to_string(getpid());
        SetInstanceTableName(table_);
        GetPreference().Ortho = false;
        GetPreference().OSnapMode = 0x25;
        GetPreference().HighltEntity = true;
        InstallLayerViewHook();
        Open();
    }
    void TearDown() override
    {
        frame_.reset();
        shm_unlink(table_.c_str());
        SetInstanceTableName(previousTable_);
    }

    void Open(std::vector<std::string> arguments = {})
    {
        CMainFrm::Options options;
        options.commandSets = {&RegisterDrawingCommands, &RegisterTestCommands};
        if (withFileCommands_)
            options.commandSets.push_back(&RegisterFileCommands);
        options.arguments = std::move(arguments);
        frame_ = std::make_unique<CMainFrm>(options);
        frame_->SetMessageBoxHandler([this](const std::string& text, uint32_t) {
            messageBoxes_.push_back(text);
            return answer_;
        });
        frame_->resize(900, 700);
        frame_->show();
        Wait(50);
        Settle();
    }

    CMainFrm& Frame() { return *frame_; }
    CommandEngine& Engine() { return frame_->Engine(); }
    CEditStatic& Line() { return frame_->CommandBar().InputLine(); }
    std::vector<std::string> History() const
    {
        const QStringList lines = frame_->CommandBar().History().toPlainText().split('\n');
        std::vector<std::string> out;
        for (const QString& line : lines)
            out.push_back(line.toStdString());
        return out;
    }
    std::string LastHistoryLine() const { return History().back(); }

    bool IsSettled() { return IsFrameSettled(Engine()); }
    // Lets the GUI thread answer the engine until no command runs or the running one waits for input.
    void Settle() { SettleFrame(Engine()); }
    // Types into the drawing view as the user does; the engine gets time after every blank.
    void Type(const std::string& text)
    {
        for (const char c : text) {
            KeyClick(&Frame().View(), KeyOf(c), QString(QChar(c)));
            if (c == ' ')
                Settle();
        }
    }
    void Press(Qt::Key key)
    {
        const QString text = key == Qt::Key_Return ? "\r" : key == Qt::Key_Escape ? "\x1b" : key == Qt::Key_Backspace ? "\b" : "";
        KeyClick(&Frame().View(), key, text);
        Settle();
    }
    void TypeLine(const std::string& text)
    {
        Type(text);
        Press(Qt::Key_Return);
    }
    int LineCount()
    {
        int count = 0;
        for (GxEntity* entity : Engine().Database().CurrentBlock()->Entities())
            count += dynamic_cast<GxLine*>(entity) != nullptr;
        return count;
    }
    // Waits until the view shows the drawing as it is now.
    QImage ViewPicture()
    {
        Settle();
        Wait(150);  // the background pass and its repaint
        return Frame().View().grab().toImage();
    }
    // True when a pixel within 2 pixels of the world point differs from the background.
    bool InkNear(const QImage& picture, const Point2d& world, QRgb background)
    {
        int32_t x = 0, y = 0;
        Engine().Database().View().Transform().WorldToScreen(world.x, world.y, &x, &y);
        y = picture.height() - 1 - y;  // the transform counts rows from the bottom
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const QPoint p(x + dx, y + dy);
                if (picture.rect().contains(p) && picture.pixel(p) != background)
                    return true;
            }
        }
        return false;
    }

    std::unique_ptr<CMainFrm> frame_;
    bool withFileCommands_ = false;
    std::vector<std::string> messageBoxes_;
    int32_t answer_ = IDOK;
    std::string table_;
    std::string previousTable_;
};

}  // namespace

TEST_F(MainFrame, StartsWithItsWindowsInPlace)
{
    EXPECT_EQ(Frame().windowTitle().toStdString(), "Velmora Tablescan CAD");
    EXPECT_EQ(Frame().dockWidgetArea(&Frame().CommandBar()), Qt::BottomDockWidgetArea);
    EXPECT_EQ(Frame().dockWidgetArea(&Frame().CtrlBar()), Qt::RightDockWidgetArea);
    ASSERT_EQ(Frame().CtrlTabs().count(), 2);
    EXPECT_EQ(Frame().CtrlTabs().tabText(0), "Property");
    EXPECT_EQ(Frame().CtrlTabs().tabText(1), "Layers");
    EXPECT_FALSE(Frame().TextWindow().isVisible());
    EXPECT_EQ(Frame().centralWidget(), &Frame().View());
    EXPECT_EQ(Line().GetEchoLine(), "Command: ");
    // Panes: Ortho off (raised), OSnap on, Highlight on.
    CMainStatusBar& bar = Frame().StatusBar();
    EXPECT_EQ(bar.PaneText(2), "Ortho");
    EXPECT_EQ(bar.PaneText(3), "OSnap");
    EXPECT_EQ(bar.PaneText(4), "Highlight");
    EXPECT_TRUE(bar.IsPaneRaised(2));
    EXPECT_FALSE(bar.IsPaneRaised(3));
    EXPECT_FALSE(bar.IsPaneRaised(4));
    EXPECT_EQ(bar.PaneWidth(5), 80);
    // Timer 7 ran once (nothing to open); 1 has shown the caret after its second, 5 keeps running.
    Wait(1100);
    EXPECT_EQ(Frame().ArmedTimers().count(CMainFrm::kOpenFileTimer), 0u);
    EXPECT_EQ(Frame().ArmedTimers().count(CMainFrm::kCaretTimer), 0u);
    EXPECT_EQ(Frame().ArmedTimers().count(CMainFrm::kPulseTimer), 1u);
    EXPECT_TRUE(Line().IsCaretShown());
    // The instance: a slot in the table and a folder of its own.
    EXPECT_TRUE(IsInstanceWindow(CurrentInstanceId()));
    EXPECT_TRUE(std::filesystem::is_directory(GetTempFolder().InstanceFolder()));
}

TEST_F(MainFrame, TypedLineCommandDrawsInTheViewAndUndoRemovesIt)
{
    const QImage empty = ViewPicture();
    const QRgb background = empty.pixel(empty.width() / 2, empty.height() / 2);
    TypeLine("line 0,0 100,50 100,0 c");
    ASSERT_FALSE(Engine().IsCommandRunning());
    EXPECT_EQ(LineCount(), 3);

    const QImage drawn = ViewPicture();
    EXPECT_TRUE(InkNear(drawn, Point2d(50, 25), background));   // on 0,0 - 100,50
    EXPECT_TRUE(InkNear(drawn, Point2d(80, 40), background));
    EXPECT_TRUE(InkNear(drawn, Point2d(100, 25), background));  // on 100,50 - 100,0
    EXPECT_TRUE(InkNear(drawn, Point2d(50, 0), background));    // the closing line
    EXPECT_FALSE(InkNear(drawn, Point2d(60, 10), background));   // inside the triangle
    const std::vector<std::string> history = History();
    ASSERT_GE(history.size(), 2u);
    EXPECT_NE(std::find(history.begin(), history.end(), "Command: line"), history.end());
    EXPECT_EQ(Line().GetEchoLine(), "Command: ");

    TypeLine("undo");
    ASSERT_FALSE(Engine().IsCommandRunning());
    EXPECT_EQ(LineCount(), 0);
    const QImage undone = ViewPicture();
    // Away from the origin marker, which stays.
    EXPECT_FALSE(InkNear(undone, Point2d(80, 40), background));
}

TEST_F(MainFrame, EscAndEnterPutThePromptsIntoTheHistory)
{
    // Esc with nothing typed and no command: the default prompt alone.
    Press(Qt::Key_Escape);
    EXPECT_EQ(LastHistoryLine(), "Command: ");
    // Esc while a command asks for a point: its prompt and " *Cancel*".
    TypeLine("line");
    ASSERT_TRUE(Engine().IsCommandRunning());
    const std::string prompt = Line().Prompt();
    EXPECT_FALSE(prompt.empty());
    Press(Qt::Key_Escape);
    EXPECT_FALSE(Engine().IsCommandRunning());
    const std::vector<std::string> history = History();
    EXPECT_NE(std::find(history.begin(), history.end(), prompt + " *Cancel*"), history.end());
    // Typed text and Esc: the typed text echoed with " *Cancel*".
    Type("abc");
    EXPECT_EQ(Line().TypedText(), "abc");
    Press(Qt::Key_Escape);
    EXPECT_EQ(LastHistoryLine(), "Command: abc *Cancel*");
    EXPECT_TRUE(Line().TypedText().empty());
}

TEST_F(MainFrame, BackspaceRemovesAWholeCharacterInBothCommandLines)
{
    for (const char c : std::string("l\xC3\xA4\xE4\xB8\xAD"))  // "lä中"
        Frame().WindowProc(WM_CHAR, static_cast<uint8_t>(c), 0);
    EXPECT_EQ(Line().TypedText(), "l\xC3\xA4\xE4\xB8\xAD");
    Press(Qt::Key_Backspace);
    EXPECT_EQ(Line().TypedText(), "l\xC3\xA4");
    Press(Qt::Key_Backspace);
    EXPECT_EQ(Line().TypedText(), "l");
    EXPECT_EQ(Frame().TextWindow().InputLine().TypedText(), "l");
    Press(Qt::Key_Backspace);
    Press(Qt::Key_Backspace);  // on empty text: nothing
    EXPECT_EQ(Line().TypedText(), "");
}

TEST_F(MainFrame, TextWindowMirrorsTheCommandBoxAndF2TogglesIt)
{
    TypeLine("line");
    Press(Qt::Key_Escape);
    EXPECT_EQ(Frame().TextWindow().History().toPlainText(), Frame().CommandBar().History().toPlainText());

    Frame().ToggleTextWindow();
    EXPECT_TRUE(Frame().TextWindow().isVisible());
    // Typing in the text window extends both input lines; Esc there cancels like in the main window.
    KeyClicks(&Frame().TextWindow(), "xy");
    EXPECT_EQ(Frame().TextWindow().InputLine().TypedText(), "xy");
    EXPECT_EQ(Line().TypedText(), "xy");
    KeyClick(&Frame().TextWindow(), Qt::Key_Escape, "\x1b");
    Settle();
    EXPECT_EQ(LastHistoryLine(), "Command: xy *Cancel*");
    EXPECT_TRUE(Frame().TextWindow().isVisible());
    // The close box only hides it.
    Frame().TextWindow().close();
    EXPECT_FALSE(Frame().TextWindow().isVisible());
    EXPECT_FALSE(Frame().IsClosed());
}

TEST_F(MainFrame, HistoryAndRowsFollowTheirLimits)
{
    CHistoryEdit& history = Frame().CommandBar().History();
    history.clear();
    history.AppendLine("first");
    EXPECT_EQ(history.toPlainText(), "first");  // no line break in front of the first line
    history.setPlainText(QString(28001, 'a'));
    history.AppendLine("new");
    const QString text = history.toPlainText();
    EXPECT_EQ(text.size(), 14001 + 1 + 3);
    EXPECT_TRUE(text.endsWith("a\nnew"));

    CCommandBar& bar = Frame().CommandBar();
    const int lineHeight = bar.LineHeight();
    bar.SetRows(1);
    EXPECT_EQ(bar.RowHeight(), lineHeight + 8);
    bar.SetRows(3);
    EXPECT_EQ(bar.RowHeight(), 3 * lineHeight + 9);
    bar.SetRows(0);
    bar.SetRows(101);
    EXPECT_EQ(bar.Rows(), 3);

    // A prompt longer than the buffer is cut; a line too long for the window keeps its end visible.
    Line().SetPrompt(std::string(2000, 'p'));
    EXPECT_EQ(Line().Prompt().size(), CEditStatic::kMaxPromptBytes);
    Line().SetPrompt("Prompt: ");
    Type(std::string(300, 'x') + "END");
    EXPECT_TRUE(Line().VisibleText().endsWith("END"));
    EXPECT_LT(Line().VisibleText().size(), 300 + 3);
    EXPECT_EQ(Line().TypedText().size(), 303u);
}

TEST_F(MainFrame, StatusPanesToggleTheirModes)
{
    CMainStatusBar& bar = Frame().StatusBar();
    const auto click = [&](int pane, Qt::MouseButton button = Qt::LeftButton) {
        MouseClick(&bar, button, bar.PaneRect(pane).center());
    };
    click(2);
    EXPECT_TRUE(GetPreference().Ortho);
    EXPECT_FALSE(bar.IsPaneRaised(2));
    click(2);
    EXPECT_FALSE(GetPreference().Ortho);
    EXPECT_TRUE(bar.IsPaneRaised(2));
    // OSnap: only the suspend bit changes.
    click(3);
    EXPECT_EQ(GetPreference().OSnapMode, 0x25u | 0x4000u);
    EXPECT_TRUE(bar.IsPaneRaised(3));
    click(3);
    EXPECT_EQ(GetPreference().OSnapMode, 0x25u);
    // Without snap modes the object-snap dialog opens instead.
    int dialogs = 0;
    MainFrameHooks& hooks = GetMainFrameHooks();
    const auto previous = hooks.snapDialog;
    hooks.snapDialog = [&](CMainFrm&) {
        ++dialogs;
        GetPreference().OSnapMode = 0x1;
        return IDOK;
    };
    GetPreference().OSnapMode = 0;
    click(3);
    hooks.snapDialog = previous;
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(bar.IsPaneRaised(3));
    click(4);
    EXPECT_FALSE(GetPreference().HighltEntity);
    click(4);
    EXPECT_TRUE(GetPreference().HighltEntity);
    // Pane 0 is no toggle; a status text never changes its width.
    const int width = bar.PaneWidth(0);
    bar.MainWindow()->Send(WM_CAD_STATUS_TEXT, 0, reinterpret_cast<intptr_t>("X:1.0000, Y:2.0000"));
    EXPECT_EQ(bar.PaneText(0), "X:1.0000, Y:2.0000");
    EXPECT_EQ(bar.PaneWidth(0), width);
    // A short text gets a pane of twice the font height.
    Frame().SetPaneTextFit(1, "a");
    EXPECT_EQ(bar.PaneWidth(1), 2 * QFontMetrics(bar.font()).height());
}

TEST_F(MainFrame, ProgressEndOfAnEarlierCommandLeavesTheNextOnesBar)
{
    // The first command's end arrives late, after the second command's progress began.
    Engine().BeginProgress("First", 10);
    Engine().EndProgress();  // posted, not yet handled
    TypeLine("open");
    ASSERT_TRUE(Engine().IsCommandRunning());
    ASSERT_NE(Frame().ProgressControl(), nullptr);
    EXPECT_TRUE(Frame().StatusBar().IsSimple());
    EXPECT_EQ(Frame().StatusBar().SimpleText(), "Second");
    Press(Qt::Key_Escape);
    EXPECT_EQ(Frame().ProgressControl(), nullptr);
    EXPECT_FALSE(Frame().StatusBar().IsSimple());

    // A progress label wider than the bar: the control takes the last 100 pixels.
    Frame().BeginProgressBar(std::string(400, 'W'));
    const QRect control = Frame().ProgressControl()->geometry();
    EXPECT_EQ(control.right(), Frame().StatusBar().rect().right());
    EXPECT_EQ(control.width(), 100);
    Frame().EndProgressBar();
}

TEST_F(MainFrame, LongProgressMovesTheBarWithoutWaitingForTheWindowAndEscStopsIt)
{
    TestCommandState& state = TestCommandState::Instance();
    state.Reset();
    state.progressRange = 200000000;
    Type("qsave");
    KeyClick(&Frame().View(), Qt::Key_Return, "\r");
    auto barValue = [this] { return Frame().ProgressControl() ? Frame().ProgressControl()->value() : -1; };
    ASSERT_TRUE(WaitUntil([&] { return barValue() > 0; })) << "the bar never moved";
    // The window answers nothing for a while: a position that waited for it would stop the work.
    const int64_t before = state.progressSteps;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (state.progressSteps - before < 1000000 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(state.progressSteps - before, 1000000);
    const int shown = barValue();
    EXPECT_TRUE(WaitUntil([&] { return barValue() > shown; })) << "the bar stopped at " << shown;
    ASSERT_TRUE(Engine().IsCommandRunning());
    Press(Qt::Key_Escape);
    EXPECT_FALSE(Engine().IsCommandRunning());
    EXPECT_TRUE(state.spinSawCancel);
    EXPECT_TRUE(WaitUntil([&] { return Frame().ProgressControl() == nullptr; }));
}

TEST_F(MainFrame, TitleCarriesTheProjectPathAfterASave)
{
    ScratchDir scratch;
    const std::string path = scratch.File("drawing.ksp");
    TypeLine("line 0,0 10,10");
    Press(Qt::Key_Return);
    ASSERT_EQ(Engine().Database().SaveProjectFile(path), 0);
    Frame().FrameWindow().Post(WM_CAD_UPDATE_TITLE);
    Settle();
    EXPECT_EQ(Frame().windowTitle().toStdString(), "Velmora Tablescan CAD - " + path);
}

TEST_F(MainFrame, TheMainWindowAndItsDialogsShowTheProgramIcon)
{
    // Through a pixmap as the window's icon goes, so that both are premultiplied alike.
    const QImage expected =
        QPixmap::fromImage(QImage(ProgramIcon::ResourcePath(32))).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(expected.size(), QSize(32, 32));
    CInputDlg dialog;
    for (QWidget* window : {static_cast<QWidget*>(&Frame()), static_cast<QWidget*>(&dialog),
                            static_cast<QWidget*>(&Frame().TextWindow())}) {
        const QImage icon = window->windowIcon().pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(icon, expected) << window->metaObject()->className();
    }
}

TEST_F(MainFrame, OpenSaveAndQuickSaveListTheFileFirstInTheHistory)
{
    ScratchDir scratch;
    const std::string first = scratch.File("first.ksp");
    const std::string second = scratch.File("second.ksp");
    TypeLine("line 0,0 10,10");
    Press(Qt::Key_Return);
    ASSERT_EQ(Engine().Database().SaveProjectFile(first), 0);
    ASSERT_EQ(Engine().Database().SaveProjectFile(second), 0);
    frame_.reset();
    withFileCommands_ = true;
    Open();
    RecentFileList& recent = GetRecentFileList();
    const auto newest = [&recent](size_t count) {
        return std::vector<std::string>(recent.Files().begin(),
                                        recent.Files().begin() + std::min(count, recent.Files().size()));
    };

    const auto open = [this](const std::string& path) {
        Engine().RunCommandWithArgument("open", path);
        Settle();
    };
    open(first);
    EXPECT_EQ(newest(1), std::vector<std::string>{first});
    open(second);
    EXPECT_EQ(newest(2), (std::vector<std::string>{second, first}));
    TypeLine("line 0,0 5,0");
    Press(Qt::Key_Return);
    answer_ = IDNO;
    TypeLine("qsave");
    EXPECT_FALSE(Engine().Database().IsModified());
    EXPECT_EQ(newest(2), (std::vector<std::string>{second, first}));
    open(first);
    EXPECT_EQ(newest(2), (std::vector<std::string>{first, second}));
    EXPECT_EQ(std::count(recent.Files().begin(), recent.Files().end(), first), 1);
    // Kept in the settings at once: the list read back holds the same files.
    RecentFileList reread(SettingsStore::User());
    reread.Load();
    EXPECT_EQ(reread.Files(), recent.Files());
}

TEST_F(MainFrame, CloseIsRefusedWhileACommandRunsAndThenClosesCleanly)
{
    TypeLine("line");
    ASSERT_TRUE(Engine().IsCommandRunning());
    EXPECT_FALSE(Frame().close());
    ASSERT_EQ(messageBoxes_.size(), 1u);
    EXPECT_TRUE(Engine().IsCommandRunning());  // still waits for its point
    EXPECT_TRUE(Frame().isVisible());
    Press(Qt::Key_Escape);
    // The drawing is unchanged: no question.
    EXPECT_TRUE(Frame().close());
    EXPECT_EQ(messageBoxes_.size(), 1u);
    EXPECT_TRUE(Frame().IsClosed());
    EXPECT_FALSE(IsInstanceWindow(CurrentInstanceId()));
    EXPECT_FALSE(std::filesystem::exists(GetTempFolder().InstanceFolder()));
    // After closing, keys reach no command.
    KeyClicks(&Frame().View(), "line ");
    EXPECT_FALSE(Engine().IsCommandRunning());
}

TEST_F(MainFrame, ModifiedDrawingAsksOnceAndCancelKeepsTheFrame)
{
    TypeLine("line 0,0 10,10");
    Press(Qt::Key_Return);
    ASSERT_TRUE(Engine().Database().IsModified());
    answer_ = IDCANCEL;
    EXPECT_FALSE(Frame().close());
    EXPECT_EQ(messageBoxes_.size(), 1u);
    answer_ = IDNO;
    EXPECT_TRUE(Frame().close());
    EXPECT_EQ(messageBoxes_.size(), 2u);
    EXPECT_TRUE(Frame().IsClosed());
}

TEST_F(MainFrame, QuitClosesAfterItsCommandEndedAndAsksToSaveOnlyOnce)
{
    TypeLine("line 0,0 10,10");
    Press(Qt::Key_Return);
    answer_ = IDNO;
    TypeLine("quit");
    EXPECT_TRUE(Frame().IsClosed());
    ASSERT_EQ(messageBoxes_.size(), 1u);  // the quit command's own question only
    EXPECT_FALSE(Engine().IsCommandRunning());
}

TEST_F(MainFrame, DestroyingTheFrameWhileACommandWaitsEndsItsThreads)
{
    TypeLine("line");
    ASSERT_TRUE(Engine().IsCommandRunning());
    frame_.reset();  // no hang, no thread left running
    EXPECT_FALSE(IsInstanceWindow(CurrentInstanceId()));
}

namespace {

// A Property tab like the shell's own: a page that observes the engine.
class ObservingPage : public QWidget, public EngineObserver {
public:
    bool OnEngineEvent(uintptr_t event, intptr_t) override
    {
        events.push_back(event);
        return true;
    }
    std::vector<uintptr_t> events;
};

}  // namespace

TEST_F(MainFrame, FileNamedOnTheCommandLineOpensAndTheObserversHearOfIt)
{
    ScratchDir scratch;
    const std::string path = scratch.File("Saved.KSP");  // the extension in capitals
    TypeLine("line 0,0 10,10");
    Press(Qt::Key_Return);
    ASSERT_EQ(Engine().Database().SaveProjectFile(path), 0);
    frame_.reset();

    ObservingPage* page = nullptr;
    MainFrameHooks& hooks = GetMainFrameHooks();
    const auto previous = hooks.createPropertyView;
    hooks.createPropertyView = [&](CMainFrm&) { return page = new ObservingPage; };
    Open({path});
    hooks.createPropertyView = previous;
    Wait(300);
    EXPECT_EQ(LineCount(), 1);
    EXPECT_EQ(Frame().windowTitle().toStdString(), "Velmora Tablescan CAD - " + path);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Frame().CtrlTabs().widget(0), page);
    EXPECT_NE(std::find(page->events.begin(), page->events.end(), kEngineSelectionChanged), page->events.end());
}

TEST_F(MainFrame, TwoOrMoreArgumentsOpenNothing)
{
    ScratchDir scratch;
    const std::string path = scratch.File("one.ksp");
    TypeLine("line 0,0 10,10");
    Press(Qt::Key_Return);
    ASSERT_EQ(Engine().Database().SaveProjectFile(path), 0);
    frame_.reset();
    Open({path, path});
    Wait(300);
    EXPECT_EQ(LineCount(), 0);
    EXPECT_EQ(Frame().windowTitle().toStdString(), "Velmora Tablescan CAD");
}

TEST_F(MainFrame, PaneClicksOutsideTheTogglesChangeNothing)
{
    CMainStatusBar& bar = Frame().StatusBar();
    const bool ortho = GetPreference().Ortho;
    const uint32_t snapModes = GetPreference().OSnapMode;
    const bool highlight = GetPreference().HighltEntity;
    MouseClick(&bar, Qt::LeftButton, bar.PaneRect(0).center());
    MouseClick(&bar, Qt::LeftButton, bar.PaneRect(1).center());
    MouseClick(&bar, Qt::LeftButton, bar.PaneRect(5).center());
    EXPECT_EQ(GetPreference().Ortho, ortho);
    EXPECT_EQ(GetPreference().OSnapMode, snapModes);
    EXPECT_EQ(GetPreference().HighltEntity, highlight);
    // A double click: the press toggles, the double click itself changes nothing.
    const QPoint at = bar.PaneRect(2).center();
    MouseClick(&bar, Qt::LeftButton, at);
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(at), QPointF(bar.mapToGlobal(at)), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&bar, &doubleClick);
    EXPECT_TRUE(GetPreference().Ortho);
}

TEST_F(MainFrame, TextWindowTooSmallForALineHidesItsHistory)
{
    CTextWindowDlg& window = Frame().TextWindow();
    window.show();
    window.resize(300, window.LineHeight() + 6);
    Wait(20);
    EXPECT_FALSE(window.History().isVisible());
    EXPECT_TRUE(window.InputLine().isVisible());
    window.resize(300, 200);
    Wait(20);
    EXPECT_TRUE(window.History().isVisible());
    window.hide();
}

TEST(OriginMarker, PulseRunsUpAndDownAndTheCycleWraps)
{
    OriginMarker marker;
    std::vector<int32_t> pulses, cycles;
    for (int i = 0; i < 22; ++i) {
        marker.StepPulse();
        pulses.push_back(marker.Pulse());
        cycles.push_back(marker.Cycle());
    }
    EXPECT_EQ(pulses, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2}));
    EXPECT_EQ(cycles, (std::vector<int32_t>{1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4}));
}

TEST_F(MainFrame, KeysTypedAheadOfABusyCommandAreKept)
{
    // No pause after the blanks: the keys arrive while the command still works on the last point.
    for (const char c : std::string("line 0,0 100,50 100,0 c"))
        KeyClick(&Frame().View(), KeyOf(c), QString(QChar(c)));
    KeyClick(&Frame().View(), Qt::Key_Return, "\r");
    for (int i = 0; i < 20 && (Engine().IsCommandRunning() || Frame().View().HasTypedAhead()); ++i)
        Settle();
    EXPECT_FALSE(Engine().IsCommandRunning());
    // The dynamic-input box takes the points after the first from the last one, as when typed slowly.
    std::vector<std::pair<Point2d, Point2d>> lines;
    for (GxEntity* entity : Engine().Database().CurrentBlock()->Entities())
        if (auto* line = dynamic_cast<GxLine*>(entity))
            lines.emplace_back(line->Start(), line->End());
    EXPECT_EQ(lines, (std::vector<std::pair<Point2d, Point2d>>{
                         {{0, 0}, {100, 50}}, {{100, 50}, {200, 50}}, {{200, 50}, {0, 0}}}));
}

TEST_F(MainFrame, ResizingTheViewSetsTheViewportAndTheDynamicInputFontOnce)
{
    CMainView& view = Frame().View();
    const QFont font = view.DynamicInputEdit().font();
    EXPECT_EQ(font.family(), "Tahoma");
    EXPECT_EQ(font.pixelSize(), 18);
    Frame().resize(700, 500);
    Wait(30);
    const Viewport& viewport = Engine().Database().View().Transform().GetViewport();
    EXPECT_EQ(viewport.Width(), view.width());
    EXPECT_EQ(viewport.Height(), view.height());
    view.DynamicInputEdit().setFont(QFont("Sans", 9));
    Frame().resize(720, 520);
    Wait(30);
    EXPECT_EQ(view.DynamicInputEdit().font().pointSize(), 9);  // only the first resize sets it
}

TEST_F(MainFrame, FloatingCommandBoxStaysAtLeast200PixelsWide)
{
    CCommandBar& bar = Frame().CommandBar();
    bar.setFloating(true);
    bar.resize(120, bar.height());
    Wait(20);
    EXPECT_GE(bar.width(), CCommandBar::kMinFloatingWidth);
    bar.setFloating(false);
}

TEST_F(MainFrame, PanShiftsTheComposedPictureAtOnceAndComposesWhenTheViewHoldsStill)
{
    const QImage empty = ViewPicture();
    const QRgb background = empty.pixel(empty.width() / 2, empty.height() / 2);
    TypeLine("line 100,100 300,100");
    Press(Qt::Key_Return);
    ViewPicture();
    CMainView& view = Frame().View();
    ViewTransform& transform = Engine().Database().View().Transform();
    const int composed = view.ComposedPaintCount();

    transform.Pan(Point2d(-60, -40), false);
    view.repaint();
    EXPECT_EQ(view.ComposedPaintCount(), composed);  // shown by shifting
    const QImage shifted = view.grab().toImage();
    EXPECT_TRUE(InkNear(shifted, Point2d(200, 100), background));   // where the line is now
    EXPECT_FALSE(InkNear(shifted, Point2d(200, 160), background));

    Wait(CMainView::kComposeAfterPanMs * 3);
    EXPECT_GT(view.ComposedPaintCount(), composed);
    EXPECT_FALSE(transform.IsViewChanged());
    EXPECT_TRUE(InkNear(view.grab().toImage(), Point2d(200, 100), background));

    // A zoom is no shift: it composes at once.
    const int beforeZoom = view.ComposedPaintCount();
    transform.ZoomScale(2.0);
    view.repaint();
    EXPECT_EQ(view.ComposedPaintCount(), beforeZoom + 1);
}

TEST_F(MainFrame, AnsweringYesSavesBeforeClosingAndAnAbandonedSaveKeepsTheFrame)
{
    ScratchDir scratch;
    TypeLine("line 0,0 10,10");
    Press(Qt::Key_Return);
    MainFrameHooks& hooks = GetMainFrameHooks();
    const auto previous = hooks.quickSave;
    int saves = 0;
    hooks.quickSave = [&](CMainFrm& frame) {  // the save-as question, abandoned
        ++saves;
        frame.BeginProgressBar("Saving");
    };
    answer_ = IDYES;
    EXPECT_FALSE(Frame().close());
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(Frame().IsClosed());
    EXPECT_EQ(Frame().ProgressControl(), nullptr);  // the save's progress bar is gone
    const std::string path = scratch.File("kept.ksp");
    hooks.quickSave = [&](CMainFrm& frame) { frame.Engine().Database().SaveProjectFile(path); };
    EXPECT_TRUE(Frame().close());
    hooks.quickSave = previous;
    EXPECT_TRUE(Frame().IsClosed());
    EXPECT_TRUE(std::filesystem::exists(path));
}

namespace {

void ClickView(QWidget& view, const QPoint& at)
{
    const QPointF local(at);
    const QPointF global(view.mapToGlobal(at));
    QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &move);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &release);
}

}  // namespace

TEST_F(MainFrame, ClicksInTheViewAnswerPointRequests)
{
    TypeLine("line");
    ASSERT_TRUE(Engine().IsCommandRunning());
    const int32_t height = Frame().View().height();
    ClickView(Frame().View(), QPoint(40, height / 2));
    Settle();
    ClickView(Frame().View(), QPoint(200, height / 2 + 37));
    Settle();
    Press(Qt::Key_Escape);
    ASSERT_FALSE(Engine().IsCommandRunning());
    EXPECT_EQ(LineCount(), 1);
}

namespace {

// The row of the named layer in the Layers tab; -1 when it is not listed.
int LayerRow(CTreeListCtrl& tree, const QString& name)
{
    for (int row = 0; row < tree.GetItemCount(); ++row) {
        if (tree.GetItemText(row, 0) == name)
            return row;
    }
    return -1;
}

// A double click on a cell toggles a shown or locked cell.
void DoubleClickCell(CTreeListCtrl& tree, int row, int column)
{
    QWidget* viewport = tree.viewport();
    const QPointF at(tree.GetSubItemRect(row, column).center());
    const QPointF global(viewport->mapToGlobal(at.toPoint()));
    const std::pair<QEvent::Type, Qt::MouseButtons> steps[] = {
        {QEvent::MouseButtonPress, Qt::LeftButton},
        {QEvent::MouseButtonRelease, Qt::NoButton},
        {QEvent::MouseButtonDblClick, Qt::LeftButton},
        {QEvent::MouseButtonRelease, Qt::NoButton},
    };
    for (const auto& [type, held] : steps) {
        QMouseEvent event(type, at, global, Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    }
}

void SendViewMouse(QWidget& view, QEvent::Type type, Qt::MouseButton button, const QPoint& at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QMouseEvent event(type, QPointF(at), QPointF(view.mapToGlobal(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
}

// Watches for the next popup menu: records its items' command ids (0 for a separator) and check
// marks, then chooses the item with the command id as the keyboard does.
class PopupChooser {
public:
    explicit PopupChooser(int command) : command_(command)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(5);
    }
    std::vector<int> ids;
    std::vector<int> checked;
    bool chosen = false;

private:
    void Poll()
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        timer_.stop();
        QAction* target = nullptr;
        for (QAction* action : menu->actions()) {
            const int id = action->isSeparator() ? 0 : action->data().toInt();
            ids.push_back(id);
            if (action->isChecked())
                checked.push_back(id);
            if (id == command_)
                target = action;
        }
        if (!target) {
            menu->close();
            return;
        }
        menu->setActiveAction(target);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &enter);
        chosen = true;
    }
    int command_;
    QTimer timer_;
};

}  // namespace

TEST_F(MainFrame, LayersTabListsTheLayersAndTogglesThem)
{
    auto* layers = dynamic_cast<CLayerView*>(Frame().CtrlTabs().widget(1));
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(Engine().GetLayerTreeList(), layers);
    Frame().CtrlTabs().setCurrentIndex(1);
    Wait(20);
    CTreeListCtrl& tree = layers->List();
    ASSERT_EQ(tree.GetItemCount(), 2);  // the new drawing's layers
    EXPECT_EQ(tree.GetItemText(0, 0), "0");
    EXPECT_EQ(tree.GetItemText(1, 0), "dim");

    TypeLine("seperatelayers");
    int row = LayerRow(tree, "walls");
    ASSERT_GE(row, 0);
    EXPECT_EQ(tree.GetItemText(row, 1), "True");
    EXPECT_EQ(tree.GetItemText(row, 2), "False");

    DoubleClickCell(tree, row, 1);
    DoubleClickCell(tree, row, 2);
    EXPECT_EQ(tree.GetItemText(row, 1), "False");
    EXPECT_EQ(tree.GetItemText(row, 2), "True");
    GxLayer* walls = Engine().Database().LayerList()->FindLayer("walls");
    ASSERT_NE(walls, nullptr);
    EXPECT_FALSE(walls->IsVisible());
    EXPECT_TRUE(walls->IsLocked());

    // Undo runs on the command thread; the list is refilled with the layer unlocked again.
    TypeLine("undo");
    row = LayerRow(tree, "walls");
    ASSERT_GE(row, 0);
    EXPECT_EQ(tree.GetItemText(row, 1), "False");
    EXPECT_EQ(tree.GetItemText(row, 2), "False");
    EXPECT_FALSE(Engine().Database().LayerList()->FindLayer("walls")->IsLocked());

    // While a command runs the tab refuses the change and says why.
    TypeLine("line");
    ASSERT_TRUE(Engine().IsCommandRunning());
    const size_t boxes = messageBoxes_.size();
    DoubleClickCell(tree, row, 1);
    EXPECT_EQ(tree.GetItemText(row, 1), "False");
    EXPECT_EQ(messageBoxes_.size(), boxes + 1);
    Press(Qt::Key_Escape);
}

TEST_F(MainFrame, RightClickDuringAPointRequestOffersTheSnapMenu)
{
    TypeLine("line");
    ASSERT_TRUE(Engine().IsCommandRunning());
    const QPoint at(60, Frame().View().height() / 2);
    {
        PopupChooser chooser(32782);  // quadrant
        SendViewMouse(Frame().View(), QEvent::MouseButtonPress, Qt::RightButton, at);
        Settle();
        ASSERT_TRUE(chooser.chosen);
        const std::vector<int> order = {32788, 32789, 0, 32779, 32780, 32785, 32781, 32782,
                                        32783, 32786, 32784, 32787, 0, 32778};
        EXPECT_EQ(chooser.ids, order);
        EXPECT_EQ(chooser.checked, (std::vector<int>{32779, 32785, 32781}));  // the modes 0x25
    }
    EXPECT_EQ(GetPreference().OSnapMode, 0x25u | 0x10u);
    EXPECT_TRUE(Engine().IsCommandRunning());  // the request still waits

    {
        PopupChooser chooser(32789);  // cancel
        SendViewMouse(Frame().View(), QEvent::MouseButtonPress, Qt::RightButton, at);
        Settle();
        ASSERT_TRUE(chooser.chosen);
    }
    EXPECT_FALSE(Engine().IsCommandRunning());
    EXPECT_EQ(LineCount(), 0);
}

TEST_F(MainFrame, DynamicInputBoxTakesTheFocusAndTheTypedPoints)
{
    CMainView& view = Frame().View();
    CDynamicInputEdit& box = view.DynamicInputEdit();
    EXPECT_EQ(box.parentWidget(), &view);
    EXPECT_EQ(GetDlgCtrlID(&box), CDynamicInputEdit::kControlId);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(Engine().Database().View().Dynamic().Box(), static_cast<DynamicInputBox*>(&box));

    Frame().activateWindow();
    QApplication::setActiveWindow(&Frame());
    TypeLine("line");
    ASSERT_TRUE(Engine().IsCommandRunning());
    EXPECT_TRUE(box.isVisible());  // every request shows the box next to the cursor
    view.setFocus();
    Frame().FocusDynamicInput();
    EXPECT_TRUE(box.hasFocus());

    // What is typed into the box reaches the request through the view: the first point is absolute,
    // the second is taken as offsets from the first.
    for (const char* point : {"10,20", "30,20"}) {
        for (const char c : std::string(point)) {
            KeyClick(&box, KeyOf(c), QString(QChar(c)));
            Wait(5);  // the box's posts reach the view before the next key, as with a typist
        }
        KeyClick(&box, Qt::Key_Return, "\r");
        Settle();
    }
    Press(Qt::Key_Escape);
    ASSERT_FALSE(Engine().IsCommandRunning());
    ASSERT_EQ(LineCount(), 1);
    GxLine* line = nullptr;
    for (GxEntity* entity : Engine().Database().CurrentBlock()->Entities())
        line = line ? line : dynamic_cast<GxLine*>(entity);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Start(), Point2d(10, 20));
    EXPECT_EQ(line->End(), Point2d(40, 40));
}

TEST_F(MainFrame, MiddleButtonPanHoldsTheMouseUntilReleased)
{
    CMainView& view = Frame().View();
    const QPoint at(100, 100);
    SendViewMouse(view, QEvent::MouseButtonPress, Qt::MiddleButton, at);
    EXPECT_EQ(QWidget::mouseGrabber(), &view);
    SendViewMouse(view, QEvent::MouseButtonRelease, Qt::MiddleButton, at);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

// ---- The view as a newcomer drives it: real mouse moves and clicks through the window system ----

namespace {

// A world point in the view's pixels (rows counted down from the top).
QPoint PixelOf(CommandEngine& engine, const Point2d& world)
{
    const ViewTransform& transform = engine.Database().View().Transform();
    int32_t x = 0, y = 0;
    transform.WorldToScreen(world.x, world.y, &x, &y);
    return QPoint(x, transform.GetViewport().y1 - y);
}

// The distance from a pixel to the segment between two others.
double DistanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0) : 0.0;
    const QPointF nearest = a + t * ab;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

}  // namespace

class ViewInput : public MainFrame {
protected:
    void SetUp() override
    {
        MainFrame::SetUp();
        QApplication::setActiveWindow(&Frame());
        Frame().View().setFocus();
    }
    CMainView& View() { return Frame().View(); }
    CDynamicInputEdit& Box() { return View().DynamicInputEdit(); }
    // Keys go where the user's keys go: the widget with the focus (the box during a request).
    QWidget* KeyTarget()
    {
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus : &View();
    }
    void TypeKeys(const std::string& text)
    {
        QTest::keyClicks(KeyTarget(), QString::fromStdString(text));
    }
    void EnterKey() { QTest::keyClick(KeyTarget(), Qt::Key_Return); }
    // A request waits and nothing held back for it (a click that came before it) is still to go.
    bool RequestWaits()
    {
        return WaitUntil(
            [&] { return !View().HasTypedAhead() && IsSettled() && Engine().Input().IsRequestActive(); });
    }
    QString Coordinates() { return Frame().StatusBar().PaneText(0); }
    // The status bar's coordinates of the world point under the pixel.
    QString CoordinatesAt(const QPoint& pixel)
    {
        const ViewTransform& transform = Engine().Database().View().Transform();
        double x = 0.0, y = 0.0;
        transform.ScreenToWorldMatrix().Apply(pixel.x(), transform.GetViewport().y1 - pixel.y(), &x, &y);
        char text[96];
        std::snprintf(text, sizeof text, "X:%-.4f, Y:%-.4f", x, y);
        return QString(text);
    }
};

// Selecting redraws only the places of the items whose highlight changed: the view must show what a
// full redraw of the same state shows, in the frame and in the background picture it comes from.
class SelectionRepaint : public ViewInput {
protected:
    void SetUp() override
    {
        ViewInput::SetUp();
        GetPreference().HighltEntity = false;  // no hover highlight over the pictures compared
        TypeLine("line 0,0 0,200 120,200");     // an L
        Press(Qt::Key_Return);
        TypeLine("arc 400,100 370.710678,170.710678 300,200");  // in the first quadrant of its centre
        TypeLine("zoom e");
        ASSERT_TRUE(FullRedraw());
    }
    GdiDisplayDevice& Device() { return *dynamic_cast<GdiDisplayDevice*>(Engine().Database().View().Device()); }
    RedrawThread& Redraw() { return Engine().GetRedrawThread(); }
    // Redraws everything as a change of the drawing does and waits until the view shows the redraw
    // thread's picture.
    bool FullRedraw()
    {
        const uint32_t passes = Redraw().PassesCompleted();
        Engine().RefreshView(true);
        return WaitUntil([&] {
            return IsSettled() && Redraw().PassesCompleted() > passes && Redraw().IdleEvent().IsSet() &&
                   !Device().IsBackgroundReady();
        });
    }
    struct Pictures {
        QImage frame, background;
    };
    Pictures Shown() { return {Device().FrameBitmap().Image()->copy(), Device().BackgroundBitmap().Image()->copy()}; }
    // The pictures after a selection change, then those of a full redraw of the same state.
    void ExpectSameAsAFullRedraw(const char* what)
    {
        SCOPED_TRACE(what);
        const Pictures patched = Shown();
        ASSERT_TRUE(FullRedraw());
        const Pictures full = Shown();
        EXPECT_TRUE(patched.frame == full.frame);
        EXPECT_TRUE(patched.background == full.background);
    }
    // Waits until a paint redrew the places of a selection change that left `gripped` entities.
    bool PatchedAfter(int32_t partial, int32_t gripped)
    {
        return WaitUntil([&] {
            return IsSettled() && Device().PartialComposeCount() > partial &&
                   Engine().Database().View().GripSetCount() == gripped;
        });
    }
};

TEST_F(SelectionRepaint, APickACrossingWindowAndEscShowWhatAFullRedrawShows)
{
    const Pictures unselected = Shown();
    const uint32_t passes = Redraw().PassesStarted();
    // A click on the arc.
    const double angle = 0.8;
    const QPoint onArc = PixelOf(Engine(), Point2d(300 + 100 * std::cos(angle), 100 + 100 * std::sin(angle)));
    int32_t partial = Device().PartialComposeCount();
    QTest::mouseMove(&View(), onArc);
    QTest::mouseClick(&View(), Qt::LeftButton, {}, onArc);
    ASSERT_TRUE(PatchedAfter(partial, 1));
    EXPECT_EQ(Redraw().PassesStarted(), passes) << "the redraw thread had nothing to draw again";
    EXPECT_FALSE(Shown().frame == unselected.frame);
    ExpectSameAsAFullRedraw("the arc picked");

    // Esc drops the selection: the picture is the unselected one again.
    partial = Device().PartialComposeCount();
    QTest::keyClick(KeyTarget(), Qt::Key_Escape);
    ASSERT_TRUE(PatchedAfter(partial, 0));
    EXPECT_TRUE(Shown().frame == unselected.frame);
    EXPECT_TRUE(Shown().background == unselected.background);

    // A crossing window, right to left over the L's top bar.
    partial = Device().PartialComposeCount();
    const uint32_t passesBeforeWindow = Redraw().PassesStarted();
    for (const Point2d& corner : {Point2d(80, 150), Point2d(40, 250)}) {
        const QPoint at = PixelOf(Engine(), corner);
        QTest::mouseMove(&View(), at);
        QTest::mouseClick(&View(), Qt::LeftButton, {}, at);
        ASSERT_TRUE(WaitUntil([&] { return IsSettled(); }));
    }
    ASSERT_TRUE(PatchedAfter(partial, 1));
    EXPECT_EQ(Redraw().PassesStarted(), passesBeforeWindow) << "the window's rubber band is no reason to redraw";
    ExpectSameAsAFullRedraw("the top bar crossed");
    partial = Device().PartialComposeCount();
    QTest::keyClick(KeyTarget(), Qt::Key_Escape);
    ASSERT_TRUE(PatchedAfter(partial, 0));
    EXPECT_TRUE(Shown().frame == unselected.frame);
}

TEST_F(ViewInput, APanCountsFromThePressEvenWhereTheMouseLastMoved)
{
    // The pointer came to the press point without a move (as after a dialog closed over the view).
    const QPoint last(300, 200), press(200, 150);
    QTest::mouseMove(&View(), last);
    ASSERT_TRUE(WaitUntil([&] { return Coordinates() == CoordinatesAt(last); }));
    const AffineMatrix before = Engine().Database().View().Transform().WorldToScreenMatrix();
    SendViewMouse(View(), QEvent::MouseButtonPress, Qt::MiddleButton, press);
    QMouseEvent move(QEvent::MouseMove, QPointF(last), QPointF(View().mapToGlobal(last)), Qt::NoButton,
                     Qt::MiddleButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&View(), &move);
    SendViewMouse(View(), QEvent::MouseButtonRelease, Qt::MiddleButton, last);
    const AffineMatrix after = Engine().Database().View().Transform().WorldToScreenMatrix();
    EXPECT_NEAR(after.c - before.c, 100.0, 1e-6);  // the drawing followed the mouse by 100 x 50 pixels
    EXPECT_NEAR(after.f - before.f, -50.0, 1e-6);  // rows count up on the transform
}

TEST_F(ViewInput, ARefusedTypedEntryLeavesTheViewFollowingTheMouse)
{
    TypeLine("line");
    ASSERT_TRUE(RequestWaits());
    QTest::mouseMove(&View(), QPoint(100, 200));
    QTest::mouseClick(&View(), Qt::LeftButton, {}, QPoint(100, 200));
    ASSERT_TRUE(RequestWaits());
    const size_t lines = History().size();
    TypeKeys("cen");
    EnterKey();
    ASSERT_TRUE(WaitUntil([&] { return History().size() > lines && IsSettled(); }))
        << ::testing::PrintToString(History());
    EXPECT_EQ(LastHistoryLine().find(GetLangString("NEED_POINT", "需要一个点", true)) != std::string::npos, true)
        << LastHistoryLine();

    const QPoint to(300, 150);
    QTest::mouseMove(&View(), to);
    EXPECT_TRUE(WaitUntil([&] { return Coordinates() == CoordinatesAt(to); })) << Coordinates().toStdString();
    const SnapOverlay& cursor = Engine().Database().View().Snap();
    EXPECT_EQ(QPoint(cursor.cursorX, cursor.cursorY), to) << "the crosshair follows";
    EXPECT_FALSE(Engine().Database().View().Dynamic().HasTypedText());
    Press(Qt::Key_Escape);
}

TEST_F(ViewInput, TheFirstMoveAndClickAfterEnterTrim)
{
    TypeLine("line -100,0 100,0");
    Press(Qt::Key_Return);
    TypeLine("line 0,-100 0,100");
    Press(Qt::Key_Return);
    TypeLine("zoom e");
    ASSERT_EQ(LineCount(), 2);
    GxLine* horizontal = nullptr;
    for (GxEntity* entity : Engine().Database().CurrentBlock()->Entities()) {
        auto* line = dynamic_cast<GxLine*>(entity);
        if (line && line->Start().y == 0.0 && line->End().y == 0.0)
            horizontal = line;
    }
    ASSERT_NE(horizontal, nullptr);

    TypeLine("trim");
    ASSERT_TRUE(RequestWaits());
    QTest::mouseClick(&View(), Qt::LeftButton, {}, PixelOf(Engine(), Point2d(0, 60)));  // the cutting edge
    ASSERT_TRUE(RequestWaits());
    EnterKey();
    // At once, as a quick hand does: one move to the part to cut off, one click.
    const QPoint target = PixelOf(Engine(), Point2d(70, 0));
    QTest::mouseMove(&View(), target);
    QTest::mouseClick(&View(), Qt::LeftButton, {}, target);
    ASSERT_TRUE(RequestWaits());
    EXPECT_EQ(Coordinates(), CoordinatesAt(target));
    Press(Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !Engine().IsCommandRunning(); }));
    EXPECT_EQ(horizontal->Start(), Point2d(-100, 0));
    EXPECT_NEAR(horizontal->End().x, 0.0, 1e-9) << "the part right of the edge is trimmed";
}

// A grip stretch typed into the dynamic input box beyond what a drawing keeps is refused with the
// message a command gives: the line stays and the stretch waits for another point.
TEST_F(ViewInput, AGripStretchTypedIntoTheBoxBeyondTheBoundIsRefused)
{
    ASSERT_TRUE(LoadMenuFile(Engine()));  // its language package: the messages in English
    GetPreference().OSnapMode = 0;
    TypeLine("line 0,0 100,0");
    Press(Qt::Key_Return);
    TypeLine("line -30,-40 150,-40");  // the extents reach past the line's end grip
    Press(Qt::Key_Return);
    TypeLine("zoom e");
    ASSERT_EQ(LineCount(), 2);
    GxLine* line = nullptr;
    for (GxEntity* entity : Engine().Database().CurrentBlock()->Entities()) {
        if (auto* candidate = dynamic_cast<GxLine*>(entity); candidate && candidate->End() == Point2d(100, 0))
            line = candidate;
    }
    ASSERT_NE(line, nullptr);
    const auto stretching = [&] {
        return IsSettled() && Engine().Input().IsRequestActive()
            && Engine().Input().Request().kind == kInputGripStretch;
    };
    for (const Point2d& at : {Point2d(50, 0), Point2d(100, 0)}) {  // the line, then its end grip
        QTest::mouseMove(&View(), PixelOf(Engine(), at));
        QTest::mouseClick(&View(), Qt::LeftButton, {}, PixelOf(Engine(), at));
        ASSERT_TRUE(WaitUntil([&] { return IsSettled(); }));
    }
    ASSERT_TRUE(WaitUntil(stretching));
    ASSERT_TRUE(Engine().Database().View().Dynamic().IsShown());

    const std::string beyond = "A drawing keeps no number beyond 1e15 (nor one that is not a number).";
    const size_t lines = History().size();
    // From the grip at (100, 0): the offset is one a drawing keeps, the point it gives is not.
    TypeKeys("1e15,");
    ASSERT_TRUE(WaitUntil([&] { return Engine().Database().View().Dynamic().IsFirstCommitted(); }));
    TypeKeys("0");
    EnterKey();
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<std::string> history = History();
        return std::find(history.begin() + static_cast<std::ptrdiff_t>(std::min(lines, history.size())),
                         history.end(), beyond)
            != history.end();
    })) << ::testing::PrintToString(History());
    EXPECT_TRUE(stretching());
    EXPECT_EQ(line->Start(), Point2d(0, 0));
    EXPECT_EQ(line->End(), Point2d(100, 0));
    Press(Qt::Key_Escape);
    Press(Qt::Key_Escape);
}

// The dynamic input's dimension and its boxes sit on the rubber band, and the box of a first point
// sits under the prompt tooltip.
TEST_F(ViewInput, TheDynamicDimensionFollowsTheRubberBand)
{
    TypeLine("line");
    ASSERT_TRUE(RequestWaits());
    const QPoint first(200, 200);
    QTest::mouseMove(&View(), first);
    ASSERT_TRUE(WaitUntil([&] { return Coordinates() == CoordinatesAt(first); }));
    View().repaint();
    const SnapOverlay& hint = Engine().Database().View().Snap();
    ASSERT_TRUE(hint.HasTooltip());
    EXPECT_EQ(Box().geometry().left(), hint.tooltipLeft - 2);
    EXPECT_EQ(Box().geometry().top(), hint.tooltipBottom + 5);

    QTest::mouseClick(&View(), Qt::LeftButton, {}, first);
    ASSERT_TRUE(RequestWaits());
    const QPoint second(371, 61);
    QTest::mouseMove(&View(), second);
    ASSERT_TRUE(WaitUntil([&] { return Coordinates() == CoordinatesAt(second); }));
    View().repaint();
    // The length box lies beside the band; after "100" Tab the angle box lies by the band's arc.
    EXPECT_LT(DistanceToSegment(QPointF(Box().geometry().center()), first, second), 40.0)
        << Box().geometry().center().x() << "," << Box().geometry().center().y();
    TypeKeys("100");
    QTest::keyClick(KeyTarget(), Qt::Key_Tab);
    ASSERT_TRUE(WaitUntil([&] { return Engine().Database().View().Dynamic().IsLengthCommitted(); }));
    View().repaint();
    const double radius = std::hypot(second.x() - first.x(), second.y() - first.y());
    const QPointF centre(Box().geometry().center());
    EXPECT_LT(std::abs(std::hypot(centre.x() - first.x(), centre.y() - first.y()) - radius), 40.0)
        << centre.x() << "," << centre.y();
    EXPECT_LT(centre.y(), first.y() + 20) << "above the base point, where the angle is measured";
    Press(Qt::Key_Escape);
    Press(Qt::Key_Escape);
}

// The Down arrow opens the keyword popup under the prompt tooltip; an English keyword chosen there
// does what it says.
TEST_F(ViewInput, AKeywordChosenFromThePopupInEnglishIsTaken)
{
    ASSERT_TRUE(LoadMenuFile(Engine()));  // its language package: the prompts in English
    TypeLine("line");
    for (const QPoint corner : {QPoint(100, 100), QPoint(250, 100), QPoint(250, 200)}) {
        ASSERT_TRUE(RequestWaits());
        QTest::mouseClick(&View(), Qt::LeftButton, {}, corner);
    }
    ASSERT_TRUE(RequestWaits());
    QTest::mouseMove(&View(), QPoint(150, 180));
    View().repaint();
    const SnapOverlay& hint = Engine().Database().View().Snap();
    ASSERT_TRUE(hint.HasTooltip());
    const QPoint corner = View().mapToGlobal(QPoint(hint.tooltipLeft - 2, hint.tooltipBottom));

    QPoint shownAt;
    QStringList items;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QMenu* menu = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* shown = qobject_cast<QMenu*>(window); shown && shown->isVisible())
                menu = shown;
        }
        if (!menu)
            return;
        poll.stop();
        shownAt = menu->pos();
        for (QAction* action : menu->actions())
            items << action->text();
        for (QAction* action : menu->actions()) {
            if (action->text() == "Close")
                menu->setActiveAction(action);
        }
        QTest::keyClick(menu, Qt::Key_Return);
        if (menu->isVisible())
            menu->close();  // nothing was chosen: the test fails instead of waiting for ever
    });
    poll.start(5);
    QTest::keyClick(KeyTarget(), Qt::Key_Down);
    ASSERT_TRUE(WaitUntil([&] { return !poll.isActive() && !Engine().IsCommandRunning(); }))
        << items.join('|').toStdString();
    EXPECT_TRUE(items.contains("Close")) << items.join('|').toStdString();
    EXPECT_EQ(shownAt, corner);
    EXPECT_EQ(LineCount(), 3) << "Close drew the closing line and ended the command";
}

TEST_F(ViewInput, F2InTheTextWindowHidesIt)
{
    Press(Qt::Key_F2);
    CTextWindowDlg& text = Frame().TextWindow();
    ASSERT_TRUE(WaitUntil([&] { return text.isVisible(); }));
    QApplication::setActiveWindow(&text);
    text.activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return text.isActiveWindow(); }));
    QTest::keyClick(&text, Qt::Key_F2);
    EXPECT_TRUE(WaitUntil([&] { return !text.isVisible(); }));
}

// However the text window was closed (F2 in it, or its close box), the keys typed next reach the
// command line: the main window takes the focus back.
TEST_F(ViewInput, KeysTypedAfterTheTextWindowClosesReachTheCommandLine)
{
    CTextWindowDlg& text = Frame().TextWindow();
    for (const bool byF2 : {true, false}) {
        SCOPED_TRACE(byF2 ? "F2" : "close box");
        QTest::keyClick(KeyTarget(), Qt::Key_F2);
        ASSERT_TRUE(WaitUntil([&] { return text.isVisible(); }));
        QApplication::setActiveWindow(&text);
        text.activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return text.isActiveWindow(); }));
        if (byF2)
            QTest::keyClick(&text, Qt::Key_F2);
        else
            text.close();
        ASSERT_TRUE(WaitUntil([&] { return !text.isVisible() && Frame().isActiveWindow(); }));
        TypeKeys("zoom");
        EnterKey();
        ASSERT_TRUE(RequestWaits());
        // The command line took the command: it echoed it and zoom asks for its window.
        EXPECT_TRUE(LastHistoryLine().ends_with("zoom")) << LastHistoryLine();
        EXPECT_TRUE(Engine().IsCommandRunning());
        QTest::keyClick(KeyTarget(), Qt::Key_Escape);
        ASSERT_TRUE(WaitUntil([&] { return IsSettled() && !Engine().IsCommandRunning(); }));
    }
}

// With nothing happening the program paints nothing.
TEST_F(ViewInput, AnIdleFramePaintsNothing)
{
    ASSERT_TRUE(IsSettled());
    // After the start-up paints (and the open-file timer's), a stretch of 1.5 s passes without one.
    const auto quietStretch = [&] {
        const int paints = View().PaintCount();
        return !WaitUntil([&] { return View().PaintCount() != paints; }, 1500);
    };
    EXPECT_TRUE(WaitUntil(quietStretch, 6000));
}

// The command box shows as many lines as its rows say: the input line and rows - 1 of history.
TEST_F(ViewInput, TheCommandBoxShowsItsRowsOfHistory)
{
    CCommandBar& bar = Frame().CommandBar();
    CHistoryEdit& history = bar.History();
    history.clear();
    for (int i = 1; i <= 12; ++i)
        history.AppendLine("line " + std::to_string(i));
    for (const int rows : {2, 3, 5, 9}) {
        bar.SetRows(rows);
        ASSERT_TRUE(WaitUntil([&] { return history.isVisible() && bar.widget()->height() == bar.RowHeight(); }));
        history.ScrollToEnd();
        const int margin = static_cast<int>(history.document()->documentMargin());
        const int shown = (history.viewport()->height() - 2 * margin) / QFontMetrics(history.font()).lineSpacing();
        EXPECT_GE(shown, rows - 1) << rows << " rows";
    }
}
