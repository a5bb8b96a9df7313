/*
 * Solves fillet geometry for line-line, line-circle and circle-circle pairs, treating arcs as
 * their full circles. Each solver first finds the fillet centre where two loci meet: lines or
 * circles at the fillet radius from each entity, on the side the picks select. It then drops the
 * tangent points from that centre and derives the fillet arc's start and end angles. A false
 * return means no centre or tangent point was found, and the outputs may be partly written. On
 * success, the line solvers also rewrite the picks to the tangent points.
 */
#include "commands/FilletGeometry.h"

#include "commands/ChamferCommand.h"
#include "drawing/Angle.h"
#include "drawing/Geometry.h"
#include "drawing/Intersections.h"

#include <cmath>
#include <utility>

namespace {

// The line A-B moved by the distance towards the side of the point (left of A->B, otherwise right).
void OffsetTowards(const Point2d& a, const Point2d& b, const Point2d& side, double distance, Point2d& a2,
                   Point2d& b2)
{
    const double angle = VectorAngle(a, b);
    // For A->B at angle 0, the offset is made at angle kHalfPi when the point's side is 1 and at
    // -kHalfPi otherwise; both ends move the same distance, so the offset stays parallel.
    const double normal = PointSideOfLine(side, a, b) == 1 ? angle + kHalfPi : angle - kHalfPi;
    a2 = PointOnCircle(a, distance, normal);
    b2 = PointOnCircle(b, distance, normal);
}

Point2d Foot(const Point2d& point, const Point2d& a, const Point2d& b)
{
    // The foot starts as the point itself, which is what comes back if PerpendicularFoot leaves it
    // unchanged.
    Point2d foot = point;
    PerpendicularFoot(point, a, b, foot);
    return foot;
}

// Of the two points where the line from the circle's centre through F meets the fillet circle (F, r),
// the one on the circle (M, R); the only one when they coincide.
bool TangentPointOnCircle(const Point2d& circleCentre, double circleRadius, const Point2d& filletCentre,
                          double filletRadius, Point2d& tangent)
{
    Point2d hits[2];
    const int16_t count =
        IntersectLineArc(filletCentre, 0.0, kTwoPi, filletRadius, circleCentre, filletCentre, kLineWithCircle, hits);
    if (count == 0)
        return false;
    if (count == 1) {
        tangent = hits[0];
        return true;
    }
    // The two hits lie at |MF|-r and |MF|+r from M, 2r apart, so the one within r/2 of R is on the
    // circle. For example, with R 10 and r 2 outside, |MF| is 12 and the hits are at 10 and 14, so
    // the first is taken when it is the one at 10.
    const bool firstOnCircle =
        std::fabs(PointDistance(hits[0], circleCentre) - circleRadius) < filletRadius / 2.0;
    tangent = firstOnCircle ? hits[0] : hits[1];
    return true;
}

// The radius of the circle of centres: inside circle (M, R) when the other pick lies inside it and
// the fillet fits, outside otherwise.
double CentreCircleRadius(const Point2d& centre, double radius, const Point2d& otherPick, double filletRadius)
{
    // For example, with R 10 and r 2: the centres run on radius 8 when the other pick is inside
    // the circle, otherwise on radius 12. A fillet not smaller than R by more than the tolerance
    // always goes outside.
    if (filletRadius + kGeometryTolerance < radius && PointDistance(otherPick, centre) < radius)
        return radius - filletRadius;
    return radius + filletRadius;
}

}  // namespace

bool FindLineLineTangentCentre(const Point2d& p1, const Point2d& p2, const Point2d& pick1, const Point2d& q1,
                               const Point2d& q2, const Point2d& pick2, double radius, Point2d& centre)
{
    Point2d offsetP1, offsetP2, offsetQ1, offsetQ2;
    // Each line is offset by the radius towards the other line's pick, so the centre lies on the
    // side of each line where the other entity was picked.
    OffsetTowards(p1, p2, pick2, radius, offsetP1, offsetP2);
    OffsetTowards(q1, q2, pick1, radius, offsetQ1, offsetQ2);
    return IntersectLines(offsetP1, offsetP2, offsetQ1, offsetQ2, kLinesUnlimited, centre);
}

bool FindLineLineFillet(const Point2d& p1, const Point2d& p2, Point2d& pick1, const Point2d& q1, const Point2d& q2,
                        Point2d& pick2, double radius, Point2d& corner, Point2d& centre, double& startAngle,
                        double& endAngle)
{
    // No corner means no fillet, even before the centre is sought.
    if (!IntersectLines(p1, p2, q1, q2, kLinesUnlimited, corner))
        return false;
    if (!FindLineLineTangentCentre(p1, p2, pick1, q1, q2, pick2, radius, centre))
        return false;
    const Point2d tangent1 = Foot(centre, p1, p2);
    const Point2d tangent2 = Foot(centre, q1, q2);
    if (!PointOnPickedSide(p1, p2, pick1, tangent1, corner) || !PointOnPickedSide(q1, q2, pick2, tangent2, corner))
        return false;
    // The picks are overwritten only after both tangent points pass PointOnPickedSide, so callers
    // get tangent points back only on success.
    pick1 = tangent1;
    pick2 = tangent2;
    double a1 = VectorAngle(centre, tangent1);
    double a2 = VectorAngle(centre, tangent2);
    double towardsCorner = VectorAngle(centre, corner);
    // For example, with tangent angles 0 and 3π/2 and the corner at 7π/4: the corner direction
    // lies above a2, so the ends swap and the arc runs from 3π/2 up through the corner side to 0.
    while (a2 <= a1)
        a2 += kTwoPi;
    while (towardsCorner <= a1)
        towardsCorner += kTwoPi;
    // The arc from a1 to a2 must face the corner.
    if (towardsCorner > a2)
        std::swap(a1, a2);
    startAngle = a1;
    endAngle = a2;
    return true;
}

bool FindLineArcFillet(const Point2d& start, const Point2d& end, Point2d& linePick, const Point2d& arcCentre,
                       double arcRadius, double, double, Point2d& arcPick, double radius, Point2d& centre,
                       double& startAngle, double& endAngle, bool& lineToArc)
{
    // A zero-length line has no direction to offset from.
    if (ArePointsClose(start, end))
        return false;
    const double lineAngle = VectorAngle(start, end);
    // A reference point off the centre on the line's side, which tells the two candidates apart.
    Point2d reference;
    Point2d touch[2];
    // The reference point is, in order of preference: the touching point when the line is tangent
    // to the circle, otherwise the foot of the centre on the line, or a point 1000 along the
    // line's normal when that foot is the centre itself.
    if (IntersectLineArc(arcCentre, 0.0, kTwoPi, arcRadius, start, end, kLineWithCircle, touch) == 1) {
        reference = touch[0];
    } else {
        reference = Foot(arcCentre, start, end);
        if (ArePointsClose(reference, arcCentre))
            reference = PointOnCircle(arcCentre, 1000.0, lineAngle + kHalfPi);
    }
    double centreRadius = arcRadius + radius;
    // When the line's pick lies inside the circle, the fillet sits inside it, with centres on
    // radius R-r; a radius too close to R leaves no room and fails.
    if (PointDistance(linePick, arcCentre) < arcRadius) {
        centreRadius = arcRadius - radius;
        if (centreRadius <= kGeometryTolerance)
            return false;
    }
    Point2d offsetStart, offsetEnd;
    OffsetTowards(start, end, arcPick, radius, offsetStart, offsetEnd);
    Point2d candidates[2];
    const int16_t count =
        IntersectLineArc(arcCentre, 0.0, kTwoPi, centreRadius, offsetStart, offsetEnd, kLineWithCircle, candidates);
    if (count == 0)
        return false;
    centre = candidates[0];
    if (count == 2) {
        // With two candidates, the one kept is the candidate whose foot on the line falls on the
        // same side of the centre-to-reference line as the line's pick.
        const int pickSide = PointSideOfLine(linePick, arcCentre, reference);
        if (PointSideOfLine(Foot(candidates[0], start, end), arcCentre, reference) != pickSide)
            centre = candidates[1];
    }
    const Point2d onLine = Foot(centre, start, end);
    Point2d onArc[2];
    // The ray from the circle's centre through the fillet centre gives the tangent point on the
    // circle; only its first hit is used.
    if (IntersectLineArc(arcCentre, 0.0, kTwoPi, arcRadius, arcCentre, centre, kRayWithCircle, onArc) == 0)
        return false;
    linePick = onLine;
    arcPick = onArc[0];
    // lineToArc chooses the ends: when it is true, the arc starts at the line's tangent point and
    // ends at the circle's, otherwise the other way round.
    lineToArc = PointSideOfLine(onLine, centre, onArc[0]) != 1;
    const double towardsLine = VectorAngle(centre, onLine);
    const double towardsArc = VectorAngle(centre, onArc[0]);
    startAngle = lineToArc ? towardsLine : towardsArc;
    endAngle = lineToArc ? towardsArc : towardsLine;
    return true;
}

bool FindCircleCircleTangentCentre(const Point2d& centre1, double radius1, const Point2d& pick1,
                                   const Point2d& centre2, double radius2, const Point2d& pick2, double radius,
                                   Point2d& centre)
{
    // Each circle's radius for the fillet centres is decided by the other circle's pick, using
    // CentreCircleRadius.
    const double centreRadius1 = CentreCircleRadius(centre1, radius1, pick2, radius);
    const double centreRadius2 = CentreCircleRadius(centre2, radius2, pick1, radius);
    Point2d candidates[2];
    const int16_t count = IntersectArcs(centre1, 0.0, kTwoPi, centreRadius1, centre2, 0.0, kTwoPi, centreRadius2,
                                        kCircles, candidates);
    if (count == 0)
        return false;
    centre = candidates[0];
    // Of two candidates, the one kept is on the same side of the line from centre1 to centre2 as
    // pick1.
    if (count == 2 && PointSideOfLine(candidates[0], centre1, centre2) != PointSideOfLine(pick1, centre1, centre2))
        centre = candidates[1];
    return true;
}

bool FindArcArcFillet(const Point2d& centre1, double radius1, const Point2d& pick1, const Point2d& centre2,
                      double radius2, const Point2d& pick2, double radius, Point2d& centre, double& startAngle,
                      double& endAngle, bool& firstToSecond)
{
    if (!FindCircleCircleTangentCentre(centre1, radius1, pick1, centre2, radius2, pick2, radius, centre))
        return false;
    Point2d tangent1, tangent2;
    if (!TangentPointOnCircle(centre1, radius1, centre, radius, tangent1)
        || !TangentPointOnCircle(centre2, radius2, centre, radius, tangent2))
        return false;
    double a1 = VectorAngle(centre, tangent1);
    double a2 = RaiseAngleToAtLeast(VectorAngle(centre, tangent2), a1);
    // When the sweep from a1 up to a2 exceeds a half turn, the ends swap, so that the increasing
    // sweep from the new start to the new end is the other, shorter way round.
    firstToSecond = a2 - a1 <= kPi;
    if (!firstToSecond)
        std::swap(a1, a2);
    startAngle = a1;
    endAngle = a2;
    return true;
}
