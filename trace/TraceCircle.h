// Circles found by arc fitting and arc merging, held until the output step makes circle entities,
// and the circle constructions the primitives share.
#pragma once

#include "trace/Point3d.h"
#include "trace/TracePrimitive.h"

struct TraceVertex;

class TraceCircle : public TracePrimitive {
public:
    // Centre (0, 0, 0), radius 1, closed.
    TraceCircle();
    ~TraceCircle() override;

    // centre +- radius in x and y; widens `accumulate` when given; true.
    bool GetBoundingBox(TraceBox* accumulate, TraceBox& out) override;
    // Common fields, centre and radius; the point list is cleared, not copied.
    bool CopyFrom(const TracePrimitive& source) override;
    TracePrimitive* Clone() const override;

    // Appends a point (x, y) with the circle's width to the point list; false without memory.
    bool AddPoint(double x, double y);
    void ClearPoints();
    const TraceVertex* FirstPoint() const { return firstPoint_; }

    Point3d centre;
    double radius = 1.0;

private:
    // A linear list (not a ring) through next and prev.
    TraceVertex* firstPoint_ = nullptr;
    TraceVertex* lastPoint_ = nullptr;
};

// A new circle with the absolute value of the radius; null when out of memory.
TraceCircle* MakeCircle(const Point3d& centre, double radius);

// The circle through three points; false when two of them coincide (1e-5 in both coordinates) or
// the three are collinear. The bulge, when asked, is that of the arc from p1 through p2 to p3:
// positive counter-clockwise, 0 when p1 and p3 coincide.
bool CircleThroughPoints(const Point3d& p1, const Point3d& p2, const Point3d& p3, Point3d& centre,
                         double* radius = nullptr, double* bulge = nullptr);
// The circle of the bulged segment p1-p2; false when the bulge is below 1e-5 in magnitude or half
// the chord is 1e-5 or less. The arc midpoint, when asked, is the point halfway along the arc.
bool ArcFromBulge(const Point3d& p1, const Point3d& p2, double bulge, Point3d& centre, double* radius = nullptr,
                  Point3d* arcMidpoint = nullptr);
// The circle through A, M and B with the raw angles of A and B around its centre, in (-pi, pi].
bool ArcThroughThreePoints(const Point3d& a, const Point3d& m, const Point3d& b, Point3d& centre, double& radius,
                           double& startAngle, double& endAngle);
