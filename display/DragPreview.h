// The base of the previews that show entities (or a dimension) in their would-be position while the
// user drags: the view updates the preview with every cursor move and, while it is dirty, lets it
// draw into the device's temporary list.
#pragma once

#include <cstdint>

class DrawingDatabase;
class Point2d;
class ViewContext;

class DragPreview {
public:
    DragPreview() = default;
    virtual ~DragPreview() = default;
    DragPreview(const DragPreview&) = delete;
    DragPreview& operator=(const DragPreview&) = delete;

    // The world cursor.
    virtual void Update(const Point2d& point) = 0;
    // Draws through the view's forwarders; the result says whether anything was drawn.
    virtual int Draw(DrawingDatabase* database, ViewContext& view) = 0;

    // 1 while the preview must be drawn again (1 after construction).
    int32_t dirty = 1;
};
