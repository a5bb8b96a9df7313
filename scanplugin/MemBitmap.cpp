/*
 * Keeps a picture in a buffer of its own, with rows stored bottom-up and padded to four bytes. A
 * row table turns a top-down y into a storage row, and a QImage wraps the same bytes. Create sets
 * up all three at once, and most pixel and drawing methods refuse or do nothing until it has
 * succeeded (hasDC_). Qt drawing goes through BeginPaint or DrawTo, which flip the y axis so
 * callers can think top-down. CopyFrom, GetPixel and AlphaFillRect work on the bytes directly
 * through the row table. SaveBmp writes the buffer unchanged after two headers, and the text
 * helpers keep the font and colour that DrawText uses.
 */
#include "scanplugin/MemBitmap.h"

#include "platform/SafeFileWriter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace {

// The two BMP header sizes; the pixel bytes start right after them, at byte 14 + 40 = 54.
constexpr int kFileHeaderBytes = 14;
constexpr int kInfoHeaderBytes = 40;

// Little-endian, the byte order the BMP headers use for every number.
void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// DT_CENTER wins over DT_RIGHT and DT_VCENTER over DT_BOTTOM; with neither flag the text sits at
// the top left.
Qt::Alignment AlignmentOf(uint32_t format)
{
    Qt::Alignment align = (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    align |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    return align;
}

// DT_SINGLELINE wins over DT_WORDBREAK when both are given.
int TextFlagsOf(uint32_t format)
{
    int flags = int(AlignmentOf(format));
    if (format & DT_SINGLELINE)
        flags |= Qt::TextSingleLine;
    else if (format & DT_WORDBREAK)
        flags |= Qt::TextWordWrap;
    return flags;
}

QFont MakeFont(const QString& face, int height)
{
    QFont font(face);
    // The pixel size is the height's magnitude, at least 1: -16 and 16 both give 16, and 0 gives
    // 1.
    font.setPixelSize(std::max(1, std::abs(height)));
    font.setWeight(QFont::Normal);
    return font;
}

}  // namespace

int Luminance(uint8_t red, uint8_t green, uint8_t blue)
{
    // The int conversion truncates: (100, 0, 0) gives 29.9, so 29.
    return int(0.299 * red + 0.587 * green + 0.114 * blue);
}

MemBitmap::MemBitmap() = default;

MemBitmap::~MemBitmap() = default;

// The QImage is dropped before the buffer it wraps.
void MemBitmap::Release()
{
    image_ = QImage();
    rows_.clear();
    bits_.reset();
    hasDC_ = false;
}

bool MemBitmap::Create(int width, int height, int bytesPerPixel)
{
    // Only the size is compared, so a same-size bitmap keeps its old bytes per pixel and its
    // content.
    if (hasDC_ && width == width_ && height == height_)
        return false;  // reused unchanged
    if (width < 2 || height < 2)
        return false;
    const int bpp = bytesPerPixel == 3 ? 3 : 4;
    // Each row is padded up to a multiple of four bytes: width 5 at 3 bytes per pixel is 15 bytes,
    // and (15 + 3) & ~3 = 16.
    const int64_t stride = (int64_t(width) * bpp + 3) & ~int64_t(3);
    // The buffer size must fit an int, because stride_ and GetImageSize hold it as one.
    if (stride * height > std::numeric_limits<int>::max())
        return false;

    // The old picture goes before the new allocation, so a failed allocation leaves no bitmap at
    // all.
    Release();
    try {
        bits_.reset(new uint8_t[size_t(stride * height)]());
        rows_.resize(size_t(height));
    } catch (const std::bad_alloc&) {
        Release();
        return false;
    }
    width_ = width;
    height_ = height;
    bytesPerPixel_ = bpp;
    stride_ = int(stride);
    for (int y = 0; y < height; ++y)
        rows_[size_t(y)] = bits_.get() + size_t(height - 1 - y) * size_t(stride_);
    // The image shares bits_ rather than owning it, so it must be dropped before bits_ is, as
    // Release does.
    image_ = QImage(bits_.get(), width, height, stride_, bpp == 3 ? QImage::Format_BGR888 : QImage::Format_RGB32);
    hasDC_ = true;
    return true;
}

bool MemBitmap::BeginPaint(QPainter& painter)
{
    if (!hasDC_ || !painter.begin(&image_))
        return false;
    // Painter y maps to image y = height - y, so the painter's top band lands in the last stored
    // row, which is picture row 0; glyphs come out mirrored in storage and upright in the picture.
    painter.translate(0, height_);
    painter.scale(1, -1);
    return true;
}

bool MemBitmap::BlitToAt(QPainter& target, int x, int y)
{
    return DrawTo(target, QRectF(x, y, width_, height_), QRectF(0, 0, width_, height_), false);
}

bool MemBitmap::DrawTo(QPainter& target, const QRectF& targetRect, const QRectF& sourceRect, bool smooth)
{
    if (!hasDC_ || sourceRect.width() <= 0 || sourceRect.height() <= 0)
        return false;
    target.save();
    target.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    // The stored rows run bottom-up: mirror the source band into place.
    target.translate(targetRect.x(), targetRect.y() + targetRect.height());
    // The negative y scale, measured from the target's bottom edge, undoes the stored flip while
    // scaling source pixels to the target's size.
    target.scale(targetRect.width() / sourceRect.width(), -targetRect.height() / sourceRect.height());
    // Top-down source rows become stored rows: with height 100, source y 10 and height 20 give
    // stored y 70.
    const QRectF stored(sourceRect.x(), height_ - sourceRect.y() - sourceRect.height(), sourceRect.width(),
                        sourceRect.height());
    target.drawImage(QPointF(0, 0), image_, stored);
    // Undoes the transform and the hint, leaving the caller's painter as it was.
    target.restore();
    return true;
}

bool MemBitmap::CopyFrom(const MemBitmap& source, int x, int y)
{
    if (!hasDC_ || !source.hasDC_)
        return false;
    // Clipping example: a 100-wide bitmap with a 30-wide source at x -10 gives left 0 and right
    // 20, so source columns 10 to 29 are copied.
    const int left = std::max(0, x);
    const int right = std::min(width_, x + source.width_);
    const int top = std::max(0, y);
    const int bottom = std::min(height_, y + source.height_);
    // No overlap counts as success with nothing copied.
    if (left >= right || top >= bottom)
        return true;
    const int count = right - left;
    for (int row = top; row < bottom; ++row) {
        const uint8_t* from = source.Row(row - y) + size_t(left - x) * source.bytesPerPixel_;
        uint8_t* to = Row(row) + size_t(left) * bytesPerPixel_;
        if (bytesPerPixel_ == source.bytesPerPixel_) {
            std::memcpy(to, from, size_t(count) * bytesPerPixel_);
            continue;
        }
        // Different layouts copy only the three colour bytes; the fourth byte of a 4-byte target
        // keeps its value.
        for (int i = 0; i < count; ++i, from += source.bytesPerPixel_, to += bytesPerPixel_) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
    return true;
}

void MemBitmap::GetPixel(int x, int y, uint8_t& red, uint8_t& green, uint8_t& blue) const
{
    if (!hasDC_ || x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    // Pixel bytes are stored blue, green, red.
    const uint8_t* p = Row(y) + size_t(x) * bytesPerPixel_;
    blue = p[0];
    green = p[1];
    red = p[2];
}

void MemBitmap::BlendPixel(uint8_t* pixel, const uint8_t colourBgr[3], unsigned a, unsigned b) const
{
    // The weights a + b always sum to 32, so >> 5 divides by 32; the sum is at most 32 x 255 =
    // 8160, which fits uint16_t.
    for (int c = 0; c < 3; ++c)
        pixel[c] = uint8_t(uint16_t(a * colourBgr[c] + b * pixel[c]) >> 5);
}

void MemBitmap::AlphaFillRect(int x1, int y1, int x2, int y2, uint32_t color, int alpha, bool border,
                              uint32_t borderColor)
{
    // Coordinates are inclusive, so x2 and y2 are clamped to the last column and row.
    if (!hasDC_ || alpha <= 0 || y1 >= height_ || x1 >= width_ || x2 <= 0 || y2 <= 0)
        return;
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, width_ - 1);
    y2 = std::min(y2, height_ - 1);

    // The single-precision 0.32 (0.3199999928...) taken exactly into a double product puts alpha * 0.32
    // just below a whole number for multiples of 25 (50 gives 15), which the stored shading relies on.
    const unsigned a = alpha >= 100 ? 32u : unsigned(double(alpha) * double(0.32f));
    // For alpha 25, 25 x 0.3199999928 = 7.99999982 gives a 7 and b 25, and a pixel of 200 under
    // black becomes (25 x 200) >> 5 = 156. At alpha 100 or more, a is 32 and b is 0, so the colour
    // replaces the pixel.
    const unsigned b = 32u - a;
    // In 0x00BBGGRR blue is bits 16 to 23, so the arrays come out in blue, green, red order, like
    // the pixels.
    const uint8_t fill[3] = {uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color)};
    const uint8_t edge[3] = {uint8_t(borderColor >> 16), uint8_t(borderColor >> 8), uint8_t(borderColor)};
    for (int y = y1; y <= y2; ++y) {
        uint8_t* p = Row(y) + size_t(x1) * bytesPerPixel_;
        // With border, the clipped rectangle's top and bottom rows and its first and last columns
        // take the edge colour.
        const bool edgeRow = border && (y == y1 || y == y2);
        for (int x = x1; x <= x2; ++x, p += bytesPerPixel_) {
            const bool onEdge = edgeRow || (border && (x == x1 || x == x2));
            BlendPixel(p, onEdge ? edge : fill, a, b);
        }
    }
}

void MemBitmap::FillColor(uint32_t color, bool border)
{
    // Alpha 100 replaces every pixel; the clamp turns width_ and height_ into the last column and
    // row.
    AlphaFillRect(0, 0, width_, height_, color, 100, border, 0xFFFFFF);
}

bool MemBitmap::SaveBmp(const std::string& path)
{
    const uint32_t imageSize = uint32_t(GetImageSize());

    uint8_t fileHeader[kFileHeaderBytes] = {};
    PutU16(fileHeader, 19778);  // "BM"
    // The file size is the pixel bytes, padding included, plus the 54 header bytes.
    PutU32(fileHeader + 2, imageSize + kFileHeaderBytes + kInfoHeaderBytes);
    PutU32(fileHeader + 10, kFileHeaderBytes + kInfoHeaderBytes);

    uint8_t info[kInfoHeaderBytes] = {};
    PutU32(info, kInfoHeaderBytes);
    PutU32(info + 4, uint32_t(width_));
    PutU32(info + 8, uint32_t(height_));  // positive: bottom-up rows
    PutU16(info + 12, 1);
    // 24 or 32 bits per pixel; compression, resolution and palette fields stay 0.
    PutU16(info + 14, uint16_t(8 * bytesPerPixel_));
    PutU32(info + 20, imageSize);

    SafeFileWriter file;
    // Each && stops at the first failed step, so Commit runs only after every write succeeded;
    // there is no pixel write when there are no pixel bytes, as before Create.
    return file.Open(path) && file.Write(fileHeader, sizeof fileHeader) && file.Write(info, sizeof info)
        && (imageSize == 0 || file.Write(bits_.get(), imageSize)) && file.Commit();
}

void MemBitmap::BeginText()
{
    // Only a bitmap without pixels is changed: it gets a 2 x 2 surface and a Tahoma 16 font, and
    // the previous font is kept for EndText.
    if (hasDC_)
        return;
    Create(2, 2, bytesPerPixel_);
    rememberedFont_ = font_;
    hasRememberedFont_ = true;
    font_ = MakeFont("Tahoma", 16);
}

void MemBitmap::EndText()
{
    // Restores only what BeginText saved, so a second call does nothing.
    if (!hasDC_ || !hasRememberedFont_)
        return;
    font_ = rememberedFont_;
    hasRememberedFont_ = false;
}

void MemBitmap::SetTextFont(const std::string& face, int height)
{
    font_ = MakeFont(QString::fromStdString(face), height);
}

void MemBitmap::SetTextColor(uint32_t color)
{
    // The colour word's low byte is red (0x00BBGGRR).
    textColor_ = QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

void MemBitmap::MeasureText(const std::string& text, QSize& size) const
{
    // Empty text leaves size as the caller set it.
    if (text.empty())
        return;
    size = QFontMetrics(font_).size(0, QString::fromStdString(text));
}

void MemBitmap::DrawText(const std::string& text, const QRect& rect, uint32_t format)
{
    if (text.empty())
        return;
    QPainter painter;
    // Before Create nothing is drawn; the painter ends when it goes out of scope.
    if (!BeginPaint(painter))
        return;
    painter.setFont(font_);
    painter.setPen(textColor_);  // the background stays transparent
    painter.drawText(rect, TextFlagsOf(format), QString::fromStdString(text));
}
