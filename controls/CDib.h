// The device-independent bitmap as the controls use it: a back buffer to paint into, drawn unscaled
// or stretched, or loaded from a BMP resource; and the two bitmap blitters of the buttons and labels.
//
// Stands in for the bitmap class of the DIB-graphics share until that class is built; it holds only
// what the controls call. The pixels live in a QImage (32-bit RGB), painted with a QPainter between
// BeginDraw and EndDraw.
#pragma once

#include "drawing/ColorRef.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <memory>

class QPixmap;

class CDib {
public:
    CDib();
    ~CDib();
    CDib(const CDib&) = delete;
    CDib& operator=(const CDib&) = delete;

    // A new zero-filled (black) image; the bit count is rounded up to 1, 4, 8 or 24 (above 24: 4).
    // Returns 0 and keeps the old image when the new one cannot be allocated.
    int CreateBlank(int width, int height, int bitsPerPixel);
    // Reads a BMP from the program's resources (a Qt resource path such as ":/bitmaps/x.bmp", or a
    // file path); 0 when it is missing or does not begin with "BM". The type name is not needed here.
    int LoadFromResource(const QString& resourceName, const QString& resourceType = QStringLiteral("BITMAP"));

    int GetWidth() const { return image_.width(); }
    int GetHeight() const { return image_.height(); }
    int GetBitsPerPixel() const { return bitsPerPixel_; }
    bool IsEmpty() const { return image_.isNull(); }
    const QImage& Image() const { return image_; }

    // A painter on the image until EndDraw; null for an empty image.
    QPainter* BeginDraw();
    // Ends the painting, so that what was drawn is part of the image. 0 when no drawing was open.
    int EndDraw();

    // The whole image unscaled at (x, y); 0 for an empty image.
    int Draw(QPainter& dc, int x, int y) const;
    // A source rectangle of the image into a destination rectangle; 0 for an empty image.
    int Stretch(QPainter& dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                int sourceHeight) const;

private:
    QImage image_;
    int bitsPerPixel_ = 0;
    std::unique_ptr<QPainter> painter_;
};

// Draws a bitmap unscaled at (x, y), leaving out every pixel of the given colour.
void BlitBitmapTransparent(QPainter& dc, const QPixmap& bitmap, int x, int y, COLORREF color);
// Copies a source rectangle of a bitmap into a destination rectangle, stretched when the sizes differ.
void BitmapPaint(QPainter& dc, const QRect& destination, const QPixmap& bitmap, const QRect& source);
