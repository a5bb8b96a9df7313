/*
 * Keeps copies of polylines with their running bounds and renders them white on a black field,
 * scaled to fit the surface, centred and with a margin. AddPolyline grows the bounds, Scale fits
 * them to the surface, and Draw paints the field, then each polyline through a scratch point
 * buffer, between the surface's Select and Deselect.
 */
#include "display/PolylineThumbnail.h"

#include "display/PointScratch.h"

#include <QPoint>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr COLORREF kLineColor = 0xFFFFFF;
constexpr COLORREF kFieldColor = 0x000000;
constexpr uint32_t kFirstScratchSize = 1000;

// The value with its fraction dropped toward zero, held to the int range (NaN gives 0), so that
// garbage coordinates cannot make the conversion undefined.
int32_t TruncToInt(double value)
{
    constexpr double kLow = std::numeric_limits<int32_t>::min();
    constexpr double kHigh = std::numeric_limits<int32_t>::max();
    if (std::isnan(value))
        return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(value), kLow, kHigh));
}

// The pixels per unit that fit the extent into the size; 1 for an extent of no size.
double FitScale(int32_t pixels, double extent)
{
    // With 100 pixels and an extent of 200 units this gives 0.5.
    return std::fabs(extent) <= 1e-7 ? 1.0 : pixels / extent;
}

}  // namespace

PolylineThumbnail::PolylineThumbnail()
{
    // Render without Resize draws the black field too.
    surface_.SetBrushColor(kFieldColor);
}

PolylineThumbnail::~PolylineThumbnail()
{
    polylines_.RemoveAll();
}

bool PolylineThumbnail::Resize(int32_t width, int32_t height)
{
    surface_.Resize(width, height);
    surface_.SetBrushColor(kFieldColor);
    // The surface ignores sizes under 2 and keeps its old bitmap when allocation fails, so the
    // size is checked rather than assumed.
    return surface_.HasDC() && surface_.Width() == width && surface_.Height() == height;
}

void PolylineThumbnail::Clear()
{
    polylines_.RemoveAll();
}

bool PolylineThumbnail::Render(int32_t width, int32_t height)
{
    surface_.Resize(width, height);
    return Draw();
}

bool PolylineThumbnail::AddPolyline(const PointArray& points)
{
    PointArray* copy = polylines_.AddNew();
    if (!copy)
        return false;
    copy->Copy(points);
    // An empty polyline has no first point to start the bounds at.
    if (polylines_.count == 1 && copy->Count() > 0) {
        minX_ = maxX_ = (*copy)[0].x;
        minY_ = maxY_ = (*copy)[0].y;
    }
    for (const Point2d& p : *copy) {
        minX_ = std::min(minX_, p.x);
        maxX_ = std::max(maxX_, p.x);
        minY_ = std::min(minY_, p.y);
        maxY_ = std::max(maxY_, p.y);
    }
    return true;
}

double PolylineThumbnail::Scale() const
{
    const double sx = FitScale(surface_.Width(), maxX_ - minX_);
    const double sy = FitScale(surface_.Height(), maxY_ - minY_);
    // With extents 200 x 100, a 100 x 100 surface and margin 0.1: sx 0.5, sy 1, giving 0.45.
    return std::min(sx, sy) * (1.0 - margin_);
}

bool PolylineThumbnail::Draw()
{
    surface_.Select();
    QPainter* painter = surface_.Painter();
    if (!painter)
        return false;
    const int32_t w = surface_.Width();
    const int32_t h = surface_.Height();
    // Select left the y-up mapping in place, so the field and polylines are drawn with y counted
    // from the bottom.
    surface_.SetColor(surface_.BrushColor());
    const QPoint field[4] = {QPoint(0, 0), QPoint(0, h), QPoint(w, h), QPoint(w, 0)};
    painter->drawPolygon(field, 4);

    PointScratch scratch;
    scratch.Get(kFirstScratchSize);
    const double s = Scale();
    // Centres the picture: extent 200 at 0.45 spans 90 pixels, giving ox (100 - 90) / 2 = 5.
    const int32_t ox = (w - TruncToInt((maxX_ - minX_) * s)) / 2;
    const int32_t oy = (h - TruncToInt((maxY_ - minY_) * s)) / 2;
    surface_.SetColor(kLineColor);
    for (const PointArray& polyline : polylines_) {
        const int32_t n = polyline.Count();
        // The buffer only grows, so requesting at least the first size avoids reallocating for
        // small polylines.
        QPoint* points = scratch.Get(static_cast<uint32_t>(std::max<int32_t>(n, kFirstScratchSize)));
        if (!points || n == 0)
            continue;
        for (int32_t i = 0; i < n; ++i) {
            const Point2d& p = polyline[i];
            // TruncToInt keeps huge or NaN coordinates from making the int conversion undefined.
            points[i] = QPoint(TruncToInt((p.x - minX_) * s) + ox, TruncToInt((p.y - minY_) * s) + oy);
        }
        painter->drawPolyline(points, n);
    }
    surface_.Deselect();
    scratch.Release();
    return false;
}
