/*
 * Tests the life of a WorkerThread through TestThread, whose Run calls a lambda given by the test
 * and which exposes the protected helpers. The test thread starts the worker, then steers it with
 * Suspend/Resume counts, RequestStop and posted messages. It watches the results through IsIdle,
 * IsSuspended, IsFinished, WaitUntilPaused and shared atomics. A suspend takes effect only at a
 * CheckPoint call or while the body waits in GetThreadMessage, and messages to the notify window
 * are held while the worker is paused. Ends waits with a limit, and the destructor stops and
 * joins, so a failing test does not leave a thread behind.
 */
#include "engine/WorkerThread.h"

#include "common/Waiting.h"

#include "platform/HeadlessMessageTarget.h"
#include "platform/Messages.h"
#include "platform/QtMessageTarget.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A worker whose body is given by the test; it ends its thread in its own destructor.
class TestThread : public WorkerThread {
public:
    explicit TestThread(std::function<int(TestThread&)> body) : body_(std::move(body)) {}
    // RequestStop must come before Join, because the bodies loop until CheckPoint reports a stop.
    // The guard is labelled for this step.
    ~TestThread() override
    {
        HangGuard guard("ending the test thread");
        RequestStop();
        Join();
    }

    using WorkerThread::CheckPoint;
    using WorkerThread::GetThreadMessage;
    using WorkerThread::WaitWhileSuspended;

protected:
    // The body gets the thread itself, so it can call CheckPoint and GetThreadMessage.
    int Run() override { return body_(*this); }

private:
    std::function<int(TestThread&)> body_;
};

// Waits for the thread's end, with a limit.
[[nodiscard]] bool Ends(WorkerThread& thread)
{
    // Polls IsFinished until WaitUntil gives up.
    if (!WaitUntil([&] { return thread.IsFinished(); }))
        return false;
    thread.Wait();  // returns at once: the thread has ended
    return true;
}

}  // namespace

TEST(WorkerThread, RunsOnceAndReportsItsEnd)
{
    std::atomic<int> runs{0};
    std::atomic<bool> idleSeenInRun{true};
    TestThread thread([&](TestThread& self) {
        idleSeenInRun = self.IsIdle();
        ++runs;
        return 0;
    });
    EXPECT_TRUE(thread.IsSuspended());  // set from construction until the thread begins
    EXPECT_TRUE(thread.IsIdle());
    // A thread that was never started counts as finished.
    EXPECT_TRUE(thread.IsFinished());
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(Ends(thread)) << "the thread did not end";
    EXPECT_TRUE(thread.IsFinished());
    EXPECT_EQ(runs, 1);
    // Inside Run the thread is not idle; once it has ended it is idle again.
    EXPECT_FALSE(idleSeenInRun);
    EXPECT_TRUE(thread.IsIdle());
    EXPECT_FALSE(thread.IsSuspended());
    ASSERT_TRUE(thread.Start());  // an ended thread may be started again
    ASSERT_TRUE(Ends(thread)) << "the thread did not end";
    EXPECT_EQ(runs, 2);
}

TEST(WorkerThread, SecondStartWhileRunningIsRefused)
{
    std::atomic<bool> release{false};
    TestThread thread([&](TestThread& self) {
        // Ends when the test sets release, or when the destructor's stop request reaches
        // CheckPoint.
        while (!release && !self.CheckPoint())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    });
    ASSERT_TRUE(thread.Start());
    EXPECT_FALSE(thread.Start());
    release = true;
    ASSERT_TRUE(Ends(thread)) << "the thread did not end";
}

TEST(WorkerThread, SuspendAndResumeReturnThePreviousCount)
{
    TestThread thread([](TestThread& self) {
        while (!self.CheckPoint())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        return 0;
    });
    // Each call returns the count before the change. Before Start, both return -1.
    EXPECT_EQ(thread.Suspend(), -1);  // nothing started yet
    EXPECT_EQ(thread.Resume(), -1);
    ASSERT_TRUE(thread.Start());
    EXPECT_FALSE(thread.IsSuspended());
    EXPECT_EQ(thread.Resume(), 0);  // not suspended: nothing changes
    EXPECT_EQ(thread.Suspend(), 0);
    EXPECT_EQ(thread.Suspend(), 1);
    EXPECT_TRUE(thread.IsSuspended());
    // The trace is: Suspend 0→1 returns 0, Suspend 1→2 returns 1, Resume 2→1 returns 2, and Resume
    // 1→0 returns 1. Resume at 0 returns 0 and leaves the count at 0.
    EXPECT_EQ(thread.Resume(), 2);
    EXPECT_TRUE(thread.IsSuspended());  // still suspended once
    EXPECT_EQ(thread.Resume(), 1);
    EXPECT_FALSE(thread.IsSuspended());
    EXPECT_EQ(thread.Resume(), 0);
}

TEST(WorkerThread, PausesOnlyAtItsCheckpointsNeverInsideALock)
{
    std::mutex shared;
    std::atomic<long> steps{0};
    TestThread thread([&](TestThread& self) {
        while (!self.CheckPoint()) {
            std::lock_guard lock(shared);  // work under a lock between checkpoints
            ++steps;
        }
        return 0;
    });
    ASSERT_TRUE(thread.Start());
    // Waits until the loop has run a few times.
    ASSERT_TRUE(WaitUntil([&] { return steps > 10; }));
    for (int round = 0; round < 20; ++round) {
        thread.Suspend();
        ASSERT_TRUE(thread.WaitUntilPaused(5000));
        EXPECT_TRUE(thread.IsIdle());
        // try_to_lock succeeds only if the worker released the lock before pausing, which shows it
        // paused at CheckPoint.
        std::unique_lock lock(shared, std::try_to_lock);
        EXPECT_TRUE(lock.owns_lock()) << "paused while holding the lock";
        const long frozen = steps;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(steps, frozen);
        // The lock is released before Resume, so the worker can take it again.
        lock = {};
        thread.Resume();
        EXPECT_FALSE(thread.IsIdle());
        ASSERT_TRUE(WaitUntil([&] { return steps > frozen; }));
    }
}

TEST(WorkerThread, StopRequestEndsRunAtTheNextCheckpoint)
{
    std::atomic<int> checks{0};
    TestThread thread([&](TestThread& self) {
        while (!self.CheckPoint())
            ++checks;
        return 0;
    });
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(WaitUntil([&] { return checks > 0; }));
    thread.Suspend();
    ASSERT_TRUE(thread.WaitUntilPaused(5000));
    // The stop is requested while the worker is paused at CheckPoint.
    thread.RequestStop();
    EXPECT_TRUE(thread.IsStopRequested());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(thread.IsFinished());  // a suspended thread does not reach its stop check
    thread.Resume();
    ASSERT_TRUE(Ends(thread)) << "the thread did not end";
    EXPECT_TRUE(thread.IsFinished());
}

TEST(WorkerThread, MessageLoopTakesMessagesPostedRightAfterStart)
{
    std::vector<uint32_t> taken;
    TestThread thread([&](TestThread& self) {
        Message m;
        while (self.GetThreadMessage(m))
            taken.push_back(m.msg);
        return 0;
    });
    EXPECT_FALSE(thread.PostThreadMessage(0x8100));  // no thread yet
    ASSERT_TRUE(thread.Start());
    EXPECT_NE(thread.GetThreadId(), 0u);
    EXPECT_TRUE(thread.PostThreadMessage(0x8100));
    EXPECT_TRUE(thread.PostThreadMessage(0x8101));
    // WM_QUIT makes GetThreadMessage return false, so the loop ends without recording it.
    EXPECT_TRUE(thread.PostThreadMessage(WM_QUIT));
    ASSERT_TRUE(Ends(thread)) << "the thread did not end";
    EXPECT_EQ(taken, (std::vector<uint32_t>{0x8100, 0x8101}));
}

TEST(WorkerThread, WaitingForAMessageCountsAsPausedAndHoldsTheMessage)
{
    std::atomic<int> handled{0};
    TestThread thread([&](TestThread& self) {
        Message m;
        while (self.GetThreadMessage(m))
            ++handled;
        return 0;
    });
    ASSERT_TRUE(thread.Start());
    thread.Suspend();
    EXPECT_TRUE(thread.WaitUntilPaused(5000));  // blocked in its queue
    thread.PostThreadMessage(0x8100);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(handled, 0);  // taken, but not handed out while suspended
    // The thread still counts as paused after a message arrives.
    EXPECT_TRUE(thread.WaitUntilPaused(5000));
    thread.Resume();
    ASSERT_TRUE(WaitUntil([&] { return handled == 1; }));
    EXPECT_FALSE(thread.WaitUntilPaused(0));  // not suspended
    thread.PostThreadMessage(WM_QUIT);
    ASSERT_TRUE(Ends(thread)) << "the thread did not end";
}

TEST(WorkerThread, ReportsPauseBeforeReachingTheirTarget)
{
    std::mutex mutex;
    std::vector<uint32_t> received;
    HeadlessMessageTarget target([&](uint32_t msg, uintptr_t, intptr_t) -> intptr_t {
        std::lock_guard lock(mutex);
        received.push_back(msg);
        return 7;
    });
    std::atomic<bool> go{false};
    std::atomic<intptr_t> sendResult{0};
    TestThread thread([&](TestThread& self) {
        while (!go)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        self.PostToWindow(0x8064, 1, 0);
        sendResult = self.SendToWindow(0x8064, 4, 0);
        return 0;
    });
    // Before SetNotifyWindow, a post fails and a send returns 0.
    EXPECT_FALSE(thread.PostToWindow(1));  // no target: nothing happens
    EXPECT_EQ(thread.SendToWindow(1), 0);
    thread.SetNotifyWindow(&target);
    ASSERT_TRUE(thread.Start());
    thread.Suspend();
    // go is set only after Suspend, so the worker's post and send reach a paused path.
    go = true;
    ASSERT_TRUE(thread.WaitUntilPaused(5000));
    {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(received.empty());
    }
    thread.Resume();
    ASSERT_TRUE(Ends(thread)) << "the thread did not end";
    EXPECT_EQ(sendResult, 7);
    std::lock_guard lock(mutex);
    // After Resume, both the post and the send arrive.
    EXPECT_EQ(received.size(), 2u);
}

TEST(WorkerThread, DetachedThreadReportsNothing)
{
    std::atomic<int> received{0};
    HeadlessMessageTarget target([&](uint32_t, uintptr_t, intptr_t) -> intptr_t { return ++received; });
    TestThread thread([&](TestThread& self) {
        self.PostToWindow(1);
        return int(self.SendToWindow(2));
    });
    thread.SetNotifyWindow(&target);
    // Clearing the target before Start means the post and send go nowhere.
    thread.SetNotifyWindow(nullptr);
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(Ends(thread)) << "the thread did not end";
    EXPECT_EQ(received, 0);
}

TEST(WorkerThread, WaitOnTheGuiThreadDeliversASendUnderWay)
{
    std::atomic<int> handled{0};
    // The target handles messages on this thread, which is the Qt GUI thread.
    QtMessageTarget window([&](uint32_t, uintptr_t, intptr_t) -> intptr_t { return ++handled; });
    TestThread thread([](TestThread& self) { return int(self.SendToWindow(0x8064, 4, 0)); });
    thread.SetNotifyWindow(&window);
    ASSERT_TRUE(thread.Start());
    {
        HangGuard guard("Wait on the GUI thread while the thread sends to it");
        thread.Wait();  // the send needs this (GUI) thread; Wait must not deadlock
    }
    EXPECT_EQ(handled, 1);
}

TEST(WorkerThread, DestroyingASuspendedThreadEndsIt)
{
    auto thread = std::make_unique<TestThread>([](TestThread& self) {
        while (!self.CheckPoint())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        return 0;
    });
    ASSERT_TRUE(thread->Start());
    thread->Suspend();
    // The count is 2, so one Resume would not free the thread; the destructor must end it anyway.
    thread->Suspend();
    ASSERT_TRUE(thread->WaitUntilPaused(5000));
    thread.reset();  // must neither hang (the thread's destructor is guarded) nor leave a running thread
    SUCCEED();
}
