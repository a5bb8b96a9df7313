/*
 * Combines the answers of a set of boundary edges for trim and extend. The extend queries ask each
 * edge for its hit and keep the one met first beyond the moving end. The cut queries gather every
 * edge's crossings into one point list. The array owns its curves through unique pointers and
 * keeps its own capacity count next to the vector's.
 */
#include "drawing/BoundaryCurveArray.h"

#include "drawing/Angle.h"
#include "drawing/Geometry.h"
#include "drawing/PointArray.h"

namespace {

// Smallest growth step of Reserve; a larger request gets this added on top of the room it asked
// for.
constexpr int32_t kGrowBy = 8;

// One edge's hits onto the list: two of them the second first.
void AppendHits(PointArray& points, int32_t count, const Point2d (&hits)[2])
{
    // A count of 0, or any value other than 1 or 2, adds nothing.
    if (count == 2) {
        points.Add(hits[1]);
        points.Add(hits[0]);
    } else if (count == 1) {
        points.Add(hits[0]);
    }
}

}  // namespace

void BoundaryCurveArray::Reserve(int32_t n)
{
    // Example: with capacity 8 and 7 curves, Reserve(1) tests 8 < 8, which is false, so the
    // capacity grows to 16; Reserve(10) on an empty array grows it from 0 to 18.
    if (Count() + n < capacity_)
        return;
    capacity_ += n <= kGrowBy ? kGrowBy : n + kGrowBy;
    items_.reserve(static_cast<size_t>(capacity_));
}

void BoundaryCurveArray::Append(std::unique_ptr<BoundaryCurve> curve)
{
    if (!curve)
        return;
    Reserve(1);
    items_.push_back(std::move(curve));
}

void BoundaryCurveArray::Clear()
{
    items_.clear();
    items_.shrink_to_fit();
    capacity_ = 0;
}

bool BoundaryCurveArray::ExtendArc(const Point2d& centre, double radius, double fixedAngle, double movingAngle,
                                   bool ccw, bool extendEdges, Point2d& out) const
{
    // After this the moving angle lies beyond the fixed one in the arc's direction, so each hit
    // angle below can be measured against it.
    BoundaryCurve::ArrangeArcAngles(fixedAngle, movingAngle, ccw);
    bool found = false;
    double best = 0.0;
    for (const auto& curve : items_) {
        Point2d hits[2];
        if (!curve->ExtendArcHit(centre, radius, fixedAngle, movingAngle, ccw, extendEdges, hits))
            continue;
        double angle = VectorAngle(centre, hits[0]);
        // Each hit angle is moved by whole turns until it lies strictly past movingAngle in the
        // arc's direction; the smallest wins for ccw, the largest for clockwise. Example ccw: with
        // moving angle 1.0, a hit at 0.5 becomes 0.5 + 2π ≈ 6.78, so a hit at 2.0 comes first.
        if (ccw) {
            while (angle <= movingAngle)
                angle += kTwoPi;
        } else {
            while (angle >= movingAngle)
                angle -= kTwoPi;
        }
        if (!found || (ccw ? angle < best : angle > best)) {
            best = angle;
            out = hits[0];
            found = true;
        }
    }
    return found;
}

bool BoundaryCurveArray::ExtendLine(const Point2d& fixedEnd, const Point2d& movingEnd, bool extendEdges,
                                    Point2d& out) const
{
    bool found = false;
    double best = 0.0;
    for (const auto& curve : items_) {
        Point2d hits[2];
        if (!curve->ExtendLineHit(fixedEnd, movingEnd, extendEdges, hits))
            continue;
        // Only a strictly smaller distance replaces the best, so on a tie the earlier edge is
        // kept.
        const double distance = PointDistance(hits[0], movingEnd);
        if (!found || distance < best) {
            best = distance;
            out = hits[0];
            found = true;
        }
    }
    return found;
}

int32_t BoundaryCurveArray::CutArc(const Point2d& centre, double radius, double start, double end, bool extendEdges,
                                   PointArray& points) const
{
    points.RemoveAll();
    for (const auto& curve : items_) {
        Point2d hits[2];
        AppendHits(points, curve->CutArc(centre, radius, start, end, extendEdges, hits), hits);
    }
    return points.Count();
}

int32_t BoundaryCurveArray::CutLine(const Point2d& p1, const Point2d& p2, int32_t lineKind, bool extendEdges,
                                    PointArray& points) const
{
    points.RemoveAll();
    for (const auto& curve : items_) {
        Point2d hits[2];
        AppendHits(points, curve->CutLine(p1, p2, lineKind, extendEdges, hits), hits);
    }
    return points.Count();
}
