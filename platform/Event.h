// A waitable event over a mutex and a condition variable.
//
// A manual-reset event stays signalled and releases every waiter until Reset(). An auto-reset
// event releases exactly one waiter per Set() and is then unsignalled again; a Set() with nobody
// waiting keeps it signalled for the next Wait(). Setting an already signalled event changes nothing.
#pragma once

#include <condition_variable>
#include <mutex>

class Event {
public:
    enum Mode { ManualReset, AutoReset };
    static constexpr int kInfinite = -1;

    explicit Event(Mode mode = AutoReset, bool initiallySet = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // Waits until the event is signalled or timeoutMs has passed (0 only polls); true when signalled.
    bool Wait(int timeoutMs = kInfinite);
    bool IsSet() const;

private:
    const Mode mode_;
    bool signalled_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
};
