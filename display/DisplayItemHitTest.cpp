// Hit tests of display items: the questions that selection and picking ask of the display list.
//
// Every test rejects on bounds first (the item's, then each primitive's, then each segment's where it
// pays), works in single precision on the stored floats and allocates nothing.
#include "display/DisplayItem.h"

#include "display/HitTestPredicates.h"

#include <algorithm>

namespace {

bool InsideBox(const FloatPoint& p, const HitBox& box)
{
    // Points on the edges count as inside.
    return box.min.x <= p.x && p.x <= box.max.x && box.min.y <= p.y && p.y <= box.max.y;
}

// Whether segment P->Q meets the box: its bounds first, then its end Q, then where it crosses each side.
bool SegmentHitsBox(const FloatPoint& p, const FloatPoint& q, const HitBox& box)
{
    // Only the end Q is tested for containment. Callers test the first point and then each
    // segment, so every point gets checked. Example: box (0,0)-(10,10) with P (-5,5) and Q (5,15):
    // Q lies outside, loX <= 0, and the segment's y at x = 0 is 10, within the box's span, so it
    // hits.
    const float loX = std::min(p.x, q.x), hiX = std::max(p.x, q.x);
    const float loY = std::min(p.y, q.y), hiY = std::max(p.y, q.y);
    if (loX > box.max.x || loY > box.max.y || hiX < box.min.x || hiY < box.min.y)
        return false;
    if (InsideBox(q, box))
        return true;
    const float dx = q.x - p.x;
    const float dy = q.y - p.y;
    // An axis-parallel segment is its own bounding box, which the first test already found meeting
    // the box. Returning here also avoids dividing by zero below.
    if (dx == 0.0f || dy == 0.0f)
        return true;  // an axis-parallel segment whose box meets the box meets the box itself
    const auto yAt = [&](float x) { return (x - p.x) * dy / dx + p.y; };
    const auto xAt = [&](float y) { return (y - p.y) * dx / dy + p.x; };
    const auto inY = [&](float y) { return y >= box.min.y && y <= box.max.y; };
    const auto inX = [&](float x) { return x >= box.min.x && x <= box.max.x; };
    // Each side is tried only when the segment reaches it, and the crossing point must fall within
    // that side's span.
    if (loX <= box.min.x && inY(yAt(box.min.x)))
        return true;
    if (hiX >= box.max.x && inY(yAt(box.max.x)))
        return true;
    if (hiY >= box.max.y && inX(xAt(box.max.y)))
        return true;
    if (loY <= box.min.y && inX(xAt(box.min.y)))
        return true;
    return false;
}

// Both ends beyond the same side of the shape's box (strictly).
bool BeyondOneSide(const FloatPoint& p, const FloatPoint& q, const FloatPoint& min, const FloatPoint& max)
{
    // Such a segment cannot meet anything within the box, so it is skipped.
    return (p.x < min.x && q.x < min.x) || (p.y < min.y && q.y < min.y) || (p.x > max.x && q.x > max.x)
        || (p.y > max.y && q.y > max.y);
}

// Both ends at or beyond the same side, and not both exactly on it: part of the segment lies outside
// the polygon's box and so outside the polygon.
bool PartlyBeyondOneSide(const FloatPoint& p, const FloatPoint& q, const FloatPoint& min, const FloatPoint& max)
{
    // Example with min.x = 0: ends at x = 0 and x = -1 pass, while ends both at x = 0 do not,
    // since a segment lying along the box's edge may still run on the polygon's boundary.
    const auto side = [](float a, float b, float limit, bool below) {
        return below ? (a <= limit && b <= limit && (a < limit || b < limit))
                     : (a >= limit && b >= limit && (a > limit || b > limit));
    };
    return side(p.x, q.x, min.x, true) || side(p.y, q.y, min.y, true) || side(p.x, q.x, max.x, false)
        || side(p.y, q.y, max.y, false);
}

// Moves S towards Q (S := Q + 0.6 (S - Q)) up to N times and classifies it against the polygon.
// Returns the first decisive answer (-1 outside, 1 or 2 inside), or 0 when every sample lay on the
// boundary.
int SampleTowards(FloatPoint s, const FloatPoint& q, const HitPolygon& polygon, bool boundaryDecides)
{
    // The samples lie 0.6, 0.36, 0.216 and so on of the way from Q back towards the start, one per
    // polygon vertex, so none is Q itself. With boundaryDecides, a sample on the boundary or
    // inside gives 1 at once; otherwise boundary samples are passed over. An empty polygon gives
    // 0.
    for (int32_t i = 0; i < polygon.count; ++i) {
        s.x = q.x + 0.6f * (s.x - q.x);
        s.y = q.y + 0.6f * (s.y - q.y);
        const int where = FloatPointInPolygon(s, polygon.vertices, polygon.count);
        if (boundaryDecides) {
            if (where >= 0)
                return 1;
        } else if (where != 0) {
            return where;
        }
    }
    return 0;
}

// One segment of a primitive examined against the polygon by the inside test: false when it leaves
// the polygon.
bool SegmentStaysInside(const FloatPoint& p, const FloatPoint& q, const HitPolygon& polygon)
{
    const FloatPoint* v = polygon.vertices;
    const int32_t n = polygon.count;
    for (int32_t j = 1; j < n; ++j) {
        const FloatPoint& e0 = v[j - 1];
        const FloatPoint& e1 = v[j];
        bool onSegment = false;
        // A proper crossing of an edge takes the segment out of the polygon.
        if (SegmentsCross(p, q, e0, e1, &onSegment))
            return false;
        if (!onSegment)
            continue;
        // The edge's line meets P->Q: where it touches at a vertex, the boundary must stay on one side.
        if (SideOfLine(e0, p, q) == 0) {
            const FloatPoint& before = j >= 2 ? v[j - 2] : v[n - 1];
            if (SideOfLine(before, p, q) != SideOfLine(e1, p, q))
                return false;
        } else {
            const FloatPoint& after = j + 1 <= n - 1 ? v[j + 1] : v[0];
            if (SideOfLine(e0, p, q) != SideOfLine(after, p, q))
                return false;
        }
    }
    // The closing edge is tested only for a proper crossing.
    if (n > 0 && SegmentsCross(p, q, v[n - 1], v[0]))
        return false;
    // With no crossing the segment lies wholly on one side, so samples towards Q decide. A segment
    // whose samples all lie on the boundary counts as inside.
    return SampleTowards(p, q, polygon, false) >= 0;
}

// One segment of the polygon crossing: it meets an edge or lies (partly) inside.
bool SegmentMeetsPolygon(const FloatPoint& p, const FloatPoint& q, const HitPolygon& polygon)
{
    const FloatPoint* v = polygon.vertices;
    const int32_t n = polygon.count;
    for (int32_t j = 1; j < n; ++j)
        if (SegmentsMeet(p, q, v[j - 1], v[j], 2))
            return true;
    if (n > 0 && SegmentsMeet(p, q, v[n - 1], v[0], 2))
        return true;
    // If no edge is met, the segment is wholly inside or wholly outside, and a sample on the
    // boundary or inside counts as a hit.
    return SampleTowards(p, q, polygon, true) == 1;
}

bool SegmentMeetsFence(const FloatPoint& p, const FloatPoint& q, const HitPolygon& fence)
{
    // A fence is open: unlike the polygon tests, it has no closing edge from the last vertex back
    // to the first.
    for (int32_t j = 1; j < fence.count; ++j)
        if (SegmentsMeet(q, p, fence.vertices[j - 1], fence.vertices[j], 2))
            return true;
    return false;
}

bool WithinCircle(const FloatPoint& p, const HitCircle& circle)
{
    const float dx = circle.cx - p.x;
    const float dy = circle.cy - p.y;
    // Squared distances avoid a square root, and the circle's edge counts as inside.
    return dx * dx + dy * dy <= circle.r2;
}

bool SegmentMeetsCircle(const FloatPoint& p, const FloatPoint& q, const HitCircle& circle)
{
    const FloatPoint centre{circle.cx, circle.cy};
    // The cheap end test comes first; failing that, the segment hits when its closest point is
    // within the radius.
    return WithinCircle(q, circle) || PointSegmentDistanceSquared(centre, p, q) <= circle.r2;
}

// Calls test(first, length) for each run of a run-list primitive; true at the first run it accepts.
template <class Test>
bool AnyRun(const DisplayPrimitive& primitive, const RunSummary& runs, Test test)
{
    uint32_t offset = 0;
    // Runs are clamped to the points left and empty runs are skipped, so the jumps between runs
    // are never tested as segments.
    for (uint32_t r = 0; r < runs.runCount && offset < primitive.count; ++r) {
        const uint32_t length = std::min<uint32_t>(runs.runLengths[r], primitive.count - offset);
        if (length > 0 && test(primitive.points + offset, length))
            return true;
        offset += length;
    }
    return false;
}

}  // namespace

// ---- Primitive tests ----

bool DisplayPrimitive::CrossesBox(const HitBox& box) const
{
    // This bounds test is strict: a primitive whose bounds only touch the shape's box is rejected
    // here, even though the item's bounds test let it through.
    if (MissesStrictly(box.min, box.max))
        return false;
    const uint32_t n = CoordinateCount();
    if (n == 0)
        return false;
    if (InsideBox(points[0], box))
        return true;
    for (uint32_t k = 1; k < n; ++k)
        if (SegmentHitsBox(points[k - 1], points[k], box))
            return true;
    // A filled primitive also has its closing side, from the last point back to the first.
    return IsFilled() && n > 1 && SegmentHitsBox(points[n - 1], points[0], box);
}

bool DisplayPrimitive::RunsCrossBox(const HitBox& box, const RunSummary& runs) const
{
    if (MissesStrictly(box.min, box.max))
        return false;
    return AnyRun(*this, runs, [&box](const FloatPoint* p, uint32_t length) {
        if (InsideBox(p[0], box))
            return true;
        for (uint32_t k = 1; k < length; ++k)
            if (SegmentHitsBox(p[k - 1], p[k], box))
                return true;
        return false;
    });
}

bool DisplayPrimitive::IsInsidePolygon(const HitPolygon& polygon) const
{
    if (MissesStrictly(polygon.min, polygon.max))
        return false;
    const uint32_t n = CoordinateCount();
    for (uint32_t k = 1; k < n; ++k) {
        const FloatPoint& p = points[k - 1];
        const FloatPoint& q = points[k];
        // Every segment must stay inside, and the cheap box test rejects first.
        if (PartlyBeyondOneSide(p, q, polygon.min, polygon.max))
            return false;
        if (!SegmentStaysInside(p, q, polygon))
            return false;
    }
    // An empty primitive is never inside.
    return n > 0;
}

bool DisplayPrimitive::CrossesPolygon(const HitPolygon& polygon) const
{
    if (MissesStrictly(polygon.min, polygon.max))
        return false;
    const uint32_t n = CoordinateCount();
    for (uint32_t k = 1; k < n; ++k) {
        if (BeyondOneSide(points[k - 1], points[k], polygon.min, polygon.max))
            continue;
        if (SegmentMeetsPolygon(points[k - 1], points[k], polygon))
            return true;
    }
    return false;
}

bool DisplayPrimitive::RunsCrossPolygon(const HitPolygon& polygon, const RunSummary& runs) const
{
    if (MissesStrictly(polygon.min, polygon.max))
        return false;
    return AnyRun(*this, runs, [&polygon](const FloatPoint* p, uint32_t length) {
        for (uint32_t k = 1; k < length; ++k) {
            if (BeyondOneSide(p[k - 1], p[k], polygon.min, polygon.max))
                continue;
            if (SegmentMeetsPolygon(p[k - 1], p[k], polygon))
                return true;
        }
        return false;
    });
}

bool DisplayPrimitive::CrossesFence(const HitPolygon& fence) const
{
    if (MissesStrictly(fence.min, fence.max))
        return false;
    const uint32_t n = CoordinateCount();
    for (uint32_t k = 1; k < n; ++k)
        if (SegmentMeetsFence(points[k - 1], points[k], fence))
            return true;
    return IsFilled() && n > 1 && SegmentMeetsFence(points[n - 1], points[0], fence);
}

bool DisplayPrimitive::RunsCrossFence(const HitPolygon& fence, const RunSummary& runs) const
{
    if (MissesStrictly(fence.min, fence.max))
        return false;
    return AnyRun(*this, runs, [&fence](const FloatPoint* p, uint32_t length) {
        for (uint32_t k = 1; k < length; ++k)
            if (SegmentMeetsFence(p[k - 1], p[k], fence))
                return true;
        return false;
    });
}

bool DisplayPrimitive::IsInsideCircle(const HitCircle& circle) const
{
    if (MissesStrictly(circle.min, circle.max))
        return false;
    const uint32_t n = CoordinateCount();
    // Checking the points is enough because a disc is convex: a segment between two points inside
    // it stays inside, and so does a filled primitive's closing side.
    for (uint32_t i = 0; i < n; ++i)
        if (!WithinCircle(points[i], circle))
            return false;
    return n > 0;
}

bool DisplayPrimitive::CrossesCircle(const HitCircle& circle) const
{
    if (MissesStrictly(circle.min, circle.max))
        return false;
    const uint32_t n = CoordinateCount();
    if (n == 0)
        return false;
    if (WithinCircle(points[0], circle))
        return true;
    for (uint32_t k = 1; k < n; ++k)
        if (SegmentMeetsCircle(points[k - 1], points[k], circle))
            return true;
    // The closing side is tested by distance alone, since both its ends were tested already.
    if (IsFilled() && n > 1) {
        const FloatPoint centre{circle.cx, circle.cy};
        return PointSegmentDistanceSquared(centre, points[n - 1], points[0]) <= circle.r2;
    }
    return false;
}

bool DisplayPrimitive::RunsCrossCircle(const HitCircle& circle, const RunSummary& runs) const
{
    if (MissesStrictly(circle.min, circle.max))
        return false;
    return AnyRun(*this, runs, [&circle](const FloatPoint* p, uint32_t length) {
        if (WithinCircle(p[0], circle))
            return true;
        for (uint32_t k = 1; k < length; ++k)
            if (SegmentMeetsCircle(p[k - 1], p[k], circle))
                return true;
        return false;
    });
}

// ---- Item tests ----

bool DisplayItem::CrossesBox(const HitBox& box) const
{
    if (!BoundsMeet(box.min, box.max))
        return false;
    // Bounds wholly inside the box hit without looking at the primitives. Bounds that only touch
    // or partly overlap the box still need a primitive to hit.
    if (minX >= box.min.x && minY >= box.min.y && maxX <= box.max.x && maxY <= box.max.y)
        return true;
    return PrimitivesCrossBox(box);
}

bool DisplayItem::PrimitivesCrossBox(const HitBox& box) const
{
    const RunSummary* runs = Runs();
    for (uint32_t i = 0; i < primitiveCount; ++i) {
        // Primitive 0 of a run-list item is tested run by run, so the jumps between runs never
        // hit.
        const bool hit = (i == 0 && runs) ? primitives[0].RunsCrossBox(box, *runs) : primitives[i].CrossesBox(box);
        if (hit)
            return true;
    }
    return false;
}

bool DisplayItem::IsInsidePolygon(const HitPolygon& polygon) const
{
    if (!BoundsMeet(polygon.min, polygon.max))
        return false;
    // One primitive wholly inside the polygon is enough, and the run summary is not consulted
    // here.
    for (uint32_t i = 0; i < primitiveCount; ++i)
        if (primitives[i].IsInsidePolygon(polygon))
            return true;
    return false;
}

bool DisplayItem::CrossesPolygon(const HitPolygon& polygon) const
{
    if (!BoundsMeet(polygon.min, polygon.max))
        return false;
    const RunSummary* runs = Runs();
    for (uint32_t i = 0; i < primitiveCount; ++i) {
        const bool hit = (i == 0 && runs) ? primitives[0].RunsCrossPolygon(polygon, *runs)
                                          : primitives[i].CrossesPolygon(polygon);
        if (hit)
            return true;
    }
    return false;
}

bool DisplayItem::CrossesFence(const HitPolygon& fence) const
{
    if (!BoundsMeet(fence.min, fence.max))
        return false;
    const RunSummary* runs = Runs();
    for (uint32_t i = 0; i < primitiveCount; ++i) {
        const bool hit =
            (i == 0 && runs) ? primitives[0].RunsCrossFence(fence, *runs) : primitives[i].CrossesFence(fence);
        if (hit)
            return true;
    }
    return false;
}

bool DisplayItem::IsInsideCircle(const HitCircle& circle) const
{
    if (!BoundsMeet(circle.min, circle.max))
        return false;
    // One primitive wholly inside the circle is enough.
    for (uint32_t i = 0; i < primitiveCount; ++i)
        if (primitives[i].IsInsideCircle(circle))
            return true;
    return false;
}

bool DisplayItem::CrossesCircle(const HitCircle& circle) const
{
    if (!BoundsMeet(circle.min, circle.max))
        return false;
    const RunSummary* runs = Runs();
    for (uint32_t i = 0; i < primitiveCount; ++i) {
        const bool hit =
            (i == 0 && runs) ? primitives[0].RunsCrossCircle(circle, *runs) : primitives[i].CrossesCircle(circle);
        if (hit)
            return true;
    }
    return false;
}
