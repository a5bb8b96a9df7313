// Where a button puts its picture and its text in the content rectangle: side by side or one above
// the other, centred together, with a spacing between them. Shared by the image and flat buttons.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace ImagePosition {
constexpr int kLeft = 1;
constexpr int kRight = 2;
constexpr int kAbove = 3;
constexpr int kBelow = 4;
}

struct ImageTextPlaces {
    QPoint image;
    QPoint text;
};

// Halves truncate toward zero. A position other than 1 to 4 puts the picture left of the text.
ImageTextPlaces LayoutImageAndText(int position, const QRect& content, QSize image, QSize text, int spacing);

#include "drawing/ColorRef.h"

#include <QColor>
#include <QString>

class QPainter;
class QPalette;
class QPixmap;

// What a button draws in its content rectangle.
struct ButtonContent {
    const QPixmap* image = nullptr;  // null or empty: text only
    bool transparent = false;        // leave the mask colour out of the picture
    COLORREF maskColour = 0;
    QString text;
    QColor textColour;
    bool disabled = false;           // the text is embossed
};

// The size of a window text on one line; "&" marks a mnemonic and takes no room.
QSize ButtonTextSize(const QPainter& dc, const QString& text);
// Draws a picture unscaled at a point, with its mask colour left out when asked.
void DrawButtonImage(QPainter& dc, const QPoint& at, const QPixmap& image, bool transparent, COLORREF maskColour);
// Draws the window text into its rectangle, centred, embossed when disabled.
void DrawButtonText(QPainter& dc, const QRect& place, const ButtonContent& content, const QPalette& colours);
// Picture and text by LayoutImageAndText.
void DrawImageAndText(QPainter& dc, const QRect& area, int position, int spacing, const ButtonContent& content,
                      const QPalette& colours);
