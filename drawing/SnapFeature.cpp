/*
 * Finds snap points on a drawing feature and answers geometric queries about it. A feature is a
 * point, a line (segment, ray or unbounded), or an arc given by centre, radius and start and end
 * angles. Evaluate asks one helper per requested mode for a candidate and keeps the one nearest
 * the cursor. SplitAt cuts a line or arc into two newly allocated pieces of fitting extent. The
 * remaining methods give end points, length, bounding box, containment, tangent directions and the
 * crossings of two features; line pairs dispatch on their two extents to the shared intersection
 * routines.
 */
#include "drawing/SnapFeature.h"

#include "drawing/Angle.h"
#include "drawing/Geometry.h"
#include "drawing/Intersections.h"

#include <cmath>

namespace {

// Serves both as an angle margin and as the lower margin of the line parameter in
// NearestCandidate.
constexpr double kTolerance = kGeometryTolerance;

enum class LineExtent { Segment, Infinite, Ray };

// kSegment is a segment, kRay and every kind above it a ray, and any other kind an unbounded line.
LineExtent ExtentOf(int16_t lineKind)
{
    if (lineKind == SnapFeature::kSegment)
        return LineExtent::Segment;
    return lineKind >= SnapFeature::kRay ? LineExtent::Ray : LineExtent::Infinite;
}

Point2d StartPointOf(const SnapFeature& arc)
{
    return PointOnCircle(arc.centre, arc.radius, arc.startAngle);
}

Point2d EndPointOf(const SnapFeature& arc)
{
    return PointOnCircle(arc.centre, arc.radius, arc.endAngle);
}

// The nearer of two candidates to the cursor; the first on equal distances.
const Point2d& NearerOf(const Point2d& first, const Point2d& second, const Point2d& cursor)
{
    return PointDistance(second, cursor) < PointDistance(first, cursor) ? second : first;
}

// The angle lifted by whole turns to at least the arc's start; whether it then lies within the end.
bool LiesInStoredSweep(const SnapFeature& arc, double angle, double& lifted)
{
    // Example: a sweep from 5.5 to 7.0 and an angle of 0.3 give 0.3 + 2π ≈ 6.583, which is at most
    // 7.0, so the angle lies in the sweep.
    lifted = RaiseAngleToAtLeast(angle, arc.startAngle);
    return lifted <= arc.endAngle;
}

// The points of the arc on the line through the centre in the direction of the angle: the one at
// the angle itself, or the opposite one when it alone lies in the sweep or is strictly nearer to the
// cursor. These are the feet of the perpendiculars on the arc from any point on that line.
bool ArcPointOnDiameter(const SnapFeature& arc, double angle, const Point2d& cursor, Point2d& out)
{
    double opposite = angle + kPi;
    NormalizeAngle(opposite);
    double lifted = 0.0;
    bool found = false;
    if (LiesInStoredSweep(arc, angle, lifted)) {
        out = PointOnCircle(arc.centre, arc.radius, lifted);
        found = true;
    }
    if (LiesInStoredSweep(arc, opposite, lifted)) {
        const Point2d other = PointOnCircle(arc.centre, arc.radius, lifted);
        if (!found || PointDistance(other, cursor) < PointDistance(out, cursor))
            out = other;
        found = true;
    }
    return found;
}

// A line offers its nearer stored point whatever its extent, so rays and unbounded lines snap to
// their two defining points; types other than point, line and arc give nothing.
bool EndPointCandidate(const SnapFeature& f, const Point2d& cursor, Point2d& out)
{
    switch (f.type) {
    case SnapFeature::kPoint:
        out = f.point;
        return true;
    case SnapFeature::kLine:
        out = NearerOf(f.start, f.end, cursor);
        return true;
    case SnapFeature::kArc:
        out = NearerOf(StartPointOf(f), EndPointOf(f), cursor);
        return true;
    default:
        return false;
    }
}

// Never fails: any type other than point or arc is handled as a line, halving its two stored
// points. An arc's middle sits at the mean of its stored angles, so 0.5 and 2.5 give 1.5.
bool MidPointCandidate(const SnapFeature& f, Point2d& out)
{
    if (f.type == SnapFeature::kPoint)
        out = f.point;
    else if (f.type == SnapFeature::kArc)
        out = PointOnCircle(f.centre, f.radius, (f.startAngle + f.endAngle) / 2.0);
    else
        Midpoint(f.start, f.end, out);
    return true;
}

// Lines have no centre, so they give no candidate.
bool CentreCandidate(const SnapFeature& f, Point2d& out)
{
    if (f.type == SnapFeature::kPoint)
        out = f.point;
    else if (f.type == SnapFeature::kArc)
        out = f.centre;
    else
        return false;
    return true;
}

bool TangentCandidate(const SnapFeature& f, const Point2d& last, const Point2d& cursor, Point2d& out)
{
    if (f.type == SnapFeature::kPoint) {
        out = f.point;
        return true;
    }
    if (f.type != SnapFeature::kArc)
        return false;
    Point2d halfway;
    Midpoint(f.centre, last, halfway);
    const double halfDistance = PointDistance(f.centre, halfway);
    // Written as a negation so that a NaN distance is refused as well.
    if (!(2.0 * halfDistance > f.radius))
        return false;  // the last point is inside or on the circle: no tangent from it
    // The tangent points see the centre and the last point at a right angle: they lie on the
    // circle whose diameter runs from the centre to the last point.
    Point2d points[2];
    // The helper circle is passed as a full turn, from 0 to kTwoPi.
    const int16_t count = IntersectArcs(f.centre, f.startAngle, f.endAngle, f.radius, halfway, 0.0, kTwoPi,
                                        halfDistance, kArcWithCircle, points);
    if (count == 0)
        return false;
    // With two tangent points the one nearer the cursor is taken, the first on a tie.
    out = count == 2 ? NearerOf(points[0], points[1], cursor) : points[0];
    return true;
}

bool PerpendicularCandidate(const SnapFeature& f, const Point2d& last, const Point2d& cursor, Point2d& out)
{
    switch (f.type) {
    case SnapFeature::kPoint:
        out = f.point;
        return true;
    case SnapFeature::kLine:
        return PerpendicularFoot(last, f.start, f.end, out);  // on the unbounded line, whatever the kind
    case SnapFeature::kArc:
        // Example: centre (0,0), radius 2, last point (0,5). The angle π/2 gives (0,2); (0,-2) is
        // taken only when it alone lies in the sweep or is strictly nearer the cursor.
        return ArcPointOnDiameter(f, VectorAngle(f.centre, last), cursor, out);
    default:
        return false;
    }
}

// Tries the angles 0, π/2, π and 3π/2, each lifted into the sweep. The nearest to the cursor wins,
// the earlier quarter on a tie. An arc that covers none of them gives nothing.
bool QuadrantCandidate(const SnapFeature& f, const Point2d& cursor, Point2d& out)
{
    if (f.type == SnapFeature::kPoint) {
        out = f.point;
        return true;
    }
    if (f.type != SnapFeature::kArc)
        return false;
    bool found = false;
    for (int quarter = 0; quarter < 4; ++quarter) {
        double lifted = 0.0;
        if (!LiesInStoredSweep(f, quarter * kHalfPi, lifted))
            continue;
        const Point2d candidate = PointOnCircle(f.centre, f.radius, lifted);
        if (!found || PointDistance(candidate, cursor) < PointDistance(out, cursor))
            out = candidate;
        found = true;
    }
    return found;
}

// For a line, the cursor is projected with parameter t along start→end. Example: start (0,0), end
// (10,0) and cursor (4,3) give t = 40/100 = 0.4, so the foot is (4,0). A line of zero length is
// refused before the division. Segments accept t from -kTolerance to 1.0000001 and rays any t from
// -kTolerance up; unbounded lines accept every t. Since t is not clamped, an accepted foot may lie
// just beyond an end.
bool NearestCandidate(const SnapFeature& f, const Point2d& cursor, Point2d& out)
{
    switch (f.type) {
    case SnapFeature::kPoint:
        out = f.point;
        return true;
    case SnapFeature::kLine: {
        const double dx = f.end.x - f.start.x;
        const double dy = f.end.y - f.start.y;
        const double squaredLength = dx * dx + dy * dy;
        if (squaredLength == 0.0)
            return false;
        const double t = ((cursor.x - f.start.x) * dx + (cursor.y - f.start.y) * dy) / squaredLength;
        const LineExtent extent = ExtentOf(f.lineKind);
        if (extent == LineExtent::Segment && (t < -kTolerance || t > 1.0000001))
            return false;
        if (extent == LineExtent::Ray && t < -kTolerance)
            return false;
        out = Point2d(f.start.x + t * dx, f.start.y + t * dy);
        return true;
    }
    case SnapFeature::kArc:
        return ArcPointOnDiameter(f, VectorAngle(f.centre, cursor), cursor, out);
    default:
        return false;
    }
}

// Only type, kind and the two points are set; every other field keeps what a newly made
// SnapFeature holds.
std::unique_ptr<SnapFeature> MakeLinePiece(int16_t kind, const Point2d& start, const Point2d& end)
{
    auto piece = std::make_unique<SnapFeature>();
    piece->type = SnapFeature::kLine;
    piece->lineKind = kind;
    piece->start = start;
    piece->end = end;
    return piece;
}

// Takes only centre and radius from the source arc; the angles are those given.
std::unique_ptr<SnapFeature> MakeArcPiece(const SnapFeature& arc, double startAngle, double endAngle)
{
    auto piece = std::make_unique<SnapFeature>();
    piece->type = SnapFeature::kArc;
    piece->centre = arc.centre;
    piece->radius = arc.radius;
    piece->startAngle = startAngle;
    piece->endAngle = endAngle;
    return piece;
}

// The angle of the arc's tangent at P that points into the arc: forward at its start, backward
// elsewhere.
double ArcTangentAngleAt(const SnapFeature& arc, const Point2d& p)
{
    const double a = VectorAngle(arc.centre, p);
    // At the start (within kTolerance), the tangent is turned a quarter forward, a + π/2; anywhere
    // else it is turned back, a − π/2. Example: start angle 0 and p at angle 0 give π/2.
    return std::fabs(a - arc.startAngle) < kTolerance ? a + kHalfPi : a - kHalfPi;
}

// Each of the nine extent pairs has its own branch. With a segment and an unbounded line, the
// segment goes first, as the mode names a first segment. Unbounded lines go before rays, and
// segments before rays. The final else is the segment-with-ray pair. At most one crossing is
// written.
int16_t IntersectLineFeatures(const SnapFeature& a, const SnapFeature& b, Point2d& out)
{
    const LineExtent kindA = ExtentOf(a.lineKind);
    const LineExtent kindB = ExtentOf(b.lineKind);
    Point2d crossing;
    bool crosses = false;
    if (kindA == LineExtent::Segment && kindB == LineExtent::Segment)
        crosses = IntersectLines(a.start, a.end, b.start, b.end, kLinesBothSegments, crossing);
    else if (kindA == LineExtent::Segment && kindB == LineExtent::Infinite)
        crosses = IntersectLines(a.start, a.end, b.start, b.end, kLinesFirstSegment, crossing);
    else if (kindA == LineExtent::Infinite && kindB == LineExtent::Segment)
        crosses = IntersectLines(b.start, b.end, a.start, a.end, kLinesFirstSegment, crossing);
    else if (kindA == LineExtent::Infinite && kindB == LineExtent::Infinite)
        crosses = IntersectLines(b.start, b.end, a.start, a.end, kLinesUnlimited, crossing);
    else if (kindA == LineExtent::Ray && kindB == LineExtent::Ray)
        crosses = IntersectRays(b.start, b.end, a.start, a.end, crossing);
    else if (kindA == LineExtent::Ray && kindB == LineExtent::Infinite)
        crosses = IntersectLineRay(b.start, b.end, a.start, a.end, crossing);
    else if (kindA == LineExtent::Infinite && kindB == LineExtent::Ray)
        crosses = IntersectLineRay(a.start, a.end, b.start, b.end, crossing);
    else if (kindA == LineExtent::Ray && kindB == LineExtent::Segment)
        crosses = IntersectSegmentRay(b.start, b.end, a.start, a.end, crossing);
    else
        crosses = IntersectSegmentRay(a.start, a.end, b.start, b.end, crossing);  // segment with ray
    if (!crosses)
        return 0;
    out = crossing;
    return 1;
}

int16_t IntersectLineWithArcFeature(const SnapFeature& line, const SnapFeature& arc, Point2d (&out)[2])
{
    // Segment mode is the default; unbounded lines and rays switch to their own modes.
    int16_t mode = kSegmentWithArc;
    if (ExtentOf(line.lineKind) == LineExtent::Infinite)
        mode = kLineWithArc;
    else if (ExtentOf(line.lineKind) == LineExtent::Ray)
        mode = kRayWithArc;
    return IntersectLineArc(arc.centre, arc.startAngle, arc.endAngle, arc.radius, line.start, line.end, mode, out);
}

}  // namespace

// The modes tried are those both requested and enabled in the feature's own modes. Tangent and
// perpendicular are skipped when lastPoint is null. Node and insertion apply to point features
// only. On a point every mode yields the same point, so the earliest requested mode in this order
// wins: asking for mid point and node returns kSnapMidPoint. A return of 0 means no candidate.
uint32_t SnapFeature::Evaluate(const Point2d* lastPoint, const Point2d& cursor, uint32_t requestedModes,
                               Point2d& snapPoint, double& distance) const
{
    const uint32_t wanted = requestedModes & modes;
    uint32_t bestMode = 0;
    Point2d bestPoint;
    double bestDistance = 0.0;
    // Candidates come in the order of the modes; a later one wins only when strictly nearer.
    const auto consider = [&](uint32_t mode, const Point2d& candidate) {
        const double d = PointDistance(candidate, cursor);
        if (bestMode == 0 || d < bestDistance) {
            bestMode = mode;
            bestPoint = candidate;
            bestDistance = d;
        }
    };
    Point2d candidate;
    if ((wanted & kSnapEndPoint) && EndPointCandidate(*this, cursor, candidate))
        consider(kSnapEndPoint, candidate);
    if ((wanted & kSnapMidPoint) && MidPointCandidate(*this, candidate))
        consider(kSnapMidPoint, candidate);
    if ((wanted & kSnapCenter) && CentreCandidate(*this, candidate))
        consider(kSnapCenter, candidate);
    if ((wanted & kSnapTangent) && lastPoint && TangentCandidate(*this, *lastPoint, cursor, candidate))
        consider(kSnapTangent, candidate);
    if ((wanted & kSnapPerpendicular) && lastPoint && PerpendicularCandidate(*this, *lastPoint, cursor, candidate))
        consider(kSnapPerpendicular, candidate);
    if ((wanted & kSnapQuadrant) && QuadrantCandidate(*this, cursor, candidate))
        consider(kSnapQuadrant, candidate);
    if ((wanted & kSnapNearest) && NearestCandidate(*this, cursor, candidate))
        consider(kSnapNearest, candidate);
    if ((wanted & kSnapNode) && type == kPoint)
        consider(kSnapNode, point);
    if ((wanted & kSnapInsertion) && type == kPoint)
        consider(kSnapInsertion, point);
    // snapPoint and distance are written only when some mode won; after a return of 0 they keep
    // the caller's values.
    if (bestMode != 0) {
        snapPoint = bestPoint;
        distance = bestDistance;
    }
    return bestMode;
}

bool SnapFeature::SplitAt(const Point2d& p, std::unique_ptr<SnapFeature>& first,
                          std::unique_ptr<SnapFeature>& second) const
{
    // Both outputs are cleared first, so a refused split, or a feature that is a point, leaves
    // them null.
    first.reset();
    second.reset();
    if (type == kLine)
        return SplitLineAt(p, first, second);
    if (type == kArc)
        return SplitArcAt(p, first, second);
    return false;
}

bool SnapFeature::SplitLineAt(const Point2d& p, std::unique_ptr<SnapFeature>& first,
                              std::unique_ptr<SnapFeature>& second) const
{
    const Point2d direction(end.x - start.x, end.y - start.y);
    // The pieces reuse the stored direction vector from p. Example: start (0,0), end (2,0) and p
    // (5,0) give an unbounded split into the rays (5,0)→(7,0) and (5,0)→(3,0).
    const Point2d ahead(p.x + direction.x, p.y + direction.y);
    switch (ExtentOf(lineKind)) {
    case LineExtent::Infinite:
        first = MakeLinePiece(kRay, p, ahead);
        second = MakeLinePiece(kRay, p, Point2d(p.x - direction.x, p.y - direction.y));
        return true;
    case LineExtent::Ray:
        // A ray split at its origin would leave an empty segment. p is only compared with the
        // ends; it is taken to lie on the line.
        if (ArePointsClose(p, start))
            return false;
        first = MakeLinePiece(kSegment, start, p);
        second = MakeLinePiece(kRay, p, ahead);
        return true;
    case LineExtent::Segment:
    default:
        if (ArePointsClose(p, start) || ArePointsClose(p, end))
            return false;
        first = MakeLinePiece(kSegment, start, p);
        second = MakeLinePiece(kSegment, p, end);
        return true;
    }
}

bool SnapFeature::SplitArcAt(const Point2d& p, std::unique_ptr<SnapFeature>& first,
                             std::unique_ptr<SnapFeature>& second) const
{
    // Lifting to start − kTolerance keeps a point a rounding error before the start near the
    // start, instead of a full turn later, so that the next test refuses it.
    double split = RaiseAngleToAtLeast(VectorAngle(centre, p), startAngle - kTolerance);
    if (std::fabs(split - startAngle) < kTolerance || std::fabs(split - endAngle) < kTolerance)
        return false;
    first = MakeArcPiece(*this, startAngle, split);
    // The second piece runs from the split to the end in one turn; the record itself keeps its
    // angles.
    double secondEnd = endAngle;
    NormalizeAngle(secondEnd);
    NormalizeAngle(split);
    secondEnd = RaiseAngleToAtLeast(secondEnd, split);
    second = MakeArcPiece(*this, split, secondEnd);
    return true;
}

void SnapFeature::GetStartPoint(Point2d& out) const
{
    // Other types leave out untouched.
    if (type == kLine)
        out = start;
    else if (type == kArc)
        out = StartPointOf(*this);
}

void SnapFeature::GetEndPoint(Point2d& out) const
{
    // Other types leave out untouched.
    if (type == kLine)
        out = end;
    else if (type == kArc)
        out = EndPointOf(*this);
}

double SnapFeature::GetLength() const
{
    if (type == kLine)
        return PointDistance(start, end);
    // The sweep times the radius: radius 2 over π/2 gives π. A line's length is measured between
    // its stored points even for rays and unbounded lines.
    if (type == kArc)
        return std::fabs(endAngle - startAngle) * radius;
    return 0.0;
}

void SnapFeature::GetExtents(double& minX, double& minY, double& maxX, double& maxY) const
{
    Point2d min;
    Point2d max;
    if (type == kLine) {
        min = Point2d(std::fmin(start.x, end.x), std::fmin(start.y, end.y));
        max = Point2d(std::fmax(start.x, end.x), std::fmax(start.y, end.y));
    } else if (type == kArc) {
        GetArcExtents(centre, radius, startAngle, endAngle, min, max);
    } else {
        // Other types leave all four outputs untouched.
        return;
    }
    minX = min.x;
    minY = min.y;
    maxX = max.x;
    maxY = max.y;
}

bool SnapFeature::IsEndPoint(const Point2d& p) const
{
    // For rays and unbounded lines, the two defining points count as ends too.
    if (type == kLine)
        return ArePointsClose(p, start) || ArePointsClose(p, end);
    if (type == kArc)
        return ArePointsClose(p, StartPointOf(*this)) || ArePointsClose(p, EndPointOf(*this));
    return false;
}

bool SnapFeature::ContainsPoint(const Point2d& p) const
{
    if (type == kLine)
        return PointSideOfLine(p, start, end) == 0 && PointInSegmentBox(start, end, p);
    if (type == kArc)
        return std::fabs(PointDistance(p, centre) - radius) < kTolerance
               && AngleInSweep(startAngle, endAngle, VectorAngle(centre, p));
    return false;
}

bool SnapFeature::IsInArcSegment(const Point2d& p) const
{
    if (type != kArc)
        return false;
    // The region cut off by the chord: within the radius plus kTolerance, and not on side 1 of the
    // chord from the start point to the end point.
    return PointDistance(p, centre) < radius + kTolerance
           && PointSideOfLine(p, StartPointOf(*this), EndPointOf(*this)) != 1;
}

void SnapFeature::GetDirectionAt(const Point2d& p, Point2d& out) const
{
    if (type == kLine) {
        // For a line, out is a difference vector pointing into the line from p, as long as the
        // line. For an arc, out is a point 10 units from p along the tangent; for other types, it
        // is untouched.
        out = ArePointsClose(p, start) ? Point2d(end.x - start.x, end.y - start.y)
                                       : Point2d(start.x - end.x, start.y - end.y);
    } else if (type == kArc) {
        const double a = ArcTangentAngleAt(*this, p);
        out = Point2d(p.x + 10.0 * std::cos(a), p.y + 10.0 * std::sin(a));
    }
}

double SnapFeature::GetTangentAngleAt(const Point2d& p) const
{
    double angle;
    // Every type but a line, points included, goes through the arc formula. Example: a line
    // (0,0)–(0,5) at its end gives atan2(-5,0) = -π/2 before normalising.
    if (type == kLine)
        angle = ArePointsClose(p, start) ? std::atan2(end.y - start.y, end.x - start.x)
                                         : std::atan2(start.y - end.y, start.x - end.x);
    else
        angle = ArcTangentAngleAt(*this, p);
    NormalizeAngle(angle);
    return angle;
}

double SnapFeature::ChordAngleFrom(const Point2d& p, double hintAngle, double distance) const
{
    if (type == kLine)
        return hintAngle;
    // The points of the feature's full circle at the given distance from p. Example: centre (0,0),
    // radius 5, p (5,0) and distance 5√2 give (0,5) and (0,-5). A hint of π/2 picks (0,5), and the
    // result is 3π/4.
    Point2d points[2];
    if (IntersectArcs(p, 0.0, kTwoPi, distance, centre, 0.0, kTwoPi, radius, kCircles, points) == 0)
        return hintAngle;  // no point of the circle lies at that distance
    const double hx = std::cos(hintAngle);
    const double hy = std::sin(hintAngle);
    // A positive dot product with the hint direction means ahead; otherwise the second point is
    // taken.
    const bool firstAhead = (points[0].x - p.x) * hx + (points[0].y - p.y) * hy > 0.0;
    return VectorAngle(p, firstAhead ? points[0] : points[1]);
}

int16_t IntersectSnapFeatures(const SnapFeature& a, const SnapFeature& b, Point2d (&out)[2])
{
    const bool aCurve = a.type == SnapFeature::kLine || a.type == SnapFeature::kArc;
    const bool bCurve = b.type == SnapFeature::kLine || b.type == SnapFeature::kArc;
    // Points and any other types have no crossings.
    if (!aCurve || !bCurve)
        return 0;
    if (a.type == SnapFeature::kLine && b.type == SnapFeature::kLine)
        return IntersectLineFeatures(a, b, out[0]);
    if (a.type == SnapFeature::kArc && b.type == SnapFeature::kArc)
        return IntersectArcs(a.centre, a.startAngle, a.endAngle, a.radius, b.centre, b.startAngle, b.endAngle,
                             b.radius, kArcs, out);
    // Mixed pairs always pass the line first.
    return a.type == SnapFeature::kLine ? IntersectLineWithArcFeature(a, b, out)
                                        : IntersectLineWithArcFeature(b, a, out);
}
