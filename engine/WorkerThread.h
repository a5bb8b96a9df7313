// The thread base of the engine's threads and of the scan plug-in's scan thread.
//
// A WorkerThread runs its Run() on a std::thread with its own message queue. Suspend and Resume keep
// the suspend count of the platform thread calls they replace (each returns the previous count; the
// thread runs again when the count returns to 0), but the pause is cooperative: the thread stops only
// at its own checkpoints (CheckPoint(), WaitWhileSuspended(), GetThreadMessage(), and before every
// message it posts or sends to its notify target). So a paused thread never holds a lock or waits in
// a synchronous call to the GUI thread: whoever suspended it may take any lock and run any dialog.
//
// Stopping is cooperative too: RequestStop() sets the stop flag that Run() reads at its checkpoints,
// and WM_QUIT or the quit flag end a message loop.
//
// Lifetime: a derived class whose Run() uses its own members must end the thread in its own
// destructor (RequestStop() if it wants, then Join()): the base destructor joins as a last resort only.
#pragma once

#include "platform/MessageQueue.h"
#include "platform/MessageTarget.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class WorkerThread {
public:
    WorkerThread();
    virtual ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Creates the thread, which runs Run(); returns once its message queue exists, so messages can be
    // posted to it at once. False when the thread cannot be created, or while a thread of this object
    // still runs (one object, one thread at a time). A thread that has ended is joined first.
    bool Start();

    // Adds one to the suspend count and returns the previous count; -1 when no thread was started.
    // Returns at once: the thread pauses at its next checkpoint.
    int Suspend();
    // Takes one from the suspend count and returns the previous count (0: it was not suspended,
    // nothing changes; -1: no thread was started). The thread runs again when the count reaches 0.
    int Resume();
    // Waits until the suspension has taken effect: the thread is paused at a checkpoint, waits for a
    // message, or has ended. False when the count is 0 or timeoutMs (-1: no limit) passed first.
    bool WaitUntilPaused(int timeoutMs = -1);
    // The suspended flag: set from construction until the thread begins, and by Suspend; cleared when
    // the thread begins and when Resume brings the count back to 0.
    bool IsSuspended() const { return suspendedFlag_.load(); }

    // Posts a thread message to the thread's queue; false when the thread was never started.
    bool PostThreadMessage(uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);
    uint32_t GetThreadId() const { return threadId_.load(); }

    // The target that receives the thread's reports; null detaches the thread from any target. The
    // caller keeps the target alive until it detaches it or the thread has ended.
    void SetNotifyWindow(MessageTarget* target);
    // Post or send to the notify target when one is set; otherwise nothing happens (Send answers 0).
    // On the worker thread both are checkpoints: a suspended thread pauses before it reports.
    bool PostToWindow(uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);
    intptr_t SendToWindow(uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);

    // Sets the stop flag and clears the run flag; Run() ends at its next stop check.
    void RequestStop();
    bool IsStopRequested() const { return stop_.load() || !run_.load(); }
    // The quit flag ends a message loop after the message in hand.
    void SetQuit(bool quit) { quit_.store(quit); }
    bool IsQuitSet() const { return quit_.load(); }

    // True while the thread is not working: before Run, after it, and while suspended.
    bool IsIdle() const { return idle_.load(); }
    // True when no thread runs: never started, or Run has returned.
    bool IsFinished() const;
    // What the last Run returned (0 before any).
    int GetExitCode() const { return exitCode_.load(); }
    // Waits without limit until the thread has ended. On the GUI thread it keeps delivering a
    // synchronous report that the thread has under way, so the two never wait for each other.
    void Wait();
    // Wait(), then releases the thread's resources. Resumes a suspended thread first so it can end.
    void Join();

protected:
    // The thread's work; its result becomes the thread's exit code.
    virtual int Run() = 0;

    // Checkpoints, for Run() only. WaitWhileSuspended pauses while the suspend count is above 0.
    void WaitWhileSuspended();
    // Pauses while suspended; then true when Run() should stop (stop requested or run cleared).
    bool CheckPoint();
    // Takes the next thread message, waiting for one; pauses while suspended before handing it out.
    // False for WM_QUIT.
    bool GetThreadMessage(Message& out);
    MessageQueue* ThreadQueue() const { return queue_.get(); }

private:
    void ThreadMain();
    void ParkWhileSuspended(std::unique_lock<std::mutex>& lock);

    std::thread thread_;
    std::atomic<uint32_t> threadId_{0};
    std::shared_ptr<MessageQueue> queue_;

    mutable std::mutex mutex_;  // guards the suspend count, the parked state, the target and sends
    std::condition_variable changed_;
    int suspendCount_ = 0;
    bool parked_ = false;     // the thread waits at a checkpoint or for a message
    bool running_ = false;    // between Start and the end of Run
    bool queueReady_ = false; // the thread has made its queue
    MessageTarget* notify_ = nullptr;
    bool sendInFlight_ = false;  // a SendToWindow waits for its target

    std::atomic<bool> suspendedFlag_{true};
    std::atomic<bool> idle_{true};
    std::atomic<bool> run_{true};
    std::atomic<bool> stop_{false};
    std::atomic<bool> quit_{false};
    std::atomic<int> exitCode_{0};
};
