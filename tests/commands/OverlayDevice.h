// A recording device that also keeps the overlay calls a jig makes: lines, blended rectangles, arcs.
#pragma once

#include "drawing/RecordingDevice.h"

#include <vector>

// Overrides drawing calls to store their screen coordinates, so a test can compare what a jig drew
// with the positions it expects.
class OverlayDevice : public RecordingDevice {
public:
    // Shared by lines and blended rectangles; for a line, border is always false.
    struct Call {
        int32_t x1, y1, x2, y2;
        bool border;
    };
    struct ArcCall {
        int32_t x, y, radius;
        float start, end;
    };

    void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override { lines.push_back({x1, y1, x2, y2, false}); }
    // The colours and the integer argument are dropped; only the corners and the border flag are
    // kept.
    void BlendRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF, int32_t, bool border, COLORREF) override
    {
        blends.push_back({x1, y1, x2, y2, border});
    }
    // The angles are stored as given, with no conversion.
    void Arc(int32_t x, int32_t y, int32_t radius, float start, float end) override
    {
        arcs.push_back({x, y, radius, start, end});
    }

    std::vector<Call> lines;
    std::vector<Call> blends;
    std::vector<ArcCall> arcs;
};
