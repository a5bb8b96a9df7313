// A video source behind the camera view: a real camera (V4L2) or a synthetic one.
//
// The camera view polls its source on the GUI thread at the preview rate; each poll copies the newest
// frame, in the source's own format, into the view's frame buffer. A source never writes past the
// capacity it is given: a larger frame is dropped and reported as such.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>


constexpr uint32_t MakeFourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
           (uint32_t(uint8_t(d)) << 24);
}

// Uncompressed rows of a device-independent bitmap: bottom-up when the height is positive,
// top-down when it is negative; each row padded to a multiple of 4 bytes.
constexpr uint32_t kVideoRgb = 0;
constexpr uint32_t kVideoYuyv = MakeFourCC('Y', 'U', 'Y', 'V');  // 4:2:2, top-down rows, 2 bytes a pixel
constexpr uint32_t kVideoMjpeg = MakeFourCC('M', 'J', 'P', 'G');  // one JPEG picture a frame

// The video format in the terms of a bitmap header.
struct VideoFormat {
    int32_t width = 0;
    int32_t height = 0;       // negative for top-down uncompressed rows
    uint16_t bitCount = 24;   // bits a pixel of uncompressed rows (24 or 32)
    uint32_t compression = kVideoRgb;
    uint32_t sizeImage = 0;   // bytes of one frame (the largest, for compressed formats)
};

struct CameraCapabilities {
    bool hasOverlay = false;
    bool hasSourceDialog = false;  // a dialog of the source's picture settings
    bool hasFormatDialog = false;  // a dialog that changes the video format
};

enum class FrameResult {
    NoFrame,   // nothing new since the last poll
    Frame,     // a new frame was copied
    TooLarge,  // a new frame did not fit the capacity and was dropped
    Error,     // the source failed; see the error text
};

class CameraSource {
public:
    virtual ~CameraSource() = default;

    // Opens the device; false, with a message in `error`, when it cannot be used.
    virtual bool Connect(std::string& error) = 0;
    virtual void Disconnect() = 0;
    virtual CameraCapabilities GetCapabilities() const = 0;
    virtual VideoFormat GetVideoFormat() const = 0;
    // The wanted time between frames; a source may ignore it.
    virtual void RequestFrameInterval(int microseconds) {}
    virtual bool StartPreview(std::string& error) = 0;
    virtual void StopPreview() = 0;
    // Copies the newest frame into `buffer` when one arrived since the last call.
    virtual FrameResult ReadFrame(uint8_t* buffer, size_t capacity, size_t& bytesUsed, std::string& error) = 0;
    // When the frame the last ReadFrame copied was captured (WaitClock milliseconds); false for a
    // source that does not know, whose frame then counts as captured when ReadFrame was called.
    virtual bool LastFrameCaptureMs(int64_t& ms) const { return false; }
    // The source's own dialogs; true when the user changed something.
    virtual bool ShowSourceDialog() { return false; }
    virtual bool ShowFormatDialog() { return false; }
};

using CameraSourceFactory = std::function<std::unique_ptr<CameraSource>()>;

// The source a camera view opens: from the installed factory, else as the KESP_CAMERA environment
// variable says: unset, the first V4L2 capture device; "/dev/videoN", that device; "synthetic:...",
// a synthetic camera over a table picture at the host's machine position (SyntheticCamera.h).
std::unique_ptr<CameraSource> CreateCameraSource();
// Installs a factory (an empty one restores the default).
void SetCameraSourceFactory(CameraSourceFactory factory);
