// What follows the cursor over the drawing view: crosshair, pick box, snap aperture, the marker of the
// object snap found under the cursor and a tooltip next to the cursor. The command engine's input
// handling writes the state fields; the view context draws the overlay last on every paint.
//
// This is the state the view context and the engine share; the drawing of the cursor, the markers and
// the tooltip joins it with the cursor overlay.
#pragma once

#include "drawing/Point2d.h"

#include <cstdint>
#include <string>

class DisplayDevice;
class ViewTransform;

class SnapOverlay {
public:
    SnapOverlay() = default;
    virtual ~SnapOverlay() = default;
    SnapOverlay(const SnapOverlay&) = delete;
    SnapOverlay& operator=(const SnapOverlay&) = delete;

    // Takes the snap-mode names from the language table (once).
    void LoadNames() { namesLoaded = true; }
    void SetTooltipText(const char* text) { prompt = text ? text : ""; }
    void Draw(ViewTransform&, DisplayDevice&) {}

    bool namesLoaded = false;
    int32_t cursorMode = 3;  // 0 none, 1 crosshair, 2 pick box, 3 both, 4 crosshair and snap aperture
    int32_t cursorX = 0;     // view pixels
    int32_t cursorY = 0;
    std::string markerLabel;
    int32_t snapMode = 0;    // the snap-mode bit found under the cursor, 0 for none
    Point2d snapPoint;       // world units
    bool referencePoint = false;
    std::string prompt;      // the tooltip text next to the cursor
    bool showPromptBitmap = false;
    bool showPanBitmap = false;  // the hand of a middle-button pan at the cursor
    std::string hoverText;       // the info text of the entity under the cursor
};
