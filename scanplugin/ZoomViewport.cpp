/*
 * Keeps a zoom factor and a pan offset, in image pixels, for an image shown in a window. Every
 * zoom or pan step first changes zoom_ or pan_ and then calls Clamp, which recomputes the visible
 * size from fitZoom_/zoom_ and pushes the pan back inside the image. Init must run before anything
 * else, because Reset derives the fit zoom from the stored window and image widths.
 */
#include "scanplugin/ZoomViewport.h"

#include <cmath>

namespace {
constexpr double kSameZoom = 0.0001;
constexpr double kMostStepsBeyondFit = 9.0;
}  // namespace

void ZoomViewport::Init(int imageWidth, int imageHeight, int windowWidth, int windowHeight)
{
    image_ = QPoint(imageWidth, imageHeight);
    window_ = QPoint(windowWidth, windowHeight);
    Reset();
}

void ZoomViewport::Reset()
{
    // Fit zoom is window width over image width, so a window 800 wide on an image 1600 wide gives
    // 0.5. A zero image width falls back to 1.0 rather than dividing by zero.
    zoom_ = fitZoom_ = image_.x() != 0 ? double(window_.x()) / double(image_.x()) : 1.0;
    pan_ = QPoint(0, 0);
    visible_ = image_;
}

void ZoomViewport::GetVisibleSize(int& width, int& height) const
{
    width = visible_.x();
    height = visible_.y();
}

QRect ZoomViewport::GetVisibleRect() const
{
    return QRect(pan_, QSize(visible_.x(), visible_.y()));
}

void ZoomViewport::Clamp()
{
    // The visible size is the image size scaled by fitZoom_/zoom_. At fit 0.5 and zoom 1.0, a
    // 1600x1200 image shows 800x600 of its pixels.
    const double ratio = fitZoom_ / zoom_;
    visible_ = QPoint(int(image_.x() * ratio), int(image_.y() * ratio));
    // At the fit zoom the whole image shows, so the pan is dropped back to the origin.
    if (std::fabs(fitZoom_ - zoom_) < kSameZoom) {
        pan_ = QPoint(0, 0);
        return;
    }
    if (pan_.x() < 0)
        pan_.setX(0);
    else if (pan_.x() + visible_.x() > image_.x())
        pan_.setX(image_.x() - visible_.x());
    if (pan_.y() < 0)
        pan_.setY(0);
    else if (pan_.y() + visible_.y() > image_.y())
        pan_.setY(image_.y() - visible_.y());
}

bool ZoomViewport::ZoomIn()
{
    // Allows steps up to fitZoom_ + 9, so from a fit of 0.5 the last accepted step lands on 9.5.
    // kSameZoom absorbs rounding from repeated additions.
    if (!(fitZoom_ + kMostStepsBeyondFit - kStep + kSameZoom > zoom_))
        return false;
    zoom_ += kStep;
    Clamp();
    return true;
}

bool ZoomViewport::ZoomOut()
{
    // Never goes below the fit zoom. From a fit of 0.5, a zoom of 1.0 steps down to 0.5, and a
    // further step from 0.5 is refused.
    if (!(fitZoom_ + kStep - kSameZoom < zoom_))
        return false;
    zoom_ -= kStep;
    Clamp();
    return true;
}

void ZoomViewport::WindowToImage(QPoint& point) const
{
    point = QPoint(int(point.x() / zoom_) + pan_.x(), int(point.y() / zoom_) + pan_.y());
}

bool ZoomViewport::ZoomAt(int x, int y, int direction)
{
    QPoint before(x, y);
    WindowToImage(before);
    if (!(direction >= 1 ? ZoomIn() : ZoomOut()))
        return false;
    QPoint after(x, y);
    WindowToImage(after);
    // Shifting the pan by the drift of the image point puts the same image point back under (x,
    // y).
    pan_ += before - after;
    Clamp();
    return true;
}

bool ZoomViewport::Pan(int dx, int dy)
{
    // The window distance is divided by the zoom and truncated toward zero, so at zoom 2 a
    // one-pixel drag moves nothing. It is subtracted from the pan so that the image follows the
    // drag.
    const int imageDx = int(dx / zoom_);
    const int imageDy = int(dy / zoom_);
    if (imageDx == 0 && imageDy == 0)
        return false;
    pan_ -= QPoint(imageDx, imageDy);
    Clamp();
    return true;
}

void ZoomViewport::ZoomActual()
{
    zoom_ = 1.0;
    Clamp();
}
