// One vertex of a traced polyline: position, the widths and the bulge of the segment that starts
// here, and the links of the circular ring it belongs to.
#pragma once

#include <cmath>
#include <cstdint>

struct TraceVertex {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double startWidth = 0.0; // width of the segment that starts at this vertex
    double endWidth = 0.0;   // second width handed to the polyline entity
    double bulge = 0.0;      // tan(included angle / 4) of the segment from here, positive counter-clockwise
    // In the main ring: the visited mark of arc fitting (0 or 1). In the flattened ring: the vertex
    // of the main ring this point came from.
    int32_t visited = 0;
    const TraceVertex* origin = nullptr;
    TraceVertex* next = nullptr;
    TraceVertex* prev = nullptr;

    // Whether the segment from here is straight (its bulge is nought within rounding).
    bool StartsStraight() const { return std::fabs(bulge) < 1e-5; }

    // The mark in both of its uses.
    void ClearMark()
    {
        visited = 0;
        origin = nullptr;
    }
};
