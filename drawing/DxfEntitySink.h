// Where dimensions write their generated primitives as DXF entities (and the text style its strokes):
// the export's block text. Lines, filled triangles, arcs, circles and texts laid out as strokes.
#pragma once

#include "display/TextStyle.h"
#include "drawing/Point2d.h"

#include <cstdint>

class DxfEntitySink : public StrokeSink {
public:
    // One LINE per segment of the open polyline.
    void AddPolyline(int32_t count, const Point2d* points) override = 0;
    // A SOLID for a triangle (its fourth corner repeats the third); other counts write nothing.
    virtual void AddPolygon(int32_t count, const Point2d* points) = 0;
    // Angles in radians.
    virtual void AddArc(const Point2d& centre, double radius, double startAngle, double endAngle) = 0;
    virtual void AddCircle(const Point2d& centre, double radius) = 0;
    // The text laid out by the style as for drawing, every stroke through AddPolyline; nothing
    // without a style.
    virtual void AddText(const Point2d& insertion, double height, double angle, const char* text, bool centred,
                         TextStyle* style) = 0;
};
