// The one pending request for input of the running command: what it asks for, its options, its
// prompt and base point, and the answer the UI thread stores before it lets the command go on.
//
// The command thread fills it through the command API before it sends WM_CAD_INPUT_REQUEST and reads
// it after it was resumed; the UI thread writes it only in between (CommandInput). The UI thread
// itself uses it, with no command running, for the opposite corner of an implied selection window
// and the target of a grip stretch.
#pragma once

#include "display/RubberBandJig.h"
#include "drawing/Point2d.h"
#include "drawing/PointArray.h"

#include <cstdint>
#include <string>

// What a request asks for; as status, what was delivered.
using InputKind = int32_t;
constexpr InputKind kInputNone = 0;        // no request pending
constexpr InputKind kInputCancelled = 1;   // status only
constexpr InputKind kInputNothing = 3;     // status only: nothing entered
constexpr InputKind kInputPoint = 4;       // a point, also the opposite corner of a rectangle
constexpr InputKind kInputPick = 5;        // an entity pick point
constexpr InputKind kInputWindow = 6;      // opposite corner of an implied selection window (UI thread)
constexpr InputKind kInputGripStretch = 7; // target point of a grip stretch (UI thread)
constexpr InputKind kInputString = 8;
constexpr InputKind kInputDistance = 9;
constexpr InputKind kInputKeyword = 10;
constexpr InputKind kInputAngle = 11;
constexpr InputKind kInputReal = 12;
constexpr InputKind kInputInteger = 13;

// Options of one request (set by CmdSetInputOptions for the next request only).
using InputFlags = int32_t;
constexpr InputFlags kInputRefuseEmpty = 0x01;     // an empty input is refused with a message
constexpr InputFlags kInputRefuseZero = 0x02;      // zero is refused ("CANNT_0")
constexpr InputFlags kInputRefuseNegative = 0x04;  // a negative value is refused
constexpr InputFlags kInputDashedBand = 0x20;      // the rubber band is drawn dashed
constexpr InputFlags kInputAcceptText = 0x80;      // other text (and empty input) comes back as text

// Cursor styles of the view while a request is pending.
constexpr int32_t kCursorNone = 0;
constexpr int32_t kCursorCrosshair = 1;
constexpr int32_t kCursorPickBox = 2;
constexpr int32_t kCursorCrosshairPickBox = 3;  // the view's style when no request is pending
constexpr int32_t kCursorSnapAperture = 4;

// What the last adding step of an interactive selection drew (CmdGetSelectionPolygon).
constexpr int32_t kShapePick = 0;
constexpr int32_t kShapeWindow = 2;
constexpr int32_t kShapeCrossing = 3;
constexpr int32_t kShapeWindowPolygon = 4;
constexpr int32_t kShapeCrossingPolygon = 5;
constexpr int32_t kShapeWindowCircle = 6;
constexpr int32_t kShapeCrossingCircle = 7;
constexpr int32_t kShapeFence = 8;
constexpr int32_t kShapeNone = 12;

// The lowest id of the keyword popup when there is none.
constexpr int32_t kNoKeywordMenuId = 40001;

class InputRequest {
public:
    InputRequest() { Reset(); }

    // Back to no request: no keywords, no flags, no base, no rubber band, prompt "", status nothing.
    // The rubber band is marked as not owned by the view (the view unlinks it without deleting it).
    void Reset();

    bool HasBase() const { return hasBase != 0; }
    void SetBase(const Point2d& point)
    {
        base = point;
        hasBase = 1;
    }

    int32_t lowestMenuId = kNoKeywordMenuId;
    InputFlags flags = 0;
    std::string keywords;       // blank-separated keyword list
    uint8_t blankIsLiteral = 0; // a blank typed in the command line is part of the text
    InputKind kind = kInputNone;
    InputKind status = kInputNothing;
    std::string prompt;
    Point2d base;
    int32_t cursorStyle = kCursorCrosshair;
    RubberBandJig rubberBand;
    uint8_t hasBase = 0;
    std::string text;   // the typed text, the matched keyword, or empty
    Point2d point;      // the answer point
    double angle = 0.0; // the answer angle in radians, 0 <= angle < 2 pi
    double number = 0.0;  // the answer distance, real number or integer
    int32_t keyFlags = 0; // mouse key flags of the click that answered, 0 for typed input

    // Left by the last interactive selection; Reset keeps them. `shapeIsCurrent` is cleared by every
    // selection call and set only by an adding step of that call, so a selection answered from the
    // grips never hands on the shape of an earlier command.
    int32_t selectionShape = kShapeNone;
    PointArray selectionPoints;
    bool shapeIsCurrent = false;
};
