#include "display/HitTestPredicates.h"

#include <cmath>

namespace {

constexpr double kParallel = 0.0001;
constexpr double kLow = -0.0001;
constexpr double kHigh = 1.0001;

struct Crossing {
    bool parallel = true;
    double t = 0.0;  // along the first segment
    double s = 0.0;  // along the second segment
};

Crossing Intersect(const FloatPoint& a, const FloatPoint& b, const FloatPoint& k, const FloatPoint& l)
{
    const double abx = double(b.x) - a.x, aby = double(b.y) - a.y;
    const double klx = double(k.x) - l.x, kly = double(k.y) - l.y;
    const double akx = double(k.x) - a.x, aky = double(k.y) - a.y;
    const double det = abx * kly - aby * klx;
    Crossing result;
    if (det > -kParallel && det < kParallel)
        return result;
    result.parallel = false;
    result.t = (akx * kly - aky * klx) / det;
    result.s = (abx * aky - aby * akx) / det;
    return result;
}

bool Within(double v) { return v >= kLow && v <= kHigh; }

}  // namespace

bool SegmentsCross(const FloatPoint& a, const FloatPoint& b, const FloatPoint& k, const FloatPoint& l, bool* onFirst,
                   bool* onSecond)
{
    const Crossing c = Intersect(a, b, k, l);
    if (c.parallel)
        return false;
    if (onFirst)
        *onFirst = Within(c.t);
    if (onSecond)
        *onSecond = Within(c.s);
    return c.t > 0.0001 && c.t < 0.9999 && c.s > 0.0001 && c.s < 0.9999;
}

bool SegmentsMeet(const FloatPoint& a, const FloatPoint& b, const FloatPoint& k, const FloatPoint& l, int mode)
{
    const Crossing c = Intersect(a, b, k, l);
    if (c.parallel)
        return false;
    if (mode == 0)
        return true;
    if (mode == 1)
        return Within(c.t);
    return Within(c.t) && Within(c.s);
}

int SideOfLine(const FloatPoint& p, const FloatPoint& a, const FloatPoint& b)
{
    const float dxLine = b.x - a.x;
    const float dyPoint = p.y - a.y;
    const float dyLine = b.y - a.y;
    const float dxPoint = p.x - a.x;
    const float cross = dxLine * dyPoint - dyLine * dxPoint;
    if (cross > 0.0001f)
        return 1;
    if (cross < -0.0001f)
        return -1;
    return 0;
}

int FloatQuadrantOf(const FloatPoint& p, const FloatPoint& q)
{
    if (q.x > p.x && q.y >= p.y)
        return 0;
    if (q.x <= p.x && q.y > p.y)
        return 1;
    if (q.x < p.x && q.y <= p.y)
        return 2;
    if (q.x >= p.x && q.y < p.y)
        return 3;
    return -1;
}

namespace {

// Adds the quarter turns of the edge from `from` (in quadrant q) to `to` (in quadrant next); false
// when the edge passes through P.
bool CountEdge(const FloatPoint& p, const FloatPoint& from, const FloatPoint& to, int q, int next, int& total)
{
    const int delta = next - q;
    if (delta == 1 || delta == -3) {
        total += 1;
    } else if (delta == -1 || delta == 3) {
        total -= 1;
    } else if (delta == 2 || delta == -2) {
        const float dy = from.y - to.y;
        if (std::fabs(dy) < 0.0001f)
            return false;
        const float x = to.x + (p.y - to.y) / dy * (from.x - to.x);
        if (x == p.x)
            return false;
        const bool lower = q == 2 || q == 3;
        if (x > p.x)
            total += lower ? 2 : -2;
        else
            total += lower ? -2 : 2;
    }
    return true;
}

}  // namespace

int FloatPointInPolygon(const FloatPoint& p, const FloatPoint* v, int32_t count)
{
    if (count <= 0)
        return -1;
    int q = FloatQuadrantOf(p, v[0]);
    if (q < 0)
        return 0;
    int total = 0;
    for (int32_t i = 1; i < count; ++i) {
        const int next = FloatQuadrantOf(p, v[i]);
        if (next < 0 || !CountEdge(p, v[i - 1], v[i], q, next, total))
            return 0;
        q = next;
    }
    const int first = FloatQuadrantOf(p, v[0]);
    if (!CountEdge(p, v[count - 1], v[0], q, first, total))
        return 0;
    if (total == 0)
        return -1;
    return total < 0 ? 2 : 1;
}

float PointSegmentDistanceSquared(const FloatPoint& p, const FloatPoint& a, const FloatPoint& b)
{
    const float wx = p.x - a.x, wy = p.y - a.y;
    const float vx = b.x - a.x, vy = b.y - a.y;
    const float f = wx * vx + wy * vy;
    const float ww = wx * wx + wy * wy;
    if (f <= 0.0f)
        return ww;
    const float length = vx * vx + vy * vy;
    if (f < length)
        return ww - f * f / length;
    const float ux = p.x - b.x, uy = p.y - b.y;
    return ux * ux + uy * uy;
}
