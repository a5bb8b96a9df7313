/*
 * Runs Run() on its own std::thread with a cooperative suspend count. Suspend and Resume only
 * change the count; the worker itself stops at CheckPoint, GetThreadMessage or when posting to its
 * notify window, where ParkWhileSuspended blocks it while the count is above zero. One mutex
 * guards the shared state, and one condition variable reports each change to it, so Start,
 * WaitUntilPaused, Wait and Join all wait on it. Messages reach the worker through a queue it
 * creates for itself, and reports go out to the target set by SetNotifyWindow.
 */
#include "engine/WorkerThread.h"

#include "platform/GuiThreadCall.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <chrono>
#include <system_error>

namespace {

bool OnGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

WorkerThread::WorkerThread() = default;

WorkerThread::~WorkerThread()
{
    Join();
}

bool WorkerThread::Start()
{
    {
        std::lock_guard lock(mutex_);
        if (running_)
            return false;
    }
    if (thread_.joinable())
        thread_.join();
    {
        std::lock_guard lock(mutex_);
        suspendCount_ = 0;  // a new thread starts with no suspension
        parked_ = false;
        queueReady_ = false;
        running_ = true;
        queue_.reset();
    }
    suspendedFlag_ = true;
    try {
        thread_ = std::thread(&WorkerThread::ThreadMain, this);
    } catch (const std::system_error&) {
        std::lock_guard lock(mutex_);
        running_ = false;
        return false;
    }
    std::unique_lock lock(mutex_);
    // Start returns only after the worker has published its queue and thread id, so a
    // PostThreadMessage right after Start finds the queue.
    changed_.wait(lock, [this] { return queueReady_; });
    return true;
}

void WorkerThread::ThreadMain()
{
    {
        std::shared_ptr<MessageQueue> queue = MessageQueue::SharedForCurrentThread();
        std::lock_guard lock(mutex_);
        queue_ = std::move(queue);
        threadId_ = MessageQueue::CurrentThreadId();
        suspendedFlag_ = false;
        queueReady_ = true;
    }
    changed_.notify_all();

    idle_ = false;
    exitCode_ = Run();
    idle_ = true;

    std::lock_guard lock(mutex_);
    running_ = false;
    parked_ = false;
    changed_.notify_all();
}

int WorkerThread::Suspend()
{
    std::lock_guard lock(mutex_);
    // Until the worker has recorded its thread id, Suspend and Resume answer -1 and change
    // nothing. Otherwise they return the count from before the call.
    if (threadId_ == 0)
        return -1;
    const int previous = suspendCount_++;
    suspendedFlag_ = true;
    idle_ = true;
    return previous;
}

int WorkerThread::Resume()
{
    std::lock_guard lock(mutex_);
    if (threadId_ == 0)
        return -1;
    const int previous = suspendCount_;
    if (previous == 0)
        return 0;
    // Only the call that brings the count to zero wakes the worker. For example, after two Suspend
    // calls, the first Resume returns 2 and the second returns 1 and releases it.
    if (--suspendCount_ == 0) {
        suspendedFlag_ = false;
        if (running_)
            idle_ = false;
        changed_.notify_all();
    }
    return previous;
}

bool WorkerThread::WaitUntilPaused(int timeoutMs)
{
    std::unique_lock lock(mutex_);
    const auto settled = [this] { return suspendCount_ == 0 || parked_ || !running_; };
    if (timeoutMs < 0)
        changed_.wait(lock, settled);
    else
        changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), settled);
    // True only when a suspension is still requested and the worker is parked or has ended; a
    // timeout, or a Resume in the meantime, yields false.
    return suspendCount_ > 0 && (parked_ || !running_);
}

void WorkerThread::ParkWhileSuspended(std::unique_lock<std::mutex>& lock)
{
    while (suspendCount_ > 0) {
        // Notifies on each park so that WaitUntilPaused sees parked_, then sleeps until the next
        // change. Any wakeup loops back to recheck the count.
        parked_ = true;
        changed_.notify_all();
        changed_.wait(lock);
    }
    parked_ = false;
}

void WorkerThread::WaitWhileSuspended()
{
    std::unique_lock lock(mutex_);
    ParkWhileSuspended(lock);
}

bool WorkerThread::CheckPoint()
{
    WaitWhileSuspended();
    return IsStopRequested();
}

bool WorkerThread::GetThreadMessage(Message& out)
{
    std::shared_ptr<MessageQueue> queue;
    {
        std::unique_lock lock(mutex_);
        ParkWhileSuspended(lock);
        parked_ = true;  // waiting for a message counts as paused
        changed_.notify_all();
        queue = queue_;
    }
    // The blocking read runs outside the lock so other threads can post, suspend and resume
    // meanwhile. parked_ stays set over the wait, and once a message arrives the worker parks
    // again if it has been suspended.
    const bool more = queue->Get(out);
    std::unique_lock lock(mutex_);
    parked_ = false;
    ParkWhileSuspended(lock);
    return more;
}

bool WorkerThread::PostThreadMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    std::shared_ptr<MessageQueue> queue;
    {
        std::lock_guard lock(mutex_);
        queue = queue_;
    }
    if (!queue)
        return false;
    queue->Post(msg, wParam, lParam);
    return true;
}

void WorkerThread::SetNotifyWindow(MessageTarget* target)
{
    std::lock_guard lock(mutex_);
    notify_ = target;
}

bool WorkerThread::PostToWindow(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    std::unique_lock lock(mutex_);
    // Only the worker itself is held back by a suspension; other threads post without waiting.
    if (MessageQueue::CurrentThreadId() == threadId_)
        ParkWhileSuspended(lock);
    // Posting only queues, so it happens under the lock: the target cannot be detached meanwhile.
    return notify_ && notify_->Post(msg, wParam, lParam);
}

intptr_t WorkerThread::SendToWindow(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    MessageTarget* target = nullptr;
    {
        std::unique_lock lock(mutex_);
        if (MessageQueue::CurrentThreadId() == threadId_)
            ParkWhileSuspended(lock);
        target = notify_;
        if (!target)
            return 0;
        // Marks a blocking Send in progress, which Wait on the GUI thread watches so it can
        // deliver queued calls instead of both threads waiting on each other. The Send itself runs
        // outside the lock.
        sendInFlight_ = true;
    }
    const intptr_t result = target->Send(msg, wParam, lParam);
    {
        std::lock_guard lock(mutex_);
        sendInFlight_ = false;
    }
    changed_.notify_all();
    return result;
}

void WorkerThread::RequestStop()
{
    // Only sets the flags. The worker sees them at its next check, and no waiting thread is
    // notified here.
    stop_ = true;
    run_ = false;
}

bool WorkerThread::IsFinished() const
{
    std::lock_guard lock(mutex_);
    return !running_;
}

void WorkerThread::Wait()
{
    std::unique_lock lock(mutex_);
    // Off the GUI thread a plain wait is enough. On it, the loop wakes every 5 ms so it can
    // deliver calls while a send is in flight.
    if (!OnGuiThread()) {
        changed_.wait(lock, [this] { return !running_; });
        return;
    }
    // A report the thread is sending to a window waits for this very thread: deliver it meanwhile.
    while (running_) {
        if (sendInFlight_) {
            lock.unlock();
            DeliverQueuedCalls();
            lock.lock();
        }
        changed_.wait_for(lock, std::chrono::milliseconds(5), [this] { return !running_; });
    }
}

void WorkerThread::Join()
{
    {
        std::lock_guard lock(mutex_);
        suspendCount_ = 0;  // a paused thread could never end
        suspendedFlag_ = false;
    }
    changed_.notify_all();
    // The destructor calls Join, so destroying the object blocks until Run returns.
    Wait();
    if (thread_.joinable())
        thread_.join();
}
