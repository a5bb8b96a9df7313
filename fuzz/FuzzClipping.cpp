// Rectangle clipping against plain references. Shapes lie on a grid of quarters, so that they meet the
// rectangle's sides and corners exactly as often as the fuzzer likes. A clipped segment lies on the
// segment and covers its part inside the rectangle; a clipped simple ring, by either polygon clipper
// or by the ring clipper, keeps exactly the area of the ring inside the rectangle. A simple ring with
// a simple hole (wound the other way, often with a side on a side of the rectangle) keeps, by the
// ring clipper, the ring's area inside the rectangle less the hole's.
#include "FuzzInput.h"

#include "drawing/ClipReference.h"  // the tests' parametric segment clipper
#include "drawing/RectangleClipping.h"
#include "drawing/RingClipper.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

namespace {

constexpr double kTolerance = 1e-7;

void CheckSegment(const ClipRect& rect, double x1, double y1, double x2, double y2)
{
    double cx1 = x1, cy1 = y1, cx2 = x2, cy2 = y2;
    int16_t side1 = 0, side2 = 0;
    const bool clipped = ClipSegmentToRect(rect, cx1, cy1, cx2, cy2, side1, side2) != 0;
    // The reference gives the part inside unless it is empty or a single point.
    const std::optional<clipref::Segment> inside = clipref::ClipSegment(rect, {x1, y1, x2, y2});
    const double dx = x2 - x1, dy = y2 - y1;
    const double length = std::hypot(dx, dy);
    if (clipped) {
        for (const auto& [px, py] : {std::pair{cx1, cy1}, std::pair{cx2, cy2}}) {
            FUZZ_CHECK(px >= rect.xmin - kTolerance && px <= rect.xmax + kTolerance && py >= rect.ymin - kTolerance
                           && py <= rect.ymax + kTolerance,
                       "a clipped end lies outside the rectangle");
            if (length > 0.0) {
                const double across = std::fabs((px - x1) * dy - (py - y1) * dx) / length;
                const double along = ((px - x1) * dx + (py - y1) * dy) / (length * length);
                FUZZ_CHECK(across <= kTolerance, "a clipped end lies off the segment's line");
                FUZZ_CHECK(along >= -kTolerance && along <= 1.0 + kTolerance, "a clipped end lies beyond the segment");
            } else {
                FUZZ_CHECK(px == x1 && py == y1, "a point segment moved");
            }
        }
    }
    // A part of the segment inside the rectangle that is longer than rounding is found, end to end;
    // a segment that misses or only touches gives at most a point.
    if (inside && std::hypot(inside->x2 - inside->x1, inside->y2 - inside->y1) > kTolerance) {
        FUZZ_CHECK(clipped, "a segment through the rectangle was missed");
        FUZZ_CHECK(std::hypot(cx1 - inside->x1, cy1 - inside->y1) <= kTolerance, "the clipped start is wrong");
        FUZZ_CHECK(std::hypot(cx2 - inside->x2, cy2 - inside->y2) <= kTolerance, "the clipped end is wrong");
    } else if (clipped) {
        FUZZ_CHECK(std::hypot(cx2 - cx1, cy2 - cy1) <= kTolerance, "a segment that misses gave a piece");
    }
}

double SignedArea(std::span<const ClipVertex> ring)
{
    double twice = 0.0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const ClipVertex& a = ring[i];
        const ClipVertex& b = ring[(i + 1) % ring.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice / 2.0;
}

// Sutherland-Hodgman against the four half-planes: for a simple ring and a convex window the result's
// signed area is the ring's area inside the window.
std::vector<ClipVertex> ReferenceClip(const ClipRect& rect, std::vector<ClipVertex> ring)
{
    for (int side = 0; side < 4 && !ring.empty(); ++side) {
        const auto inside = [&](const ClipVertex& p) {
            switch (side) {
            case 0: return p.x >= rect.xmin;
            case 1: return p.x <= rect.xmax;
            case 2: return p.y >= rect.ymin;
            default: return p.y <= rect.ymax;
            }
        };
        const auto cross = [&](const ClipVertex& a, const ClipVertex& b) {
            const double limit = side == 0 ? rect.xmin : side == 1 ? rect.xmax : side == 2 ? rect.ymin : rect.ymax;
            if (side < 2) {
                const double t = (limit - a.x) / (b.x - a.x);
                return ClipVertex(limit, a.y + t * (b.y - a.y));
            }
            const double t = (limit - a.y) / (b.y - a.y);
            return ClipVertex(a.x + t * (b.x - a.x), limit);
        };
        std::vector<ClipVertex> out;
        for (size_t i = 0; i < ring.size(); ++i) {
            const ClipVertex& a = ring[i];
            const ClipVertex& b = ring[(i + 1) % ring.size()];
            if (inside(a)) {
                out.push_back(a);
                if (!inside(b))
                    out.push_back(cross(a, b));
            } else if (inside(b)) {
                out.push_back(cross(a, b));
            }
        }
        ring = std::move(out);
    }
    return ring;
}

double Orientation(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool OnSegment(const ClipVertex& a, const ClipVertex& b, const ClipVertex& p)
{
    return Orientation(a, b, p) == 0.0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x)
        && std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
}

bool SegmentsMeet(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const ClipVertex& d)
{
    const double o1 = Orientation(a, b, c), o2 = Orientation(a, b, d);
    const double o3 = Orientation(c, d, a), o4 = Orientation(c, d, b);
    if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0)))
        return true;
    return OnSegment(a, b, c) || OnSegment(a, b, d) || OnSegment(c, d, a) || OnSegment(c, d, b);
}

// No edge meets another but its neighbours at their shared vertex (the grid makes these tests exact).
bool IsSimple(const std::vector<ClipVertex>& ring)
{
    const size_t n = ring.size();
    if (SignedArea(ring) == 0.0)
        return false;
    for (size_t i = 0; i < n; ++i) {
        const ClipVertex& a = ring[i];
        const ClipVertex& b = ring[(i + 1) % n];
        const ClipVertex& c = ring[(i + 2) % n];
        if (a.x == b.x && a.y == b.y)
            return false;
        // The next edge must not run back along this one.
        if (Orientation(a, b, c) == 0.0 && (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y) < 0.0)
            return false;
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1)
                continue;
            if (SegmentsMeet(a, b, ring[j], ring[(j + 1) % n]))
                return false;
        }
    }
    return true;
}

double RingsArea(const std::vector<ClipVertex>& vertices, const std::vector<int32_t>& sizes)
{
    double area = 0.0;
    size_t start = 0;
    for (const int32_t size : sizes) {
        area += SignedArea(std::span<const ClipVertex>(vertices).subspan(start, size_t(size)));
        start += size_t(size);
    }
    return area;
}

void CheckRing(const ClipRect& rect, std::vector<ClipVertex> ring)
{
    if (!IsSimple(ring))
        return;
    if (SignedArea(ring) < 0.0)
        std::reverse(ring.begin(), ring.end());
    const double expected = SignedArea(ReferenceClip(rect, ring));
    const double tolerance = 1e-6 * std::max(1.0, (rect.xmax - rect.xmin) * (rect.ymax - rect.ymin));

    std::vector<ClipVertex> out;
    for (const bool clockwise : {false, true}) {
        std::vector<ClipVertex> input = ring;
        if (clockwise)
            std::reverse(input.begin(), input.end());
        const double area = ClipPolygonToRectByRegions(rect, input, out) ? std::fabs(SignedArea(out)) : 0.0;
        FUZZ_CHECK(std::fabs(area - expected) <= tolerance, "the polygon clipper's area differs");
    }
    std::vector<int32_t> sizes = {int32_t(ring.size())};
    const double area = ClipRingsToRect(rect, ring, sizes, out) != 0 ? RingsArea(out, sizes) : 0.0;
    FUZZ_CHECK(std::fabs(area - expected) <= tolerance, "the ring clipper's area differs");
}

// The hole may lie anywhere; where it leaves its ring, the windings still add up.
void CheckRingAndHole(const ClipRect& rect, std::vector<ClipVertex> ring, std::vector<ClipVertex> hole)
{
    if (!IsSimple(ring) || !IsSimple(hole))
        return;
    if (SignedArea(ring) < 0.0)
        std::reverse(ring.begin(), ring.end());
    if (SignedArea(hole) > 0.0)
        std::reverse(hole.begin(), hole.end());
    const double expected = SignedArea(ReferenceClip(rect, ring)) + SignedArea(ReferenceClip(rect, hole));
    const double tolerance = 1e-6 * std::max(1.0, (rect.xmax - rect.xmin) * (rect.ymax - rect.ymin));

    std::vector<ClipVertex> vertices = ring;
    vertices.insert(vertices.end(), hole.begin(), hole.end());
    std::vector<int32_t> sizes = {int32_t(ring.size()), int32_t(hole.size())};
    std::vector<ClipVertex> out;
    if (ClipRingsToRect(rect, vertices, sizes, out) != 0)
        FUZZ_CHECK(std::fabs(RingsArea(out, sizes) - expected) <= tolerance, "the ring clipper's area with a hole differs");
    else  // nothing left, or the rectangle lies in the hole
        FUZZ_CHECK(expected <= tolerance, "the ring clipper lost an area with a hole");
}

// Puts the edge from vertex `edge` onto the line of a side of the rectangle.
void MoveEdgeOntoSide(const ClipRect& rect, std::vector<ClipVertex>& ring, size_t edge, int side)
{
    ClipVertex& a = ring[edge % ring.size()];
    ClipVertex& b = ring[(edge + 1) % ring.size()];
    const double line = side == 0 ? rect.xmin : side == 1 ? rect.xmax : side == 2 ? rect.ymin : rect.ymax;
    if (side < 2)
        a.x = b.x = line;
    else
        a.y = b.y = line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const double ax = in.Quarter(16), ay = in.Quarter(16), bx = in.Quarter(16), by = in.Quarter(16);
    const ClipRect rect{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
    if (!(rect.xmin < rect.xmax && rect.ymin < rect.ymax))
        return 0;
    const double x1 = in.Quarter(16), y1 = in.Quarter(16), x2 = in.Quarter(16), y2 = in.Quarter(16);
    CheckSegment(rect, x1, y1, x2, y2);
    std::vector<ClipVertex> ring(3 + in.Byte() % 6);
    for (ClipVertex& vertex : ring)
        vertex = ClipVertex(in.Quarter(16), in.Quarter(16));
    CheckRing(rect, ring);
    // A hole of 3 to 8 vertices when the count byte asks for one, with one edge on a side when the
    // next byte is odd.
    const int holeCount = in.Byte() % 7;
    if (holeCount == 0)
        return 0;
    std::vector<ClipVertex> hole(size_t(holeCount) + 2);
    for (ClipVertex& vertex : hole)
        vertex = ClipVertex(in.Quarter(16), in.Quarter(16));
    const uint8_t onSide = in.Byte();
    if (onSide & 1)
        MoveEdgeOntoSide(rect, hole, (onSide >> 1) % hole.size(), (onSide >> 4) % 4);
    CheckRingAndHole(rect, std::move(ring), std::move(hole));
    return 0;
}
