#include "raster/RowBands.h"

#include "common/Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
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

namespace {

// ForEach over 8 indices where index `failing` throws what `fail` throws. When another index
// fails, index 0 (the calling thread's band) waits until it has thrown, so that it fails on a
// band thread; index 0 fails once another band has begun, and the others wait until it has
// thrown, so that bands of other threads are still running when it does. Counts the indices
// inside their work in `inside` and notes the thread the failing one ran on.
template <typename Fail>
void ForEachFailingAt(int32_t failing, Fail fail, std::atomic<int>& inside, std::thread::id& failedOn)
{
    std::atomic<bool> thrown{false};
    RowBands::ForEach(8, 1, [&](int32_t i) {
        ++inside;
        struct Leave {
            std::atomic<int>& inside;
            ~Leave() { --inside; }
        } leave{inside};
        if (i == failing) {
            if (i == 0) {
                ASSERT_TRUE(WaitUntil([&] { return inside.load() >= 2; })) << "no other band began";
            }
            failedOn = std::this_thread::get_id();
            thrown = true;
            fail();
        }
        if (failing == 0 || i == 0) {
            ASSERT_TRUE(WaitUntil([&] { return thrown.load(); })) << "index " << i;
        }
    });
}

} // namespace

// A band that throws stops the run, and the caller gets what it threw every time, whether the band
// ran on a band thread or on the calling thread; the bands still running when it threw have
// finished by then, and the threads go on serving runs.
TEST(RowBands, AFailingBandReachesTheCallerOnceTheRunningBandsFinish)
{
    if (RowBands::Count(8, 0, 1) < 2)
        GTEST_SKIP() << "one processor: every band runs on the calling thread";
    RowBands::Run(8, [](int32_t) {}); // the band threads are started

    constexpr int kRounds = 300;
    const auto badAlloc = [] { throw std::bad_alloc(); };
    const auto outOfRange = [] { throw std::out_of_range("index"); };
    struct Case {
        int32_t failing;
        bool onCaller;
        bool outOfRange;
    };
    for (const Case c : {Case{7, false, false}, Case{0, true, false}, Case{4, false, true}}) {
        int reached = 0;
        for (int round = 0; round < kRounds; ++round) {
            std::atomic<int> inside{0};
            std::thread::id failedOn;
            try {
                if (c.outOfRange)
                    ForEachFailingAt(c.failing, outOfRange, inside, failedOn);
                else
                    ForEachFailingAt(c.failing, badAlloc, inside, failedOn);
            } catch (const std::bad_alloc&) {
                reached += c.outOfRange ? 0 : 1;
            } catch (const std::out_of_range&) {
                reached += c.outOfRange ? 1 : 0;
            }
            ASSERT_EQ(inside.load(), 0) << "index " << c.failing << ", round " << round;
            ASSERT_EQ(failedOn == std::this_thread::get_id(), c.onCaller) << "index " << c.failing;
        }
        EXPECT_EQ(reached, kRounds) << "index " << c.failing;
    }

    std::vector<std::atomic<int>> runs(8);
    RowBands::Run(8, [&](int32_t band) { ++runs[static_cast<size_t>(band)]; });
    for (const std::atomic<int>& count : runs)
        EXPECT_EQ(count.load(), 1);
}

// What a read of a run started inside a band throws reaches the caller of the outer run.
TEST(RowBands, AFailureInARunInsideABandReachesTheOuterCaller)
{
    const std::vector<int> items{1, 2, 3, 4, 5, 6, 7, 8};
    for (int round = 0; round < 100; ++round) {
        EXPECT_THROW(RowBands::Run(4,
                                   [&](int32_t band) {
                                       RowBands::Gather<int>(items, 1, [&](int item, std::vector<int>& found) {
                                           if (band == 2 && item == 8)
                                               throw std::length_error("read");
                                           found.push_back(item);
                                       });
                                   }),
                     std::length_error);
    }
}
