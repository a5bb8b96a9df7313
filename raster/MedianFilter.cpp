#include "raster/MedianFilter.h"

#include "raster/ProgressSteps.h"
#include "raster/RasterImage.h"
#include "drawing/LanguageTable.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

int Luminance(uint8_t blue, uint8_t green, uint8_t red)
{
    return (11 * blue + 59 * green + 30 * red) / 100;
}

// The median's window offsets run from -low to high - 1 in each direction.
constexpr int kLargestWindowArea = 25;

struct Window {
    explicit Window(int n) : size(n), low(n / 2), high(n - n / 2), rank(n * n / 2) {}
    int size;
    int low;
    int high;
    int rank; // position of the median among the n * n sorted values
};

int32_t Clamp(int32_t v, int32_t last)
{
    return v < 0 ? 0 : (v > last ? last : v);
}

// A copy of an 8-bit row with `low` edge pixels repeated on the left and `high` on the right.
void PadRow(const uint8_t* row, int32_t width, int low, int high, uint8_t* padded)
{
    std::fill(padded, padded + low, row[0]);
    std::copy(row, row + width, padded + low);
    std::fill(padded + low + width, padded + low + width + high, row[width - 1]);
}

inline void SortPair(uint8_t& a, uint8_t& b)
{
    const uint8_t lo = std::min(a, b);
    b = std::max(a, b);
    a = lo;
}

inline uint8_t MedianOf3(uint8_t a, uint8_t b, uint8_t c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// 3 x 3: sort every column of three, then the median of nine is the median of the largest low,
// the median middle and the smallest high of three neighbouring columns.
void Median3x3Row(const uint8_t* above, const uint8_t* row, const uint8_t* below, int32_t width,
                  std::vector<uint8_t>& low, std::vector<uint8_t>& mid, std::vector<uint8_t>& high, uint8_t* out)
{
    const int32_t columns = width + 2;
    for (int32_t x = 0; x < columns; ++x) {
        uint8_t a = above[x], b = row[x], c = below[x];
        SortPair(a, b);
        SortPair(b, c);
        SortPair(a, b);
        low[x] = a;
        mid[x] = b;
        high[x] = c;
    }
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t largestLow = std::max(std::max(low[x], low[x + 1]), low[x + 2]);
        const uint8_t middle = MedianOf3(mid[x], mid[x + 1], mid[x + 2]);
        const uint8_t smallestHigh = std::min(std::min(high[x], high[x + 1]), high[x + 2]);
        out[x] = MedianOf3(largestLow, middle, smallestHigh);
    }
}

// Any window: a running histogram of the window slides along the row; the median moves from
// its last place by the few values that entered or left.
void MedianRowByHistogram(const uint8_t* const* paddedRows, int32_t width, const Window& window, uint8_t* out)
{
    const int size = window.size;
    const int32_t rank = window.rank;
    int32_t counts[256] = {};
    for (int r = 0; r < size; ++r)
        for (int dx = 0; dx < size; ++dx)
            ++counts[paddedRows[r][dx]];
    int median = 0;
    int32_t below = 0;
    while (below + counts[median] <= rank)
        below += counts[median++];
    out[0] = static_cast<uint8_t>(median);

    for (int32_t x = 1; x < width; ++x) {
        for (int r = 0; r < size; ++r) {
            const uint8_t leaving = paddedRows[r][x - 1];
            const uint8_t entering = paddedRows[r][x - 1 + size];
            --counts[leaving];
            ++counts[entering];
            below += int32_t(entering < median) - int32_t(leaving < median);
        }
        while (below > rank)
            below -= counts[--median];
        while (below + counts[median] <= rank)
            below += counts[median++];
        out[x] = static_cast<uint8_t>(median);
    }
}

// The median of the window at one column, by sorting its values (the row ends that do not fill a
// block of sixteen).
uint8_t MedianAt(const uint8_t* const* paddedRows, int32_t x, const Window& window)
{
    uint8_t values[kLargestWindowArea];
    int n = 0;
    for (int r = 0; r < window.size; ++r)
        for (int dx = 0; dx < window.size; ++dx)
            values[n++] = paddedRows[r][x + dx];
    std::nth_element(values, values + window.rank, values + n);
    return values[window.rank];
}

// 5 x 5: the median is found bit by bit from the top, for sixteen columns at once: a bit stays set
// when fewer than the median's rank of the 25 values lie below the value built so far.
void Median5x5Row(const uint8_t* const* paddedRows, int32_t width, const Window& window, uint8_t* out)
{
    int32_t x = 0;
#if defined(__SSE2__)
    const __m128i enough = _mm_set1_epi8(static_cast<char>(25 - window.rank - 1));
    for (; x + 16 <= width; x += 16) {
        __m128i median = _mm_setzero_si128();
        for (int bit = 7; bit >= 0; --bit) {
            const __m128i mask = _mm_set1_epi8(static_cast<char>(1 << bit));
            const __m128i candidate = _mm_or_si128(median, mask);
            __m128i notBelow = _mm_setzero_si128();
            for (int r = 0; r < 5; ++r) {
                for (int dx = 0; dx < 5; ++dx) {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(paddedRows[r] + x + dx));
                    // v >= candidate exactly when the saturated candidate - v is 0; -1 per such value
                    notBelow = _mm_sub_epi8(notBelow, _mm_cmpeq_epi8(_mm_subs_epu8(candidate, v), _mm_setzero_si128()));
                }
            }
            // At most `rank` values below the candidate: at least 25 - rank not below it.
            median = _mm_or_si128(median, _mm_and_si128(_mm_cmpgt_epi8(notBelow, enough), mask));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), median);
    }
#endif
    for (; x < width; ++x)
        out[x] = MedianAt(paddedRows, x, window);
}

bool GreyMedian(RasterImage* image, const RasterImage& grey, ProgressSink* sink, const Window& window)
{
    RasterImage result;
    if (!result.CopyFrom(&grey))
        return false;
    ProgressSteps progress(sink);
    progress.Begin(GetLangString("MFilterInit", "Init Median filter...", false));
    const int32_t width = grey.Width();
    const int32_t height = grey.Height();
    const size_t paddedWidth = static_cast<size_t>(width) + window.size;
    // Padded copies of every window row, kept in a ring so that each row is padded once.
    std::vector<std::vector<uint8_t>> ring(static_cast<size_t>(window.size), std::vector<uint8_t>(paddedWidth));
    std::vector<int32_t> ringRow(static_cast<size_t>(window.size), std::numeric_limits<int32_t>::min());
    std::vector<const uint8_t*> rows(static_cast<size_t>(window.size));
    std::vector<uint8_t> low(paddedWidth), mid(paddedWidth), high(paddedWidth);
    progress.StepTo(GetLangString("MFilterMsg", "Median Filter", false), 0);

    for (int32_t y = 0; y < height; ++y) {
        for (int dy = -window.low; dy < window.high; ++dy) {
            const int32_t source = Clamp(y + dy, height - 1);
            const size_t slot = static_cast<size_t>((y + dy + window.size * 2) % window.size);
            if (ringRow[slot] != y + dy) {
                PadRow(grey.Row(source), width, window.low, window.high, ring[slot].data());
                ringRow[slot] = y + dy;
            }
            rows[static_cast<size_t>(dy + window.low)] = ring[slot].data();
        }
        if (window.size == 3)
            Median3x3Row(rows[0], rows[1], rows[2], width, low, mid, high, result.Row(y));
        else
            window.size == 5 ? Median5x5Row(rows.data(), width, window, result.Row(y))
                             : MedianRowByHistogram(rows.data(), width, window, result.Row(y));
        progress.SetPos(ProgressSteps::Percent(y, height));
        if (progress.Cancelled()) {
            progress.End();
            return false;
        }
    }
    progress.End();
    result.InvalidateHistogram();
    return result.MoveTo(image);
}

bool ColourMedian(RasterImage* image, ProgressSink* sink, const Window& window)
{
    ProgressSteps progress(sink);
    progress.Begin(GetLangString("MFilterInit", "Init Median filter...", false));
    RasterImage result;
    if (!result.CopyFrom(image)) {
        progress.End();
        return false;
    }
    const int32_t width = image->Width();
    const int32_t height = image->Height();
    std::vector<std::pair<int, uint32_t>> entries(static_cast<size_t>(window.size * window.size));
    progress.StepTo(GetLangString("MFilterMsg", "Median Filter", false), 0);

    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            size_t n = 0;
            for (int dx = -window.low; dx < window.high; ++dx) {
                for (int dy = -window.low; dy < window.high; ++dy) {
                    uint8_t bgr[3];
                    image->GetPixelBGR(Clamp(x + dx, width - 1), Clamp(y + dy, height - 1), bgr);
                    entries[n++] = {Luminance(bgr[0], bgr[1], bgr[2]), uint32_t(bgr[0] | bgr[1] << 8 | bgr[2] << 16)};
                }
            }
            auto median = entries.begin() + window.rank;
            std::nth_element(entries.begin(), median, entries.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            const uint8_t bgr[3] = {uint8_t(median->second), uint8_t(median->second >> 8), uint8_t(median->second >> 16)};
            result.TrySetPixelBGR(x, y, bgr);
        }
        progress.SetPos(ProgressSteps::Percent(y, height));
        if (progress.Cancelled()) {
            progress.End();
            return false;
        }
    }
    progress.End();
    return result.MoveTo(image);
}

} // namespace

bool ApplyMedianFilter(RasterImage* image, ProgressSink* sink, int n)
{
    if (!image || image->IsEmpty() || image->BitsPerPixel() == 1 || n < 1)
        return false;
    const Window window(n);
    if (!image->Palette())
        return ColourMedian(image, sink, window);
    if (image->HasGrayRampPalette())
        return GreyMedian(image, *image, sink, window);
    // A colour palette image is filtered as grey; the image changes only when the filter completes.
    RasterImage grey;
    if (!grey.CopyFrom(image) || !grey.ConvertToGray())
        return false;
    return GreyMedian(image, grey, sink, window);
}

int CompareLuminance(const uint8_t* a, const uint8_t* b)
{
    const int la = Luminance(a[0], a[1], a[2]);
    const int lb = Luminance(b[0], b[1], b[2]);
    return la < lb ? -1 : (la > lb ? 1 : 0);
}

int CompareBytes(uint8_t a, uint8_t b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}
