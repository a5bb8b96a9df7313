// Collects the primitives of one display item while an entity draws itself, then packs them into one
// block of its private heap.
//
// A drawing device has two builders: the main builder, whose heap holds every item of the display
// list, and the temporary builder of the single item that previews draw. Building runs on one thread
// at a time (the heap is not serialised).
//
// Item modes (the first argument of BeginItem):
//   0 plain; 1 run mode (later polylines are appended to primitive 0 as runs); 2 box-summarised (the
//   four corners given stand in for a tiny item); 3 plain, and triangle merging refuses a vertex the
//   polygon already has; 4 raster (a RasterItem instead of primitives).
#pragma once

#include "display/DisplayItem.h"
#include "display/ItemHeap.h"
#include "display/PtrList.h"
#include "drawing/ColorRef.h"
#include "drawing/ObjectHandle.h"
#include "drawing/Point2d.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

class RasterImage;

// A growable scratch array of the builder: when a new count reaches the capacity (or there is no
// storage) it is reallocated to count + growth entries, or half as many again as it held when that
// is more (so that an item joined from many pieces fills in linear time), and the content copied.
template <class T>
class BuilderArray {
public:
    static constexpr int32_t kGrowth = 512;

    BuilderArray() = default;
    ~BuilderArray() { Release(); }
    BuilderArray(const BuilderArray&) = delete;
    BuilderArray& operator=(const BuilderArray&) = delete;

    // Sets the count and returns the storage, or null (count unchanged) when it cannot grow.
    T* SetCount(int32_t count)
    {
        if (count < 0)
            return nullptr;
        if (!items_ || count >= capacity_) {
            const int64_t capacity =
                std::max(static_cast<int64_t>(count) + kGrowth, static_cast<int64_t>(capacity_) * 3 / 2);
            if (capacity > INT32_MAX)
                return nullptr;
            T* grown = static_cast<T*>(std::malloc(static_cast<size_t>(capacity) * sizeof(T)));
            if (!grown)
                return nullptr;
            if (items_ && count_ > 0)
                std::memcpy(static_cast<void*>(grown), items_, static_cast<size_t>(count_) * sizeof(T));
            std::free(items_);
            items_ = grown;
            capacity_ = static_cast<int32_t>(capacity);
        }
        count_ = count;
        return items_;
    }
    // Count 0, storage kept.
    void Empty() { count_ = 0; }
    void Release()
    {
        std::free(items_);
        items_ = nullptr;
        count_ = 0;
        capacity_ = 0;
    }
    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    T* Data() const { return items_; }
    T& operator[](int32_t index) const { return items_[index]; }

private:
    T* items_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
};

class DisplayListBuilder {
public:
    DisplayListBuilder() = default;
    ~DisplayListBuilder();
    DisplayListBuilder(const DisplayListBuilder&) = delete;
    DisplayListBuilder& operator=(const DisplayListBuilder&) = delete;

    // Starts an item. `box` holds four corners for mode 2 and may be null.
    void BeginItem(uint16_t mode, ObjectHandle handle, int32_t layerIndex, const Point2d* box);
    // The colour of the following primitives.
    void SetColor(COLORREF color) { color_ = color; }
    COLORREF Color() const { return color_; }

    // Each returns false when memory runs out; the item in progress then lacks the primitive.
    bool AddPolyline(int32_t count, const Point2d* points);
    bool AddPolygon(int32_t count, const Point2d* points);
    bool AddPolyPolygon(int32_t ringCount, const Point2d* points, const int32_t* ringCounts);
    bool AddRaster(const Point2d& position, double width, double height, double fade, const RasterImage* source);

    // Packs the item into the heap; null when it has no primitives (and is no raster item) or memory
    // runs out.
    DisplayItem* Finish();
    DisplayItem* LastItem() const { return lastItem_; }

    void* Allocate(size_t size) { return heap_.Allocate(size); }
    // Gives an item's block back to the heap (its RasterItem is the caller's business).
    void FreeItem(DisplayItem* item) { heap_.Free(item); }
    // Deletes a raster item created by this builder.
    void RemoveRaster(RasterItem* raster);
    // Frees the scratch arrays; packed items stay.
    void ReleaseScratch();
    // Destroys the heap, and with it every item at once, and deletes every raster item. With
    // `keepMemory` the heap keeps its chunks for a list that is built again at once.
    void Clear(bool keepMemory = false);

    // Merging while building.
    bool MergeTriangle(DisplayPrimitive& last, const Point2d* triangle);
    bool JoinPolyline(DisplayPrimitive& last, int32_t count, const Point2d* points);

    // For tests and the device: the primitives collected so far.
    int32_t PrimitiveCount() const { return primitives_.Count(); }
    int32_t PointCount() const { return points_.Count(); }
    const DisplayPrimitive& Primitive(int32_t index) const { return primitives_[index]; }
    // The points of a collected primitive (valid until the next add).
    const FloatPoint* PointsOf(int32_t index) const;
    int32_t RasterCount() const { return rasters_.count; }
    const ItemHeap& Heap() const { return heap_; }

private:
    DisplayPrimitive* AddRecord(uint32_t kind, int32_t pointCount, FloatPoint*& pointsOut);
    FloatPoint* LastPoints(const DisplayPrimitive& last) { return points_.Data() + points_.Count() - last.count; }
    bool IsRasterItem() const { return (header_.flags & kItemRaster) != 0; }
    DisplayItem* Pack();

    ItemHeap heap_;
    DisplayItem header_;
    DisplayItem* lastItem_ = nullptr;
    BuilderArray<DisplayPrimitive> primitives_;
    BuilderArray<FloatPoint> points_;
    BuilderArray<uint16_t> runLengths_;
    bool runMode_ = false;
    PtrList rasters_;
    COLORREF color_ = 0;
    float runGap_ = 0.0f;
    BoxSummary box_;
    uint16_t mode_ = 0;
};
