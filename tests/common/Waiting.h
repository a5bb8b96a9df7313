// Waits of the tests, each with a limit: a fault fails the test with a message instead of hanging it
// until the test driver's time-out.
#pragma once

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// Generous: a condition that holds ends the wait at once, and a loaded machine (CI with two cores, a
// sanitizer build) can take seconds for what takes milliseconds here.
constexpr int kWaitLimitMs = 30000;

// Polls `done` until it holds or `limitMs` (real time) has passed; true when it held. On the GUI
// thread it delivers Qt's events meanwhile, so work queued for that thread goes on.
template <typename Done>
bool WaitUntil(Done done, int limitMs = kWaitLimitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    const QCoreApplication* app = QCoreApplication::instance();
    const bool onGuiThread = app && QThread::currentThread() == app->thread();
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (onGuiThread)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// For a wait that cannot be given a limit of its own (a join, a destructor that ends threads): when
// the guarded scope has not ended within `limitMs`, the test program ends with a message naming it.
class HangGuard {
public:
    explicit HangGuard(std::string what, int limitMs = kWaitLimitMs)
        : what_(std::move(what)), watcher_([this, limitMs] { Watch(limitMs); })
    {
    }
    ~HangGuard()
    {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
        watcher_.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    void Watch(int limitMs)
    {
        std::unique_lock lock(mutex_);
        if (changed_.wait_for(lock, std::chrono::milliseconds(limitMs), [this] { return ended_; }))
            return;
        std::fprintf(stderr, "HANG: %s did not end within %d ms\n", what_.c_str(), limitMs);
        std::fflush(stderr);
        std::abort();
    }

    std::string what_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;
    std::thread watcher_;  // last: it starts once the rest is made
};
