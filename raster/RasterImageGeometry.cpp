// RasterImage: doubling, rectangle copies, flips, inversion, rotation and cropping.
#include "raster/RasterImage.h"

#include "drawing/LanguageTable.h"
#include "raster/ProgressSteps.h"
#include "raster/RasterBitmaps.h"
#include "raster/RasterMessage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// Pixel access by depth, inlined into the row loops. Get returns the pixel as one value that Set
// stores back unchanged; colour values are the stored bytes with the unused bits cleared, as the
// colour writers leave them (the top bit of a 5-5-5 word, the fourth byte of a 32-bit pixel).
struct Bit1 {
    static uint32_t Get(const uint8_t* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
    static void Set(uint8_t* row, int32_t x, uint32_t v)
    {
        const uint8_t mask = uint8_t(0x80 >> (x & 7));
        row[x >> 3] = v ? uint8_t(row[x >> 3] | mask) : uint8_t(row[x >> 3] & ~mask);
    }
};
struct Nibble4 {
    static uint32_t Get(const uint8_t* row, int32_t x) { return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4); }
    static void Set(uint8_t* row, int32_t x, uint32_t v)
    {
        uint8_t& byte = row[x >> 1];
        byte = (x & 1) ? uint8_t((byte & 0xF0) | (v & 0x0F)) : uint8_t((byte & 0x0F) | (v & 0x0F) << 4);
    }
};
struct Byte8 {
    static uint32_t Get(const uint8_t* row, int32_t x) { return row[x]; }
    static void Set(uint8_t* row, int32_t x, uint32_t v) { row[x] = uint8_t(v); }
};
struct Word16 {
    static uint32_t Get(const uint8_t* row, int32_t x) { return (row[2 * x] | row[2 * x + 1] << 8) & 0x7FFF; }
    static void Set(uint8_t* row, int32_t x, uint32_t v)
    {
        row[2 * x] = uint8_t(v);
        row[2 * x + 1] = uint8_t(v >> 8);
    }
};
struct Rgb24 {
    static uint32_t Get(const uint8_t* row, int32_t x)
    {
        const uint8_t* p = row + 3 * x;
        return p[0] | p[1] << 8 | p[2] << 16;
    }
    static void Set(uint8_t* row, int32_t x, uint32_t v)
    {
        uint8_t* p = row + 3 * x;
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
    }
};
struct Rgbx32 {
    static uint32_t Get(const uint8_t* row, int32_t x)
    {
        const uint8_t* p = row + 4 * x;
        return p[0] | p[1] << 8 | p[2] << 16;
    }
    static void Set(uint8_t* row, int32_t x, uint32_t v)
    {
        uint8_t* p = row + 4 * x;
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
        p[3] = 0;
    }
};

// Calls body.template operator()<PixelType>() with the pixel type of the depth.
template <class Body>
bool WithPixelType(int bitsPerPixel, Body&& body)
{
    switch (bitsPerPixel) {
    case 1: body.template operator()<Bit1>(); return true;
    case 4: body.template operator()<Nibble4>(); return true;
    case 8: body.template operator()<Byte8>(); return true;
    case 16: body.template operator()<Word16>(); return true;
    case 24: body.template operator()<Rgb24>(); return true;
    case 32: body.template operator()<Rgbx32>(); return true;
    default: return false;
    }
}

// Rows are handled in bands of tiles so that the source rows a tile reads stay in the cache.
constexpr int32_t kTile = 64;

// Fills every output pixel (j, i) with sourceOf(j, i), tile by tile, reporting progress and
// polling for a cancel after each band of tiles. False when cancelled.
template <class Pixel, class SourceOf>
bool CopyTiled(uint8_t* const* outRows, int32_t width, int32_t height, ProgressSteps& progress, SourceOf sourceOf)
{
    for (int32_t top = 0; top < height; top += kTile) {
        const int32_t bandEnd = std::min(top + kTile, height);
        for (int32_t left = 0; left < width; left += kTile) {
            const int32_t tileEnd = std::min(left + kTile, width);
            for (int32_t i = top; i < bandEnd; ++i) {
                uint8_t* out = outRows[i];
                for (int32_t j = left; j < tileEnd; ++j)
                    Pixel::Set(out, j, sourceOf(j, i));
            }
        }
        progress.SetPos(ProgressSteps::Percent(bandEnd, height));
        if (progress.Cancelled())
            return false;
    }
    return true;
}

// Eight rows of eight bytes, each row loaded as one little-endian word, turned into eight columns:
// afterwards word k holds byte k of every row, row r in byte r. Three rounds exchange ever larger
// units between pairs of words.
inline void TransposeEightByEight(uint64_t* rows)
{
    for (int i = 0; i < 8; i += 2) {
        const uint64_t x = rows[i], y = rows[i + 1];
        rows[i] = (x & 0x00FF00FF00FF00FFull) | ((y << 8) & 0xFF00FF00FF00FF00ull);
        rows[i + 1] = ((x >> 8) & 0x00FF00FF00FF00FFull) | (y & 0xFF00FF00FF00FF00ull);
    }
    for (int i : {0, 1, 4, 5}) {
        const uint64_t x = rows[i], y = rows[i + 2];
        rows[i] = (x & 0x0000FFFF0000FFFFull) | ((y << 16) & 0xFFFF0000FFFF0000ull);
        rows[i + 2] = ((x >> 16) & 0x0000FFFF0000FFFFull) | (y & 0xFFFF0000FFFF0000ull);
    }
    for (int i = 0; i < 4; ++i) {
        const uint64_t x = rows[i], y = rows[i + 4];
        rows[i] = (x & 0x00000000FFFFFFFFull) | (y << 32);
        rows[i + 4] = (x >> 32) | (y & 0xFFFFFFFF00000000ull);
    }
}

// A quarter turn of an 8-bit picture, eight by eight pixels at a time; the edges that do not fill a
// block of eight go pixel by pixel. Clockwise: output (j, i) = source (i, h - 1 - j); otherwise
// output (j, i) = source (w - 1 - i, j). False when cancelled.
bool TurnBytes(uint8_t* const* in, int32_t w, int32_t h, bool clockwise, uint8_t* const* out, ProgressSteps& progress)
{
    const int32_t newWidth = h;
    const int32_t newHeight = w;
    for (int32_t top = 0; top < newHeight; top += kTile) {
        const int32_t bandEnd = std::min(top + kTile, newHeight);
        for (int32_t left = 0; left < newWidth; left += kTile) {
            const int32_t tileEnd = std::min(left + kTile, newWidth);
            for (int32_t i0 = top; i0 < bandEnd; i0 += 8) {
                for (int32_t j0 = left; j0 < tileEnd; j0 += 8) {
                    if (i0 + 8 > bandEnd || j0 + 8 > tileEnd || std::endian::native != std::endian::little) {
                        for (int32_t i = i0; i < std::min(i0 + 8, bandEnd); ++i)
                            for (int32_t j = j0; j < std::min(j0 + 8, tileEnd); ++j)
                                out[i][j] = clockwise ? in[h - 1 - j][i] : in[j][w - 1 - i];
                        continue;
                    }
                    uint64_t block[8];
                    for (int r = 0; r < 8; ++r)
                        std::memcpy(&block[r], clockwise ? in[h - 1 - j0 - r] + i0 : in[j0 + r] + (w - 8 - i0), 8);
                    TransposeEightByEight(block);
                    for (int k = 0; k < 8; ++k)
                        std::memcpy(out[clockwise ? i0 + k : i0 + 7 - k] + j0, &block[k], 8);
                }
            }
        }
        progress.SetPos(ProgressSteps::Percent(bandEnd, newHeight));
        if (progress.Cancelled())
            return false;
    }
    return true;
}

// Copies bits `from` .. `from + count - 1` of a 1-bit row to bits 0 .. count - 1 of another.
void CopyBitRun(const uint8_t* source, int32_t from, int32_t count, uint8_t* target)
{
    const int32_t shift = from & 7;
    const uint8_t* s = source + (from >> 3);
    if (shift == 0) {
        std::memcpy(target, s, static_cast<size_t>(count / 8));
    } else {
        for (int32_t k = 0; k < count / 8; ++k)
            target[k] = uint8_t(s[k] << shift | s[k + 1] >> (8 - shift));
    }
    for (int32_t x = count / 8 * 8; x < count; ++x)
        Bit1::Set(target, x, Bit1::Get(source, from + x));
}

// The palette of `from` copied into a new bitmap.
void CopyPalette(FIBITMAP* to, const RasterImage& from)
{
    RGBQUAD* palette = FreeImage_GetPalette(to);
    if (!palette || !from.Palette())
        return;
    const uint32_t colours = std::min(from.GetColorsUsed(), FreeImage_GetColorsUsed(to));
    std::memcpy(palette, from.Palette(), colours * sizeof(RGBQUAD));
}

// The stored value of a white pixel: background at 1 bit, the palette's whitest entry at 4 and
// 8 bits (index 255 of a grey ramp), white at the colour depths.
uint32_t WhiteValue(const RasterImage& image)
{
    static const uint8_t white[3] = {255, 255, 255};
    switch (image.BitsPerPixel()) {
    case 1: return 0;
    case 4:
    case 8: return static_cast<uint32_t>(std::max(image.FindNearestPaletteIndex(white), 0));
    case 16: return 0x7FFF;
    default: return 0xFFFFFF;
    }
}

} // namespace

bool RasterImage::Enlarge2x(const RasterImage* source)
{
    if (!source || source->IsEmpty() || source->BitsPerPixel() != 1)
        return false;
    const int32_t width = source->Width();
    const int32_t height = source->Height();
    FIBITMAP* bitmap = NewBackgroundBitmap(2 * width, 2 * height);
    if (!bitmap) {
        ShowNoMemoryMessage();
        return false;
    }
    // Each source byte becomes two target bytes with every bit doubled.
    uint16_t doubled[256];
    for (int value = 0; value < 256; ++value) {
        uint16_t bits = 0;
        for (int bit = 7; bit >= 0; --bit)
            bits = uint16_t(bits << 2 | (((value >> bit) & 1) ? 3 : 0));
        doubled[value] = bits;
    }
    const int32_t bytes = (width + 7) / 8;
    const uint8_t lastMask = uint8_t(0xFF << ((8 - width % 8) % 8));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = source->Row(y);
        uint8_t* top = TopDownRow(bitmap, 2 * y);
        for (int32_t k = 0; k < bytes; ++k) {
            const uint8_t value = k == bytes - 1 ? uint8_t(in[k] & lastMask) : in[k];
            top[2 * k] = uint8_t(doubled[value] >> 8);
            top[2 * k + 1] = uint8_t(doubled[value]);
        }
        std::memcpy(TopDownRow(bitmap, 2 * y + 1), top, static_cast<size_t>(FreeImage_GetPitch(bitmap)));
    }
    // The resolution stays that of the source: the doubled picture has twice the physical size.
    CopyResolution(bitmap, source->Info());
    RasterImage result;
    if (!result.Attach(bitmap)) {
        FreeImage_Unload(bitmap);
        return false;
    }
    return result.MoveTo(this);
}

bool RasterImage::CopyRect(RasterImage* target, int32_t x, int32_t y, int32_t width, int32_t height) const
{
    if (IsEmpty() || !target || target == this || x < 0 || y < 0 || x >= width_ || y >= height_)
        return false;
    const int32_t right = std::min<int64_t>(int64_t(x) + width, width_);
    const int32_t bottom = std::min<int64_t>(int64_t(y) + height, height_);
    if (right <= x || bottom <= y)
        return true;
    const int32_t newWidth = right - x;
    const int32_t newHeight = bottom - y;
    if (target->IsEmpty() || target->Width() != newWidth || target->Height() != newHeight ||
        target->BitsPerPixel() != bitsPerPixel_) {
        target->Free();
        FIBITMAP* bitmap = FreeImage_Allocate(newWidth, newHeight, bitsPerPixel_);
        if (!bitmap) {
            ShowNoMemoryMessage();
            return false;
        }
        if (!target->Attach(bitmap)) {
            FreeImage_Unload(bitmap);
            return false;
        }
    }
    if (palette_ && target->Palette())
        std::memcpy(target->Palette(), palette_, GetColorsUsed() * sizeof(tagRGBQUAD));

    for (int32_t row = y; row < bottom; ++row) {
        const uint8_t* in = rows_[row];
        uint8_t* out = target->Row(row - y);
        if (bitsPerPixel_ == 1) {
            CopyBitRun(in, x, newWidth, out);
        } else if (bitsPerPixel_ == 4) {
            for (int32_t column = 0; column < newWidth; ++column)
                Nibble4::Set(out, column, Nibble4::Get(in, x + column));
        } else {
            std::memcpy(out, in + PixelBytes(x, bitsPerPixel_), static_cast<size_t>(PixelBytes(newWidth, bitsPerPixel_)));
        }
    }
    target->SetResolution(GetXPelsPerMeter());
    return true;
}

void RasterImage::FlipVertical()
{
    if (!IsEmpty())
        FreeImage_FlipVertical(bitmap_);
}

void RasterImage::Mirror()
{
    if (!IsEmpty())
        FreeImage_FlipHorizontal(bitmap_);
}

void RasterImage::Invert()
{
    if (IsEmpty())
        return;
    FreeImage_Invert(bitmap_);
    if (histogramValid_)
        std::reverse(histogram_, histogram_ + 256);
}

bool RasterImage::Rotate(double angleDegrees, ProgressSink* sink)
{
    if (IsEmpty() || !std::isfinite(angleDegrees))
        return false;
    histogramValid_ = false;
    // Quarter turns are done exactly: the general mapping below, with its rounded pi and its
    // truncation, would shift half of the picture by one pixel.
    if (std::fmod(angleDegrees, 90.0) == 0.0) {
        const int turns = static_cast<int>(std::fmod(angleDegrees / 90.0, 4.0));
        return RotateQuarterTurns((turns + 4) % 4, sink);
    }

    const double theta = angleDegrees * 3.14159265 / 180;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const int32_t w = width_;
    const int32_t h = height_;
    const int32_t newWidth = static_cast<int32_t>(std::max(std::fabs(w * c - h * s), std::fabs(w * c + h * s)) + 0.5);
    const int32_t newHeight = static_cast<int32_t>(std::max(std::fabs(w * s + h * c), std::fabs(w * s - h * c)) + 0.5);
    const double ox = -(newWidth / 2.0) * c - (newHeight / 2.0) * s + w / 2.0;
    const double oy = (newWidth / 2.0) * s - (newHeight / 2.0) * c + h / 2.0;

    ProgressSteps progress(sink);
    progress.Begin(GetLangString("InitBuffer", "初始化缓冲区", false));
    FIBITMAP* bitmap = newWidth > 0 && newHeight > 0 ? FreeImage_Allocate(newWidth, newHeight, bitsPerPixel_) : nullptr;
    if (!bitmap) {
        progress.End();
        return false;
    }
    CopyPalette(bitmap, *this);
    progress.Begin(GetLangString("RotateRaster", "旋转光栅图象", false));

    const uint32_t white = WhiteValue(*this);
    const std::vector<uint8_t*> outRows = TopDownRows(bitmap);
    uint8_t* const* inRows = rows_.get();
    bool cancelled = false;
    WithPixelType(bitsPerPixel_, [&]<class Pixel>() {
        cancelled = !CopyTiled<Pixel>(outRows.data(), newWidth, newHeight, progress, [&](int32_t j, int32_t i) {
            const int32_t sx = static_cast<int32_t>(j * c + i * s + ox);
            const int32_t sy = static_cast<int32_t>(-j * s + i * c + oy);
            const bool inside = sx >= 0 && sx < w && sy >= 0 && sy < h;
            return inside ? Pixel::Get(inRows[sy], sx) : white;
        });
    });
    if (cancelled) {
        FreeImage_Unload(bitmap);
        progress.End();
        return false;
    }
    const bool attached = AttachResult(bitmap);
    progress.End();
    return attached;
}

bool RasterImage::RotateQuarterTurns(int quarterTurns, ProgressSink* sink)
{
    const int32_t w = width_;
    const int32_t h = height_;
    const bool swapped = quarterTurns % 2 == 1;
    const int32_t newWidth = swapped ? h : w;
    const int32_t newHeight = swapped ? w : h;

    ProgressSteps progress(sink);
    progress.Begin(GetLangString("InitBuffer", "初始化缓冲区", false));
    FIBITMAP* bitmap = FreeImage_Allocate(newWidth, newHeight, bitsPerPixel_);
    if (!bitmap) {
        progress.End();
        return false;
    }
    CopyPalette(bitmap, *this);
    progress.Begin(GetLangString("RotateRaster", "旋转光栅图象", false));

    const std::vector<uint8_t*> outRows = TopDownRows(bitmap);
    uint8_t* const* in = rows_.get();
    bool cancelled = false;
    if (bitsPerPixel_ == 8 && (quarterTurns == 1 || quarterTurns == 3)) {
        cancelled = !TurnBytes(in, w, h, quarterTurns == 1, outRows.data(), progress);
    } else {
        WithPixelType(bitsPerPixel_, [&]<class Pixel>() {
            uint8_t* const* out = outRows.data();
            switch (quarterTurns) {
            case 0:
                cancelled = !CopyTiled<Pixel>(out, newWidth, newHeight, progress,
                                              [&](int32_t j, int32_t i) { return Pixel::Get(in[i], j); });
                break;
            case 1: // clockwise: the left column becomes the top row
                cancelled = !CopyTiled<Pixel>(out, newWidth, newHeight, progress,
                                              [&](int32_t j, int32_t i) { return Pixel::Get(in[h - 1 - j], i); });
                break;
            case 2:
                cancelled = !CopyTiled<Pixel>(out, newWidth, newHeight, progress,
                                              [&](int32_t j, int32_t i) { return Pixel::Get(in[h - 1 - i], w - 1 - j); });
                break;
            default:
                cancelled = !CopyTiled<Pixel>(out, newWidth, newHeight, progress,
                                              [&](int32_t j, int32_t i) { return Pixel::Get(in[j], w - 1 - i); });
                break;
            }
        });
    }
    if (cancelled) {
        FreeImage_Unload(bitmap);
        progress.End();
        return false;
    }
    const bool attached = AttachResult(bitmap);
    progress.End();
    return attached;
}

bool RasterImage::Crop(int32_t left, int32_t top, int32_t right, int32_t bottom, ProgressSink* sink)
{
    if (IsEmpty())
        return false;
    histogramValid_ = false;
    // The right and bottom edges are exclusive but clamp to the last column and row, so a crop
    // beyond the picture keeps one column and one row less than the picture.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width_ - 1);
    bottom = std::min(bottom, height_ - 1);

    ProgressSteps progress(sink);
    progress.Begin("Begin to crop the current image");
    if (right <= left || bottom <= top) {
        progress.End();
        return false;
    }
    const int32_t newWidth = right - left;
    const int32_t newHeight = bottom - top;
    FIBITMAP* bitmap = nullptr;

    if (bitsPerPixel_ < 8) {
        bitmap = FreeImage_Allocate(newWidth, newHeight, bitsPerPixel_);
        if (!bitmap) {
            progress.End();
            return false;
        }
        CopyPalette(bitmap, *this);
        for (int32_t row = 0; row < newHeight; ++row) {
            const uint8_t* in = rows_[top + row];
            uint8_t* out = TopDownRow(bitmap, row);
            if (bitsPerPixel_ == 1) {
                CopyBitRun(in, left, newWidth, out);
            } else {
                for (int32_t column = 0; column < newWidth; ++column)
                    Nibble4::Set(out, column, Nibble4::Get(in, left + column));
            }
            progress.SetPos(ProgressSteps::Percent(row, newHeight));
            if (progress.Cancelled()) {
                FreeImage_Unload(bitmap);
                progress.End();
                return false;
            }
        }
    } else {
        progress.SetPos(30);
        if (progress.Cancelled()) {
            progress.End();
            return false;
        }
        bitmap = FreeImage_Copy(bitmap_, left, top, right, bottom);
        if (!bitmap) {
            progress.End();
            return false;
        }
        progress.SetPos(80);
    }

    // The 1-bit palette is already white, black: attaching keeps the bits.
    const bool attached = AttachResult(bitmap);
    if (attached)
        progress.SetPos(90);
    progress.End();
    return attached;
}
