// RasterImage: loading raster files.
//
// FreeImage reads a truncated BMP, TARGA, PCX or TIFF without complaint (a TARGA file of 0 bytes
// even loads as a picture). So every read goes through our own file I/O, which notices a loader
// asking for bytes beyond the end of the file (BMP, TIFF, JPEG); TARGA and PCX, whose loaders read
// through buffers, are checked against their own headers. A damaged file is refused with a reason
// that LastLoadError() gives.
#include "raster/RasterImage.h"

#include "raster/PlainBmpReader.h"
#include "raster/QtBitmapReader.h"

#include <FreeImage.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

thread_local std::string lastLoadError;

// The messages FreeImage reports while a load runs on this thread.
thread_local std::vector<std::string>* loadMessages = nullptr;

void CollectFreeImageMessage(FREE_IMAGE_FORMAT, const char* message)
{
    if (loadMessages)
        loadMessages->emplace_back(message ? message : "");
}

void InstallMessageCollector()
{
    static std::once_flag once;
    std::call_once(once, [] { FreeImage_SetOutputMessage(&CollectFreeImageMessage); });
}

struct WatchedFile {
    FILE* file = nullptr;
    long size = 0;
    int shortReads = 0;
    int readsAtEnd = 0;
};

unsigned ReadWatched(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    auto* watched = static_cast<WatchedFile*>(handle);
    if (size != 0 && count != 0 && std::ftell(watched->file) >= watched->size)
        ++watched->readsAtEnd;
    const size_t read = std::fread(buffer, size, count, watched->file);
    if (read < count)
        ++watched->shortReads;
    return static_cast<unsigned>(read);
}

unsigned WriteNothing(void*, unsigned, unsigned, fi_handle)
{
    return 0;
}

int SeekWatched(fi_handle handle, long offset, int origin)
{
    return std::fseek(static_cast<WatchedFile*>(handle)->file, offset, origin);
}

long TellWatched(fi_handle handle)
{
    return std::ftell(static_cast<WatchedFile*>(handle)->file);
}

const char* FormatName(FREE_IMAGE_FORMAT format)
{
    switch (format) {
    case FIF_BMP: return "BMP";
    case FIF_JPEG: return "JPEG";
    case FIF_PCX: return "PCX";
    case FIF_TARGA: return "TARGA";
    case FIF_TIFF: return "TIFF";
    default: return "raster";
    }
}

// Reads a file front to back without holding it in memory.
class FileWalk {
public:
    FileWalk(FILE* file, uint64_t size) : file_(file), size_(size) { std::rewind(file_); }
    ~FileWalk() { std::rewind(file_); }
    uint64_t Size() const { return size_; }
    uint64_t At() const { return at_; }
    // The next byte, or -1 at the end.
    int Next()
    {
        const int byte = std::getc(file_);
        if (byte != EOF)
            ++at_;
        return byte;
    }
    bool Skip(uint64_t bytes)
    {
        if (at_ + bytes > size_ || std::fseek(file_, static_cast<long>(bytes), SEEK_CUR) != 0)
            return false;
        at_ += bytes;
        return true;
    }
    int ByteAt(uint64_t position)
    {
        if (position >= size_ || std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0)
            return -1;
        at_ = position;
        return Next();
    }
    bool Header(uint8_t* bytes, size_t count)
    {
        std::rewind(file_);
        at_ = 0;
        if (std::fread(bytes, 1, count, file_) != count)
            return false;
        at_ = count;
        return true;
    }

private:
    FILE* file_;
    uint64_t size_;
    uint64_t at_ = 0;
};

uint32_t Le16(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8;
}

// Whether a TARGA file holds every pixel its header promises. Its loader fills missing pixels
// with whatever is in memory, so the check is ours.
bool TargaHasAllPixels(FileWalk& file)
{
    uint8_t header[18];
    if (!file.Header(header, sizeof(header)))
        return false;
    const uint32_t imageType = header[2];
    if (imageType != 1 && imageType != 2 && imageType != 3 && imageType != 9 && imageType != 10 && imageType != 11)
        return false;  // no picture, or a kind the loader would guess at
    const uint32_t mapBytes = header[1] ? Le16(header + 5) * ((header[7] + 7u) / 8u) : 0;
    const uint64_t pixels = uint64_t(Le16(header + 12)) * Le16(header + 14);
    const uint32_t pixelBytes = (header[16] + 7u) / 8u;
    const uint64_t start = 18 + header[0] + mapBytes;
    if (imageType == 1 || imageType == 2 || imageType == 3)
        return start + pixels * pixelBytes <= file.Size();
    if (!file.Skip(start - 18))
        return false;
    // Run-length packets: a header byte, then one pixel for a run or `count` raw pixels.
    for (uint64_t done = 0; done < pixels;) {
        const int packet = file.Next();
        if (packet < 0)
            return false;
        const uint64_t count = (packet & 0x7Fu) + 1u;
        if (!file.Skip((packet & 0x80) ? pixelBytes : count * pixelBytes))
            return false;
        done += count;
    }
    return true;
}

// Whether a PCX file holds every scan line its header promises (and, for 256 colours, the
// palette after them). Its loader, too, reads on past the end without noticing.
bool PcxHasAllPixels(FileWalk& file)
{
    uint8_t header[128];
    if (!file.Header(header, sizeof(header)))
        return false;
    const int64_t rows = int64_t(Le16(header + 10)) - int64_t(Le16(header + 6)) + 1;
    const int64_t columns = int64_t(Le16(header + 8)) - int64_t(Le16(header + 4)) + 1;
    // Each plane's line must hold the whole width, or the loader writes past its line buffer.
    if (columns <= 0 || uint64_t(Le16(header + 66)) * 8 < uint64_t(columns) * header[3])
        return false;
    const uint64_t needed = rows > 0 ? uint64_t(Le16(header + 66)) * header[65] * uint64_t(rows) : 0;
    uint64_t end = file.Size();
    if (header[1] == 5 && header[3] == 8 && header[65] == 1) {
        if (end < 128 + 769 || file.ByteAt(end - 769) != 12)
            return false;
        end -= 769;
        file.Header(header, sizeof(header));
    }
    if (header[2] != 1)
        return 128 + needed <= end;
    for (uint64_t decoded = 0; decoded < needed;) {
        if (file.At() >= end)
            return false;
        const int byte = file.Next();
        if (byte < 0)
            return false;
        if (byte >= 0xC0) {
            if (file.At() >= end || file.Next() < 0)
                return false;
            decoded += byte & 0x3Fu;
        } else {
            ++decoded;
        }
    }
    return true;
}

// A loader that asked for bytes beyond the end of the file read a truncated file: the BMP and
// TIFF loaders read exactly what the file holds; the JPEG decoder reads through a buffer, so only
// a request at the very end counts for it.
bool IsTruncated(FREE_IMAGE_FORMAT format, const WatchedFile& watched, const std::vector<std::string>& messages)
{
    if (!messages.empty())
        return true;  // the decoder reported an error, even if it handed back a picture
    switch (format) {
    case FIF_JPEG: return watched.readsAtEnd > 0;
    case FIF_TARGA:  // its pixels were counted before decoding
    case FIF_PCX: return false;
    default: return watched.readsAtEnd > 0 || watched.shortReads > 0;
    }
}

// Whether an uncompressed BMP holds every row its header promises; compressed ones are judged by
// the loader's reads.
bool BmpHasAllPixels(FileWalk& file)
{
    uint8_t header[34];
    if (!file.Header(header, sizeof(header)))
        return false;
    const uint32_t pixelOffset = Le16(header + 10) | Le16(header + 12) << 16;
    const uint32_t infoSize = Le16(header + 14) | Le16(header + 16) << 16;
    const uint32_t compression = Le16(header + 30) | Le16(header + 32) << 16;
    if (infoSize < 40 || (compression != 0 && compression != 3))
        return true;
    const int64_t width = static_cast<int32_t>(Le16(header + 18) | Le16(header + 20) << 16);
    const int64_t height = static_cast<int32_t>(Le16(header + 22) | Le16(header + 24) << 16);
    const uint32_t bitCount = Le16(header + 28);
    const uint64_t pitch = (uint64_t(width > 0 ? width : 0) * bitCount + 31) / 32 * 4;
    return pixelOffset + pitch * uint64_t(height < 0 ? -height : height) <= file.Size();
}

// The most bytes of decoded picture that one byte of a file can hold, by format: 255 pixels per two-byte
// BMP run, 128 pixels per TARGA packet, 63 per two-byte PCX run; a flat JPEG block of 64 pixels takes a
// few bits; TIFF's deflate reaches about 1:1032 and its LZW and fax codes more. Real files stay far
// below these; a header claiming more than this is damaged, and decoding it would only fill memory.
uint64_t MaxExpansion(FREE_IMAGE_FORMAT format)
{
    switch (format) {
    case FIF_JPEG: return 1024;
    case FIF_TIFF: return 4096;
    default: return 256;
    }
}

// The size of a BMP file's info header (40 for the common one), 0 when the file is too short.
uint32_t BmpInfoHeaderSize(FileWalk& file)
{
    uint8_t header[18];
    if (!file.Header(header, sizeof(header)))
        return 0;
    return Le16(header + 14) | Le16(header + 16) << 16;
}

// Below this a picture is decoded whatever the file's size: small enough to be quick.
constexpr uint64_t kAlwaysDecodedBytes = uint64_t(64) << 20;

uint64_t PhysicalMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : UINT64_MAX;
}

// Refuses a file before its pixels are decoded: when its pixel data is visibly short, or when its
// header asks for a picture larger than this computer's memory (a damaged header may claim
// billions of pixels, and the loader would try to fill them).
std::optional<std::string> CheckBeforeDecoding(FREE_IMAGE_FORMAT format, WatchedFile& watched, FreeImageIO& io)
{
    {
        FileWalk walk(watched.file, static_cast<uint64_t>(watched.size));
        const bool complete = format == FIF_TARGA ? TargaHasAllPixels(walk)
                              : format == FIF_PCX ? PcxHasAllPixels(walk)
                              : format == FIF_BMP ? BmpHasAllPixels(walk)
                                                  : true;
        if (!complete)
            return std::string("truncated");
    }
    FIBITMAP* header = FreeImage_LoadFromHandle(format, &io, static_cast<fi_handle>(&watched), FIF_LOAD_NOPIXELS);
    std::rewind(watched.file);
    watched.shortReads = 0;
    watched.readsAtEnd = 0;
    if (!header)
        return std::string("truncated");
    const uint64_t width = FreeImage_GetWidth(header);
    const uint64_t height = FreeImage_GetHeight(header);
    const uint64_t rowBytes = (width * FreeImage_GetBPP(header) + 31) / 32 * 4;
    const uint64_t bytes = rowBytes * height;
    FreeImage_Unload(header);
    if (bytes > PhysicalMemory())
        return "too large: its picture needs " + std::to_string(bytes >> 20) + " MB, more than this computer's memory";
    if (bytes > kAlwaysDecodedBytes && bytes / MaxExpansion(format) > uint64_t(watched.size))
        return "damaged: its header claims a picture of " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels, more than its " + std::to_string(watched.size) + " bytes can hold";
    return std::nullopt;
}

// Bitmaps of other pixel types (16-bit grey or 48-bit TIFF, floats) become ordinary bitmaps, and
// 16-bit pixels other than 5-5-5 become 24-bit, so every pixel reader can trust the depth.
FIBITMAP* ToOrdinaryBitmap(FIBITMAP* bitmap)
{
    FIBITMAP* result = bitmap;
    if (FreeImage_GetImageType(result) != FIT_BITMAP) {
        FIBITMAP* converted = FreeImage_ConvertToStandardType(result, TRUE);
        FreeImage_Unload(result);
        result = converted;
        if (!result)
            return nullptr;
    }
    const unsigned bpp = FreeImage_GetBPP(result);
    const bool plainWords = bpp != 16 || FreeImage_GetRedMask(result) == 0 ||
                            (FreeImage_GetRedMask(result) == FI16_555_RED_MASK &&
                             FreeImage_GetGreenMask(result) == FI16_555_GREEN_MASK &&
                             FreeImage_GetBlueMask(result) == FI16_555_BLUE_MASK);
    const bool knownDepth = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
    if (!plainWords || !knownDepth) {
        FIBITMAP* converted = FreeImage_ConvertTo24Bits(result);
        FreeImage_Unload(result);
        result = converted;
    }
    return result;
}

FIBITMAP* Fail(const std::string& text)
{
    lastLoadError = text;
    return nullptr;
}

} // namespace

const std::string& RasterImage::LastLoadError()
{
    return lastLoadError;
}

FIBITMAP* RasterImage::LoadBitmapByExtension(const std::string& path, int flags)
{
    lastLoadError.clear();
    const std::string quoted = "\"" + path + "\"";
    const FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(path.c_str());
    if (format != FIF_BMP && format != FIF_JPEG && format != FIF_PCX && format != FIF_TARGA && format != FIF_TIFF)
        return Fail("Cannot open " + quoted + ": only BMP, JPEG, PCX, TARGA and TIFF files can be opened.");

    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return Fail("Cannot open " + quoted + ": the file does not exist.");
    if (!S_ISREG(status.st_mode))
        return Fail("Cannot open " + quoted + ": it is not a file.");
    if (status.st_size == 0)
        return Fail("Cannot open " + quoted + ": the file is empty.");

    WatchedFile watched;
    watched.file = std::fopen(path.c_str(), "rb");
    if (!watched.file)
        return Fail("Cannot open " + quoted + ": the file cannot be read.");
    watched.size = static_cast<long>(status.st_size);

    const std::string damaged = "Cannot open " + quoted + ": the file is truncated or is not a valid " +
                                FormatName(format) + " file";
    bool newerBmp = false;
    bool complete = false;
    if (format == FIF_BMP) {
        FileWalk walk(watched.file, static_cast<uint64_t>(watched.size));
        newerBmp = QtBitmapReader::IsNewerBmpHeader(BmpInfoHeaderSize(walk));
        complete = newerBmp && BmpHasAllPixels(walk);
    }
    if (newerBmp) {
        std::fclose(watched.file);
        std::string reason;
        FIBITMAP* bitmap = complete ? QtBitmapReader::Read(path, reason) : nullptr;
        if (!bitmap)
            return Fail(damaged + (reason.empty() ? "." : " (" + reason + ")."));
        return ToOrdinaryBitmap(bitmap);
    }

    InstallMessageCollector();
    std::vector<std::string> messages;
    loadMessages = &messages;
    FreeImageIO io{&ReadWatched, &WriteNothing, &SeekWatched, &TellWatched};
    const std::optional<std::string> refusal = CheckBeforeDecoding(format, watched, io);
    if (!refusal)
        messages.clear(); // only the decoding's own messages judge its result
    FIBITMAP* bitmap = refusal ? nullptr
                               : FreeImage_LoadFromHandle(format, &io, static_cast<fi_handle>(&watched), flags);
    loadMessages = nullptr;
    const bool truncated = bitmap && IsTruncated(format, watched, messages);
    std::fclose(watched.file);

    const std::string detail = messages.empty() ? "." : " (" + messages.front() + ").";
    if (refusal && (refusal->rfind("too large", 0) == 0 || refusal->rfind("damaged", 0) == 0))
        return Fail("Cannot open " + quoted + ": the file is " + *refusal + ".");
    if (!bitmap)
        return Fail(damaged + detail);
    if (truncated) {
        FreeImage_Unload(bitmap);
        return Fail(damaged + detail);
    }
    bitmap = ToOrdinaryBitmap(bitmap);
    if (!bitmap)
        return Fail("Cannot open " + quoted + ": its pixel format is not supported.");
    return bitmap;
}

bool RasterImage::LoadFile(const std::string& path, int flags)
{
    Free();
    if (flags == 0 && FreeImage_GetFIFFromFilename(path.c_str()) == FIF_BMP && PlainBmpReader::Read(path, *this)) {
        lastLoadError.clear();
        return true;
    }
    FIBITMAP* bitmap = LoadBitmapByExtension(path, flags);
    if (!bitmap)
        return false;
    if (!Attach(bitmap)) {
        FreeImage_Unload(bitmap);
        lastLoadError = "Cannot open \"" + path + "\": its picture cannot be taken over.";
        return false;
    }
    return true;
}
