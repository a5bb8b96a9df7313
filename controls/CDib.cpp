#include "controls/CDib.h"

#include "display/OffscreenDC.h"

#include <QBitmap>
#include <QFile>
#include <QPixmap>

CDib::CDib() = default;
CDib::~CDib() = default;

namespace {
int RoundedBitCount(int bitsPerPixel)
{
    if (bitsPerPixel <= 1)
        return 1;
    if (bitsPerPixel <= 4)
        return 4;
    if (bitsPerPixel <= 8)
        return 8;
    if (bitsPerPixel <= 24)
        return 24;
    return 4;
}
}  // namespace

int CDib::CreateBlank(int width, int height, int bitsPerPixel)
{
    if (width <= 0 || height <= 0)
        return 0;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return 0;
    painter_.reset();
    image.fill(Qt::black);
    image_ = std::move(image);
    bitsPerPixel_ = RoundedBitCount(bitsPerPixel);
    return 1;
}

int CDib::LoadFromResource(const QString& resourceName, const QString&)
{
    QFile file(resourceName);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray data = file.readAll();
    if (!data.startsWith("BM"))
        return 0;
    QImage image = QImage::fromData(data, "BMP");
    if (image.isNull())
        return 0;
    painter_.reset();
    bitsPerPixel_ = image.depth();
    image_ = image.convertToFormat(QImage::Format_RGB32);
    return 1;
}

QPainter* CDib::BeginDraw()
{
    if (image_.isNull())
        return nullptr;
    painter_ = std::make_unique<QPainter>(&image_);
    return painter_.get();
}

int CDib::EndDraw()
{
    if (!painter_)
        return 0;
    painter_.reset();
    return 1;
}

int CDib::Draw(QPainter& dc, int x, int y) const
{
    if (image_.isNull())
        return 0;
    dc.drawImage(x, y, image_);
    return 1;
}

int CDib::Stretch(QPainter& dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                  int sourceHeight) const
{
    if (image_.isNull())
        return 0;
    dc.drawImage(QRect(x, y, width, height), image_, QRect(sourceX, sourceY, sourceWidth, sourceHeight));
    return 1;
}

void BlitBitmapTransparent(QPainter& dc, const QPixmap& bitmap, int x, int y, COLORREF color)
{
    if (bitmap.isNull())
        return;
    QPixmap masked = bitmap;
    masked.setMask(bitmap.createMaskFromColor(ToQColor(color), Qt::MaskInColor));
    dc.drawPixmap(x, y, masked);
}

void BitmapPaint(QPainter& dc, const QRect& destination, const QPixmap& bitmap, const QRect& source)
{
    if (bitmap.isNull())
        return;
    if (destination.size() == source.size())
        dc.drawPixmap(destination.topLeft(), bitmap, source);
    else
        dc.drawPixmap(destination, bitmap, source);
}
