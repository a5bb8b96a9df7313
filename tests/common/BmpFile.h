// BMP files built byte by byte, as other programs write them: the 40-byte info header and the newer
// 108- and 124-byte ones (ImageMagick's and GIMP's default), with the resolution a test chooses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Writes `value` little-endian into `size` bytes at `at`.
inline void PutLe(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// A BMP file with an info header of `headerSize` bytes (40, 108 or 124), bottom-up rows, at 1, 24 or 32
// bits a pixel; pixel (x, y), y = 0 the top row, has the colour `colour(x, y)` (0xRRGGBB; at 1 bit
// black or white). The 32-bit form uses bit fields with an alpha channel, as ImageMagick writes it. The
// header stores `pixelsPerMetre` as both resolutions (0: none stored).
inline std::vector<uint8_t> BmpFile(uint32_t headerSize, int width, int height, int bits,
                                    const std::function<uint32_t(int, int)>& colour, uint32_t pixelsPerMetre = 3780)
{
    const uint32_t paletteBytes = bits == 1 ? 8 : 0;
    const uint32_t pitch = (uint32_t(width) * uint32_t(bits) + 31) / 32 * 4;
    const uint32_t pixelOffset = 14 + headerSize + paletteBytes;
    std::vector<uint8_t> bytes(pixelOffset + pitch * uint32_t(height), 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutLe(bytes, 2, uint32_t(bytes.size()), 4);
    PutLe(bytes, 10, pixelOffset, 4);
    PutLe(bytes, 14, headerSize, 4);
    PutLe(bytes, 18, uint32_t(width), 4);
    PutLe(bytes, 22, uint32_t(height), 4);
    PutLe(bytes, 26, 1, 2);
    PutLe(bytes, 28, uint32_t(bits), 2);
    PutLe(bytes, 30, bits == 32 ? 3 : 0, 4);  // bit fields for 32 bits
    PutLe(bytes, 34, pitch * uint32_t(height), 4);
    PutLe(bytes, 38, pixelsPerMetre, 4);
    PutLe(bytes, 42, pixelsPerMetre, 4);
    if (headerSize >= 108) {
        PutLe(bytes, 54, 0x00FF0000, 4);
        PutLe(bytes, 58, 0x0000FF00, 4);
        PutLe(bytes, 62, 0x000000FF, 4);
        PutLe(bytes, 66, 0xFF000000, 4);
        PutLe(bytes, 70, 0x73524742, 4);  // "sRGB"
    }
    if (bits == 1)
        PutLe(bytes, 14 + headerSize + 4, 0x00FFFFFF, 4);  // palette: black, white
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bytes.data() + pixelOffset + pitch * uint32_t(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colour(x, y);
            if (bits == 1) {
                if (c != 0)
                    row[x / 8] |= uint8_t(0x80 >> (x % 8));
            } else {
                const int size = bits / 8;
                row[size * x] = uint8_t(c);
                row[size * x + 1] = uint8_t(c >> 8);
                row[size * x + 2] = uint8_t(c >> 16);
                if (size == 4)
                    row[size * x + 3] = 0xFF;
            }
        }
    }
    return bytes;
}
