// A message target with its own worker thread that pumps the thread's MessageQueue and runs the
// handler for every message: engine threads and tests use it where no window exists.
//
// The worker ends at WM_QUIT (from the destructor, or posted to its thread id by anyone); Sends
// that were still queued then return 0, later Sends return 0 and Posts return false.
#pragma once

#include "platform/MessageQueue.h"
#include "platform/MessageTarget.h"

#include <memory>
#include <mutex>
#include <thread>

class HeadlessMessageTarget : public MessageTarget {
public:
    explicit HeadlessMessageTarget(MessageHandler handler);
    // Lets the worker handle what is already queued, then ends it. Not to be called from the handler.
    ~HeadlessMessageTarget() override;

    bool IsTargetThread() const override;
    // The worker's id for MessageQueue::PostToThread.
    uint32_t ThreadId() const { return threadId_; }
    // The worker's queue, e.g. for the handler to drop repeated requests with RemoveAll.
    MessageQueue& Queue() { return *queue_; }

protected:
    intptr_t DoSend(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
    bool DoPost(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

private:
    struct SendCall;

    void Run();
    void Dispatch(const Message& message);

    MessageHandler handler_;
    std::shared_ptr<MessageQueue> queue_;
    uint32_t threadId_ = 0;
    std::thread::id workerId_;
    std::mutex stateMutex_;  // orders "stopped" against posting, so no Send is left waiting
    bool stopped_ = false;
    std::thread worker_;
};
