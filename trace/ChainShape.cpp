#include "trace/ChainShape.h"

#include "trace/TraceGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The arm over which a turn is measured, and the turn that makes a corner. A circle of radius r
// turns by about arm / r over an arm: 40 degrees at the smallest circles traced (radius 3), and
// the steps of pixels add up to 20 more; a square's corner turns by 90 degrees.
constexpr double kArm = 2.0;
constexpr double kCornerTurn = 70.0 * std::numbers::pi / 180.0;
// The ends of an unclosed chain that make a ring: one pixel step apart, diagonal included.
constexpr double kRingGap = 1.5;
// Rings of fewer pixels than this are too small for a circle.
constexpr size_t kSmallestRing = 6;

double Distance(const Point2d& a, const Point2d& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace

ChainShape::ChainShape(const TraceChain& chain)
{
    points_.reserve(chain.points.size());
    for (const TracePoint& p : chain.points)
        points_.emplace_back(p.x, p.y);
    Close(chain.closed);
}

ChainShape::ChainShape(const std::vector<TracePoint>& points, bool closed)
{
    points_.reserve(points.size());
    for (const TracePoint& p : points)
        points_.emplace_back(p.x, p.y);
    Close(closed);
}

void ChainShape::Close(bool closed)
{
    // A closed outline chain repeats its first point last.
    if (closed && points_.size() > 1 && Distance(points_.front(), points_.back()) < 1e-9)
        points_.pop_back();
    ring_ = points_.size() >= 3 && (closed || Distance(points_.front(), points_.back()) <= kRingGap);
}

bool ChainShape::IsRing() const
{
    return ring_;
}

size_t ChainShape::Walk(size_t i, int direction) const
{
    const size_t n = points_.size();
    double walked = 0.0;
    size_t j = i;
    for (size_t steps = 0; steps + 1 < n && walked < kArm; ++steps) {
        size_t k = 0;
        if (direction > 0) {
            if (j + 1 == n && !ring_)
                break;
            k = (j + 1) % n;
        } else {
            if (j == 0 && !ring_)
                break;
            k = (j + n - 1) % n;
        }
        walked += Distance(points_[j], points_[k]);
        j = k;
    }
    return j;
}

double ChainShape::TurnAt(size_t i) const
{
    const Point2d& p = points_[i];
    const Point2d& before = points_[Walk(i, -1)];
    const Point2d& after = points_[Walk(i, 1)];
    const double ax = p.x - before.x, ay = p.y - before.y;
    const double bx = after.x - p.x, by = after.y - p.y;
    if ((ax == 0 && ay == 0) || (bx == 0 && by == 0))
        return 0.0;
    return std::fabs(std::atan2(ax * by - ay * bx, ax * bx + ay * by));
}

std::vector<Point2d> ChainShape::Corners() const
{
    std::vector<Point2d> corners;
    const size_t n = points_.size();
    if (n < 3)
        return corners;
    std::vector<double> turns(n);
    for (size_t i = 0; i < n; ++i)
        turns[i] = TurnAt(i);
    // The sharpest point of each stretch of sharp turns stands for the corner.
    for (size_t i = 0; i < n; ++i) {
        if (turns[i] < kCornerTurn)
            continue;
        const bool hasBefore = ring_ || i > 0;
        const bool hasAfter = ring_ || i + 1 < n;
        const double before = hasBefore ? turns[(i + n - 1) % n] : 0.0;
        const double after = hasAfter ? turns[(i + 1) % n] : 0.0;
        if (turns[i] < before || turns[i] < after)
            continue;
        // A corner cut by one pixel turns equally at two neighbours: one stands for both.
        if (!corners.empty() && Distance(corners.back(), points_[i]) <= kArm)
            continue;
        corners.push_back(points_[i]);
    }
    return corners;
}

TraceRingCircle ChainShape::RingCircle(const std::vector<Point2d>& corners) const
{
    TraceRingCircle circle;
    const size_t n = points_.size();
    if (!IsRing() || n < kSmallestRing || !corners.empty())
        return circle;
    Point2d centre;
    double radius = 0.0;
    if (!FitTraceCircle(points_, centre, radius))
        return circle;
    for (const Point2d& p : points_) {
        if (std::fabs(Distance(p, centre) - radius) > kRingTolerance)
            return circle;
    }
    // Chain points are where the pixels turn; the straight steps between them keep to the circle too.
    for (size_t i = 0; i < n; ++i) {
        const Point2d& a = points_[i];
        const Point2d& b = points_[(i + 1) % n];
        if (std::fabs(Distance(Point2d((a.x + b.x) / 2.0, (a.y + b.y) / 2.0), centre) - radius) > kRingTolerance)
            return circle;
    }
    circle.centre = centre;
    circle.radius = radius;
    circle.known = true;
    return circle;
}
