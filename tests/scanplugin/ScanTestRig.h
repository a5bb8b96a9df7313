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
        // Sleeps after each stop of the machine without a new frame, as with a busy GUI thread: the
        // newest frame then still shows the way there.
        int framesHeldAfterStop = 0;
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
        SetCameraSourceFactory([this] { return std::make_unique<SyntheticCamera>(rig_); });
        clock_.onSleep = [this] {
            host_.Refresh();
            if (machine_.IsMoving())
                sleepsStill_ = 0;
            else if (sleepsStill_++ < options_.framesHeldAfterStop)
                return;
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
    int sleepsStill_ = 0;  // sleeps since the machine was last seen moving (scan thread)
    QWidget parent_;
    std::unique_ptr<TestCameraView> view_ = std::make_unique<TestCameraView>();
};
