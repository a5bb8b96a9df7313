// The drag preview of the rectangle command: the rectangle (corner mode) or the square (centre mode)
// that the cursor would give, shaded as an overlay.
//
// Threads: the command thread sets mode and base before it links the jig and asks for the second
// point; while that request waits the UI thread alone calls SetPosition and Draw.
#pragma once

#include "display/Jig.h"
#include "drawing/Point2d.h"

#include <cstdint>

class RectangleJig : public Jig {
public:
    enum Mode : int32_t { kCornerMode = 0, kCentreMode = 1 };

    RectangleJig() = default;

    void SetPosition(int32_t x, int32_t y) override;
    void Draw(ViewTransform& transform, DisplayDevice& device) override;

    int32_t mode = kCentreMode;
    Point2d base;  // the first corner or the centre
    int32_t cursorX = 0;  // window pixels, y down
    int32_t cursorY = 0;
    bool hidden = true;
};
