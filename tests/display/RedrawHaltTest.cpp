// The redraw thread's halt and request coalescing, and the guarantee that no background pass runs
// while the display list changes. The stress test is short by default; set KESP_STRESS_MS for a
// longer run (for instance under ThreadSanitizer).
#include "engine/RedrawThread.h"

#include "display/GdiDisplayDevice.h"
#include "platform/HeadlessMessageTarget.h"
#include "platform/Messages.h"

#include "DisplayTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Polls until the condition holds or a generous time has passed.
template <class Condition>
bool Eventually(Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A background pass that can be held inside, and that ends early when asked to stop.
class GatedPass {
public:
    bool operator()(RedrawThread& thread)
    {
        std::unique_lock lock(mutex_);
        inside_ = true;
        ++entered_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_ || thread.IsStopByteSet(); });
        inside_ = false;
        const bool stopped = thread.IsStopByteSet();
        changed_.notify_all();
        return !stopped;
    }
    void Open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void Close()
    {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void WakeWaiters() { changed_.notify_all(); }
    bool WaitUntilInside(int entries)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [&] { return inside_ && entered_ >= entries; });
    }
    bool Inside()
    {
        std::lock_guard lock(mutex_);
        return inside_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool inside_ = false;
    bool open_ = true;
    int entered_ = 0;
};

class RedrawThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        thread.SetBackgroundPass([this](RedrawThread& t) { return pass(t); });
        thread.SetNotifyWindow(&window);
        ASSERT_TRUE(thread.Start());
        ASSERT_TRUE(thread.IdleEvent().Wait(5000));
    }
    void TearDown() override
    {
        pass.Open();
        thread.Quit();
        thread.SetNotifyWindow(nullptr);
    }

    std::atomic<int> paints{0};
    HeadlessMessageTarget window{[this](uint32_t msg, uintptr_t, intptr_t) {
        if (msg == WM_PAINT)
            ++paints;
        return intptr_t{0};
    }};
    GatedPass pass;
    RedrawThread thread;
};

TEST_F(RedrawThreadTest, QueuedRequestsCoalesceIntoOnePass)
{
    thread.Halt();
    for (int i = 0; i < 5; ++i)
        thread.PostThreadMessage(WM_CAD_REGEN);
    thread.PostThreadMessage(WM_CAD_REGEN_QUIET);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(thread.PassesStarted(), 0u);  // halted: nothing starts
    thread.Release();
    ASSERT_TRUE(Eventually([&] { return thread.PassesCompleted() == 1 && paints == 1; }));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(thread.PassesStarted(), 1u);

    // Halted while queueing, so the thread cannot take the first request before the second is there.
    thread.Halt();
    thread.PostThreadMessage(WM_CAD_REGEN_QUIET);
    thread.PostThreadMessage(WM_CAD_REGEN_QUIET);
    thread.Release();
    ASSERT_TRUE(Eventually([&] { return thread.PassesCompleted() == 2; }));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(thread.PassesStarted(), 2u);
    EXPECT_EQ(paints, 1);  // a quiet pass asks for no paint
}

TEST_F(RedrawThreadTest, ARequestDuringAPassCausesExactlyOneMore)
{
    pass.Close();
    thread.PostThreadMessage(WM_CAD_REGEN);
    ASSERT_TRUE(pass.WaitUntilInside(1));
    thread.PostThreadMessage(WM_CAD_REGEN);
    thread.PostThreadMessage(WM_CAD_REGEN);
    pass.Open();
    ASSERT_TRUE(Eventually([&] { return thread.PassesCompleted() == 2; }));
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(thread.PassesStarted(), 2u);
}

TEST_F(RedrawThreadTest, HaltStopsARunningPassAndNestedHaltsHoldUntilTheLastRelease)
{
    pass.Close();
    thread.PostThreadMessage(WM_CAD_REGEN);
    ASSERT_TRUE(pass.WaitUntilInside(1));
    std::thread waker([&] {
        // The pass polls its stop byte; wake it once Halt has set it.
        Eventually([&] { return thread.IsStopByteSet(); });
        pass.WakeWaiters();
    });
    thread.Halt();
    waker.join();
    EXPECT_FALSE(pass.Inside());
    EXPECT_EQ(thread.PassesCompleted(), 0u);  // it gave up

    thread.Halt();  // nested
    thread.PostThreadMessage(WM_CAD_REGEN);
    thread.Release();
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(thread.PassesStarted(), 1u);  // still halted by the outer halt
    pass.Open();
    thread.Release();
    ASSERT_TRUE(Eventually([&] { return thread.PassesCompleted() == 1; }));
    EXPECT_EQ(thread.PassesStarted(), 2u);
    EXPECT_FALSE(thread.IsStopByteSet());  // a deferred request starts with a clear stop byte
}

TEST_F(RedrawThreadTest, HaltOnTheRedrawThreadItselfDoesNotWait)
{
    std::atomic<bool> returned{false};
    thread.SetBackgroundPass([&](RedrawThread& t) {
        RedrawHalt halt(&t);  // would wait for itself if it halted
        returned = true;
        return true;
    });
    thread.PostThreadMessage(WM_CAD_REGEN);
    EXPECT_TRUE(Eventually([&] { return returned.load(); }));
}

// The display list changes on a "command thread" (rebuilds, erasing, moving, highlighting,
// clearing) while the redraw thread renders the background picture from it and the "UI thread"
// composes and picks. Every change halts the redraw thread, so no pass ever reads an item that is
// being changed or freed; ThreadSanitizer and AddressSanitizer builds check the claim.
TEST(RedrawHalt, NoPassRunsWhileTheDisplayListChanges)
{
    int durationMs = 300;
    if (const char* text = std::getenv("KESP_STRESS_MS"))
        durationMs = std::max(50, std::atoi(text));

    TestView view;
    GdiDisplayDevice device;
    device.Resize(100, 100);
    std::atomic<bool> changing{false};
    std::atomic<int> overlaps{0};
    std::atomic<int> passes{0};

    RedrawThread thread;
    thread.SetBackgroundPass([&](RedrawThread& t) {
        if (changing.load())
            ++overlaps;
        ++passes;
        const bool done = device.RegenBackground(view.transform, &t);
        if (changing.load())
            ++overlaps;
        return done;
    });
    device.AttachRedrawThread(&thread);
    ASSERT_TRUE(thread.Start());

    std::atomic<bool> stop{false};
    std::thread requester([&] {
        while (!stop.load()) {
            thread.PostThreadMessage(WM_CAD_REGEN);
            std::this_thread::sleep_for(200us);
        }
    });
    std::thread ui([&] {
        HandleArray picked;
        while (!stop.load()) {
            device.Compose(view.transform, true, nullptr);
            device.Compose(view.transform, false, nullptr);
            picked.Clear();
            device.CrossingBox(Point2d(20, 20), Point2d(22, 22), 1, view.transform.LayerStates(), picked);
            device.InsideBox(Point2d(0, 0), Point2d(100, 100), view.transform.LayerStates(), picked);
        }
    });

    // The command thread: each change is bracketed so that the test sees any pass that overlaps it.
    const auto change = [&](auto&& body) {
        RedrawHalt halt(&thread);
        changing = true;
        body();
        changing = false;
    };
    std::mt19937 random(7);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(durationMs);
    uint64_t next = 1;
    int rounds = 0;
    while (std::chrono::steady_clock::now() < end) {
        const bool clearAll = random() % 4 == 0;
        change([&] {
            device.BeginBuild(clearAll);
            for (int i = 0; i < 50; ++i) {
                const double y = static_cast<double>(random() % 100);
                AddItem(device, next + random() % 200, {Point2d(0, y), Point2d(99, 99 - y)});
            }
            device.EndBuild();
        });
        next += 7;
        change([&] { device.MarkItems(Handles({next, next + 3, next + 50})); });
        change([&] { device.ApplyToMarked(kShowHighlighted, nullptr); });
        change([&] { device.TransformMarked(AffineMatrix(1, 0, 0.5, 0, 1, -0.5)); });
        change([&] { device.ApplyToMarked(kMarkedRemove, nullptr); });
        if (random() % 8 == 0)
            change([&] { device.ClearItems(); });
        // Device operations halt the thread themselves as well, also without an outer halt.
        device.MarkItems(Handles({next + 1}));
        device.ApplyToMarked(kMarkedRemove, nullptr);
        ++rounds;
    }
    stop = true;
    requester.join();
    ui.join();
    thread.Quit();
    device.AttachRedrawThread(nullptr);

    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_GT(rounds, 0);
    EXPECT_GT(passes.load(), 0);
}

}  // namespace
