// Drawing of display items: the foreground and background passes, the hot and drag passes and
// plotting.
//
// World points become pixels of the target bitmap by one multiply-add per coordinate, rounded to
// single precision and then to the nearest integer (ties to even). Items below one pixel and
// primitives below two pixels are written straight into the bitmap's rows; points closer than about
// a pixel to the last kept one never reach the painter.
#include "display/DisplayItem.h"

#include "display/OffscreenDC.h"
#include "display/PointScratch.h"
#include "display/PrintDevice.h"
#include "display/RasterItem.h"

#include <QPainterPath>

#include <cmath>

ScratchPair& ThreadScratch()
{
    // Each thread gets its own scratch pair, so draw passes on different threads never share a
    // point buffer.
    thread_local ScratchPair pair;
    return pair;
}

namespace {

// Far beyond any bitmap, yet safe to convert and to hand to the painter.
constexpr float kPixelLimit = 1073741824.0f;  // 2^30

int32_t ToPixel(double sum)
{
    // The double sum is rounded to float first, then to the nearest integer in the default
    // rounding mode, so halves go to even: 2.5 gives 2 and 3.5 gives 4.
    float value = std::nearbyint(static_cast<float>(sum));
    // NaN and out-of-range values are pinned to -2^30 or 2^30 before the cast, since converting a
    // float outside int32's range is undefined.
    if (!(value > -kPixelLimit))  // NaN included
        value = -kPixelLimit;
    else if (value > kPixelLimit)
        value = kPixelLimit;
    return static_cast<int32_t>(value);
}

// The foreground, background, hot and print passes: the view has no rotation and the same scale on
// both axes, so a, c and f suffice.
struct UniformMap {
    double a, c, f;
    explicit UniformMap(const FloatTransform& t) : a(t.a), c(t.c), f(t.f) {}
    // Example: a = 2, c = 10 and f = 5 map (3.2, 1.1) to the sums 16.4 and 7.2, hence to pixel
    // (16, 7).
    QPoint operator()(float x, float y) const { return QPoint(ToPixel(a * x + c), ToPixel(a * y + f)); }
};

// The drag pass: the drag matrix followed by the view.
struct FullMap {
    double a, b, c, d, e, f;
    explicit FullMap(const FloatTransform& t) : a(t.a), b(t.b), c(t.c), d(t.d), e(t.e), f(t.f) {}
    QPoint operator()(float x, float y) const
    {
        // The full affine map, x' = a x + b y + c and y' = d x + e y + f, so any rotation or shear
        // in the drag matrix carries through.
        return QPoint(ToPixel(a * x + b * y + c), ToPixel(d * x + e * y + f));
    }
};

template <class Map>
void PutPixelAt(OffscreenDC& surface, const Map& map, float x, float y, uint32_t word)
{
    const QPoint p = map(x, y);
    surface.PutPixel(p.x(), p.y(), word);
}

void DrawPolyPolygonPath(QPainter& painter, const QPoint* points, uint32_t n, const DisplayPrimitive& primitive)
{
    // The out array holds the n mapped vertices, and the ring counts are read from the unmapped
    // slots after them, points[n + r].x. A ring longer than the vertices left is cut short, an
    // empty ring is skipped, and the loop stops once every vertex is used. With odd-even filling,
    // a ring inside another becomes a hole.
    const uint32_t rings = primitive.RingCount();
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    uint32_t start = 0;
    for (uint32_t r = 0; r < rings && start < n; ++r) {
        const float stored = primitive.points[n + r].x;
        uint32_t length = stored > 0.0f ? static_cast<uint32_t>(stored) : 0u;
        length = std::min(length, n - start);
        if (length == 0)
            continue;
        path.moveTo(points[start]);
        for (uint32_t i = 1; i < length; ++i)
            path.lineTo(points[start + i]);
        path.closeSubpath();
        start += length;
    }
    painter.drawPath(path);
}

// Draws one primitive: thinning, colour, and the painter call by kind.
template <class Map>
void DrawThinned(const DisplayPrimitive& primitive, RenderContext& context, const Map& map)
{
    const FloatTransform& d = context.drawing;
    OffscreenDC& surface = *context.surface;
    const uint32_t n = primitive.CoordinateCount();
    if (n == 0)
        return;
    // At least two slots are needed, because a single point is written twice, once as the first
    // point and once as the last.
    QPoint* out = ThreadScratch().points.Get(n < 2 ? 2 : n);
    if (!out)
        return;
    const FloatPoint* p = primitive.points;
    // Poly-polygon vertices are never dropped. So whenever the poly-polygon branch below is
    // reached, kept equals n and the ring slots follow the vertices.
    const bool keepAll = primitive.IsPolyPolygon();
    int32_t kept = 0;
    out[kept++] = map(p[0].x, p[0].y);
    float lastX = p[0].x;
    float lastY = p[0].y;
    // An inner point is kept only when its Manhattan distance from the last kept point exceeds the
    // tolerance; the first and last points always stay. With tolerance 0.5, the points (0,0),
    // (0.2,0.1), (0.6,0.3) and (1,1) keep the first, third and last: the second is 0.3 away, the
    // third 0.9.
    for (uint32_t i = 1; i + 1 < n; ++i) {
        if (keepAll || std::fabs(p[i].x - lastX) + std::fabs(p[i].y - lastY) > d.tolerance) {
            out[kept++] = map(p[i].x, p[i].y);
            lastX = p[i].x;
            lastY = p[i].y;
        }
    }
    out[kept++] = map(p[n - 1].x, p[n - 1].y);

    surface.SetColor(primitive.word);
    QPainter* painter = surface.Painter();
    if (!painter)
        return;
    // Two points make one segment whatever the kind: a filled shape or poly-polygon of two points
    // has no area to fill.
    if (kept == 2) {
        painter->drawPolyline(out, 2);
    } else if (primitive.IsFilled()) {
        if (primitive.size < d.fillSize)
            painter->drawPolyline(out, kept);  // an open outline: no closing side, no fill
        else
            painter->drawPolygon(out, kept, Qt::OddEvenFill);
    } else if (primitive.IsPolyline()) {
        painter->drawPolyline(out, kept);
    } else if (primitive.IsPolyPolygon()) {
        DrawPolyPolygonPath(*painter, out, static_cast<uint32_t>(kept), primitive);
    }
}

// Every point of each run, without thinning: one point as a pixel, more as a polyline.
template <class Map>
void DrawEachRun(const DisplayPrimitive& primitive, RenderContext& context, const Map& map)
{
    OffscreenDC& surface = *context.surface;
    surface.SetColor(primitive.word);
    QPainter* painter = surface.Painter();
    const RunSummary* runs = context.runs;
    if (!runs || !painter)
        return;
    uint32_t offset = 0;
    // Run lengths are clamped to the points left, a run of zero draws nothing, and runs past the
    // count are ignored. Example: lengths {3, 1, 4} over 8 points draw a 3-point polyline, one
    // pixel and a 4-point polyline.
    for (uint32_t r = 0; r < runs->runCount && offset < primitive.count; ++r) {
        const uint32_t length = std::min<uint32_t>(runs->runLengths[r], primitive.count - offset);
        const FloatPoint* p = primitive.points + offset;
        offset += length;
        if (length == 1) {
            PutPixelAt(surface, map, p[0].x, p[0].y, primitive.word);
        } else if (length > 1) {
            QPoint* out = ThreadScratch().points.Get(length);
            if (!out)
                return;
            for (uint32_t i = 0; i < length; ++i)
                out[i] = map(p[i].x, p[i].y);
            painter->drawPolyline(out, static_cast<int>(length));
        }
    }
}

void DrawBoxSummary(const BoxSummary& box, const DisplayPrimitive& first, RenderContext& context, bool outline,
                    bool fullMatrix)
{
    OffscreenDC& surface = *context.surface;
    surface.SetColor(first.word);
    QPainter* painter = surface.Painter();
    if (!painter)
        return;
    const auto map = [&](const FloatPoint& p) {
        // The drag pass asks for the full matrix because its drawing matrix carries the drag
        // transform; the other passes need only a, c and f.
        return fullMatrix ? FullMap(context.drawing)(p.x, p.y) : UniformMap(context.drawing)(p.x, p.y);
    };
    // The outline joins the four corners and closes back to c0. Otherwise only the segment from c3
    // to c2 is drawn, a line standing in for an item too small for its outline.
    if (outline) {
        const QPoint points[5] = {map(box.c0), map(box.c1), map(box.c2), map(box.c3), map(box.c0)};
        painter->drawPolyline(points, 5);
    } else {
        const QPoint points[2] = {map(box.c3), map(box.c2)};
        painter->drawPolyline(points, 2);
    }
}

bool MissesWindow(const DisplayItem& item, const FloatTransform& window)
{
    // The comparisons are strict, so an item that only touches the window's edge counts as missing
    // it.
    return !(item.minX < window.xMax && item.minY < window.yMax && item.maxX > window.xMin
             && item.maxY > window.yMin);
}

}  // namespace

// ---- Primitives ----

void DisplayPrimitive::Draw(RenderContext& context) const
{
    const UniformMap map(context.drawing);
    // Below the dot size the primitive becomes one pixel at its minimum corner.
    if (size < context.drawing.dotSize) {
        PutPixelAt(*context.surface, map, minX, minY, word);
        return;
    }
    DrawThinned(*this, context, map);
}

void DisplayPrimitive::DrawRuns(RenderContext& context) const
{
    const UniformMap map(context.drawing);
    if (size < context.drawing.dotSize) {
        PutPixelAt(*context.surface, map, minX, minY, word);
        return;
    }
    DrawEachRun(*this, context, map);
}

void DisplayPrimitive::DrawRunsClipped(RenderContext& context) const
{
    const FloatTransform& d = context.drawing;
    const UniformMap map(d);
    OffscreenDC& surface = *context.surface;
    if (size < d.dotSize) {
        PutPixelAt(surface, map, minX, minY, word);
        return;
    }
    surface.SetColor(word);
    QPainter* painter = surface.Painter();
    const RunSummary* runs = context.runs;
    if (!runs || !painter)
        return;
    // count slots are enough. Each piece holds its inside points plus at most the point before and
    // the point after, and it is flushed before the next piece starts.
    QPoint* out = ThreadScratch().points.Get(count < 2 ? 2 : count);
    if (!out)
        return;
    int32_t sent = 0;
    // A piece of a run inside the window is drawn on its own: joining the point where the run left
    // the window to the one where it comes back would draw a chord the run never takes.
    const auto flush = [&] {
        if (sent == 1)
            surface.PutPixel(out[0].x(), out[0].y(), word);
        else if (sent > 1)
            painter->drawPolyline(out, sent);
        sent = 0;
    };
    // The test is strict, so a point exactly on the window's edge counts as outside.
    const auto inside = [&d](const FloatPoint& p) {
        return d.xMin < p.x && p.x < d.xMax && d.yMin < p.y && p.y < d.yMax;
    };
    uint32_t offset = 0;
    for (uint32_t r = 0; r < runs->runCount && offset < count; ++r) {
        const uint32_t length = std::min<uint32_t>(runs->runLengths[r], count - offset);
        const FloatPoint* p = points + offset;
        offset += length;
        bool previousInside = false;
        // Trace for a run A (out), B (in), C (in), D (out), E (out), F (in): B adds A and B, and C
        // adds C. D adds D and flushes A-B-C-D. E adds nothing, F adds E and F, and the flush
        // after the run draws E-F.
        for (uint32_t i = 0; i < length; ++i) {
            const bool in = inside(p[i]);
            if (in) {
                if (!previousInside && i > 0)
                    out[sent++] = map(p[i - 1].x, p[i - 1].y);
                out[sent++] = map(p[i].x, p[i].y);
            } else if (previousInside) {
                out[sent++] = map(p[i].x, p[i].y);
                flush();
            }
            previousInside = in;
        }
        // Each run ends its own piece, so pieces never join across runs.
        flush();
    }
}

void DisplayPrimitive::DrawHot(RenderContext& context) const
{
    const FloatTransform& d = context.drawing;
    if (MissesWindow(d))
        return;
    const UniformMap map(d);
    if (size < d.dotSize) {
        OffscreenDC& surface = *context.surface;
        const QPoint centre = map(minX, minY);
        // A dot is a 3×3 block in the primitive's colour with a contrasting centre pixel: black
        // when all three channels exceed 240, white otherwise.
        const bool nearWhite = (word & 0xFFu) > 240 && ((word >> 8) & 0xFFu) > 240 && ((word >> 16) & 0xFFu) > 240;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                surface.PutPixel(centre.x() + dx, centre.y() + dy, word);
        surface.PutPixel(centre.x(), centre.y(), nearWhite ? 0x000000u : 0xFFFFFFu);
        return;
    }
    DrawThinned(*this, context, map);
}

void DisplayPrimitive::DrawDragged(RenderContext& context) const
{
    const FloatTransform& d = context.drawing;
    if (size < d.pixelSize)
        return;  // too small to see while it moves
    // The visible window is tested in the items' own coordinates, because this pass's drawing
    // matrix also carries the drag transform.
    const FloatTransform& w = context.itemWindow;
    if (!(minX < w.xMax && minY < w.yMax && maxX > w.xMin && maxY > w.yMin))
        return;
    const FullMap map(d);
    if (size < d.dotSize) {
        PutPixelAt(*context.surface, map, minX, minY, word);
        return;
    }
    DrawThinned(*this, context, map);
}

void DisplayPrimitive::DrawRunsDragged(RenderContext& context) const
{
    const FullMap map(context.drawing);
    if (size < context.drawing.dotSize) {
        PutPixelAt(*context.surface, map, minX, minY, word);
        return;
    }
    DrawEachRun(*this, context, map);
}

void DisplayPrimitive::Plot(PrintDevice& printer, const RenderContext& context) const
{
    const uint32_t n = CoordinateCount();
    if (n == 0)
        return;
    // Plotting may run on any thread beside the other passes: its buffers are its own.
    PointScratch scratch;
    QPoint* out = scratch.Get(n);
    if (!out)
        return;
    const UniformMap map(context.drawing);
    for (uint32_t i = 0; i < n; ++i)
        out[i] = map(points[i].x, points[i].y);
    // A lone point is a pixel of the colour with the kind bits masked off.
    if (n == 1) {
        printer.SetPixel(out[0].x(), out[0].y(), word & kPrimitiveColorMask);
        return;
    }
    printer.SetColor(word);
    const int32_t count32 = static_cast<int32_t>(n);
    // Plotting does no thinning. Two points make a segment whatever the kind, and a primitive of
    // none of the three kinds sends nothing.
    if (n == 2 || IsPolyline()) {
        printer.Polyline(count32, out);
    } else if (IsFilled()) {
        printer.Polygon(count32, out);
    } else if (IsPolyPolygon()) {
        const uint32_t rings = RingCount();
        CountScratch counts;
        int32_t* ringCounts = counts.Get(rings);
        if (!ringCounts)
            return;
        // The ring counts come from the x of the slots after the n vertices; non-positive or NaN
        // counts become 0.
        for (uint32_t r = 0; r < rings; ++r) {
            const float stored = points[n + r].x;
            ringCounts[r] = stored > 0.0f ? static_cast<int32_t>(stored) : 0;
        }
        printer.PolyPolygon(out, ringCounts, static_cast<int32_t>(rings));
    }
}

// ---- Items ----

void DisplayItem::DrawPlainOrSummarised(RenderContext& context, bool background) const
{
    const FloatTransform& d = context.drawing;
    // The run summary is used only when the runs lie at least a pixel apart. When they are closer,
    // primitive 0 is drawn as one thinned polyline, whose joins across the gap are too small to
    // see. Runs wholly inside the window are drawn whole, otherwise piece by piece.
    if (const RunSummary* runs = Runs(); runs && primitiveCount > 0 && runs->gap >= d.pixelSize) {
        context.runs = runs;
        const DisplayPrimitive& first = primitives[0];
        if (first.minX >= d.xMin && first.minY >= d.yMin && first.maxX <= d.xMax && first.maxY <= d.yMax)
            first.DrawRuns(context);
        else
            first.DrawRunsClipped(context);
        return;
    }
    if (const BoxSummary* box = Box(); box && primitiveCount > 0) {
        // The box summary is chosen by size: below the dot size a single segment, below the box
        // size the closed outline, and larger items fall through to their primitives.
        if (box->size < d.dotSize) {
            DrawBoxSummary(*box, primitives[0], context, false, false);
            return;
        }
        if (box->size < d.boxSize) {
            DrawBoxSummary(*box, primitives[0], context, true, false);
            return;
        }
    }
    if (IsRaster()) {
        if (RasterItem* raster = Raster())
            background ? raster->DrawExact(context, nullptr) : raster->DrawQuick(context);
        return;
    }
    for (uint32_t i = 0; i < primitiveCount; ++i) {
        const DisplayPrimitive& p = primitives[i];
        if (p.minX < d.xMax && p.minY < d.yMax && p.maxX > d.xMin && p.maxY > d.yMin)
            p.Draw(context);
    }
}

void DisplayItem::DrawForeground(RenderContext& context) const
{
    DrawPlainOrSummarised(context, false);
}

void DisplayItem::DrawBackground(RenderContext& context) const
{
    DrawPlainOrSummarised(context, true);
}

void DisplayItem::DrawAsPixel(RenderContext& context) const
{
    if (primitiveCount == 0)
        return;  // a raster item has no colour of its own
    // The pixel goes at the item's minimum corner in the colour of its first primitive.
    PutPixelAt(*context.surface, UniformMap(context.drawing), minX, minY, primitives[0].word);
}

void DisplayItem::DrawHot(RenderContext& context) const
{
    const FloatTransform& d = context.drawing;
    if (MissesWindow(*this, d))
        return;
    OffscreenDC& surface = *context.surface;
    // The hot look has two layers. First the item is drawn normally with a 3-pixel pen, then its
    // geometry is drawn again with a thin pen, hatched and in XOR mode. Copy mode and the end of
    // the hatch, set at the end, undo the two settings made here.
    surface.SetPenWidth(3);
    DrawForeground(context);
    surface.SetPenWidth(0);
    surface.BeginHatch();
    surface.SetXorMode();
    bool done = false;
    if (const RunSummary* runs = Runs(); runs && primitiveCount > 0 && runs->gap >= d.pixelSize) {
        context.runs = runs;
        primitives[0].DrawRuns(context);
        done = true;
    } else if (const BoxSummary* box = Box(); box && primitiveCount > 0 && box->size < d.boxSize) {
        // The outline is drawn when the box reaches the dot size, otherwise the single segment. A
        // box at or above the box size uses the primitives.
        DrawBoxSummary(*box, primitives[0], context, box->size >= d.dotSize, false);
        done = true;
    }
    if (!done) {
        for (uint32_t i = 0; i < primitiveCount; ++i)
            primitives[i].DrawHot(context);
    }
    surface.SetCopyMode();
    surface.EndHatch();
}

void DisplayItem::DrawDragged(RenderContext& context) const
{
    const FloatTransform& d = context.drawing;
    // A primitive vanishes below the pixel size while dragged, but a tiny item still shows as one
    // pixel.
    if (size < d.pixelSize) {
        DrawAsPixel(context);
        return;
    }
    if (MissesWindow(*this, context.itemWindow))
        return;
    if (const RunSummary* runs = Runs(); runs && primitiveCount > 0 && runs->gap >= d.pixelSize) {
        context.runs = runs;
        primitives[0].DrawRunsDragged(context);
        return;
    }
    if (const BoxSummary* box = Box(); box && primitiveCount > 0 && box->size < d.boxSize) {
        DrawBoxSummary(*box, primitives[0], context, box->size >= d.dotSize, true);
        return;
    }
    for (uint32_t i = 0; i < primitiveCount; ++i)
        primitives[i].DrawDragged(context);
}

void DisplayItem::Plot(PrintDevice& printer, RenderContext& context) const
{
    // Plotting ignores run and box summaries and sends the full geometry of every primitive that
    // is strictly inside the window.
    if (IsRaster()) {
        if (RasterItem* raster = Raster())
            raster->Plot(printer, context);
        return;
    }
    const FloatTransform& d = context.drawing;
    for (uint32_t i = 0; i < primitiveCount; ++i) {
        const DisplayPrimitive& p = primitives[i];
        if (p.minX < d.xMax && p.minY < d.yMax && p.maxX > d.xMin && p.maxY > d.yMin)
            p.Plot(printer, context);
    }
}
