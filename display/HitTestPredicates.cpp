/*
 * Segment-intersection, side-of-line, point-in-polygon and point-to-segment-distance tests over
 * float points, with absolute tolerances. Intersect solves for both segments' parameters once, in
 * double. SegmentsCross and SegmentsMeet then compare those parameters against different bounds.
 * The quadrant and polygon tests pass the coordinates on to the drawing helpers.
 */
#include "display/HitTestPredicates.h"

#include "drawing/PointInPolygon.h"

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

// Solves a + t(b − a) = k + s(l − k) by Cramer's rule; kl holds k − l, so det is the cross product
// of AB and KL reversed. Example: a=(0,0), b=(2,0), k=(1,−1), l=(1,1) give det −4, t 0.5 and s
// 0.5.
Crossing Intersect(const FloatPoint& a, const FloatPoint& b, const FloatPoint& k, const FloatPoint& l)
{
    const double abx = double(b.x) - a.x, aby = double(b.y) - a.y;
    const double klx = double(k.x) - l.x, kly = double(k.y) - l.y;
    const double akx = double(k.x) - a.x, aky = double(k.y) - a.y;
    const double det = abx * kly - aby * klx;
    Crossing result;
    // The bound is absolute, so short segments count as parallel even at right angles: two
    // segments of length 0.005 give |det| 0.000025.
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
    // The outputs are set even when this returns false. Ends that only touch within 0.0001 are not
    // a proper crossing.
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
    // Any mode other than 0 or 1 behaves as mode 2.
    return Within(c.t) && Within(c.s);
}

int SideOfLine(const FloatPoint& p, const FloatPoint& a, const FloatPoint& b)
{
    const float dxLine = b.x - a.x;
    const float dyPoint = p.y - a.y;
    const float dyLine = b.y - a.y;
    const float dxPoint = p.x - a.x;
    // With y growing upward, a=(0,0), b=(1,0) and p=(0,1) give cross 1, so p is on the left.
    const float cross = dxLine * dyPoint - dyLine * dxPoint;
    if (cross > 0.0001f)
        return 1;
    if (cross < -0.0001f)
        return -1;
    return 0;
}

int FloatQuadrantOf(const FloatPoint& p, const FloatPoint& q)
{
    return QuadrantAround(p.x, p.y, q.x, q.y);
}

int FloatPointInPolygon(const FloatPoint& p, const FloatPoint* v, int32_t count)
{
    return PointInPolygon(p.x, p.y, v, count, 0.0001f);
}

float PointSegmentDistanceSquared(const FloatPoint& p, const FloatPoint& a, const FloatPoint& b)
{
    const float wx = p.x - a.x, wy = p.y - a.y;
    const float vx = b.x - a.x, vy = b.y - a.y;
    const float f = wx * vx + wy * vy;
    const float ww = wx * wx + wy * wy;
    // f is the projection of AP onto AB scaled by |AB|; f ≤ 0 puts A nearest. A zero-length
    // segment gives f 0 and ends here, so no division by zero happens.
    if (f <= 0.0f)
        return ww;
    const float length = vx * vx + vy * vy;
    // Pythagoras: |AP|² minus the squared projection. Example: a=(0,0), b=(4,0), p=(1,3) gives f
    // 4, ww 10 and length 16, so the result is 10 − 16/16 = 9.
    if (f < length)
        return ww - f * f / length;
    const float ux = p.x - b.x, uy = p.y - b.y;
    return ux * ux + uy * uy;
}
