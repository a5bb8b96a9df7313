/*
 * Tests the per-thread message queue: Post appends a message with its wParam and lParam, Get
 * blocks until one arrives and returns false at WM_QUIT, and Peek takes the first message,
 * optionally only one within a range of numbers, removing it unless told to keep it. RemoveAll
 * drops every message of one number, and threads reach each other's queues through numeric thread
 * ids that stop working once the thread has ended.
 */
#include "platform/MessageQueue.h"

#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST(MessageQueue, KeepsPostOrderAndGetEndsAtQuit)
{
    MessageQueue queue;
    std::thread poster([&] {
        for (uint32_t i = 1; i <= 200; ++i)
            queue.Post(WM_USER + i, i, -static_cast<intptr_t>(i));
        // A quit message with wParam 7 ends the reader's loop after the 200 posts.
        queue.Post(WM_QUIT, 7);
    });
    std::vector<uint32_t> seen;
    Message message;
    // Get returns false on WM_QUIT, and 'message' then still holds the quit with its parameters.
    while (queue.Get(message)) {
        EXPECT_EQ(message.wParam, message.msg - WM_USER);
        EXPECT_EQ(message.lParam, -static_cast<intptr_t>(message.wParam));
        seen.push_back(message.msg - WM_USER);
    }
    poster.join();
    EXPECT_EQ(message.msg, WM_QUIT);
    EXPECT_EQ(message.wParam, 7u);
    ASSERT_EQ(seen.size(), 200u);
    for (uint32_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], i + 1);
}

TEST(MessageQueue, GetWaitsForAMessage)
{
    MessageQueue queue;
    std::thread poster([&] {
        std::this_thread::sleep_for(30ms);
        queue.Post(WM_USER);
    });
    Message message;
    EXPECT_TRUE(queue.Get(message));
    EXPECT_EQ(message.msg, WM_USER);
    poster.join();
}

TEST(MessageQueue, PeekAndRemoveAllPickMessagesOfAKind)
{
    constexpr uint32_t kRedraw = WM_USER + 1;
    constexpr uint32_t kOther = WM_USER + 2;
    MessageQueue queue;
    Message message;
    EXPECT_FALSE(queue.Peek(message));

    for (uint32_t msg : {kOther, kRedraw, kOther, kRedraw, kRedraw, WM_TIMER})
        queue.Post(msg, queue.Size());
    // The range kRedraw..kRedraw finds the first redraw at position 1; KeepMessage leaves it in
    // place, so the size stays at 6.
    EXPECT_TRUE(queue.Peek(message, kRedraw, kRedraw, MessageQueue::KeepMessage));
    EXPECT_EQ(message.wParam, 1u);
    EXPECT_EQ(queue.Size(), 6u);

    EXPECT_TRUE(queue.Peek(message, WM_TIMER, WM_TIMER));  // removes it
    EXPECT_FALSE(queue.Peek(message, WM_TIMER, WM_TIMER));
    // Drops the redraws at positions 1, 3 and 4; a second call finds none.
    EXPECT_EQ(queue.RemoveAll(kRedraw), 3u);
    EXPECT_EQ(queue.RemoveAll(kRedraw), 0u);

    // A Peek without a range removes the oldest message (position 0), so the following Get gets
    // position 2, the last one left.
    EXPECT_TRUE(queue.Peek(message));
    EXPECT_EQ(message.wParam, 0u);
    EXPECT_TRUE(queue.Get(message));
    EXPECT_EQ(message.wParam, 2u);
    EXPECT_EQ(queue.Size(), 0u);
}

TEST(MessageQueue, ThreadsReachEachOthersQueueById)
{
    const uint32_t mainId = MessageQueue::CurrentThreadId();
    EXPECT_NE(mainId, 0u);
    EXPECT_EQ(MessageQueue::CurrentThreadId(), mainId);
    // Each call on the same thread returns the same queue object.
    MessageQueue& mainQueue = MessageQueue::ForCurrentThread();
    EXPECT_EQ(&MessageQueue::ForCurrentThread(), &mainQueue);

    uint32_t workerId = 0;
    std::thread worker([&] {
        workerId = MessageQueue::CurrentThreadId();
        MessageQueue& own = MessageQueue::ForCurrentThread();
        // The worker first sends its id to the main thread, which has no other way to learn where
        // to post.
        EXPECT_TRUE(MessageQueue::PostToThread(mainId, WM_USER, workerId));
        Message message;
        while (own.Get(message))
            MessageQueue::PostToThread(mainId, message.msg + 1, message.wParam);
    });

    Message message;
    ASSERT_TRUE(mainQueue.Get(message));
    EXPECT_EQ(message.msg, WM_USER);
    EXPECT_EQ(message.wParam, workerId);
    EXPECT_NE(workerId, mainId);

    // A round trip through the worker: WM_USER + 10 returns as WM_USER + 11 with its wParam kept.
    EXPECT_TRUE(MessageQueue::PostToThread(workerId, WM_USER + 10, 5));
    ASSERT_TRUE(mainQueue.Get(message));
    EXPECT_EQ(message.msg, WM_USER + 11);
    EXPECT_EQ(message.wParam, 5u);

    EXPECT_TRUE(MessageQueue::PostToThread(workerId, WM_QUIT));
    worker.join();
    // The ended thread's queue is gone; posts to it fail like posts to an unknown thread.
    EXPECT_FALSE(MessageQueue::PostToThread(workerId, WM_USER));
    // An id that no thread here has.
    EXPECT_FALSE(MessageQueue::PostToThread(0xFFFFFFF0u, WM_USER));
}
