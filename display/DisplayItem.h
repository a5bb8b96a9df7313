// The retained picture of one entity: a display item and its float primitives.
//
// An entity's Draw produces polylines, filled polygons and poly-polygons through the drawing device;
// the DisplayListBuilder packs them, as float world coordinates, into one block per entity: the item
// header, an optional summary, the primitive records and their points. The device keeps the items
// sorted by handle, draws them into an OffscreenDC and asks them the hit-test questions of the
// selection.
//
// Items come in four forms: plain (primitives only), run-list (primitive 0 holds several polylines and
// a RunSummary says where each starts), box-summarised (a BoxSummary lets a tiny item be drawn as a
// line or a rectangle) and raster (a RasterItem instead of primitives).
#pragma once

#include "display/FloatTransform.h"
#include "drawing/ObjectHandle.h"

#include <cstdint>

class OffscreenDC;
class PrintDevice;
class RasterItem;

// Kind bits of a primitive's word; the low 24 bits hold its colour (0x00BBGGRR).
constexpr uint32_t kPrimitiveFilled = 0x80000000u;
constexpr uint32_t kPrimitivePolyline = 0x40000000u;
constexpr uint32_t kPrimitivePolyPolygon = 0x20000000u;
constexpr uint32_t kPrimitiveColorMask = 0x00FFFFFFu;

// Flags of a display item.
constexpr uint32_t kItemMarked = 0x1u;
constexpr uint32_t kItemBoxSummary = 0x2u;
constexpr uint32_t kItemRunSummary = 0x4u;
constexpr uint32_t kItemRaster = 0x8u;
constexpr uint32_t kItemPendingRemoval = 0x80000000u;

// Where the runs of a run-list item start: primitive 0 holds runCount polylines one after the other.
struct RunSummary {
    float gap = 0.0f;  // larger of |dx|, |dy| between the end of the first run and the start of the second
    uint32_t runCount = 0;
    uint16_t* runLengths = nullptr;  // point counts; their sum is primitive 0's count
};

// Four corners that stand in for a tiny item, and their size |c3.x - c0.x| + |c3.y - c0.y|.
struct BoxSummary {
    FloatPoint c0, c1, c2, c3;
    float size = 0.0f;
};

// A query shape of the hit tests, converted to floats with its bounding box by the device.
struct HitBox {
    FloatPoint min, max;
};
// A closed polygon (the edge from the last vertex back to the first belongs to it) or an open fence.
struct HitPolygon {
    FloatPoint min, max;
    const FloatPoint* vertices = nullptr;
    int32_t count = 0;
};
struct HitCircle {
    FloatPoint min, max;
    float cx = 0.0f, cy = 0.0f;
    float r2 = 0.0f;  // squared radius
};

// Per-pass state that the device builds on the stack and hands to each item.
struct RenderContext {
    FloatTransform view;        // the plain view; filled by the drag pass, read by no item
    FloatTransform itemWindow;  // drag pass: its window is the visible window in the items' own coordinates
    FloatTransform drawing;     // matrix, thresholds and window of the pass
    OffscreenDC* surface = nullptr;
    const RunSummary* runs = nullptr;  // the summary of the run-list item being drawn
};

struct DisplayPrimitive {
    // World points owned by the item's block. While the builder collects an item this is null: the
    // points of consecutive primitives follow each other in the builder's point pool.
    FloatPoint* points = nullptr;
    uint32_t count = 0;  // float pairs stored, ring-count slots of a poly-polygon included
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    uint32_t word = 0x00FFFFFFu;  // kind bits and colour
    float size = 0.0f;            // max(maxX - minX, maxY - minY)

    bool IsFilled() const { return (word & kPrimitiveFilled) != 0; }
    bool IsPolyline() const { return (word & kPrimitivePolyline) != 0; }
    bool IsPolyPolygon() const { return (word & kPrimitivePolyPolygon) != 0; }
    // A poly-polygon of m rings stores its n vertices, then m slots whose x hold the ring counts and
    // whose last y holds m.
    uint32_t RingCount() const;
    // The coordinate points: count, or count - m for a poly-polygon.
    uint32_t CoordinateCount() const;

    void ComputeBounds();
    void Transform(const FloatTransform& transform);

    // Drawing (foreground, background and hot passes map with a, c and f only).
    void Draw(RenderContext& context) const;
    void DrawRuns(RenderContext& context) const;
    void DrawRunsClipped(RenderContext& context) const;
    void DrawHot(RenderContext& context) const;
    void DrawDragged(RenderContext& context) const;
    void DrawRunsDragged(RenderContext& context) const;
    void Plot(PrintDevice& printer, const RenderContext& context) const;

    // Hit tests; each starts with the strict bounds test against the shape's box.
    bool CrossesBox(const HitBox& box) const;
    bool RunsCrossBox(const HitBox& box, const RunSummary& runs) const;
    bool IsInsidePolygon(const HitPolygon& polygon) const;
    bool CrossesPolygon(const HitPolygon& polygon) const;
    bool RunsCrossPolygon(const HitPolygon& polygon, const RunSummary& runs) const;
    bool CrossesFence(const HitPolygon& fence) const;
    bool RunsCrossFence(const HitPolygon& fence, const RunSummary& runs) const;
    bool IsInsideCircle(const HitCircle& circle) const;
    bool CrossesCircle(const HitCircle& circle) const;
    bool RunsCrossCircle(const HitCircle& circle, const RunSummary& runs) const;

private:
    bool MissesStrictly(const FloatPoint& min, const FloatPoint& max) const
    {
        return minX >= max.x || minY >= max.y || maxX <= min.x || maxY <= min.y;
    }
    bool MissesWindow(const FloatTransform& t) const
    {
        return !(minX < t.xMax && minY < t.yMax && maxX > t.xMin && maxY > t.yMin);
    }
};

struct DisplayItem {
    uint32_t flags = 0;
    DisplayPrimitive* primitives = nullptr;
    uint32_t primitiveCount = 0;
    void* summary = nullptr;  // RunSummary, BoxSummary or RasterItem as the flags say
    ObjectHandle handle;
    int32_t layerIndex = 0;  // index of the entity's layer in the view's LayerStateArray
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    float size = 0.0f;

    bool IsMarked() const { return (flags & kItemMarked) != 0; }
    bool IsRaster() const { return (flags & kItemRaster) != 0; }
    bool HasRunSummary() const { return (flags & kItemRunSummary) != 0; }
    bool HasBoxSummary() const { return (flags & kItemBoxSummary) != 0; }
    RasterItem* Raster() const { return IsRaster() ? static_cast<RasterItem*>(summary) : nullptr; }
    RunSummary* Runs() const { return HasRunSummary() ? static_cast<RunSummary*>(summary) : nullptr; }
    BoxSummary* Box() const { return HasBoxSummary() ? static_cast<BoxSummary*>(summary) : nullptr; }

    // A new header: flags from the item mode (0 none, 2 box summary, 4 raster, any other run
    // summary), no primitives, no summary, the handle and the layer-state index.
    void Init(uint16_t mode, ObjectHandle itemHandle, int32_t layerStateIndex);
    void ComputeBounds();
    void Transform(const FloatTransform& transform);

    void DrawForeground(RenderContext& context) const;
    void DrawBackground(RenderContext& context) const;
    void DrawAsPixel(RenderContext& context) const;
    void DrawHot(RenderContext& context) const;
    void DrawDragged(RenderContext& context) const;
    void Plot(PrintDevice& printer, RenderContext& context) const;

    bool CrossesBox(const HitBox& box) const;
    bool PrimitivesCrossBox(const HitBox& box) const;
    bool IsInsidePolygon(const HitPolygon& polygon) const;
    bool CrossesPolygon(const HitPolygon& polygon) const;
    bool CrossesFence(const HitPolygon& fence) const;
    bool IsInsideCircle(const HitCircle& circle) const;
    bool CrossesCircle(const HitCircle& circle) const;

    // The non-strict bounds rule of the item tests: bounds that touch the shape's box pass.
    bool BoundsMeet(const FloatPoint& min, const FloatPoint& max) const
    {
        return !(minX > max.x || minY > max.y || maxX < min.x || maxY < min.y);
    }

private:
    void DrawPlainOrSummarised(RenderContext& context, bool background) const;
};

// The header of a packed item is the item record itself.
using DisplayItemHeader = DisplayItem;
