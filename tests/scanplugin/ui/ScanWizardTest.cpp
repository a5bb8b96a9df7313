// The scan wizard from its first step to a finished scan, and each step's own behaviour: the G-code
// the host receives, the checks of the plan step and the scaling step's choices.
#include "scanplugin/ScanTestRig.h"

#include "common/ScratchDir.h"
#include "drawing/KsiFile.h"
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
#include "scanplugin/ui/WidgetInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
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

// Clicks after the current event, so that a click that runs a modal step does not block the caller.
void ClickLater(QAbstractButton* button)
{
    QTimer::singleShot(0, button, [button] { Click(*button); });
}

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
        SetScanMessageBoxHandler([this](const std::string& text, const std::string&, ScanBoxButtons buttons) {
            boxes.push_back(text);
            return buttons == ScanBoxButtons::YesNo ? answer : IDOK;
        });
        SetProgramLauncher([this](const QString&, const QStringList& arguments) {
            launched.push_back(arguments);
            return true;
        });
    }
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
        ASSERT_TRUE(setup.Save());
    }

    std::vector<std::string> LinesSince(size_t count) const { return bench->Machine().ReceivedSince(count); }

    ScratchDir dir;
    std::unique_ptr<ScanBench> bench;
    std::vector<std::string> boxes;
    std::vector<QStringList> launched;
    int answer = IDYES;
};

}  // namespace

TEST_F(ScanWizardTest, WholeWizardScansTheTableAndOpensTheResultOnce)
{
    MakeBench(true);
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
    auto* timer = new QTimer(&wizard);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [&] {
        QWidget* active = QApplication::activeModalWidget();
        if (!active || !active->isVisible())
            return;
        const std::string name = active->metaObject()->className();
        if (seen.empty() || seen.back() != name)
            seen.push_back(name);
        else if (name != "CDoScanDlg")
            return;  // one action per step
        if (auto* scanner = qobject_cast<CScannerDlg*>(active)) {
            ClickLater(scanner->Button(CScannerDlg::IDC_NEXT));
        } else if (auto* start = qobject_cast<CSetStartPointDlg*>(active)) {
            linesBeforeSet = bench->Machine().ReceivedLines().size();
            Click(*start->Button(CSetStartPointDlg::IDC_SET));
            ClickLater(start->Button(CSetStartPointDlg::IDC_NEXT));
        } else if (auto* step = qobject_cast<CStep2Dlg*>(active)) {
            EXPECT_TRUE(step->Button(CStep2Dlg::IDC_PREVIOUS)->isEnabled());
            ClickLater(step->Button(CStep2Dlg::IDC_PREVIOUS));
        } else if (auto* scan = qobject_cast<CDoScanDlg*>(active)) {
            if (scan->StartButton()->isEnabled() && !scan->StartButton()->HasDisabledFace())
                ClickLater(scan->StartButton());
        } else if (auto* complete = qobject_cast<CScanCompleteDlg*>(active)) {
            ClickLater(complete->Button(CScanCompleteDlg::IDC_SEE_RESULT));
        }
    });
    timer->start();
    QTimer::singleShot(60000, &wizard, [&wizard] { ADD_FAILURE() << "the wizard hangs"; wizard.done(99); });
    wizard.exec();

    const std::vector<std::string> steps = {"CScannerDlg", "CSetStartPointDlg", "CStep2Dlg", "CDoScanDlg",
                                            "CScanCompleteDlg"};
    // (The scanning dialog is seen once more as it closes after the completion step.)
    ASSERT_GE(seen.size(), steps.size());
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + long(steps.size())), steps);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    // Set declares the margin (0.05 inch) as the current position; the scan starts from there.
    const std::vector<std::string> lines = LinesSince(linesBeforeSet);
    ASSERT_FALSE(lines.empty());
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
    const SimPoint machine = bench->Machine().MachinePosition(), work = bench->Machine().WorkPosition();
    const Point2d offset(machine.x - work.x, machine.y - work.y);
    SyntheticCamera camera(bench->Rig());
    std::string error;
    ASSERT_TRUE(camera.Connect(error));
    const int w = file.GetPictureWidth(), h = file.GetPictureHeight();
    const int left = (200 - w) / 2, top = (150 - h) / 2;
    const size_t frameStride = (200 * 3 + 3) & ~size_t(3);
    std::vector<uint8_t> frame(frameStride * 150), picture;
    const size_t stride = KsiFile::RowBytes(w);
    for (int i = 0; i < int(plan.GetPictureCount()); ++i) {
        ASSERT_TRUE(file.ReadPicture(picture)) << i;
        Point2d centre;
        ASSERT_TRUE(plan.GetPictureCentre(i % plan.GetColumnCount(), i / plan.GetColumnCount(), centre));
        camera.Render(Point2d(centre.x + offset.x, centre.y + offset.y), frame.data());
        // The usable field of view of the frame, both bottom-up; a pixel's rounding may differ.
        size_t same = 0, total = 0;
        for (int v = 0; v < h; ++v) {
            const uint8_t* want = frame.data() + size_t(150 - 1 - (v + top)) * frameStride + size_t(left) * 3;
            const uint8_t* got = picture.data() + size_t(h - 1 - v) * stride;
            for (int b = 0; b < w * 3; ++b, ++total)
                same += std::abs(int(want[b]) - int(got[b])) <= 8;
        }
        EXPECT_GT(double(same) / double(total), 0.97) << "picture " << i;
    }
}
