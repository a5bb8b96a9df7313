// The drag preview of the arc command: the arc that the cursor would give in the pending step,
// drawn as an XOR overlay.
//
// Threads: the command thread sets mode and points before it links the jig and asks; while the request
// waits the UI thread alone calls SetPosition and Draw. The step that constructs the jig destroys it.
#pragma once

#include "commands/ArcCommand.h"
#include "display/Jig.h"
#include "drawing/Point2d.h"

#include <cstdint>

class ArcJig : public Jig {
public:
    // What the cursor W sets, with the meaning of A and B.
    enum Mode : int32_t {
        kCentreStartToEnd = 0,   // A centre, B start: the end at W's angle
        kCentreStartChord = 1,   // A centre, B start: the chord from B to W
        kCentreStartAngle = 2,   // A centre, B start: the included angle of A to W
        kThreePoints = 3,        // A first, B second point: the arc through W
        kStartEndCentre = 4,     // A start, B end: the centre at W
        kStartEndAngle = 5,      // A start, B end: the included angle of A to W
        kStartEndDirection = 6,  // A start, B end: the tangent at A towards W
        kStartEndRadius = 7,     // A start, B end: the radius from B to W, centre on the left
    };

    ArcJig() = default;

    void SetPosition(int32_t x, int32_t y) override;
    void Draw(ViewTransform& transform, DisplayDevice& device) override;

    // The arc previewed with the cursor at the world point; false where the mode has none.
    bool Preview(const Point2d& cursor, ArcParams& arc) const;

    bool hidden = true;
    int32_t cursorX = 0;  // window pixels, y down
    int32_t cursorY = 0;
    Point2d a;
    Point2d b;
    int32_t mode = kThreePoints;
};
