// The strokes of one glyph: points in glyph units (the font's height above the baseline is 100) and
// the number of points of each stroke, one stroke after another. The text style fills one buffer per
// character of a string (a StrokeBufferList), places its points and emits every stroke as an open
// polyline.
#pragma once

#include "drawing/DynArray.h"
#include "drawing/Point2d.h"
#include "drawing/SimpleList.h"

#include <cstdint>

class StrokeBuffer {
public:
    // AddPoint's flag: only append, or append and end the stroke with the point.
    static constexpr int32_t kAppend = 1;
    static constexpr int32_t kEndStroke = 2;

    void AddPoint(double x, double y, int32_t flag);
    // Ends the open stroke (its points since the last end).
    void EndStroke();
    // Smallest and largest x and y of all points; all four 0 when empty.
    void GetExtents(Point2d& minimum, Point2d& maximum) const;
    // Frees both arrays; every count back to 0.
    void Clear();
    // Marks the buffer as written by a glyph.
    void SetKind(int32_t kind) { kind_ = kind; }
    int32_t Kind() const { return kind_; }

    int32_t PointCount() const { return points_.Count(); }
    int32_t StrokeCount() const { return strokeLengths_.Count(); }
    int32_t OpenCount() const { return openCount_; }
    int32_t StrokeLength(int32_t stroke) const { return strokeLengths_[stroke]; }
    Point2d* Points() { return points_.Data(); }
    const Point2d* Points() const { return points_.Data(); }

private:
    int32_t kind_ = 0;
    DynArray<Point2d> points_{64};
    DynArray<int32_t> strokeLengths_{8};
    int32_t openCount_ = 0;
};

// One StrokeBuffer per glyph of a string, in string order.
class StrokeBufferList {
public:
    // Appends an empty buffer; null when no memory is left.
    StrokeBuffer* Append() { return buffers_.AddNew(); }
    void Clear() { buffers_.RemoveAll(); }
    int32_t Count() const { return buffers_.Count(); }
    auto begin() { return buffers_.begin(); }
    auto end() { return buffers_.end(); }

private:
    SimpleList<StrokeBuffer> buffers_;
};
