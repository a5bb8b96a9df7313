/*
 * Drives a Video4Linux2 capture device through ioctl and memory-mapped buffers. Connect opens the
 * node non-blocking, checks that it can stream, and negotiates 640 x 480 in YUYV, else in
 * Motion-JPEG. StartPreview maps the driver's buffers, queues them and starts streaming;
 * StopPreview and Disconnect undo these steps in reverse order. ReadFrame drains every ready
 * buffer without blocking, copies only the newest and hands each buffer back to the driver, noting
 * the capture time when the driver stamps on the monotonic clock. ShowFormatDialog lets the user
 * pick another discrete frame size and restarts a running stream.
 */
#include "scanplugin/V4l2Camera.h"

#include "platform/UiServices.h"
#include "scanplugin/WaitClock.h"

#include <linux/videodev2.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

// Only a request; the driver may choose another size, and format_ keeps what it chose.
constexpr uint32_t kRequestedWidth = 640;
constexpr uint32_t kRequestedHeight = 480;
// Also a request; MapBuffers maps however many the driver grants.
constexpr uint32_t kBufferCount = 4;
constexpr uint32_t kMaxSide = 8192;

// ioctl, repeated when a signal interrupts it.
int Control(int fd, unsigned long request, void* argument)
{
    int result;
    do {
        result = ioctl(fd, request, argument);
    } while (result == -1 && errno == EINTR);
    return result;
}

uint32_t CapturingCaps(const v4l2_capability& caps)
{
    // When the driver sets V4L2_CAP_DEVICE_CAPS, device_caps describes this node alone rather than
    // the whole device.
    return (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
}

bool CanStream(int fd)
{
    v4l2_capability caps {};
    if (Control(fd, VIDIOC_QUERYCAP, &caps) == -1)
        return false;
    const uint32_t offered = CapturingCaps(caps);
    return (offered & V4L2_CAP_VIDEO_CAPTURE) && (offered & V4L2_CAP_STREAMING);
}

// The buffer's capture time as a WaitClock time: its age on the monotonic clock, back from now.
// False unless the driver stamps on the monotonic clock.
bool CaptureTimeMs(const v4l2_buffer& buffer, int64_t& ms)
{
    // Only monotonic stamps can be compared with clock_gettime(CLOCK_MONOTONIC) below.
    if ((buffer.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) != V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC)
        return false;
    timespec now {};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return false;
    const int64_t nowUs = int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    const int64_t stampUs = int64_t(buffer.timestamp.tv_sec) * 1000000 + buffer.timestamp.tv_usec;
    // The age is rounded up to whole milliseconds (1500 µs gives 2 ms), so the computed capture
    // time errs early rather than late.
    ms = GetWaitClock().NowMs() - (nowUs - stampUs + 999) / 1000;
    return true;
}

std::string SystemError(const std::string& what)
{
    // Reads errno, so it must be called right after the failing call, before anything else can
    // change errno.
    return what + ": " + std::strerror(errno) + ".";
}

}  // namespace

V4l2Camera::V4l2Camera(std::string devicePath) : devicePath_(std::move(devicePath)) {}

V4l2Camera::~V4l2Camera()
{
    Disconnect();
}

std::string V4l2Camera::FindFirstCaptureDevice()
{
    // Nodes that fail to open are skipped, and each opened node is closed before the next try or
    // the return.
    for (int n = 0; n < 64; ++n) {
        const std::string path = "/dev/video" + std::to_string(n);
        const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd == -1)
            continue;
        const bool usable = CanStream(fd);
        close(fd);
        if (usable)
            return path;
    }
    return {};
}

bool V4l2Camera::Connect(std::string& error)
{
    // Releases any earlier node and its buffers, so calling Connect again starts over cleanly.
    Disconnect();
    if (devicePath_.empty()) {
        error = "No camera was found: no /dev/video device streams video (KESP_CAMERA names one).";
        return false;
    }
    fd_ = open(devicePath_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ == -1) {
        error = SystemError("Cannot open the camera " + devicePath_);
        return false;
    }
    if (!CanStream(fd_)) {
        error = devicePath_ + " is not a camera that can stream video.";
        Disconnect();
        return false;
    }
    if (!NegotiateFormat(kRequestedWidth, kRequestedHeight, error)) {
        Disconnect();
        return false;
    }
    return true;
}

void V4l2Camera::Disconnect()
{
    StopPreview();
    if (fd_ != -1) {
        close(fd_);
        fd_ = -1;
    }
}

bool V4l2Camera::NegotiateFormat(uint32_t width, uint32_t height, std::string& error)
{
    // YUYV is tried first. S_FMT may change the size and the fourcc; a format is accepted only if
    // the driver kept the requested fourcc and a size within 2..kMaxSide.
    for (uint32_t pixelFormat : {uint32_t(V4L2_PIX_FMT_YUYV), uint32_t(V4L2_PIX_FMT_MJPEG)}) {
        v4l2_format fmt {};
        fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        fmt.fmt.pix.width = width;
        fmt.fmt.pix.height = height;
        fmt.fmt.pix.pixelformat = pixelFormat;
        fmt.fmt.pix.field = V4L2_FIELD_ANY;
        if (Control(fd_, VIDIOC_S_FMT, &fmt) == -1 || fmt.fmt.pix.pixelformat != pixelFormat)
            continue;
        const v4l2_pix_format& pix = fmt.fmt.pix;
        if (pix.width < 2 || pix.height < 2 || pix.width > kMaxSide || pix.height > kMaxSide)
            continue;
        pixelFormat_ = pixelFormat;
        format_.width = int32_t(pix.width);
        format_.height = int32_t(pix.height);
        format_.bitCount = pixelFormat == V4L2_PIX_FMT_YUYV ? 16 : 24;
        format_.compression = pixelFormat == V4L2_PIX_FMT_YUYV ? kVideoYuyv : kVideoMjpeg;
        // Taken from the driver as it stands, not computed from width and height.
        format_.sizeImage = pix.sizeimage;
        return true;
    }
    error = "The camera " + devicePath_ + " offers neither YUYV nor Motion-JPEG video.";
    return false;
}

CameraCapabilities V4l2Camera::GetCapabilities() const
{
    CameraCapabilities caps;
    // A dialog is offered only when the driver lists more than one discrete size for the fourcc in
    // use.
    caps.hasFormatDialog = FrameSizes().size() > 1;
    return caps;
}

void V4l2Camera::RequestFrameInterval(int microseconds)
{
    // Only stored; it takes effect at the next StartPreview.
    frameIntervalUs_ = microseconds;
}

bool V4l2Camera::MapBuffers(std::string& error)
{
    v4l2_requestbuffers request {};
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    // The driver may grant fewer buffers than asked; none at all counts as failure.
    if (Control(fd_, VIDIOC_REQBUFS, &request) == -1 || request.count == 0) {
        error = SystemError("The camera gives no frame buffers");
        return false;
    }
    for (uint32_t i = 0; i < request.count; ++i) {
        v4l2_buffer buffer {};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        if (Control(fd_, VIDIOC_QUERYBUF, &buffer) == -1) {
            error = SystemError("Cannot query a camera frame buffer");
            return false;
        }
        // On a failure partway, the buffers already mapped stay in buffers_, and StartPreview's
        // UnmapBuffers frees them.
        void* start = mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buffer.m.offset);
        if (start == MAP_FAILED) {
            error = SystemError("Cannot map a camera frame buffer");
            return false;
        }
        // Recorded before queuing, so a failing QBUF still leaves this mapping to be unmapped.
        buffers_.push_back({start, buffer.length});
        if (Control(fd_, VIDIOC_QBUF, &buffer) == -1) {
            error = SystemError("Cannot queue a camera frame buffer");
            return false;
        }
    }
    return true;
}

void V4l2Camera::UnmapBuffers()
{
    for (const MappedBuffer& b : buffers_)
        munmap(b.start, b.length);
    buffers_.clear();
    if (fd_ != -1) {
        v4l2_requestbuffers release {};
        // A count of 0 asks the driver to free its buffers; the result is ignored.
        release.count = 0;
        release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        release.memory = V4L2_MEMORY_MMAP;
        Control(fd_, VIDIOC_REQBUFS, &release);
    }
}

bool V4l2Camera::StartPreview(std::string& error)
{
    if (fd_ == -1) {
        error = "The camera is not connected.";
        return false;
    }
    // A second call while streaming changes nothing, not even the frame interval.
    if (streaming_)
        return true;
    v4l2_streamparm parm {};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    parm.parm.capture.timeperframe.numerator = uint32_t(frameIntervalUs_);
    // The interval as a fraction of a second: 40000 / 1000000 is 1/25 s.
    parm.parm.capture.timeperframe.denominator = 1000000;
    Control(fd_, VIDIOC_S_PARM, &parm);  // a camera with a fixed rate keeps its own

    if (!MapBuffers(error)) {
        UnmapBuffers();
        return false;
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Control(fd_, VIDIOC_STREAMON, &type) == -1) {
        error = SystemError("The camera does not start");
        UnmapBuffers();
        return false;
    }
    streaming_ = true;
    return true;
}

void V4l2Camera::StopPreview()
{
    if (streaming_) {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // Streaming is stopped before the buffers are unmapped and released.
        Control(fd_, VIDIOC_STREAMOFF, &type);
        streaming_ = false;
    }
    if (!buffers_.empty())
        UnmapBuffers();
}

FrameResult V4l2Camera::ReadFrame(uint8_t* out, size_t capacity, size_t& bytesUsed, std::string& error)
{
    if (!streaming_)
        return FrameResult::NoFrame;
    // Take every frame that is ready and keep only the newest.
    v4l2_buffer newest {};
    bool have = false;
    for (;;) {
        v4l2_buffer buffer {};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (Control(fd_, VIDIOC_DQBUF, &buffer) == -1) {
            if (errno == EAGAIN)
                break;
            error = SystemError("The camera stopped delivering frames");
            // The held buffer is handed back even on failure, so the driver does not lose it.
            if (have)
                Control(fd_, VIDIOC_QBUF, &newest);
            return FrameResult::Error;
        }
        if (have)
            Control(fd_, VIDIOC_QBUF, &newest);
        newest = buffer;
        have = true;
    }
    if (!have)
        return FrameResult::NoFrame;

    FrameResult result = FrameResult::Frame;
    // Guards the copy against an index or byte count the mapping does not cover.
    if (newest.index >= buffers_.size() || newest.bytesused > buffers_[newest.index].length) {
        error = "The camera delivered a damaged frame.";
        result = FrameResult::Error;
    } else if (newest.bytesused > capacity) {
        result = FrameResult::TooLarge;  // never copied past the buffer's end
    } else {
        std::memcpy(out, buffers_[newest.index].start, newest.bytesused);
        bytesUsed = newest.bytesused;
        // Updated only when a frame is copied; after an error or TooLarge the previous capture
        // time stands.
        lastCaptureKnown_ = CaptureTimeMs(newest, lastCaptureMs_);
    }
    // In every case the buffer goes back to the driver for reuse.
    Control(fd_, VIDIOC_QBUF, &newest);
    return result;
}

bool V4l2Camera::LastFrameCaptureMs(int64_t& ms) const
{
    // `ms` is left untouched when no time is known.
    if (lastCaptureKnown_)
        ms = lastCaptureMs_;
    return lastCaptureKnown_;
}

std::vector<V4l2Camera::FrameSize> V4l2Camera::FrameSizes() const
{
    std::vector<FrameSize> sizes;
    if (fd_ == -1)
        return sizes;
    // Enumerates until the ioctl fails, and also stops at the first entry that is not discrete, so
    // a camera with stepwise or continuous sizes lists none.
    for (uint32_t i = 0;; ++i) {
        v4l2_frmsizeenum size {};
        size.index = i;
        size.pixel_format = pixelFormat_;
        if (Control(fd_, VIDIOC_ENUM_FRAMESIZES, &size) == -1 || size.type != V4L2_FRMSIZE_TYPE_DISCRETE)
            break;
        sizes.push_back({size.discrete.width, size.discrete.height});
    }
    return sizes;
}

bool V4l2Camera::ShowFormatDialog()
{
    const std::vector<FrameSize> sizes = FrameSizes();
    if (sizes.size() < 2)
        return false;
    std::vector<std::string> items;
    int current = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        items.push_back(std::to_string(sizes[i].width) + " x " + std::to_string(sizes[i].height));
        // Preselects the entry that matches the size in use.
        if (int32_t(sizes[i].width) == format_.width && int32_t(sizes[i].height) == format_.height)
            current = int(i);
    }
    int index = current;
    // Cancel, an out-of-range index or the same size returns false and leaves the stream as it
    // was.
    if (!GetUiServices().ChooseItem("Video Format", "Picture size:", items, index) || index < 0 ||
        index >= int(items.size()) || index == current)
        return false;
    const bool wasStreaming = streaming_;
    // V4L2 refuses a format change while buffers are allocated, so streaming stops first.
    StopPreview();
    std::string error;
    // On failure the preview stays stopped.
    if (!NegotiateFormat(sizes[size_t(index)].width, sizes[size_t(index)].height, error))
        return false;
    if (wasStreaming)
        StartPreview(error);
    return true;
}
