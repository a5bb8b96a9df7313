/*
 * Boundary lines and arcs that other geometry is extended to or cut at. Each kind answers the same
 * queries: ExtendLineHit and ExtendArcHit find where a line or an arc, grown past its moving end,
 * first meets the boundary, and CutLine and CutArc return up to two crossings with given geometry.
 * Hits come from the intersection helpers and are filtered by Contains, which accepts points on
 * the boundary's own extent or, with extendEdges, on the extension its edgeMode allows. Angles are
 * first brought into one turn, and arcs are arranged counter-clockwise.
 */
#include "drawing/BoundaryCurve.h"

#include "drawing/Angle.h"
#include "drawing/Geometry.h"
#include "drawing/Intersections.h"

#include <cmath>

namespace {

double Dot(const Point2d& u, const Point2d& v)
{
    return u.x * v.x + u.y * v.y;
}

Point2d Minus(const Point2d& a, const Point2d& b)
{
    return Point2d(a.x - b.x, a.y - b.y);
}

// The hit lies on the far side of `to`, seen from `from`.
bool IsBeyond(const Point2d& from, const Point2d& to, const Point2d& hit)
{
    // From (0,0) to (10,0): a hit at (12,0) gives -20 and is beyond; one at (8,0) gives 20 and is
    // not.
    return Dot(Minus(from, to), Minus(hit, to)) < 0.0;
}

// The point lies on the ray from `start` through `end` (or level with `start`).
bool IsAheadOf(const Point2d& start, const Point2d& end, const Point2d& point)
{
    // The test is >=, so start itself counts as ahead.
    return Dot(Minus(end, start), Minus(point, start)) >= 0.0;
}

// Both angles into one turn and the end above the start: the form of a counter-clockwise arc.
void ArrangeSweep(double& start, double& end)
{
    NormalizeAngle(start);
    NormalizeAngle(end);
    // 350 and 10 degrees give 350 to 370; equal angles give a full turn.
    while (end <= start)
        end += kTwoPi;
}

}  // namespace

void BoundaryCurve::ArrangeArcAngles(double& fixedAngle, double& movingAngle, bool ccw)
{
    NormalizeAngle(fixedAngle);
    NormalizeAngle(movingAngle);
    if (ccw) {
        // The moving end is placed within one turn after the fixed end (ccw) or before it (cw);
        // fixed 1 and moving 0.5, ccw, gives 0.5 + 2*pi.
        while (movingAngle <= fixedAngle)
            movingAngle += kTwoPi;
    } else {
        while (movingAngle >= fixedAngle)
            movingAngle -= kTwoPi;
    }
}

int32_t BoundaryCurve::KeepContained(const Point2d (&found)[2], int32_t count, bool extendEdges,
                                     Point2d (&hits)[2]) const
{
    int32_t kept = 0;
    // Kept points are packed to the front in their found order; entries of hits past the returned
    // count are left as they were.
    for (int32_t i = 0; i < count; ++i) {
        if (Contains(found[i], extendEdges))
            hits[kept++] = found[i];
    }
    return kept;
}

bool BoundaryCurve::FirstArcHitBeyond(const Point2d& centre, double fixedAngle, double movingAngle, bool ccw,
                                      bool extendEdges, int32_t count, Point2d (&hits)[2]) const
{
    if (count == 2) {
        double angles[2];
        bool qualifies[2];
        for (int32_t i = 0; i < 2; ++i) {
            double angle = VectorAngle(centre, hits[i]);
            if (ccw) {
                // A hit within tolerance of the fixed end is measured a full turn on, so it is the
                // farthest candidate rather than one at zero growth.
                while (angle <= fixedAngle + kGeometryTolerance)
                    angle += kTwoPi;
            } else {
                while (angle >= fixedAngle - kGeometryTolerance)
                    angle -= kTwoPi;
            }
            angles[i] = angle;
            // Only hits past the moving end in the sweep direction count, since the arc reaches
            // them by growing.
            const bool beyond = ccw ? angle > movingAngle : angle < movingAngle;
            qualifies[i] = beyond && Contains(hits[i], extendEdges);
        }
        if (qualifies[0] && qualifies[1]) {
            // Of two candidates, the one whose angle lies nearer the moving end, the first the
            // growing arc reaches, is kept.
            if (std::fabs(angles[1] - movingAngle) < std::fabs(angles[0] - movingAngle))
                hits[0] = hits[1];
            return true;
        }
        // The answer is always left in hits[0].
        if (qualifies[1])
            hits[0] = hits[1];
        return qualifies[0] || qualifies[1];
    }
    if (count == 1) {
        double angle = VectorAngle(centre, hits[0]);
        if (ccw) {
            // With one hit the angle moves only while strictly below (or above) the fixed angle,
            // without tolerance, so a hit exactly at the fixed angle keeps that angle.
            while (angle < fixedAngle)
                angle += kTwoPi;
        } else {
            while (angle > fixedAngle)
                angle -= kTwoPi;
        }
        const bool beyond = ccw ? angle > movingAngle : angle < movingAngle;
        return beyond && Contains(hits[0], extendEdges);
    }
    // Zero hits, or any other count, give false.
    return false;
}

// ---- BoundaryLine ----

void BoundaryLine::Set(const Point2d& start_, const Point2d& end_, int32_t kind_, int32_t edgeMode_)
{
    start = start_;
    end = end_;
    kind = kind_;
    edgeMode = edgeMode_;
}

bool BoundaryLine::Contains(const Point2d& point, bool extendEdges) const
{
    switch (kind) {
    case kSegment:
        // A point outside the segment test depends on edgeMode: 0 never extends, 1 accepts points
        // ahead of start, on the side of end, and other values accept the whole line.
        if (PointInSegmentBox(start, end, point))
            return true;
        if (!extendEdges || edgeMode == 0)
            return false;
        return edgeMode == 1 ? IsAheadOf(start, end, point) : true;
    case kRay:
        // A ray holds points ahead of its start; with extendEdges and edgeMode 2 the part behind
        // start is accepted too.
        return IsAheadOf(start, end, point) || (extendEdges && edgeMode == 2);
    default:
        // Any other kind holds every point.
        return true;
    }
}

bool BoundaryLine::ExtendArcHit(const Point2d& centre, double radius, double fixedAngle, double movingAngle,
                                bool ccw, bool extendEdges, Point2d (&hits)[2]) const
{
    ArrangeArcAngles(fixedAngle, movingAngle, ccw);
    // The full circle is intersected so hits past the arc's current end are found;
    // FirstArcHitBeyond picks the one reached first.
    const int32_t count = IntersectLineArc(centre, 0.0, kTwoPi, radius, start, end, kLineWithCircle, hits);
    return FirstArcHitBeyond(centre, fixedAngle, movingAngle, ccw, extendEdges, count, hits);
}

bool BoundaryLine::ExtendLineHit(const Point2d& from, const Point2d& to, bool extendEdges, Point2d (&hits)[2]) const
{
    // The moving line is taken without limits; only a hit beyond `to` that the boundary contains
    // is kept.
    if (!IntersectLines(from, to, start, end, kLinesUnlimited, hits[0]))
        return false;
    return IsBeyond(from, to, hits[0]) && Contains(hits[0], extendEdges);
}

int32_t BoundaryLine::CutArc(const Point2d& centre, double radius, double startAngle, double endAngle,
                             bool extendEdges, Point2d (&hits)[2]) const
{
    // The sweep is given to the helper in counter-clockwise form, start below end.
    ArrangeSweep(startAngle, endAngle);
    Point2d found[2];
    const int32_t count = IntersectLineArc(centre, startAngle, endAngle, radius, start, end, kLineWithArc, found);
    return KeepContained(found, count, extendEdges, hits);
}

int32_t BoundaryLine::CutLine(const Point2d& p1, const Point2d& p2, int32_t lineKind, bool extendEdges,
                              Point2d (&hits)[2]) const
{
    // A segment is intersected in kLinesFirstSegment mode; rays and infinite lines use the
    // unlimited intersection, and a ray then keeps the hit only when it lies ahead of p1.
    if (lineKind == kSegment) {
        if (!IntersectLines(p1, p2, start, end, kLinesFirstSegment, hits[0]))
            return 0;
    } else {
        if (!IntersectLines(p1, p2, start, end, kLinesUnlimited, hits[0]))
            return 0;
        if (lineKind == kRay && !IsAheadOf(p1, p2, hits[0]))
            return 0;
    }
    return Contains(hits[0], extendEdges) ? 1 : 0;
}

// ---- BoundaryArc ----

void BoundaryArc::Set(const Point2d& centre_, double radius_, double start, double end, int32_t kind_,
                      int32_t edgeMode_)
{
    centre = centre_;
    radius = radius_;
    // The stored sweep always runs counter-clockwise with end above start by up to one turn, which
    // Contains relies on.
    ArrangeSweep(start, end);
    startAngle = start;
    endAngle = end;
    kind = kind_;
    edgeMode = edgeMode_;
}

bool BoundaryArc::IsConcentricWith(const Point2d& other) const
{
    // Two circles about one centre give no single crossing, so the extend and cut queries return
    // no hit for them.
    return ArePointsClose(centre, other);
}

bool BoundaryArc::Contains(const Point2d& point, bool extendEdges) const
{
    if (kind != kArc)
        return true;
    double angle = VectorAngle(centre, point);
    // The angle is lifted until it is no more than the tolerance below start: with start 5.0 and
    // end 7.0, a point at 0.5 becomes 6.78 and lies on the arc.
    while (angle < startAngle - kGeometryTolerance)
        angle += kTwoPi;
    if (angle <= endAngle + kGeometryTolerance)
        return true;
    // Any nonzero edgeMode extends the arc to its full circle.
    return extendEdges && edgeMode != 0;
}

bool BoundaryArc::ExtendArcHit(const Point2d& arcCentre, double arcRadius, double fixedAngle, double movingAngle,
                               bool ccw, bool extendEdges, Point2d (&hits)[2]) const
{
    if (IsConcentricWith(arcCentre))
        return false;
    ArrangeArcAngles(fixedAngle, movingAngle, ccw);
    const int32_t count =
        IntersectArcs(arcCentre, 0.0, kTwoPi, arcRadius, centre, 0.0, kTwoPi, radius, kCircles, hits);
    return FirstArcHitBeyond(arcCentre, fixedAngle, movingAngle, ccw, extendEdges, count, hits);
}

bool BoundaryArc::ExtendLineHit(const Point2d& from, const Point2d& to, bool extendEdges, Point2d (&hits)[2]) const
{
    Point2d found[2];
    const int32_t count = IntersectLineArc(centre, startAngle, endAngle, radius, from, to, kLineWithCircle, found);
    bool any = false;
    for (int32_t i = 0; i < count; ++i) {
        if (!IsBeyond(from, to, found[i]) || !Contains(found[i], extendEdges))
            continue;
        // Of the hits beyond `to`, the one nearest `to` is kept, the first the growing line meets.
        if (!any || PointDistance(found[i], to) < PointDistance(hits[0], to))
            hits[0] = found[i];
        any = true;
    }
    return any;
}

int32_t BoundaryArc::CutArc(const Point2d& arcCentre, double arcRadius, double start, double end, bool extendEdges,
                            Point2d (&hits)[2]) const
{
    // Concentric circles have no crossing here.
    if (IsConcentricWith(arcCentre))
        return 0;
    ArrangeSweep(start, end);
    Point2d found[2];
    const int32_t count =
        IntersectArcs(arcCentre, start, end, arcRadius, centre, startAngle, endAngle, radius, kArcWithCircle, found);
    return KeepContained(found, count, extendEdges, hits);
}

int32_t BoundaryArc::CutLine(const Point2d& p1, const Point2d& p2, int32_t lineKind, bool extendEdges,
                             Point2d (&hits)[2]) const
{
    // Rays and infinite lines have their own modes; any other kind is intersected as a segment.
    const int16_t mode = lineKind == kRay ? kRayWithCircle : lineKind == kInfiniteLine ? kLineWithCircle
                                                                                        : kSegmentWithCircle;
    Point2d found[2];
    const int32_t count = IntersectLineArc(centre, startAngle, endAngle, radius, p1, p2, mode, found);
    return KeepContained(found, count, extendEdges, hits);
}
