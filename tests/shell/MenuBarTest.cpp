#include "shell/MenuBarBuilder.h"

#include "commands/DrawingCommands.h"
#include "drawing/LanguageTable.h"
#include "engine/CommandApi.h"
#include "engine/HeadlessFrame.h"
#include "engine/MenuFileManager.h"
#include "platform/VirtualKeys.h"
#include "common/Waiting.h"
#include "controls/CXPTabCtrl.h"
#include "shell/CMainFrm.h"
#include "shell/CMainStatusBar.h"
#include "shell/CMenuToolBar.h"
#include "shell/CQzTabedReBar.h"
#include "shell/InstanceTable.h"
#include "shell/MainFrameHooks.h"
#include "shell/RecentFileList.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Key code of the Delete accelerator, used both to look the accelerator up and to press the key on
// the headless frame.
constexpr int32_t kDeleteKey = 0x2E;

// Each counting command adds one per run; tests compare against a value taken before the action,
// never against zero.
std::atomic<int> newRuns{0};
std::atomic<int> dxfRuns{0};
std::atomic<int> eraseRuns{0};
// Guards openedFiles, which RecordOpen appends to while it runs and the recent-file test clears
// and reads.
std::mutex openedMutex;
std::vector<std::string> openedFiles;

CommandResult CountNew()
{
    ++newRuns;
    return CMD_OK;
}

CommandResult CountDxf()
{
    ++dxfRuns;
    return CMD_OK;
}

CommandResult CountErase()
{
    ++eraseRuns;
    return CMD_OK;
}

// "open" as the open command asks for its file.
CommandResult RecordOpen()
{
    std::string path;
    // Only a path answered with CMD_OK is recorded; a cancelled prompt records nothing, and the
    // command returns CMD_OK either way.
    if (CmdGetString("File:", path) == CMD_OK) {
        std::lock_guard<std::mutex> lock(openedMutex);
        openedFiles.push_back(path);
    }
    return CMD_OK;
}

void RegisterCountingCommands(CommandCatalog& catalog)
{
    // The names must match the menu file's macros exactly, including the capital in "Dxfout" that
    // "^C^CDxfout" uses.
    catalog.Add("new", &CountNew);
    catalog.Add("Dxfout", &CountDxf);
    catalog.Add("erase", &CountErase);
    catalog.Add("open", &RecordOpen);
}

// Keeps pumping the Qt event loop in slices of at most 5 ms until the time is up, so queued events
// and signals are still delivered while the test waits.
void Wait(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Depth-first in menu order, returning the first match or null. A popup with the same id name is
// not a match but is still searched, so items inside submenus are found.
const MenuNode* FindItem(const MenuNode& node, const std::string& idName)
{
    for (const auto& child : node.Children()) {
        if (child->IdName() == idName && child->GetKind() != MenuNode::kPopup)
            return child.get();
        if (const MenuNode* found = FindItem(*child, idName))
            return found;
    }
    return nullptr;
}

// Separators become "--" so the expected lists show where each separator sits.
QStringList Texts(const QList<QAction*>& actions)
{
    QStringList texts;
    for (const QAction* action : actions)
        texts << (action->isSeparator() ? QString("--") : action->text());
    return texts;
}

}  // namespace

TEST(EmbeddedMenuFile, HoldsTheProgramsMenusToolbarsHelpAcceleratorsAndLanguage)
{
    CommandEngine engine;
    ASSERT_TRUE(LoadMenuFile(engine));
    MenuFileManager& menuFile = engine.MenuFile();
    EXPECT_EQ(menuFile.GroupName(), "QorvCAD");
    EXPECT_EQ(menuFile.Root().Children().size(), 7u);
    EXPECT_EQ(menuFile.Toolbars().size(), 4u);
    EXPECT_EQ(menuFile.HelpStrings().size(), 59u);
    EXPECT_EQ(menuFile.Accelerators().size(), 12u);

    QFile file(kEmbeddedMenuFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::string line;
    bool inLanguage = false;
    int languageLines = 0;
    while (MenuFileManager::ReadLine(file, line)) {
        // Any "***" line starts a new section, and only the LANGUAGE_PACKAGE section turns
        // counting on; the count of 300 is only reached if the whole package was loaded.
        if (line.rfind("***", 0) == 0)
            inLanguage = line == "***LANGUAGE_PACKAGE";
        else if (inLanguage && GetLanguageTable().ParseLine(line) == false)
            ++languageLines;  // already in the table: every line of the package was loaded
    }
    EXPECT_EQ(languageLines, 300);

    // The return value is the next free id and must stay within kLastCommandId. The checks show
    // menu items numbered from kFirstCommandId through ID_ABOUT (the root's LastId), with the
    // first toolbar's id following directly after it.
    const int32_t next = menuFile.AssignCommandIds();
    EXPECT_EQ(FindItem(menuFile.Root(), "ID_FILE_NEW")->CommandId(), MenuFileManager::kFirstCommandId);
    const int32_t about = FindItem(menuFile.Root(), "ID_ABOUT")->CommandId();
    EXPECT_EQ(about, menuFile.Root().LastId());
    EXPECT_EQ(menuFile.Toolbars()[0]->toolbarId, about + 1);
    EXPECT_EQ(FindItem(menuFile.Root(), "ID_MRU")->GetKind(), MenuNode::kRecentFiles);
    EXPECT_LE(next, MenuFileManager::kLastCommandId);

    // Scale in the Modify menu and in the Zoom submenu run different macros.
    EXPECT_EQ(menuFile.GetMacro(FindItem(menuFile.Root(), "ID_EDIT_SCALE")->CommandId()), "^C^Cscale");
    EXPECT_EQ(menuFile.GetMacro(FindItem(menuFile.Root(), "ID_VIEW_SCALE")->CommandId()), "^C^Czoom s");
    std::string text;
    ASSERT_TRUE(menuFile.GetHelpString(MenuFileManager::kFirstCommandId, text));
    EXPECT_EQ(text, "Creates a new drawing file : New");
    const ToolbarDef& image = *menuFile.Toolbars()[2];
    ASSERT_TRUE(menuFile.GetToolTipText(image.buttons[0].commandId, text));
    EXPECT_EQ(text, "Insert a picture");
    EXPECT_EQ(image.buttons[0].label, "Insert");

    struct Key {
        bool control;
        int32_t key;
        const char* macro;  // null: the key does nothing
    };
    // Ctrl+D is expected to have no accelerator, and Delete is the only key without Control.
    const Key keys[] = {{true, 'C', "^C^Ccopy"},   {true, 'E', "^C^Czoom e"}, {true, 'Q', "^C^Cquit"},
                        {true, 'W', "^C^Czoom"},   {true, 'O', "^C^Copen"},   {true, 'R', "^C^Cregen"},
                        {true, 'D', nullptr},      {true, 'Z', "^C^Cundo"},   {true, 'P', "^C^Czoom p"},
                        {true, 'B', "^C^CDxfout"}, {false, kDeleteKey, "^C^Cerase"}, {true, 'S', "^C^Cqsave"}};
    for (const Key& key : keys) {
        std::string macro;
        // The lookup must succeed exactly for keys that have a macro; the macro is compared only
        // in that case.
        EXPECT_EQ(menuFile.FindAccelerator(key.control, false, key.key, macro), key.macro != nullptr) << key.key;
        if (key.macro) {
            EXPECT_EQ(macro, key.macro);
        }
    }
}

// Every key a menu item shows ("&Save\tCtrl+S") runs that item's macro.
TEST(EmbeddedMenuFile, EveryKeyAMenuShowsRunsItsItem)
{
    CommandEngine engine;
    ASSERT_TRUE(LoadMenuFile(engine));
    MenuFileManager& menuFile = engine.MenuFile();
    int shown = 0;
    std::function<void(const MenuNode&)> visit = [&](const MenuNode& node) {
        for (const auto& child : node.Children()) {
            // Recursing before checking the child also covers items inside submenus, such as those
            // of Zoom.
            visit(*child);
            const std::string& label = child->Label();
            const size_t tab = label.find('\t');  // the menu file's "\t" is a tab by now
            if (tab == std::string::npos || label.compare(tab + 1, 5, "Ctrl+") != 0)
                continue;
            ++shown;
            // For "&Save\tCtrl+S" the tab is at index 5, "Ctrl+" starts at 6, and label[11] is
            // 'S'. The cast through unsigned char keeps a byte above 127 from becoming a negative
            // key code.
            const int32_t key = static_cast<unsigned char>(label[tab + 6]);
            std::string macro;
            EXPECT_TRUE(menuFile.FindAccelerator(true, false, key, macro)) << label;
            EXPECT_EQ(macro, child->Macro()) << label;
        }
    };
    visit(menuFile.Root());
    EXPECT_GE(shown, 8);
}

TEST(EmbeddedMenuFile, EnglishPackageTurnsTheCommandTextsToEnglish)
{
    CommandEngine engine;
    ASSERT_TRUE(LoadMenuFile(engine));
    EXPECT_EQ(GetLangString("UnknowCmd", "未找到命令", true), "Unknown command");
    EXPECT_EQ(GetLangString("Line_2p_Cl", "指定下一点或[闭合(C)]", false), "Specify next point or [Close]");
    EXPECT_EQ(GetLangString("Trim_Mode_NE", "", false), "the current edge mode: No extend");
    EXPECT_EQ(GetLangString("Select_Count3", "", false), ", %d locked");
    EXPECT_EQ(GetLangString("BKSIZE_ASK1", "", false).find('\n'), std::string::npos);
    EXPECT_EQ(GetLangString("CENTER", "", false), "Center");  // one key with "Center"
    EXPECT_EQ(GetLangString("Toolbar", "工具条", true), "Toolbar");
}

TEST(EmbeddedMenuFile, AcceleratorsRunTheirMacrosThroughTheMessageFilter)
{
    HeadlessFrame::Options options;
    options.commandSets = {&RegisterDrawingCommands, &RegisterCountingCommands};
    HeadlessFrame frame(options);
    // The menu file is loaded and its ids assigned on the frame's UI thread before any key is
    // pressed, because the accelerators come from that file.
    frame.RunOnUiThread([&] {
        LoadMenuFile(frame.Engine());
        frame.Engine().MenuFile().AssignCommandIds();
    });
    const int dxfBefore = dxfRuns;
    const int eraseBefore = eraseRuns;
    // Control stays held across D and B. Ctrl+D has no accelerator, so only Ctrl+B's "^C^CDxfout"
    // runs and dxfRuns rises by exactly one. Delete is pressed after Control is released, matching
    // its non-control accelerator.
    frame.HoldKey(VK_CONTROL, true);
    frame.PressKey('D');
    ASSERT_TRUE(frame.WaitUntilSettled());
    frame.PressKey('B');
    ASSERT_TRUE(frame.WaitUntilSettled());
    frame.HoldKey(VK_CONTROL, false);
    EXPECT_EQ(dxfRuns, dxfBefore + 1);
    frame.PressKey(kDeleteKey);
    ASSERT_TRUE(frame.WaitUntilSettled());
    EXPECT_EQ(eraseRuns, eraseBefore + 1);
}

class MenuBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A name unique to this process keeps the frame from sharing an instance table with
        // another running program or test. The leading slash suits the shm_unlink in TearDown.
        previousTable_ = InstanceTableName();
        table_ = "/kesp-menu-test-" + std::to_string(getpid());
        SetInstanceTableName(table_);
        // InstallMenuBarHooks replaces buildMenus, so the previous hook is kept and restored in
        // TearDown.
        previousHook_ = GetMainFrameHooks().buildMenus;
        InstallMenuBarHooks();
        CMainFrm::Options options;
        options.commandSets = {&RegisterDrawingCommands, &RegisterCountingCommands};
        frame_ = std::make_unique<CMainFrm>(options);
        frame_->resize(1000, 700);
        frame_->show();
        Settle();
    }
    void TearDown() override
    {
        // The frame is destroyed first, while its hooks and instance table are still in place.
        frame_.reset();
        GetMainFrameHooks().buildMenus = previousHook_;
        shm_unlink(table_.c_str());
        SetInstanceTableName(previousTable_);
    }
    void Settle()
    {
        // Settle returns after three settled rounds in a row, or silently after 10 seconds without
        // failing the test. A round is settled when the command thread is idle, or when it is busy
        // but waiting on an input request that is not yet answered.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int settledRounds = 0;
        while (settledRounds < 3 && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            CommandThread& thread = frame_->Engine().GetCommandThread();
            const bool settled = thread.IsBusy() ? frame_->Engine().Input().IsRequestActive() &&
                                                       !frame_->Engine().Input().IsRequestAnswered()
                                                 : thread.IsIdle();
            settledRounds = settled ? settledRounds + 1 : 0;
        }
    }
    // Index into the menu bar's top-level actions, so 0 is File and 1 is View.
    QMenu* TopMenu(int index) { return frame_->menuBar()->actions().at(index)->menu(); }

    std::unique_ptr<CMainFrm> frame_;
    std::function<void(CMainFrm&)> previousHook_;
    std::string table_;
    std::string previousTable_;
};

TEST_F(MenuBar, ShowsTheMenusOfTheMenuFileAndRunsTheirMacros)
{
    EXPECT_EQ(Texts(frame_->menuBar()->actions()),
              QStringList({"&File", "&View", "&Modify", "&Image", "Draw", "D&imension", "&Tool"}));
    QMenu* view = TopMenu(1);
    ASSERT_NE(view, nullptr);
    // Index 3 of View is the Zoom submenu; index 4 is Pan.
    QAction* zoom = view->actions().at(3);
    ASSERT_NE(zoom->menu(), nullptr);
    EXPECT_EQ(zoom->text(), "&Zoom");
    EXPECT_EQ(Texts(zoom->menu()->actions()), QStringList({"&Previous\tCtrl+P", "&Window\tCtrl+W", "&Scale", "--",
                                                           "&In", "&Out", "--", "&All\tCtrl+E"}));
    EXPECT_EQ(view->actions().at(4)->text(), "&Pan");

    // A highlighted item shows its help text in the first pane.
    QAction* newItem = TopMenu(0)->actions().at(0);
    // Emitting hovered directly stands for the mouse resting on the item, without opening the
    // menu.
    emit newItem->hovered();
    EXPECT_EQ(frame_->StatusBar().PaneText(0).toStdString(), "Creates a new drawing file : New");

    const int before = newRuns;
    newItem->trigger();
    Settle();
    EXPECT_EQ(newRuns, before + 1);
}

TEST_F(MenuBar, ToolbarsCarryTipsTextsAndTabs)
{
    const QList<CMenuToolBar*> toolbars = frame_->findChildren<CMenuToolBar*>();
    ASSERT_EQ(toolbars.size(), 4);
    CMenuToolBar* standard = frame_->findChild<CMenuToolBar*>("Standard");
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(frame_->toolBarArea(standard), Qt::TopToolBarArea);
    EXPECT_EQ(frame_->toolBarArea(frame_->findChild<CMenuToolBar*>("Tool")), Qt::LeftToolBarArea);
    QAction* newButton = standard->ActionOf(frame_->Engine().MenuFile().Toolbars()[0]->firstButtonId);
    ASSERT_NE(newButton, nullptr);
    EXPECT_EQ(newButton->toolTip(), "New");
    EXPECT_FALSE(newButton->icon().isNull());
    // A button held down shows its help text; the release clears it.
    QWidget* button = standard->widgetForAction(newButton);
    // The press lands inside the button at (3, 3). The release at (-50, -50) is outside it, so Qt
    // does not complete a click and the New command is not run, yet the release still clears the
    // pane.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), button->mapToGlobal(QPointF(3, 3)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    EXPECT_EQ(frame_->StatusBar().PaneText(0).toStdString(), "Creates a new drawing file : New");
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-50, -50), button->mapToGlobal(QPointF(-50, -50)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &release);
    EXPECT_TRUE(frame_->StatusBar().PaneText(0).isEmpty());

    CQzTabedReBar* bar = frame_->findChild<CQzTabedReBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->windowTitle(), "Toolbar");
    ASSERT_EQ(bar->Tabs().count(), 2);
    EXPECT_EQ(bar->Tabs().tabText(0), "Image");
    EXPECT_EQ(bar->Tabs().tabText(1), "Export");
    // Before any click only the first tab's toolbar is enabled; after the click this is reversed,
    // so only the shown tab's toolbar is enabled.
    EXPECT_TRUE(bar->Tabs().widget(0)->isEnabled());
    EXPECT_FALSE(bar->Tabs().widget(1)->isEnabled());
    QStringList labels;
    for (QToolButton* button : bar->findChildren<QToolButton*>()) {
        if (button->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
            labels << button->text();
    }
    labels.sort();
    EXPECT_EQ(labels, QStringList({"Clip", "DXF", "Display", "Fade", "Insert"}));
    // A click on the second tab of the strip shows its toolbar and sets the first one aside.
    QTabBar* strip = bar->Tabs().tabBar();
    QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, strip->tabRect(1).center());
    ASSERT_TRUE(WaitUntil([&] { return bar->CurrentTab() == 1 && bar->Tabs().widget(1)->isVisible(); }));
    EXPECT_FALSE(bar->Tabs().widget(0)->isVisible());
    EXPECT_FALSE(bar->Tabs().widget(0)->isEnabled());
    EXPECT_TRUE(bar->Tabs().widget(1)->isEnabled());

    // The button of the running command is shown pressed until the command ends.
    const int32_t exportId = frame_->Engine().MenuFile().Toolbars()[3]->firstButtonId;
    const int before = dxfRuns;
    // Pressing and releasing only toggle the button's checked state and run nothing; trigger
    // afterwards runs Dxfout once.
    frame_->Engine().MenuFile().PressToolbarButton(exportId);
    EXPECT_TRUE(static_cast<CMenuToolBar*>(bar->Tabs().widget(1))->ActionOf(exportId)->isChecked());
    frame_->Engine().MenuFile().ReleaseToolbarButton();
    EXPECT_FALSE(static_cast<CMenuToolBar*>(bar->Tabs().widget(1))->ActionOf(exportId)->isChecked());
    static_cast<CMenuToolBar*>(bar->Tabs().widget(1))->ActionOf(exportId)->trigger();
    Settle();
    EXPECT_EQ(dxfRuns, before + 1);
}

TEST_F(MenuBar, RecentFileOpensExactlyThatFileAndNothingElse)
{
    RecentFileList& recent = GetRecentFileList();
    // Quotes, "erase all", "^C" and ";" are text a macro could act on. The test expects the whole
    // path to reach the open prompt unchanged and no erase to run.
    const std::string path = "/tmp/a\" erase all \"^C; b.ksp";
    recent.Add(path);
    QMenu* file = TopMenu(0);
    // Emitting aboutToShow makes the File menu add its recent-file entries before they are
    // searched.
    emit file->aboutToShow();
    QAction* entry = nullptr;
    for (QAction* action : file->actions()) {
        if (action->property("kespRecentFile").toInt() == MenuNode::kRecentFileId)
            entry = action;
    }
    ASSERT_NE(entry, nullptr);
    const int erasesBefore = eraseRuns;
    {
        std::lock_guard<std::mutex> lock(openedMutex);
        openedFiles.clear();
    }
    entry->trigger();
    Settle();
    // The extra 50 ms of event pumping gives any command queued late, after Settle returned, a
    // chance to run and show up in the checks.
    Wait(50);
    {
        std::lock_guard<std::mutex> lock(openedMutex);
        EXPECT_EQ(openedFiles, std::vector<std::string>({path}));
    }
    EXPECT_EQ(eraseRuns, erasesBefore);
    EXPECT_FALSE(frame_->Engine().IsCommandRunning());
    // Index kSize is one past the last entry.
    OpenRecentFile(*frame_, RecentFileList::kSize);  // beyond the list: nothing
    Settle();
    recent.Load();  // back to the stored list
    std::lock_guard<std::mutex> lock(openedMutex);
    // Still exactly one recorded path, so the out-of-range call opened nothing.
    EXPECT_EQ(openedFiles.size(), 1u);
}
