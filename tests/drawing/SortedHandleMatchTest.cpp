#include "drawing/SortedHandleMatch.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>
#include <vector>

// The matches of a sorted array and a set of handles, against counting each handle by hand; the
// sizes cover both the searched and the walked set, repeats and handles the array lacks.
TEST(SortedHandleMatch, FindsEachHeldHandleOnceWithItsRepeats)
{
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const int count = static_cast<int>(random() % 200);
        std::vector<ObjectHandle> array;
        for (uint64_t handle = 1; static_cast<int>(array.size()) < count; ++handle) {
            if (random() % 3 != 0)
                array.emplace_back(handle);
        }
        const uint64_t beyond = array.empty() ? 5 : array.back().Value() + 5;
        HandleArray wanted;
        const int asked = static_cast<int>(random() % (round % 2 ? 4 : count + 8));
        for (int i = 0; i < asked; ++i)
            wanted.Add(ObjectHandle(random() % (beyond + 1)));  // 0 and the gaps name nothing
        if (round % 3 == 0 && !array.empty()) {
            wanted.Add(array.back());
            wanted.Add(array.front());
        }

        std::map<int32_t, int32_t> expected;
        for (ObjectHandle handle : wanted) {
            for (size_t i = 0; i < array.size(); ++i) {
                if (array[i] == handle)
                    ++expected[static_cast<int32_t>(i)];
            }
        }
        std::vector<std::pair<int32_t, int32_t>> found;
        ForEachSortedMatch(
            count, [&](int32_t i) { return array[static_cast<size_t>(i)]; }, SortedHandles(wanted),
            [&](int32_t i, int32_t times) { found.emplace_back(i, times); });
        const std::vector<std::pair<int32_t, int32_t>> matches(expected.begin(), expected.end());
        EXPECT_EQ(found, matches);
    }
}
