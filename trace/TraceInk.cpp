/*
 * Answers whether points and segments lie on the binarised raster's ink. Along samples a segment
 * through Near, which tests pixel centres within a reach; EdgesAcross walks a normal with At in
 * quarter-pixel steps to measure a run of ink.
 */
#include "trace/TraceInk.h"

#include <algorithm>
#include <cmath>

namespace {

// Whether hypot(dx, dy) <= reach, as hypot says it, without its cost where the squares tell.
bool WithinReach(double dx, double dy, double reach)
{
    // Only squares within a relative 1e-9 of the reach's square go to hypot, so the answer at the
    // boundary matches hypot's.
    constexpr double kTie = 1e-9;
    const double squared = dx * dx + dy * dy, reachSquared = reach * reach;
    if (squared < reachSquared * (1.0 - kTie))
        return true;
    if (squared > reachSquared * (1.0 + kTie))
        return false;
    return std::hypot(dx, dy) <= reach;
}

} // namespace

bool TraceInk::Near(const Point2d& point, double reach) const
{
    // The nearest pixel first: on a stroke it mostly is ink, and the square need not be read.
    const int32_t nearestX = NearestWhole(point.x);
    const int32_t nearestY = NearestWhole(point.y);
    if (WithinReach(nearestX - point.x, nearestY - point.y, reach) && IsInk(nearestX, nearestY))
        return true;
    // The square of whole columns and rows whose centres can lie within reach: x 3.4 with reach 1
    // gives columns 3 and 4.
    const auto left = static_cast<int32_t>(std::ceil(point.x - reach));
    const auto right = static_cast<int32_t>(std::floor(point.x + reach));
    const auto bottom = static_cast<int32_t>(std::ceil(point.y - reach));
    const auto top = static_cast<int32_t>(std::floor(point.y + reach));
    for (int32_t y = bottom; y <= top; ++y) {
        for (int32_t x = left; x <= right; ++x) {
            if (WithinReach(x - point.x, y - point.y, reach) && IsInk(x, y))
                return true;
        }
    }
    return false;
}

bool TraceInk::Along(const Point2d& a, const Point2d& b, double reach) const
{
    // Two samples per pixel of length, ends included: length 3 gives 6 steps and 7 points.
    const int steps = std::max(1, static_cast<int>(std::ceil(std::hypot(b.x - a.x, b.y - a.y) * 2.0)));
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        if (!Near(Point2d(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)), reach))
            return false;
    }
    return true;
}

std::optional<TraceInk::Edges> TraceInk::EdgesAcross(const Point2d& at, const Point2d& normal, double nearest,
                                                     double longest) const
{
    const auto inkAt = [&](int step) {
        return At(Point2d(at.x + step * kEdgeStep * normal.x, at.y + step * kEdgeStep * normal.y));
    };
    const auto nearestSteps = static_cast<int>(nearest / kEdgeStep);
    int found = nearestSteps + 1;
    // At each distance the step along the normal is tried before the one against it; found stays
    // past nearestSteps when no ink is met.
    for (int k = 0; k <= nearestSteps && found > nearestSteps; ++k) {
        if (inkAt(k))
            found = k;
        else if (inkAt(-k))
            found = -k;
    }
    if (found > nearestSteps)
        return std::nullopt;
    // Out to each edge in half pixels, then the last quarter.
    const auto longestSteps = static_cast<int>(longest / kEdgeStep);
    int low = found, high = found;
    while (high - low <= longestSteps && inkAt(low - 2))
        low -= 2;
    low -= inkAt(low - 1) ? 1 : 0;
    while (high - low <= longestSteps && inkAt(high + 2))
        high += 2;
    high += inkAt(high + 1) ? 1 : 0;
    if (high - low > longestSteps)
        return std::nullopt;
    // Edges lie half a step beyond the outermost ink steps: ink from step -3 to 5 gives -0.875 and
    // 1.375.
    return Edges{(low - 0.5) * kEdgeStep, (high + 0.5) * kEdgeStep};
}
