// The weights of one output column (or row) of a resampling pass: the source pixels that
// contribute to it and their non-zero weights, computed once per pass and reused for every row.
#pragma once

#include <cstdint>
#include <vector>

class ResampleFilter;

struct Contribution {
    int32_t pixel;
    float weight;
};

struct ContributionList {
    std::vector<Contribution> contributions;
};

// One list per output pixel for resampling `oldSize` pixels to `newSize`. The first and last
// output pixels sit on the first and last source pixels; source positions beyond an edge are
// reflected back into the picture.
std::vector<ContributionList> BuildContributions(int32_t newSize, int32_t oldSize, const ResampleFilter& filter);
