/*
 * Sets a pixel of a 1-bit image to ink when its square window holds more ink than the bound
 * SetSize derives. Apply keeps a ring of unpacked window rows, sums each column's ink over that
 * ring, and slides a running total of those column sums along the row. The results go into a copy
 * whose border pixels keep their values.
 */
#include "raster/MedianFilter1Bit.h"

#include "raster/ProgressSteps.h"
#include "raster/RasterImage.h"
#include "drawing/LanguageTable.h"

#include <vector>

void MedianFilter1Bit::SetSize(int n)
{
    windowWidth_ = static_cast<uint8_t>(n);
    windowHeight_ = static_cast<uint8_t>(n);
    area_ = static_cast<uint8_t>(n * n);
    // Example: n = 3 gives area 9 and bound 4, so a pixel becomes ink when at least 5 of its 9
    // window pixels are ink.
    majorityBound_ = static_cast<uint8_t>((area_ - 1) / 2);
}

bool MedianFilter1Bit::Apply(RasterImage* image, ProgressSink* sink)
{
    if (!image || (!image->IsEmpty() && image->BitsPerPixel() != 1) || windowWidth_ < 1)
        return false;
    ProgressSteps progress(sink);
    progress.Begin(GetLangString("MFilterInit", "Init Median filter...", false) + (windowWidth_ == 3 ? " [3,3]" : " [5,5]"));
    // The window reads the unchanged image and writes a copy, which replaces the image at the end.
    RasterImage result;
    if (!result.CopyFrom(image)) {
        progress.End();
        return false;
    }
    progress.End();
    progress.Begin(GetLangString("MFilterMsg", "Median Filter", false));

    const int32_t width = image->Width();
    const int32_t height = image->Height();
    const int32_t half = (windowWidth_ - 1) / 2;
    const int32_t span = 2 * half + 1;
    // Unpacked rows of the window, indexed by picture row modulo the window height.
    std::vector<std::vector<uint8_t>> window(static_cast<size_t>(span), std::vector<uint8_t>(static_cast<size_t>(width)));
    std::vector<int32_t> columnInk(static_cast<size_t>(width));
    std::vector<uint8_t> output(static_cast<size_t>(width));
    double progressed = 0;
    int32_t shown = 0;

    for (int32_t y = half; y <= height - half - 1; ++y) {
        // The first row loads all rows 0 to 2 * half. Each later row loads only row y + half,
        // which lands in the slot of row y - half - 1, a row that has left the window.
        for (int32_t r = (y == half ? y - half : y + half); r <= y + half; ++r)
            image->UnpackRow(r, window[static_cast<size_t>(r % span)].data());
        std::fill(columnInk.begin(), columnInk.end(), 0);
        for (const std::vector<uint8_t>& row : window)
            for (int32_t x = 0; x < width; ++x)
                columnInk[x] += row[x];

        output = window[static_cast<size_t>(y % span)];
        int32_t total = 0;
        // The total starts with the first span - 1 column counts, so adding column x + half
        // completes the window for x = half. Subtracting column x - half afterwards readies the
        // total for x + 1.
        for (int32_t x = 0; x < span - 1 && x < width; ++x)
            total += columnInk[x];
        for (int32_t x = half; x <= width - half - 1; ++x) {
            total += columnInk[x + half];
            output[x] = total > majorityBound_ ? 1 : 0;
            total -= columnInk[x - half];
        }
        uint8_t* out = result.Row(y);
        for (int32_t x = half; x <= width - half - 1; ++x) {
            const uint8_t mask = uint8_t(0x80 >> (x & 7));
            out[x >> 3] = output[x] ? uint8_t(out[x >> 3] | mask) : uint8_t(out[x >> 3] & ~mask);
        }

        progressed += 100.0 / (height - half);
        if (static_cast<int32_t>(progressed) != shown) {
            shown = static_cast<int32_t>(progressed);
            progress.SetPos(shown);
        }
        if (progress.Cancelled()) {
            progress.End();
            return false;
        }
    }
    progress.End();
    result.MoveTo(image);
    image->SetThinned(false);
    return true;
}
