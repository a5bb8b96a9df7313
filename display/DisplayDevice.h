// The abstract drawing device behind a view: it keeps the retained display list (one DisplayItem per
// entity), turns it into pixels and offers the pixel-level operations with which overlays (snap
// marker, rubber bands, grips, dynamic input) are painted on top.
//
// The operations stand in the order of the device's table. Pixel coordinates of the overlay
// operations (BeginOverlay to DrawBitmap) are those of the overlay bitmap: origin top left, y down.
#pragma once

#include "drawing/AffineMatrix.h"
#include "drawing/ColorRef.h"
#include "drawing/HandleArray.h"
#include "drawing/ObjectHandle.h"
#include "drawing/Point2d.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <string>

class LayerStateArray;
class PrintDevice;
class QPainter;
class RasterImage;
class RedrawThread;
class ViewTransform;

// How marked items are shown.
enum ShowMode : int32_t {
    kShowPlain = 0,
    kShowHighlighted = 2,
    kShowDragged = 3,
};

// What a composition must redraw: nothing beyond what changed (the highlight changes since the last
// composition), everything, or what a view change uncovered (everything unless the view only moved by
// whole pixels at the same scale, when the last picture is shifted and only the uncovered strips drawn).
enum ComposeScope : int32_t {
    kComposeKeep = 0,
    kComposeFull = 1,
    kComposeViewMoved = 2,
};

// Operations of DisplayDevice::ApplyToMarked besides a show mode.
constexpr int32_t kMarkedRemove = 1;
constexpr int32_t kMarkedSetLayer = 4;

// DrawText format flags (the values of the text-drawing call they stand for).
struct TextFormat {
    static constexpr uint32_t Left = 0x0;
    static constexpr uint32_t Top = 0x0;
    static constexpr uint32_t Center = 0x1;
    static constexpr uint32_t Right = 0x2;
    static constexpr uint32_t VCenter = 0x4;
    static constexpr uint32_t Bottom = 0x8;
    static constexpr uint32_t WordBreak = 0x10;
    static constexpr uint32_t SingleLine = 0x20;
    static constexpr uint32_t NoClip = 0x100;
    static constexpr uint32_t CalcRect = 0x400;
    static constexpr uint32_t NoPrefix = 0x800;
};

class DisplayDevice {
public:
    virtual void ToggleRaster() = 0;
    virtual bool IsRasterShown() const = 0;
    virtual ~DisplayDevice() = default;

    // ---- Building the display list ----
    virtual void BeginBuild(bool clearAll) = 0;
    // `box` holds four corners for a box-summarised item, or is null.
    virtual void BeginItem(uint16_t mode, ObjectHandle handle, int32_t layerIndex, const Point2d* box) = 0;
    virtual void SetColor(COLORREF color) = 0;
    virtual void SetLineWidth(int32_t pixels) = 0;
    virtual void AddPolyline(int32_t count, const Point2d* points) = 0;
    virtual void AddPolygon(int32_t count, const Point2d* points) = 0;
    virtual void AddPolyPolygon(int32_t ringCount, const Point2d* points, const int32_t* ringCounts) = 0;
    virtual void AddImage(const Point2d& position, double width, double height, double reserved1, double reserved2,
                          double reserved3, double fade, uint8_t flag, int32_t value, const RasterImage* source) = 0;
    virtual void SetBackgroundImage(const Point2d& position, double width, double height, double reserved1,
                                    double reserved2, double reserved3, double fade, uint8_t flag, int32_t value,
                                    const RasterImage* source) = 0;
    virtual void EndItem() = 0;
    virtual void EndBuild() = 0;
    virtual void BeginTemp() = 0;
    virtual void EndTemp() = 0;
    virtual void DiscardTemp() = 0;
    virtual void Reserved1(int32_t value) = 0;
    virtual void Reserved2() = 0;
    virtual void Reserved3() = 0;

    // ---- Passes ----
    // Builds the frame and overlay bitmaps for a paint; 1 when an exact background pass is owed.
    // `scope` is a ComposeScope (true and false stand for full and keep).
    virtual int Compose(ViewTransform& transform, int32_t scope, const AffineMatrix* drag) = 0;
    // The exact background picture, on the redraw thread; false when asked to stop.
    virtual bool RegenBackground(ViewTransform& transform, RedrawThread* thread) = 0;
    virtual bool Plot(ViewTransform& transform, PrintDevice& printer) = 0;
    virtual void Present() = 0;
    // The painter of the window that the next Present draws into (not owned).
    virtual void SetWindowDC(QPainter* window) = 0;
    virtual void Resize(int32_t width, int32_t height) = 0;
    virtual void SetBackColor(COLORREF color) = 0;
    virtual void GetExtents(Point2d& minimum, Point2d& maximum, const LayerStateArray* layers) = 0;

    // ---- Overlay drawing ----
    virtual void BeginOverlay() = 0;
    virtual void EndOverlay() = 0;
    virtual void XorOn() = 0;
    virtual void RopRestore() = 0;
    // 1 dotted, 0 solid.
    virtual void PenStyle(uint8_t style) = 0;
    virtual void PenWidth(int32_t pixels) = 0;
    virtual void PenColor(COLORREF color) = 0;
    virtual void BrushColor(COLORREF color) = 0;
    virtual void MoveTo(int32_t x, int32_t y) = 0;
    virtual void LineTo(int32_t x, int32_t y) = 0;
    virtual void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
    virtual void FillPolygon(const QPoint* points, int32_t count, COLORREF color) = 0;
    virtual void Reserved4(int32_t a, int32_t b, int32_t c, int32_t d) = 0;
    virtual void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF color) = 0;
    virtual void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    virtual void HiliteRect(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    virtual void MaskRect(int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF color) = 0;
    virtual void BlendRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF color, int32_t percent,
                           bool border, COLORREF borderColor) = 0;
    virtual void HilitePolygon(const QPoint* points, int32_t count) = 0;
    virtual void HiliteCircle(int32_t x, int32_t y, int32_t radius) = 0;
    virtual void Circle(int32_t x, int32_t y, int32_t radius) = 0;
    virtual void Arc(int32_t x, int32_t y, int32_t radius, float startAngle, float endAngle) = 0;
    virtual void SetFont(const std::string& face, int32_t height) = 0;
    virtual void TextColor(COLORREF color) = 0;
    virtual void MeasureText(const std::string& text, int32_t unused, int32_t& width, int32_t& height) = 0;
    virtual void DrawText(const std::string& text, const QRect& rect, uint32_t format) = 0;
    virtual void DrawBitmapTransparent(const QImage& bitmap, int32_t x, int32_t y, COLORREF transparent) = 0;
    virtual void DrawBitmap(const QImage& bitmap, int32_t x, int32_t y) = 0;

    // ---- Marks and queries ----
    virtual void ClearItems() = 0;
    virtual void MarkItems(const HandleArray& handles) = 0;
    virtual void KeepInsideBox(const Point2d& corner1, const Point2d& corner2, HandleArray& handles) = 0;
    virtual int MarkedCount() const = 0;
    // 1 removes the marked items, 4 moves them to the layer-state index *argument; any other value
    // becomes the show mode of marked items.
    virtual void ApplyToMarked(int32_t operation, const int32_t* argument) = 0;
    virtual void TransformMarked(const AffineMatrix& matrix) = 0;
    virtual void SetHotItem(ObjectHandle handle) = 0;
    // Each appends the handles of the qualifying items on visible layers.
    virtual void InsideBox(const Point2d& corner1, const Point2d& corner2, const LayerStateArray& layers,
                           HandleArray& out) = 0;
    virtual void CrossingBox(const Point2d& corner1, const Point2d& corner2, int32_t limit,
                             const LayerStateArray& layers, HandleArray& out) = 0;
    virtual void InsideCircle(const Point2d& centre, double radius, const LayerStateArray& layers,
                              HandleArray& out) = 0;
    virtual void CrossingCircle(const Point2d& centre, double radius, const LayerStateArray& layers,
                                HandleArray& out) = 0;
    virtual void InsidePolygon(int32_t count, const Point2d* points, const LayerStateArray& layers,
                               HandleArray& out) = 0;
    virtual void CrossingPolygon(int32_t count, const Point2d* points, const LayerStateArray& layers,
                                 HandleArray& out) = 0;
    virtual void Fence(int32_t count, const Point2d* points, const LayerStateArray& layers, HandleArray& out) = 0;
};
