#include "display/RasterItem.h"

#include "display/OffscreenDC.h"
#include "display/PrintDevice.h"
#include "engine/RedrawThread.h"
#include "raster/RasterImage.h"

#include <algorithm>
#include <cmath>

namespace {

// The visible part of the raster on the target, as the raster display computes it.
struct RasterGeometry {
    int32_t dx0 = 0, dy0 = 0, dx1 = 0, dy1 = 0;  // device rectangle (y up)
    int32_t px0 = 0, py0 = 0, px1 = 0, py1 = 0;  // image pixels from the lower-left corner
};

int32_t Rounded(float value)
{
    return static_cast<int32_t>(std::nearbyint(std::clamp(value, -1.0e9f, 1.0e9f)));
}

bool ComputeGeometry(const RasterItem& item, const RasterImage& raster, const FloatTransform& t, RasterGeometry& g)
{
    const float x = item.X(), y = item.Y(), w = item.Width(), h = item.Height();
    if (!(x < t.xMax && y < t.yMax && x + w > t.xMin && y + h > t.yMin) || w <= 0.0f || h <= 0.0f)
        return false;
    const float x0 = std::max(x, t.xMin), y0 = std::max(y, t.yMin);
    const float x1 = std::min(x + w, t.xMax), y1 = std::min(y + h, t.yMax);
    g.dx0 = Rounded(t.a * x0 + t.c);
    g.dy0 = Rounded(t.a * y0 + t.f);
    g.dx1 = Rounded(t.a * x1 + t.c);
    g.dy1 = Rounded(t.a * y1 + t.f);
    const float sx = static_cast<float>(raster.Width()) / w;
    const float sy = static_cast<float>(raster.Height()) / h;
    g.px0 = static_cast<int32_t>((x0 - x) * sx);
    g.py0 = static_cast<int32_t>((y0 - y) * sy);
    g.px1 = static_cast<int32_t>(sx * (x1 - x));
    g.py1 = static_cast<int32_t>(sy * (y1 - y));
    return true;
}

DibView ViewOf(const RasterImage& raster)
{
    DibView dib;
    dib.bits = raster.Bits();
    dib.width = raster.Width();
    dib.height = raster.Height();
    dib.bitsPerPixel = raster.BitsPerPixel();
    dib.pitch = raster.Pitch();
    dib.palette = reinterpret_cast<const uint32_t*>(raster.Palette());
    dib.paletteCount = dib.palette ? static_cast<int32_t>(raster.GetColorsUsed()) : 0;
    return dib;
}

}  // namespace

void RasterItem::Place(const RasterImage* source, double x, double y, double width, double height, double fade)
{
    source_ = source;
    x_ = static_cast<float>(x);
    y_ = static_cast<float>(y);
    width_ = static_cast<float>(width);
    height_ = static_cast<float>(height);
    fade_ = static_cast<int16_t>(std::clamp(fade, -32768.0, 32767.0));
}

bool RasterItem::HasPicture() const
{
    return source_ && !source_->IsEmpty();
}

void RasterItem::GetBounds(FloatPoint& minimum, FloatPoint& maximum) const
{
    if (!HasPicture())
        return;
    minimum = FloatPoint{x_, y_};
    maximum = FloatPoint{x_ + width_, y_ + height_};
}

bool RasterItem::IsExactReady(const RenderContext&) const
{
    return false;  // no sampled picture is kept yet
}

bool RasterItem::DrawStretched(RenderContext& context)
{
    if (!HasPicture() || !context.surface)
        return false;
    RasterGeometry g;
    if (!ComputeGeometry(*this, *source_, context.drawing, g))
        return false;
    context.surface->StretchBits(g.px0, g.py0, g.px1, g.py1, g.dx0, g.dy0, g.dx1, g.dy1, ViewOf(*source_));
    return true;
}

bool RasterItem::DrawQuick(RenderContext& context)
{
    return DrawStretched(context);
}

bool RasterItem::DrawExact(RenderContext& context, const RedrawThread* abortSource)
{
    if (abortSource && abortSource->IsStopByteSet())
        return false;
    return DrawStretched(context);
}

void RasterItem::Plot(PrintDevice& printer, const RenderContext& context)
{
    if (!HasPicture())
        return;
    RasterGeometry g;
    if (!ComputeGeometry(*this, *source_, context.drawing, g))
        return;
    printer.StretchDIBits(g.px0, g.py0, g.px1, g.py1, g.dx0, g.dy1, g.dx1, g.dy0, ViewOf(*source_));
}
