// Histogram, automatic threshold, row unpacking, ink along a line and the fill-holes closing.
#include "RasterTestSupport.h"

#include <cstring>

TEST(RasterHistogram, UniformImageHasOneFullBin)
{
    RasterImage image;
    MakeUniformGray(image, 4, 3, 200);
    uint8_t histogram[256];
    std::memset(histogram, 7, sizeof(histogram));
    image.GetHistogram(histogram, nullptr);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(histogram[i], i == 200 ? 80 : 0) << i;
    EXPECT_TRUE(image.IsHistogramValid());
}

TEST(RasterHistogram, EveryRampIndexLandsInItsOwnBin)
{
    RasterImage image;
    ASSERT_TRUE(image.Create(256, 1, 8));
    image.SetGrayRampPalette();
    for (int x = 0; x < 256; ++x)
        image.SetPixel(x, 0, uint32_t(x));
    uint8_t histogram[256];
    image.GetHistogram(histogram, nullptr);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(histogram[i], 80) << i;
}

TEST(RasterHistogram, ScalingAndRoundedGrey)
{
    // Counts 4, 2 and 1: bins 80, 40 and 20. (1, 1, 1) rounds to 1, unlike the truncated grey.
    RasterImage image;
    ASSERT_TRUE(image.Create(7, 1, 24));
    for (int x = 0; x < 4; ++x)
        image.SetPixelRGB(x, 0, 1, 1, 1);
    image.SetPixelRGB(4, 0, 255, 0, 0); // 76.245 rounds to 76
    image.SetPixelRGB(5, 0, 255, 0, 0);
    image.SetPixelRGB(6, 0, 0, 0, 255); // 29.07 rounds to 29
    uint8_t histogram[256];
    image.GetHistogram(histogram, nullptr);
    EXPECT_EQ(histogram[1], 80);
    EXPECT_EQ(histogram[76], 40);
    EXPECT_EQ(histogram[29], 20);
    EXPECT_EQ(histogram[0], 0);
}

// A black-and-white picture: its ink in the black bin, its paper in the white one, and a threshold
// between them that keeps it as it is.
TEST(RasterHistogram, OneBitImageFillsTheBinsOfItsTwoGreys)
{
    RasterImage image;
    MakeBits(image, {"##.#", "#..#"});  // five ink pixels, three of paper
    uint8_t histogram[256];
    std::memset(histogram, 7, sizeof(histogram));
    image.GetHistogram(histogram, nullptr);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(histogram[i], i == 0 ? 80 : i == 255 ? 48 : 0) << i;
    EXPECT_EQ(image.GetAutoThreshold(), 128);
    RasterImage empty;
    EXPECT_EQ(empty.GetAutoThreshold(), 0);
}

TEST(RasterHistogram, ProgressOnlyMovesAndCancelLeavesNoCache)
{
    RasterImage image;
    MakeUniformGray(image, 4, 5, 10);
    RecordingSink sink;
    uint8_t histogram[256];
    image.GetHistogram(histogram, &sink);
    EXPECT_EQ(sink.begins, 0);
    EXPECT_EQ(sink.ends, 0);
    ASSERT_FALSE(sink.phases.empty());
    EXPECT_EQ(sink.phases.front(), "Open raster file");
    EXPECT_EQ(sink.positions.front(), 10);
    EXPECT_EQ(sink.positions.back(), 100);

    RasterImage other;
    MakeUniformGray(other, 4, 5, 10);
    RecordingSink cancelling(1);
    std::memset(histogram, 7, sizeof(histogram));
    other.GetHistogram(histogram, &cancelling);
    EXPECT_FALSE(other.IsHistogramValid());
    EXPECT_EQ(histogram[10], 7);
}

namespace {

// An image whose histogram is exactly the given bar heights (each bin filled with that many pixels).
void ImageWithHistogram(RasterImage& image, const std::vector<std::pair<int, int>>& bins)
{
    int total = 0;
    for (const auto& bin : bins)
        total += bin.second;
    ASSERT_TRUE(image.Create(total, 1, 8));
    image.SetGrayRampPalette();
    int x = 0;
    for (const auto& [grey, count] : bins)
        for (int k = 0; k < count; ++k)
            image.SetPixel(x++, 0, uint32_t(grey));
}

} // namespace

TEST(RasterHistogram, AutomaticThreshold)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> bins;
        int threshold;
    };
    const Case cases[] = {
        // The flat stretch starts right below the peak: 15 bins are needed, counted from the second.
        {"uniform 200", {{200, 80}}, 184},
        {"uniform 10", {{10, 80}}, 0},
        // The valley starts at 219; the ink's tall bin at 210 ends the search just above it.
        {"second peak", {{220, 80}, {210, 75}}, 211},
        // Valley starting 20 below the peak needs only 10 flat bins: 199 .. 190 after the drop.
        {"far valley", {{220, 80}, {219, 40}, {218, 40}, {217, 40}, {216, 40}, {215, 40}, {214, 40},
                        {213, 40}, {212, 40}, {211, 40}, {210, 40}, {209, 40}, {208, 40}, {207, 40},
                        {206, 40}, {205, 40}, {204, 40}, {203, 40}, {202, 40}, {201, 40}, {200, 40}},
         189},
        {"paper darker than everything else", {{5, 80}, {250, 40}}, 0},
    };
    for (const Case& c : cases) {
        RasterImage image;
        ImageWithHistogram(image, c.bins);
        EXPECT_EQ(image.GetAutoThreshold(), c.threshold) << c.name;
        EXPECT_TRUE(image.IsHistogramValid()) << c.name;
    }
}

TEST(RasterMorphology, UnpackRowGivesEveryPixel)
{
    RasterImage image;
    MakeBits(image, {"#.#.....##..#", "............."});
    std::vector<uint8_t> pixels(16, 9);
    ASSERT_TRUE(image.UnpackRow(0, pixels.data()));
    const std::vector<uint8_t> expected = {1, 0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 9, 9, 9};
    EXPECT_EQ(pixels, expected);
    EXPECT_FALSE(image.UnpackRow(2, pixels.data()));
    EXPECT_FALSE(image.UnpackRow(-1, pixels.data()));
}

// A wide row holding every byte value, read against the bits themselves.
TEST(RasterMorphology, UnpackRowReadsEveryByteValueOfAWideRow)
{
    constexpr int32_t kWidth = 256 * 8 + 5;
    RasterImage image;
    ASSERT_TRUE(image.Create(kWidth, 1, 1));
    uint8_t* bits = image.Row(0);
    for (int32_t k = 0; k < 256; ++k)
        bits[k] = static_cast<uint8_t>(k * 37 + 11);
    bits[256] = 0xA8; // the last five pixels: 1 0 1 0 1
    std::vector<uint8_t> pixels(kWidth);
    ASSERT_TRUE(image.UnpackRow(0, pixels.data()));
    for (int32_t x = 0; x < kWidth; ++x)
        ASSERT_EQ(pixels[static_cast<size_t>(x)], (bits[x / 8] >> (7 - x % 8)) & 1) << "pixel " << x;
}

TEST(RasterMorphology, CountInkAlongLine)
{
    RasterImage image;
    MakeBits(image, {"#.#..#", "######", "#.....", "#....."});
    struct Case {
        int32_t x0, y0, x1, y1;
        int32_t ink;
    };
    const Case cases[] = {
        {0, 0, 5, 0, 3},  // ink, bridged gap, ink, then two background pixels end the walk
        {0, 1, 5, 1, 5},  // the end point is not visited
        {0, 0, 0, 3, 3},  // steep
        {0, 0, 0, 0, 0},  // length 0
        {5, 1, 0, 1, 5},  // backwards
        {0, 3, 0, 0, 3},  // upwards
        {4, 1, 9, 1, -1}, // leaves the image
        {0, 1, 3, 3, 1},  // (0,1) is ink, (1,2) and (2,2) are background
    };
    for (const Case& c : cases)
        EXPECT_EQ(image.CountInkAlongLine(c.x0, c.y0, c.x1, c.y1), c.ink)
            << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
}

TEST(RasterMorphology, FillHolesClosesSmallGaps)
{
    struct Case {
        const char* name;
        int passes;
        std::vector<std::string> before;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"hole in ink becomes ink", 1,
         {"#####", "#####", "##.##", "#####", "#####"},
         {"#####", "#####", "#####", "#####", "#####"}},
        {"isolated ink pixel survives", 1,
         {".....", ".....", "..#..", ".....", "....."},
         {".....", ".....", "..#..", ".....", "....."}},
        {"border line is never changed", 2,
         {"#####", ".....", ".....", ".....", "....."},
         {"#####", ".....", ".....", ".....", "....."}},
        {"no passes changes nothing", 0,
         {"#####", "#####", "##.##", "#####", "#####"},
         {"#####", "#####", "##.##", "#####", "#####"}},
        // The 4-neighbour closing rounds the gap's corners: only its middle row closes.
        {"two-pixel gap closes in one pass", 1,
         {"...........", "...........", "####..#####", "####..#####", "####..#####", "...........", "..........."},
         {"...........", "...........", "####..#####", "###########", "####..#####", "...........", "..........."}},
    };
    for (const Case& c : cases) {
        RasterImage image;
        MakeBits(image, c.before);
        image.SetResolution(6000);
        ASSERT_TRUE(image.FillHoles(c.passes, nullptr)) << c.name;
        EXPECT_EQ(BitsOf(image), c.after) << c.name;
        EXPECT_EQ(image.GetXPelsPerMeter(), 6000) << c.name;
    }
}

TEST(RasterMorphology, FillHolesPassesSetTheGapThatCloses)
{
    // A thick line with a gap of three columns: one pass leaves it open, two close its middle.
    std::vector<std::string> rows(11, std::string(11, '.'));
    for (int y = 2; y <= 8; ++y)
        rows[y] = "####...####";
    for (int passes : {1, 2}) {
        RasterImage image;
        MakeBits(image, rows);
        ASSERT_TRUE(image.FillHoles(passes, nullptr));
        EXPECT_EQ(image.GetPixel(5, 5), passes == 2 ? 1 : 0) << passes;
        EXPECT_EQ(image.GetPixel(4, 5), passes == 2 ? 1 : 0) << passes;
        EXPECT_EQ(image.GetPixel(3, 5), 1) << passes;
    }
}

TEST(RasterMorphology, FillHolesAcrossByteBoundaries)
{
    // A 20-pixel row with a hole at column 8 (first pixel of the second byte) and at column 15.
    std::string full(20, '#');
    std::string holes = full;
    holes[8] = '.';
    holes[15] = '.';
    RasterImage image;
    MakeBits(image, {full, holes, full});
    ASSERT_TRUE(image.FillHoles(1, nullptr));
    EXPECT_EQ(BitsOf(image), (std::vector<std::string>{full, full, full}));
}

TEST(RasterMorphology, FillHolesRefusesAndCancels)
{
    RasterImage grey;
    MakeUniformGray(grey, 5, 5, 0);
    EXPECT_FALSE(grey.FillHoles(1, nullptr));
    RasterImage empty;
    EXPECT_FALSE(empty.FillHoles(1, nullptr));

    RasterImage image;
    MakeBits(image, {"#####", "#####", "##.##", "#####", "#####"});
    RecordingSink sink(2);
    EXPECT_FALSE(image.FillHoles(1, &sink));
    EXPECT_EQ(BitsOf(image)[2], "##.##");
    EXPECT_EQ(sink.ends, 1);

    RecordingSink reporting;
    ASSERT_TRUE(image.FillHoles(2, &reporting));
    EXPECT_EQ(reporting.captions,
              (std::vector<std::string>{"Inittialize smooth filter...", "Start smooth filter"}));
    EXPECT_EQ(reporting.ends, 1);
    EXPECT_LE(reporting.positions.back(), 100);
}
