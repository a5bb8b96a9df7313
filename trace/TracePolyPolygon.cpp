/*
 * Builds a polygon with holes from TracePolyline rings, linked through their primitive next and
 * prev pointers into a circle that starts at firstRing_. The first ring acts as the outer
 * boundary: it is never removed on its own, DropOutsideHoles tests the other rings against it, and
 * RecognizeRingArcs passes 1 for it and -1 for the rest. vertices_ is scratch space that holds the
 * outer ring's points only during DropOutsideHoles. The polygon owns its rings and deletes them
 * when they are removed.
 */
#include "trace/TracePolyPolygon.h"

#include "trace/PointInTracePolygon.h"
#include "trace/TracePolyline.h"

#include <new>

namespace {

TracePolyline* NextRing(const TracePolyline* ring)
{
    return static_cast<TracePolyline*>(ring->next);
}

} // namespace

TracePolyPolygon::TracePolyPolygon()
{
    type = kPolyPolygon;
}

TracePolyPolygon::~TracePolyPolygon()
{
    RemoveAll();
}

// Takes ownership of the ring. A null ring is ignored, and a ring with fewer than two vertices is
// deleted; any other ring is linked in before firstRing_, which puts it at the end of the circle.
void TracePolyPolygon::AddRing(TracePolyline* ring)
{
    if (!ring)
        return;
    if (ring->GetVertexCount() < 2) {
        delete ring;
        return;
    }
    if (!firstRing_) {
        ring->next = ring;
        ring->prev = ring;
        firstRing_ = ring;
        return;
    }
    TracePrimitive* last = firstRing_->prev;
    last->next = ring;
    ring->prev = last;
    ring->next = firstRing_;
    firstRing_->prev = ring;
}

void TracePolyPolygon::RemoveRing(TracePolyline* ring)
{
    // The first ring is refused here because firstRing_ would otherwise be left pointing at a
    // deleted ring.
    if (!ring || !firstRing_ || ring == firstRing_)
        return;
    ring->prev->next = ring->next;
    ring->next->prev = ring->prev;
    ring->Unlink();
    delete ring;
}

void TracePolyPolygon::RemoveAll()
{
    if (firstRing_) {
        // Breaking the circle after the last ring lets the loop stop at null instead of coming
        // back to firstRing_.
        firstRing_->prev->next = nullptr;
        TracePrimitive* ring = firstRing_;
        while (ring) {
            TracePrimitive* next = ring->next;
            ring->Unlink();
            delete ring;
            ring = next;
        }
        firstRing_ = nullptr;
    }
    vertices_.clear();
    vertices_.shrink_to_fit();
}

int TracePolyPolygon::RingCount() const
{
    int count = 0;
    if (const TracePrimitive* ring = firstRing_) {
        do {
            ++count;
            ring = ring->next;
        } while (ring != firstRing_);
    }
    return count;
}

void TracePolyPolygon::DropOutsideHoles()
{
    if (!firstRing_)
        return;
    if (firstRing_->GetVertexCount() == 3)
        firstRing_->InflateFlatRing(true);

    try {
        vertices_.clear();
        vertices_.reserve(static_cast<size_t>(firstRing_->GetVertexCount()));
    } catch (const std::bad_alloc&) {
        vertices_.clear();
        return; // without the outer ring's copy every hole stays
    }
    if (const TraceVertex* v = firstRing_->First()) {
        do {
            vertices_.emplace_back(v->x, v->y, v->z);
            v = v->next;
        } while (v != firstRing_->First());
    }

    TracePolyline* ring = NextRing(firstRing_);
    while (ring != firstRing_) {
        // following is taken first because RemoveRing may delete ring.
        TracePolyline* following = NextRing(ring);
        if (ring->GetVertexCount() == 3)
            ring->InflateFlatRing(false);
        const TraceVertex* v = ring->First();
        // A single vertex that gets -1 from PointInTracePolygon against the outer ring's copy
        // marks the whole hole for removal, and the scan of that hole stops there.
        bool outside = false;
        if (v) {
            do {
                outside = PointInTracePolygon(v->x, v->y, vertices_.data(), static_cast<int>(vertices_.size())) == -1;
                v = v->next;
            } while (!outside && v != ring->First());
        }
        if (outside)
            RemoveRing(ring);
        ring = following;
    }
    vertices_.clear();
    vertices_.shrink_to_fit();
}

int TracePolyPolygon::RecognizeRingArcs(double radiusLimit)
{
    if (!firstRing_)
        return 0;
    TracePolyline* ring = firstRing_;
    do {
        // A -2 from any ring stops the walk and is returned; the rings after it are not processed.
        if (ring->RecognizeArcs(radiusLimit, ring == firstRing_ ? 1 : -1) == -2)
            return -2;
        ring = NextRing(ring);
    } while (ring != firstRing_);
    return 0;
}

void TracePolyPolygon::Mark()
{
    if (TracePrimitive* ring = firstRing_) {
        do {
            ring->mark = 1;
            ring = ring->next;
        } while (ring != firstRing_);
    }
}

int TracePolyPolygon::GetVertexCount() const
{
    int count = 0;
    if (const TracePrimitive* ring = firstRing_) {
        do {
            count += ring->GetVertexCount();
            ring = ring->next;
        } while (ring != firstRing_);
    }
    return count;
}

bool TracePolyPolygon::GetBoundingBox(TraceBox* accumulate, TraceBox& out)
{
    if (!firstRing_ || !firstRing_->GetBoundingBox(nullptr, out))
        return false;
    // Each later ring widens out through its accumulate argument; ringBox itself is not used.
    for (TracePrimitive* ring = firstRing_->next; ring != firstRing_; ring = ring->next) {
        TraceBox ringBox;
        ring->GetBoundingBox(&out, ringBox);
    }
    if (accumulate)
        accumulate->Include(out);
    return true;
}

bool TracePolyPolygon::CopyFrom(const TracePrimitive& source)
{
    if (&source == this)
        return true;
    RemoveAll();
    TracePrimitive::CopyFrom(source);
    const auto* other = dynamic_cast<const TracePolyPolygon*>(&source);
    if (!other || !other->firstRing_)
        return true;
    const TracePolyline* ring = other->firstRing_;
    do {
        auto* copy = new (std::nothrow) TracePolyline;
        if (!copy)
            return false;
        // The copy is passed to AddRing even when incomplete, and AddRing deletes it if it has
        // fewer than two vertices; on failure the rings copied so far stay.
        const bool complete = copy->CopyFrom(*ring);
        AddRing(copy);
        if (!complete)
            return false;
        ring = NextRing(ring);
    } while (ring != other->firstRing_);
    return true;
}

TracePrimitive* TracePolyPolygon::Clone() const
{
    auto* copy = new (std::nothrow) TracePolyPolygon;
    if (copy)
        copy->CopyFrom(*this);
    return copy;
}
