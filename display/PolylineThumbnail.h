// A list of polylines drawn, scaled to fit, into an off-screen bitmap: white lines on a black field,
// uniformly scaled to 90 per cent of the limiting dimension and centred.
//
// Usage: Resize (which also makes the field black), AddPolyline for each polyline, Render or Draw;
// the picture is then in Surface(). Everything runs on the caller's thread.
#pragma once

#include "display/OffscreenDC.h"
#include "display/PolylineList.h"

#include <cstdint>

class PointArray;

class PolylineThumbnail {
public:
    PolylineThumbnail();
    ~PolylineThumbnail();
    PolylineThumbnail(const PolylineThumbnail&) = delete;
    PolylineThumbnail& operator=(const PolylineThumbnail&) = delete;

    // Resizes the bitmap and makes the field black; true when the bitmap now has that size (a side
    // below 2 pixels keeps the old bitmap).
    bool Resize(int32_t width, int32_t height);
    // Removes every polyline; the bounds stay until the next polyline is added.
    void Clear();
    // Resizes the bitmap and draws; returns false.
    bool Render(int32_t width, int32_t height);
    // Appends a copy of the points and widens the bounds by them; the first polyline of the list
    // starts the bounds at its first point. False only when no node could be made.
    bool AddPolyline(const PointArray& points);
    // Draws the polylines into the bitmap; returns false.
    bool Draw();

    const OffscreenDC& Surface() const { return surface_; }
    const PolylineList& Polylines() const { return polylines_; }
    double MinX() const { return minX_; }
    double MinY() const { return minY_; }
    double MaxX() const { return maxX_; }
    double MaxY() const { return maxY_; }
    // The scale Draw uses for the current bounds and bitmap size.
    double Scale() const;

private:
    double minX_ = 0.0;
    double minY_ = 0.0;
    double maxX_ = 0.0;
    double maxY_ = 0.0;
    double margin_ = 0.1;
    OffscreenDC surface_;
    PolylineList polylines_;
};
