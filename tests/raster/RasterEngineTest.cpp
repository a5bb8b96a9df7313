// The pages' pixel operations: brightness and contrast, colour replacement and templates, on
// true-colour and palette pictures, with their progress and cancel.
#include "RasterTestSupport.h"

#include "raster/RasterEngine.h"
#include "raster/RasterProcess.h"

namespace {

// Fills a new 24-bit image with a single colour. On failure, ASSERT_TRUE inside this void helper
// returns only from the helper; the calling test records the failure and keeps running.
void MakeRgb(RasterImage& image, int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b)
{
    ASSERT_TRUE(image.Create(width, height, 24));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            image.SetPixelRGB(x, y, r, g, b);
}

// Puts red in the low byte, green in the next byte and blue in bits 16 to 23. For example, Rgb(1,
// 2, 3) is 0x030201. The same packing is used both for colour arguments and for comparing colours
// that were read back.
uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return r | (g << 8) | (b << 16);
}

} // namespace

// Each row gives one channel value with its expected result. Brightness 50 lifts 100 to 227 and
// clips 200 at 255. Contrast 100 pushes 64 down to 0 and 192 up to 255. Contrast -100 flattens
// both ends to 128. (0, 0) leaves 77 as it is.
TEST(RasterEngine, BrightnessAndContrastMapChannelValues)
{
    struct Case {
        int brightness, contrast, in, out;
    };
    const Case cases[] = {
        {50, 0, 100, 227},  {50, 0, 200, 255}, {100, 0, 0, 255},   {-100, 0, 255, 0}, {-50, 0, 100, 0},
        {0, 100, 64, 0},    {0, 100, 192, 255}, {0, -100, 0, 128},  {0, -100, 255, 128}, {0, 0, 77, 77},
        {-50, 0, 200, 73},
    };
    // The streamed values say which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(MapBrightnessContrast(static_cast<uint8_t>(c.in), c.brightness, c.contrast), c.out)
            << c.brightness << " " << c.contrast << " " << c.in;
}

TEST(RasterEngine, BrightnessChangesPixelsOrOnlyThePalette)
{
    RasterImage rgb;
    // A 3 x 2 image of (100, 64, 192). Brightness 50 maps every pixel the same way, so corner (2,
    // 1) shows 100 to 227, 64 to 191 and 192 clipped to 255.
    MakeRgb(rgb, 3, 2, 100, 64, 192);
    ASSERT_TRUE(RasterEngine(&rgb, nullptr).AdjustBrightnessContrast(50, 0));
    uint8_t r, g, b;
    rgb.GetPixelRGB(2, 1, r, g, b);
    EXPECT_EQ(int(r), 227);
    EXPECT_EQ(int(g), 191);
    EXPECT_EQ(int(b), 255);

    RasterImage grey;
    // Contrast -100 maps every value to 128. Palette entries 10 and 200 therefore both read 128,
    // while the pixel indices stay as they were.
    MakeGray(grey, {{10, 20}, {30, 40}});
    ASSERT_TRUE(RasterEngine(&grey, nullptr).AdjustBrightnessContrast(0, -100));
    EXPECT_EQ(grey.GetPixel(0, 0), 10);  // the index stays, its colour changes
    EXPECT_EQ(int(grey.Palette()[10].rgbRed), 128);
    EXPECT_EQ(int(grey.Palette()[200].rgbGreen), 128);

    RasterImage bits;
    MakeBits(bits, {"#."});
    // A 1-bit picture is refused rather than adjusted.
    EXPECT_FALSE(RasterEngine(&bits, nullptr).AdjustBrightnessContrast(10, 0));
    // Out of range or nothing to do: true, unchanged.
    EXPECT_TRUE(RasterEngine(&rgb, nullptr).AdjustBrightnessContrast(150, 20));
    // The pixel still holds 227 from the first adjustment, so brightness 150 wrote nothing.
    rgb.GetPixelRGB(0, 0, r, g, b);
    EXPECT_EQ(int(r), 227);
}

TEST(RasterEngine, ReplaceColorWithinTheBound)
{
    RasterImage image;
    ASSERT_TRUE(image.Create(3, 1, 24));
    image.SetPixelRGB(0, 0, 129, 129, 129);
    image.SetPixelRGB(1, 0, 130, 130, 130);
    image.SetPixelRGB(2, 0, 100, 100, 100);
    // ColorReplaceProcess is used first as a page, and RasterEngine::ReplaceColor is called
    // directly later on.
    ColorReplaceProcess page;  // default bound 2000 * 4
    page.sourceColor = Rgb(100, 100, 100);
    page.newColor = Rgb(1, 2, 3);
    // With colours set but neither marked as chosen, the page has no effect. Setting both chosen
    // flags is what enables Process.
    EXPECT_FALSE(page.HasEffect());
    page.sourceChosen = page.newChosen = true;
    // Both (129, 129, 129) and (100, 100, 100) become (1, 2, 3), while (130, 130, 130) is kept. So
    // the default bound lies between the distances of 29 and 30 per channel from the source
    // colour.
    ASSERT_TRUE(page.Process(&image, nullptr, nullptr, nullptr));
    uint8_t r, g, b;
    image.GetPixelRGB(0, 0, r, g, b);
    EXPECT_EQ(Rgb(r, g, b), Rgb(1, 2, 3));
    image.GetPixelRGB(1, 0, r, g, b);
    EXPECT_EQ(Rgb(r, g, b), Rgb(130, 130, 130));
    image.GetPixelRGB(2, 0, r, g, b);
    EXPECT_EQ(Rgb(r, g, b), Rgb(1, 2, 3));

    // Black never reaches white, even at the largest bound.
    RasterImage white;
    MakeRgb(white, 1, 1, 255, 255, 255);
    // Even with a bound of 30000 * 4, the white pixel keeps red 255 when black is the source
    // colour.
    ASSERT_TRUE(RasterEngine(&white, nullptr).ReplaceColor(0, Rgb(9, 9, 9), 30000 * 4));
    white.GetPixelRGB(0, 0, r, g, b);
    EXPECT_EQ(int(r), 255);

    // A palette picture changes its entries; a 1-bit picture is refused.
    RasterImage grey;
    MakeGray(grey, {{100, 101, 140}});
    // With bound 0 only an exact match changes. Palette entry 100 gets blue 255, and entry 101
    // keeps its grey 101.
    ASSERT_TRUE(RasterEngine(&grey, nullptr).ReplaceColor(Rgb(100, 100, 100), Rgb(0, 0, 255), 0));
    EXPECT_EQ(int(grey.Palette()[100].rgbBlue), 255);
    EXPECT_EQ(int(grey.Palette()[101].rgbBlue), 101);
    RasterImage bits;
    MakeBits(bits, {"#."});
    // A 1-bit picture is refused.
    EXPECT_FALSE(RasterEngine(&bits, nullptr).ReplaceColor(0, 0, 100));
}

TEST(RasterEngine, TemplateFiltersTheInsideAndKeepsTheBorder)
{
    RasterImage image;
    // A 4 x 3 grey image holds a single 90 at (1, 1). Both inside pixels (1, 1) and (2, 1) have it
    // in their 3 x 3 window, and every row-0 pixel keeps 0.
    MakeGray(image, {{0, 0, 0, 0}, {0, 90, 0, 0}, {0, 0, 0, 0}});
    TemplateRecord mean;  // 3 x 3 mean: each inside pixel becomes 90 / 9 = 10
    ASSERT_TRUE(RasterEngine(&image, nullptr).ApplyTemplate(mean.Window()));
    EXPECT_EQ(image.GetPixel(1, 1), 10);
    EXPECT_EQ(image.GetPixel(2, 1), 10);
    EXPECT_EQ(image.GetPixel(0, 0), 0);  // border kept

    // An edge template: negative sums become positive, large ones saturate.
    RasterImage rgb;
    MakeRgb(rgb, 3, 3, 0, 0, 0);
    rgb.SetPixelRGB(1, 1, 200, 10, 0);
    TemplateRecord edge;
    // Only the centre coefficient, -2, is set, with factor 1. Red 200 gives -400; its absolute
    // value of 400 saturates to 255. Green 10 gives -20, which reads back as 20.
    edge.coefficients.assign(9, 0.0);
    edge.coefficients[4] = -2.0;
    edge.factor = 1.0;
    ASSERT_TRUE(RasterEngine(&rgb, nullptr).ApplyTemplate(edge.Window()));
    uint8_t r, g, b;
    rgb.GetPixelRGB(1, 1, r, g, b);
    EXPECT_EQ(int(r), 255);
    EXPECT_EQ(int(g), 20);
}

TEST(RasterEngine, InvalidTemplatesAreRefused)
{
    RasterImage image;
    MakeUniformGray(image, 8, 8, 50);
    std::vector<double> coefficients(25, 1.0);
    // The windows, given as width, height and centre column and row, are 4 x 4, 3 x 5, and three
    // windows whose centre lies outside them: column 3 of 3, row -1 and row 5 of 3.
    for (auto [w, h, cx, cy] : {std::array{4, 4, 1, 1}, {3, 5, 1, 1}, {3, 3, 3, 1}, {5, 5, 2, -1}, {3, 3, 1, 5}}) {
        TemplateWindow window{w, h, cx, cy, coefficients.data(), 1.0};
        EXPECT_FALSE(RasterEngine(&image, nullptr).ApplyTemplate(window)) << w << "x" << h << " " << cx << "," << cy;
    }
    // The refused windows left the image untouched.
    EXPECT_EQ(image.GetPixel(3, 3), 50);
    // A 5 x 5 window with its centre in the corner (4, 0) is accepted. A factor of 0.04, which is
    // 1/25, makes it a mean.
    TemplateWindow corner{5, 5, 4, 0, coefficients.data(), 0.04};
    EXPECT_TRUE(RasterEngine(&image, nullptr).ApplyTemplate(corner));
}

TEST(RasterEngine, OperationsReportOneStepAndStopWhenCancelled)
{
    RasterImage image;
    MakeRgb(image, 4, 50, 10, 10, 10);
    RecordingSink sink;
    // The adjustment reports a single caption with one range of 100.
    ASSERT_TRUE(RasterEngine(&image, &sink).AdjustBrightnessContrast(10, 0));
    EXPECT_EQ(sink.captions, (std::vector<std::string>{"Adjust bright & contrast"}));
    EXPECT_EQ(sink.ranges, (std::vector<int32_t>{100}));

    RecordingSink cancelling(3);
    // When the sink cancels, ReplaceColor returns false; the same holds for ApplyTemplate below.
    EXPECT_FALSE(RasterEngine(&image, &cancelling).ReplaceColor(Rgb(35, 35, 35), 0, 0));
    TemplateRecord mean;
    RecordingSink cancelling2(0);
    EXPECT_FALSE(RasterEngine(&image, &cancelling2).ApplyTemplate(mean.Window()));
}

TEST(RasterProcess, PagesKnowWhenTheyChangeNothing)
{
    BrightContrastProcess bright;
    EXPECT_FALSE(bright.HasEffect());
    RasterImage image;
    MakeUniformGray(image, 5, 5, 100);
    // A page with no effect returns false when it has no preview to make.
    EXPECT_FALSE(bright.Process(&image, nullptr, nullptr, nullptr));
    RasterImage preview;
    const RasterRect rect{1, 1, 4, 3};
    // With a preview rectangle, Process still builds the preview. It is right minus left by bottom
    // minus top, so {1, 1, 4, 3} gives 3 x 2.
    ASSERT_TRUE(bright.Process(&image, &preview, &rect, nullptr));
    EXPECT_EQ(preview.Width(), 3);
    EXPECT_EQ(preview.Height(), 2);

    FillHolesProcess fill;
    // Each tuple gives the text, the expected effect and the parsed size. "15" is clamped to 10,
    // and zero, negative or non-numeric text has no effect.
    for (auto [text, effect, size] : {std::tuple{"2", true, 2}, {"0", false, 0}, {"-3", false, -3},
                                      {"abc", false, 0}, {"15", true, 10}}) {
        fill.sizeText = text;
        EXPECT_EQ(fill.HasEffect(), effect) << text;
        EXPECT_EQ(fill.HoleSize(), size) << text;
    }
    // The clamping of the last case has written "10" back into the text.
    EXPECT_EQ(fill.sizeText, "10");
    // A null image is refused.
    EXPECT_FALSE(fill.Process(nullptr, nullptr, nullptr, nullptr));
}

TEST(RasterProcess, ThresholdPreviewIsTheOneBitRectangle)
{
    RasterImage image;
    MakeGray(image, {{10, 250, 10, 0}, {250, 10, 250, 0}, {0, 0, 0, 0}});
    ThresholdProcess threshold;
    threshold.threshold = 120;
    RasterImage preview;
    // The rectangle covers columns 1 and 2 and rows 0 and 1. Preview pixel (0, 1) comes from
    // source (1, 1), grey 10, which is below 120 and so becomes ink 1.
    const RasterRect rect{1, 0, 3, 2};
    ASSERT_TRUE(threshold.Process(&image, &preview, &rect, nullptr));
    EXPECT_EQ(preview.BitsPerPixel(), 1);
    EXPECT_EQ(preview.Width(), 2);
    EXPECT_EQ(preview.GetPixel(0, 1), 1);  // grey 10 is ink
    // Making the preview does not touch the source depth.
    EXPECT_EQ(image.BitsPerPixel(), 8);
    // Without a preview, Process turns the image itself into 1 bit.
    ASSERT_TRUE(threshold.Process(&image, nullptr, nullptr, nullptr));
    EXPECT_EQ(image.BitsPerPixel(), 1);
}
