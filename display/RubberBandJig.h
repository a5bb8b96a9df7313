// The rubber band of an input request and of the selection: a line, box or polygon from a base point
// to the cursor, shown as an overlay of the view.
//
// This is the state that the input requests set (base point, hidden mark, mode, vertices); its
// drawing joins it with the view's overlays.
#pragma once

#include "display/Jig.h"
#include "drawing/ColorRef.h"
#include "drawing/Point2d.h"
#include "drawing/PointArray.h"

#include <cstdint>

class RubberBandJig : public Jig {
public:
    // Modes: 0 none; 1 line from the base to the cursor; 2 the same dashed; 3 dashed rectangle;
    // 4 rectangle; 5 selection box (dashed while the cursor is left of the base point); 6 dashed
    // highlighted box; 7 solid highlighted box; 8 dashed polygon; 9 solid polygon; 10 dashed circle;
    // 11 solid circle; 12 dashed polyline through the vertices and the cursor.
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kLine = 1;

    RubberBandJig() = default;

    // The band appears with the first cursor move after it was (re)started.
    void SetPosition(int32_t x, int32_t y) override
    {
        cursorX = x;
        cursorY = y;
        hidden = false;
    }
    // Draws the band in XOR in the pen colour; nothing while hidden.
    void Draw(ViewTransform& view, DisplayDevice& device) override;

    void SetMode(int32_t newMode) { mode = newMode; }
    void AddPoint(double x, double y) { vertices.AddXY(x, y); }
    // Hides the band when no vertex is left.
    void RemoveLastPoint()
    {
        if (vertices.Count() > 0)
            vertices.RemoveAt(vertices.Count() - 1);
        if (vertices.Count() == 0)
            hidden = true;
    }
    void ClearPoints()
    {
        vertices.RemoveAll();
        hidden = true;
    }

    Point2d base;
    bool hidden = true;
    int32_t mode = kNone;
    PointArray vertices;
    int32_t cursorX = 0;  // window pixels
    int32_t cursorY = 0;
    COLORREF color = 0xFFFFFF;
};
