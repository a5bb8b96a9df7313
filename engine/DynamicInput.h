// The dynamic-input fields next to the cursor, embedded in the view context and given its snap
// overlay. The view context updates it after every cursor move and lets it draw when it is shown.
//
// This is what the view context needs of it; the fields, values and leader lines join it with the
// command engine's input handling.
#pragma once

#include <cstdint>

class DisplayDevice;
class Point2d;
class SnapOverlay;
class ViewTransform;

class DynamicInput {
public:
    explicit DynamicInput(SnapOverlay* overlay) : overlay_(overlay) {}
    DynamicInput(const DynamicInput&) = delete;
    DynamicInput& operator=(const DynamicInput&) = delete;

    void Update(int32_t, int32_t, const Point2d&) {}
    void Draw(ViewTransform&, DisplayDevice&) {}
    SnapOverlay* Overlay() const { return overlay_; }

private:
    SnapOverlay* overlay_;
};
