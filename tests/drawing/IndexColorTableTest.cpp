/*
 * Checks the fixed 256-entry colour tables and the lookups built on them. The index table and the
 * palette table agree except at index 7. Index-to-RGB conversion can also return a name, and
 * indices outside 0–255 give 0. The palette searches find an exact index or the nearest one.
 * Expected values are given as red, green and blue bytes and compared as colour references packed
 * by MakeColorRef.
 */
#include "drawing/IndexColorTable.h"

#include <gtest/gtest.h>

namespace {

struct RampCase {
    int index;
    uint8_t r, g, b;
};

TEST(IndexColorTable, FixedColoursRampAndGreys)
{
    // The cases cover the fixed colours at 0–9, a sample of the hue ramp from 10 to 249, and the
    // greys at 250–255.
    const RampCase cases[] = {
        {0, 0, 0, 0},        {1, 255, 0, 0},      {2, 255, 255, 0},   {3, 0, 255, 0},
        {4, 0, 255, 255},    {5, 0, 0, 255},      {6, 255, 0, 255},   {7, 0, 0, 0},
        {8, 152, 152, 152},  {9, 192, 192, 192},
        // hue 0 at every value level, both saturations; 76.5 rounds to 76, 127.5 to 128
        {10, 255, 0, 0},     {11, 255, 128, 128}, {12, 166, 0, 0},    {13, 166, 83, 83},
        {14, 128, 0, 0},     {15, 128, 64, 64},   {16, 76, 0, 0},     {17, 76, 38, 38},
        {18, 38, 0, 0},      {19, 38, 19, 19},    {20, 255, 64, 0},   {21, 255, 159, 128},
        {48, 38, 29, 0},     // hue 45, value 0.15
        {90, 0, 255, 0},     {91, 128, 255, 128}, {130, 0, 255, 255}, {170, 0, 0, 255},
        {210, 255, 0, 255},  {249, 38, 19, 24},   // hue 345, value 0.15, saturation 0.5
        {250, 84, 84, 84},   {251, 118, 118, 118}, {252, 152, 152, 152}, {253, 187, 187, 187},
        {254, 221, 221, 221}, {255, 255, 255, 255},
    };
    // Each index is read both from the table directly and through IndexColorToRgb, so inside the
    // range the function must return exactly the table entry.
    for (const RampCase& c : cases) {
        EXPECT_EQ(IndexColorTable[size_t(c.index)], MakeColorRef(c.r, c.g, c.b)) << "index " << c.index;
        EXPECT_EQ(IndexColorToRgb(c.index), MakeColorRef(c.r, c.g, c.b)) << "index " << c.index;
    }
}

TEST(IndexColorTable, PaletteDiffersOnlyInWhite)
{
    // Apart from index 7 the two tables hold the same entries. At 7 the index table holds black
    // and the palette holds white, yet both lookups name it White.
    for (int i = 0; i < 256; ++i) {
        if (i != 7) {
            EXPECT_EQ(PaletteColorTable[size_t(i)], IndexColorTable[size_t(i)]) << i;
        }
    }
    std::string name;
    EXPECT_EQ(IndexColorToRgb(7, &name), MakeColorRef(0, 0, 0));
    EXPECT_EQ(name, "White");
    EXPECT_EQ(PaletteColorToRgb(7, &name), MakeColorRef(255, 255, 255));
    EXPECT_EQ(name, "White");
}

TEST(IndexColorTable, NamesWithoutALanguagePackage)
{
    const struct {
        int index;
        const char* name;
    } cases[] = {{0, "Black"}, {1, "Red"}, {6, "Fuchsia"}, {8, "Dark Gray"}, {9, "Color 9"},
                 {12, "Color 12"}, {255, "Color 255"}};
    // Indices without a name of their own come back as "Color" followed by the number. Both
    // lookups give the same name, and each call overwrites the string.
    for (const auto& c : cases) {
        std::string name;
        IndexColorToRgb(c.index, &name);
        EXPECT_EQ(name, c.name);
        PaletteColorToRgb(c.index, &name);
        EXPECT_EQ(name, c.name);
    }
}

TEST(IndexColorTable, IndexOutsideTheTableGivesBlack)
{
    // Indices on either side of the range, including negatives and 1000, give 0, which is black.
    EXPECT_EQ(IndexColorToRgb(256), 0u);
    EXPECT_EQ(IndexColorToRgb(-1), 0u);
    EXPECT_EQ(PaletteColorToRgb(1000), 0u);
}

TEST(PaletteSearch, NearestIndexWeighsGreenMost)
{
    const struct {
        COLORREF color;
        int expected;
    } cases[] = {
        {MakeColorRef(255, 0, 0), 1},
        {MakeColorRef(250, 250, 250), 7},    // white comes before index 255
        {MakeColorRef(255, 255, 255), 7},
        {MakeColorRef(0, 0, 0), 0},
        {MakeColorRef(2, 1, 1), 0},
        {MakeColorRef(152, 152, 152), 8},    // equal to 252 as well: the first wins
        {MakeColorRef(165, 1, 0), 12},
        {MakeColorRef(200, 200, 200), 9},    // 9 at 72 beats 253 at 117
        {MakeColorRef(84, 84, 85), 250},
        {0xFF000000u | MakeColorRef(255, 0, 0), 1},  // the high byte is no colour
    };
    // Ties go to the lower index, which is why pure grey 152 gives 8 and not 252. The top byte of
    // the value is ignored, so a colour with that byte set still finds red at 1.
    for (const auto& c : cases)
        EXPECT_EQ(NearestPaletteIndex(c.color), c.expected) << std::hex << c.color;
}

TEST(PaletteSearch, FindExactIndex)
{
    EXPECT_EQ(FindPaletteIndex(MakeColorRef(255, 0, 0), false), 1);
    EXPECT_EQ(FindPaletteIndex(MakeColorRef(0, 0, 0), false), 0);
    // With the second argument true, black finds 7 instead of 0, while white finds 7 either way. A
    // colour that is in no entry gives -1.
    EXPECT_EQ(FindPaletteIndex(MakeColorRef(0, 0, 0), true), 7);
    EXPECT_EQ(FindPaletteIndex(MakeColorRef(255, 255, 255), false), 7);
    EXPECT_EQ(FindPaletteIndex(MakeColorRef(255, 255, 255), true), 7);
    EXPECT_EQ(FindPaletteIndex(MakeColorRef(152, 152, 152), false), 8);
    EXPECT_EQ(FindPaletteIndex(MakeColorRef(1, 2, 3), false), -1);
}

}  // namespace
