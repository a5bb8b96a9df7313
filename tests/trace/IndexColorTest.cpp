/*
 * Checks the index-colour lookup and the unit scale helpers: colours and names for indices inside
 * and outside the named range, the colour of index 7 against the global background, and the
 * in-place factors that turn unit codes into 40ths of a millimetre and into points. Tests that
 * change the background restore it with a scope guard.
 */
#include "trace/IndexColor.h"
#include "trace/TraceOptions.h"

#include <gtest/gtest.h>

namespace {

// Restores the background colour of the global settings after a test changed it.
class BackgroundGuard {
public:
    BackgroundGuard() : saved_(TraceSettings.c_BackGroundColor) {}
    // Restores the colour at scope exit even when an expectation fails, so later tests see the
    // background they started with.
    ~BackgroundGuard() { TraceSettings.c_BackGroundColor = saved_; }

private:
    COLORREF saved_;
};

} // namespace

// Indices 0, -3 and 256 all fall back to the same colour and name, while 300 keeps its number in a
// "Color 300" name. For these indices the colour must not depend on the third argument or on
// whether a name is asked for.
TEST(IndexColor, ColoursAndNames)
{
    const struct {
        int32_t index;
        COLORREF color;
        const char* name;
    } cases[] = {
        {0, 0xDEDEDE, "Bylayer"},  {-3, 0xDEDEDE, "Bylayer"}, {256, 0xDEDEDE, "Bylayer"},
        {300, 0xDEDEDE, "Color 300"}, {1, 0x0000FF, "Red"},   {2, 0x00FFFF, "Yellow"},
        {3, 0x00FF00, "green"},    {4, 0xFFFF00, "Aqua"},     {5, 0xFF0000, "Blue"},
        {6, 0xFF00FF, "Fuchsia"},  {8, 0x989898, "Dark Gray"}, {9, 0xC0C0C0, "Color 9"},
        {255, 0xFFFFFF, "Color 255"},
    };
    for (const auto& c : cases) {
        std::string name;
        EXPECT_EQ(GetIndexColor(c.index, &name, false), c.color) << c.index;
        EXPECT_EQ(name, c.name) << c.index;
        EXPECT_EQ(GetIndexColor(c.index, nullptr, true), c.color) << c.index;
    }
}

TEST(IndexColor, IndexSevenShowsOnTheBackground)
{
    BackgroundGuard guard;
    std::string name;
    // With the third argument true, index 7 is white whatever the background; with it false, the
    // colour is chosen to show against the background.
    EXPECT_EQ(GetIndexColor(7, &name, true), 0xFFFFFFu);
    EXPECT_EQ(name, "White");
    EXPECT_EQ(GetIndexColor(7, nullptr, false), 0x000000u); // default white background

    // Light backgrounds give black and dark ones give white. The cut is strict, so 0x808080 still
    // gives white and 0x818181 is the first case here that gives black.
    const struct {
        COLORREF background;
        COLORREF expected;
    } cases[] = {
        {0x0000FF, 0xFFFFFF}, // pure red: luminance 76
        {0x00FF00, 0x000000}, // pure green: luminance 149
        {0x808080, 0xFFFFFF}, // luminance 128 is not above 128
        {0x818181, 0x000000},
        {0x000000, 0xFFFFFF},
    };
    for (const auto& c : cases) {
        TraceSettings.c_BackGroundColor = c.background;
        EXPECT_EQ(GetIndexColor(7, nullptr, false), c.expected) << std::hex << c.background;
        EXPECT_EQ(GetIndexColor(7, nullptr, true), 0xFFFFFFu);
    }
}

// Both helpers multiply their two arguments in place by one factor. Starting from 1 and 2 reads
// the factor from the first and checks that the second doubled. Unit codes 4 and -1 both leave the
// values unchanged.
TEST(IndexColor, UnitScales)
{
    const struct {
        int32_t unit;
        double to40thMm;
        double toPoints;
    } cases[] = {
        {0, 1016, 72}, {1, 400, 72 / 2.54}, {2, 40, 72 / 25.4}, {3, 10, 0.25 / 25.4 * 72}, {4, 1, 1}, {-1, 1, 1},
    };
    for (const auto& c : cases) {
        double a = 1, b = 2;
        GetUnitScaleTo40thMm(a, b, c.unit);
        EXPECT_DOUBLE_EQ(a, c.to40thMm) << c.unit;
        EXPECT_DOUBLE_EQ(b, 2 * c.to40thMm) << c.unit;
        a = 1;
        b = 2;
        GetUnitScaleToPoints(a, b, c.unit);
        EXPECT_NEAR(a, c.toPoints, 1e-12) << c.unit;
        EXPECT_NEAR(b, 2 * c.toPoints, 1e-12) << c.unit;
    }
    // Unit 2 scales to points by 72 / 25.4, so 25.4 becomes exactly 72.
    double mm = 25.4, other = 0;
    GetUnitScaleToPoints(mm, other, 2);
    EXPECT_DOUBLE_EQ(mm, 72);
}
