// Constructions and measures of the geometry kernel: distances from points to lines, segments and
// arcs, the side of a line, the position against a box, the turning sense of a polygon, circles and
// arcs through three points or from a bulge, the corners of a wide band, arc extents and arc points.
//
// Conventions: angles in radians, counter-clockwise positive with the y axis up; an arc runs
// counter-clockwise from its start angle to its end angle. Two points are close when both
// coordinates differ by at most 1e-7. Nothing here allocates (except ArcToPoints, which appends to
// the caller's array); failures are results, and a refused construction leaves its outputs alone.
#pragma once

#include "drawing/Angle.h"
#include "drawing/Point2d.h"

#include <cmath>
#include <cstdint>

class PointArray;

// Both coordinates differ by at most 1e-7.
inline bool ArePointsClose(const Point2d& a, const Point2d& b)
{
    return std::fabs(a.x - b.x) <= kGeometryTolerance && std::fabs(a.y - b.y) <= kGeometryTolerance;
}

inline double PointDistance(const Point2d& a, const Point2d& b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

inline void Midpoint(const Point2d& a, const Point2d& b, Point2d& out)
{
    out = Point2d((a.x + b.x) / 2.0, (a.y + b.y) / 2.0);
}

// The point at the angle on the circle.
inline Point2d PointOnCircle(const Point2d& centre, double radius, double angle)
{
    return Point2d(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
}

// 1 when P lies left of the direction from A to B, -1 when right, 0 when the cross product
// (B - A) x (P - A) lies within 1e-7 of 0. The tolerance is on the product itself, not a distance.
inline int PointSideOfLine(const Point2d& p, const Point2d& a, const Point2d& b)
{
    const double v = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    if (v > kGeometryTolerance)
        return 1;
    if (v < -kGeometryTolerance)
        return -1;
    return 0;
}

// Adds whole turns while the angle is below the floor. Stored angles may be far from one turn (or
// garbage read from a file), so a long way is covered at once instead of turn by turn.
double RaiseAngleToAtLeast(double angle, double floor);
// Subtracts whole turns while the angle is above the ceiling.
double LowerAngleToAtMost(double angle, double ceiling);

// Distance from P to the infinite line through A and B; the distance to A when the squared length
// of A-B is below 1e-7.
double PointLineDistance(const Point2d& p, const Point2d& a, const Point2d& b);
// Distance from P to the segment A-B.
double PointSegmentDistance(const Point2d& p, const Point2d& a, const Point2d& b);
// The foot of the perpendicular from P on the infinite line through A and B; false, with the foot
// untouched, only when A and B are exactly equal.
bool PerpendicularFoot(const Point2d& p, const Point2d& a, const Point2d& b, Point2d& foot);
// The same foot, whether or not it lies within the segment; nothing when A equals B exactly.
void PerpendicularFootOnSegment(const Point2d& p, const Point2d& a, const Point2d& b, Point2d& foot);

// Position of P against the axis-parallel box spanned by A and B (y up).
enum BoxPosition : int {
    kBoxInside = 0,      // strictly inside
    kBoxOutside = 1,     // corner regions and the extensions of the sides
    kBoxLeft = 2,        // x below the box, y strictly within it
    kBoxRight = 3,       // x beyond the box, y strictly within it
    kBoxAbove = 4,       // y beyond the box, x strictly within it
    kBoxBelow = 5,       // y below the box, x strictly within it
    kBoxOnOutline = 6,   // in the closed box but not strictly inside
};
int ClassifyPointToBox(const Point2d& p, const Point2d& a, const Point2d& b);

// True unless the polygon turns clockwise, judged at the first vertex triple whose centroid lies
// inside it; polygons of up to two points count as counter-clockwise.
bool IsPolygonCounterClockwise(const Point2d* points, int32_t count);

// Bounding box of the arc from start to end (end expected above start): its end points and every
// quadrant point strictly inside the sweep. The box is set, not widened.
void GetArcExtents(const Point2d& centre, double radius, double start, double end, Point2d& min, Point2d& max);

// Looks at the point of the circle nearest to P and the one opposite it: the first when it lies in
// the sweep, else the opposite one (the nearer of the two when both do; the feet of the
// perpendiculars from P). False when neither lies in the sweep.
bool NearestPointOnArc(const Point2d& p, const Point2d& centre, double radius, double start, double end,
                       Point2d& out);
// Distance from P to the arc: to the circle when the nearest point of the circle lies in the sweep,
// otherwise to the nearer end point.
double PointArcDistance(const Point2d& p, const Point2d& centre, double radius, double start, double end);

// Circle through three points: false for close or collinear points. The bulge (optional) is that of
// the arc from P1 through P2 to P3: positive counter-clockwise, 1 for a half circle.
bool CircleFrom3Points(const Point2d& p1, const Point2d& p2, const Point2d& p3, Point2d& centre,
                       double* radius = nullptr, double* bulge = nullptr);
// Arc through three points, running counter-clockwise from start to end through P2. When the points
// run clockwise, start is P3's angle lifted above P1's (start > end); callers normalise the pair.
bool ArcFrom3Points(const Point2d& p1, const Point2d& p2, const Point2d& p3, Point2d& centre, double& radius,
                    double& start, double& end);
// Arc from P1 to P2 with the bulge (positive: counter-clockwise; 1: a half circle). The middle point
// (optional) is the point of the arc halfway between its ends. False for a zero bulge, for P1 equal
// to P2, and when the arc is too flat for its radius to be represented.
bool ArcFromBulge(const Point2d& p1, const Point2d& p2, double bulge, Point2d& centre, double* radius = nullptr,
                  Point2d* middle = nullptr);
// Bulge magnitude (no sign) of the arc about the centre from A to the point of A's radius in the
// direction of B, turning counter-clockwise or clockwise. False, bulge untouched, when that point
// coincides with A (B in A's direction, or A at the centre) or B lies at the centre.
bool BulgeFromCentre(const Point2d& a, const Point2d& centre, const Point2d& b, int8_t counterClockwise,
                     double& bulge);
// Left and right outline points at the corner P1 of a band whose half width is h0 at P0, h1 at P1
// and h2 at P2: where the offset edges meet, or the plain perpendicular offsets at P1 when the
// path runs straight on or turns back on itself.
void OffsetCorner(const Point2d& p0, const Point2d& p1, const Point2d& p2, double h0, double h1, double h2,
                  Point2d& left, Point2d& right);
// Appends n points evenly spaced along the arc from start to end, both ends included (the last
// point exactly at end); n = 1 appends the start point, n <= 0 nothing. False when the array
// cannot grow.
bool ArcToPoints(const Point2d& centre, double radius, double start, double end, int32_t n, PointArray& points);
