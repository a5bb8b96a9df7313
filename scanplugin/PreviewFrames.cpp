/*
 * Holds the global frame-ready flag and the live-preview list. The list holds shared pointers
 * guarded by one mutex, with the newest entry at the front. PreviewFrames checks IsOpen without
 * the frame lock, then reads the frame bitmap and its capture time under that lock.
 */
#include "scanplugin/PreviewFrames.h"

#include <list>

std::atomic<bool> FrameReady{false};

namespace {

std::mutex previewMutex;
std::list<std::shared_ptr<PreviewFrames>> livePreviews;  // most recent first

}  // namespace

void PreviewFrames::SetVideoSize(int width, int height)
{
    videoWidth_ = width;
    videoHeight_ = height;
    hasFormat_ = true;
}

bool PreviewFrames::GrabFrame(MemBitmap& target, int x, int y, int64_t notBeforeMs)
{
    if (!IsOpen())
        return false;
    std::lock_guard lock(frameLock_);
    // kNoCaptureTime skips the age check, while a frame left by a failed decode carries
    // kNoCaptureTime and so fails any real notBeforeMs.
    if (notBeforeMs != kNoCaptureTime && capturedMs_ < notBeforeMs)
        return false;
    // A target made here uses 3 bytes per pixel; if the frame bitmap has no pixels, Create fails
    // and CopyFrom answers false.
    if (target.GetWidth() == 0 || target.GetHeight() == 0)
        target.Create(frameBitmap_.GetWidth(), frameBitmap_.GetHeight(), 3);
    return target.CopyFrom(frameBitmap_, x, y);
}

bool PreviewFrames::GetMeanGrey(double& grey)
{
    int64_t capturedMs = 0;
    return GetMeanGrey(grey, capturedMs);
}

bool PreviewFrames::GetMeanGrey(double& grey, int64_t& capturedMs)
{
    if (!IsOpen())
        return false;
    std::lock_guard lock(frameLock_);
    // The capture time is set before the size check, so the caller sees it even when the answer is
    // false.
    capturedMs = capturedMs_;
    const int w = frameBitmap_.GetWidth();
    const int h = frameBitmap_.GetHeight();
    if (w <= 0 || h <= 0)
        return false;
    const int bpp = frameBitmap_.GetBytesPerPixel();
    double sum = 0.0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = frameBitmap_.Row(y);
        for (int x = 0; x < w; ++x, p += bpp)
            sum += Luminance(p[2], p[1], p[0]);
    }
    grey = sum / (double(w) * double(h));
    return true;
}

void PushActivePreviewFrames(std::shared_ptr<PreviewFrames> frames)
{
    std::lock_guard lock(previewMutex);
    livePreviews.push_front(std::move(frames));
}

void PopActivePreviewFrames()
{
    std::lock_guard lock(previewMutex);
    if (!livePreviews.empty())
        livePreviews.pop_front();
}

void RemoveActivePreviewFrames(const PreviewFrames* frames)
{
    std::lock_guard lock(previewMutex);
    // Removes every entry holding this pointer, wherever it stands in the list.
    livePreviews.remove_if([frames](const std::shared_ptr<PreviewFrames>& entry) { return entry.get() == frames; });
}

std::shared_ptr<PreviewFrames> GetActivePreviewFrames()
{
    std::lock_guard lock(previewMutex);
    return livePreviews.empty() ? nullptr : livePreviews.front();
}
