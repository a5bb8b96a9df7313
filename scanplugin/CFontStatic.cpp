/*
 * Keeps a font description set through SetFont and SetBackColour, and paints the label's text from
 * it in its own paintEvent rather than through QLabel's drawing.
 */
#include "scanplugin/CFontStatic.h"

#include "scanplugin/CDib.h"

#include <QPainter>

using namespace kesptools;

CFontStatic::CFontStatic(QWidget* parent) : QLabel(parent) {}

void CFontStatic::SetFont(const QString& face, int height, uint32_t colour, int flags)
{
    faceName_ = face;
    height_ = height;
    textColour_ = colour;
    // Styles are OR-ed in, so a later call without kBold leaves bold on.
    bold_ = bold_ || (flags & kBold);
    italic_ = italic_ || (flags & kItalic);
    underline_ = underline_ || (flags & kUnderline);
    strikeOut_ = strikeOut_ || (flags & kStrikeOut);
    antialiased_ = antialiased_ || (flags & kAntialiased);
    // Centre wins over right, and kLeft is never tested: kCentre | kRight gives centre, and flags
    // with neither give left.
    alignCentre_ = (flags & kCentre) != 0;
    alignRight_ = !alignCentre_ && (flags & kRight);
    alignLeft_ = !alignCentre_ && !alignRight_;
    update();
}

void CFontStatic::SetBackColour(uint32_t colour)
{
    backColour_ = colour;
    ownBackground_ = true;
    update();
}

QFont CFontStatic::PaintFont() const
{
    // A face the system lacks ("Tahoma Bold") is replaced by the font matcher's nearest face.
    QFont font(faceName_);
    // The height is used as a pixel size, never below 1; bold maps to the heaviest weight, Black.
    font.setPixelSize(std::max(1, height_));
    font.setWeight(bold_ ? QFont::Black : QFont::Normal);
    font.setItalic(italic_);
    font.setUnderline(underline_);
    font.setStrikeOut(strikeOut_);
    font.setStyleStrategy(antialiased_ ? QFont::PreferAntialias : QFont::PreferDefault);
    return font;
}

void CFontStatic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Without SetBackColour, the palette's button colour fills the whole label first.
    painter.fillRect(rect(), ownBackground_ ? ColorFromRef(backColour_) : palette().color(QPalette::Button));
    painter.setPen(ColorFromRef(textColour_));
    painter.setFont(PaintFont());
    const int alignment = alignCentre_ ? Qt::AlignHCenter : alignRight_ ? Qt::AlignRight : Qt::AlignLeft;
    // The text is top-aligned and word-wrapped across the whole rect; QLabel's own alignment and
    // margins play no part.
    painter.drawText(rect(), alignment | Qt::AlignTop | Qt::TextWordWrap, text());
}
