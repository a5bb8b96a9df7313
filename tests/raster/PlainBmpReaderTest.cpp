// The direct reader of uncompressed BMP files, checked pixel for pixel against FreeImage's and Qt's
// reading of the same files, and the files it leaves to the general loader.
#include "RasterTestSupport.h"

#include "common/ScratchDir.h"
#include "raster/PlainBmpReader.h"

#include <QColor>
#include <QImage>

#include <array>
#include <fstream>

namespace {

using Entry = std::array<uint8_t, 4>;  // blue, green, red, reserved

struct BmpSpec {
    int32_t width;
    int32_t height;  // negative: rows stored top-down
    int bitsPerPixel;
    std::vector<Entry> palette;
    uint32_t colorsUsed = 0;  // the header field
    uint32_t compression = 0;
};

void PutLe(std::vector<uint8_t>& bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

// A palette index (or, at 24 bits, a colour channel seed) that differs along both axes, so that a
// row or column read in the wrong place shows.
uint8_t Pattern(int32_t x, int32_t y)
{
    return uint8_t(x * 7 + y * 13 + x * y);
}

// The pixel bytes of picture row y; the padding holds junk that must not show anywhere.
std::vector<uint8_t> PictureRow(const BmpSpec& spec, int32_t y)
{
    const int32_t pitch = DibPitch(spec.bitsPerPixel, spec.width);
    std::vector<uint8_t> row(static_cast<size_t>(pitch), 0xA5);
    const uint32_t colours = std::max<uint32_t>(uint32_t(spec.palette.size()), 1);
    for (int32_t x = 0; x < spec.width; ++x) {
        const uint8_t index = uint8_t(Pattern(x, y) % colours);
        switch (spec.bitsPerPixel) {
        case 1:
            if (x % 8 == 0)
                row[x / 8] = 0;
            row[x / 8] |= uint8_t((index & 1) << (7 - x % 8));
            break;
        case 4:
            row[x / 2] = uint8_t(x % 2 ? (row[x / 2] & 0xF0) | index : index << 4);
            break;
        case 8:
            row[x] = index;
            break;
        default:
            row[3 * x] = Pattern(x, y);
            row[3 * x + 1] = uint8_t(x * 31);
            row[3 * x + 2] = uint8_t(255 - y * 3);
        }
    }
    return row;
}

std::vector<uint8_t> MakeBmp(const BmpSpec& spec)
{
    const uint32_t rows = uint32_t(spec.height < 0 ? -spec.height : spec.height);
    const uint32_t pitch = uint32_t(DibPitch(spec.bitsPerPixel, spec.width));
    const uint32_t offset = 14 + 40 + 4 * uint32_t(spec.palette.size());
    std::vector<uint8_t> bytes{'B', 'M'};
    PutLe(bytes, offset + pitch * rows, 4);
    PutLe(bytes, 0, 4);
    PutLe(bytes, offset, 4);
    PutLe(bytes, 40, 4);
    PutLe(bytes, uint32_t(spec.width), 4);
    PutLe(bytes, uint32_t(spec.height), 4);
    PutLe(bytes, 1, 2);
    PutLe(bytes, uint32_t(spec.bitsPerPixel), 2);
    PutLe(bytes, spec.compression, 4);
    PutLe(bytes, pitch * rows, 4);
    PutLe(bytes, 3937, 4);  // 100 dpi across
    PutLe(bytes, 7874, 4);  // 200 dpi down
    PutLe(bytes, spec.colorsUsed, 4);
    PutLe(bytes, 0, 4);
    for (const Entry& entry : spec.palette)
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    for (uint32_t stored = 0; stored < rows; ++stored) {
        const int32_t y = spec.height < 0 ? int32_t(stored) : int32_t(rows - 1 - stored);
        const std::vector<uint8_t> row = PictureRow(spec, y);
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    return bytes;
}

std::string WriteFile(const ScratchDir& dir, const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = dir.File(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Colours that are neither grey nor a ramp, so that a palette read in the wrong place shows.
std::vector<Entry> ColourPalette(int count)
{
    std::vector<Entry> palette;
    for (int i = 0; i < count; ++i)
        palette.push_back(Entry{uint8_t(i * 3), uint8_t(255 - i), uint8_t(i * 7 + 1), 0});
    return palette;
}

// FreeImage's colour of a pixel of one of its own bitmaps, x from the left and y from the top.
QColor FreeImageColour(FIBITMAP* bitmap, int32_t x, int32_t y)
{
    const unsigned height = FreeImage_GetHeight(bitmap);
    if (FreeImage_GetBPP(bitmap) == 24) {
        const BYTE* pixel = FreeImage_GetScanLine(bitmap, int(height - 1 - y)) + 3 * x;
        return QColor(pixel[2], pixel[1], pixel[0]);
    }
    BYTE index = 0;
    FreeImage_GetPixelIndex(bitmap, unsigned(x), height - 1 - unsigned(y), &index);
    const RGBQUAD entry = FreeImage_GetPalette(bitmap)[index];
    return QColor(entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
}

QColor OurColour(const RasterImage& image, int32_t x, int32_t y)
{
    uint8_t red = 0, green = 0, blue = 0;
    image.GetPixelRGB(x, y, red, green, blue);
    return QColor(red, green, blue);
}

} // namespace

TEST(PlainBmpReader, ReadsEveryPixelAsFreeImageAndQtDo)
{
    const std::vector<Entry> whiteFirst{{255, 255, 255, 0}, {0, 0, 0, 0}};
    const std::vector<Entry> blackFirst{{0, 0, 0, 0}, {255, 255, 255, 0}};
    const std::vector<BmpSpec> cases{
        {13, 5, 1, whiteFirst},        {13, -5, 1, blackFirst}, {33, 3, 1, blackFirst, 2},
        {7, 6, 8, ColourPalette(256)}, {7, -6, 8, ColourPalette(256)},
        {5, 4, 8, ColourPalette(37), 37},  // fewer entries than the depth allows
        {11, 4, 24, {}},               {11, -4, 24, {}}, {1, 1, 24, {}},
    };
    ScratchDir dir;
    for (size_t i = 0; i < cases.size(); ++i) {
        const BmpSpec& spec = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        const std::string path = WriteFile(dir, "case" + std::to_string(i) + ".bmp", MakeBmp(spec));
        RasterImage direct;
        ASSERT_TRUE(PlainBmpReader::Read(path, direct));
        RasterImage loaded;
        ASSERT_TRUE(loaded.LoadFile(path));
        FIBITMAP* freeImage = FreeImage_Load(FIF_BMP, path.c_str());
        ASSERT_NE(freeImage, nullptr);
        const QImage qt(QString::fromStdString(path));
        ASSERT_FALSE(qt.isNull());

        EXPECT_EQ(direct.BitsPerPixel(), spec.bitsPerPixel);
        ASSERT_EQ(direct.Width(), spec.width);
        ASSERT_EQ(direct.Height(), std::abs(spec.height));
        EXPECT_EQ(direct.Info()->biXPelsPerMeter, 3937);
        EXPECT_EQ(direct.Info()->biYPelsPerMeter, 7874);
        EXPECT_EQ(FreeImage_GetDotsPerMeterY(freeImage), 7874u);
        EXPECT_EQ(direct.GetColorsUsed(), FreeImage_GetColorsUsed(freeImage));
        int mismatches = 0;
        for (int32_t y = 0; y < direct.Height(); ++y) {
            for (int32_t x = 0; x < direct.Width(); ++x) {
                const QColor ours = OurColour(direct, x, y);
                mismatches += ours != FreeImageColour(freeImage, x, y) || ours != QColor(qt.pixel(x, y)) ||
                              ours != OurColour(loaded, x, y);
            }
        }
        EXPECT_EQ(mismatches, 0);
        if (spec.bitsPerPixel == 8) {  // the whole palette, entries the file left out included
            EXPECT_EQ(std::memcmp(direct.Palette(), FreeImage_GetPalette(freeImage), 256 * sizeof(RGBQUAD)), 0);
        }
        FreeImage_Unload(freeImage);
    }
}

// Pictures of many megabytes are read in pieces on several threads: every row must land in its
// place, the pieces' edges included.
TEST(PlainBmpReader, ReadsLargePicturesRowForRowAsFreeImageDoes)
{
    const std::vector<BmpSpec> cases{{3001, 1999, 24, {}}, {6007, -2011, 8, ColourPalette(256)}};
    ScratchDir dir;
    for (size_t i = 0; i < cases.size(); ++i) {
        const BmpSpec& spec = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        const std::string path = WriteFile(dir, "large" + std::to_string(i) + ".bmp", MakeBmp(spec));
        RasterImage direct;
        ASSERT_TRUE(PlainBmpReader::Read(path, direct));
        FIBITMAP* freeImage = FreeImage_Load(FIF_BMP, path.c_str());
        ASSERT_NE(freeImage, nullptr);
        ASSERT_EQ(direct.Height(), std::abs(spec.height));
        const size_t rowBytes = size_t(spec.width) * size_t(spec.bitsPerPixel / 8);
        int32_t differentRows = 0;
        for (int32_t y = 0; y < direct.Height(); ++y) {
            const BYTE* theirs = FreeImage_GetScanLine(freeImage, int(FreeImage_GetHeight(freeImage)) - 1 - y);
            differentRows += std::memcmp(direct.Row(y), theirs, rowBytes) != 0;
        }
        EXPECT_EQ(differentRows, 0);
        FreeImage_Unload(freeImage);
    }
}

TEST(PlainBmpReader, LeavesOtherFilesToTheGeneralLoader)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool loads;  // by the general loader
    };
    std::vector<uint8_t> truncated = MakeBmp({9, 9, 8, ColourPalette(256)});
    truncated.resize(truncated.size() - 5);
    std::vector<uint8_t> compressed = MakeBmp({4, 1, 8, ColourPalette(256), 0, 1});  // RLE8
    compressed.resize(compressed.size() - 4);
    const std::vector<uint8_t> rle{2, 9, 0, 1};  // a run of two 9s, end of picture
    compressed.insert(compressed.end(), rle.begin(), rle.end());
    const std::vector<Case> cases{
        {"four-bit.bmp", MakeBmp({9, 3, 4, ColourPalette(16)}), true},
        {"palette-before-true-colour.bmp", MakeBmp({3, 3, 24, ColourPalette(2), 2}), true},
        {"run-length.bmp", compressed, true},
        {"truncated.bmp", truncated, false},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteFile(dir, c.name, c.bytes);
        RasterImage image;
        EXPECT_FALSE(PlainBmpReader::Read(path, image));
        EXPECT_TRUE(image.IsEmpty());
        EXPECT_EQ(image.LoadFile(path), c.loads) << RasterImage::LastLoadError();
        if (!c.loads) {
            EXPECT_NE(RasterImage::LastLoadError().find("truncated"), std::string::npos);
        }
    }
}
