/*
 * Holds a primitive of at most four points in a ring of TraceVertex nodes, with count_ kept beside
 * the ring. AddPoint appends at the ring's end, and RemoveAllPoints frees the ring, which the
 * destructor relies on. The bounding box, copy and clone each walk the ring from first_. Two free
 * functions build a quad or a triangle, the triangle in counter-clockwise order.
 */
#include "trace/TracePointList.h"

#include "trace/TraceGeometry.h"
#include "trace/TraceVertex.h"

#include <new>
#include <utility>

TracePointList::TracePointList()
{
    type = kPointList;
}

TracePointList::~TracePointList()
{
    RemoveAllPoints();
}

bool TracePointList::AddPoint(double x, double y)
{
    if (count_ >= kMaxPoints)
        return false;
    auto* point = new (std::nothrow) TraceVertex;
    if (!point)
        return false;
    point->x = x;
    point->y = y;
    first_ = RingInsertLast(first_, point);
    ++count_;
    return true;
}

void TracePointList::RemoveAllPoints()
{
    RingDeleteAll(first_);
    first_ = nullptr;
    count_ = 0;
}

void TracePointList::SwapLastTwo()
{
    // Needs three points so the first point never moves; for example A, B, C becomes A, C, B, by
    // swapping coordinates rather than relinking nodes.
    if (count_ < 3)
        return;
    TraceVertex* last = first_->prev;
    TraceVertex* beforeLast = last->prev;
    std::swap(last->x, beforeLast->x);
    std::swap(last->y, beforeLast->y);
}

bool TracePointList::GetBoundingBox(TraceBox* accumulate, TraceBox& out)
{
    if (!first_)
        return false;
    // The box starts at the first point and grows by each further point; accumulate, when given,
    // is widened by the result.
    out.SetPoint(first_->x, first_->y);
    for (const TraceVertex* v = first_->next; v != first_; v = v->next)
        out.Include(v->x, v->y);
    if (accumulate)
        accumulate->Include(out);
    return true;
}

bool TracePointList::CopyFrom(const TracePrimitive& source)
{
    if (&source == this)
        return true;
    TracePrimitive::CopyFrom(source);
    RemoveAllPoints();
    // A source of another primitive type leaves this list empty and still returns true; a failed
    // AddPoint returns false with the points copied so far.
    const auto* other = dynamic_cast<const TracePointList*>(&source);
    if (!other || !other->first_)
        return true;
    const TraceVertex* v = other->first_;
    do {
        if (!AddPoint(v->x, v->y))
            return false;
        v = v->next;
    } while (v != other->first_);
    return true;
}

TracePrimitive* TracePointList::Clone() const
{
    auto* copy = new (std::nothrow) TracePointList;
    if (copy)
        copy->CopyFrom(*this);
    return copy;
}

TracePointList* MakeQuadPointList(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                  double y4)
{
    auto* list = new (std::nothrow) TracePointList;
    if (!list)
        return nullptr;
    // Deleting the list also frees the points already added.
    if (!list->AddPoint(x1, y1) || !list->AddPoint(x2, y2) || !list->AddPoint(x3, y3) || !list->AddPoint(x4, y4)) {
        delete list;
        return nullptr;
    }
    return list;
}

TracePointList* MakeTrianglePointList(double x1, double y1, double x2, double y2, double x3, double y3)
{
    // k is the cross product of (p2 - p1) and (p3 - p1). For (0,0), (1,0), (0,1) it is 1 and the
    // order is kept; for (0,0), (0,1), (1,0) it is -1 and p2 and p3 are stored swapped.
    const double k = (x2 - x1) * (y3 - y1) - (y2 - y1) * (x3 - x1);
    if (k >= -1e-5 && k <= 1e-5)
        return nullptr;
    auto* list = new (std::nothrow) TracePointList;
    if (!list)
        return nullptr;
    const bool counterClockwise = k > 1e-5;
    if (!list->AddPoint(x1, y1) || !list->AddPoint(counterClockwise ? x2 : x3, counterClockwise ? y2 : y3)
        || !list->AddPoint(counterClockwise ? x3 : x2, counterClockwise ? y3 : y2)) {
        delete list;
        return nullptr;
    }
    return list;
}
