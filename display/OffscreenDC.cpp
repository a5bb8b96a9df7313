/*
 * Wraps a 32-bit pixel buffer it owns in a QImage and a bottom-up row table, so the same pixels
 * are painted through a QPainter or written directly. Resize builds buffer, image and row table
 * together; Select starts the painter with pen, brush and the y-up mapping, and Deselect undoes
 * both. SetColor, SetPenWidth and the hatch calls rebuild the pen and brush only when the key
 * changes or a rebuild is forced. The other bitmap operations work on the buffer directly.
 */
#include "display/OffscreenDC.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

QColor ToQColor(COLORREF color)
{
    return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

// The QImage wraps dib.bits without copying, so it is valid only while the caller's bitmap lives.
// A depth outside 1, 8, 24 or 32 returns a null image.
QImage ImageOverDib(const DibView& dib)
{
    QImage::Format format = QImage::Format_Invalid;
    switch (dib.bitsPerPixel) {
    case 1:
        format = QImage::Format_Mono;
        break;
    case 8:
        format = QImage::Format_Indexed8;
        break;
    case 24:
        format = QImage::Format_BGR888;
        break;
    case 32:
        format = QImage::Format_RGB32;
        break;
    default:
        return QImage();
    }
    QImage image(dib.bits, dib.width, dib.height, dib.pitch, format);
    if (dib.bitsPerPixel <= 8) {
        // A bitmap without palette still needs a table of its size: missing entries show black.
        QList<QRgb> table(1 << dib.bitsPerPixel, 0xFF000000u);
        // Palette entries are 0x00RRGGBB, so OR-ing in 0xFF000000 makes them opaque; a palette
        // longer than the table (2 entries at 1 bit, 256 at 8) is cut off.
        for (int32_t i = 0; i < dib.paletteCount && i < table.size(); ++i)
            table[i] = 0xFF000000u | dib.palette[i];
        image.setColorTable(table);
    }
    return image;
}

// CopyPen, and any value not listed, maps to plain source-over painting.
QPainter::CompositionMode CompositionModeOf(RasterOp op)
{
    switch (op) {
    case RasterOp::XorPen:
        return QPainter::RasterOp_SourceXorDestination;
    case RasterOp::NotXorPen:
        return QPainter::RasterOp_NotSourceXorDestination;
    case RasterOp::MaskNotPen:
        return QPainter::RasterOp_NotSourceAndDestination;
    case RasterOp::MergePen:
        return QPainter::RasterOp_SourceOrDestination;
    case RasterOp::CopyPen:
        break;
    }
    return QPainter::CompositionMode_SourceOver;
}

namespace {

// Clears the top byte of a colour word, which carries kind bits rather than colour.
constexpr uint32_t kColorMask = 0x00FFFFFFu;

// GDI makes dotted pens only one pixel wide; a wider pen of a dotted style is solid.
QPen MakeItemPen(COLORREF color, int32_t width, bool dotted)
{
    QPen pen(ToQColor(color));
    if (width <= 1) {
        pen.setWidth(0);              // cosmetic: one pixel whatever the mapping
        pen.setCapStyle(Qt::FlatCap); // and, as GDI does, without the last pixel of a line
        if (dotted)
            pen.setDashPattern({3.0, 3.0});
    } else {
        pen.setWidth(width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    return pen;
}

// Turns a COLORREF into the buffer's 0xFFRRGGBB pixel layout, the layout PixelAt reads back.
constexpr uint32_t ToPixel(COLORREF color)
{
    return 0xFF000000u | (uint32_t(RedOf(color)) << 16) | (uint32_t(GreenOf(color)) << 8) | BlueOf(color);
}

}  // namespace

OffscreenDC::OffscreenDC() = default;

OffscreenDC::~OffscreenDC()
{
    // Ends the painter before the image and buffer it paints on are released.
    if (painter_.isActive())
        painter_.end();
}

void OffscreenDC::Resize(int32_t width, int32_t height)
{
    if ((width == width_ && height == height_ && image_) || width < 2 || height < 2)
        return;
    // The painter is bound to the old image, which the new one replaces, so it is ended first;
    // after a failed allocation it stays ended.
    if (painter_.isActive())
        painter_.end();
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint32_t> pixels;
    try {
        pixels.assign(count, 0xFF000000u);
    } catch (const std::bad_alloc&) {
        return;  // the old bitmap stays
    }
    pixels_ = std::move(pixels);
    // The image works on our buffer and never reallocates it, so the row table stays valid.
    image_ = std::make_unique<QImage>(reinterpret_cast<uchar*>(pixels_.data()), width, height, width * 4,
                                      QImage::Format_RGB32);
    rows_.resize(static_cast<size_t>(height));
    for (int32_t i = 0; i < height; ++i)
        rows_[static_cast<size_t>(i)] = pixels_.data() + static_cast<size_t>(height - 1 - i) * width;
    width_ = width;
    height_ = height;
    mapped_ = false;
}

bool OffscreenDC::BeginPaint()
{
    if (!image_)
        return false;
    // An active painter keeps its transform, pen and brush as they are.
    if (painter_.isActive())
        return true;
    if (!painter_.begin(image_.get()))
        return false;
    // Without antialiasing, lines and fills cover whole pixels only.
    painter_.setRenderHint(QPainter::Antialiasing, false);
    return true;
}

void OffscreenDC::EndPaint()
{
    if (painter_.isActive())
        painter_.end();
    mapped_ = false;
}

void OffscreenDC::Select()
{
    if (!image_)
        Resize(2, 2);
    if (!BeginPaint())
        return;
    // Pen and brush start in the brush colour, and recreate_ is cleared because they are made
    // right here.
    currentColor_ = brushColor_;
    recreate_ = false;
    MakePenAndBrush(false);
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.setBackgroundMode(hatch_ ? Qt::TransparentMode : Qt::OpaqueMode);
    painter_.setBackground(QBrush(Qt::white));
    SetYUpMapping();
}

void OffscreenDC::Deselect()
{
    RestoreMapping();
    EndPaint();
}

void OffscreenDC::SetYUpMapping()
{
    if (!painter_.isActive())
        return;
    // Maps logical (x, y) to device (x, height - y): with height 100, logical y 10 lands on device
    // y 90.
    painter_.setTransform(QTransform(1.0, 0.0, 0.0, -1.0, 0.0, static_cast<double>(height_)));
    mapped_ = true;
    if (hatch_)
        ApplyPenAndBrush();  // the dither pattern stays aligned to device pixels
}

void OffscreenDC::RestoreMapping()
{
    if (!painter_.isActive())
        return;
    painter_.resetTransform();
    mapped_ = false;
    if (hatch_)
        ApplyPenAndBrush();
}

void OffscreenDC::MakePenAndBrush(bool hatched)
{
    const COLORREF color = currentColor_ & kColorMask;
    pen_ = MakeItemPen(color, penWidth_, hatched);
    if (hatched) {
        MakeDitherBitmap();
        brush_ = QBrush(dither_);
    } else {
        brush_ = QBrush(ToQColor(color));
    }
    // Counts one pen and one brush for ObjectsCreated.
    objectsCreated_ += 2;
    ApplyPenAndBrush();
}

void OffscreenDC::ApplyPenAndBrush()
{
    if (!painter_.isActive())
        return;
    if (brush_.style() == Qt::TexturePattern)
        brush_.setTransform(painter_.worldTransform().inverted());  // a GDI pattern is aligned to the device
    painter_.setPen(pen_);
    painter_.setBrush(brush_);
}

void OffscreenDC::SetColor(uint32_t word)
{
    // The key is the whole word, kind bits included: two words of the same colour but different
    // kind bits still rebuild.
    if (word == currentColor_ && !recreate_)
        return;
    currentColor_ = word;
    MakePenAndBrush(hatch_);
    recreate_ = false;
}

void OffscreenDC::SetPenWidth(int32_t pixels)
{
    if (pixels == penWidth_ && !recreate_)
        return;
    penWidth_ = pixels;
    pen_ = MakeItemPen(currentColor_ & kColorMask, penWidth_, hatch_);
    ++objectsCreated_;
    ApplyPenAndBrush();
    recreate_ = false;
}

void OffscreenDC::BeginHatch()
{
    hatch_ = true;
    MakeDitherBitmap();
    if (painter_.isActive())
        painter_.setBackgroundMode(Qt::TransparentMode);  // the gaps of dotted pens stay clear
    // Forces the next SetColor or SetPenWidth to rebuild, so even an unchanged colour gets the
    // dotted pen and dither brush.
    recreate_ = true;
}

void OffscreenDC::EndHatch()
{
    hatch_ = false;
    if (painter_.isActive())
        painter_.setBackgroundMode(Qt::OpaqueMode);
}

void OffscreenDC::MakeDitherBitmap()
{
    // Six of the sixteen pixels show the brush (background) colour, the rest the current colour.
    static constexpr int kBrushPixels[6][2] = {{0, 1}, {1, 0}, {1, 2}, {2, 3}, {3, 0}, {3, 2}};
    dither_ = QImage(4, 4, QImage::Format_RGB32);
    // The pattern takes the current colour when it is made, so MakePenAndBrush remakes it on each
    // hatched colour change.
    dither_.fill(ToPixel(currentColor_ & kColorMask));
    for (const auto& xy : kBrushPixels)
        dither_.setPixel(xy[0], xy[1], ToPixel(brushColor_));
}

void OffscreenDC::SetRasterOp(RasterOp op)
{
    if (painter_.isActive())
        painter_.setCompositionMode(CompositionModeOf(op));
}

void OffscreenDC::BlendRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF color, int32_t percent,
                            bool border, COLORREF borderColor)
{
    if (percent <= 0 || !image_)
        return;
    if (y1 >= height_ || x1 >= width_ || x2 <= 0 || y2 <= 0)
        return;
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, width_ - 1);
    y2 = std::min(y2, height_ - 1);
    // The weight is in 32nds, truncated: percent 50 gives w 16 and v 16, an even average; percent
    // 3 gives w 0, which leaves pixels unchanged; 100 or more replaces them.
    const uint32_t w = percent < 100 ? static_cast<uint32_t>(percent * 0.32) : 32u;
    const uint32_t v = 32u - w;
    const auto blend = [w, v](uint32_t pixel, COLORREF c) {
        const uint32_t blue = (w * BlueOf(c) + v * (pixel & 0xFFu)) >> 5;
        const uint32_t green = (w * GreenOf(c) + v * ((pixel >> 8) & 0xFFu)) >> 5;
        const uint32_t red = (w * RedOf(c) + v * ((pixel >> 16) & 0xFFu)) >> 5;
        return 0xFF000000u | (red << 16) | (green << 8) | blue;
    };
    for (int32_t y = y1; y <= y2; ++y) {
        // Rows come from the row table, so y counts from the bottom, unlike the painter's device
        // y.
        uint32_t* row = rows_[static_cast<size_t>(y)];
        const bool edgeRow = border && (y == y1 || y == y2);
        for (int32_t x = x1; x <= x2; ++x) {
            const bool edge = edgeRow || (border && (x == x1 || x == x2));
            row[x] = blend(row[x], edge ? borderColor : color);
        }
    }
}

void OffscreenDC::StretchBits(int32_t srcLeft, int32_t srcBottom, int32_t srcRight, int32_t srcTop,
                              int32_t dstLeft, int32_t dstBottom, int32_t dstRight, int32_t dstTop,
                              const DibView& dib)
{
    // Nothing is drawn outside Select or BeginPaint, because the painter does the scaling.
    if (!painter_.isActive() || !dib.bits || dib.width <= 0 || dib.height <= 0)
        return;
    // Row 0 of this image is the stored first row, the bottom of the picture: source rows counted
    // from the bottom are image rows, and the y-up target puts the first of them at the bottom.
    const QImage source = ImageOverDib(dib);
    if (source.isNull())
        return;
    const QRectF from(srcLeft, srcBottom, srcRight - srcLeft, srcTop - srcBottom);
    const QRectF to(dstLeft, dstBottom, dstRight - dstLeft, dstTop - dstBottom);
    painter_.drawImage(to, source, from);
}

COLORREF OffscreenDC::PixelAt(int32_t x, int32_t y) const
{
    if (y < 0 || y >= height_ || x < 0 || x >= width_)
        return 0;
    const uint32_t pixel = rows_[static_cast<size_t>(y)][x];
    return MakeColorRef(uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel));
}

void OffscreenDC::Fill(COLORREF color)
{
    // Writes the buffer directly, so it does not need the painter and ignores the mapping and
    // raster operation.
    std::fill(pixels_.begin(), pixels_.end(), ToPixel(color));
}

void OffscreenDC::CopyRects(const OffscreenDC& other, const std::vector<QRect>& rects)
{
    if (!image_ || !other.image_ || width_ != other.width_ || height_ != other.height_)
        return;
    for (const QRect& rect : rects) {
        // A rectangle wholly outside gives a null rectangle whose bottom is above its top, so no
        // rows are copied.
        const QRect r = rect.intersected(QRect(0, 0, width_, height_));
        for (int32_t y = r.top(); y <= r.bottom(); ++y)
            std::memcpy(rows_[static_cast<size_t>(y)] + r.left(), other.rows_[static_cast<size_t>(y)] + r.left(),
                        static_cast<size_t>(r.width()) * sizeof(uint32_t));
    }
}

void OffscreenDC::Shift(int32_t dx, int32_t dy)
{
    if (!image_ || std::abs(dx) >= width_ || std::abs(dy) >= height_)
        return;
    // For width 10 and dx 3, columns is 7, from 0 and to 3: source columns 0..6 move to 3..9.
    const int32_t columns = width_ - std::abs(dx);
    const int32_t from = std::max(-dx, 0), to = std::max(dx, 0);
    const auto moveRow = [&](int32_t target, int32_t source) {
        // memmove because with dy 0 source and target are the same row and overlap.
        std::memmove(rows_[static_cast<size_t>(target)] + to, rows_[static_cast<size_t>(source)] + from,
                     static_cast<size_t>(columns) * sizeof(uint32_t));
    };
    // Rows move in the order that never overwrites a row before it has moved.
    if (dy > 0) {
        // With dy 2, row 5 gets row 3; walking down from the top reads each source row before it
        // is overwritten.
        for (int32_t y = height_ - 1; y >= dy; --y)
            moveRow(y, y - dy);
    } else {
        for (int32_t y = 0; y < height_ + dy; ++y)
            moveRow(y, y - dy);
    }
}

void OffscreenDC::CopyFrom(const OffscreenDC& other)
{
    if (!image_ || !other.image_)
        return;
    // Both buffers are top row first, so the top-left corners line up as with a BitBlt to (0, 0).
    const int32_t columns = std::min(width_, other.width_);
    const int32_t rowCount = std::min(height_, other.height_);
    for (int32_t r = 0; r < rowCount; ++r)
        std::memcpy(pixels_.data() + static_cast<size_t>(r) * width_,
                    other.pixels_.data() + static_cast<size_t>(r) * other.width_,
                    static_cast<size_t>(columns) * sizeof(uint32_t));
}
