// A raster shown at a world rectangle: the drawing's background image and raster display items.
//
// Rasters are viewed from far below one screen pixel per image pixel to far above, so there are three
// drawing paths:
// - magnified (an image pixel covers more than one screen pixel): the visible part of the raster is
//   stretched straight onto the target;
// - minified quick (every paint on the UI thread): the visible part is sampled, nearest pixel, into a
//   picture of exactly its screen size;
// - minified exact (the redraw thread): the same sampling, but ink survives for 1-bit rasters (a white
//   sample whose footprint touches ink turns grey) and bright 8-bit samples become the mean of their
//   footprint, so thin dark lines do not vanish. It gives up as soon as the redraw thread is asked
//   to stop.
// Each sampled picture is kept with the view it was made for and reused while the view stays (every
// matrix entry within 0.01) and the visible part keeps its screen size. Every drawing then washes the
// picture towards white by the fade and draws a soft shadow along its right and lower edges.
//
// Threads: DrawQuick runs on the UI thread and DrawExact on the redraw thread; each has a picture of
// its own. For the background raster the device's background section keeps the exact picture apart.
#pragma once

#include "display/DisplayItem.h"
#include "raster/RasterImage.h"

#include <array>
#include <cstdint>

class PrintDevice;
class RedrawThread;

class RasterItem {
public:
    // Entry i is the grey RGB(i, i, i), the colour of an 8-bit sample of value i.
    static const std::array<uint32_t, 256>& GreyTable();
    // The grey an exact 1-bit sample takes when ink lies in its footprint but not under it.
    static constexpr uint8_t kNearInkGrey = 152;
    // 8-bit samples darker than this pass through the exact path unchanged.
    static constexpr uint8_t kDarkSample = 50;

    RasterItem() = default;
    ~RasterItem() = default;
    RasterItem(const RasterItem&) = delete;
    RasterItem& operator=(const RasterItem&) = delete;

    // Stores the source and the placement as floats and the fade as a whole percent, and drops both
    // sampled pictures.
    void Place(const RasterImage* source, double x, double y, double width, double height, double fade);
    // A source is set and holds a bitmap.
    bool HasPicture() const;
    // With a picture: (x, y) and (x + width, y + height); without, the outputs are left as they are.
    void GetBounds(FloatPoint& minimum, FloatPoint& maximum) const;
    // More than one target pixel per image pixel.
    bool IsMagnified(const FloatTransform& view) const;

    // The exact picture for this view exists already, so an exact drawing costs only a copy.
    bool IsExactReady(const RenderContext& context) const;
    // Magnified: stretched; otherwise the quick sampling. False when nothing was drawn.
    bool DrawQuick(RenderContext& context);
    // Magnified: stretched; otherwise the exact sampling. False when nothing was drawn or when the
    // abort source's stop byte was set (a picture sampled only in part is never reused).
    bool DrawExact(RenderContext& context, const RedrawThread* abortSource);
    // Prints the visible part: the raster stretched onto the page, without fade and shadow.
    void Plot(PrintDevice& printer, const RenderContext& context);

    const RasterImage* Source() const { return source_; }
    float X() const { return x_; }
    float Y() const { return y_; }
    float Width() const { return width_; }
    float Height() const { return height_; }
    int16_t Fade() const { return fade_; }
    // The sampled pictures (32 bits per pixel, top row first through Row()), for tests.
    const RasterImage& QuickPicture() const { return quickPicture_; }
    const RasterImage& ExactPicture() const { return exactPicture_; }
    // How many times each picture was sampled since construction.
    uint32_t QuickSamplings() const { return quickSamplings_; }
    uint32_t ExactSamplings() const { return exactSamplings_; }

    // The visible part of the raster on the target (y up) and in image pixels from its lower-left corner.
    struct Geometry {
        int32_t dx0 = 0, dy0 = 0, dx1 = 0, dy1 = 0;
        int32_t px0 = 0, py0 = 0, px1 = 0, py1 = 0;
    };
    // The screen-sized sampling of the visible part: n columns and m rows, the source position of the
    // first sample (px0 from the left, top from the top) and the steps between samples.
    struct Sampling {
        int32_t columns = 0, rows = 0;
        int32_t left = 0, top = 0;
        float stepX = 0.0f, stepY = 0.0f;
    };

private:
    bool ComputeGeometry(const FloatTransform& view, Geometry& g) const;
    bool PlanSampling(const Geometry& g, Sampling& s) const;
    bool DrawMagnified(RenderContext& context, const Geometry& g);
    bool DrawMinifiedQuick(RenderContext& context, const Geometry& g);
    bool DrawMinifiedExact(RenderContext& context, const Geometry& g, const RedrawThread* abortSource);
    static bool IsPictureFor(const RasterImage& picture, bool valid, const FloatTransform& pictureView,
                             const FloatTransform& view, const Sampling& s);
    void SampleQuick(const Sampling& s);
    bool SampleExact(const Sampling& s, const RedrawThread* abortSource);
    void DrawFadeAndShadow(OffscreenDC& surface, int32_t left, int32_t top, int32_t right, int32_t bottom) const;

    const RasterImage* source_ = nullptr;
    float x_ = 0.0f;
    float y_ = 0.0f;
    float width_ = 0.0f;
    float height_ = 0.0f;
    int16_t fade_ = 100;
    FloatTransform quickView_{};
    FloatTransform exactView_{};
    // A picture counts only once its sampling ran to the end.
    bool quickValid_ = false;
    bool exactValid_ = false;
    RasterImage quickPicture_;
    RasterImage exactPicture_;
    uint32_t quickSamplings_ = 0;
    uint32_t exactSamplings_ = 0;
};
