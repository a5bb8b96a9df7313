/*
 * Supplies the process-wide WaitClock. GetWaitClock reads an atomic pointer on every call, so a
 * clock installed by SetWaitClock is used from the next call on. Until then it returns a default
 * that reads the steady clock and really sleeps.
 */
#include "scanplugin/WaitClock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class SystemClock : public WaitClock {
public:
    int64_t NowMs() override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    void SleepMs(int64_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

SystemClock systemClock;
std::atomic<WaitClock*> installed{nullptr};

}  // namespace

WaitClock& GetWaitClock()
{
    WaitClock* clock = installed.load();
    return clock ? *clock : systemClock;
}

void SetWaitClock(WaitClock* clock)
{
    installed.store(clock);
}
