#include "scanplugin/CDibButton.h"

#include "scanplugin/CDib.h"
#include "scanplugin/CIPicture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

using namespace kesptools;

namespace {

// The inverse of ColorFromRef: red in the low byte, 0x00BBGGRR.
uint32_t ToRef(const QColor& c)
{
    return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

QImage LoadBitmap(int id)
{
    // A missing resource yields a null image, which painting and layout then skip.
    return QImage(PluginResourcePath(id, QStringLiteral("BITMAP"))).convertToFormat(QImage::Format_RGB32);
}

// The 8 x 8 checkerboard of a checked button: highlight where row and column are both even or both odd.
QBrush CheckerBrush(const QPalette& palette)
{
    QImage pattern(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pattern.setPixel(x, y, ((x + y) % 2 == 0 ? palette.color(QPalette::Highlight)
                                                      : palette.color(QPalette::Button)).rgb());
    return QBrush(pattern);
}

}  // namespace

CDibButton::CDibButton(QWidget* parent)
    : QAbstractButton(parent),
      textColour_(ToRef(palette().color(QPalette::ButtonText))),
      background_(ToRef(palette().color(QPalette::Button)))
{
    setAttribute(Qt::WA_Hover);
}

template <typename T>
T CDibButton::Change(T& member, T value)
{
    // E.g. SetGap(4) on a gap of 4 returns 4 without a repaint.
    const T previous = member;
    member = value;
    if (previous != value)
        update();
    return previous;
}

int CDibButton::SetBitmap(int id)
{
    normal_ = LoadBitmap(id);
    update();
    // The bitmap setters always repaint and return the previous id.
    return std::exchange(normalId_, id);
}

int CDibButton::SetDisabledBitmap(int id)
{
    disabled_ = LoadBitmap(id);
    update();
    return std::exchange(disabledId_, id);
}

int CDibButton::SetTransparent(int v) { return Change(transparent_, v); }
uint32_t CDibButton::SetTransparentColor(uint32_t v) { return Change(transparentColour_, v); }
int CDibButton::ShowText(int v) { return Change(showText_, v); }
int CDibButton::SetCheckStyle(int v) { return Change(checkStyle_, v); }
int CDibButton::SetChecked(int v) { return Change(checked_, v); }
int CDibButton::SetFlat(int v) { return Change(flat_, v); }
short CDibButton::SetAlignment(short v) { return Change(alignment_, v); }
short CDibButton::SetGap(short v) { return Change(gap_, v); }
uint32_t CDibButton::SetTextColor(uint32_t v) { return Change(textColour_, v); }
uint32_t CDibButton::SetBackColor(uint32_t v) { return Change(background_, v); }

const QImage& CDibButton::ChosenImage() const
{
    // The disabled bitmap is used only when one is loaded.
    return !isEnabled() && !disabled_.isNull() ? disabled_ : normal_;
}

bool CDibButton::IsPressedLook() const
{
    // A checked check-style button looks pressed even when not held down.
    return isDown() || (checked_ && checkStyle_ == 1);
}

void CDibButton::Layout(QRect& imageRect, QRect& textRect) const
{
    // Inset by the one-pixel edge; the pressed look shifts the contents one pixel right and down.
    QRect r = rect().adjusted(1, 1, -1, -1);
    if (IsPressedLook())
        r.translate(1, 1);
    const QImage& image = ChosenImage();
    const QSize imageSize = image.isNull() ? QSize() : image.size();
    const QSize textSize = showText_ ? fontMetrics().size(Qt::TextSingleLine, text()) : QSize();
    imageRect = textRect = QRect();
    if (!showText_ || text().isEmpty()) {
        if (!image.isNull())
            imageRect = QRect(QPoint(r.center().x() - imageSize.width() / 2 + 1, r.center().y() - imageSize.height() / 2 + 1),
                              imageSize);
        return;
    }
    if (image.isNull()) {
        textRect = r;
        return;
    }
    // Alignment 1 puts the image left of the text, 2 right of it, 3 above it and any other value
    // below. A 16 x 16 image, 40 x 12 text, gap 4 and alignment 1 give a 60 x 16 group, with the
    // image at x 0 and the text at x 20, 2 pixels down.
    const bool sideBySide = alignment_ == 1 || alignment_ == 2;
    const int groupW = sideBySide ? imageSize.width() + gap_ + textSize.width() : std::max(imageSize.width(), textSize.width());
    const int groupH = sideBySide ? std::max(imageSize.height(), textSize.height()) : imageSize.height() + gap_ + textSize.height();
    const QPoint origin(r.center().x() + 1 - groupW / 2, r.center().y() + 1 - groupH / 2);
    QRect ir(QPoint(0, 0), imageSize), tr(QPoint(0, 0), textSize);
    if (sideBySide) {
        const int imageX = alignment_ == 1 ? 0 : textSize.width() + gap_;
        const int textX = alignment_ == 1 ? imageSize.width() + gap_ : 0;
        ir.moveTo(origin + QPoint(imageX, (groupH - imageSize.height()) / 2));
        tr.moveTo(origin + QPoint(textX, (groupH - textSize.height()) / 2));
    } else {
        const int imageY = alignment_ == 3 ? 0 : textSize.height() + gap_;
        const int textY = alignment_ == 3 ? imageSize.height() + gap_ : 0;
        ir.moveTo(origin + QPoint((groupW - imageSize.width()) / 2, imageY));
        tr.moveTo(origin + QPoint((groupW - textSize.width()) / 2, textY));
    }
    imageRect = ir;
    textRect = tr;
}

QRect CDibButton::ImageRect() const
{
    QRect imageRect, textRect;
    Layout(imageRect, textRect);
    return imageRect;
}

void CDibButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& pal = palette();
    QRect r = rect();
    const bool pressed = IsPressedLook();
    // The edge: sunken when pressed, raised while the mouse is over an enabled button or when not flat.
    if (pressed || (mouseOver_ && isEnabled()) || !flat_) {
        const QColor topLeft = pressed ? pal.color(QPalette::Shadow) : pal.color(QPalette::Light);
        const QColor bottomRight = pressed ? pal.color(QPalette::Light) : pal.color(QPalette::Shadow);
        painter.setPen(topLeft);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    }
    r.adjust(1, 1, -1, -1);
    // The checkerboard marks a checked button only while it is neither held nor hovered.
    if (checked_ && checkStyle_ == 1 && !isDown() && !mouseOver_)
        painter.fillRect(r, CheckerBrush(pal));
    else
        painter.fillRect(r, ColorFromRef(background_));

    QRect imageRect, textRect;
    Layout(imageRect, textRect);
    const QImage& image = ChosenImage();
    if (!image.isNull()) {
        if (transparent_)
            BlitBitmapTransparent(painter, image, imageRect.x(), imageRect.y(), transparentColour_);
        else
            BitmapPaint(painter, imageRect, image, image.rect());
    }
    if (textRect.isValid()) {
        // Disabled text is drawn twice, light one pixel down-right and then dark in place, for an
        // engraved look.
        if (!isEnabled()) {
            painter.setPen(pal.color(QPalette::Light));
            painter.drawText(textRect.translated(1, 1), Qt::AlignCenter | Qt::TextSingleLine, text());
            painter.setPen(pal.color(QPalette::Dark));
        } else {
            painter.setPen(ColorFromRef(textColour_));
        }
        painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, text());
    }
}

void CDibButton::enterEvent(QEnterEvent* event)
{
    // The hover flag changes both the edge and the checkerboard, so every change repaints.
    mouseOver_ = 1;
    update();
    QAbstractButton::enterEvent(event);
}

void CDibButton::leaveEvent(QEvent* event)
{
    mouseOver_ = 0;
    update();
    QAbstractButton::leaveEvent(event);
}

void CDibButton::mousePressEvent(QMouseEvent* event)
{
    if (checkStyle_ == 1 && event->button() == Qt::LeftButton) {
        savedChecked_ = checked_;
        // savedChecked_ keeps the state a cancelled press returns to; with toggles_ the press
        // flips the check, otherwise it sets it.
        checked_ = toggles_ ? !checked_ : 1;
    }
    QAbstractButton::mousePressEvent(event);
}

void CDibButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A left release outside the button, while mouseOver_ and checked_ are set, restores the state
    // from before the press.
    if (checkStyle_ == 1 && event->button() == Qt::LeftButton && !rect().contains(event->position().toPoint()) &&
        mouseOver_ && checked_)
        checked_ = savedChecked_;
    QAbstractButton::mouseReleaseEvent(event);
}
