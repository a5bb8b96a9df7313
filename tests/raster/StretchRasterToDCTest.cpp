// Painting a raster rectangle through QPainter, and the platform probe.
#include "raster/OsVersion.h"
#include "raster/StretchRasterToDC.h"

#include "RasterTestSupport.h"

#include <QImage>
#include <QPainter>

namespace {

// Paints the source rectangle of the image into a white 40 x 40 picture at the destination.
QImage Paint(const RasterImage* image, const QRect& source, const QRect& destination, bool* result = nullptr)
{
    // The canvas is filled white before painting, so any pixel the call leaves alone reads back as
    // qRgb(255, 255, 255), which is how the tests tell outside from inside.
    QImage canvas(40, 40, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    const bool painted = StretchRasterToDC(image, source, &painter, destination);
    // Ending the painter before returning finishes the painting into the canvas, so the image the
    // caller reads is complete.
    painter.end();
    if (result)
        *result = painted;
    return canvas;
}

// A 4 x 3 image: top row red, bottom row blue, the middle green, at the given depth.
void MakeStripes(RasterImage& image, int bpp)
{
    ASSERT_TRUE(image.Create(4, 3, bpp));
    // At 8 bits or less the colours come from the palette: entries 1, 2 and 3 are set here, and
    // the SetPixelRGB calls below pass those indices instead of colour values.
    if (bpp <= 8) {
        const uint8_t red[3] = {0, 0, 255}, green[3] = {0, 255, 0}, blue[3] = {255, 0, 0};
        image.SetPaletteEntry(1, red);
        image.SetPaletteEntry(2, green);
        image.SetPaletteEntry(3, blue);
    }
    for (int32_t x = 0; x < 4; ++x) {
        // At palette depths the third argument is the index 1, 2 or 3 and the others are 0; at 16
        // bits and over the three arguments are the red, green and blue values.
        image.SetPixelRGB(x, 0, bpp <= 8 ? 1 : 255, 0, 0);
        image.SetPixelRGB(x, 1, bpp <= 8 ? 2 : 0, bpp <= 8 ? 0 : 255, 0);
        image.SetPixelRGB(x, 2, bpp <= 8 ? 3 : 0, 0, bpp <= 8 ? 0 : 255);
    }
}

} // namespace

TEST(StretchRasterToDC, WholeImagePaintsUpright)
{
    // Palette depths (4, 8) and direct depths (16, 24, 32) must all paint the same stripes.
    for (int bpp : {4, 8, 16, 24, 32}) {
        RasterImage image;
        MakeStripes(image, bpp);
        bool result = false;
        // Source 4 x 3 into 8 x 6 at (4,4): each pixel becomes 2 x 2, so rows 4-5 are red, 6-7
        // green, 8-9 blue, over columns 4 to 11.
        const QImage canvas = Paint(&image, QRect(0, 0, 4, 3), QRect(4, 4, 8, 6), &result);
        EXPECT_TRUE(result);
        // Scaled 2 x: the top row fills the destination's first two rows.
        EXPECT_EQ(canvas.pixel(4, 4), qRgb(255, 0, 0)) << bpp;
        // Column 11, row 5 is the far corner of the red band, so the scaling reaches the
        // destination's right edge.
        EXPECT_EQ(canvas.pixel(11, 5), qRgb(255, 0, 0)) << bpp;
        EXPECT_EQ(canvas.pixel(6, 6), qRgb(0, 255, 0)) << bpp;
        EXPECT_EQ(canvas.pixel(6, 9), qRgb(0, 0, 255)) << bpp;
        // (3,3) lies just above and left of the destination, and (12,10) just below and right of
        // it.
        EXPECT_EQ(canvas.pixel(3, 3), qRgb(255, 255, 255)) << bpp; // outside the destination
        EXPECT_EQ(canvas.pixel(12, 10), qRgb(255, 255, 255)) << bpp;
    }
}

TEST(StretchRasterToDC, SourceRectangleCountsFromTheTop)
{
    for (int bpp : {8, 24, 32}) {
        RasterImage image;
        MakeStripes(image, bpp);
        // Rows 1 and 2 only: green on top, blue below.
        const QImage canvas = Paint(&image, QRect(1, 1, 2, 2), QRect(0, 0, 20, 20));
        EXPECT_EQ(canvas.pixel(5, 5), qRgb(0, 255, 0)) << bpp;
        EXPECT_EQ(canvas.pixel(5, 15), qRgb(0, 0, 255)) << bpp;
    }
}

TEST(StretchRasterToDC, OneBitImageShowsItsPalette)
{
    RasterImage image;
    MakeBits(image, {"#...", "...."});
    // Entry 1 is set to grey 210 and the '#' pixel is expected in that grey, so the painting
    // follows the palette.
    image.SetPaletteGray(1, 210); // faded ink after tracing
    const QImage canvas = Paint(&image, QRect(0, 0, 4, 2), QRect(0, 0, 8, 4));
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(210, 210, 210));
    EXPECT_EQ(canvas.pixel(3, 0), qRgb(255, 255, 255));
}

TEST(StretchRasterToDC, ShrinkingPicksWholePixels)
{
    RasterImage image;
    // Black and white alternate; shrinking 8 pixels into 4 must take whole source pixels, so every
    // result is 0 or 255 and never a blend.
    MakeGray(image, {{0, 255, 0, 255, 0, 255, 0, 255}});
    const QImage canvas = Paint(&image, QRect(0, 0, 8, 1), QRect(0, 0, 4, 1));
    for (int x = 0; x < 4; ++x) {
        const int grey = qRed(canvas.pixel(x, 0));
        EXPECT_TRUE(grey == 0 || grey == 255) << x << ": " << grey;
    }
}

TEST(StretchRasterToDC, EmptyImagePaintsNothing)
{
    RasterImage empty;
    bool result = true;
    // An image with no pixels returns false and leaves the canvas white; a null image pointer
    // returns false as well.
    const QImage canvas = Paint(&empty, QRect(0, 0, 4, 4), QRect(0, 0, 8, 8), &result);
    EXPECT_FALSE(result);
    EXPECT_EQ(canvas.pixel(1, 1), qRgb(255, 255, 255));
    result = true;
    Paint(nullptr, QRect(0, 0, 4, 4), QRect(0, 0, 8, 8), &result);
    EXPECT_FALSE(result);
}

TEST(OsVersion, ReportsTheNtFamily)
{
    // Both the global and a freshly made OsVersion report the NT family, and the second check
    // fixes that kind's value at 2.
    EXPECT_EQ(theOsVersion.kind, OsVersion::kNtFamily);
    EXPECT_EQ(OsVersion().kind, 2);
}
