// Small painting steps that several controls share: bevelled rectangles and colour conversion.
#pragma once

#include "drawing/ColorRef.h"

#include <QColor>
#include <QRect>

class QPainter;

// A 1-pixel outline: top and left in one colour, bottom and right in the other (as Draw3dRect does).
void Draw3dRect(QPainter& dc, const QRect& r, const QColor& topLeft, const QColor& bottomRight);
// A 1-pixel outline in one colour.
void FrameRect(QPainter& dc, const QRect& r, const QColor& colour);
COLORREF ColorRefOf(const QColor& colour);
QColor QColorOf(COLORREF colour);
