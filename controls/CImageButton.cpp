/*
 * Paints a push button either through the standard style or, in owner-draw mode, by hand. The
 * hand-drawn button has a black ring when focused, a sunken or style-drawn raised face, and the
 * bitmap and text laid out by DrawImageAndText. The style's focus rectangle is drawn last, on top.
 */
#include "controls/CImageButton.h"

#include "controls/ImageTextLayout.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

CImageButton::CImageButton(QWidget* parent) : QPushButton(parent) {}

CImageButton::~CImageButton() = default;

bool CImageButton::LoadBitmap(const QString& resourceName)
{
    return bitmap_.load(resourceName);
}

void CImageButton::SetOwnerDraw(bool ownerDraw)
{
    ownerDraw_ = ownerDraw;
    // Repainting at once switches the drawing path.
    update();
}

void CImageButton::paintEvent(QPaintEvent* event)
{
    if (!ownerDraw_) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter dc(this);
    DrawItem(dc);
}

void CImageButton::DrawItem(QPainter& dc)
{
    const bool focus = hasFocus();
    const bool pressed = isDown();
    const bool disabled = !isEnabled();
    QRect area = rect();
    // A focused button gives one pixel on each side to the black ring, which shrinks everything
    // inside it.
    if (focus) {
        dc.setPen(QPen(Qt::black, 1));
        dc.setBrush(Qt::NoBrush);
        dc.drawRect(area.adjusted(0, 0, -1, -1));
        area.adjust(1, 1, -1, -1);
    }
    if (pressed) {
        dc.setPen(QPen(palette().color(QPalette::Dark), 1));
        dc.setBrush(palette().color(QPalette::Button));
        dc.drawRect(area.adjusted(0, 0, -1, -1));
        area.adjust(1, 1, -1, -1);
        // After the shrink, the pressed content moves one pixel right and down.
        area.translate(1, 1);
    } else {
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = area;
        // Focus is cleared from the option so that the style draws no focus here; this routine
        // draws the focus rectangle itself at the end.
        option.state &= ~QStyle::State_HasFocus;
        if (disabled)
            option.state &= ~QStyle::State_Enabled;
        style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &dc, this);
        area.adjust(2, 2, -2, -2);  // inside the push button's edges
    }
    ButtonContent content;
    content.image = &bitmap_;
    content.transparent = transparent != 0;
    content.maskColour = maskColour;
    content.text = text();
    content.textColour = palette().color(QPalette::ButtonText);
    content.disabled = disabled;
    dc.setFont(font());
    DrawImageAndText(dc, area, imagePosition, spacing, content, palette());
    if (focus) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        // Example: on a 75 x 23 button the focus rectangle starts at (4,4) and is 67 x 15.
        option.rect = rect().adjusted(4, 4, -4, -4);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &dc, this);
    }
}
