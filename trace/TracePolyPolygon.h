// A filled area with holes: a ring of closed polylines, the first the outer boundary and the
// others holes. The region conversion of the outline method builds one per traced region; the
// output step writes it as one poly-polygon entity.
#pragma once

#include "trace/Point3d.h"
#include "trace/TracePrimitive.h"

#include <vector>

class TracePolyline;

class TracePolyPolygon : public TracePrimitive {
public:
    TracePolyPolygon();
    ~TracePolyPolygon() override;

    // Takes ownership. A ring of two or more vertices becomes the last ring (the first one added is
    // the outer ring); a smaller one is deleted at once.
    void AddRing(TracePolyline* ring);
    // Unlinks and deletes a hole; the outer ring is never removed.
    void RemoveRing(TracePolyline* ring);
    // Deletes every ring.
    void RemoveAll();
    // Deletes the holes that have a vertex outside the outer ring. Flat three-vertex rings are
    // first widened into thin rectangles so that they enclose something.
    void DropOutsideHoles();
    // Arc fitting of every ring: the outer ring in ring mode +1, holes in -1. -2 when memory ran
    // out, else 0.
    int RecognizeRingArcs(double radiusLimit);

    TracePolyline* FirstRing() const { return firstRing_; }
    int RingCount() const;

    void Mark() override;
    int GetVertexCount() const override;
    bool GetBoundingBox(TraceBox* accumulate, TraceBox& out) override;
    bool CopyFrom(const TracePrimitive& source) override;
    TracePrimitive* Clone() const override;

private:
    // Working copy of the outer ring's vertices for the hole test; empty otherwise.
    std::vector<Point3d> vertices_;
    // The rings, linked in a circle through their next and prev links.
    TracePolyline* firstRing_ = nullptr;
};
