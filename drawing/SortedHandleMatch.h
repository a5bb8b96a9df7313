// Finding a set of handles in an array kept sorted by handle (the entities of a block, the display
// items, the display records) at the cost of the larger of the two, not once per handle.
//
// A few handles are looked up by binary search, each search starting where the last one ended; many
// are met in one walk along the array. Erasing or restoring every entity of a large drawing thus
// costs one pass, where a search per handle would jump through the whole array for each.
#pragma once

#include "drawing/HandleArray.h"
#include "drawing/ObjectHandle.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// The handles ascending (repeats kept).
inline std::vector<ObjectHandle> SortedHandles(const HandleArray& handles)
{
    std::vector<ObjectHandle> sorted(handles.begin(), handles.end());
    if (!std::is_sorted(sorted.begin(), sorted.end()))
        std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// Calls found(index, times) once for each index of the array (count elements, handleAt(index)
// ascending and distinct) whose handle is in `sorted` (ascending), in ascending order; `times` says
// how often `sorted` holds it.
template <class HandleAt, class Found>
void ForEachSortedMatch(int32_t count, HandleAt handleAt, const std::vector<ObjectHandle>& sorted, Found found)
{
    // Below this share of the array, searching is quicker than walking it.
    constexpr int64_t kWalkRatio = 16;
    const bool walk = static_cast<int64_t>(sorted.size()) * kWalkRatio >= count;
    int32_t index = 0;
    for (size_t next = 0; next < sorted.size();) {
        const ObjectHandle handle = sorted[next];
        if (walk) {
            while (index < count && handleAt(index) < handle)
                ++index;
        } else {
            int32_t low = index, high = count;
            while (low < high) {
                const int32_t middle = low + (high - low) / 2;
                if (handleAt(middle) < handle)
                    low = middle + 1;
                else
                    high = middle;
            }
            index = low;
        }
        if (index == count)
            return;
        int32_t times = 0;
        for (; next < sorted.size() && sorted[next] == handle; ++next)
            ++times;
        if (handleAt(index) == handle)
            found(index++, times);
    }
}
