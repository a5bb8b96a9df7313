/*
 * Tests a message target tied to the Qt application's thread, with a handler that records for each
 * call whether it ran on that thread. On that thread Send calls the handler directly, since no
 * event loop runs during the tests. From a worker, Posts and Sends are delivered only while the
 * GUI thread processes events, which WaitUntil does here, and they keep their order. Destroying
 * the target while a worker's Send waits releases that worker with 0, and the handler never runs.
 */
#include "platform/QtMessageTarget.h"

#include "common/Waiting.h"

#include "platform/Event.h"
#include "platform/Messages.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kAsk = WM_USER + 1;
constexpr uint32_t kAskSelf = WM_USER + 2;
constexpr uint32_t kRecord = WM_USER + 3;

class QtMessageTargetTest : public ::testing::Test {
protected:
    std::vector<uintptr_t> recorded;
    std::vector<bool> ranOnGuiThread;
    std::unique_ptr<QtMessageTarget> target =
        std::make_unique<QtMessageTarget>([this](uint32_t msg, uintptr_t wParam, intptr_t lParam) -> intptr_t {
            // Appends true when the handler runs on the thread that owns the application object.
            ranOnGuiThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
            if (msg == kAsk)
                return static_cast<intptr_t>(wParam) * 2 + lParam;
            if (msg == kAskSelf)
                return target->Send(kAsk, wParam, 1) + 1000;
            recorded.push_back(wParam);
            return 0;
        });
};

} // namespace

TEST_F(QtMessageTargetTest, SendOnTheGuiThreadIsADirectCall)
{
    EXPECT_TRUE(target->IsTargetThread());
    // 5*2+1+1000 = 1011, from two handler calls that both ran on the GUI thread.
    EXPECT_EQ(target->Send(kAskSelf, 5), 1011);  // no event loop runs: only a direct call can answer
    EXPECT_EQ(ranOnGuiThread, (std::vector<bool>{true, true}));
}

TEST_F(QtMessageTargetTest, SendFromAWorkerRunsOnTheGuiThreadAndReturnsTheResult)
{
    std::atomic<bool> done = false;
    intptr_t result = 0;
    bool workerIsTargetThread = true;
    std::thread worker([&] {
        workerIsTargetThread = target->IsTargetThread();
        for (uintptr_t i = 0; i < 50; ++i)
            target->Post(kRecord, i);
        // Sent after the 50 posts, so its answer can only come once those were delivered.
        result = target->Send(kAskSelf, 20);
        done = true;
    });
    // The tests run on the GUI thread without an event loop: WaitUntil delivers its events.
    ASSERT_TRUE(WaitUntil([&] { return done.load(); })) << "the GUI thread never got the call";
    worker.join();
    EXPECT_FALSE(workerIsTargetThread);
    EXPECT_EQ(result, 1041);
    ASSERT_EQ(recorded.size(), 50u);
    // The posts arrive in the order the worker made them.
    for (uintptr_t i = 0; i < recorded.size(); ++i)
        EXPECT_EQ(recorded[i], i);
    EXPECT_EQ(std::count(ranOnGuiThread.begin(), ranOnGuiThread.end(), false), 0);
}

TEST_F(QtMessageTargetTest, DestroyingTheTargetReleasesAWaitingSender)
{
    intptr_t result = -1;
    Event returned(Event::ManualReset);
    // Taken before the reset below, so the worker still has a pointer to call.
    MessageTarget* sendTo = target.get();  // the test's own pointer is reset below
    std::thread worker([&] {
        result = sendTo->Send(kAsk, 4);
        returned.Set();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the call is queued, never pumped
    // Destroying the target with a Send still pending must release the waiting worker.
    target.reset();
    EXPECT_TRUE(returned.Wait(5000));
    worker.join();
    // The worker gets 0, and the empty record shows the handler never ran.
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(ranOnGuiThread.empty());
}
