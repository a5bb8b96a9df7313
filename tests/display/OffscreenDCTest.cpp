/*
 * Exercises the offscreen bitmap wrapper. Resizing keeps the old bitmap when either side would be
 * below two pixels. Rows are counted from the bottom, and painter drawing is mapped with y up.
 * Rectangles are blended by percentage, with an optional border and clipping. A colour cache
 * creates pen and brush objects only when the colour word, hatching or a forced recreate asks for
 * them. The file also covers dithered hatch fills and not-xor drawing. Painter calls are made
 * between Select and Deselect.
 */
#include "display/OffscreenDC.h"

#include <gtest/gtest.h>

namespace {

// COLORREF keeps red in the low byte, so 0x0000FF is red and 0xFF0000 is blue.
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;

TEST(OffscreenDC, ResizeBelowTwoPixelsKeepsTheBitmap)
{
    OffscreenDC dc;
    EXPECT_FALSE(dc.HasDC());
    dc.Resize(40, 30);
    ASSERT_TRUE(dc.HasDC());
    uint32_t* row = dc.Row(0);
    // A side below two pixels, in either direction, leaves the size at 40 x 30.
    dc.Resize(1, 500);
    dc.Resize(500, 1);
    EXPECT_EQ(dc.Width(), 40);
    EXPECT_EQ(dc.Height(), 30);
    dc.Resize(40, 30);  // unchanged: the same bitmap
    // Resizing to the current size keeps the same row storage, so the pointer taken earlier still
    // matches.
    EXPECT_EQ(dc.Row(0), row);
    dc.Select();  // a select without bitmap would make a 2 x 2 one
    dc.Deselect();
    OffscreenDC fresh;
    fresh.Select();
    EXPECT_EQ(fresh.Width(), 2);
    fresh.Deselect();
}

TEST(OffscreenDC, RowTableCountsFromTheBottomAndMappingIsYUp)
{
    OffscreenDC dc;
    dc.Resize(20, 10);
    dc.Fill(0xFFFFFF);
    dc.PutPixel(3, 0, kRed);
    // QImage counts rows from the top and returns red in bits 16 to 23, so PutPixel at row 0 shows
    // up at image row 9 as 0xFF0000.
    EXPECT_EQ(dc.Image()->pixel(3, 9) & 0xFFFFFFu, 0xFF0000u);  // row 0 is the bottom row
    dc.Select();
    dc.SetColor(0x40000000u | kBlue);
    const QPoint line[2] = {QPoint(5, 4), QPoint(15, 4)};
    dc.Painter()->drawPolyline(line, 2);
    dc.Deselect();
    // Logical y 4 lands on device row 10 - 4, which is row 3 counted from the bottom.
    EXPECT_EQ(dc.PixelAt(5, 3), kBlue);
    EXPECT_EQ(dc.PixelAt(14, 3), kBlue);
    EXPECT_EQ(dc.PixelAt(15, 3), 0xFFFFFFu);  // a line stops before its last pixel
    EXPECT_EQ(dc.PixelAt(5, 4), 0xFFFFFFu);
    dc.PutPixel(-1, 0, kRed);  // outside: nothing
    dc.PutPixel(20, 0, kRed);
    dc.PutPixel(0, 10, kRed);
    EXPECT_EQ(dc.PixelAt(0, 9), 0xFFFFFFu);
}

struct BlendCase {
    const char* name;
    int32_t percent;
    COLORREF expected;  // at (5, 5), over white, blending pure blue
};

TEST(OffscreenDC, BlendRectWeights)
{
    // Each percentage becomes a weight out of 32, and each channel is blended with a right shift
    // by 5. Three per cent gives weight 0, so the white stays. 150 gives the same pure blue as
    // 100. Zero leaves the pixel untouched.
    const BlendCase cases[] = {
        {"full", 100, kBlue},
        {"over full", 150, kBlue},
        {"half", 50, MakeColorRef(127, 127, 255)},  // weight 16: (16 * 0 + 16 * 255) >> 5
        {"three per cent: weight 0", 3, 0xFFFFFF},
        {"zero: nothing runs", 0, 0xFFFFFF},
    };
    for (const BlendCase& c : cases) {
        OffscreenDC dc;
        dc.Resize(20, 20);
        dc.Fill(0xFFFFFF);
        dc.BlendRect(2, 2, 8, 8, kBlue, c.percent, false, 0);
        EXPECT_EQ(dc.PixelAt(5, 5), c.expected) << c.name;
        // Column 9 lies past the rectangle's right edge at 8, so it stays white.
        EXPECT_EQ(dc.PixelAt(9, 5), 0xFFFFFFu) << c.name;
    }
}

TEST(OffscreenDC, BlendRectBorderAndClipping)
{
    OffscreenDC dc;
    dc.Resize(20, 20);
    dc.Fill(0xFFFFFF);
    // With the border flag set, the edge rows and columns take the border colour and only the
    // inside takes the blend.
    dc.BlendRect(2, 2, 8, 6, kBlue, 100, true, kRed);
    EXPECT_EQ(dc.PixelAt(2, 4), kRed);   // first column
    EXPECT_EQ(dc.PixelAt(8, 4), kRed);   // last column, inclusive
    EXPECT_EQ(dc.PixelAt(5, 2), kRed);   // first row
    EXPECT_EQ(dc.PixelAt(5, 6), kRed);   // last row
    EXPECT_EQ(dc.PixelAt(5, 4), kBlue);  // inside
    dc.BlendRect(-5, -5, 1, 1, kBlue, 100, false, 0);  // partly outside: clipped
    EXPECT_EQ(dc.PixelAt(0, 0), kBlue);
    EXPECT_EQ(dc.PixelAt(1, 1), kBlue);
    dc.Fill(0xFFFFFF);
    dc.BlendRect(20, 0, 30, 5, kBlue, 100, false, 0);  // wholly to the right
    dc.BlendRect(0, 20, 5, 30, kBlue, 100, false, 0);  // wholly above
    // The rectangle from 15 to 40 is clipped to the bitmap's last column and row, 19; column and
    // row 14 stay white.
    dc.BlendRect(15, 15, 40, 40, kBlue, 100, false, 0);
    EXPECT_EQ(dc.PixelAt(19, 19), kBlue);
    EXPECT_EQ(dc.PixelAt(14, 14), 0xFFFFFFu);
    EXPECT_EQ(dc.PixelAt(19, 0), 0xFFFFFFu);
}

TEST(OffscreenDC, ColourCacheMakesObjectsOnlyOnChange)
{
    OffscreenDC dc;
    dc.Resize(10, 10);
    dc.Select();
    // The test compares counts before and after each call, so the absolute number after Select
    // does not matter.
    const uint32_t afterSelect = dc.ObjectsCreated();
    dc.SetColor(0x40000000u | kRed);
    const uint32_t afterFirst = dc.ObjectsCreated();
    EXPECT_GT(afterFirst, afterSelect);
    dc.SetColor(0x40000000u | kRed);
    EXPECT_EQ(dc.ObjectsCreated(), afterFirst);
    dc.SetColor(0x80000000u | kRed);  // the kind bits are part of the key
    const uint32_t afterKind = dc.ObjectsCreated();
    EXPECT_GT(afterKind, afterFirst);
    // After ForceRecreate the same colour word no longer matches the cache and creates objects
    // again.
    dc.ForceRecreate();
    dc.SetColor(0x80000000u | kRed);
    EXPECT_GT(dc.ObjectsCreated(), afterKind);
    const uint32_t beforeHatch = dc.ObjectsCreated();
    dc.BeginHatch();
    dc.SetColor(0x80000000u | kRed);  // unchanged word, but hatching needs new objects
    EXPECT_GT(dc.ObjectsCreated(), beforeHatch);
    dc.EndHatch();
    dc.SetPenWidth(0);
    const uint32_t beforeWidth = dc.ObjectsCreated();
    // A repeated pen width also hits the cache and creates nothing.
    dc.SetPenWidth(0);
    EXPECT_EQ(dc.ObjectsCreated(), beforeWidth);
    dc.Deselect();
}

TEST(OffscreenDC, HatchFillsWithTheDitherPattern)
{
    OffscreenDC dc;
    dc.Resize(16, 16);
    dc.SetBrushColor(0xFFFFFF);
    dc.Select();
    dc.Painter()->fillRect(QRect(0, 0, 16, 16), Qt::white);
    dc.BeginHatch();
    dc.SetColor(0x80000000u | kRed);
    dc.Painter()->setPen(Qt::NoPen);
    const QPoint square[4] = {QPoint(0, 0), QPoint(16, 0), QPoint(16, 16), QPoint(0, 16)};
    dc.Painter()->drawPolygon(square, 4);
    dc.EndHatch();
    dc.Deselect();
    int red = 0;
    int white = 0;
    // The 4 x 4 block lies well inside the filled square, so the edges of the polygon do not
    // affect the counts.
    for (int y = 4; y < 8; ++y)
        for (int x = 4; x < 8; ++x)
            (dc.PixelAt(x, y) == kRed ? red : white)++;
    EXPECT_EQ(red, 10);  // ten of sixteen in the current colour
    EXPECT_EQ(white, 6);
}

TEST(OffscreenDC, XorModeInvertsWhatItCrossesTwice)
{
    OffscreenDC dc;
    dc.Resize(10, 10);
    dc.Fill(0xFFFFFF);
    dc.Select();
    dc.SetXorMode();
    dc.SetColor(0x40000000u | 0x000000);  // not-xor with black inverts
    const QPoint line[2] = {QPoint(1, 5), QPoint(8, 5)};
    dc.Painter()->drawPolyline(line, 2);
    // Logical y 5 lands on row 4 counted from the bottom, the same mapping as the y-up test; one
    // pass turns the white pixels black.
    EXPECT_EQ(dc.PixelAt(3, 4), 0x000000u);
    dc.Painter()->drawPolyline(line, 2);
    // A second pass over the same pixels inverts them back to white.
    EXPECT_EQ(dc.PixelAt(3, 4), 0xFFFFFFu);
    dc.SetCopyMode();
    dc.Deselect();
}

}  // namespace
