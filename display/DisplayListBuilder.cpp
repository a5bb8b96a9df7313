/*
 * Builds display items in two steps. The add calls append records to `primitives_`, each with a
 * colour-and-kind word and a point count. The points go to `points_`, where each primitive's
 * points directly follow those of the primitive before it. Adds merge same-colour polylines and
 * triangles into the last record, and raster items keep a `RasterItem` in `rasters_` instead.
 * `BeginItem` must come before the adds, and `Finish` packs the header, an optional run or box
 * summary, the records and the points into one heap block. `Clear` ends every packed item at once.
 */
#include "display/DisplayListBuilder.h"

#include "display/RasterItem.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr uint16_t kModeRuns = 1;
constexpr uint16_t kModeBox = 2;
constexpr uint16_t kModeNoDuplicateVertex = 3;
// Run lengths are stored as `uint16_t`, so a piece longer than this is never recorded as a run.
constexpr uint32_t kMaxRunLength = 0xFFFFu;

FloatPoint ToFloat(const Point2d& p)
{
    return FloatPoint{static_cast<float>(p.x), static_cast<float>(p.y)};
}

// Points within 0.0001 in both x and y are one point for merging.
bool SamePoint(const FloatPoint& p, const FloatPoint& q)
{
    return std::fabs(p.x - q.x) <= 0.0001f && std::fabs(p.y - q.y) <= 0.0001f;
}

size_t AlignUp(size_t value, size_t alignment)
{
    // Rounds up to a multiple of `alignment`, which must be nonzero: `AlignUp(13, 8)` is
    // (13+7)/8*8 = 16, and `AlignUp(16, 8)` stays 16.
    return (value + alignment - 1) / alignment * alignment;
}

}  // namespace

DisplayListBuilder::~DisplayListBuilder()
{
    // `Clear` without `keepMemory` destroys the heap, so every item this builder packed ends with
    // it.
    Clear();
}

void DisplayListBuilder::BeginItem(uint16_t mode, ObjectHandle handle, int32_t layerIndex, const Point2d* box)
{
    // Scratch storage is kept for the next item, and `color_` is not reset, so the colour carries
    // over from the previous item.
    primitives_.Empty();
    points_.Empty();
    runLengths_.Empty();
    runGap_ = 0.0f;
    mode_ = mode;
    runMode_ = false;
    // Mode 3 is stored in the header as 0, since it differs from plain only in the duplicate check
    // in `MergeTriangle`.
    header_.Init(mode == kModeNoDuplicateVertex ? 0 : mode, handle, layerIndex);
    if (mode == kModeRuns)
        runMode_ = true;
    if (mode == kModeBox) {
        // Reset even when `box` is null, so no corners from an earlier item survive.
        box_ = BoxSummary();
        if (box) {
            box_.c0 = ToFloat(box[0]);
            box_.c1 = ToFloat(box[1]);
            // The corners are taken in the order 0, 1, 3, 2. `size` is the sum of the x and y
            // distances between `box[0]` and `box[2]`: (0,0) and (3,4) give 7.
            box_.c2 = ToFloat(box[3]);
            box_.c3 = ToFloat(box[2]);
            box_.size = std::fabs(box_.c3.x - box_.c0.x) + std::fabs(box_.c3.y - box_.c0.y);
        }
    }
}

const FloatPoint* DisplayListBuilder::PointsOf(int32_t index) const
{
    // Sums the counts of the earlier primitives. With counts 3 and 5, index 2 starts at point 8.
    int32_t first = 0;
    for (int32_t i = 0; i < index; ++i)
        first += static_cast<int32_t>(primitives_[i].count);
    return points_.Data() + first;
}

DisplayPrimitive* DisplayListBuilder::AddRecord(uint32_t kind, int32_t pointCount, FloatPoint*& pointsOut)
{
    const int32_t oldPrimitives = primitives_.Count();
    const int32_t oldPoints = points_.Count();
    // Checked in 64 bits before any array changes, so an overflowing count fails with both arrays
    // untouched.
    if (static_cast<int64_t>(oldPoints) + pointCount > INT32_MAX)
        return nullptr;
    if (!primitives_.SetCount(oldPrimitives + 1))
        return nullptr;
    FloatPoint* pool = points_.SetCount(oldPoints + pointCount);
    if (!pool) {
        // Rolls the record back so that records and points stay in step when the point array
        // cannot grow.
        primitives_.SetCount(oldPrimitives);
        return nullptr;
    }
    DisplayPrimitive* record = &primitives_[oldPrimitives];
    *record = DisplayPrimitive();
    // The `points` pointer stays default here and is only set in `Pack`.
    record->count = static_cast<uint32_t>(pointCount);
    record->word = (color_ & kPrimitiveColorMask) | kind;
    // Computed after `SetCount` because growth can move the pool, which also invalidates pointers
    // handed out by earlier adds.
    pointsOut = pool + oldPoints;
    return record;
}

bool DisplayListBuilder::AddPolyline(int32_t count, const Point2d* points)
{
    // Raster items ignore geometry, and empty input counts as success because no memory failed.
    if (IsRasterItem() || count <= 0 || !points)
        return true;
    const int32_t primitiveCount = primitives_.Count();
    if (primitiveCount > 0) {
        DisplayPrimitive& last = primitives_[primitiveCount - 1];
        // Primitives of another colour stay apart: a merged primitive has one colour.
        if (last.IsPolyline() && last.word == ((color_ & kPrimitiveColorMask) | kPrimitivePolyline)
            && JoinPolyline(last, count, points))
            return true;
    }
    FloatPoint* out = nullptr;
    if (!AddRecord(kPrimitivePolyline, count, out))
        return false;
    for (int32_t i = 0; i < count; ++i)
        out[i] = ToFloat(points[i]);
    return true;
}

bool DisplayListBuilder::AddPolygon(int32_t count, const Point2d* points)
{
    if (IsRasterItem())
        return true;
    // Run mode ends at any polygon, even an empty one, so later polylines join only end to end.
    runMode_ = false;
    if (count <= 0 || !points)
        return true;
    const int32_t primitiveCount = primitives_.Count();
    // Only triangles are merged, and only into a filled primitive of the same colour.
    if (count == 3 && primitiveCount > 0) {
        DisplayPrimitive& last = primitives_[primitiveCount - 1];
        if (last.IsFilled() && last.word == ((color_ & kPrimitiveColorMask) | kPrimitiveFilled)
            && MergeTriangle(last, points))
            return true;
    }
    FloatPoint* out = nullptr;
    if (!AddRecord(kPrimitiveFilled, count, out))
        return false;
    for (int32_t i = 0; i < count; ++i)
        out[i] = ToFloat(points[i]);
    return true;
}

bool DisplayListBuilder::AddPolyPolygon(int32_t ringCount, const Point2d* points, const int32_t* ringCounts)
{
    if (IsRasterItem() || ringCount <= 0 || !points || !ringCounts)
        return true;
    int64_t total = 0;
    for (int32_t r = 0; r < ringCount; ++r) {
        if (ringCounts[r] < 0)
            return true;  // not a ring set: nothing to draw
        total += ringCounts[r];
    }
    // Stores the vertices first, then one point per ring with x = that ring's vertex count and y =
    // 0, and the last such point gets y = ringCount. Rings of 4 and 3 give 7 vertices then (4,0)
    // and (3,2), 9 points in all.
    if (total == 0 || total + ringCount > INT32_MAX)
        return true;
    const int32_t n = static_cast<int32_t>(total);
    FloatPoint* out = nullptr;
    if (!AddRecord(kPrimitivePolyPolygon, n + ringCount, out))
        return false;
    for (int32_t i = 0; i < n; ++i)
        out[i] = ToFloat(points[i]);
    for (int32_t r = 0; r < ringCount; ++r)
        out[n + r] = FloatPoint{static_cast<float>(ringCounts[r]), 0.0f};
    out[n + ringCount - 1].y = static_cast<float>(ringCount);
    return true;
}

bool DisplayListBuilder::AddRaster(const Point2d& position, double width, double height, double fade,
                                   const RasterImage* source)
{
    // A raster item keeps only one `RasterItem`, so a later `AddRaster` replaces the earlier one.
    if (IsRasterItem() && header_.summary)
        RemoveRaster(static_cast<RasterItem*>(header_.summary));
    RasterItem* raster = new (std::nothrow) RasterItem();
    if (!raster)
        return false;
    const int32_t before = rasters_.count;
    // `AddTail` returning the old count means the append failed; the new object is then deleted
    // because nothing else refers to it.
    if (rasters_.AddTail(raster) == before) {
        delete raster;
        return false;
    }
    header_.summary = raster;
    raster->Place(source, position.x, position.y, width, height, fade);
    return true;
}

bool DisplayListBuilder::MergeTriangle(DisplayPrimitive& last, const Point2d* triangle)
{
    const FloatPoint t0 = ToFloat(triangle[0]);
    const FloatPoint t1 = ToFloat(triangle[1]);
    const FloatPoint t2 = ToFloat(triangle[2]);
    // For an edge equal to two triangle vertices (either order), the third vertex.
    const FloatPoint* pairs[6][3] = {{&t0, &t2, &t1}, {&t0, &t1, &t2}, {&t1, &t0, &t2},
                                     {&t1, &t2, &t0}, {&t2, &t1, &t0}, {&t2, &t0, &t1}};
    const uint32_t k = last.count;
    const FloatPoint* v = LastPoints(last);
    const FloatPoint* selected = nullptr;
    uint32_t edge = 0;
    // Walks every edge of the last polygon, including the closing edge from vertex k-1 to vertex
    // 0, and the first edge matching two triangle vertices wins.
    for (uint32_t i = 0; i < k && !selected; ++i) {
        const FloatPoint& from = v[i];
        const FloatPoint& to = v[(i + 1) % k];
        for (const auto& pair : pairs) {
            if (SamePoint(from, *pair[0]) && SamePoint(to, *pair[1])) {
                selected = pair[2];
                edge = i;
                break;
            }
        }
    }
    if (!selected)
        return false;
    // In mode 3 a third vertex the polygon already has is reported as merged, so the triangle is
    // dropped rather than added as its own record.
    if (mode_ == kModeNoDuplicateVertex) {
        for (uint32_t i = 0; i < k; ++i)
            if (SamePoint(v[i], *selected))
                return true;
    }
    const FloatPoint vertex = *selected;
    if (!points_.SetCount(points_.Count() + 1))
        return false;
    // The last primitive's points sit at the tail of `points_`. After growing by one, its first
    // vertex is at count-1-k. With k=4 and edge 1, vertices 2 and 3 move to 3 and 4, and the new
    // vertex goes to 2.
    FloatPoint* grown = points_.Data() + points_.Count() - 1 - k;  // the polygon's first vertex
    std::memmove(grown + edge + 2, grown + edge + 1, (k - edge - 1) * sizeof(FloatPoint));
    grown[edge + 1] = vertex;
    ++last.count;
    return true;
}

bool DisplayListBuilder::JoinPolyline(DisplayPrimitive& last, int32_t count, const Point2d* points)
{
    const uint32_t k = last.count;
    const uint32_t n = static_cast<uint32_t>(count);
    // Run mode works only while the item has a single primitive and both lengths fit in 16 bits.
    // Each piece is then appended whole whatever its endpoints are.
    if (runMode_ && primitives_.Count() == 1 && k <= kMaxRunLength && n <= kMaxRunLength) {
        const bool firstJoin = runLengths_.Count() == 0;
        const int32_t runs = runLengths_.Count() + (firstJoin ? 2 : 1);
        const FloatPoint q0 = ToFloat(points[0]);
        const FloatPoint end = LastPoints(last)[k - 1];
        const int32_t oldPoints = points_.Count();
        if (!runLengths_.SetCount(runs))
            return false;
        if (!points_.SetCount(oldPoints + count)) {
            // Undoes the run-length growth so the two arrays stay consistent on failure.
            runLengths_.SetCount(runs - (firstJoin ? 2 : 1));
            return false;
        }
        if (firstJoin) {
            // Only the first join sets the gap: the larger axis distance between the old end and
            // the new start, e.g. (0,0) to (3,-5) gives 5.
            runGap_ = std::max(std::fabs(q0.x - end.x), std::fabs(q0.y - end.y));
            runLengths_[0] = static_cast<uint16_t>(k);
        }
        runLengths_[runs - 1] = static_cast<uint16_t>(n);
        FloatPoint* out = points_.Data() + oldPoints;
        for (uint32_t i = 0; i < n; ++i)
            out[i] = ToFloat(points[i]);
        last.count += n;
        return true;
    }
    // Reporting true stops the caller from adding the lone point as a new record.
    if (n < 2)
        return true;  // a lone point after a polyline adds nothing
    const FloatPoint first = ToFloat(points[0]);
    const FloatPoint lastNew = ToFloat(points[n - 1]);
    const FloatPoint* v = LastPoints(last);
    // The shared point is written once, so k=3 joined with n=4 gives 6 points. Prepending is tried
    // only when appending does not match.
    const bool appends = SamePoint(v[k - 1], first);
    const bool prepends = !appends && SamePoint(v[0], lastNew);
    if (!appends && !prepends)
        return false;
    const int32_t oldPoints = points_.Count();
    if (!points_.SetCount(oldPoints + static_cast<int32_t>(n) - 1))
        return false;
    FloatPoint* start = points_.Data() + oldPoints - k;
    if (appends) {
        for (uint32_t i = 1; i < n; ++i)
            start[k + i - 1] = ToFloat(points[i]);
    } else {
        // Moves the existing k points right by n-1, then writes the first n-1 new points in front
        // of them.
        std::memmove(start + n - 1, start, k * sizeof(FloatPoint));
        for (uint32_t i = 0; i + 1 < n; ++i)
            start[i] = ToFloat(points[i]);
    }
    last.count += n - 1;
    return true;
}

DisplayItem* DisplayListBuilder::Finish()
{
    // A raster item is packed even without primitives.
    if (primitives_.Count() == 0 && !IsRasterItem())
        return nullptr;
    DisplayItem* item = Pack();
    if (!item)
        return nullptr;
    item->ComputeBounds();
    // If corner c2 lies outside the computed bounds, the box becomes the bounds rectangle and
    // `size` becomes its height, not the x-plus-y sum from `BeginItem`.
    if (BoxSummary* box = item->Box()) {
        const bool inside = box->c2.x >= item->minX && box->c2.x <= item->maxX && box->c2.y >= item->minY
                         && box->c2.y <= item->maxY;
        if (!inside) {
            box->c0 = FloatPoint{item->minX, item->maxY};
            box->c1 = FloatPoint{item->maxX, item->maxY};
            box->c2 = FloatPoint{item->maxX, item->minY};
            box->c3 = FloatPoint{item->minX, item->minY};
            box->size = item->maxY - item->minY;
        }
    }
    return item;
}

DisplayItem* DisplayListBuilder::Pack()
{
    // Cleared first so that a failed pack leaves `LastItem` null.
    lastItem_ = nullptr;
    if (IsRasterItem()) {
        void* block = heap_.Allocate(sizeof(DisplayItem));
        if (!block)
            return nullptr;
        auto* item = new (block) DisplayItem(header_);
        item->primitives = nullptr;
        item->primitiveCount = 0;
        lastItem_ = item;
        return item;
    }

    uint32_t flags = header_.flags;
    const int32_t runCount = runLengths_.Count();
    // A run summary is written only in mode 1 after at least one join; otherwise the run flag is
    // dropped.
    const bool withRuns = mode_ == kModeRuns && runCount > 0;
    const bool withBox = (flags & kItemBoxSummary) != 0;
    if (!withRuns)
        flags &= ~kItemRunSummary;  // no run recorded: a plain item

    const uint32_t primitiveCount = static_cast<uint32_t>(primitives_.Count());
    const uint32_t pointCount = static_cast<uint32_t>(points_.Count());
    // Block layout is the header, the summary and run lengths, the records, then the points, with
    // the summary and the records aligned for `DisplayPrimitive`.
    const size_t summaryOffset = AlignUp(sizeof(DisplayItem), alignof(DisplayPrimitive));
    size_t summarySize = 0;
    if (withRuns)
        summarySize = sizeof(RunSummary) + static_cast<size_t>(runCount) * sizeof(uint16_t);
    else if (withBox)
        summarySize = sizeof(BoxSummary);
    const size_t recordsOffset = AlignUp(summaryOffset + summarySize, alignof(DisplayPrimitive));
    const size_t pointsOffset = recordsOffset + primitiveCount * sizeof(DisplayPrimitive);
    const size_t total = pointsOffset + pointCount * sizeof(FloatPoint);

    auto* base = static_cast<uint8_t*>(heap_.Allocate(total));
    if (!base)
        return nullptr;
    auto* item = new (base) DisplayItem(header_);
    item->flags = flags;
    item->summary = nullptr;
    if (withRuns) {
        auto* runs = new (base + summaryOffset) RunSummary();
        auto* lengths = reinterpret_cast<uint16_t*>(base + summaryOffset + sizeof(RunSummary));
        std::memcpy(lengths, runLengths_.Data(), static_cast<size_t>(runCount) * sizeof(uint16_t));
        runs->gap = runGap_;
        runs->runCount = static_cast<uint32_t>(runCount);
        runs->runLengths = lengths;
        item->summary = runs;
    } else if (withBox) {
        item->summary = new (base + summaryOffset) BoxSummary(box_);
    }
    auto* records = reinterpret_cast<DisplayPrimitive*>(base + recordsOffset);
    auto* pointBlock = reinterpret_cast<FloatPoint*>(base + pointsOffset);
    if (pointCount > 0)
        std::memcpy(static_cast<void*>(pointBlock), points_.Data(), pointCount * sizeof(FloatPoint));
    FloatPoint* next = pointBlock;
    // Each record's `points` is set to a running offset into the copied points, in the same order
    // as the scratch arrays.
    for (uint32_t i = 0; i < primitiveCount; ++i) {
        records[i] = primitives_[static_cast<int32_t>(i)];
        records[i].points = next;
        next += records[i].count;
    }
    item->primitives = records;
    item->primitiveCount = primitiveCount;
    lastItem_ = item;
    return item;
}

void DisplayListBuilder::RemoveRaster(RasterItem* raster)
{
    // Only a raster found in this builder's list is deleted and unlinked; others are left alone.
    if (rasters_.Find(raster, true)) {
        delete raster;
        rasters_.RemoveCurrent();
    }
}

void DisplayListBuilder::ReleaseScratch()
{
    // Unlike `Empty`, frees the storage itself; the next add reallocates.
    primitives_.Release();
    points_.Release();
    runLengths_.Release();
}

void DisplayListBuilder::Clear(bool keepMemory)
{
    // Either way every packed item becomes invalid, which is why `lastItem_` is cleared.
    if (keepMemory)
        heap_.Reset();
    else
        heap_.Destroy();
    lastItem_ = nullptr;
    for (void* raster : rasters_)
        delete static_cast<RasterItem*>(raster);
    rasters_.RemoveAll();
}
