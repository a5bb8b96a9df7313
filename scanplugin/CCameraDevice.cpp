/*
 * Shows a live camera preview in a widget. init connects a camera source, reads its format, fits
 * the display size to it and starts a 50 ms timer. Each tick runs CaptureFrameProc, which reads
 * one frame into the global FrameBuffer, decodes it into the shared PreviewFrames through
 * RenderFrame and repaints. CameraInitialising and FrameReady gate that path: frames arriving
 * during init or a format reload are ignored, and paintEvent shows a placeholder until a frame is
 * ready. A mutex-guarded list records open previews, most recent first, and capture errors go to
 * its front device.
 */
#include "scanplugin/CCameraDevice.h"

#include "platform/MessageTarget.h"
#include "platform/Messages.h"
#include "scanplugin/FrameDecoder.h"
#include "scanplugin/PluginIcon.h"
#include "scanplugin/WaitClock.h"

#include <QFont>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <list>

// Filled by CaptureFrameProc and decoded by RenderFrame and SaveFrameDib, each reading frameBytes_
// bytes.
uint8_t FrameBuffer[kFrameBufferBytes];
std::atomic<bool> CameraInitialising{false};

namespace {

constexpr int kCaptureWindowWidth = 352;
constexpr int kCaptureWindowHeight = 288;
constexpr int kPreviewRateMs = 50;
constexpr int kMicroSecondsPerFrame = 40000;  // 25 frames a second
constexpr uint32_t kFovShade = MakeColorRef(200, 200, 200);

std::mutex previewMutex;
std::list<CCameraDevice*> livePreviews;  // most recent first

// CameraInitialising is cleared on every way out of init and ReloadVideoFormat.
struct InitialisingScope {
    InitialisingScope() { CameraInitialising = true; }
    ~InitialisingScope() { CameraInitialising = false; }
};

// Sets the busy cursor only in a QGuiApplication and restores it when the scope ends.
struct WaitCursor {
    WaitCursor()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::restoreOverrideCursor();
    }
};

// std::list::remove drops every entry naming the device, not only the front one.
void RemovePreview(CCameraDevice* device)
{
    std::lock_guard lock(previewMutex);
    livePreviews.remove(device);
    RemoveActivePreviewFrames(device->Frames().get());
}

}  // namespace

void PushActivePreview(CCameraDevice* device)
{
    std::lock_guard lock(previewMutex);
    livePreviews.push_front(device);
    PushActivePreviewFrames(device->Frames());
}

// Pops the most recent entry, whichever device it names.
void PopActivePreview()
{
    std::lock_guard lock(previewMutex);
    if (!livePreviews.empty())
        livePreviews.pop_front();
    PopActivePreviewFrames();
}

CCameraDevice* GetActivePreview()
{
    std::lock_guard lock(previewMutex);
    return livePreviews.empty() ? nullptr : livePreviews.front();
}

void CaptureFrameProc(CCameraDevice* window)
{
    // A poll ends quietly during init or a reload, with no preview open, or with no source.
    if (CameraInitialising || !GetActivePreview() || !window || !window->source_)
        return;
    size_t used = 0;
    std::string error;
    // A source that renders on request (the synthetic camera) captures its frame in ReadFrame.
    int64_t capturedMs = GetWaitClock().NowMs();
    switch (window->source_->ReadFrame(FrameBuffer, kFrameBufferBytes, used, error)) {
    case FrameResult::Frame:
        if (used > kFrameBufferBytes)
            return;  // a source that overstepped its capacity: the frame is not trusted
        // Stored before RenderFrame, which decodes frameBytes_ bytes and passes frameCapturedMs_
        // to PutFrame; update() then schedules paintEvent.
        window->source_->LastFrameCaptureMs(capturedMs);
        window->frameBytes_ = used;
        window->frameCapturedMs_ = capturedMs;
        FrameReady = true;
        window->RenderFrame();
        window->update();
        break;
    case FrameResult::Error:
        CaptureErrorProc(window, 1, error);
        break;
    case FrameResult::TooLarge:  // dropped: it would not fit the frame buffer
    case FrameResult::NoFrame:
        break;
    }
}

void CaptureStatusProc(CCameraDevice*, int statusId, const std::string&)
{
    if (statusId == IDS_CAP_END || statusId == IDS_CAP_STAT_LIVE_MODE)
        FrameReady = false;
}

bool CaptureErrorProc(CCameraDevice*, int errorId, const std::string& text)
{
    // Id 0 is accepted. Otherwise the most recent preview decides, not the window passed in, and
    // with no preview open the error is accepted.
    if (errorId == 0)
        return true;
    CCameraDevice* active = GetActivePreview();
    return !active || active->OnCaptureError(errorId, text);
}

CCameraDevice::CCameraDevice()
{
    FrameReady = false;
    previewTimer_.setInterval(kPreviewRateMs);
    connect(&previewTimer_, &QTimer::timeout, this, [this] { CaptureFrameProc(this); });
}

CCameraDevice::~CCameraDevice()
{
    // Stopped first so that no tick polls a source that is being torn down.
    previewTimer_.stop();
    if (connected_ && source_) {
        source_->StopPreview();
        source_->Disconnect();
    }
    RemovePreview(this);  // never leave a dangling entry in the list
    frames_->SetAttached(false);  // a scan that still holds the frames finds them closed
}

bool CCameraDevice::init(QWidget* parent, int displayWidth, int displayHeight)
{
    // Each call pushes this device, even when the camera is already open, so CaptureFrameProc
    // finds an active preview; Close pops one entry.
    PushActivePreview(this);
    InitialisingScope initialising;
    if (IsOpen())
        return true;
    FrameReady = false;
    WaitCursor waitCursor;
    openError_.clear();

    // Only the first init sets up the window, kept hidden until a format is known. It also
    // attaches the frames, which HasWindow, Connect and Disconnect require.
    if (!HasWindow()) {
        setParent(parent);
        SetPluginWindowIcon(this);
        setWindowTitle("KESP Camera window");
        setGeometry(0, 0, kCaptureWindowWidth, kCaptureWindowHeight);
        hide();
        frames_->SetAttached(true);
    }
    displayWidth_ = displayWidth;
    displayHeight_ = displayHeight;
    if (!Connect())
        return false;
    caps_ = source_->GetCapabilities();
    FetchVideoFormat();
    FitDisplaySize();
    connected_ = true;
    // A refusing subclass leaves the camera released and a message for GetOpenError.
    if (!OnCameraOpened()) {
        Disconnect();
        connected_ = false;
        openError_ = "The camera was refused.";
        return false;
    }
    SendVideoSizeToParent();
    frames_->WithFrame([this](MemBitmap& frame) { frame.Create(GetVideoWidth(), GetVideoHeight(), 3); });
    show();
    // 25 frames a second are requested, while the timer polls 20 times a second.
    source_->RequestFrameInterval(kMicroSecondsPerFrame);
    if (!source_->StartPreview(openError_)) {
        Disconnect();
        connected_ = false;
        return false;
    }
    // Clears FrameReady as the live-mode status does, so the placeholder shows until the first
    // frame arrives.
    CaptureStatusProc(this, IDS_CAP_STAT_LIVE_MODE, {});
    StartPreviewTimer();
    return true;
}

void CCameraDevice::StartPreviewTimer()
{
    previewTimer_.start();
}

bool CCameraDevice::Connect()
{
    if (!HasWindow())
        return false;
    source_ = CreateCameraSource();
    // Any failure leaves source_ null; openError_ is set here or handed to the source's Connect.
    if (!source_) {
        openError_ = "No camera was found.";
        return false;
    }
    if (!source_->Connect(openError_)) {
        source_.reset();
        return false;
    }
    return true;
}

bool CCameraDevice::Disconnect()
{
    if (!HasWindow() || !source_)
        return false;
    source_->StopPreview();
    source_->Disconnect();
    source_.reset();
    return true;
}

void CCameraDevice::Close()
{
    FrameReady = false;
    if (connected_) {
        previewTimer_.stop();
        Disconnect();
        connected_ = false;
    }
    PopActivePreview();
}

bool CCameraDevice::IsOpen() const
{
    return frames_->IsOpen();
}

bool CCameraDevice::FetchVideoFormat()
{
    const VideoFormat format = source_->GetVideoFormat();
    videoFormat_ = std::make_unique<VideoFormat>(format);
    frames_->SetVideoSize(format.width, format.height);
    return true;
}

void CCameraDevice::ReloadVideoFormat()
{
    if (!source_)
        return;
    // Frame delivery is blocked and the timer stopped while the format changes.
    InitialisingScope initialising;
    previewTimer_.stop();
    FrameReady = false;
    WaitCursor waitCursor;
    const int oldWidth = GetVideoWidth();
    const int oldHeight = GetVideoHeight();
    caps_ = source_->GetCapabilities();
    FetchVideoFormat();
    // Only a size change rebuilds the bitmap and re-fits from 640 x 480: a 320 x 240 video keeps
    // 640 x 480 at zoom 2.0, and a 1280 x 720 one gives 640 x 360 at zoom 0.5.
    if (GetVideoWidth() != oldWidth || GetVideoHeight() != oldHeight) {
        frames_->WithFrame([this](MemBitmap& frame) { frame.Create(GetVideoWidth(), GetVideoHeight(), 3); });
        displayWidth_ = 640;
        displayHeight_ = 480;
        FitDisplaySize();
        SendVideoSizeToParent();
    }
    StartPreviewTimer();
}

void CCameraDevice::SendVideoSizeToParent()
{
    if (auto* target = dynamic_cast<MessageTarget*>(parentWidget()))
        target->Send(WM_CAM_VIDEO_SIZE, uintptr_t(displayWidth_), intptr_t(displayHeight_));
}

bool CCameraDevice::FitDisplaySize()
{
    const int vw = GetVideoWidth();
    const int vh = GetVideoHeight();
    if (vw <= 0 || vh == 0 || displayWidth_ <= 0 || displayHeight_ <= 0)
        return false;  // nothing to fit to
    const double d = double(displayWidth_) / double(displayHeight_);
    const double v = double(vw) / double(vh);
    bool changed = false;
    // The tolerance lets equal ratios differ by rounding. For a 640 x 480 display (1.333) and 1280
    // x 720 video (1.778), the video is wider, so the height becomes int(640 / 1.778) = 360; a 480
    // x 640 video instead narrows the width to 360.
    if (d - v > 1e-7) {
        displayWidth_ = int(displayHeight_ * v);
        changed = true;
    } else if (v - d > 1e-7) {
        displayHeight_ = int(displayWidth_ / v);
        changed = true;
    }
    // Display pixels per video pixel, e.g. 640 / 1280 = 0.5; once the ratios match it holds for
    // both axes.
    displayZoom_ = double(displayWidth_) / double(vw);
    return changed;
}

void CCameraDevice::ClientToVideo(QPoint& point) const
{
    if (displayZoom_ <= 0.0)
        return;
    // Zoom 0.5 turns (639, 359) into (1278, 718); a result past the right or bottom edge is pulled
    // back to the last pixel.
    int x = int(point.x() / displayZoom_);
    int y = int(point.y() / displayZoom_);
    if (x >= GetVideoWidth())
        x = GetVideoWidth() - 1;
    if (y >= GetVideoHeight())
        y = GetVideoHeight() - 1;
    point = QPoint(x, y);
}

int CCameraDevice::ClientToVideo(int length) const
{
    return displayZoom_ > 0.0 ? int(length / displayZoom_) : length;
}

void CCameraDevice::SetCropSize(int width, int height)
{
    cropWidth_ = width;
    cropHeight_ = height;
}

CCameraDevice::PaintMode CCameraDevice::ChoosePaintMode() const
{
    // Without stretch the frame is cropped, unscaled. With stretch, equal sizes copy 1:1, a zoom
    // below 0.9 (say 0.5) picks the smoothing stretch and a larger one (say 2.0) the plain one.
    if (!stretch_)
        return PaintMode::Crop;
    if (GetVideoWidth() == displayWidth_ && GetVideoHeight() == displayHeight_)
        return PaintMode::Copy;
    return displayZoom_ < 0.9 ? PaintMode::StretchHalftone : PaintMode::StretchColorOnColor;
}

void CCameraDevice::RenderFrame()
{
    // The lambda returns false for a frame that does not decode, before any shading or overlay.
    if (!FrameReady || !videoFormat_)
        return;
    frames_->PutFrame(frameCapturedMs_, [this](MemBitmap& frame) {
        if (!DecodeFrame(*videoFormat_, FrameBuffer, frameBytes_, frame))
            return false;
        ShadeOutsideFov(frame);
        DrawOverlay(frame);
        return true;
    });
}

// Shades the four bands outside the usable field of view at 50 %.
void CCameraDevice::ShadeOutsideFov(MemBitmap& frame) const
{
    if (fovFraction_ >= 0.99)
        return;
    const int w = frame.GetWidth();
    const int h = frame.GetHeight();
    // Each margin is half the unused fraction less one pixel: 640 x 480 at 0.9 gives mx = 31 and
    // my = 23. The side bands take the full height, and the top and bottom bands the columns
    // between them.
    const int mx = int(w * (1.0 - fovFraction_) / 2.0 - 1.0);
    const int my = int(h * (1.0 - fovFraction_) / 2.0 - 1.0);
    frame.AlphaFillRect(0, 0, mx, h - 1, kFovShade, 50, false, 0);
    frame.AlphaFillRect(mx + 1, 0, w - mx - 2, my, kFovShade, 50, false, 0);
    frame.AlphaFillRect(w - 1 - mx, 0, w - 1, h - 1, kFovShade, 50, false, 0);
    frame.AlphaFillRect(mx + 1, h - my - 1, w - mx - 2, h - 1, kFovShade, 50, false, 0);
}

void CCameraDevice::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Drawn inside WithFrame; without a ready frame and format, the placeholder below is painted
    // instead.
    if (FrameReady && frames_->HasFormat()) {
        frames_->WithFrame([&](MemBitmap& frame) {
            const int w = frame.GetWidth();
            const int h = frame.GetHeight();
            switch (ChoosePaintMode()) {
            case PaintMode::Copy:
                frame.BlitTo(painter);
                break;
            case PaintMode::Crop:
                // A centred piece of the frame goes to the window's top-left: a 640 x 480 frame
                // cropped to 320 x 240 reads from (160, 120).
                frame.DrawTo(painter, QRectF(0, 0, cropWidth_, cropHeight_),
                             QRectF((w - cropWidth_) / 2, (h - cropHeight_) / 2, cropWidth_, cropHeight_), false);
                break;
            case PaintMode::StretchHalftone:
            case PaintMode::StretchColorOnColor:
                frame.DrawTo(painter, QRectF(0, 0, displayWidth_, displayHeight_), QRectF(0, 0, w, h),
                             ChoosePaintMode() == PaintMode::StretchHalftone);
                break;
            }
        });
        return;
    }
    painter.fillRect(rect(), Qt::white);
    QFont font("MS Sans Serif");
    font.setPixelSize(24);
    font.setStyleHint(QFont::SansSerif);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, "Initializing capture device.");
}

bool CCameraDevice::GrabFrame(MemBitmap& target, int x, int y)
{
    return frames_->GrabFrame(target, x, y);
}

bool CCameraDevice::GetMeanGrey(double& grey)
{
    return frames_->GetMeanGrey(grey);
}

bool CCameraDevice::SaveFrameDib(const std::string& path)
{
    // Decodes into a fresh bitmap, so the saved file has no field-of-view shading and no overlay.
    if (!HasWindow() || !FrameReady || !videoFormat_)
        return false;
    MemBitmap frame;
    if (!frame.Create(GetVideoWidth(), GetVideoHeight(), 3))
        return false;
    return DecodeFrame(*videoFormat_, FrameBuffer, frameBytes_, frame) && frame.SaveBmp(path);
}

bool CCameraDevice::ShowSourceDialog()
{
    // Runs only when the capabilities offer the dialog; once it returns true the format is
    // re-read.
    if (!HasWindow() || !source_ || !caps_.hasSourceDialog || !source_->ShowSourceDialog())
        return false;
    ReloadVideoFormat();
    return true;
}

bool CCameraDevice::ShowFormatDialog()
{
    if (!HasWindow() || !source_ || !caps_.hasFormatDialog || !source_->ShowFormatDialog())
        return false;
    ReloadVideoFormat();
    return true;
}
