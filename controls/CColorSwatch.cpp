/*
 * Fills its whole rectangle with `colour` while `shown` is nonzero; otherwise its paint event
 * draws nothing.
 */
#include "controls/CColorSwatch.h"

#include "display/OffscreenDC.h"

#include <QPainter>

CColorSwatch::CColorSwatch(QWidget* parent) : QWidget(parent) {}

CColorSwatch::~CColorSwatch() = default;

void CColorSwatch::paintEvent(QPaintEvent*)
{
    if (!shown)
        return;
    QPainter dc(this);
    dc.fillRect(rect(), ToQColor(colour));
}
