/*
 * Keeps a line edit's font and colour settings in fields, and rebuilds the palette or the font
 * from them each time a setter runs. paintEvent lets the line edit draw first and then adds two
 * rectangular rings. FocusFrameColors picks the ring colours from the enabled state, focusFrame
 * and the focus flag that the focus handlers keep.
 */
#include "controls/CFontEdit.h"

#include "controls/ControlPainting.h"

#include <QPainter>

CFontEdit::CFontEdit(QWidget* parent) : QLineEdit(parent)
{
    ApplyColours();
}

CFontEdit& CFontEdit::SetTextColor(COLORREF colour)
{
    textColour_ = colour;
    ApplyColours();
    return *this;
}

void CFontEdit::SetBackColor(COLORREF colour)
{
    backColour_ = colour;
    ApplyColours();
}

void CFontEdit::ApplyColours()
{
    QPalette colours = palette();
    colours.setColor(QPalette::Text, QColorOf(textColour_));
    colours.setColor(QPalette::Base, QColorOf(backColour_));
    setPalette(colours);
}

void CFontEdit::SetPointSize(int32_t tenths)
{
    size_ = tenths;
    ApplyFont();
}

void CFontEdit::SetStyle(bool italic, bool bold, bool underline)
{
    italic_ = italic;
    bold_ = bold;
    underline_ = underline;
    ApplyFont();
}

void CFontEdit::SetFace(const QString& face, uint8_t characterSet)
{
    // Example: a 40-character face keeps only its first 31 characters.
    face_ = face.left(kMaxFaceLength);
    characterSet_ = characterSet;
    ApplyFont();
}

void CFontEdit::ApplyFont()
{
    QFont made(face_);
    // A size of zero or less keeps the font's default size; 90 tenths gives 9 points.
    if (size_ > 0)
        made.setPointSizeF(size_ / 10.0);
    made.setWeight(bold_ ? QFont::Bold : QFont::Normal);  // 700 and 400
    made.setItalic(italic_);
    made.setUnderline(underline_);
    made.setStrikeOut(false);
    // Only a hint for choosing a substitute when the face is not installed.
    made.setStyleHint(QFont::SansSerif);
    setFont(made);
    update();
}

std::pair<COLORREF, COLORREF> CFontEdit::FocusFrameColors(bool enabled, bool frameOn, bool focused)
{
    // The order decides: disabled wins over everything, and focus counts only when the frame is
    // on.
    if (!enabled)
        return {MakeColorRef(96, 96, 96), MakeColorRef(128, 128, 128)};
    if (frameOn && focused)
        return {MakeColorRef(255, 102, 51), MakeColorRef(255, 163, 132)};
    if (frameOn)
        return {MakeColorRef(0, 176, 88), MakeColorRef(122, 189, 32)};
    return {MakeColorRef(102, 102, 153), MakeColorRef(174, 174, 202)};
}

void CFontEdit::focusInEvent(QFocusEvent* event)
{
    hasFocus_ = true;
    QLineEdit::focusInEvent(event);
    update();
}

void CFontEdit::focusOutEvent(QFocusEvent* event)
{
    hasFocus_ = false;
    QLineEdit::focusOutEvent(event);
    update();
}

void CFontEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    // The two frame rings just outside the text area: the inner one 1 pixel, the outer 2 pixels out.
    const auto [inner, outer] = FocusFrameColors(isEnabled(), focusFrame, hasFocus_);
    QPainter dc(this);
    dc.setBrush(Qt::NoBrush);
    dc.setPen(QPen(QColorOf(outer), 1));
    // A 1-pixel pen on drawRect covers width + 1 pixels, hence the -1. Example: on a 100 x 20 edit
    // the outer ring runs from (0,0) to (99,19) and the inner ring from (1,1) to (98,18).
    dc.drawRect(rect().adjusted(0, 0, -1, -1));
    dc.setPen(QPen(QColorOf(inner), 1));
    dc.drawRect(rect().adjusted(1, 1, -2, -2));
}
