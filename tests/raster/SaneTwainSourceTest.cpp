// A SANE scanner behind the TWAIN session: SANE's own "test" backend scans a page, which arrives
// through the transfer-ready event. Runs only where libsane is installed.
#include "common/ScratchDir.h"
#include "platform/MessageTarget.h"
#include "raster/RasterImage.h"
#include "raster/SaneTwainSource.h"
#include "raster/TwainManager.h"
#include "raster/TwainSession.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>

namespace {

// The application's window; the source posts from its scanning thread.
class WaitingWindow : public MessageTarget {
public:
    bool IsTargetThread() const override { return true; }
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

class PageSession : public TwainSession {
public:
    int32_t width = 0, height = 0, bitsPerPixel = 0;
    void ImageReceived(TW_HANDLE dib, const TW_IMAGEINFO&) override
    {
        RasterImage page;
        ASSERT_TRUE(page.LoadFromHDIB(static_cast<const uint8_t*>(TwainLock(dib)), TwainSize(dib)));
        width = page.Width();
        height = page.Height();
        bitsPerPixel = page.BitsPerPixel();
    }
};

} // namespace

TEST(SaneTwainSource, TheTestBackendScansAPage)
{
    void* sane = dlopen("libsane.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!sane)
        GTEST_SKIP() << "libsane is not installed";
    dlclose(sane);
    // Only SANE's test backend: a configuration folder of our own.
    ScratchDir config;
    std::ofstream(config.File("dll.conf")) << "test\n";
    // The backend's usual settings, one device scanning in colour: 80 x 100 mm at 50 dots per inch.
    std::ofstream(config.File("test.conf"))
        << "number_of_devices 1\nmode Color\ndepth 8\nhand-scanner false\nthree-pass false\n"
           "three-pass-order RGB\nresolution_min 1.0\nresolution_max 1200.0\nresolution_quant 1.0\n"
           "resolution 50.0\ntest-picture \"Color pattern\"\ninvert-endianess false\nread-limit false\n"
           "read-limit-size 1\nread-delay false\nread-delay-duration 1000\nread-status-code \"Default\"\n"
           "fuzzy-parameters false\nppl-loss 0\nnon-blocking false\nselect-fd false\n"
           "enable-test-options false\ngeometry_min 0.0\ngeometry_max 200.0\ngeometry_quant 1.0\n"
           "tl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n";
    setenv("SANE_CONFIG_DIR", config.Path().c_str(), 1);
    RegisterTwainSourceProvider("sane", &MakeSaneTwainSources);

    WaitingWindow window;
    {
        PageSession session;
        session.parentWindow = &window;
        TwainThreadProc(&session);
        ASSERT_TRUE(session.HasSource());
        EXPECT_NE(std::string(session.SourceIdentity().ProductName).find("frontend-tester"), std::string::npos)
            << session.SourceIdentity().ProductName;
        ASSERT_TRUE(session.Acquire(-1));
        TwainMessage message;
        ASSERT_TRUE(window.Next(message));
        EXPECT_TRUE(session.ProcessMessage(message));
        EXPECT_EQ(session.width, 157);  // 80 mm at 50 dots per inch
        EXPECT_EQ(session.height, 196);
        EXPECT_EQ(session.bitsPerPixel, 24);
        EXPECT_FALSE(session.IsSourceOpen());
    }
    RegisterTwainSourceProvider("sane", nullptr);
}
