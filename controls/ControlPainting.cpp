/*
 * Outline painting built from 1-pixel fills, plus conversions between QColor and COLORREF that
 * drop alpha.
 */
#include "controls/ControlPainting.h"

#include <QPainter>

void Draw3dRect(QPainter& dc, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    // The top and left edges stop one pixel short, so the top-right and bottom-left corners take
    // the bottom-right colour.
    dc.fillRect(r.left(), r.top(), r.width() - 1, 1, topLeft);
    dc.fillRect(r.left(), r.top(), 1, r.height() - 1, topLeft);
    dc.fillRect(r.right(), r.top(), 1, r.height(), bottomRight);
    dc.fillRect(r.left(), r.bottom(), r.width(), 1, bottomRight);
}

void FrameRect(QPainter& dc, const QRect& r, const QColor& colour)
{
    Draw3dRect(dc, r, colour, colour);
}

COLORREF ColorRefOf(const QColor& colour)
{
    return MakeColorRef(uint8_t(colour.red()), uint8_t(colour.green()), uint8_t(colour.blue()));
}

QColor QColorOf(COLORREF colour)
{
    return QColor(RedOf(colour), GreenOf(colour), BlueOf(colour));
}
