#include "platform/Event.h"

#include <chrono>

Event::Event(Mode mode, bool initiallySet) : mode_(mode), signalled_(initiallySet) {}

// Notifies under the lock: a waiter may destroy the event as soon as its Wait returns (a Send's
// reply event lives on the sender's stack), so Set must be done with it by then.
void Event::Set()
{
    std::lock_guard lock(mutex_);
    signalled_ = true;
    if (mode_ == AutoReset)
        changed_.notify_one();
    else
        changed_.notify_all();
}

void Event::Reset()
{
    std::lock_guard lock(mutex_);
    signalled_ = false;
}

bool Event::Wait(int timeoutMs)
{
    std::unique_lock lock(mutex_);
    const auto isSignalled = [this] { return signalled_; };
    if (timeoutMs < 0)
        changed_.wait(lock, isSignalled);
    else if (!changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), isSignalled))
        return false;
    if (mode_ == AutoReset)
        signalled_ = false;
    return true;
}

bool Event::IsSet() const
{
    std::lock_guard lock(mutex_);
    return signalled_;
}
