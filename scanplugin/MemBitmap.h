// The plug-in's off-screen picture: a 24- or 32-bit device-independent bitmap in our own buffer.
//
// Rows are stored bottom-up, each padded to a multiple of 4 bytes, pixels as blue, green, red (and an
// unused fourth byte at 4 bytes per pixel): the layout of a bottom-up DIB and of a .ksi picture, so the
// pixel bytes go to a file as they are. Code reads and writes pixels through the row table, whose entry
// y is picture row y counted from the top. Drawing with Qt goes through BeginPaint, which sets up a
// QPainter whose y axis runs down the picture although the rows are stored bottom-up.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QRectF;
class QSize;
class QRect;

// COLORREF layout of a colour word: 0x00BBGGRR.
constexpr uint32_t MakeColorRef(uint8_t r, uint8_t g, uint8_t b)
{
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}

// DrawText format flags understood by MemBitmap::DrawText.
constexpr uint32_t DT_CENTER = 0x01;
constexpr uint32_t DT_RIGHT = 0x02;
constexpr uint32_t DT_VCENTER = 0x04;
constexpr uint32_t DT_BOTTOM = 0x08;
constexpr uint32_t DT_WORDBREAK = 0x10;
constexpr uint32_t DT_SINGLELINE = 0x20;

// 0.299 R + 0.587 G + 0.114 B, truncated toward zero.
int Luminance(uint8_t red, uint8_t green, uint8_t blue);

class MemBitmap {
public:
    MemBitmap();
    virtual ~MemBitmap();
    MemBitmap(const MemBitmap&) = delete;
    MemBitmap& operator=(const MemBitmap&) = delete;

    // (Re)creates the bitmap, zero-filled, at 3 bytes per pixel when 3 is asked and 4 otherwise.
    // False, keeping everything, when the size equals the current one (the bitmap is reused) or is
    // below 2 x 2; false also when the memory cannot be had.
    bool Create(int width, int height, int bytesPerPixel);

    // The image over the pixel buffer (its rows in storage order, so upside down); null before Create.
    QImage* GetDC() { return hasDC_ ? &image_ : nullptr; }
    // Begins painting with the y axis running down the picture; false before Create.
    bool BeginPaint(QPainter& painter);

    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    int GetBytesPerPixel() const { return bytesPerPixel_; }
    int GetStride() const { return stride_; }
    // stride x height: the number of pixel bytes.
    int GetImageSize() const { return stride_ * height_; }
    // The pixel bytes, bottom row first.
    uint8_t* GetBits() { return bits_.get(); }
    const uint8_t* GetBits() const { return bits_.get(); }
    // First byte of picture row y counted from the top.
    uint8_t* Row(int y) { return rows_[size_t(y)]; }
    const uint8_t* Row(int y) const { return rows_[size_t(y)]; }

    // Draws the whole bitmap at (0, 0) or (x, y) of the target; false before Create.
    bool BlitTo(QPainter& target) { return BlitToAt(target, 0, 0); }
    bool BlitToAt(QPainter& target, int x, int y);
    // Draws the source rectangle (picture pixels, y down) scaled into the target rectangle.
    bool DrawTo(QPainter& target, const QRectF& targetRect, const QRectF& sourceRect, bool smooth);
    // Copies the whole of `source` into this bitmap with its top-left corner at (x, y), clipped to
    // this bitmap (a BitBlt of one bitmap into another); false when either has no pixels.
    bool CopyFrom(const MemBitmap& source, int x, int y);

    // The three colour bytes of one pixel; the outputs are untouched outside the bitmap.
    void GetPixel(int x, int y, uint8_t& red, uint8_t& green, uint8_t& blue) const;
    // Blends a colour (0x00BBGGRR) into the inclusive rectangle x1,y1 - x2,y2 at alpha percent with a
    // 5-bit weight; with `border` the rectangle's edge pixels take `borderColor` instead.
    void AlphaFillRect(int x1, int y1, int x2, int y2, uint32_t color, int alpha, bool border, uint32_t borderColor);
    void FillColor(uint32_t color, bool border);
    // Writes a .bmp file: 14-byte file header, 40-byte info header, the pixel rows bottom row first.
    bool SaveBmp(const std::string& path);

    // Text helpers.
    void BeginText();
    void EndText();
    void SetTextFont(const std::string& face, int height);
    void SetTextColor(uint32_t color);
    void MeasureText(const std::string& text, QSize& size) const;
    void DrawText(const std::string& text, const QRect& rect, uint32_t format);

private:
    void Release();
    void BlendPixel(uint8_t* pixel, const uint8_t colourBgr[3], unsigned a, unsigned b) const;

    bool hasDC_ = false;
    int width_ = 0;
    int height_ = 0;
    int bytesPerPixel_ = 3;
    int stride_ = 0;
    std::unique_ptr<uint8_t[]> bits_;
    std::vector<uint8_t*> rows_;
    QImage image_;  // wraps bits_

    QFont font_;
    QFont rememberedFont_;
    bool hasRememberedFont_ = false;
    QColor textColor_ = Qt::black;
};
