// How much slower the checking builds run: time limits in tests that catch a runaway (an overrun
// reported too late) grow by this factor there, and stay tight in the normal build.
#pragma once

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kCheckingBuildSlowdown = 10;
#else
constexpr int kCheckingBuildSlowdown = 1;
#endif
