// The edges that trim and extend work against: a selected line gives a BoundaryLine, a circle or an
// arc a BoundaryArc (GxEntity::GetBoundaryCurves). Each edge answers four questions about the line or
// arc being trimmed or extended, and BoundaryCurveArray combines the answers of a whole set.
//
// The extend-edges flag (the commands' edge mode) lets an edge act beyond its own extent: a segment
// as far as its edge mode allows, an arc on its whole circle. The curve being trimmed or extended is
// never prolonged by it.
//
// Hits are written into the caller's buffer of two points. An edge is a copy of its entity's
// geometry: changing the entity later does not change the edge.
#pragma once

#include "drawing/ObjectHandle.h"
#include "drawing/Point2d.h"

#include <cstdint>

class BoundaryCurve {
public:
    enum Kind : int32_t {
        kSegment = 0,
        kRay = 1,
        kInfiniteLine = 2,
        kArc = 3,
        kFullCircle = 4,
    };
    // How far a segment edge reaches with the extend-edges flag on: 0 only its own extent, 1 the ray
    // from its start through its end, any other value (every entity's 2) the whole line; an arc edge
    // with 0 stays within its sweep, otherwise it takes its whole circle.
    static constexpr int32_t kDefaultEdgeMode = 2;

    BoundaryCurve() = default;
    virtual ~BoundaryCurve() = default;
    BoundaryCurve(const BoundaryCurve&) = delete;
    BoundaryCurve& operator=(const BoundaryCurve&) = delete;

    // Whether the edge, as far as it reaches, holds the point (assumed on its line or circle).
    virtual bool Contains(const Point2d& point, bool extendEdges) const = 0;
    // The arc of the circle (centre, radius) running from fixedAngle to movingAngle (counter-clockwise
    // when ccw, clockwise otherwise), continued beyond movingAngle: the first point where it meets
    // this edge, in hits[0].
    virtual bool ExtendArcHit(const Point2d& centre, double radius, double fixedAngle, double movingAngle, bool ccw,
                              bool extendEdges, Point2d (&hits)[2]) const = 0;
    // The segment from `from` (fixed) to `to` (moving), continued beyond `to`: the nearest point where
    // it meets this edge strictly beyond `to`, in hits[0].
    virtual bool ExtendLineHit(const Point2d& from, const Point2d& to, bool extendEdges,
                               Point2d (&hits)[2]) const = 0;
    // The points (0 to 2) where this edge cuts the counter-clockwise arc from start to end.
    virtual int32_t CutArc(const Point2d& centre, double radius, double start, double end, bool extendEdges,
                           Point2d (&hits)[2]) const = 0;
    // The points (0 to 2) where this edge cuts the line through p1 and p2, taken as the segment
    // (lineKind kSegment), the ray from p1 through p2 (kRay) or the infinite line (any other kind).
    virtual int32_t CutLine(const Point2d& p1, const Point2d& p2, int32_t lineKind, bool extendEdges,
                            Point2d (&hits)[2]) const = 0;

    // Both angles into one turn, then the moving angle by whole turns to the far side of the fixed
    // angle in the arc's direction (counter-clockwise when ccw).
    static void ArrangeArcAngles(double& fixedAngle, double& movingAngle, bool ccw);

    int32_t kind = kSegment;
    int32_t edgeMode = kDefaultEdgeMode;
    ObjectHandle source;

protected:
    // The found points this edge holds, in order, into hits; their count.
    int32_t KeepContained(const Point2d (&found)[2], int32_t count, bool extendEdges, Point2d (&hits)[2]) const;
    // Of the crossings of the extended arc's circle with this edge, the one met first beyond
    // movingAngle that this edge holds (in hits[0]); the angles are brought into the arc's turn first.
    bool FirstArcHitBeyond(const Point2d& centre, double fixedAngle, double movingAngle, bool ccw, bool extendEdges,
                           int32_t count, Point2d (&hits)[2]) const;
};

// A straight edge; a line's edge is a segment.
class BoundaryLine : public BoundaryCurve {
public:
    BoundaryLine() = default;

    void Set(const Point2d& start_, const Point2d& end_, int32_t kind_, int32_t edgeMode_);

    bool Contains(const Point2d& point, bool extendEdges) const override;
    bool ExtendArcHit(const Point2d& centre, double radius, double fixedAngle, double movingAngle, bool ccw,
                      bool extendEdges, Point2d (&hits)[2]) const override;
    bool ExtendLineHit(const Point2d& from, const Point2d& to, bool extendEdges, Point2d (&hits)[2]) const override;
    int32_t CutArc(const Point2d& centre, double radius, double start, double end, bool extendEdges,
                   Point2d (&hits)[2]) const override;
    int32_t CutLine(const Point2d& p1, const Point2d& p2, int32_t lineKind, bool extendEdges,
                    Point2d (&hits)[2]) const override;

    Point2d start;
    Point2d end;
};

// A circular edge: an arc counter-clockwise from its start to its end angle, or a full circle.
class BoundaryArc : public BoundaryCurve {
public:
    BoundaryArc() { kind = kArc; }

    // Stores the values; both angles go into one turn and the end is raised above the start.
    void Set(const Point2d& centre_, double radius_, double start, double end, int32_t kind_, int32_t edgeMode_);

    bool Contains(const Point2d& point, bool extendEdges) const override;
    bool ExtendArcHit(const Point2d& centre, double radius, double fixedAngle, double movingAngle, bool ccw,
                      bool extendEdges, Point2d (&hits)[2]) const override;
    bool ExtendLineHit(const Point2d& from, const Point2d& to, bool extendEdges, Point2d (&hits)[2]) const override;
    int32_t CutArc(const Point2d& centre, double radius, double start, double end, bool extendEdges,
                   Point2d (&hits)[2]) const override;
    int32_t CutLine(const Point2d& p1, const Point2d& p2, int32_t lineKind, bool extendEdges,
                    Point2d (&hits)[2]) const override;

    Point2d centre;
    double radius = 0.0;
    double startAngle = 0.0;
    double endAngle = 0.0;

private:
    bool IsConcentricWith(const Point2d& other) const;
};
