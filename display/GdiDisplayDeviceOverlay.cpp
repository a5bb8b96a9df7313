// Overlay drawing of the GDI device: pixel operations on the overlay bitmap, in its own pixels
// (origin top left, y down), between BeginOverlay and EndOverlay.
#include "display/GdiDisplayDevice.h"

#include <QBitmap>
#include <QFontMetrics>
#include <QPainterPath>

#include <cmath>

namespace {

// Brightness 0..255 of a colour: 0.299 red + 0.587 green + 0.114 blue, truncated.
uint8_t ColorBrightness(COLORREF color)
{
    return static_cast<uint8_t>(0.299 * BlueOf(color) + 0.587 * GreenOf(color) + 0.114 * RedOf(color));
}

// Widths 0 and 1 give Qt's cosmetic pen of width 0, one device pixel whatever the transform, and
// only these can be dotted, with 3-on 3-off dashes; a wider pen is always solid with round ends
// and joins, and the dotted flag is ignored for it.
QPen OverlayPen(COLORREF color, int32_t width, bool dotted)
{
    QPen pen(ToQColor(color));
    if (width <= 1) {
        pen.setWidth(0);
        pen.setCapStyle(Qt::FlatCap);  // lines end before their last pixel, as GDI draws them
        if (dotted)
            pen.setDashPattern({3.0, 3.0});
    } else {
        pen.setWidth(width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    return pen;
}

// A rectangle given as left, top, right, bottom (right and bottom outside) as the painter wants it
// for an outline of one-pixel pens: the last column and row inside.
QRect OutlineRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // A QRect built from two corners includes both, so 1 comes off the larger coordinates; corners
    // may come in either order. Example: left 10, right 20, top 5, bottom 8 gives x 10..19 and y
    // 5..7, a 10 x 3 rectangle; equal edges give width or height 0.
    return QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                 QPoint(std::max(left, right) - 1, std::max(top, bottom) - 1));
}

// Centre wins over Right when both are set; vertical placement is honoured only for single-line
// text, while multi-line text always starts at the top and wraps only with WordBreak. Mnemonics
// are shown unless NoPrefix is set, and NoClip lets text run past the rectangle.
int AlignmentOf(uint32_t format)
{
    int flags = 0;
    if (format & TextFormat::Center)
        flags |= Qt::AlignHCenter;
    else if (format & TextFormat::Right)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    if (format & TextFormat::SingleLine) {
        if (format & TextFormat::VCenter)
            flags |= Qt::AlignVCenter;
        else if (format & TextFormat::Bottom)
            flags |= Qt::AlignBottom;
        else
            flags |= Qt::AlignTop;
        flags |= Qt::TextSingleLine;
    } else {
        flags |= Qt::AlignTop;
        if (format & TextFormat::WordBreak)
            flags |= Qt::TextWordWrap;
    }
    if (!(format & TextFormat::NoPrefix))
        flags |= Qt::TextShowMnemonic;
    if (format & TextFormat::NoClip)
        flags |= Qt::TextDontClip;
    return flags;
}

}  // namespace

// Null whenever the overlay is not open, which turns every drawing method below into a no-op
// outside BeginOverlay and EndOverlay; the setters still record their state.
QPainter* GdiDisplayDevice::OverlayPainter()
{
    return overlayOpen_ ? overlay_.Painter() : nullptr;
}

// The raster operation is stored even while the overlay is closed, so the next BeginOverlay starts
// with it and saves it as the one RopRestore and EndOverlay return to.
void GdiDisplayDevice::ApplyRop(RasterOp op)
{
    rop_ = op;
    if (QPainter* painter = OverlayPainter())
        painter->setCompositionMode(CompositionModeOf(op));
}

// The pen colour also becomes the text colour, so text in another colour needs a TextColor call
// after any pen change.
void GdiDisplayDevice::MakeOverlayPen(bool dotted)
{
    pen_ = OverlayPen(penColor_, penWidth_, dotted);
    textColor_ = ToQColor(penColor_);
    if (QPainter* painter = OverlayPainter())
        painter->setPen(pen_);
}

// A second call while open, or a failed BeginPaint, changes nothing. Otherwise pen, brush and text
// return to thin solid black while the current raster operation is kept and saved; the painter's
// font is saved and an 18-pixel Tahoma replaces it, and fontCreated_ tells EndOverlay to put the
// saved one back.
void GdiDisplayDevice::BeginOverlay()
{
    if (overlayOpen_ || !overlay_.BeginPaint())
        return;
    overlayOpen_ = true;
    QPainter& painter = *overlay_.Painter();
    penStyle_ = 0;
    penWidth_ = 0;
    penColor_ = 0;
    savedRop_ = rop_;
    pen_ = OverlayPen(0, 0, false);
    brush_ = QBrush(Qt::black);
    painter.setPen(pen_);
    painter.setBrush(brush_);
    painter.setCompositionMode(CompositionModeOf(rop_));
    // Transparent background mode keeps the gaps of dotted lines and the space behind text from
    // being painted.
    painter.setBackgroundMode(Qt::TransparentMode);
    textColor_ = Qt::black;
    savedFont_ = painter.font();
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(18);
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    fontCreated_ = true;
}

// The font goes back before EndPaint, while the painter still exists, and the raster operation
// returns to the one saved at BeginOverlay, so XorOn does not outlast the overlay.
void GdiDisplayDevice::EndOverlay()
{
    if (!overlayOpen_)
        return;
    if (QPainter* painter = overlay_.Painter()) {
        if (fontCreated_)
            painter->setFont(savedFont_);
    }
    fontCreated_ = false;
    rop_ = savedRop_;
    overlay_.EndPaint();
    overlayOpen_ = false;
}

void GdiDisplayDevice::XorOn()
{
    ApplyRop(RasterOp::XorPen);
}

void GdiDisplayDevice::RopRestore()
{
    ApplyRop(savedRop_);
}

// The pen is rebuilt only on a change of style; style 1 asks for the dotted pen.
void GdiDisplayDevice::PenStyle(uint8_t style)
{
    if (style == penStyle_)
        return;
    penStyle_ = style;
    MakeOverlayPen(style == 1);
}

void GdiDisplayDevice::PenWidth(int32_t pixels)
{
    penWidth_ = pixels;
    MakeOverlayPen(penStyle_ != 0);
}

// A pen colour change also sets the brush to that colour and, through MakeOverlayPen, the text
// colour.
void GdiDisplayDevice::PenColor(COLORREF color)
{
    penColor_ = color;
    MakeOverlayPen(penStyle_ != 0);
    BrushColor(color);
}

void GdiDisplayDevice::BrushColor(COLORREF color)
{
    brush_ = QBrush(ToQColor(color));
    if (QPainter* painter = OverlayPainter())
        painter->setBrush(brush_);
}

void GdiDisplayDevice::MoveTo(int32_t x, int32_t y)
{
    position_ = QPoint(x, y);
}

// The current position moves to the end point even when nothing is drawn.
void GdiDisplayDevice::LineTo(int32_t x, int32_t y)
{
    const QPoint to(x, y);
    if (QPainter* painter = OverlayPainter())
        painter->drawLine(position_, to);
    position_ = to;
}

void GdiDisplayDevice::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    MoveTo(x1, y1);
    LineTo(x2, y2);
}

// Filled in the given colour with MergePen whatever the current operation is, outlined with the
// current pen; odd-even filling leaves areas wound an even number of times empty. The current
// raster operation and brush come back afterwards.
void GdiDisplayDevice::FillPolygon(const QPoint* points, int32_t count, COLORREF color)
{
    QPainter* painter = OverlayPainter();
    if (!painter || !points || count <= 0)
        return;
    painter->setBrush(QBrush(ToQColor(color)));
    painter->setCompositionMode(CompositionModeOf(RasterOp::MergePen));
    painter->drawPolygon(points, count, Qt::OddEvenFill);
    painter->setCompositionMode(CompositionModeOf(rop_));
    painter->setBrush(brush_);
}

// Filled in the given colour under the current raster operation and outlined with the current pen;
// only the brush is swapped and restored.
void GdiDisplayDevice::FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF color)
{
    QPainter* painter = OverlayPainter();
    if (!painter)
        return;
    painter->setBrush(QBrush(ToQColor(color)));
    painter->drawRect(OutlineRect(left, top, right, bottom));
    painter->setBrush(brush_);
}

// Drawn with the current pen and the current brush, so the outline is filled too.
void GdiDisplayDevice::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (QPainter* painter = OverlayPainter())
        painter->drawRect(OutlineRect(left, top, right, bottom));
}

// Shared by the Hilite methods: one of four tint colours is picked by whether the pen is dotted
// and whether the background is light, then the raster operation and brush are restored.
void GdiDisplayDevice::DrawTinted(const std::function<void(QPainter&)>& shape)
{
    QPainter* painter = OverlayPainter();
    if (!painter)
        return;
    // On a light background the tint masks the picture; on black it is painted.
    const bool dotted = penStyle_ == 1;
    // Light means a truncated brightness above zero, so only a background whose brightness
    // truncates to 0 takes the CopyPen branch.
    const bool light = ColorBrightness(backColor_) > 0;
    const COLORREF tint = light ? (dotted ? 0x6E006Eu : 0x003C64u) : (dotted ? 0x186E20u : 0x841820u);
    painter->setBrush(QBrush(ToQColor(tint)));
    painter->setCompositionMode(CompositionModeOf(light ? RasterOp::MaskNotPen : RasterOp::CopyPen));
    shape(*painter);
    painter->setCompositionMode(CompositionModeOf(rop_));
    painter->setBrush(brush_);
}

void GdiDisplayDevice::HiliteRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    DrawTinted([&](QPainter& painter) { painter.drawRect(OutlineRect(left, top, right, bottom)); });
}

// Like FillRect but always drawn with the MaskNotPen operation; the current one comes back
// afterwards.
void GdiDisplayDevice::MaskRect(int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF color)
{
    QPainter* painter = OverlayPainter();
    if (!painter)
        return;
    painter->setBrush(QBrush(ToQColor(color)));
    painter->setCompositionMode(CompositionModeOf(RasterOp::MaskNotPen));
    painter->drawRect(OutlineRect(left, top, right, bottom));
    painter->setCompositionMode(CompositionModeOf(rop_));
    painter->setBrush(brush_);
}

void GdiDisplayDevice::BlendRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF color, int32_t percent,
                                 bool border, COLORREF borderColor)
{
    overlay_.BlendRect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), color, percent,
                       border, borderColor);
}

// The checks come before DrawTinted, so an empty polygon leaves brush and raster operation
// untouched.
void GdiDisplayDevice::HilitePolygon(const QPoint* points, int32_t count)
{
    if (!points || count <= 0)
        return;
    DrawTinted([&](QPainter& painter) { painter.drawPolygon(points, count, Qt::OddEvenFill); });
}

// The box is 2 x radius across: radius 5 at x 20 covers columns 15..24, one pixel narrower than
// Circle of the same radius.
void GdiDisplayDevice::HiliteCircle(int32_t x, int32_t y, int32_t radius)
{
    DrawTinted([&](QPainter& painter) { painter.drawEllipse(OutlineRect(x - radius, y - radius, x + radius, y + radius)); });
}

void GdiDisplayDevice::Circle(int32_t x, int32_t y, int32_t radius)
{
    QPainter* painter = OverlayPainter();
    if (!painter)
        return;
    // An arc from the top-left corner round to it again: the outline only, never filled.
    painter->setBrush(Qt::NoBrush);
    // The extra 1 on right and bottom makes OutlineRect keep x + radius: radius 5 at x 20 spans
    // columns 15..25, 11 pixels across.
    painter->drawEllipse(OutlineRect(x - radius, y - radius, x + radius + 1, y + radius + 1));
    painter->setBrush(brush_);
}

void GdiDisplayDevice::Arc(int32_t x, int32_t y, int32_t radius, float startAngle, float endAngle)
{
    QPainter* painter = OverlayPainter();
    if (!painter || radius <= 0)
        return;
    // The radial end points, truncated to pixels as the arc call takes them; the arc runs
    // counter-clockwise on the screen from the first to the second.
    const int32_t sx = x + static_cast<int32_t>(radius * std::cos(startAngle));
    const int32_t sy = y + static_cast<int32_t>(radius * std::sin(startAngle));
    const int32_t ex = x + static_cast<int32_t>(radius * std::cos(endAngle));
    const int32_t ey = y + static_cast<int32_t>(radius * std::sin(endAngle));
    // y is negated because overlay y runs down while Qt counts arc angles counter-clockwise on the
    // screen. Example: centre (0,0), radius 10, start 0, end pi/2: start (10,0) gives 0 degrees,
    // end (0,10) gives -90, and the span becomes 270, from 3 o'clock counter-clockwise round to 6
    // o'clock.
    const double from = std::atan2(-(sy - y), sx - x) * 180.0 / M_PI;
    const double to = std::atan2(-(ey - y), ex - x) * 180.0 / M_PI;
    double span = std::fmod(to - from, 360.0);
    if (span <= 0.0)
        span += 360.0;  // equal end points: the whole circle
    const QRectF box(x - radius, y - radius, 2.0 * radius, 2.0 * radius);
    // drawArc takes sixteenths of a degree, so 270 degrees becomes 4320.
    painter->drawArc(box, static_cast<int>(std::lround(from * 16.0)), static_cast<int>(std::lround(span * 16.0)));
}

// Any font set earlier is first swapped back, so savedFont_ stays the font EndOverlay restores and
// each new font starts from it. Only the family changes; the pixel size follows the magnitude of
// height, height 0 keeps the saved font's size rather than the 18-pixel Tahoma, and the weight is
// normal.
void GdiDisplayDevice::SetFont(const std::string& face, int32_t height)
{
    QPainter* painter = OverlayPainter();
    if (!painter)
        return;
    if (fontCreated_)
        painter->setFont(savedFont_);
    savedFont_ = painter->font();
    QFont font(savedFont_);
    font.setFamily(QString::fromStdString(face));
    if (height != 0)
        font.setPixelSize(std::abs(height));
    font.setWeight(QFont::Normal);
    painter->setFont(font);
    fontCreated_ = true;
}

// Stored only: DrawText uses it, and the next pen change through MakeOverlayPen overwrites it.
void GdiDisplayDevice::TextColor(COLORREF color)
{
    textColor_ = ToQColor(color);
}

// Width and height stay as they were when the overlay is closed or the text is empty; the second
// argument is not used. The size is that of one line in the painter's current font.
void GdiDisplayDevice::MeasureText(const std::string& text, int32_t, int32_t& width, int32_t& height)
{
    QPainter* painter = OverlayPainter();
    if (!painter || text.empty())
        return;
    const QFontMetrics metrics(painter->font());
    const QRect bounds = metrics.boundingRect(QRect(0, 0, 0, 0), Qt::TextSingleLine, QString::fromStdString(text));
    width = bounds.width();
    height = bounds.height();
}

// Drawn with a pen of the text colour under the current raster operation; the previous pen is
// given back.
void GdiDisplayDevice::DrawText(const std::string& text, const QRect& rect, uint32_t format)
{
    QPainter* painter = OverlayPainter();
    if (!painter || text.empty())
        return;
    const QPen saved = painter->pen();
    painter->setPen(textColor_);
    painter->drawText(rect, AlignmentOf(format), QString::fromStdString(text));
    painter->setPen(saved);
}

// Each pixel whose red, green and blue equal the key becomes fully transparent, its alpha ignored
// in the comparison; the rest is alpha-blended whatever the raster operation, which comes back
// afterwards.
void GdiDisplayDevice::DrawBitmapTransparent(const QImage& bitmap, int32_t x, int32_t y, COLORREF transparent)
{
    QPainter* painter = OverlayPainter();
    if (!painter || bitmap.isNull())
        return;
    const QColor key = ToQColor(transparent);
    QImage masked = bitmap.convertToFormat(QImage::Format_ARGB32);
    const QRgb keyRgb = key.rgb() & 0x00FFFFFFu;
    for (int row = 0; row < masked.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(masked.scanLine(row));
        for (int column = 0; column < masked.width(); ++column)
            if ((line[column] & 0x00FFFFFFu) == keyRgb)
                line[column] = 0;
    }
    const QPainter::CompositionMode mode = painter->compositionMode();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->drawImage(x, y, masked);
    painter->setCompositionMode(mode);
}

void GdiDisplayDevice::DrawBitmap(const QImage& bitmap, int32_t x, int32_t y)
{
    QPainter* painter = OverlayPainter();
    if (!painter || bitmap.isNull())
        return;
    const QPainter::CompositionMode mode = painter->compositionMode();
    // Source mode writes the bitmap's pixels, alpha included, instead of combining them under the
    // raster operation.
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->drawImage(x, y, bitmap);
    painter->setCompositionMode(mode);
}
