#include "raster/ContributionList.h"

#include "raster/ResampleFilter.h"

#include <algorithm>
#include <cmath>

namespace {

// Reflects a position beyond an edge back inside; a filter wider than a tiny picture can reach
// past the reflection too, and such positions take the edge pixel.
int32_t ReflectIntoPicture(int32_t j, int32_t size)
{
    if (j < 0)
        j = -j;
    else if (j >= size)
        j = 2 * size - 1 - j;
    return std::clamp(j, 0, size - 1);
}

} // namespace

std::vector<ContributionList> BuildContributions(int32_t newSize, int32_t oldSize, const ResampleFilter& filter)
{
    std::vector<ContributionList> lists(static_cast<size_t>(std::max(newSize, 0)));
    if (newSize < 1 || oldSize < 1)
        return lists;
    // A single pixel on either side has no first-to-last span to fit.
    const float scale = (newSize == 1 || oldSize == 1) ? float(newSize) / float(oldSize)
                                                         : float(newSize - 1) / float(oldSize - 1);
    const float support = filter.Support();
    const bool shrinking = scale < 1.0f;
    const float width = shrinking ? support / scale : support;
    const float filterScale = shrinking ? 1.0f / scale : 1.0f;

    for (int32_t i = 0; i < newSize; ++i) {
        const float centre = float(i) / scale;
        const int32_t left = static_cast<int32_t>(std::floor(centre - width));
        const int32_t right = static_cast<int32_t>(std::ceil(centre + width));
        std::vector<Contribution>& list = lists[static_cast<size_t>(i)].contributions;
        list.reserve(static_cast<size_t>(right - left + 1));
        for (int32_t j = left; j <= right; ++j) {
            const float weight = shrinking ? filter.Evaluate((centre - float(j)) / filterScale) / filterScale
                                           : filter.Evaluate(centre - float(j));
            if (weight != 0.0f)
                list.push_back({ReflectIntoPicture(j, oldSize), weight});
        }
    }
    return lists;
}
