// A uniform grid over the bounds of the display items, so that a pick or a window query visits the
// few items near it instead of every item of a large drawing.
//
// The grid is built on the second query after the display list changed (Invalidate: a single query
// after each change is cheaper item by item than building the grid) and answers with
// the indices, in ascending order, of every item whose bounds may meet a box (bounds that touch it
// included). The item tests themselves still decide; the grid only spares the distant items. Small
// lists and boxes that cover much of the drawing are answered with every index.
#pragma once

#include "display/DisplayItem.h"
#include "drawing/DynArray.h"

#include <cstdint>
#include <vector>

class ItemGrid {
public:
    void Invalidate()
    {
        valid_ = false;
        queriesSinceChange_ = 0;
    }

    // Fills `out` with the candidate indices in ascending order; false when every index is a
    // candidate (the caller then walks the whole array), with `out` left empty.
    bool Candidates(const DynArray<DisplayItem*>& items, const FloatPoint& min, const FloatPoint& max,
                    std::vector<int32_t>& out);

private:
    static constexpr int32_t kMinimumItems = 4096;

    struct CellRange {
        int32_t c0, c1, r0, r1;
    };

    bool Build(const DynArray<DisplayItem*>& items);
    int32_t Column(float x) const;
    int32_t Row(float y) const;

    bool valid_ = false;
    bool usable_ = false;
    float x0_ = 0.0f, y0_ = 0.0f;
    float cellWidth_ = 1.0f, cellHeight_ = 1.0f;
    int32_t columns_ = 0, rows_ = 0;
    std::vector<int32_t> cellStart_;  // columns * rows + 1 offsets into cellItems_
    std::vector<int32_t> cellItems_;
    std::vector<int32_t> spanning_;   // items over many cells, or without usable bounds: always candidates
    std::vector<uint32_t> seen_;      // per item: the query that last listed it
    std::vector<CellRange> ranges_;   // per item while building
    uint32_t query_ = 0;
    int32_t queriesSinceChange_ = 0;
};
