/*
 * Implements the neighbour-code helpers: moving by a single-bit direction and reversing it,
 * counting groups of adjacent ink neighbours round a pixel, and stepping a walk along a skeleton.
 * Grouping works on the clockwise reordering of a code, where adjacent neighbours sit in adjacent
 * bits, so ReduceToOneBitPerGroup can treat the byte as a ring. StepAlong clears each pixel before
 * reading its neighbours, so a walk never returns onto a pixel it has left, and it stores the
 * reverse of each step as the next call's cameFrom.
 */
#include "trace/PixelNeighbourhood.h"

#include "raster/RasterImage.h"

#include <bit>

using pixel_neighbourhood::Inside;
using pixel_neighbourhood::kOffsets;

namespace {

int SingleBitIndex(uint8_t code)
{
    // Zero or a code with several bits gives -1; for example 16 (right) gives 4, whose offset is
    // {1, 0}.
    return std::has_single_bit(static_cast<unsigned>(code)) ? std::countr_zero(static_cast<unsigned>(code)) : -1;
}

// Keeps one bit per group of adjacent set bits of a circular 8-bit code: walking round from the
// first clear bit, every set bit whose successor is also set is cleared. Answers the number of
// bits cleared; a code with every bit set loses them all.
int ReduceToOneBitPerGroup(uint8_t& circular)
{
    if (circular == 0xFF) {
        circular = 0;
        return 8;
    }
    // The code is not 0xFF here, so start is below 8. Walking from just after a clear bit meets
    // each group from its first bit, so the group's last bit survives: 0b00000111 gives start 3,
    // bits 0 and 1 are cleared, bit 2 stays, answering 2.
    const int start = std::countr_one(static_cast<unsigned>(circular)); // the first clear bit
    int cleared = 0;
    for (int step = 1; step <= 8; ++step) {
        const int bit = (start + step) & 7;
        const int successor = (bit + 1) & 7;
        if ((circular >> bit & 1) && (circular >> successor & 1)) {
            circular = static_cast<uint8_t>(circular & ~(1u << bit));
            ++cleared;
        }
    }
    return cleared;
}

} // namespace

bool MoveByNeighbourCode(uint8_t code, int32_t& x, int32_t& y)
{
    const int index = SingleBitIndex(code);
    if (index < 0)
        return false;
    x += kOffsets[index].dx;
    y += kOffsets[index].dy;
    return true;
}

uint8_t OppositeNeighbourCode(uint8_t code)
{
    // The offsets of bit i and bit 7 - i are opposite.
    const int index = SingleBitIndex(code);
    // For example up (bit index 1) gives 1 << 6, which is 64 (down).
    return index < 0 ? 0 : static_cast<uint8_t>(1u << (7 - index));
}

void SetInkPixelChecked(RasterImage& raster, int32_t x, int32_t y, bool ink)
{
    if (Inside(raster, x, y))
        SetInkPixel(raster, x, y, ink);
}

bool HasInkFourNeighbour(const RasterImage& raster, int32_t x, int32_t y)
{
    if (IsInkPixel(raster, x, y))
        return false;
    return IsInkPixel(raster, x, y - 1) || IsInkPixel(raster, x - 1, y) || IsInkPixel(raster, x + 1, y)
           || IsInkPixel(raster, x, y + 1);
}

bool TestNeighbourBit(uint8_t code, uint8_t bit)
{
    return (code & bit) != 0;
}

uint8_t SetNeighbourBit(uint8_t code, uint8_t bit, bool set)
{
    return set ? static_cast<uint8_t>(code | bit) : static_cast<uint8_t>(code & ~bit);
}

int CountNeighbourBits(uint8_t code)
{
    return std::popcount(static_cast<unsigned>(code));
}

uint8_t ClockwiseNeighbourCode(uint8_t code)
{
    constexpr uint8_t kClockwise[8] = {kUpLeft, kUp, kUpRight, kRight, kDownRight, kDown, kDownLeft, kLeft};
    uint8_t circular = 0;
    for (int i = 0; i < 8; ++i)
        if (code & kClockwise[i])
            circular = static_cast<uint8_t>(circular | (1u << i));
    return circular;
}

bool HasMoreThanTwoNeighbourGroups(uint8_t code)
{
    uint8_t circular = ClockwiseNeighbourCode(code);
    ReduceToOneBitPerGroup(circular);
    // After the reduction each group keeps one bit, so the count is the number of groups; a full
    // ring is reduced to 0 and answers false.
    return CountNeighbourBits(circular) > 2;
}

bool IsNeighbourhoodJoint(uint8_t code)
{
    uint8_t circular = ClockwiseNeighbourCode(code);
    // Corners sit at the even circular positions, between the sides before and after them.
    for (int corner = 0; corner < 8; corner += 2) {
        // Corner 0 (up-left) lies between left (position 7) and up (position 1).
        const int before = (corner + 7) & 7;
        const int after = corner + 1;
        if ((circular >> before & 1) && (circular >> after & 1))
            circular = static_cast<uint8_t>(circular | (1u << corner));
    }
    if (circular == 0xFF)
        return true;
    const int cleared = ReduceToOneBitPerGroup(circular);
    const int groups = CountNeighbourBits(circular);
    // Only up answers true (one group, nothing cleared); up and up-right answer false (one group,
    // one bit cleared).
    return groups >= 2 || cleared == 0;
}

uint8_t ChooseNextDirection(uint8_t cameFrom, uint8_t code, int& count)
{
    struct Preference {
        uint8_t cameFrom;
        uint8_t order[7];
    };
    // Each row starts with the direction straight on from the one the walk came from; for example
    // cameFrom 1 tries 128 first.
    static constexpr Preference kPreferences[] = {
        {1, {128, 64, 16, 4, 32, 2, 8}},  {2, {64, 32, 128, 16, 8, 4, 1}},  {4, {32, 64, 8, 1, 128, 16, 2}},
        {8, {16, 128, 4, 64, 2, 32, 1}},  {16, {8, 32, 1, 64, 2, 128, 0}},  {32, {4, 16, 2, 128, 1, 64, 8}},
        {64, {2, 4, 1, 16, 8, 32, 128}},  {128, {1, 8, 2, 32, 4, 64, 16}},
    };
    count = CountNeighbourBits(code);
    for (const Preference& p : kPreferences) {
        if (p.cameFrom != cameFrom)
            continue;
        for (uint8_t direction : p.order)
            if (direction && (code & direction))
                return direction;
        break;
    }
    // A cameFrom with no row, or no listed neighbour in ink, ends here, and the count set above is
    // reset.
    count = 0;
    return 0;
}

bool StepAlong(RasterImage& raster, uint8_t& cameFrom, int32_t& x, int32_t& y, int& count)
{
    // Clearing first keeps the pixel just left out of the code read next.
    SetInkPixel(raster, x, y, false);
    const uint8_t direction = ChooseNextDirection(cameFrom, InkNeighbourCode(raster, x, y), count);
    if (!direction)
        return false;
    MoveByNeighbourCode(direction, x, y);
    cameFrom = OppositeNeighbourCode(direction);
    return true;
}
