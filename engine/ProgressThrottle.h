// Decides which positions of a long operation's progress reach the UI thread.
//
// An operation may report every item it handles (a regeneration steps once per entity), while the
// status bar shows whole percents and a person sees no more than a few dozen changes a second. A
// position passes only when it differs from the last one that passed and at least kInterval has gone
// by since then; the full bar (kFull) always passes, so a finished step is shown full.
//
// Callers: the command engine's progress calls, made by one thread at a time (the thread of the
// running operation). The state is atomic so a call from another thread is harmless: at worst one
// position more passes.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

class ProgressThrottle {
public:
    using Clock = std::chrono::steady_clock;
    // About 30 updates a second.
    static constexpr std::chrono::milliseconds kInterval{33};
    static constexpr int32_t kFull = 100;

    // A new step: the next position passes whatever it is.
    void Restart();
    // True when the position should be shown now. Cheap for a repeated position: no clock is read.
    bool Admit(int32_t position);

private:
    static constexpr int32_t kNone = INT32_MIN;
    std::atomic<int32_t> lastSeen_{kNone};
    std::atomic<int32_t> lastShown_{kNone};
    std::atomic<int64_t> shownAtNs_{0};
};
