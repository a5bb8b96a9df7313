// Median filters: the 1-bit majority vote, the grey median and the colour median.
#include "raster/MedianFilter.h"
#include "raster/MedianFilter1Bit.h"

#include "RasterTestSupport.h"

#include <algorithm>
#include <random>

// The bound is n * n / 2: 9 / 2 = 4 and 25 / 2 = 12, and a pixel becomes ink only when its window
// holds more ink than that.
TEST(MedianFilter1Bit, SizesAndMajorityBound)
{
    MedianFilter1Bit filter;
    filter.SetSize(3);
    EXPECT_EQ(filter.MajorityBound(), 4);
    filter.SetSize(5);
    EXPECT_EQ(filter.MajorityBound(), 12);
}

TEST(MedianFilter1Bit, MajorityOfTheWindowDecides)
{
    struct Case {
        const char* name;
        std::vector<std::string> before;
        char centre;
    };
    // The centre pixel of a 3 x 3 image: ink from 5 of 9 on, whatever its own value.
    const Case cases[] = {
        {"four ink, centre ink", {"##.", ".#.", "#.."}, '.'},
        {"four ink, centre clear", {"##.", "...", "##."}, '.'},
        {"five ink, centre clear", {"##.", "..#", "##."}, '#'},
        {"five ink, centre ink", {"##.", ".#.", "##."}, '#'},
    };
    // Tracing the first case: the rows hold 2 + 1 + 1 = 4 ink, the centre included, which is not
    // above 4, so the centre clears.
    for (const Case& c : cases) {
        RasterImage image;
        MakeBits(image, c.before);
        // Set beforehand so that the check below shows a successful Apply clears the thinned flag.
        image.SetThinned(true);
        MedianFilter1Bit filter;
        filter.SetSize(3);
        ASSERT_TRUE(filter.Apply(&image, nullptr)) << c.name;
        EXPECT_EQ(BitsOf(image)[1][1], c.centre) << c.name;
        EXPECT_FALSE(image.IsThinned()) << c.name;
        // The border pixels keep their values.
        EXPECT_EQ(BitsOf(image)[0], c.before[0]) << c.name;
        EXPECT_EQ(BitsOf(image)[2], c.before[2]) << c.name;
    }
}

// The lone speck has 1 of 9 ink and clears; the hole at column 7 has 8 of 9 and fills. The block's
// left corners have only 3 ink in their windows and erode, while column 9 lies on the border and
// keeps its ink.
TEST(MedianFilter1Bit, RemovesSpecksAndFillsPinholes)
{
    RasterImage image;
    MakeBits(image, {"..........", ".#........", "......####", "......#.##", "......####", ".........."});
    MedianFilter1Bit filter;
    filter.SetSize(3);
    ASSERT_TRUE(filter.Apply(&image, nullptr));
    EXPECT_EQ(BitsOf(image),
              (std::vector<std::string>{"..........", "..........", ".......###", "......####", ".......###",
                                        ".........."}));
}

// With a 5 x 5 window, a 4 x 4 image has no pixel two steps from every edge, so nothing changes.
TEST(MedianFilter1Bit, FiveByFiveAndSmallImages)
{
    RasterImage small;
    MakeBits(small, {"#...", "....", "....", "...#"});
    MedianFilter1Bit filter;
    filter.SetSize(5);
    ASSERT_TRUE(filter.Apply(&small, nullptr));
    EXPECT_EQ(BitsOf(small), (std::vector<std::string>{"#...", "....", "....", "...#"}));

    // 13 of 25 ink make ink, 12 do not.
    std::vector<std::string> rows = {"#####", "#####", "###..", ".....", "....."};
    RasterImage image;
    MakeBits(image, rows);
    ASSERT_TRUE(filter.Apply(&image, nullptr));
    EXPECT_EQ(BitsOf(image)[2][2], '#');
    rows[2] = "##...";
    MakeBits(image, rows);
    ASSERT_TRUE(filter.Apply(&image, nullptr));
    EXPECT_EQ(BitsOf(image)[2][2], '.');
}

// The speck at column 15 is the last bit of the second byte of each row, so its window reads
// column 16 from the next byte.
TEST(MedianFilter1Bit, WideRowsAcrossBytes)
{
    // A vertical stroke of width 3 at columns 9 .. 11 with a speck beside it survives intact.
    std::vector<std::string> rows(6, std::string(20, '.'));
    for (auto& row : rows)
        row.replace(9, 3, "###");
    rows[3][15] = '#';
    RasterImage image;
    MakeBits(image, rows);
    MedianFilter1Bit filter;
    filter.SetSize(3);
    ASSERT_TRUE(filter.Apply(&image, nullptr));
    // The expected picture is the input with the speck cleared; only rows 1 to 4 and columns 1 to
    // 18 are compared, leaving out the border.
    rows[3][15] = '.';
    for (int y = 1; y <= 4; ++y)
        EXPECT_EQ(BitsOf(image)[y].substr(1, 18), rows[y].substr(1, 18)) << y;
}

TEST(MedianFilter1Bit, RefusesAndCancels)
{
    MedianFilter1Bit filter;
    filter.SetSize(3);
    // A null image is refused without any report, whereas the empty image below still sends the
    // caption and one end to the sink.
    EXPECT_FALSE(filter.Apply(nullptr, nullptr));
    RasterImage empty;
    RecordingSink sink;
    EXPECT_FALSE(filter.Apply(&empty, &sink));
    EXPECT_EQ(sink.captions, (std::vector<std::string>{"Init Median filter... [3,3]"}));
    EXPECT_EQ(sink.ends, 1);

    RasterImage image;
    MakeBits(image, {"#####", "#####", "##.##", "#####", "#####"});
    image.SetThinned(true);
    // With this sink Apply returns false, and the test expects the pinhole and the thinned flag
    // both left as they were.
    RecordingSink cancelling(0);
    EXPECT_FALSE(filter.Apply(&image, &cancelling));
    EXPECT_EQ(BitsOf(image)[2], "##.##");
    EXPECT_TRUE(image.IsThinned());
}

namespace {

// The median of the n x n window with edge pixels repeated beyond the picture.
std::vector<std::vector<int>> ReferenceMedian(const std::vector<std::vector<int>>& in, int n)
{
    // Reads in[0], so the input needs at least one row.
    const int height = int(in.size()), width = int(in[0].size());
    // For odd n the offsets run from -n/2 to n/2; for n = 4, low = high = 2 gives -2 .. 1, so even
    // windows lean up and to the left.
    const int low = n / 2, high = n - n / 2;
    std::vector<std::vector<int>> out(in);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::vector<int> window;
            for (int dy = -low; dy < high; ++dy)
                for (int dx = -low; dx < high; ++dx)
                    window.push_back(in[std::clamp(y + dy, 0, height - 1)][std::clamp(x + dx, 0, width - 1)]);
            // Index n * n / 2 picks the upper middle: 9 values give the fifth smallest and 16 give
            // the ninth.
            std::nth_element(window.begin(), window.begin() + n * n / 2, window.end());
            out[y][x] = window[n * n / 2];
        }
    }
    return out;
}

} // namespace

TEST(MedianFilter, GreyMedianMatchesTheSortedWindow)
{
    // A fixed seed keeps the random images the same from run to run.
    std::mt19937 random(7);
    // Covers an even size and size 1, on images both smaller and larger than the window.
    for (int n : {3, 5, 4, 1}) {
        for (auto [width, height] : {std::pair{1, 1}, std::pair{2, 3}, std::pair{17, 9}, std::pair{40, 23}}) {
            std::vector<std::vector<int>> rows(height, std::vector<int>(width));
            for (auto& row : rows)
                for (int& v : row)
                    v = int(random() % 256);
            RasterImage image;
            MakeGray(image, rows);
            ASSERT_TRUE(ApplyMedianFilter(&image, nullptr, n)) << n;
            EXPECT_EQ(GrayOf(image), ReferenceMedian(rows, n)) << n << " on " << width << " x " << height;
        }
    }
}

TEST(MedianFilter, UniformImageStaysUniformUpToItsCorners)
{
    for (int n : {3, 5}) {
        RasterImage image;
        MakeUniformGray(image, 6, 5, 255);
        // Checked afterwards: the resolution and the grey ramp palette must survive the filter.
        image.SetResolution(4000);
        ASSERT_TRUE(ApplyMedianFilter(&image, nullptr, n));
        for (const auto& row : GrayOf(image))
            EXPECT_EQ(row, std::vector<int>(6, 255)) << n;
        EXPECT_EQ(image.GetXPelsPerMeter(), 4000);
        EXPECT_TRUE(image.HasGrayRampPalette());
    }
}

// Each speck is one value among nine in any window, so the median of 200 replaces both.
TEST(MedianFilter, RemovesSaltAndPepper)
{
    RasterImage image;
    MakeGray(image, {{200, 200, 200, 200}, {200, 0, 200, 200}, {200, 200, 255, 200}, {200, 200, 200, 200}});
    ASSERT_TRUE(ApplyMedianFilter(&image, nullptr, 3));
    for (const auto& row : GrayOf(image))
        EXPECT_EQ(row, std::vector<int>(4, 200));
}

TEST(MedianFilter, ColourImagesKeepTheirDepth)
{
    for (int bpp : {16, 24, 32}) {
        RasterImage image;
        ASSERT_TRUE(image.Create(4, 4, bpp));
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
                image.SetPixelRGB(x, y, 0, 128, 248);
        image.SetPixelRGB(1, 1, 248, 0, 0); // a speck of another colour
        ASSERT_TRUE(ApplyMedianFilter(&image, nullptr, 3)) << bpp;
        EXPECT_EQ(image.BitsPerPixel(), bpp);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
                EXPECT_EQ(ColourAt(image, x, y), uint32_t(0 << 16 | 128 << 8 | 248)) << bpp << " at " << x << "," << y;
    }
}

// Each window at the centre holds three pixels of each column, so the fifth of nine sorted by
// luminance comes from the middle column, whose green is darker than 250 grey and brighter than 10
// grey.
TEST(MedianFilter, ColourMedianPicksTheMiddleLuminance)
{
    // Three columns of different luminance: the middle column's colour wins in the middle.
    RasterImage image;
    ASSERT_TRUE(image.Create(3, 3, 24));
    for (int32_t y = 0; y < 3; ++y) {
        image.SetPixelRGB(0, y, 10, 10, 10);
        image.SetPixelRGB(1, y, 0, 200, 0);
        image.SetPixelRGB(2, y, 250, 250, 250);
    }
    ASSERT_TRUE(ApplyMedianFilter(&image, nullptr, 3));
    EXPECT_EQ(ColourAt(image, 1, 1), uint32_t(200 << 8));
}

// A palette entry that is not grey makes the result an 8-bit grey ramp image, its value taken from
// the green entry's luminance.
TEST(MedianFilter, ColourPaletteImageComesOutGrey)
{
    RasterImage image;
    ASSERT_TRUE(image.Create(3, 3, 8));
    const uint8_t green[3] = {0, 255, 0};
    image.SetPaletteEntry(1, green);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x)
            image.SetPixel(x, y, 1);
    ASSERT_TRUE(ApplyMedianFilter(&image, nullptr, 3));
    EXPECT_TRUE(image.HasGrayRampPalette());
    EXPECT_EQ(image.GetPixel(1, 1), 149);
}

TEST(MedianFilter, RefusesReportsAndCancels)
{
    RasterImage bits;
    MakeBits(bits, {"#."});
    // A 1-bit image is refused here; 1-bit pictures take the MedianFilter1Bit path.
    EXPECT_FALSE(ApplyMedianFilter(&bits, nullptr, 3));
    RasterImage empty;
    EXPECT_FALSE(ApplyMedianFilter(&empty, nullptr, 3));
    EXPECT_FALSE(ApplyMedianFilter(nullptr, nullptr, 3));

    RasterImage image;
    MakeGray(image, {{9, 0, 9}, {0, 9, 0}});
    RecordingSink sink;
    ASSERT_TRUE(ApplyMedianFilter(&image, &sink, 3));
    // Unlike the 1-bit caption, this one carries no window size.
    EXPECT_EQ(sink.captions, (std::vector<std::string>{"Init Median filter..."}));
    EXPECT_EQ(sink.phases, (std::vector<std::string>{"Median Filter"}));
    EXPECT_EQ(sink.ends, 1);

    RasterImage palette;
    ASSERT_TRUE(palette.Create(3, 3, 8));
    const uint8_t green[3] = {0, 255, 0};
    palette.SetPaletteEntry(1, green);
    // Under cancellation neither the palette image nor the 24-bit one is turned grey, and both
    // keep their depth and colours.
    for (int bpp : {8, 24}) {
        RasterImage keep;
        if (bpp == 8)
            ASSERT_TRUE(keep.CopyFrom(&palette));
        else
            MakeGradient24(keep, 5, 5);
        RasterImage before;
        ASSERT_TRUE(before.CopyFrom(&keep));
        RecordingSink cancelling(0);
        EXPECT_FALSE(ApplyMedianFilter(&keep, &cancelling, 3)) << bpp;
        EXPECT_EQ(keep.BitsPerPixel(), bpp);
        EXPECT_FALSE(keep.HasGrayRampPalette());
        EXPECT_EQ(ColourAt(keep, 1, 1), ColourAt(before, 1, 1));
    }
}

TEST(MedianFilter, CompareFunctions)
{
    // dark weighs 10 in the third slot and bright 100 in the second; the comment below gives
    // weights 30 and 59, so 300 / 100 = 3 is less than 5900 / 100 = 59, giving -1.
    const uint8_t dark[3] = {0, 0, 10}, bright[3] = {0, 100, 0}, same[3] = {0, 0, 10};
    EXPECT_EQ(CompareLuminance(dark, bright), -1);
    EXPECT_EQ(CompareLuminance(bright, dark), 1);
    EXPECT_EQ(CompareLuminance(dark, same), 0);
    // (11 * 3 + 59 * 0 + 30 * 1) / 100 = 0 = (11 * 0) / 100: equal in integer arithmetic
    const uint8_t a[3] = {3, 0, 1}, b[3] = {0, 0, 0};
    EXPECT_EQ(CompareLuminance(a, b), 0);
    // CompareBytes returns only the sign of the difference, -1, 0 or 1.
    EXPECT_EQ(CompareBytes(1, 2), -1);
    EXPECT_EQ(CompareBytes(2, 2), 0);
    EXPECT_EQ(CompareBytes(3, 2), 1);
}
