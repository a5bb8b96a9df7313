// The abstract output of printing and print preview, as the display list plots into it.
//
// Coordinates are the pixels of the print transform, y up from the printed area's lower-left corner;
// the implementation maps them onto the printer's page. The
// printer and preview device itself comes with the printing work; the display list only needs this
// interface.
#pragma once

#include "display/OffscreenDC.h"
#include "drawing/ColorRef.h"

#include <QPoint>

#include <cstdint>

class PrintDevice {
public:
    virtual void SetExtent(int32_t width, int32_t height) = 0;
    virtual void Begin() = 0;
    virtual void End() = 0;
    virtual void SetWidth(int32_t pixels) = 0;
    // Pen and brush colour; display items pass their kind-and-colour word (colour in the low 24 bits).
    virtual void SetColor(uint32_t color) = 0;
    virtual void MoveTo(int32_t x, int32_t y) = 0;
    virtual void LineTo(int32_t x, int32_t y) = 0;
    // The three shape operations map the caller's points in place.
    virtual void Polyline(int32_t count, QPoint* points) = 0;
    virtual void Polygon(int32_t count, QPoint* points) = 0;
    virtual void PolyPolygon(QPoint* points, const int32_t* ringCounts, int32_t ringCount) = 0;
    virtual void SetPixel(int32_t x, int32_t y, COLORREF color) = 0;
    virtual void SetDIBits(int32_t x, int32_t y, const DibView& dib) = 0;
    virtual void StretchDIBits(int32_t srcLeft, int32_t srcBottom, int32_t srcRight, int32_t srcTop, int32_t dstLeft,
                               int32_t dstTop, int32_t dstRight, int32_t dstBottom, const DibView& dib) = 0;

protected:
    ~PrintDevice() = default;
};
