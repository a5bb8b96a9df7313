// RasterImage: 1-bit helpers of the tracer and the fill-holes closing.
#include "raster/RasterImage.h"

#include "raster/ProgressSteps.h"
#include "drawing/LanguageTable.h"
#include "raster/RasterMessage.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// The eight pixels of each byte value as eight bytes of 0 or 1, the first pixel (the highest bit)
// in the first byte.
struct UnpackedBytes {
    std::array<std::array<uint8_t, 8>, 256> pixels{};
    UnpackedBytes()
    {
        for (size_t value = 0; value < 256; ++value) {
            for (size_t bit = 0; bit < 8; ++bit)
                pixels[value][bit] = static_cast<uint8_t>((value >> (7 - bit)) & 1);
        }
    }
};

} // namespace

bool RasterImage::UnpackRow(int32_t row, uint8_t* pixels) const
{
    if (IsEmpty() || bitsPerPixel_ != 1 || row < 0 || row >= height_ || !pixels)
        return false;
    static const UnpackedBytes unpacked;
    // Every pixel of the row, those of a partly used last byte included: the tracer reads them all.
    const uint8_t* in = rows_[row];
    const int32_t fullBytes = width_ / 8;
    for (int32_t k = 0; k < fullBytes; ++k)
        std::memcpy(pixels + 8 * k, unpacked.pixels[in[k]].data(), 8);
    for (int32_t x = fullBytes * 8; x < width_; ++x)
        pixels[x] = (in[x >> 3] >> (7 - (x & 7))) & 1;
    return true;
}

int32_t RasterImage::CountInkAlongLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const
{
    if (!IsEmpty() && bitsPerPixel_ != 1)
        return -1;
    int32_t dx = std::abs(x1 - x0);
    int32_t dy = std::abs(y1 - y0);
    const int32_t sx = x1 > x0 ? 1 : -1;
    const int32_t sy = y1 > y0 ? 1 : -1;
    const bool steep = dy > dx;
    if (steep)
        std::swap(dx, dy);

    int32_t error = 2 * dy - dx;
    int32_t count = 0;
    bool gapPending = false;
    int32_t x = x0;
    int32_t y = y0;
    for (int32_t step = 0; step < dx; ++step) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            return -1;
        const bool ink = (rows_[y][x >> 3] >> (7 - (x & 7))) & 1;
        if (ink) {
            // A single background pixel before this one counts as ink.
            count += gapPending ? 2 : 1;
            gapPending = false;
        } else if (gapPending) {
            break;
        } else {
            gapPending = true;
        }
        if (error >= 0) {
            if (steep)
                x += sx;
            else
                y += sy;
            error -= 2 * dx;
        }
        if (steep)
            y += sy;
        else
            x += sx;
        error += 2 * dy;
    }
    return count;
}

namespace {

// Bits of columns 1 .. width - 2 of a 1-bit row: the only pixels the closing writes.
std::vector<uint8_t> InteriorMask(int32_t width)
{
    std::vector<uint8_t> mask(static_cast<size_t>((width + 7) / 8), 0);
    for (int32_t x = 1; x <= width - 2; ++x)
        mask[x >> 3] |= uint8_t(0x80 >> (x & 7));
    return mask;
}

// One row of growing (any of the pixel and its four neighbours is ink) or shrinking (all are).
template <bool Grow>
void CloseRow(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* out, const uint8_t* interior,
              int32_t bytes)
{
    for (int32_t k = 0; k < bytes; ++k) {
        // The left neighbour of a pixel is the bit before it, the right neighbour the bit after.
        const uint8_t left = uint8_t(row[k] >> 1 | (k > 0 ? row[k - 1] << 7 : 0));
        const uint8_t right = uint8_t(row[k] << 1 | (k + 1 < bytes ? row[k + 1] >> 7 : 0));
        const uint8_t value = Grow ? uint8_t(row[k] | above[k] | below[k] | left | right)
                                   : uint8_t(row[k] & above[k] & below[k] & left & right);
        out[k] = uint8_t((value & interior[k]) | (out[k] & ~interior[k]));
    }
}

} // namespace

bool RasterImage::FillHoles(int32_t passes, ProgressSink* sink)
{
    if (IsEmpty() || bitsPerPixel_ != 1)
        return false;
    ProgressSteps progress(sink);
    progress.Begin(GetLangString("RasterInitSmoothFilter", "Inittialize smooth filter...", false));
    // The image is only read; the passes alternate between two working copies, so a cancelled
    // run leaves the image as it was.
    RasterImage first;
    RasterImage second;
    if (!first.CopyFrom(this) || !second.CopyFrom(this)) {
        ShowNoMemoryMessage();
        progress.End();
        return false;
    }
    progress.Begin(GetLangString("RasterSmoothFilterStart", "Start smooth filter", false));
    if (passes <= 0 || width_ < 3 || height_ < 3) {
        progress.End();
        return true;
    }

    const std::vector<uint8_t> interior = InteriorMask(width_);
    const int32_t bytes = static_cast<int32_t>(interior.size());
    const RasterImage* source = this;
    RasterImage* target = &first;
    RasterImage* written = nullptr;
    for (int32_t step = 0; step < 2 * passes; ++step) {
        const bool grow = step < passes;
        const int32_t k = grow ? step : step - passes;
        const int64_t base = (grow ? 0 : 50) + int64_t(k) * 50 / passes;
        for (int32_t r = 1; r <= height_ - 2; ++r) {
            if (grow)
                CloseRow<true>(source->Row(r - 1), source->Row(r), source->Row(r + 1), target->Row(r), interior.data(), bytes);
            else
                CloseRow<false>(source->Row(r - 1), source->Row(r), source->Row(r + 1), target->Row(r), interior.data(), bytes);
            progress.SetPos(static_cast<int32_t>(int64_t(r) * 50 / (int64_t(passes) * (height_ - 1)) + base));
            if (progress.Cancelled()) {
                progress.End();
                return false;
            }
        }
        written = target;
        source = target;
        target = target == &first ? &second : &first;
    }

    written->MoveTo(this);
    progress.End();
    return true;
}
