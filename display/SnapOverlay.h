// What follows the cursor over the drawing view: crosshair, pick box, snap aperture, the marker of the
// object snap found under the cursor and a tooltip next to the cursor. The command engine's input
// handling writes the state fields; the view context draws the overlay last on every paint.
//
// This is the state the view context and the engine share; the drawing of the cursor, the markers and
// the tooltip joins it with the cursor overlay.
#pragma once

#include "drawing/ColorRef.h"
#include "drawing/Point2d.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <string>

class DisplayDevice;
class ViewTransform;

class SnapOverlay {
public:
    SnapOverlay();
    virtual ~SnapOverlay() = default;
    SnapOverlay(const SnapOverlay&) = delete;
    SnapOverlay& operator=(const SnapOverlay&) = delete;

    // Takes the snap-mode names from the language table (once).
    void LoadNames();
    // The prompt for the tooltip, without its options part.
    void SetTooltipText(const char* text);
    // The cursor, the tooltip and the snap marker, in pixels, through the device's overlay calls.
    void Draw(ViewTransform& view, DisplayDevice& device);
    void DrawTooltip(ViewTransform& view, DisplayDevice& device);
    void DrawSnapMarker(ViewTransform& view, DisplayDevice& device);
    // The keyword arrow drawn at the right end of a prompt tooltip (13 x 13, magenta background).
    static QImage MakeTooltipBitmap();
    // The hand shown while the middle button pans (16 x 14, pure blue background).
    static QImage MakePanBitmap();

    // Names by index 2..14: the snap modes, the two "or" words and the reference-point prompt.
    std::array<std::string, 15> names;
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
    QImage cursorBitmap;         // drawn at the cursor when not null
    COLORREF cursorBitmapKey = 0;
    QImage tooltipBitmap;
    // The tooltip of the last paint, in view pixels (its text's left and top, its box's right and
    // bottom); all 0 when that paint showed none.
    int32_t tooltipLeft = 0, tooltipBottom = 0, tooltipRight = 0, tooltipTop = 0;
    bool HasTooltip() const { return tooltipRight > tooltipLeft; }
    std::string hoverText;       // the info text of the entity under the cursor
};
