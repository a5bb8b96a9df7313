#include "raster/StretchRasterToDC.h"

#include "raster/RasterImage.h"

#include <FreeImage.h>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <algorithm>

namespace {

QList<QRgb> ColourTable(const RasterImage& image)
{
    QList<QRgb> table;
    const RGBQUAD* palette = image.Palette();
    const uint32_t colours = image.GetColorsUsed();
    for (uint32_t i = 0; i < colours; ++i)
        table.append(qRgb(palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue));
    return table;
}

// The stored rows as a QImage over the image's own bytes, for the depths whose layout Qt shares.
// The rows are stored bottom-up, so the QImage shows the picture upside down.
QImage WrapStoredRows(const RasterImage& image)
{
    const qsizetype pitch = image.Pitch();
    uchar* bits = image.Bits();
    QImage wrapped;
    switch (image.BitsPerPixel()) {
    case 1: wrapped = QImage(bits, image.Width(), image.Height(), pitch, QImage::Format_Mono); break;
    case 8: wrapped = QImage(bits, image.Width(), image.Height(), pitch, QImage::Format_Indexed8); break;
    case 16: return QImage(bits, image.Width(), image.Height(), pitch, QImage::Format_RGB555);
    case 24: return QImage(bits, image.Width(), image.Height(), pitch, QImage::Format_BGR888);
    default: return QImage();
    }
    wrapped.setColorTable(ColourTable(image));
    return wrapped;
}

// Rows top .. top + rows - 1 of a 4- or 32-bit image, converted top-down: Qt has no 4-bit format,
// and in a 32-bit pixel the fourth byte is not alpha while Qt's 32-bit RGB wants it 0xFF.
QImage ConvertRows(const RasterImage& image, int top, int rows)
{
    const int width = image.Width();
    if (image.BitsPerPixel() == 4) {
        QImage wide(width, rows, QImage::Format_Indexed8);
        wide.setColorTable(ColourTable(image));
        for (int y = 0; y < rows; ++y) {
            const uint8_t* in = image.Row(top + y);
            uchar* out = wide.scanLine(y);
            for (int x = 0; x < width; ++x)
                out[x] = (x & 1) ? (in[x >> 1] & 0x0F) : (in[x >> 1] >> 4);
        }
        return wide;
    }
    QImage opaque(width, rows, QImage::Format_RGB32);
    for (int y = 0; y < rows; ++y) {
        const uint8_t* in = image.Row(top + y);
        QRgb* out = reinterpret_cast<QRgb*>(opaque.scanLine(y));
        for (int x = 0; x < width; ++x, in += 4)
            out[x] = qRgb(in[2], in[1], in[0]);
    }
    return opaque;
}

} // namespace

bool StretchRasterToDC(const RasterImage* image, const QRect& source, QPainter* painter, const QRect& destination)
{
    if (!image || image->IsEmpty())
        return false;
    if (!painter)
        return true;
    const QRectF target(0, 0, destination.width(), destination.height());
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QImage stored = WrapStoredRows(*image);
    if (!stored.isNull()) {
        // The source rectangle in stored-row coordinates, drawn through a vertical flip that puts
        // the picture's top row at the destination's top.
        const QRectF from(source.left(), image->Height() - (source.top() + source.height()), source.width(),
                          source.height());
        painter->translate(destination.left(), destination.top() + destination.height());
        painter->scale(1.0, -1.0);
        painter->drawImage(target, stored, from);
    } else {
        const int top = std::clamp(source.top(), 0, image->Height());
        const int bottom = std::clamp(source.top() + source.height(), top, image->Height());
        if (bottom > top) {
            const QImage rows = ConvertRows(*image, top, bottom - top);
            const QRectF from(source.left(), source.top() - top, source.width(), source.height());
            painter->translate(destination.left(), destination.top());
            painter->drawImage(target, rows, from);
        }
    }
    painter->restore();
    return true;
}
