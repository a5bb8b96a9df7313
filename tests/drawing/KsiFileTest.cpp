/*
 * Checks that KsiFile writes and reads scan image files. Each file is a little-endian header (89
 * bytes in version 0, 133 in version 1) followed by one record per grid picture: a raw length, a
 * packed length and a zlib stream. Helpers build files byte by byte from Bytes and HeaderFields,
 * so tests can forge old, later-version and hostile files, and can read raw bytes back to check
 * field offsets. The writer is driven in order: SetHeader, WriteHeader, one WritePicture per
 * picture, then Close or KeepPartial. Each refusal is expected to leave a message in GetLastError.
 */
#include "drawing/KsiFile.h"

#include "ByteBuilder.h"
#include "common/FileSizeLimit.h"
#include "common/ScratchDir.h"
#include "common/SmallDisk.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

namespace {

// Returns the whole file as bytes. A missing file yields an empty vector rather than an error, so
// callers compare sizes or contents instead.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // trunc replaces any earlier contents, so the same scratch path can be rewritten for each case
    // in a loop.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Builds a value from four bytes, least significant byte first, matching the file's byte order.
// For example, bytes 21 4E 00 00 (hex) give 0x4E21, which is 20001, the version-1 code.
int32_t I32At(const std::vector<uint8_t>& b, size_t offset)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(b[offset + i]) << (8 * i);
    return int32_t(v);
}

// Same little-endian assembly over eight bytes, then reinterprets the bits as an IEEE double, so
// stored doubles compare exactly with EXPECT_EQ.
double F64At(const std::vector<uint8_t>& b, size_t offset)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= uint64_t(b[offset + i]) << (8 * i);
    return std::bit_cast<double>(v);
}

// A picture of w x h pixels in the file's row layout with a recognisable pattern.
std::vector<uint8_t> Picture(int w, int h, uint8_t seed)
{
    // Sizes the buffer with the writer's own padded row length, so the size always matches what
    // WritePicture and ReadPicture expect for w x h.
    const size_t row = KsiFile::RowBytes(w);
    std::vector<uint8_t> p(row * size_t(h));
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = uint8_t(seed + i * 7);
    return p;
}

std::vector<uint8_t> Compressed(const std::vector<uint8_t>& raw)
{
    // compressBound is zlib's worst-case output size. compress then lowers size to the real stream
    // length, which the resize keeps.
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress(out.data(), &size, raw.data(), uLong(raw.size())), Z_OK);
    out.resize(size);
    return out;
}

// One picture record: raw length, packed length, packed bytes.
Bytes Record(const std::vector<uint8_t>& raw)
{
    const std::vector<uint8_t> packed = Compressed(raw);
    Bytes b;
    // Record head is the uncompressed length, then the compressed length, each a 32-bit field,
    // followed by the stream itself.
    b.U32(uint32_t(raw.size())).U32(uint32_t(packed.size())).Append(packed);
    return b;
}

const AffineMatrix kMatrix(0.99875, 0.04998, -0.1, -0.04998, 0.99875, 0.2);

// Writes a countX by countY grid with picture i seeded by i, so a reader can check each picture's
// position as well as its bytes.
void WriteSample(const std::string& path, int countX, int countY, int w, int h)
{
    KsiFile file;
    file.SetHeader(countX, countY, 5.76, 4.32, 0.01, w, h, 90.0, 640, 480, 0.005, 3.2, 0.05, true, kMatrix);
    ASSERT_TRUE(file.WriteHeader(path)) << file.GetLastError();
    for (int i = 0; i < countX * countY; ++i) {
        const std::vector<uint8_t> picture = Picture(w, h, uint8_t(i));
        ASSERT_TRUE(file.WritePicture(picture.data(), uint32_t(picture.size()))) << file.GetLastError();
    }
    file.Close();
}

// A version-1 header with every field given, for the hostile-file table.
struct HeaderFields {
    int32_t code = 20001, countX = 1, countY = 1, width = 2, height = 2;
    double stepX = 1, stepY = 1, scale = 0.01;
    uint8_t inch = 1;
    double fov = 90;
    int32_t cameraWidth = 640, cameraHeight = 480;
    double resolution = 0.005, pixelsPerRes = 3.2, angle = 0;
    double matrix[6] = {1, 0, 0, 0, 1, 0};
};

// Field order here is the version-1 layout that WritesTheVersionOneHeaderFieldByField checks
// offset by offset. It totals 133 bytes: 5 ints, 3 doubles, a flag byte, a double, 2 ints, 3
// doubles and 6 matrix doubles.
Bytes HeaderBytes(const HeaderFields& h)
{
    Bytes b;
    b.I32(h.code).I32(h.countX).I32(h.countY).I32(h.width).I32(h.height);
    b.F64(h.stepX).F64(h.stepY).F64(h.scale).U8(h.inch).F64(h.fov);
    b.I32(h.cameraWidth).I32(h.cameraHeight).F64(h.resolution).F64(h.pixelsPerRes).F64(h.angle);
    for (double v : h.matrix)
        b.F64(v);
    return b;
}

}  // namespace

TEST(KsiFile, NewFileHasVersionZeroInchAndIdentity)
{
    KsiFile file;
    EXPECT_EQ(file.GetVersion(), 0);
    EXPECT_TRUE(file.IsInch());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.GetMatrix().IsEqual(AffineMatrix()));
    EXPECT_EQ(file.GetFovPercent(), 0.0);
    EXPECT_EQ(file.GetCameraWidth(), 0);
    // Close is expected to be harmless without a prior WriteHeader or ReadHeader.
    file.Close();  // harmless when nothing is open
}

TEST(KsiFile, RowBytesArePaddedToFour)
{
    // The expected values fit three bytes per pixel, rounded up to a multiple of four. For
    // example, 5 pixels need 15 bytes, padded to 16, and 641 need 1923, padded to 1924.
    EXPECT_EQ(KsiFile::RowBytes(1), 4u);
    EXPECT_EQ(KsiFile::RowBytes(4), 12u);
    EXPECT_EQ(KsiFile::RowBytes(5), 16u);
    EXPECT_EQ(KsiFile::RowBytes(640), 1920u);
    EXPECT_EQ(KsiFile::RowBytes(641), 1924u);
}

TEST(KsiFile, WritesTheVersionOneHeaderFieldByField)
{
    ScratchDir dir;
    const std::string path = dir.File("scan.ksi");
    WriteSample(path, 2, 3, 5, 4);
    const std::vector<uint8_t> b = ReadBytes(path);
    // 133 is the version-1 header length; the first record starts at that offset.
    ASSERT_GE(b.size(), 133u);
    EXPECT_EQ(I32At(b, 0), 20001);
    EXPECT_EQ(I32At(b, 4), 2);
    EXPECT_EQ(I32At(b, 8), 3);
    EXPECT_EQ(I32At(b, 12), 5);
    EXPECT_EQ(I32At(b, 16), 4);
    EXPECT_EQ(F64At(b, 20), 5.76);
    EXPECT_EQ(F64At(b, 28), 4.32);
    EXPECT_EQ(F64At(b, 36), 0.01);
    // Offset 44 is the one-byte unit flag, so every field after it sits at an odd offset.
    EXPECT_EQ(b[44], 1);
    EXPECT_EQ(F64At(b, 45), 90.0);
    EXPECT_EQ(I32At(b, 53), 640);
    EXPECT_EQ(I32At(b, 57), 480);
    EXPECT_EQ(F64At(b, 61), 0.005);
    EXPECT_EQ(F64At(b, 69), 3.2);
    EXPECT_EQ(F64At(b, 77), 0.05);
    const double expected[6] = {kMatrix.a, kMatrix.b, kMatrix.c, kMatrix.d, kMatrix.e, kMatrix.f};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(F64At(b, 85 + 8 * i), expected[i]) << i;

    // The first record follows the header at once: raw length, packed length, a zlib stream.
    EXPECT_EQ(uint32_t(I32At(b, 133)), KsiFile::RowBytes(5) * 4);
    const uint32_t packed = uint32_t(I32At(b, 137));
    std::vector<uint8_t> raw(KsiFile::RowBytes(5) * 4);
    uLongf rawSize = uLongf(raw.size());
    // Decompressing straight from offset 141 (133 plus the two 4-byte lengths) proves the record
    // is a plain zlib stream, independent of KsiFile's reader.
    ASSERT_EQ(uncompress(raw.data(), &rawSize, b.data() + 141, packed), Z_OK);
    EXPECT_EQ(raw, Picture(5, 4, 0));
}

TEST(KsiFile, ReadsBackWhatItWrote)
{
    ScratchDir dir;
    const std::string path = dir.File("scan.ksi");
    WriteSample(path, 3, 2, 7, 3);

    KsiFile file;
    ASSERT_TRUE(file.ReadHeader(path)) << file.GetLastError();
    EXPECT_EQ(file.GetVersion(), 1);
    EXPECT_EQ(file.GetCountX(), 3);
    EXPECT_EQ(file.GetCountY(), 2);
    EXPECT_EQ(file.GetPictureWidth(), 7);
    EXPECT_EQ(file.GetPictureHeight(), 3);
    EXPECT_EQ(file.GetStepX(), 5.76);
    EXPECT_EQ(file.GetStepY(), 4.32);
    EXPECT_EQ(file.GetScale(), 0.01);
    EXPECT_TRUE(file.IsInch());
    EXPECT_EQ(file.GetFovPercent(), 90.0);
    EXPECT_EQ(file.GetCameraWidth(), 640);
    EXPECT_EQ(file.GetCameraHeight(), 480);
    EXPECT_EQ(file.GetDesiredResolution(), 0.005);
    EXPECT_EQ(file.GetPixelsPerResolution(), 3.2);
    EXPECT_EQ(file.GetCameraAngle(), 0.05);
    EXPECT_TRUE(file.GetMatrix().IsEqual(kMatrix));

    std::vector<uint8_t> picture;
    for (int i = 0; i < 6; ++i) {
        // Pictures come back in the order they were written. Each ReadPicture reuses the same
        // vector.
        ASSERT_TRUE(file.ReadPicture(picture)) << file.GetLastError();
        EXPECT_EQ(picture, Picture(7, 3, uint8_t(i))) << i;
    }
    // A seventh read goes past the 3 x 2 grid and must fail with a message rather than return
    // stale data.
    EXPECT_FALSE(file.ReadPicture(picture));
    EXPECT_FALSE(file.GetLastError().empty());
}

TEST(KsiFile, ReadsVersionZeroFilesWithTheirShorterHeader)
{
    ScratchDir dir;
    const std::string path = dir.File("old.ksi");
    Bytes b;
    // A version-0 file has no leading code: it starts straight with countX = 2. It also lacks the
    // field of view, camera and angle fields, hence 4 ints, 3 doubles, a flag and 6 matrix
    // doubles: 89 bytes.
    b.I32(2).I32(1).I32(3).I32(2).F64(1.5).F64(2.5).F64(0.02).U8(0);
    for (double v : {1.0, 0.0, 3.0, 0.0, 1.0, 4.0})
        b.F64(v);
    ASSERT_EQ(b.data.size(), 89u);
    b.Append(Record(Picture(3, 2, 10)).data).Append(Record(Picture(3, 2, 20)).data);
    WriteBytes(path, b.data);

    KsiFile file;
    // Values that a version-0 file does not carry keep what they were before the read.
    file.SetHeader(9, 9, 9, 9, 9, 9, 9, 55.0, 320, 240, 0.1, 2.0, 0.3, true, AffineMatrix());
    ASSERT_TRUE(file.ReadHeader(path)) << file.GetLastError();
    EXPECT_EQ(file.GetVersion(), 0);
    EXPECT_EQ(file.GetCountX(), 2);
    EXPECT_EQ(file.GetCountY(), 1);
    EXPECT_EQ(file.GetPictureWidth(), 3);
    EXPECT_EQ(file.GetPictureHeight(), 2);
    EXPECT_EQ(file.GetStepX(), 1.5);
    EXPECT_EQ(file.GetStepY(), 2.5);
    EXPECT_EQ(file.GetScale(), 0.02);
    // Flag byte 0 in the header reads as not inch.
    EXPECT_FALSE(file.IsInch());
    EXPECT_EQ(file.GetMatrix().c, 3.0);
    EXPECT_EQ(file.GetMatrix().f, 4.0);
    EXPECT_EQ(file.GetFovPercent(), 55.0);
    EXPECT_EQ(file.GetCameraWidth(), 320);
    EXPECT_EQ(file.GetCameraAngle(), 0.3);

    std::vector<uint8_t> picture;
    ASSERT_TRUE(file.ReadPicture(picture)) << file.GetLastError();
    EXPECT_EQ(picture, Picture(3, 2, 10));
    ASSERT_TRUE(file.ReadPicture(picture));
    EXPECT_EQ(picture, Picture(3, 2, 20));
}

TEST(KsiFile, ReadsALaterVersionLikeVersionOne)
{
    ScratchDir dir;
    const std::string path = dir.File("v2.ksi");
    HeaderFields h;
    // Code 20002 is expected to read as version 2, using the version-1 layout for every field.
    h.code = 20002;
    h.fov = 80;
    Bytes b = HeaderBytes(h);
    b.Append(Record(Picture(2, 2, 1)).data);
    WriteBytes(path, b.data);

    KsiFile file;
    ASSERT_TRUE(file.ReadHeader(path)) << file.GetLastError();
    EXPECT_EQ(file.GetVersion(), 2);
    EXPECT_EQ(file.GetFovPercent(), 80.0);
    std::vector<uint8_t> picture;
    EXPECT_TRUE(file.ReadPicture(picture)) << file.GetLastError();
}

TEST(KsiFile, RefusesHostileHeadersWithAMessage)
{
    // Each case names itself so a failure in the loop says which hostile header slipped through.
    struct Case {
        const char* name;
        void (*change)(HeaderFields&);
    };
    // The size case overflows the 32-bit raw length: RowBytes(40000) is 120000, times 40000 rows
    // is 4.8e9, above 4294967295. The count cases cover a grid needing more records than the file
    // has bytes for, and 2147483647 squared, which wraps a 32-bit product.
    const Case cases[] = {
        {"zero pictures per row", [](HeaderFields& h) { h.countX = 0; }},
        {"negative rows", [](HeaderFields& h) { h.countY = -3; }},
        {"zero picture width", [](HeaderFields& h) { h.width = 0; }},
        {"negative picture height", [](HeaderFields& h) { h.height = -2; }},
        {"picture larger than a record can say", [](HeaderFields& h) { h.width = 40000, h.height = 40000; }},
        {"zero scale", [](HeaderFields& h) { h.scale = 0; }},
        {"negative scale", [](HeaderFields& h) { h.scale = -0.01; }},
        {"NaN step", [](HeaderFields& h) { h.stepX = std::nan(""); }},
        {"zero step", [](HeaderFields& h) { h.stepY = 0; }},
        {"infinite matrix", [](HeaderFields& h) { h.matrix[2] = std::numeric_limits<double>::infinity(); }},
        {"unit flag 2", [](HeaderFields& h) { h.inch = 2; }},
        {"zero field of view", [](HeaderFields& h) { h.fov = 0; }},
        {"field of view above 100", [](HeaderFields& h) { h.fov = 150; }},
        {"negative camera width", [](HeaderFields& h) { h.cameraWidth = -640; }},
        {"NaN camera angle", [](HeaderFields& h) { h.angle = std::nan(""); }},
        {"more pictures than the file holds", [](HeaderFields& h) { h.countX = 1000; }},
        {"a grid whose count overflows 32 bits", [](HeaderFields& h) { h.countX = h.countY = INT32_MAX; }},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        HeaderFields h;
        c.change(h);
        Bytes b = HeaderBytes(h);
        // Every case still carries one valid record, so only the changed header field can cause
        // the refusal.
        b.Append(Record(Picture(2, 2, 1)).data);
        const std::string path = dir.File("hostile.ksi");
        WriteBytes(path, b.data);
        KsiFile file;
        EXPECT_FALSE(file.ReadHeader(path)) << c.name;
        EXPECT_FALSE(file.GetLastError().empty()) << c.name;
    }
}

TEST(KsiFile, RefusesFilesTooShortOrMissing)
{
    ScratchDir dir;
    KsiFile file;
    EXPECT_FALSE(file.ReadHeader(dir.File("absent.ksi")));
    // The message for a missing file must name the path it tried.
    EXPECT_NE(file.GetLastError().find("absent.ksi"), std::string::npos);

    // All sizes fall short of the 133-byte header. 132 is one byte short, and 3 cannot even hold
    // the leading code.
    for (size_t size : {0, 3, 60, 132}) {
        Bytes b = HeaderBytes(HeaderFields());
        b.data.resize(size);
        WriteBytes(dir.File("short.ksi"), b.data);
        EXPECT_FALSE(file.ReadHeader(dir.File("short.ksi"))) << size;
        EXPECT_FALSE(file.GetLastError().empty());
    }
    // Opening a directory must also fail rather than read zero bytes as a header.
    EXPECT_FALSE(file.ReadHeader(dir.Path()));  // a folder is not a scan
}

TEST(KsiFile, RefusesHostilePictureRecordsWithoutOverrunning)
{
    // A 2 x 2 picture is 2 rows of RowBytes(2) = 8 bytes, hence 16.
    const std::vector<uint8_t> good = Picture(2, 2, 5);  // 16 bytes
    const std::vector<uint8_t> packed = Compressed(good);
    struct Case {
        const char* name;
        Bytes record;
    };
    std::vector<Case> cases;
    // 12 disagrees with the 16 bytes the header's 2 x 2 size implies.
    cases.push_back({"raw length differs from the header", Bytes().U32(12).U32(uint32_t(packed.size())).Append(packed)});
    cases.push_back({"packed length below a zlib stream", Bytes().U32(16).U32(3).U8(0).U8(0).U8(0)});
    cases.push_back({"packed length beyond the file", Bytes().U32(16).U32(100000).Append(packed)});
    std::vector<uint8_t> damaged = packed;
    damaged[damaged.size() / 2] ^= 0xFF;
    // Flipping the final byte also corrupts the stream's trailing Adler-32 checksum, so the case
    // fails even if the middle flip alone still inflated.
    damaged.back() ^= 0xFF;
    cases.push_back({"damaged stream", Bytes().U32(16).U32(uint32_t(damaged.size())).Append(damaged)});
    // A valid stream of only 10 bytes: it inflates cleanly but falls 6 bytes short of the picture.
    const std::vector<uint8_t> shortStream = Compressed(std::vector<uint8_t>(good.begin(), good.begin() + 10));
    cases.push_back({"stream shorter than the picture",
                     Bytes().U32(16).U32(uint32_t(shortStream.size())).Append(shortStream)});
    // Only 5 bytes: the packed-length field is cut after its first byte.
    cases.push_back({"record cut inside its head", Bytes().U32(16).U8(1)});
    Bytes cut = Bytes().U32(16).U32(uint32_t(packed.size())).Append(packed);
    cut.data.resize(cut.data.size() - 3);
    cases.push_back({"record cut inside its data", cut});

    ScratchDir dir;
    for (Case& c : cases) {
        HeaderFields h;
        Bytes b = HeaderBytes(h);
        b.Append(c.record.data);
        // Pad so the header's count check passes and the record itself is what fails.
        b.data.resize(std::max(b.data.size(), size_t(133 + 16)), 0);
        const std::string path = dir.File("record.ksi");
        WriteBytes(path, b.data);
        KsiFile file;
        ASSERT_TRUE(file.ReadHeader(path)) << c.name << ": " << file.GetLastError();
        std::vector<uint8_t> picture;
        EXPECT_FALSE(file.ReadPicture(picture)) << c.name;
        // The error must number the failing picture from 1.
        EXPECT_NE(file.GetLastError().find("Picture 1"), std::string::npos) << c.name << ": " << file.GetLastError();
    }
}

TEST(KsiFile, ForgedLargePictureIsRefusedBeforeAllocating)
{
    // 30000 x 30000 pixels claim 2.7 GB per picture; a 20-byte stream cannot hold that.
    HeaderFields h;
    h.width = 30000;
    h.height = 30000;
    // RowBytes(30000) is 90000, times 30000 rows is 2.7e9. That still fits the 32-bit raw length,
    // so the header check passes and only the record check can refuse it.
    const uint32_t raw = uint32_t(KsiFile::RowBytes(30000) * 30000);
    Bytes b = HeaderBytes(h);
    b.U32(raw).U32(20);
    b.data.resize(b.data.size() + 20, 0x78);
    ScratchDir dir;
    WriteBytes(dir.File("big.ksi"), b.data);
    KsiFile file;
    ASSERT_TRUE(file.ReadHeader(dir.File("big.ksi"))) << file.GetLastError();
    std::vector<uint8_t> picture;
    EXPECT_FALSE(file.ReadPicture(picture));
    // An empty vector shows the buffer was never resized to the claimed raw length.
    EXPECT_TRUE(picture.empty());
}

TEST(KsiFile, WriterRefusesPicturesOfTheWrongSizeAndUnwritablePaths)
{
    ScratchDir dir;
    KsiFile file;
    file.SetHeader(1, 1, 1, 1, 0.01, 4, 2, 90, 640, 480, 0.005, 3.2, 0, true, AffineMatrix());
    // A path whose folders do not exist must fail at WriteHeader with a message.
    EXPECT_FALSE(file.WriteHeader(dir.File("missing/folder/scan.ksi")));
    EXPECT_FALSE(file.GetLastError().empty());

    const std::vector<uint8_t> picture(10, 0);
    // WritePicture before a successful WriteHeader has no file to write to.
    EXPECT_FALSE(file.WritePicture(picture.data(), 10));  // nothing open
    ASSERT_TRUE(file.WriteHeader(dir.File("scan.ksi")));
    EXPECT_FALSE(file.WritePicture(picture.data(), 10));  // 4 x 2 needs 24 bytes
    file.Close();
    // 133 bytes means only the header reached the file after Close.
    EXPECT_EQ(ReadBytes(dir.File("scan.ksi")).size(), 133u);  // the refused picture left nothing behind
}

TEST(KsiFile, ANewScanReplacesTheOldFileOnlyWhenClosed)
{
    ScratchDir dir;
    const std::string path = dir.File("scan.ksi");
    const std::vector<uint8_t> picture(KsiFile::RowBytes(4) * 2, 7);
    const auto writeScan = [&](int32_t countX) {
        KsiFile file;
        file.SetHeader(countX, 1, 1, 1, 0.01, 4, 2, 90, 640, 480, 0.005, 3.2, 0, true, AffineMatrix());
        EXPECT_TRUE(file.WriteHeader(path));
        for (int32_t i = 0; i < countX; ++i)
            EXPECT_TRUE(file.WritePicture(picture.data(), uint32_t(picture.size())));
        // Close's result is the test's success signal: false would mean the scan did not replace
        // the file.
        return file.Close();
    };
    ASSERT_TRUE(writeScan(1));
    const std::vector<uint8_t> old = ReadBytes(path);

    KsiFile file;
    file.SetHeader(2, 1, 1, 1, 0.01, 4, 2, 90, 640, 480, 0.005, 3.2, 0, true, AffineMatrix());
    ASSERT_TRUE(file.WriteHeader(path));
    ASSERT_TRUE(file.WritePicture(picture.data(), uint32_t(picture.size())));
    // After one picture of the new scan, the file at path still holds the old scan byte for byte.
    EXPECT_EQ(ReadBytes(path), old);  // the old scan stays readable while the new one is taken
    ASSERT_TRUE(file.WritePicture(picture.data(), uint32_t(picture.size())));
    EXPECT_TRUE(file.Close());
    KsiFile reader;
    ASSERT_TRUE(reader.ReadHeader(path)) << reader.GetLastError();
    // Only after Close does the path read as the new two-picture scan.
    EXPECT_EQ(reader.GetCountX(), 2);

    // A header that cannot be written leaves the file as it was.
    const std::vector<uint8_t> current = ReadBytes(path);
    {
        // While the guard is in scope, WriteHeader is expected to fail, leave nothing open and
        // leave the existing file unchanged.
        FileSizeLimit guard(20);
        KsiFile failing;
        failing.SetHeader(3, 1, 1, 1, 0.01, 4, 2, 90, 640, 480, 0.005, 3.2, 0, true, AffineMatrix());
        EXPECT_FALSE(failing.WriteHeader(path));
        EXPECT_FALSE(failing.IsOpen());
    }
    EXPECT_EQ(ReadBytes(path), current);
}

TEST(KsiFile, AnUnfinishedScanIsKeptBesideTheFileNeverOverIt)
{
    ScratchDir dir;
    const std::string path = dir.File("scan.ksi");
    WriteBytes(path, {1, 2, 3});
    WriteBytes(dir.File("scan-partial.ksi"), {4, 5});  // an earlier partial scan, kept as well
    const std::vector<uint8_t> picture = Picture(4, 2, 9);
    const auto unfinished = [&](int taken) {
        KsiFile file;
        file.SetHeader(3, 2, 1, 1, 0.01, 4, 2, 90, 640, 480, 0.005, 3.2, 0, true, AffineMatrix());
        EXPECT_TRUE(file.WriteHeader(path));
        for (int i = 0; i < taken; ++i)
            EXPECT_TRUE(file.WritePicture(picture.data(), uint32_t(picture.size())));
        // KeepPartial returns the path of the kept file, or an empty string when nothing was kept.
        return file.KeepPartial();
    };

    // Nothing taken: nothing kept, nothing left behind.
    EXPECT_EQ(unfinished(0), "");
    // Two entries means only the two files made above: no empty partial file or leftover working
    // file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);

    const std::string kept = unfinished(2);
    // scan-partial.ksi already exists, so the kept scan takes the next free name with a -2 suffix,
    // and both earlier files are untouched.
    EXPECT_EQ(kept, dir.File("scan-partial-2.ksi"));
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(ReadBytes(dir.File("scan-partial.ksi")), (std::vector<uint8_t>{4, 5}));
    // The taken pictures, then blank ones up to the header's count: a whole file.
    KsiFile reader;
    ASSERT_TRUE(reader.ReadHeader(kept)) << reader.GetLastError();
    std::vector<uint8_t> read;
    // The header asks for 3 x 2 = 6 pictures: the two taken, then four filled with 0xFF bytes.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(reader.ReadPicture(read)) << i << reader.GetLastError();
        EXPECT_EQ(read, i < 2 ? picture : std::vector<uint8_t>(picture.size(), 0xFF)) << i;
    }
    EXPECT_FALSE(reader.ReadPicture(read));
    // Three entries: the two earlier files plus the kept scan, with nothing else left in the
    // folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 3);
}

TEST(KsiFile, AFullOrReadOnlyDiskIsNamedAndWhatWasWrittenIsKept)
{
    // Pictures of noise, which do not compress: a disk of 64 KiB takes four or five of the nine.
    ScratchDir dir;
    const std::string folder = dir.File("disk");
    std::filesystem::create_directory(folder);
    // A 64 x 64 picture is 192 x 64 = 12288 bytes.
    std::vector<uint8_t> noise(KsiFile::RowBytes(64) * 64);
    uint32_t state = 12345;
    for (uint8_t& byte : noise) {
        // A fixed-seed linear congruential sequence taking its high byte: repeatable noise that
        // zlib cannot shrink much.
        state = state * 1103515245u + 12345u;
        byte = uint8_t(state >> 24);
    }
    int written = 0;
    std::string kept;
    {
        SmallDisk disk(folder, 64 * 1024);
        // Mounting needs privileges, so the test skips instead of failing where it cannot mount.
        if (!disk.Mounted())
            GTEST_SKIP() << "a small file system cannot be mounted here (not root)";
        KsiFile file;
        file.SetHeader(3, 3, 1, 1, 0.01, 64, 64, 90, 640, 480, 0.005, 3.2, 0, true, AffineMatrix());
        ASSERT_TRUE(file.WriteHeader(folder + "/scan.ksi")) << file.GetLastError();
        // Stops at the first refused picture. The asserts below require at least one picture
        // stored and the disk filled before all nine.
        while (written < 9 && file.WritePicture(noise.data(), uint32_t(noise.size())))
            ++written;
        ASSERT_GT(written, 0);
        ASSERT_LT(written, 9);
        // The message joins a fixed sentence with the operating system's reason.
        EXPECT_EQ(file.GetLastError(), "The picture could not be written to the scan image file: No space left on device.");
        // What was written is kept as a cancelled scan keeps it: the pictures, then blank ones.
        kept = file.KeepPartial();
        EXPECT_EQ(kept, folder + "/scan-partial.ksi") << file.GetLastError();
        // The kept file replaces the unfinished scan.ksi; no scan.ksi remains beside it.
        EXPECT_FALSE(std::filesystem::exists(folder + "/scan.ksi"));
        KsiFile reader;
        ASSERT_TRUE(reader.ReadHeader(kept)) << reader.GetLastError();
        std::vector<uint8_t> read;
        for (int i = 0; i < 9; ++i) {
            ASSERT_TRUE(reader.ReadPicture(read)) << i << reader.GetLastError();
            EXPECT_EQ(read, i < written ? noise : std::vector<uint8_t>(noise.size(), 0xFF)) << i;
        }
        EXPECT_FALSE(reader.ReadPicture(read));
    }
    {
        // The third argument mounts the small file system read-only; the later message expects the
        // operating system's read-only reason.
        SmallDisk disk(folder, 64 * 1024, true);
        ASSERT_TRUE(disk.Mounted());
        KsiFile file;
        file.SetHeader(1, 1, 1, 1, 0.01, 64, 64, 90, 640, 480, 0.005, 3.2, 0, true, AffineMatrix());
        EXPECT_FALSE(file.WriteHeader(folder + "/scan.ksi"));
        // Creation failure names the full path and the operating system's reason.
        EXPECT_EQ(file.GetLastError(), "Cannot create the scan image file " + folder + "/scan.ksi: Read-only file system.");
    }
}
