// A uniform grid over the bounds of the display items, so that a pick or a window query visits the
// few items near it instead of every item of a large drawing.
//
// The grid is built when a rebuild of the whole list ends (Prepare), so that the first pick after a
// regeneration finds it ready; after other changes that void it (Invalidate) it is built on the
// second query (a single query is cheaper item by item than building the grid). It answers with
// the indices, in ascending order, of every item whose bounds may meet a box (bounds that touch it
// included). The item tests themselves still decide; the grid only spares the distant items. Small
// lists and boxes that cover much of the drawing are answered with every index.
//
// Later changes of single items keep the grid: an item that moved, was replaced or was added becomes
// loose (its cell entries no longer count, its bounds are kept in a short list checked on every
// query), and removals and insertions renumber the entries. When the loose items grow too many, the
// grid is built afresh on a later query.
#pragma once

#include "display/DisplayItem.h"
#include "drawing/DynArray.h"

#include <cstdint>
#include <limits>
#include <vector>

class ItemGrid {
public:
    // The whole list changed (cleared, or rebuilt item by item): the grid is built again when queries
    // need it.
    void Invalidate()
    {
        valid_ = false;
        queriesSinceChange_ = 0;
    }

    // Builds the grid now unless it is already valid or the list is too small to need one.
    void Prepare(const DynArray<DisplayItem*>& items);

    // The item at `index` has new bounds (moved or replaced); its index stays.
    void ItemChanged(int32_t index, const DisplayItem& item);
    // The item was inserted at `index`; the items from there on moved up by one. Appending is the case
    // index == the previous count.
    void ItemInserted(int32_t index, const DisplayItem& item);
    // Items were removed: newIndex[old] is the new index of a kept item, or -1 for a removed one.
    void ItemsRemoved(const std::vector<int32_t>& newIndex);

    // Fills `out` with the candidate indices in ascending order; false when every index is a
    // candidate (the caller then walks the whole array), with `out` left empty.
    bool Candidates(const DynArray<DisplayItem*>& items, const FloatPoint& min, const FloatPoint& max,
                    std::vector<int32_t>& out);

    // For tests: whether the grid answers queries now, and how many items are loose.
    bool IsBuilt() const { return valid_ && usable_; }
    int32_t LooseCount() const { return static_cast<int32_t>(loose_.size()); }

private:
    static constexpr int32_t kMinimumItems = 4096;

    struct CellRange {
        int32_t c0, c1, r0, r1;
    };
    // An item whose cell entries do not count, with its bounds.
    struct Loose {
        int32_t index;
        float minX, minY, maxX, maxY;
    };

    bool Build(const DynArray<DisplayItem*>& items);
    int32_t Column(float x) const;
    int32_t Row(float y) const;
    // Whether incremental changes apply: the grid is built and answers queries.
    bool Tracking() const { return valid_ && usable_; }
    void MakeLoose(int32_t index, const DisplayItem& item);
    // Adds the index to `out` unless this query listed it already.
    void Mark(int32_t index, std::vector<int32_t>& out);
    // Puts the listed indices in ascending order and clears their marks.
    void SortMarked(std::vector<int32_t>& out);

    bool valid_ = false;
    bool usable_ = false;
    float x0_ = 0.0f, y0_ = 0.0f;
    float cellWidth_ = 1.0f, cellHeight_ = 1.0f;
    int32_t columns_ = 0, rows_ = 0;
    int32_t itemCount_ = 0;             // the items the grid knows, built or added since
    std::vector<int32_t> cellStart_;    // columns * rows + 1 offsets into cellItems_
    std::vector<int32_t> cellItems_;    // item indices; -1 for a removed item
    std::vector<int32_t> spanning_;     // items over many cells, or without usable bounds: always candidates
    std::vector<Loose> loose_;
    std::vector<int32_t> looseSlot_;    // per item: its place in loose_, or -1
    std::vector<uint64_t> marks_;       // one bit per item while a query collects
    int32_t firstMarkWord_ = std::numeric_limits<int32_t>::max(), lastMarkWord_ = -1;
    std::vector<CellRange> ranges_;     // per item while building
    int32_t queriesSinceChange_ = 0;
    int32_t insertionsSinceBuild_ = 0;
};
