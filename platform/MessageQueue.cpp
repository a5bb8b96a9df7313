/*
 * Gives each thread a queue made on first use, owned by a thread_local slot and registered under
 * the thread's number so that other threads can post to it by id. The registry holds shared
 * pointers, so a queue found by PostToThread stays alive even if its thread ends in the meantime.
 * Each queue is a deque guarded by a mutex with a condition variable: Post appends and wakes a
 * waiter, Get blocks for the front, and Peek and RemoveAll scan without waiting.
 */
#include "platform/MessageQueue.h"

#include "platform/Messages.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <unordered_map>

namespace {

// Queues of living threads by thread id. A queue is shared so that a post racing with its
// thread's end reaches a queue that is still alive (and then simply dropped).
class QueueRegistry {
public:
    static QueueRegistry& Instance()
    {
        static QueueRegistry* registry = new QueueRegistry;  // never destroyed: threads may end after main
        return *registry;
    }

    void Add(uint32_t id, std::shared_ptr<MessageQueue> queue)
    {
        std::lock_guard lock(mutex_);
        queues_[id] = std::move(queue);
    }

    void Remove(uint32_t id)
    {
        std::lock_guard lock(mutex_);
        queues_.erase(id);
    }

    std::shared_ptr<MessageQueue> Find(uint32_t id)
    {
        std::lock_guard lock(mutex_);
        auto it = queues_.find(id);
        return it == queues_.end() ? nullptr : it->second;
    }

private:
    std::mutex mutex_;
    std::unordered_map<uint32_t, std::shared_ptr<MessageQueue>> queues_;
};

// Owns the calling thread's queue and takes it out of the registry when the thread ends.
struct ThreadQueueSlot {
    std::shared_ptr<MessageQueue> queue;
    uint32_t id = 0;

    ~ThreadQueueSlot()
    {
        // Only a thread that made a queue registered one, so only then is there an entry to
        // remove.
        if (queue)
            QueueRegistry::Instance().Remove(id);
    }
};

thread_local ThreadQueueSlot threadQueue;

bool InRange(uint32_t msg, uint32_t first, uint32_t last)
{
    // The pair 0, 0 matches every message; for example, Peek(m, 0x8000, 0x8FFF) skips WM_QUIT
    // (0x0012) but takes 0x800B.
    return (first == 0 && last == 0) || (msg >= first && msg <= last);
}

} // namespace

uint32_t MessageQueue::CurrentThreadId()
{
    static std::atomic<uint32_t> lastId{0};
    // Each thread takes the next counter value on its first call, so the first thread to ask gets
    // 1 and the next gets 2.
    thread_local const uint32_t id = ++lastId;
    return id;
}

MessageQueue& MessageQueue::ForCurrentThread()
{
    return *SharedForCurrentThread();
}

std::shared_ptr<MessageQueue> MessageQueue::SharedForCurrentThread()
{
    if (!threadQueue.queue) {
        threadQueue.queue = std::make_shared<MessageQueue>();
        threadQueue.id = CurrentThreadId();
        QueueRegistry::Instance().Add(threadQueue.id, threadQueue.queue);
    }
    return threadQueue.queue;
}

bool MessageQueue::PostToThread(uint32_t threadId, uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    std::shared_ptr<MessageQueue> queue = QueueRegistry::Instance().Find(threadId);
    if (!queue)
        return false;
    queue->Post(msg, wParam, lParam);
    return true;
}

void MessageQueue::Post(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    {
        std::lock_guard lock(mutex_);
        messages_.push_back(Message{msg, wParam, lParam});
    }
    // The notify comes after unlocking so that the woken Get does not block again on the mutex.
    arrived_.notify_one();
}

bool MessageQueue::Get(Message& out)
{
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [this] { return !messages_.empty(); });
    out = messages_.front();
    messages_.pop_front();
    // WM_QUIT is taken off the queue like any other message, and messages posted after it stay
    // queued for a later Peek.
    return out.msg != WM_QUIT;
}

bool MessageQueue::Peek(Message& out, uint32_t first, uint32_t last, Removal removal)
{
    std::lock_guard lock(mutex_);
    auto it = std::find_if(messages_.begin(), messages_.end(),
                           [&](const Message& m) { return InRange(m.msg, first, last); });
    if (it == messages_.end())
        return false;
    out = *it;
    if (removal == RemoveMessage)
        messages_.erase(it);
    return true;
}

size_t MessageQueue::RemoveAll(uint32_t msg)
{
    std::lock_guard lock(mutex_);
    return std::erase_if(messages_, [msg](const Message& m) { return m.msg == msg; });
}

size_t MessageQueue::Size() const
{
    std::lock_guard lock(mutex_);
    return messages_.size();
}
