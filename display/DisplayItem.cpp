// Bounds and in-place transformation of display items and primitives.
#include "display/DisplayItem.h"

#include "display/RasterItem.h"

#include <algorithm>
#include <cmath>

uint32_t DisplayPrimitive::RingCount() const
{
    if (!IsPolyPolygon() || count == 0)
        return 0;
    // The ring count m sits in the y of the last stored slot. Zero, negative or NaN reads as no
    // rings, and the clamp to count keeps CoordinateCount from wrapping. Example: a triangle and a
    // square store 7 vertices and 2 slots, so count is 9, points[8].y is 2, RingCount is 2 and
    // CoordinateCount is 7.
    const float stored = points[count - 1].y;
    const uint32_t rings = stored > 0.0f ? static_cast<uint32_t>(stored) : 0u;
    return std::min(rings, count);
}

uint32_t DisplayPrimitive::CoordinateCount() const
{
    return count - RingCount();
}

void DisplayPrimitive::ComputeBounds()
{
    // Only coordinate points enter the bounds, because the ring slots hold counts in x and would
    // stretch the box. A primitive with no coordinates gets all-zero bounds and size.
    const uint32_t n = CoordinateCount();
    if (n == 0) {
        minX = minY = maxX = maxY = size = 0.0f;
        return;
    }
    minX = maxX = points[0].x;
    minY = maxY = points[0].y;
    for (uint32_t i = 1; i < n; ++i) {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    size = std::max(maxX - minX, maxY - minY);
}

void DisplayPrimitive::Transform(const FloatTransform& transform)
{
    // The ring slots are left as they are, so the counts survive any transform.
    const uint32_t n = CoordinateCount();
    for (uint32_t i = 0; i < n; ++i)
        transform.Apply(points[i]);
}

void DisplayItem::Init(uint16_t mode, ObjectHandle itemHandle, int32_t layerStateIndex)
{
    *this = DisplayItem();
    switch (mode) {
    case 0:
        break;
    case 2:
        flags = kItemBoxSummary;
        break;
    case 4:
        flags = kItemRaster;
        break;
    default:
        flags = kItemRunSummary;
        break;
    }
    handle = itemHandle;
    layerIndex = layerStateIndex;
}

void DisplayItem::ComputeBounds()
{
    if (IsRaster()) {
        // A raster item takes its bounds from the picture, which is handed the current bounds as a
        // start. An item without a picture keeps the bounds it had.
        if (const RasterItem* raster = Raster(); raster && raster->HasPicture()) {
            FloatPoint lo{minX, minY};
            FloatPoint hi{maxX, maxY};
            raster->GetBounds(lo, hi);
            minX = lo.x;
            minY = lo.y;
            maxX = hi.x;
            maxY = hi.y;
        }
    } else if (primitiveCount > 0) {
        // Each primitive's bounds are refreshed before they are merged. An item with neither a
        // raster nor primitives keeps its old bounds, and only its size is recomputed.
        primitives[0].ComputeBounds();
        minX = primitives[0].minX;
        minY = primitives[0].minY;
        maxX = primitives[0].maxX;
        maxY = primitives[0].maxY;
        for (uint32_t i = 1; i < primitiveCount; ++i) {
            DisplayPrimitive& p = primitives[i];
            p.ComputeBounds();
            minX = std::min(minX, p.minX);
            minY = std::min(minY, p.minY);
            maxX = std::max(maxX, p.maxX);
            maxY = std::max(maxY, p.maxY);
        }
    }
    size = std::max(maxX - minX, maxY - minY);
}

void DisplayItem::Transform(const FloatTransform& transform)
{
    for (uint32_t i = 0; i < primitiveCount; ++i)
        primitives[i].Transform(transform);
    if (BoxSummary* box = Box()) {
        transform.Apply(box->c0);
        transform.Apply(box->c1);
        transform.Apply(box->c2);
        transform.Apply(box->c3);
        // The box size is the Manhattan distance from c0 to c3 after the transform: corners at
        // (0,0) and (3,4) give 7.
        box->size = std::fabs(box->c3.x - box->c0.x) + std::fabs(box->c3.y - box->c0.y);
    }
    if (RunSummary* runs = Runs())
        runs->gap *= transform.scale;
    // Bounds come last because every point above has moved.
    ComputeBounds();
}
