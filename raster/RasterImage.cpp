// RasterImage: life cycle, pixel and palette access, resolution and the conversion to grey.
#include "raster/RasterImage.h"

#include "raster/GreyLevel.h"
#include "raster/RasterBitmaps.h"
#include "raster/RasterGreyRows.h"
#include "drawing/LanguageTable.h"
#include "raster/RasterMessage.h"
#include "platform/UiServices.h"
#include "drawing/HugePages.h"

#include <FreeImage.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Compression codes of the standard Windows DIB header: BI_RGB means plain pixels and BI_BITFIELDS
// means that colour masks follow. 40 is the size of a BITMAPINFOHEADER, the smallest header that
// is accepted.
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
constexpr size_t kInfoHeaderSize = 40;

// The six depths that every pixel switch in this file handles; anything else is refused at Attach,
// Create and DIB parsing.
bool IsSupportedDepth(unsigned bitsPerPixel)
{
    return bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 16 ||
           bitsPerPixel == 24 || bitsPerPixel == 32;
}

// The reserved byte is ignored, so a white entry with a nonzero reserved byte still counts as
// white.
bool IsWhite(const RGBQUAD& entry)
{
    return entry.rgbRed == 255 && entry.rgbGreen == 255 && entry.rgbBlue == 255;
}

// Arguments come in blue, green, red order, the byte order of DIB palette entries, and the
// reserved byte is always cleared.
void SetEntry(RGBQUAD& entry, uint8_t blue, uint8_t green, uint8_t red)
{
    entry.rgbBlue = blue;
    entry.rgbGreen = green;
    entry.rgbRed = red;
    entry.rgbReserved = 0;
}

// Assembled byte by byte, so the value is the same on any host and the unaligned offsets inside a
// DIB can be read.
uint32_t ReadLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t ReadLe16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

void WriteLe32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

void WriteLe16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// The grey of every palette index (at 1 bit: ink 0, background 255), for the palette depths.
void FillGreyTable(const RasterImage& image, uint8_t* table)
{
    // At 1 bit the palette is not read: NormaliseBilevelPalette has already fixed entry 0 as white
    // and entry 1 as black. Indices at or beyond the number of used colours are left as the caller
    // set them.
    if (image.BitsPerPixel() == 1) {
        table[0] = TruncatedGrey(255, 255, 255);
        table[1] = TruncatedGrey(0, 0, 0);
        return;
    }
    const RGBQUAD* palette = image.Palette();
    const uint32_t colours = image.GetColorsUsed();
    for (uint32_t i = 0; i < colours; ++i)
        table[i] = TruncatedGrey(palette[i].rgbBlue, palette[i].rgbGreen, palette[i].rgbRed);
}

// Writes the truncated grey of `count` pixels of picture row y, from column x0, into `out`.
void GreyRow(const RasterImage& image, const uint8_t* greyOfIndex, int32_t y, int32_t x0, int32_t count, uint8_t* out)
{
    // At 1 bit the leftmost pixel is the top bit, so x = 10 reads byte 1 shifted right by 5. At 4
    // bits an even x is the high nibble. 16-bit words are 5-5-5 little-endian with blue in the low
    // bits: v * 8 puts blue at the top of the byte (0x1F gives 248), and the top bit of the word
    // is dropped. At 24 and 32 bits the bytes are blue, green, red, and the fourth byte is
    // ignored. An unknown depth leaves `out` untouched.
    const uint8_t* row = image.Row(y);
    const int32_t end = x0 + count;
    switch (image.BitsPerPixel()) {
    case 1:
        for (int32_t x = x0; x < end; ++x)
            *out++ = greyOfIndex[(row[x >> 3] >> (7 - (x & 7))) & 1];
        break;
    case 4:
        for (int32_t x = x0; x < end; ++x)
            *out++ = greyOfIndex[(x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4)];
        break;
    case 8:
        for (int32_t x = x0; x < end; ++x)
            *out++ = greyOfIndex[row[x]];
        break;
    case 16:
        for (int32_t x = x0; x < end; ++x) {
            const uint16_t v = uint16_t(row[2 * x] | row[2 * x + 1] << 8);
            *out++ = TruncatedGrey(uint8_t(v * 8), uint8_t((v & 0x3E0) >> 2), uint8_t((v & 0x7C00) >> 7));
        }
        break;
    case 24:
        for (const uint8_t* p = row + 3 * x0; p < row + 3 * end; p += 3)
            *out++ = TruncatedGrey(p[0], p[1], p[2]);
        break;
    case 32:
        for (const uint8_t* p = row + 4 * x0; p < row + 4 * end; p += 4)
            *out++ = TruncatedGrey(p[0], p[1], p[2]);
        break;
    default:
        break;
    }
}

} // namespace

// Shared with the other raster files: the truncated grey of every pixel of one row.
void RasterGreyRow(const RasterImage& image, const uint8_t* greyOfIndex, int32_t y, int32_t x0, int32_t count,
                   uint8_t* out)
{
    // Exposes the helper from the anonymous namespace to the other raster files without copying
    // it.
    GreyRow(image, greyOfIndex, y, x0, count, out);
}

void RasterGreyTable(const RasterImage& image, uint8_t* table)
{
    FillGreyTable(image, table);
}

// Row length in bytes, rounded up to a multiple of 4. Width 10 gives 2 bytes at 1 bit and so 4, or
// 30 bytes at 24 bits and so 32. The sum is done in 64 bits so that the multiply cannot overflow
// before rounding. An unknown depth counts as 8 bits.
int32_t DibPitch(int bitsPerPixel, int32_t width)
{
    int64_t bytes;
    switch (bitsPerPixel) {
    case 1: bytes = (int64_t(width) + 7) / 8; break;
    case 4: bytes = (int64_t(width) + 1) / 2; break;
    case 8: bytes = width; break;
    case 16: bytes = 2 * int64_t(width); break;
    case 24: bytes = 3 * int64_t(width); break;
    case 32: bytes = 4 * int64_t(width); break;
    default: bytes = width; break;
    }
    return static_cast<int32_t>((bytes + 3) / 4 * 4);
}

// Whole bytes only: at 1 bit, 10 pixels give 1 byte and the partial byte is dropped. An unknown
// depth gives 0.
int32_t PixelBytes(int32_t n, int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1: return n / 8;
    case 4: return n / 2;
    case 8: return n;
    case 16: return 2 * n;
    case 24: return 3 * n;
    case 32: return 4 * n;
    default: return 0;
    }
}

// Both arrays are in blue, green, red order. The squared differences are weighted 2, 4 and 3, so a
// red difference of 10 alone gives 300. The largest result, 9 * 255 * 255 = 585225, fits in int32.
// The result is zero only for identical colours.
int32_t WeightedColorDistance(const uint8_t* a, const uint8_t* b)
{
    const int32_t blue = int32_t(a[0]) - b[0];
    const int32_t green = int32_t(a[1]) - b[1];
    const int32_t red = int32_t(a[2]) - b[2];
    return 3 * red * red + 4 * green * green + 2 * blue * blue;
}

RasterImage::RasterImage() = default;

RasterImage::~RasterImage()
{
    Free();
}

// Drops every pointer without releasing anything and returns to the empty state at 1 bit per
// pixel. It is used after Free, and when ownership has passed on through Detach or MoveTo. The
// histogram bytes stay; only their validity flag is cleared.
void RasterImage::ForgetBitmap()
{
    bitmap_ = nullptr;
    ownedPixels_ = nullptr;
    info_ = nullptr;
    bits_ = nullptr;
    palette_ = nullptr;
    bitsPerPixel_ = 1;
    rows_.reset();
    thinned_ = false;
    isColor_ = false;
    width_ = 0;
    height_ = 0;
    histogramValid_ = false;
}

// The bitmap is unloaded before the block is freed, because a bitmap from CreateUninitialised only
// points at that block.
void RasterImage::Free()
{
    if (bitmap_)
        FreeImage_Unload(bitmap_);
    std::free(ownedPixels_);
    ForgetBitmap();
}

// Hands the FreeImage bitmap to the caller and leaves this picture empty. If the pixels sit in a
// block of our own, a real copy with the same masks, palette, resolution and pixels is made first,
// and Free then releases the wrapper and the block. If that allocation fails, nullptr comes back
// and the picture stays as it was.
FIBITMAP* RasterImage::Detach()
{
    FIBITMAP* bitmap = bitmap_;
    if (ownedPixels_) {
        // FreeImage only wraps the block, so the caller could release neither of them.
        bitmap = FreeImage_Allocate(width_, height_, bitsPerPixel_, FreeImage_GetRedMask(bitmap_),
                                    FreeImage_GetGreenMask(bitmap_), FreeImage_GetBlueMask(bitmap_));
        if (!bitmap)
            return nullptr;
        if (palette_)
            std::memcpy(FreeImage_GetPalette(bitmap), palette_, GetColorsUsed() * sizeof(RGBQUAD));
        CopyResolution(bitmap, info_);
        std::memcpy(FreeImage_GetBits(bitmap), bits_, static_cast<size_t>(Pitch()) * static_cast<size_t>(height_));
        Free();
    }
    // For a plain bitmap the caller now owns bitmap_, so only the pointers are dropped and nothing
    // is unloaded.
    ForgetBitmap();
    return bitmap;
}

bool RasterImage::Attach(FIBITMAP* bitmap)
{
    // The old bitmap goes only once the new one is known to be usable, so a refused bitmap (or no
    // memory for its row table) leaves the picture as it was.
    if (!bitmap || bitmap == bitmap_ || FreeImage_GetImageType(bitmap) != FIT_BITMAP)
        return false;
    const unsigned bitsPerPixel = FreeImage_GetBPP(bitmap);
    BITMAPINFOHEADER* info = FreeImage_GetInfoHeader(bitmap);
    BYTE* bits = FreeImage_GetBits(bitmap);
    RGBQUAD* palette = FreeImage_GetPalette(bitmap);
    if (!IsSupportedDepth(bitsPerPixel) || !info || !bits || (bitsPerPixel <= 8 && !palette) ||
        info->biWidth <= 0 || info->biHeight <= 0)
        return false;

    // FreeImage scanline 0 is the bottom line, so rows_[0] is the top row of the picture and rows_
    // is indexed from the top down.
    const int32_t height = info->biHeight;
    std::unique_ptr<uint8_t*[]> rows(new (std::nothrow) uint8_t*[height]);
    if (!rows) {
        ShowNoMemoryMessage();
        return false;
    }
    for (int32_t i = 0; i < height; ++i)
        rows[height - 1 - i] = FreeImage_GetScanLine(bitmap, i);

    // From here on, this object owns the bitmap.
    Free();
    bitmap_ = bitmap;
    info_ = info;
    bits_ = bits;
    palette_ = palette;
    bitsPerPixel_ = static_cast<uint8_t>(bitsPerPixel);
    // Any depth above 1 bit counts as colour, even an 8-bit grey ramp.
    isColor_ = bitsPerPixel > 1;
    rows_ = std::move(rows);
    width_ = info->biWidth;
    height_ = height;

    // Runs last because it works through palette_ and bitmap_, which are set just above.
    NormaliseBilevelPalette();
    return true;
}

void RasterImage::NormaliseBilevelPalette()
{
    if (bitsPerPixel_ != 1 || !palette_)
        return;
    // Entry 0 is white and a set bit is ink, whatever the file said: the pixels that showed entry 0
    // are inverted so the picture keeps its look.
    SetEntry(palette_[1], 0, 0, 0);
    // With a file palette of {black, white}, entry 0 becomes white and every bit flips, so a pixel
    // that was 0 (black) becomes 1, which now means black. When entry 0 is already white, entry 1
    // is still forced to black without any inversion.
    if (!IsWhite(palette_[0])) {
        SetEntry(palette_[0], 255, 255, 255);
        InvertBilevelPixels();
    }
    histogramValid_ = false;
}

void RasterImage::InvertBilevelPixels()
{
    // FreeImage_Invert asks for the line length once per byte: on a 100-megapixel picture that is
    // most of the load time. The bytes holding pixels are inverted as it does, row by row.
    const size_t bytes = (static_cast<size_t>(width_) + 7) / 8;
    // The row padding past the last pixel byte is left alone. The unused low bits of the last byte
    // are flipped as well.
    for (int32_t y = 0; y < height_; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap_, y);
        for (size_t i = 0; i < bytes; ++i)
            row[i] = static_cast<BYTE>(~row[i]);
    }
}

bool RasterImage::Create(int32_t width, int32_t height, int bitsPerPixel)
{
    // Free comes first, so a failed Create leaves the picture empty.
    Free();
    if (width <= 0 || height <= 0 || !IsSupportedDepth(static_cast<unsigned>(bitsPerPixel)))
        return false;
    FIBITMAP* bitmap = FreeImage_Allocate(width, height, bitsPerPixel);
    if (!bitmap)
        return false;
    // A new bitmap has an all-zero palette; FreeImage would give 8-bit images a grey ramp.
    if (RGBQUAD* palette = FreeImage_GetPalette(bitmap))
        std::memset(palette, 0, FreeImage_GetColorsUsed(bitmap) * sizeof(RGBQUAD));
    // A refused bitmap still belongs to us, so it is unloaded here.
    if (!Attach(bitmap)) {
        FreeImage_Unload(bitmap);
        return false;
    }
    return true;
}

// The pixel contents are unspecified afterwards; callers are expected to overwrite every row.
bool RasterImage::CreateUninitialised(int32_t width, int32_t height, int bitsPerPixel)
{
    Free();
    if (width <= 0 || height <= 0 || !IsSupportedDepth(static_cast<unsigned>(bitsPerPixel)))
        return false;
    // Width 10 at 24 bits gives a pitch of 32, so the block is 32 * height bytes.
    const int32_t pitch = DibPitch(bitsPerPixel, width);
    const size_t bytes = static_cast<size_t>(pitch) * static_cast<size_t>(height);
    // Large blocks come in huge pages: the first touch of each then costs one fault per 2 MB.
    void* block = bytes >= kHugePageSize ? AllocateHugePageBlock(bytes) : std::malloc(bytes);
    if (!block)
        return false;
    // Without copying, FreeImage makes a bitmap that only points at the block.
    FIBITMAP* bitmap = FreeImage_ConvertFromRawBitsEx(FALSE, static_cast<BYTE*>(block), FIT_BITMAP, width, height,
                                                      pitch, static_cast<unsigned>(bitsPerPixel), 0, 0, 0, FALSE);
    // If FreeImage copied instead of wrapping, the block would not be the pixels shown, so both
    // are released.
    if (!bitmap || FreeImage_GetBits(bitmap) != block) {
        FreeImage_Unload(bitmap);
        std::free(block);
        return false;
    }
    if (RGBQUAD* palette = FreeImage_GetPalette(bitmap)) {
        std::memset(palette, 0, FreeImage_GetColorsUsed(bitmap) * sizeof(RGBQUAD));
        if (bitsPerPixel == 1)
            SetEntry(palette[0], 255, 255, 255);  // so that attaching does not invert the pixels
    }
    // On failure both the wrapper and the block are released.
    if (!Attach(bitmap)) {
        FreeImage_Unload(bitmap);
        std::free(block);
        return false;
    }
    // Set only after Attach, because Attach calls Free, which would otherwise free this same
    // block.
    ownedPixels_ = block;
    return true;
}

bool RasterImage::CopyFrom(const RasterImage* source)
{
    // A copy onto itself changes nothing and only reports whether there is a picture.
    if (source == this)
        return !IsEmpty();
    // The old picture goes before the source is checked, so a null or empty source leaves this
    // picture empty.
    Free();
    if (!source || source->IsEmpty())
        return false;
    // The fast path copies into a block of our own. A clone is used for 16-bit sources, and also
    // when that allocation fails.
    if (!CopyPixelsFrom(*source)) {
        FIBITMAP* clone = FreeImage_Clone(source->bitmap_);
        if (!clone)
            return false;
        if (!Attach(clone)) {
            FreeImage_Unload(clone);
            return false;
        }
    }
    // These are set after the pixels because Attach and Free reset the flags through ForgetBitmap.
    thinned_ = source->thinned_;
    isColor_ = source->isColor_;
    histogramValid_ = source->histogramValid_;
    if (histogramValid_)
        std::memcpy(histogram_, source->histogram_, sizeof(histogram_));
    return true;
}

bool RasterImage::CopyPixelsFrom(const RasterImage& source)
{
    // 16-bit pictures carry colour masks in their header, which only a clone copies.
    if (source.bitsPerPixel_ == 16 || !CreateUninitialised(source.width_, source.height_, source.bitsPerPixel_))
        return false;
    // The depth matches the source, so the source's colour count fits this palette.
    if (palette_)
        std::memcpy(palette_, source.palette_, source.GetColorsUsed() * sizeof(RGBQUAD));
    CopyResolution(bitmap_, source.info_);
    std::memcpy(bits_, source.bits_, static_cast<size_t>(Pitch()) * static_cast<size_t>(height_));
    return true;
}

bool RasterImage::MoveTo(RasterImage* target)
{
    // An empty source or a null target returns false, and the target is left as it was.
    if (IsEmpty() || !target)
        return false;
    if (target == this)
        return true;
    // The target's old picture is released; this picture's bitmap, block and row table then pass
    // over without copying, and ForgetBitmap leaves this picture empty without releasing them.
    target->Free();
    target->bitmap_ = bitmap_;
    target->ownedPixels_ = ownedPixels_;
    target->info_ = info_;
    target->bits_ = bits_;
    target->palette_ = palette_;
    target->bitsPerPixel_ = bitsPerPixel_;
    target->rows_ = std::move(rows_);
    target->thinned_ = thinned_;
    target->isColor_ = isColor_;
    target->width_ = width_;
    target->height_ = height_;
    std::memcpy(target->histogram_, histogram_, sizeof(histogram_));
    target->histogramValid_ = histogramValid_;
    ForgetBitmap();
    return true;
}

FIBITMAP* RasterImage::BitmapFromPackedDib(const uint8_t* dib, size_t size, bool* malformed)
{
    // Set true up front so every early rejection reports bad input. Once the layout checks pass it
    // is cleared, and a null result after that means FreeImage could not allocate. On success the
    // caller owns the returned bitmap.
    bool badInput = true;
    if (malformed)
        *malformed = true;
    if (!dib || size < kInfoHeaderSize)
        return nullptr;

    // Field offsets of BITMAPINFOHEADER: width 4, height 8, bit count 14, compression 16,
    // resolution 24 and 28, colours used 32. The plane count at 12 is not read.
    const uint32_t headerSize = ReadLe32(dib);
    const int32_t width = static_cast<int32_t>(ReadLe32(dib + 4));
    const int32_t height = static_cast<int32_t>(ReadLe32(dib + 8));
    const uint16_t bitCount = ReadLe16(dib + 14);
    const uint32_t compression = ReadLe32(dib + 16);
    const int32_t xPelsPerMeter = static_cast<int32_t>(ReadLe32(dib + 24));
    const int32_t yPelsPerMeter = static_cast<int32_t>(ReadLe32(dib + 28));
    const uint32_t colorsUsed = ReadLe32(dib + 32);

    // The lowest int32 height is refused because its negation overflows. A header longer than 40
    // bytes is accepted, and the bytes past 40 are skipped.
    if (headerSize < kInfoHeaderSize || headerSize > size || width <= 0 || height == 0 ||
        height == std::numeric_limits<int32_t>::min() || !IsSupportedDepth(bitCount))
        return nullptr;

    uint64_t offset = headerSize;
    // Masks are read only after a 40-byte header; with a longer header none are read. A bitfield
    // DIB of another depth falls to the else branch and is refused.
    if (compression == kBiBitfields && (bitCount == 16 || bitCount == 32)) {
        // Only the masks that mean the plain layout are accepted: 5-5-5 words, or blue, green, red bytes.
        if (headerSize == kInfoHeaderSize) {
            if (size < offset + 12)
                return nullptr;
            const uint32_t red = ReadLe32(dib + offset), green = ReadLe32(dib + offset + 4),
                           blue = ReadLe32(dib + offset + 8);
            // A 5-6-5 word with red 0xF800 and green 0x7E0 does not match, so it is refused.
            const bool plain = bitCount == 16 ? (red == 0x7C00 && green == 0x3E0 && blue == 0x1F)
                                              : (red == 0xFF0000 && green == 0xFF00 && blue == 0xFF);
            if (!plain)
                return nullptr;
            offset += 12;
        }
    } else if (compression != kBiRgb) {
        return nullptr;
    }

    // At palette depths a colour count of 0 means the full table: 16 entries at 4 bits. A 4-bit
    // DIB that states 20 colours is refused. Above 8 bits the stated entries are still skipped
    // over to reach the pixels.
    const uint32_t maxColours = bitCount <= 8 ? (1u << bitCount) : 0;
    const uint64_t colours = bitCount <= 8 ? (colorsUsed ? colorsUsed : maxColours) : colorsUsed;
    if (bitCount <= 8 && colours > maxColours)
        return nullptr;
    const uint64_t paletteOffset = offset;
    // The sums are 64-bit, so even the largest stated colour count cannot wrap.
    offset += colours * 4;
    const int32_t rowCount = height < 0 ? -height : height;
    const uint64_t pitch = static_cast<uint64_t>(DibPitch(bitCount, width));
    // Offset is checked against size first, so size - offset cannot wrap. Width 10 at 24 bits with
    // height -3 needs 3 * 32 = 96 bytes after the palette.
    if (offset > size || pitch * rowCount > size - offset)
        return nullptr;

    badInput = false;
    if (malformed)
        *malformed = badInput;
    FIBITMAP* bitmap = FreeImage_Allocate(width, rowCount, bitCount);
    if (!bitmap)
        return nullptr;
    if (RGBQUAD* palette = FreeImage_GetPalette(bitmap)) {
        // Unlisted entries become black: a 4-bit DIB listing 5 colours leaves entries 5 to 15
        // zero. There is no palette above 8 bits.
        std::memset(palette, 0, maxColours * sizeof(RGBQUAD));
        for (uint64_t i = 0; i < colours; ++i) {
            const uint8_t* entry = dib + paletteOffset + 4 * i;
            // Source entries are blue, green, red; their fourth byte is dropped.
            SetEntry(palette[i], entry[0], entry[1], entry[2]);
        }
    }
    const uint8_t* pixels = dib + offset;
    for (int32_t i = 0; i < rowCount; ++i) {
        // Stored rows run bottom-up; a negative height marks a top-down DIB.
        const int32_t sourceRow = height > 0 ? i : rowCount - 1 - i;
        std::memcpy(FreeImage_GetScanLine(bitmap, i), pixels + pitch * sourceRow, pitch);
    }
    BITMAPINFOHEADER* info = FreeImage_GetInfoHeader(bitmap);
    info->biXPelsPerMeter = xPelsPerMeter;
    info->biYPelsPerMeter = yPelsPerMeter;
    return bitmap;
}

// Always writes a bottom-up BI_RGB DIB with a 40-byte header; 16 and 32 bits are written without
// masks, in the plain layout that BitmapFromPackedDib accepts.
bool RasterImage::GetPackedDib(std::vector<uint8_t>& out) const
{
    if (IsEmpty())
        return false;
    const uint32_t colours = GetColorsUsed();
    const size_t pitch = static_cast<size_t>(Pitch());
    const size_t pixelBytes = pitch * static_cast<size_t>(height_);
    out.assign(kInfoHeaderSize + colours * 4 + pixelBytes, 0);
    uint8_t* p = out.data();
    WriteLe32(p, kInfoHeaderSize);
    WriteLe32(p + 4, static_cast<uint32_t>(width_));
    WriteLe32(p + 8, static_cast<uint32_t>(height_));
    // The plane count is always 1; the important-colours field at 36 is 0.
    WriteLe16(p + 12, 1);
    WriteLe16(p + 14, bitsPerPixel_);
    WriteLe32(p + 16, kBiRgb);
    WriteLe32(p + 20, static_cast<uint32_t>(pixelBytes));
    WriteLe32(p + 24, static_cast<uint32_t>(info_->biXPelsPerMeter));
    WriteLe32(p + 28, static_cast<uint32_t>(info_->biYPelsPerMeter));
    WriteLe32(p + 32, colours);
    WriteLe32(p + 36, 0);
    p += kInfoHeaderSize;
    for (uint32_t i = 0; i < colours; ++i, p += 4) {
        p[0] = palette_[i].rgbBlue;
        p[1] = palette_[i].rgbGreen;
        p[2] = palette_[i].rgbRed;
        p[3] = 0;
    }
    // rows_[height_ - 1] is the bottom row, written first as bottom-up order requires.
    for (int32_t i = 0; i < height_; ++i, p += pitch)
        std::memcpy(p, rows_[height_ - 1 - i], pitch);
    return true;
}

bool RasterImage::LoadFromHDIB(const uint8_t* dib, size_t size)
{
    WaitCursorGuard waitCursor;
    // A null pointer returns false silently and keeps the current picture.
    if (!dib)
        return false;
    bool malformed = false;
    FIBITMAP* copy = BitmapFromPackedDib(dib, size, &malformed);
    if (!copy) {
        // Bad input clears the current picture; an allocation failure keeps it and shows a
        // different message.
        if (malformed) {
            ShowRasterMessage("Copy DIB Error !!!");
            Free();
        } else {
            ShowRasterMessage("Clone DIB failed !");
        }
        return false;
    }
    // Attach leaves the copy with us on refusal, so it is unloaded here.
    if (!Attach(copy)) {
        FreeImage_Unload(copy);
        return false;
    }
    return true;
}

// Returns a palette index at 1, 4 and 8 bits and 0 at other depths. There is no bounds check; the
// Try variants below do one.
uint8_t RasterImage::GetPixel(int32_t x, int32_t y) const
{
    const uint8_t* row = rows_[y];
    switch (bitsPerPixel_) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case 8: return row[x];
    default: return 0;
    }
}

// At 1 bit any nonzero low byte sets ink, so 0x100 clears the pixel. At 4 bits only the low nibble
// is kept. Deeper depths are ignored, but the histogram is still marked stale.
void RasterImage::SetPixel(int32_t x, int32_t y, uint32_t value)
{
    histogramValid_ = false;
    uint8_t* row = rows_[y];
    switch (bitsPerPixel_) {
    case 1: {
        const uint8_t mask = uint8_t(0x80 >> (x & 7));
        if (value & 0xFF)
            row[x >> 3] |= mask;
        else
            row[x >> 3] &= uint8_t(~mask);
        break;
    }
    case 4: {
        uint8_t& byte = row[x >> 1];
        byte = (x & 1) ? uint8_t((byte & 0xF0) | (value & 0x0F)) : uint8_t((byte & 0x0F) | (value & 0x0F) << 4);
        break;
    }
    case 8:
        row[x] = static_cast<uint8_t>(value);
        break;
    default:
        break;
    }
}

void RasterImage::GetPixelRGB(int32_t x, int32_t y, uint8_t& red, uint8_t& green, uint8_t& blue) const
{
    const uint8_t* row = rows_[y];
    switch (bitsPerPixel_) {
    case 1: {
        // The palette is skipped because a set bit always means black after normalising.
        const uint8_t level = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 0 : 255;
        red = green = blue = level;
        break;
    }
    case 4:
    case 8: {
        const RGBQUAD& entry = palette_[GetPixel(x, y)];
        red = entry.rgbRed;
        green = entry.rgbGreen;
        blue = entry.rgbBlue;
        break;
    }
    case 16: {
        // Each 5-bit channel moves to the top of its byte, so 0x7FFF gives 248 for all three.
        const uint16_t v = uint16_t(row[2 * x] | row[2 * x + 1] << 8);
        red = uint8_t((v & 0x7C00) >> 7);
        green = uint8_t((v & 0x3E0) >> 2);
        blue = uint8_t(v * 8);
        break;
    }
    case 24:
        blue = row[3 * x];
        green = row[3 * x + 1];
        red = row[3 * x + 2];
        break;
    case 32:
        blue = row[4 * x];
        green = row[4 * x + 1];
        red = row[4 * x + 2];
        break;
    default:
        break;
    }
}

bool RasterImage::TryGetPixelRGB(int32_t x, int32_t y, uint8_t& red, uint8_t& green, uint8_t& blue) const
{
    // The depth check matters because the default branch of GetPixelRGB would leave the outputs
    // unset.
    if (IsEmpty() || x < 0 || y < 0 || x >= width_ || y >= height_ || !IsSupportedDepth(bitsPerPixel_))
        return false;
    GetPixelRGB(x, y, red, green, blue);
    return true;
}

void RasterImage::GetPixelBGR(int32_t x, int32_t y, uint8_t* bgr) const
{
    // Fills bgr in blue, green, red order.
    GetPixelRGB(x, y, bgr[2], bgr[1], bgr[0]);
}

bool RasterImage::TryGetPixelBGR(int32_t x, int32_t y, uint8_t* bgr) const
{
    return TryGetPixelRGB(x, y, bgr[2], bgr[1], bgr[0]);
}

void RasterImage::SetPixelRGB(int32_t x, int32_t y, uint8_t red, uint8_t green, uint8_t blue)
{
    histogramValid_ = false;
    uint8_t* row = rows_[y];
    switch (bitsPerPixel_) {
    case 1:
    case 4:
    case 8:
        // At palette depths red is taken as the index or ink value, and green and blue are
        // ignored.
        SetPixel(x, y, red);
        break;
    case 16: {
        // Each channel keeps its top 5 bits: red 255 alone gives 31 << 10 = 0x7C00.
        const uint16_t v = uint16_t((red / 8) << 10 | (green / 8) << 5 | (blue >> 3));
        row[2 * x] = uint8_t(v);
        row[2 * x + 1] = uint8_t(v >> 8);
        break;
    }
    case 24:
        row[3 * x] = blue;
        row[3 * x + 1] = green;
        row[3 * x + 2] = red;
        break;
    case 32:
        row[4 * x] = blue;
        row[4 * x + 1] = green;
        row[4 * x + 2] = red;
        // The fourth byte is always cleared.
        row[4 * x + 3] = 0;
        break;
    default:
        break;
    }
}

bool RasterImage::TrySetPixelBGR(int32_t x, int32_t y, const uint8_t* bgr)
{
    if (IsEmpty() || x < 0 || y < 0 || x >= width_ || y >= height_ || !IsSupportedDepth(bitsPerPixel_))
        return false;
    SetPixelRGB(x, y, bgr[2], bgr[1], bgr[0]);
    return true;
}

uint32_t RasterImage::GetColorsUsed() const
{
    return bitmap_ ? FreeImage_GetColorsUsed(bitmap_) : 0;
}

bool RasterImage::SetPaletteEntry(int index, const uint8_t* bgr)
{
    // Depths above 8 bits have no palette, so they return false.
    if (!palette_ || index < 0 || static_cast<uint32_t>(index) >= GetColorsUsed())
        return false;
    SetEntry(palette_[index], bgr[0], bgr[1], bgr[2]);
    histogramValid_ = false;
    return true;
}

uint8_t RasterImage::SetPaletteGray(int index, uint8_t value)
{
    // Images above 8 bits have no palette to write into.
    if (palette_ && index >= 0 && static_cast<uint32_t>(index) < GetColorsUsed()) {
        SetEntry(palette_[index], value, value, value);
        histogramValid_ = false;
    }
    // The value is returned whether or not an entry was written.
    return value;
}

int32_t RasterImage::FindNearestPaletteIndex(const uint8_t* bgr) const
{
    if (!palette_)
        return -1;
    const uint32_t colours = GetColorsUsed();
    int32_t best = -1;
    int32_t bestDistance = std::numeric_limits<int32_t>::max();
    // An exact match returns at once. Otherwise, since only a strictly smaller distance replaces
    // best, ties keep the lowest index. With no entries the result stays -1.
    for (uint32_t i = 0; i < colours; ++i) {
        const uint8_t entry[3] = {palette_[i].rgbBlue, palette_[i].rgbGreen, palette_[i].rgbRed};
        const int32_t distance = WeightedColorDistance(bgr, entry);
        if (distance == 0)
            return static_cast<int32_t>(i);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int32_t>(i);
        }
    }
    return best;
}

bool RasterImage::HasGrayRampPalette() const
{
    if (IsEmpty() || bitsPerPixel_ != 8)
        return false;
    const uint32_t colours = GetColorsUsed();
    // Only the used entries are checked, and only at 8 bits, so a 4-bit grey image never counts as
    // a ramp.
    for (uint32_t i = 0; i < colours; ++i) {
        const RGBQUAD& entry = palette_[i];
        if (entry.rgbRed != i || entry.rgbGreen != i || entry.rgbBlue != i)
            return false;
    }
    return true;
}

bool RasterImage::SetGrayRampPalette()
{
    if (IsEmpty() || bitsPerPixel_ != 8)
        return false;
    // Writes all 256 entries, which assumes an 8-bit palette has room for 256.
    for (int i = 0; i < 256; ++i)
        SetEntry(palette_[i], uint8_t(i), uint8_t(i), uint8_t(i));
    histogramValid_ = false;
    return true;
}

uint32_t RasterImage::GetDIBSize() const
{
    return bitmap_ ? FreeImage_GetDIBSize(bitmap_) : 0;
}

void RasterImage::Fill(uint8_t value)
{
    // Every byte that holds pixels, the partly used last byte of a row included, so Fill(0) really
    // clears a 1-bit image.
    histogramValid_ = false;
    // Width 10 at 1 bit gives 2 bytes per row, and the padding stays as it was. The value goes
    // into every byte, so at 16 bits it fills both bytes of each pixel.
    const size_t bytes = (static_cast<size_t>(width_) * bitsPerPixel_ + 7) / 8;
    for (int32_t y = 0; y < height_; ++y)
        std::memset(rows_[y], value, bytes);
}

bool RasterImage::GetResolution(int32_t& pixelsPerMetre) const
{
    if (IsEmpty())
        return false;
    pixelsPerMetre = info_->biXPelsPerMeter;
    // Only the x resolution is read. A value of at most 1 dot per inch (below 40 per metre)
    // becomes 7874, about 200 per inch.
    if (pixelsPerMetre / 100.0 * 2.54 <= 1.0)
        pixelsPerMetre = 7874;
    return true;
}

bool RasterImage::SetResolution(int32_t pixelsPerMetre)
{
    if (IsEmpty())
        return false;
    // Both axes are set; no range is checked.
    info_->biXPelsPerMeter = pixelsPerMetre;
    info_->biYPelsPerMeter = pixelsPerMetre;
    return true;
}

int32_t RasterImage::GetXPelsPerMeter() const
{
    // The raw value without the default that GetResolution applies; 0 when there is no header.
    return info_ ? info_->biXPelsPerMeter : 0;
}

bool RasterImage::MakeGrayCopy(RasterImage& gray) const
{
    if (IsEmpty())
        return false;
    // A grey ramp already stores grey levels as indices, so a plain copy is enough.
    if (HasGrayRampPalette())
        return gray.CopyFrom(this);
    FIBITMAP* bitmap = FreeImage_Allocate(width_, height_, 8);
    if (!bitmap)
        return false;
    RGBQUAD* palette = FreeImage_GetPalette(bitmap);
    for (int i = 0; i < 256; ++i)
        SetEntry(palette[i], uint8_t(i), uint8_t(i), uint8_t(i));
    // Zeroed so that unused indices read 0. Above 8 bits GreyRow computes the grey directly and
    // never reads the table.
    uint8_t greyOfIndex[256] = {};
    FillGreyTable(*this, greyOfIndex);
    for (int32_t y = 0; y < height_; ++y)
        GreyRow(*this, greyOfIndex, y, 0, width_, FreeImage_GetScanLine(bitmap, height_ - 1 - y));
    BITMAPINFOHEADER* info = FreeImage_GetInfoHeader(bitmap);
    info->biXPelsPerMeter = info_->biXPelsPerMeter;
    info->biYPelsPerMeter = info_->biYPelsPerMeter;
    // `gray` loses its old picture only here, on success; a failed allocation leaves it untouched.
    if (!gray.Attach(bitmap)) {
        FreeImage_Unload(bitmap);
        return false;
    }
    return true;
}

bool RasterImage::ConvertToGray()
{
    if (IsEmpty())
        return false;
    if (HasGrayRampPalette())
        return true;
    // Built apart and moved in, so a failure leaves this picture unchanged. MoveTo brings gray's
    // flags: isColor_ becomes true and thinned_ false.
    RasterImage gray;
    if (!MakeGrayCopy(gray))
        return false;
    return gray.MoveTo(this);
}

bool RasterImage::AttachResult(FIBITMAP* result)
{
    // The resolution is copied first, because Attach replaces info_. Either way `result` is taken
    // over: attached, or unloaded on refusal.
    CopyResolution(result, info_);
    if (Attach(result))
        return true;
    FreeImage_Unload(result);
    return false;
}
