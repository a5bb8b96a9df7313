// A thread's message queue: other threads post to it, its own thread takes messages in order.
//
// Every thread can have one queue, made on first use by ForCurrentThread(); while the thread
// lives, others reach it through the thread's id (PostToThread, as thread messages are posted by
// id). Get() blocks until a message arrives and returns false for WM_QUIT, so a thread's loop is
//   Message m; while (queue.Get(m)) Handle(m);
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

struct Message {
    uint32_t msg = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

class MessageQueue {
public:
    enum Removal { KeepMessage, RemoveMessage };

    MessageQueue() = default;
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    // The calling thread's queue, made on first use and dropped when the thread ends.
    static MessageQueue& ForCurrentThread();
    // The same queue, shared by the caller so that it outlives the thread when needed.
    static std::shared_ptr<MessageQueue> SharedForCurrentThread();
    // A small number naming the calling thread for PostToThread; never 0.
    static uint32_t CurrentThreadId();
    // Posts to the queue of the thread with that id; false when that thread has no queue (yet or any more).
    static bool PostToThread(uint32_t threadId, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);

    void Post(uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);
    // Takes the oldest message, waiting for one; false when it is WM_QUIT (still stored in 'out').
    bool Get(Message& out);
    // Looks at the oldest message whose number lies in [first, last] (0, 0: any) without waiting;
    // false when there is none. RemoveMessage also takes it off the queue.
    bool Peek(Message& out, uint32_t first = 0, uint32_t last = 0, Removal removal = RemoveMessage);
    // Drops every queued message with that number (e.g. repeated redraw requests); returns how many.
    size_t RemoveAll(uint32_t msg);
    size_t Size() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Message> messages_;
};
