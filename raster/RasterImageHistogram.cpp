// RasterImage: the grey histogram and the automatic threshold.
#include "raster/RasterImage.h"

#include "raster/GreyLevel.h"
#include "raster/ProgressSteps.h"
#include "drawing/LanguageTable.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Counts how often each value of one byte-per-pixel row occurs, in four interleaved tables so
// that repeated values do not wait on each other.
void CountBytes(const uint8_t* row, int32_t width, uint64_t (*partial)[256])
{
    // Groups of four pixels are spread over the four tables; the leftover pixels go to table 0.
    // For width 10, pixels 0 to 7 are spread over all four tables and pixels 8 and 9 go to table
    // 0. The caller adds the tables together afterwards.
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        ++partial[0][row[x]];
        ++partial[1][row[x + 1]];
        ++partial[2][row[x + 2]];
        ++partial[3][row[x + 3]];
    }
    for (; x < width; ++x)
        ++partial[0][row[x]];
}

} // namespace

void RasterImage::ComputeHistogram(ProgressSink* sink, const char* text)
{
    ProgressSteps progress(sink);
    const std::string caption = text ? text : "";
    // The 16-, 24- and 32-bit pixels are counted straight into their grey bin. Palette depths are
    // counted by index in indexCounts and are mapped through greyOfIndex only after every row is
    // done.
    uint64_t counts[256] = {};
    uint8_t greyOfIndex[256] = {};
    if (palette_) {
        const uint32_t colours = GetColorsUsed();
        for (uint32_t i = 0; i < colours; ++i)
            greyOfIndex[i] = RoundedGrey(palette_[i].rgbBlue, palette_[i].rgbGreen, palette_[i].rgbRed);
    }

    uint64_t indexCounts[4][256] = {};
    for (int32_t y = 0; y < height_; ++y) {
        const uint8_t* row = rows_[y];
        switch (bitsPerPixel_) {
        case 1:
            for (int32_t x = 0; x < width_; ++x)
                ++indexCounts[0][(row[x >> 3] >> (7 - (x & 7))) & 1];
            break;
        case 4:
            for (int32_t x = 0; x < width_; ++x)
                ++indexCounts[0][(x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4)];
            break;
        case 8:
            CountBytes(row, width_, indexCounts);
            break;
        case 16:
            for (int32_t x = 0; x < width_; ++x) {
                // The word is read low byte first as 5-5-5, and each channel's five bits are moved
                // to the top of a byte. v = 0x7FFF gives blue, green and red of 0xF8.
                const uint16_t v = uint16_t(row[2 * x] | row[2 * x + 1] << 8);
                ++counts[RoundedGrey(uint8_t(v * 8), uint8_t((v & 0x3E0) >> 2), uint8_t((v & 0x7C00) >> 7))];
            }
            break;
        case 24:
            for (const uint8_t* p = row; p < row + 3 * width_; p += 3)
                ++counts[RoundedGrey(p[0], p[1], p[2])];
            break;
        case 32:
            for (const uint8_t* p = row; p < row + 4 * width_; p += 4)
                ++counts[RoundedGrey(p[0], p[1], p[2])];
            break;
        default:
            break;
        }
        if (sink) {
            // Row progress runs from 10 toward 95. A cancel returns before histogramValid_ is set,
            // so callers see no histogram.
            progress.StepTo(caption, static_cast<int32_t>(int64_t(y) * 85 / height_ + 10));
            if (progress.Cancelled())
                return;
        }
    }
    for (int part = 0; part < 4; ++part)
        for (int i = 0; i < 256; ++i)
            counts[greyOfIndex[i]] += indexCounts[part][i];

    // Bins are scaled so the largest becomes 80 and the others are truncated in proportion. With a
    // largest of 1000, a bin of 499 gives 39.92, stored as 39. The >= test gives the largest
    // exactly 80.
    const uint64_t largest = *std::max_element(counts, counts + 256);
    for (int i = 0; i < 256; ++i) {
        histogram_[i] = counts[i] >= largest
                            ? 80
                            : static_cast<uint8_t>(static_cast<double>(counts[i]) / static_cast<double>(largest) * 80);
        // The scaling step moves progress from 95 to 100.
        if (sink)
            progress.StepTo(caption, i * 5 / 255 + 95);
    }
    histogramValid_ = true;
}

void RasterImage::GetHistogram(uint8_t* histogram, ProgressSink* sink)
{
    if (IsEmpty() || !histogram)
        return;
    if (!histogramValid_) {
        const std::string text = GetLangString("RasterOpenFile", "Open raster file", false);
        ComputeHistogram(sink, text.c_str());
        // The flag is checked again because a cancelled computation leaves it false, and then
        // nothing is copied.
        if (!histogramValid_)
            return;
    }
    std::memcpy(histogram, histogram_, sizeof(histogram_));
}

// A black-and-white picture has two greys: the threshold halfway between them keeps it as it is.
uint8_t RasterImage::TwoLevelThreshold() const
{
    if (!palette_)
        return 128;
    const uint8_t first = RoundedGrey(palette_[0].rgbBlue, palette_[0].rgbGreen, palette_[0].rgbRed);
    const uint8_t second = RoundedGrey(palette_[1].rgbBlue, palette_[1].rgbGreen, palette_[1].rgbRed);
    // Returns the rounded midpoint of palette entries 0 and 1; greys 0 and 255 give (0 + 255 + 1)
    // / 2 = 128.
    return static_cast<uint8_t>((std::min(first, second) + std::max(first, second) + 1) / 2);
}

uint8_t RasterImage::GetAutoThreshold()
{
    if (IsEmpty())
        return 0;
    // A 1-bit picture takes its threshold from its palette, not from the histogram.
    if (bitsPerPixel_ == 1)
        return TwoLevelThreshold();
    if (!histogramValid_)
        ComputeHistogram(nullptr, nullptr);
    const uint8_t* h = histogram_;

    // From the bright end: find the paper's peak (the first bin at full scale), then wait below it
    // for a flat, low stretch; a second high peak (the ink) ends the search just above itself.
    bool peakFound = false;
    bool valleyStarted = false;
    int run = 0;
    int need = 10;
    int peak = 0;
    for (int i = 255; i >= 0; --i) {
        if (!peakFound) {
            // The peak is the brightest bin at full scale, 80; every bin above it is skipped.
            if (h[i] == 80) {
                peakFound = true;
                peak = i;
            }
            continue;
        }
        // Once the valley has begun, a bin at 72 or more is the ink peak, and the threshold is the
        // bin just above it.
        if (valleyStarted && h[i] >= 72)
            return static_cast<uint8_t>(i + 1);
        if (h[i] >= 24) {
            run = 0;
        } else {
            if (!valleyStarted) {
                // A valley starting more than 15 bins below the peak needs 10 flat bins; a closer
                // one needs 15. With a peak at 230 and the first low bin at 220, 15 are needed.
                need = peak - i > 15 ? 10 : 15;
                valleyStarted = true;
            }
            // Bins count as flat when neighbours differ by at most 2. Here i + 1 is always at most
            // the peak, so it stays in range.
            run = std::abs(int(h[i]) - int(h[i + 1])) <= 2 ? run + 1 : 0;
        }
        if (run >= need)
            return static_cast<uint8_t>(i);
    }
    // Returns 0 when no peak, valley run or ink peak is found.
    return 0;
}
