// A list of polylines, each node owning a copy of one polyline's points.
#pragma once

#include "drawing/LinkedList.h"
#include "drawing/PointArray.h"

class PolylineList : public LinkedList<PointArray> {
public:
    // Empties this list, then appends a copy of every polyline of the other one.
    PolylineList& Assign(const PolylineList& other)
    {
        AssignCopies(other);
        return *this;
    }
    // Appends a copy of every polyline of the other list.
    PolylineList& AppendAll(const PolylineList& other)
    {
        AppendCopies(other);
        return *this;
    }
    // Appends a node holding a copy of the points; false when no node could be made.
    bool Append(const PointArray& points)
    {
        PointArray* copy = AddNew();
        return copy && copy->Copy(points);
    }
};
