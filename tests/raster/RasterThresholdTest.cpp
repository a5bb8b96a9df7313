// Binarisation: fixed threshold, rectangle thresholds and the dynamic box threshold.
#include "RasterTestSupport.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <random>

// Each case thresholds the same six-pixel ramp row and expects ink wherever the truncated grey is
// at or below the threshold; for example, threshold 127 takes index 128 as ink because its grey
// truncates to 127, and 0x17F keeps only its low byte 0x7F = 127, so it gives the same row as 127.
TEST(RasterThreshold, InkAtOrBelowTheThreshold)
{
    struct Case {
        uint32_t threshold;
        const char* row;
    };
    // Ramp indices 0, 1, 100, 128, 254, 255 have the truncated greys 0, 0, 100, 127, 253, 255.
    const Case cases[] = {
        {0, "##...."},   {99, "##...."},  {100, "###..."}, {126, "###..."}, {127, "####.."},
        {253, "#####."}, {254, "#####."}, {255, "######"}, {0x17F, "####.."}, // only the low byte counts
    };
    for (const Case& c : cases) {
        RasterImage image;
        MakeGray(image, {{0, 1, 100, 128, 254, 255}});
        image.SetResolution(5905);
        ASSERT_TRUE(image.Threshold(c.threshold, nullptr));
        EXPECT_EQ(image.BitsPerPixel(), 1);
        EXPECT_EQ(BitsOf(image)[0], c.row) << c.threshold;
        EXPECT_EQ(image.GetXPelsPerMeter(), 5905);
        // The 1-bit result's palette puts white at entry 0 and black at entry 1, so a set bit is
        // ink shown as black.
        EXPECT_EQ(image.Palette()[0].rgbRed, 255);
        EXPECT_EQ(image.Palette()[1].rgbRed, 0);
    }
}

// At every colour depth the pixel of grey 8 is ink at threshold 8, because 8 <= 8, while 16 and
// 255 are not.
TEST(RasterThreshold, EveryDepthUsesTheTruncatedGrey)
{
    // Colour (1, 1, 1) has grey 0.99999999999999989, truncated to 0: ink at threshold 0.
    for (int bpp : {16, 24, 32}) {
        RasterImage image;
        ASSERT_TRUE(image.Create(3, 1, bpp));
        image.SetPixelRGB(0, 0, 8, 8, 8);
        image.SetPixelRGB(1, 0, 16, 16, 16);
        image.SetPixelRGB(2, 0, 255, 255, 255);
        ASSERT_TRUE(image.Threshold(8, nullptr));
        EXPECT_EQ(BitsOf(image)[0], "#..") << bpp;
    }
    // The near-black pair separates ink from background only through truncation: (2, 2, 2) keeps
    // grey 2 > 0 and stays background.
    RasterImage colour;
    ASSERT_TRUE(colour.Create(2, 1, 24));
    colour.SetPixelRGB(0, 0, 1, 1, 1);
    colour.SetPixelRGB(1, 0, 2, 2, 2);
    ASSERT_TRUE(colour.Threshold(0, nullptr));
    EXPECT_EQ(BitsOf(colour)[0], "#.");

    // A 4-bit image is judged by its palette's greys, not by its pixel indices: index 1 (grey 10)
    // is ink at 100, while index 2 (grey 200) is not, although both indices are below 100.
    RasterImage nibbles;
    ASSERT_TRUE(nibbles.Create(3, 1, 4));
    const uint8_t dark[3] = {10, 10, 10}, light[3] = {200, 200, 200};
    nibbles.SetPaletteEntry(1, dark);
    nibbles.SetPaletteEntry(2, light);
    nibbles.SetPixel(0, 0, 2);
    nibbles.SetPixel(1, 0, 1);
    nibbles.SetPixel(2, 0, 2);
    ASSERT_TRUE(nibbles.Threshold(100, nullptr));
    EXPECT_EQ(BitsOf(nibbles)[0], ".#.");
}

// A 1-bit image needs no work, so its pixel buffer keeps the same address and the progress sink is
// never begun.
TEST(RasterThreshold, OneBitImageIsLeftAlone)
{
    RasterImage image;
    MakeBits(image, {"#.#"});
    uint8_t* bits = image.Bits();
    RecordingSink sink;
    ASSERT_TRUE(image.Threshold(128, &sink));
    EXPECT_EQ(image.Bits(), bits);
    EXPECT_EQ(sink.begins, 0);
}

// The 21 pixels fill two bytes and five bits of a third, so the low three bits of byte 2 lie past
// the last pixel and must stay zero.
TEST(RasterThreshold, WideImagePacksWholeBytes)
{
    RasterImage image;
    std::vector<int> row;
    std::string expected;
    for (int x = 0; x < 21; ++x) {
        row.push_back(x % 3 == 0 ? 10 : 240);
        expected += x % 3 == 0 ? '#' : '.';
    }
    MakeGray(image, {row, row});
    ASSERT_TRUE(image.Threshold(128, nullptr));
    EXPECT_EQ(BitsOf(image), (std::vector<std::string>{expected, expected}));
    EXPECT_EQ(image.Row(0)[2] & 0x07, 0); // padding bits of the last byte stay clear
}

TEST(RasterThreshold, GreyRampShortcutAgreesWithThePalette)
{
    // The same pixels once with a grey ramp and once with a palette that is no ramp (entry 255,
    // which no pixel uses, differs): both must give the same ink for every threshold.
    RasterImage ramp;
    ASSERT_TRUE(ramp.Create(53, 5, 8));
    ramp.SetGrayRampPalette();
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 53; ++x)
            ramp.SetPixel(x, y, uint32_t((x * 5 + y * 53) % 255));
    // Thresholds 0, 3, ..., 255 give 86 runs; pixel values are taken modulo 255, so they never
    // reach 255 and the changed palette entry is never used by a pixel.
    for (uint32_t threshold = 0; threshold < 256; threshold += 3) {
        RasterImage fast, slow;
        ASSERT_TRUE(fast.CopyFrom(&ramp));
        ASSERT_TRUE(slow.CopyFrom(&ramp));
        const uint8_t offWhite[3] = {254, 255, 255};
        // Changing only entry 255 makes HasGrayRampPalette false, so the slow copy takes the
        // palette path while the fast copy may use the ramp.
        slow.SetPaletteEntry(255, offWhite);
        ASSERT_FALSE(slow.HasGrayRampPalette());
        ASSERT_TRUE(fast.Threshold(threshold, nullptr));
        ASSERT_TRUE(slow.Threshold(threshold, nullptr));
        EXPECT_EQ(BitsOf(fast), BitsOf(slow)) << threshold;
    }
}

// The sink sees one begin and one end, with range 100 and one position per row (ten reports for
// ten rows), the sixth of which is 50.
TEST(RasterThreshold, ReportsProgressAndHonoursCancel)
{
    RasterImage image;
    MakeUniformGray(image, 8, 10, 50);
    RecordingSink sink;
    ASSERT_TRUE(image.Threshold(100, &sink));
    EXPECT_EQ(sink.begins, 1);
    EXPECT_EQ(sink.ends, 1);
    EXPECT_EQ(sink.lastRange, 100);
    EXPECT_EQ(sink.captions[0], "Convert to 1-bit");
    ASSERT_EQ(sink.positions.size(), 10u);
    EXPECT_EQ(sink.positions[5], 50);

    RasterImage grey;
    MakeUniformGray(grey, 8, 10, 50);
    // This sink asks to cancel part-way, so Threshold returns false, keeps the 8-bit pixels
    // unchanged and still ends the progress once.
    RecordingSink cancelling(3);
    EXPECT_FALSE(grey.Threshold(100, &cancelling));
    EXPECT_EQ(grey.BitsPerPixel(), 8);
    EXPECT_EQ(grey.GetPixel(4, 4), 50);
    EXPECT_EQ(cancelling.ends, 1);
}

// A picture of several megapixels is binarised in bands of rows at once: every pixel must come out
// as its own grey says, at every band's edge, whatever the depth and palette.
TEST(RasterThreshold, LargePictureInBandsKeepsEveryPixel)
{
    // 2601 pixels are 325 whole bytes plus one pixel, and the row count is odd, so neither
    // dimension divides evenly.
    constexpr int32_t kWidth = 2601, kHeight = 1703; // rows of a width that is no whole number of bytes
    constexpr uint32_t kThreshold = 99;
    // The fixed seed keeps the pixel values and the palette shuffle the same on every run.
    std::mt19937 random(46);
    std::array<uint8_t, 256> shuffled{};
    std::iota(shuffled.begin(), shuffled.end(), 0);
    // In the shuffled case, palette entry i holds grey shuffled[i], so the expected grey of a
    // pixel is its index mapped through this table.
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    std::vector<uint8_t> values(static_cast<size_t>(kWidth) * kHeight);
    for (uint8_t& value : values)
        value = static_cast<uint8_t>(random());
    const auto value = [&](int32_t x, int32_t y) { return values[static_cast<size_t>(y) * kWidth + x]; };

    struct Case {
        const char* name;
        int bitsPerPixel;
        bool shuffledPalette; // grey entries in no order, so the ramp shortcut is not taken
    };
    const Case cases[] = {{"grey ramp", 8, false}, {"shuffled greys", 8, true}, {"true colour", 24, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RasterImage image;
        ASSERT_TRUE(image.Create(kWidth, kHeight, c.bitsPerPixel));
        if (c.bitsPerPixel == 8) {
            image.SetGrayRampPalette();
            for (int i = 0; c.shuffledPalette && i < 256; ++i) {
                const uint8_t grey[3] = {shuffled[i], shuffled[i], shuffled[i]};
                image.SetPaletteEntry(i, grey);
            }
        }
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                if (c.bitsPerPixel == 8)
                    image.SetPixel(x, y, value(x, y));
                else
                    image.SetPixelRGB(x, y, value(x, y), value(x, y), value(x, y));
            }
        ASSERT_TRUE(image.Threshold(kThreshold, nullptr));
        ASSERT_EQ(image.BitsPerPixel(), 1);
        int64_t wrong = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const uint8_t grey = c.shuffledPalette ? shuffled[value(x, y)] : value(x, y);
                // Counts every pixel whose ink bit disagrees with the rule grey <= 99.
                wrong += (image.GetPixel(x, y) != 0) != (grey <= kThreshold);
            }
            // Byte kWidth / 8 = 325 holds pixel 2600 in its top bit, so the mask 0x7F covers
            // exactly the seven padding bits.
            wrong += (image.Row(y)[kWidth / 8] & 0x7F) != 0; // the bits past the last pixel stay clear
        }
        EXPECT_EQ(wrong, 0);
    }

    // A cancel from the progress stops every band, and the picture stays as it was.
    RasterImage grey;
    MakeUniformGray(grey, kWidth, kHeight, 50);
    // Cancelling a picture of this size must leave it 8-bit with its last pixel unchanged, and the
    // progress must still end once.
    RecordingSink cancelling(20);
    EXPECT_FALSE(grey.Threshold(kThreshold, &cancelling));
    EXPECT_EQ(grey.BitsPerPixel(), 8);
    EXPECT_EQ(grey.GetPixel(kWidth - 1, kHeight - 1), 50);
    EXPECT_EQ(cancelling.ends, 1);
}

// The image is 4 x 3, and each rectangle is clipped to 3 x 2, one less than the width and height.
TEST(RasterThreshold, RectangleLosesTheImagesLastColumnAndRow)
{
    RasterImage image;
    MakeGray(image, {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 0, 0, 0}});
    image.SetResolution(2000);
    struct Case {
        int32_t x, y, width, height;
        int32_t outWidth, outHeight;
    };
    // Second case: right edge 1 + 3 = 4 is clipped to 3, giving width 2, and bottom edge 1 + 2 = 3
    // is clipped to 2, giving height 1.
    const Case cases[] = {
        {0, 0, 2, 2, 2, 2},  // inside
        {1, 1, 3, 2, 2, 1},  // reaches the right and bottom edges: one column and row less
        {0, 0, 10, 10, 3, 2}, // the whole image less its last column and row
    };
    for (const Case& c : cases) {
        RasterImage target;
        ASSERT_TRUE(image.ThresholdRect(&target, c.x, c.y, c.width, c.height, 100));
        EXPECT_EQ(target.Width(), c.outWidth) << c.x << "," << c.y;
        EXPECT_EQ(target.Height(), c.outHeight) << c.x << "," << c.y;
        EXPECT_EQ(target.GetXPelsPerMeter(), 2000);
    }
    RasterImage target;
    // The area x 1..2, y 0..1 holds greys 0, 0 / 0, 255, so at threshold 100 only the 255 pixel is
    // background.
    ASSERT_TRUE(image.ThresholdRect(&target, 1, 0, 2, 2, 100));
    EXPECT_EQ(BitsOf(target), (std::vector<std::string>{"##", "#."}));
    // A grey of exactly the threshold is ink.
    ASSERT_TRUE(image.ThresholdRect(&target, 1, 1, 2, 1, 255));
    EXPECT_EQ(BitsOf(target), (std::vector<std::string>{"##"}));
}

// Each rectangle starts on the clipped edge or has zero width, so it holds no pixels; the call
// still succeeds and leaves the target's earlier contents untouched.
TEST(RasterThreshold, RectangleOutsideChangesNothing)
{
    RasterImage image;
    MakeUniformGray(image, 4, 4, 0);
    RasterImage target;
    MakeBits(target, {"#."});
    for (auto [x, y, w, h] : {std::array{3, 0, 1, 1}, std::array{0, 3, 1, 1}, std::array{1, 1, 0, 2}}) {
        EXPECT_TRUE(image.ThresholdRect(&target, x, y, w, h, 100));
        EXPECT_EQ(BitsOf(target), (std::vector<std::string>{"#."}));
    }
}

// The 8-bit 2 x 2 target is rebuilt as a 1-bit image; every source grey is 0, so all four pixels
// are ink.
TEST(RasterThreshold, RectangleReplacesATargetOfAnotherDepth)
{
    RasterImage image;
    MakeUniformGray(image, 4, 4, 0);
    RasterImage target;
    MakeUniformGray(target, 2, 2, 9);
    ASSERT_TRUE(image.ThresholdRect(&target, 0, 0, 2, 2, 100));
    EXPECT_EQ(target.BitsPerPixel(), 1);
    EXPECT_EQ(BitsOf(target), (std::vector<std::string>{"##", "##"}));
}

TEST(RasterThreshold, ScaledRectangleUsesTheWholeScaleForItsOrigin)
{
    RasterImage image;
    MakeGray(image, {{255, 255, 255, 255, 255}, {255, 255, 255, 0, 255}, {255, 255, 255, 255, 255},
                     {255, 255, 255, 255, 255}});
    RasterImage target;
    // Scale 2.5 applies to the origin as well: x 1 becomes 2. The dark source pixel (3, 1) lands
    // at target (1, 1).
    ASSERT_TRUE(image.ThresholdRectScaled(&target, 1, 0, 1, 2, 2.5, 100));
    // origin (2, 0); right edge trunc(2 + 2.5) = 4, bottom edge trunc(0 + 5) beyond: height - 1 = 3
    EXPECT_EQ(target.Width(), 2);
    EXPECT_EQ(target.Height(), 3);
    EXPECT_EQ(BitsOf(target), (std::vector<std::string>{"..", ".#", ".."}));
    // At scale 1.0 the rectangle is used as given: x 0..2 gives width 2.
    ASSERT_TRUE(image.ThresholdRectScaled(&target, 0, 0, 2, 2, 1.0, 100));
    EXPECT_EQ(target.Width(), 2);
}

// The left box holds 90, 110, 100, 100 with mean 100, so only 90 is ink; the right box holds 180,
// 220, 199, 201 with mean 200, so 180 and 199 are ink, while an equal value such as 100 is not.
TEST(RasterThreshold, DynamicThresholdPerBox)
{
    // Two boxes of 2 x 2: left mean 100, right mean 200.
    RasterImage image;
    MakeGray(image, {{90, 110, 180, 220}, {100, 100, 199, 201}});
    image.SetResolution(3937);
    ASSERT_TRUE(image.DynamicThreshold(2, 1.0f, nullptr));
    EXPECT_EQ(image.BitsPerPixel(), 1);
    // Strictly below the box's threshold is ink.
    EXPECT_EQ(BitsOf(image), (std::vector<std::string>{"#.#.", "..#."}));
    EXPECT_EQ(image.GetXPelsPerMeter(), 3937);
}

TEST(RasterThreshold, DynamicThresholdEdgeCases)
{
    struct Case {
        const char* name;
        int32_t box;
        float ratio;
        std::vector<std::vector<int>> rows;
        std::vector<std::string> expected;
    };
    // Cut boxes average only their own pixels: top-left {10, 20, 30, 40} has mean 25; top-right
    // {30, 50} has mean 40; bottom-left {5, 9} has mean 7; bottom-right {7} has mean 7, and 7 is
    // not below 7. The 0.5 ratio case has mean 50 and threshold 25, so only 0 is ink.
    const Case cases[] = {
        {"uniform image, ratio 1", 2, 1.0f, {{80, 80, 80}, {80, 80, 80}}, {"...", "..."}},
        {"box larger than the image is one box", 50, 1.0f, {{0, 100}, {100, 200}}, {"#.", ".."}},
        {"ratio lowers the threshold", 50, 0.5f, {{0, 40}, {60, 100}}, {"#.", ".."}},
        {"boxes cut at the edges", 2, 1.0f, {{10, 20, 30}, {30, 40, 50}, {5, 9, 7}},
         {"###", "...", "#.."}},
    };
    for (const Case& c : cases) {
        RasterImage image;
        MakeGray(image, c.rows);
        ASSERT_TRUE(image.DynamicThreshold(c.box, c.ratio, nullptr)) << c.name;
        EXPECT_EQ(BitsOf(image), c.expected) << c.name;
    }
}

// A box of 0 is refused before any change, so the image stays 8-bit.
TEST(RasterThreshold, DynamicThresholdRefusesABoxBelowOne)
{
    RasterImage image;
    MakeUniformGray(image, 3, 3, 10);
    EXPECT_FALSE(image.DynamicThreshold(0, 1.0f, nullptr));
    EXPECT_EQ(image.BitsPerPixel(), 8);
}

TEST(RasterThreshold, DynamicThresholdCancelKeepsTheImage)
{
    RasterImage image;
    MakeUniformGray(image, 6, 6, 10);
    // A sink made with 0 cancels at the first report; the image stays 8-bit, the caption names the
    // operation, and the progress still ends once.
    RecordingSink sink(0);
    EXPECT_FALSE(image.DynamicThreshold(2, 1.0f, &sink));
    EXPECT_EQ(image.BitsPerPixel(), 8);
    EXPECT_EQ(sink.captions[0], "Smart Threshold");
    EXPECT_EQ(sink.ends, 1);
}
