#include "drawing/Intersections.h"

#include "drawing/Angle.h"
#include "drawing/Geometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTolerance = kGeometryTolerance;
// Upper bound of a parameter within its segment.
constexpr double kParameterEnd = 1.0000001;

bool IsWithinSegment(double parameter)
{
    return parameter >= -kTolerance && parameter <= kParameterEnd;
}

// The raw cross product of the directions P1->P2 and P4->P3 (not normalised by their lengths) and
// the crossing's parameters t along P1->P2 and u along P3->P4; t and u only when it is not 0.
double CrossParameters(const Point2d& p1, const Point2d& p2, const Point2d& p3, const Point2d& p4, double& t,
                       double& u)
{
    const double denominator = (p2.x - p1.x) * (p3.y - p4.y) - (p2.y - p1.y) * (p3.x - p4.x);
    if (denominator != 0.0) {
        t = ((p3.x - p1.x) * (p3.y - p4.y) - (p3.x - p4.x) * (p3.y - p1.y)) / denominator;
        u = ((p2.x - p1.x) * (p3.y - p1.y) - (p2.y - p1.y) * (p3.x - p1.x)) / denominator;
    }
    return denominator;
}

Point2d PointAlong(const Point2d& from, const Point2d& to, double parameter)
{
    return Point2d(from.x + parameter * (to.x - from.x), from.y + parameter * (to.y - from.y));
}

// Whether a point of the arc's circle lies in the arc's sweep. An arc whose radius is within the
// tolerance is a single point: the angle of a point on it says nothing, so every such point counts.
bool IsInArcSweep(const Point2d& centre, double radius, double start, double end, const Point2d& point)
{
    if (std::fabs(radius) <= kTolerance)
        return true;
    return AngleInSweep(start, end, VectorAngle(centre, point));
}

// Keeps the candidates that passed (the second moves to the front when only it did) and counts
// two close ones as one.
int16_t CountPassed(bool firstPassed, bool secondPassed, Point2d (&points)[2])
{
    if (firstPassed && secondPassed)
        return ArePointsClose(points[0], points[1]) ? 1 : 2;
    if (secondPassed) {
        points[0] = points[1];
        return 1;
    }
    return firstPassed ? 1 : 0;
}

int16_t CountUnlimited(const Point2d (&points)[2])
{
    return ArePointsClose(points[0], points[1]) ? 1 : 2;
}

// Arcs that meet only at their ends may miss each other by rounding: a close pair of end points
// counts as their crossing. Gives that point of arc 2.
bool FindSharedEndPoint(const Point2d& centre1, double start1, double end1, double radius1, const Point2d& centre2,
                        double start2, double end2, double radius2, Point2d& shared)
{
    const Point2d s1 = PointOnCircle(centre1, radius1, start1);
    const Point2d e1 = PointOnCircle(centre1, radius1, end1);
    const Point2d s2 = PointOnCircle(centre2, radius2, start2);
    const Point2d e2 = PointOnCircle(centre2, radius2, end2);
    const Point2d* pairs[4][2] = {{&s2, &s1}, {&e2, &s1}, {&s2, &e1}, {&e2, &e1}};
    for (const auto& pair : pairs) {
        if (ArePointsClose(*pair[0], *pair[1])) {
            shared = *pair[0];
            return true;
        }
    }
    return false;
}

}  // namespace

int16_t SolveQuadratic(double a, double b, double c, double& root1, double& root2)
{
    if (a == 0.0) {
        if (b == 0.0)
            return 0;
        root1 = root2 = -c / b;
        return 1;
    }
    const double discriminant = b * b - 4.0 * a * c;
    if (discriminant < -kTolerance)
        return 0;
    if (discriminant < kTolerance) {
        root1 = root2 = -b / (2.0 * a);
        return 1;
    }
    // The root whose numerator adds magnitudes comes from the formula, the other from the product
    // of the roots, so neither loses digits by cancellation.
    const double root = std::sqrt(discriminant);
    if (b >= 0.0) {
        const double q = -(b + root) / 2.0;
        root1 = q / a;
        root2 = c / q;
    } else {
        const double q = (root - b) / 2.0;
        root1 = c / q;
        root2 = q / a;
    }
    return 2;
}

bool AngleInSweep(double start, double end, double angle)
{
    NormalizeAngle(start);
    NormalizeAngle(end);
    NormalizeAngle(angle);
    if (std::fabs(start - angle) <= kTolerance || std::fabs(angle - end) <= kTolerance)
        return true;
    while (start - kTolerance > angle)
        angle += kTwoPi;
    while (end <= start)
        end += kTwoPi;  // equal start and end: the full circle
    return end + kTolerance >= angle;
}

bool IsAheadOnRay(const Point2d& a, const Point2d& b, const Point2d& p)
{
    if (a == b)
        return false;
    // Projected on the whole direction: the parameter from one coordinate alone is rounding noise
    // for a ray that runs almost along the other axis.
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double squaredLength = dx * dx + dy * dy;
    double parameter;
    if (squaredLength > 0.0)
        parameter = ((p.x - a.x) * dx + (p.y - a.y) * dy) / squaredLength;
    else
        parameter = dx != 0.0 ? (p.x - a.x) / dx : (p.y - a.y) / dy;
    return parameter >= -kTolerance;
}

bool IntersectLines(const Point2d& p1, const Point2d& p2, const Point2d& p3, const Point2d& p4, int16_t mode,
                    Point2d& out)
{
    double t = 0.0;
    double u = 0.0;
    const double denominator = CrossParameters(p1, p2, p3, p4, t, u);
    if (denominator > -kTolerance && denominator < kTolerance) {
        if (mode != kLinesBothSegmentsTouching && mode != kLinesFirstSegmentTouching)
            return false;
        // Collinear segments that touch at P2. P2 must lie on the second line as well: a first
        // segment of length 0 passes the first test whatever its position.
        if (PointSideOfLine(p3, p1, p2) == 0 && PointSideOfLine(p2, p3, p4) == 0 && PointInSegmentBox(p3, p4, p2)) {
            out = p2;
            return true;
        }
        return false;
    }
    out = u > t ? PointAlong(p3, p4, u) : PointAlong(p1, p2, t);
    switch (mode) {
    case kLinesUnlimited:
        return true;
    case kLinesFirstSegment:
    case kLinesFirstSegmentTouching:
        return IsWithinSegment(t);
    default:
        return IsWithinSegment(t) && IsWithinSegment(u);
    }
}

bool IntersectSegmentRay(const Point2d& s1, const Point2d& s2, const Point2d& r1, const Point2d& r2, Point2d& out)
{
    double t = 0.0;
    double u = 0.0;
    if (CrossParameters(s1, s2, r1, r2, t, u) == 0.0 || !IsWithinSegment(t) || u < -kTolerance)
        return false;
    out = PointAlong(r1, r2, u);
    return true;
}

bool IntersectRays(const Point2d& a1, const Point2d& a2, const Point2d& b1, const Point2d& b2, Point2d& out)
{
    double t = 0.0;
    double u = 0.0;
    if (CrossParameters(a1, a2, b1, b2, t, u) == 0.0 || t < -kTolerance || u < -kTolerance)
        return false;
    out = PointAlong(b1, b2, u);
    return true;
}

bool IntersectLineRay(const Point2d& l1, const Point2d& l2, const Point2d& r1, const Point2d& r2, Point2d& out)
{
    double t = 0.0;
    double u = 0.0;
    if (CrossParameters(l1, l2, r1, r2, t, u) == 0.0 || u < -kTolerance)
        return false;
    out = PointAlong(r1, r2, u);
    return true;
}

bool IsLineTangentToCircle(const Point2d& l1, const Point2d& l2, const Point2d& centre, double radius,
                           Point2d& foot)
{
    if (!PerpendicularFoot(centre, l1, l2, foot))
        return false;
    return std::fabs(radius - PointDistance(centre, foot)) <= kTolerance;
}

int16_t IntersectLineArc(const Point2d& centre, double start, double end, double radius, const Point2d& l1,
                         const Point2d& l2, int16_t mode, Point2d (&out)[2])
{
    const bool arcLimited = mode == kSegmentWithArc || mode == kLineWithArc || mode == kRayWithArc;
    if (ArePointsClose(l1, l2)) {
        // No direction: the line is the point L1, which is on itself whatever its kind.
        if (std::fabs(PointDistance(l1, centre) - radius) > kTolerance)
            return 0;
        out[0] = l1;
        return !arcLimited || IsInArcSweep(centre, radius, start, end, l1) ? 1 : 0;
    }

    // Solved from the foot of the perpendicular and the half chord rather than from the line's
    // quadratic, whose discriminant scales with the squared length of L1-L2 and so would merge two
    // distinct crossings of a line given by two near points into one point off the circle.
    Point2d foot;
    PerpendicularFoot(centre, l1, l2, foot);
    const double distance = PointDistance(centre, foot);
    if (std::fabs(radius - distance) <= kTolerance) {
        out[0] = out[1] = foot;  // touching
    } else if (distance > radius) {
        return 0;
    } else {
        const double halfChord = std::sqrt((radius - distance) * (radius + distance));
        const double length = PointDistance(l1, l2);
        const double ux = (l2.x - l1.x) / length;
        const double uy = (l2.y - l1.y) / length;
        out[0] = Point2d(foot.x - halfChord * ux, foot.y - halfChord * uy);
        out[1] = Point2d(foot.x + halfChord * ux, foot.y + halfChord * uy);
    }

    if (mode < kSegmentWithArc || mode > kSegmentWithCircle)
        return CountUnlimited(out);
    bool passed[2];
    for (int i = 0; i < 2; ++i) {
        const Point2d& candidate = out[i];
        bool onLine = true;
        if (mode == kSegmentWithArc || mode == kSegmentWithCircle)
            onLine = PointInSegmentBox(l1, l2, candidate);
        else if (mode == kRayWithArc || mode == kRayWithCircle)
            onLine = IsAheadOnRay(l1, l2, candidate);
        passed[i] = onLine && (!arcLimited || IsInArcSweep(centre, radius, start, end, candidate));
    }
    return CountPassed(passed[0], passed[1], out);
}

int16_t IntersectArcs(const Point2d& centre1, double start1, double end1, double radius1, const Point2d& centre2,
                      double start2, double end2, double radius2, int16_t mode, Point2d (&out)[2])
{
    if (ArePointsClose(centre1, centre2)) {
        // Arcs of one circle overlap rather than cross; modes 3 and 4 ask whether one end of the
        // first arc lies on the second.
        if ((mode != kArcsEndOnSameCircle && mode != kArcsStartOnSameCircle) || !(std::fabs(radius1 - radius2) < kTolerance))
            return 0;
        const double angle = mode == kArcsEndOnSameCircle ? end1 : start1;
        if (std::fabs(angle - start2) < kTolerance || std::fabs(angle - end2) < kTolerance
            || AngleInSweep(start2, end2, angle)) {
            out[0] = PointOnCircle(centre1, radius1, angle);
            return 1;
        }
        return 0;
    }

    const double distance = PointDistance(centre1, centre2);
    if (distance > radius1 + radius2 + kTolerance)
        return 0;
    const double gap = distance - std::fabs(radius1 - radius2);
    if (gap < -kTolerance)
        return 0;  // one circle inside the other
    const double ux = (centre2.x - centre1.x) / distance;
    const double uy = (centre2.y - centre1.y) / distance;
    if (gap <= kTolerance) {
        // Touching from inside: on the ray from the larger circle's centre through the smaller's.
        const double along = radius1 <= radius2 ? -radius1 : radius1;
        out[0] = out[1] = Point2d(centre1.x + along * ux, centre1.y + along * uy);
    } else if (distance > radius1 + radius2 - kTolerance) {
        out[0] = out[1] = Point2d(centre1.x + radius1 * ux, centre1.y + radius1 * uy);  // touching from outside
    } else {
        const double along = (distance * distance + radius1 * radius1 - radius2 * radius2) / (2.0 * distance);
        const double half = std::sqrt(std::max(0.0, (radius1 - along) * (radius1 + along)));
        const Point2d middle(centre1.x + along * ux, centre1.y + along * uy);
        out[0] = Point2d(middle.x - half * uy, middle.y + half * ux);  // left of centre 1 -> centre 2
        out[1] = Point2d(middle.x + half * uy, middle.y - half * ux);
    }

    if (mode < kArcs || mode > kArcsStartOnSameCircle)
        return CountUnlimited(out);
    bool passed[2];
    for (int i = 0; i < 2; ++i) {
        passed[i] = IsInArcSweep(centre1, radius1, start1, end1, out[i])
                    && (mode == kArcWithCircle || IsInArcSweep(centre2, radius2, start2, end2, out[i]));
    }
    const int16_t count = CountPassed(passed[0], passed[1], out);
    if (count > 0)
        return count;
    return FindSharedEndPoint(centre1, start1, end1, radius1, centre2, start2, end2, radius2, out[0]) ? 1 : 0;
}
