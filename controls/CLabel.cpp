/*
 * Draws either the window title as one line of text, or a loaded bitmap centred in the widget,
 * over the back colour unless transparency is set. The font comes from the face, height, bold,
 * italic and underline settings. The colour setters repaint at once. The font, format and
 * transparency setters only swap the stored value and return the old one. A title change triggers
 * a repaint, since the title is the text.
 */
#include "controls/CLabel.h"

#include "controls/CDib.h"
#include "controls/ControlPainting.h"
#include "display/OffscreenDC.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

// Horizontal centre wins over right, and vertical centre over bottom; with neither bit the text
// sits left and top. For example kRight | kBottom (0x0A) gives AlignRight | AlignBottom, and the
// default kVCenter gives AlignLeft | AlignVCenter.
Qt::Alignment AlignmentOfTextFormat(uint32_t format)
{
    Qt::Alignment alignment;
    if (format & DrawTextFormat::kCenter)
        alignment |= Qt::AlignHCenter;
    else if (format & DrawTextFormat::kRight)
        alignment |= Qt::AlignRight;
    else
        alignment |= Qt::AlignLeft;
    if (format & DrawTextFormat::kVCenter)
        alignment |= Qt::AlignVCenter;
    else if (format & DrawTextFormat::kBottom)
        alignment |= Qt::AlignBottom;
    else
        alignment |= Qt::AlignTop;
    return alignment;
}

CLabel::CLabel(QWidget* parent) : QWidget(parent)
{
    backColour_ = ColorRefOf(palette().color(QPalette::Base));
    textColour_ = ColorRefOf(palette().color(QPalette::ButtonText));
    setCursor(Qt::ArrowCursor);
}

CLabel::~CLabel() = default;

bool CLabel::LoadBitmap(const QString& resourceName)
{
    return bitmap_.load(resourceName);
}

COLORREF CLabel::SetTextColor(COLORREF colour)
{
    const COLORREF previous = textColour_;
    textColour_ = colour;
    update();
    return previous;
}

COLORREF CLabel::SetBackColor(COLORREF colour)
{
    const COLORREF previous = backColour_;
    backColour_ = colour;
    update();
    return previous;
}

CLabel& CLabel::SetCursor(const QCursor& cursor)
{
    setCursor(cursor);
    return *this;
}

uint8_t CLabel::SetTransparent(uint8_t transparent)
{
    return std::exchange(transparent_, transparent);
}

int32_t CLabel::SetFontHeight(int32_t height)
{
    return std::exchange(fontHeight_, height);
}

QString CLabel::SetFaceName(const QString& face)
{
    return std::exchange(face_, face);
}

int32_t CLabel::SetBold(int32_t bold)
{
    return std::exchange(bold_, bold);
}

int32_t CLabel::SetItalic(int32_t italic)
{
    return std::exchange(italic_, italic);
}

uint32_t CLabel::SetTextFormat(uint32_t format)
{
    return std::exchange(textFormat_, format);
}

QFont CLabel::TextFont() const
{
    QFont textFont(face_);
    // A height of zero or less is raised to 1, because a pixel size must be positive.
    textFont.setPixelSize(std::max(fontHeight_, 1));
    textFont.setWeight(bold_ ? QFont::Bold : QFont::Normal);
    textFont.setItalic(italic_ != 0);
    textFont.setUnderline(underline != 0);
    return textFont;
}

void CLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowTitleChange)
        update();  // the window text is the label's text
    QWidget::changeEvent(event);
}

void CLabel::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    if (!transparent_)
        dc.fillRect(rect(), ToQColor(backColour_));
    if (bitmapMode) {
        if (bitmap_.isNull())
            return;
        // The offsets are integer halves of the spare space; a bitmap larger than the label gets a
        // negative offset and is cut on both sides.
        const QPoint at((width() - bitmap_.width()) / 2, (height() - bitmap_.height()) / 2);
        if (bitmapTransparent)
            BlitBitmapTransparent(dc, bitmap_, at.x(), at.y(), 0);
        else
            BitmapPaint(dc, QRect(at, bitmap_.size()), bitmap_, bitmap_.rect());
        return;
    }
    const QString text = windowTitle();
    if (text.isEmpty())
        return;
    dc.setFont(TextFont());
    dc.setPen(ToQColor(textColour_));
    // With TextShowMnemonic an ampersand is not drawn but marks the character after it.
    dc.drawText(rect(), int(AlignmentOfTextFormat(textFormat_)) | Qt::TextSingleLine | Qt::TextShowMnemonic, text);
}
