// RasterImage: binarisation to 1 bit (fixed, by rectangle and by the dynamic box method).
#include "raster/RasterImage.h"

#include "raster/ProgressSteps.h"
#include "raster/RasterBitmaps.h"
#include "raster/RasterGreyRows.h"
#include "drawing/LanguageTable.h"
#include "raster/RasterMessage.h"
#include "raster/RowBands.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Binarising splits a picture into bands of at least this many pixels: fewer are done sooner
// than a thread starts.
constexpr int32_t kLeastPixelsPerBand = 1 << 20;

// Makes the target a 1-bit image of the given size unless it already is one.
bool PrepareOneBitTarget(RasterImage* target, int32_t width, int32_t height)
{
    if (target->Width() == width && target->Height() == height && target->BitsPerPixel() == 1 && !target->IsEmpty())
        return true;
    target->Free();
    FIBITMAP* bitmap = NewBackgroundBitmap(width, height);
    if (!bitmap) {
        ShowNoMemoryMessage();
        return false;
    }
    if (!target->Attach(bitmap)) {
        FreeImage_Unload(bitmap);
        return false;
    }
    return true;
}

// Bit-reversed bytes: the byte mask of 16 pixels has pixel 0 in its lowest bit, a 1-bit row wants
// it in the highest.
constexpr std::array<uint8_t, 256> kReversedBits = [] {
    std::array<uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        int reversed = 0;
        for (int bit = 0; bit < 8; ++bit)
            reversed |= ((v >> bit) & 1) << (7 - bit);
        table[static_cast<size_t>(v)] = static_cast<uint8_t>(reversed);
    }
    return table;
}();

// One row of an 8-bit image whose ink is every index up to `lastInk`, as a grey ramp has: sixteen
// pixels are compared at once where the processor allows.
void PackRampRow(const uint8_t* row, int32_t width, uint8_t lastInk, uint8_t* out)
{
    int32_t x = 0;
#if defined(__SSE2__)
    const __m128i limit = _mm_set1_epi8(static_cast<char>(lastInk));
    for (; x + 16 <= width; x += 16) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i ink = _mm_cmpeq_epi8(_mm_min_epu8(pixels, limit), pixels);
        const int mask = _mm_movemask_epi8(ink);
        out[x / 8] = kReversedBits[static_cast<size_t>(mask & 0xFF)];
        out[x / 8 + 1] = kReversedBits[static_cast<size_t>(mask >> 8)];
    }
#endif
    const int32_t rest = width - x;
    PackInkRow(rest, out + x / 8, [&](int32_t k) { return row[x + k] <= lastInk; });
}

} // namespace

bool RasterImage::Threshold(uint32_t threshold, ProgressSink* sink)
{
    return Threshold(threshold, sink, nullptr);
}

bool RasterImage::Threshold(uint32_t threshold, ProgressSink* sink, RasterImage* previous)
{
    if (IsEmpty())
        return false;
    if (bitsPerPixel_ == 1)
        return true;
    const uint8_t limit = static_cast<uint8_t>(threshold & 0xFF);
    // Every byte of the result is written below, so it needs no clearing first.
    RasterImage result;
    if (!result.CreateUninitialised(width_, height_, 1)) {
        ShowNoMemoryMessage();
        return false;
    }
    CopyResolution(result.bitmap_, info_);
    const size_t packedBytes = static_cast<size_t>(width_ + 7) / 8;
    const size_t padding = static_cast<size_t>(result.Pitch()) - packedBytes;
    ProgressSteps progress(sink);
    progress.Begin(GetLangString("RasterConvert1bitMsg", "Convert to 1-bit", false));

    uint8_t greyOfIndex[256] = {};
    RasterGreyTable(*this, greyOfIndex);
    bool inkOfIndex[256] = {};
    for (int i = 0; i < 256; ++i)
        inkOfIndex[i] = greyOfIndex[i] <= limit;
    // The truncated grey of a ramp never falls as the index rises, so its ink is the indices up to
    // the last inked one.
    const bool ramp = HasGrayRampPalette() && inkOfIndex[0];
    int lastInk = 0;
    while (ramp && lastInk < 255 && inkOfIndex[lastInk + 1])
        ++lastInk;

    // Bands of rows at once; the first band runs on this thread, reports the progress and polls
    // the cancel for all of them.
    const int32_t bands = RowBands::Count(height_, 0, std::max<int32_t>(1, kLeastPixelsPerBand / width_));
    const bool greyRows = !ramp && bitsPerPixel_ != 8;
    std::vector<uint8_t> greyOfBands(greyRows ? static_cast<size_t>(bands) * width_ : 0);
    std::atomic<bool> stop{false};
    RowBands::Run(bands, [&](int32_t band) {
        const int32_t first = RowBands::Start(band, bands, 0, height_);
        const int32_t end = RowBands::Start(band + 1, bands, 0, height_);
        uint8_t* grey = greyRows ? greyOfBands.data() + static_cast<size_t>(band) * width_ : nullptr;
        for (int32_t y = first; y < end && !stop.load(std::memory_order_relaxed); ++y) {
            uint8_t* out = result.Row(y);
            const uint8_t* row = rows_[y];
            if (ramp) {
                PackRampRow(row, width_, static_cast<uint8_t>(lastInk), out);
            } else if (bitsPerPixel_ == 8) {
                PackInkRow(width_, out, [&](int32_t x) { return inkOfIndex[row[x]]; });
            } else {
                RasterGreyRow(*this, greyOfIndex, y, 0, width_, grey);
                PackInkRow(width_, out, [&](int32_t x) { return grey[x] <= limit; });
            }
            std::memset(out + packedBytes, 0, padding);
            if (band == 0) {
                progress.SetPos(ProgressSteps::Percent(y - first, end - first));
                if (progress.Cancelled())
                    stop = true;
            }
        }
    });
    if (stop) {
        progress.End();
        return false;
    }

    if (previous && previous != this)
        MoveTo(previous);
    result.MoveTo(this);
    progress.End();
    return true;
}

namespace {

// Thresholds columns x .. right - 1 of rows y .. bottom - 1 into the target.
bool ThresholdArea(const RasterImage& image, RasterImage* target, int32_t x, int32_t y, int32_t right, int32_t bottom,
                   uint32_t threshold)
{
    const int32_t width = right - x;
    const int32_t height = bottom - y;
    if (!PrepareOneBitTarget(target, width, height))
        return false;
    const uint8_t limit = static_cast<uint8_t>(threshold & 0xFF);
    uint8_t greyOfIndex[256] = {};
    RasterGreyTable(image, greyOfIndex);
    std::vector<uint8_t> grey(static_cast<size_t>(width));
    for (int32_t row = y; row < bottom; ++row) {
        RasterGreyRow(image, greyOfIndex, row, x, width, grey.data());
        PackInkRow(width, target->Row(row - y), [&](int32_t column) { return grey[column] <= limit; });
    }
    int32_t resolution = image.GetXPelsPerMeter();
    target->SetResolution(resolution);
    return true;
}

} // namespace

bool RasterImage::ThresholdRect(RasterImage* target, int32_t x, int32_t y, int32_t width, int32_t height,
                                uint32_t threshold) const
{
    if (IsEmpty() || !target || target == this)
        return false;
    // An origin left of or above the picture would read outside it.
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (x >= width_ - 1 || y >= height_ - 1)
        return true;
    // The edges stop one short of the image's last column and row, as the previews expect.
    const int32_t right = x + width < width_ ? x + width : width_ - 1;
    const int32_t bottom = y + height < height_ ? y + height : height_ - 1;
    if (right <= x || bottom <= y)
        return true;
    return ThresholdArea(*this, target, x, y, right, bottom, threshold);
}

bool RasterImage::ThresholdRectScaled(RasterImage* target, int32_t x, int32_t y, int32_t width, int32_t height,
                                      double scale, uint32_t threshold) const
{
    if (IsEmpty() || !target || target == this)
        return false;
    const int32_t wholeScale = static_cast<int32_t>(scale);
    const int32_t originX = std::max(x * wholeScale, 0);
    const int32_t originY = std::max(y * wholeScale, 0);
    if (originX >= width_ - 1 || originY >= height_ - 1)
        return true;
    const double rightEdge = originX + width * scale;
    const double bottomEdge = originY + height * scale;
    const int32_t right = rightEdge < width_ ? static_cast<int32_t>(rightEdge) : width_ - 1;
    const int32_t bottom = bottomEdge < height_ ? static_cast<int32_t>(bottomEdge) : height_ - 1;
    if (right <= originX || bottom <= originY)
        return true;
    return ThresholdArea(*this, target, originX, originY, right, bottom, threshold);
}

bool RasterImage::DynamicThreshold(int32_t boxSize, float contrastRatio, ProgressSink* sink)
{
    if (IsEmpty())
        return false;
    if (bitsPerPixel_ == 1)
        return true;
    if (boxSize < 1)
        return false;
    ProgressSteps progress(sink);
    progress.Begin(GetLangString("RasterSmartThreshold", "Smart Threshold", false));
    FIBITMAP* target = NewBackgroundBitmap(width_, height_);
    if (!target) {
        progress.End();
        return false;
    }
    const int32_t boxWidth = std::min(boxSize, width_);
    const int32_t boxHeight = std::min(boxSize, height_);

    uint8_t greyOfIndex[256] = {};
    RasterGreyTable(*this, greyOfIndex);
    // One band of box rows of grey values: every pixel is converted to grey once.
    std::vector<uint8_t> band(static_cast<size_t>(boxHeight) * width_);
    std::vector<int32_t> limitOfColumn(static_cast<size_t>(width_));

    for (int32_t top = 0; top < height_; top += boxHeight) {
        const int32_t rows = std::min(boxHeight, height_ - top);
        for (int32_t r = 0; r < rows; ++r)
            RasterGreyRow(*this, greyOfIndex, top + r, 0, width_, &band[static_cast<size_t>(r) * width_]);
        for (int32_t left = 0; left < width_; left += boxWidth) {
            const int32_t columns = std::min(boxWidth, width_ - left);
            uint64_t sum = 0;
            for (int32_t r = 0; r < rows; ++r) {
                const uint8_t* grey = &band[static_cast<size_t>(r) * width_ + left];
                for (int32_t c = 0; c < columns; ++c)
                    sum += grey[c];
            }
            const float pixels = static_cast<float>(rows * columns);
            const int32_t limit = static_cast<int32_t>(static_cast<float>(sum) * contrastRatio / pixels);
            std::fill(limitOfColumn.begin() + left, limitOfColumn.begin() + left + columns, limit);
        }
        for (int32_t r = 0; r < rows; ++r) {
            const uint8_t* grey = &band[static_cast<size_t>(r) * width_];
            PackInkRow(width_, TopDownRow(target, top + r), [&](int32_t x) { return grey[x] < limitOfColumn[x]; });
        }
        progress.SetPos(ProgressSteps::Percent(int64_t(top + rows) * width_, int64_t(width_) * height_));
        if (progress.Cancelled()) {
            FreeImage_Unload(target);
            progress.End();
            return false;
        }
    }

    // The result keeps the resolution: the tracer takes its output scale from it.
    const bool attached = AttachResult(target);
    progress.End();
    return attached;
}
