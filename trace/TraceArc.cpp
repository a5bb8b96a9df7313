/*
 * Holds a circular arc as centre, radius and start and end angles, with the end kept at or above
 * the start so the sweep runs counterclockwise from start to end. The cached start and end points
 * are recomputed whenever an angle is set. Two arcs that meet end to start can be merged when they
 * fit one circle. The bounding box is widened by the axis points the sweep passes.
 */
#include "trace/TraceArc.h"

#include "trace/TraceGeometry.h"
#include "trace/TraceOptions.h"

#include <cmath>
#include <new>

TraceArc::TraceArc()
{
    type = kArc;
}

void TraceArc::NormalizeAngles()
{
    startAngle = TraceNormalizeAngle(startAngle);
    endAngle = TraceNormalizeAngle(endAngle);
    // After normalizing, an end below the start is lifted a full turn: a normalized start of 5.0
    // and end of 1.0 give an end of about 7.28, a sweep through zero.
    if (endAngle < startAngle)
        endAngle += kTraceTwoPi;
}

void TraceArc::SetStartAngle(double angle)
{
    startAngle = angle;
    // Normalizing can rewrite both angles, so the points are recomputed after it.
    NormalizeAngles();
    UpdateEndPoints();
}

void TraceArc::SetEndAngle(double angle)
{
    endAngle = angle;
    NormalizeAngles();
    UpdateEndPoints();
}

void TraceArc::UpdateEndPoints()
{
    startPoint.x = centre.x + radius * std::cos(startAngle);
    startPoint.y = centre.y + radius * std::sin(startAngle);
    endPoint.x = centre.x + radius * std::cos(endAngle);
    endPoint.y = centre.y + radius * std::sin(endAngle);
}

void TraceArc::GetMidPoint(double& x, double& y) const
{
    // The average is the sweep's middle only because the end never lies below the start.
    const double middle = (startAngle + endAngle) / 2.0;
    x = centre.x + radius * std::cos(middle);
    y = centre.y + radius * std::sin(middle);
}

bool TraceArc::TryMerge(const TraceArc& other, Point3d& mergedCentre, double& mergedRadius, double& mergedStart,
                        double& mergedEnd) const
{
    // Ends count as touching when they lie within this reach on each axis separately, a square
    // rather than a circle.
    const double reach = static_cast<double>(TraceSettings.i_ConDis);
    const auto near = [reach](const Point3d& a, const Point3d& b) {
        return std::fabs(a.x - b.x) <= reach && std::fabs(a.y - b.y) <= reach;
    };
    const bool startTouches = near(startPoint, other.endPoint);
    const bool endTouches = near(endPoint, other.startPoint);
    if (!startTouches && !endTouches)
        return false;

    Point3d newCentre;
    double newRadius = 0.0;
    double newStart = 0.0;
    double newEnd = 0.0;
    // When both ends touch, the arcs close a circle, so centres and radii are averaged and the
    // merged angles stay zero.
    if (startTouches && endTouches) {
        newCentre.x = (centre.x + other.centre.x) / 2.0;
        newCentre.y = (centre.y + other.centre.y) / 2.0;
        newRadius = (radius + other.radius) / 2.0;
    } else if (startTouches) {
        // Here this arc follows the other, so the circle is fitted through the other's start, the
        // joint's midpoint and this arc's end.
        const Point3d joint((other.endPoint.x + startPoint.x) / 2.0, (other.endPoint.y + startPoint.y) / 2.0);
        if (!ArcThroughThreePoints(other.startPoint, joint, endPoint, newCentre, newRadius, newStart, newEnd))
            return false;
    } else {
        const Point3d joint((endPoint.x + other.startPoint.x) / 2.0, (endPoint.y + other.startPoint.y) / 2.0);
        if (!ArcThroughThreePoints(startPoint, joint, other.endPoint, newCentre, newRadius, newStart, newEnd))
            return false;
    }

    // Both arcs, ends and middles, must lie on the new circle.
    const double tolerance = reach / 2.0;
    Point3d middles[2];
    GetMidPoint(middles[0].x, middles[0].y);
    other.GetMidPoint(middles[1].x, middles[1].y);
    const Point3d* checks[] = {&startPoint, &endPoint, &other.startPoint, &other.endPoint, &middles[0], &middles[1]};
    for (const Point3d* p : checks) {
        const double squared = (p->x - newCentre.x) * (p->x - newCentre.x) + (p->y - newCentre.y) * (p->y - newCentre.y);
        // A near-zero square is taken as zero distance rather than passed to the root.
        const double distance = squared < 1e-15 ? 0.0 : std::sqrt(squared);
        if (std::fabs(distance - newRadius) > tolerance)
            return false;
    }
    // The outputs are written only after every check has passed.
    mergedCentre = newCentre;
    mergedRadius = newRadius;
    mergedStart = newStart;
    mergedEnd = newEnd;
    return true;
}

bool TraceArc::GetBoundingBox(TraceBox* accumulate, TraceBox& out)
{
    out.SetPoint(startPoint.x, startPoint.y);
    out.Include(endPoint.x, endPoint.y);
    // The quadrant points the sweep passes widen the box.
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        const double u = quadrant * (kTracePi / 2.0);
        // A quadrant angle below the start moves on a turn: with start 5.0 and end 7.28, angle 0
        // becomes about 6.28 and adds the rightmost point.
        const double v = u < startAngle ? u + kTraceTwoPi : u;
        if (v < endAngle)
            out.Include(centre.x + radius * std::cos(v), centre.y + radius * std::sin(v));
    }
    if (accumulate)
        accumulate->Include(out);
    return true;
}

bool TraceArc::CopyFrom(const TracePrimitive& source)
{
    TraceCircle::CopyFrom(source);
    // Arc fields are copied only from an arc; any other source leaves them unchanged.
    if (const auto* arc = dynamic_cast<const TraceArc*>(&source)) {
        startAngle = arc->startAngle;
        endAngle = arc->endAngle;
        startPoint = arc->startPoint;
        endPoint = arc->endPoint;
    }
    return true;
}

TracePrimitive* TraceArc::Clone() const
{
    auto* copy = new (std::nothrow) TraceArc;
    // The nothrow allocation makes Clone return null when allocation fails.
    if (copy)
        copy->CopyFrom(*this);
    return copy;
}

TraceArc* MakeArc(const Point3d& centre, double radius, double startAngle, double endAngle)
{
    auto* arc = new (std::nothrow) TraceArc;
    if (!arc)
        return nullptr;
    arc->centre = centre;
    // A negative radius is made positive. Centre and radius are set before the angles because each
    // angle setter recomputes the end points from them.
    arc->radius = std::fabs(radius);
    arc->SetStartAngle(startAngle);
    arc->SetEndAngle(endAngle);
    return arc;
}
