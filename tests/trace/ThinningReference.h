// Plain transcriptions of the two thinning steps, one pixel at a time, to check the packed,
// bit-parallel implementation against: the first step with its unpacked rows, run lists, marks
// deferred by two rows and dirty-row jumps; the second step as a sequential scan of the raster.
#pragma once

#include "raster/RasterImage.h"
#include "trace/PixelNeighbourhood.h"
#include "trace/SkeletonThinning.h"

#include <cstring>
#include <vector>

namespace reference {

struct MarkRow {
    std::vector<uint8_t> marks;
    int32_t row = -1; // -1: belongs to no row
};

class SubIteration {
public:
    SubIteration(RasterImage& raster, uint8_t* rowFlags, uint8_t* nextRowFlags, int condition)
        : raster_(raster), rowFlags_(rowFlags), nextRowFlags_(nextRowFlags), condition_(condition),
          width_(raster.Width()), height_(raster.Height()), stride_(((width_ + 31) / 32) * 4)
    {
        for (auto* row : {&previous_, &current_, &next_})
            row->assign(width_ + 32, 0);
        currentRuns_.assign(width_ + 1, 0);
        nextRuns_.assign(width_ + 1, 0);
        pending_.marks.assign(width_, 0);
        currentMarks_.marks.assign(width_, 0);
    }

    int Run()
    {
        nextRunCount_ = UnpackRowWithRuns(next_.data(), width_, StorageRow(0), nextRuns_.data());
        int removed = 0;
        for (int32_t r = 0; r < height_; ++r) {
            // Marks are held two rows back: those of row r - 2 reach the raster only now, after
            // every unpacked copy of that row has been read. Each row is unpacked before its own
            // marks exist, so every row is examined against the raster as it stood when the
            // sub-iteration began.
            if (pending_.row >= 0 && pending_.row < r - 1)
                Apply(pending_);
            // Find the first flagged row at or after r; rows in between have no flag of their own.
            int32_t d = r;
            while (d < height_ && !rowFlags_[d])
                ++d;
            // Jump only when at least three unflagged rows lie ahead. The scan lands on d itself,
            // so row d - 1 is not examined even though its neighbour d is flagged. Rows r - 1 .. r
            // + 1 are unpacked fresh from the raster, since the rotating buffers no longer hold
            // them.
            if (d < height_ && d > r + 2) {
                r = d;
                RotateMarks(r);
                Unpack(r - 1, previous_, nullptr);
                currentRunCount_ = Unpack(r, current_, &currentRuns_);
                nextRunCount_ = Unpack(r + 1, next_, &nextRuns_);
                removed += Examine(r);
                continue;
            }
            // The normal step shifts the three-row window up by one and unpacks only the new top
            // row, keeping its run list for the next examination.
            RotateMarks(r);
            std::swap(previous_, current_);
            std::swap(current_, next_);
            std::swap(currentRuns_, nextRuns_);
            currentRunCount_ = nextRunCount_;
            nextRunCount_ = Unpack(r + 1, next_, &nextRuns_);
            // A row is examined when it or either neighbour is flagged. At r = 0 the missing row
            // below is stood in for by row 0's own flag.
            const bool dirty = rowFlags_[r > 0 ? r - 1 : 0] || rowFlags_[r] || (r + 1 < height_ && rowFlags_[r + 1]);
            if (dirty)
                removed += Examine(r);
        }
        // Flush both mark rows left at the end: the row before last and the last examined row.
        Apply(pending_);
        Apply(currentMarks_);
        return removed;
    }

private:
    // Rows are packed one bit per pixel in whole 32-bit words. For a width of 75 that is three
    // words, so the stride is 12 bytes.
    uint8_t* StorageRow(int32_t s) { return raster_.Bits() + static_cast<size_t>(s) * stride_; }

    // Rows outside the raster read as all white, so pixels on the top and bottom rows see blank
    // neighbours.
    int32_t Unpack(int32_t s, std::vector<uint8_t>& out, std::vector<int32_t>* runs)
    {
        if (s < 0 || s >= height_) {
            std::fill(out.begin(), out.end(), 0);
            return 0;
        }
        std::vector<int32_t> scratch(width_ + 1);
        return UnpackRowWithRuns(out.data(), width_, StorageRow(s), runs ? runs->data() : scratch.data());
    }

    // The current marks become the pending ones (keeping their row); fresh marks for row r.
    void RotateMarks(int32_t r)
    {
        // Holds as long as marks are applied before the next rotation. The check at the start of
        // Run applies row r - 2, which is the pending row here.
        EXPECT_TRUE(pending_.row < 0) << "pending marks overwritten before they were applied";
        std::swap(pending_, currentMarks_);
        std::fill(currentMarks_.marks.begin(), currentMarks_.marks.end(), 0);
        currentMarks_.row = r;
    }

    // Clears each marked bit, most significant bit first within a byte. It flags the row both for
    // the rest of this pass and for the next pass.
    void Apply(MarkRow& marks)
    {
        // A row of -1 means nothing is pending, and it is reset without touching the raster.
        if (marks.row < 0 || marks.row >= height_) {
            marks.row = -1;
            return;
        }
        uint8_t* row = StorageRow(marks.row);
        for (int32_t x = 0; x < width_; ++x) {
            if (marks.marks[x]) {
                row[x >> 3] = static_cast<uint8_t>(row[x >> 3] & ~(0x80 >> (x & 7)));
                rowFlags_[marks.row] = 1;
                nextRowFlags_[marks.row] = 1;
            }
        }
        marks.row = -1;
    }

    int Examine(int32_t r)
    {
        // Columns outside the row read as white.
        const auto at = [&](const std::vector<uint8_t>& row, int32_t x) -> uint8_t {
            return (x < 0 || x >= width_) ? 0 : row[x];
        };
        int removed = 0;
        for (int32_t i = 0; i < currentRunCount_; ++i) {
            // Each run start is walked rightwards until its ink ends, so only ink pixels are
            // tested.
            for (int32_t x = currentRuns_[i]; x < width_ && current_[x] == 1; ++x) {
                // N1 .. N8 in the order ZhangSuenRemovable takes: previous_ is the storage row
                // below, next_ the one above.
                const uint8_t n[8] = {at(previous_, x),     at(previous_, x + 1), at(current_, x + 1),
                                      at(next_, x + 1),     at(next_, x),         at(next_, x - 1),
                                      at(current_, x - 1),  at(previous_, x - 1)};
                if (ZhangSuenRemovable(n, condition_)) {
                    currentMarks_.marks[x] = 1;
                    ++removed;
                }
            }
        }
        return removed;
    }

    RasterImage& raster_;
    uint8_t* rowFlags_;
    uint8_t* nextRowFlags_;
    int condition_;
    int32_t width_, height_, stride_;
    std::vector<uint8_t> previous_, current_, next_;
    std::vector<int32_t> currentRuns_, nextRuns_;
    int32_t currentRunCount_ = 0, nextRunCount_ = 0;
    MarkRow pending_, currentMarks_;
};

// Returns the number of passes that removed pixels.
inline int ThinFirstStep(RasterImage& raster)
{
    const int32_t height = raster.Height();
    // Every row starts dirty. A pass's removals flag rows in nextRowFlags, which become the dirty
    // rows of the following pass.
    std::vector<uint8_t> rowFlags(height, 1), nextRowFlags(height, 0);
    int passes = 0;
    for (;;) {
        // Both sub-iterations share rowFlags, so rows changed by the first are examined by the
        // second.
        const int removed = SubIteration(raster, rowFlags.data(), nextRowFlags.data(), 1).Run()
                            + SubIteration(raster, rowFlags.data(), nextRowFlags.data(), 2).Run();
        // The pass that removes nothing is not counted. A 2 x 2 block goes in the first pass,
        // giving 1.
        if (removed < 1)
            return passes;
        ++passes;
        std::swap(rowFlags, nextRowFlags);
        std::fill(nextRowFlags.begin(), nextRowFlags.end(), 0);
    }
}

// Zhang-Suen over every pixel in every pass, without the dirty rows.
inline void ThinEveryRow(RasterImage& raster)
{
    const int32_t width = raster.Width(), height = raster.Height();
    // Storage row s is picture row height - 1 - s: N1 (storage row s - 1) is the row below.
    const auto ink = [&](int32_t x, int32_t s) { return IsInkPixel(raster, x, height - 1 - s) ? 1 : 0; };
    for (bool changed = true; changed;) {
        changed = false;
        for (int condition : {1, 2}) {
            // Removals are collected over the whole raster and applied afterwards, so every
            // decision in a sub-iteration sees the same raster.
            std::vector<std::pair<int32_t, int32_t>> removals;
            for (int32_t s = 0; s < height; ++s)
                for (int32_t x = 0; x < width; ++x) {
                    if (!ink(x, s))
                        continue;
                    const uint8_t n[8] = {uint8_t(ink(x, s - 1)),     uint8_t(ink(x + 1, s - 1)), uint8_t(ink(x + 1, s)),
                                          uint8_t(ink(x + 1, s + 1)), uint8_t(ink(x, s + 1)),     uint8_t(ink(x - 1, s + 1)),
                                          uint8_t(ink(x - 1, s)),     uint8_t(ink(x - 1, s - 1))};
                    if (ZhangSuenRemovable(n, condition))
                        removals.emplace_back(x, height - 1 - s);
                }
            for (auto [x, y] : removals)
                SetInkPixel(raster, x, y, false);
            changed = changed || !removals.empty();
        }
    }
}

inline void ThinSecondStep(RasterImage& raster)
{
    // Unlike the first step, each removal is visible at once to pixels the scan reaches later. The
    // scan repeats until a full sweep removes nothing.
    for (bool removed = true; removed;) {
        removed = false;
        // Border rows and columns are never removed.
        for (int32_t y = 1; y < raster.Height() - 1; ++y)
            for (int32_t x = 1; x < raster.Width() - 1; ++x)
                if (IsInkPixel(raster, x, y) && IsDeletableSkeletonCode(InkNeighbourCode(raster, x, y))) {
                    SetInkPixel(raster, x, y, false);
                    removed = true;
                }
    }
}

} // namespace reference
