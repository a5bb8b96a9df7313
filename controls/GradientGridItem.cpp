/*
 * Shows a property-grid value as a horizontal gradient from `first` to `second`, with a square
 * "..." button at each end while the row is selected. A press on a button sets pressedPart through
 * PartAt. A move can shift it to the other button. The release opens the colour dialog for that
 * end and repaints the owner.
 */
#include "controls/GradientGridItem.h"

#include "controls/CPropertyGrid.h"
#include "controls/ControlPainting.h"

#include <QApplication>
#include <QColorDialog>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

int GradientGridItem::GetEditKind()
{
    return EDIT_CUSTOM;
}

void GradientGridItem::DrawValue(QPainter& dc, const QRect& rect, bool selected)
{
    // Selected rows leave room for the two square buttons, each as wide as the row is high: a
    // 16-pixel row insets the band by 18 pixels on each side.
    const int side = selected ? rect.height() + 2 : 2;
    const QRect band = rect.adjusted(side, 2, -side, -2);
    QLinearGradient gradient(band.topLeft(), band.topRight());
    gradient.setColorAt(0, QColorOf(first));
    gradient.setColorAt(1, QColorOf(second));
    dc.fillRect(band, gradient);
    FrameRect(dc, band.adjusted(-1, -1, 1, 1), QApplication::palette().color(QPalette::WindowText));
    // The buttons use the owner's style and bold font, so nothing more is drawn without an owner.
    if (!selected || !owner)
        return;
    const QRect buttons[2] = {QRect(rect.left(), rect.top(), rect.height(), rect.height()),
                              QRect(rect.right() - rect.height() + 1, rect.top(), rect.height(), rect.height())};
    for (int part = 1; part <= 2; ++part) {
        QStyleOptionButton option;
        option.rect = buttons[part - 1];
        option.state = QStyle::State_Enabled | (pressedPart == part ? QStyle::State_Sunken : QStyle::State_Raised);
        owner->style()->drawControl(QStyle::CE_PushButtonBevel, &option, &dc, owner);
        dc.setFont(owner->GetBoldFont());
        dc.drawText(option.rect, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("..."));
    }
}

int GradientGridItem::PartAt(const QRect& rect, QPoint point) const
{
    if (!rect.contains(point))
        return 0;
    // QRect's right edge is inclusive. So with left 0, right 99 and height 16, x from 0 to 16
    // gives part 1 and x from 84 to 99 gives part 2.
    if (point.x() <= rect.left() + rect.height())
        return 1;
    if (point.x() >= rect.right() + 1 - rect.height())
        return 2;
    return 0;
}

bool GradientGridItem::OnButtonDown(const QRect& rect, QPoint point)
{
    pressedPart = PartAt(rect, point);
    return pressedPart != 0;
}

void GradientGridItem::OnMouseMove(const QRect& rect, QPoint point)
{
    // Leaving both buttons keeps the last pressed part; only the other button changes it.
    if (pressedPart != 0)
        pressedPart = PartAt(rect, point) != 0 ? PartAt(rect, point) : pressedPart;
}

void GradientGridItem::OnButtonUp(const QRect&, QPoint)
{
    // The part is cleared before the dialog, so every release ends the press; the release point is
    // not used.
    const int part = pressedPart;
    pressedPart = 0;
    if (part == 0)
        return;
    COLORREF& end = part == 1 ? first : second;
    // An invalid colour, as on cancel, leaves the end unchanged.
    const QColor chosen = QColorDialog::getColor(QColorOf(end), owner);
    if (chosen.isValid()) {
        end = ColorRefOf(chosen);
        if (owner)
            owner->update();
    }
}
