/*
 * Reads, checks, builds, converts, writes and paints device-independent bitmaps held as byte
 * blocks. Each block is a 40-byte header (or a core header where allowed), then a colour table or
 * channel masks, then bottom-up pixel rows padded to 4 bytes. DibCheck is the gate: most functions
 * that take a DibBlock call it first and return zero or empty when it fails, while the raw-pointer
 * overloads trust their caller. DibReadHandle checks the header before it reads the table and
 * pixels. DibMakeSection turns a block into a top-down QImage, and DibFromSection goes back, so
 * depth changes pass through a QImage.
 */
#include "controls/DibFunctions.h"

#include <QBitmap>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Largest block the functions make or accept: pixel rows of a 100-megapixel 32-bit scan fit.
constexpr uint64_t kMaxDibBytes = uint64_t(1) << 30;
// Reads and block growth happen in 1 MiB steps, so a size field larger than the data costs at most
// one step past what arrived.
constexpr size_t kReadChunk = size_t(1) << 20;

// Fields are little-endian byte by byte, whatever the host order.
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
void Put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
void Put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// A header is taken as core only by its size field matching kDibCoreHeaderSize.
bool IsCore(const uint8_t* dib) { return Get32(dib) == kDibCoreHeaderSize; }

// Rounds up to a supported depth: 2 gives 4, 16 gives 24, 0 gives 1, and anything above 24 gives
// 32.
uint16_t RoundedBitCount(uint16_t bitCount)
{
    if (bitCount <= 1)
        return 1;
    if (bitCount <= 4)
        return 4;
    if (bitCount <= 8)
        return 8;
    if (bitCount <= 24)
        return 24;
    return 32;
}

bool IsValidBitCount(uint32_t bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Width times bits, rounded up to whole 32-bit words, in bytes: width 10 at 24 bits needs 271 / 32
// = 8 words, so 32 bytes with 2 of padding.
uint64_t RowBytesOf(uint64_t width, uint64_t bits) { return (width * bits + 31) / 32 * 4; }

// Callers may pass a null `why`, and then no reason is kept.
void SetWhy(std::string* why, std::string text)
{
    if (why)
        *why = std::move(text);
}

// The masks of the bit-field layout for 16 and 32 bits when the DIB gives none.
void DefaultMasks(uint16_t bits, uint32_t masks[3])
{
    // 16 bits gets 5 bits per channel with the top bit unused; any other depth gets 8 bits per
    // channel in the low 24 bits.
    if (bits == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else {
        masks[0] = 0xFF0000;
        masks[1] = 0x00FF00;
        masks[2] = 0x0000FF;
    }
}

// A channel scaled to 8 bits from its mask.
uint8_t Channel(uint32_t pixel, uint32_t mask)
{
    // Scales the channel's field to 0..255. With mask 0x7C00 the shift is 10 and the maximum is
    // 31, so a field of 16 gives 16 * 255 / 31 = 131, and a zero mask gives 0.
    const int shift = MaskShift(mask);
    if (shift < 0)
        return 0;
    const uint32_t max = mask >> shift;
    const uint32_t value = (pixel & mask) >> shift;
    return uint8_t(max == 0 ? 0 : value * 255 / max);
}

}  // namespace

uint8_t DibChannel(uint32_t pixel, uint32_t mask) { return Channel(pixel, mask); }

namespace {

// True when the masks equal the defaults for the depth, which lets DibMakeSection copy rows
// straight into a QImage.
bool IsStandardMasks(uint16_t bits, const uint32_t masks[3])
{
    uint32_t standard[3];
    DefaultMasks(bits, standard);
    return std::equal(masks, masks + 3, standard);
}

// The 16 colours of the standard VGA palette, for 4-bit conversions of pictures without a table.
const QRgb kVgaColors[16] = {0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080,
                             0xFF008080, 0xFFC0C0C0, 0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
                             0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};

// Loops because a read may return fewer bytes than asked; a return of 0 or -1 (end or error) gives
// false, with part of the buffer already filled.
bool ReadExactly(QIODevice& file, uint8_t* into, size_t count)
{
    while (count > 0) {
        const qint64 got = file.read(reinterpret_cast<char*>(into), qint64(std::min(count, kReadChunk)));
        if (got <= 0)
            return false;
        into += got;
        count -= size_t(got);
    }
    return true;
}

// Reads `count` bytes onto the end of the block, growing it chunk by chunk, so a size field that
// promises more than the file holds never allocates more than arrived.
bool Append(QIODevice& file, DibBlock& block, size_t count)
{
    // On failure only the chunk being read is cut off again, so chunks completed earlier in the
    // same call stay in the block.
    while (count > 0) {
        const size_t step = std::min(count, kReadChunk);
        const size_t at = block.size();
        block.resize(at + step);
        if (!ReadExactly(file, block.data() + at, step)) {
            block.resize(at);
            return false;
        }
        count -= step;
    }
    return true;
}

// The scratch buffer is at most one chunk; a count of 0 allocates nothing and succeeds.
bool Skip(QIODevice& file, uint64_t count)
{
    std::vector<uint8_t> scratch(std::min<uint64_t>(count, kReadChunk));
    while (count > 0) {
        const size_t step = size_t(std::min<uint64_t>(count, scratch.size()));
        if (!ReadExactly(file, scratch.data(), step))
            return false;
        count -= step;
    }
    return true;
}

// Fetches pixel (x, stored row r) of an indexed DIB.
uint8_t IndexAt(const uint8_t* row, int x, uint16_t bits)
{
    // 1-bit rows put the first pixel in the top bit: x = 10 is byte 1, bit 5. 4-bit rows put even
    // pixels in the high nibble.
    switch (bits) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4: return (x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
    default: return row[x];
    }
}

// Changes only this pixel's bits and leaves the other pixels in the byte; the index is cut to the
// pixel width.
void SetIndexAt(uint8_t* row, int x, uint16_t bits, uint8_t index)
{
    switch (bits) {
    case 1: {
        const uint8_t mask = uint8_t(0x80 >> (x % 8));
        row[x / 8] = (index & 1) ? (row[x / 8] | mask) : (row[x / 8] & ~mask);
        break;
    }
    case 4:
        if (x % 2 == 0)
            row[x / 2] = uint8_t((row[x / 2] & 0x0F) | ((index & 0x0F) << 4));
        else
            row[x / 2] = uint8_t((row[x / 2] & 0xF0) | (index & 0x0F));
        break;
    default:
        row[x] = index;
        break;
    }
}

// Core entries are 3 bytes and info entries 4, each stored blue, green, red. The count comes from
// DibColorCount, so the block must hold that many entries.
DibPalette TableOf(const uint8_t* dib)
{
    DibPalette palette;
    const uint16_t count = DibColorCount(dib);
    const bool core = IsCore(dib);
    const uint8_t* entry = dib + DibHeaderSize(dib);
    palette.reserve(count);
    for (uint16_t i = 0; i < count; ++i, entry += core ? 3 : 4)
        palette.push_back(qRgb(entry[2], entry[1], entry[0]));
    return palette;
}

// A 40-byte header with the given fields; every other field 0.
void WriteHeader(uint8_t* dib, int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                 uint32_t imageSize, uint32_t colorsUsed)
{
    std::memset(dib, 0, kDibInfoHeaderSize);
    Put32(dib, kDibInfoHeaderSize);
    Put32(dib + 4, uint32_t(width));
    Put32(dib + 8, uint32_t(height));
    Put16(dib + 12, 1);
    Put16(dib + 14, bits);
    Put32(dib + 16, compression);
    Put32(dib + 20, imageSize);
    // Offset 32 is colours-used; the resolution fields at 24 and 28 stay 0 until a caller fills
    // them.
    Put32(dib + 32, colorsUsed);
}

}  // namespace

// ---- Header fields ----

int MaskShift(uint32_t mask)
{
    // Counts the zero bits below the mask: 0x03E0 gives 5, and an empty mask gives -1, which
    // Channel turns into 0.
    if (mask == 0)
        return -1;
    int shift = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

void DibChannelMasks(const uint8_t* dib, uint32_t masks[3])
{
    // Masks are read only for an info header with bit-field compression; they sit right after the
    // header, where DibColorTableBytes counts kDibBitFieldsBytes for them.
    if (!IsCore(dib) && DibCompression(dib) == kDibBitFields) {
        const uint8_t* table = dib + DibHeaderSize(dib);
        for (int i = 0; i < 3; ++i)
            masks[i] = Get32(table + 4 * i);
    } else {
        DefaultMasks(DibBitCount(dib), masks);
    }
}

uint32_t DibHeaderSize(const uint8_t* dib) { return Get32(dib); }
// A core header holds 16-bit width and height at 4 and 6; an info header holds 32-bit values at 4
// and 8. Values of 0 or below are refused by DibCheck.
int32_t DibGetWidth(const uint8_t* dib) { return IsCore(dib) ? Get16(dib + 4) : int32_t(Get32(dib + 4)); }
int32_t DibGetHeight(const uint8_t* dib) { return IsCore(dib) ? Get16(dib + 6) : int32_t(Get32(dib + 8)); }
uint16_t DibPlanes(const uint8_t* dib) { return IsCore(dib) ? Get16(dib + 8) : Get16(dib + 12); }
uint16_t DibBitCount(const uint8_t* dib) { return IsCore(dib) ? Get16(dib + 10) : Get16(dib + 14); }
uint32_t DibCompression(const uint8_t* dib) { return IsCore(dib) ? kDibRgb : Get32(dib + 16); }
uint32_t DibImageSize(const uint8_t* dib) { return IsCore(dib) ? 0 : Get32(dib + 20); }
uint32_t DibColorsUsed(const uint8_t* dib) { return IsCore(dib) ? 0 : Get32(dib + 32); }
void DibSetImageSize(uint8_t* dib, uint32_t size) { Put32(dib + 20, size); }
void DibSetColorsUsed(uint8_t* dib, uint32_t count) { Put32(dib + 32, count); }

// A non-zero colours-used field wins, and core headers never have one. Otherwise 1, 4 and 8 bits
// get their full table and deeper pixels get none. DibCheck keeps the count within 256, so the
// uint16_t cannot wrap.
uint16_t DibColorCount(const uint8_t* dib)
{
    if (!IsCore(dib) && DibColorsUsed(dib) != 0)
        return uint16_t(DibColorsUsed(dib));
    switch (DibBitCount(dib)) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

// An 8-bit info header with colours-used 0 gives 256 * 4 = 1024 bytes; a 32-bit bit-field header
// gives only the mask bytes.
uint16_t DibColorTableBytes(const uint8_t* dib)
{
    if (IsCore(dib))
        return uint16_t(DibColorCount(dib) * 3);
    const uint16_t masks = DibCompression(dib) == kDibBitFields ? kDibBitFieldsBytes : 0;
    return uint16_t(DibColorCount(dib) * 4 + masks);
}

const uint8_t* DibPixels(const uint8_t* dib) { return dib + DibHeaderSize(dib) + DibColorTableBytes(dib); }
uint8_t* DibPixels(uint8_t* dib) { return dib + DibHeaderSize(dib) + DibColorTableBytes(dib); }

// Width is multiplied by the planes, which DibCheck holds at 1.
uint32_t DibRowBytes(const uint8_t* dib)
{
    return uint32_t(RowBytesOf(uint64_t(DibPlanes(dib)) * uint32_t(DibGetWidth(dib)), DibBitCount(dib)));
}

// Not const: when an info header's image size is 0, the computed row total is written into the
// header before it is used.
uint32_t DibTotalBytes(uint8_t* dib)
{
    if (IsCore(dib))
        return DibHeaderSize(dib) + DibColorTableBytes(dib) + DibRowBytes(dib) * uint32_t(DibGetHeight(dib));
    if (DibImageSize(dib) == 0)
        DibSetImageSize(dib, DibRowBytes(dib) * uint32_t(DibGetHeight(dib)));
    return DibHeaderSize(dib) + DibColorTableBytes(dib) + DibImageSize(dib);
}

// These block overloads return 0 for a block that fails DibCheck.
int32_t DibGetWidth(const DibBlock& dib) { return DibCheck(dib) ? DibGetWidth(dib.data()) : 0; }
int32_t DibGetHeight(const DibBlock& dib) { return DibCheck(dib) ? DibGetHeight(dib.data()) : 0; }
uint16_t DibBitCount(const DibBlock& dib) { return DibCheck(dib) ? DibBitCount(dib.data()) : 0; }
uint16_t DibColorCount(const DibBlock& dib) { return DibCheck(dib) ? DibColorCount(dib.data()) : 0; }
uint16_t DibColorTableBytes(const DibBlock& dib) { return DibCheck(dib) ? DibColorTableBytes(dib.data()) : 0; }
uint32_t DibRowBytes(const DibBlock& dib) { return DibCheck(dib) ? DibRowBytes(dib.data()) : 0; }
uint32_t DibTotalBytes(DibBlock& dib) { return DibCheck(dib) ? DibTotalBytes(dib.data()) : 0; }

// Checks, in order, header size, dimensions, planes, depth, compression and colours-used, and then
// that the whole bitmap fits both the block and kMaxDibBytes. Example: 100 x 50 at 8 bits needs
// rows of 100 bytes, so 5000 pixel bytes; with the 1024-byte table and the 40-byte header the
// block must hold 6064 bytes.
bool DibCheck(const uint8_t* block, size_t size, bool allowCore, std::string* why)
{
    if (!block || size < 4) {
        SetWhy(why, "the bitmap is too short for its header");
        return false;
    }
    const uint32_t headerSize = Get32(block);
    // A core header passes only when allowCore is set; otherwise it fails as an unsupported header
    // size.
    const bool core = headerSize == kDibCoreHeaderSize && allowCore;
    if (!core && headerSize != kDibInfoHeaderSize) {
        SetWhy(why, "bitmap header of " + std::to_string(headerSize) + " bytes is not supported (only 40)");
        return false;
    }
    if (size < headerSize) {
        SetWhy(why, "the bitmap is too short for its header");
        return false;
    }
    const int64_t width = DibGetWidth(block);
    const int64_t height = DibGetHeight(block);
    const uint32_t bits = DibBitCount(block);
    const uint32_t compression = DibCompression(block);
    if (width <= 0 || height <= 0) {
        SetWhy(why, "bitmap size " + std::to_string(width) + " x " + std::to_string(height) + " is not supported");
        return false;
    }
    if (DibPlanes(block) != 1) {
        SetWhy(why, "bitmap with " + std::to_string(DibPlanes(block)) + " planes is not supported");
        return false;
    }
    if (!IsValidBitCount(bits)) {
        SetWhy(why, "bitmap with " + std::to_string(bits) + " bits per pixel is not supported");
        return false;
    }
    // Uncompressed is accepted at any valid depth; bit fields only at 16 or 32 bits.
    if (compression != kDibRgb && !(compression == kDibBitFields && (bits == 16 || bits == 32))) {
        SetWhy(why, "bitmap compression " + std::to_string(compression) + " is not supported");
        return false;
    }
    const uint64_t colorsUsed = DibColorsUsed(block);
    // For 16, 24 and 32 bits up to 256 entries are allowed, and DibColorCount then counts them
    // into the table as well.
    const uint64_t colorLimit = bits <= 8 ? (uint64_t(1) << bits) : 256;
    if (colorsUsed > colorLimit) {
        SetWhy(why, "bitmap colour count " + std::to_string(colorsUsed) + " is out of range");
        return false;
    }
    const uint64_t rows = RowBytesOf(uint64_t(width), bits) * uint64_t(height);
    // A stored image size larger than the rows must also be present in the block.
    const uint64_t imageSize = std::max<uint64_t>(rows, DibImageSize(block));
    const uint64_t total = headerSize + uint64_t(DibColorTableBytes(block)) + imageSize;
    if (total > kMaxDibBytes || total > size) {
        SetWhy(why, "the bitmap's pixels need " + std::to_string(total) + " bytes, " + std::to_string(size) +
                        " are there");
        return false;
    }
    return true;
}

// The block form accepts core headers; the writing, resampling and remapping functions call the
// pointer form with core headers refused.
bool DibCheck(const DibBlock& dib, std::string* why) { return DibCheck(dib.data(), dib.size(), true, why); }

// ---- Creation ----

DibBlock DibAllocate(int32_t width, int32_t height, uint16_t bitCount)
{
    // The depth is rounded first, so a request for 16 bits yields a 24-bit block.
    const uint16_t bits = RoundedBitCount(bitCount);
    if (width <= 0 || height <= 0)
        return {};
    const uint64_t imageSize = RowBytesOf(uint64_t(width), bits) * uint64_t(height);
    const uint32_t compression = bits == 32 ? kDibBitFields : kDibRgb;
    // Indexed depths get a full table of zeros, 32 bits gets the three default masks, and 24 bits
    // gets nothing. The image size field is left at 0.
    const uint64_t table = bits <= 8 ? (uint64_t(1) << bits) * 4 : (bits == 32 ? kDibBitFieldsBytes : 0);
    const uint64_t total = kDibInfoHeaderSize + table + imageSize;
    if (total > kMaxDibBytes)
        return {};
    DibBlock dib;
    // Allocation failure gives an empty block rather than an exception.
    try {
        dib.assign(size_t(total), 0);
    } catch (const std::bad_alloc&) {
        return {};
    }
    WriteHeader(dib.data(), width, height, bits, compression, 0, 0);
    if (bits == 32) {
        uint32_t masks[3];
        DefaultMasks(32, masks);
        for (int i = 0; i < 3; ++i)
            Put32(dib.data() + kDibInfoHeaderSize + 4 * i, masks[i]);
    }
    return dib;
}

DibBlock DibAllocateForScreen(int32_t width, int32_t height)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, 24 bits is used. Every pixel byte is then set to 255, which reads
    // as white in 24- and 32-bit rows.
    DibBlock dib = DibAllocate(width, height, uint16_t(screen ? screen->depth() : 24));
    if (!dib.empty())
        std::fill(DibPixels(dib.data()), dib.data() + dib.size(), uint8_t(255));
    return dib;
}

DibBlock DibDuplicate(const DibBlock& dib) { return dib; }

// Copies the bytes without checking them; a null pointer gives an empty block.
DibBlock GlobalFromBytes(const void* bytes, size_t count)
{
    if (!bytes)
        return {};
    const auto* begin = static_cast<const uint8_t*>(bytes);
    return DibBlock(begin, begin + count);
}

// ---- Files ----

DibBlock DibReadHandle(QIODevice& file, std::string* why)
{
    // The file header holds the type at 0, the file size at 2 and the pixel offset at 10.
    uint8_t fileHeader[kDibFileHeaderSize];
    if (!ReadExactly(file, fileHeader, sizeof(fileHeader))) {
        SetWhy(why, "the file is too short for a BMP file header");
        return {};
    }
    if (Get16(fileHeader) != kDibFileType) {
        SetWhy(why, "not a BMP file (it does not begin with \"BM\")");
        return {};
    }
    // Reads only the size field first, so any header that is not 40 bytes is refused before more
    // is read.
    DibBlock dib(4);
    if (!ReadExactly(file, dib.data(), 4)) {
        SetWhy(why, "the file ends inside the bitmap header");
        return {};
    }
    if (Get32(dib.data()) != kDibInfoHeaderSize) {
        SetWhy(why, "bitmap header of " + std::to_string(Get32(dib.data())) + " bytes is not supported (only 40)");
        return {};
    }
    if (!Append(file, dib, kDibInfoHeaderSize - 4)) {
        SetWhy(why, "the file ends inside the bitmap header");
        return {};
    }
    uint8_t* header = dib.data();
    // An indexed bitmap with colours-used 0 gets its full count written in (4 bits gives 16), so
    // the table read below has an explicit length.
    if (DibColorsUsed(header) == 0 && DibBitCount(header) <= 8)
        DibSetColorsUsed(header, uint32_t(1) << std::min<uint16_t>(DibBitCount(header), 8));
    // The pixels are as many rows as the size gives; the image size field is made to match them.
    const uint64_t rows = RowBytesOf(uint64_t(std::max(DibGetWidth(header), 0)), DibBitCount(header)) *
                          uint64_t(std::max(DibGetHeight(header), 0));
    // Capped so the 32-bit field cannot wrap; an oversized bitmap then fails the check on its
    // total.
    DibSetImageSize(header, uint32_t(std::min<uint64_t>(rows, kMaxDibBytes)));
    // Every field must describe a bitmap within the limits before anything more is read (the check
    // reads only the header).
    if (!DibCheck(header, size_t(kMaxDibBytes), false, why))
        return {};
    const uint64_t tableBytes = DibColorTableBytes(header);
    // Pixel bytes come from width and height, not from the image size field in the file.
    const uint64_t needed = kDibFileHeaderSize + kDibInfoHeaderSize + tableBytes + rows;
    const uint32_t fileSize = Get32(fileHeader + 2);
    if (fileSize < needed) {
        SetWhy(why, "the file size field (" + std::to_string(fileSize) + ") is smaller than the bitmap (" +
                        std::to_string(needed) + " bytes)");
        return {};
    }
    // On a seekable device, the bytes left plus the file and info headers already read must cover
    // the bitmap; sequential devices rely on Append stopping at end of data.
    if (!file.isSequential() && uint64_t(file.size() - file.pos()) + kDibFileHeaderSize + kDibInfoHeaderSize < needed) {
        SetWhy(why, "the file is shorter than its bitmap (" + std::to_string(needed) + " bytes)");
        return {};
    }
    if (!Append(file, dib, size_t(tableBytes))) {
        SetWhy(why, "the file ends inside the colour table");
        return {};
    }
    const uint64_t tableEnd = kDibFileHeaderSize + kDibInfoHeaderSize + tableBytes;
    const uint32_t pixelOffset = Get32(fileHeader + 10);
    // An offset of 0 means the pixels follow the table directly. Otherwise the offset must leave
    // room for the rows before fileSize, and the gap after the table is skipped.
    if (pixelOffset != 0) {
        if (pixelOffset < tableEnd || pixelOffset > fileSize - rows) {
            SetWhy(why, "the pixel offset " + std::to_string(pixelOffset) + " points outside the pixels");
            return {};
        }
        if (!Skip(file, pixelOffset - tableEnd)) {
            SetWhy(why, "the file ends before its pixels");
            return {};
        }
    }
    if (!Append(file, dib, size_t(rows))) {
        SetWhy(why, "the file ends inside the pixels");
        return {};
    }
    // A final check of the assembled block; any failure returns an empty block.
    return DibCheck(dib, why) ? dib : DibBlock();
}

DibBlock DibReadFile(const QString& path, std::string* why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        SetWhy(why, "cannot open " + path.toStdString());
        return {};
    }
    return DibReadHandle(file, why);
}

bool DibWriteHandle(const DibBlock& dib, QIODevice& file)
{
    // Core blocks are refused. The file gets exactly the header, the table and the row bytes, so
    // stored image size and trailing bytes do not carry over.
    if (!DibCheck(dib.data(), dib.size(), false, nullptr))
        return false;
    const uint8_t* header = dib.data();
    const uint32_t tableBytes = DibColorTableBytes(header);
    const uint32_t imageSize = DibRowBytes(header) * uint32_t(DibGetHeight(header));
    uint8_t fileHeader[kDibFileHeaderSize] = {};
    Put16(fileHeader, kDibFileType);
    Put32(fileHeader + 2, kDibFileHeaderSize + kDibInfoHeaderSize + tableBytes + imageSize);
    Put32(fileHeader + 10, kDibFileHeaderSize + kDibInfoHeaderSize + tableBytes);
    DibBlock data(dib.begin(), dib.begin() + kDibInfoHeaderSize + tableBytes + imageSize);
    // Written into the copy, so the caller's block keeps its own image size field.
    DibSetImageSize(data.data(), imageSize);
    return file.write(reinterpret_cast<const char*>(fileHeader), sizeof(fileHeader)) == qint64(sizeof(fileHeader)) &&
           file.write(reinterpret_cast<const char*>(data.data()), qint64(data.size())) == qint64(data.size());
}

bool DibWriteFile(const DibBlock& dib, const QString& path)
{
    // Checked before opening, so an invalid block never truncates an existing file.
    if (!DibCheck(dib))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && DibWriteHandle(dib, file);
}

// ---- Palettes ----

DibPalette DibMakePalette(const uint8_t* dib) { return TableOf(dib); }
DibPalette DibMakePalette(const DibBlock& dib) { return DibCheck(dib) ? TableOf(dib.data()) : DibPalette(); }

// ---- Bitmaps and sections ----

QPixmap DibMakeBitmap(const DibBlock& dib)
{
    // An empty pixmap when the block fails DibCheck or its image cannot be made.
    const DibSection section = DibMakeSection(dib);
    return section.IsNull() ? QPixmap() : QPixmap::fromImage(section.image);
}

DibSection DibMakeSection(const uint8_t* dib)
{
    // Trusts the block. DIB rows are stored bottom up, so stored row r lands on scan line height -
    // 1 - r.
    DibSection section;
    if (!dib)
        return section;
    const int width = DibGetWidth(dib);
    const int height = DibGetHeight(dib);
    const uint16_t bits = DibBitCount(dib);
    const uint32_t rowBytes = DibRowBytes(dib);
    const uint8_t* pixels = DibPixels(dib);
    QImage image;
    // Every indexed depth widens to one byte per pixel in an Indexed8 image that carries the DIB's
    // table.
    if (bits <= 8) {
        image = QImage(width, height, QImage::Format_Indexed8);
        if (image.isNull())
            return section;
        const DibPalette table = TableOf(dib);
        image.setColorTable(QList<QRgb>(table.begin(), table.end()));
        for (int r = 0; r < height; ++r) {
            const uint8_t* row = pixels + size_t(r) * rowBytes;
            uchar* line = image.scanLine(height - 1 - r);
            for (int x = 0; x < width; ++x)
                line[x] = IndexAt(row, x, bits);
        }
    } else {
        uint32_t masks[3];
        DibChannelMasks(dib, masks);
        // With standard masks the rows copy straight into a format with the same byte layout.
        // Other masks are scaled channel by channel into RGB32 and then converted.
        const bool direct = IsStandardMasks(bits, masks);
        const QImage::Format format =
            bits == 16 ? QImage::Format_RGB555 : (bits == 24 ? QImage::Format_BGR888 : QImage::Format_RGB32);
        image = QImage(width, height, direct ? format : QImage::Format_RGB32);
        if (image.isNull())
            return section;
        const size_t lineBytes = size_t(width) * (bits / 8);
        for (int r = 0; r < height; ++r) {
            const uint8_t* row = pixels + size_t(r) * rowBytes;
            uchar* line = image.scanLine(height - 1 - r);
            if (direct) {
                std::memcpy(line, row, lineBytes);
                // The DIB's fourth byte is not alpha, so it is forced opaque.
                if (bits == 32) {
                    for (int x = 0; x < width; ++x)
                        line[4 * x + 3] = 0xFF;
                }
                continue;
            }
            auto* out = reinterpret_cast<QRgb*>(line);
            for (int x = 0; x < width; ++x) {
                const uint32_t pixel = bits == 16 ? Get16(row + 2 * x) : Get32(row + 4 * x);
                out[x] = qRgb(Channel(pixel, masks[0]), Channel(pixel, masks[1]), Channel(pixel, masks[2]));
            }
        }
        // Example: 16 bits with masks 0xF800, 0x07E0, 0x001F is not standard. A green field of 63
        // scales to 255, then loses its low bits in RGB555.
        if (!direct)
            image = image.convertToFormat(format);
    }
    section.image = std::move(image);
    section.bitCount = bits;
    // Only an info header carries resolution; core sections keep the defaults.
    if (!IsCore(dib)) {
        section.xPelsPerMeter = int32_t(Get32(dib + 24));
        section.yPelsPerMeter = int32_t(Get32(dib + 28));
    }
    return section;
}

DibSection DibMakeSection(const DibBlock& dib) { return DibCheck(dib) ? DibMakeSection(dib.data()) : DibSection(); }

DibBlock DibFromSection(const DibSection& section)
{
    const QImage& image = section.image;
    if (image.isNull() || !IsValidBitCount(section.bitCount))
        return {};
    const uint16_t bits = section.bitCount;
    DibBlock dib = DibAllocate(image.width(), image.height(), bits);
    if (dib.empty())
        return {};
    uint8_t* header = dib.data();
    Put32(header + 24, uint32_t(section.xPelsPerMeter));
    Put32(header + 28, uint32_t(section.yPelsPerMeter));
    const int width = image.width();
    const int height = image.height();
    if (bits <= 8) {
        const QList<QRgb> imageTable = image.colorTable();
        DibPalette table(imageTable.begin(), imageTable.end());
        const size_t limit = size_t(1) << bits;
        // A picture whose table is empty or larger than the depth allows gets black and white, the
        // VGA colours, or a grey ramp.
        if (table.empty() || table.size() > limit) {
            // A picture without a fitting table: black and white, the VGA colours, or the grey ramp.
            table.clear();
            if (bits == 1)
                table = {0xFF000000, 0xFFFFFFFF};
            else if (bits == 4)
                table.assign(kVgaColors, kVgaColors + 16);
            else
                for (int i = 0; i < 256; ++i)
                    table.push_back(qRgb(i, i, i));
        }
        // Example: an 8-bit target with a 100-entry table drops (256 - 100) * 4 = 624 bytes and
        // sets colours-used to 100, so DibPixels then finds the rows after the shorter table.
        if (table.size() != limit) {
            // Colours-used shrinks the table: the block is made again at its smaller size.
            const size_t unused = (limit - table.size()) * 4;
            dib.erase(dib.begin() + kDibInfoHeaderSize + table.size() * 4,
                      dib.begin() + kDibInfoHeaderSize + table.size() * 4 + unused);
            header = dib.data();
            DibSetColorsUsed(header, uint32_t(table.size()));
        }
        uint8_t* entry = header + kDibInfoHeaderSize;
        for (QRgb color : table) {
            entry[0] = uint8_t(qBlue(color));
            entry[1] = uint8_t(qGreen(color));
            entry[2] = uint8_t(qRed(color));
            entry[3] = 0;
            entry += 4;
        }
        // Indices are copied only from an Indexed8 image whose table was kept unchanged. Otherwise
        // each pixel goes through RGB32 to its nearest table entry.
        const bool indexed = image.format() == QImage::Format_Indexed8 && imageTable.size() == qsizetype(table.size());
        const QImage rgb = indexed ? QImage() : image.convertToFormat(QImage::Format_RGB32);
        const uint32_t rowBytes = DibRowBytes(header);
        uint8_t* pixels = DibPixels(header);
        for (int y = 0; y < height; ++y) {
            // Image line y fills stored row height - 1 - y.
            uint8_t* row = pixels + size_t(height - 1 - y) * rowBytes;
            const uchar* line = indexed ? image.constScanLine(y) : nullptr;
            const auto* colors = indexed ? nullptr : reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                const uint8_t index = indexed ? line[x] : uint8_t(NearestPaletteEntry(table, colors[x]));
                SetIndexAt(row, x, bits, index);
            }
        }
        return dib;
    }
    const QImage::Format format =
        bits == 16 ? QImage::Format_RGB555 : (bits == 24 ? QImage::Format_BGR888 : QImage::Format_RGB32);
    const QImage converted = image.format() == format ? image : image.convertToFormat(format);
    const uint32_t rowBytes = DibRowBytes(header);
    uint8_t* pixels = DibPixels(header);
    const size_t lineBytes = size_t(width) * (bits / 8);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = pixels + size_t(height - 1 - y) * rowBytes;
        std::memcpy(row, converted.constScanLine(y), lineBytes);
        // The fourth byte of a 32-bit DIB pixel is written as 0, not taken from the image's alpha.
        if (bits == 32) {
            for (int x = 0; x < width; ++x)
                row[4 * x + 3] = 0;
        }
    }
    return dib;
}

// A bitCount of 0 picks the depth from the image: 1 gives 1, 2 to 4 give 4, 5 to 8 give 8, and
// deeper images give 24 (an RGB32 image becomes 24 bits).
DibBlock DibFromBitmapAs(const QImage& bitmap, uint16_t bitCount)
{
    if (bitmap.isNull())
        return {};
    uint16_t bits = bitCount;
    if (bits == 0) {
        const int depth = bitmap.depth();
        bits = depth <= 1 ? 1 : depth <= 4 ? 4 : depth > 8 ? 24 : 8;
    }
    bits = RoundedBitCount(bits);
    DibSection section;
    section.bitCount = bits;
    const QImage::Format format = bitmap.format();
    const bool indexed = format == QImage::Format_Indexed8 || format == QImage::Format_Mono ||
                         format == QImage::Format_MonoLSB;
    // An indexed image whose colours fit the depth is widened to Indexed8, so DibFromSection keeps
    // its indices instead of matching colours.
    if (bits <= 8 && indexed && bitmap.colorCount() <= (1 << bits))
        section.image = bitmap.convertToFormat(QImage::Format_Indexed8);
    else
        section.image = bitmap;
    return DibFromSection(section);
}

DibBlock DibFromBitmap(const QImage& bitmap) { return DibFromBitmapAs(bitmap, 0); }

// Converts by decoding to a QImage and encoding again at the new depth; an invalid block gives an
// empty one.
DibBlock DibConvert(const DibBlock& dib, uint16_t bitCount)
{
    const DibSection section = DibMakeSection(dib);
    return section.IsNull() ? DibBlock() : DibFromBitmapAs(section.image, bitCount);
}

// ---- Screen capture ----

QPixmap GrabScreenBitmap(const QRect& rect)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (rect.isEmpty() || !screen)
        return {};
    // The rectangle is cut to the primary screen's geometry; nothing left gives an empty pixmap.
    const QRect clipped = rect & screen->geometry();
    if (clipped.isEmpty())
        return {};
    return screen->grabWindow(0, clipped.x(), clipped.y(), clipped.width(), clipped.height());
}

QPixmap GrabWindowBitmap(const QWindow* window, int mode)
{
    if (!window)
        return {};
    // Mode 1 grabs the frame including decorations, mode 2 only the geometry inside it; any other
    // mode gives nothing.
    if (mode == 1)
        return GrabScreenBitmap(window->frameGeometry());
    if (mode == 2)
        return GrabScreenBitmap(window->geometry());
    return {};
}

DibBlock GrabScreenDib(const QRect& rect)
{
    const QPixmap bitmap = GrabScreenBitmap(rect);
    return bitmap.isNull() ? DibBlock() : DibFromBitmap(bitmap.toImage());
}

// ---- Painting ----

bool BitmapPaint(QPainter& dc, const QRect& destination, const QPixmap& bitmap, const QRect& source,
                 QPainter::CompositionMode mode)
{
    if (bitmap.isNull())
        return false;
    // Saved and restored, so the composition mode and smoothing setting do not leak to later
    // painting; equal sizes draw unscaled.
    dc.save();
    dc.setCompositionMode(mode);
    dc.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (destination.size() == source.size())
        dc.drawPixmap(destination.topLeft(), bitmap, source);
    else
        dc.drawPixmap(destination, bitmap, source);
    dc.restore();
    return true;
}

void BlitBitmapTransparent(QPainter& dc, const QPixmap& bitmap, int x, int y, COLORREF transparent)
{
    if (bitmap.isNull())
        return;
    // The mask goes on a copy, so pixels of the key colour turn transparent while the caller's
    // pixmap keeps no mask.
    QPixmap masked = bitmap;
    const QColor key(RedOf(transparent), GreenOf(transparent), BlueOf(transparent));
    masked.setMask(bitmap.createMaskFromColor(key, Qt::MaskInColor));
    dc.drawPixmap(x, y, masked);
}

bool BlitBitmap(QPainter& dc, const QPixmap& bitmap, int x, int y)
{
    if (bitmap.isNull())
        return false;
    dc.drawPixmap(x, y, bitmap);
    return true;
}

bool DibPaint(QPainter& dc, const QRect& destination, const DibBlock& dib, const QRect& source)
{
    // Decodes the block again on every call; the source rectangle is in top-down image
    // coordinates.
    const DibSection section = DibMakeSection(dib);
    if (section.IsNull())
        return false;
    dc.save();
    dc.setRenderHint(QPainter::SmoothPixmapTransform, false);
    dc.drawImage(destination, section.image, source);
    dc.restore();
    return true;
}

bool PaintPaletteGrid(QPainter& dc, QRect& rect, const DibPalette& palette)
{
    if (palette.empty())
        return false;
    // Cells form a square grid of floor(sqrt(count)) columns. With 256 colours and a
    // 100-pixel-wide rect that is 16 columns of 6 pixels, and the rect is shrunk to 96 for the
    // caller.
    const int count = int(std::min<size_t>(palette.size(), 256));
    const int side = int(std::sqrt(double(count)));
    const int cellWidth = rect.width() / side;
    const int cellHeight = rect.height() / side;
    rect.setWidth(cellWidth * side);
    rect.setHeight(cellHeight * side);
    for (int i = 0; i < count; ++i) {
        const QRect cell(rect.left() + (i % side) * cellWidth, rect.top() + (i / side) * cellHeight, cellWidth,
                         cellHeight);
        dc.fillRect(cell, QColor::fromRgb(palette[size_t(i)]));
    }
    return true;
}

// ---- Resampling and remapping ----

DibBlock DibResample(const DibBlock& dib, int32_t width, int32_t height)
{
    // Nearest-neighbour scaling that keeps the depth, header and table; core headers and
    // non-positive sizes are refused.
    if (!DibCheck(dib.data(), dib.size(), false, nullptr) || width <= 0 || height <= 0)
        return {};
    const uint8_t* source = dib.data();
    const uint16_t bits = DibBitCount(source);
    const uint32_t tableBytes = DibColorTableBytes(source);
    const uint64_t rowBytes = RowBytesOf(uint64_t(width), bits);
    const uint64_t total = kDibInfoHeaderSize + tableBytes + rowBytes * uint64_t(height);
    if (total > kMaxDibBytes)
        return {};
    DibBlock result(size_t(total), 0);
    std::memcpy(result.data(), source, kDibInfoHeaderSize + tableBytes);
    uint8_t* header = result.data();
    // Only the size fields are rewritten; the image size becomes the new row total.
    Put32(header + 4, uint32_t(width));
    Put32(header + 8, uint32_t(height));
    DibSetImageSize(header, uint32_t(rowBytes * uint64_t(height)));
    const int32_t sourceWidth = DibGetWidth(source);
    const int32_t sourceHeight = DibGetHeight(source);
    const uint32_t sourceRowBytes = DibRowBytes(source);
    const uint8_t* sourcePixels = DibPixels(source);
    uint8_t* pixels = DibPixels(header);
    const int bytesPerPixel = bits / 8;
    for (int32_t r = 0; r < height; ++r) {
        // Target row r reads source row r * sourceHeight / height. Shrinking a width of 10 to 4
        // takes source columns 0, 2, 5 and 7.
        const uint8_t* from = sourcePixels + size_t(int64_t(r) * sourceHeight / height) * sourceRowBytes;
        uint8_t* to = pixels + size_t(r) * rowBytes;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t sx = int32_t(int64_t(x) * sourceWidth / width);
            if (bits <= 8)
                SetIndexAt(to, x, bits, IndexAt(from, sx, bits));
            else
                std::memcpy(to + size_t(x) * bytesPerPixel, from + size_t(sx) * bytesPerPixel, size_t(bytesPerPixel));
        }
    }
    return result;
}

int NearestPaletteEntry(const DibPalette& palette, QRgb color)
{
    // Squared RGB distance with ties going to the lower index; an empty palette gives 0.
    int best = 0;
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (size_t i = 0; i < palette.size(); ++i) {
        const int64_t dr = qRed(palette[i]) - qRed(color);
        const int64_t dg = qGreen(palette[i]) - qGreen(color);
        const int64_t db = qBlue(palette[i]) - qBlue(color);
        const int64_t distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = int(i);
        }
    }
    return best;
}

bool DibRemapToPalette(DibBlock& dib, const DibPalette& palette)
{
    if (palette.empty() || !DibCheck(dib.data(), dib.size(), false, nullptr))
        return false;
    uint8_t* header = dib.data();
    // Only 8-bit blocks with a full 256-entry table are remapped.
    if (DibBitCount(header) != 8 || DibColorCount(header) != 256)
        return false;
    const DibPalette table = TableOf(header);
    uint8_t map[256];
    // Each old entry is matched once, and then every row byte, padding included, goes through this
    // map.
    for (int i = 0; i < 256; ++i)
        map[i] = uint8_t(NearestPaletteEntry(palette, table[size_t(i)]));
    uint8_t* pixels = DibPixels(header);
    const size_t imageBytes = size_t(DibRowBytes(header)) * size_t(DibGetHeight(header));
    for (size_t i = 0; i < imageBytes; ++i)
        pixels[i] = map[pixels[i]];
    uint8_t* entry = header + kDibInfoHeaderSize;
    // The new palette overwrites the table from its start; bytes past its length and each entry's
    // fourth byte are left as they were.
    for (size_t i = 0; i < 256 && i < palette.size(); ++i, entry += 4) {
        entry[0] = uint8_t(qBlue(palette[i]));
        entry[1] = uint8_t(qGreen(palette[i]));
        entry[2] = uint8_t(qRed(palette[i]));
    }
    return true;
}
