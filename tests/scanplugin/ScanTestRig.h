// A bench for the plug-in's camera and scan tests: the simulated host and machine, a synthetic camera
// filming a table picture at the machine's position, a camera view open on it, and a clock whose time
// moves only when someone sleeps (each sleep also delivers a fresh camera frame, as a running preview
// would), so a whole scan runs in milliseconds.
#pragma once

#include "common/Waiting.h"
#include "hostsim/SimHost.h"
#include "hostsim/SimMachine.h"
#include "platform/GuiThreadCall.h"
#include "scanplugin/CCameraDevice.h"
#include "scanplugin/CameraSource.h"
#include "scanplugin/HostServices.h"
#include "scanplugin/SyntheticCamera.h"
#include "scanplugin/WaitClock.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>

class FakeClock : public WaitClock {
public:
    int64_t NowMs() override { return now.load(); }
    void SleepMs(int64_t ms) override
    {
        now += ms;
        ++sleeps;
        if (onSleep)
            onSleep();
    }
    std::atomic<int64_t> now{1'000'000};
    std::atomic<int> sleeps{0};
    std::function<void()> onSleep;
};

// A camera view that draws nothing over the picture and counts what it is told.
class TestCameraView : public CCameraDevice {
public:
    int errors = 0;
    bool acceptOpen = true;

protected:
    void DrawOverlay(MemBitmap&) override {}
    bool OnCaptureError(int, const std::string&) override
    {
        ++errors;
        return true;
    }
    bool OnCameraOpened() override { return acceptOpen; }
};

// A synthetic camera whose frames reach the program `delayMs` late, as from a camera that queues its
// frames: each read gives the view the camera saw that long ago, stamped with the time it was seen.
// The views are those the camera saw at its earlier reads (GUI thread only).
class LateCamera : public SyntheticCamera {
public:
    LateCamera(const SyntheticCameraRig& rig, WaitClock& clock, int64_t delayMs)
        : SyntheticCamera(rig), rig_(rig), clock_(clock), delayMs_(delayMs)
    {
    }

    FrameResult ReadFrame(uint8_t* buffer, size_t capacity, size_t& bytesUsed, std::string& error) override
    {
        const FrameResult result = SyntheticCamera::ReadFrame(buffer, capacity, bytesUsed, error);
        if (result != FrameResult::Frame)
            return result;
        const int64_t now = clock_.NowMs();
        seen_.push_back({now, rig_.position()});
        // The newest view at least delayMs old; the first one seen while none is that old yet.
        while (seen_.size() > 1 && seen_[1].ms <= now - delayMs_)
            seen_.pop_front();
        Render(seen_.front().position, buffer);
        return result;
    }
    bool LastFrameCaptureMs(int64_t& ms) const override
    {
        if (seen_.empty())
            return false;
        ms = seen_.front().ms;
        return true;
    }

private:
    struct View {
        int64_t ms;
        Point2d position;
    };
    const SyntheticCameraRig& rig_;
    WaitClock& clock_;
    int64_t delayMs_;
    std::deque<View> seen_;
};

// Runs `work` on the GUI thread and waits for it, from whichever thread.
inline void OnGuiThread(const std::function<void()>& work)
{
    CallOnGuiThread(work);
}

// The simulated host with its machine in the host unit, a synthetic camera over a table picture in
// the same unit, and the plug-in's callbacks and structures pointing at them.
class ScanBench {
public:
    struct Options {
        bool hostInch = true;
        double feed = 2.0;            // host units per second
        double tablePixelsPerUnit = 100;
        double tableWidth = 3.0;      // host units
        double tableHeight = 2.0;
        double cameraScale = 0.01;    // host units per camera pixel
        double cameraAngle = 0.0;     // radians
        int cameraWidth = 64;
        int cameraHeight = 48;
        // Each sleep waits until the GUI thread has delivered a fresh frame. Off, the frame is only
        // queued: for tests whose GUI thread itself waits for the scan thread (a dialog ending).
        bool waitForFrames = true;
        // Above 0, the camera's frames reach the program that many milliseconds late (LateCamera):
        // right after a stop, the newest frame still shows the machine before it stood there.
        int64_t frameDelayMs = 0;
    };

    explicit ScanBench(const Options& options)
        : options_(options), machine_([this] { return clock_.NowMs(); }), host_(machine_)
    {
        machine_.SetInch(options.hostInch);
        machine_.SetFeedRate(options.feed);
        rig_.table = SyntheticCamera::MakeTestTable(options.tableWidth, options.tableHeight, options.tablePixelsPerUnit);
        rig_.tablePixelsPerUnit = options.tablePixelsPerUnit;
        rig_.scale = options.cameraScale;
        rig_.angle = options.cameraAngle;
        rig_.width = options.cameraWidth;
        rig_.height = options.cameraHeight;
        rig_.position = [this] {
            const SimPoint p = machine_.MachinePosition();
            return Point2d(p.x, p.y);
        };
        ResetHostServices();
        SetGetMenuRange(&SimHost::GetMenuRangeProc);
        SetCode(&SimHost::CodeProc);
        SetGetLED(&SimHost::GetLedProc);
        SetSetLED(&SimHost::SetLedProc);
        SetGetDRO(&SimHost::GetDroProc);
        SetSetDRO(&SimHost::SetDroProc);
        SetDoButton(&SimHost::DoButtonProc);
        InitControl(&host_.Engine(), &host_.Setup(), &host_.Planner(), &host_.View());
        SetWaitClock(&clock_);
        SetCameraSourceFactory([this]() -> std::unique_ptr<CameraSource> {
            if (options_.frameDelayMs > 0)
                return std::make_unique<LateCamera>(rig_, clock_, options_.frameDelayMs);
            return std::make_unique<SyntheticCamera>(rig_);
        });
        clock_.onSleep = [this] {
            host_.Refresh();
            const auto deliver = [] {
                // The live preview, whichever window opened it.
                if (CCameraDevice* live = GetActivePreview(); live && live->IsConnected())
                    live->DeliverFrame();
            };
            if (!options_.waitForFrames) {
                PostToThreadOf(QCoreApplication::instance(), deliver);
                return;
            }
            OnGuiThread(deliver);
        };
    }

    ~ScanBench()
    {
        clock_.onSleep = nullptr;
        if (view_)
            view_->Close();
        SetCameraSourceFactory({});
        SetWaitClock(nullptr);
        ResetHostServices();
    }

    // Opens the camera view in a window and waits for its first frame.
    bool OpenCamera()
    {
        if (!view_->init(&parent_, 640, 480))
            return false;
        view_->DeliverFrame();
        return view_->IsOpen();
    }

    // Destroys the camera view without closing it first, as a dialog that goes away does (GUI thread).
    void DestroyView() { view_.reset(); }

    FakeClock& Clock() { return clock_; }
    SimMachine& Machine() { return machine_; }
    SimHost& Host() { return host_; }
    TestCameraView& View() { return *view_; }
    QWidget& Parent() { return parent_; }
    SyntheticCameraRig& Rig() { return rig_; }
    const Options& GetOptions() const { return options_; }

private:
    Options options_;
    FakeClock clock_;
    SimMachine machine_;
    SimHost host_;
    SyntheticCameraRig rig_;
    QWidget parent_;
    std::unique_ptr<TestCameraView> view_ = std::make_unique<TestCameraView>();
};
