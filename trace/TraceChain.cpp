/*
 * Operations on the point chains of the raster modes. Points are added one at a time with
 * AppendPoint and PrependPoint, which hand back the stored point or null when memory runs out.
 * IsOnChain and GetBox answer queries by walking the points from head to tail. JoinChains merges a
 * second chain into the first at an exactly equal end point. Reverse and JoinChains move the head
 * and tail horizontal flags along with the ends they describe, so those flags stay attached to the
 * right segments.
 */
#include "trace/TraceChain.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>
#include <utility>

bool TracePoint::IsNear(const TracePoint* other, double tolerance) const
{
    return other && std::fabs(other->x - x) <= tolerance && std::fabs(other->y - y) <= tolerance;
}

TracePoint* TraceChain::AppendPoint(double x, double y)
{
    try {
        // The address returned is that of the element PointRun stores, not of the temporary, so
        // callers can fill in the point after adding it.
        return &points.push_back(TracePoint{x, y, 0});
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

TracePoint* TraceChain::PrependPoint(double x, double y)
{
    try {
        return &points.push_front(TracePoint{x, y, 0});
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void TraceChain::Reverse()
{
    points.reverse();
    // The head becomes the tail, so the flag describing each end segment has to move with it.
    std::swap(tailHorizontal, headHorizontal);
}

bool TraceChain::IsOnChain(double px, double py) const
{
    constexpr double kNear = 0.01;
    bool xTracking = false; // the last point was close in x; its y is kept
    bool yTracking = false; // the last point was close in y; its x is kept
    double trackedY = 0.0;
    double trackedX = 0.0;
    const auto between = [](double value, double a, double b) {
        return (value >= a && value <= b) || (value >= b && value <= a);
    };
    // A vertical segment is found from two consecutive points whose x is near px, with py between
    // their ys. For example, with points (5,0) and (5,10) and the query (5,4), the first point
    // starts x tracking with y 0, and the second finds 4 between 0 and 10. Horizontal segments are
    // found in the same way with the roles of x and y swapped.
    for (const TracePoint& p : points) {
        if (std::fabs(p.x - px) <= kNear) {
            if (std::fabs(p.y - py) <= kNear)
                return true;
            if (xTracking && between(py, trackedY, p.y))
                return true;
            xTracking = true;
            trackedY = p.y;
        } else {
            if (std::fabs(p.y - py) <= kNear) {
                if (yTracking && between(px, trackedX, p.x))
                    return true;
                yTracking = true;
                trackedX = p.x;
            } else {
                yTracking = false;
            }
            xTracking = false;
        }
    }
    return false;
}

void TraceChain::GetBox(double& minX, double& minY, double& maxX, double& maxY) const
{
    minX = minY = maxX = maxY = 0.0;
    bool first = true;
    for (const TracePoint& p : points) {
        if (first) {
            minX = maxX = p.x;
            minY = maxY = p.y;
            first = false;
            continue;
        }
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
}

namespace {

bool SamePoint(const TracePoint& a, const TracePoint& b)
{
    // The comparison is exact, so ends that are close but not equal never join.
    return a.x == b.x && a.y == b.y;
}

} // namespace

bool JoinChains(TraceChain& first, TraceChain& second)
{
    if (first.points.empty() || second.points.empty())
        return false;
    TraceChainPoints& a = first.points;
    TraceChainPoints& b = second.points;
    // The four cases are tried in this order. Each time, b's shared point is dropped, and first
    // takes over the horizontal flag of b's far end, which becomes first's new head or tail.
    if (SamePoint(b.front(), a.front())) {
        a.prepend(b.rbegin(), std::prev(b.rend()));  // b reversed, without the shared point
        first.headHorizontal = second.tailHorizontal;
    } else if (SamePoint(b.back(), a.front())) {
        a.prepend(b.begin(), std::prev(b.end()));
        first.headHorizontal = second.headHorizontal;
    } else if (SamePoint(b.front(), a.back())) {
        a.append(std::next(b.begin()), b.end());
        first.tailHorizontal = second.tailHorizontal;
    } else if (SamePoint(b.back(), a.back())) {
        a.append(std::next(b.rbegin()), b.rend());
        first.tailHorizontal = second.headHorizontal;
    } else {
        return false;
    }
    // b is left empty so that every point is held by only one chain. When the function returns
    // false, neither chain is changed.
    b.clear();
    return true;
}
