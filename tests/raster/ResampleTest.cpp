// Resampling: the seven filters, the contribution lists and the two-pass resample.
#include "raster/ContributionList.h"
#include "raster/ResampleFilter.h"

#include "RasterTestSupport.h"

#include <cmath>

TEST(ResampleFilter, WeightsOfTheSevenFilters)
{
    struct Case {
        int index;
        float support;
        std::vector<std::pair<float, float>> weights; // distance, weight
    };
    // These two values give index 5's expected weight at x = 1.5, as sinc(x) times sinc(x / 3)
    // with support 3.
    const float sinc1_5 = std::sin(3.1415927f * 1.5f) / (3.1415927f * 1.5f);
    const float sinc0_5 = std::sin(3.1415927f * 0.5f) / (3.1415927f * 0.5f);
    const Case cases[] = {
        {0, 1.0f, {{0.0f, 1.0f}, {0.25f, 0.75f}, {-0.5f, 0.5f}, {1.0f, 0.0f}, {1.5f, 0.0f}}},
        {1, 0.5f, {{0.0f, 1.0f}, {0.5f, 1.0f}, {-0.5f, 0.0f}, {-0.49f, 1.0f}, {0.51f, 0.0f}}},
        {2, 1.0f, {{0.0f, 1.0f}, {0.5f, 0.5f}, {-0.25f, 0.84375f}, {1.0f, 0.0f}}},
        {3, 1.5f, {{0.0f, 0.75f}, {0.25f, 0.6875f}, {1.0f, 0.125f}, {-1.25f, 0.03125f}, {1.5f, 0.0f}}},
        {4, 2.0f, {{0.0f, 2.0f / 3.0f}, {1.0f, 1.0f / 6.0f}, {-1.5f, 0.125f / 6.0f}, {2.0f, 0.0f}}},
        {5, 3.0f, {{0.0f, 1.0f}, {1.0f, 0.0f}, {1.5f, sinc1_5 * sinc0_5}, {-2.0f, 0.0f}, {3.0f, 0.0f}}},
        {6, 2.0f, {{0.0f, 8.0f / 9.0f}, {1.0f, 1.0f / 18.0f}, {-1.0f, 1.0f / 18.0f}, {1.5f, -0.0347222f}, {2.0f, 0.0f}}},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<ResampleFilter> filter = MakeResampleFilter(c.index);
        ASSERT_TRUE(filter) << c.index;
        EXPECT_EQ(filter->Support(), c.support) << c.index;
        for (const auto& [x, weight] : c.weights)
            EXPECT_NEAR(filter->Evaluate(x), weight, 2e-6) << "filter " << c.index << " at " << x;
    }
    // Only indices 0 to 6 produce a filter; anything outside that range yields null.
    EXPECT_FALSE(MakeResampleFilter(-1));
    EXPECT_FALSE(MakeResampleFilter(7));
}

TEST(ResampleFilter, LanczosAndMitchellHaveNegativeLobes)
{
    EXPECT_LT(Lanczos3Filter().Evaluate(1.5f), 0.0f);
    EXPECT_GT(Lanczos3Filter().Evaluate(2.5f), 0.0f);
    EXPECT_LT(MitchellFilter().Evaluate(1.5f), 0.0f);
}

TEST(ContributionList, EnlargingAndShrinking)
{
    TriangleFilter triangle;
    // 2 -> 3: centres 0, 0.5, 1; the first and last output pixels sit on the source pixels.
    const std::vector<ContributionList> up = BuildContributions(3, 2, triangle);
    ASSERT_EQ(up.size(), 3u);
    // The end output pixels land exactly on a source pixel, and the triangle is 0 at distance 1,
    // so a single tap of weight 1 remains.
    ASSERT_EQ(up[0].contributions.size(), 1u);
    EXPECT_EQ(up[0].contributions[0].pixel, 0);
    EXPECT_EQ(up[0].contributions[0].weight, 1.0f);
    ASSERT_EQ(up[1].contributions.size(), 2u);
    EXPECT_EQ(up[1].contributions[0].weight, 0.5f);
    EXPECT_EQ(up[1].contributions[1].pixel, 1);
    ASSERT_EQ(up[2].contributions.size(), 1u);
    EXPECT_EQ(up[2].contributions[0].pixel, 1);

    // 5 -> 3: scale 0.5, centres 0, 2, 4; the triangle widens to 2 and its weights halve.
    const std::vector<ContributionList> down = BuildContributions(3, 5, triangle);
    const ContributionList& middle = down[1];
    ASSERT_EQ(middle.contributions.size(), 3u);
    EXPECT_EQ(middle.contributions[0].pixel, 1);
    EXPECT_FLOAT_EQ(middle.contributions[0].weight, 0.25f);
    EXPECT_FLOAT_EQ(middle.contributions[1].weight, 0.5f);
    EXPECT_FLOAT_EQ(middle.contributions[2].weight, 0.25f);

    // Beyond an edge the positions reflect: -1 becomes 1, w becomes w - 1.
    MitchellFilter mitchell;
    // At support 2 around centre 0, the taps are -1, 0 and 1, since the weight at ±2 is 0;
    // reflecting -1 makes pixel 1 the first tap.
    const std::vector<ContributionList> same = BuildContributions(4, 4, mitchell);
    ASSERT_EQ(same[0].contributions.size(), 3u);
    EXPECT_EQ(same[0].contributions[0].pixel, 1);
    EXPECT_EQ(same[3].contributions.back().pixel, 3);
}

// Even with support 3 reaching far past pictures of one or two pixels, every list must keep at
// least one tap, and every tap must lie in 0..oldSize-1.
TEST(ContributionList, TinyPicturesStayInside)
{
    Lanczos3Filter lanczos;
    for (auto [newSize, oldSize] : {std::pair{5, 2}, std::pair{1, 6}, std::pair{3, 1}, std::pair{2, 2}}) {
        const std::vector<ContributionList> lists = BuildContributions(newSize, oldSize, lanczos);
        ASSERT_EQ(lists.size(), size_t(newSize));
        for (const ContributionList& list : lists) {
            EXPECT_FALSE(list.contributions.empty());
            for (const Contribution& c : list.contributions) {
                EXPECT_GE(c.pixel, 0);
                EXPECT_LT(c.pixel, oldSize);
            }
        }
    }
}

// The middle row averages its column ends: (0 + 200) / 2 = 100 and (100 + 40) / 2 = 70, and the
// centre is (100 + 70) / 2 = 85. The result stays 8-bit with a grey ramp and takes the resolution
// that was passed in.
TEST(RasterResample, TriangleEnlargesTwoByTwoToThreeByThree)
{
    RasterImage image;
    MakeGray(image, {{0, 100}, {200, 40}});
    TriangleFilter triangle;
    ASSERT_TRUE(image.Resample(3, 3, 3937, &triangle, nullptr));
    EXPECT_EQ(GrayOf(image), (std::vector<std::vector<int>>{{0, 50, 100}, {100, 85, 70}, {200, 120, 40}}));
    EXPECT_EQ(image.BitsPerPixel(), 8);
    EXPECT_TRUE(image.HasGrayRampPalette());
    EXPECT_EQ(image.GetXPelsPerMeter(), 3937);
}

// At the same size, filters 0 and 1 give each pixel weight 1 on itself and 0 on its neighbours, so
// the pixels come back unchanged.
TEST(RasterResample, SameSizeKeepsPixelsOrBlendsByTheFilter)
{
    const std::vector<std::vector<int>> rows = {{10, 20, 30, 40}, {50, 60, 70, 80}, {90, 100, 110, 120}};
    for (int index : {0, 1}) {
        RasterImage image;
        MakeGray(image, rows);
        const auto filter = MakeResampleFilter(index);
        ASSERT_TRUE(image.Resample(4, 3, 7874, filter.get(), nullptr));
        EXPECT_EQ(GrayOf(image), rows) << index;
    }
    // Mitchell: 8/9 of a pixel and 1/18 of each neighbour, in each direction.
    RasterImage image;
    MakeGray(image, {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 180, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}});
    MitchellFilter mitchell;
    ASSERT_TRUE(image.Resample(5, 5, 7874, &mitchell, nullptr));
    // 180 * 8/9 * 8/9 = 142.2; 180 * 8/9 / 18 = 8.9; 180 / 18 / 18 = 0.56
    EXPECT_EQ(GrayOf(image), (std::vector<std::vector<int>>{{0, 0, 0, 0, 0},
                                                              {0, 1, 9, 1, 0},
                                                              {0, 9, 142, 9, 0},
                                                              {0, 1, 9, 1, 0},
                                                              {0, 0, 0, 0, 0}}));
}

// The ends are clamped to 0 and 255, and an overshoot may drop by at most 60 between neighbouring
// pixels.
TEST(RasterResample, NegativeLobesAreClamped)
{
    RasterImage image;
    MakeGray(image, {{0, 0, 0, 255, 255, 255}});
    Lanczos3Filter lanczos;
    ASSERT_TRUE(image.Resample(11, 1, 7874, &lanczos, nullptr));
    const std::vector<int> row = GrayOf(image)[0];
    EXPECT_EQ(row.front(), 0);
    EXPECT_EQ(row.back(), 255);
    for (size_t i = 1; i < row.size(); ++i)
        EXPECT_GE(row[i] + 60, row[i - 1]) << "ringing stays small at " << i;
}

// A 1-bit image is turned into grey before resampling: the background half comes out near white,
// the '#' half comes out black, and at least one grey lies between them.
TEST(RasterResample, OneBitImageComesOutGreyWithSoftEdges)
{
    RasterImage image;
    MakeBits(image, {"....####", "....####", "....####", "....####"});
    BellFilter bell;
    ASSERT_TRUE(image.Resample(6, 3, 7874, &bell, nullptr));
    EXPECT_EQ(image.BitsPerPixel(), 8);
    const std::vector<int> row = GrayOf(image)[1];
    EXPECT_GT(row.front(), 240); // the shrunk bell's weights add up to a little less than 1
    EXPECT_EQ(row.back(), 0);
    bool intermediate = false;
    for (int v : row)
        intermediate = intermediate || (v > 0 && v < 255);
    EXPECT_TRUE(intermediate);
}

// Shrinking 4 rows to 2 and enlarging 4 columns to 7 must keep a single colour exact at each
// depth.
TEST(RasterResample, ColourDepthsAreKept)
{
    for (int bpp : {16, 24, 32}) {
        RasterImage image;
        ASSERT_TRUE(image.Create(4, 4, bpp));
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
                image.SetPixelRGB(x, y, 248, 128, 64);
        HermiteFilter hermite;
        ASSERT_TRUE(image.Resample(7, 2, 7874, &hermite, nullptr)) << bpp;
        EXPECT_EQ(image.BitsPerPixel(), bpp);
        EXPECT_EQ(image.Width(), 7);
        EXPECT_EQ(image.Height(), 2);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 7; ++x)
                EXPECT_EQ(ColourAt(image, x, y), uint32_t(248 << 16 | 128 << 8 | 64)) << bpp << " at " << x << "," << y;
        if (bpp == 32) {
            // At 32 bits the fourth byte of the first pixel stays 0.
            EXPECT_EQ(image.Row(0)[3], 0);
        }
    }
}

TEST(RasterResample, ShrinkingAveragesUnderTheWiderFilter)
{
    RasterImage image;
    MakeGray(image, {{0, 200, 0, 200, 0, 200, 0, 200, 0}});
    BoxFilter box;
    // Nine alternating pixels of 0 and 200 shrink to three, and each output pixel must stay within
    // 51 of their mean 100.
    ASSERT_TRUE(image.Resample(3, 1, 7874, &box, nullptr));
    // scale 2/8: each output pixel averages about four source pixels.
    const std::vector<int> row = GrayOf(image)[0];
    for (int v : row)
        EXPECT_NEAR(v, 100, 51);
}

// An empty image, a zero size or a null filter each make the call fail.
TEST(RasterResample, FailsAndCancelsWithoutChange)
{
    RasterImage empty;
    TriangleFilter triangle;
    EXPECT_FALSE(empty.Resample(3, 3, 7874, &triangle, nullptr));
    RasterImage image;
    MakeGray(image, {{1, 2}, {3, 4}});
    EXPECT_FALSE(image.Resample(0, 3, 7874, &triangle, nullptr));
    EXPECT_FALSE(image.Resample(3, 3, 7874, nullptr, nullptr));

    RasterImage bits;
    MakeBits(bits, {"#.", ".#"});
    RecordingSink cancelling(0);
    // Cancelling at the first report returns before the 1-bit image is turned into grey.
    EXPECT_FALSE(bits.Resample(5, 5, 7874, &triangle, &cancelling));
    EXPECT_EQ(bits.BitsPerPixel(), 1); // not even converted to grey
    EXPECT_EQ(BitsOf(bits), (std::vector<std::string>{"#.", ".#"}));
    EXPECT_EQ(cancelling.ends, 1);

    RecordingSink sink;
    ASSERT_TRUE(image.Resample(4, 4, 7874, &triangle, &sink));
    // There is one caption, while the phase text is set nine times: step 1 four times, step 2
    // twice, and steps 3 to 5 once each.
    EXPECT_EQ(sink.captions, (std::vector<std::string>{"Resample step 1:"}));
    EXPECT_EQ(sink.phases, (std::vector<std::string>{"Resample step 1:", "Resample step 1:", "Resample step 1:",
                                                     "Resample step 1:", "Resample step 2:", "Resample step 2:", "Resample step 3:",
                                                     "Resample step 4:", "Resample step 5:"}));
    EXPECT_EQ(sink.ends, 1);
}

// A 3 x 2 picture can shrink to a single pixel in both directions.
TEST(RasterResample, DownToOnePixel)
{
    RasterImage image;
    MakeGray(image, {{10, 20, 30}, {40, 50, 60}});
    TriangleFilter triangle;
    ASSERT_TRUE(image.Resample(1, 1, 7874, &triangle, nullptr));
    EXPECT_EQ(image.Width(), 1);
    EXPECT_EQ(image.Height(), 1);
}
