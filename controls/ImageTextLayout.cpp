/*
 * Places a button's picture and text in its content rectangle and draws them. The text is measured
 * with the painter's font, and LayoutImageAndText finds both top-left corners. The picture is
 * painted unscaled, then the text is drawn into its measured rectangle, embossed when disabled.
 */
#include "controls/ImageTextLayout.h"

ImageTextPlaces LayoutImageAndText(int position, const QRect& content, QSize image, QSize text, int spacing)
{
    const int L = content.left();
    const int T = content.top();
    const int W = content.width();
    const int H = content.height();
    const int iw = image.width();
    const int ih = image.height();
    const int tw = text.width();
    const int th = text.height();
    const int s = spacing;
    ImageTextPlaces places;
    switch (position) {
    case ImagePosition::kRight:
        places.text = QPoint(L + (W - iw - tw - s) / 2, T + (H - th) / 2);
        places.image = QPoint(places.text.x() + tw + s, T + (H - ih) / 2);
        break;
    case ImagePosition::kAbove:
        // Stacked, the pair's total height (image + text + spacing) is centred, and each item is
        // centred horizontally on its own.
        places.image = QPoint(L + (W - iw) / 2, T + (H - ih - th - s) / 2);
        places.text = QPoint(L + (W - tw) / 2, places.image.y() + ih + s);
        break;
    case ImagePosition::kBelow:
        places.text = QPoint(L + (W - tw) / 2, T + (H - ih - th - s) / 2);
        places.image = QPoint(L + (W - iw) / 2, places.text.y() + th + s);
        break;
    // kLeft and any unknown position. Content (0,0,100,30), image 16x16, text 40x12 and spacing 4
    // put the image at (20,7) and the text at (40,9).
    default:
        places.image = QPoint(L + (W - iw - tw - s) / 2, T + (H - ih) / 2);
        places.text = QPoint(places.image.x() + iw + s, T + (H - th) / 2);
        break;
    }
    return places;
}

#include "controls/CDib.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace {
constexpr int kTextFlags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
}

QSize ButtonTextSize(const QPainter& dc, const QString& text)
{
    // Uses the same single-line and mnemonic flags as drawing, so the rectangle fits the drawn
    // text.
    return QFontMetrics(dc.font()).size(Qt::TextSingleLine | Qt::TextShowMnemonic, text);
}

void DrawButtonImage(QPainter& dc, const QPoint& at, const QPixmap& image, bool transparent, COLORREF maskColour)
{
    // Unscaled either way: the same-size source and destination make BitmapPaint copy rather than
    // stretch.
    if (transparent)
        BlitBitmapTransparent(dc, image, at.x(), at.y(), maskColour);
    else
        BitmapPaint(dc, QRect(at, image.size()), image, image.rect());
}

void DrawButtonText(QPainter& dc, const QRect& place, const ButtonContent& content, const QPalette& colours)
{
    // Disabled text is drawn twice: a Light copy one pixel down and right, then the Dark text over
    // it.
    if (content.disabled) {
        dc.setPen(colours.color(QPalette::Light));
        dc.drawText(place.translated(1, 1), kTextFlags, content.text);
        dc.setPen(colours.color(QPalette::Dark));
    } else {
        dc.setPen(content.textColour);
    }
    dc.drawText(place, kTextFlags, content.text);
}

void DrawImageAndText(QPainter& dc, const QRect& area, int position, int spacing, const ButtonContent& content,
                      const QPalette& colours)
{
    // Without a picture the spacing is still counted, so text alone sits half the spacing off
    // centre.
    const bool hasImage = content.image && !content.image->isNull();
    const QSize imageSize = hasImage ? content.image->size() : QSize(0, 0);
    const QSize textSize = ButtonTextSize(dc, content.text);
    const ImageTextPlaces places = LayoutImageAndText(position, area, imageSize, textSize, spacing);
    if (hasImage)
        DrawButtonImage(dc, places.image, *content.image, content.transparent, content.maskColour);
    DrawButtonText(dc, QRect(places.text, textSize), content, colours);
}
