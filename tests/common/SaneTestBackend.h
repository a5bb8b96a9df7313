// SANE's own "test" backend for the flatbed tests, enabled for this process only: a configuration
// folder of the test's own (SANE_CONFIG_DIR) lists that backend alone, with devices that scan a colour
// page of 80 x 100 mm at 50 dots per inch. And a window that takes what a source posts from its own
// scanning thread, for the test to hand on as the frame's message loop would.
#pragma once

#include "common/ScratchDir.h"
#include "platform/MessageTarget.h"
#include "raster/TwainTypes.h"

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>

inline bool SaneIsInstalled()
{
    void* sane = dlopen("libsane.so.1", RTLD_NOW | RTLD_LOCAL);
    if (sane)
        dlclose(sane);
    return sane != nullptr;
}

// Must run before the process first asks SANE for its scanners.
inline void UseSaneTestBackend(const ScratchDir& config, int devices)
{
    std::ofstream(config.File("dll.conf")) << "test\n";
    std::ofstream(config.File("test.conf"))
        << "number_of_devices " << devices
        << "\nmode Color\ndepth 8\nhand-scanner false\nthree-pass false\n"
           "three-pass-order RGB\nresolution_min 1.0\nresolution_max 1200.0\nresolution_quant 1.0\n"
           "resolution 50.0\ntest-picture \"Color pattern\"\ninvert-endianess false\nread-limit false\n"
           "read-limit-size 1\nread-delay false\nread-delay-duration 1000\nread-status-code \"Default\"\n"
           "fuzzy-parameters false\nppl-loss 0\nnon-blocking false\nselect-fd false\n"
           "enable-test-options false\ngeometry_min 0.0\ngeometry_max 200.0\ngeometry_quant 1.0\n"
           "tl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n";
    setenv("SANE_CONFIG_DIR", config.Path().c_str(), 1);
}

// The application's window; the source posts from its scanning thread.
class WaitingWindow : public MessageTarget {
public:
    bool IsTargetThread() const override { return true; }
    // The next posted message, waited for up to 20 s; false when none came.
    bool Next(TwainMessage& message)
    {
        std::unique_lock lock(mutex_);
        if (!posted_.wait_for(lock, std::chrono::seconds(20), [this] { return !queue_.empty(); }))
            return false;
        message = queue_.front();
        queue_.pop_front();
        return true;
    }

protected:
    intptr_t DoSend(uint32_t, uintptr_t, intptr_t) override { return 0; }
    bool DoPost(uint32_t msg, uintptr_t wParam, intptr_t lParam) override
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({msg, wParam, lParam});
        posted_.notify_all();
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<TwainMessage> queue_;
};
