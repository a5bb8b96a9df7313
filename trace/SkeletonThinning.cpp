#include "trace/SkeletonThinning.h"

#include "platform/Messages.h"
#include "raster/RasterImage.h"
#include "shell/ProgressSink.h"
#include "trace/PackedBitmap.h"
#include "trace/TraceText.h"

#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {

// Neighbour codes whose pixel the second step removes: the 8-simple pixels with at least two ink
// neighbours, except 96 (down-left and down), which stays.
constexpr uint8_t kDeletableCodes[] = {
    3,   6,   7,   9,   10,  11,  14,  15,  18,  19,  20,  22,  23,  26,  27,  30,  31,  40,  41,  42,  43,  46,
    47,  58,  59,  62,  63,  72,  73,  74,  75,  78,  79,  80,  82,  83,  84,  86,  87,  88,  89,  92,  93,  104,
    105, 106, 107, 110, 111, 112, 114, 115, 116, 118, 119, 120, 121, 124, 125, 144, 146, 147, 148, 150, 151, 154,
    155, 158, 159, 186, 187, 190, 191, 192, 200, 201, 202, 203, 206, 207, 208, 210, 211, 212, 214, 215, 216, 217,
    220, 221, 224, 232, 233, 234, 235, 238, 239, 240, 242, 243, 244, 246, 247, 248, 249, 252, 253,
};
static_assert(sizeof(kDeletableCodes) == 107);

constexpr std::array<bool, 256> MakeDeletableTable()
{
    std::array<bool, 256> table{};
    for (uint8_t code : kDeletableCodes)
        table[code] = true;
    return table;
}

constexpr std::array<bool, 256> kDeletable = MakeDeletableTable();

// ---- First step: bit-parallel Zhang-Suen on whole 64-bit words ----

// Bits set where exactly one of the eight inputs is set, and where at least two are set.
struct AtLeastCounter {
    uint64_t one = 0;
    uint64_t two = 0;
    void Add(uint64_t bits)
    {
        two |= one & bits;
        one |= bits;
    }
};

// The pixels of the word that the sub-iteration removes, decided on the rows below (storage row
// s - 1), at (s) and above (s + 1).
inline uint64_t RemovableBits(const uint64_t* below, const uint64_t* at, const uint64_t* above, int32_t k,
                              bool firstSubIteration)
{
    const uint64_t c = at[k];
    const auto right = [k](const uint64_t* row) { return (row[k] << 1) | (row[k + 1] >> 63); };
    const auto left = [k](const uint64_t* row) { return (row[k] >> 1) | (row[k - 1] << 63); };
    const uint64_t n[8] = {below[k], right(below), right(at), right(above),
                           above[k], left(above),  left(at),  left(below)};

    AtLeastCounter ink;  // 2 <= B
    AtLeastCounter gaps; // B <= 6: at least two white neighbours
    AtLeastCounter rises; // A == 1: exactly one white-to-ink step round the circuit
    for (int i = 0; i < 8; ++i) {
        ink.Add(n[i]);
        gaps.Add(~n[i]);
        rises.Add(~n[i] & n[(i + 1) & 7]);
    }
    const uint64_t exactlyOneRise = rises.one & ~rises.two;
    const uint64_t direction = firstSubIteration ? ~(n[0] & n[2] & n[4]) & ~(n[2] & n[4] & n[6])
                                                 : ~(n[0] & n[2] & n[6]) & ~(n[0] & n[4] & n[6]);
    return c & ink.two & gaps.two & exactlyOneRise & direction;
}

// The storage rows a sub-iteration examines, from the rows flagged dirty when it starts: a row is
// examined when it or a row next to it is dirty, except that the scan jumps straight to a dirty
// row more than two rows ahead, so the clean row just before that one is skipped.
void SelectRows(const uint8_t* rowFlags, int32_t height, std::vector<int32_t>& rows)
{
    rows.clear();
    int32_t nextDirty = -1; // first dirty row at or after the scan position, or height
    for (int32_t r = 0; r < height; ++r) {
        if (nextDirty < r) {
            nextDirty = r;
            while (nextDirty < height && !rowFlags[nextDirty])
                ++nextDirty;
        }
        if (nextDirty < height && nextDirty > r + 2) {
            r = nextDirty;
            rows.push_back(r);
            continue;
        }
        const bool near = rowFlags[r > 0 ? r - 1 : 0] || rowFlags[r] || (r + 1 < height && rowFlags[r + 1]);
        if (near)
            rows.push_back(r);
    }
}

struct FirstStepStorage {
    PackedBitmap bitmap;
    std::vector<int32_t> rows;
    std::unique_ptr<uint64_t[]> marks; // two mark rows
};

// One sub-iteration; every decision is taken on the image as it stood when the sub-iteration
// started: the removals of a row are applied only once the row after it has been decided.
int64_t ThinSubIteration(FirstStepStorage& s, uint8_t* rowFlags, uint8_t* nextRowFlags, bool firstSubIteration)
{
    PackedBitmap& bm = s.bitmap;
    const int32_t words = bm.WordsPerRow();
    SelectRows(rowFlags, bm.Height(), s.rows);

    uint64_t* pending = s.marks.get();
    uint64_t* current = pending + words;
    int32_t pendingRow = -1;
    bool pendingAny = false;
    int64_t removed = 0;

    const auto applyPending = [&] {
        if (pendingRow < 0 || !pendingAny)
            return;
        uint64_t* row = bm.Row(pendingRow);
        for (int32_t k = 0; k < words; ++k)
            row[k] &= ~pending[k];
        rowFlags[pendingRow] = 1;
        nextRowFlags[pendingRow] = 1;
    };

    for (int32_t r : s.rows) {
        const uint64_t* at = bm.Row(r);
        const uint64_t* below = bm.Row(r - 1);
        const uint64_t* above = bm.Row(r + 1);
        bool any = false;
        for (int32_t k = 0; k < words; ++k) {
            uint64_t bits = 0;
            if (at[k]) {
                bits = RemovableBits(below, at, above, k, firstSubIteration);
                removed += std::popcount(bits);
                any = any || bits;
            }
            current[k] = bits;
        }
        applyPending();
        std::swap(pending, current);
        pendingRow = r;
        pendingAny = any;
    }
    applyPending();
    return removed;
}

void PostResult(ProgressSink* progress, uintptr_t code)
{
    if (progress)
        progress->PostMsg(WM_CAD_PROCESS_RESULT, code, 0);
}

// ---- Second step ----

// Bits of columns x - 1, x, x + 1 of a row as (left << 2) | (centre << 1) | right.
inline unsigned Triple(const uint64_t* row, int32_t x)
{
    const int32_t bit = x & 63;
    const int32_t k = x >> 6;
    if (bit >= 1 && bit <= 62)
        return static_cast<unsigned>(row[k] >> (62 - bit)) & 7u;
    return (PackedBitmap::Pixel(row, x - 1) << 2) | (PackedBitmap::Pixel(row, x) << 1)
           | static_cast<unsigned>(PackedBitmap::Pixel(row, x + 1));
}

// (left, centre, right) as the neighbour bits 1, 2, 4 of the row above (or 32, 64, 128 below).
constexpr uint8_t kTripleToCode[8] = {0, 4, 2, 6, 1, 5, 3, 7};

inline uint8_t SkeletonCode(const uint64_t* up, const uint64_t* at, const uint64_t* down, int32_t x)
{
    const unsigned middle = Triple(at, x);
    return static_cast<uint8_t>(kTripleToCode[Triple(up, x)] | ((middle >> 2) << 3) | ((middle & 1) << 4)
                                | (kTripleToCode[Triple(down, x)] << 5));
}

// One pass in raster order; a removal counts at once for the pixels that follow.
int64_t ThinSecondPass(PackedBitmap& bm)
{
    const int32_t width = bm.Width();
    const int32_t words = bm.WordsPerRow();
    int64_t removed = 0;
    for (int32_t j = 1; j < bm.Height() - 1; ++j) {
        const uint64_t* up = bm.Row(j - 1);
        uint64_t* at = bm.Row(j);
        const uint64_t* down = bm.Row(j + 1);
        for (int32_t k = 0; k < words; ++k) {
            uint64_t candidates = at[k];
            if (!candidates)
                continue;
            if (k == 0)
                candidates &= ~PackedBitmap::Bit(0); // column 0 stays
            if (k == (width - 1) >> 6)
                candidates &= ~(~uint64_t{0} >> ((width - 1) & 63)); // the last column (and beyond) stays
            while (candidates) {
                const int32_t bit = std::countl_zero(candidates);
                candidates &= ~(uint64_t{1} << (63 - bit));
                const int32_t x = 64 * k + bit;
                if (kDeletable[SkeletonCode(up, at, down, x)]) {
                    at[k] &= ~PackedBitmap::Bit(x);
                    ++removed;
                }
            }
        }
    }
    return removed;
}

int32_t ProgressPosition(int64_t count)
{
    return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

} // namespace

bool ThinFirstStep(RasterImage* raster, ProgressSink* progress)
{
    if (!raster || raster->IsEmpty())
        return false;
    const int32_t height = raster->Height();
    std::unique_ptr<uint8_t[]> flags(new (std::nothrow) uint8_t[2 * static_cast<size_t>(height) + 1]);
    if (!flags)
        return false;
    uint8_t* rowFlags = flags.get();
    uint8_t* nextRowFlags = rowFlags + height;
    std::memset(rowFlags, 1, height);
    std::memset(nextRowFlags, 0, height);

    const std::string text = TraceText("ProcessThinFirstStep", "Thin first step");
    if (progress)
        progress->BeginStep(text.c_str(), 100);

    FirstStepStorage storage;
    if (storage.bitmap.Load(*raster, PackedBitmap::RowOrder::BottomUp))
        storage.marks.reset(new (std::nothrow) uint64_t[2 * static_cast<size_t>(storage.bitmap.WordsPerRow()) + 2]);
    if (!storage.marks) {
        // Stopping half way would hand a skeleton that is not one to the following: report it.
        PostResult(progress, PROCESS_RESULT_NO_MEMORY);
        return false;
    }
    storage.rows.reserve(height);

    for (;;) {
        const int64_t removed = ThinSubIteration(storage, rowFlags, nextRowFlags, true)
                                + ThinSubIteration(storage, rowFlags, nextRowFlags, false);
        if (removed < 1)
            break;
        std::swap(rowFlags, nextRowFlags);
        std::memset(nextRowFlags, 0, height);
        if (progress) {
            if (progress->IsCancelled()) {
                storage.bitmap.Store(*raster);
                PostResult(progress, PROCESS_RESULT_CANCELLED);
                return false;
            }
            progress->StepTo(nullptr, ProgressPosition(removed));
        }
    }
    storage.bitmap.Store(*raster);
    if (progress)
        progress->EndStep(text.c_str());
    return true;
}

bool ThinSecondStep(RasterImage* raster, ProgressSink* progress)
{
    if (!raster || raster->IsEmpty())
        return false;
    const std::string text = TraceText("ProcessThinSecondStep", "Thin second step");
    if (progress)
        progress->BeginStep(text.c_str(), 100);
    PackedBitmap bitmap;
    if (!bitmap.Load(*raster, PackedBitmap::RowOrder::TopDown))
        return false;
    int64_t removed;
    do {
        removed = ThinSecondPass(bitmap);
        if (progress) {
            if (progress->IsCancelled()) {
                bitmap.Store(*raster);
                PostResult(progress, PROCESS_RESULT_CANCELLED);
                return false;
            }
            progress->StepTo(nullptr, ProgressPosition(removed));
        }
    } while (removed > 0);
    bitmap.Store(*raster);
    if (progress)
        progress->EndStep(text.c_str());
    raster->SetThinned(true);
    return true;
}

bool ZhangSuenCondition1(const uint8_t n[8])
{
    return (n[0] & n[2] & n[4]) == 0 && (n[2] & n[4] & n[6]) == 0;
}

bool ZhangSuenCondition2(const uint8_t n[8])
{
    return (n[0] & n[2] & n[6]) == 0 && (n[0] & n[4] & n[6]) == 0;
}

bool ZhangSuenRemovable(const uint8_t n[8], int subIteration)
{
    int inkCount = 0;
    for (int i = 0; i < 8; ++i)
        inkCount += n[i];
    if (inkCount < 2 || inkCount > 6)
        return false;
    int rises = 0;
    for (int i = 0; i < 8; ++i) {
        if (n[i] == 0 && n[(i + 1) & 7] == 1 && ++rises == 2)
            return false;
    }
    if (rises != 1)
        return false;
    return subIteration == 1 ? ZhangSuenCondition1(n) : ZhangSuenCondition2(n);
}

int32_t UnpackRowWithRuns(uint8_t* out, int32_t width, const uint8_t* packedRow, int32_t* runStarts)
{
    std::memset(out, 0, static_cast<size_t>(width));
    int32_t runs = 0;
    bool previousInk = false;
    for (int32_t x0 = 0; x0 < width; x0 += 32) {
        const uint8_t* bytes = packedRow + x0 / 8;
        if ((bytes[0] | bytes[1] | bytes[2] | bytes[3]) == 0) {
            previousInk = false;
            continue;
        }
        const int32_t end = x0 + 32 < width ? x0 + 32 : width;
        for (int32_t x = x0; x < end; ++x) {
            const bool ink = (bytes[(x - x0) >> 3] >> (7 - (x & 7))) & 1;
            if (ink) {
                out[x] = 1;
                if (!previousInk)
                    runStarts[runs++] = x;
            }
            previousInk = ink;
        }
    }
    return runs;
}

bool IsDeletableSkeletonCode(uint8_t code)
{
    return kDeletable[code];
}
