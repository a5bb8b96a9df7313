/*
 * Loads a raster file for a traced image primitive and records its insertion point and resolution.
 */
#include "trace/TraceImage.h"

#include <FreeImage.h>

bool TraceImage::LoadImage(const std::string& path, double x, double y)
{
    // The insertion point is kept even when loading fails.
    insertX = x;
    insertY = y;
    if (!image.LoadFile(path, 0)) {
        pixelsPerMetreX = 0;
        pixelsPerMetreY = 0;
        return false;
    }
    pixelsPerMetreX = static_cast<int32_t>(FreeImage_GetDotsPerMeterX(image.Bitmap()));
    pixelsPerMetreY = static_cast<int32_t>(FreeImage_GetDotsPerMeterY(image.Bitmap()));
    return true;
}
