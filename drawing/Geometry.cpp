#include "drawing/Geometry.h"

#include "drawing/Intersections.h"
#include "drawing/PointInPolygon.h"
#include "drawing/PointArray.h"

#include <algorithm>

namespace {

// Beyond this gap whole turns are added at once rather than one at a time.
constexpr double kManyTurns = 16.0 * kTwoPi;

// The crossing of two infinite lines; false only when their directions are exactly parallel.
bool CrossLinesExactly(const Point2d& p1, const Point2d& p2, const Point2d& p3, const Point2d& p4, Point2d& out)
{
    const double dx1 = p2.x - p1.x;
    const double dy1 = p2.y - p1.y;
    const double dx2 = p4.x - p3.x;
    const double dy2 = p4.y - p3.y;
    const double denominator = dx1 * dy2 - dy1 * dx2;
    if (denominator == 0.0)
        return false;
    const double t = ((p3.x - p1.x) * dy2 - (p3.y - p1.y) * dx2) / denominator;
    out = Point2d(p1.x + t * dx1, p1.y + t * dy1);
    return true;
}

// Centre, radius and the angles of the three points about it, the second and third lifted to at
// least the first's, shared by the two three-point constructions.
struct ThreePointCircle {
    Point2d centre;
    double radius = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double a3 = 0.0;
};

bool CircleThroughThreePoints(const Point2d& p1, const Point2d& p2, const Point2d& p3, ThreePointCircle& circle)
{
    if (ArePointsClose(p1, p2) || ArePointsClose(p2, p3) || ArePointsClose(p1, p3)
        || PointSideOfLine(p1, p2, p3) == 0)
        return false;
    Point2d m1;
    Point2d m2;
    Midpoint(p1, p2, m1);
    Midpoint(p2, p3, m2);
    const Point2d d1(p2.x - p1.x, p2.y - p1.y);
    const Point2d d2(p3.x - p2.x, p3.y - p2.y);
    // The centre is where the perpendicular bisectors of P1-P2 and P2-P3 cross.
    Point2d centre;
    if (!IntersectLines(m1, Point2d(m1.x - d1.y, m1.y + d1.x), m2, Point2d(m2.x - d2.y, m2.y + d2.x),
                        kLinesUnlimited, centre))
        return false;
    circle.centre = centre;
    circle.radius = PointDistance(centre, p1);
    circle.a1 = VectorAngle(centre, p1);
    circle.a2 = RaiseAngleToAtLeast(VectorAngle(centre, p2), circle.a1);
    circle.a3 = RaiseAngleToAtLeast(VectorAngle(centre, p3), circle.a1);
    return true;
}

}  // namespace

double RaiseAngleToAtLeast(double angle, double floor)
{
    if (!(angle < floor) || !std::isfinite(floor))
        return angle;
    const double gap = floor - angle;
    if (gap > kManyTurns)
        angle += std::floor(gap / kTwoPi) * kTwoPi;
    while (angle < floor) {
        const double next = angle + kTwoPi;
        if (next == angle)
            return floor;  // a turn is below the spacing of doubles here
        angle = next;
    }
    return angle;
}

double LowerAngleToAtMost(double angle, double ceiling)
{
    if (!(angle > ceiling) || !std::isfinite(ceiling))
        return angle;
    const double gap = angle - ceiling;
    if (gap > kManyTurns)
        angle -= std::floor(gap / kTwoPi) * kTwoPi;
    while (angle > ceiling) {
        const double next = angle - kTwoPi;
        if (next == angle)
            return ceiling;
        angle = next;
    }
    return angle;
}

double PointLineDistance(const Point2d& p, const Point2d& a, const Point2d& b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    if (dx * dx + dy * dy < kGeometryTolerance)
        return PointDistance(p, a);
    return std::fabs((a.x - p.x) * (b.y - p.y) - (b.x - p.x) * (a.y - p.y)) / PointDistance(a, b);
}

double PointSegmentDistance(const Point2d& p, const Point2d& a, const Point2d& b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double e = (p.x - a.x) * dx + (p.y - a.y) * dy;
    if (e <= 0.0)
        return PointDistance(p, a);
    const double squaredLength = dx * dx + dy * dy;
    if (e >= squaredLength)
        return PointDistance(p, b);
    const double t = e / squaredLength;
    return PointDistance(p, Point2d(a.x + t * dx, a.y + t * dy));
}

bool PerpendicularFoot(const Point2d& p, const Point2d& a, const Point2d& b, Point2d& foot)
{
    // Projected directly: crossing the line with the perpendicular through P would count short
    // lines as parallel to their own perpendicular.
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double squaredLength = dx * dx + dy * dy;
    if (squaredLength == 0.0)
        return false;
    const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / squaredLength;
    foot = Point2d(a.x + t * dx, a.y + t * dy);
    return true;
}

void PerpendicularFootOnSegment(const Point2d& p, const Point2d& a, const Point2d& b, Point2d& foot)
{
    PerpendicularFoot(p, a, b, foot);
}

int ClassifyPointToBox(const Point2d& p, const Point2d& a, const Point2d& b)
{
    const double minX = std::min(a.x, b.x);
    const double maxX = std::max(a.x, b.x);
    const double minY = std::min(a.y, b.y);
    const double maxY = std::max(a.y, b.y);
    const bool withinX = minX < p.x && p.x < maxX;
    const bool withinY = minY < p.y && p.y < maxY;
    if (withinX && withinY)
        return kBoxInside;
    if (p.x < minX)
        return withinY ? kBoxLeft : kBoxOutside;
    if (p.x > maxX)
        return withinY ? kBoxRight : kBoxOutside;
    if (p.y > maxY)
        return withinX ? kBoxAbove : kBoxOutside;
    if (p.y < minY)
        return withinX ? kBoxBelow : kBoxOutside;
    return kBoxOnOutline;
}

bool IsPolygonCounterClockwise(const Point2d* points, int32_t count)
{
    if (count <= 2)
        return true;
    // The centroid of a vertex triple lies inside whenever that vertex is an ear; every simple
    // polygon has an ear among the triples tested.
    int classification = -1;
    for (int32_t i = 0; i + 2 < count; ++i) {
        const Point2d centroid((points[i].x + points[i + 1].x + points[i + 2].x) / 3.0,
                               (points[i].y + points[i + 1].y + points[i + 2].y) / 3.0);
        classification = PointInPolygon(centroid, points, count);
        if (classification > 0)
            break;
    }
    return classification != 2;
}

void GetArcExtents(const Point2d& centre, double radius, double start, double end, Point2d& min, Point2d& max)
{
    const Point2d first = PointOnCircle(centre, radius, start);
    const Point2d last = PointOnCircle(centre, radius, end);
    min = Point2d(std::min(first.x, last.x), std::min(first.y, last.y));
    max = Point2d(std::max(first.x, last.x), std::max(first.y, last.y));
    // Quadrant points strictly inside the sweep widen the box; they lie on the axes through the
    // centre, so their coordinates are exact.
    const double quadrantAngles[4] = {0.0, kHalfPi, kPi, 3.0 * kHalfPi};
    const Point2d quadrantPoints[4] = {Point2d(centre.x + radius, centre.y), Point2d(centre.x, centre.y + radius),
                                       Point2d(centre.x - radius, centre.y), Point2d(centre.x, centre.y - radius)};
    for (int i = 0; i < 4; ++i) {
        if (RaiseAngleToAtLeast(quadrantAngles[i], start) < end) {
            const Point2d& q = quadrantPoints[i];
            min = Point2d(std::min(min.x, q.x), std::min(min.y, q.y));
            max = Point2d(std::max(max.x, q.x), std::max(max.y, q.y));
        }
    }
}

bool NearestPointOnArc(const Point2d& p, const Point2d& centre, double radius, double start, double end,
                       Point2d& out)
{
    double a = VectorAngle(centre, p);
    NormalizeAngle(a);
    a = RaiseAngleToAtLeast(a, start);
    bool found = false;
    double nearestDistance = 0.0;
    if (a <= end) {
        out = PointOnCircle(centre, radius, a);
        nearestDistance = PointDistance(out, p);
        found = true;
    }
    double b = a + kPi;
    NormalizeAngle(b);
    b = RaiseAngleToAtLeast(b, start);
    if (b > end)
        return found;
    const Point2d opposite = PointOnCircle(centre, radius, b);
    if (!found || PointDistance(opposite, p) < nearestDistance)
        out = opposite;
    return true;
}

double PointArcDistance(const Point2d& p, const Point2d& centre, double radius, double start, double end)
{
    // Only the nearest point of the circle measures the distance: when it lies outside the sweep,
    // the arc comes nearest at one of its ends (the opposite point would be the farthest one).
    const double a = RaiseAngleToAtLeast(VectorAngle(centre, p), start);
    if (a <= end)
        return std::fabs(PointDistance(p, centre) - radius);
    return std::min(PointDistance(p, PointOnCircle(centre, radius, start)),
                    PointDistance(p, PointOnCircle(centre, radius, end)));
}

bool CircleFrom3Points(const Point2d& p1, const Point2d& p2, const Point2d& p3, Point2d& centre, double* radius,
                       double* bulge)
{
    ThreePointCircle circle;
    if (!CircleThroughThreePoints(p1, p2, p3, circle))
        return false;
    centre = circle.centre;
    if (radius)
        *radius = circle.radius;
    if (bulge) {
        const double chord = PointDistance(p1, p3);
        if (!(chord > 0.0)) {
            *bulge = 0.0;
        } else {
            const bool counterClockwise = circle.a3 >= circle.a2;
            double a1 = circle.a1;
            double a3 = circle.a3;
            if (!counterClockwise) {
                NormalizeAngle(a3);
                a1 = RaiseAngleToAtLeast(a1, a3);
            }
            const Point2d middle = PointOnCircle(circle.centre, circle.radius, (a1 + a3) / 2.0);
            Point2d chordMiddle;
            Midpoint(p1, p3, chordMiddle);
            const double sagitta = PointDistance(middle, chordMiddle);
            *bulge = (counterClockwise ? 2.0 : -2.0) * sagitta / chord;
        }
    }
    return true;
}

bool ArcFrom3Points(const Point2d& p1, const Point2d& p2, const Point2d& p3, Point2d& centre, double& radius,
                    double& start, double& end)
{
    ThreePointCircle circle;
    if (!CircleThroughThreePoints(p1, p2, p3, circle))
        return false;
    centre = circle.centre;
    radius = circle.radius;
    if (circle.a3 >= circle.a2) {
        start = circle.a1;
        end = circle.a3;
    } else {
        // Clockwise points: the counter-clockwise sweep from P3 to P1 passes P2.
        start = circle.a3;
        end = circle.a1;
    }
    return true;
}

bool ArcFromBulge(const Point2d& p1, const Point2d& p2, double bulge, Point2d& centre, double* radius,
                  Point2d* middle)
{
    if (bulge == 0.0 || p1 == p2)
        return false;
    const double halfChord = PointDistance(p1, p2) / 2.0;
    const double sagitta = std::fabs(bulge) * halfChord;
    const double arcRadius = (sagitta * sagitta + halfChord * halfChord) / (2.0 * sagitta);
    // A bulge so flat that the sagitta vanishes in rounding has no representable circle.
    if (!(sagitta > 0.0) || !std::isfinite(arcRadius))
        return false;
    Point2d chordMiddle;
    Midpoint(p1, p2, chordMiddle);
    const double phi = VectorAngle(p1, p2) + (bulge > 0.0 ? kHalfPi : -kHalfPi);
    const Point2d arcCentre(chordMiddle.x + (arcRadius - sagitta) * std::cos(phi),
                            chordMiddle.y + (arcRadius - sagitta) * std::sin(phi));
    centre = arcCentre;
    if (radius)
        *radius = arcRadius;
    if (middle) {
        double a1 = VectorAngle(arcCentre, p1);
        const double a2 = VectorAngle(arcCentre, p2);
        a1 = bulge > 0.0 ? LowerAngleToAtMost(a1, a2) : RaiseAngleToAtLeast(a1, a2);
        *middle = PointOnCircle(arcCentre, arcRadius, (a1 + a2) / 2.0);
    }
    return true;
}

bool BulgeFromCentre(const Point2d& a, const Point2d& centre, const Point2d& b, int8_t counterClockwise,
                     double& bulge)
{
    const double radius = PointDistance(centre, a);
    const double towardsB = PointDistance(centre, b);
    if (towardsB == 0.0)
        return false;
    const Point2d q(centre.x + radius * (b.x - centre.x) / towardsB, centre.y + radius * (b.y - centre.y) / towardsB);
    const double halfChord = PointDistance(a, q) / 2.0;
    if (!(halfChord > 0.0))
        return false;  // no chord: the arc would be empty or the whole circle
    const double apothem = radius <= halfChord ? 0.0 : std::sqrt(radius * radius - halfChord * halfChord);
    const bool centreLeft = PointSideOfLine(centre, a, q) == 1;
    // With the centre left of the chord a counter-clockwise arc is the minor one.
    const bool minorArc = (counterClockwise != 0) == centreLeft;
    bulge = (minorArc ? radius - apothem : radius + apothem) / halfChord;
    return true;
}

void OffsetCorner(const Point2d& p0, const Point2d& p1, const Point2d& p2, double h0, double h1, double h2,
                  Point2d& left, Point2d& right)
{
    const double q = VectorAngle(p0, p1);
    const double r = VectorAngle(p1, p2);
    double turn = q - r;
    NormalizeAngle(turn);
    if (turn > kPi)
        turn = kTwoPi - turn;
    const Point2d nq(-std::sin(q), std::cos(q));  // left normal of P0-P1
    const Point2d plainLeft(p1.x + h1 * nq.x, p1.y + h1 * nq.y);
    const Point2d plainRight(p1.x - h1 * nq.x, p1.y - h1 * nq.y);
    // Straight on, or turning back on itself, the offset edges do not meet: the corner takes the
    // plain offsets of P1.
    if (turn < 1e-10 || turn > kPi - 1e-10) {
        left = plainLeft;
        right = plainRight;
        return;
    }
    const Point2d nr(-std::sin(r), std::cos(r));  // left normal of P1-P2
    if (!CrossLinesExactly(Point2d(p0.x + h0 * nq.x, p0.y + h0 * nq.y), plainLeft,
                           Point2d(p1.x + h1 * nr.x, p1.y + h1 * nr.y), Point2d(p2.x + h2 * nr.x, p2.y + h2 * nr.y),
                           left))
        left = plainLeft;
    if (!CrossLinesExactly(Point2d(p0.x - h0 * nq.x, p0.y - h0 * nq.y), plainRight,
                           Point2d(p1.x - h1 * nr.x, p1.y - h1 * nr.y), Point2d(p2.x - h2 * nr.x, p2.y - h2 * nr.y),
                           right))
        right = plainRight;
}

bool ArcToPoints(const Point2d& centre, double radius, double start, double end, int32_t n, PointArray& points)
{
    if (n <= 0)
        return true;
    if (!points.Reserve(n, PointArray::kDefaultGrowBy))
        return false;
    if (n == 1)
        return points.Add(PointOnCircle(centre, radius, start));
    const double step = (end - start) / (n - 1);
    for (int32_t i = 0; i + 1 < n; ++i)
        points.Add(PointOnCircle(centre, radius, start + i * step));
    return points.Add(PointOnCircle(centre, radius, end));
}
