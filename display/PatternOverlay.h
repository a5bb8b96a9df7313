// Lines shown over the drawing in drawing coordinates without being entities: the fill pattern of a
// trace. They stay until the next full regeneration of the display list.
//
// Callers: the trace (on its worker or the command thread) sets the lines; the UI thread draws them
// on every paint; the command thread clears them when it regenerates. A mutex keeps them apart.
#pragma once

#include "drawing/ColorRef.h"
#include "drawing/Point2d.h"

#include <mutex>
#include <vector>

class DisplayDevice;
class ViewTransform;

struct PatternLine {
    Point2d from;
    Point2d to;
};

class PatternOverlay {
public:
    // The pen of the pattern: the drawing's default red, so it stands out on a grey picture.
    static constexpr COLORREF kPenColor = 0x0000FF;

    void Set(std::vector<PatternLine> lines);
    void Clear();
    bool IsEmpty() const;
    size_t Count() const;
    std::vector<PatternLine> Lines() const;
    // Draws the lines that reach into the viewport with the overlay operations of the device.
    void Draw(ViewTransform& transform, DisplayDevice& device) const;

private:
    mutable std::mutex mutex_;
    std::vector<PatternLine> lines_;
};
