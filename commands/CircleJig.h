// The drag preview of the circle command: the circle that the cursor would give while the last value
// of a form is asked for, drawn as an XOR overlay with the device's current pen.
//
// Threads: the command thread sets mode and points before it links the jig and asks; while the request
// waits the UI thread alone calls SetPosition and Draw. The form that constructs the jig destroys it.
#pragma once

#include "display/Jig.h"
#include "drawing/Point2d.h"

#include <cstdint>

class CircleJig : public Jig {
public:
    // What the cursor W gives, with the meaning of A and B.
    enum Mode : int32_t {
        kCentreRadius = 0,    // A centre, radius |W - A|
        kCentreDiameter = 1,  // A centre, radius |W - A| / 2
        kTwoPoints = 2,       // A first end of a diameter, W the second
        kThreePoints = 3,     // A, B the first two points on the circle, W the third
    };

    CircleJig() = default;

    void SetPosition(int32_t x, int32_t y) override;
    void Draw(ViewTransform& transform, DisplayDevice& device) override;

    // The circle previewed with the cursor at the world point; false where there is none.
    bool Preview(const Point2d& cursor, Point2d& centre, double& radius) const;

    bool hidden = true;
    Point2d a;
    Point2d b;
    int32_t cursorX = 0;  // window pixels, y down
    int32_t cursorY = 0;
    int32_t mode = kCentreRadius;
};
