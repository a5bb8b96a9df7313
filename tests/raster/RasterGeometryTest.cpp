// Geometric transforms: doubling, rectangle copies, flips, inversion, rotation and cropping.
#include "RasterTestSupport.h"

#include <cmath>

// Every pixel becomes a 2 x 2 block, and the resolution is carried over. A null source is refused.
TEST(RasterGeometry, Enlarge2xDoublesEveryPixelAndKeepsTheResolution)
{
    RasterImage source;
    MakeBits(source, {"#.#", ".#."});
    source.SetResolution(7874);
    RasterImage doubled;
    ASSERT_TRUE(doubled.Enlarge2x(&source));
    EXPECT_EQ(BitsOf(doubled), (std::vector<std::string>{"##..##", "##..##", "..##..", "..##.."}));
    EXPECT_EQ(doubled.GetXPelsPerMeter(), 7874);
    EXPECT_FALSE(doubled.Enlarge2x(nullptr));

    RasterImage wide;
    MakeBits(wide, {"#.........#"});
    // Source and target are the same object. The 11-pixel row comes back 22 pixels wide with its
    // end pixels doubled.
    ASSERT_TRUE(wide.Enlarge2x(&wide)); // from itself
    EXPECT_EQ(BitsOf(wide)[1], "##" + std::string(18, '.') + "##");

    RasterImage grey;
    MakeGray(grey, {{1}});
    // A grey source is refused, and the target keeps its earlier 6-pixel width.
    EXPECT_FALSE(doubled.Enlarge2x(&grey));
    EXPECT_EQ(doubled.Width(), 6); // unchanged
}

TEST(RasterGeometry, CopyRectAtEveryDepth)
{
    RasterImage bits;
    MakeBits(bits, {"#..#.##.#.", ".#.#.#.#.#"});
    RasterImage target;
    // The arguments are left, top, width and height. Columns 3 to 8 of "#..#.##.#." give "#.##.#".
    ASSERT_TRUE(bits.CopyRect(&target, 3, 0, 6, 2));
    EXPECT_EQ(BitsOf(target), (std::vector<std::string>{"#.##.#", "#.#.#."}));

    RasterImage nibbles;
    ASSERT_TRUE(nibbles.Create(5, 1, 4));
    for (int x = 0; x < 5; ++x)
        nibbles.SetPixel(x, 0, uint32_t(x + 1));
    // Starting at odd column 1 shifts each 4-bit index into a new nibble position, so target pixel
    // 0 holds the source's 2.
    ASSERT_TRUE(nibbles.CopyRect(&target, 1, 0, 3, 1)); // from an odd column
    EXPECT_EQ(target.BitsPerPixel(), 4);
    EXPECT_EQ(target.GetPixel(0, 0), 2);
    EXPECT_EQ(target.GetPixel(1, 0), 3);
    EXPECT_EQ(target.GetPixel(2, 0), 4);

    RasterImage colour;
    MakeGradient24(colour, 5, 4);
    colour.SetResolution(1234);
    // A 10 x 10 request at (2, 1) on a 5 x 4 image is cut to 3 x 3, and the resolution comes
    // along.
    ASSERT_TRUE(colour.CopyRect(&target, 2, 1, 10, 10)); // cut at the image's edges
    EXPECT_EQ(target.Width(), 3);
    EXPECT_EQ(target.Height(), 3);
    EXPECT_EQ(ColourAt(target, 0, 0), ColourAt(colour, 2, 1));
    EXPECT_EQ(ColourAt(target, 2, 2), ColourAt(colour, 4, 3));
    EXPECT_EQ(target.GetXPelsPerMeter(), 1234);

    RasterImage grey;
    MakeGray(grey, {{1, 2, 3}});
    const uint8_t odd[3] = {1, 2, 3};
    // Palette entries are given blue first, so this entry reads rgbRed 3.
    grey.SetPaletteEntry(2, odd);
    ASSERT_TRUE(grey.CopyRect(&target, 1, 0, 2, 1));
    EXPECT_EQ(target.Palette()[2].rgbRed, 3); // the palette comes along
    EXPECT_EQ(GrayOf(target), (std::vector<std::vector<int>>{{2, 3}}));

    // A zero-width rectangle returns true and leaves the previous 2-pixel target in place.
    EXPECT_TRUE(grey.CopyRect(&target, 1, 0, 0, 1)); // empty rectangle: nothing changes
    EXPECT_EQ(target.Width(), 2);
    // Origin column 5 lies beyond a 3-pixel width.
    EXPECT_FALSE(grey.CopyRect(&target, 5, 0, 1, 1)); // origin outside the image
}

TEST(RasterGeometry, FlipMirrorAndInvert)
{
    RasterImage image;
    MakeBits(image, {"##.", "..."});
    image.FlipVertical();
    EXPECT_EQ(BitsOf(image), (std::vector<std::string>{"...", "##."}));
    image.Mirror();
    EXPECT_EQ(BitsOf(image), (std::vector<std::string>{"...", ".##"}));
    // Invert flips the bits but keeps the palette, so entry 0 stays white.
    image.Invert();
    EXPECT_EQ(BitsOf(image), (std::vector<std::string>{"###", "#.."}));
    EXPECT_EQ(image.Palette()[0].rgbRed, 255); // the palette keeps the convention

    RasterImage empty;
    // These calls on an empty image do nothing and leave it empty.
    empty.FlipVertical();
    empty.Mirror();
    empty.Invert();
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(RasterGeometry, InvertMirrorsAValidHistogram)
{
    RasterImage image;
    MakeGray(image, {{10, 10, 200}});
    uint8_t histogram[256];
    // Bins are scaled so that the tallest is 80. Two pixels of 10 give 80, and one pixel of 200
    // gives 40.
    image.GetHistogram(histogram, nullptr);
    // Invert moves each bin from v to 255 - v, so the cache stays valid without a recount.
    image.Invert();
    EXPECT_EQ(GrayOf(image), (std::vector<std::vector<int>>{{245, 245, 55}}));
    ASSERT_TRUE(image.IsHistogramValid());
    EXPECT_EQ(image.CachedHistogram()[245], 80);
    EXPECT_EQ(image.CachedHistogram()[55], 40);
    EXPECT_EQ(image.CachedHistogram()[10], 0);

    // A flip keeps the same pixel values, so the cache remains valid.
    image.FlipVertical();
    EXPECT_TRUE(image.IsHistogramValid());
}

TEST(RasterGeometry, InvertOfAColourPaletteInvertsThePalette)
{
    RasterImage image;
    ASSERT_TRUE(image.Create(2, 1, 8));
    const uint8_t colour[3] = {10, 20, 30};
    // The entry reads blue 10, green 20, red 30. Inverting the palette gives red 225, green 235
    // and blue 245, while the pixel keeps index 4.
    image.SetPaletteEntry(4, colour);
    image.SetPixel(0, 0, 4);
    image.Invert();
    EXPECT_EQ(image.GetPixel(0, 0), 4);
    EXPECT_EQ(ColourAt(image, 0, 0), uint32_t(225 << 16 | 235 << 8 | 245));
}

TEST(RasterGeometry, RotateGivesTheSizesOfTheWholePicture)
{
    struct Case {
        double angle;
        int32_t width, height;
    };
    // A 40 x 20 image.
    const Case cases[] = {
        {0, 40, 20},  {90, 20, 40},  {180, 40, 20}, {270, 20, 40}, {-90, 20, 40}, {450, 20, 40},
        {45, 42, 42}, {30, 45, 37},  {-30, 45, 37},
    };
    for (const Case& c : cases) {
        RasterImage image;
        MakeGradient24(image, 40, 20);
        image.SetResolution(3333);
        // Sizes are rounded to the nearest pixel. At 45 degrees, 40 cos + 20 sin = 42.43 gives 42.
        // At 30 degrees, 44.64 and 37.32 give 45 by 37. Multiples of 90, including 450 and -90,
        // swap or keep the sides exactly.
        ASSERT_TRUE(image.Rotate(c.angle, nullptr)) << c.angle;
        EXPECT_EQ(image.Width(), c.width) << c.angle;
        EXPECT_EQ(image.Height(), c.height) << c.angle;
        EXPECT_EQ(image.GetXPelsPerMeter(), 3333) << c.angle;
    }
}

TEST(RasterGeometry, QuarterTurnsMovePixelsExactly)
{
    RasterImage source;
    MakeGray(source, {{1, 2, 3}, {4, 5, 6}});
    struct Case {
        double angle;
        std::vector<std::vector<int>> expected;
    };
    const Case cases[] = {
        {90, {{4, 1}, {5, 2}, {6, 3}}},    // clockwise on screen
        {180, {{6, 5, 4}, {3, 2, 1}}},
        {270, {{3, 6}, {2, 5}, {1, 4}}},
        {-90, {{3, 6}, {2, 5}, {1, 4}}},
        {360, {{1, 2, 3}, {4, 5, 6}}},
    };
    for (const Case& c : cases) {
        RasterImage image;
        ASSERT_TRUE(image.CopyFrom(&source));
        ASSERT_TRUE(image.Rotate(c.angle, nullptr));
        EXPECT_EQ(GrayOf(image), c.expected) << c.angle;
        // Turning keeps the grey ramp palette.
        EXPECT_TRUE(image.HasGrayRampPalette());
    }

    RasterImage bits;
    MakeBits(bits, {"##.......", "........#"});
    // A 9 x 2 bit image becomes 2 x 9. The new top row ".#" comes from column 0 read bottom to
    // top.
    ASSERT_TRUE(bits.Rotate(90, nullptr));
    EXPECT_EQ(BitsOf(bits), (std::vector<std::string>{".#", ".#", "..", "..", "..", "..", "..", "..", "#."}));

    // Grey pictures turn eight by eight pixels at a time; sizes that are no multiple of 8 test the edges.
    RasterImage grey;
    ASSERT_TRUE(grey.Create(83, 61, 8));
    for (int32_t y = 0; y < 61; ++y)
        for (int32_t x = 0; x < 83; ++x)
            grey.SetPixel(x, y, uint32_t(x * 3 + y * 7));
    for (int turn : {90, 270}) {
        RasterImage image;
        ASSERT_TRUE(image.CopyFrom(&grey));
        ASSERT_TRUE(image.Rotate(turn, nullptr));
        ASSERT_EQ(image.Width(), 61);
        bool exact = true;
        for (int32_t y = 0; y < 61; ++y)
            for (int32_t x = 0; x < 83; ++x)
                exact = exact && (turn == 90 ? image.GetPixel(60 - y, x) : image.GetPixel(y, 82 - x)) == grey.GetPixel(x, y);
        EXPECT_TRUE(exact) << turn;
    }

    RasterImage big;
    MakeGradient24(big, 100, 70);
    RasterImage turned;
    ASSERT_TRUE(turned.CopyFrom(&big));
    ASSERT_TRUE(turned.Rotate(90, nullptr));
    bool same = true;
    for (int32_t y = 0; y < 70; ++y)
        for (int32_t x = 0; x < 100; ++x)
            same = same && ColourAt(turned, 69 - y, x) == ColourAt(big, x, y);
    EXPECT_TRUE(same);
}

TEST(RasterGeometry, RotateByAnAngleFillsTheCornersWithWhite)
{
    RasterImage grey;
    // A black 30 x 30 square at 45 degrees becomes 42 x 42 (30 * 1.414 = 42.43). The corners lie
    // outside the source and are filled with 255.
    MakeUniformGray(grey, 30, 30, 0);
    ASSERT_TRUE(grey.Rotate(45, nullptr));
    EXPECT_EQ(grey.Width(), 42);
    EXPECT_EQ(grey.GetPixel(0, 0), 255);
    EXPECT_EQ(grey.GetPixel(41, 41), 255);
    EXPECT_EQ(grey.GetPixel(21, 21), 0);

    RasterImage colour;
    ASSERT_TRUE(colour.Create(30, 30, 32));
    ASSERT_TRUE(colour.Rotate(45, nullptr));
    EXPECT_EQ(ColourAt(colour, 0, 0), 0xFFFFFFu);
    // In the white fill of a 32-bit picture, the fourth byte stays 0.
    EXPECT_EQ(colour.Row(0)[3], 0);
    EXPECT_EQ(ColourAt(colour, 21, 21), 0u);

    RasterImage bits;
    // Create makes every 1-bit pixel ink. After the turn, the corners are paper 0, and palette
    // entry 0 is still white.
    ASSERT_TRUE(bits.Create(30, 30, 1)); // all ink
    ASSERT_TRUE(bits.Rotate(45, nullptr));
    EXPECT_EQ(bits.GetPixel(0, 0), 0); // background
    EXPECT_EQ(bits.GetPixel(21, 21), 1);
    EXPECT_EQ(bits.Palette()[0].rgbRed, 255);
}

TEST(RasterGeometry, RotateSamplesWithTheMappingFormula)
{
    // 5 x 3 by 30 degrees: new pixel (j, i) comes from (trunc(j c + i s + ox), trunc(-j s + i c + oy)).
    RasterImage image;
    MakeGray(image, {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}});
    ASSERT_TRUE(image.Rotate(30, nullptr));
    // The expected values repeat the sampling with the same pi approximation, rotating about the
    // source centre (2.5, 1.5).
    const double t = 30 * 3.14159265 / 180, c = std::cos(t), s = std::sin(t);
    const int32_t W = image.Width(), H = image.Height();
    const double ox = -(W / 2.0) * c - (H / 2.0) * s + 2.5, oy = (W / 2.0) * s - (H / 2.0) * c + 1.5;
    for (int32_t i = 0; i < H; ++i) {
        for (int32_t j = 0; j < W; ++j) {
            const int sx = int(j * c + i * s + ox), sy = int(-j * s + i * c + oy);
            // int() truncates toward zero, so a source coordinate between -1 and 0 counts as
            // column or row 0. Anything outside maps to white 255.
            const int expected = (sx >= 0 && sx < 5 && sy >= 0 && sy < 3) ? sy * 5 + sx + 1 : 255;
            EXPECT_EQ(image.GetPixel(j, i), expected) << j << "," << i;
        }
    }
}

TEST(RasterGeometry, RotateReportsAndCancels)
{
    RasterImage image;
    MakeGradient24(image, 20, 10);
    RecordingSink sink;
    ASSERT_TRUE(image.Rotate(10, &sink));
    // Two captions appear in this order, followed by exactly one end. The rotation also drops the
    // histogram cache.
    EXPECT_EQ(sink.captions, (std::vector<std::string>{"初始化缓冲区", "旋转光栅图象"}));
    EXPECT_EQ(sink.ends, 1);
    EXPECT_FALSE(image.IsHistogramValid());

    RasterImage keep;
    MakeGradient24(keep, 20, 10);
    // A cancelled rotation leaves width and pixels as they were, for both an arbitrary angle and a
    // quarter turn, and still ends the progress once.
    for (double angle : {10.0, 90.0}) {
        RecordingSink cancelling(0);
        EXPECT_FALSE(keep.Rotate(angle, &cancelling)) << angle;
        EXPECT_EQ(keep.Width(), 20);
        EXPECT_EQ(ColourAt(keep, 3, 2), uint32_t(5 << 16 | 2 << 8 | 3));
        EXPECT_EQ(cancelling.ends, 1);
    }
    RasterImage empty;
    // An empty image and a NaN angle are refused.
    EXPECT_FALSE(empty.Rotate(10, nullptr));
    EXPECT_FALSE(keep.Rotate(std::nan(""), nullptr));
}

namespace {

uint32_t PixelValue(const RasterImage& image, int32_t x, int32_t y)
{
    // Palette depths compare indices, while 16 bits and above compare packed colours.
    return image.BitsPerPixel() <= 8 ? image.GetPixel(x, y) : ColourAt(image, x, y);
}

} // namespace

TEST(RasterGeometry, CropKeepsTheHalfOpenRectangle)
{
    struct Case {
        int bpp;
        int32_t left, top, right, bottom;
        int32_t width, height;
        bool ok;
    };
    // A 10 x 8 image.
    const Case cases[] = {
        {24, 2, 1, 6, 5, 4, 4, true},
        {8, 2, 1, 6, 5, 4, 4, true},
        {4, 1, 1, 6, 5, 5, 4, true},
        {1, 3, 2, 9, 7, 6, 5, true},
        {24, 0, 0, 10, 8, 9, 7, true},   // right and bottom at the size: one column and row less
        {8, -5, -5, 3, 3, 3, 3, true},   // negative corner clamps to 0
        {24, 5, 5, 5, 7, 0, 0, false},   // empty
        {1, 6, 1, 2, 7, 0, 0, false},    // reversed
    };
    for (const Case& c : cases) {
        RasterImage image;
        ASSERT_TRUE(image.Create(10, 8, c.bpp));
        if (c.bpp == 8)
            image.SetGrayRampPalette();
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 10; ++x)
                image.SetPixelRGB(x, y, uint8_t((x * 7 + y) % (c.bpp == 1 ? 2 : 16)), uint8_t(y), uint8_t(x));
        image.SetResolution(2222);
        RasterImage original;
        ASSERT_TRUE(original.CopyFrom(&image));
        RecordingSink sink;
        EXPECT_EQ(image.Crop(c.left, c.top, c.right, c.bottom, &sink), c.ok) << c.bpp << " " << c.left;
        // Progress ends exactly once, whether the crop succeeds or fails.
        EXPECT_EQ(sink.ends, 1);
        if (!c.ok) {
            EXPECT_EQ(image.Width(), 10);
            continue;
        }
        EXPECT_EQ(image.Width(), c.width);
        EXPECT_EQ(image.Height(), c.height);
        EXPECT_EQ(image.BitsPerPixel(), c.bpp);
        EXPECT_EQ(image.GetXPelsPerMeter(), 2222);
        // The clamped origin is where the kept pixels started in the original.
        const int32_t left = std::max(c.left, 0), top = std::max(c.top, 0);
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                ASSERT_EQ(PixelValue(image, x, y), PixelValue(original, x + left, y + top))
                    << c.bpp << " bpp at " << x << "," << y;
    }
    RasterImage empty;
    EXPECT_FALSE(empty.Crop(0, 0, 1, 1, nullptr));
}

TEST(RasterGeometry, CropCancelKeepsTheImage)
{
    for (int bpp : {1, 24}) {
        RasterImage image;
        ASSERT_TRUE(image.Create(10, 8, bpp));
        // A cancelled crop of a 1-bit or 24-bit picture keeps its full 10-pixel width.
        RecordingSink sink(0);
        EXPECT_FALSE(image.Crop(1, 1, 5, 5, &sink));
        EXPECT_EQ(image.Width(), 10);
        EXPECT_EQ(sink.ends, 1);
    }
}
