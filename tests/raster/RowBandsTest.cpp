#include "raster/RowBands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Every band of every run runs exactly once and the run returns only after all of them, also when
// runs are started from several threads at once and from within a band of another run.
TEST(RowBands, EveryBandRunsOnceAlsoFromManyThreadsAndWithinABand)
{
    constexpr int kCallers = 6, kRounds = 40, kBands = 7, kInner = 5;
    std::vector<std::atomic<int>> runs(kCallers * kRounds * kBands * kInner);
    std::atomic<int> unfinished{0};
    std::vector<std::thread> callers;
    for (int caller = 0; caller < kCallers; ++caller) {
        callers.emplace_back([&, caller] {
            for (int round = 0; round < kRounds; ++round) {
                const int base = (caller * kRounds + round) * kBands * kInner;
                RowBands::Run(kBands, [&](int32_t band) {
                    RowBands::Run(kInner, [&](int32_t inner) {
                        ++unfinished;
                        ++runs[static_cast<size_t>(base + band * kInner + inner)];
                        --unfinished;
                    });
                });
                // Every band of this round has finished.
                for (int k = 0; k < kBands * kInner; ++k)
                    EXPECT_EQ(runs[static_cast<size_t>(base + k)].load(), 1) << caller << " " << round << " " << k;
            }
        });
    }
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(unfinished.load(), 0);
    for (const std::atomic<int>& count : runs)
        ASSERT_EQ(count.load(), 1);

    // One band, or none asked for, runs band 0 on the calling thread.
    for (const int32_t bands : {0, 1}) {
        std::thread::id ranOn;
        RowBands::Run(bands, [&](int32_t band) {
            EXPECT_EQ(band, 0);
            ranOn = std::this_thread::get_id();
        });
        EXPECT_EQ(ranOn, std::this_thread::get_id());
    }
}
