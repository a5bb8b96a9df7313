// The plug-in's device-independent bitmap: the image that its owner-drawn buttons compose their
// faces in, and the two painting helpers that put bitmaps on screen.
//
// The pixels live in a QImage (32-bit RGB). BeginDraw hands out a painter on the image; EndDraw ends
// it and takes what was drawn into the image, then rebuilds the image's derived state. The plug-in
// keeps its own copy of this small library, as it links nothing of kespcad.
#pragma once

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <memory>

// The plug-in has its own, smaller class of this name; the namespace keeps it apart from kespcad's.
namespace kesptools {

class CDib {
public:
    CDib();
    ~CDib();
    CDib(const CDib&) = delete;
    CDib& operator=(const CDib&) = delete;

    // A new zero-filled (black) image; the bit count is rounded up to 1, 4, 8 or 24. False, keeping
    // the old image, when no image of that size can be made (a side of 0 or less, no memory).
    bool CreateBlank(int width, int height, int bitsPerPixel);
    // Checks that the image can be painted; false when there is none.
    bool Rebuild();
    // A painter on the image until EndDraw; an open drawing is ended first. Null without an image.
    QPainter* BeginDraw();
    // Ends the drawing (when one is open) so that what was drawn is part of the image, then
    // rebuilds; false when there is no image to rebuild from.
    bool EndDraw();
    bool IsDrawing() const { return painter_ != nullptr; }

    int GetWidth() const { return image_.width(); }
    int GetHeight() const { return image_.height(); }
    int GetBitsPerPixel() const { return bitsPerPixel_; }
    bool IsEmpty() const { return image_.isNull(); }
    const QImage& Image() const { return image_; }

private:
    QImage image_;
    int bitsPerPixel_ = 0;
    std::unique_ptr<QPainter> painter_;
};

// Colour words as 0x00BBGGRR.
QColor ColorFromRef(uint32_t colorRef);
// Draws an image unscaled at (x, y), leaving out every pixel of exactly the given colour.
void BlitBitmapTransparent(QPainter& dc, const QImage& bitmap, int x, int y, uint32_t colorRef);
// Copies a source rectangle of an image into a destination rectangle, stretched when the sizes differ.
void BitmapPaint(QPainter& dc, const QRect& destination, const QImage& bitmap, const QRect& source);
// The image with every pixel of exactly the given colour made fully transparent.
QImage WithTransparentColor(const QImage& image, uint32_t colorRef);

}  // namespace kesptools
