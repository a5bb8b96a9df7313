// The eight neighbours of a pixel on a 1-bit raster.
//
// A neighbour code is one byte with one bit per neighbour (or, for a walking direction, the single
// bit of that neighbour): 1 up-left, 2 up, 4 up-right, 8 left, 16 right, 32 down-left, 64 down,
// 128 down-right. Up is the row above on the screen (y - 1). Rows are addressed top-down; pixel x
// is bit 7 - (x mod 8) of byte x / 8 of its row; a set bit is ink.
#pragma once

#include "raster/RasterImage.h"

#include <cstdint>

enum NeighbourBit : uint8_t {
    kUpLeft = 1,
    kUp = 2,
    kUpRight = 4,
    kLeft = 8,
    kRight = 16,
    kDownLeft = 32,
    kDown = 64,
    kDownRight = 128,
};

// Moves (x, y) one step in the direction; false (no move) for a value that is not a single bit.
bool MoveByNeighbourCode(uint8_t code, int32_t& x, int32_t& y);
// The opposite direction (1 <-> 128, 2 <-> 64, 4 <-> 32, 8 <-> 16); 0 for any other value.
uint8_t OppositeNeighbourCode(uint8_t code);

// False outside the image.
inline bool IsInkPixel(const RasterImage& raster, int32_t x, int32_t y);
// (x, y) must lie inside the image.
inline void SetInkPixel(RasterImage& raster, int32_t x, int32_t y, bool ink);
// Does nothing outside the image.
void SetInkPixelChecked(RasterImage& raster, int32_t x, int32_t y, bool ink);
// The code of the ink neighbours of (x, y); neighbours outside the image are white.
inline uint8_t InkNeighbourCode(const RasterImage& raster, int32_t x, int32_t y);
// Moves (x, y) onto its first ink neighbour in the order 1, 2, 4, ..., 128 and gives its bit;
// false (no move) when no neighbour is ink. This order is the tie-break of every centre-line walk.
inline bool StepToInkNeighbour(const RasterImage& raster, int32_t& x, int32_t& y, uint8_t& code);
// The same move without the code.
inline bool StepToInkNeighbour(const RasterImage& raster, int32_t& x, int32_t& y);
// False when the pixel itself is ink; else whether the pixel above, left, right or below is ink.
bool HasInkFourNeighbour(const RasterImage& raster, int32_t x, int32_t y);

// Small helpers on codes.
bool TestNeighbourBit(uint8_t code, uint8_t bit);
uint8_t SetNeighbourBit(uint8_t code, uint8_t bit, bool set);
int CountNeighbourBits(uint8_t code);
// The code reordered clockwise round the pixel: new bits 0-7 are up-left, up, up-right, right,
// down-right, down, down-left, left.
uint8_t ClockwiseNeighbourCode(uint8_t code);
// Whether more than two groups of adjacent ink neighbours surround the pixel.
bool HasMoreThanTwoNeighbourGroups(uint8_t code);
// After filling each corner whose two side neighbours are ink: true when two or more groups
// remain, or when fewer remain and no neighbour was merged into a group (also for all eight).
bool IsNeighbourhoodJoint(uint8_t code);

// The first ink neighbour in the preference order for a walk that came from the given direction;
// 'count' receives the number of ink neighbours. 0 (count 0) when no listed neighbour is ink.
uint8_t ChooseNextDirection(uint8_t cameFrom, uint8_t code, int& count);
// Clears (x, y), moves one step in the direction ChooseNextDirection picks and stores the
// opposite of that step in 'cameFrom'; false when no direction was found.
bool StepAlong(RasterImage& raster, uint8_t& cameFrom, int32_t& x, int32_t& y, int& count);

// ---- The helpers that every walk over the skeleton calls for each pixel, inlined there ----

namespace pixel_neighbourhood {

// Offsets of the bits 1, 2, 4, ..., 128 in bit order.
struct Offset {
    int8_t dx;
    int8_t dy;
};
inline constexpr Offset kOffsets[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

inline bool InkAt(const uint8_t* row, int32_t x)
{
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

inline bool Inside(const RasterImage& raster, int32_t x, int32_t y)
{
    return x >= 0 && y >= 0 && x < raster.Width() && y < raster.Height();
}

// Whether the pixel is no nearer the border than one pixel, so that all its neighbours lie inside.
inline bool AwayFromBorder(const RasterImage& raster, int32_t x, int32_t y)
{
    return x > 0 && y > 0 && x < raster.Width() - 1 && y < raster.Height() - 1;
}

} // namespace pixel_neighbourhood

inline bool IsInkPixel(const RasterImage& raster, int32_t x, int32_t y)
{
    return pixel_neighbourhood::Inside(raster, x, y) && pixel_neighbourhood::InkAt(raster.Row(y), x);
}

inline void SetInkPixel(RasterImage& raster, int32_t x, int32_t y, bool ink)
{
    uint8_t& byte = raster.Row(y)[x >> 3];
    const uint8_t mask = static_cast<uint8_t>(0x80u >> (x & 7));
    byte = ink ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
}

inline uint8_t InkNeighbourCode(const RasterImage& raster, int32_t x, int32_t y)
{
    using pixel_neighbourhood::kOffsets;
    uint8_t code = 0;
    if (pixel_neighbourhood::AwayFromBorder(raster, x, y)) {
        const uint8_t* rows[3] = {raster.Row(y - 1), raster.Row(y), raster.Row(y + 1)};
        for (int i = 0; i < 8; ++i)
            if (pixel_neighbourhood::InkAt(rows[1 + kOffsets[i].dy], x + kOffsets[i].dx))
                code = static_cast<uint8_t>(code | (1u << i));
        return code;
    }
    for (int i = 0; i < 8; ++i)
        if (IsInkPixel(raster, x + kOffsets[i].dx, y + kOffsets[i].dy))
            code = static_cast<uint8_t>(code | (1u << i));
    return code;
}

inline bool StepToInkNeighbour(const RasterImage& raster, int32_t& x, int32_t& y, uint8_t& code)
{
    using pixel_neighbourhood::kOffsets;
    if (pixel_neighbourhood::AwayFromBorder(raster, x, y)) {
        const uint8_t* rows[3] = {raster.Row(y - 1), raster.Row(y), raster.Row(y + 1)};
        for (int i = 0; i < 8; ++i) {
            if (pixel_neighbourhood::InkAt(rows[1 + kOffsets[i].dy], x + kOffsets[i].dx)) {
                x += kOffsets[i].dx;
                y += kOffsets[i].dy;
                code = static_cast<uint8_t>(1u << i);
                return true;
            }
        }
        return false;
    }
    for (int i = 0; i < 8; ++i) {
        if (IsInkPixel(raster, x + kOffsets[i].dx, y + kOffsets[i].dy)) {
            x += kOffsets[i].dx;
            y += kOffsets[i].dy;
            code = static_cast<uint8_t>(1u << i);
            return true;
        }
    }
    return false;
}

inline bool StepToInkNeighbour(const RasterImage& raster, int32_t& x, int32_t& y)
{
    uint8_t code;
    return StepToInkNeighbour(raster, x, y, code);
}
