#include "scanplugin/ScanTestRig.h"

#include "common/ScratchDir.h"
#include "common/SmallDisk.h"
#include "drawing/KsiFile.h"
#include "platform/Messages.h"
#include "platform/SafeFileWriter.h"
#include "scanplugin/CDoScanDlg.h"
#include "scanplugin/CPicButton.h"
#include "scanplugin/CScanCompleteDlg.h"
#include "scanplugin/MachineMotion.h"
#include "scanplugin/ScanMessageBox.h"
#include "scanplugin/ScanPlan.h"
#include "scanplugin/ui/WidgetInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Finds the visible dialog of a type among the top-level windows.
template <typename Dialog>
Dialog* VisibleDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<Dialog*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// Runs `step` on the GUI thread every few milliseconds until it answers true (or the test gives up).
void Every(QObject* owner, const std::function<bool()>& step)
{
    auto* timer = new QTimer(owner);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, step] {
        if (step())
            timer->stop();
    });
    timer->start();
}

class ScanDialogTest : public ::testing::Test {
protected:
    ScanDialogTest()
    {
        ScanBench::Options options;
        options.cameraWidth = 200;
        options.cameraHeight = 150;
        options.tableWidth = 6;
        options.tableHeight = 5;
        options.waitForFrames = false;  // the dialog waits for the thread when it ends
        bench = std::make_unique<ScanBench>(options);
        ScanSetup& s = plan.GetSetup();
        s.SetPath(dir.File("scan; rm -rf x $(y).ksi"));
        s.SetInch(true);
        s.SetWidth(3.0);
        s.SetDepth(2.0);
        s.SetCameraWidth(200);
        s.SetCameraHeight(150);
        s.SetScale(0.01);
        s.SetFovPercent(90);
        EXPECT_TRUE(plan.Build());
        SetScanMessageBoxHandler([this](const std::string& text, const std::string&, ScanBoxButtons buttons) {
            boxes.push_back(text);
            return buttons == ScanBoxButtons::YesNo ? answer : IDOK;
        });
        SetProgramLauncher([this](const QString& program, const QStringList& arguments) {
            launched.push_back(arguments);
            return true;
        });
        SetWizardResult(WIZARD_GO_BACK);
    }
    ~ScanDialogTest() override
    {
        SetScanMessageBoxHandler({});
        SetProgramLauncher({});
    }

    // The scan dialog, run modally: `drive` steers it until it ends; answers its result.
    int RunDialog(CDoScanDlg& dialog, const std::function<bool()>& drive)
    {
        dialog.SetScanPlan(&plan);
        dialog.SetSettingsPath(dir.File("kesptools.ini"));
        Every(&dialog, drive);
        QTimer::singleShot(60000, &dialog, [&dialog] { ADD_FAILURE() << "the dialog hangs"; dialog.done(99); });
        return dialog.exec();
    }

    // START, then Cancel (answered Yes) once the progress shows the first picture taken.
    int RunCancelledAfterItsFirstPicture(CDoScanDlg& dialog)
    {
        bool started = false;
        return RunDialog(dialog, [&] {
            if (!started && dialog.StartButton()->isEnabled()) {
                started = true;
                Click(*dialog.StartButton());
            }
            if (started && dialog.ProgressValue() >= 1) {
                Click(*dialog.CancelButton());
                return true;
            }
            return false;
        });
    }

    // START, then closes the dialog once the scan has ended early and START is usable again; a scan
    // that goes on to its end fails the test.
    void RunScanEndedEarly(CDoScanDlg& dialog)
    {
        bool started = false;
        RunDialog(dialog, [&] {
            if (!started && dialog.StartButton()->isEnabled()) {
                started = true;
                Click(*dialog.StartButton());
            }
            if (started && !dialog.StartButton()->HasDisabledFace()) {
                dialog.done(QDialog::Rejected);
                return true;
            }
            if (CScanCompleteDlg* complete = VisibleDialog<CScanCompleteDlg>()) {
                ADD_FAILURE() << "the scan went on to its end";
                complete->done(0);
                return true;
            }
            return false;
        });
    }

    ScratchDir dir;
    std::unique_ptr<ScanBench> bench;
    ScanPlan plan;
    std::vector<std::string> boxes;
    std::vector<QStringList> launched;
    int answer = IDYES;
};

}  // namespace

TEST_F(ScanDialogTest, ScanShowsProgressAndEndsInTheCompletionDialog)
{
    // The start point set at machine 1, 0.5 (declared as the margin, as the start point step does).
    bench->Machine().Teleport({1.0, 0.5, 0.0});
    ASSERT_TRUE(SetPositionXY(plan.GetSetup().GetMargin(), true));
    bench->Host().Refresh();
    CDoScanDlg dialog;
    std::vector<int> progress;
    bool started = false;
    QString origin;
    const int result = RunDialog(dialog, [&] {
        if (!started && dialog.StartButton()->isEnabled()) {
            EXPECT_EQ(dialog.StatusText(), "Please click 'Start' button to start the scan.");
            started = true;
            Click(*dialog.StartButton());
            EXPECT_EQ(dialog.StartButton()->CurrentFace(), 3);
        }
        progress.push_back(dialog.ProgressValue());
        if (CScanCompleteDlg* complete = VisibleDialog<CScanCompleteDlg>()) {
            origin = complete->OriginText();
            Click(*complete->Button(CScanCompleteDlg::IDC_SEE_RESULT));
            return true;
        }
        return false;
    });
    EXPECT_EQ(result, QDialog::Accepted);
    // Where the drawing's 0,0 lies on the machine, for placing a part.
    EXPECT_EQ(origin.toStdString(), "The drawing's 0,0 lies 0.05 inch left of and below the start point you set: at "
                                    "machine X 0.9500, Y 0.4500 (inch).");
    EXPECT_EQ(dialog.StatusText(), "Process complete");
    EXPECT_EQ(dialog.ProgressMaximum(), int(plan.GetPictureCount() - 1));
    EXPECT_GT(*std::max_element(progress.begin(), progress.end()), 0);
    EXPECT_NE(dialog.InfoText().indexOf("pic array"), -1);
    EXPECT_TRUE(dialog.IsScanFinished());
    EXPECT_EQ(GetWizardResult(false), WIZARD_OPEN_FILE);
    // kespcad gets the file as one argument, however the name looks to a shell.
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], QStringList{QString::fromStdString(plan.GetSetup().GetPath())});
}

TEST_F(ScanDialogTest, CancelMidScanStopsCleanlyAndNoLetsItGoOn)
{
    // No: the scan goes on. Then Yes: the dialog ends at once, the thread has ended, no completion.
    // A grid large enough that the quit always comes long before its last picture.
    plan.GetSetup().SetWidth(5.5);
    plan.GetSetup().SetDepth(4.5);
    ASSERT_TRUE(plan.Build());
    ASSERT_GE(plan.GetPictureCount(), 9);
    CDoScanDlg dialog;
    bool started = false, askedNo = false;
    const auto begun = std::chrono::steady_clock::now();
    const int result = RunDialog(dialog, [&] {
        if (!started && dialog.StartButton()->isEnabled()) {
            started = true;
            Click(*dialog.StartButton());
        }
        if (started && dialog.ProgressValue() >= 1 && !askedNo) {
            askedNo = true;
            answer = IDNO;
            dialog.reject();
            EXPECT_TRUE(dialog.isVisible());
            return false;
        }
        if (askedNo && dialog.ProgressValue() >= 2) {
            answer = IDYES;
            Click(*dialog.CancelButton());
            return true;
        }
        return false;
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(30));
    EXPECT_TRUE(dialog.IsScanFinished());
    EXPECT_EQ(VisibleDialog<CScanCompleteDlg>(), nullptr);
    EXPECT_EQ(GetWizardResult(false), WIZARD_GO_BACK);  // as the wizard steps left it
    // Asked twice; then told where the pictures taken are kept, unless this small scan reached its
    // last picture before the stop (then it is simply complete).
    ASSERT_GE(boxes.size(), 2u);
    ASSERT_LE(boxes.size(), 3u);
    EXPECT_EQ(boxes[0], "ARE YOU SURE\n   YOU WISH\n  TO QUIT?");
    EXPECT_EQ(boxes[1], boxes[0]);
    if (boxes.size() == 3) {
        EXPECT_TRUE(boxes[2].starts_with("The scan was stopped.")) << boxes[2];
    }
}

TEST_F(ScanDialogTest, CancelledRescanKeepsTheOldFileAndNamesItsPartialScan)
{
    // An earlier scan under the same name, then a new scan quit after a few pictures.
    const std::string path = plan.GetSetup().GetPath();
    const std::string earlier = "an earlier scan, with its own bytes";
    ASSERT_TRUE(SafeFileWriter::WriteFile(path, earlier));
    // A grid large enough that the quit always comes long before its last picture.
    plan.GetSetup().SetWidth(5.5);
    plan.GetSetup().SetDepth(4.5);
    ASSERT_TRUE(plan.Build());
    ASSERT_GE(plan.GetPictureCount(), 9);
    CDoScanDlg dialog;
    EXPECT_EQ(RunCancelledAfterItsFirstPicture(dialog), QDialog::Rejected);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), earlier);  // byte for byte

    const std::string partial = dir.File("scan; rm -rf x $(y)-partial.ksi");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "The scan was stopped. " + path + " was not changed.\n\nThe pictures taken so far are kept "
                        "in\n" + partial + "\n(the pictures not taken are left blank).");
    KsiFile file;
    ASSERT_TRUE(file.ReadHeader(partial)) << file.GetLastError();
    EXPECT_EQ(file.GetPictureCount(), plan.GetPictureCount());
    std::vector<uint8_t> picture;
    for (int64_t i = 0; i < file.GetPictureCount(); ++i)
        ASSERT_TRUE(file.ReadPicture(picture)) << i << file.GetLastError();
}

// A first scan under its name, quit after a few pictures: no word of a scan file that never was.
TEST_F(ScanDialogTest, CancelledFirstScanNamesOnlyItsPartialScan)
{
    plan.GetSetup().SetWidth(5.5);
    plan.GetSetup().SetDepth(4.5);
    ASSERT_TRUE(plan.Build());
    CDoScanDlg dialog;
    RunCancelledAfterItsFirstPicture(dialog);
    const std::string partial = dir.File("scan; rm -rf x $(y)-partial.ksi");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "The scan was stopped. The pictures taken so far are kept in\n" + partial +
                            "\n(the pictures not taken are left blank).");
    EXPECT_FALSE(std::filesystem::exists(plan.GetSetup().GetPath()));
}

// The operator stops the machine mid-scan (as the pendant's stop does), on the way to picture 1 or
// while it stands there and the picture settles: the dialog says so in its status line and, in a box,
// where the machine stands, where it should and where the pictures are.
TEST_F(ScanDialogTest, MachineStoppedMidScanIsToldWithWhereItStands)
{
    struct Case {
        const char* name;
        bool moving;        // on the way to picture 1; otherwise while it settles
        const char* where;  // what the box says after the stop
    } cases[] = {
        {"on the way", true, ", but the scan sent it to X 2.7000 Y 0.6750 (work coordinates, inch)."},
        {"while it settles", false, ": it stands at X 2.7000 Y 0.6750 (work coordinates, inch)."},
    };
    const std::function<void()> deliver = bench->Clock().onSleep;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bench->Machine().Teleport({});
        boxes.clear();
        std::atomic<bool> stopped{false};
        int standingSleeps = 0;
        bench->Clock().onSleep = [&, deliver] {
            // The first sleep of the move to picture 1 of row 0, or the first of its settling: the
            // second sleep that finds the machine standing there (the first ends the move's wait).
            const bool atPicture1 = bench->Machine().MachinePosition().x > plan.GetStart().x + 1e-3;
            const bool moving = bench->Machine().IsMoving();
            standingSleeps += atPicture1 && !moving;
            const bool now = c.moving ? atPicture1 && moving : standingSleeps == 2;
            if (!stopped && now) {
                stopped = true;
                bench->Machine().Stop();
            }
            deliver();
        };
        CDoScanDlg dialog;
        RunScanEndedEarly(dialog);
        ASSERT_TRUE(stopped);
        EXPECT_EQ(dialog.StatusText(), "The machine was stopped at its control: the scan was stopped.");
        const std::string partial = dir.File("scan; rm -rf x $(y)-partial.ksi");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].starts_with("The machine was stopped at its control (STOP or feed hold): it stands at X "))
            << boxes[0];
        EXPECT_NE(boxes[0].find(std::string(c.where) + " The scan ended there and moves the machine no further.\n\n"
                                "The pictures taken so far are kept in\n" + partial),
                  std::string::npos) << boxes[0];
        KsiFile file;
        EXPECT_TRUE(file.ReadHeader(partial)) << file.GetLastError();
        std::filesystem::remove(partial);
    }
}

// The disk fills during the scan: a box tells the cause in full, that the earlier scan file is as it
// was, and where the pictures taken are kept; the status line says it shortly, and START is usable.
TEST_F(ScanDialogTest, FullDiskIsToldWithTheCauseTheEarlierFileAndThePartialFile)
{
    // A table of noise: its pictures do not compress, so each one takes its whole size on the disk.
    QImage& table = bench->Rig().table;
    uint32_t state = 12345;
    for (int y = 0; y < table.height(); ++y)
        for (int x = 0; x < table.width(); ++x) {
            state = state * 1103515245u + 12345u;
            table.setPixel(x, y, qRgb(state >> 24, state >> 16 & 0xFF, state >> 8 & 0xFF));
        }
    const std::string folder = dir.File("disk");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const uint64_t pictureBytes = uint64_t(KsiFile::RowBytes(180)) * 135;  // 90 % of the 200 x 150 camera
    // Room for the earlier file (a page), the header, one picture and the blank ones, not for two pictures.
    SmallDisk disk(folder, 4096 + pictureBytes * 3 / 2);
    if (!disk.Mounted())
        GTEST_SKIP() << "a small file system cannot be mounted here (not root)";
    const std::string path = folder + "/scan.ksi";
    const std::string earlier = "an earlier scan, with its own bytes";
    ASSERT_TRUE(SafeFileWriter::WriteFile(path, earlier));
    plan.GetSetup().SetPath(path);
    ASSERT_TRUE(plan.Build());
    ASSERT_GE(plan.GetPictureCount(), 3);

    CDoScanDlg dialog;
    RunScanEndedEarly(dialog);
    EXPECT_EQ(dialog.StatusText(), "The scan file could not be written: the scan was stopped.");
    const std::string partial = folder + "/scan-partial.ksi";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The picture could not be written to the scan image file: No space left on device.\n\n" + path +
                            " was not changed.\n\nThe pictures taken so far are kept in\n" + partial +
                            "\n(the pictures not taken are left blank).");
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), earlier);  // byte for byte
    // The partial file holds the picture taken, then blank ones, as a reader sees them.
    KsiFile file;
    ASSERT_TRUE(file.ReadHeader(partial)) << file.GetLastError();
    ASSERT_EQ(file.GetPictureCount(), plan.GetPictureCount());
    std::vector<uint8_t> picture;
    for (int64_t i = 0; i < file.GetPictureCount(); ++i) {
        ASSERT_TRUE(file.ReadPicture(picture)) << i << file.GetLastError();
        ASSERT_EQ(picture.size(), pictureBytes);
        const bool blank = std::all_of(picture.begin(), picture.end(), [](uint8_t b) { return b == 0xFF; });
        EXPECT_EQ(blank, i > 0) << i;
    }
}

TEST_F(ScanDialogTest, CancelBeforeStartClosesAtOnce)
{
    CDoScanDlg dialog;
    const int result = RunDialog(dialog, [&] {
        if (!dialog.StartButton()->isEnabled())
            return false;
        dialog.reject();
        return true;
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(ScanDialogTest, StatusCodesShowTheirTextsAndErrorsLetStartAgain)
{
    CDoScanDlg dialog;
    dialog.SetScanPlan(&plan);
    dialog.StartButton()->SetDisabledFace();
    struct Case {
        ScanStatus code;
        const char* text;
        bool startUsable;
    };
    const Case cases[] = {
        {SCAN_STATUS_BEGIN, "Beginning to scan...", false},
        {SCAN_STATUS_SETTLING, "Waiting for the camera to be steady.", false},
        {SCAN_STATUS_MOVE_FAILED, "The machine refused a move: the scan was stopped.", true},
        {SCAN_STATUS_TIME_OUT, "The machine did not reach its position in time and was stopped.", true},
        {SCAN_STATUS_OFF_POSITION, "The machine is not where the scan sent it: the scan was stopped.", true},
        {SCAN_STATUS_STOPPED_AT_CONTROL, "The machine was stopped at its control: the scan was stopped.", true},
        {SCAN_STATUS_OUT_OF_REACH, "Part of the area is out of the machine's reach: nothing was moved.", true},
        {SCAN_STATUS_APPEND_FAILED, "Allocation memory failed", true},
        {SCAN_STATUS_NO_PICTURE, "No picture from the camera: check its connection, then start again.", true},
    };
    for (const Case& c : cases) {
        dialog.StartButton()->SetDisabledFace();
        dialog.Send(WM_SCAN_STATUS, c.code, 3);
        EXPECT_EQ(dialog.StatusText(), c.text);
        EXPECT_EQ(dialog.ProgressValue(), 3);
        EXPECT_EQ(dialog.StartButton()->HasDisabledFace(), !c.startUsable) << c.text;
    }
}

TEST_F(ScanDialogTest, FileThatCannotBeCreatedIsNamedAndEndsTheDialog)
{
    plan.GetSetup().SetPath(dir.File("no such folder/scan.ksi"));
    CDoScanDlg dialog;
    bool started = false;
    const int result = RunDialog(dialog, [&] {
        if (!started && dialog.StartButton()->isEnabled()) {
            started = true;
            Click(*dialog.StartButton());
        }
        return false;
    });
    EXPECT_EQ(result, QDialog::Rejected);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Cannot create the scan image file " + dir.File("no such folder/scan.ksi")
                            + ": No such file or directory.");
}

TEST(ScanCompleteDialog, EachButtonGivesItsWizardResult)
{
    SetProgramLauncher([](const QString&, const QStringList&) { return true; });
    struct Case {
        const char* name;
        std::function<void(CScanCompleteDlg&)> act;
        int result;
    };
    const Case cases[] = {
        {"do another scan", [](CScanCompleteDlg& d) { Click(*d.Button(1)); }, WIZARD_NEW_SCAN},
        {"see the result", [](CScanCompleteDlg& d) { Click(*d.Button(CScanCompleteDlg::IDC_SEE_RESULT)); },
         WIZARD_OPEN_FILE},
        {"quit", [](CScanCompleteDlg& d) { Click(*d.Button(2)); }, WIZARD_QUIT},
        {"Esc", [](CScanCompleteDlg& d) { Key(d, Qt::Key_Escape); }, WIZARD_QUIT},
        {"Enter", [](CScanCompleteDlg& d) { Key(d, Qt::Key_Return); }, WIZARD_NEW_SCAN},
    };
    for (const Case& c : cases) {
        CScanCompleteDlg dialog;
        EXPECT_EQ(dialog.GetResult(), WIZARD_NEW_SCAN);
        dialog.show();
        c.act(dialog);
        EXPECT_EQ(dialog.GetResult(), c.result) << c.name;
        EXPECT_FALSE(dialog.isVisible()) << c.name;
    }
    SetProgramLauncher({});
}
