#include "scanplugin/ScanTestRig.h"

#include "common/Waiting.h"
#include "platform/NumberText.h"
#include "scanplugin/CFocusEdit.h"
#include "scanplugin/CPictureCtrl.h"
#include "scanplugin/CScaleByMotion.h"
#include "scanplugin/CTakePictureDlg.h"
#include "scanplugin/ScanMessageBox.h"
#include "scanplugin/ScanSetup.h"
#include "scanplugin/ui/WidgetInput.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTimer>

#include <cmath>

using kesptools::CFocusEdit;

namespace {

constexpr double kPiValue = 3.14159265358979323846;

struct BoxAnswers {
    BoxAnswers()
    {
        SetScanMessageBoxHandler([this](const std::string& text, const std::string&, ScanBoxButtons) {
            texts.push_back(text);
            return IDOK;
        });
    }
    ~BoxAnswers() { SetScanMessageBoxHandler({}); }
    std::vector<std::string> texts;
};

// A bench whose host works in inches, its synthetic camera 640 x 480 at `scale` inch per pixel, turned by
// `angle`, over an 8 x 6 inch table.
std::unique_ptr<ScanBench> MakeBench(double scale, double angle)
{
    ScanBench::Options options;
    options.cameraWidth = 640;
    options.cameraHeight = 480;
    options.cameraScale = scale;
    options.cameraAngle = angle;
    options.tableWidth = 8;
    options.tableHeight = 6;
    auto bench = std::make_unique<ScanBench>(options);
    bench->Machine().SetInch(true);
    bench->Host().Refresh();
    return bench;
}

// Where the synthetic camera standing at `camera` shows a table point: the camera pixel (column, row
// from the top) whose centre is nearest.
QPoint PixelOfTablePoint(const SyntheticCameraRig& rig, Point2d camera, Point2d table)
{
    const double dx = table.x - camera.x, dy = table.y - camera.y;
    // A picture vector p shows machine offset R(-angle) p, so the offset shows as R(angle) offset.
    const double px = std::cos(rig.angle) * dx - std::sin(rig.angle) * dy;
    const double py = std::sin(rig.angle) * dx + std::cos(rig.angle) * dy;
    return QPoint(int(std::lround(px / rig.scale + rig.width / 2.0 - 0.5)),
                  int(std::lround(rig.height / 2.0 - 0.5 - py / rig.scale)));
}

// Fills picture n with a blank snapshot and stores it as taken at a machine position.
void Snapshot(CScaleByMotion& dialog, int n, QPoint origin, double x, double y)
{
    dialog.Picture(n).GetPicture().Create(dialog.Picture(n).width(), dialog.Picture(n).height(), 3);
    dialog.StoreSnapshot(n, origin, x, y, 0.0);
}

}  // namespace

TEST(ScaleByMotion, WorkedExamplesGiveScaleAndAngle)
{
    auto bench = MakeBench(0.01, 0.0);
    BoxAnswers boxes;
    struct Case {
        QPoint first, second;
        double degrees;
    };
    // Machine +1 inch in X; regions at the same origin; marks in camera pixels.
    const Case cases[] = {{{300, 240}, {200, 240}, 0.0}, {{320, 140}, {320, 240}, 90.0}};
    for (const Case& c : cases) {
        ScanSetup setup;
        setup.SetInch(true);
        setup.SetCameraWidth(640);
        setup.SetCameraHeight(480);
        CScaleByMotion dialog;
        dialog.SetScanSetup(&setup);
        Snapshot(dialog, 1, QPoint(0, 0), 1.0, 1.0);
        EXPECT_EQ(dialog.InfoText(), "Please specify another mark.");
        Snapshot(dialog, 2, QPoint(0, 0), 2.0, 1.0);
        Click(dialog.Picture(1), c.first);
        Click(dialog.Picture(2), c.second);
        EXPECT_NEAR(dialog.GetScale(), 0.01, 1e-12) << c.degrees;
        EXPECT_NEAR(dialog.GetCameraAngle(), c.degrees * kPiValue / 180.0, 1e-12);
        EXPECT_EQ(dialog.InfoText().toStdString(),
                  NumberText::Printf("Scale: 0.01000 inch/per pixel | Res=0.03200\nCamera Angle: %.4f degree", c.degrees));
    }
}

TEST(ScaleByMotion, TurnedSyntheticCameraGivesItsTrueScaleAndAngle)
{
    for (double degrees : {5.0, 20.0, 135.0, 300.0}) {
        const double angle = degrees * kPiValue / 180.0;
        auto bench = MakeBench(0.005, angle);
        BoxAnswers boxes;
        ScanSetup setup;
        setup.SetInch(true);
        setup.SetCameraWidth(640);
        setup.SetCameraHeight(480);
        CScaleByMotion dialog;
        dialog.SetScanSetup(&setup);
        // A feature at table point (4, 3); snapshots with the camera at (3.8, 2.9) and at (4.3, 3.1),
        // their regions cut from different places of the frame.
        const Point2d feature(4, 3), at1(3.8, 2.9), at2(4.3, 3.1);
        const QPoint origin1(100, 50), origin2(20, 70);
        Snapshot(dialog, 1, origin1, at1.x, at1.y);
        Snapshot(dialog, 2, origin2, at2.x, at2.y);
        Click(dialog.Picture(1), PixelOfTablePoint(bench->Rig(), at1, feature) - origin1);
        Click(dialog.Picture(2), PixelOfTablePoint(bench->Rig(), at2, feature) - origin2);
        // Marks within half a pixel of the feature over a move of about 108 pixels.
        EXPECT_NEAR(dialog.GetScale(), 0.005, 0.005 * 0.01) << degrees;
        EXPECT_NEAR(dialog.GetCameraAngle(), angle, 0.01) << degrees;
    }
}

TEST(ScaleByMotion, NextRefusesMissingPicturesAndAScaleOfZero)
{
    auto bench = MakeBench(0.01, 0.0);
    BoxAnswers boxes;
    ScanSetup setup;
    setup.SetInch(true);
    setup.SetResolution(0.05);
    CScaleByMotion dialog;
    dialog.SetScanSetup(&setup);
    dialog.show();
    dialog.accept();
    Snapshot(dialog, 1, QPoint(0, 0), 1.0, 1.0);
    Snapshot(dialog, 2, QPoint(0, 0), 1.0, 1.0);
    EXPECT_EQ(dialog.InfoText(), "Uncorrect machine pos...");
    Snapshot(dialog, 2, QPoint(0, 0), 1.0, 2.0);  // only Y changed: accepted, but both marks on one pixel
    dialog.accept();
    EXPECT_EQ(dialog.GetScale(), 0.0);

    Click(dialog.Picture(2), QPoint(50, 150));  // a mark moved by keys recalculates at once
    Key(dialog.Picture(2), Qt::Key_Down);
    EXPECT_EQ(dialog.Picture(2).GetMark(), QPoint(50, 151));
    EXPECT_GT(dialog.GetScale(), 0.0);
    setup.SetResolution(0.0001);
    dialog.accept();
    const std::vector<std::string> expected = {"you need to take these two picture first!", "Scale is uncorrect!",
                                               "The distance from the camera and the machine is too far!"};
    EXPECT_EQ(boxes.texts, expected);
    EXPECT_TRUE(dialog.isVisible());
}

TEST(ScaleByMotion, MillimetreHostMoveCountsInInches)
{
    auto bench = MakeBench(0.01, 0.0);
    bench->Machine().SetInch(false);
    bench->Host().Refresh();
    ScanSetup setup;
    setup.SetInch(true);
    CScaleByMotion dialog;
    dialog.SetScanSetup(&setup);
    Snapshot(dialog, 1, QPoint(0, 0), 0.0, 0.0);
    Snapshot(dialog, 2, QPoint(0, 0), 25.4, 0.0);
    Click(dialog.Picture(1), QPoint(300, 240));
    Click(dialog.Picture(2), QPoint(200, 240));
    EXPECT_NEAR(dialog.GetScale(), 0.01, 1e-12);
}

TEST(TakePicture, JogsByTypedStepsMovesAndKeepsTheRegionAndPosition)
{
    auto bench = MakeBench(0.01, 0.0);
    bench->Machine().Teleport(SimPoint{4, 3, 0});
    bench->Host().Refresh();
    BoxAnswers boxes;
    ScanSetup setup;
    setup.SetInch(true);
    CTakePictureDlg dialog;
    dialog.SetScanSetup(&setup);
    dialog.SetRegionSize(200, 150);
    dialog.show();
    ASSERT_TRUE(WaitUntil([&] { return dialog.View().IsOpen(); }));
    dialog.View().DeliverFrame();
    EXPECT_EQ(dialog.View().RegionOrigin(), QPoint(220, 165));
    EXPECT_NE(dialog.NoteText().indexOf("ONE SIDE"), -1);

    // X + with step 0.01 from "0.0" gives 0.01; X - twice gives -0.01; a typed step is used as it is.
    dialog.StepDistance(dialog.XEdit(), 1);
    EXPECT_EQ(dialog.XEdit()->text(), "0.01");
    Key(*dialog.XEdit(), Qt::Key_Left);
    EXPECT_EQ(dialog.XEdit()->text(), "0");
    dialog.StepDistance(dialog.XEdit(), -1);
    EXPECT_EQ(dialog.XEdit()->text(), "-0.01");
    dialog.StepCombo()->setCurrentText("2.5");
    Key(*dialog.YEdit(), Qt::Key_Up);
    EXPECT_EQ(dialog.YEdit()->text(), "2.5");

    // The read-out follows the machine; Go moves it by the typed distances.
    dialog.RefreshPosition();
    EXPECT_EQ(dialog.PositionText(), "X: 4.0000\nY: 3.0000\nZ: 0.0000");
    dialog.XEdit()->setText("-1");
    dialog.YEdit()->setText("0.5");
    dialog.OnGo();
    ASSERT_TRUE(WaitUntil([&] {
        bench->Clock().SleepMs(100);
        return !bench->Machine().IsMoving();
    }, 5000));
    EXPECT_NEAR(bench->Machine().MachinePosition().x, 3.0, 1e-9);
    EXPECT_NEAR(bench->Machine().MachinePosition().y, 3.5, 1e-9);

    // Dragging the region far right and up keeps it inside the frame.
    Press(dialog.View(), QPoint(5000, -50));
    EXPECT_EQ(dialog.View().RegionOrigin(), QPoint(440, 0));
    dialog.View().DeliverFrame();

    dialog.XEdit()->setText("150");
    dialog.OnSnapShot();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(boxes.texts.back(), "Please enter a number between -100 and 100.");
    dialog.XEdit()->setText("0");
    dialog.OnSnapShot();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    double x = 0, y = 0, z = 0;
    dialog.GetMachinePos(x, y, z);
    EXPECT_NEAR(x, 3.0, 1e-9);
    EXPECT_NEAR(y, 3.5, 1e-9);
    MemBitmap snapshot;
    dialog.CopySnapshotTo(snapshot);
    EXPECT_EQ(snapshot.GetWidth(), 200);
    EXPECT_EQ(snapshot.GetHeight(), 150);
    // The region's top-left pixel is the camera's pixel (440, 0) at the snapshot's position.
    const QPoint corner = PixelOfTablePoint(bench->Rig(), Point2d(3.0, 3.5), Point2d(3.0 + (440.5 - 320) * 0.01, 3.5 + (240 - 0.5) * 0.01));
    EXPECT_EQ(corner, QPoint(440, 0));
    uint8_t r = 0, g = 0, b = 0, expected[3];
    snapshot.GetPixel(0, 0, r, g, b);
    SyntheticCamera table(bench->Rig());
    std::string error;
    ASSERT_TRUE(table.Connect(error));
    table.SampleTable(3.0 + (440.5 - 320) * 0.01, 3.5 + (240 - 0.5) * 0.01, expected);
    EXPECT_EQ(int(b), int(expected[0]));
    EXPECT_EQ(int(g), int(expected[1]));
    EXPECT_EQ(int(r), int(expected[2]));
}

TEST(TakePicture, MoveAxisChecksTheTypedDistanceAndTheMachinesReachBeforeMoving)
{
    auto bench = MakeBench(0.01, 0.0);
    bench->Machine().SetSoftLimits(0, 10, 0, 8);  // inches, as the bench's host
    bench->Machine().Teleport(SimPoint{4, 3, 0});
    bench->Host().Refresh();
    BoxAnswers boxes;
    ScanSetup setup;
    setup.SetInch(true);
    CTakePictureDlg dialog;
    dialog.SetScanSetup(&setup);
    dialog.SetRegionSize(200, 150);
    dialog.show();
    ASSERT_TRUE(WaitUntil([&] { return dialog.View().IsOpen(); }, 5000));
    const size_t linesBefore = bench->Machine().ReceivedLines().size();
    struct Case {
        const char* x;
        std::string box;
    };
    const Case cases[] = {
        {"1e9", "Please enter a number between -100 and 100."},  // the mistyped distance never moves
        {"abc", "Please enter a number."},
        {"7", "The machine cannot reach the end of this move: it travels from X 0 to 10 and from Y 0 to 8 "
              "(machine coordinates)."},
    };
    for (const Case& c : cases) {
        boxes.texts.clear();
        dialog.XEdit()->setText(c.x);
        dialog.YEdit()->setText("0");
        dialog.OnGo();
        EXPECT_EQ(boxes.texts, std::vector<std::string>{c.box}) << c.x;
    }
    EXPECT_EQ(bench->Machine().ReceivedLines().size(), linesBefore);
    EXPECT_FALSE(bench->Machine().IsMoving());
    // Up to the table's edge it goes.
    boxes.texts.clear();
    dialog.XEdit()->setText("6");
    dialog.OnGo();
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_GT(bench->Machine().ReceivedLines().size(), linesBefore);
    dialog.reject();
}
