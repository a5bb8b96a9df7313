// Free functions over packed device-independent bitmaps (packed DIBs), DIB sections and palettes.
//
// A packed DIB is one block of bytes: an info header (40 bytes, or a 12-byte core header), the colour
// table (4-byte blue, green, red, 0 entries after a 40-byte header; 3-byte ones after a core header),
// then the pixel rows bottom-up, each padded to a multiple of 4 bytes. A 40-byte header with
// compression 3 (bit fields) is followed by three 32-bit masks (red, green, blue) in the colour table's
// place. `DibBlock` holds such a block; an empty block stands for "no bitmap".
//
// A DIB section is the same picture as an image that can be painted and drawn: `DibSection` keeps it
// as a QImage (top-down rows) with the bit count of the DIB it came from; indexed DIBs (1, 4 and 8
// bits) become an 8-bit indexed image carrying the colour table. A palette is a list of 0xAARRGGBB
// colours.
//
// The header-pointer forms read a block the caller has checked (DibCheck); the DibBlock forms check
// the block's size themselves and answer 0 or an empty result for a block too short for its header.
// Nothing here shows a message; UI thread or any thread, no shared state.
#pragma once

#include "drawing/ColorRef.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRgb>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class QIODevice;
class QPixmap;
class QWindow;

using DibBlock = std::vector<uint8_t>;
using DibPalette = std::vector<QRgb>;

struct DibSection {
    QImage image;           // top-down; Format_Indexed8 for 1, 4 and 8 bits
    uint16_t bitCount = 0;  // of the DIB the section stands for
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    bool IsNull() const { return image.isNull(); }
};

constexpr uint32_t kDibInfoHeaderSize = 40;
constexpr uint32_t kDibCoreHeaderSize = 12;
constexpr uint32_t kDibFileHeaderSize = 14;
constexpr uint16_t kDibFileType = 0x4D42;  // "BM"
constexpr uint32_t kDibRgb = 0;
constexpr uint32_t kDibRle8 = 1;
constexpr uint32_t kDibRle4 = 2;
constexpr uint32_t kDibBitFields = 3;
constexpr uint32_t kDibBitFieldsBytes = 12;

// ---- Header fields (40-byte header; width and height fall back to the core header's 16-bit fields) ----
uint32_t DibHeaderSize(const uint8_t* dib);
int32_t DibGetWidth(const uint8_t* dib);
int32_t DibGetHeight(const uint8_t* dib);
uint16_t DibPlanes(const uint8_t* dib);
uint16_t DibBitCount(const uint8_t* dib);
uint32_t DibCompression(const uint8_t* dib);
uint32_t DibImageSize(const uint8_t* dib);
uint32_t DibColorsUsed(const uint8_t* dib);
void DibSetImageSize(uint8_t* dib, uint32_t size);
void DibSetColorsUsed(uint8_t* dib, uint32_t count);
// Colours-used when non-zero (40-byte header), else 2, 16 or 256 for 1, 4 and 8 bits, else 0.
uint16_t DibColorCount(const uint8_t* dib);
// The colour table's bytes: count x 4 (x 3 after a core header); the 12 mask bytes of a bit-field DIB.
uint16_t DibColorTableBytes(const uint8_t* dib);
const uint8_t* DibPixels(const uint8_t* dib);
uint8_t* DibPixels(uint8_t* dib);
// (planes x width x bit count + 31) / 32 x 4.
uint32_t DibRowBytes(const uint8_t* dib);
// Header + colour table + image size; an image size of 0 is first computed into the header.
uint32_t DibTotalBytes(uint8_t* dib);
// The red, green and blue masks of a 16- or 32-bit DIB: its bit fields, or 5-5-5 and 8-8-8 without.
void DibChannelMasks(const uint8_t* dib, uint32_t masks[3]);
// The position of the lowest set bit of a mask; -1 for an empty mask.
int MaskShift(uint32_t mask);
// The channel of the pixel under the mask, scaled to 0-255.
uint8_t DibChannel(uint32_t pixel, uint32_t mask);

int32_t DibGetWidth(const DibBlock& dib);
int32_t DibGetHeight(const DibBlock& dib);
uint16_t DibBitCount(const DibBlock& dib);
uint16_t DibColorCount(const DibBlock& dib);
uint16_t DibColorTableBytes(const DibBlock& dib);
uint32_t DibRowBytes(const DibBlock& dib);
uint32_t DibTotalBytes(DibBlock& dib);

// Whether the block holds a whole DIB that every function here may read: a 40-byte header (or, with
// allowCore, a 12-byte one), width and height above 0, one plane, a bit count of 1, 4, 8, 16, 24 or 32,
// an uncompressed or bit-field layout, a colour table within the bit count's reach, and header, table
// and pixel rows inside the block. On false, `why` (when given) says what is wrong.
bool DibCheck(const uint8_t* block, size_t size, bool allowCore, std::string* why);
bool DibCheck(const DibBlock& dib, std::string* why = nullptr);

// ---- Creation ----
// A zero-filled DIB with a 40-byte header. The bit count is rounded up to 1, 4, 8 or 24; 32 stays 32
// and gets the bit-field masks of 8-bit red, green and blue. Empty for a size of 0 or one too large.
DibBlock DibAllocate(int32_t width, int32_t height, uint16_t bitCount);
// A DIB of the screen's depth with every pixel byte 255.
DibBlock DibAllocateForScreen(int32_t width, int32_t height);
DibBlock DibDuplicate(const DibBlock& dib);
DibBlock GlobalFromBytes(const void* bytes, size_t count);

// ---- Files ----
// A .bmp file from an open device: file header "BM", 40-byte info header, colour table, pixels from the
// file header's pixel offset (when set). Empty, with `why`, for anything short, crafted or unsupported.
DibBlock DibReadHandle(QIODevice& file, std::string* why = nullptr);
DibBlock DibReadFile(const QString& path, std::string* why = nullptr);
// The 14-byte file header followed by the DIB's header, colour table and pixels.
bool DibWriteHandle(const DibBlock& dib, QIODevice& file);
bool DibWriteFile(const DibBlock& dib, const QString& path);

// ---- Palettes ----
// One entry per colour-table entry; empty when the DIB has no colour table.
DibPalette DibMakePalette(const uint8_t* dib);
DibPalette DibMakePalette(const DibBlock& dib);

// ---- Bitmaps and sections ----
// The picture as a pixmap for the screen.
QPixmap DibMakeBitmap(const DibBlock& dib);
// A DIB of a picture: bit count from its depth (1 -> 1, up to 4 -> 4, above 8 -> 24, else 8).
DibBlock DibFromBitmap(const QImage& bitmap);
// The same with a chosen bit count (0: from the picture, as above); indexed pictures keep their table,
// others get the nearest colours of a default table.
DibBlock DibFromBitmapAs(const QImage& bitmap, uint16_t bitCount);
// The DIB converted to another bit count through its section.
DibBlock DibConvert(const DibBlock& dib, uint16_t bitCount);
DibSection DibMakeSection(const uint8_t* dib);
DibSection DibMakeSection(const DibBlock& dib);
// A DIB of the section's bit count (indexed sections with their colour table).
DibBlock DibFromSection(const DibSection& section);

// ---- Screen capture ----
// The screen within the rectangle, clipped to the screen; null for an empty rectangle.
QPixmap GrabScreenBitmap(const QRect& rect);
// mode 1 the top-level window with its frame, mode 2 its client area.
QPixmap GrabWindowBitmap(const QWindow* window, int mode);
DibBlock GrabScreenDib(const QRect& rect);

// ---- Painting ----
// A source rectangle of the bitmap into a destination rectangle: copied when the sizes match,
// stretched (pixels picked, not blended) otherwise.
bool BitmapPaint(QPainter& dc, const QRect& destination, const QPixmap& bitmap, const QRect& source,
                 QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver);
// The bitmap unscaled at (x, y), every pixel of the transparent colour left out.
void BlitBitmapTransparent(QPainter& dc, const QPixmap& bitmap, int x, int y, COLORREF transparent);
bool BlitBitmap(QPainter& dc, const QPixmap& bitmap, int x, int y);
// A source rectangle of the DIB (top-down coordinates) stretched into the destination rectangle.
bool DibPaint(QPainter& dc, const QRect& destination, const DibBlock& dib, const QRect& source);
// The palette as a square grid of cells; the rectangle's right and bottom are pulled in to whole cells.
bool PaintPaletteGrid(QPainter& dc, QRect& rect, const DibPalette& palette);

// ---- Resampling and remapping ----
// A new DIB of the new size, same colour table, pixels picked from the nearest source pixel.
DibBlock DibResample(const DibBlock& dib, int32_t width, int32_t height);
// An 8-bit DIB with 256 table entries: every pixel remapped to the nearest palette entry, and the table
// replaced by the palette's first 256 entries. False for another DIB or an empty palette.
bool DibRemapToPalette(DibBlock& dib, const DibPalette& palette);
// The index of the palette entry nearest to the colour (squared distance; the first of equals).
int NearestPaletteEntry(const DibPalette& palette, QRgb color);
