#include "scanplugin/CameraSource.h"

#include "scanplugin/HostServices.h"
#include "scanplugin/MachineMotion.h"
#include "scanplugin/SyntheticCamera.h"
#include "scanplugin/V4l2Camera.h"

#include <cstdlib>
#include <mutex>
#include <string_view>

namespace {

constexpr std::string_view kSyntheticPrefix = "synthetic:";

std::mutex factoryMutex;
CameraSourceFactory installedFactory;

// The camera's centre on the table in millimetres: the host's machine position in its own unit, from
// the live read-outs (work position plus the axis offsets) where the host gives them, so a frame
// shows the machine where it stands when the frame is made, not where the planner last saw it.
Point2d HostMachinePositionMm()
{
    double x = 0.0, y = 0.0;
    Point2d p;
    if (hostSetup && ReadWorkPosition(x, y))
        p = Point2d(x + hostSetup->AxisOffsetX.load(std::memory_order_relaxed),
                    y + hostSetup->AxisOffsetY.load(std::memory_order_relaxed));
    else if (hostPlanner)
        p = Point2d(hostPlanner->MachineX.load(std::memory_order_relaxed),
                    hostPlanner->MachineY.load(std::memory_order_relaxed));
    if (HostUnitsAreInch()) {
        p.x = InchToMm(p.x);
        p.y = InchToMm(p.y);
    }
    return p;
}

// A source that cannot connect and says why: a bad camera setting reaches the user as a failed open.
class UnusableSource : public CameraSource {
public:
    explicit UnusableSource(std::string reason) : reason_(std::move(reason)) {}
    bool Connect(std::string& error) override
    {
        error = reason_;
        return false;
    }
    void Disconnect() override {}
    CameraCapabilities GetCapabilities() const override { return {}; }
    VideoFormat GetVideoFormat() const override { return {}; }
    bool StartPreview(std::string& error) override
    {
        error = reason_;
        return false;
    }
    void StopPreview() override {}
    FrameResult ReadFrame(uint8_t*, size_t, size_t&, std::string&) override { return FrameResult::NoFrame; }

private:
    std::string reason_;
};

std::unique_ptr<CameraSource> DefaultCameraSource()
{
    const char* setting = std::getenv("KESP_CAMERA");
    const std::string_view chosen = setting ? setting : "";
    if (chosen.starts_with(kSyntheticPrefix)) {
        SyntheticCameraRig rig;
        std::string error;
        if (!SyntheticCamera::ParseRig(std::string(chosen.substr(kSyntheticPrefix.size())), rig, error))
            return std::make_unique<UnusableSource>(error);
        rig.position = HostMachinePositionMm;
        return std::make_unique<SyntheticCamera>(std::move(rig));
    }
    if (!chosen.empty())
        return std::make_unique<V4l2Camera>(std::string(chosen));
    return std::make_unique<V4l2Camera>(V4l2Camera::FindFirstCaptureDevice());
}

}  // namespace

std::unique_ptr<CameraSource> CreateCameraSource()
{
    CameraSourceFactory factory;
    {
        std::lock_guard lock(factoryMutex);
        factory = installedFactory;
    }
    return factory ? factory() : DefaultCameraSource();
}

void SetCameraSourceFactory(CameraSourceFactory factory)
{
    std::lock_guard lock(factoryMutex);
    installedFactory = std::move(factory);
}
