// The scan wizard from its first step to a finished scan, and each step's own behaviour: the G-code
// the host receives, the checks of the plan step and the scaling step's choices.
#include "scanplugin/ScanTestRig.h"

#include "common/ScratchDir.h"
#include "drawing/KsiFile.h"
#include "platform/SafeFileWriter.h"
#include "scanplugin/CDibButton.h"
#include "scanplugin/CDoScanDlg.h"
#include "scanplugin/CFocusEdit.h"
#include "scanplugin/CPicButton.h"
#include "scanplugin/CScanCompleteDlg.h"
#include "scanplugin/CScannerDlg.h"
#include "scanplugin/CSetStartPointDlg.h"
#include "scanplugin/CStep2Dlg.h"
#include "scanplugin/ScanMessageBox.h"
#include "scanplugin/ScanPlan.h"
#include "scanplugin/V4l2Camera.h"
#include "scanplugin/ui/WidgetInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QTimer>

namespace {

template <typename Dialog>
Dialog* VisibleDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<Dialog*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

void PressEnter(QWidget& w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
}

// Test fixture that builds a simulated scan bench per test and sends every message box and program
// launch into the vectors below instead of the screen. Each test must call MakeBench before it
// creates a dialog.
class ScanWizardTest : public ::testing::Test {
protected:
    void MakeBench(bool hostInch)
    {
        ScanBench::Options options;
        options.hostInch = hostInch;
        options.cameraWidth = 200;
        options.cameraHeight = 150;
        options.tableWidth = 6;
        options.tableHeight = 5;
        options.waitForFrames = false;  // the scanning dialog waits for its thread when it ends
        bench = std::make_unique<ScanBench>(options);
        // Records each message text. A Yes/No box returns the test's current answer and any other
        // box returns IDOK, so a test steers a question by setting answer before the click.
        SetScanMessageBoxHandler([this](const std::string& text, const std::string&, ScanBoxButtons buttons) {
            boxes.push_back(text);
            return buttons == ScanBoxButtons::YesNo ? answer : IDOK;
        });
        // No program runs: each launch only stores its argument list and reports success, so a
        // test can count how often the result would have been opened.
        SetProgramLauncher([this](const QString&, const QStringList& arguments) {
            launched.push_back(arguments);
            return true;
        });
    }
    // Both handlers capture this, so they are cleared here before the vectors they write into are
    // destroyed.
    ~ScanWizardTest() override
    {
        SetScanMessageBoxHandler({});
        SetProgramLauncher({});
    }

    // A stored setup, as an earlier run of the wizard left it.
    static void StoreSetup(bool inch, double scale)
    {
        ScanSetup setup;
        setup.SetInch(inch);
        setup.SetScale(scale);
        setup.SetWidth(1.0);
        setup.SetDepth(0.8);
        // A failed fatal assertion here returns only from this helper, not from the calling test.
        ASSERT_TRUE(setup.Save());
    }

    // Callers note ReceivedLines().size() just before an action and pass it here to get only the
    // lines that action sent.
    std::vector<std::string> LinesSince(size_t count) const { return bench->Machine().ReceivedSince(count); }

    ScratchDir dir;
    std::unique_ptr<ScanBench> bench;
    std::vector<std::string> boxes;
    std::vector<QStringList> launched;
    // The answer given to Yes/No boxes, IDYES unless a test changes it.
    int answer = IDYES;
};

}  // namespace

// Runs every step in turn by clicking from a polling timer, then checks the G-code sent, the
// single launch of the result, and every stored picture against a fresh render of the table.
TEST_F(ScanWizardTest, WholeWizardScansTheTableAndOpensTheResultOnce)
{
    MakeBench(true);
    // The stored scale of 0.01 counts as a calibration, so the scaling step offers Previous and
    // the test reuses it instead of calibrating.
    StoreSetup(true, 0.01);
    CScannerDlg wizard;
    wizard.SetSettingsPath(dir.File("kesptools.ini"));
    const std::string path = dir.File("table.ksi");
    wizard.Edit(CScannerDlg::IDC_FILE)->setText(QString::fromStdString(path));
    wizard.Edit(CScannerDlg::IDC_WIDTH)->setText("3.5");
    wizard.Edit(CScannerDlg::IDC_DEPTH)->setText("2.5");
    EXPECT_EQ(wizard.CameraPixelsText(), "Camera pixels: 200, 150");

    std::vector<std::string> seen;
    size_t linesBeforeSet = 0;
    // Each step runs its own modal loop, so actions come from this 5 ms timer, which looks at
    // whichever modal widget is active. It is a child of the wizard and is deleted with it.
    auto* timer = new QTimer(&wizard);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [&] {
        QWidget* active = QApplication::activeModalWidget();
        if (!active || !active->isVisible())
            return;
        const std::string name = active->metaObject()->className();
        // A name is recorded only when it differs from the last one. Further polls of the same
        // step do nothing, except for the scanning step, which is polled until Start becomes
        // usable.
        if (seen.empty() || seen.back() != name) {
            seen.push_back(name);
        }
        else if (name != "CDoScanDlg")
            return;  // one action per step
        if (auto* scanner = qobject_cast<CScannerDlg*>(active)) {
            ClickLater(scanner->Button(CScannerDlg::IDC_NEXT));
        } else if (auto* start = qobject_cast<CSetStartPointDlg*>(active)) {
            // The count is taken just before Set, so the lines checked later begin with Set's own
            // G92.
            linesBeforeSet = bench->Machine().ReceivedLines().size();
            Click(*start->Button(CSetStartPointDlg::IDC_SET));
            ClickLater(start->Button(CSetStartPointDlg::IDC_NEXT));
        } else if (auto* step = qobject_cast<CStep2Dlg*>(active)) {
            EXPECT_TRUE(step->Button(CStep2Dlg::IDC_PREVIOUS)->isEnabled());
            ClickLater(step->Button(CStep2Dlg::IDC_PREVIOUS));
        } else if (auto* scan = qobject_cast<CDoScanDlg*>(active)) {
            // Start is pressed only once it is both enabled and drawn enabled. Until then the
            // timer keeps polling this step.
            if (scan->StartButton()->isEnabled() && !scan->StartButton()->HasDisabledFace())
                ClickLater(scan->StartButton());
        } else if (auto* complete = qobject_cast<CScanCompleteDlg*>(active)) {
            ClickLater(complete->Button(CScanCompleteDlg::IDC_SEE_RESULT));
        }
    });
    timer->start();
    // Watchdog: after 60 s the test fails and exec ends with code 99 instead of hanging.
    QTimer::singleShot(60000, &wizard, [&wizard] { ADD_FAILURE() << "the wizard hangs"; wizard.done(99); });
    wizard.exec();

    const std::vector<std::string> steps = {"CScannerDlg", "CSetStartPointDlg", "CStep2Dlg", "CDoScanDlg",
                                            "CScanCompleteDlg"};
    // (The scanning dialog is seen once more as it closes after the completion step.)
    ASSERT_GE(seen.size(), steps.size());
    // Only the first five names are compared, because seen may hold further entries after the
    // completion step.
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + long(steps.size())), steps);
    // The streamed text is built only when the expectation fails, and then boxes has at least one
    // entry for front() to read.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    // Set declares the margin (0.05 inch) as the current position; the scan starts from there.
    const std::vector<std::string> lines = LinesSince(linesBeforeSet);
    ASSERT_FALSE(lines.empty());
    // The host is in inches, so the G92 margin is written in inches with five decimals.
    EXPECT_EQ(lines.front(), "G92 X0.05000 Y0.05000");
    // kespcad gets the finished file once, from the completion step only.
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], QStringList{QString::fromStdString(path)});
    EXPECT_FALSE(wizard.isVisible());

    // Every picture is the table where the camera stood: work position plus the G92 offset.
    const ScanPlan& plan = wizard.Plan();
    KsiFile file;
    ASSERT_TRUE(file.ReadHeader(path)) << file.GetLastError();
    ASSERT_EQ(file.GetCountX(), plan.GetColumnCount());
    ASSERT_GT(plan.GetPictureCount(), 1);
    // The difference between machine and work position is the shift that the G92 introduced.
    const SimPoint machine = bench->Machine().MachinePosition(), work = bench->Machine().WorkPosition();
    const Point2d offset(machine.x - work.x, machine.y - work.y);
    // A second camera on the same rig renders the frame the scan camera should have seen at each
    // centre.
    SyntheticCamera camera(bench->Rig());
    std::string error;
    ASSERT_TRUE(camera.Connect(error));
    const int w = file.GetPictureWidth(), h = file.GetPictureHeight();
    // Each picture is the centred part of the 200×150 frame. For example, w = 100 and h = 80 give
    // left = 50 and top = 35.
    const int left = (200 - w) / 2, top = (150 - h) / 2;
    // Frame rows hold 3 bytes per pixel, padded to a multiple of 4: 200 × 3 = 600, and (600 + 3) &
    // ~3 = 600.
    const size_t frameStride = (200 * 3 + 3) & ~size_t(3);
    std::vector<uint8_t> frame(frameStride * 150), picture;
    const size_t stride = KsiFile::RowBytes(w);
    for (int i = 0; i < int(plan.GetPictureCount()); ++i) {
        ASSERT_TRUE(file.ReadPicture(picture)) << i;
        Point2d centre;
        // Pictures are stored row by row. With 3 columns, picture 4 is column 4 % 3 = 1 and row 4
        // / 3 = 1.
        ASSERT_TRUE(plan.GetPictureCentre(i % plan.GetColumnCount(), i / plan.GetColumnCount(), centre));
        camera.Render(Point2d(centre.x + offset.x, centre.y + offset.y), frame.data());
        // The usable field of view of the frame, both bottom-up; a pixel's rounding may differ.
        size_t same = 0, total = 0;
        for (int v = 0; v < h; ++v) {
            // Crop row v, counted from the top, is frame row 149 − (v + top) from the buffer
            // start. With top = 35, v = 0 reads frame row 114, and the picture's matching row is h
            // − 1 − v.
            const uint8_t* want = frame.data() + size_t(150 - 1 - (v + top)) * frameStride + size_t(left) * 3;
            const uint8_t* got = picture.data() + size_t(h - 1 - v) * stride;
            for (int b = 0; b < w * 3; ++b, ++total)
                same += std::abs(int(want[b]) - int(got[b])) <= 8;
        }
        // Each byte may differ by up to 8, and at least 97% of the bytes must be within that.
        EXPECT_GT(double(same) / double(total), 0.97) << "picture " << i;
    }
}

TEST_F(ScanWizardTest, StartPointJogSetAndReturnSendTheLinesInTheHostUnit)
{
    struct Case {
        bool setupInch, hostInch;
        const char* step;
        const char* jogRight;
        const char* set;
        const char* previous;
    };
    // A millimetre setup shows a step of 0.254, which is 0.01 inch on an inch host. An inch
    // setup's 0.05-inch margin becomes 0.05 × 25.4 = 1.27 on a millimetre host, and a millimetre
    // margin of 1.252 becomes 1.252 / 25.4 ≈ 0.04929 on an inch host.
    const Case cases[] = {
        {false, false, "0.254", "G91 G00 X0.25400 Y0.00000", "G92 X1.25200 Y1.25200", "G0 X1.25200 Y1.25200"},
        {false, true, "0.254", "G91 G00 X0.01000 Y0.00000", "G92 X0.04929 Y0.04929", "G0 X0.04929 Y0.04929"},
        {true, false, "0.01", "G91 G00 X0.25400 Y0.00000", "G92 X1.27000 Y1.27000", "G0 X1.27000 Y1.27000"},
    };
    for (const Case& c : cases) {
        MakeBench(c.hostInch);
        ScanPlan plan;
        plan.GetSetup().SetInch(c.setupInch);
        CSetStartPointDlg dialog;
        dialog.SetScanPlan(&plan);
        EXPECT_EQ(dialog.StepEdit()->text(), c.step);
        // Before Set, Next is drawn disabled.
        EXPECT_TRUE(dialog.Button(CSetStartPointDlg::IDC_NEXT)->HasDisabledFace());
        size_t before = bench->Machine().ReceivedLines().size();
        Click(*dialog.Button(CSetStartPointDlg::IDC_RIGHT));
        std::vector<std::string> lines = LinesSince(before);
        ASSERT_GE(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.jogRight);
        // An idle host in absolute mode goes back to it after the relative jog.
        EXPECT_EQ(lines.back(), "G90");
        before = bench->Machine().ReceivedLines().size();
        Click(*dialog.Button(CSetStartPointDlg::IDC_SET));
        Click(*dialog.Button(CSetStartPointDlg::IDC_PREVIOUS_START));
        // Set, then Previous start, send exactly one line each: the G92 at the margin, then a
        // rapid move back to that same point.
        EXPECT_EQ(LinesSince(before), (std::vector<std::string>{c.set, c.previous}));
        EXPECT_FALSE(dialog.Button(CSetStartPointDlg::IDC_NEXT)->HasDisabledFace());
        EXPECT_TRUE(boxes.empty());
        // Each case gets a fresh machine, so no lines or positions carry over into the next case.
        bench.reset();
    }
}

TEST_F(ScanWizardTest, StartPointRefusesBadStepsAndRotatedHosts)
{
    MakeBench(true);
    ScanPlan plan;
    CSetStartPointDlg dialog;
    dialog.SetScanPlan(&plan);
    const size_t before = bench->Machine().ReceivedLines().size();
    // 0 and 11 lie outside the allowed range and "abc" is not a number. Each gives one box and
    // sends nothing.
    for (const char* step : {"0", "11", "abc"}) {
        dialog.StepEdit()->setText(step);
        Click(*dialog.Button(CSetStartPointDlg::IDC_UP));
    }
    EXPECT_EQ(boxes, (std::vector<std::string>{"Please enter a number between 0.000001 and 10.",
                                               "Please enter a number between 0.000001 and 10.",
                                               "Please enter a number."}));
    boxes.clear();
    // A rotation of 0.1 radian is 0.1 × 180 / π ≈ 5.72958 degrees, the figure in the expected
    // message.
    bench->Host().SetRotation(0.1);
    dialog.StepEdit()->setText("0.5");
    Click(*dialog.Button(CSetStartPointDlg::IDC_DOWN));
    Click(*dialog.Button(CSetStartPointDlg::IDC_SET));
    // A jog and Set are both refused with the same message while the host is rotated.
    EXPECT_EQ(boxes, std::vector<std::string>(2, "The machine control turns its coordinates by 5.72958 degrees. The "
                                                 "camera moves only along the machine's own axes: close the scan "
                                                 "wizard, set the rotation to 0 in the machine control, then start the "
                                                 "wizard again."));
    // Neither the bad steps nor the rotated host produced any line since the count taken before
    // the first bad step.
    EXPECT_EQ(LinesSince(before), std::vector<std::string>());
    EXPECT_FALSE(dialog.IsStartPointSet());
}

TEST_F(ScanWizardTest, NextWithoutSetAsksFirstAndGoBackReturnsToTheStartPoint)
{
    MakeBench(true);
    // A scale of 0 means no calibration exists, so the scaling step must disable Previous.
    StoreSetup(true, 0.0);
    ScanPlan plan;
    plan.GetSetup().Load();
    CSetStartPointDlg dialog;
    dialog.SetScanPlan(&plan);
    dialog.StepEdit()->setText("0.5");
    // Flags that keep each branch of the timer to a single action across repeated polls.
    bool sawStep3 = false, askedOnce = false, backAgain = false;
    auto* timer = new QTimer(&dialog);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [&] {
        QWidget* active = QApplication::activeModalWidget();
        if (auto* step = qobject_cast<CStep2Dlg*>(active); step && !sawStep3) {
            sawStep3 = true;
            // Never calibrated: nothing to reuse.
            EXPECT_FALSE(step->Button(CStep2Dlg::IDC_PREVIOUS)->isEnabled());
            ClickLater(step->GoBackButton());
        } else if (active == &dialog && !askedOnce) {
            askedOnce = true;
            // With No as the answer, the start-point question keeps this step open.
            answer = IDNO;
            // Before Set, Next looks disabled and takes no click; Enter still means Next.
            Click(*dialog.Button(CSetStartPointDlg::IDC_NEXT));
            EXPECT_TRUE(boxes.empty());
            PressEnter(dialog);  // No: the step stays
            EXPECT_TRUE(dialog.isVisible());
            answer = IDYES;
            // The Yes case opens the next step modally. Queuing the Enter lets it run from the
            // event loop after this slot returns, instead of nesting the next step inside the
            // timer slot.
            QTimer::singleShot(0, &dialog, [&dialog] { PressEnter(dialog); });
        } else if (active == &dialog && sawStep3) {
            // Back again: the step amount it had, the camera open again in the same view.
            EXPECT_EQ(dialog.StepEdit()->text(), "0.5");
            // Go Back is clicked only once the camera view has reopened after returning from the
            // scaling step.
            if (dialog.View().IsOpen() && !backAgain) {
                backAgain = true;
                ClickLater(dialog.Button(CSetStartPointDlg::IDC_GO_BACK));
            }
        }
    });
    timer->start();
    QTimer::singleShot(20000, &dialog, [&dialog] { ADD_FAILURE() << "the step hangs"; dialog.done(99); });
    SetWizardResult(WIZARD_GO_BACK);
    // Go Back from the start point ends the step rejected.
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(sawStep3);
    EXPECT_TRUE(backAgain);
    // Two boxes are expected: the same unset-start-point question, asked once for No and once for
    // Yes.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("start point has not been set"), std::string::npos);
    EXPECT_EQ(GetWizardResult(false), WIZARD_GO_BACK);
}

TEST_F(ScanWizardTest, ScalingStepDisablesPreviousOnlyWithoutACalibration)
{
    MakeBench(true);
    // The bound lies between 1e-7 and 2e-7: 0 and 1e-7 count as no calibration, while 2e-7 and
    // 0.01 do.
    for (const auto& [scale, enabled] : {std::pair{0.0, false}, {1e-7, false}, {2e-7, true}, {0.01, true}}) {
        ScanPlan plan;
        plan.GetSetup().SetScale(scale);
        CStep2Dlg step;
        step.SetScanPlan(&plan);
        EXPECT_EQ(step.Button(CStep2Dlg::IDC_PREVIOUS)->isEnabled(), enabled) << scale;
    }
}

TEST_F(ScanWizardTest, PlanStepChecksNameAndSizeBeforeNext)
{
    MakeBench(true);
    CScannerDlg wizard;
    wizard.Edit(CScannerDlg::IDC_DEPTH)->setText("2");
    struct Case {
        std::string name;
        const char* width;
        std::string message;  // empty: valid
    };
    const std::string folder = dir.Path();
    const Case cases[] = {
        {folder + "/part.KSI", "1", ""},
        {"part.ksi", "1", "Error file name!"},
        {"", "1", "Error file name!"},
        {folder + "/part.ksi.bak", "1", "The file ext name must be 'ksi'"},
        {folder + "/part.ksi", "0", "Please enter a number greater than 0 and at most 500."},
        {folder + "/part.ksi", "600", "Please enter a number greater than 0 and at most 500."},
        // The folder is checked here, not three steps later when the scan starts.
        {folder + "/no/such/part.ksi", "1", "The folder " + folder + "/no/such does not exist."},
        {folder + "/part.ksi", "wide", "Please enter a number."},
    };
    for (const Case& c : cases) {
        boxes.clear();
        wizard.Edit(CScannerDlg::IDC_FILE)->setText(QString::fromStdString(c.name));
        wizard.Edit(CScannerDlg::IDC_WIDTH)->setText(c.width);
        // With true, a failed check shows exactly one box with its message. A passing check shows
        // none.
        EXPECT_EQ(wizard.Validate(true), c.message.empty()) << c.name << " " << c.width;
        EXPECT_EQ(boxes, c.message.empty() ? std::vector<std::string>() : std::vector<std::string>{c.message}) << c.name;
        // Silent checks change only the look of Next.
        EXPECT_EQ(wizard.Validate(false), c.message.empty());
        EXPECT_EQ(wizard.Button(CScannerDlg::IDC_NEXT)->HasDisabledFace(), !c.message.empty());
    }
    // Changing the unit converts no numbers.
    wizard.UnitCombo()->setCurrentIndex(1);
    EXPECT_EQ(wizard.UnitLabelText(), "mm");
    EXPECT_EQ(wizard.Edit(CScannerDlg::IDC_WIDTH)->text(), "wide");
}

TEST_F(ScanWizardTest, NextOfThePlanStepRunsAlthoughItLooksDisabled)
{
    MakeBench(true);
    CScannerDlg wizard;
    wizard.show();
    CPicButton& next = *wizard.Button(CScannerDlg::IDC_NEXT);
    // Next is drawn disabled yet still takes the click, which runs the full check and shows its
    // message.
    ASSERT_TRUE(next.HasDisabledFace());  // no file name yet
    Click(next);
    EXPECT_EQ(boxes, std::vector<std::string>{"Error file name!"});
    // Typed without the focus leaving the field: the face is still disabled, the click goes on.
    boxes.clear();
    wizard.Edit(CScannerDlg::IDC_FILE)->setText(QString::fromStdString(dir.File("typed.ksi")));
    wizard.Edit(CScannerDlg::IDC_WIDTH)->setText("2");
    wizard.Edit(CScannerDlg::IDC_DEPTH)->setText("1");
    ASSERT_TRUE(next.HasDisabledFace());
    Click(next);
    EXPECT_TRUE(boxes.empty());
    // A click that passes the check also updates Next's face.
    EXPECT_FALSE(next.HasDisabledFace());
    EXPECT_FALSE(wizard.isVisible());  // on to the start point step
}

TEST_F(ScanWizardTest, NextAsksBeforeAScanGoesToAFileThatExists)
{
    MakeBench(true);
    const std::string path = dir.File("table.ksi");
    ASSERT_TRUE(SafeFileWriter::WriteFile(path, "an earlier scan"));
    CScannerDlg wizard;
    wizard.show();
    wizard.Edit(CScannerDlg::IDC_FILE)->setText(QString::fromStdString(path));
    wizard.Edit(CScannerDlg::IDC_WIDTH)->setText("2");
    wizard.Edit(CScannerDlg::IDC_DEPTH)->setText("1");
    // The question names the full path and is asked each time Next is clicked while the file
    // exists.
    const std::string question = path + " already exists.\nDo you want the new scan to replace it?";
    answer = IDNO;
    Click(*wizard.Button(CScannerDlg::IDC_NEXT));
    EXPECT_EQ(boxes, std::vector<std::string>{question});
    EXPECT_TRUE(wizard.isVisible());  // the user chooses another name
    // After No, focus returns to the file field, unless no widget has focus at all.
    EXPECT_TRUE(wizard.Edit(CScannerDlg::IDC_FILE)->hasFocus() || !QApplication::focusWidget());
    boxes.clear();
    answer = IDYES;
    Click(*wizard.Button(CScannerDlg::IDC_NEXT));
    EXPECT_EQ(boxes, std::vector<std::string>{question});
    EXPECT_FALSE(wizard.isVisible());  // on to the start point step
}

TEST_F(ScanWizardTest, PlanStepWithoutCameraSaysSoAndStoredMillimetreSetupShowsMm)
{
    MakeBench(true);
    // A stored millimetre setup selects millimetres at start, and its width of 1.0 is shown as
    // "1".
    StoreSetup(false, 0.0);
    // The factory returns an empty pointer, so the step has no camera source at all.
    SetCameraSourceFactory([] { return std::unique_ptr<CameraSource>(); });
    CScannerDlg wizard;
    EXPECT_TRUE(wizard.Button(CScannerDlg::IDC_CAMERA_SETTING)->HasDisabledFace());
    EXPECT_EQ(wizard.CameraPixelsText(), "No camera: No camera source is available.");  // why, not only that
    EXPECT_EQ(wizard.UnitCombo()->currentIndex(), 1);
    EXPECT_EQ(wizard.UnitLabelText(), "mm");
    EXPECT_EQ(wizard.Edit(CScannerDlg::IDC_WIDTH)->text(), "1");

    // A camera that cannot be opened: the step names the device and the reason.
    SetCameraSourceFactory([] { return std::unique_ptr<CameraSource>(new V4l2Camera("/dev/kesp-no-camera")); });
    CScannerDlg withoutDevice;
    // The message names the device and ends with the system's reason for the failed open.
    EXPECT_EQ(withoutDevice.CameraPixelsText(),
              "No camera: Cannot open the camera /dev/kesp-no-camera: No such file or directory.");
}

TEST_F(ScanWizardTest, GoingBackFromTheStartPointShowsThePlanStepAgain)
{
    MakeBench(true);
    StoreSetup(true, 0.01);
    CScannerDlg wizard;
    wizard.Edit(CScannerDlg::IDC_FILE)->setText(QString::fromStdString(dir.File("back.ksi")));
    int planShown = 0;
    auto* timer = new QTimer(&wizard);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [&] {
        QWidget* active = QApplication::activeModalWidget();
        if (active == &wizard) {
            // The plan step is seen twice: the first time Next is clicked, and after coming back
            // from the start point, Quit is clicked, which rejects the wizard.
            if (++planShown == 1)
                ClickLater(wizard.Button(CScannerDlg::IDC_NEXT));
            else
                ClickLater(wizard.Button(CScannerDlg::IDC_QUIT));
        } else if (auto* start = qobject_cast<CSetStartPointDlg*>(active)) {
            ClickLater(start->Button(CSetStartPointDlg::IDC_GO_BACK));
        }
    });
    timer->start();
    QTimer::singleShot(20000, &wizard, [&wizard] { ADD_FAILURE() << "the wizard hangs"; wizard.done(99); });
    EXPECT_EQ(wizard.exec(), QDialog::Rejected);
    EXPECT_EQ(planShown, 2);
    // Going back keeps the file name typed before Next.
    EXPECT_EQ(wizard.Edit(CScannerDlg::IDC_FILE)->text().toStdString(), dir.File("back.ksi"));
}
