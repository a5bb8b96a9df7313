// The eight neighbours of a pixel on a 1-bit raster.
//
// A neighbour code is one byte with one bit per neighbour (or, for a walking direction, the single
// bit of that neighbour): 1 up-left, 2 up, 4 up-right, 8 left, 16 right, 32 down-left, 64 down,
// 128 down-right. Up is the row above on the screen (y - 1). Rows are addressed top-down; pixel x
// is bit 7 - (x mod 8) of byte x / 8 of its row; a set bit is ink.
#pragma once

#include <cstdint>

class RasterImage;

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
bool IsInkPixel(const RasterImage& raster, int32_t x, int32_t y);
// (x, y) must lie inside the image.
void SetInkPixel(RasterImage& raster, int32_t x, int32_t y, bool ink);
// Does nothing outside the image.
void SetInkPixelChecked(RasterImage& raster, int32_t x, int32_t y, bool ink);
// The code of the ink neighbours of (x, y); neighbours outside the image are white.
uint8_t InkNeighbourCode(const RasterImage& raster, int32_t x, int32_t y);
// Moves (x, y) onto its first ink neighbour in the order 1, 2, 4, ..., 128 and gives its bit;
// false (no move) when no neighbour is ink. This order is the tie-break of every centre-line walk.
bool StepToInkNeighbour(const RasterImage& raster, int32_t& x, int32_t& y, uint8_t& code);
// The same move without the code.
bool StepToInkNeighbour(const RasterImage& raster, int32_t& x, int32_t& y);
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
