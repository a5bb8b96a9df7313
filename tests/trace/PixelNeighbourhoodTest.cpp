/*
 * Checks the 8-bit neighbour codes, in which bit i stands for the neighbour at kOffsets[i]. It
 * covers moving by a code, inverting, counting, reordering and classifying codes, stepping along
 * ink, and the row window that must give the same codes as the per-pixel lookup. Random rasters
 * use fixed seeds, so each run checks the same pixels.
 */
#include "RasterArt.h"

#include "trace/NeighbourWindow.h"
#include "trace/PixelNeighbourhood.h"

namespace {

// Neighbours in row-major order with y growing down. For example, bit 32 (i = 5) is (-1, +1),
// down-left.
const int kOffsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

} // namespace

// Only a code with exactly one bit moves the point. Zero, or several bits such as 3, 255 or 96,
// return false and leave x and y as they were.
TEST(PixelNeighbourhood, MoveByNeighbourCode)
{
    for (int i = 0; i < 8; ++i) {
        int32_t x = 5, y = 5;
        EXPECT_TRUE(MoveByNeighbourCode(static_cast<uint8_t>(1 << i), x, y));
        EXPECT_EQ(x, 5 + kOffsets[i][0]);
        EXPECT_EQ(y, 5 + kOffsets[i][1]);
    }
    int32_t x = 5, y = 5;
    EXPECT_TRUE(MoveByNeighbourCode(32, x, y));
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 6);
    for (uint8_t invalid : {0, 3, 255, 96}) {
        x = 5;
        y = 5;
        EXPECT_FALSE(MoveByNeighbourCode(invalid, x, y)) << int(invalid);
        EXPECT_EQ(x, 5);
        EXPECT_EQ(y, 5);
    }
}

// Bit i maps to bit 7 - i, the neighbour on the far side. Codes with no bit or several bits give
// 0.
TEST(PixelNeighbourhood, OppositeNeighbourCode)
{
    const struct {
        uint8_t code;
        uint8_t opposite;
    } cases[] = {{1, 128}, {128, 1}, {2, 64}, {64, 2}, {4, 32}, {32, 4}, {8, 16}, {16, 8}, {0, 0}, {6, 0}, {255, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(OppositeNeighbourCode(c.code), c.opposite) << int(c.code);
}

TEST(PixelNeighbourhood, PixelTestsAndCodes)
{
    auto raster = RasterFromArt({"#..#", ".#..", "...#"});
    EXPECT_TRUE(IsInkPixel(*raster, 0, 0));
    EXPECT_FALSE(IsInkPixel(*raster, -1, 0));
    EXPECT_FALSE(IsInkPixel(*raster, 4, 0));
    EXPECT_FALSE(IsInkPixel(*raster, 0, 3));
    EXPECT_EQ(InkNeighbourCode(*raster, 1, 1), 1);
    EXPECT_EQ(InkNeighbourCode(*raster, 0, 0), 128);
    EXPECT_EQ(InkNeighbourCode(*raster, 3, 2), 0);
    // The ink around (2, 1) is (3, 0) up-right (4), (1, 1) left (8) and (3, 2) down-right (128).
    EXPECT_EQ(InkNeighbourCode(*raster, 2, 1), 4 | 8 | 128);

    // The checked setter ignores coordinates outside the raster; the plain setter is only used
    // inside it.
    SetInkPixelChecked(*raster, 9, 9, true); // outside: nothing happens
    SetInkPixelChecked(*raster, 2, 2, true);
    EXPECT_TRUE(IsInkPixel(*raster, 2, 2));
    SetInkPixel(*raster, 2, 2, false);
    EXPECT_FALSE(IsInkPixel(*raster, 2, 2));

    // Only the four side neighbours count, and never the pixel itself: (0, 2) touches ink only
    // through the diagonal (1, 1).
    EXPECT_FALSE(HasInkFourNeighbour(*raster, 1, 1)); // ink itself
    EXPECT_TRUE(HasInkFourNeighbour(*raster, 1, 0));
    EXPECT_FALSE(HasInkFourNeighbour(*raster, 0, 2)); // only diagonal ink
}

// The first ink neighbour in bit order wins: the point moves there and `code` gets that
// neighbour's bit. In `two`, the right neighbour (16) comes before the one below (64). With no ink
// around, it returns false and the point stays put.
TEST(PixelNeighbourhood, StepToInkNeighbourOrder)
{
    auto diagonal = RasterFromArt({"...", ".#.", "..."});
    int32_t x = 0, y = 0;
    uint8_t code = 0;
    EXPECT_TRUE(StepToInkNeighbour(*diagonal, x, y, code));
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    EXPECT_EQ(code, 128);

    auto two = RasterFromArt({".#.", "#..", "..."});
    x = 0;
    y = 0;
    EXPECT_TRUE(StepToInkNeighbour(*two, x, y, code));
    EXPECT_EQ(code, 16);
    EXPECT_EQ(x, 1);

    // A diagonal neighbour above wins over the straight neighbour beside it.
    auto tie = RasterFromArt({"....", "...#", "..##", "...."});
    x = 2;
    y = 2;
    EXPECT_TRUE(StepToInkNeighbour(*tie, x, y, code));
    EXPECT_EQ(code, 4);

    auto lone = RasterFromArt({"...", ".#.", "..."});
    x = 1;
    y = 1;
    EXPECT_FALSE(StepToInkNeighbour(*lone, x, y, code));
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
}

// The expected step is the first ink neighbour found by scanning kOffsets in order, border pixels
// included. The overload without a code must move to the same place.
TEST(PixelNeighbourhood, StepToInkNeighbourAgreesOnBorderAndInside)
{
    std::mt19937 rng(5);
    for (int round = 0; round < 20; ++round) {
        auto raster = BlankRaster(1 + rng() % 20, 1 + rng() % 12);
        for (int32_t y = 0; y < raster->Height(); ++y)
            for (int32_t x = 0; x < raster->Width(); ++x)
                SetInkPixel(*raster, x, y, rng() % 3 == 0);
        for (int32_t y = 0; y < raster->Height(); ++y) {
            for (int32_t x = 0; x < raster->Width(); ++x) {
                int expected = -1;
                for (int i = 0; i < 8 && expected < 0; ++i)
                    if (IsInkPixel(*raster, x + kOffsets[i][0], y + kOffsets[i][1]))
                        expected = i;
                int32_t nx = x, ny = y;
                uint8_t code = 0;
                ASSERT_EQ(StepToInkNeighbour(*raster, nx, ny, code), expected >= 0);
                if (expected >= 0) {
                    EXPECT_EQ(code, 1 << expected);
                    EXPECT_EQ(nx, x + kOffsets[expected][0]);
                    EXPECT_EQ(ny, y + kOffsets[expected][1]);
                }
                int32_t px = x, py = y;
                EXPECT_EQ(StepToInkNeighbour(*raster, px, py), expected >= 0);
                EXPECT_EQ(px, nx);
                EXPECT_EQ(py, ny);
            }
        }
    }
}

// 0xB5 has five set bits. ClockwiseNeighbourCode renumbers the bits clockwise from the upper-left
// neighbour. Right goes from 16 to 8, down-right from 128 to 16, and left from 8 to 128; a full
// code stays full.
TEST(PixelNeighbourhood, CodeHelpers)
{
    EXPECT_TRUE(TestNeighbourBit(6, 4));
    EXPECT_FALSE(TestNeighbourBit(6, 8));
    EXPECT_EQ(SetNeighbourBit(6, 8, true), 14);
    EXPECT_EQ(SetNeighbourBit(6, 2, false), 4);
    EXPECT_EQ(CountNeighbourBits(0xB5), 5);

    const struct {
        uint8_t code;
        uint8_t clockwise;
    } reorder[] = {{1, 1}, {2, 2}, {4, 4}, {16, 8}, {128, 16}, {64, 32}, {32, 64}, {8, 128}, {255, 255}};
    for (const auto& c : reorder)
        EXPECT_EQ(ClockwiseNeighbourCode(c.code), c.clockwise) << int(c.code);
}

// Groups are runs of set neighbours around the ring. Two side neighbours are one group when the
// corner between them sits between them on the ring, even if that corner is unset.
TEST(PixelNeighbourhood, GroupClassifiers)
{
    const struct {
        uint8_t code;
        bool moreThanTwo;
        bool joint;
    } cases[] = {
        {0, false, true},                 // no neighbour, nothing merged
        {2, false, true},                 // one neighbour
        {2 | 4, false, false},            // one group of two
        {2 | 64, false, true},            // two groups: a line through
        {2 | 32 | 128, true, true},       // three groups: a Y
        {2 | 8, false, false},            // up and left: the corner joins them into one group
        {1 | 4 | 32 | 128, true, true},   // a diagonal cross
        {255, false, true},               // every neighbour
        {2 | 8 | 16 | 64, true, true},    // a cross: the corners make one ring
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HasMoreThanTwoNeighbourGroups(c.code), c.moreThanTwo) << int(c.code);
        EXPECT_EQ(IsNeighbourhoodJoint(c.code), c.joint) << int(c.code);
    }
}

// A direction with several bits, such as 3, gives 0 and a count of 0. Coming from 1 with every
// neighbour free, it picks the opposite, 128, and counts all 8.
TEST(PixelNeighbourhood, ChooseNextDirectionAndStepAlong)
{
    int count = -1;
    EXPECT_EQ(ChooseNextDirection(1, 0xFF, count), 128);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(ChooseNextDirection(2, 32 | 128 | 1, count), 32);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(ChooseNextDirection(16, 16, count), 0); // not in the list of that direction
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ChooseNextDirection(3, 0xFF, count), 0); // no such direction
    EXPECT_EQ(count, 0);

    // StepAlong erases the pixel it leaves and keeps `cameFrom` while the run goes straight. At
    // (2, 1) the only ink left is down-right, so it moves there and `cameFrom` becomes 1, up-left.
    // At (3, 2) nothing is left and it returns false.
    auto raster = RasterFromArt({".....", "###..", "...#.", "....."});
    uint8_t cameFrom = 8;
    int32_t x = 0, y = 1;
    EXPECT_TRUE(StepAlong(*raster, cameFrom, x, y, count));
    EXPECT_EQ(x, 1);
    EXPECT_EQ(cameFrom, 8);
    EXPECT_FALSE(IsInkPixel(*raster, 0, 1));
    EXPECT_TRUE(StepAlong(*raster, cameFrom, x, y, count));
    EXPECT_TRUE(StepAlong(*raster, cameFrom, x, y, count)); // turns down-right
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(cameFrom, 1);
    EXPECT_FALSE(StepAlong(*raster, cameFrom, x, y, count));
}

// The window must be started with Begin on row 0 and then advanced one row at a time in order.
// Code(x) must match the per-pixel code and Current() must hold 1 for ink and 0 for paper.
TEST(NeighbourWindow, CodesMatchTheRaster)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 10; ++round) {
        auto raster = BlankRaster(1 + rng() % 40, 1 + rng() % 9);
        for (int32_t y = 0; y < raster->Height(); ++y)
            for (int32_t x = 0; x < raster->Width(); ++x)
                SetInkPixel(*raster, x, y, rng() % 2 == 0);
        NeighbourWindow window;
        ASSERT_TRUE(window.Attach(raster.get()));
        for (int32_t y = 0; y < raster->Height(); ++y) {
            if (y == 0)
                window.Begin();
            else
                window.Advance(y);
            for (int32_t x = 0; x < raster->Width(); ++x) {
                EXPECT_EQ(window.Code(x), InkNeighbourCode(*raster, x, y)) << x << "," << y;
                EXPECT_EQ(window.Current()[x], IsInkPixel(*raster, x, y) ? 1 : 0);
            }
        }
    }
}

// A single row has nothing above or below it, and entries 0 through the width read as zero. So the
// end pixels have only their inner neighbour: 16 at the left end and 8 at the right. In the 6×3
// block, the columns at the sides lack the bits that point out of the raster, the inner pixels
// have all 255, and Free leaves a width of 0.
TEST(NeighbourWindow, EdgesAndSingleRow)
{
    auto full = BlankRaster(5, 1);
    FillRect(*full, 0, 0, 5, 1);
    NeighbourWindow window;
    EXPECT_FALSE(window.Attach(nullptr));
    ASSERT_TRUE(window.Attach(full.get()));
    window.Begin();
    for (int32_t x = 0; x <= 5; ++x) {
        EXPECT_EQ(window.Above()[x], 0);
        EXPECT_EQ(window.Below()[x], 0);
    }
    EXPECT_EQ(window.Code(0), 16);
    EXPECT_EQ(window.Code(4), 8);

    auto block = BlankRaster(6, 3);
    FillRect(*block, 0, 0, 6, 3);
    ASSERT_TRUE(window.Attach(block.get()));
    window.Begin();
    window.Advance(1);
    EXPECT_EQ(window.Code(0) & (1 | 8 | 32), 0);
    EXPECT_EQ(window.Code(5) & (4 | 16 | 128), 0);
    EXPECT_EQ(window.Code(2), 255);
    window.Free();
    EXPECT_EQ(window.Width(), 0);
}
