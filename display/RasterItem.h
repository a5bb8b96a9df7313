// A raster shown at a world rectangle: the drawing's background image and raster display items.
//
// This is the part the display list needs now: placement, bounds and a plain stretched drawing of
// the visible part. The sampled quick and exact pictures, fade and shadow join it with the raster
// display work; until then the exact picture is never ready, so every composition owes a background
// pass, and both drawings stretch the raster.
#pragma once

#include "display/DisplayItem.h"

#include <cstdint>

class PrintDevice;
class RasterImage;
class RedrawThread;

class RasterItem {
public:
    RasterItem() = default;
    ~RasterItem() = default;
    RasterItem(const RasterItem&) = delete;
    RasterItem& operator=(const RasterItem&) = delete;

    // Stores the source and the placement as floats and the fade as a whole percent, and drops any
    // cached picture.
    void Place(const RasterImage* source, double x, double y, double width, double height, double fade);
    // A source is set and holds a bitmap.
    bool HasPicture() const;
    // With a picture: (x, y) and (x + width, y + height); without, the outputs are left as they are.
    void GetBounds(FloatPoint& minimum, FloatPoint& maximum) const;

    bool IsExactReady(const RenderContext& context) const;
    bool DrawQuick(RenderContext& context);
    // Gives up (false) when the abort source's stop byte is set.
    bool DrawExact(RenderContext& context, const RedrawThread* abortSource);
    void Plot(PrintDevice& printer, const RenderContext& context);

    const RasterImage* Source() const { return source_; }
    float X() const { return x_; }
    float Y() const { return y_; }
    float Width() const { return width_; }
    float Height() const { return height_; }
    int16_t Fade() const { return fade_; }

private:
    bool DrawStretched(RenderContext& context);

    const RasterImage* source_ = nullptr;
    float x_ = 0.0f;
    float y_ = 0.0f;
    float width_ = 0.0f;
    float height_ = 0.0f;
    int16_t fade_ = 100;
};
