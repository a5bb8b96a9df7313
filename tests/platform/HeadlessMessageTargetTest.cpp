/*
 * Tests a message target that runs its handler on a thread of its own. The fixture builds a target
 * whose handler answers arithmetic requests, records values under a mutex, notes the thread it ran
 * on, and can park on a gate until the test opens it. The tests check that a Send from another
 * thread runs on the target thread and returns the handler's result. They also check that a Send
 * made from inside the handler is a direct call, that each thread's posts and sends keep their
 * order, that the handler can drop queued messages of one kind, and that a WM_QUIT posted to the
 * target's thread stops it.
 */
#include "platform/HeadlessMessageTarget.h"

#include "platform/Event.h"
#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Message numbers above WM_USER that select the branches of the fixture's handler.
constexpr uint32_t kAsk = WM_USER + 1;
constexpr uint32_t kAskSelf = WM_USER + 2;
constexpr uint32_t kRecord = WM_USER + 3;
constexpr uint32_t kBlock = WM_USER + 4;
constexpr uint32_t kRedraw = WM_USER + 5;

// Runs 'work' on its own thread; a deadlock ends the whole test run instead of hanging it.
void MustFinishWithin(std::chrono::seconds limit, std::function<void()> work)
{
    // Shared ownership keeps the event alive for the detached thread, which still calls Set after
    // this function may have returned.
    auto done = std::make_shared<Event>(Event::ManualReset);
    std::thread([done, work] {
        work();
        done->Set();
    }).detach();
    // The limit is turned into milliseconds, e.g. 10 s becomes 10000, because Wait takes an int
    // count of milliseconds.
    if (!done->Wait(static_cast<int>(std::chrono::milliseconds(limit).count()))) {
        std::fprintf(stderr, "deadlock: the call did not return\n");
        // _Exit ends the process without joining or running destructors, so a thread stuck in
        // 'work' cannot keep the run alive.
        std::_Exit(1);
    }
}

// A target whose handler records what it saw and where it ran.
class HeadlessMessageTargetTest : public ::testing::Test {
protected:
    // Guards 'recorded', which the handler fills on the target thread while the test reads it on
    // its own thread.
    std::mutex mutex;
    std::vector<uintptr_t> recorded;
    std::thread::id handlerThread;
    // The handler sets 'blocked' on entering kBlock and then waits on 'gate', so the test knows
    // the target is busy and can queue messages behind it.
    Event gate{Event::ManualReset};
    Event blocked{Event::ManualReset};
    // Declared last so it is destroyed first, before the fields that its handler uses.
    std::unique_ptr<HeadlessMessageTarget> target = std::make_unique<HeadlessMessageTarget>(
        [this](uint32_t msg, uintptr_t wParam, intptr_t lParam) { return Handle(msg, wParam, lParam); });

    intptr_t Handle(uint32_t msg, uintptr_t wParam, intptr_t lParam)
    {
        handlerThread = std::this_thread::get_id();
        switch (msg) {
        case kAsk:
            EXPECT_TRUE(target->IsTargetThread());
            // Asserts from inside the handler that it runs on the target thread; e.g. wParam 21,
            // lParam 3 gives 45.
            return static_cast<intptr_t>(wParam) * 2 + lParam;
        case kAskSelf:
            // A Send from the handler's own thread; with wParam 5 the inner call gives 5*2+1 = 11,
            // so the result is 1011.
            return target->Send(kAsk, wParam, 1) + 1000;
        case kRecord: {
            std::lock_guard lock(mutex);
            recorded.push_back(wParam);
            return 0;
        }
        case kBlock:
            blocked.Set();
            gate.Wait();
            return 0;
        case kRedraw: {
            // Takes every other kRedraw still waiting in the target's queue and records how many
            // it dropped.
            const size_t dropped = target->Queue().RemoveAll(kRedraw);
            std::lock_guard lock(mutex);
            recorded.push_back(dropped);
            return 0;
        }
        }
        // Any other message number answers -1.
        return -1;
    }
};

} // namespace

TEST_F(HeadlessMessageTargetTest, SendFromAnotherThreadRunsOnTheTargetThread)
{
    EXPECT_FALSE(target->IsTargetThread());
    EXPECT_EQ(target->Send(kAsk, 21, 3), 45);
    EXPECT_NE(handlerThread, std::this_thread::get_id());
    EXPECT_NE(target->ThreadId(), MessageQueue::CurrentThreadId());
}

TEST_F(HeadlessMessageTargetTest, SendFromTheTargetThreadIsADirectCall)
{
    intptr_t result = 0;
    // If the nested Send queued its message instead of calling the handler, the handler would wait
    // on itself and MustFinishWithin would end the run.
    MustFinishWithin(std::chrono::seconds(10), [&] { result = target->Send(kAskSelf, 5); });
    EXPECT_EQ(result, 1011);
}

TEST_F(HeadlessMessageTargetTest, PostsAndSendsArriveInOrder)
{
    std::vector<std::thread> posters;
    // Two threads each post 300 values and then send one more, which gives 2 * 301 = 602 records.
    for (uintptr_t base : {1000u, 2000u}) {
        posters.emplace_back([this, base] {
            for (uintptr_t i = 0; i < 300; ++i)
                EXPECT_TRUE(target->Post(kRecord, base + i));
            target->Send(kRecord, base + 300);  // handled after this thread's posts
        });
    }
    for (auto& poster : posters)
        poster.join();

    std::lock_guard lock(mutex);
    ASSERT_EQ(recorded.size(), 602u);
    uintptr_t next[2] = {1000, 2000};
    for (uintptr_t value : recorded) {
        // The value picks its thread's counter: values of 2000 and up belong to the second poster.
        // The two threads may interleave, but each thread's own values must run on without a gap.
        uintptr_t& expected = next[value >= 2000];
        EXPECT_EQ(value, expected);
        expected = value + 1;
    }
}

TEST_F(HeadlessMessageTargetTest, HandlerDropsRepeatedRequestsFromItsQueue)
{
    // The parked handler lets the five redraws and the record pile up in the queue in a known
    // order.
    target->Post(kBlock);
    ASSERT_TRUE(blocked.Wait(5000));
    for (int i = 0; i < 5; ++i)
        target->Post(kRedraw);
    target->Post(kRecord, 99);
    gate.Set();
    // Because this Send is queued after the posts, its return means that every earlier message was
    // handled.
    target->Send(kRecord, 100);
    std::lock_guard lock(mutex);
    // The first redraw took the other four off the queue; the later message was kept.
    EXPECT_EQ(recorded, (std::vector<uintptr_t>{4, 99, 100}));
}

TEST_F(HeadlessMessageTargetTest, QuitPostedToTheThreadStopsTheTarget)
{
    target->Post(kBlock);
    ASSERT_TRUE(blocked.Wait(5000));
    // The quit lands in the queue while the handler is parked, so it is ahead of the Send that
    // follows.
    ASSERT_TRUE(MessageQueue::PostToThread(target->ThreadId(), WM_QUIT));
    // A Send queued behind the quit is never handled: it must come back rather than hang.
    intptr_t result = -1;
    std::thread sender([&] { result = target->Send(kAsk, 1); });
    // Gives the sender time to queue its message behind the quit before the handler is let go.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    gate.Set();
    sender.join();
    EXPECT_EQ(result, 0);
    // Once stopped, a Send answers 0 right away and a Post reports failure.
    EXPECT_EQ(target->Send(kAsk, 1), 0);
    EXPECT_FALSE(target->Post(kRecord, 1));
    target.reset();  // ending an already stopped target is fine
}
