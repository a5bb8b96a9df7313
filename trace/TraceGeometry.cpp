/*
 * Plane geometry for the trace primitives, covering angles, lines, circles and arcs, together with
 * vertex-ring handling and clipping to a shared rectangle. Angles are brought into [0, 2*pi] by
 * TraceNormalizeAngle, and CounterClockwiseSweep measures arcs from their start. The arc tests
 * AngleInArc and AngleInArcWidened build on that sweep, and the segment and arc intersections use
 * the arc tests to keep only crossings on the arc. Vertex rings are circular doubly linked lists
 * named by their first record, and the insert and remove functions return the new first record.
 * Every clipping function reads the global TraceClipRectangle, which has to be set before any of
 * them is called.
 */
#include "trace/TraceGeometry.h"

#include "drawing/RectangleClipping.h"
#include "trace/TraceVertex.h"

#include <algorithm>
#include <cmath>

// This rectangle is shared by ClipBoxToRect and every polygon clipper in this file.
TraceClipRect TraceClipRectangle;

double TraceNormalizeAngle(double angle)
{
    // An infinite angle would never leave the loops below, because subtracting 2*pi leaves it
    // infinite.
    if (!std::isfinite(angle))
        return angle;
    // Angles far outside one turn are brought close first, so the turn-by-turn steps stay few.
    if (std::fabs(angle) > 64.0 * kTraceTwoPi)
        angle = std::fmod(angle, kTraceTwoPi);
    // The result lies in [0, 2*pi], and 2*pi itself is kept. For example, -pi/2 becomes 3*pi/2.
    while (angle > kTraceTwoPi)
        angle -= kTraceTwoPi;
    while (angle < 0.0)
        angle += kTraceTwoPi;
    return angle;
}

bool IntersectTraceLines(const Point2d& p1, const Point2d& p2, const Point2d& p3, const Point2d& p4, int16_t mode,
                         Point2d& out)
{
    const double dx = p2.x - p1.x;
    const double dy = p2.y - p1.y;
    const double fx = p3.x - p1.x;
    const double fy = p3.y - p1.y;
    // Solving p1 + s*(p2 - p1) = p3 + t*(p4 - p3) by Cramer's rule gives h as the determinant. h
    // is 0 when the lines are parallel or a line has zero length.
    const double h = dx * (p3.y - p4.y) - dy * (p3.x - p4.x);
    if (h == 0.0)
        return false;
    const double t = (dx * fy - dy * fx) / h;
    out.x = p3.x + t * (p4.x - p3.x);
    out.y = p3.y + t * (p4.y - p3.y);
    // In infinite mode any crossing is accepted. In first-segment mode only s, the position along
    // p1-p2, must lie in [0, 1]. In any other mode both s and t must lie in [0, 1], with 1e-5 of
    // slack.
    if (mode == kTraceLinesInfinite)
        return true;
    const double s = (fx * (p3.y - p4.y) - (p3.x - p4.x) * fy) / h;
    const auto onSegment = [](double v) { return v >= -1e-5 && v <= 1.00001; };
    if (mode == kTraceLinesFirstSegment)
        return onSegment(s);
    return onSegment(s) && onSegment(t);
}

double TracePointDistance(const Point2d& p, const Point2d& q)
{
    const double dx = p.x - q.x;
    const double dy = p.y - q.y;
    // Points closer than 1e-5 in both coordinates count as the same point and give exactly 0.
    if (std::fabs(dx) < 1e-5 && std::fabs(dy) < 1e-5)
        return 0.0;
    return std::sqrt(dx * dx + dy * dy);
}

double TraceDistanceFromLine(const Point2d& p, const Point2d& a, const Point2d& direction)
{
    // The cross product is the distance scaled by the length of `direction`. It is a true distance
    // only when `direction` has unit length.
    return std::fabs(direction.x * (p.y - a.y) - direction.y * (p.x - a.x));
}

double TraceTurnAbout(const Point2d& centre, const Point2d& p, const Point2d& q)
{
    const double ax = p.x - centre.x, ay = p.y - centre.y, bx = q.x - centre.x, by = q.y - centre.y;
    // This is the signed angle in [-pi, pi] that turns the direction of p into the direction of q
    // around the centre. It is positive when the cross product is positive.
    return std::atan2(ax * by - ay * bx, ax * bx + ay * by);
}

double TraceOffCircle(const Point2d& centre, double radius, const Point2d& p)
{
    return std::fabs(std::hypot(p.x - centre.x, p.y - centre.y) - radius);
}

double TraceSegmentOffCircle(const Point2d& centre, double radius, const Point2d& a, const Point2d& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, squared = dx * dx + dy * dy;
    // t is the projection of the centre onto the segment, clamped to [0, 1]. It gives the segment
    // point nearest the centre, where the segment may dip furthest inside the circle. A
    // zero-length segment uses a alone.
    const double t =
        squared > 0.0 ? std::clamp(((centre.x - a.x) * dx + (centre.y - a.y) * dy) / squared, 0.0, 1.0) : 0.0;
    return std::max({TraceOffCircle(centre, radius, a), TraceOffCircle(centre, radius, b),
                     TraceOffCircle(centre, radius, Point2d(a.x + t * dx, a.y + t * dy))});
}

double AngleBetween(double ax, double ay, double bx, double by)
{
    const double lengthA = std::sqrt(ax * ax + ay * ay);
    const double lengthB = std::sqrt(bx * bx + by * by);
    // A zero vector is left as it is, so the dot product is 0 and the angle comes out as pi/2.
    if (lengthA != 0.0) {
        ax /= lengthA;
        ay /= lengthA;
    }
    if (lengthB != 0.0) {
        bx /= lengthB;
        by /= lengthB;
    }
    // Rounding can push the dot product of unit vectors just past 1 or -1, which lies outside the
    // domain of acos.
    return std::acos(std::clamp(ax * bx + ay * by, -1.0, 1.0));
}

TraceVertex* RingInsertLast(TraceVertex* first, TraceVertex* record)
{
    // A single record forms a ring by pointing at itself.
    if (!first) {
        record->next = record;
        record->prev = record;
        return record;
    }
    // The record goes in before first, which makes it the last record of the ring.
    TraceVertex* last = first->prev;
    last->next = record;
    record->prev = last;
    record->next = first;
    first->prev = record;
    return first;
}

TraceVertex* RingRemove(TraceVertex* first, TraceVertex* record)
{
    if (!first || !record)
        return first;
    TraceVertex* newFirst = first;
    // When the record is the only one in the ring, or is not linked, the ring becomes empty.
    if (record->next == record || !record->next) {
        newFirst = nullptr;
    } else {
        record->prev->next = record->next;
        record->next->prev = record->prev;
        if (record == first)
            newFirst = record->next;
    }
    // The links of the removed record are cleared, and the caller still owns the record.
    record->next = nullptr;
    record->prev = nullptr;
    return newFirst;
}

TraceVertex* RingRemoveLast(TraceVertex* first)
{
    if (!first)
        return nullptr;
    TraceVertex* last = first->prev;
    // The record removed and deleted is first->prev. The result is null when the ring held one
    // record.
    TraceVertex* newFirst = RingRemove(first, last);
    last->ClearMark();
    delete last;
    return newFirst;
}

void RingDeleteAll(TraceVertex* first)
{
    if (!first)
        return;
    // The ring is cut open at the last record, so the walk below ends at a null next.
    if (first->prev)
        first->prev->next = nullptr;
    while (first) {
        TraceVertex* next = first->next;
        first->next = nullptr;
        first->prev = nullptr;
        first->ClearMark();
        delete first;
        first = next;
    }
}

int ClipBoxToRect(const TraceBox& box, TraceBox& out)
{
    const TraceClipRect& rect = TraceClipRectangle;
    // The comparisons are strict, so a box that only touches the rectangle still clips, to a
    // degenerate box.
    if (box.maxX < rect.minX || box.minX > rect.maxX || box.maxY < rect.minY || box.minY > rect.maxY)
        return 0;
    out.minX = std::max(box.minX, rect.minX);
    out.maxX = std::min(box.maxX, rect.maxX);
    out.minY = std::max(box.minY, rect.minY);
    out.maxY = std::min(box.maxY, rect.maxY);
    return 1;
}

namespace {

ClipRect KernelClipRect()
{
    const TraceClipRect& rect = TraceClipRectangle;
    return ClipRect{rect.minX, rect.minY, rect.maxX, rect.maxY};
}

using PolygonClipper = bool (*)(const ClipRect&, std::span<const ClipVertex>, std::vector<ClipVertex>&);

bool ClipVertexRing(const TraceVertex* first, int32_t& count, std::vector<Point3d>& polygon, PolygonClipper clip)
{
    polygon.clear();
    count = 0;
    if (!first)
        return false;
    std::vector<Point3d> ring;
    const TraceVertex* v = first;
    do {
        ring.emplace_back(v->x, v->y, v->z);
        v = v->next;
    } while (v && v != first);
    const bool clipped = clip(KernelClipRect(), ring, polygon);
    count = static_cast<int32_t>(polygon.size());
    return clipped;
}

}  // namespace

bool ClipRingToRect(const TraceVertex* first, int32_t& count, std::vector<Point3d>& polygon)
{
    return ClipVertexRing(first, count, polygon, &ClipPolygonToRect);
}

bool ClipRingToRectByRegions(const TraceVertex* first, int32_t& count, std::vector<Point3d>& polygon)
{
    return ClipVertexRing(first, count, polygon, &ClipPolygonToRectByRegions);
}

bool ClipRingsToRect(std::span<const Point3d> vertices, std::vector<int32_t>& ringSizes, std::vector<Point3d>& out)
{
    // The clipper works on a copy, so ringSizes stays unchanged when clipping fails.
    std::vector<int32_t> sizes = ringSizes;
    int32_t pieces = 0;
    if (!ClipPolyPolygonToRect(KernelClipRect(), vertices, sizes, out, pieces))
        return false;
    sizes.resize(static_cast<size_t>(pieces));
    ringSizes = std::move(sizes);
    return true;
}

bool AnglesNear(double a, double b, double tolerance)
{
    double d = std::fabs(a - b);
    // This catches differences near a whole turn. For example, 0.01 and 2*pi - 0.01 differ by 2*pi
    // - 0.02, which counts as near for a tolerance above 0.02.
    d = TraceNormalizeAngle(d);
    if (d >= kTraceTwoPi)
        d -= kTraceTwoPi;
    return d < tolerance || d > kTraceTwoPi - tolerance;
}

double CounterClockwiseSweep(double from, double to)
{
    from = TraceNormalizeAngle(from);
    to = TraceNormalizeAngle(to);
    // For example, from 3*pi/2 to pi/2, the end is raised to 5*pi/2, which gives a sweep of pi.
    // Equal angles give 0.
    while (from > to)
        to += kTraceTwoPi;
    return to - from;
}

bool AngleInArc(double start, double end, double angle)
{
    const double sweep = CounterClockwiseSweep(start, end);
    const double t = CounterClockwiseSweep(start, angle);
    // The angle is measured counter-clockwise from start, as the sweep is, and may pass the end by
    // 1e-5.
    return t > -1e-5 && sweep + 1e-5 > t;
}

bool AngleInArcWidened(double start, double end, double angle, double tolerance)
{
    const double sweep = CounterClockwiseSweep(start, end);
    const double t = CounterClockwiseSweep(start, angle);
    // The near-end tests also accept angles slightly before start. Those would otherwise measure
    // almost a full turn from start.
    return (-tolerance < t && t < sweep + tolerance) || AnglesNear(start, angle, tolerance)
           || AnglesNear(end, angle, tolerance);
}

bool PointNearSegmentBox(double x1, double y1, double x2, double y2, double x, double y)
{
    constexpr double slack = 0.001;
    // The segment's box with 0.001 of slack. For a point already on the line, this amounts to
    // being on the segment.
    return x >= std::min(x1, x2) - slack && x <= std::max(x1, x2) + slack && y >= std::min(y1, y2) - slack
           && y <= std::max(y1, y2) + slack;
}

bool IsNearWithinMilli(double a, double b)
{
    return std::fabs(a - b) <= 0.001;
}

bool IsNearEqual(double a, double b, double tolerance)
{
    return std::fabs(a - b) <= tolerance;
}

bool PointsNear(double x1, double y1, double x2, double y2, double tolerance)
{
    return std::fabs(x1 - x2) <= tolerance && std::fabs(y1 - y2) <= tolerance;
}

int SolveTraceQuadratic(double a, double b, double c, double& r1, double& r2)
{
    const double discriminant = b * b - 4.0 * a * c;
    // The function returns -1 for no real roots or a zero a, 0 for one double root in r1 and r2,
    // and 1 for two roots. Discriminants down to -1e-5 are clamped to 0 and count as a double
    // root.
    if (discriminant < -1e-5 || a == 0.0)
        return -1;
    const double clamped = std::max(discriminant, 0.0);
    r1 = (-b + std::sqrt(clamped)) / (2.0 * a);
    // r2 is derived from r1 using the sum of the roots, -b/a. For example, a = 1, b = -3 and c = 2
    // give r1 = 2, r2 = 1 and a result of 1.
    r2 = -b / a - r1;
    return std::fabs(clamped) > 1e-5 ? 1 : 0;
}

namespace {

Point2d ArcPoint(const TraceArcShape& arc, double angle)
{
    return Point2d(arc.centre.x + arc.radius * std::cos(angle), arc.centre.y + arc.radius * std::sin(angle));
}

double AngleAround(const Point2d& centre, const Point2d& p)
{
    return std::atan2(p.y - centre.y, p.x - centre.x);
}

// Appends the point unless it repeats one already found.
int AddDistinct(Point2d out[2], int count, const Point2d& p)
{
    for (int i = 0; i < count; ++i) {
        if (PointsNear(out[i].x, out[i].y, p.x, p.y, 1e-5)
            || (IsNearWithinMilli(out[i].x, p.x) && IsNearWithinMilli(out[i].y, p.y)))
            return count;
    }
    // Callers add at most two points, one for each root, so out never takes a third.
    out[count] = p;
    return count + 1;
}

} // namespace

bool LineArcTangentPoint(const Point2d& p1, const Point2d& p2, const TraceArcShape& arc, Point2d& out)
{
    // `across` is the centre moved at right angles to p1-p2, so the crossing of the two lines is
    // the foot of the perpendicular from the centre.
    const Point2d across(arc.centre.x - (p2.y - p1.y), arc.centre.y + (p2.x - p1.x));
    Point2d foot;
    if (!IntersectTraceLines(p1, p2, arc.centre, across, kTraceLinesInfinite, foot))
        return false;
    const double distance = std::hypot(foot.x - arc.centre.x, foot.y - arc.centre.y);
    // The line touches the circle only when the foot lies at the radius, within 1e-5.
    if (std::fabs(distance - arc.radius) > 1e-5)
        return false;
    const Point2d startPoint = ArcPoint(arc, arc.start);
    const Point2d endPoint = ArcPoint(arc, arc.end);
    if (AngleInArc(arc.start, arc.end, AngleAround(arc.centre, foot))
        || PointsNear(foot.x, foot.y, startPoint.x, startPoint.y, 1e-5)
        || PointsNear(foot.x, foot.y, endPoint.x, endPoint.y, 1e-5)) {
        out = foot;
        return true;
    }
    return false;
}

int IntersectTraceSegmentArc(const Point2d& p1, const Point2d& p2, const TraceArcShape& arc, Point2d out[2])
{
    Point2d tangent;
    // The touching case is settled first, because near it the quadratic's discriminant is close to
    // 0 and rounding could give zero, one or two roots.
    if (LineArcTangentPoint(p1, p2, arc, tangent)) {
        if (!PointNearSegmentBox(p1.x, p1.y, p2.x, p2.y, tangent.x, tangent.y))
            return 0;
        out[0] = tangent;
        return 1;
    }
    const double dx = p2.x - p1.x;
    const double dy = p2.y - p1.y;
    const double fx = p1.x - arc.centre.x;
    const double fy = p1.y - arc.centre.y;
    double roots[2];
    // Substituting p1 + u*(p2 - p1) into the circle gives |d|^2 u^2 + 2(d·f) u + |f|^2 - r^2 = 0.
    // A zero-length segment makes the leading coefficient 0 and gives no crossings.
    const int kind = SolveTraceQuadratic(dx * dx + dy * dy, 2.0 * (dx * fx + dy * fy),
                                         fx * fx + fy * fy - arc.radius * arc.radius, roots[0], roots[1]);
    if (kind < 0)
        return 0;
    int count = 0;
    for (int i = 0; i < (kind == 1 ? 2 : 1); ++i) {
        const Point2d p(p1.x + roots[i] * dx, p1.y + roots[i] * dy);
        if (PointNearSegmentBox(p1.x, p1.y, p2.x, p2.y, p.x, p.y)
            && AngleInArcWidened(arc.start, arc.end, AngleAround(arc.centre, p), 1e-5))
            count = AddDistinct(out, count, p);
    }
    return count;
}

int IntersectTraceArcs(const TraceArcShape& a, const TraceArcShape& b, Point2d out[2])
{
    const double dx = b.centre.x - a.centre.x;
    const double dy = b.centre.y - a.centre.y;
    const double distance = std::hypot(dx, dy);
    // Circles with the same centre have no single crossing points, even when they are the same
    // circle.
    if (distance == 0.0)
        return 0;
    // The crossings lie on the radical line, at distance `along` from a's centre towards b's.
    const double along = (a.radius * a.radius - b.radius * b.radius + distance * distance) / (2.0 * distance);
    const Point2d foot(a.centre.x + along * dx / distance, a.centre.y + along * dy / distance);
    const double ux = -dy / distance;
    const double uy = dx / distance;
    double roots[2];
    // The roots are plus and minus the half-chord, the square root of r_a^2 - along^2. For
    // example, centres (0,0) and (8,0), both with radius 5, give along = 4, roots of plus and
    // minus 3, and the points (4,3) and (4,-3).
    const int kind = SolveTraceQuadratic(1.0, 0.0, along * along - a.radius * a.radius, roots[0], roots[1]);
    if (kind < 0)
        return 0;
    int count = 0;
    for (int i = 0; i < (kind == 1 ? 2 : 1); ++i) {
        const Point2d p(foot.x + roots[i] * ux, foot.y + roots[i] * uy);
        if (AngleInArcWidened(a.start, a.end, AngleAround(a.centre, p), 1e-5)
            && AngleInArcWidened(b.start, b.end, AngleAround(b.centre, p), 1e-5))
            count = AddDistinct(out, count, p);
    }
    return count;
}

bool FitTraceCircle(std::span<const Point2d> points, Point2d& centre, double& radius)
{
    const size_t n = points.size();
    // Fewer than three points leave the circle undetermined.
    if (n < 3)
        return false;
    double mx = 0, my = 0;
    for (const Point2d& p : points) {
        mx += p.x;
        my += p.y;
    }
    mx /= static_cast<double>(n);
    my /= static_cast<double>(n);
    // The sums are taken about the mean point, which keeps their magnitudes small.
    double suu = 0, svv = 0, suv = 0, suuu = 0, svvv = 0, suvv = 0, svuu = 0;
    for (const Point2d& p : points) {
        const double u = p.x - mx, v = p.y - my;
        suu += u * u;
        svv += v * v;
        suv += u * v;
        suuu += u * u * u;
        svvv += v * v * v;
        suvv += u * v * v;
        svuu += v * u * u;
    }
    const double determinant = suu * svv - suv * suv;
    // A near-zero determinant means the points lie almost on one line, and no circle is returned.
    if (std::fabs(determinant) < 1e-12)
        return false;
    const double bu = (suuu + suvv) / 2.0, bv = (svvv + svuu) / 2.0;
    const double uc = (bu * svv - bv * suv) / determinant;
    const double vc = (bv * suu - bu * suv) / determinant;
    // The centre solves the 2x2 linear system of the algebraic least-squares fit, and the squared
    // radius adds the mean squared distance from the mean point.
    radius = std::sqrt(uc * uc + vc * vc + (suu + svv) / static_cast<double>(n));
    centre = Point2d(uc + mx, vc + my);
    return true;
}
