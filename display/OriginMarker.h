// The overlay that shows where a DXF export puts its origin and how far the drawing reaches. Each
// view context owns one and draws it first among the overlays.
//
// This holds the link to the drawing; the drawing of the frame and the axes joins it with the overlay
// itself.
#pragma once

#include "drawing/ColorRef.h"

#include <cstdint>

class DisplayDevice;
class DrawingDatabase;
class ViewTransform;

class OriginMarker {
public:
    OriginMarker() = default;
    virtual ~OriginMarker() = default;
    OriginMarker(const OriginMarker&) = delete;
    OriginMarker& operator=(const OriginMarker&) = delete;

    void SetDatabase(DrawingDatabase* database) { database_ = database; }
    DrawingDatabase* Database() const { return database_; }
    // The extents frame and the origin marker with its axes, in pixels.
    void Draw(ViewTransform& view, DisplayDevice& device);

    COLORREF color = 0x787878;
    int32_t level = 0;
    int32_t inset = 0;
    uint8_t redFrom = 200, redTo = 0;
    uint8_t greenFrom = 20, greenTo = 0;
    uint8_t blueFrom = 0, blueTo = 100;
    uint8_t markerSize = 9;

    // One step of the blinking (the frame's 300 ms timer): the pulse runs 0, 1, ..., 10, 9, ..., 0,
    // 1, ... and the cycle 0 to 5 over and over.
    void StepPulse()
    {
        if (pulseUp_) {
            if (++pulse_ > 9)
                pulseUp_ = false;
        } else if (--pulse_ <= 0) {
            pulseUp_ = true;
        }
        if (++cycle_ > 5)
            cycle_ = 0;
    }
    int32_t Pulse() const { return pulse_; }
    int32_t Cycle() const { return cycle_; }

private:
    void DrawFrame(ViewTransform& view, DisplayDevice& device);
    void DrawMarker(DisplayDevice& device, int32_t ox, int32_t oy, int32_t e);

    DrawingDatabase* database_ = nullptr;
    bool pulseUp_ = true;
    int32_t pulse_ = 0;
    int32_t cycle_ = 0;
};
