#include "trace/TraceChain.h"

#include <cmath>
#include <new>
#include <utility>

bool TracePoint::IsNear(const TracePoint* other, double tolerance) const
{
    return other && std::fabs(other->x - x) <= tolerance && std::fabs(other->y - y) <= tolerance;
}

TracePoint* TraceChain::AppendPoint(double x, double y)
{
    try {
        return &points.emplace_back(TracePoint{x, y, 0});
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

TracePoint* TraceChain::PrependPoint(double x, double y)
{
    try {
        return &points.emplace_front(TracePoint{x, y, 0});
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void TraceChain::Reverse()
{
    points.reverse();
    std::swap(tailHorizontal, headHorizontal);
}
