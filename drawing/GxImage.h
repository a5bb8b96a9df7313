// The background image of a drawing: a raster placed at a world rectangle.
//
// This is what the drawing database and the image undo record need of it: the placement (insertion
// point, world size, fade), the raster, the copy of its state and handing it to the view. Loading
// raster and scan files, the raster holder with its part of the project-file record and the property
// rows join it with the background-image code; until then its record is the entity part only.
#pragma once

#include "drawing/GxEntity.h"
#include "drawing/Point2d.h"
#include "raster/RasterImage.h"

#include <cstdint>

class GxImage : public GxEntity {
    GX_DECLARE_OBJECT_CLASS(GxImage)
public:
    static constexpr int16_t kDefaultFade = 100;

    GxImage() = default;

    // The entity part, then insertion point, width, height and fade from another image; the raster
    // is not copied.
    void CopyFrom(const GxObject& source) override;
    void GetTypeName(std::string& name) const override { name = "Image"; }

    // Hands the view the raster and its placement as the background picture.
    void ShowInView(ViewContext& view) const;

    RasterImage& Raster() { return raster_; }
    const RasterImage& Raster() const { return raster_; }
    bool HasRaster() const { return !raster_.IsEmpty(); }

    Point2d insertion;      // world position of the lower-left corner
    double width = 0.0;     // world size of the whole image
    double height = 0.0;
    int16_t fade = kDefaultFade;  // percent of the picture's own strength

private:
    RasterImage raster_;
};
