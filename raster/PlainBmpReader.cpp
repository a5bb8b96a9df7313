#include "raster/PlainBmpReader.h"

#include "drawing/HugePages.h"
#include "raster/RasterImage.h"
#include "raster/RowBands.h"

#include <FreeImage.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kLargestRead = size_t(1) << 30;
// The picture is read in pieces of whole huge pages (the raster's large blocks start on one), at
// least two pieces to a thread, so no two threads fault in the same page.
constexpr uint64_t kPieceBytes = kHugePageSize;
constexpr int32_t kLeastPiecesPerThread = 2;

uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t Le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// The fields of the two headers that decide how the pixels are read.
struct PlainHeader {
    int32_t width = 0;
    int32_t height = 0;  // negative for rows stored top-down
    int bitsPerPixel = 0;
    uint32_t colours = 0;  // palette entries in the file
    uint32_t pixelOffset = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;

    uint32_t Rows() const { return height < 0 ? uint32_t(-int64_t(height)) : uint32_t(height); }
};

// The header of a file this reader takes, or false for any other (left to the general loader).
bool ReadPlainHeader(const uint8_t* bytes, uint64_t fileSize, PlainHeader& header)
{
    const uint8_t* info = bytes + kFileHeaderSize;
    if (bytes[0] != 'B' || bytes[1] != 'M' || Le32(info) != kInfoHeaderSize || Le16(info + 12) != 1 ||
        Le32(info + 16) != 0)
        return false;
    header.width = static_cast<int32_t>(Le32(info + 4));
    header.height = static_cast<int32_t>(Le32(info + 8));
    header.bitsPerPixel = Le16(info + 14);
    header.pixelOffset = Le32(bytes + 10);
    header.xPelsPerMeter = static_cast<int32_t>(Le32(info + 24));
    header.yPelsPerMeter = static_cast<int32_t>(Le32(info + 28));
    const uint32_t colorsUsed = Le32(info + 32);
    if (header.width <= 0 || header.height == 0 || header.height == INT32_MIN)
        return false;
    if (header.bitsPerPixel == 24) {
        if (colorsUsed != 0)
            return false;  // a colour table before true-colour pixels: rare, left to the loader
    } else if (header.bitsPerPixel == 1 || header.bitsPerPixel == 8) {
        const uint32_t maxColours = 1u << header.bitsPerPixel;
        header.colours = colorsUsed ? colorsUsed : maxColours;
        if (header.colours > maxColours)
            return false;
    } else {
        return false;
    }
    const uint64_t pitch = static_cast<uint64_t>(DibPitch(header.bitsPerPixel, header.width));
    const uint64_t paletteEnd = kFileHeaderSize + kInfoHeaderSize + 4 * uint64_t(header.colours);
    return header.pixelOffset >= paletteEnd && header.pixelOffset + pitch * header.Rows() <= fileSize;
}

bool ReadAt(int file, uint8_t* to, uint64_t bytes, uint64_t at)
{
    while (bytes > 0) {
        const ssize_t got = ::pread(file, to, static_cast<size_t>(std::min<uint64_t>(bytes, kLargestRead)),
                                    static_cast<off_t>(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        to += got;
        bytes -= static_cast<uint64_t>(got);
        at += static_cast<uint64_t>(got);
    }
    return true;
}

// Reads `bytes` bytes from offset `at` on several threads at once: for a large picture the kernel's
// copying and its clearing of the fresh pages take most of the load, and they then run on all
// processors.
bool ReadInPieces(int file, uint8_t* to, uint64_t bytes, uint64_t at)
{
    const auto pieces = static_cast<int32_t>(std::min<uint64_t>((bytes + kPieceBytes - 1) / kPieceBytes, INT32_MAX));
    const int32_t bands = RowBands::Count(pieces, 0, kLeastPiecesPerThread);
    const auto offset = [&](int32_t band) {
        return std::min(bytes, static_cast<uint64_t>(RowBands::Start(band, bands, 0, pieces)) * kPieceBytes);
    };
    std::vector<uint8_t> read(static_cast<size_t>(bands), 0);
    RowBands::Run(bands, [&](int32_t band) {
        const uint64_t from = offset(band);
        read[static_cast<size_t>(band)] = ReadAt(file, to + from, offset(band + 1) - from, at + from);
    });
    return std::all_of(read.begin(), read.end(), [](uint8_t done) { return done != 0; });
}

// The palette as FreeImage's loader leaves it: at 8 bits a grey ramp under the file's entries, which
// are copied whole (their fourth byte included).
bool ReadPalette(int file, const PlainHeader& header, RasterImage& image)
{
    RGBQUAD* palette = image.Palette();
    if (!palette)
        return true;
    if (header.bitsPerPixel == 8) {
        for (int i = 0; i < 256; ++i)
            palette[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    }
    return ReadAt(file, reinterpret_cast<uint8_t*>(palette), 4 * uint64_t(header.colours),
                  kFileHeaderSize + kInfoHeaderSize);
}

bool ReadPicture(int file, const PlainHeader& header, RasterImage& image)
{
    if (!image.CreateUninitialised(header.width, static_cast<int32_t>(header.Rows()), header.bitsPerPixel) ||
        !image.SetResolution(header.xPelsPerMeter) || !ReadPalette(file, header, image))
        return false;
    const uint64_t bytes = static_cast<uint64_t>(image.Pitch()) * header.Rows();
    if (!ReadInPieces(file, image.Bits(), bytes, header.pixelOffset))
        return false;
    image.Info()->biYPelsPerMeter = header.yPelsPerMeter;
    // The raster stores its rows bottom-up, as most files do.
    if (header.height < 0)
        image.FlipVertical();
    image.NormaliseBilevelPalette();
    image.InvalidateHistogram();
    return true;
}

} // namespace

bool PlainBmpReader::Read(const std::string& path, RasterImage& image)
{
    image.Free();
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    struct stat status {};
    uint8_t headers[kFileHeaderSize + kInfoHeaderSize];
    PlainHeader header;
    const bool read = ::fstat(file, &status) == 0 && S_ISREG(status.st_mode) &&
                      ReadAt(file, headers, sizeof(headers), 0) &&
                      ReadPlainHeader(headers, static_cast<uint64_t>(status.st_size), header) &&
                      ReadPicture(file, header, image);
    ::close(file);
    if (!read)
        image.Free();
    return read;
}
