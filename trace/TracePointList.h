// A primitive of up to four points. No trace step makes one and the output step writes nothing for
// it; it completes the primitive family.
#pragma once

#include "trace/TracePrimitive.h"

struct TraceVertex;

class TracePointList : public TracePrimitive {
public:
    static constexpr int kMaxPoints = 4;

    TracePointList();
    ~TracePointList() override;

    // Appends (x, y) while the list holds fewer than four points; false when full or out of memory.
    bool AddPoint(double x, double y);
    void RemoveAllPoints();
    // With three or more points, the last point moves before the one before it.
    void SwapLastTwo();
    const TraceVertex* FirstPoint() const { return first_; }

    int GetVertexCount() const override { return count_; }
    bool GetBoundingBox(TraceBox* accumulate, TraceBox& out) override;
    bool CopyFrom(const TracePrimitive& source) override;
    TracePrimitive* Clone() const override;

private:
    TraceVertex* first_ = nullptr; // a ring through next and prev
    int count_ = 0;
};

// A new list of the four points in order; null when out of memory.
TracePointList* MakeQuadPointList(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                  double y4);
// A new list of the three points ordered counter-clockwise; null for collinear points (the
// cross product within 1e-5 of 0) or when out of memory.
TracePointList* MakeTrianglePointList(double x1, double y1, double x2, double y2, double x3, double y3);
