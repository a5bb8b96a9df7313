#include "display/OffscreenDC.h"
#include "display/PrintDevice.h"
#include "display/RasterItem.h"
#include "engine/RedrawThread.h"
#include "raster/RasterImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;

COLORREF Grey(uint32_t v)
{
    return v | (v << 8) | (v << 16);
}

// A target bitmap and a view of `scale` pixels per world unit whose window starts at the world origin
// (shifted by `panX` pixels).
class RasterItemTest : public ::testing::Test {
protected:
    static constexpr int32_t kSide = 100;

    void SetUp() override { surface.Resize(kSide, kSide); }

    RenderContext& Context(float scale, float panX = 0.0f)
    {
        context.drawing.Init(scale, 0, -panX, 0, scale, 0, scale, panX / scale, 0, (kSide + panX) / scale,
                             kSide / scale);
        context.surface = &surface;
        return context;
    }
    bool Quick(float scale, float panX = 0.0f)
    {
        Begin();
        const bool drawn = item.DrawQuick(Context(scale, panX));
        surface.Deselect();
        return drawn;
    }
    bool Exact(float scale, const RedrawThread* thread = nullptr)
    {
        Begin();
        const bool drawn = item.DrawExact(Context(scale), thread);
        surface.Deselect();
        return drawn;
    }
    void Begin()
    {
        surface.SetBrushColor(kWhite);
        surface.Select();
        surface.Fill(kWhite);
    }
    // An 8-bit raster with a grey ramp palette, every pixel `value`.
    static void MakeGrey(RasterImage& raster, int32_t width, int32_t height, uint8_t value)
    {
        ASSERT_TRUE(raster.Create(width, height, 8));
        raster.SetGrayRampPalette();
        raster.Fill(value);
    }

    OffscreenDC surface;
    RenderContext context;
    RasterItem item;
};

TEST_F(RasterItemTest, OutsideTheWindowNothingIsDrawn)
{
    RasterImage raster;
    MakeGrey(raster, 10, 10, 0);
    item.Place(&raster, 200, 10, 10, 10, 100);
    EXPECT_FALSE(Quick(1));
    EXPECT_FALSE(Exact(1));
    EXPECT_EQ(surface.PixelAt(50, 50), kWhite);
    RasterItem empty;
    RenderContext& c = Context(1);
    EXPECT_FALSE(empty.DrawQuick(c));
    EXPECT_FALSE(empty.IsExactReady(c));
    FloatPoint lo{1, 1}, hi{2, 2};
    empty.GetBounds(lo, hi);  // without a picture the outputs stay
    EXPECT_EQ(lo.x, 1.0f);
    item.GetBounds(lo, hi);
    EXPECT_EQ(lo.x, 200.0f);
    EXPECT_EQ(hi.y, 20.0f);
}

TEST_F(RasterItemTest, MagnifiedStretchesWithFadeAndShadow)
{
    // Four columns red, green, blue, black; two rows; each image pixel three target pixels wide.
    RasterImage raster;
    ASSERT_TRUE(raster.Create(4, 2, 24));
    const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x)
            raster.SetPixelRGB(x, y, colours[x][0], colours[x][1], colours[x][2]);
    item.Place(&raster, 10, 10, 4, 2, 100);
    ASSERT_TRUE(item.IsMagnified(Context(3).drawing));
    ASSERT_TRUE(Quick(3));
    // The picture covers columns 30..41 and rows 30..35 (from the bottom).
    EXPECT_EQ(surface.PixelAt(30, 30), 0x0000FFu);  // red
    EXPECT_EQ(surface.PixelAt(34, 35), 0x00FF00u);  // green
    EXPECT_EQ(surface.PixelAt(38, 32), 0xFF0000u);  // blue
    EXPECT_EQ(surface.PixelAt(41, 33), 0u);         // black
    // Shadow: darkest next to the picture, lighter outwards, along the right and the lower edge.
    EXPECT_EQ(surface.PixelAt(42, 33), Grey(225));
    EXPECT_EQ(surface.PixelAt(43, 33), Grey(230));
    EXPECT_EQ(surface.PixelAt(47, 33), Grey(250));
    EXPECT_EQ(surface.PixelAt(35, 29), Grey(225));
    EXPECT_EQ(surface.PixelAt(35, 24), Grey(250));
    EXPECT_EQ(surface.PixelAt(35, 36), kWhite);  // nothing above
    EXPECT_EQ(surface.PixelAt(48, 33), kWhite);

    item.Place(&raster, 10, 10, 4, 2, 10);  // washed towards white: weight 28 of 32
    ASSERT_TRUE(Exact(3));
    EXPECT_EQ(surface.PixelAt(30, 30), MakeColorRef(255, 223, 223));
    EXPECT_EQ(surface.PixelAt(41, 33), Grey(223));
    EXPECT_EQ(surface.PixelAt(42, 33), Grey(225));  // the shadow is not faded
}

TEST_F(RasterItemTest, MagnifiedRasterStaysRegisteredWhilePanningWithinAPixel)
{
    // Image pixels of 8 target pixels; a pan of 3 pixels starts the window inside image pixel 0.
    RasterImage raster;
    ASSERT_TRUE(raster.Create(4, 1, 24));
    raster.SetPixelRGB(0, 0, 255, 0, 0);
    raster.SetPixelRGB(1, 0, 0, 0, 255);
    item.Place(&raster, 0, 0, 4, 1, 100);
    ASSERT_TRUE(Quick(8, 3));
    // World x 1 (the edge between the two pixels) lies at target column 8 - 3 = 5.
    EXPECT_EQ(surface.PixelAt(4, 3), 0x0000FFu);
    EXPECT_EQ(surface.PixelAt(5, 3), 0xFF0000u);
    EXPECT_EQ(surface.PixelAt(12, 3), 0xFF0000u);
    EXPECT_EQ(surface.PixelAt(13, 3), 0u);
}

TEST_F(RasterItemTest, QuickSamplingIgnoresThePaletteAndIsCachedPerView)
{
    RasterImage raster;
    MakeGrey(raster, 400, 400, 200);
    const uint8_t red[3] = {0, 0, 255};
    raster.SetPaletteEntry(200, red);  // minified 8-bit rasters are shown as grey values
    raster.Row(0)[0] = 10;             // top-left pixel
    item.Place(&raster, 0, 0, 400, 400, 100);
    ASSERT_FALSE(item.IsMagnified(Context(0.25f).drawing));
    ASSERT_TRUE(Quick(0.25f));
    EXPECT_EQ(item.QuickPicture().Width(), 100);
    EXPECT_EQ(item.QuickPicture().Height(), 100);
    EXPECT_EQ(surface.PixelAt(50, 50), Grey(200));
    EXPECT_EQ(surface.PixelAt(0, 99), Grey(10));
    EXPECT_EQ(item.QuickSamplings(), 1u);

    EXPECT_TRUE(Quick(0.25f));
    EXPECT_TRUE(Quick(0.25f, 0.01f));  // every entry within 0.01: the picture is reused
    EXPECT_EQ(item.QuickSamplings(), 1u);
    EXPECT_TRUE(Quick(0.25f, 0.5f));
    EXPECT_EQ(item.QuickSamplings(), 2u);
    item.Place(&raster, 0, 0, 400, 400, 100);  // a new placement drops the picture
    EXPECT_TRUE(item.QuickPicture().IsEmpty());
    EXPECT_TRUE(Quick(0.25f, 0.5f));
    EXPECT_EQ(item.QuickSamplings(), 3u);
}

TEST_F(RasterItemTest, OneBitLineSurvivesTheExactPictureOnly)
{
    // A one-pixel vertical ink line at column 1 of a 1-bit raster shown at a quarter of its size:
    // the samples fall on columns 0, 4, 8, ... and never hit it.
    RasterImage raster;
    ASSERT_TRUE(raster.Create(400, 400, 1));
    raster.Fill(0);
    for (int32_t y = 0; y < 400; ++y)
        raster.SetPixel(1, y, 1);
    item.Place(&raster, 0, 0, 400, 400, 100);
    ASSERT_TRUE(Quick(0.25f));
    EXPECT_EQ(surface.PixelAt(0, 50), kWhite);
    ASSERT_TRUE(Exact(0.25f));
    EXPECT_EQ(surface.PixelAt(0, 50), Grey(RasterItem::kNearInkGrey));  // its window touches the line
    EXPECT_EQ(surface.PixelAt(1, 50), kWhite);                           // columns 2..6: no ink

    // A line under the samples is black in both pictures.
    for (int32_t y = 0; y < 400; ++y)
        raster.SetPixel(40, y, 1);
    item.Place(&raster, 0, 0, 400, 400, 100);
    ASSERT_TRUE(Exact(0.25f));
    EXPECT_EQ(surface.PixelAt(10, 70), 0u);
    ASSERT_TRUE(Quick(0.25f));
    EXPECT_EQ(surface.PixelAt(10, 70), 0u);
}

TEST_F(RasterItemTest, ExactEightBitKeepsDarkSamplesAndAveragesBrightOnes)
{
    struct Case {
        uint8_t sample;
        uint32_t expected;  // window 3 x 3 (P = R = Q = S = 1) over a field of 250 around the sample
    };
    const Case cases[] = {
        {49, 49},                   // dark: passes through
        {50, (8 * 250 + 50 + 4) / 9},  // averaged with its window: 227.77 -> 228
        {0, 0},
    };
    for (const Case& c : cases) {
        RasterImage raster;
        MakeGrey(raster, 200, 200, 250);
        raster.Row(100)[100] = c.sample;  // sampled at target (50, 49)
        item.Place(&raster, 0, 0, 200, 200, 100);
        ASSERT_TRUE(Exact(0.5f));
        EXPECT_EQ(surface.PixelAt(50, 49), Grey(c.expected)) << int(c.sample);
        EXPECT_EQ(surface.PixelAt(10, 10), Grey(250)) << int(c.sample);
        EXPECT_EQ(surface.PixelAt(0, 99), Grey(250)) << int(c.sample);  // a clipped window: no grey frame
    }
}

TEST_F(RasterItemTest, StopByteAbandonsTheExactPass)
{
    RasterImage raster;
    MakeGrey(raster, 400, 400, 120);
    item.Place(&raster, 0, 0, 400, 400, 100);
    RedrawThread thread;
    thread.SetStopByte();
    EXPECT_FALSE(Exact(0.25f, &thread));
    EXPECT_FALSE(item.IsExactReady(Context(0.25f)));
    EXPECT_EQ(surface.PixelAt(50, 50), kWhite);

    thread.ClearStopByte();
    EXPECT_TRUE(Exact(0.25f, &thread));
    EXPECT_EQ(item.ExactSamplings(), 1u);
    EXPECT_TRUE(item.IsExactReady(Context(0.25f)));
    EXPECT_EQ(surface.PixelAt(50, 50), Grey(120));
    EXPECT_FALSE(item.IsExactReady(Context(0.25f, 1.0f)));
    EXPECT_TRUE(Exact(0.25f));  // the ready picture is only copied
    EXPECT_EQ(item.ExactSamplings(), 1u);

    // A stop asked for while a ready picture is shown still ends the pass.
    thread.SetStopByte();
    EXPECT_FALSE(Exact(0.25f, &thread));
    EXPECT_TRUE(item.IsExactReady(Context(0.25f)));
}

// Remembers the raster handed to the printer.
class StretchRecorder : public PrintDevice {
public:
    void SetExtent(int32_t, int32_t) override {}
    void Begin() override {}
    void End() override {}
    void SetWidth(int32_t) override {}
    void SetColor(uint32_t) override {}
    void MoveTo(int32_t, int32_t) override {}
    void LineTo(int32_t, int32_t) override {}
    void Polyline(int32_t, QPoint*) override {}
    void Polygon(int32_t, QPoint*) override {}
    void PolyPolygon(QPoint*, const int32_t*, int32_t) override {}
    void SetPixel(int32_t, int32_t, COLORREF) override {}
    void SetDIBits(int32_t, int32_t, const DibView&) override {}
    void StretchDIBits(int32_t sl, int32_t sb, int32_t sr, int32_t st, int32_t dl, int32_t dt, int32_t dr,
                       int32_t db, const DibView& dib) override
    {
        calls.push_back({sl, sb, sr, st, dl, dt, dr, db, dib.width});
    }
    std::vector<std::vector<int32_t>> calls;
};

TEST_F(RasterItemTest, PlotSendsTheVisiblePartUnsampled)
{
    RasterImage raster;
    MakeGrey(raster, 400, 200, 128);
    item.Place(&raster, 0, 0, 400, 200, 100);
    StretchRecorder printer;
    // Half a world unit per pixel: the window 0..200 x 0..200 shows the left half of the raster.
    item.Plot(printer, Context(0.5f));
    ASSERT_EQ(printer.calls.size(), 1u);
    const std::vector<int32_t> expected = {0, 0, 200, 200, 0, 100, 100, 0, 400};
    EXPECT_EQ(printer.calls[0], expected);
    item.Place(&raster, 500, 0, 10, 10, 100);
    item.Plot(printer, Context(0.5f));
    EXPECT_EQ(printer.calls.size(), 1u);  // outside: nothing
}

}  // namespace
