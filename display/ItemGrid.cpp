/*
 * Keeps a uniform grid of item indices in compressed form: cellStart_ holds per-cell offsets into
 * cellItems_. Items spread over too many cells, or without finite bounds, go to spanning_, and
 * items changed after the build go to loose_ with their bounds. Build fills these from scratch,
 * while ItemChanged, ItemInserted and ItemsRemoved patch them as long as Tracking holds and
 * otherwise call Invalidate. Candidates walks the cells a box covers and adds the spanning items
 * and the overlapping loose items. It drops duplicates through the marks_ bitset, and SortMarked
 * returns the indices in ascending order and clears the bits for the next query.
 */
#include "display/ItemGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int32_t kItemsPerCell = 4;
constexpr int32_t kMaxCellsPerItem = 64;
// Loose items are checked on every query: beyond this many (or an eighth of the items) the grid is
// built afresh instead.
constexpr int32_t kMinLooseLimit = 1024;
// Insertions before the last item renumber every entry; after this many the grid is built afresh.
constexpr int32_t kMaxInsertions = 16;

bool Finite(const DisplayItem& item)
{
    return std::isfinite(item.minX) && std::isfinite(item.minY) && std::isfinite(item.maxX)
        && std::isfinite(item.maxY);
}

}  // namespace

int32_t ItemGrid::Column(float x) const
{
    // Points outside the grid clamp to the edge cells. Example: with x0_ 0, cellWidth_ 10 and 5
    // columns, x 37 gives column 3, −5 gives 0 and 120 gives 4.
    const float cell = std::floor((x - x0_) / cellWidth_);
    return static_cast<int32_t>(std::clamp(cell, 0.0f, static_cast<float>(columns_ - 1)));
}

int32_t ItemGrid::Row(float y) const
{
    const float cell = std::floor((y - y0_) / cellHeight_);
    return static_cast<int32_t>(std::clamp(cell, 0.0f, static_cast<float>(rows_ - 1)));
}

bool ItemGrid::Build(const DynArray<DisplayItem*>& items)
{
    const int32_t count = items.Count();
    cellStart_.clear();
    cellItems_.clear();
    spanning_.clear();
    loose_.clear();
    insertionsSinceBuild_ = 0;
    itemCount_ = count;
    // These are sized even when the build fails below; marks_ holds one bit per item in 64-bit
    // words, so 100 items take 2 words.
    looseSlot_.assign(static_cast<size_t>(count), -1);
    marks_.assign((static_cast<size_t>(count) + 63) / 64, 0);
    if (count < kMinimumItems)
        return false;

    // The extent covers only items with finite bounds; the others become spanning items below.
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool any = false;
    for (const DisplayItem* item : items) {
        if (!Finite(*item))
            continue;
        minX = any ? std::min(minX, item->minX) : item->minX;
        minY = any ? std::min(minY, item->minY) : item->minY;
        maxX = any ? std::max(maxX, item->maxX) : item->maxX;
        maxY = any ? std::max(maxY, item->maxY) : item->maxY;
        any = true;
    }
    if (!any)
        return false;
    // A flat or single-point extent is floored at 1e-6 so the cell sizes stay positive.
    const float width = std::max(maxX - minX, 1e-6f);
    const float height = std::max(maxY - minY, 1e-6f);
    // Square-ish cells, about kItemsPerCell items each.
    const double cells = static_cast<double>(count) / kItemsPerCell;
    // Each cell gets area / (count / 4). Example: 10000 items over 1000 × 500 give 2500 cells of
    // side √200 ≈ 14.14, so 71 columns and 36 rows.
    const double side = std::sqrt(static_cast<double>(width) * height / cells);
    columns_ = static_cast<int32_t>(std::clamp(std::ceil(width / side), 1.0, 4096.0));
    rows_ = static_cast<int32_t>(std::clamp(std::ceil(height / side), 1.0, 4096.0));
    x0_ = minX;
    y0_ = minY;
    cellWidth_ = width / static_cast<float>(columns_);
    cellHeight_ = height / static_cast<float>(rows_);
    // Also catches NaN sizes, which compare false.
    if (!(cellWidth_ > 0.0f) || !(cellHeight_ > 0.0f))
        return false;

    // Two passes: count the entries of each cell, then fill them in place.
    const size_t cellCount = static_cast<size_t>(columns_) * static_cast<size_t>(rows_);
    cellStart_.assign(cellCount + 1, 0);
    ranges_.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const DisplayItem& item = *items[i];
        CellRange& range = ranges_[static_cast<size_t>(i)];
        bool spans = !Finite(item);
        if (!spans) {
            range = CellRange{Column(item.minX), Column(item.maxX), Row(item.minY), Row(item.maxY)};
            // An item over more than 64 cells (for instance 9 × 8 = 72) is cheaper kept in
            // spanning_ than entered in each cell.
            spans = static_cast<int64_t>(range.c1 - range.c0 + 1) * (range.r1 - range.r0 + 1) > kMaxCellsPerItem;
        }
        if (spans) {
            // c0 = −1 tells the fill pass to skip this item.
            range.c0 = -1;
            spanning_.push_back(i);
            continue;
        }
        for (int32_t r = range.r0; r <= range.r1; ++r)
            for (int32_t c = range.c0; c <= range.c1; ++c)
                ++cellStart_[static_cast<size_t>(r) * columns_ + c + 1];
    }
    for (size_t cell = 0; cell < cellCount; ++cell)
        cellStart_[cell + 1] += cellStart_[cell];
    cellItems_.resize(static_cast<size_t>(cellStart_[cellCount]));
    // A write cursor per cell, starting at each cell's first offset.
    std::vector<int32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (int32_t i = 0; i < count; ++i) {
        const CellRange& range = ranges_[static_cast<size_t>(i)];
        if (range.c0 < 0)
            continue;
        for (int32_t r = range.r0; r <= range.r1; ++r)
            for (int32_t c = range.c0; c <= range.c1; ++c)
                cellItems_[static_cast<size_t>(fill[static_cast<size_t>(r) * columns_ + c]++)] = i;
    }
    return true;
}

// ---- Changes of single items ----

void ItemGrid::MakeLoose(int32_t index, const DisplayItem& item)
{
    int32_t& slot = looseSlot_[static_cast<size_t>(index)];
    const Loose entry{index, item.minX, item.minY, item.maxX, item.maxY};
    // An item that is already loose only gets its bounds refreshed, and the list does not grow.
    if (slot >= 0) {
        loose_[static_cast<size_t>(slot)] = entry;
        return;
    }
    slot = static_cast<int32_t>(loose_.size());
    loose_.push_back(entry);
    // The limit is 1024 up to 8192 items and an eighth beyond; 20000 items allow 2500 loose items.
    if (static_cast<int32_t>(loose_.size()) > std::max(kMinLooseLimit, itemCount_ / 8))
        Invalidate();
}

void ItemGrid::ItemChanged(int32_t index, const DisplayItem& item)
{
    if (!Tracking() || index < 0 || index >= itemCount_) {
        Invalidate();
        return;
    }
    MakeLoose(index, item);
}

void ItemGrid::ItemInserted(int32_t index, const DisplayItem& item)
{
    // index == itemCount_ is an append: no entry moves, and it does not count toward
    // kMaxInsertions.
    if (!Tracking() || index < 0 || index > itemCount_) {
        Invalidate();
        return;
    }
    if (index < itemCount_) {
        // Each insertion renumbers every entry: beyond a few, building afresh is cheaper.
        if (++insertionsSinceBuild_ > kMaxInsertions) {
            Invalidate();
            return;
        }
        // Every entry from the index on moves up by one.
        const auto shift = [index](int32_t& entry) {
            if (entry >= index)
                ++entry;
        };
        // After the shift no entry refers to the new index, so the new item is found only through
        // loose_.
        for (int32_t& entry : cellItems_)
            shift(entry);
        for (int32_t& entry : spanning_)
            shift(entry);
        for (Loose& entry : loose_)
            shift(entry.index);
    }
    // looseSlot_ is shifted by the same insertion, so slots stay aligned with the renumbered
    // loose_ entries.
    looseSlot_.insert(looseSlot_.begin() + index, -1);
    ++itemCount_;
    marks_.resize((static_cast<size_t>(itemCount_) + 63) / 64, 0);
    MakeLoose(index, item);
}

void ItemGrid::ItemsRemoved(const std::vector<int32_t>& newIndex)
{
    if (!Tracking() || static_cast<int32_t>(newIndex.size()) != itemCount_) {
        Invalidate();
        return;
    }
    const auto renumber = [&newIndex](int32_t entry) {
        // Entries already −1 stay −1, so a second removal keeps old placeholders.
        return entry < 0 ? -1 : newIndex[static_cast<size_t>(entry)];
    };
    // cellItems_ keeps its size; removed items stay as −1 entries that queries skip.
    for (int32_t& entry : cellItems_)
        entry = renumber(entry);
    const auto kept = std::remove_if(spanning_.begin(), spanning_.end(), [&](int32_t& entry) {
        entry = renumber(entry);
        return entry < 0;
    });
    spanning_.erase(kept, spanning_.end());
    const auto keptLoose = std::remove_if(loose_.begin(), loose_.end(), [&](Loose& entry) {
        entry.index = renumber(entry.index);
        return entry.index < 0;
    });
    loose_.erase(keptLoose, loose_.end());
    itemCount_ = static_cast<int32_t>(
        std::count_if(newIndex.begin(), newIndex.end(), [](int32_t index) { return index >= 0; }));
    // Slots are rebuilt from scratch because remove_if compacted loose_ and moved its entries.
    looseSlot_.assign(static_cast<size_t>(itemCount_), -1);
    for (size_t slot = 0; slot < loose_.size(); ++slot)
        looseSlot_[static_cast<size_t>(loose_[slot].index)] = static_cast<int32_t>(slot);
    marks_.assign((static_cast<size_t>(itemCount_) + 63) / 64, 0);
}

// ---- Queries ----

void ItemGrid::Mark(int32_t index, std::vector<int32_t>& out)
{
    // Example: index 130 sits in word 2, bit 2.
    const int32_t word = index >> 6;
    uint64_t& bits = marks_[static_cast<size_t>(word)];
    const uint64_t bit = uint64_t{1} << (index & 63);
    if (bits & bit)
        return;
    bits |= bit;
    out.push_back(index);
    // The range of touched words lets SortMarked scan only those words.
    firstMarkWord_ = std::min(firstMarkWord_, word);
    lastMarkWord_ = std::max(lastMarkWord_, word);
}

void ItemGrid::SortMarked(std::vector<int32_t>& out)
{
    // Few candidates spread over many items sort faster than their bits are scanned.
    const int64_t words = static_cast<int64_t>(lastMarkWord_) - firstMarkWord_ + 1;
    // Example: 10 candidates spread over 200 words give 80 < 200, so sorting wins. Otherwise the
    // scan yields ascending order directly.
    if (static_cast<int64_t>(out.size()) * 8 < words) {
        std::sort(out.begin(), out.end());
        for (const int32_t index : out)
            marks_[static_cast<size_t>(index >> 6)] = 0;
    } else {
        out.clear();
        for (int32_t word = firstMarkWord_; word <= lastMarkWord_; ++word) {
            uint64_t bits = marks_[static_cast<size_t>(word)];
            marks_[static_cast<size_t>(word)] = 0;
            while (bits) {
                // __builtin_ctzll finds the lowest set bit; bits &= bits − 1 then clears it.
                out.push_back(word * 64 + __builtin_ctzll(bits));
                bits &= bits - 1;
            }
        }
    }
    firstMarkWord_ = std::numeric_limits<int32_t>::max();
    lastMarkWord_ = -1;
}

void ItemGrid::Prepare(const DynArray<DisplayItem*>& items)
{
    // Prepare does not touch queriesSinceChange_; a count mismatch forces a rebuild.
    if ((valid_ && items.Count() == itemCount_) || items.Count() < kMinimumItems)
        return;
    usable_ = Build(items);
    valid_ = true;
}

bool ItemGrid::Candidates(const DynArray<DisplayItem*>& items, const FloatPoint& min, const FloatPoint& max,
                          std::vector<int32_t>& out)
{
    out.clear();
    // Comparing the count is the only way an unreported insertion or removal is noticed; a change
    // that keeps the count goes unseen.
    if (valid_ && items.Count() != itemCount_)
        valid_ = false;  // a change that was not reported: start afresh
    if (!valid_) {
        // The first query after Invalidate answers false so the caller walks every item; the
        // second one builds.
        if (++queriesSinceChange_ < 2 || items.Count() < kMinimumItems)
            return false;
        usable_ = Build(items);
        valid_ = true;
    }
    // When Build failed, every query answers false until an Invalidate or a count change leads to
    // another build.
    if (!usable_ || !std::isfinite(min.x) || !std::isfinite(min.y) || !std::isfinite(max.x)
        || !std::isfinite(max.y))
        return false;
    const int32_t c0 = Column(min.x), c1 = Column(max.x);
    const int32_t r0 = Row(min.y), r1 = Row(max.y);
    // A box over much of the drawing gains nothing from the grid.
    if (static_cast<int64_t>(c1 - c0 + 1) * (r1 - r0 + 1) * 4 > static_cast<int64_t>(columns_) * rows_)
        return false;
    firstMarkWord_ = std::numeric_limits<int32_t>::max();
    lastMarkWord_ = -1;
    // Without loose items no entry needs the per-item check.
    const bool anyLoose = !loose_.empty();
    for (int32_t r = r0; r <= r1; ++r) {
        for (int32_t c = c0; c <= c1; ++c) {
            const size_t cell = static_cast<size_t>(r) * columns_ + c;
            for (int32_t k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) {
                const int32_t index = cellItems_[static_cast<size_t>(k)];
                // Skips removed entries (−1) and loose items, whose cell entries are stale; loose
                // items are tested by bounds below.
                if (index >= 0 && !(anyLoose && looseSlot_[static_cast<size_t>(index)] >= 0))
                    Mark(index, out);
            }
        }
    }
    for (const int32_t index : spanning_)
        if (!(anyLoose && looseSlot_[static_cast<size_t>(index)] >= 0))
            Mark(index, out);
    for (const Loose& entry : loose_) {
        // Non-finite bounds compare false and so stay candidates.
        if (!(entry.minX > max.x || entry.minY > max.y || entry.maxX < min.x || entry.maxY < min.y))
            Mark(entry.index, out);
    }
    SortMarked(out);
    return true;
}
