/*
 * Circle primitives and the circle constructions shared by the primitives. TraceCircle owns a
 * linear list of TraceVertex points, added with AddPoint and freed by ClearPoints; the destructor
 * and CopyFrom both call ClearPoints. CircleThroughPoints finds the centre as the crossing of two
 * chord bisectors and can also give the bulge of the arc through its three points. ArcFromBulge
 * goes the other way, from a bulged chord to its centre and arc midpoint. Both use UnwrapEnd to
 * order the angles in the direction of the sweep.
 */
#include "trace/TraceCircle.h"

#include "trace/TraceGeometry.h"
#include "trace/TraceVertex.h"

#include <cmath>
#include <new>

TraceCircle::TraceCircle()
{
    type = kCircle;
    closed = true;
}

TraceCircle::~TraceCircle()
{
    ClearPoints();
}

bool TraceCircle::GetBoundingBox(TraceBox* accumulate, TraceBox& out)
{
    out.minX = centre.x - radius;
    out.maxX = centre.x + radius;
    out.minY = centre.y - radius;
    out.maxY = centre.y + radius;
    if (accumulate)
        accumulate->Include(out);
    return true;
}

bool TraceCircle::CopyFrom(const TracePrimitive& source)
{
    TracePrimitive::CopyFrom(source);
    ClearPoints();
    // Only a circle, or a type derived from it, supplies a centre and radius. From any other
    // primitive, this circle keeps its own values.
    if (const auto* circle = dynamic_cast<const TraceCircle*>(&source)) {
        centre = circle->centre;
        radius = circle->radius;
    }
    return true;
}

TracePrimitive* TraceCircle::Clone() const
{
    // With nothrow, running out of memory gives null instead of throwing, and the caller has to
    // check for it.
    auto* copy = new (std::nothrow) TraceCircle;
    if (copy)
        copy->CopyFrom(*this);
    return copy;
}

bool TraceCircle::AddPoint(double x, double y)
{
    auto* point = new (std::nothrow) TraceVertex;
    if (!point)
        return false;
    point->x = x;
    point->y = y;
    // Each point takes the circle's width at the moment it is added, so a later change of width
    // does not reach points already in the list.
    point->startWidth = width;
    point->prev = lastPoint_;
    if (lastPoint_)
        lastPoint_->next = point;
    else
        firstPoint_ = point;
    lastPoint_ = point;
    return true;
}

void TraceCircle::ClearPoints()
{
    // The list is linear and ends in a null next, so the walk stops after the last point.
    while (firstPoint_) {
        TraceVertex* next = firstPoint_->next;
        delete firstPoint_;
        firstPoint_ = next;
    }
    lastPoint_ = nullptr;
}

TraceCircle* MakeCircle(const Point3d& centre, double radius)
{
    auto* circle = new (std::nothrow) TraceCircle;
    if (!circle)
        return nullptr;
    circle->centre = centre;
    circle->radius = std::fabs(radius);
    return circle;
}

namespace {

bool Coincide(const Point3d& a, const Point3d& b)
{
    return std::fabs(a.x - b.x) <= 1e-5 && std::fabs(a.y - b.y) <= 1e-5;
}

double Distance(const Point2d& a, const Point2d& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// Moves the end angle by whole turns so that the sweep from start runs counter-clockwise (ccw
// true) or clockwise.
double UnwrapEnd(double start, double end, bool counterClockwise)
{
    // Whole turns are added or taken away until the end lies on the required side of the start.
    // For example, with start pi and end 0, a counter-clockwise sweep gives an end of 2*pi, and a
    // clockwise sweep keeps the end at 0.
    if (counterClockwise) {
        while (end < start)
            end += kTraceTwoPi;
    } else {
        while (end > start)
            end -= kTraceTwoPi;
    }
    return end;
}

} // namespace

bool CircleThroughPoints(const Point3d& p1, const Point3d& p2, const Point3d& p3, Point3d& centre, double* radius,
                         double* bulge)
{
    // Coincident pairs are rejected first, so the cross product below only has to catch three
    // distinct points that lie on one line.
    if (Coincide(p1, p2) || Coincide(p2, p3) || Coincide(p1, p3))
        return false;
    // This is twice the signed area of the triangle p1 p2 p3. It is positive when p1 to p2 to p3
    // turns counter-clockwise, and its sign becomes the sign of the bulge.
    const double cross = (p2.x - p1.x) * (p3.y - p1.y) - (p2.y - p1.y) * (p3.x - p1.x);
    if (std::fabs(cross) <= 1e-5)
        return false;
    // Each bisector runs through the chord's midpoint, across the chord.
    const Point2d m12((p1.x + p2.x) / 2.0, (p1.y + p2.y) / 2.0);
    const Point2d m23((p2.x + p3.x) / 2.0, (p2.y + p3.y) / 2.0);
    // a12 and a23 are second points on the bisectors: each chord's midpoint moved by the chord
    // vector turned a quarter turn.
    const Point2d a12(m12.x - (p2.y - p1.y), m12.y + (p2.x - p1.x));
    const Point2d a23(m23.x - (p3.y - p2.y), m23.y + (p3.x - p2.x));
    Point2d found;
    if (!IntersectTraceLines(m12, a12, m23, a23, kTraceLinesInfinite, found))
        return false;
    centre.x = found.x;
    centre.y = found.y;
    const double r = Distance(centre, p1);
    if (radius)
        *radius = r;
    if (bulge) {
        const double chord = Distance(p1, p3);
        if (chord < 1e-5) {
            *bulge = 0.0;
        } else {
            // For example, take (-1,0), (0,1) and (1,0). The cross product is -2, so the arc is
            // clockwise, with centre (0,0) and r 1. The angle a is pi and b stays 0, so the middle
            // angle is pi/2. The arc point is (0,1), at distance 1 from the chord middle (0,0).
            // With a chord of 2 this gives a value of 1 and a bulge of -1.
            const bool counterClockwise = cross > 0.0;
            const double a = std::atan2(p1.y - centre.y, p1.x - centre.x);
            const double b = UnwrapEnd(a, std::atan2(p3.y - centre.y, p3.x - centre.x), counterClockwise);
            const double middle = (a + b) / 2.0;
            const Point2d arcPoint(centre.x + r * std::cos(middle), centre.y + r * std::sin(middle));
            const Point2d chordMiddle((p1.x + p3.x) / 2.0, (p1.y + p3.y) / 2.0);
            // This is the sagitta divided by half the chord.
            const double value = 2.0 * Distance(arcPoint, chordMiddle) / chord;
            *bulge = counterClockwise ? value : -value;
        }
    }
    return true;
}

bool ArcFromBulge(const Point3d& p1, const Point3d& p2, double bulge, Point3d& centre, double* radius,
                  Point3d* arcMidpoint)
{
    const double halfChord = Distance(p1, p2) / 2.0;
    if (std::fabs(bulge) < 1e-5 || halfChord <= 1e-5)
        return false;
    // The radius comes from r^2 = (r - s)^2 + h^2. For example, for p1 (0,0), p2 (2,0) and bulge
    // 1, h is 1, s is 1, r is 1 and the centre is (1,0).
    const double sagitta = std::fabs(bulge) * halfChord;
    const double r = (sagitta * sagitta + halfChord * halfChord) / (2.0 * sagitta);
    // The centre lies across the chord, to the left of p1->p2 for a positive bulge, at distance r
    // - s. When the bulge is above 1, r - s is negative, so the centre falls on the other side, as
    // it does for an arc longer than half the circle.
    const double across = std::atan2(p2.y - p1.y, p2.x - p1.x) + (bulge > 0.0 ? kTracePi / 2.0 : -kTracePi / 2.0);
    centre.x = (p1.x + p2.x) / 2.0 + (r - sagitta) * std::cos(across);
    centre.y = (p1.y + p2.y) / 2.0 + (r - sagitta) * std::sin(across);
    if (radius)
        *radius = r;
    if (arcMidpoint) {
        const double a = std::atan2(p1.y - centre.y, p1.x - centre.x);
        // In the same example, a is pi and b is unwrapped counter-clockwise from 0 to 2*pi. The
        // middle angle is 3*pi/2, so the arc midpoint is (1,-1).
        const double b = UnwrapEnd(a, std::atan2(p2.y - centre.y, p2.x - centre.x), bulge > 0.0);
        const double middle = (a + b) / 2.0;
        arcMidpoint->x = centre.x + r * std::cos(middle);
        arcMidpoint->y = centre.y + r * std::sin(middle);
    }
    return true;
}

bool ArcThroughThreePoints(const Point3d& a, const Point3d& m, const Point3d& b, Point3d& centre, double& radius,
                           double& startAngle, double& endAngle)
{
    if (!CircleThroughPoints(a, m, b, centre, &radius, nullptr))
        return false;
    // The angles are left as atan2 gives them, and the caller decides on the direction of the
    // sweep. m only serves to fix the circle.
    startAngle = std::atan2(a.y - centre.y, a.x - centre.x);
    endAngle = std::atan2(b.y - centre.y, b.x - centre.x);
    return true;
}
