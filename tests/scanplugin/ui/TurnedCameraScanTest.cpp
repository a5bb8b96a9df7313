// A whole scan with a turned camera, from the plan through the scan thread and the file to the picture
// kespcad assembles: the mosaic must show the table at its work position, with no gap in the asked area.
#include "scanplugin/ScanTestRig.h"

#include "common/ScratchDir.h"
#include "drawing/GxImageDef.h"
#include "platform/Messages.h"
#include "platform/QtMessageTarget.h"
#include "scanplugin/ScanPlan.h"
#include "scanplugin/ScanThread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>

namespace {

constexpr double kPiValue = 3.14159265358979323846;
constexpr int kTablePixelsPerUnit = 100;

// A table whose every pixel names itself: red and green the low bytes of its column and of its row
// from the bottom, blue their high nibbles.
QImage SelfNamingTable(int width, int height)
{
    QImage table(width, height, QImage::Format_RGB32);
    for (int row = 0; row < height; ++row) {
        const int fromBottom = height - 1 - row;
        for (int col = 0; col < width; ++col)
            table.setPixel(col, row, qRgb(col & 255, fromBottom & 255, (col >> 8) | ((fromBottom >> 8) << 4)));
    }
    return table;
}

struct Placement {
    double meanX = 0, meanY = 0;  // mean offset of the table pixel shown from the one expected
    int worst = 0;                // largest offset along either axis, in pixels
};

// Where each mosaic pixel of the asked area came from on the table, against where it belongs: the
// mosaic's lower-left corner is work (0, 0), the table's lower-left corner, and one mosaic pixel is
// one table pixel.
Placement Measure(const RasterImage& mosaic, int firstX, int firstY, int lastX, int lastY)
{
    Placement p;
    double sumX = 0, sumY = 0;
    long count = 0;
    for (int y = firstY; y <= lastY; ++y) {
        for (int x = firstX; x <= lastX; ++x, ++count) {
            uint8_t bgr[3];
            mosaic.GetPixelBGR(x, mosaic.Height() - 1 - y, bgr);
            const int col = bgr[2] + 256 * (bgr[0] & 15);
            const int row = bgr[1] + 256 * (bgr[0] >> 4);
            sumX += col - x;
            sumY += row - y;
            p.worst = std::max({p.worst, std::abs(col - x), std::abs(row - y)});
        }
    }
    p.meanX = sumX / double(count);
    p.meanY = sumY / double(count);
    return p;
}

}  // namespace

TEST(TurnedCameraScan, MosaicShowsTheTableAtItsWorkPositionAtEveryAngle)
{
    for (double degrees : {0.0, 5.0, 20.0, 45.0}) {
        SCOPED_TRACE(testing::Message() << degrees << " degrees");
        ScratchDir dir;
        ScanBench::Options options;
        options.tablePixelsPerUnit = kTablePixelsPerUnit;
        options.tableWidth = 14.0;
        options.tableHeight = 11.0;
        options.cameraScale = 0.01;
        options.cameraAngle = degrees * kPiValue / 180.0;
        options.cameraWidth = 640;
        options.cameraHeight = 480;
        options.feed = 50.0;
        ScanBench bench(options);
        bench.Rig().table = SelfNamingTable(1400, 1100);

        ScanPlan plan;
        ScanSetup& s = plan.GetSetup();
        s.SetPath(dir.File("scan.ksi"));
        s.SetInch(true);
        s.SetWidth(8.0);
        s.SetDepth(6.0);
        s.SetCameraWidth(640);
        s.SetCameraHeight(480);
        s.SetScale(0.01);
        s.SetFovPercent(90);
        s.SetAngle(options.cameraAngle);
        ASSERT_TRUE(plan.Build()) << plan.GetError();
        ASSERT_TRUE(bench.OpenCamera());

        bool complete = false;
        QtMessageTarget window([&](uint32_t msg, uintptr_t code, intptr_t) -> intptr_t {
            complete = complete || (msg == WM_SCAN_STATUS && code == SCAN_STATUS_COMPLETE);
            return 0;
        });
        ScanThread thread;
        thread.SetPlan(&plan);
        thread.SetSettingsPath(dir.File("kesptools.ini"));
        thread.SetNotifyWindow(&window);
        ASSERT_TRUE(thread.Start());
        ASSERT_TRUE(WaitUntil([&] { return thread.IsFinished(); }, 120000));
        thread.Wait();
        QCoreApplication::processEvents();
        ASSERT_TRUE(complete);

        GxImageDef mosaic;
        ASSERT_TRUE(mosaic.LoadKsi(s.GetPath())) << mosaic.LastError();
        // The asked area: one margin (5 pixels) in from the work origin, 800 x 600 pixels.
        ASSERT_GE(mosaic.Raster().Width(), 805 + 1);
        ASSERT_GE(mosaic.Raster().Height(), 605 + 1);
        const Placement p = Measure(mosaic.Raster(), 5, 5, 805, 605);
        EXPECT_LE(std::fabs(p.meanX), 0.5);
        EXPECT_LE(std::fabs(p.meanY), 0.5);
        EXPECT_LE(p.worst, 1) << "a pixel of the asked area shows the wrong place, or none";
    }
}
