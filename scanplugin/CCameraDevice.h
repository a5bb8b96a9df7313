// The plug-in's camera and, at the same time, the window that shows it.
//
// init() opens the camera source as a child window of a dialog; while previewing, a timer on the GUI
// thread polls the source every 50 ms and copies the newest frame into the one global frame buffer
// (16,000,000 bytes; a larger frame is dropped, never copied past the end). Each frame is decoded once
// into the frame bitmap at the video size, the border outside the usable field of view is shaded, the
// subclass draws its marks into it, and the window shows it 1:1, as a centred crop or scaled.
// The frame bitmap, the video size and the frame lock live in a PreviewFrames that the view shares
// with the scan thread, which grabs its pictures from it and watches its mean grey; the thread never
// sees the window, and closing the view mid-scan leaves the thread frames that answer "not open".
//
// At most one preview is open at a time; the process-wide list of live previews names it (and,
// in step with it, the list of live preview frames that the scan thread reads).
#pragma once

#include "scanplugin/CameraSource.h"
#include "scanplugin/MemBitmap.h"
#include "scanplugin/PreviewFrames.h"

#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <string>

class CCameraDevice;

constexpr size_t kFrameBufferBytes = 16000000;
// The newest frame as the source delivered it; written and read on the GUI thread only.
extern uint8_t FrameBuffer[kFrameBufferBytes];
// init or ReloadVideoFormat is running: arriving frames are ignored.
extern std::atomic<bool> CameraInitialising;

// The live-preview list, most recent first; each call does the same to the device's frames in the
// live-preview frames list.
void PushActivePreview(CCameraDevice* device);
void PopActivePreview();
CCameraDevice* GetActivePreview();

// The source's callbacks as the capture window receives them, on the GUI thread.
void CaptureFrameProc(CCameraDevice* window);
void CaptureStatusProc(CCameraDevice* window, int statusId, const std::string& text);
bool CaptureErrorProc(CCameraDevice* window, int errorId, const std::string& text);

constexpr int IDS_CAP_END = 301;
constexpr int IDS_CAP_STAT_LIVE_MODE = 500;

class CCameraDevice : public QWidget {
    Q_OBJECT
public:
    // How the frame bitmap reaches the window.
    enum class PaintMode { Copy, Crop, StretchHalftone, StretchColorOnColor };

    CCameraDevice();
    ~CCameraDevice() override;

    // Opens the camera in `parent` and starts the preview; see the steps in the .cpp. The parent, when
    // it is a MessageTarget, receives WM_CAM_VIDEO_SIZE (display width, height) once the size is known.
    bool init(QWidget* parent, int displayWidth, int displayHeight);
    // Ends frame copying and releases the camera; the window stays.
    void Close();
    bool IsOpen() const;
    int GetVideoWidth() const { return frames_->GetVideoWidth(); }
    int GetVideoHeight() const { return frames_->GetVideoHeight(); }
    // The frames this view shows, for whoever reads them on another thread; they outlive the view
    // for as long as that reader holds them.
    std::shared_ptr<PreviewFrames> Frames() const { return frames_; }
    // Copies the frame bitmap into `target` with its corner at (x, y); an empty target is first made
    // at the video size. False when not open. Any thread.
    bool GrabFrame(MemBitmap& target, int x, int y);
    // The mean grey (luminance) of the frame bitmap; false when not open. Any thread.
    bool GetMeanGrey(double& grey);
    // Saves the current frame as a .bmp file.
    bool SaveFrameDib(const std::string& path);
    bool ShowSourceDialog();
    bool ShowFormatDialog();
    // Re-reads the source's format after one of its dialogs changed it.
    void ReloadVideoFormat();
    // Fits the display size to the video's aspect ratio; true when it changed the display size.
    bool FitDisplaySize();
    // A window pixel to a video pixel.
    void ClientToVideo(QPoint& point) const;
    // A window length to video pixels (one axis, not clamped).
    int ClientToVideo(int length) const;
    void SetStretch(bool stretch) { stretch_ = stretch; }
    void SetCropSize(int width, int height);
    void SetFovFraction(double fraction) { fovFraction_ = fraction; }

    bool Connect();
    bool Disconnect();

    int GetDisplayWidth() const { return displayWidth_; }
    int GetDisplayHeight() const { return displayHeight_; }
    double GetDisplayZoom() const { return displayZoom_; }
    PaintMode ChoosePaintMode() const;
    bool IsConnected() const { return connected_; }
    // Why the last init failed.
    const std::string& GetOpenError() const { return openError_; }
    // One poll of the source now, as the preview timer does.
    void DeliverFrame() { CaptureFrameProc(this); }
    // Decodes the frame buffer into the frame bitmap again, shades it and draws the marks.
    void RenderFrame();

protected:
    // Draws the subclass's marks into the frame bitmap, in video pixels.
    virtual void DrawOverlay(MemBitmap& frame) = 0;
    // A source error; false makes the error callback answer 0.
    virtual bool OnCaptureError(int errorId, const std::string& text) = 0;
    // Called once the video format is known; false makes init fail.
    virtual bool OnCameraOpened() { return true; }

    void paintEvent(QPaintEvent* event) override;

private:
    friend void CaptureFrameProc(CCameraDevice*);
    friend bool CaptureErrorProc(CCameraDevice*, int, const std::string&);

    bool HasWindow() const { return frames_->IsAttached(); }
    bool FetchVideoFormat();
    void ShadeOutsideFov(MemBitmap& frame) const;
    void SendVideoSizeToParent();
    void StartPreviewTimer();

    const std::shared_ptr<PreviewFrames> frames_ = std::make_shared<PreviewFrames>();
    CameraCapabilities caps_;
    std::unique_ptr<VideoFormat> videoFormat_;
    double fovFraction_ = 1.0;
    double displayZoom_ = 1.0;
    int displayWidth_ = 0;
    int displayHeight_ = 0;
    int cropWidth_ = 0;
    int cropHeight_ = 0;
    bool connected_ = false;
    bool stretch_ = true;

    std::unique_ptr<CameraSource> source_;
    size_t frameBytes_ = 0;  // bytes of the frame in FrameBuffer
    int64_t frameCapturedMs_ = PreviewFrames::kNoCaptureTime;  // when it was captured (WaitClock time)
    QTimer previewTimer_;
    std::string openError_;
};
