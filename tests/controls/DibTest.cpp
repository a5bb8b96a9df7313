/*
 * Tests the DIB functions, which work on a byte block that starts with a 40-byte info header
 * followed by any bit-field masks or colour table and then the bottom-up, 4-byte-padded pixel
 * rows. They cover allocation, header queries, reading and writing .bmp files through a QBuffer,
 * conversion to and from a Qt image section, resampling and palette remapping. Further tests cover
 * the CDib class built on these blocks and the octree quantizer that builds palettes from them. A
 * seeded mutation loop damages real files to check that the reader either refuses them or returns
 * a block that passes DibCheck and converts.
 */
#include "controls/CDib.h"
#include "controls/DibFunctions.h"
#include "controls/OctreeQuantizer.h"

#include <QBuffer>
#include <QByteArray>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <set>

namespace {

uint32_t Field32(const DibBlock& dib, size_t at)
{
    // Reads a little-endian 32-bit field of the block, as DIB headers store them.
    return uint32_t(dib[at]) | (uint32_t(dib[at + 1]) << 8) | (uint32_t(dib[at + 2]) << 16) | (uint32_t(dib[at + 3]) << 24);
}

void SetField32(QByteArray& bytes, int at, uint32_t value)
{
    // Writes a 32-bit field into file bytes, low byte first.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

void SetField16(QByteArray& bytes, int at, uint16_t value)
{
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char(value >> 8);
}

// A 3 x 2 24-bit picture with a different colour in every pixel, as the bytes of a .bmp file.
DibBlock SmallPicture()
{
    DibBlock dib = DibAllocate(3, 2, 24);
    uint8_t* pixels = DibPixels(dib.data());
    // Three 3-byte pixels are 9 bytes, padded to a 12-byte row. Each byte differs, for example the
    // bottom row's second pixel holds 4, 5, 6 in blue, green, red order.
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 3; ++c)
                pixels[row * 12 + x * 3 + c] = uint8_t(10 * row + 3 * x + c + 1);
    return dib;
}

QByteArray FileBytes(const DibBlock& dib)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(DibWriteHandle(dib, buffer));
    return bytes;
}

DibBlock ReadBytes(const QByteArray& bytes, std::string* why = nullptr)
{
    // A QBuffer needs a non-const array to read from, so the const input is copied.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return DibReadHandle(buffer, why);
}

}  // namespace

TEST(DibFunctions, AllocateRoundsTheBitCountAndSizesTheBlock)
{
    struct Case {
        int width, height, bits;
        uint16_t roundedBits;
        size_t bytes;
    };
    // 24 bits: rows of 9 bytes padded to 12, times 2, gives 24. 16 bits is rounded up to 24. A
    // request for 2 bits becomes 4, with a 16-entry, 64-byte colour table. 17 one-byte pixels pad
    // to a 20-byte row.
    const Case cases[] = {
        {3, 2, 24, 24, 40 + 24},
        {3, 2, 16, 24, 40 + 24},
        {3, 2, 32, 32, 40 + 12 + 24},  // the three bit-field masks before the rows
        {1, 1, 2, 4, 40 + 64 + 4},
        {1, 1, 1, 1, 40 + 8 + 4},
        {17, 3, 8, 8, 40 + 1024 + 20 * 3},
    };
    for (const Case& c : cases) {
        const DibBlock dib = DibAllocate(c.width, c.height, uint16_t(c.bits));
        EXPECT_EQ(dib.size(), c.bytes) << c.width << "x" << c.height << "x" << c.bits;
        EXPECT_EQ(DibBitCount(dib), c.roundedBits);
        EXPECT_EQ(DibGetWidth(dib), c.width);
        EXPECT_EQ(DibGetHeight(dib), c.height);
    }
    const DibBlock wide = DibAllocate(3, 2, 32);
    EXPECT_EQ(DibCompression(wide.data()), kDibBitFields);
    // The masks at offset 40 are red, green, blue in that order.
    EXPECT_EQ(Field32(wide, 40), 0xFF0000u);
    EXPECT_EQ(Field32(wide, 44), 0x00FF00u);
    EXPECT_EQ(Field32(wide, 48), 0x0000FFu);
    EXPECT_TRUE(DibAllocate(0, 5, 24).empty());
    // 100000 x 100000 pixels at 4 bytes each would need tens of gigabytes, so an empty block comes
    // back.
    EXPECT_TRUE(DibAllocate(100000, 100000, 32).empty());  // beyond the size limit
}

TEST(DibFunctions, HeaderRules)
{
    DibBlock dib = DibAllocate(4, 4, 8);
    // An 8-bit block counts 256 colours until a used-colours value overrides it.
    EXPECT_EQ(DibColorCount(dib), 256);
    DibSetColorsUsed(dib.data(), 17);
    EXPECT_EQ(DibColorCount(dib.data()), 17);
    EXPECT_EQ(DibColorCount(DibAllocate(4, 4, 24)), 0);

    // A 12-byte core header holds 16-bit width and height (4 x 4), one plane and 8 bits. Its table
    // has 3-byte entries, so 256 colours take 768 bytes.
    uint8_t core[12 + 768] = {12, 0, 0, 0, 4, 0, 4, 0, 1, 0, 8, 0};
    EXPECT_EQ(DibColorCount(core), 256);
    EXPECT_EQ(DibColorTableBytes(core), 768);
    EXPECT_EQ(DibGetWidth(core), 4);

    DibBlock fresh = DibAllocate(3, 2, 24);
    // The image-size field starts at 0. Only after DibTotalBytes computes the size is it filled
    // in, so the order of these checks matters.
    EXPECT_EQ(DibImageSize(fresh.data()), 0u);
    EXPECT_EQ(DibTotalBytes(fresh), 64u);
    EXPECT_EQ(DibImageSize(fresh.data()), 24u);  // written into the header
}

TEST(DibFunctions, WritesA78ByteFileAndReadsItBack)
{
    const DibBlock dib = SmallPicture();
    const QByteArray bytes = FileBytes(dib);
    // 14-byte file header + 40-byte info header + 24 pixel bytes = 78, and the pixels start at 14
    // + 40 = 54. Offset 2 holds the low byte of the file size.
    ASSERT_EQ(bytes.size(), 78);
    EXPECT_EQ(bytes.left(2), QByteArray("BM"));
    EXPECT_EQ(uint8_t(bytes[2]), 78);
    EXPECT_EQ(uint8_t(bytes[10]), 54);  // pixel offset

    std::string why;
    const DibBlock back = ReadBytes(bytes, &why);
    ASSERT_FALSE(back.empty()) << why;
    EXPECT_EQ(back.size(), 64u);
    EXPECT_EQ(0, std::memcmp(DibPixels(back.data()), DibPixels(dib.data()), 24));
}

TEST(DibFunctions, ReadRefusesBadFiles)
{
    const QByteArray good = FileBytes(SmallPicture());
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
        const char* message;
    };
    // Damage lands at file offsets: 2 file size, 10 pixel offset, 14 header size, 18 width, 22
    // height, 26 planes, 28 bits, 30 compression and 46 used colours. Each case must be refused
    // with a reason that contains the given text.
    const Case cases[] = {
        {"not BM", [](QByteArray& b) { b[0] = 'X'; }, "BM"},
        {"12-byte header", [](QByteArray& b) { SetField32(b, 14, 12); }, "12 bytes"},
        {"124-byte header", [](QByteArray& b) { SetField32(b, 14, 124); }, "124 bytes"},
        {"short file", [](QByteArray& b) { b.chop(5); }, "short"},
        {"only a file header", [](QByteArray& b) { b.truncate(14); }, "header"},
        {"empty", [](QByteArray& b) { b.clear(); }, "short"},
        {"huge width", [](QByteArray& b) { SetField32(b, 18, 0x7FFFFFFF); }, "bytes"},
        {"negative height", [](QByteArray& b) { SetField32(b, 22, 0xFFFFFFFE); }, "size"},
        {"two planes", [](QByteArray& b) { SetField16(b, 26, 2); }, "planes"},
        {"7 bits", [](QByteArray& b) { SetField16(b, 28, 7); }, "bits per pixel"},
        {"RLE", [](QByteArray& b) { SetField32(b, 30, 1); }, "compression"},
        {"file size field too small", [](QByteArray& b) { SetField32(b, 2, 60); }, "file size"},
        {"pixel offset inside the header", [](QByteArray& b) { SetField32(b, 10, 20); }, "pixel offset"},
        {"pixel offset past the end", [](QByteArray& b) { SetField32(b, 10, 70); }, "pixel offset"},
        {"8 bits with 300 colours", [](QByteArray& b) { SetField16(b, 28, 8); SetField32(b, 46, 300); }, "colour count"},
    };
    for (const Case& c : cases) {
        QByteArray bytes = good;
        c.damage(bytes);
        std::string why;
        EXPECT_TRUE(ReadBytes(bytes, &why).empty()) << c.what;
        EXPECT_NE(why.find(c.message), std::string::npos) << c.what << ": " << why;
    }

    // A failed read leaves the CDib's previous picture in place and records a reason.
    CDib image;
    ASSERT_TRUE(image.CreateBlank(5, 5, 24));
    QByteArray bad = good;
    bad[0] = 'X';
    QBuffer buffer(&bad);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_FALSE(image.Read(buffer));
    EXPECT_EQ(image.GetWidth(), 5);  // unchanged
    EXPECT_FALSE(image.LastError().empty());
}

TEST(DibFunctions, ReadHonoursAGapBeforeThePixels)
{
    QByteArray bytes = FileBytes(SmallPicture());
    // Six filler bytes are inserted before the pixels, and the file size (now 84) and pixel offset
    // (60) are updated to match, so the reader must skip the gap.
    bytes.insert(54, QByteArray(6, '\x7F'));
    SetField32(bytes, 2, uint32_t(bytes.size()));
    SetField32(bytes, 10, 60);
    const DibBlock back = ReadBytes(bytes);
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(0, std::memcmp(DibPixels(back.data()), DibPixels(SmallPicture().data()), 24));
}

// Mutated files never crash the reader, and whatever it accepts is a whole DIB that the section and
// the writer can use.
TEST(DibFunctions, MutatedFilesAreRefusedOrWhole)
{
    // The table and pixels get a varied pattern, so mutations hit meaningful bytes.
    DibBlock indexed = DibAllocate(5, 3, 8);
    for (size_t i = 0; i < indexed.size() - 40; ++i)
        indexed[40 + i] = uint8_t(i * 7);
    const QByteArray seeds[] = {FileBytes(SmallPicture()), FileBytes(indexed), FileBytes(DibAllocate(9, 2, 1)),
                                FileBytes(DibAllocate(4, 4, 32))};
    // The fixed seed makes every run damage the files the same way.
    std::mt19937 random(35);
    int accepted = 0;
    for (int round = 0; round < 4000; ++round) {
        QByteArray bytes = seeds[round % 4];
        const int mutations = 1 + int(random() % 4);
        for (int m = 0; m < mutations; ++m) {
            // The four kinds of damage are a random byte, one flipped bit, truncation at the
            // chosen position, and a byte set to 0xFF.
            const int at = int(random() % uint32_t(bytes.size()));
            switch (random() % 4) {
            case 0: bytes[at] = char(random()); break;
            case 1: bytes[at] = char(bytes[at] ^ (1 << (random() % 8))); break;
            case 2: bytes.truncate(at); break;
            default: bytes[at] = char(0xFF); break;
            }
            // The position is drawn modulo the size, so mutation stops once truncation has emptied
            // the array.
            if (bytes.isEmpty())
                break;
        }
        const DibBlock dib = ReadBytes(bytes);
        if (dib.empty())
            continue;
        ++accepted;
        ASSERT_TRUE(DibCheck(dib));
        const DibSection section = DibMakeSection(dib);
        ASSERT_FALSE(section.IsNull());
        EXPECT_EQ(section.image.width(), DibGetWidth(dib));
        EXPECT_FALSE(FileBytes(dib).isEmpty());
    }
    // At least one mutated file must be accepted, otherwise the checks on accepted blocks would
    // never run.
    EXPECT_GT(accepted, 0);
}

TEST(DibFunctions, SectionsKeepThePixelsOfEveryBitCount)
{
    for (uint16_t bits : {1, 4, 8, 24, 32}) {
        DibBlock dib = DibAllocate(7, 3, bits);
        uint8_t* pixels = DibPixels(dib.data());
        const size_t imageBytes = size_t(DibRowBytes(dib)) * 3;
        for (size_t i = 0; i < imageBytes; ++i)
            pixels[i] = uint8_t(i * 37 + 11);
        if (bits == 32) {
            // The fourth byte of each 32-bit pixel is zeroed before the round trip, so the
            // comparison covers only what survives it.
            for (size_t i = 3; i < imageBytes; i += 4)
                pixels[i] = 0;  // the fourth byte is not kept
        }
        if (bits <= 8) {
            // Each table entry is distinct, with a zero reserved byte, so that every index maps
            // back to the same index through its colour.
            uint8_t* table = dib.data() + 40;
            for (int i = 0; i < (1 << bits) * 4; ++i)
                table[i] = (i % 4 == 3) ? 0 : uint8_t(i * 5 + 1);  // all colours different
        }
        const DibBlock back = DibFromSection(DibMakeSection(dib));
        ASSERT_EQ(back.size(), dib.size()) << bits;
        EXPECT_EQ(DibMakeSection(back).image, DibMakeSection(dib).image) << bits;
        // Padding bytes at the end of the rows are not part of the picture.
        const uint32_t rowBytes = DibRowBytes(dib);
        // Used bytes per 7-pixel row: 1 byte at 1 bit, 4 at 4 bits, 7 at 8 bits, 21 at 24 and 28
        // at 32.
        const size_t used = (size_t(7) * bits + 7) / 8;
        for (int r = 0; r < 3; ++r) {
            for (size_t i = 0; i < used; ++i) {
                // At 1 bit, 7 of the last byte's 8 bits are pixels; at 4 bits, only its high half
                // is. That byte is skipped.
                if (bits < 8 && i == used - 1)
                    continue;  // the last byte of a packed row holds padding bits
                EXPECT_EQ(DibPixels(back.data())[r * rowBytes + i], pixels[r * rowBytes + i]) << bits << " " << r;
            }
        }
    }
}

TEST(DibFunctions, FromBitmapResampleAndRemap)
{
    QImage deep(4, 4, QImage::Format_ARGB32);
    deep.fill(qRgb(1, 2, 3));
    const DibBlock fromDeep = DibFromBitmap(deep);
    // The ARGB32 source comes back as 24 bits per pixel.
    EXPECT_EQ(DibBitCount(fromDeep), 24);

    const DibBlock source = SmallPicture();
    const DibBlock same = DibResample(source, 3, 2);
    ASSERT_EQ(same.size(), source.size());
    EXPECT_EQ(0, std::memcmp(DibPixels(same.data()), DibPixels(source.data()), 24));
    const DibBlock doubled = DibResample(source, 6, 4);
    ASSERT_EQ(DibGetWidth(doubled), 6);
    const DibSection big = DibMakeSection(doubled);
    const DibSection small = DibMakeSection(source);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(big.image.pixel(x, y), small.image.pixel(x / 2, y / 2));  // picked, not blended

    DibBlock grey = DibAllocate(2, 1, 8);
    // Table entry i is the grey i, so pixel 10 is nearly black and pixel 250 nearly white, and
    // they remap to indices 0 and 1 of the two-colour palette.
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            grey[40 + i * 4 + c] = uint8_t(i);
    DibPixels(grey.data())[0] = 10;
    DibPixels(grey.data())[1] = 250;
    EXPECT_TRUE(DibRemapToPalette(grey, DibPalette{qRgb(0, 0, 0), qRgb(255, 255, 255)}));
    EXPECT_EQ(DibPixels(grey.data())[0], 0);
    EXPECT_EQ(DibPixels(grey.data())[1], 1);
    // An empty palette gives nothing to map to, and the call fails.
    EXPECT_FALSE(DibRemapToPalette(grey, DibPalette{}));
}

TEST(CDibTest, DrawingARedRectangleReadsBackRed)
{
    for (int bits : {24, 32, 8}) {
        CDib image;
        ASSERT_TRUE(image.CreateBlank(20, 10, bits));
        if (bits == 8) {
            // An 8-bit blank gets a table with red at index 2, so drawing red has an index to land
            // on.
            const COLORREF table[] = {0x000000, 0xFFFFFF, MakeColorRef(255, 0, 0)};
            ASSERT_TRUE(image.SetColorTable(table, 3));
        }
        QPainter* dc = image.BeginDraw();
        ASSERT_NE(dc, nullptr);
        dc->fillRect(QRect(2, 3, 5, 4), QColor(255, 0, 0));
        ASSERT_TRUE(image.EndDraw());
        EXPECT_EQ(image.GetPixel(4, 5), MakeColorRef(255, 0, 0)) << bits;
        // Pixel (0,0) lies outside the filled rectangle and keeps the blank's black.
        EXPECT_EQ(image.GetPixel(0, 0), 0u) << bits;
        EXPECT_EQ(image.GetBitmap().pixelColor(4, 5), QColor(255, 0, 0)) << bits;
        EXPECT_EQ(image.GetBitCount(), bits);
    }
}

TEST(CDibTest, FilesResizeCloneAndColourTables)
{
    CDib image;
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_EQ(image.GetWidth(), 0);
    // Saving fails when the directory does not exist.
    EXPECT_FALSE(image.SaveFile(QStringLiteral("/nonexistent/x.bmp")));
    ASSERT_TRUE(image.Attach(SmallPicture()));
    EXPECT_EQ(image.GetRowBytes(), 12);
    EXPECT_EQ(image.GetPixelOffset(0, 0), 12);  // the top row is stored last
    // (1, 1) is in the bottom row, stored first, and its bytes 4, 5, 6 are blue, green, red, which
    // reads as red 6, green 5, blue 4.
    EXPECT_EQ(image.GetPixel(1, 1), MakeColorRef(6, 5, 4));

    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.Write(out));
    EXPECT_EQ(bytes.size(), 78);
    CDib back;
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(back.GetPixel(2, 0), image.GetPixel(2, 0));

    ASSERT_TRUE(image.Resize(6, 4));
    EXPECT_EQ(image.GetWidth(), 6);
    // After doubling, (3, 2) takes its colour from source pixel (1, 1).
    EXPECT_EQ(image.GetPixel(3, 2), back.GetPixel(1, 1));
    // Resizing to the current size also succeeds.
    EXPECT_TRUE(image.Resize(6, 4));

    std::unique_ptr<CDib> copy = image.Clone();
    ASSERT_TRUE(copy);
    // A clone and a CopyFrom copy must both report a handle equal to the source's.
    EXPECT_EQ(copy->GetHandle(), image.GetHandle());
    CDib other;
    other.CopyFrom(image);
    EXPECT_EQ(other.GetHandle(), image.GetHandle());

    CDib mono;
    ASSERT_TRUE(mono.CreateBlank(8, 1, 1));
    const COLORREF pair[] = {MakeColorRef(255, 0, 0), MakeColorRef(0, 0, 255), 0x123456};
    // A 1-bit picture has room for only two table entries, so the third colour is dropped.
    ASSERT_TRUE(mono.SetColorTable(pair, 3));  // only two entries fit
    EXPECT_EQ(mono.GetColorCount(), 2);
    EXPECT_EQ(mono.GetPalette()[1], qRgb(0, 0, 255));
    EXPECT_EQ(mono.GetPixel(0, 0), 0u);  // 1-bit pixels are black or white, whatever the table
    EXPECT_TRUE(image.SetColorTable(pair, 3));  // 24 bits: nothing to change
    const DibBlock detached = image.Detach();
    // 6 x 4 pixels at 24 bits: rows of 18 bytes padded to 20, times 4, gives 80, plus the 40-byte
    // header.
    EXPECT_EQ(detached.size(), 40u + 20u * 4u);
    EXPECT_TRUE(image.IsEmpty());
}

TEST(Octree, FewColoursGiveOneEntryEach)
{
    DibBlock dib = DibAllocate(4, 1, 24);
    // Bytes are blue, green, red, so {0, 0, 255} is red. The duplicate red merges into one entry.
    const uint8_t colours[4][3] = {{0, 0, 255}, {0, 255, 0}, {0, 0, 255}, {255, 0, 0}};  // red, green, red, blue
    for (int x = 0; x < 4; ++x)
        std::memcpy(DibPixels(dib.data()) + 3 * x, colours[x], 3);
    const DibPalette palette = QuantizeDibHandle(dib, 16, 8);
    ASSERT_EQ(palette.size(), 3u);
    // Child order: blue (index 1), green (2), red (4).
    EXPECT_EQ(palette[0], qRgb(0, 0, 255));
    EXPECT_EQ(palette[1], qRgb(0, 255, 0));
    EXPECT_EQ(palette[2], qRgb(255, 0, 0));

    // Colours sharing their top colour bits fall into one leaf and are averaged.
    DibBlock close = DibAllocate(2, 1, 24);
    // Offsets 2 and 5 are the red bytes of the two pixels. At depth 1 both reds have the same top
    // bit, so they share a leaf, and the average 200.5 is truncated to 200.
    DibPixels(close.data())[2] = 200;
    DibPixels(close.data())[5] = 201;
    ASSERT_EQ(QuantizeDibHandle(close, 16, 1).size(), 1u);
    EXPECT_EQ(QuantizeDibHandle(close, 16, 1)[0], qRgb(200, 0, 0));
}

TEST(Octree, LimitsAndEdges)
{
    DibBlock many = DibAllocate(300, 1, 24);
    for (int x = 0; x < 300; ++x) {
        uint8_t* p = DibPixels(many.data()) + 3 * x;
        p[0] = uint8_t(x);
        p[1] = uint8_t(x * 7);
        p[2] = uint8_t(x / 2 * 3);
    }
    // 300 pixels with many distinct colours must be reduced to at most the 256 asked for.
    const DibPalette reduced = QuantizeDibHandle(many, 256, 8);
    EXPECT_FALSE(reduced.empty());
    EXPECT_LE(reduced.size(), 256u);

    DibBlock two = DibAllocate(3, 1, 24);
    const uint8_t pixels[9] = {0, 0, 10, 0, 0, 20, 0, 0, 31};  // reds 10, 20, 31
    std::memcpy(DibPixels(two.data()), pixels, 9);
    // With only one colour allowed, the three reds merge: (10 + 20 + 31) / 3 = 20.33, which gives
    // 20.
    const DibPalette single = QuantizeDibHandle(two, 1, 8);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0], qRgb(20, 0, 0));  // (10 + 20 + 31) / 3, truncated

    // A depth above 8 or a limit of 0 gives an empty palette.
    EXPECT_TRUE(QuantizeDibHandle(two, 16, 9).empty());
    EXPECT_TRUE(QuantizeDibHandle(two, 0, 8).empty());

    // Depth 1: the leaf with red bit 0 comes first.
    DibBlock halves = DibAllocate(2, 1, 24);
    DibPixels(halves.data())[2] = 255;  // red first in the picture
    DibPixels(halves.data())[3] = 255;  // then blue
    // Leaves come out in child order, not in the order of first appearance, so the blue pixel (red
    // bit 0) comes before the red one.
    const DibPalette ordered = QuantizeDibHandle(halves, 8, 1);
    ASSERT_EQ(ordered.size(), 2u);
    EXPECT_EQ(qRed(ordered[0]), 0);
    EXPECT_EQ(qRed(ordered[1]), 255);

    // Indexed and 16-bit pictures are read through their colours.
    DibBlock indexed = DibAllocate(2, 1, 8);
    // Table entry 5 sits at 40 + 4 * 5, and its second byte is green.
    indexed[40 + 4 * 5 + 1] = 255;  // entry 5 green
    DibPixels(indexed.data())[0] = 5;
    DibPixels(indexed.data())[1] = 5;
    // Both pixels index entry 5, so the palette holds only green.
    EXPECT_EQ(QuantizeDibHandle(indexed, 4, 8), DibPalette{qRgb(0, 255, 0)});
}

TEST(CDibTest, PixelsOf16And32BitBitmapsReadWithinTheirBytes)
{
    // Two-pixel rows with no padding, so that the last pixel ends the block: a read of three bytes at
    // a 16-bit pixel went past it (and took a 16-bit pixel for three 8-bit channels). Each pixel reads
    // as the section (Qt's decoding of the same bytes) shows it, masks and all.
    struct Case {
        const char* what;
        uint16_t bits;
        uint32_t compression;
        std::vector<uint32_t> masks;
        std::vector<uint32_t> pixels;  // bottom row first
    };
    // Row 0 is the bottom row, so each case's first pixel sits at (0, 1), and each case encodes
    // pure red there through its own masks. In the last case the masks are reversed, so the low
    // byte is red.
    const Case cases[] = {
        {"16 bits 5-5-5", 16, kDibRgb, {}, {0x7C00, 0x03E0, 0x001F, 0x4210}},
        {"16 bits 5-6-5", 16, kDibBitFields, {0xF800, 0x07E0, 0x001F}, {0xF800, 0x07E0, 0x001F, 0xFFFF}},
        {"32 bits 8-8-8", 32, kDibRgb, {}, {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00123456}},
        {"32 bits blue-green-red masks", 32, kDibBitFields, {0x000000FF, 0x0000FF00, 0x00FF0000},
         {0x000000FF, 0x0000FF00, 0x00FF0000, 0x00123456}},
    };
    for (const Case& c : cases) {
        const size_t bytesPerPixel = c.bits / 8;
        // No padding is needed, since two pixels make 4 or 8 bytes per row.
        DibBlock dib(40 + 4 * c.masks.size() + c.pixels.size() * bytesPerPixel, 0);
        const auto put = [&](size_t at, uint32_t value, size_t bytes) {
            for (size_t i = 0; i < bytes; ++i)
                dib[at + i] = uint8_t(value >> (8 * i));
        };
        // The header fields are written at offset 0 (header size), 4 (width), 8 (height), 12
        // (planes), 14 (bits) and 16 (compression). The masks follow at 40, then the pixels.
        put(0, 40, 4);
        put(4, 2, 4);  // width
        put(8, 2, 4);  // height
        put(12, 1, 2);
        put(14, c.bits, 2);
        put(16, c.compression, 4);
        for (size_t i = 0; i < c.masks.size(); ++i)
            put(40 + 4 * i, c.masks[i], 4);
        const size_t pixels = 40 + 4 * c.masks.size();
        for (size_t i = 0; i < c.pixels.size(); ++i)
            put(pixels + i * bytesPerPixel, c.pixels[i], bytesPerPixel);
        CDib image;
        ASSERT_TRUE(image.Attach(dib)) << c.what;
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                // Within one step: Qt widens 5-bit channels by repeating their top bits.
                const QColor shown = image.GetBitmap().pixelColor(x, y);
                const COLORREF read = image.GetPixel(x, y);
                EXPECT_NEAR(RedOf(read), shown.red(), 1) << c.what << " " << x << "," << y;
                EXPECT_NEAR(GreenOf(read), shown.green(), 1) << c.what << " " << x << "," << y;
                EXPECT_NEAR(BlueOf(read), shown.blue(), 1) << c.what << " " << x << "," << y;
            }
        }
        EXPECT_EQ(image.GetPixel(0, 1), MakeColorRef(255, 0, 0)) << c.what;  // the bottom-left pixel
    }
}
