/*
 * Tests the synthetic camera, which renders a view of a table image as set by a rig: its frame
 * size, scale, angle, a position callback and a colour for outside the table. Each test builds a
 * rig, constructs the camera and calls Connect before rendering or previewing. Render sizes a
 * buffer of bottom-up BGR rows padded to four bytes, and Frame reads pixels back from it. Other
 * tests cover the preview and read protocol, and ParseRig, which builds a rig from
 * semicolon-separated key=value text.
 */
#include "scanplugin/SyntheticCamera.h"

#include "common/ScratchDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A quarter turn in radians, as rig.angle takes it; ParseRig's angle=90 must come out as this
// value.
constexpr double kQuarterTurn = 1.57079632679489661923;

// A camera of 40 x 30 pixels, one table pixel per camera pixel, over the test table.
SyntheticCameraRig SmallRig(double angle)
{
    SyntheticCameraRig rig;
    // With 10 table pixels per unit and a scale of 0.1, a machine move of 1 unit is 10 camera
    // pixels, which the first test relies on.
    rig.table = SyntheticCamera::MakeTestTable(40, 30, 10);
    rig.tablePixelsPerUnit = 10;
    rig.scale = 0.1;
    rig.angle = angle;
    rig.width = 40;
    rig.height = 30;
    // A fixed position is enough here, because each Render call passes its own centre; Connect
    // refuses a rig whose callback is null.
    rig.position = [] { return Point2d(20, 15); };
    return rig;
}

struct Frame {
    int width, height;
    std::vector<uint8_t> bytes;
    // Rows are padded to a multiple of four bytes: width 40 gives (120 + 3) & ~3 = 120, and width
    // 2 gives (6 + 3) & ~3 = 8.
    size_t Stride() const { return (size_t(width) * 3 + 3) & ~size_t(3); }
    // Pixel (u, v) counted from the top-left, as B, G, R packed in an int.
    int At(int u, int v) const
    {
        // Rows are stored bottom-up, so v = 0 reads the last row in memory.
        const uint8_t* p = bytes.data() + size_t(height - 1 - v) * Stride() + size_t(u) * 3;
        return p[0] | (p[1] << 8) | (p[2] << 16);
    }
};

Frame Render(const SyntheticCamera& camera, const SyntheticCameraRig& rig, const Point2d& centre)
{
    Frame f{rig.width, rig.height, {}};
    // For the small rig this is 120 * 30 = 3600 bytes, which is also the sizeImage the preview
    // reports.
    f.bytes.resize(f.Stride() * size_t(rig.height));
    camera.Render(centre, f.bytes.data());
    return f;
}

}  // namespace

TEST(SyntheticCamera, MachineMoveAlongXShiftsTheViewTheOtherWay)
{
    const SyntheticCameraRig rig = SmallRig(0.0);
    SyntheticCamera camera(rig);
    std::string error;
    ASSERT_TRUE(camera.Connect(error)) << error;
    const Frame before = Render(camera, rig, Point2d(20.03, 15.03));
    const Frame after = Render(camera, rig, Point2d(21.03, 15.03));  // 10 camera pixels along +X
    int same = 0, total = 0;
    // The centre moves 1 unit, so what sat at u + 10 now sits at u; u < 28 keeps u + 10 inside the
    // 40 columns, and the 2-pixel margins avoid the frame edges.
    for (int v = 2; v < 28; ++v)
        for (int u = 2; u < 28; ++u, ++total)
            same += after.At(u, v) == before.At(u + 10, v);
    EXPECT_EQ(same, total);
}

// Calibration measures the camera angle as picture direction minus machine direction: with the
// camera turned a quarter, a move along machine +X moves the view up, so features move down.
TEST(SyntheticCamera, TurnedCameraSeesAMachineMoveTurnedByItsAngle)
{
    const SyntheticCameraRig rig = SmallRig(kQuarterTurn);
    SyntheticCamera camera(rig);
    std::string error;
    ASSERT_TRUE(camera.Connect(error));
    const Frame before = Render(camera, rig, Point2d(20.03, 15.03));
    const Frame after = Render(camera, rig, Point2d(21.03, 15.03));
    int same = 0, total = 0;
    // With the quarter turn, a feature at row v moves to row v + 10; v < 18 keeps v + 10 within
    // the 30 rows, and up to 5% of the pixels may differ.
    for (int v = 2; v < 18; ++v)
        for (int u = 2; u < 38; ++u, ++total)
            same += after.At(u, v + 10) == before.At(u, v);
    EXPECT_GT(same, total * 95 / 100);
}

TEST(SyntheticCamera, ShowsGreyBeyondTheTable)
{
    SyntheticCameraRig rig = SmallRig(0.0);
    rig.outside = 77;
    SyntheticCamera camera(rig);
    std::string error;
    ASSERT_TRUE(camera.Connect(error));
    // A centre far off the table puts the whole frame outside it, so every pixel takes the outside
    // grey in all three channels.
    const Frame f = Render(camera, rig, Point2d(-100, -100));
    EXPECT_EQ(f.At(0, 0), 77 | (77 << 8) | (77 << 16));
    uint8_t bgr[3];
    // SampleTable uses the same outside colour for a table coordinate left of column 0.
    camera.SampleTable(-1, 5, bgr);
    EXPECT_EQ(bgr[0], 77);
}

TEST(SyntheticCamera, DeliversFramesOnlyWhilePreviewingAndWithinCapacity)
{
    const SyntheticCameraRig rig = SmallRig(0.0);
    SyntheticCamera camera(rig);
    std::string error;
    std::vector<uint8_t> buffer(10000);
    size_t used = 0;
    // The order matters: StartPreview fails until Connect succeeds, and a connected camera that is
    // not previewing gives NoFrame.
    EXPECT_FALSE(camera.StartPreview(error));  // not connected
    ASSERT_TRUE(camera.Connect(error));
    EXPECT_EQ(camera.ReadFrame(buffer.data(), buffer.size(), used, error), FrameResult::NoFrame);
    ASSERT_TRUE(camera.StartPreview(error));
    const VideoFormat format = camera.GetVideoFormat();
    EXPECT_EQ(format.width, 40);
    EXPECT_EQ(format.height, 30);
    EXPECT_EQ(format.compression, kVideoRgb);
    EXPECT_EQ(format.sizeImage, 120u * 30u);
    // A capacity of 100 is below the 3600-byte frame, so the read is refused rather than cut
    // short.
    EXPECT_EQ(camera.ReadFrame(buffer.data(), 100, used, error), FrameResult::TooLarge);
    EXPECT_EQ(camera.ReadFrame(buffer.data(), buffer.size(), used, error), FrameResult::Frame);
    EXPECT_EQ(used, 3600u);
}

TEST(SyntheticCamera, RefusesToConnectWithoutTableOrPosition)
{
    std::string error;
    SyntheticCameraRig noTable = SmallRig(0.0);
    // An empty image and a null position callback each make Connect fail, and the first failure
    // also leaves a message.
    noTable.table = QImage();
    EXPECT_FALSE(SyntheticCamera(noTable).Connect(error));
    EXPECT_FALSE(error.empty());
    SyntheticCameraRig noPosition = SmallRig(0.0);
    noPosition.position = nullptr;
    EXPECT_FALSE(SyntheticCamera(noPosition).Connect(error));
}

TEST(SyntheticCamera, ReadsItsRigFromText)
{
    ScratchDir dir;
    QImage table(20, 10, QImage::Format_RGB32);
    table.fill(Qt::red);
    ASSERT_TRUE(table.save(QString::fromStdString(dir.File("table.png"))));

    SyntheticCameraRig rig;
    std::string error;
    // Spaces around separators are allowed, angle is given in degrees, and size is width x height.
    ASSERT_TRUE(SyntheticCamera::ParseRig("table=" + dir.File("table.png") + "; ppu=4 ;scale=0.25;angle=90;size=320x200",
                                          rig, error))
        << error;
    EXPECT_EQ(rig.table.size(), QSize(20, 10));
    EXPECT_EQ(rig.tablePixelsPerUnit, 4.0);
    EXPECT_EQ(rig.scale, 0.25);
    EXPECT_NEAR(rig.angle, kQuarterTurn, 1e-12);
    EXPECT_EQ(rig.width, 320);
    EXPECT_EQ(rig.height, 200);

    SyntheticCameraRig generated;
    // Empty text still gives a usable rig with a generated table.
    ASSERT_TRUE(SyntheticCamera::ParseRig("", generated, error));
    EXPECT_FALSE(generated.table.isNull());

    // Each case must fail on its own: a zero scale, a non-number, a negative ppu, a size too
    // small, a size with no height, an unknown key and a non-numeric angle.
    for (const char* bad : {"scale=0", "scale=abc", "ppu=-1", "size=1x1", "size=640", "colour=red", "angle=x"}) {
        SyntheticCameraRig r;
        EXPECT_FALSE(SyntheticCamera::ParseRig(bad, r, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
    SyntheticCameraRig missing;
    // A table path that does not exist also fails.
    EXPECT_FALSE(SyntheticCamera::ParseRig("table=" + dir.File("absent.png"), missing, error));
}
