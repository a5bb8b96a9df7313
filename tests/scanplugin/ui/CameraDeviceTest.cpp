/*
 * Tests the camera preview device through TestCameraView, which reads frames from FakeSource. The
 * fixture installs FakeSource through SetCameraSourceFactory and steers it through a shared State.
 * init connects a source, pushes the view onto an active-preview list, fits a display size to the
 * video and sends that size to a parent that takes messages. DeliverFrame reads one frame, and the
 * view counts as open only after a frame has arrived. TearDown closes the view, clears the factory
 * and resets the global CameraInitialising flag so each test starts clean. The last tests cover
 * frame decoding and the V4L2 camera.
 */
#include "scanplugin/ScanTestRig.h"

#include "common/ScratchDir.h"
#include "platform/Messages.h"
#include "platform/MessageTarget.h"
#include "scanplugin/FrameDecoder.h"
#include "scanplugin/V4l2Camera.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <cstring>
#include <fstream>

namespace {

// A source whose frames and answers the test sets.
class FakeSource : public CameraSource {
public:
    // The test writes these fields while a source is live and reads back the counters the source
    // updates.
    struct State {
        VideoFormat format;
        FrameResult result = FrameResult::Frame;
        size_t claimedSize = 0;  // bytes reported; 0: the format's size
        uint8_t fill = 200;
        bool connectFails = false;
        // Counts ReadFrame calls, so a test can prove that a frame was never even requested.
        int reads = 0;
        bool formatDialog = false;
        VideoFormat formatAfterDialog;
    };
    // Holds a reference, so the State must outlive each source; the fixture's member does.
    explicit FakeSource(State& state) : state_(state) {}

    bool Connect(std::string& error) override
    {
        if (state_.connectFails)
            error = "The fake camera is unplugged.";
        return !state_.connectFails;
    }
    void Disconnect() override {}
    CameraCapabilities GetCapabilities() const override
    {
        CameraCapabilities caps;
        caps.hasFormatDialog = state_.formatDialog;
        return caps;
    }
    VideoFormat GetVideoFormat() const override { return state_.format; }
    bool ShowFormatDialog() override
    {
        // Opening the format dialog always succeeds and switches to formatAfterDialog, which lets
        // a test change the video size mid-preview.
        state_.format = state_.formatAfterDialog;
        return true;
    }
    bool StartPreview(std::string&) override { return true; }
    void StopPreview() override {}
    FrameResult ReadFrame(uint8_t* buffer, size_t capacity, size_t& used, std::string& error) override
    {
        ++state_.reads;
        // A failing result is returned with an error text, and the buffer is left untouched.
        if (state_.result != FrameResult::Frame) {
            error = "fake failure";
            return state_.result;
        }
        const size_t size = state_.format.sizeImage;
        // Writes at most capacity bytes, yet may still report claimedSize, which lets a test
        // reproduce a source that claims more bytes than the buffer holds.
        std::memset(buffer, state_.fill, std::min(size, capacity));
        used = state_.claimedSize ? state_.claimedSize : size;
        return FrameResult::Frame;
    }

private:
    State& state_;
};

VideoFormat RgbFormat(int w, int h)
{
    VideoFormat f;
    f.width = w;
    f.height = h;
    // Rows are padded to four bytes: 640 x 480 gives 1920 * 480 = 921600 bytes, and 2 x 2 gives 8
    // * 2 = 16.
    f.sizeImage = uint32_t(((w * 3 + 3) & ~3) * h);
    return f;
}

class CameraDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.format = RgbFormat(640, 480);
        // A new FakeSource is made at each init, and all of them share the fixture's state.
        SetCameraSourceFactory([this] { return std::make_unique<FakeSource>(state); });
    }
    void TearDown() override
    {
        view.Close();
        SetCameraSourceFactory({});
        CameraInitialising = false;
    }

    FakeSource::State state;
    QWidget parent;
    TestCameraView view;
};

// A parent window that takes messages.
class MessageParent : public QWidget, public MessageTarget {
public:
    bool IsTargetThread() const override { return true; }
    uint32_t lastMsg = 0;
    uintptr_t lastW = 0;
    intptr_t lastL = 0;

protected:
    intptr_t DoSend(uint32_t msg, uintptr_t w, intptr_t l) override
    {
        lastMsg = msg;
        lastW = w;
        lastL = l;
        return 0;
    }
    // Posting succeeds because DoSend always returns 0; either path records the message.
    bool DoPost(uint32_t msg, uintptr_t w, intptr_t l) override { return DoSend(msg, w, l) == 0; }
};

struct Bgr {
    uint8_t b, g, r;
};

// GetPixel yields r, g, b, which are stored here in blue-first order.
Bgr PixelOf(const MemBitmap& m, int x, int y)
{
    uint8_t r = 0, g = 0, b = 0;
    m.GetPixel(x, y, r, g, b);
    return {b, g, r};
}

}  // namespace

// Each init pushes the view onto the active-preview list, even when it is already open, and each
// Close pops one entry; Close on an empty list leaves it empty.
TEST_F(CameraDevice, OpensPreviewsAndCloses)
{
    EXPECT_EQ(GetActivePreview(), nullptr);
    ASSERT_TRUE(view.init(&parent, 640, 480)) << view.GetOpenError();
    EXPECT_EQ(GetActivePreview(), &view);
    EXPECT_EQ(view.parentWidget(), &parent);
    EXPECT_FALSE(view.isHidden());
    EXPECT_EQ(view.GetVideoWidth(), 640);
    EXPECT_EQ(view.GetVideoHeight(), 480);
    EXPECT_FALSE(view.IsOpen());  // no frame yet
    view.DeliverFrame();
    EXPECT_TRUE(view.IsOpen());
    EXPECT_TRUE(view.init(&parent, 640, 480));  // already open: reused at once
    view.Close();
    EXPECT_FALSE(view.IsOpen());
    EXPECT_EQ(GetActivePreview(), &view);  // the second init pushed it twice
    view.Close();
    EXPECT_EQ(GetActivePreview(), nullptr);
    view.Close();  // an empty list: nothing removed
    EXPECT_EQ(GetActivePreview(), nullptr);
}

TEST_F(CameraDevice, PreviewTimerDeliversFrames)
{
    ASSERT_TRUE(view.init(&parent, 640, 480));
    // No DeliverFrame here: the view's own preview timer must read a frame, and WaitUntil polls
    // for it.
    EXPECT_TRUE(WaitUntil([&] { return view.IsOpen(); }));
}

TEST_F(CameraDevice, MissingCameraFailsWithAReason)
{
    state.connectFails = true;
    EXPECT_FALSE(view.init(&parent, 640, 480));
    // The source's Connect message reaches GetOpenError unchanged, and no video size is taken.
    EXPECT_EQ(view.GetOpenError(), "The fake camera is unplugged.");
    EXPECT_FALSE(view.IsOpen());
    EXPECT_EQ(view.GetVideoWidth(), 0);
    EXPECT_EQ(GetActivePreview(), &view);  // init pushes first; its Close pops
    view.Close();
    EXPECT_EQ(GetActivePreview(), nullptr);

    // A factory that yields no source also fails, with a message of its own.
    SetCameraSourceFactory([] { return std::unique_ptr<CameraSource>(); });
    EXPECT_FALSE(view.init(&parent, 640, 480));
    EXPECT_FALSE(view.GetOpenError().empty());
    view.Close();
}

TEST_F(CameraDevice, RefusedCameraIsDisconnected)
{
    // When the view refuses the open, the source it connected is left disconnected.
    view.acceptOpen = false;
    EXPECT_FALSE(view.init(&parent, 640, 480));
    EXPECT_FALSE(view.IsConnected());
    view.Close();
}

TEST_F(CameraDevice, TellsAMessageParentTheDisplaySize)
{
    MessageParent messages;
    TestCameraView child;  // destroyed before its parent
    state.format = RgbFormat(640, 360);
    ASSERT_TRUE(child.init(&messages, 640, 480));
    // The display size goes as WM_CAM_VIDEO_SIZE, with the width in the first parameter and the
    // height in the second.
    EXPECT_EQ(messages.lastMsg, WM_CAM_VIDEO_SIZE);
    EXPECT_EQ(messages.lastW, 640u);
    EXPECT_EQ(messages.lastL, 360);
    child.Close();
}

TEST_F(CameraDevice, FitsTheDisplayToTheVideo)
{
    struct Case {
        int videoW, videoH, displayW, displayH;
        double zoom;
        CCameraDevice::PaintMode mode;
    };
    // Each zoom equals the smaller of 640 / videoW and 480 / videoH, for example min(2, 2) = 2 for
    // 320 x 240 and min(1, 1.33) = 1 for 480 x 480. A zoom of 1 copies, a larger one stretches, a
    // smaller one uses halftone, and with stretching off the mode is Crop.
    const Case cases[] = {
        {640, 480, 640, 480, 1.0, CCameraDevice::PaintMode::Copy},
        {320, 240, 640, 480, 2.0, CCameraDevice::PaintMode::StretchColorOnColor},
        {1280, 960, 640, 480, 0.5, CCameraDevice::PaintMode::StretchHalftone},
        {640, 360, 640, 360, 1.0, CCameraDevice::PaintMode::Copy},
        {480, 480, 480, 480, 1.0, CCameraDevice::PaintMode::Copy},
    };
    for (const Case& c : cases) {
        state.format = RgbFormat(c.videoW, c.videoH);
        TestCameraView device;
        ASSERT_TRUE(device.init(&parent, 640, 480));
        EXPECT_EQ(device.GetDisplayWidth(), c.displayW) << c.videoW << "x" << c.videoH;
        EXPECT_EQ(device.GetDisplayHeight(), c.displayH) << c.videoW << "x" << c.videoH;
        EXPECT_DOUBLE_EQ(device.GetDisplayZoom(), c.zoom);
        EXPECT_EQ(device.ChoosePaintMode(), c.mode);
        device.SetStretch(false);
        EXPECT_EQ(device.ChoosePaintMode(), CCameraDevice::PaintMode::Crop);
        device.Close();
    }
}

TEST_F(CameraDevice, NewVideoFormatFromTheFormatDialogRefitsTheView)
{
    MessageParent messages;
    TestCameraView child;
    ASSERT_TRUE(child.init(&messages, 320, 240));
    // A source without dialogs makes both calls return false.
    EXPECT_FALSE(child.ShowSourceDialog());  // the source has none
    EXPECT_FALSE(child.ShowFormatDialog());
    child.Close();

    state.formatDialog = true;
    state.formatAfterDialog = RgbFormat(800, 600);
    ASSERT_TRUE(child.init(&messages, 320, 240));
    child.DeliverFrame();
    // Clearing the record proves that the format dialog itself sends the new size.
    messages.lastMsg = 0;
    ASSERT_TRUE(child.ShowFormatDialog());
    EXPECT_EQ(child.GetVideoWidth(), 800);
    EXPECT_EQ(child.GetVideoHeight(), 600);
    EXPECT_EQ(child.GetDisplayWidth(), 640);  // refitted from 640 x 480
    EXPECT_EQ(child.GetDisplayHeight(), 480);
    // 640 / 800 = 0.8 and 480 / 600 = 0.8, so the display stays at 640 x 480.
    EXPECT_DOUBLE_EQ(child.GetDisplayZoom(), 0.8);
    EXPECT_EQ(messages.lastMsg, WM_CAM_VIDEO_SIZE);
    // Changing the format drops the current frame, so the view is not open until a frame of the
    // new size arrives.
    EXPECT_FALSE(child.IsOpen());  // until the next frame
    child.DeliverFrame();
    MemBitmap frame;
    ASSERT_TRUE(child.GrabFrame(frame, 0, 0));
    EXPECT_EQ(frame.GetWidth(), 800);
    EXPECT_FALSE(CameraInitialising);
    child.Close();
}

TEST_F(CameraDevice, ClientToVideoClampsToTheLastPixel)
{
    ASSERT_TRUE(view.init(&parent, 640, 480));
    QPoint p(640, 480);
    // The point form divides by the zoom and clamps to the last video pixel, so 640 x 480 becomes
    // 639 x 479.
    view.ClientToVideo(p);
    EXPECT_EQ(p, QPoint(639, 479));
    QPoint inside(100, 50);
    view.ClientToVideo(inside);
    EXPECT_EQ(inside, QPoint(100, 50));
    view.Close();
    state.format = RgbFormat(1280, 960);
    ASSERT_TRUE(view.init(&parent, 640, 480));  // zoom 0.5
    QPoint scaled(639, 10);
    view.ClientToVideo(scaled);
    // At zoom 0.5, 639 becomes 1278 and 10 becomes 20.
    EXPECT_EQ(scaled, QPoint(1278, 20));
    EXPECT_EQ(view.ClientToVideo(700), 1400);  // one axis: not clamped
}

TEST_F(CameraDevice, ShadesTheBorderOutsideTheFieldOfView)
{
    state.fill = 255;
    view.SetFovFraction(0.9);
    ASSERT_TRUE(view.init(&parent, 640, 480));
    view.DeliverFrame();
    MemBitmap frame;
    ASSERT_TRUE(view.GrabFrame(frame, 0, 0));
    // A shaded pixel mixes 15 parts of 200 with 17 parts of the pixel, out of 32: (3000 + 4335) >>
    // 5 = 229.
    const uint8_t shaded = uint8_t((15 * 200 + 17 * 255) >> 5);
    // mx = 30, my = 22: the unshaded part is x 31..608, y 23..456.
    EXPECT_EQ(PixelOf(frame, 30, 240).r, shaded);
    EXPECT_EQ(PixelOf(frame, 31, 240).r, 255);
    EXPECT_EQ(PixelOf(frame, 608, 240).r, 255);
    EXPECT_EQ(PixelOf(frame, 609, 240).r, shaded);
    EXPECT_EQ(PixelOf(frame, 320, 22).r, shaded);
    EXPECT_EQ(PixelOf(frame, 320, 23).r, 255);
    EXPECT_EQ(PixelOf(frame, 320, 456).r, 255);
    EXPECT_EQ(PixelOf(frame, 320, 457).r, shaded);
    EXPECT_EQ(PixelOf(frame, 0, 0).r, shaded);  // the corners are shaded once, not twice

    view.SetFovFraction(0.99);
    // RenderFrame redraws the held frame with the new fraction, without reading from the source;
    // at 0.99 the corner is left unshaded.
    view.RenderFrame();
    MemBitmap whole;
    ASSERT_TRUE(view.GrabFrame(whole, 0, 0));
    EXPECT_EQ(PixelOf(whole, 0, 0).r, 255);
}

TEST_F(CameraDevice, GrabsTheWholeFrameOrItsCentre)
{
    ASSERT_TRUE(view.init(&parent, 640, 480));
    MemBitmap none;
    EXPECT_FALSE(view.GrabFrame(none, 0, 0));  // not open before the first frame
    view.DeliverFrame();
    MemBitmap whole;
    ASSERT_TRUE(view.GrabFrame(whole, 0, 0));
    EXPECT_EQ(whole.GetWidth(), 640);
    EXPECT_EQ(whole.GetHeight(), 480);

    MemBitmap centre;
    ASSERT_TRUE(centre.Create(576, 432, 3));
    // Offsets of -32 and -24 take the centre: (640 - 576) / 2 = 32 and (480 - 432) / 2 = 24.
    ASSERT_TRUE(view.GrabFrame(centre, -32, -24));
    EXPECT_EQ(PixelOf(centre, 575, 431).r, 200);
    double grey = 0;
    ASSERT_TRUE(view.GetMeanGrey(grey));
    // A frame filled with 200 everywhere has a mean grey equal to the luminance of a single 200,
    // 200, 200 pixel.
    EXPECT_DOUBLE_EQ(grey, double(Luminance(200, 200, 200)));
}

TEST_F(CameraDevice, DropsFramesTooLargeForTheBufferAndWhileInitialising)
{
    ASSERT_TRUE(view.init(&parent, 640, 480));
    state.result = FrameResult::TooLarge;
    // A frame the source rejects as too large leaves the view closed.
    view.DeliverFrame();
    EXPECT_FALSE(view.IsOpen());

    state.result = FrameResult::Frame;
    // A reported size beyond the buffer is dropped even though the source returned Frame.
    state.claimedSize = kFrameBufferBytes + 1;  // a source that says it wrote past the end
    view.DeliverFrame();
    EXPECT_FALSE(view.IsOpen());

    state.claimedSize = 0;
    CameraInitialising = true;
    const int reads = state.reads;
    // While CameraInitialising is set, DeliverFrame does not call the source at all.
    view.DeliverFrame();
    EXPECT_EQ(state.reads, reads);  // not even read
    EXPECT_FALSE(view.IsOpen());
    CameraInitialising = false;
    view.DeliverFrame();
    EXPECT_TRUE(view.IsOpen());
}

TEST_F(CameraDevice, SourceErrorsReachTheView)
{
    ASSERT_TRUE(view.init(&parent, 640, 480));
    state.result = FrameResult::Error;
    view.DeliverFrame();
    EXPECT_EQ(view.errors, 1);
    // An error callback with id 0 clears the error: it returns true and does not add to the count.
    EXPECT_TRUE(CaptureErrorProc(&view, 0, ""));  // error cleared
    EXPECT_EQ(view.errors, 1);
}

TEST_F(CameraDevice, StatusOfEndOrLiveModeClearsFrameReady)
{
    ASSERT_TRUE(view.init(&parent, 640, 480));
    view.DeliverFrame();
    // Any status other than IDS_CAP_END keeps the frame ready.
    CaptureStatusProc(&view, 123, "");
    EXPECT_TRUE(view.IsOpen());
    CaptureStatusProc(&view, IDS_CAP_END, "");
    EXPECT_FALSE(view.IsOpen());
}

TEST_F(CameraDevice, PaintsTheFrameOrAWaitingNotice)
{
    ASSERT_TRUE(view.init(&parent, 640, 480));
    view.resize(640, 480);
    const QImage waiting = view.grab().toImage();
    bool white = true, marked = false;
    // Every second pixel of the middle row is checked for something other than white.
    for (int x = 0; x < 640; x += 2) {
        const QColor c = waiting.pixelColor(x, 240);
        marked |= c != QColor(Qt::white);
    }
    white = waiting.pixelColor(5, 5) == QColor(Qt::white);
    EXPECT_TRUE(white);
    EXPECT_TRUE(marked);  // "Initializing capture device." across the middle

    state.fill = 40;
    view.DeliverFrame();
    const QImage shown = view.grab().toImage();
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(40, 40, 40));
    EXPECT_EQ(shown.pixelColor(639, 479), QColor(40, 40, 40));
}

TEST_F(CameraDevice, SavesTheCurrentFrameAsBmp)
{
    ScratchDir dir;
    ASSERT_TRUE(view.init(&parent, 640, 480));
    // Saving fails until a frame has arrived.
    EXPECT_FALSE(view.SaveFrameDib(dir.File("none.bmp")));
    view.DeliverFrame();
    ASSERT_TRUE(view.SaveFrameDib(dir.File("frame.bmp")));
    QImage saved(QString::fromStdString(dir.File("frame.bmp")));
    EXPECT_EQ(saved.size(), QSize(640, 480));
}

TEST_F(CameraDevice, DestroyedViewLeavesTheListAndItsFramesClosed)
{
    std::shared_ptr<PreviewFrames> held;
    {
        TestCameraView temporary;
        ASSERT_TRUE(temporary.init(&parent, 640, 480));
        temporary.DeliverFrame();
        EXPECT_EQ(GetActivePreview(), &temporary);
        // A second owner keeps the frames alive after the view is gone.
        held = GetActivePreviewFrames();  // as a running scan holds them
        ASSERT_EQ(held, temporary.Frames());
        ASSERT_TRUE(held->IsOpen());
    }
    // The view's destructor removes it from the list and closes the frames it shared.
    EXPECT_EQ(GetActivePreview(), nullptr);
    EXPECT_EQ(GetActivePreviewFrames(), nullptr);
    // The frames outlive the view and answer that no picture can be had.
    MemBitmap picture;
    double grey = -1.0;
    EXPECT_FALSE(held->IsOpen());
    EXPECT_FALSE(held->GrabFrame(picture, 0, 0));
    EXPECT_FALSE(held->GetMeanGrey(grey));
    // A failed GetMeanGrey leaves its output as it was.
    EXPECT_EQ(grey, -1.0);
}

TEST(FrameDecoder, DecodesUncompressedRowsBothWays)
{
    MemBitmap target;
    ASSERT_TRUE(target.Create(2, 2, 3));
    // Bottom-up: the first row in the data is the bottom row. Rows of 6 bytes padded to 8.
    const uint8_t bottomUp[16] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    VideoFormat f = RgbFormat(2, 2);
    ASSERT_TRUE(DecodeFrame(f, bottomUp, sizeof bottomUp, target));
    // In bottom-up data the first row holds the blue byte 1 and lands at y = 1; a negative height
    // reads the same bytes top-down.
    EXPECT_EQ(PixelOf(target, 0, 1).b, 1);
    EXPECT_EQ(PixelOf(target, 0, 0).b, 7);
    f.height = -2;  // top-down
    ASSERT_TRUE(DecodeFrame(f, bottomUp, sizeof bottomUp, target));
    EXPECT_EQ(PixelOf(target, 0, 0).b, 1);
    // 15 bytes fall short of the 16 that a padded 2 x 2 frame needs.
    EXPECT_FALSE(DecodeFrame(RgbFormat(2, 2), bottomUp, 15, target));  // a short frame
    EXPECT_FALSE(DecodeFrame(RgbFormat(3, 2), bottomUp, sizeof bottomUp, target));  // another size
}

TEST(FrameDecoder, DecodesYuyvAndMotionJpeg)
{
    MemBitmap target;
    ASSERT_TRUE(target.Create(2, 2, 3));
    VideoFormat yuyv;
    yuyv.width = 2;
    yuyv.height = 2;
    yuyv.compression = kVideoYuyv;
    // YUYV packs two pixels into 4 bytes, Y0 U Y1 V; with neutral chroma of 128, a Y of 235 is
    // white, 16 is black, and 126 gives (126 - 16) * 255 / 219, about 128.
    const uint8_t grey[8] = {235, 128, 16, 128, 126, 128, 126, 128};  // white, black / mid grey
    ASSERT_TRUE(DecodeFrame(yuyv, grey, sizeof grey, target));
    EXPECT_EQ(PixelOf(target, 0, 0).r, 255);
    EXPECT_EQ(PixelOf(target, 1, 0).g, 0);
    EXPECT_NEAR(PixelOf(target, 0, 1).b, 128, 1);
    // Seven bytes cannot hold the 8 bytes of a 2 x 2 YUYV frame.
    EXPECT_FALSE(DecodeFrame(yuyv, grey, 7, target));

    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(QColor(250, 250, 250));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "JPEG", 100));
    VideoFormat mjpeg = yuyv;
    mjpeg.compression = kVideoMjpeg;
    // A JPEG that Qt encodes at quality 100 must decode close to the grey it was filled with.
    ASSERT_TRUE(DecodeFrame(mjpeg, reinterpret_cast<const uint8_t*>(jpeg.constData()), size_t(jpeg.size()), target));
    EXPECT_NEAR(PixelOf(target, 1, 1).g, 250, 3);
    const uint8_t garbage[10] = {1, 2, 3};
    EXPECT_FALSE(DecodeFrame(mjpeg, garbage, sizeof garbage, target));
}

TEST(V4l2Camera, UnusableDevicesFailWithAMessage)
{
    std::string error;
    V4l2Camera absent("/dev/no-such-video-device");
    EXPECT_FALSE(absent.Connect(error));
    // The error names the device path that could not be opened.
    EXPECT_NE(error.find("/dev/no-such-video-device"), std::string::npos);

    ScratchDir dir;
    std::ofstream(dir.File("not-a-camera")) << "x";
    V4l2Camera file(dir.File("not-a-camera"));
    EXPECT_FALSE(file.Connect(error));
    // A file that exists but is not a video device fails with a message of its own, and it neither
    // previews nor yields frames.
    EXPECT_NE(error.find("not a camera"), std::string::npos);
    EXPECT_FALSE(file.StartPreview(error));
    size_t used = 0;
    uint8_t buffer[4];
    EXPECT_EQ(file.ReadFrame(buffer, sizeof buffer, used, error), FrameResult::NoFrame);

    V4l2Camera none("");
    EXPECT_FALSE(none.Connect(error));
}

// Runs only where a camera is attached.
TEST(V4l2Camera, StreamsFramesFromARealCamera)
{
    const std::string device = V4l2Camera::FindFirstCaptureDevice();
    // Skipped rather than failed on machines without a camera.
    if (device.empty())
        GTEST_SKIP() << "no V4L2 capture device here";
    V4l2Camera camera(device);
    std::string error;
    ASSERT_TRUE(camera.Connect(error)) << error;
    const VideoFormat format = camera.GetVideoFormat();
    EXPECT_GE(format.width, 2);
    ASSERT_TRUE(camera.StartPreview(error)) << error;
    std::vector<uint8_t> buffer(kFrameBufferBytes);
    size_t used = 0;
    FrameResult result = FrameResult::NoFrame;
    // Polls up to 300 times, 10 ms apart, for a first frame.
    for (int i = 0; i < 300 && result == FrameResult::NoFrame; ++i) {
        result = camera.ReadFrame(buffer.data(), buffer.size(), used, error);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(result, FrameResult::Frame) << error;
    MemBitmap frame;
    ASSERT_TRUE(frame.Create(format.width, format.height, 3));
    EXPECT_TRUE(DecodeFrame(format, buffer.data(), used, frame));
    camera.Disconnect();
}
