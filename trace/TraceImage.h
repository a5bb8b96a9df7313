// A primitive that carries a raster image with its insertion point and resolution. No trace step
// makes one and the output step writes nothing for it.
#pragma once

#include "raster/RasterImage.h"
#include "trace/TracePrimitive.h"

#include <cstdint>
#include <string>

class TraceImage : public TracePrimitive {
public:
    // Loads the raster file into the image and keeps the insertion point and the file's pixels per
    // metre. False (resolution 0, 0) when the file cannot be loaded.
    bool LoadImage(const std::string& path, double x, double y);

    RasterImage image;
    double insertX = 0.0;
    double insertY = 0.0;
    int32_t pixelsPerMetreX = 0;
    int32_t pixelsPerMetreY = 0;
};
