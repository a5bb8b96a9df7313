// The set of edges of one trim or extend run, and the questions the commands ask the whole set: where
// a line or arc, continued from its moving end, first meets an edge, and where the edges cut it.
//
// The array owns its curves and frees them (Clear, destructor). Entities append through Append.
#pragma once

#include "drawing/BoundaryCurve.h"

#include <cstdint>
#include <memory>
#include <vector>

class PointArray;

class BoundaryCurveArray {
public:
    BoundaryCurveArray() = default;
    ~BoundaryCurveArray() { Clear(); }
    BoundaryCurveArray(const BoundaryCurveArray&) = delete;
    BoundaryCurveArray& operator=(const BoundaryCurveArray&) = delete;

    // Room for n more curves: once count + n reaches the capacity it grows by 8, or by n + 8 for
    // n above 8.
    void Reserve(int32_t n);
    // Takes the curve over as the last one; a null curve is ignored.
    void Append(std::unique_ptr<BoundaryCurve> curve);
    // Frees every curve and the storage.
    void Clear();

    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    int32_t Capacity() const { return capacity_; }
    bool IsEmpty() const { return items_.empty(); }
    const BoundaryCurve& At(int32_t index) const { return *items_[index]; }

    // The arc of the circle from fixedAngle to movingAngle (counter-clockwise when ccw), continued
    // beyond movingAngle: the edge point it meets first. False when it meets none.
    bool ExtendArc(const Point2d& centre, double radius, double fixedAngle, double movingAngle, bool ccw,
                   bool extendEdges, Point2d& out) const;
    // The segment from fixedEnd to movingEnd, continued beyond movingEnd: the edge point nearest to
    // movingEnd. False when it meets none.
    bool ExtendLine(const Point2d& fixedEnd, const Point2d& movingEnd, bool extendEdges, Point2d& out) const;
    // Every point where an edge cuts the arc (or the line as BoundaryCurve::CutLine takes it), edge by
    // edge in order, two hits of one edge the second first; the list is emptied first. The count.
    int32_t CutArc(const Point2d& centre, double radius, double start, double end, bool extendEdges,
                   PointArray& points) const;
    int32_t CutLine(const Point2d& p1, const Point2d& p2, int32_t lineKind, bool extendEdges,
                    PointArray& points) const;

private:
    std::vector<std::unique_ptr<BoundaryCurve>> items_;
    int32_t capacity_ = 0;
};
