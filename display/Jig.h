// A piece of interactive feedback that follows the cursor over the view (rubber bands, the rectangle
// command's jig). The view context keeps them in a singly linked list, tells each the cursor position
// on every mouse move and lets each draw itself as an overlay on every paint.
#pragma once

#include <cstdint>

class DisplayDevice;
class ViewTransform;

class Jig {
public:
    Jig() = default;
    virtual ~Jig() = default;
    Jig(const Jig&) = delete;
    Jig& operator=(const Jig&) = delete;

    // The cursor position in window pixels.
    virtual void SetPosition(int32_t x, int32_t y) = 0;
    // Draws with the overlay operations of the device.
    virtual void Draw(ViewTransform& transform, DisplayDevice& device) = 0;

    // Set when the view's jig list owns the jig and deletes it when the list is cleared.
    bool ownedByView = false;
    Jig* next = nullptr;
};
