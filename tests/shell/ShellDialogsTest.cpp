/*
 * Checks the shell's dialogs (object snap, options, about and toolbar state) on their own and as
 * opened by typed commands in a full main window, and checks that toolbar images from a menu file
 * are loaded or refused. PreferenceGuard copies the global preference fields that the dialogs
 * write and puts them back when it is destroyed. The ShellFrame fixture moves the instance table
 * to a name built from the process id and saves the main frame hooks, then restores both in
 * TearDown. RunWithDialog types a command while a timer waits for the modal dialog, and Settle
 * waits until the command thread is idle or waiting on an unanswered input request.
 */
#include "shell/CAboutDlg.h"
#include "shell/CCommandBar.h"
#include "shell/CHistoryEdit.h"
#include "shell/CMainFrm.h"
#include "shell/CMainView.h"
#include "shell/COSnapDlg.h"
#include "shell/COptionDlg.h"
#include "shell/CToolBarStateDlg.h"
#include "shell/InstanceTable.h"
#include "shell/MainFrameHooks.h"
#include "shell/MenuBarBuilder.h"
#include "shell/ShellCommands.h"
#include "shell/ShellDialogs.h"

#include "commands/DrawingCommands.h"
#include "commands/FileCommands.h"
#include "controls/CLabel.h"
#include "controls/DibFunctions.h"
#include "controls/CPreviewCtrl.h"
#include "controls/CPropertyListBox.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/LanguageTable.h"
#include "drawing/Preference.h"
#include "engine/CommandEngine.h"
#include "engine/CommandThread.h"
#include "platform/Messages.h"

#include "common/ScratchDir.h"
#include "common/Waiting.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The preference fields the dialogs change, put back after each test.
class PreferenceGuard {
public:
    // Holds a reference to the global preference and copies the fields at construction. The
    // destructor writes them back, so they are restored even when an ASSERT ends the test early.
    PreferenceGuard()
        : p_(GetPreference()), snap_(p_.OSnapMode), rows_(p_.CmdLineNumber), cursor_(p_.CursorSize),
          pick_(p_.HalfSelBoxWidth), aperture_(p_.HalfOSnapBoxWidth), marker_(p_.OSnapMarkerSize),
          color_(p_.OSnapMarkerColor), menu_(p_.RBtnMenu)
    {
    }
    ~PreferenceGuard()
    {
        p_.OSnapMode = snap_;
        p_.CmdLineNumber = rows_;
        p_.CursorSize = cursor_;
        p_.HalfSelBoxWidth = pick_;
        p_.HalfOSnapBoxWidth = aperture_;
        p_.OSnapMarkerSize = marker_;
        p_.OSnapMarkerColor = color_;
        p_.RBtnMenu = menu_;
    }

private:
    Preference& p_;
    uint32_t snap_;
    int16_t rows_, cursor_;
    uint8_t pick_, aperture_, marker_;
    COLORREF color_;
    bool menu_;
};

// The dialog's control ids for the mode check boxes, as Check() takes them. kModeBoxes fixes the
// order in which CheckedModes reports them, so each Case lists its expected ids in this order.
constexpr int kEndPoint = 2010, kMidPoint = 2014, kCenter = 2017, kQuadrant = 2018, kIntersection = 2016,
              kInsertion = 2011, kPerpendicular = 2015, kTangent = 2019, kNearest = 2020;
constexpr int kModeBoxes[] = {kEndPoint, kMidPoint, kCenter, kQuadrant, kIntersection,
                              kInsertion, kPerpendicular, kTangent, kNearest};

// Returns the ids of the checked boxes in kModeBoxes order, so a comparison with a Case's list
// depends on that order as well as on the set of ids.
std::vector<int> CheckedModes(COSnapDlg& dialog)
{
    std::vector<int> checked;
    for (int id : kModeBoxes) {
        if (dialog.Check(id)->isChecked())
            checked.push_back(id);
    }
    return checked;
}

// A left press on a widget.
void Click(QWidget* widget)
{
    // Only a press at (2,2) inside the widget is sent, with no release, so the link labels must
    // react to the press alone.
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

}  // namespace

TEST(OSnapDlg, ShowsAndStoresTheSnapWord)
{
    PreferenceGuard guard;
    // Each case gives the word stored before the dialog opens, the expected state of the switch
    // and of the boxes, an optional change to make, and the word expected after OK.
    struct Case {
        uint32_t word;
        bool switchOn;
        std::vector<int> checked;
        std::function<void(COSnapDlg&)> change;
        uint32_t stored;
    };
    const Case cases[] = {
        // The default word: end point, centre and intersection, switch on; OK keeps it.
        {37, true, {kEndPoint, kCenter, kIntersection}, nullptr, 37},
        // Nothing set shows the switch off; switching it on alone stores 0 (which still reads as off).
        {0, false, {}, [](COSnapDlg& d) { d.Check(COSnapDlg::kSwitchId)->setChecked(true); }, 0},
        // Switched off with modes: checking the switch clears 16384 and keeps the modes.
        {0x4000 | 2 | 512, false, {kMidPoint, kNearest}, [](COSnapDlg& d) { d.Check(COSnapDlg::kSwitchId)->setChecked(true); }, 2 | 512},
        // Bits without a box (8, 1024) are dropped by OK; switching off sets 16384.
        {1 | 8 | 1024, true, {kEndPoint}, [](COSnapDlg& d) { d.Check(COSnapDlg::kSwitchId)->setChecked(false); }, 0x4000 | 1},
        {0, false, {}, [](COSnapDlg& d) {
             // Starting from 0, checking all nine boxes and the switch stores all nine mode bits:
             // 1|2|4|16|32|64|128|256|512 = 1015.
             for (int id : kModeBoxes)
                 d.Check(id)->setChecked(true);
             d.Check(COSnapDlg::kSwitchId)->setChecked(true);
         }, 1 | 2 | 4 | 16 | 32 | 64 | 128 | 256 | 512},
    };
    // Each case opens a new dialog after setting the word, so nothing carries over from the
    // previous case. The first case reads 37 as 1|4|32, shown as end point, centre and
    // intersection. In the third case, 0x4000|2|512 = 16898 shows the switch off; turning it on
    // stores 514.
    for (const Case& c : cases) {
        GetPreference().OSnapMode = c.word;
        COSnapDlg dialog;
        dialog.show();
        EXPECT_EQ(dialog.Check(COSnapDlg::kSwitchId)->isChecked(), c.switchOn) << c.word;
        EXPECT_EQ(CheckedModes(dialog), c.checked) << c.word;
        if (c.change)
            c.change(dialog);
        dialog.accept();
        EXPECT_EQ(GetPreference().OSnapMode, c.stored) << c.word;
    }

    // Nearest is checked and then rejected, so the stored word stays 37 and does not gain 512.
    GetPreference().OSnapMode = 37;
    COSnapDlg cancelled;
    cancelled.show();
    cancelled.Check(kNearest)->setChecked(true);
    cancelled.reject();
    EXPECT_EQ(GetPreference().OSnapMode, 37u);
}

// Overrides ChooseColor so no colour chooser opens. It writes `offered` into the out parameter and
// returns `confirm`, which lets each test decide whether the dialog takes the colour.
class ChoosingOptionDlg : public COptionDlg {
public:
    COLORREF offered = MakeColorRef(0, 255, 0);
    bool confirm = true;

protected:
    bool ChooseColor(COLORREF& color) override
    {
        color = offered;
        return confirm;
    }
};

TEST(OptionDlg, SlidersLabelsAndPreferences)
{
    PreferenceGuard guard;
    Preference& preference = GetPreference();
    // 12 rows is stored before the dialog opens. The label shows 12 while the slider sits at 9,
    // and accepting writes the slider's 9 back.
    preference.CmdLineNumber = 12;  // the command box allows more rows than the slider
    preference.CursorSize = 40;
    preference.HalfSelBoxWidth = 3;
    preference.HalfOSnapBoxWidth = 7;
    preference.OSnapMarkerSize = 6;
    preference.RBtnMenu = false;
    preference.OSnapMarkerColor = MakeColorRef(255, 255, 0);

    ChoosingOptionDlg dialog;
    dialog.show();
    EXPECT_EQ(dialog.ValueLabel(COptionDlg::kRowsId)->text(), "12");
    EXPECT_EQ(dialog.Slider(COptionDlg::kRowsId)->value(), 9);
    EXPECT_EQ(dialog.Slider(COptionDlg::kCrosshairId)->maximum(), 100);
    EXPECT_EQ(dialog.Slider(COptionDlg::kCrosshairId)->tickInterval(), 10);
    EXPECT_FALSE(dialog.RightMenuCheck()->isChecked());
    // Hatched in the colour.
    const QImage swatch = dialog.Swatch()->Buffer().GetBitmap();
    // Looks for at least one pixel of the marker colour down the middle column. A hatched swatch
    // is not filled solid, so a single match is enough.
    bool hatched = false;
    for (int y = 0; y < swatch.height(); ++y)
        hatched = hatched || swatch.pixelColor(swatch.width() / 2, y) == QColor(255, 255, 0);
    EXPECT_TRUE(hatched);

    // Moving one slider changes only its own label.
    dialog.Slider(COptionDlg::kPickBoxId)->setValue(11);
    EXPECT_EQ(dialog.ValueLabel(COptionDlg::kPickBoxId)->text(), "11");
    EXPECT_EQ(dialog.ValueLabel(COptionDlg::kRowsId)->text(), "12");
    EXPECT_EQ(dialog.ValueLabel(COptionDlg::kCrosshairId)->text(), "40");

    dialog.RightMenuCheck()->setChecked(true);
    // Goes through the overridden ChooseColor, so the dialog takes the offered green.
    dialog.OnMarkerColor();
    EXPECT_EQ(dialog.MarkerColor(), MakeColorRef(0, 255, 0));
    dialog.accept();
    // The rows value becomes 9 from the slider, not the 12 stored earlier. The untouched crosshair
    // and aperture keep 40 and 7.
    EXPECT_EQ(preference.CmdLineNumber, 9);
    EXPECT_EQ(preference.HalfSelBoxWidth, 11);
    EXPECT_EQ(preference.CursorSize, 40);
    EXPECT_EQ(preference.HalfOSnapBoxWidth, 7);
    EXPECT_TRUE(preference.RBtnMenu);
    EXPECT_EQ(preference.OSnapMarkerColor, MakeColorRef(0, 255, 0));

    // Cancel after a colour change keeps the stored colour.
    ChoosingOptionDlg cancelled;
    cancelled.offered = MakeColorRef(1, 2, 3);
    cancelled.show();
    // The colour changes inside the dialog, but reject drops it, so the preference keeps the green
    // accepted above.
    cancelled.OnMarkerColor();
    cancelled.reject();
    EXPECT_EQ(preference.OSnapMarkerColor, MakeColorRef(0, 255, 0));
    // A chooser that is cancelled keeps the dialog's colour.
    ChoosingOptionDlg kept;
    // ChooseColor still writes the offered colour into its out parameter but returns false, so the
    // dialog keeps the green it read from the preference.
    kept.confirm = false;
    kept.show();
    kept.OnMarkerColor();
    EXPECT_EQ(kept.MarkerColor(), MakeColorRef(0, 255, 0));
}

TEST(AboutDlg, LinksOpenTheirTargets)
{
    std::vector<QUrl> opened;
    auto previous = CAboutDlg::LinkOpener();
    // Records each URL instead of opening it and reports success; the previous opener is put back
    // at the end of the test.
    CAboutDlg::LinkOpener() = [&](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    CAboutDlg dialog;
    dialog.show();
    CLabel* web = dialog.Label(CAboutDlg::kWebLinkId);
    CLabel* mail = dialog.Label(CAboutDlg::kMailLinkId);
    // Both link labels use the same cursor, and it is not the arrow.
    EXPECT_EQ(web->cursor().shape(), mail->cursor().shape());
    EXPECT_NE(web->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(web->windowTitle(), CAboutDlg::WebSite());
    EXPECT_EQ(dialog.Label(CAboutDlg::kVersionId)->windowTitle(), "Version 1.11");
    EXPECT_EQ(web->GetTextColor(), MakeColorRef(49, 77, 225));
    Click(web);
    Click(mail);
    // Clicking the version label opens nothing, which is why exactly two URLs are expected.
    Click(dialog.Label(CAboutDlg::kVersionId));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], QUrl(CAboutDlg::WebSite()));
    EXPECT_EQ(opened[1].scheme(), "mailto");
    CAboutDlg::LinkOpener() = previous;
}

// A main window with the embedded menu file and the shell's dialogs and commands.
class ShellFrame : public ::testing::Test {
protected:
    // The table name is switched and the hooks are saved before InstallMenuBarHooks changes them
    // and before the frame is built. Settle then lets start-up finish before any test types.
    void SetUp() override
    {
        previousTable_ = InstanceTableName();
        table_ = "/kesp-shell-dialogs-" + std::to_string(getpid());
        SetInstanceTableName(table_);
        previousHooks_ = GetMainFrameHooks();
        InstallMenuBarHooks();
        RegisterShellDialogs();
        CMainFrm::Options options;
        options.commandSets = {&RegisterDrawingCommands, &RegisterShellCommands, &RegisterFileCommands};
        frame_ = std::make_unique<CMainFrm>(options);
        frame_->resize(1000, 700);
        frame_->show();
        Settle();
    }
    void TearDown() override
    {
        // The frame is destroyed first, then the hooks and table name are restored and the
        // per-process shared memory name is unlinked.
        frame_.reset();
        GetMainFrameHooks() = previousHooks_;
        shm_unlink(table_.c_str());
        SetInstanceTableName(previousTable_);
    }
    // Counts rounds in a row that look settled. A busy thread counts only while it waits on an
    // unanswered input request; otherwise the thread must be idle. Any unsettled round resets the
    // count to 0. It needs three rounds and gives up silently after 10 seconds.
    void Settle()
    {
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
    // Types a command line; `act` runs on the modal dialog it opens.
    template <typename Dialog>
    bool RunWithDialog(const std::string& line, std::function<void(Dialog&)> act)
    {
        // The timer checks every 10 ms for a modal widget of the wanted type. `seen` makes `act`
        // run only once even if the dialog is still active on later ticks. Returns false if no
        // such dialog appeared within 10 seconds.
        bool seen = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget()); dialog && !seen) {
                seen = true;
                act(*dialog);
            }
        });
        poll.start();
        TypeLine(line);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!seen && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Waits for the command to finish after the dialog closes, so the caller reads the stored
        // results afterwards.
        Settle();
        return seen;
    }
    // Types into the drawing view as the user does, then Enter.
    void TypeLine(const std::string& text)
    {
        // Keys go to the drawing view, as when the user types there.
        QWidget* view = &frame_->View();
        for (const char c : text) {
            // Letters map to Qt::Key_A to Qt::Key_Z whatever their case, and the event text keeps
            // the case. Other characters use their byte as the key code; for example ' ' is 0x20,
            // which is Qt::Key_Space.
            const Qt::Key key = c >= 'a' && c <= 'z'   ? Qt::Key(Qt::Key_A + (c - 'a'))
                                : c >= 'A' && c <= 'Z' ? Qt::Key(Qt::Key_A + (c - 'A'))
                                                       : Qt::Key(static_cast<unsigned char>(c));
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(c)));
            QApplication::sendEvent(view, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(QChar(c)));
            QApplication::sendEvent(view, &release);
        }
        // Enter is sent as Qt::Key_Return with the text "\r" to end the line.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(view, &enter);
        QKeyEvent enterUp(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(view, &enterUp);
    }
    QToolBar* Toolbar(const QString& caption)
    {
        // Matches on the window title and returns the first match, or nullptr if none has that
        // caption.
        for (QToolBar* toolbar : frame_->findChildren<QToolBar*>()) {
            if (toolbar->windowTitle() == caption)
                return toolbar;
        }
        return nullptr;
    }

    std::unique_ptr<CMainFrm> frame_;
    MainFrameHooks previousHooks_;
    std::string table_;
    std::string previousTable_;
};

TEST_F(ShellFrame, ToolbarDialogListsTheDockedToolbarsAndAppliesTheChoices)
{
    QToolBar* tool = Toolbar("Tool");
    ASSERT_NE(tool, nullptr);
    // Hidden before listing, so the dialog lists Tool with "Hide" and Standard with "Show".
    tool->hide();  // closed with its own box before the dialog opens
    const auto listed = CToolBarStateDlg::ListedToolbars(frame_->Engine());
    ASSERT_EQ(listed.size(), 2u);  // "Image" and "Export" are not placed as toolbars
    EXPECT_EQ(listed[0].name, "Standard");
    EXPECT_EQ(listed[1].name, "Tool");

    const bool seen = RunWithDialog<CToolBarStateDlg>("ShowToolBar", [](CToolBarStateDlg& dialog) {
        QString value;
        EXPECT_TRUE(dialog.List()->GetPropertyValue(0, value));
        EXPECT_EQ(value, "Show");
        EXPECT_TRUE(dialog.List()->GetPropertyValue(1, value));
        EXPECT_EQ(value, "Hide");
        const QString hide = "Hide", show = "Show";
        // Swaps the two rows: Standard is set to hide and Tool to show; accept applies both.
        dialog.List()->SetProperty(0, nullptr, &hide, PropertyKind::kUnchanged, nullptr);
        dialog.List()->SetProperty(1, nullptr, &show, PropertyKind::kUnchanged, nullptr);
        dialog.accept();
    });
    ASSERT_TRUE(seen);
    EXPECT_TRUE(Toolbar("Standard")->isHidden());
    EXPECT_FALSE(tool->isHidden());
}

TEST_F(ShellFrame, EscapeInTheToolbarListCancelsTheDialog)
{
    bool closedByEscape = false;
    ASSERT_TRUE(RunWithDialog<CToolBarStateDlg>("ShowToolBar", [&](CToolBarStateDlg& dialog) {
        const QString hide = "Hide";
        dialog.List()->SetProperty(0, nullptr, &hide, PropertyKind::kUnchanged, nullptr);
        dialog.List()->setFocus();
        // Escape goes to the list, not the dialog. If the dialog is still visible, reject closes
        // it so RunWithDialog can end, and the flag records the failure.
        QTest::keyClick(dialog.List(), Qt::Key_Escape);
        closedByEscape = !dialog.isVisible();
        if (!closedByEscape)
            dialog.reject();
    }));
    EXPECT_TRUE(closedByEscape);
    EXPECT_FALSE(Toolbar("Standard")->isHidden()) << "a cancelled choice changes nothing";
}

// The keys the File menu shows work, and the title names the drawing's file or none.
TEST_F(ShellFrame, CtrlSSavesAndNewClearsTheTitle)
{
    ScratchDir scratch;
    const std::string path = scratch.File("plan.ksp");
    DrawingDatabase& database = frame_->Engine().Database();
    // Draws one line so that the drawing has content before the first save.
    TypeLine("line 0,0 10,10 ");
    Settle();
    // A return of 0 is treated as a successful save.
    ASSERT_EQ(database.SaveProjectFile(path), 0);
    // Posts the title update message to the frame window, then waits for the title to end with the
    // saved path.
    frame_->FrameWindow().Post(WM_CAD_UPDATE_TITLE);
    ASSERT_TRUE(WaitUntil([&] { return frame_->windowTitle().endsWith(QString::fromStdString(path)); }));

    TypeLine("line 0,0 5,0 ");
    Settle();
    ASSERT_TRUE(database.IsModified());
    // The size before Ctrl+S; the second line makes the saved file larger.
    const auto written = std::filesystem::file_size(path);
    QTest::keyClick(&frame_->View(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return !database.IsModified(); })) << "Ctrl+S saved the drawing";
    EXPECT_GT(std::filesystem::file_size(path), written);
    // A command typed as soon as the save has ended is taken, even before the save's end has gone
    // through the view's message queue.
    ASSERT_TRUE(WaitUntil([&] { return !frame_->Engine().IsCommandRunning(); }));
    // After "new" the title drops the file path and shows only the application title.
    TypeLine("new");
    EXPECT_TRUE(WaitUntil([&] { return frame_->windowTitle() == "Velmora Tablescan CAD"; }))
        << frame_->windowTitle().toStdString();
}

TEST_F(ShellFrame, SettingsCommandsOpenTheRealDialogs)
{
    PreferenceGuard guard;
    // Checking nearest adds 512, so 37 becomes 37|512 = 549.
    GetPreference().OSnapMode = 37;
    ASSERT_TRUE(RunWithDialog<COSnapDlg>("osnap", [](COSnapDlg& dialog) {
        dialog.Check(kNearest)->setChecked(true);
        dialog.accept();
    }));
    EXPECT_EQ(GetPreference().OSnapMode, 37u | 512u);

    // Starts at 3 rows; the slider is moved to 5, and that is stored.
    GetPreference().CmdLineNumber = 3;
    ASSERT_TRUE(RunWithDialog<COptionDlg>("CADOption", [](COptionDlg& dialog) {
        dialog.Slider(COptionDlg::kRowsId)->setValue(5);
        dialog.accept();
    }));
    EXPECT_EQ(GetPreference().CmdLineNumber, 5);

    // Typed in capitals, "about" opens the about dialog all the same.
    ASSERT_TRUE(RunWithDialog<CAboutDlg>("ABOUT", [](CAboutDlg& dialog) { dialog.accept(); }));
    EXPECT_FALSE(frame_->Engine().IsCommandRunning());

    // The frame's snap settings item opens the object-snap dialog through its hook.
    bool hooked = false;
    // Queued before the hook is called and expected to fire while the hook's dialog is open; it
    // rejects that dialog. The hook's return of 2 is then checked.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<COSnapDlg*>(QApplication::activeModalWidget())) {
            hooked = true;
            dialog->reject();
        }
    });
    EXPECT_EQ(GetMainFrameHooks().snapDialog(*frame_), 2);
    EXPECT_TRUE(hooked);
}

// Toolbar images named by path in a menu file go through the checked bitmap reader: a sound file
// becomes the button's picture, a crafted one is refused with a message and the button keeps going.
TEST(ToolbarImages, CraftedFilesAreRefusedWithAMessage)
{
    // The temporary folder and the files in it are removed when it goes out of scope.
    QTemporaryDir folder;
    const QString good = folder.filePath("good.bmp");
    // A valid 16 by 15 picture at 24 bits, written as a readable bitmap file.
    DibBlock picture = DibAllocate(16, 15, 24);
    ASSERT_TRUE(DibWriteFile(picture, good));
    const QString bad = folder.filePath("bad.bmp");
    {
        QFile file(bad);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Only 54 bytes are written, so the file has no pixel data after its header, although the
        // header declares a much larger size and width.
        QByteArray bytes(54, '\0');
        bytes[0] = 'B';
        bytes[1] = 'M';
        bytes[2] = char(0xFF);  // a file size far beyond the file
        bytes[3] = char(0xFF);
        bytes[4] = char(0xFF);
        bytes[14] = 40;
        bytes[18] = char(0xFF);  // width 65535
        bytes[19] = char(0xFF);
        bytes[22] = 100;
        bytes[26] = 1;
        bytes[28] = 24;
        file.write(bytes);
    }
    const QString menu = folder.filePath("test.mnu");
    {
        QFile file(menu);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A menu group with one toolbar, Test, and two buttons. Each button's two image arguments
        // both get the same path through %1 and %2.
        file.write(QString("***MENUGROUP=Test\n***TOOLBARS\n**TB_TEST\n"
                           "ID_TbTest[_Toolbar(\"Test\", _Top, _Show, 0, 0, 1)]\n"
                           "    ID_GOOD[_Button(\"Good\", %1, %1)]^C^Cregen\n"
                           "    ID_BAD[_Button(\"Bad\", %2, %2)]^C^Credraw\n")
                       .arg(good, bad)
                       .toUtf8());
    }
    const std::string table = "/kesp-toolbar-images-" + std::to_string(getpid());
    const std::string previousTable = InstanceTableName();
    SetInstanceTableName(table);
    const MainFrameHooks previousHooks = GetMainFrameHooks();
    // Replaces the menu building hook so this menu file is loaded instead of the embedded one. The
    // saved hooks are restored after the frame is destroyed.
    GetMainFrameHooks().buildMenus = [&](CMainFrm& frame) {
        LoadMenuFile(frame.Engine(), menu.toStdString());
        BuildMenuBar(frame);
    };
    {
        CMainFrm::Options options;
        options.commandSets = {&RegisterDrawingCommands};
        CMainFrm frame(options);
        // The toolbar is looked up by its object name, Test, as given in the menu file.
        QToolBar* toolbar = frame.findChild<QToolBar*>("Test");
        ASSERT_NE(toolbar, nullptr);
        ASSERT_EQ(toolbar->actions().size(), 2);
        // The good image becomes the first button's icon. The refused one does not stop the second
        // button from being created.
        EXPECT_FALSE(toolbar->actions()[0]->icon().isNull());
        // Lets the refusal message reach the command history before the history text is read.
        QCoreApplication::processEvents();
        const QString text = frame.CommandBar().History().toPlainText();
        // The message names the refused file's path followed by a colon.
        EXPECT_TRUE(text.contains("Toolbar image " + bad + ": ")) << text.toStdString();
    }
    GetMainFrameHooks() = previousHooks;
    shm_unlink(table.c_str());
    SetInstanceTableName(previousTable);
}
