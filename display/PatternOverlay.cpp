/*
 * Holds a list of world-space lines behind a mutex and draws them as one-pixel lines over the
 * picture. Draw keeps the lock for the whole pass, so Set or Clear from another thread waits until
 * drawing ends. Each line is mapped to pixels, flipped to y down and skipped when its bounding box
 * misses the viewport.
 */
#include "display/PatternOverlay.h"

#include "display/DisplayDevice.h"
#include "display/ViewTransform.h"

#include <algorithm>

void PatternOverlay::Set(std::vector<PatternLine> lines)
{
    std::lock_guard<std::mutex> lock(mutex_);
    lines_ = std::move(lines);
}

void PatternOverlay::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
}

bool PatternOverlay::IsEmpty() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_.empty();
}

size_t PatternOverlay::Count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_.size();
}

std::vector<PatternLine> PatternOverlay::Lines() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy, so callers can read it after the lock is released.
    return lines_;
}

void PatternOverlay::Draw(ViewTransform& transform, DisplayDevice& device) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (lines_.empty())
        return;
    const Viewport& viewport = transform.GetViewport();
    device.PenStyle(0);
    device.PenWidth(0);
    device.PenColor(kPenColor);
    for (const PatternLine& line : lines_) {
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        transform.WorldToScreen(line.from.x, line.from.y, &x0, &y0);
        transform.WorldToScreen(line.to.x, line.to.y, &x1, &y1);
        // Screen y grows upwards; the overlay's downwards.
        y0 = viewport.y1 - y0;
        y1 = viewport.y1 - y1;
        // The bounding-box test can keep a diagonal that passes beside the viewport; the device
        // clips such a line.
        if (std::max(x0, x1) < viewport.x0 || std::min(x0, x1) > viewport.x1 || std::max(y0, y1) < viewport.y0
            || std::min(y0, y1) > viewport.y1)
            continue;
        // A line shorter than a screen pixel still shows as one.
        device.Line(x0, y0, x1 == x0 && y1 == y0 ? x1 + 1 : x1, y1);
    }
}
