/*
 * Checks how background images load. Scan files (.ksi) are written with KsiFile or built byte by
 * byte, then loaded through GxImage or GxImageDef, and the assembled raster is read back pixel by
 * pixel through PixelOf. Each scan picture stores its own column, row and index in its blue, green
 * and red bytes, so any image pixel tells which picture, and which spot in it, it came from.
 * HandMadeScan can damage any header field or picture record, and the hostile cases check that a
 * refused load leaves the earlier raster, size and drawing unit as they were. Later tests cover
 * plain raster files, saving through project records, placement, grips, properties and the
 * drawing's background slot.
 */
#include "ByteBuilder.h"
#include "CurrentDrawing.h"
#include "TestEntities.h"

#include "common/RecordingSink.h"
#include "common/ScratchDir.h"
#include "drawing/GxImage.h"
#include "drawing/GxImageDef.h"
#include "drawing/ImageView24.h"
#include "drawing/KsiFile.h"
#include "drawing/PointArray.h"
#include "drawing/PropertyList.h"

#include <QImage>

#include <gtest/gtest.h>
#include <zlib.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Picture n of a scan: the pixel at column x, row y counted from the bottom is blue x, green y, red n.
std::vector<uint8_t> ScanPicture(int32_t width, int32_t height, int32_t n)
{
    // Rows are laid out at KsiFile's stride with the bottom row first, so row y starts y strides
    // in; any bytes past 3 x width in a row stay zero. Values wrap at 256, which the widths and
    // heights used here never reach.
    const uint64_t stride = KsiFile::RowBytes(width);
    std::vector<uint8_t> p(stride * uint64_t(height), 0);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* px = p.data() + stride * uint64_t(y) + 3 * uint64_t(x);
            px[0] = uint8_t(x);
            px[1] = uint8_t(y);
            px[2] = uint8_t(n);
        }
    }
    return p;
}

// The blue, green, red of an image pixel (row from the top).
struct Bgr {
    int b, g, r;
    friend bool operator==(const Bgr&, const Bgr&) = default;
};
std::ostream& operator<<(std::ostream& out, const Bgr& c)
{
    return out << "(b " << c.b << ", g " << c.g << ", r " << c.r << ")";
}
Bgr PixelOf(const RasterImage& image, int32_t x, int32_t yFromTop)
{
    uint8_t bgr[3] = {};
    image.GetPixelBGR(x, yFromTop, bgr);
    return Bgr{bgr[0], bgr[1], bgr[2]};
}

// With these defaults a cell is step / scale = 0.1 / 0.01 = 10 pixels, which matches the 10 x 10
// pictures, so the whole image is 3 x 10 by 2 x 10 = 30 x 20 pixels.
struct Scan {
    int32_t countX = 3, countY = 2;
    int32_t pictureWidth = 10, pictureHeight = 10;
    double stepX = 0.1, stepY = 0.1, scale = 0.01;
    bool inch = true;
    AffineMatrix matrix;
};

// Writes the header with fixed camera values, then all countX x countY pictures in order n = 0, 1,
// .... An ASSERT failure returns from this helper only, so callers check the file by loading it.
void WriteScan(const std::string& path, const Scan& s)
{
    KsiFile file;
    file.SetHeader(s.countX, s.countY, s.stepX, s.stepY, s.scale, s.pictureWidth, s.pictureHeight, 90.0, 640, 480,
                   0.005, 3.2, 0.0, s.inch, s.matrix);
    ASSERT_TRUE(file.WriteHeader(path)) << file.GetLastError();
    for (int32_t n = 0; n < s.countX * s.countY; ++n) {
        const std::vector<uint8_t> picture = ScanPicture(s.pictureWidth, s.pictureHeight, n);
        ASSERT_TRUE(file.WritePicture(picture.data(), uint32_t(picture.size()))) << file.GetLastError();
    }
}

// Compresses with zlib into a buffer of compressBound size, then shrinks the buffer to the length
// compress reports.
std::vector<uint8_t> Compressed(const std::vector<uint8_t>& raw)
{
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress(out.data(), &size, raw.data(), uLong(raw.size())), Z_OK);
    out.resize(size);
    return out;
}

// A whole .ksi by hand, so that any field can be damaged.
struct HandMadeScan {
    bool versionOne = true;
    int32_t countX = 2, countY = 1, width = 4, height = 4;
    double stepX = 0.04, stepY = 0.04, scale = 0.01;
    uint8_t inch = 1;
    double fov = 90;
    double matrix[6] = {1, 0, 0, 0, 1, 0};
    // What each record says and holds; by default the pictures as they should be.
    std::function<void(int32_t n, std::vector<uint8_t>& raw, uint32_t& rawLength, std::vector<uint8_t>& packed)>
        damage;
    size_t cutTo = 0;  // the file ends after this many bytes, when given
    int32_t pictureLimit = 16;

    // Version-one files begin with the marker 20001 and carry six camera values after the inch
    // byte; version zero has neither. A version-one header is 4 + 16 + 24 + 1 + 8 + 8 + 24 + 48 =
    // 133 bytes. Each record that follows is the raw length, the packed length, then the packed
    // bytes.
    Bytes Build() const
    {
        Bytes b;
        if (versionOne)
            b.I32(20001);
        b.I32(countX).I32(countY).I32(width).I32(height).F64(stepX).F64(stepY).F64(scale).U8(inch);
        if (versionOne)
            b.F64(fov).I32(640).I32(480).F64(0.005).F64(3.2).F64(0.0);
        for (double v : matrix)
            b.F64(v);
        // Negative counts make no records, and pictureLimit can stop short of the grid. Sizes
        // below 1 still get a 1-pixel picture, so records are written while the header stays
        // wrong.
        for (int32_t n = 0; n < std::max(countX, 0) * std::max(countY, 0) && n < pictureLimit; ++n) {
            std::vector<uint8_t> raw = ScanPicture(std::max(width, 1), std::max(height, 1), n);
            uint32_t rawLength = uint32_t(raw.size());
            std::vector<uint8_t> packed = Compressed(raw);
            // damage may change the picture, its stated raw length or its packed bytes; the
            // packed-length field is taken from packed after that change.
            if (damage)
                damage(n, raw, rawLength, packed);
            b.U32(rawLength).U32(uint32_t(packed.size())).Append(packed);
        }
        // A cutTo of 0 keeps the whole file.
        if (cutTo)
            b.data.resize(cutTo);
        return b;
    }
};

class BackgroundImageTest : public CurrentDrawingTest {
protected:
    std::string Write(const Scan& scan, const std::string& name = "scan.ksi")
    {
        const std::string path = scratch.File(name);
        WriteScan(path, scan);
        return path;
    }

    ScratchDir scratch;
};

}  // namespace

TEST_F(BackgroundImageTest, ScanIsAssembledCellByCellAtItsTrueSize)
{
    Scan scan;  // 3 x 2 pictures, each cell 10 x 10 pixels, one pixel 0.01 inch
    GxImage image;
    image.insertion = Point2d(5, 5);  // the caller's to reset
    // LoadFile does not move the insertion point; the check further down relies on that.
    ASSERT_TRUE(image.LoadFile(Write(scan), nullptr)) << image.LastError();
    const RasterImage& raster = image.Raster();
    ASSERT_EQ(raster.Width(), 30);
    ASSERT_EQ(raster.Height(), 20);
    EXPECT_EQ(raster.BitsPerPixel(), 24);
    // The first picture fills the lower-left cell: its bottom row is the image's bottom row.
    EXPECT_EQ(PixelOf(raster, 0, 19), (Bgr{0, 0, 0}));
    // Row 10 from the top is row 9 from the bottom of 20 rows, so this is picture 0's pixel (9,
    // 9).
    EXPECT_EQ(PixelOf(raster, 9, 10), (Bgr{9, 9, 0}));
    // Picture 1 right of it, pictures 3..5 in the row above.
    EXPECT_EQ(PixelOf(raster, 10, 19), (Bgr{0, 0, 1}));
    EXPECT_EQ(PixelOf(raster, 29, 19), (Bgr{9, 0, 2}));
    // Row 9 from the top is row 10 from the bottom, where the second row of cells starts with
    // picture 3.
    EXPECT_EQ(PixelOf(raster, 0, 9), (Bgr{0, 0, 3}));
    // In the top row, column 25 lies in cell column 2 of the upper cell row, which is picture 3 +
    // 2 = 5, at x 5 and y 9.
    EXPECT_EQ(PixelOf(raster, 25, 0), (Bgr{5, 9, 5}));

    // Unit, resolution and size: 100 pixels an inch.
    EXPECT_EQ(Database().UnitName(), "Inch");
    EXPECT_EQ(Database().UnitSize(), 25.4);
    // 1 / 0.01 = 100 pixels an inch; divided by 0.0254 m that is 3937.007..., truncated to 3937.
    EXPECT_EQ(raster.GetXPelsPerMeter(), int32_t(1 / 0.01 * 100 / 2.54));
    EXPECT_EQ(image.Def().GetDpi(), 100);
    // 30 pixels x 0.01 inch across and 20 x 0.01 up.
    EXPECT_NEAR(image.width, 0.3, 1e-6);
    EXPECT_NEAR(image.height, 0.2, 1e-6);
    EXPECT_EQ(image.insertion, Point2d(5, 5));
    EXPECT_EQ(image.SourcePath(), scratch.File("scan.ksi"));

    const GxImageDef& def = image.Def();
    EXPECT_TRUE(def.isScan);
    EXPECT_EQ(def.ksiVersion, 1);
    EXPECT_EQ(def.countX, 3);
    EXPECT_EQ(def.countY, 2);
    EXPECT_EQ(def.cameraWidth, 640);
    EXPECT_EQ(def.fovPercent, 90.0);
}

TEST_F(BackgroundImageTest, CellsSampleTheirPicturesThroughTheInverseMatrix)
{
    struct Case {
        const char* name;
        AffineMatrix matrix;
        int32_t pictureWidth, pictureHeight;
        // What the top-left pixel of the lower-left cell and the pixel (7, 9 from its top) show; each
        // takes the picture pixel under its centre.
        Bgr topLeft, inner;
    };
    AffineMatrix shifted;
    shifted.SetTranslation(0.03, 0.0);  // a picture point lies 3 pixels right in its cell
    AffineMatrix turned;
    turned.SetFromAxes(0.1, 0, 0, 1, -1, 0);  // a quarter turn: picture x runs up the cell
    // With the identity, cell pixels (0, 9) and (7, 0) show picture pixels (0, 9) and (7, 0), and
    // the 16 x 12 picture is cut to its lower-left 10 x 10. With the 3-pixel shift, cell x 7
    // samples picture x 4, and cell x 0 would sample x -3, which takes edge column 0.
    const Case cases[] = {
        {"identity, pictures larger than the cell: the lower-left part", AffineMatrix(), 16, 12, Bgr{0, 9, 0},
         Bgr{7, 0, 0}},
        {"cell points left of the picture repeat its edge", shifted, 10, 10, Bgr{0, 9, 0}, Bgr{4, 0, 0}},
        // Cell column 7 covers picture rows 2..3 from the bottom, turned: its centre lies in row 2.
        {"a quarter turn", turned, 10, 10, Bgr{9, 9, 0}, Bgr{0, 2, 0}},
    };
    for (const Case& c : cases) {
        Scan scan;
        scan.matrix = c.matrix;
        scan.pictureWidth = c.pictureWidth;
        scan.pictureHeight = c.pictureHeight;
        GxImageDef def;
        // LoadKsi is called on the definition directly, with no GxImage around it.
        ASSERT_TRUE(def.LoadKsi(Write(scan), nullptr)) << c.name << ": " << def.LastError();
        ASSERT_EQ(def.Raster().Width(), 30) << c.name;
        EXPECT_EQ(PixelOf(def.Raster(), 0, 10), c.topLeft) << c.name;
        EXPECT_EQ(PixelOf(def.Raster(), 7, 19), c.inner) << c.name;
    }
}

TEST_F(BackgroundImageTest, MillimetreScanSetsTheUnitAndResolution)
{
    Scan scan;
    scan.inch = false;
    scan.scale = 0.05;  // mm
    scan.stepX = 0.5;
    scan.stepY = 0.5;
    GxImage image;
    ASSERT_TRUE(image.LoadFile(Write(scan, "millimetres.KSI"), nullptr)) << image.LastError();  // capitals
    EXPECT_EQ(Database().UnitName(), "MM");
    EXPECT_EQ(Database().UnitSize(), 1.0);
    EXPECT_EQ(image.Raster().GetXPelsPerMeter(), 20000);  // 25.4 / 0.05 x 100 / 2.54
    // The unit is MM now, so the size is 30 x 0.05 = 1.5 by 20 x 0.05 = 1.0.
    EXPECT_NEAR(image.width, 30 * 0.05, 1e-9);
    EXPECT_NEAR(image.height, 20 * 0.05, 1e-9);
    EXPECT_FALSE(image.Def().inch);
}

TEST_F(BackgroundImageTest, VersionZeroFilesKeepTheirShorterHeader)
{
    HandMadeScan scan;
    scan.versionOne = false;
    scan.countX = 2;
    scan.countY = 2;
    scan.inch = 0;
    const std::string path = scratch.File("old.ksi");
    scan.Build().Save(path);
    GxImage image;
    ASSERT_TRUE(image.LoadFile(path, nullptr)) << image.LastError();
    // A step of 0.04 over a scale of 0.01 gives 4-pixel cells, so 2 x 2 cells make 8 x 8 pixels.
    EXPECT_EQ(image.Raster().Width(), 8);
    EXPECT_EQ(image.Raster().Height(), 8);
    // In the top row, column 4 lies in the upper cell row and the second column, which is picture
    // 2 + 1 = 3, at x 0 and y 3 from the bottom.
    EXPECT_EQ(PixelOf(image.Raster(), 4, 0), (Bgr{0, 3, 3}));
    EXPECT_EQ(Database().UnitName(), "MM");
    EXPECT_EQ(image.Def().ksiVersion, 0);
    EXPECT_EQ(image.Def().cameraWidth, 0);  // no camera values in such a file

    // The property rows follow the file version: Array appears, but Camera does not for a
    // version-zero file.
    PropertyList list;
    ASSERT_TRUE(image.FillProperties(list));
    std::vector<std::string> names;
    for (const PropertyItem& item : list.items)
        names.push_back(item.name);
    EXPECT_NE(std::find(names.begin(), names.end(), "Array"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "Camera"), names.end());
}

TEST_F(BackgroundImageTest, HostileScansAreRefusedAndChangeNothing)
{
    struct Case {
        const char* name;
        std::function<void(HandMadeScan&)> change;
    };
    // Each case changes one thing in the default file of two 4 x 4 pictures with 4-pixel cells. A
    // step of 0.005 / 0.01 is half a pixel. 3.0e7 / 0.01 is 3e9 pixels, past int32. Steps of 1000
    // give 100000-pixel cells, an image of 200000 x 100000 pixels. Steps of 260 give 52000 x 26000
    // x 3 = 4.056e9 bytes, which is below 2^32 and still refused. The cut falls 20 bytes after the
    // first record's two length fields.
    const Case cases[] = {
        {"zero scale", [](HandMadeScan& s) { s.scale = 0; }},
        {"negative scale", [](HandMadeScan& s) { s.scale = -0.01; }},
        {"zero pictures per row", [](HandMadeScan& s) { s.countX = 0; }},
        {"negative rows", [](HandMadeScan& s) { s.countY = -1; }},
        {"negative picture width", [](HandMadeScan& s) { s.width = -4; }},
        {"a step shorter than a pixel", [](HandMadeScan& s) { s.stepX = 0.005; }},
        {"a cell wider than any picture can be", [](HandMadeScan& s) { s.stepX = 3.0e7; }},
        {"an image whose size overflows 32 bits", [](HandMadeScan& s) { s.stepX = s.stepY = 1000; }},
        {"a 26000-pixel cell from a 4-pixel picture", [](HandMadeScan& s) { s.stepX = s.stepY = 260; }},
        {"a step beyond every integer", [](HandMadeScan& s) { s.stepX = 1e300; }},
        {"a matrix of infinities", [](HandMadeScan& s) { s.matrix[0] = INFINITY; }},
        {"fewer pictures than the grid", [](HandMadeScan& s) { s.countY = 2, s.pictureLimit = 2; }},
        {"a picture shorter than its header says",
         [](HandMadeScan& s) {
             // Picture 1 loses 12 bytes before compression while its raw-length field keeps the
             // full size, so the stream inflates short.
             s.damage = [](int32_t n, std::vector<uint8_t>& raw, uint32_t& rawLength, std::vector<uint8_t>& packed) {
                 if (n == 1) {
                     raw.resize(raw.size() - 12);
                     packed = Compressed(raw);
                 }
             };
         }},
        {"a raw length that disagrees with the stream",
         [](HandMadeScan& s) {
             // The stream is intact, but the stated raw length is 4 bytes more than the stream
             // inflates to.
             s.damage = [](int32_t n, std::vector<uint8_t>&, uint32_t& rawLength, std::vector<uint8_t>&) {
                 if (n == 1)
                     rawLength += 4;
             };
         }},
        {"a packed length below 4",
         [](HandMadeScan& s) {
             // Picture 0's packed bytes, and so its packed-length field, both become 3.
             s.damage = [](int32_t n, std::vector<uint8_t>&, uint32_t&, std::vector<uint8_t>& packed) {
                 if (n == 0)
                     packed.resize(3);
             };
         }},
        {"a stream that does not decompress",
         [](HandMadeScan& s) {
             // XOR from byte 2 onward leaves zlib's two-byte header alone and scrambles the
             // deflate data after it.
             s.damage = [](int32_t n, std::vector<uint8_t>&, uint32_t&, std::vector<uint8_t>& packed) {
                 if (n == 1)
                     for (size_t i = 2; i < packed.size(); ++i)
                         packed[i] ^= 0x5A;
             };
         }},
        {"a file cut inside the last picture", [](HandMadeScan& s) { s.cutTo = 133 + 8 + 20; }},
    };
    for (const Case& c : cases) {
        // The drawing has a background and a unit that a refused file must leave alone.
        GxImage image;
        Database().SetUnit(1.0, "MM");
        ASSERT_TRUE(image.Raster().Create(7, 5, 8));
        image.width = 7;
        image.height = 5;
        HandMadeScan scan;
        c.change(scan);
        const std::string path = scratch.File("hostile.ksi");
        scan.Build().Save(path);
        // The same path is overwritten on each round, and every refusal must also leave an error
        // text.
        EXPECT_FALSE(image.LoadFile(path, nullptr)) << c.name;
        EXPECT_FALSE(image.LastError().empty()) << c.name;
        EXPECT_EQ(image.Raster().Width(), 7) << c.name;
        EXPECT_EQ(image.Raster().BitsPerPixel(), 8) << c.name;
        EXPECT_EQ(image.width, 7.0) << c.name;
        EXPECT_EQ(Database().UnitName(), "MM") << c.name;
        EXPECT_FALSE(image.Def().isScan) << c.name;
    }
}

TEST_F(BackgroundImageTest, ProgressIsToldOncePerPicture)
{
    RecordingSink progress;
    Scan scan;  // six pictures: 100 / 7 per picture
    GxImageDef def;
    ASSERT_TRUE(def.LoadFile(Write(scan), &progress));
    // Seven numbered steps come for six pictures, each floor(100 x k / 7) for k = 1, 1, 2, 3, 4,
    // 5, 6. They come after the opening call that carries 100 and before end.
    const std::vector<std::string> expected = {"Opening KSI file 100", "14", "14", "28", "42", "57", "71", "85", "end"};
    EXPECT_EQ(progress.calls, expected);
}

TEST_F(BackgroundImageTest, RasterFilesLoadGreyOrAsTheyAre)
{
    struct Case {
        const char* name;
        QImage::Format format;
        int expectedBits;
    };
    const Case cases[] = {
        {"8-bit palette: grey", QImage::Format_Indexed8, 8},
        {"1-bit: stays 1-bit", QImage::Format_Mono, 1},
        {"24-bit: stays", QImage::Format_RGB888, 24},
    };
    for (const Case& c : cases) {
        // A 12 x 6 picture saved as BMP. fill(0) makes the palette picture all index 0, which is
        // red.
        QImage picture(12, 6, c.format);
        if (c.format == QImage::Format_Indexed8) {
            picture.setColorCount(2);
            picture.setColor(0, qRgb(255, 0, 0));
            picture.setColor(1, qRgb(0, 0, 255));
        }
        picture.fill(0);
        picture.setDotsPerMeterX(11811);  // 300 dpi
        picture.setDotsPerMeterY(11811);
        const std::string path = scratch.File("picture.bmp");
        ASSERT_TRUE(picture.save(QString::fromStdString(path), "BMP")) << c.name;
        GxImage image;
        ASSERT_TRUE(image.LoadFile(path, nullptr)) << c.name << ": " << image.LastError();
        EXPECT_EQ(image.Raster().BitsPerPixel(), c.expectedBits) << c.name;
        EXPECT_FALSE(image.Def().isScan) << c.name;
        EXPECT_EQ(image.Def().GetDpi(), 300) << c.name;
        // 11811 / 100 x 2.54 = 299.9994 dots an inch, so 12 pixels come to about 0.04 in the
        // width's units; the expression passes through millimetres and back.
        EXPECT_NEAR(image.width, 12 * 25.4 / (11811 / 100.0 * 2.54) / 25.4, 1e-9) << c.name;
        if (c.expectedBits == 8) {
            EXPECT_EQ(image.Raster().GetPixel(0, 0), 76) << c.name;  // red as grey
        }
    }

    GxImage image;
    ASSERT_TRUE(image.Raster().Create(3, 3, 8));
    EXPECT_FALSE(image.LoadFile(scratch.File("absent.bmp"), nullptr));
    EXPECT_FALSE(image.LastError().empty());
    EXPECT_EQ(image.Raster().Width(), 3);  // the raster it had stays
}

TEST_F(BackgroundImageTest, SavedAndReopenedScanKeepsPixelsAndValues)
{
    Scan scan;
    GxImage image;
    ASSERT_TRUE(image.LoadFile(Write(scan), nullptr));
    image.insertion = Point2d(1, 2);
    image.fade = 40;
    std::vector<uint8_t> packed;
    ASSERT_TRUE(image.Raster().GetPackedDib(packed));

    // WriteRecords turns the image into bytes. Reading those bytes back through ProjectArchive
    // gives a new object, which the unique_ptr then owns.
    const std::vector<uint8_t> bytes = WriteRecords(Database(), {&image});
    ProjectArchive reader(&Database());
    reader.OpenMemoryForReading(bytes);
    ASSERT_TRUE(reader.ReadTables());
    std::unique_ptr<GxObject> loaded(reader.GetObject(image.Handle()));
    ASSERT_NE(loaded, nullptr);
    const auto& copy = static_cast<const GxImage&>(*loaded);
    std::vector<uint8_t> reread;
    ASSERT_TRUE(copy.Raster().GetPackedDib(reread));
    EXPECT_EQ(reread, packed);  // header, palette and rows byte for byte
    EXPECT_EQ(copy.insertion, Point2d(1, 2));
    EXPECT_EQ(copy.width, image.width);
    EXPECT_EQ(copy.fade, 40);
    EXPECT_EQ(copy.SourcePath(), image.SourcePath());
    EXPECT_TRUE(copy.Def().isScan);
    EXPECT_EQ(copy.Def().countX, 3);
    EXPECT_EQ(copy.Def().pixelsPerResolution, 3.2);
    EXPECT_EQ(copy.Def().ksiVersion, 0);  // not stored

    // Without raster the holder stores a zero length and nothing else.
    GxImage empty;
    const std::vector<uint8_t> record = SaveBytes(empty);
    EXPECT_EQ(record.back(), 0);
}

TEST_F(BackgroundImageTest, PlacementGripsAndPixels)
{
    GxImage image;
    ASSERT_TRUE(image.Raster().Create(100, 50, 8));
    image.insertion = Point2d(10, 20);
    // 0.5 a pixel: 100 x 0.5 across by 50 x 0.5 up.
    image.SetPixelSize(0.5, 0.5);
    EXPECT_EQ(image.width, 50.0);
    EXPECT_EQ(image.height, 25.0);

    int32_t column = 0, row = 0;
    // Rows count from the top, so the insertion point on the lower edge falls on row 50, one past
    // the last row, 49.
    ASSERT_TRUE(image.WorldToPixel(Point2d(10, 20), column, row));
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 50);  // the lower edge
    // For x, (35.9 - 10) / 0.5 = 51.8 gives column 51. For y, (44.9 - 20) / 0.5 = 49.8 from the
    // bottom; its whole part, 49, gives row 50 - 49 = 1.
    ASSERT_TRUE(image.WorldToPixel(Point2d(35.9, 44.9), column, row));
    EXPECT_EQ(column, 51);
    EXPECT_EQ(row, 1);
    Point2d world;
    // The reverse gives the pixel's lower-left corner: 10 + 51 x 0.5 = 35.5 and 20 + (50 - 1) x
    // 0.5 = 44.5.
    ASSERT_TRUE(image.PixelToWorld(51, 1, world));
    EXPECT_EQ(world, Point2d(35.5, 44.5));

    PointArray grips;
    image.GetGripPoints(grips);
    ASSERT_EQ(grips.Count(), 4);
    // Grip 1 is the upper-left corner, 25 above the insertion; grip 3 is the lower-right corner,
    // 50 across.
    EXPECT_EQ(grips[1], Point2d(10, 45));
    EXPECT_EQ(grips[3], Point2d(60, 20));
    DynArray<int32_t> chosen;
    // MoveGripPoints leaves the image in place, first with no index chosen and then with grip 3.
    // MoveStretchPoints with the same choice moves the insertion by the offset.
    image.MoveGripPoints(chosen, Point2d(1, 1));
    chosen.Add(3);
    image.MoveGripPoints(chosen, Point2d(1, 1));
    EXPECT_EQ(image.insertion, Point2d(10, 20));  // grips never move an image
    image.MoveStretchPoints(chosen, Point2d(1, 1));
    EXPECT_EQ(image.insertion, Point2d(11, 21));
    AffineMatrix scale;
    scale.SetUniformScale(2);
    // Doubling carries the insertion from (11, 21) to (22, 42).
    image.Transform(scale);
    EXPECT_EQ(image.insertion, Point2d(22, 42));
    EXPECT_EQ(image.width, 50.0);  // the size stays

    Point2d lo(30, 50), hi(30, 50);
    // The extents run from the insertion point to the insertion point + (50, 25).
    image.GetExtents(lo, hi);
    EXPECT_EQ(lo, Point2d(22, 42));
    EXPECT_EQ(hi, Point2d(72, 67));

    image.SetHandle(ObjectHandle(0x7B));
    std::string text;
    // The handle is printed in hex, 0x7B as 7B, and the point and sizes with four decimals.
    image.GetInfoText(text);
    EXPECT_EQ(text, "图元类型：光栅图象\n句柄:7B，\n插入点: X=22.0000, Y=42.0000\n宽度: 50.0000\n高度: 25.0000");
}

TEST_F(BackgroundImageTest, FadeRowAcceptsTenToHundred)
{
    GxImage image;
    ASSERT_TRUE(image.Raster().Create(4, 4, 24));
    PropertyList list;
    ASSERT_TRUE(image.FillProperties(list));
    EXPECT_EQ(list.typeName, "Image");
    const PropertyItem* fade = nullptr;
    for (const PropertyItem& item : list.items)
        if (item.name == "Fade")
            fade = &item;
    ASSERT_NE(fade, nullptr);
    EXPECT_TRUE(fade->editable);
    // The fade row carries group code 55. SetProperty matches items by that code, so code 62
    // further down is refused.
    EXPECT_EQ(fade->value.GroupCode(), 55);
    EXPECT_EQ(fade->minimum, 10.0);
    EXPECT_EQ(fade->maximum, 100.0);

    struct Case {
        int32_t value;
        int16_t fade;
    };
    // Values outside 10..100 are clamped, 3 to 10 and 500 to 100, and SetProperty still reports
    // success.
    for (const Case& c : {Case{10, 10}, Case{100, 100}, Case{55, 55}, Case{3, 10}, Case{500, 100}}) {
        PropertyItem item;
        item.value.SetInt32(55, c.value);
        EXPECT_TRUE(image.SetProperty(item));
        EXPECT_EQ(image.fade, c.fade) << c.value;
    }
    PropertyItem other;
    other.value.SetInt32(62, 3);
    EXPECT_FALSE(image.SetProperty(other));
}

TEST(ImageView24, RowsCountFromTheTopAndSaveAsBmp)
{
    const int32_t width = 5, height = 3;
    // Width 5 makes 15 pixel bytes a row, stored at a stride of 16.
    std::vector<uint8_t> pixels(ImageView24::Stride(width) * height, 0);
    ImageView24 view;
    ASSERT_TRUE(view.Set(width, height, pixels.data()));
    EXPECT_EQ(view.Stride(), 16u);
    EXPECT_EQ(view.Row(2), pixels.data());  // the bottom row is stored first
    view.Row(0)[3 * 4 + 2] = 255;            // top right pixel red
    ScratchDir scratch;
    ASSERT_TRUE(view.SaveBmp(scratch.File("view.bmp")));
    QImage saved(QString::fromStdString(scratch.File("view.bmp")));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.width(), 5);
    // The red pixel shows at the top right of the saved file, so the view's row 0 becomes the
    // BMP's top row.
    EXPECT_EQ(saved.pixel(4, 0) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(saved.pixel(0, 2) & 0xFFFFFFu, 0u);
    // SaveBmp fails when the directory does not exist, and Set refuses a width of zero.
    EXPECT_FALSE(view.SaveBmp(scratch.File("missing/view.bmp")));
    EXPECT_FALSE(view.Set(0, 3, pixels.data()));
}

TEST_F(BackgroundImageTest, DrawingLoadsAScanAsItsBackground)
{
    // New gives the drawing an empty background image object, and later loads reuse that object.
    Database().New();
    GxImage* image = Database().BackgroundImage();
    ASSERT_NE(image, nullptr);
    image->insertion = Point2d(3, 3);
    EXPECT_FALSE(Database().LoadBackgroundImage(scratch.File("absent.ksi")));
    EXPECT_FALSE(image->LastError().empty());
    EXPECT_EQ(image->insertion, Point2d(3, 3));  // a file that does not load moves nothing

    Scan scan;
    scan.inch = false;
    ASSERT_TRUE(Database().LoadBackgroundImage(Write(scan))) << image->LastError();
    EXPECT_EQ(Database().BackgroundImage(), image);
    // Unlike GxImage::LoadFile, a successful LoadBackgroundImage puts the insertion back at the
    // origin.
    EXPECT_EQ(image->insertion, Point2d(0, 0));
    EXPECT_EQ(image->Raster().Width(), 30);
    EXPECT_EQ(Database().UnitName(), "MM");
    // 30 pixels x 0.01 mm, with the unit now MM.
    EXPECT_NEAR(image->width, 0.3, 1e-9);
}

TEST_F(BackgroundImageTest, PartialScanOpensWithThePicturesNotTakenBlank)
{
    // A scan of 3 x 2 stopped after its fourth picture, as the scan plug-in keeps it.
    const Scan s;
    KsiFile file;
    file.SetHeader(s.countX, s.countY, s.stepX, s.stepY, s.scale, s.pictureWidth, s.pictureHeight, 90.0, 640, 480,
                   0.005, 3.2, 0.0, s.inch, s.matrix);
    ASSERT_TRUE(file.WriteHeader(scratch.File("table.ksi")));
    for (int32_t n = 0; n < 4; ++n) {
        const std::vector<uint8_t> picture = ScanPicture(s.pictureWidth, s.pictureHeight, n);
        ASSERT_TRUE(file.WritePicture(picture.data(), uint32_t(picture.size())));
    }
    // KeepPartial returns the kept file's name, which puts -partial before the extension; here it
    // is called after four of the six pictures.
    const std::string partial = file.KeepPartial();
    ASSERT_EQ(partial, scratch.File("table-partial.ksi"));

    GxImage image;
    ASSERT_TRUE(image.LoadFile(partial, nullptr)) << image.LastError();
    const RasterImage& raster = image.Raster();
    ASSERT_EQ(raster.Width(), 30);
    ASSERT_EQ(raster.Height(), 20);
    EXPECT_EQ(PixelOf(raster, 29, 19), (Bgr{9, 0, 2}));  // the first row, all taken
    EXPECT_EQ(PixelOf(raster, 5, 4), (Bgr{5, 5, 3}));    // picture 3, the last one taken
    // Row 4 from the top lies in the upper cell row. There column 15 is picture 4 and column 29 is
    // picture 5; neither was written, so both are white.
    EXPECT_EQ(PixelOf(raster, 15, 4), (Bgr{255, 255, 255}));
    EXPECT_EQ(PixelOf(raster, 29, 0), (Bgr{255, 255, 255}));
    EXPECT_NEAR(image.width, 0.3, 1e-6);
}

TEST_F(BackgroundImageTest, ProjectFileKeepsTheScanBackground)
{
    Database().New();
    Scan scan;
    ASSERT_TRUE(Database().LoadBackgroundImage(Write(scan)));
    std::vector<uint8_t> packed;
    ASSERT_TRUE(Database().BackgroundImage()->Raster().GetPackedDib(packed));
    const std::string project = scratch.File("drawing.ksp");
    // SaveProjectFile and LoadProjectFile return 0 on success.
    ASSERT_EQ(Database().SaveProjectFile(project), 0);

    Database().New();
    // New leaves the background without a raster, so only the reload can bring the pixels back.
    EXPECT_FALSE(Database().BackgroundImage()->HasRaster());
    ASSERT_EQ(Database().LoadProjectFile(project), 0);
    const GxImage& image = *Database().BackgroundImage();
    std::vector<uint8_t> reread;
    ASSERT_TRUE(image.Raster().GetPackedDib(reread));
    EXPECT_EQ(reread, packed);
    EXPECT_TRUE(image.Def().isScan);
    EXPECT_EQ(image.Def().ksiVersion, 0);
    PropertyList list;
    ASSERT_TRUE(image.FillProperties(list));
    bool array = false, camera = false;
    for (const PropertyItem& item : list.items) {
        array = array || item.name == "Array";
        camera = camera || item.name == "Camera";
    }
    EXPECT_TRUE(array);
    EXPECT_FALSE(camera);  // the camera values need the file's version, which a project does not keep
}
