// An off-screen bitmap of the view's size that display items draw into.
//
// The bitmap is 32-bit RGB (0xFFRRGGBB per pixel) in a buffer of our own, painted with a QPainter
// between Select and Deselect. Display items draw in transform pixels, y up: SetYUpMapping makes
// logical (x, y) land on device pixel (x, height - y). The raster item and the blend operation write
// pixel rows directly through the row table, whose entry i is the i-th row counted from the bottom.
//
// Hatch mode shows highlighted and dragged items: pens are dotted and fills use a 4 x 4 dither
// pattern of the current colour and the brush colour.
#pragma once

#include "drawing/ColorRef.h"

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRect>

#include <cstdint>
#include <memory>
#include <vector>

// A packed device-independent bitmap as the raster item hands it over: rows bottom-up, each padded to
// 4 bytes; 1- and 8-bit pixels index the palette (0x00RRGGBB entries as BITMAPINFO stores them).
struct DibView {
    const uint8_t* bits = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    int32_t pitch = 0;
    const uint32_t* palette = nullptr;
    int32_t paletteCount = 0;
};

// Raster operations of the bitmap's painter (the names of the GDI mixes they stand for).
enum class RasterOp { CopyPen, XorPen, NotXorPen, MaskNotPen, MergePen };

QColor ToQColor(COLORREF color);
// The bitmap as an image over its own bytes, rows as stored: image row 0 is the picture's bottom row.
// Null for a depth other than 1, 8, 24 or 32 bits.
QImage ImageOverDib(const DibView& dib);
// The QPainter composition mode of a raster operation.
QPainter::CompositionMode CompositionModeOf(RasterOp op);

class OffscreenDC {
public:
    OffscreenDC();
    virtual ~OffscreenDC();
    OffscreenDC(const OffscreenDC&) = delete;
    OffscreenDC& operator=(const OffscreenDC&) = delete;

    // A new bitmap of that size (black). Nothing when the size is unchanged and a bitmap exists, or
    // when either side is below 2 pixels: the old bitmap stays.
    void Resize(int32_t width, int32_t height);
    // Starts painting: a 2 x 2 bitmap first when there is none; pen and brush of the brush colour;
    // the y-up mapping.
    void Select();
    // Ends painting: pen, brush and mapping restored.
    void Deselect();
    void SetYUpMapping();
    void RestoreMapping();

    // The pen and brush cache of item drawing: the whole word (kind bits included) is the key.
    void SetColor(uint32_t word);
    void SetPenWidth(int32_t pixels);
    void BeginHatch();
    void EndHatch();
    void MakeDitherBitmap();
    void SetXorMode() { SetRasterOp(RasterOp::NotXorPen); }
    void SetCopyMode() { SetRasterOp(RasterOp::CopyPen); }
    void SetRasterOp(RasterOp op);

    // Blends a colour into the rows y1..y2 and columns x1..x2 (inclusive, y counted from the bottom)
    // with weight percent; with a border the outermost rows and columns take the border colour.
    void BlendRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF color, int32_t percent, bool border,
                   COLORREF borderColor);
    // Stretches the source rectangle (image pixels counted from the lower-left corner) onto the
    // destination rectangle (logical coordinates of the current mapping).
    void StretchBits(int32_t srcLeft, int32_t srcBottom, int32_t srcRight, int32_t srcTop, int32_t dstLeft,
                     int32_t dstBottom, int32_t dstRight, int32_t dstTop, const DibView& dib);

    // Writes one pixel of the word's colour at column x of row y (y from the bottom); nothing outside.
    void PutPixel(int32_t x, int32_t y, uint32_t word)
    {
        if (y >= 0 && y < height_ && x >= 0 && x < width_)
            rows_[y][x] = 0xFF000000u | ((word & 0xFFu) << 16) | (word & 0xFF00u) | ((word >> 16) & 0xFFu);
    }
    // The colour at column x of row y (y from the bottom), as a COLORREF.
    COLORREF PixelAt(int32_t x, int32_t y) const;

    bool HasDC() const { return image_ != nullptr; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // The row table: entry i is row i counted from the bottom.
    uint32_t* Row(int32_t y) const { return rows_[y]; }
    // The bitmap as an image (top row first); null before the first resize.
    const QImage* Image() const { return image_.get(); }
    // The painter while selected (or while painted on through BeginPaint), else null.
    QPainter* Painter() { return painter_.isActive() ? &painter_ : nullptr; }
    // Plain painting in device pixels, y down (the overlay operations): no pen, brush or mapping set up.
    bool BeginPaint();
    void EndPaint();

    // Fills the whole bitmap with one colour.
    void Fill(COLORREF color);
    // Copies the other bitmap's pixels to the top-left corner, clipped to both sizes.
    void CopyFrom(const OffscreenDC& other);
    // Copies the rectangles (x a column, y a row counted from the bottom) from the other bitmap of
    // the same size; nothing when the sizes differ.
    void CopyRects(const OffscreenDC& other, const std::vector<QRect>& rects);
    // Moves the picture dx columns right and dy rows up (rows counted from the bottom); the pixels
    // uncovered keep what they held.
    void Shift(int32_t dx, int32_t dy);

    int32_t PenWidth() const { return penWidth_; }
    uint32_t CurrentColor() const { return currentColor_; }
    COLORREF BrushColor() const { return brushColor_; }
    void SetBrushColor(COLORREF color) { brushColor_ = color; }
    bool IsHatching() const { return hatch_; }
    void ForceRecreate() { recreate_ = true; }
    // How many pens and brushes the cache has made: selecting an unchanged colour makes none.
    uint32_t ObjectsCreated() const { return objectsCreated_; }

private:
    void ApplyPenAndBrush();
    void MakePenAndBrush(bool hatched);

    std::vector<uint32_t> pixels_;
    std::unique_ptr<QImage> image_;
    std::vector<uint32_t*> rows_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t penWidth_ = 0;
    uint32_t currentColor_ = 0xFFFFFFu;
    bool recreate_ = true;
    COLORREF brushColor_ = 0xFFFFFFu;
    bool hatch_ = false;
    bool mapped_ = false;
    QImage dither_;
    QPen pen_;
    QBrush brush_;
    QPainter painter_;
    uint32_t objectsCreated_ = 0;
};
