// The clock and the sleep behind every wait of the plug-in (machine polls, settling, time-outs).
//
// The plug-in never calls the system clock or sleep directly: it asks the current WaitClock, so a test
// (or a simulator) can install a clock whose time advances only when someone sleeps.
#pragma once

#include <cstdint>

class WaitClock {
public:
    virtual ~WaitClock() = default;
    // Milliseconds on a steady clock, from an arbitrary origin.
    virtual int64_t NowMs() = 0;
    virtual void SleepMs(int64_t ms) = 0;
};

// The clock in use: the system's steady clock unless another was installed.
WaitClock& GetWaitClock();
// Installs a clock (null restores the system clock); the caller keeps it alive while installed.
void SetWaitClock(WaitClock* clock);
