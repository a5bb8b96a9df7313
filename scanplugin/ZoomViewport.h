// The zoom and pan of a picture view: maps window pixels to image pixels and keeps the visible part
// inside the image. Zoom steps are half the window/image ratio's unit, from the zoom at which the
// whole image width fills the window up to nine beyond it.
#pragma once

#include <QPoint>
#include <QRect>

class ZoomViewport {
public:
    static constexpr double kStep = 0.5;

    void Init(int imageWidth, int imageHeight, int windowWidth, int windowHeight);
    // Fit zoom, no pan, the whole image visible.
    void Reset();
    void GetVisibleSize(int& width, int& height) const;
    // Left, top at the pan offset; right, bottom one past the visible part.
    QRect GetVisibleRect() const;
    bool ZoomIn();
    bool ZoomOut();
    // Zooms in (direction >= 1) or out about a window point, which keeps showing the same image point.
    bool ZoomAt(int x, int y, int direction);
    // Moves the visible part by a window distance; false when that is less than one image pixel.
    bool Pan(int dx, int dy);
    void WindowToImage(QPoint& point) const;
    void Clamp();
    void ZoomActual();

    double GetZoom() const { return zoom_; }
    double GetFitZoom() const { return fitZoom_; }
    QPoint GetPanOffset() const { return pan_; }

private:
    QPoint image_;    // width, height
    QPoint pan_;
    QPoint visible_;  // width, height
    QPoint window_;   // width, height
    double zoom_ = 1.0;
    double fitZoom_ = 1.0;
};
