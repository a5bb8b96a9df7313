/*
 * Keeps the zoom history as a singly linked stack whose top, zoom_, is the current world window,
 * and derives from it and the pixel viewport the two affine matrices used for every world/pixel
 * conversion. Zoom and wheel steps push a copy of the top, change it and recompute the matrices;
 * FitToViewport first widens one span so the window takes the viewport's aspect ratio.
 * ComputeMatrices always ends in CheckZoomLimits, which pops steps that would show the background
 * image too small or its pixels too large and sounds the replaceable warning. Calls that change
 * the view set viewChanged_.
 */
#include "display/ViewTransform.h"

#include "platform/UiServices.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

void PlayWarningBeep()
{
    GetUiServices().Beep();
}

// Atomic, so a store from SetWarningSound and a load in Beep on different threads do not race;
// storing null makes Beep do nothing.
std::atomic<ViewTransform::WarningSound> warningSound{&PlayWarningBeep};

void Beep()
{
    if (ViewTransform::WarningSound sound = warningSound.load())
        sound();
}

int32_t RoundToInt(double value)
{
    const double rounded = std::nearbyint(value);
    // Results past either end of the int32 range clamp instead of reaching an out-of-range
    // conversion: 3e9 gives INT32_MAX and -3e9 gives INT32_MIN.
    if (!(rounded >= -2147483648.0))  // NaN included
        return INT32_MIN;
    if (rounded > 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(rounded);
}

}  // namespace

void ZoomWindowNode::Scale(double factor)
{
    if (factor <= 0.0)
        return;
    const double cx = (x0 + x1) / 2.0;
    const double cy = (y0 + y1) / 2.0;
    // For example x 0..100 with factor 2: centre 50, halfW 100, giving -50..150.
    const double halfW = (x1 - x0) / 2.0 * factor;
    const double halfH = (y1 - y0) / 2.0 * factor;
    x0 = cx - halfW;
    x1 = cx + halfW;
    y0 = cy - halfH;
    y1 = cy + halfH;
}

void ViewTransform::SetWarningSound(WarningSound sound)
{
    warningSound.store(sound);
}

ViewTransform::ViewTransform()
{
    zoom_ = new ZoomWindowNode();
    FitToViewport(true);
    viewChanged_ = true;
}

ViewTransform::~ViewTransform()
{
    // Deletes every node of the history, the current window included.
    FreeZoomStack();
}

void ViewTransform::FreeZoomStack()
{
    while (zoom_) {
        ZoomWindowNode* next = zoom_->next;
        delete zoom_;
        zoom_ = next;
    }
}

void ViewTransform::PopZoom()
{
    // Both callers in this file first check that a node lies below the top, so the stack never
    // empties through here.
    ZoomWindowNode* older = zoom_->next;
    delete zoom_;
    zoom_ = older;
}

int32_t ViewTransform::ZoomDepth() const
{
    int32_t depth = 0;
    for (const ZoomWindowNode* node = zoom_; node; node = node->next)
        ++depth;
    return depth;
}

void ViewTransform::SetViewport(int32_t left, int32_t right, int32_t bottom, int32_t top)
{
    // Sides may arrive in either order; min/max keeps x0 <= x1 and y0 <= y1 so Width and Height
    // are never negative.
    viewport_.x0 = std::min(left, right);
    viewport_.x1 = std::max(left, right);
    viewport_.y0 = std::min(bottom, top);
    viewport_.y1 = std::max(bottom, top);
    FitToViewport(true);
    viewChanged_ = true;
}

void ViewTransform::SetWindowAndViewport(const Point2d& corner1, const Point2d& corner2, int32_t width,
                                         int32_t height)
{
    // The current window is overwritten in place rather than pushed, so the history does not grow;
    // SetViewport then refits it and recomputes the matrices.
    if (!zoom_)
        zoom_ = new ZoomWindowNode();
    zoom_->x0 = std::min(corner1.x, corner2.x);
    zoom_->x1 = std::max(corner1.x, corner2.x);
    zoom_->y0 = std::min(corner1.y, corner2.y);
    zoom_->y1 = std::max(corner1.y, corner2.y);
    SetViewport(0, width, 0, height);
}

void ViewTransform::ResetZoom()
{
    FreeZoomStack();
    // Drops the whole history for a single window; FitToViewport(false) refits it without sounding
    // the warning if the limits check fails.
    zoom_ = new ZoomWindowNode{-15.0, -15.0, 851.0, 604.0, nullptr};
    FitToViewport(false);
}

void ViewTransform::PushZoom()
{
    auto* node = new ZoomWindowNode();
    // The new top starts as a copy of the current window, so the old one stays below for
    // ZoomPrevious; on an empty stack it keeps the node defaults.
    if (zoom_) {
        node->x0 = zoom_->x0;
        node->y0 = zoom_->y0;
        node->x1 = zoom_->x1;
        node->y1 = zoom_->y1;
    }
    node->next = zoom_;
    zoom_ = node;
}

bool ViewTransform::ZoomPrevious()
{
    // The last window is never popped, so CurrentWindow keeps a node to read.
    if (!zoom_ || !zoom_->next)
        return false;
    PopZoom();
    FitToViewport(true);
    viewChanged_ = true;
    return true;
}

void ViewTransform::ZoomScale(double factor)
{
    PushZoom();
    zoom_->Scale(factor);
    // Both spans scale by one factor, so the fitted aspect ratio holds and only the matrices need
    // recomputing; the wheel and pan steps rely on the same.
    ComputeMatrices(true);
    viewChanged_ = true;
}

namespace {

// One axis of a wheel zoom: the cursor coordinate p keeps its relative place in the window.
void WheelAxis(double& low, double& high, double p, double halfSpanFactor)
{
    const double centre = (low + high) / 2.0;
    const double span = high - low;
    const double half = span * halfSpanFactor;
    // u is p's place across the window, -1 at low to +1 at high. With 0..100, p 75 and factor 0.3:
    // centre 50, half 30, u 0.5, newCentre 60, window 30..90, where 75 again sits at u 0.5. A zero
    // span puts the window's centre on p.
    const double u = span != 0.0 ? 2.0 * (p - centre) / span : 0.0;
    const double newCentre = p - u * half;
    low = newCentre - half;
    high = newCentre + half;
}

}  // namespace

void ViewTransform::WheelZoomIn(double x, double y)
{
    PushZoom();
    // A half-span factor of 0.3 leaves 0.6 of each span.
    WheelAxis(zoom_->x0, zoom_->x1, x, 0.3);
    WheelAxis(zoom_->y0, zoom_->y1, y, 0.3);
    ComputeMatrices(true);
    viewChanged_ = true;
}

void ViewTransform::WheelZoomOut(double x, double y)
{
    PushZoom();
    // Here each span grows by 100/60, the inverse of the wheel-in step.
    WheelAxis(zoom_->x0, zoom_->x1, x, 100.0 / 60.0 / 2.0);
    WheelAxis(zoom_->y0, zoom_->y1, y, 100.0 / 60.0 / 2.0);
    ComputeMatrices(true);
    viewChanged_ = true;
}

void ViewTransform::ZoomWindow(const Point2d& corner1, const Point2d& corner2)
{
    // A box with zero width or height is ignored, so nothing is pushed and no zero span reaches
    // the scale division.
    if (corner1.x == corner2.x || corner1.y == corner2.y)
        return;
    PushZoom();
    zoom_->x0 = std::min(corner1.x, corner2.x);
    zoom_->x1 = std::max(corner1.x, corner2.x);
    zoom_->y0 = std::min(corner1.y, corner2.y);
    zoom_->y1 = std::max(corner1.y, corner2.y);
    FitToViewport(true);
    viewChanged_ = true;
}

void ViewTransform::Pan(const Point2d& offset, bool push)
{
    // Without push the current window moves in place and leaves no step for ZoomPrevious.
    if (push)
        PushZoom();
    zoom_->x0 += offset.x;
    zoom_->x1 += offset.x;
    zoom_->y0 += offset.y;
    zoom_->y1 += offset.y;
    ComputeMatrices(true);
    viewChanged_ = true;
}

void ViewTransform::WorldToScreen(double x, double y, int32_t* pixelX, int32_t* pixelY) const
{
    double sx = 0.0, sy = 0.0;
    worldToScreen_.Apply(x, y, &sx, &sy);
    if (pixelX)
        *pixelX = RoundToInt(sx);
    if (pixelY)
        *pixelY = RoundToInt(sy);
}

void ViewTransform::WorldToPixels(double length, int32_t& pixels) const
{
    pixels = RoundToInt(worldToScreen_.TransformLength(length));
}

void ViewTransform::WorldToPixelsExact(double length, double& pixels) const
{
    pixels = worldToScreen_.TransformLength(length);
}

void ViewTransform::PixelsToWorld(int32_t pixels, double& length) const
{
    // Lengths in pixels use the x scale of screenToWorld_.
    length = screenToWorld_.TransformLength(pixels);
}

double ViewTransform::PixelsToWorldExact(double pixels) const
{
    return screenToWorld_.TransformLength(pixels);
}

void ViewTransform::PixelsOf1000()
{
    // Stores the pixel length of 1000 world units, read back through Spare().
    WorldToPixelsExact(1000.0, spare_);
}

void ViewTransform::FitToViewport(bool beep)
{
    if (!zoom_)
        return;
    const int32_t w = viewport_.Width();
    const int32_t h = viewport_.Height();
    // An empty viewport leaves window, matrices and viewChanged_ untouched.
    if (w == 0 || h == 0)
        return;
    ZoomWindowNode& window = *zoom_;
    const double cx = (window.x0 + window.x1) / 2.0;
    const double cy = (window.y0 + window.y1) / 2.0;
    const double sx = (window.x1 - window.x0) / w;
    const double sy = (window.y1 - window.y0) / h;
    // The span with the smaller units per pixel is widened to match the other. Default window
    // 0..4800 by 0..3000 on 800x600: sx 6, sy 5, so y becomes 1500 ± 600*6/2, that is -300..3300.
    if (sx > sy) {
        window.y0 = cy - h * sx / 2.0;
        window.y1 = cy + h * sx / 2.0;
    } else {
        window.x0 = cx - w * sy / 2.0;
        window.x1 = cx + w * sy / 2.0;
    }
    ComputeMatrices(beep);
    viewChanged_ = true;
}

void ViewTransform::ComputeMatrices(bool beep)
{
    if (!zoom_)
        return;
    const ZoomWindowNode& window = *zoom_;
    const double worldW = window.x1 - window.x0;
    const double worldH = window.y1 - window.y0;
    const int32_t w = viewport_.Width();
    const int32_t h = viewport_.Height();
    // A degenerate window or viewport keeps the previous matrices and skips the limits check.
    if (worldW == 0.0 || worldH == 0.0 || w == 0 || h == 0)
        return;
    const double sx = worldW / w;
    const double sy = worldH / h;
    // screenToWorld maps pixel px to window.x0 + (px - viewport x0) * sx; with sx 6 and both
    // origins 0, pixel 100 is world 600. worldToScreen is written out as its exact inverse rather
    // than obtained through Invert.
    screenToWorld_ = AffineMatrix(sx, 0.0, window.x0 - viewport_.x0 * sx, 0.0, sy, window.y0 - viewport_.y0 * sy);
    worldToScreen_ =
        AffineMatrix(1.0 / sx, 0.0, viewport_.x0 - window.x0 / sx, 0.0, 1.0 / sy, viewport_.y0 - window.y0 / sy);
    CheckZoomLimits(beep);
}

bool ViewTransform::CheckZoomLimits(bool beep)
{
    // Since imageExtent_ is an integer, this means an extent of 0 or less: no image, no limits.
    if (imageExtent_ < 0.5)
        return true;
    double pixelSpan = 0.0;
    WorldToPixelsExact(imagePixelSize_, pixelSpan);
    // For example an image pixel of 2 world units at 30 pixels per unit spans 60 pixels and breaks
    // the limit.
    bool broken = pixelSpan > 50.0;
    if (!broken) {
        double extentSpan = 0.0;
        WorldToPixelsExact(imageExtent_, extentSpan);
        broken = extentSpan < 20.0;
    }
    if (!broken)
        return true;
    // With a single window left nothing is popped and the view stays as it is, yet false is still
    // returned; each recursion level that pops also beeps on return.
    if (zoom_ && zoom_->next) {
        PopZoom();
        ComputeMatrices(beep);  // checks again: several steps may be dropped
    }
    if (beep)
        Beep();
    return false;
}
