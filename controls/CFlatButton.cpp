/*
 * Paints a push button by hand from a set of style fields, and tracks hover and a toggle's check
 * state from mouse events. Every setter goes through Exchange, which stores a new value, schedules
 * a repaint only when the value differs and returns the old one. paintEvent hands over to
 * DrawItem, which draws the edge, the fill, and then either the picture with its text or the
 * picture alone, centred. Mouse moves set hover and leaving clears it. A left press on a toggle
 * checks it and saves the previous state for the release to restore.
 */
#include "controls/CFlatButton.h"

#include "controls/ControlPainting.h"
#include "controls/ImageTextLayout.h"
#include "display/OffscreenDC.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
// The 8 x 8 pattern of a checked toggle: highlight where both coordinates are even or both odd.
QBrush CheckerBrush(const QPalette& colours)
{
    // Example: pixel (2,4) gets the highlight colour and (1,2) the face colour; the brush tiles
    // this 8 x 8 cell across the area it fills.
    QImage pattern(8, 8, QImage::Format_RGB32);
    const QRgb light = colours.color(QPalette::Light).rgb();
    const QRgb face = colours.color(QPalette::Button).rgb();
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i)
            pattern.setPixel(i, j, (i % 2) == (j % 2) ? light : face);
    return QBrush(pattern);
}
}  // namespace

CFlatButton::CFlatButton(QWidget* parent) : QPushButton(parent)
{
    setMouseTracking(true);  // the hover look follows the mouse without a button held
    textColour_ = ColorRefOf(palette().color(QPalette::ButtonText));
    backColour_ = ColorRefOf(palette().color(QPalette::Button));
}

CFlatButton::~CFlatButton() = default;

bool CFlatButton::LoadBitmap(const QString& resourceName)
{
    return bitmap_.load(resourceName);
}

bool CFlatButton::LoadDisabledBitmap(const QString& resourceName)
{
    return disabledBitmap_.load(resourceName);
}

template <class T>
T CFlatButton::Exchange(T& member, T value)
{
    // The old value is copied before the assignment so it can be returned; an equal value skips
    // update(), so repeated calls cause no repaint.
    const T previous = member;
    if (value != previous) {
        member = value;
        update();
    }
    return previous;
}

int32_t CFlatButton::SetToggleMode(int32_t toggle) { return Exchange(toggle_, toggle); }
int32_t CFlatButton::SetFlat(int32_t flat) { return Exchange(flat_, flat); }
int16_t CFlatButton::SetImagePosition(int16_t position) { return Exchange(imagePosition_, position); }
int16_t CFlatButton::SetSpacing(int16_t spacing) { return Exchange(spacing_, spacing); }
int32_t CFlatButton::SetTransparent(int32_t transparent) { return Exchange(transparent_, transparent); }
COLORREF CFlatButton::SetTransparentColor(COLORREF colour) { return Exchange(maskColour_, colour); }
int32_t CFlatButton::SetShowText(int32_t show) { return Exchange(showText_, show); }
COLORREF CFlatButton::SetTextColor(COLORREF colour) { return Exchange(textColour_, colour); }
void CFlatButton::SetCheck(int32_t state) { Exchange(checked_, state); }
void CFlatButton::SetBackColor(COLORREF colour) { Exchange(backColour_, colour); }

const QPixmap& CFlatButton::Picture() const
{
    // A disabled button without a disabled bitmap falls back to the normal one.
    return !isEnabled() && !disabledBitmap_.isNull() ? disabledBitmap_ : bitmap_;
}

void CFlatButton::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    DrawItem(dc);
}

void CFlatButton::DrawItem(QPainter& dc)
{
    const QPixmap& picture = Picture();
    const bool selected = isDown();
    const bool checkedToggle = toggle_ && checked_;
    // A held button and a checked toggle both look sunken: the edge colours are the reverse of the
    // raised look.
    const bool pressed = selected || checkedToggle;
    const QPalette& colours = palette();
    QRect area = rect();
    if (pressed) {
        dc.fillRect(area, colours.color(QPalette::Button));
        Draw3dRect(dc, area, colours.color(QPalette::Dark), colours.color(QPalette::Light));
    } else if ((hover_ && isEnabled()) || !flat_) {
        dc.fillRect(area, colours.color(QPalette::Button));
        Draw3dRect(dc, area, colours.color(QPalette::Light), colours.color(QPalette::Dark));
    }
    // The fill stays inside the 1-pixel edge.
    area.adjust(1, 1, -1, -1);
    // The checker marks a checked toggle only at rest; while it is held or hovered it shows the
    // plain background colour.
    if (checkedToggle && !selected && !hover_)
        dc.fillRect(area, CheckerBrush(colours));
    else
        dc.fillRect(area, ToQColor(backColour_));
    // Moving the content one pixel right and down makes the face look pushed in.
    if (pressed)
        area.translate(1, 1);
    if (showText_) {
        ButtonContent content;
        content.image = &picture;
        content.transparent = transparent_ != 0;
        content.maskColour = maskColour_;
        content.text = text();
        content.textColour = ToQColor(textColour_);
        content.disabled = !isEnabled();
        dc.setFont(font());
        DrawImageAndText(dc, area, imagePosition_, spacing_, content, colours);
    } else if (!picture.isNull()) {
        const QPoint at(area.left() + (area.width() - picture.width()) / 2,
                        area.top() + (area.height() - picture.height()) / 2);
        DrawButtonImage(dc, at, picture, transparent_ != 0, maskColour_);
    }
}

void CFlatButton::mouseMoveEvent(QMouseEvent* event)
{
    // Repaints only on the first move after entering, not on every move.
    if (!hover_) {
        hover_ = 1;
        update();
    }
    QPushButton::mouseMoveEvent(event);
}

void CFlatButton::leaveEvent(QEvent* event)
{
    hover_ = 0;
    update();
    QPushButton::leaveEvent(event);
}

void CFlatButton::mousePressEvent(QMouseEvent* event)
{
    if (toggle_ && event->button() == Qt::LeftButton) {
        // Kept so that a release outside the button can undo the check.
        savedCheck_ = checked_;
        SetCheck(1);  // a press always checks a toggle; only the owner unchecks it
    }
    QPushButton::mousePressEvent(event);
}

void CFlatButton::mouseReleaseEvent(QMouseEvent* event)
{
    // The saved state comes back only when the release lands outside the rectangle while hover is
    // still set; a release inside leaves the toggle checked.
    if (toggle_ && event->button() == Qt::LeftButton && hover_ && checked_ &&
        !rect().contains(event->position().toPoint()))
        SetCheck(savedCheck_);
    QPushButton::mouseReleaseEvent(event);
}
