// Helpers of the raster operations that build new FreeImage bitmaps (internal to raster/).
#pragma once

#include <FreeImage.h>

#include <cstdint>
#include <vector>

// A new 1-bit bitmap with palette entry 0 white and entry 1 black and every pixel background, so
// attaching it keeps its bits. Null when it cannot be allocated.
inline FIBITMAP* NewBackgroundBitmap(int32_t width, int32_t height)
{
    FIBITMAP* bitmap = FreeImage_Allocate(width, height, 1);
    if (!bitmap)
        return nullptr;
    RGBQUAD* palette = FreeImage_GetPalette(bitmap);
    palette[0] = RGBQUAD{255, 255, 255, 0};
    palette[1] = RGBQUAD{0, 0, 0, 0};
    return bitmap;
}

// The resolution fields of a header, copied unchanged.
inline void CopyResolution(FIBITMAP* to, const BITMAPINFOHEADER* from)
{
    BITMAPINFOHEADER* info = FreeImage_GetInfoHeader(to);
    info->biXPelsPerMeter = from->biXPelsPerMeter;
    info->biYPelsPerMeter = from->biYPelsPerMeter;
}

// Picture row y (from the top) of a bitmap that is not attached to a RasterImage.
inline uint8_t* TopDownRow(FIBITMAP* bitmap, int32_t y)
{
    return FreeImage_GetScanLine(bitmap, static_cast<int>(FreeImage_GetHeight(bitmap)) - 1 - y);
}

// Every picture row of a bitmap, from the top.
inline std::vector<uint8_t*> TopDownRows(FIBITMAP* bitmap)
{
    const int height = static_cast<int>(FreeImage_GetHeight(bitmap));
    std::vector<uint8_t*> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] = FreeImage_GetScanLine(bitmap, height - 1 - y);
    return rows;
}

// Packs one 1-bit row from a per-pixel ink test: bit 7 of byte 0 is column 0. The bytes are
// written whole, so the padding bits of the last byte end up clear.
template <class IsInk>
inline void PackInkRow(int32_t width, uint8_t* out, IsInk isInk)
{
    const int32_t fullBytes = width / 8;
    int32_t x = 0;
    for (int32_t k = 0; k < fullBytes; ++k, x += 8) {
        uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit)
            byte = uint8_t(byte << 1 | (isInk(x + bit) ? 1 : 0));
        out[k] = byte;
    }
    if (x < width) {
        uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit)
            byte = uint8_t(byte << 1 | ((x + bit < width && isInk(x + bit)) ? 1 : 0));
        out[fullBytes] = byte;
    }
}
