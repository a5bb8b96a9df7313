// Loading raster files: the five formats, refused formats, and damaged files.
#include "RasterTestSupport.h"

#include "common/BmpFile.h"
#include "common/ScratchDir.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

// Reads the whole file in binary mode, so bytes pass through without newline translation; the
// truncation tests rewrite files from this copy.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Writes only the first count bytes, so a smaller count cuts a file short; count must not exceed
// bytes.size(). Opening with ofstream replaces any earlier content at the same path.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes, size_t count)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(count));
}

// A 24-bit FreeImage picture: left half red, right half blue, 16 x 12.
FIBITMAP* TwoColourPicture()
{
    // Each row holds three bytes per pixel in blue, green, red order. Every row is the same, so
    // FreeImage's bottom-up row order does not affect the result: column 2 is red and column 12 is
    // blue on every row.
    FIBITMAP* bitmap = FreeImage_Allocate(16, 12, 24);
    for (int y = 0; y < 12; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap, y);
        for (int x = 0; x < 16; ++x) {
            row[3 * x] = x < 8 ? 0 : 255;     // blue
            row[3 * x + 1] = 0;               // green
            row[3 * x + 2] = x < 8 ? 255 : 0; // red
        }
    }
    return bitmap;
}

// An 8-bit run-length PCX file with a grey palette: pixel (x, y) is x * 16 + y.
std::vector<uint8_t> GreyPcx(int width, int height)
{
    // The 128-byte header sets the marker, version 5, run-length encoding and 8 bits per pixel
    // (bytes 0 to 3), the last x and y (bytes 8 and 10), 72 dpi, one plane, the bytes per line and
    // the palette type. Only the low byte of each size is written, so width and height must stay
    // at 256 or below.
    std::vector<uint8_t> file(128, 0);
    file[0] = 10;
    file[1] = 5;
    file[2] = 1;
    file[3] = 8;
    file[8] = uint8_t(width - 1);
    file[10] = uint8_t(height - 1);
    file[12] = 72;
    file[14] = 72;
    file[65] = 1;
    // Lines are padded to an even length; width 9 gives 10 bytes per line, so the padding column
    // is encoded too.
    const int bytesPerLine = (width + 1) & ~1;
    file[66] = uint8_t(bytesPerLine);
    file[68] = 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < bytesPerLine; ++x) {
            // The value wraps modulo 256 once x reaches 16. Example: x = 12, y = 0 gives 192 =
            // 0xC0, which a decoder would read as a run count, so it gets a 0xC1 prefix first.
            const uint8_t value = uint8_t(x * 16 + y);
            if (value >= 0xC0)
                file.push_back(0xC1); // a run of one
            file.push_back(value);
        }
    }
    // The marker byte 12 and 256 grey entries of three equal bytes form the 769-byte palette block
    // at the end of the file.
    file.push_back(12);
    for (int i = 0; i < 256; ++i)
        file.insert(file.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
    return file;
}

// Each test gets its own ScratchDir. Save reports a failed FreeImage save with EXPECT rather than
// ASSERT, so the test goes on and the returned path is used either way.
class RasterLoad : public ::testing::Test {
protected:
    std::string Save(FREE_IMAGE_FORMAT format, const char* name, FIBITMAP* bitmap, int flags = 0)
    {
        const std::string path = dir_.File(name);
        EXPECT_TRUE(FreeImage_Save(format, bitmap, path.c_str(), flags)) << name;
        return path;
    }
    ScratchDir dir_;
};

} // namespace

TEST_F(RasterLoad, TheFiveFormatsLoad)
{
    FIBITMAP* picture = TwoColourPicture();
    struct Case {
        FREE_IMAGE_FORMAT format;
        const char* name;
        int flags;
        bool exact;
    };
    // The JPEG cases are lossy, so they are checked loosely. "picture.JPEG" checks that an
    // upper-case, four-letter extension is accepted. The RLE TARGA and uncompressed TIFF cases
    // cover the other encodings.
    const Case cases[] = {
        {FIF_BMP, "picture.bmp", 0, true},          {FIF_JPEG, "picture.jpg", JPEG_QUALITYSUPERB, false},
        {FIF_JPEG, "picture.JPEG", 0, false},        {FIF_TARGA, "picture.tga", 0, true},
        {FIF_TARGA, "packed.tga", TARGA_SAVE_RLE, true}, {FIF_TIFF, "picture.tif", 0, true},
        {FIF_TIFF, "plain.tiff", TIFF_NONE, true},
    };
    for (const Case& c : cases) {
        const std::string path = Save(c.format, c.name, picture, c.flags);
        RasterImage image;
        ASSERT_TRUE(image.LoadFile(path)) << c.name << ": " << RasterImage::LastLoadError();
        EXPECT_TRUE(RasterImage::LastLoadError().empty());
        EXPECT_EQ(image.Width(), 16) << c.name;
        EXPECT_EQ(image.Height(), 12) << c.name;
        uint8_t r = 0, g = 0, b = 0;
        // The RGB values read here are used only by the lossy branch. Pixel (2, 0) lies in the red
        // half.
        image.GetPixelRGB(2, 0, r, g, b);
        if (c.exact) {
            // 0xFF0000 is pure red at (2, 0) and 0x0000FF is pure blue at (12, 11), the far corner
            // of the blue half.
            EXPECT_EQ(ColourAt(image, 2, 0), 0xFF0000u) << c.name;
            EXPECT_EQ(ColourAt(image, 12, 11), 0x0000FFu) << c.name;
        } else {
            EXPECT_GT(r, 200) << c.name;
            EXPECT_LT(b, 60) << c.name;
        }
    }
    FreeImage_Unload(picture);

    const std::string pcx = dir_.File("grey.pcx");
    // GreyPcx always builds the same bytes, so the second call's size matches the first call's
    // data.
    WriteBytes(pcx, GreyPcx(9, 5), GreyPcx(9, 5).size());
    RasterImage image;
    ASSERT_TRUE(image.LoadFile(pcx)) << RasterImage::LastLoadError();
    EXPECT_EQ(image.Width(), 9);
    EXPECT_EQ(image.Height(), 5);
    EXPECT_EQ(image.BitsPerPixel(), 8);
    EXPECT_EQ(ColourAt(image, 3, 2), 0x323232u); // 3 * 16 + 2 = 50
}

TEST_F(RasterLoad, OneBitFilesFollowTheInkConvention)
{
    // A 1-bit BMP whose palette is black, white: its black pixels are ink after loading.
    FIBITMAP* bitmap = FreeImage_Allocate(8, 2, 1);
    RGBQUAD* palette = FreeImage_GetPalette(bitmap);
    palette[0] = RGBQUAD{0, 0, 0, 0};
    palette[1] = RGBQUAD{255, 255, 255, 0};
    // FreeImage stores rows bottom-up, so for a height of 2, scanline 1 is the top row. 0xF0 sets
    // the left four bits.
    FreeImage_GetScanLine(bitmap, 1)[0] = 0xF0; // top row: left four white
    FreeImage_GetScanLine(bitmap, 0)[0] = 0xFF; // bottom row: all white
    const std::string blackWhite = Save(FIF_BMP, "blackwhite.bmp", bitmap);
    // Only the palette changes between the two saves; the pixel bits stay the same.
    palette[0] = RGBQUAD{255, 255, 255, 0};
    palette[1] = RGBQUAD{0, 0, 0, 0};
    const std::string whiteBlack = Save(FIF_BMP, "whiteblack.bmp", bitmap);
    FreeImage_Unload(bitmap);

    RasterImage image;
    ASSERT_TRUE(image.LoadFile(blackWhite));
    // '#' marks ink. With palette black, white, the cleared right four bits of the top row are
    // black. The bottom row is all set bits, so it is all white.
    EXPECT_EQ(BitsOf(image), (std::vector<std::string>{"....####", "........"}));
    ASSERT_TRUE(image.LoadFile(whiteBlack));
    // With the palette swapped, the set bits are now black, so the pattern inverts: the left four
    // pixels of the top row and the whole bottom row become ink.
    EXPECT_EQ(BitsOf(image), (std::vector<std::string>{"####....", "########"}));
}

TEST_F(RasterLoad, OtherFormatsAreRefused)
{
    FIBITMAP* picture = TwoColourPicture();
    const std::string png = Save(FIF_PNG, "picture.png", picture);
    const std::string bmpAsPng = dir_.File("bitmap.png");
    // This writes BMP content under a .png name. Its result is not checked.
    FreeImage_Save(FIF_BMP, picture, bmpAsPng.c_str(), 0);
    FIBITMAP* small = FreeImage_Rescale(picture, 16, 16);
    const std::string ico = Save(FIF_ICO, "picture.ico", small);
    FreeImage_Unload(small);
    FreeImage_Unload(picture);

    // "noextension" is never created, yet it must still give the format message. That shows the
    // format check comes before the existence check.
    for (const std::string& path : {png, bmpAsPng, ico, dir_.File("noextension")}) {
        RasterImage image;
        // A 1 x 1 pixel is loaded first, so IsEmpty afterwards shows that a refused load clears
        // what the image held before.
        MakeGray(image, {{1}});
        EXPECT_FALSE(image.LoadFile(path)) << path;
        EXPECT_TRUE(image.IsEmpty()) << path;
        EXPECT_NE(RasterImage::LastLoadError().find("only BMP, JPEG, PCX, TARGA and TIFF"), std::string::npos)
            << RasterImage::LastLoadError();
    }
}

TEST_F(RasterLoad, MissingEmptyAndFolderPathsFailClearly)
{
    // The folder and the empty file carry accepted extensions, so they pass the format check and
    // reach the later checks.
    std::filesystem::create_directory(dir_.File("folder.bmp"));
    WriteBytes(dir_.File("empty.tga"), {}, 0);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {dir_.File("missing.bmp"), "does not exist"},
        {dir_.File("folder.bmp"), "not a file"},
        {dir_.File("empty.tga"), "empty"},
    };
    for (const auto& c : cases) {
        RasterImage image;
        EXPECT_FALSE(image.LoadFile(c.path)) << c.path;
        // The message must contain both the reason and the full path.
        EXPECT_NE(RasterImage::LastLoadError().find(c.reason), std::string::npos) << RasterImage::LastLoadError();
        EXPECT_NE(RasterImage::LastLoadError().find(c.path), std::string::npos);
    }
}

TEST_F(RasterLoad, TruncatedFilesAreRefused)
{
    FIBITMAP* picture = TwoColourPicture();
    // The grey conversion adds a palettized 8-bit variant next to the 24-bit one for BMP and
    // TARGA.
    FIBITMAP* grey = FreeImage_ConvertToGreyscale(picture);
    struct Case {
        FREE_IMAGE_FORMAT format;
        const char* name;
        FIBITMAP* bitmap;
        int flags;
    };
    const Case cases[] = {
        {FIF_BMP, "cut.bmp", picture, 0},   {FIF_BMP, "cutgrey.bmp", grey, 0},   {FIF_JPEG, "cut.jpg", picture, 0},
        {FIF_TARGA, "cut.tga", picture, 0}, {FIF_TARGA, "cutgrey.tga", grey, 0}, {FIF_TARGA, "cutrle.tga", picture, TARGA_SAVE_RLE},
        {FIF_TIFF, "cut.tif", picture, 0},  {FIF_TIFF, "cutplain.tif", picture, TIFF_NONE},
    };
    for (const Case& c : cases) {
        const std::string path = Save(c.format, c.name, c.bitmap, c.flags);
        const std::vector<uint8_t> whole = ReadBytes(path);
        // TARGA files end with an optional 26-byte footer: cut into the pixels.
        const size_t tail = c.format == FIF_TARGA ? 40 : 10;
        // Each cut is written from the saved original, so cuts do not stack: half the file, all
        // but the tail, 60 bytes, then 10 bytes.
        for (size_t keep : {whole.size() / 2, whole.size() - tail, size_t(60), size_t(10)}) {
            WriteBytes(path, whole, keep);
            RasterImage image;
            EXPECT_FALSE(image.LoadFile(path)) << c.name << " cut to " << keep;
            EXPECT_TRUE(image.IsEmpty());
            EXPECT_NE(RasterImage::LastLoadError().find("truncated"), std::string::npos)
                << c.name << ": " << RasterImage::LastLoadError();
        }
    }
    FreeImage_Unload(grey);
    FreeImage_Unload(picture);

    const std::vector<uint8_t> pcx = GreyPcx(40, 30);
    const std::string path = dir_.File("cut.pcx");
    // The PCX cuts check only that the load fails, not the wording of the message.
    for (size_t keep : {pcx.size() / 2, size_t(100)}) {
        WriteBytes(path, pcx, keep);
        RasterImage image;
        EXPECT_FALSE(image.LoadFile(path)) << "pcx cut to " << keep;
    }
}

TEST_F(RasterLoad, GarbageWithARasterExtensionFails)
{
    std::vector<uint8_t> garbage(3000);
    // Byte i is i * 7 + 3 modulo 256, a fixed pattern starting 3, 10, 17, so each run sees the
    // same bytes.
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = uint8_t(i * 7 + 3);
    for (const char* name : {"junk.bmp", "junk.jpg", "junk.pcx", "junk.tif"}) {
        WriteBytes(dir_.File(name), garbage, garbage.size());
        RasterImage image;
        EXPECT_FALSE(image.LoadFile(dir_.File(name))) << name;
        // Any non-empty message is accepted here.
        EXPECT_FALSE(RasterImage::LastLoadError().empty());
    }
}

TEST_F(RasterLoad, SixteenBitGreyTiffBecomesAnOrdinaryBitmap)
{
    // The four columns hold 0, 20000, 40000 and 60000 in both rows.
    FIBITMAP* deep = FreeImage_AllocateT(FIT_UINT16, 4, 2);
    for (int y = 0; y < 2; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(FreeImage_GetScanLine(deep, y));
        for (int x = 0; x < 4; ++x)
            row[x] = uint16_t(x * 20000);
    }
    const std::string path = Save(FIF_TIFF, "deep.tif", deep);
    FreeImage_Unload(deep);
    RasterImage image;
    ASSERT_TRUE(image.LoadFile(path)) << RasterImage::LastLoadError();
    EXPECT_EQ(image.BitsPerPixel(), 8);
    // Only the order between the first and last columns is checked, not the exact 8-bit values the
    // loader produces.
    EXPECT_LT(image.GetPixel(0, 0), image.GetPixel(3, 0));
}

TEST_F(RasterLoad, HeaderClaimingAHugePictureIsRefusedBeforeDecoding)
{
    // A TIFF whose header claims 1000000 x 1000000 grey pixels, a terabyte.
    std::vector<uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0};
    // The header is "II" (little-endian), 42, and an IFD offset of 8. Each entry is a 12-byte
    // record of tag, type (3 short, 4 long), count 1 and value.
    const uint16_t entries = 9;
    tiff.insert(tiff.end(), {uint8_t(entries), 0});
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
        const uint8_t bytes[12] = {uint8_t(tag), uint8_t(tag >> 8), uint8_t(type), 0, 1, 0, 0, 0,
                                   uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
        tiff.insert(tiff.end(), bytes, bytes + 12);
    };
    // The tags are width, length, 8 bits per sample, no compression, photometric 1, strip offset
    // 200, one sample per pixel, rows per strip and strip byte count.
    entry(256, 4, 1000000);
    entry(257, 4, 1000000);
    entry(258, 3, 8);
    entry(259, 3, 1);
    entry(262, 3, 1);
    entry(273, 4, 200);
    entry(277, 3, 1);
    entry(278, 4, 1000000);
    entry(279, 4, 1000000);
    tiff.insert(tiff.end(), {0, 0, 0, 0});
    // The file is only 300 bytes, yet the expected message is "too large" rather than "truncated".
    // The size check must therefore run before the data is read.
    tiff.resize(300, 0);
    const std::string path = dir_.File("huge.tif");
    WriteBytes(path, tiff, tiff.size());
    RasterImage image;
    EXPECT_FALSE(image.LoadFile(path));
    EXPECT_NE(RasterImage::LastLoadError().find("too large"), std::string::npos) << RasterImage::LastLoadError();

    // An uncompressed BMP claiming more rows than the file holds is refused as truncated.
    FIBITMAP* small = FreeImage_Allocate(8, 8, 24);
    const std::string bmp = Save(FIF_BMP, "tall.bmp", small);
    FreeImage_Unload(small);
    std::vector<uint8_t> bytes = ReadBytes(bmp);
    // Offset 22 is the height field after the 14-byte file header and the 4-byte header size and
    // 4-byte width. The original height is 8, so its upper two bytes are already zero. 60000 rows
    // of 24 bytes would need 1,440,000 bytes.
    bytes[22] = 0x60; // height 0xEA60 = 60000
    bytes[23] = 0xEA;
    WriteBytes(bmp, bytes, bytes.size());
    // The same image object is reused after the earlier failed load.
    EXPECT_FALSE(image.LoadFile(bmp));
    EXPECT_NE(RasterImage::LastLoadError().find("truncated"), std::string::npos) << RasterImage::LastLoadError();
}

namespace {

// A little-endian TIFF of one strip: width x height 8-bit grey with the given compression, its strip
// `strip` bytes long right after the header.
std::vector<uint8_t> StripTiff(uint32_t width, uint32_t height, uint16_t compression, std::vector<uint8_t> strip)
{
    std::vector<uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 9, 0};
    // 8 header bytes, a 2-byte count, 9 entries of 12 bytes and a 4-byte next-IFD offset give 122,
    // the offset where the strip is appended.
    const uint32_t stripAt = 8 + 2 + 9 * 12 + 4;
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
        std::vector<uint8_t> bytes(12, 0);
        PutLe(bytes, 0, tag, 2);
        PutLe(bytes, 2, type, 2);
        PutLe(bytes, 4, 1, 4);
        PutLe(bytes, 8, value, 4);
        tiff.insert(tiff.end(), bytes.begin(), bytes.end());
    };
    entry(256, 4, width);
    entry(257, 4, height);
    entry(258, 3, 8);
    entry(259, 3, compression);
    entry(262, 3, 1);
    entry(273, 4, stripAt);
    entry(277, 3, 1);
    // The rows per strip equal the height, so the whole picture is one strip.
    entry(278, 4, height);
    entry(279, 4, uint32_t(strip.size()));
    tiff.insert(tiff.end(), {0, 0, 0, 0});
    tiff.insert(tiff.end(), strip.begin(), strip.end());
    return tiff;
}

// An 8-bit run-length BMP with a two-colour palette claiming width x height.
std::vector<uint8_t> Rle8Bmp(int32_t width, int32_t height, size_t size)
{
    // The pixel data starts at 62: a 14-byte file header, a 40-byte info header and two 4-byte
    // palette entries. The palette bytes are left as zero.
    std::vector<uint8_t> bmp(size, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    PutLe(bmp, 2, uint32_t(size), 4);
    PutLe(bmp, 10, 14 + 40 + 8, 4);
    PutLe(bmp, 14, 40, 4);
    PutLe(bmp, 18, uint32_t(width), 4);
    PutLe(bmp, 22, uint32_t(height), 4);
    PutLe(bmp, 26, 1, 2);
    PutLe(bmp, 28, 8, 2);
    PutLe(bmp, 30, 1, 4);  // BI_RLE8
    PutLe(bmp, 46, 2, 4);  // two palette entries
    // Byte pairs (255, 1) encode runs of 255 pixels. With size 122, the 60 data bytes make 30
    // runs, or 7650 pixels, against the 676 million that 26000 x 26000 claims.
    for (size_t i = 62; i + 1 < size; i += 2) {
        bmp[i] = 255;  // runs of 255 pixels of colour 1
        bmp[i + 1] = 1;
    }
    return bmp;
}

} // namespace

TEST_F(RasterLoad, HostileFilesAreRefusedQuickly)
{
    std::vector<uint8_t> narrowPcx = GreyPcx(40, 30);
    // A line of four bytes cannot hold 40 pixels, so the header contradicts itself.
    narrowPcx[66] = 4;  // four bytes per line for 40 pixels

    // The 34 bytes are the 18-byte header plus 16 zero bytes. The header claims a 30000 x 30000,
    // 24-bit picture.
    std::vector<uint8_t> unknownTga(34, 0);
    unknownTga[2] = 7;  // no such image type
    PutLe(unknownTga, 12, 30000, 2);
    PutLe(unknownTga, 14, 30000, 2);
    unknownTga[16] = 24;

    FIBITMAP* small = FreeImage_Allocate(16, 16, 24);
    const std::vector<uint8_t> jpegBytes = ReadBytes(Save(FIF_JPEG, "small.jpg", small));
    FreeImage_Unload(small);
    std::vector<uint8_t> hugeJpeg = jpegBytes;
    // The loop searches for the baseline start-of-frame marker. After the marker come a 2-byte
    // length and a precision byte, so the height sits at i + 5 and the width at i + 7, both
    // big-endian. The loop bound keeps i + 8 inside the buffer.
    for (size_t i = 2; i + 9 < hugeJpeg.size(); ++i) {
        if (hugeJpeg[i] == 0xFF && hugeJpeg[i + 1] == 0xC0) {  // start of frame: height, then width
            hugeJpeg[i + 5] = 30000 >> 8;
            hugeJpeg[i + 6] = 30000 & 0xFF;
            hugeJpeg[i + 7] = 30000 >> 8;
            hugeJpeg[i + 8] = 30000 & 0xFF;
            break;
        }
    }

    // 0x78 0x9C is a zlib header, but the bytes after it are not a valid deflate stream.
    // Compression 8 in StripTiff selects deflate.
    const std::vector<uint8_t> garbage = {0x78, 0x9C, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"narrow.pcx", narrowPcx},
        {"unknown.tga", unknownTga},
        {"rle8.bmp", Rle8Bmp(26000, 26000, 122)},
        {"huge.jpg", hugeJpeg},
        {"hugedeflate.tif", StripTiff(30000, 30000, 8, garbage)},
        {"brokendeflate.tif", StripTiff(1000, 1000, 8, garbage)},
    };
    // Each case must fail within one second, leave the image empty and set a message. This shows
    // that the claimed sizes are rejected or detected without decoding or allocating the full
    // picture.
    for (const Case& c : cases) {
        const std::string path = dir_.File(c.name);
        WriteBytes(path, c.bytes, c.bytes.size());
        const auto start = std::chrono::steady_clock::now();
        RasterImage image;
        EXPECT_FALSE(image.LoadFile(path)) << c.name;
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::seconds(1)) << c.name;
        EXPECT_TRUE(image.IsEmpty()) << c.name;
        EXPECT_FALSE(RasterImage::LastLoadError().empty()) << c.name;
    }
}

// This is the reverse of the hostile cases: the 36 MB and 12.5 MB pictures that these files unpack
// to must not be refused for their claimed size.
TEST_F(RasterLoad, LargePicturesOfFewBytesStillLoad)
{
    // A white 4000 x 3000 JPEG is a few dozen kilobytes; a blank 1-bit page of 10000 x 10000 in CCITT
    // group 4 a few kilobytes.
    FIBITMAP* white = FreeImage_Allocate(4000, 3000, 24);
    for (unsigned y = 0; y < 3000; ++y)
        std::memset(FreeImage_GetScanLine(white, int(y)), 255, 4000 * 3);
    const std::string jpeg = Save(FIF_JPEG, "white.jpg", white);
    FreeImage_Unload(white);
    FIBITMAP* page = FreeImage_Allocate(10000, 10000, 1);
    const std::string fax = Save(FIF_TIFF, "page.tif", page, TIFF_CCITTFAX4);
    FreeImage_Unload(page);
    for (const std::string& path : {jpeg, fax}) {
        RasterImage image;
        EXPECT_TRUE(image.LoadFile(path)) << RasterImage::LastLoadError();
    }
}

TEST_F(RasterLoad, BitmapsWithTheNewerInfoHeadersLoad)
{
    // An L of ink: the two left columns and the bottom row.
    const int width = 11, height = 7;
    // Ink covers columns 0 and 1 and the last row, y = 6.
    const auto isInk = [](int x, int y) { return x < 2 || y == height - 1; };
    const std::function<uint32_t(int, int)> colour = [&isInk](int x, int y) { return isInk(x, y) ? 0xC81E0Au : 0x1464F0u; };
    const std::function<uint32_t(int, int)> mono = [&isInk](int x, int y) { return isInk(x, y) ? 0u : 0xFFFFFFu; };
    struct Case {
        uint32_t headerSize;
        int bits;
    };
    // Header sizes 40, 108 and 124 are the BMP info header and its V4 and V5 forms. The 1-bit
    // cases use the black-on-white mono function.
    for (const Case c : {Case{40, 24}, Case{108, 24}, Case{124, 24}, Case{124, 32}, Case{108, 1}, Case{124, 1}}) {
        const std::string name = "v" + std::to_string(c.headerSize) + "-" + std::to_string(c.bits) + ".bmp";
        const std::string path = dir_.File(name);
        const std::vector<uint8_t> bytes = BmpFile(c.headerSize, width, height, c.bits, c.bits == 1 ? mono : colour);
        WriteBytes(path, bytes, bytes.size());

        RasterImage image;
        ASSERT_TRUE(image.LoadFile(path)) << name << ": " << RasterImage::LastLoadError();
        ASSERT_EQ(image.Width(), width) << name;
        ASSERT_EQ(image.Height(), height) << name;
        EXPECT_EQ(image.BitsPerPixel(), c.bits == 1 ? 1 : 24) << name;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (c.bits == 1)
                    EXPECT_EQ(image.GetPixel(x, y) != 0, isInk(x, y)) << name << " " << x << "," << y;
                else
                    EXPECT_EQ(ColourAt(image, x, y), colour(x, y)) << name << " " << x << "," << y;
            }
        }
        // 3780 pixels per metre is about 96 dpi.
        EXPECT_NEAR(image.GetXPelsPerMeter(), 3780, 1) << name;

        // Cut short, the same file is refused as damaged.
        WriteBytes(path, bytes, bytes.size() - 10);
        EXPECT_FALSE(image.LoadFile(path)) << name;
        EXPECT_NE(RasterImage::LastLoadError().find("not a valid BMP"), std::string::npos) << RasterImage::LastLoadError();
    }
}
