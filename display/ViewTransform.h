// The mapping between world coordinates (drawing units, y up) and the pixels of a view, with the
// history of zoom windows.
//
// Transform pixels count from the lower-left corner of the viewport, y up; a mouse position in
// window pixels (y down) becomes y' = viewport y1 - y first. The transform also carries the view's
// layer states, the zoom limits derived from the background image and the view-changed flag that
// asks the display device for a full composition.
#pragma once

#include "display/LayerStateArray.h"
#include "drawing/AffineMatrix.h"
#include "drawing/Point2d.h"

#include <atomic>
#include <cstdint>

// One window of the zoom history (world coordinates, x0 <= x1, y0 <= y1) and the older one below it.
struct ZoomWindowNode {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 4800.0;
    double y1 = 3000.0;
    ZoomWindowNode* next = nullptr;

    // Scales both spans about the centre; a factor of 0 or less leaves the window as it is.
    void Scale(double factor);
};

struct Viewport {
    int32_t x0 = 0, y0 = 0, x1 = 800, y1 = 600;
    int32_t Width() const { return x1 - x0; }
    int32_t Height() const { return y1 - y0; }
};

class ViewTransform {
public:
    // The sound of a zoom step refused at the image limits; replaceable (tests count it).
    using WarningSound = void (*)();
    static void SetWarningSound(WarningSound sound);

    ViewTransform();
    virtual ~ViewTransform();
    ViewTransform(const ViewTransform&) = delete;
    ViewTransform& operator=(const ViewTransform&) = delete;

    void SetViewport(int32_t left, int32_t right, int32_t bottom, int32_t top);
    // For printing: the window becomes the box of the corners, the viewport 0..width, 0..height.
    void SetWindowAndViewport(const Point2d& corner1, const Point2d& corner2, int32_t width, int32_t height);
    void ResetZoom();
    void PushZoom();
    bool ZoomPrevious();
    // A factor above 1 shows more of the drawing.
    void ZoomScale(double factor);
    // (x, y): the world point under the cursor, which keeps its place in the window.
    void WheelZoomIn(double x, double y);
    void WheelZoomOut(double x, double y);
    void ZoomWindow(const Point2d& corner1, const Point2d& corner2);
    void Pan(const Point2d& offset, bool push);

    // Rounded to the nearest integer (ties to even); a null output is skipped.
    void WorldToScreen(double x, double y, int32_t* pixelX, int32_t* pixelY) const;
    void WorldToPixels(double length, int32_t& pixels) const;
    void WorldToPixelsExact(double length, double& pixels) const;
    void PixelsToWorld(int32_t pixels, double& length) const;
    double PixelsToWorldExact(double pixels) const;
    void PixelsOf1000();
    bool NoOp() const { return false; }

    void FitToViewport(bool beep);
    void ComputeMatrices(bool beep);
    // False, after dropping the zoom step(s) that broke them, when the background image would be
    // shown below 20 pixels or one of its pixels above 50 pixels.
    bool CheckZoomLimits(bool beep);

    const Viewport& GetViewport() const { return viewport_; }
    const AffineMatrix& WorldToScreenMatrix() const { return worldToScreen_; }
    const AffineMatrix& ScreenToWorldMatrix() const { return screenToWorld_; }
    // The current zoom window.
    const ZoomWindowNode& CurrentWindow() const { return *zoom_; }
    int32_t ZoomDepth() const;
    LayerStateArray& LayerStates() { return layerStates_; }
    const LayerStateArray& LayerStates() const { return layerStates_; }
    // The background image's larger world dimension (truncated) and larger world pixel size; 0 without image.
    void SetImageLimits(int32_t extent, double pixelSize)
    {
        imageExtent_ = extent;
        imagePixelSize_ = pixelSize;
    }
    int32_t ImageExtent() const { return imageExtent_; }
    double ImagePixelSize() const { return imagePixelSize_; }
    // Read and cleared by the view on the UI thread and by the redraw thread after a finished pass.
    bool IsViewChanged() const { return viewChanged_.load(); }
    void SetViewChanged(bool changed) { viewChanged_.store(changed); }
    double Spare() const { return spare_; }

private:
    void FreeZoomStack();
    void PopZoom();

    double spare_ = 0.0;
    ZoomWindowNode* zoom_ = nullptr;
    Viewport viewport_;
    AffineMatrix worldToScreen_;
    AffineMatrix screenToWorld_;
    LayerStateArray layerStates_;
    int32_t imageExtent_ = 0;
    double imagePixelSize_ = 0.0;
    std::atomic<bool> viewChanged_{true};
};
