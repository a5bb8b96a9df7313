/*
 * Regenerates the dimension only when the cursor point moves beyond the tolerance, recording
 * whether it changed in the dirty flag, and draws the geometry on every paint.
 */
#include "commands/DimensionPreview.h"

#include "drawing/Angle.h"

#include <cmath>

void DimensionPreview::Update(const Point2d& point)
{
    if (updatedOnce && std::fabs(point.x - lastPoint.x) <= kGeometryTolerance
        && std::fabs(point.y - lastPoint.y) <= kGeometryTolerance) {
        dirty = 0;
        return;
    }
    updatedOnce = true;
    lastPoint = point;
    geometry.SetDefPoint(cursorCode, point);
    geometry.Generate(cursorCode);
    dirty = 1;
}

int DimensionPreview::Draw(DrawingDatabase*, ViewContext& view)
{
    return geometry.Draw(view) ? 1 : 0;
}
