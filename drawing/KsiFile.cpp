/*
 * Reads and writes the scan image file: a header of grid, picture and camera fields, then one
 * zlib-compressed record per picture. For writing, SetHeader stores the fields and WriteHeader
 * opens writer_ and emits the header. WritePicture then appends records and advances bytesWritten_
 * and picturesWritten_. Close commits the file, while KeepPartial pads it with blank records and
 * commits it under a new name. For reading, ReadHeader opens file_, tells the version from the
 * first i32, and runs ReadHeaderFields and then CheckHeader. ReadPicture, or ReadPackedPicture
 * followed by UnpackPicture, consumes the records in order, and each allocation is bounded by
 * fileSize_ minus readPosition_. Every failure leaves its text in lastError_ through Fail.
 */
#include "drawing/KsiFile.h"

#include <zlib.h>

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <limits>
#include <new>
#include <system_error>

namespace {

// Deflate cannot expand data by more than this factor, so a record whose raw length exceeds its packed
// length this many times over (plus slack for a tiny stream) cannot be genuine. The bound keeps a forged
// raw length from making the reader allocate gigabytes for a few packed bytes.
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr uint64_t kDeflateSlack = 4096;
// The smallest zlib stream: 2 header bytes, an empty final block, 4 checksum bytes.
constexpr uint32_t kMinPackedLength = 8;

// Little-endian field writer into a byte buffer.
class FieldWriter {
public:
    // Writes the two's-complement bits, so -1 is stored as FF FF FF FF.
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void U32(uint32_t v)
    {
        // Least significant byte first: 0x01020304 is emitted as 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U8(uint8_t v) { bytes.push_back(v); }
    void F64(double v)
    {
        // Stores the raw IEEE bits, so NaN and infinities are written as given; only CheckHeader
        // refuses them, on reading.
        const uint64_t bits = std::bit_cast<uint64_t>(v);
        for (int i = 0; i < 8; ++i)
            bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
    // Holds the fields in call order, so a caller can pass a whole header or record to a single
    // Write.
    std::vector<uint8_t> bytes;
};

// Little-endian field reader over a byte buffer that the caller has sized.
class FieldReader {
public:
    // No bounds checks: each caller passes a buffer holding every field it then reads, either the
    // 133-byte header buffer or the 8-byte record head.
    explicit FieldReader(const uint8_t* p) : p_(p) {}
    uint32_t U32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(p_[i]) << (8 * i);
        p_ += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    uint8_t U8() { return *p_++; }
    double F64()
    {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= uint64_t(p_[i]) << (8 * i);
        p_ += 8;
        return std::bit_cast<double>(bits);
    }

private:
    const uint8_t* p_;
};

// False as soon as any value is NaN or infinite; true for an empty list.
bool AllFinite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// The system's words for why a file operation failed ("No space left on device", "Read-only file
// system", "Permission denied"), after a colon.
std::string Cause(int error)
{
    // An errno of 0 (a failing call that set none) is reported as EIO, so the message still names
    // a cause.
    return ": " + std::generic_category().message(error != 0 ? error : EIO);
}

std::string PictureLabel(int64_t index)
{
    // Numbers pictures from 1 for people: index 0 gives "Picture 1".
    return "Picture " + std::to_string(index + 1);
}

}  // namespace

KsiFile::~KsiFile()
{
    // A file still being written is committed here; the result and any message are lost with the
    // object.
    Close();
}

void KsiFile::SetHeader(int32_t countX, int32_t countY, double stepX, double stepY, double scale,
                        int32_t pictureWidth, int32_t pictureHeight, double fovPercent, int32_t cameraWidth,
                        int32_t cameraHeight, double desiredResolution, double pixelsPerResolution,
                        double cameraAngle, bool inch, const AffineMatrix& matrix)
{
    // Always the current version, whatever an earlier ReadHeader found, because WriteHeader only
    // writes the version-1 layout.
    version_ = kCurrentVersion;
    countX_ = countX;
    countY_ = countY;
    stepX_ = stepX;
    stepY_ = stepY;
    scale_ = scale;
    pictureWidth_ = pictureWidth;
    pictureHeight_ = pictureHeight;
    fovPercent_ = fovPercent;
    cameraWidth_ = cameraWidth;
    cameraHeight_ = cameraHeight;
    desiredResolution_ = desiredResolution;
    pixelsPerResolution_ = pixelsPerResolution;
    cameraAngle_ = cameraAngle;
    inch_ = inch;
    matrix_ = matrix;
}

// Example: width 5 gives 15 bytes, plus 3 is 18, masked to 16; width 4 gives 12, plus 3 is 15,
// masked to 12. Computed in 64 bits, so INT32_MAX x 3 cannot overflow.
uint64_t KsiFile::RowBytes(int32_t pictureWidth)
{
    if (pictureWidth <= 0)
        return 0;
    return (uint64_t(pictureWidth) * 3 + 3) & ~uint64_t(3);
}

uint64_t KsiFile::PictureRawLength() const
{
    // A non-positive height gives 0, and so does a non-positive width through RowBytes.
    if (pictureHeight_ <= 0)
        return 0;
    return RowBytes(pictureWidth_) * uint64_t(pictureHeight_);
}

// Returns false so that callers can write "return Fail(...)" in one step.
bool KsiFile::Fail(std::string message)
{
    lastError_ = std::move(message);
    return false;
}

bool KsiFile::WriteHeader(const std::string& path)
{
    // Ends any file this object had open, committing one being written; clearing afterwards drops
    // any message from that Close.
    Close();
    lastError_.clear();
    if (!writer_.Open(path))
        return Fail("Cannot create the scan image file " + path + Cause(errno) + ".");

    FieldWriter w;
    w.I32(kFormatCodeBase + kCurrentVersion);  // a KsiFile always writes the current version
    w.I32(countX_);
    w.I32(countY_);
    w.I32(pictureWidth_);
    w.I32(pictureHeight_);
    w.F64(stepX_);
    w.F64(stepY_);
    w.F64(scale_);
    w.U8(inch_ ? 1 : 0);
    w.F64(fovPercent_);
    w.I32(cameraWidth_);
    w.I32(cameraHeight_);
    w.F64(desiredResolution_);
    w.F64(pixelsPerResolution_);
    w.F64(cameraAngle_);
    // Same order a..f that ReadHeaderFields reads back.
    for (double v : {matrix_.a, matrix_.b, matrix_.c, matrix_.d, matrix_.e, matrix_.f})
        w.F64(v);

    // errno is saved before Abandon, whose own calls may overwrite it.
    if (!writer_.Write(w.bytes.data(), w.bytes.size())) {
        const int error = errno;
        writer_.Abandon();
        return Fail("Cannot write the header of the scan image file " + path + Cause(error) + ".");
    }
    // bytesWritten_ starts at the 133 header bytes, the length KeepPartial truncates back to when
    // no picture is whole.
    picturesWritten_ = 0;
    bytesWritten_ = w.bytes.size();
    return true;
}

bool KsiFile::WritePicture(const uint8_t* data, uint32_t rawLength)
{
    lastError_.clear();
    if (!writer_.IsOpen())
        return Fail("The scan image file is not open.");
    // A record of another size would make the whole file unreadable.
    if (rawLength != PictureRawLength())
        return Fail("The picture has " + std::to_string(rawLength) + " bytes; the header's picture size needs " +
                    std::to_string(PictureRawLength()) + ".");

    // zlib's own bound, never below the classic 0.1 % + 12 that older zlib versions required.
    const uLong bound = std::max<uLong>(compressBound(rawLength), uLong(rawLength) + rawLength / 1000 + 12);
    try {
        // packed_ only grows and is kept across calls, so same-sized pictures allocate once.
        if (packed_.size() < bound)
            packed_.resize(bound);
    } catch (const std::bad_alloc&) {
        return Fail("Not enough memory to compress the picture.");
    }
    // Compress before writing anything, so a failed compression leaves no fragment in the file.
    uLongf packedLength = bound;
    // compress shrinks packedLength to the real stream size; on failure nothing was written and no
    // counter moved.
    if (compress(packed_.data(), &packedLength, data, rawLength) != Z_OK)
        return Fail("The picture could not be compressed.");

    FieldWriter w;
    w.U32(rawLength);
    w.U32(static_cast<uint32_t>(packedLength));
    w.bytes.insert(w.bytes.end(), packed_.begin(), packed_.begin() + std::ptrdiff_t(packedLength));
    // Head and stream go out in one Write; on failure bytesWritten_ is not advanced, so
    // KeepPartial cuts off any fragment.
    if (!writer_.Write(w.bytes.data(), w.bytes.size()))
        return Fail("The picture could not be written to the scan image file" + Cause(errno) + ".");
    bytesWritten_ += w.bytes.size();
    // The whole record is kept so that KeepPartial can repeat it without compressing again.
    lastRecord_ = std::move(w.bytes);
    ++picturesWritten_;
    return true;
}

std::string KsiFile::KeepPartial()
{
    if (!writer_.IsOpen())
        return {};
    // With no whole picture there is nothing worth keeping, so the new file is abandoned and the
    // target is left alone.
    if (picturesWritten_ <= 0) {
        writer_.Abandon();
        return {};
    }
    // A write that failed (a full disk) may have left part of a record: the file ends after the last
    // whole one, which also gives back the room for the blank pictures.
    if (!writer_.TruncateTo(bytesWritten_)) {
        Fail("The partial scan image file could not be written" + Cause(errno) + ".");
        writer_.Abandon();
        return {};
    }
    // A reader accepts only a full grid: the missing pictures are written blank.
    const uint64_t rawLength = PictureRawLength();
    std::vector<uint8_t> blank;
    try {
        // 0xFF in every byte of a 24-bit DIB is white.
        blank.assign(rawLength, 0xFF);
    } catch (const std::bad_alloc&) {
        writer_.Abandon();
        Fail("Not enough memory to complete the partial scan image file.");
        return {};
    }
    // Packed once, written as often as needed: a large grid cancelled early ends quickly.
    if (!WritePicture(blank.data(), uint32_t(rawLength))) {
        writer_.Abandon();
        return {};
    }
    const std::vector<uint8_t> record = lastRecord_;
    // Example: a 10 x 10 grid cancelled after 37 pictures gets one blank from WritePicture (38),
    // then 62 copies here, for 100.
    while (picturesWritten_ < GetPictureCount()) {
        if (!writer_.Write(record.data(), record.size())) {
            Fail("The partial scan image file could not be written" + Cause(errno) + ".");
            writer_.Abandon();
            return {};
        }
        ++picturesWritten_;
    }
    // find_last_of returns npos when there is no '/', and npos + 1 wraps to 0, so the whole path
    // is the name.
    std::string name = writer_.TargetPath().substr(writer_.TargetPath().find_last_of('/') + 1);
    const size_t dot = name.find_last_of('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    // "scan.ksi" gives stem "scan" and ".ksi"; a name without a dot gets ".ksi". Candidate 1 is
    // scan-partial.ksi, candidate 2 is scan-partial-2.ksi.
    const std::string extension = dot == std::string::npos ? std::string(".ksi") : name.substr(dot);
    const std::string kept = writer_.CommitUnderFreeName(
        [&](int n) { return stem + "-partial" + (n > 1 ? "-" + std::to_string(n) : std::string()) + extension; },
        1000);
    // An empty result means no file was kept.
    if (kept.empty())
        Fail("The partial scan image file could not be kept" + Cause(errno) + ".");
    return kept;
}

bool KsiFile::ReadHeader(const std::string& path)
{
    Close();
    lastError_.clear();
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_)
        return Fail("Cannot open the scan image file " + path + ".");
    // The size bounds every later allocation; directories and devices have no meaningful size and
    // are refused.
    struct stat info {};
    if (fstat(fileno(file_), &info) != 0 || !S_ISREG(info.st_mode))
        return Fail(path + " is not a scan image file.");
    fileSize_ = uint64_t(info.st_size);
    readPosition_ = 0;
    picturesRead_ = 0;

    uint8_t first[4];
    if (std::fread(first, 1, 4, file_) != 4)
        return Fail(path + " is too short to be a scan image file.");
    const uint32_t code = FieldReader(first).U32();
    // Files without a format code start with countX, which is never as large as the code.
    const bool hasFormatCode = code >= uint32_t(kFormatCodeBase);
    // Examples: code 20001 gives version 1; 20005 gives 5, still read with the version-1 layout;
    // code 12 is below the base, so version 0 with countX 12. min caps huge codes at INT32_MAX.
    const int32_t version = hasFormatCode ? int32_t(std::min<uint32_t>(code - kFormatCodeBase, INT32_MAX)) : 0;
    if (!ReadHeaderFields(version >= 1)) {
        lastError_ = path + ": " + lastError_;
        return false;
    }
    // Must follow ReadHeaderFields, which overwrites countX_ with its own value.
    if (!hasFormatCode)
        countX_ = int32_t(code);
    version_ = version;
    if (!CheckHeader()) {
        lastError_ = path + ": " + lastError_;
        return false;
    }
    return true;
}

// Reads the rest of the header (after its first i32) into the fields, all or nothing.
bool KsiFile::ReadHeaderFields(bool versionOne)
{
    // 129 or 85 bytes remain after the first i32; the buffer is sized for the larger header.
    const int rest = (versionOne ? kHeaderBytesVersion1 : kHeaderBytesVersion0) - 4;
    uint8_t bytes[kHeaderBytesVersion1];
    if (std::fread(bytes, 1, size_t(rest), file_) != size_t(rest))
        return Fail("the file is too short for its header.");
    // Header size read so far, 133 or 89, the start of the room left for records.
    readPosition_ = uint64_t(rest) + 4;

    FieldReader r(bytes);
    // In a version-0 file the first field was countX itself; the caller stores it.
    const int32_t countX = versionOne ? r.I32() : countX_;
    const int32_t countY = r.I32();
    const int32_t pictureWidth = r.I32();
    const int32_t pictureHeight = r.I32();
    const double stepX = r.F64();
    const double stepY = r.F64();
    const double scale = r.F64();
    const uint8_t inch = r.U8();
    // Only 0 and 1 are meaningful; any other byte marks a file that is not a scan image.
    if (inch > 1)
        return Fail("the unit flag is neither inch nor millimetre.");
    if (versionOne) {
        fovPercent_ = r.F64();
        cameraWidth_ = r.I32();
        cameraHeight_ = r.I32();
        desiredResolution_ = r.F64();
        pixelsPerResolution_ = r.F64();
        cameraAngle_ = r.F64();
    }
    AffineMatrix m;
    m.a = r.F64();
    m.b = r.F64();
    m.c = r.F64();
    m.d = r.F64();
    m.e = r.F64();
    m.f = r.F64();

    countX_ = countX;
    countY_ = countY;
    pictureWidth_ = pictureWidth;
    pictureHeight_ = pictureHeight;
    stepX_ = stepX;
    stepY_ = stepY;
    scale_ = scale;
    inch_ = inch != 0;
    matrix_ = m;
    return true;
}

// Refuses values that no scan can have, before any size is computed from them.
bool KsiFile::CheckHeader()
{
    // Counts and sizes are checked first because PictureRawLength and GetPictureCount are derived
    // from them below.
    if (countX_ <= 0 || countY_ <= 0)
        return Fail("the picture grid " + std::to_string(countX_) + " x " + std::to_string(countY_) +
                    " is empty or negative.");
    if (pictureWidth_ <= 0 || pictureHeight_ <= 0)
        return Fail("the picture size " + std::to_string(pictureWidth_) + " x " + std::to_string(pictureHeight_) +
                    " is empty or negative.");
    // The record head stores the raw length as u32. For 30000 x 20000: 90000 x 20000 = 1.8e9,
    // which fits; 40000 x 40000 gives 4.8e9 and is refused.
    if (PictureRawLength() > std::numeric_limits<uint32_t>::max())
        return Fail("the picture size " + std::to_string(pictureWidth_) + " x " + std::to_string(pictureHeight_) +
                    " is too large.");
    // AllFinite is needed because every comparison with NaN is false, so "stepX_ <= 0.0" alone
    // would let NaN through.
    if (!AllFinite({stepX_, stepY_, scale_}) || stepX_ <= 0.0 || stepY_ <= 0.0 || scale_ <= 0.0)
        return Fail("the picture step and the scale must be positive numbers.");
    if (!AllFinite({matrix_.a, matrix_.b, matrix_.c, matrix_.d, matrix_.e, matrix_.f}))
        return Fail("the picture transform holds an invalid number.");
    if (version_ >= 1) {
        if (!std::isfinite(fovPercent_) || fovPercent_ <= 0.0 || fovPercent_ > 100.0)
            return Fail("the usable field of view must lie between 0 and 100 percent.");
        if (cameraWidth_ < 0 || cameraHeight_ < 0)
            return Fail("the camera size is negative.");
        if (!AllFinite({desiredResolution_, pixelsPerResolution_, cameraAngle_}))
            return Fail("the resolution or the camera angle holds an invalid number.");
    }
    // Every record takes at least its 8-byte head and a minimal zlib stream.
    const uint64_t available = fileSize_ - std::min(fileSize_, readPosition_);
    const uint64_t maxRecords = available / (kPictureRecordHeaderBytes + kMinPackedLength);
    if (uint64_t(GetPictureCount()) > maxRecords)
        return Fail("the file is incomplete: its header lists " + std::to_string(GetPictureCount()) +
                    " pictures, but it can hold at most " + std::to_string(maxRecords) + ".");
    return true;
}

bool KsiFile::ReadPicture(std::vector<uint8_t>& picture)
{
    // Taken before ReadPackedPicture advances picturesRead_, so the message names the picture just
    // read.
    const int64_t index = picturesRead_;
    uint32_t rawLength = 0;
    if (!ReadPackedPicture(packed_, rawLength))
        return false;
    std::string error;
    if (!UnpackPicture(packed_, rawLength, picture, index, error))
        return Fail(std::move(error));
    return true;
}

bool KsiFile::ReadPackedPicture(std::vector<uint8_t>& packed, uint32_t& rawLength)
{
    lastError_.clear();
    if (!file_)
        return Fail("The scan image file is not open.");
    const std::string label = PictureLabel(picturesRead_);
    if (picturesRead_ >= GetPictureCount())
        return Fail("The scan image file holds no further picture.");

    uint8_t head[kPictureRecordHeaderBytes];
    if (std::fread(head, 1, sizeof head, file_) != sizeof head)
        return Fail(label + " is missing: the file ends early.");
    readPosition_ += sizeof head;
    FieldReader r(head);
    rawLength = r.U32();
    const uint32_t packedLength = r.U32();

    // Matching the header bounds the picture allocation by CheckHeader's u32 limit.
    if (rawLength != PictureRawLength())
        return Fail(label + " has " + std::to_string(rawLength) + " bytes; the header's picture size needs " +
                    std::to_string(PictureRawLength()) + ".");
    // A 640 x 480 picture is 921600 raw bytes and needs at least 890 packed bytes: 889 x 1032 +
    // 4096 = 921544 is too few, while 890 gives 922576.
    if (packedLength < kMinPackedLength || uint64_t(rawLength) > uint64_t(packedLength) * kMaxDeflateRatio + kDeflateSlack)
        return Fail(label + " has too little compressed data for its size.");
    // The packed length cannot exceed the bytes left in the file, so a forged length cannot cause
    // a huge resize.
    if (uint64_t(packedLength) > fileSize_ - std::min(fileSize_, readPosition_))
        return Fail(label + " is cut short: the file ends early.");

    try {
        packed.resize(packedLength);
    } catch (const std::bad_alloc&) {
        return Fail("Not enough memory for " + label + ".");
    }
    if (std::fread(packed.data(), 1, packedLength, file_) != packedLength)
        return Fail(label + " is cut short: the file ends early.");
    readPosition_ += packedLength;
    // Advanced only once the whole record is read.
    ++picturesRead_;
    return true;
}

bool KsiFile::UnpackPicture(const std::vector<uint8_t>& packed, uint32_t rawLength, std::vector<uint8_t>& picture,
                            int64_t index, std::string& error)
{
    const std::string label = PictureLabel(index);
    try {
        picture.resize(rawLength);
    } catch (const std::bad_alloc&) {
        error = "Not enough memory for " + label + ".";
        return false;
    }
    // The capacity is exactly rawLength; a stream that would produce more fails with a zlib error
    // and is reported as damaged.
    uLongf produced = rawLength;
    const int result = uncompress(picture.data(), &produced, packed.data(), uLong(packed.size()));
    if (result != Z_OK) {
        error = label + " is damaged: its data cannot be decompressed.";
        return false;
    }
    // A valid stream that ends early yields Z_OK with fewer bytes, so the length is compared as
    // well.
    if (produced != rawLength) {
        error = label + " holds fewer bytes than its header says.";
        return false;
    }
    return true;
}

bool KsiFile::Close()
{
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    // Nothing being written counts as success; otherwise the result of Commit decides.
    if (!writer_.IsOpen() || writer_.Commit())
        return true;
    return Fail("The scan image file could not be completed" + Cause(errno) + ".");
}
