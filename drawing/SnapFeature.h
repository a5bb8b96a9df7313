// The record through which every entity describes its geometry for object snap and for curve
// intersection: a point, a straight line (segment, infinite line or ray) or a circular arc, tagged
// with the snap modes the geometry offers and the handle of the entity that produced it.
//
// Entities append records to a SnapFeatureArray; the object-snap search evaluates each against the
// cursor (Evaluate) and, for the intersection mode, crosses pairs of line and arc records
// (IntersectSnapFeatures).
#pragma once

#include "drawing/DynArray.h"
#include "drawing/ObjectHandle.h"
#include "drawing/Point2d.h"

#include <cstdint>
#include <memory>

// Snap-mode bits: the modes a record offers, the modes the user asks for (the object-snap setting)
// and the mode a snap found.
constexpr uint32_t kSnapEndPoint = 0x001;
constexpr uint32_t kSnapMidPoint = 0x002;
constexpr uint32_t kSnapCenter = 0x004;
constexpr uint32_t kSnapNode = 0x008;           // point records only
constexpr uint32_t kSnapQuadrant = 0x010;
constexpr uint32_t kSnapIntersection = 0x020;   // found by crossing records, not by Evaluate
constexpr uint32_t kSnapInsertion = 0x040;      // point records only
constexpr uint32_t kSnapPerpendicular = 0x080;  // from the last input point
constexpr uint32_t kSnapTangent = 0x100;        // from the last input point
constexpr uint32_t kSnapNearest = 0x200;

// What entities offer: a line segment; an arc; a full circle.
constexpr uint32_t kSnapModesOfLine = 0x2A3;
constexpr uint32_t kSnapModesOfArc = 0x3B7;
constexpr uint32_t kSnapModesOfCircle = 0x3B4;

class SnapFeature {
public:
    // Values of type.
    static constexpr int32_t kEmpty = 0;
    static constexpr int32_t kPoint = 1;
    static constexpr int32_t kLine = 2;
    static constexpr int32_t kArc = 3;  // arc or circle
    // Values of lineKind. A negative kind counts as an infinite line, a kind above 2 as a ray.
    static constexpr int16_t kSegment = 0;       // from start to end
    static constexpr int16_t kInfiniteLine = 1;  // through start and end
    static constexpr int16_t kRay = 2;           // from start through end and beyond

    int32_t type = kEmpty;
    uint32_t modes = 0;    // snap-mode bits the geometry offers
    ObjectHandle handle;   // entity that produced the record, none for 0
    Point2d point;         // point record
    Point2d start;         // line record
    Point2d end;
    int16_t lineKind = kSegment;
    Point2d centre;        // arc record: counter-clockwise from startAngle to endAngle (radians);
    double radius = 0.0;   // a full circle is 0 to 2*pi. Angles are used as stored.
    double startAngle = 0.0;
    double endAngle = 0.0;

    void CopyFrom(const SnapFeature& other) { *this = other; }

    // The best snap candidate of this record for the requested modes (each tried only when the
    // record offers it), with its distance from the cursor; returns its mode bit. Tangent and
    // perpendicular need the last input point (null when there is none). Of equal distances the
    // earlier mode in the order end point, midpoint, centre, tangent, perpendicular, quadrant,
    // nearest, node, insertion wins. Returns 0, outputs untouched, when there is no candidate.
    uint32_t Evaluate(const Point2d* lastPoint, const Point2d& cursor, uint32_t requestedModes, Point2d& snapPoint,
                      double& distance) const;

    // Splits a line or arc record at P into two new records that carry only the geometry (no
    // handle, no modes). False, both outputs empty, for other types and when P is an end of the
    // record (an infinite line always splits). P is not tested to lie on the record.
    bool SplitAt(const Point2d& p, std::unique_ptr<SnapFeature>& first, std::unique_ptr<SnapFeature>& second) const;

    // Line: start and end; arc: the points at the start and end angle. Other types leave the output.
    void GetStartPoint(Point2d& out) const;
    void GetEndPoint(Point2d& out) const;
    // Line: its length; arc: abs(endAngle - startAngle) * radius; other types 0.
    double GetLength() const;
    // Bounding box of a line or arc; other types leave the outputs.
    void GetExtents(double& minX, double& minY, double& maxX, double& maxY) const;
    // P close to an end of a line or arc.
    bool IsEndPoint(const Point2d& p) const;
    // P on the line segment between start and end (whatever the line kind), or on the arc.
    bool ContainsPoint(const Point2d& p) const;
    // Arc only: P within the circle (1e-7 tolerance) and not left of the chord from the start point
    // to the end point: inside the arc's circular segment.
    bool IsInArcSegment(const Point2d& p) const;
    // Line: the vector from the end at P into the line (end - start when P is close to start,
    // otherwise start - end). Arc: the point 10 units from P along the tangent into the arc. Other
    // types leave the output.
    void GetDirectionAt(const Point2d& p, Point2d& out) const;
    // The direction of GetDirectionAt as an angle in [0, 2*pi); records other than lines follow the
    // arc rule.
    double GetTangentAngleAt(const Point2d& p) const;
    // The direction from P to the point of the record's full circle at that distance from P, the
    // one ahead in the direction of the hint angle. Lines, and circles that the distance cannot
    // reach, give the hint unchanged.
    double ChordAngleFrom(const Point2d& p, double hintAngle, double distance) const;

private:
    bool SplitLineAt(const Point2d& p, std::unique_ptr<SnapFeature>& first, std::unique_ptr<SnapFeature>& second) const;
    bool SplitArcAt(const Point2d& p, std::unique_ptr<SnapFeature>& first, std::unique_ptr<SnapFeature>& second) const;
};

// Growable array of records; new storage holds cleared (empty) records.
using SnapFeatureArray = DynArray<SnapFeature>;

// Crossings of two line or arc records (up to two points); 0 when either is empty or a point.
// Lines cross by their kinds (segment, infinite line, ray), arcs within their sweeps; parallel and
// collinear lines never cross.
int16_t IntersectSnapFeatures(const SnapFeature& a, const SnapFeature& b, Point2d (&out)[2]);
