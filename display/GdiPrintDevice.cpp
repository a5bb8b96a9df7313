/*
 * Plays display-list primitives onto a printer or preview page through a QPainter that the caller
 * owns and keeps active. Every point first goes through MapExact (the page's quarter turns plus
 * the offsets), and lines and polygons use the truncated result. Pen and brush share one colour;
 * Begin builds them fresh and saves the painter's own pen and brush, which End gives back. Without
 * an active painter, calls still map points and move the current position but draw nothing.
 * Pictures go through DrawDib, which joins the source-to-page scale with the same mapping as one
 * painter transform.
 */
#include "display/GdiPrintDevice.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cmath>

namespace {

// Page pixels are integers; a mapped point is held inside this range before it is truncated.
constexpr double kCoordinateLimit = 1073741824.0;  // 2^30

// Clamps into plus or minus 2^30 and truncates toward zero: -3.7 becomes -3, 5e12 becomes 2^30,
// and NaN fails the first test and becomes -2^30.
int32_t TruncatedCoordinate(double value)
{
    if (!(value > -kCoordinateLimit))  // NaN included
        return static_cast<int32_t>(-kCoordinateLimit);
    if (value > kCoordinateLimit)
        return static_cast<int32_t>(kCoordinateLimit);
    return static_cast<int32_t>(value);
}


}  // namespace

void GdiPrintDevice::SetExtent(int32_t width, int32_t height)
{
    pageWidth_ = width;
    pageHeight_ = height;
}

// Example: extent 100 x 50, rotation 1, point (10, 20) maps to (30, 10) before the offsets are
// added.
QPointF GdiPrintDevice::MapExact(double x, double y) const
{
    const double w = pageWidth_, h = pageHeight_;
    double rx = x, ry = y;
    switch (rotation_) {
    case 1:
        rx = h - y;
        ry = x;
        break;
    case 2:
        rx = w - x;
        ry = h - y;
        break;
    case 3:
        rx = y;
        ry = w - x;
        break;
    default:
        break;
    }
    return QPointF(rx + xOffset_, ry + yOffset_ + printerYOffset_);
}

QPoint GdiPrintDevice::MapPoint(int32_t x, int32_t y) const
{
    const QPointF p = MapExact(x, y);
    return QPoint(TruncatedCoordinate(p.x()), TruncatedCoordinate(p.y()));
}

// Overwrites the caller's array with device points, so after Polyline, Polygon or PolyPolygon the
// passed points stay mapped.
void GdiPrintDevice::MapInPlace(int32_t count, QPoint* points) const
{
    for (int32_t i = 0; i < count; ++i)
        points[i] = MapPoint(points[i].x(), points[i].y());
}

// Every call counts as a created object, even when the painter is not active and the pen is only
// stored.
void GdiPrintDevice::MakePen()
{
    pen_ = QPen(ToQColor(color_), penWidth_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    ++objectsCreated_;
    if (painter_ && painter_->isActive())
        painter_->setPen(pen_);
}

void GdiPrintDevice::MakeBrush()
{
    brush_ = QBrush(ToQColor(color_), Qt::SolidPattern);
    ++objectsCreated_;
    if (painter_ && painter_->isActive())
        painter_->setBrush(brush_);
}

// Re-create is cleared first, so from here on only a real change of width or colour rebuilds; the
// pen and brush themselves are built unconditionally here.
void GdiPrintDevice::Begin()
{
    recreate_ = false;
    if (painter_ && painter_->isActive()) {
        savedPen_ = painter_->pen();
        savedBrush_ = painter_->brush();
    }
    begun_ = true;
    MakePen();
    MakeBrush();
}

// Only the first End after a Begin restores the painter's pen and brush; the saved ones are
// whatever Begin found on an active painter.
void GdiPrintDevice::End()
{
    if (!begun_)
        return;
    begun_ = false;
    if (painter_ && painter_->isActive()) {
        painter_->setPen(savedPen_);
        painter_->setBrush(savedBrush_);
    }
}

void GdiPrintDevice::SetWidth(int32_t pixels)
{
    if (pixels == penWidth_ && !recreate_)
        return;
    penWidth_ = pixels;
    MakePen();
}

void GdiPrintDevice::SetColor(uint32_t color)
{
    // Display items pass their kind-and-colour word: the colour is its low 24 bits.
    const COLORREF rgb = color & 0xFFFFFFu;
    // The comparison uses the masked colour, so a word that differs only in its upper bits
    // rebuilds neither pen nor brush.
    if (rgb == color_ && !recreate_)
        return;
    color_ = rgb;
    MakePen();
    MakeBrush();
}

void GdiPrintDevice::MoveTo(int32_t x, int32_t y)
{
    position_ = MapPoint(x, y);
}

void GdiPrintDevice::LineTo(int32_t x, int32_t y)
{
    const QPoint to = MapPoint(x, y);
    if (painter_ && painter_->isActive())
        painter_->drawLine(position_, to);
    position_ = to;
}

void GdiPrintDevice::Polyline(int32_t count, QPoint* points)
{
    if (count <= 0 || !points)
        return;
    MapInPlace(count, points);
    if (painter_ && painter_->isActive())
        painter_->drawPolyline(points, count);
}

void GdiPrintDevice::Polygon(int32_t count, QPoint* points)
{
    if (count <= 0 || !points)
        return;
    MapInPlace(count, points);
    if (painter_ && painter_->isActive())
        painter_->drawPolygon(points, count, Qt::OddEvenFill);
}

// Counts of zero or less add no points and do not advance through the array. Example: counts {4,
// -1, 3} map 7 points and build rings of 4 and 3. All points are mapped even when the painter
// turns out to be inactive.
void GdiPrintDevice::PolyPolygon(QPoint* points, const int32_t* ringCounts, int32_t ringCount)
{
    if (!points || !ringCounts || ringCount <= 0)
        return;
    int64_t total = 0;
    for (int32_t r = 0; r < ringCount; ++r)
        total += ringCounts[r] > 0 ? ringCounts[r] : 0;
    MapInPlace(static_cast<int32_t>(total), points);
    if (!painter_ || !painter_->isActive())
        return;
    // One area with holes: a point inside an even number of rings is outside.
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    const QPoint* ring = points;
    for (int32_t r = 0; r < ringCount; ++r) {
        const int32_t n = ringCounts[r] > 0 ? ringCounts[r] : 0;
        if (n > 0) {
            path.moveTo(ring[0]);
            for (int32_t i = 1; i < n; ++i)
                path.lineTo(ring[i]);
            path.closeSubpath();
        }
        ring += n;
    }
    painter_->drawPath(path);
}

// A one-pixel fill at the mapped point, independent of pen and brush.
void GdiPrintDevice::SetPixel(int32_t x, int32_t y, COLORREF color)
{
    if (painter_ && painter_->isActive())
        painter_->fillRect(QRect(MapPoint(x, y), QSize(1, 1)), ToQColor(color));
}

// The whole picture at its own size: source 0..w against page x..x+w and y..y+h gives DrawDib
// scales 1 and -1, so source row 0 lands on page y + h and the top edge on y.
void GdiPrintDevice::SetDIBits(int32_t x, int32_t y, const DibView& dib)
{
    DrawDib(dib, 0, 0, dib.width, dib.height, x, y, double(x) + dib.width, double(y) + dib.height);
}

void GdiPrintDevice::StretchDIBits(int32_t srcLeft, int32_t srcBottom, int32_t srcRight, int32_t srcTop,
                                   int32_t dstLeft, int32_t dstTop, int32_t dstRight, int32_t dstBottom,
                                   const DibView& dib)
{
    DrawDib(dib, srcLeft, srcBottom, srcRight, srcTop, dstLeft, dstTop, dstRight, dstBottom);
}

void GdiPrintDevice::DrawDib(const DibView& dib, int32_t srcLeft, int32_t srcBottom, int32_t srcRight,
                             int32_t srcTop, double left, double top, double right, double bottom)
{
    if (!painter_ || !painter_->isActive() || !dib.bits || dib.width <= 0 || dib.height <= 0)
        return;
    // An empty or inverted source rectangle draws nothing, which also keeps the scale divisions
    // below from dividing by zero.
    if (srcRight <= srcLeft || srcTop <= srcBottom)
        return;
    const QImage image = ImageOverDib(dib);
    if (image.isNull())
        return;
    // Image coordinates (row 0 the picture's bottom row) to page points: the source's left edge to
    // `left`, its bottom row to `bottom` and its top edge to `top`.
    const double scaleX = (right - left) / (srcRight - srcLeft);
    const double scaleY = (top - bottom) / (srcTop - srcBottom);
    const QTransform toPage(scaleX, 0.0, 0.0, scaleY, left - srcLeft * scaleX, bottom - srcBottom * scaleY);
    // Page points to the device: the page's turn, then the offsets.
    const QPointF origin = MapExact(0, 0);
    const QPointF alongX = MapExact(1, 0) - origin;
    const QPointF alongY = MapExact(0, 1) - origin;
    // MapExact is a turn plus a shift, so the images of (0,0), (1,0) and (0,1) fix it. Example:
    // rotation 1 with height h gives origin (h, 0), x axis (0, 1) and y axis (-1, 0), before
    // offsets.
    const QTransform toDevice(alongX.x(), alongX.y(), alongY.x(), alongY.y(), origin.x(), origin.y());

    const QRectF source(srcLeft, srcBottom, srcRight - srcLeft, srcTop - srcBottom);
    painter_->save();
    // The product applies toPage first, then toDevice, and combining keeps the painter's existing
    // transform after both; save and restore stop the change reaching later drawing.
    painter_->setTransform(toPage * toDevice, true);
    // Target and source rectangles are equal because the transform already does the scaling.
    painter_->drawImage(source, image, source);
    painter_->restore();
}
