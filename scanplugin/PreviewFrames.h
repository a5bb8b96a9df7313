// The live preview's frames as the scan thread sees them: the frame bitmap, the video size and whether
// the preview is live, apart from the window that shows them.
//
// The camera view (a widget, GUI thread only) and the scan thread own one PreviewFrames together
// (std::shared_ptr), so closing or destroying the view mid-scan leaves the thread a valid object
// that simply answers "not open". The frame lock serialises every use of the frame bitmap: the
// view's decoding, shading and painting (WithFrame) and the thread's grabs and mean-grey readings.
//
// The live-preview list names the frames of the live previews, most recent first; the camera view
// pushes and pops its frames with itself.
#pragma once

#include "scanplugin/MemBitmap.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>

// A frame has arrived since the preview (re)started. Cleared when the capture ends or restarts.
extern std::atomic<bool> FrameReady;

class PreviewFrames {
public:
    // Video size of the camera; 0 until a format is known.
    int GetVideoWidth() const { return videoWidth_.load(); }
    int GetVideoHeight() const { return videoHeight_.load(); }
    bool HasFormat() const { return hasFormat_.load(); }
    // Stores the video format's size; from then on HasFormat() holds.
    void SetVideoSize(int width, int height);

    // The view has a window to show the frames in; cleared for good when the view goes.
    void SetAttached(bool attached) { attached_ = attached; }
    bool IsAttached() const { return attached_.load(); }
    // A frame has arrived, the format is known and the view still exists. Any thread.
    bool IsOpen() const { return FrameReady && HasFormat() && IsAttached(); }

    // Copies the frame bitmap into `target` with its corner at (x, y); an empty target is first made
    // at the frame's size. False when not open, or when the frame was captured before `notBeforeMs`
    // (WaitClock time). Any thread.
    bool GrabFrame(MemBitmap& target, int x, int y, int64_t notBeforeMs = kNoCaptureTime);
    // The mean grey (luminance) of the frame bitmap and when that frame was captured (WaitClock time);
    // false when not open. Any thread.
    bool GetMeanGrey(double& grey);
    bool GetMeanGrey(double& grey, int64_t& capturedMs);

    // Runs `work` on the frame bitmap under the frame lock and returns what it returns.
    template <typename Work>
    auto WithFrame(Work&& work)
    {
        std::lock_guard lock(frameLock_);
        return work(frameBitmap_);
    }
    // Puts a new frame in: runs `decode` on the frame bitmap under the frame lock; when it answers
    // true the bitmap holds a frame captured at `capturedMs` (WaitClock time), otherwise one that no
    // reader asking for a capture time takes.
    template <typename Decode>
    void PutFrame(int64_t capturedMs, Decode&& decode)
    {
        std::lock_guard lock(frameLock_);
        capturedMs_ = kNoCaptureTime;
        if (decode(frameBitmap_))
            capturedMs_ = capturedMs;
    }

    static constexpr int64_t kNoCaptureTime = std::numeric_limits<int64_t>::min();

private:
    std::mutex frameLock_;
    MemBitmap frameBitmap_;
    int64_t capturedMs_ = kNoCaptureTime;  // guarded by the frame lock
    std::atomic<int> videoWidth_{0};
    std::atomic<int> videoHeight_{0};
    std::atomic<bool> hasFormat_{false};
    std::atomic<bool> attached_{false};
};

// The live-preview list. Push puts the frames in front, Pop removes the front entry, Remove every
// entry of the given frames; GetActivePreviewFrames returns the front entry, or null.
void PushActivePreviewFrames(std::shared_ptr<PreviewFrames> frames);
void PopActivePreviewFrames();
void RemoveActivePreviewFrames(const PreviewFrames* frames);
std::shared_ptr<PreviewFrames> GetActivePreviewFrames();
