// The arena that holds the points of the centre-line chains, and point runs copied into it.
#include "trace/PointRun.h"
#include "trace/TraceArena.h"
#include "trace/TraceChain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

TraceChainPoints RunOf(size_t count, double seed)
{
    TraceChainPoints run;
    for (size_t i = 0; i < count; ++i)
        run.push_back(TracePoint{seed + static_cast<double>(i), seed - static_cast<double>(i), 0});
    return run;
}

bool SamePoints(const TraceChainPoints& a, const TraceChainPoints& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const TracePoint& p, const TracePoint& q) {
               return p.x == q.x && p.y == q.y && p.flag == q.flag;
           });
}

} // namespace

// Thousands of runs of every size, one of them larger than a slab, copied into one arena: each
// keeps exactly its own points (no two blocks overlap) at an aligned address.
TEST(TraceArenaTest, RunsCopiedIntoTheArenaKeepTheirOwnPoints)
{
    std::mt19937 rng(62);
    std::vector<TraceChainPoints> originals;
    for (int i = 0; i < 5000; ++i)
        originals.push_back(RunOf(rng() % 40, i * 1000.0));
    originals.push_back(RunOf(300000, -1.0)); // more than 4 MB of points
    originals.push_back(RunOf(3, 7.0));
    TraceArena arena;
    std::vector<TraceChainPoints> copies;
    for (const TraceChainPoints& run : originals)
        copies.emplace_back(run, arena);
    for (size_t i = 0; i < originals.size(); ++i) {
        ASSERT_TRUE(SamePoints(originals[i], copies[i])) << i;
        if (!copies[i].empty()) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(&copies[i].front()) % alignof(TracePoint), 0u) << i;
        }
    }
}

// A run in the arena that grows at either end moves into a block of its own: it keeps its points
// after the arena has given its slabs back.
TEST(TraceArenaTest, ARunThatGrowsLeavesTheArena)
{
    const TraceChainPoints original = RunOf(5, 1.0);
    TraceChainPoints grown;
    {
        TraceArena arena;
        TraceChainPoints copy(original, arena);
        copy.push_back(TracePoint{100.0, 200.0, 0});
        copy.push_front(TracePoint{-100.0, -200.0, 0});
        grown = std::move(copy);
    }
    ASSERT_EQ(grown.size(), 7u);
    EXPECT_EQ(grown.front().x, -100.0);
    EXPECT_EQ(grown.back().y, 200.0);
    for (size_t i = 0; i < original.size(); ++i)
        EXPECT_EQ((grown.begin() + 1 + i)->x, (original.begin() + i)->x);
}
