/*
 * Admit reads the steady clock only for a position that differs from both the last one seen and
 * the last one shown. Restart returns all three atomics to their start values, so the next
 * position passes as the first.
 */
#include "engine/ProgressThrottle.h"

namespace {

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(ProgressThrottle::Clock::now().time_since_epoch())
        .count();
}

}  // namespace

void ProgressThrottle::Restart()
{
    lastSeen_.store(kNone);
    lastShown_.store(kNone);
    shownAtNs_.store(0);
}

bool ProgressThrottle::Admit(int32_t position)
{
    if (lastSeen_.exchange(position) == position)
        return false;
    if (position == lastShown_.load())
        return false;
    const int64_t now = NowNs();
    // After Restart lastShown_ is kNone, so the first position passes whatever the interval.
    const bool first = lastShown_.load() == kNone;
    const bool due = now - shownAtNs_.load() >= std::chrono::nanoseconds(kInterval).count();
    if (!first && !due && position != kFull)
        return false;
    lastShown_.store(position);
    shownAtNs_.store(now);
    return true;
}
