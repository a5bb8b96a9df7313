/*
 * Tests the in-memory bitmap. The helpers write pixels straight into row memory through Row and
 * GetBytesPerPixel, and read them back with GetPixel. The tests cover: the stride; bottom-up
 * storage reached through a top-down row table; when Create accepts or keeps a size; alpha
 * blending, clipping and borders; the BMP file layout; luminance; CopyFrom placement; and drawing
 * through QPainter and the text helpers.
 */
#include "scanplugin/MemBitmap.h"

#include "common/ScratchDir.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QSize>

#include <fstream>
#include <iterator>

namespace {

// Bytes go blue, green, red from the pixel's first byte, with no bounds check, so callers must
// keep x and y inside the bitmap.
void SetPixel(MemBitmap& bitmap, int x, int y, uint8_t r, uint8_t g, uint8_t b)
{
    uint8_t* p = bitmap.Row(y) + x * bitmap.GetBytesPerPixel();
    p[0] = b;
    p[1] = g;
    p[2] = r;
}

// The defaults 1, 2, 3 differ from a zeroed pixel, so a GetPixel call that writes nothing shows up
// as Rgb{} rather than as black.
struct Rgb {
    uint8_t r = 1, g = 2, b = 3;
    bool operator==(const Rgb&) const = default;
};

// Starts from Rgb's defaults, so the result equals Rgb{} whenever GetPixel leaves its outputs
// untouched.
Rgb PixelAt(const MemBitmap& bitmap, int x, int y)
{
    Rgb c;
    bitmap.GetPixel(x, y, c.r, c.g, c.b);
    return c;
}

}  // namespace

// Each row is width times bytes per pixel, padded to a multiple of four: 641 x 3 = 1923 becomes
// 1924, and 2 x 3 = 6 becomes 8. Any bpp other than 3 is stored as 4 bytes, so bpp 7 gives 5 x 4 =
// 20.
TEST(MemBitmap, StrideIsRowBytesRoundedUpToFour)
{
    struct Case {
        int width, height, bpp, stride;
    };
    for (const Case c : {Case{640, 480, 3, 1920}, Case{641, 480, 3, 1924}, Case{2, 2, 3, 8}, Case{3, 2, 4, 12},
                         Case{5, 2, 7, 20}}) {
        MemBitmap bitmap;
        ASSERT_TRUE(bitmap.Create(c.width, c.height, c.bpp));
        EXPECT_EQ(bitmap.GetStride(), c.stride) << c.width;
        EXPECT_EQ(bitmap.GetImageSize(), c.stride * c.height);
        EXPECT_EQ(bitmap.GetBytesPerPixel(), c.bpp == 3 ? 3 : 4);
    }
}

// With height 3, row 2 (the bottom one) sits at offset 0 and row 0 at two strides in.
TEST(MemBitmap, RowTableRunsTopDownOverBottomUpStorage)
{
    MemBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(4, 3, 3));
    EXPECT_EQ(bitmap.Row(2), bitmap.GetBits());  // the bottom row is stored first
    EXPECT_EQ(bitmap.Row(0), bitmap.GetBits() + 2 * bitmap.GetStride());
}

// A width or height of 1 is refused. Asking again for the current size returns false but keeps the
// pixels. A refused tiny size after a good one leaves the old bitmap, width 8, in place.
TEST(MemBitmap, CreateReusesTheSameSizeAndRefusesTinyOnes)
{
    MemBitmap bitmap;
    EXPECT_EQ(bitmap.GetDC(), nullptr);
    EXPECT_FALSE(bitmap.Create(1, 100, 3));
    EXPECT_FALSE(bitmap.Create(100, 1, 3));
    ASSERT_TRUE(bitmap.Create(8, 6, 3));
    EXPECT_NE(bitmap.GetDC(), nullptr);
    SetPixel(bitmap, 3, 2, 10, 20, 30);
    EXPECT_FALSE(bitmap.Create(8, 6, 3));  // same size: kept as it is
    EXPECT_EQ(PixelAt(bitmap, 3, 2), (Rgb{10, 20, 30}));
    EXPECT_FALSE(bitmap.Create(1, 1, 3));
    EXPECT_EQ(bitmap.GetWidth(), 8);
}

// x = 4 and y = 4 are one past the 4 x 4 bitmap, as x = -1 is one before it. A freshly created
// pixel reads as black.
TEST(MemBitmap, GetPixelLeavesOutputsAloneOutside)
{
    MemBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(4, 4, 3));
    EXPECT_EQ(PixelAt(bitmap, 4, 0), Rgb{});
    EXPECT_EQ(PixelAt(bitmap, -1, 0), Rgb{});
    EXPECT_EQ(PixelAt(bitmap, 0, 4), Rgb{});
    EXPECT_EQ(PixelAt(bitmap, 0, 0), (Rgb{0, 0, 0}));
}

// At alpha 50 the colour gets weight 15 and the pixel beneath gets 17, out of 32. White over 0
// gives (15 x 255) >> 5 = 119, and black over 255 gives (17 x 255) >> 5 = 135. Alpha 1 rounds to
// weight 0. Alpha 100 and 250 both give the colour exactly.
TEST(MemBitmap, AlphaFillBlendsWithAFiveBitWeight)
{
    struct Case {
        int alpha;
        uint8_t under;
        uint32_t colour;
        uint8_t expected;
    };
    const Case cases[] = {
        {50, 0, 0xFFFFFF, 119},    // weight 15: (15 * 255) >> 5
        {50, 255, 0x000000, 135},  // (17 * 255) >> 5
        {1, 77, 0xFFFFFF, 77},     // weight 0 changes nothing
        {100, 77, 0x404040, 0x40},
        {250, 77, 0x404040, 0x40},
    };
    for (const Case& c : cases) {
        MemBitmap bitmap;
        ASSERT_TRUE(bitmap.Create(4, 4, 3));
        SetPixel(bitmap, 1, 1, c.under, c.under, c.under);
        bitmap.AlphaFillRect(1, 1, 1, 1, c.colour, c.alpha, false, 0);
        EXPECT_EQ(PixelAt(bitmap, 1, 1), (Rgb{c.expected, c.expected, c.expected})) << c.alpha;
        // The neighbour stays black, so the fill reaches no further than pixel (1,1).
        EXPECT_EQ(PixelAt(bitmap, 2, 1), (Rgb{0, 0, 0}));
    }
}

// The colour value is split into red, green and blue as MakeColorRef built it, and lands in memory
// blue first.
TEST(MemBitmap, AlphaFillSplitsColourAsColorRef)
{
    MemBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(2, 2, 3));
    bitmap.FillColor(MakeColorRef(10, 20, 30), false);
    EXPECT_EQ(PixelAt(bitmap, 1, 1), (Rgb{10, 20, 30}));
    EXPECT_EQ(bitmap.Row(0)[0], 30);  // blue first in memory
}

// The rectangle runs past the right and bottom edges, so only the pixels from (3,2) to the
// bitmap's corner change. The four later calls each fall outside the bitmap or use alpha 0, so the
// bitmap must stay all black.
TEST(MemBitmap, AlphaFillClipsToTheBitmap)
{
    MemBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(5, 4, 3));
    bitmap.AlphaFillRect(3, 2, 99, 99, 0xFFFFFF, 100, false, 0);
    EXPECT_EQ(PixelAt(bitmap, 4, 3), (Rgb{255, 255, 255}));
    EXPECT_EQ(PixelAt(bitmap, 2, 3), (Rgb{0, 0, 0}));
    bitmap.FillColor(0, false);
    bitmap.AlphaFillRect(-5, -5, 0, 3, 0xFFFFFF, 100, false, 0);  // wholly left: x2 <= 0
    bitmap.AlphaFillRect(0, -5, 4, 0, 0xFFFFFF, 100, false, 0);   // wholly above: y2 <= 0
    bitmap.AlphaFillRect(5, 0, 9, 3, 0xFFFFFF, 100, false, 0);    // x1 >= width
    bitmap.AlphaFillRect(1, 1, 2, 2, 0xFFFFFF, 0, false, 0);      // alpha 0
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(PixelAt(bitmap, x, y), (Rgb{0, 0, 0})) << x << "," << y;
}

// With the border flag set, the rectangle's edge pixels take the red border colour, while the
// inside keeps the blue fill.
TEST(MemBitmap, BorderPixelsTakeTheBorderColour)
{
    MemBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(5, 5, 3));
    bitmap.AlphaFillRect(0, 0, 4, 4, MakeColorRef(0, 0, 255), 100, true, MakeColorRef(255, 0, 0));
    EXPECT_EQ(PixelAt(bitmap, 0, 2), (Rgb{255, 0, 0}));
    EXPECT_EQ(PixelAt(bitmap, 4, 2), (Rgb{255, 0, 0}));
    EXPECT_EQ(PixelAt(bitmap, 2, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(PixelAt(bitmap, 2, 4), (Rgb{255, 0, 0}));
    EXPECT_EQ(PixelAt(bitmap, 2, 2), (Rgb{0, 0, 255}));
}

// A 2 x 2, 24-bit bitmap has 6-byte rows padded to 8, which gives 16 image bytes. The image
// follows the 14-byte file header and the 40-byte info header at offset 54, for 70 bytes in all.
// The test checks the size, the offset, the header size, the width, the height, the bit count and
// the image size at their byte offsets. The pixel bytes start with the bottom row, blue first: 7,
// 8, 9.
TEST(MemBitmap, SavesABmpFile)
{
    ScratchDir dir;
    MemBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(2, 2, 3));
    SetPixel(bitmap, 0, 1, 9, 8, 7);  // bottom-left pixel: the first in the file
    ASSERT_TRUE(bitmap.SaveBmp(dir.File("two.bmp")));
    std::ifstream in(dir.File("two.bmp"), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(bytes.size(), 70u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(bytes[2], 70);
    EXPECT_EQ(bytes[10], 54);
    EXPECT_EQ(bytes[14], 40);
    EXPECT_EQ(bytes[18], 2);
    EXPECT_EQ(bytes[22], 2);
    EXPECT_EQ(bytes[28], 24);
    EXPECT_EQ(bytes[34], 16);  // biSizeImage
    EXPECT_EQ(bytes[54], 7);
    EXPECT_EQ(bytes[55], 8);
    EXPECT_EQ(bytes[56], 9);
    // Saving into a folder that does not exist returns false.
    EXPECT_FALSE(bitmap.SaveBmp(dir.File("no/such/folder/x.bmp")));
}

// Blue alone gives 29 and red alone 76. White comes out at exactly 255, so the weighted sum never
// overshoots the byte.
TEST(MemBitmap, LuminanceTruncates)
{
    EXPECT_EQ(Luminance(0, 0, 255), 29);
    EXPECT_EQ(Luminance(255, 0, 0), 76);
    EXPECT_EQ(Luminance(255, 255, 255), 255);
    EXPECT_EQ(Luminance(0, 0, 0), 0);
}

// Each frame pixel holds its own x in red and its y in green, so a copied pixel shows where it
// came from. With offset (-1,-1), destination (0,0) reads source (1,1) and destination (3,1) reads
// source (4,2).
TEST(MemBitmap, CopyFromPlacesAndClipsLikeABlit)
{
    MemBitmap frame;
    ASSERT_TRUE(frame.Create(6, 4, 3));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            SetPixel(frame, x, y, uint8_t(x), uint8_t(y), 0);
    MemBitmap centre;
    ASSERT_TRUE(centre.Create(4, 2, 3));
    ASSERT_TRUE(centre.CopyFrom(frame, -1, -1));  // the frame's centre lands at the origin
    EXPECT_EQ(PixelAt(centre, 0, 0), (Rgb{1, 1, 0}));
    EXPECT_EQ(PixelAt(centre, 3, 1), (Rgb{4, 2, 0}));
}

// QPainter coordinates run from the top even though storage is bottom-up: filling y 0 to 2 colours
// rows 0 to 2 and leaves row 3 black. BlitTo then puts row 0 at the top of the target.
TEST(MemBitmap, PaintingRunsDownThePicture)
{
    MemBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(10, 10, 3));
    {
        QPainter painter;
        ASSERT_TRUE(bitmap.BeginPaint(painter));
        painter.fillRect(0, 0, 10, 3, Qt::red);  // the top three rows
    }
    EXPECT_EQ(PixelAt(bitmap, 5, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(PixelAt(bitmap, 5, 2), (Rgb{255, 0, 0}));
    EXPECT_EQ(PixelAt(bitmap, 5, 3), (Rgb{0, 0, 0}));

    QImage screen(10, 10, QImage::Format_RGB32);
    screen.fill(Qt::black);
    {
        QPainter painter(&screen);
        bitmap.BlitTo(painter);
    }
    EXPECT_EQ(screen.pixelColor(5, 0), QColor(Qt::red));
    EXPECT_EQ(screen.pixelColor(5, 9), QColor(Qt::black));
}

// MeasureText leaves the size unchanged for an empty string, which is why it starts at (-1,-1).
TEST(MemBitmap, TextHelpersDrawAndMeasure)
{
    MemBitmap bitmap;
    bitmap.BeginText();  // makes a 2 x 2 bitmap when there is none
    EXPECT_EQ(bitmap.GetWidth(), 2);
    QSize size(-1, -1);
    bitmap.MeasureText("", size);
    EXPECT_EQ(size, QSize(-1, -1));
    bitmap.MeasureText("Wide text", size);
    EXPECT_GT(size.width(), 0);
    EXPECT_GT(size.height(), 0);
    bitmap.EndText();

    MemBitmap canvas;
    ASSERT_TRUE(canvas.Create(80, 30, 3));
    canvas.FillColor(0xFFFFFF, false);
    canvas.SetTextFont("Sans", 20);
    canvas.SetTextColor(0x000000);
    canvas.DrawText("XX", QRect(0, 0, 80, 30), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // Counts pixels whose red is below 128 on the white canvas. More than 10 means the black text
    // was actually drawn.
    int dark = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x)
            dark += PixelAt(canvas, x, y).r < 128;
    EXPECT_GT(dark, 10);
}
