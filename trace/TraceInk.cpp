#include "trace/TraceInk.h"

#include <algorithm>
#include <cmath>

namespace {

// Whether hypot(dx, dy) <= reach, as hypot says it, without its cost where the squares tell.
bool WithinReach(double dx, double dy, double reach)
{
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
    const int steps = std::max(1, static_cast<int>(std::ceil(std::hypot(b.x - a.x, b.y - a.y) * 2.0)));
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        if (!Near(Point2d(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)), reach))
            return false;
    }
    return true;
}
