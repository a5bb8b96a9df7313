#include "raster/ResampleLinkLabel.h"

#include <QPainter>
#include <QPainterPath>

ResampleLinkLabel::ResampleLinkLabel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

QSize ResampleLinkLabel::sizeHint() const
{
    return QSize(24, 40);
}

void ResampleLinkLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1.5));
    const QRectF area = QRectF(rect()).adjusted(2, 4, -2, -4);
    const qreal middle = area.center().y();
    const qreal x = area.left() + area.width() * 0.35;
    // The bracket: from the upper edit to the lower one.
    painter.drawLine(QPointF(area.left(), area.top()), QPointF(x, area.top()));
    painter.drawLine(QPointF(x, area.top()), QPointF(x, middle - 6));
    painter.drawLine(QPointF(x, middle + 6), QPointF(x, area.bottom()));
    painter.drawLine(QPointF(area.left(), area.bottom()), QPointF(x, area.bottom()));
    // The chain link: two interlocked rounded rings across the gap.
    const qreal ring = qMin<qreal>(area.width() * 0.45, 8);
    painter.drawRoundedRect(QRectF(x - ring / 2, middle - 7, ring, 8), 3, 3);
    painter.drawRoundedRect(QRectF(x - ring / 2, middle - 1, ring, 8), 3, 3);
}
