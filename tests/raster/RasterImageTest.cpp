// The raster core: life cycle, the 1-bit convention, pixel and palette access, resolution, grey.
#include "RasterTestSupport.h"

#include <cstring>

TEST(RasterImage, NewImageIsEmpty)
{
    RasterImage image;
    // A fresh image reports 1 bit, zero size and no histogram. It also has no resolution to read
    // or set, and a DIB size of 0.
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_EQ(image.BitsPerPixel(), 1);
    EXPECT_EQ(image.Width(), 0);
    EXPECT_EQ(image.Height(), 0);
    EXPECT_FALSE(image.IsHistogramValid());
    int32_t resolution = 0;
    EXPECT_FALSE(image.GetResolution(resolution));
    EXPECT_FALSE(image.SetResolution(100));
    EXPECT_EQ(image.GetDIBSize(), 0u);
}

TEST(RasterImage, DibPitchAndPixelBytes)
{
    struct Case {
        int bpp;
        int32_t width;
        int32_t pitch;
        int32_t pixelBytes;
    };
    const Case cases[] = {
        {1, 1, 4, 0},   {1, 13, 4, 1},  {1, 33, 8, 4},  {4, 3, 4, 1},     {4, 9, 8, 4},     {8, 5, 8, 5},
        {16, 3, 8, 6},  {24, 5, 16, 15}, {32, 3, 12, 12}, {24, 4, 12, 12}, {2, 5, 8, 0},
    };
    // DibPitch rounds the row up to 4 bytes: 24 bits by 5 is 15 bytes, giving 16. PixelBytes
    // truncates whole bytes: 1 bit by 13 is 13 bits, giving 1. 4 bits by 9 is 36 bits, giving a
    // pitch of 8 and 4 whole bytes.
    for (const Case& c : cases) {
        EXPECT_EQ(DibPitch(c.bpp, c.width), c.pitch) << c.bpp << " bpp, width " << c.width;
        EXPECT_EQ(PixelBytes(c.width, c.bpp), c.pixelBytes) << c.bpp << " bpp, width " << c.width;
    }
}

TEST(RasterImage, CreateMakesEveryOneBitPixelInk)
{
    RasterImage image;
    // A new 1-bit image is all ink 1. Palette entry 0 is white and entry 1 is black, and the image
    // is not counted as colour.
    ASSERT_TRUE(image.Create(10, 3, 1));
    EXPECT_FALSE(image.IsColor());
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 10; ++x)
            EXPECT_EQ(image.GetPixel(x, y), 1);
    const tagRGBQUAD* palette = image.Palette();
    EXPECT_EQ(palette[0].rgbRed, 255);
    EXPECT_EQ(palette[0].rgbBlue, 255);
    EXPECT_EQ(palette[1].rgbRed, 0);
    EXPECT_EQ(palette[1].rgbGreen, 0);
}

TEST(RasterImage, CreateZeroesPixelsAndPalette)
{
    RasterImage image;
    // At 8 bits, pixels and all 256 palette entries start at zero, which is not a grey ramp.
    ASSERT_TRUE(image.Create(4, 2, 8));
    EXPECT_TRUE(image.IsColor());
    EXPECT_EQ(image.GetColorsUsed(), 256u);
    EXPECT_FALSE(image.HasGrayRampPalette());
    EXPECT_EQ(image.Palette()[255].rgbRed, 0);
    EXPECT_EQ(image.GetPixel(3, 1), 0);
    // A failed Create leaves the image empty even though a picture existed before. Depth 2 is
    // refused.
    EXPECT_FALSE(image.Create(0, 5, 8));
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_FALSE(image.Create(5, 5, 2));
}

TEST(RasterImage, RowTableRunsTopDownOverBottomUpStorage)
{
    RasterImage image;
    ASSERT_TRUE(image.Create(5, 4, 8));
    image.SetPixel(2, 0, 77); // top row
    const int32_t pitch = image.Pitch();
    // The first stored row is the bottom row of the picture.
    EXPECT_EQ(image.Row(3), image.Bits());
    EXPECT_EQ(image.Row(0), image.Bits() + 3 * pitch);
    EXPECT_EQ(image.Bits()[3 * pitch + 2], 77);
    EXPECT_EQ(FreeImage_GetScanLine(image.Bitmap(), 3)[2], 77);
}

namespace {

// A 1-bit FreeImage bitmap with the given palette entries 0 and 1 and its first byte.
FIBITMAP* OneBitBitmap(uint8_t entry0, uint8_t entry1, uint8_t firstByte)
{
    // The returned 8 x 1 bitmap is handed to Attach, which takes it on success.
    FIBITMAP* bitmap = FreeImage_Allocate(8, 1, 1);
    RGBQUAD* palette = FreeImage_GetPalette(bitmap);
    palette[0] = RGBQUAD{entry0, entry0, entry0, 0};
    palette[1] = RGBQUAD{entry1, entry1, entry1, 0};
    FreeImage_GetBits(bitmap)[0] = firstByte;
    return bitmap;
}

} // namespace

TEST(RasterImage, AttachNormalisesTheOneBitPalette)
{
    struct Case {
        const char* name;
        uint8_t entry0, entry1, byte, expectedByte;
    };
    const Case cases[] = {
        // black, white: the bits are inverted so that the black pixels become ink
        {"black-white", 0, 255, 0x0F, 0xF0},
        // white, black: already the convention
        {"white-black", 255, 0, 0x0F, 0x0F},
        // white, grey: entry 1 becomes black, bits kept
        {"white-grey", 255, 128, 0x3C, 0x3C},
        // grey, white: entry 0 is not white, bits inverted
        {"grey-white", 100, 255, 0x01, 0xFE},
    };
    for (const Case& c : cases) {
        RasterImage image;
        FIBITMAP* bitmap = OneBitBitmap(c.entry0, c.entry1, c.byte);
        // Attach leaves palette entry 0 white and entry 1 black. When entry 0 was not white, it
        // inverts the bits: 0x0F becomes 0xF0, and 0x01 becomes 0xFE.
        ASSERT_TRUE(image.Attach(bitmap)) << c.name;
        EXPECT_EQ(image.Row(0)[0], c.expectedByte) << c.name;
        EXPECT_EQ(image.Palette()[0].rgbGreen, 255) << c.name;
        EXPECT_EQ(image.Palette()[1].rgbGreen, 0) << c.name;
    }
}

TEST(RasterImage, AttachRefusesWhatItCannotHold)
{
    RasterImage image;
    EXPECT_FALSE(image.Attach(nullptr));
    FIBITMAP* floats = FreeImage_AllocateT(FIT_FLOAT, 4, 4);
    // A float bitmap and a null pointer are refused, and the image stays empty.
    EXPECT_FALSE(image.Attach(floats));
    EXPECT_TRUE(image.IsEmpty());
    FreeImage_Unload(floats); // the caller keeps a refused bitmap
}

TEST(RasterImage, ARefusedAttachKeepsThePicture)
{
    // A resize or rotation that cannot take its result must not have freed the old picture already.
    RasterImage image;
    ASSERT_TRUE(image.Create(5, 3, 8));
    image.SetPixel(4, 2, 77);
    FIBITMAP* floats = FreeImage_AllocateT(FIT_FLOAT, 4, 4);
    EXPECT_FALSE(image.Attach(floats));
    EXPECT_FALSE(image.Attach(nullptr));
    // Refusals of a float bitmap, a null pointer or the image's own bitmap all keep the current
    // picture intact.
    EXPECT_FALSE(image.Attach(image.Bitmap()));
    ASSERT_FALSE(image.IsEmpty());
    EXPECT_EQ(image.Width(), 5);
    EXPECT_EQ(image.GetPixel(4, 2), 77);
    FreeImage_Unload(floats);
}

TEST(RasterImage, PixelAccessByDepth)
{
    RasterImage gray;
    MakeGray(gray, {{0, 100, 255}});
    uint8_t r = 1, g = 1, b = 1;
    // At 8 bits with a ramp palette, GetPixelRGB returns the grey of the index.
    gray.GetPixelRGB(1, 0, r, g, b);
    EXPECT_EQ(r, 100);
    EXPECT_EQ(gray.GetPixel(2, 0), 255);

    RasterImage bits;
    MakeBits(bits, {"#.#"});
    bits.GetPixelRGB(0, 0, r, g, b);
    EXPECT_EQ(ColourAt(bits, 0, 0), 0x000000u);
    EXPECT_EQ(ColourAt(bits, 1, 0), 0xFFFFFFu);
    // The value 0x100 becomes 0, which is paper.
    bits.SetPixel(1, 0, 0x100); // only the low byte counts
    EXPECT_EQ(bits.GetPixel(1, 0), 0);
    // At 1 bit, a red of 7 makes the pixel ink.
    bits.SetPixelRGB(1, 0, 7, 0, 0);
    EXPECT_EQ(bits.GetPixel(1, 0), 1);

    RasterImage colour;
    ASSERT_TRUE(colour.Create(2, 1, 24));
    colour.SetPixelRGB(1, 0, 10, 20, 30);
    EXPECT_EQ(ColourAt(colour, 1, 0), 0x0A141Eu);
    EXPECT_EQ(colour.Row(0)[3], 30); // blue first
    // Above 8 bits, GetPixel returns 0.
    EXPECT_EQ(colour.GetPixel(1, 0), 0);
    colour.SetPixel(1, 0, 99); // writes nothing above 8 bits
    EXPECT_EQ(ColourAt(colour, 1, 0), 0x0A141Eu);

    RasterImage rgbx;
    ASSERT_TRUE(rgbx.Create(1, 1, 32));
    // SetPixelRGB stores blue, green, red and clears the fourth byte, so 0xAA becomes 0.
    rgbx.Row(0)[3] = 0xAA;
    rgbx.SetPixelRGB(0, 0, 1, 2, 3);
    EXPECT_EQ(rgbx.Row(0)[0], 3);
    EXPECT_EQ(rgbx.Row(0)[2], 1);
    EXPECT_EQ(rgbx.Row(0)[3], 0);
}

TEST(RasterImage, FourBitPixelsUseHighNibbleForEvenColumns)
{
    RasterImage image;
    ASSERT_TRUE(image.Create(3, 1, 4));
    // Only the low nibble is kept, so 0x1A stores A. Columns 0 and 1 share byte 0xA5, and column 2
    // fills the high half of 0xC0.
    image.SetPixel(0, 0, 0x1A);
    image.SetPixel(1, 0, 0x5);
    image.SetPixel(2, 0, 0xC);
    EXPECT_EQ(image.Row(0)[0], 0xA5);
    EXPECT_EQ(image.Row(0)[1], 0xC0);
    EXPECT_EQ(image.GetPixel(0, 0), 0xA);
    EXPECT_EQ(image.GetPixel(1, 0), 0x5);
    image.SetPixelRGB(1, 0, 0x37, 0, 0); // red is the index, its low nibble
    EXPECT_EQ(image.GetPixel(1, 0), 0x7);
    EXPECT_EQ(image.GetPixel(0, 0), 0xA);
}

TEST(RasterImage, SixteenBitPixelsAreFiveFiveFive)
{
    RasterImage image;
    ASSERT_TRUE(image.Create(1, 1, 16));
    // Each channel is shifted right by 3: 255 to 31, 128 to 16, 8 to 1. Reading back multiplies by
    // 8, giving 248, 128 and 8.
    image.SetPixelRGB(0, 0, 255, 128, 8);
    const uint16_t word = uint16_t(image.Row(0)[0] | image.Row(0)[1] << 8);
    EXPECT_EQ(word, (31 << 10) | (16 << 5) | 1);
    uint8_t r = 0, g = 0, b = 0;
    image.GetPixelRGB(0, 0, r, g, b);
    EXPECT_EQ(r, 248);
    EXPECT_EQ(g, 128);
    EXPECT_EQ(b, 8);
}

TEST(RasterImage, TryFormsCheckBounds)
{
    RasterImage image;
    MakeGray(image, {{1, 2}, {3, 4}});
    uint8_t bgr[3] = {9, 9, 9};
    const struct {
        int32_t x, y;
        bool inside;
    } cases[] = {{0, 0, true}, {1, 1, true}, {-1, 0, false}, {2, 0, false}, {0, 2, false}, {0, -1, false}};
    for (const auto& c : cases) {
        // The Try forms return false for any coordinate outside 0 to width - 1 and 0 to height -
        // 1.
        EXPECT_EQ(image.TryGetPixelBGR(c.x, c.y, bgr), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(image.TrySetPixelBGR(c.x, c.y, bgr), c.inside) << c.x << "," << c.y;
    }
    RasterImage empty;
    EXPECT_FALSE(empty.TryGetPixelBGR(0, 0, bgr));
}

TEST(RasterImage, PaletteOperations)
{
    RasterImage image;
    ASSERT_TRUE(image.Create(2, 2, 8));
    EXPECT_TRUE(image.SetGrayRampPalette());
    EXPECT_TRUE(image.HasGrayRampPalette());
    const uint8_t red[3] = {0, 0, 255};
    EXPECT_TRUE(image.SetPaletteEntry(17, red));
    EXPECT_FALSE(image.HasGrayRampPalette());
    // Index 256 is outside the 256-entry palette.
    EXPECT_FALSE(image.SetPaletteEntry(256, red));
    EXPECT_EQ(image.FindNearestPaletteIndex(red), 17);
    const uint8_t almostWhite[3] = {250, 252, 251};
    // Entries are given blue, green, red. The weights of 2, 4 and 3 put the best grey at (2 * 250
    // + 4 * 252 + 3 * 251) / 9 = 251.2, which is ramp entry 251.
    EXPECT_EQ(image.FindNearestPaletteIndex(almostWhite), 251);
    // SetPaletteGray returns the grey value; at 24 bits it writes nothing yet still returns 5.
    EXPECT_EQ(image.SetPaletteGray(3, 200), 200);
    EXPECT_EQ(image.Palette()[3].rgbGreen, 200);

    const uint8_t a[3] = {10, 20, 30}, b[3] = {13, 18, 31};
    // The differences in blue, green and red are 3, 2 and 1. Squared and weighted 2, 4 and 3, they
    // sum to 18 + 16 + 3 = 37.
    EXPECT_EQ(WeightedColorDistance(a, b), 3 * 1 + 4 * 4 + 2 * 9);

    RasterImage colour;
    ASSERT_TRUE(colour.Create(2, 2, 24));
    EXPECT_EQ(colour.GetColorsUsed(), 0u);
    // With no palette, FindNearestPaletteIndex returns -1 and SetGrayRampPalette fails.
    EXPECT_EQ(colour.FindNearestPaletteIndex(red), -1);
    EXPECT_FALSE(colour.SetGrayRampPalette());
    EXPECT_EQ(colour.SetPaletteGray(0, 5), 5); // no palette: nothing written
}

TEST(RasterImage, FillCoversThePartlyUsedLastByte)
{
    RasterImage image;
    MakeBits(image, {"#############", ".............."});
    // Fill also sets the unused bits of each 13-pixel row's second byte, since the rows still read
    // back as 13 equal pixels.
    image.Fill(0);
    for (const std::string& row : BitsOf(image))
        EXPECT_EQ(row, std::string(13, '.'));
    image.Fill(255);
    for (const std::string& row : BitsOf(image))
        EXPECT_EQ(row, std::string(13, '#'));
}

TEST(RasterImage, ResolutionTable)
{
    struct Case {
        int32_t stored;
        int32_t read;
    };
    const Case cases[] = {{0, 7874}, {39, 7874}, {40, 40}, {-5, 7874}, {11811, 11811}};
    RasterImage image;
    ASSERT_TRUE(image.Create(2, 2, 8));
    for (const Case& c : cases) {
        ASSERT_TRUE(image.SetResolution(c.stored));
        int32_t read = 0;
        ASSERT_TRUE(image.GetResolution(read));
        // Stored values below 40, including 0 and negatives, read back as 7874. GetXPelsPerMeter
        // keeps the raw stored value.
        EXPECT_EQ(read, c.read) << c.stored;
        EXPECT_EQ(image.GetXPelsPerMeter(), c.stored);
    }
}

TEST(RasterImage, ConvertToGrayUsesTheTruncatedWeightedSum)
{
    struct Case {
        uint8_t r, g, b;
        int grey;
    };
    // blue * 0.114 + (green * 0.587 + red * 0.299), truncated
    const Case cases[] = {{1, 1, 1, 0},   {2, 2, 2, 1},     {255, 255, 255, 255}, {255, 0, 0, 76},
                          {0, 255, 0, 149}, {0, 0, 255, 29}, {100, 150, 200, 140}};
    RasterImage image;
    ASSERT_TRUE(image.Create(static_cast<int32_t>(std::size(cases)), 1, 24));
    for (size_t i = 0; i < std::size(cases); ++i)
        image.SetPixelRGB(int32_t(i), 0, cases[i].r, cases[i].g, cases[i].b);
    image.SetResolution(5000);
    // For (100, 150, 200): 22.8 + 88.05 + 29.9 = 140.75, which truncates to 140. The result is 8
    // bits with a ramp palette, and the resolution is kept.
    ASSERT_TRUE(image.ConvertToGray());
    EXPECT_EQ(image.BitsPerPixel(), 8);
    EXPECT_TRUE(image.HasGrayRampPalette());
    EXPECT_EQ(image.GetXPelsPerMeter(), 5000);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(image.GetPixel(int32_t(i), 0), cases[i].grey) << i;
}

TEST(RasterImage, ConvertToGrayOfPaletteImages)
{
    RasterImage bits;
    MakeBits(bits, {"#.", ".#"});
    ASSERT_TRUE(bits.ConvertToGray());
    // At 1 bit, ink becomes grey 0 and paper 255.
    EXPECT_EQ(GrayOf(bits), (std::vector<std::vector<int>>{{0, 255}, {255, 0}}));

    RasterImage ramp;
    MakeGray(ramp, {{5, 6}});
    uint8_t* before = ramp.Bits();
    ASSERT_TRUE(ramp.ConvertToGray());
    // An image that is already ramp grey returns true and keeps its pixel block.
    EXPECT_EQ(ramp.Bits(), before); // unchanged, no new bitmap

    RasterImage coloured;
    ASSERT_TRUE(coloured.Create(2, 1, 8));
    const uint8_t pureRed[3] = {0, 0, 255};
    coloured.SetPaletteEntry(3, pureRed);
    coloured.SetPixel(0, 0, 3);
    ASSERT_TRUE(coloured.ConvertToGray());
    // Each index is replaced by the grey of its palette colour: pure red gives 76, and the
    // all-zero entry 0 gives 0.
    EXPECT_EQ(coloured.GetPixel(0, 0), 76);
    EXPECT_EQ(coloured.GetPixel(1, 0), 0); // entry 0 is black

    RasterImage empty;
    EXPECT_FALSE(empty.ConvertToGray());
}

TEST(RasterImage, CopyFromAndMoveTo)
{
    RasterImage source;
    MakeBits(source, {"#..", ".#."});
    source.SetThinned(true);
    source.SetResolution(3000);

    RasterImage copy;
    // CopyFrom makes a separate pixel block and carries the thinned flag and the resolution.
    ASSERT_TRUE(copy.CopyFrom(&source));
    EXPECT_NE(copy.Bits(), source.Bits());
    EXPECT_EQ(BitsOf(copy), BitsOf(source));
    EXPECT_TRUE(copy.IsThinned());
    EXPECT_EQ(copy.GetXPelsPerMeter(), 3000);

    RasterImage empty;
    // Copying from an empty image fails and leaves the target empty; a null source fails too.
    EXPECT_FALSE(copy.CopyFrom(&empty));
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_FALSE(copy.CopyFrom(nullptr));

    RasterImage target;
    MakeGray(target, {{1}});
    EXPECT_FALSE(empty.MoveTo(&target));
    EXPECT_EQ(target.GetPixel(0, 0), 1); // untouched

    uint8_t* bits = source.Bits();
    // MoveTo hands over the same pixel block and flag, and leaves the source empty.
    ASSERT_TRUE(source.MoveTo(&target));
    EXPECT_TRUE(source.IsEmpty());
    EXPECT_EQ(target.Bits(), bits);
    EXPECT_TRUE(target.IsThinned());
    EXPECT_EQ(BitsOf(target), (std::vector<std::string>{"#..", ".#."}));
}

// The copy is a packed DIB byte for byte like the source (header, palette, rows with their
// padding), at every depth and a size large enough for the copy's own pixel block.
TEST(RasterImage, CopyFromKeepsEveryByteAtEveryDepth)
{
    struct Case {
        int bpp;
        int32_t width;
        int32_t height;
    };
    for (const Case c : {Case{1, 13, 3}, Case{4, 5, 3}, Case{8, 7, 3}, Case{16, 3, 3}, Case{24, 5, 3},
                         Case{32, 2, 3}, Case{8, 1501, 1403}}) {
        RasterImage source;
        ASSERT_TRUE(source.Create(c.width, c.height, c.bpp));
        // GetColorsUsed is 0 at 16 bits and above, so only palette depths get entries.
        for (int i = 0; i < int(source.GetColorsUsed()); ++i) {
            const uint8_t entry[3] = {uint8_t(i * 5), uint8_t(255 - i), uint8_t(i * 11)};
            source.SetPaletteEntry(i, entry);
        }
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                source.SetPixelRGB(x, y, uint8_t(x * 40 + y), uint8_t(y * 50 + x), uint8_t(x * 8));
        source.SetResolution(4321);
        RasterImage copy;
        ASSERT_TRUE(copy.CopyFrom(&source));
        std::vector<uint8_t> sourceDib, copyDib;
        ASSERT_TRUE(source.GetPackedDib(sourceDib));
        ASSERT_TRUE(copy.GetPackedDib(copyDib));
        EXPECT_TRUE(sourceDib == copyDib) << c.bpp;
        EXPECT_EQ(copy.GetDIBSize(), source.GetDIBSize()) << c.bpp;
        RasterImage moved;
        // After the move, the packed DIB still matches the source.
        ASSERT_TRUE(copy.MoveTo(&moved));  // the pixel block goes with the bitmap
        std::vector<uint8_t> movedDib;
        ASSERT_TRUE(moved.GetPackedDib(movedDib));
        EXPECT_TRUE(movedDib == sourceDib) << c.bpp;
    }
}

TEST(RasterImage, CopyFromCarriesTheHistogram)
{
    RasterImage source;
    MakeUniformGray(source, 3, 3, 200);
    uint8_t histogram[256];
    source.GetHistogram(histogram, nullptr);
    RasterImage copy;
    ASSERT_TRUE(copy.CopyFrom(&source));
    // The cached histogram travels with the copy.
    EXPECT_TRUE(copy.IsHistogramValid());
    EXPECT_EQ(copy.CachedHistogram()[200], 80);
}

TEST(RasterImage, PixelWritersInvalidateTheHistogram)
{
    RasterImage image;
    MakeUniformGray(image, 3, 3, 200);
    uint8_t histogram[256];
    image.GetHistogram(histogram, nullptr);
    ASSERT_TRUE(image.IsHistogramValid());
    image.SetPixel(0, 0, 10);
    EXPECT_FALSE(image.IsHistogramValid());
    image.GetHistogram(histogram, nullptr);
    // Eight pixels of 200 and one of 10 give 10 for the single pixel, which is 1/8 of 80.
    EXPECT_EQ(histogram[10], 10); // 1 of 8 pixels: 1 / 8 * 80
}

// The detached bitmap is the caller's alone: it outlives the image with its pixels, palette and
// resolution, and FreeImage_Unload releases all of it, also for a picture whose pixel block the
// image allocated itself.
TEST(RasterImage, DetachHandsOverABitmapThatHoldsItsPixels)
{
    for (const bool uninitialised : {false, true}) {
        SCOPED_TRACE(uninitialised ? "uninitialised" : "created");
        FIBITMAP* bitmap = nullptr;
        {
            RasterImage image;
            // Both ways of creating the image are checked.
            ASSERT_TRUE(uninitialised ? image.CreateUninitialised(5, 3, 8) : image.Create(5, 3, 8));
            image.SetGrayRampPalette();
            const uint8_t red[3] = {0, 0, 200};
            image.SetPaletteEntry(7, red);
            for (int32_t y = 0; y < 3; ++y)
                for (int32_t x = 0; x < 5; ++x)
                    image.SetPixel(x, y, uint32_t(x + 5 * y + 1));
            // Writing 7 puts the red palette entry on screen. GrayOf reads indices, so the row
            // reads 7.
            image.SetPixel(4, 0, 7);
            image.SetResolution(11811);
            bitmap = image.Detach();
            ASSERT_NE(bitmap, nullptr);
            EXPECT_TRUE(image.IsEmpty());
        }
        RasterImage reloaded;
        // The detached bitmap outlives its image and is attached again here.
        ASSERT_TRUE(reloaded.Attach(bitmap));
        const std::vector<std::vector<int>> pixels{{1, 2, 3, 4, 7}, {6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}};
        EXPECT_EQ(GrayOf(reloaded), pixels);
        EXPECT_EQ(reloaded.Palette()[7].rgbRed, 200);
        EXPECT_EQ(reloaded.GetXPelsPerMeter(), 11811);
    }
    RasterImage empty;
    EXPECT_EQ(empty.Detach(), nullptr);
}

TEST(RasterImage, PackedDibRoundTrip)
{
    struct Case {
        int bpp;
        int32_t width;
    };
    for (const Case c : {Case{1, 13}, Case{4, 5}, Case{8, 7}, Case{16, 3}, Case{24, 5}, Case{32, 2}}) {
        RasterImage image;
        ASSERT_TRUE(image.Create(c.width, 3, c.bpp));
        if (c.bpp == 8)
            image.SetGrayRampPalette();
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                image.SetPixelRGB(x, y, uint8_t(x * 40 + y), uint8_t(y * 50), uint8_t(x * 8));
        image.SetResolution(4321);
        std::vector<uint8_t> dib;
        ASSERT_TRUE(image.GetPackedDib(dib));
        // The packed DIB is exactly GetDIBSize bytes.
        EXPECT_EQ(dib.size(), image.GetDIBSize()) << c.bpp;

        RasterImage copy;
        MessageCapture messages;
        ASSERT_TRUE(copy.LoadFromHDIB(dib.data(), dib.size())) << c.bpp;
        // A good DIB loads without posting any message.
        EXPECT_TRUE(messages.Texts().empty());
        EXPECT_EQ(copy.BitsPerPixel(), c.bpp);
        EXPECT_EQ(copy.GetXPelsPerMeter(), 4321);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                EXPECT_EQ(ColourAt(copy, x, y), ColourAt(image, x, y)) << c.bpp << " at " << x << "," << y;
    }
}

TEST(RasterImage, LoadFromHDIBOfATopDownDib)
{
    RasterImage image;
    MakeGray(image, {{1, 2}, {3, 4}});
    std::vector<uint8_t> dib;
    ASSERT_TRUE(image.GetPackedDib(dib));
    // Negative height: the first stored row is the top row.
    const int32_t height = -2;
    // Height is the 32-bit field at offset 8 of the 40-byte info header.
    std::memcpy(&dib[8], &height, 4);
    // The pixels start after the 40-byte header and 256 four-byte palette entries. Each 2-pixel
    // 8-bit row is padded to 4 bytes, so swapping the two rows makes the storage top-down.
    const size_t pixels = 40 + 256 * 4;
    std::swap_ranges(dib.begin() + pixels, dib.begin() + pixels + 4, dib.begin() + pixels + 4);
    RasterImage copy;
    ASSERT_TRUE(copy.LoadFromHDIB(dib.data(), dib.size()));
    EXPECT_EQ(GrayOf(copy), GrayOf(image));
}

TEST(RasterImage, LoadFromHDIBRefusesMalformedDibs)
{
    RasterImage image;
    MakeGray(image, {{1, 2}, {3, 4}});
    std::vector<uint8_t> good;
    ASSERT_TRUE(image.GetPackedDib(good));

    struct Case {
        const char* name;
        size_t offset;
        uint32_t value;
        size_t size;
    };
    // The offsets are the info header's size (0), width (4), bit count (14, two bytes),
    // compression (16) and colours used (32).
    const Case cases[] = {
        {"too short for its rows", 0, 40, good.size() - 1},
        {"too short for a header", 0, 40, 20},
        {"bad depth", 14, 3, good.size()},
        {"zero width", 4, 0, good.size()},
        {"compressed", 16, 1, good.size()},
        {"palette too large", 32, 300, good.size()},
        {"header larger than the block", 0, 5000, good.size()},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> dib = good;
        // The two short cases keep the bytes and pass a smaller size instead.
        if (c.name != std::string("too short for its rows") && c.name != std::string("too short for a header")) {
            if (c.offset == 14)
                dib[14] = uint8_t(c.value), dib[15] = 0;
            else
                std::memcpy(&dib[c.offset], &c.value, 4);
        }
        RasterImage target;
        MakeGray(target, {{7}});
        MessageCapture messages;
        EXPECT_FALSE(target.LoadFromHDIB(dib.data(), c.size)) << c.name;
        // Every refusal posts exactly one message and empties the target, even though it held a
        // picture.
        ASSERT_EQ(messages.Texts().size(), 1u) << c.name;
        EXPECT_EQ(messages.Texts()[0], "Copy DIB Error !!!") << c.name;
        EXPECT_TRUE(target.IsEmpty()) << c.name;
    }
    RasterImage target;
    // A null block is refused.
    EXPECT_FALSE(target.LoadFromHDIB(nullptr, 100));
}
