// A real camera through Video4Linux2: memory-mapped streaming of YUYV or Motion-JPEG frames.
#pragma once

#include "scanplugin/CameraSource.h"

#include <string>
#include <vector>

class V4l2Camera : public CameraSource {
public:
    // The device node to open ("/dev/video0").
    explicit V4l2Camera(std::string devicePath);
    ~V4l2Camera() override;

    // The first /dev/videoN (N = 0..63) that offers video capture with streaming; empty when none.
    static std::string FindFirstCaptureDevice();

    bool Connect(std::string& error) override;
    void Disconnect() override;
    CameraCapabilities GetCapabilities() const override;
    VideoFormat GetVideoFormat() const override { return format_; }
    void RequestFrameInterval(int microseconds) override;
    bool StartPreview(std::string& error) override;
    void StopPreview() override;
    FrameResult ReadFrame(uint8_t* buffer, size_t capacity, size_t& bytesUsed, std::string& error) override;
    // From the driver's time stamp, when it stamps frames on the monotonic clock.
    bool LastFrameCaptureMs(int64_t& ms) const override;
    bool ShowFormatDialog() override;

private:
    struct MappedBuffer {
        void* start = nullptr;
        size_t length = 0;
    };
    struct FrameSize {
        uint32_t width = 0;
        uint32_t height = 0;
    };

    bool NegotiateFormat(uint32_t width, uint32_t height, std::string& error);
    bool MapBuffers(std::string& error);
    void UnmapBuffers();
    std::vector<FrameSize> FrameSizes() const;

    std::string devicePath_;
    int fd_ = -1;
    uint32_t pixelFormat_ = 0;  // V4L2 fourcc in use
    VideoFormat format_;
    std::vector<MappedBuffer> buffers_;
    bool streaming_ = false;
    int frameIntervalUs_ = 40000;
    int64_t lastCaptureMs_ = 0;
    bool lastCaptureKnown_ = false;
};
