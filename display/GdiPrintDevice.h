// The print device of printing and print preview: draws the plotted display list with a QPainter
// that paints on a QPrinter (or on a preview image).
//
// The display list hands over the pixels of its print transform: y up from the area's lower-left
// corner. Before plotting, the print code sets the extent and the placement: a rotation by quarter
// turns and offsets added to every point; the painter's own transform then flips y onto the page.
// Mapping of a point (x, y) with extent w x h, y up:
//   rotation 1: (h - y, x), a quarter turn counter-clockwise;
//   rotation 2: (w - x, h - y), a half turn;
//   rotation 3: (y, w - x), a quarter turn clockwise;
//   any other value leaves the point;
// then x += x offset and y += y offset + printer y offset, both truncated to integers.
// Pictures (SetDIBits, StretchDIBits) are mapped the same way, so a raster lands where the lines
// drawn over it do, turned with the page.
//
// Pen and brush follow SetWidth and SetColor; an unchanged value makes no new objects, except that
// the first call after construction always does (re-create stays set until Begin).
#pragma once

#include "display/PrintDevice.h"

#include <QBrush>
#include <QPen>
#include <QPointF>

#include <cstdint>

class QPainter;

class GdiPrintDevice : public PrintDevice {
public:
    // `painter`: active on the printer or preview device; not owned.
    explicit GdiPrintDevice(QPainter* painter = nullptr) : painter_(painter) {}
    virtual ~GdiPrintDevice() = default;

    void SetExtent(int32_t width, int32_t height) override;
    void Begin() override;
    void End() override;
    void SetWidth(int32_t pixels) override;
    void SetColor(uint32_t color) override;
    void MoveTo(int32_t x, int32_t y) override;
    void LineTo(int32_t x, int32_t y) override;
    void Polyline(int32_t count, QPoint* points) override;
    void Polygon(int32_t count, QPoint* points) override;
    void PolyPolygon(QPoint* points, const int32_t* ringCounts, int32_t ringCount) override;
    void SetPixel(int32_t x, int32_t y, COLORREF color) override;
    void SetDIBits(int32_t x, int32_t y, const DibView& dib) override;
    void StretchDIBits(int32_t srcLeft, int32_t srcBottom, int32_t srcRight, int32_t srcTop, int32_t dstLeft,
                       int32_t dstTop, int32_t dstRight, int32_t dstBottom, const DibView& dib) override;

    // ---- Placement, set by the print code before plotting ----
    void SetPainter(QPainter* painter) { painter_ = painter; }
    QPainter* Painter() const { return painter_; }
    void SetOffsets(double x, double y) { xOffset_ = x; yOffset_ = y; }
    // 0 to 3 quarter turns; any other value leaves the page unturned.
    void SetRotation(int32_t rotation) { rotation_ = rotation; }
    void SetPrinterYOffset(int32_t offset) { printerYOffset_ = offset; }
    // Two values the print code keeps here; the device does not use them.
    void SetPrintValues(int32_t first, int32_t second) { printValue1_ = first; printValue2_ = second; }
    int32_t PageWidth() const { return pageWidth_; }
    int32_t PageHeight() const { return pageHeight_; }
    int32_t Rotation() const { return rotation_; }

    // The device point of a page point.
    QPoint MapPoint(int32_t x, int32_t y) const;
    COLORREF CurrentColor() const { return color_; }
    int32_t PenWidth() const { return penWidth_; }
    // Pens and brushes made so far (an unchanged width or colour makes none).
    uint32_t ObjectsCreated() const { return objectsCreated_; }

private:
    // The device position of a page point before truncation.
    QPointF MapExact(double x, double y) const;
    void MapInPlace(int32_t count, QPoint* points) const;
    void MakePen();
    void MakeBrush();
    // Draws the source rectangle (pixels from the image's lower-left corner) of the bitmap into the
    // page rectangle whose corners are the page points (left, top) and (right, bottom).
    void DrawDib(const DibView& dib, int32_t srcLeft, int32_t srcBottom, int32_t srcRight, int32_t srcTop,
                 double left, double top, double right, double bottom);

    int32_t pageWidth_ = 0;
    int32_t pageHeight_ = 0;
    double xOffset_ = 0.0;
    double yOffset_ = 0.0;
    int32_t rotation_ = 0;
    int32_t printValue1_ = 0;
    int32_t printValue2_ = 0;
    int32_t printerYOffset_ = 0;
    QPainter* painter_ = nullptr;
    int32_t penWidth_ = 0;
    QPen pen_;
    QPen savedPen_;
    QBrush brush_;
    QBrush savedBrush_;
    COLORREF color_ = 0xFFFFFFu;
    bool recreate_ = true;
    bool begun_ = false;
    QPoint position_;
    uint32_t objectsCreated_ = 0;
};
