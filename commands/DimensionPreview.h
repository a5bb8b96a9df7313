// The dimension commands' drag preview: the dimension being placed, regenerated whenever the
// definition point that follows the cursor moves. The command sets it as the view's dimension preview
// before it asks for the dimension's location; the end of the input drops it.
#pragma once

#include "display/DragPreview.h"
#include "drawing/DimensionGeometry.h"
#include "drawing/Point2d.h"

#include <cstdint>

class DimensionPreview : public DragPreview {
public:
    // The geometry's kind and points are filled by the command; it keeps its angle flag clear.
    DimensionPreview() = default;

    // After the first update a point within 1e-7 of the last one in x and y only clears the changed
    // flag; otherwise the point becomes the definition point of `cursorCode`, the geometry is
    // generated and the changed flag set.
    void Update(const Point2d& point) override;
    // Draws the geometry. It is drawn whether or not the last update changed it: every paint of the
    // view starts the preview afresh, so a cursor that rests (held by object snap) keeps the dimension
    // in sight.
    int Draw(DrawingDatabase* database, ViewContext& view) override;

    DimensionGeometry geometry;
    int16_t cursorCode = DimensionGeometry::kFirstDefPointCode;  // the definition point under the cursor
    Point2d lastPoint;
    bool updatedOnce = false;
};
