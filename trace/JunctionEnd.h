// The record that holds one end of a polyline at a junction of Connect line. The polyline points
// back to it through its start-junction or end-junction link; the junction owns the record.
#pragma once

#include <cstdint>

class TracePolyline;
struct TraceJunction;

struct JunctionEnd {
    TracePolyline* primitive = nullptr; // null once the end is settled
    int32_t end = 0;                    // 0 the start, 1 the end of the polyline
    JunctionEnd* next = nullptr;        // next end of the same junction
    TraceJunction* junction = nullptr;  // the owning junction
};
