/*
 * Keeps a 32-bit RGB image with an optional painter on it, and offers helpers that draw images
 * with one colour keyed out or stretched between rectangles. The painter must end before its image
 * is replaced or destroyed, so CreateBlank and the destructor reset it first.
 */
#include "scanplugin/CDib.h"

namespace kesptools {

namespace {

// Only the recorded bit count changes: 2 becomes 4, 16 becomes 24 and 0 becomes 1, while the image
// stays 32-bit.
int RoundedBitCount(int bitsPerPixel)
{
    if (bitsPerPixel <= 1)
        return 1;
    if (bitsPerPixel <= 4)
        return 4;
    if (bitsPerPixel <= 8)
        return 8;
    return 24;
}

}  // namespace

CDib::CDib() = default;

CDib::~CDib()
{
    painter_.reset();  // before the image it paints on
}

bool CDib::CreateBlank(int width, int height, int bitsPerPixel)
{
    if (width <= 0 || height <= 0)
        return false;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return false;
    painter_.reset();
    image.fill(Qt::black);
    image_ = std::move(image);
    bitsPerPixel_ = RoundedBitCount(bitsPerPixel);
    return Rebuild();
}

bool CDib::Rebuild()
{
    return !image_.isNull();
}

QPainter* CDib::BeginDraw()
{
    if (painter_)
        EndDraw();
    if (image_.isNull())
        return nullptr;
    painter_ = std::make_unique<QPainter>(&image_);
    return painter_.get();
}

bool CDib::EndDraw()
{
    painter_.reset();  // ending the painter flushes what was drawn into the image
    return Rebuild();
}

QColor ColorFromRef(uint32_t colorRef)
{
    // For example, 0x00102030 gives red 0x30, green 0x20 and blue 0x10.
    return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

QImage WithTransparentColor(const QImage& image, uint32_t colorRef)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // Alpha is ignored when matching; a matched pixel becomes 0, transparent black.
    const QRgb key = ColorFromRef(colorRef).rgb() & 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((row[x] & 0xFFFFFF) == key)
                row[x] = 0;
    }
    return out;
}

void BlitBitmapTransparent(QPainter& dc, const QImage& bitmap, int x, int y, uint32_t colorRef)
{
    if (bitmap.isNull())
        return;
    dc.drawImage(x, y, WithTransparentColor(bitmap, colorRef));
}

void BitmapPaint(QPainter& dc, const QRect& destination, const QImage& bitmap, const QRect& source)
{
    if (bitmap.isNull())
        return;
    if (destination.size() == source.size())
        dc.drawImage(destination.topLeft(), bitmap, source);
    else
        dc.drawImage(destination, bitmap, source);
}

}  // namespace kesptools
