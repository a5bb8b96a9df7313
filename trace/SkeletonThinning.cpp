#include "trace/SkeletonThinning.h"

#include "platform/Messages.h"
#include "raster/RasterImage.h"
#include "raster/RowBands.h"
#include "shell/ProgressSink.h"
#include "trace/PackedBitmap.h"
#include "trace/PixelNeighbourhood.h"
#include "trace/TraceText.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {

// Fewer rows than this to a band cost more in threads than they save.
constexpr int32_t kLeastRowsForDiagonals = 256;
// Lines at 45 degrees up to 16 pixels wide: their rows hold up to 24 pixels.
constexpr int32_t kWidestEvenDiagonalRun = 24;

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

// The rows are read one 64-bit word at a time, or four at once as one 256-bit vector where the
// processor has them. The compiler's vector type keeps the code portable; every function that
// takes or gives a vector is inlined into the band loop compiled for such processors, so no call
// passes one (the calling convention for vectors differs between the two, which GCC warns of at
// the end of the file).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
using WordVector = uint64_t __attribute__((vector_size(32)));
constexpr int32_t kVectorWords = 4;

// The word, or the vector of words, of the row that starts at word k.
template <typename Word>
[[gnu::always_inline]] inline Word WordsAt(const uint64_t* row, int32_t k)
{
    Word words;
    std::memcpy(&words, row + k, sizeof(words));
    return words;
}

// The row's words from k on shifted by one pixel: each pixel takes its right (or left) neighbour's
// value, the word beside supplying the bit shifted in.
template <typename Word>
[[gnu::always_inline]] inline Word RightOf(const uint64_t* row, int32_t k)
{
    return (WordsAt<Word>(row, k) << 1) | (WordsAt<Word>(row, k + 1) >> 63);
}
template <typename Word>
[[gnu::always_inline]] inline Word LeftOf(const uint64_t* row, int32_t k)
{
    return (WordsAt<Word>(row, k) >> 1) | (WordsAt<Word>(row, k - 1) << 63);
}

// Bits set where exactly one of the eight inputs is set, and where at least two are set.
template <typename Word>
struct AtLeastCounter {
    Word one{};
    Word two{};
    [[gnu::always_inline]] void Add(Word bits)
    {
        two |= one & bits;
        one |= bits;
    }
};

// The pixels of the words from k on that the sub-iteration removes, decided on the rows below
// (storage row s - 1), at (s) and above (s + 1).
template <bool kFirstSubIteration, typename Word>
[[gnu::always_inline]] inline Word RemovableBits(const uint64_t* below, const uint64_t* at, const uint64_t* above,
                                                 int32_t k)
{
    const Word n[8] = {WordsAt<Word>(below, k), RightOf<Word>(below, k), RightOf<Word>(at, k),
                       RightOf<Word>(above, k), WordsAt<Word>(above, k), LeftOf<Word>(above, k),
                       LeftOf<Word>(at, k),     LeftOf<Word>(below, k)};
    AtLeastCounter<Word> ink;  // 2 <= B
    AtLeastCounter<Word> gaps; // B <= 6: at least two white neighbours
    AtLeastCounter<Word> rises; // A == 1: exactly one white-to-ink step round the circuit
    for (int i = 0; i < 8; ++i) {
        ink.Add(n[i]);
        gaps.Add(~n[i]);
        rises.Add(~n[i] & n[(i + 1) & 7]);
    }
    const Word exactlyOneRise = rises.one & ~rises.two;
    const Word direction = kFirstSubIteration ? ~(n[0] & n[2] & n[4]) & ~(n[2] & n[4] & n[6])
                                             : ~(n[0] & n[2] & n[6]) & ~(n[0] & n[4] & n[6]);
    return WordsAt<Word>(at, k) & ink.two & gaps.two & exactlyOneRise & direction;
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

// The examined rows of one band: the marks of every row are applied once the next examined row
// has been decided, except those of the band's first and last rows, which rows of the neighbouring
// bands read: they wait in `first` and `last` until every band has finished.
struct FirstStepBand {
    uint64_t* pending = nullptr;
    uint64_t* current = nullptr;
    uint64_t* first = nullptr;
    int32_t firstRow = -1;
    int32_t lastRow = -1;
    int64_t removed = 0;
};

// The marks of row r for the sub-iteration; true when there is one. kWide decides four words at
// once, the words after the last whole four one by one.
template <bool kFirstSubIteration, bool kWide>
[[gnu::always_inline]] inline bool DecideRow(const PackedBitmap& bm, int32_t r, uint64_t* marks, int64_t& removed)
{
    const int32_t words = bm.WordsPerRow();
    const uint64_t* at = bm.Row(r);
    const uint64_t* below = bm.Row(r - 1);
    const uint64_t* above = bm.Row(r + 1);
    uint64_t any = 0;
    int32_t k = 0;
    if constexpr (kWide) {
        for (; k + kVectorWords <= words; k += kVectorWords) {
            const WordVector c = WordsAt<WordVector>(at, k);
            WordVector bits{};
            if ((c[0] | c[1] | c[2] | c[3]) != 0) {
                bits = RemovableBits<kFirstSubIteration, WordVector>(below, at, above, k);
                for (int i = 0; i < kVectorWords; ++i) {
                    removed += std::popcount(bits[i]);
                    any |= bits[i];
                }
            }
            std::memcpy(marks + k, &bits, sizeof(bits));
        }
    }
    for (; k < words; ++k) {
        uint64_t bits = 0;
        if (at[k]) {
            bits = RemovableBits<kFirstSubIteration, uint64_t>(below, at, above, k);
            removed += std::popcount(bits);
            any |= bits;
        }
        marks[k] = bits;
    }
    return any != 0;
}

void ApplyMarks(PackedBitmap& bm, int32_t row, const uint64_t* marks, uint8_t* rowFlags, uint8_t* nextRowFlags)
{
    uint64_t* bits = bm.Row(row);
    uint64_t any = 0;
    for (int32_t k = 0; k < bm.WordsPerRow(); ++k) {
        bits[k] &= ~marks[k];
        any |= marks[k];
    }
    if (any) {
        rowFlags[row] = 1;
        nextRowFlags[row] = 1;
    }
}

template <bool kFirstSubIteration, bool kWide = false>
[[gnu::always_inline]] inline void ThinBandRows(PackedBitmap& bm, const int32_t* rows, size_t count, FirstStepBand& band, uint8_t* rowFlags,
                         uint8_t* nextRowFlags)
{
    band.removed = 0;
    band.firstRow = band.lastRow = -1;
    if (count == 0)
        return;
    band.firstRow = rows[0];
    DecideRow<kFirstSubIteration, kWide>(bm, rows[0], band.first, band.removed);
    int32_t pendingRow = -1;
    bool pendingAny = false;
    for (size_t i = 1; i < count; ++i) {
        const bool any = DecideRow<kFirstSubIteration, kWide>(bm, rows[i], band.current, band.removed);
        if (pendingAny)
            ApplyMarks(bm, pendingRow, band.pending, rowFlags, nextRowFlags);
        std::swap(band.pending, band.current);
        pendingRow = rows[i];
        pendingAny = any;
    }
    band.lastRow = pendingRow;
}

// The band loop compiled three times: for any x86-64, for processors with the popcount instruction
// and for those with 256-bit vectors too, chosen at run time, since the portable build turns every
// popcount into a library call and splits every vector in two.
void ThinBandPortable(PackedBitmap& bm, const int32_t* rows, size_t count, FirstStepBand& band, uint8_t* rowFlags,
                      uint8_t* nextRowFlags, bool firstSubIteration)
{
    if (firstSubIteration)
        ThinBandRows<true>(bm, rows, count, band, rowFlags, nextRowFlags);
    else
        ThinBandRows<false>(bm, rows, count, band, rowFlags, nextRowFlags);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("popcnt"))) void ThinBandPopcount(PackedBitmap& bm, const int32_t* rows, size_t count,
                                                         FirstStepBand& band, uint8_t* rowFlags, uint8_t* nextRowFlags,
                                                         bool firstSubIteration)
{
    if (firstSubIteration)
        ThinBandRows<true>(bm, rows, count, band, rowFlags, nextRowFlags);
    else
        ThinBandRows<false>(bm, rows, count, band, rowFlags, nextRowFlags);
}

__attribute__((target("avx2,popcnt"))) void ThinBandVector(PackedBitmap& bm, const int32_t* rows, size_t count,
                                                            FirstStepBand& band, uint8_t* rowFlags,
                                                            uint8_t* nextRowFlags, bool firstSubIteration)
{
    if (firstSubIteration)
        ThinBandRows<true, true>(bm, rows, count, band, rowFlags, nextRowFlags);
    else
        ThinBandRows<false, true>(bm, rows, count, band, rowFlags, nextRowFlags);
}
#endif

using ThinBandFunction = void (*)(PackedBitmap&, const int32_t*, size_t, FirstStepBand&, uint8_t*, uint8_t*, bool);

ThinBandFunction ChooseThinBand(bool cpuPopcount)
{
#if defined(__x86_64__) || defined(__i386__)
    if (cpuPopcount && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"))
        return &ThinBandVector;
    if (cpuPopcount && __builtin_cpu_supports("popcnt"))
        return &ThinBandPopcount;
#endif
    return &ThinBandPortable;
}

struct FirstStepStorage {
    explicit FirstStepStorage(ThinningMemory& memory) : bitmap(memory.bitmap) {}

    PackedBitmap& bitmap;
    std::vector<int32_t> rows;
    std::unique_ptr<uint64_t[]> marks; // three mark rows per band
    std::vector<FirstStepBand> bands;
    ThinningSplit split;
    ThinBandFunction thinBand = nullptr;

    bool Allocate(const ThinningSplit& how)
    {
        split = how;
        thinBand = ChooseThinBand(split.cpuPopcount);
        const int32_t most = RowBands::Count(bitmap.Height(), split.threads, split.minRows);
        const size_t words = static_cast<size_t>(bitmap.WordsPerRow()) + 1;
        marks.reset(new (std::nothrow) uint64_t[3 * words * static_cast<size_t>(most)]);
        if (!marks)
            return false;
        bands.resize(static_cast<size_t>(most));
        for (size_t b = 0; b < bands.size(); ++b) {
            bands[b].pending = marks.get() + 3 * words * b;
            bands[b].current = bands[b].pending + words;
            bands[b].first = bands[b].current + words;
        }
        rows.reserve(static_cast<size_t>(bitmap.Height()));
        return true;
    }
};

// One sub-iteration; every decision is taken on the image as it stood when the sub-iteration
// started. The rows are split into bands decided at the same time; a row's marks change only that
// row, which only its two neighbours read.
int64_t ThinSubIteration(FirstStepStorage& s, uint8_t* rowFlags, uint8_t* nextRowFlags, bool firstSubIteration)
{
    PackedBitmap& bm = s.bitmap;
    SelectRows(rowFlags, bm.Height(), s.rows);
    const int32_t selected = static_cast<int32_t>(s.rows.size());
    const int32_t bandCount = std::min<int32_t>(RowBands::Count(selected, s.split.threads, s.split.minRows),
                                                static_cast<int32_t>(s.bands.size()));
    RowBands::Run(bandCount, [&](int32_t b) {
        const int32_t from = RowBands::Start(b, bandCount, 0, selected);
        const int32_t to = RowBands::Start(b + 1, bandCount, 0, selected);
        s.thinBand(bm, s.rows.data() + from, static_cast<size_t>(to - from), s.bands[static_cast<size_t>(b)], rowFlags,
                   nextRowFlags, firstSubIteration);
    });
    int64_t removed = 0;
    for (int32_t b = 0; b < bandCount; ++b) {
        FirstStepBand& band = s.bands[static_cast<size_t>(b)];
        if (band.firstRow >= 0)
            ApplyMarks(bm, band.firstRow, band.first, rowFlags, nextRowFlags);
        if (band.lastRow >= 0)
            ApplyMarks(bm, band.lastRow, band.pending, rowFlags, nextRowFlags);
        removed += band.removed;
    }
    return removed;
}

void PostResult(ProgressSink* progress, uintptr_t code)
{
    if (progress)
        progress->PostMsg(WM_CAD_PROCESS_RESULT, code, 0);
}

// ---- Lines at 45 degrees whose rows hold an even number of pixels ----

// Whether row y holds a run of exactly `length` ink pixels from x on.
inline bool RunIs(const RasterImage& raster, int32_t x, int32_t y, int32_t length)
{
    if (IsInkPixel(raster, x - 1, y) || IsInkPixel(raster, x + length, y))
        return false;
    for (int32_t at = x; at < x + length; ++at) {
        if (!IsInkPixel(raster, at, y))
            return false;
    }
    return true;
}

// Whether the line ends past its row y, the run of `length` from x on, looking on in the direction
// `onward` (1: down, -1: up): the ink beyond it there (the end's cap) is all found within `length`
// + 2 rows and as far to either side, none of it going on past that box to another stroke.
bool EndsPastRun(const RasterImage& raster, int32_t x, int32_t y, int32_t length, int32_t onward)
{
    const int32_t reach = length + 2;
    const int32_t left = x - reach, right = x + length - 1 + reach;
    const int32_t boxWidth = right - left + 1;
    std::vector<uint8_t> seen(static_cast<size_t>(boxWidth * reach), 0);
    std::vector<std::pair<int32_t, int32_t>> stack;
    const auto visit = [&](int32_t px, int32_t py) {
        const int32_t depth = (py - y) * onward; // 1 .. reach
        if (depth < 1 || !IsInkPixel(raster, px, py))
            return true;
        if (depth >= reach || px <= left || px >= right)
            return false; // the ink goes on past the cap's box
        uint8_t& mark = seen[static_cast<size_t>((depth - 1) * boxWidth + (px - left))];
        if (!mark) {
            mark = 1;
            stack.emplace_back(px, py);
        }
        return true;
    };
    for (int32_t px = x - 1; px <= x + length; ++px) {
        if (!visit(px, y + onward))
            return false;
    }
    while (!stack.empty()) {
        const auto [px, py] = stack.back();
        stack.pop_back();
        for (int32_t dy = -1; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                if ((dx || dy) && !visit(px + dx, py + dy))
                    return false;
            }
        }
    }
    return true;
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

// Thins one row in raster order, reading the row above as the pass left it and the row below as
// it was: a removal counts at once for the pixels that follow.
int64_t ThinSecondRow(const uint64_t* up, uint64_t* at, const uint64_t* down, int32_t width, int32_t words)
{
    int64_t removed = 0;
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
    return removed;
}

int64_t InkCount(const uint64_t* row, int32_t words)
{
    int64_t count = 0;
    for (int32_t k = 0; k < words; ++k)
        count += std::popcount(row[k]);
    return count;
}

struct SecondStepStorage {
    explicit SecondStepStorage(ThinningMemory& memory) : bitmap(memory.bitmap), before(memory.before) {}

    PackedBitmap& bitmap;
    PackedBitmap& before; // the bitmap as the pass found it, when the pass runs in bands
    std::unique_ptr<uint64_t[]> scratch; // one row with its padding
    std::vector<int64_t> removed;
    ThinningSplit split;
    int32_t bands = 1;

    bool Allocate(const ThinningSplit& how)
    {
        split = how;
        bands = RowBands::Count(bitmap.Height() - 2, split.threads, split.minRows);
        if (bands < 2)
            return true;
        const size_t words = static_cast<size_t>(bitmap.WordsPerRow()) + 2;
        scratch.reset(new (std::nothrow) uint64_t[words]());
        removed.resize(static_cast<size_t>(bands));
        return scratch && before.AllocateLike(bitmap);
    }
};

// A band's first row was thinned as if the pass had removed nothing from the row above it. Where
// the band above did remove pixels there, the rows from `row` on are thinned again from their
// state before the pass until one comes out as it did; the rows after it read only it and their
// own old state, so they stand. Returns the change in the number of pixels removed.
int64_t RedoRowsFrom(SecondStepStorage& s, int32_t row)
{
    PackedBitmap& bm = s.bitmap;
    const int32_t words = bm.WordsPerRow();
    uint64_t* redone = s.scratch.get() + 1;
    int64_t change = 0;
    for (int32_t j = row; j < bm.Height() - 1; ++j) {
        std::memcpy(redone, s.before.Row(j), static_cast<size_t>(words) * sizeof(uint64_t));
        ThinSecondRow(bm.Row(j - 1), redone, s.before.Row(j + 1), bm.Width(), words);
        uint64_t* kept = bm.Row(j);
        if (std::memcmp(redone, kept, static_cast<size_t>(words) * sizeof(uint64_t)) == 0)
            break;
        change += InkCount(kept, words) - InkCount(redone, words);
        std::memcpy(kept, redone, static_cast<size_t>(words) * sizeof(uint64_t));
    }
    return change;
}

// One pass in raster order over rows 1 .. height - 2. Large bitmaps are thinned in bands at the
// same time, each band taking the row above it as it was, and the band edges are then put right.
int64_t ThinSecondPass(SecondStepStorage& s)
{
    PackedBitmap& bm = s.bitmap;
    const int32_t width = bm.Width();
    const int32_t words = bm.WordsPerRow();
    const int32_t first = 1;
    const int32_t end = bm.Height() - 1;
    if (s.bands < 2) {
        int64_t removed = 0;
        for (int32_t j = first; j < end; ++j)
            removed += ThinSecondRow(bm.Row(j - 1), bm.Row(j), bm.Row(j + 1), width, words);
        return removed;
    }
    const int32_t bands = s.bands;
    RowBands::Run(bands, [&](int32_t b) {
        s.before.CopyRows(bm, RowBands::Start(b, bands, 0, bm.Height()), RowBands::Start(b + 1, bands, 0, bm.Height()));
    });
    RowBands::Run(bands, [&](int32_t b) {
        const int32_t from = RowBands::Start(b, bands, first, end);
        const int32_t to = RowBands::Start(b + 1, bands, first, end);
        int64_t removed = 0;
        for (int32_t j = from; j < to; ++j) {
            const uint64_t* up = (j == from && b > 0) ? s.before.Row(j - 1) : bm.Row(j - 1);
            const uint64_t* down = (j == to - 1 && b < bands - 1) ? s.before.Row(j + 1) : bm.Row(j + 1);
            removed += ThinSecondRow(up, bm.Row(j), down, width, words);
        }
        s.removed[static_cast<size_t>(b)] = removed;
    });
    int64_t removed = 0;
    for (int32_t b = 0; b < bands; ++b)
        removed += s.removed[static_cast<size_t>(b)];
    for (int32_t b = 1; b < bands; ++b)
        removed += RedoRowsFrom(s, RowBands::Start(b, bands, first, end));
    return removed;
}

int32_t ProgressPosition(int64_t count)
{
    return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

} // namespace

bool ThinFirstStep(RasterImage* raster, ProgressSink* progress)
{
    return ThinFirstStep(raster, progress, ThinningSplit{});
}

bool ThinFirstStep(RasterImage* raster, ProgressSink* progress, const ThinningSplit& split, ThinningMemory* memory)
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

    ThinningMemory own;
    FirstStepStorage storage(memory ? *memory : own);
    if (!storage.bitmap.Load(*raster, PackedBitmap::RowOrder::BottomUp) || !storage.Allocate(split)) {
        // Stopping half way would hand a skeleton that is not one to the following: report it.
        PostResult(progress, PROCESS_RESULT_NO_MEMORY);
        return false;
    }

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
    return ThinSecondStep(raster, progress, ThinningSplit{});
}

bool ThinSecondStep(RasterImage* raster, ProgressSink* progress, const ThinningSplit& split, ThinningMemory* memory)
{
    if (!raster || raster->IsEmpty())
        return false;
    const std::string text = TraceText("ProcessThinSecondStep", "Thin second step");
    if (progress)
        progress->BeginStep(text.c_str(), 100);
    ThinningMemory own;
    SecondStepStorage storage(memory ? *memory : own);
    if (!storage.bitmap.Load(*raster, PackedBitmap::RowOrder::TopDown) || !storage.Allocate(split))
        return false;
    PackedBitmap& bitmap = storage.bitmap;
    int64_t removed;
    do {
        removed = ThinSecondPass(storage);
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

int64_t ThinEvenDiagonals(RasterImage* raster)
{
    if (!raster || raster->BitsPerPixel() != 1 || raster->Height() < 3)
        return 0;
    const int32_t width = raster->Width(), height = raster->Height();
    const int32_t words = (width + 63) / 64;
    // Each band looks at the staircases that start in its rows, on the raster as it stands; the
    // pixels go once every band has decided. Without the memory for them, none goes: the thinning
    // then works as it would have.
    const int32_t bands = RowBands::Count(height, 0, kLeastRowsForDiagonals);
    std::vector<std::vector<std::pair<int32_t, int32_t>>> leaving(static_cast<size_t>(bands));
    std::atomic<bool> noMemory{false};
    RowBands::Run(bands, [&](int32_t band) {
        std::vector<std::pair<int32_t, int32_t>>& goes = leaving[static_cast<size_t>(band)];
        const int32_t last = RowBands::Start(band + 1, bands, 0, height);
        try {
            for (int32_t y = RowBands::Start(band, bands, 0, height); y < last; ++y) {
                const uint8_t* row = raster->Row(y);
                uint64_t before = 0, word = PackedBitmap::RasterWord(row, width, 0);
                for (int32_t k = 0; k < words; ++k) {
                    const uint64_t current = word, after = PackedBitmap::RasterWord(row, width, k + 1);
                    uint64_t starts = current & ~((current >> 1) | (before << 63)); // ink with white on its left
                    before = current;
                    word = after;
                    while (starts) {
                        const int32_t bit = std::countl_zero(starts);
                        starts &= ~(uint64_t{1} << (63 - bit));
                        const int32_t x = 64 * k + bit;
                        // The run's length: the ink from its start on, into the next word if need be.
                        int32_t length = std::countl_one(current << bit);
                        if (bit + length == 64)
                            length += std::countl_one(after);
                        if (length % 2 != 0 || length > kWidestEvenDiagonalRun)
                            continue;
                        // The staircase that starts here, falling to the right (step 1) or the left.
                        for (const int32_t step : {1, -1}) {
                            if (!RunIs(*raster, x + step, y + 1, length) || RunIs(*raster, x - step, y - 1, length))
                                continue;
                            int32_t rows = 2;
                            while (RunIs(*raster, x + rows * step, y + rows, length))
                                ++rows;
                            if (rows < 3
                                || !(EndsPastRun(*raster, x, y, length, -1)
                                     || EndsPastRun(*raster, x + (rows - 1) * step, y + rows - 1, length, 1)))
                                continue;
                            // Each row between the ends gives up a pixel: one pixel wide, the one on the
                            // side the line leaves from, so that it keeps meeting the rows beside it;
                            // wider, the first and the last pixel by turns, so that its middle stays.
                            for (int32_t inner = 1; inner + 1 < rows; ++inner) {
                                const bool first = length == 2 ? step > 0 : inner % 2 == 1;
                                goes.emplace_back(x + inner * step + (first ? 0 : length - 1), y + inner);
                            }
                        }
                    }
                }
            }
        } catch (const std::bad_alloc&) {
            noMemory = true;
        }
    });
    if (noMemory)
        return 0;
    int64_t removed = 0;
    for (const auto& some : leaving) {
        for (const auto& [x, y] : some)
            raster->Row(y)[x >> 3] &= static_cast<uint8_t>(~(0x80u >> (x & 7)));
        removed += static_cast<int64_t>(some.size());
    }
    return removed;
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
