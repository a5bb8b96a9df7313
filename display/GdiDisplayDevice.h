// The drawing device of the views: the display list kept as items sorted by handle, three off-screen
// bitmaps (background, frame, overlay), the overlay drawing and the hit-test queries.
//
// Threads. The command thread builds the display list, the UI thread paints and queries, and the
// redraw thread renders the exact background picture from the same items. Two guards keep them apart:
// - the background section guards the background bitmap and the background raster's exact drawing;
//   the redraw thread holds it for a whole pass, the UI thread only tries it and never waits;
// - every change of the display list (building, clearing, removing, transforming, marking) halts the
//   attached redraw thread for its duration, so that no background pass runs or starts while items
//   change, and takes the list lock that the UI thread's compositions and queries hold while they
//   read the items.
//
// Partial compositions. A change of what is highlighted (marks, show mode) notes the bounds of the
// items whose look changed; the next composition redraws only those places, in the frame and in the
// background bitmap when that holds a finished pass of the same view, instead of the whole list. A
// view moved by whole pixels shifts the frame and draws only the uncovered strips. Both draw the
// items near the places into a scratch bitmap the size of the view and copy the places over, so the
// pixels are those a full composition gives. Any other change of the items, the raster, the colours
// or the size makes the next composition a full one.
#pragma once

#include "display/DisplayDevice.h"
#include "display/DisplayListBuilder.h"
#include "display/ItemGrid.h"
#include "display/OffscreenDC.h"
#include "display/RasterItem.h"
#include "drawing/DynArray.h"

#include <QFont>
#include <QPen>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class GdiDisplayDevice : public DisplayDevice {
public:
    GdiDisplayDevice();
    ~GdiDisplayDevice() override;

    // The redraw thread whose background passes read this display list; changes of the list halt it.
    // Set before the thread renders (null detaches).
    void AttachRedrawThread(RedrawThread* thread) { redrawThread_.store(thread); }

    void ToggleRaster() override
    {
        rasterShown_ = !rasterShown_;
        NoteItemsChanged();
    }
    bool IsRasterShown() const override { return rasterShown_; }

    void BeginBuild(bool clearAll) override;
    void BeginItem(uint16_t mode, ObjectHandle handle, int32_t layerIndex, const Point2d* box) override;
    void SetColor(COLORREF color) override;
    void SetLineWidth(int32_t) override {}
    void AddPolyline(int32_t count, const Point2d* points) override;
    void AddPolygon(int32_t count, const Point2d* points) override;
    void AddPolyPolygon(int32_t ringCount, const Point2d* points, const int32_t* ringCounts) override;
    void AddImage(const Point2d& position, double width, double height, double reserved1, double reserved2,
                  double reserved3, double fade, uint8_t flag, int32_t value, const RasterImage* source) override;
    void SetBackgroundImage(const Point2d& position, double width, double height, double reserved1, double reserved2,
                            double reserved3, double fade, uint8_t flag, int32_t value,
                            const RasterImage* source) override;
    void EndItem() override;
    void EndBuild() override;
    void BeginTemp() override;
    void EndTemp() override;
    void DiscardTemp() override;
    void Reserved1(int32_t) override {}
    void Reserved2() override {}
    void Reserved3() override {}

    int Compose(ViewTransform& transform, int32_t scope, const AffineMatrix* drag) override;
    bool RegenBackground(ViewTransform& transform, RedrawThread* thread) override;
    bool Plot(ViewTransform& transform, PrintDevice& printer) override;
    void Present() override;
    void SetWindowDC(QPainter* window) override { window_ = window; }
    void Resize(int32_t width, int32_t height) override;
    void SetBackColor(COLORREF color) override
    {
        if (backColor_.exchange(color) != color)
            NoteItemsChanged();
    }
    void GetExtents(Point2d& minimum, Point2d& maximum, const LayerStateArray* layers) override;

    void BeginOverlay() override;
    void EndOverlay() override;
    void XorOn() override;
    void RopRestore() override;
    void PenStyle(uint8_t style) override;
    void PenWidth(int32_t pixels) override;
    void PenColor(COLORREF color) override;
    void BrushColor(COLORREF color) override;
    void MoveTo(int32_t x, int32_t y) override;
    void LineTo(int32_t x, int32_t y) override;
    void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void FillPolygon(const QPoint* points, int32_t count, COLORREF color) override;
    void Reserved4(int32_t, int32_t, int32_t, int32_t) override {}
    void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF color) override;
    void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void HiliteRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void MaskRect(int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF color) override;
    void BlendRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF color, int32_t percent, bool border,
                   COLORREF borderColor) override;
    void HilitePolygon(const QPoint* points, int32_t count) override;
    void HiliteCircle(int32_t x, int32_t y, int32_t radius) override;
    void Circle(int32_t x, int32_t y, int32_t radius) override;
    void Arc(int32_t x, int32_t y, int32_t radius, float startAngle, float endAngle) override;
    void SetFont(const std::string& face, int32_t height) override;
    void TextColor(COLORREF color) override;
    void MeasureText(const std::string& text, int32_t unused, int32_t& width, int32_t& height) override;
    void DrawText(const std::string& text, const QRect& rect, uint32_t format) override;
    void DrawBitmapTransparent(const QImage& bitmap, int32_t x, int32_t y, COLORREF transparent) override;
    void DrawBitmap(const QImage& bitmap, int32_t x, int32_t y) override;

    void ClearItems() override;
    void MarkItems(const HandleArray& handles) override;
    void KeepInsideBox(const Point2d& corner1, const Point2d& corner2, HandleArray& handles) override;
    int MarkedCount() const override;
    void ApplyToMarked(int32_t operation, const int32_t* argument) override;
    void TransformMarked(const AffineMatrix& matrix) override;
    void SetHotItem(ObjectHandle handle) override { hotHandle_ = handle.Value(); }
    void InsideBox(const Point2d& corner1, const Point2d& corner2, const LayerStateArray& layers,
                   HandleArray& out) override;
    void CrossingBox(const Point2d& corner1, const Point2d& corner2, int32_t limit, const LayerStateArray& layers,
                     HandleArray& out) override;
    void InsideCircle(const Point2d& centre, double radius, const LayerStateArray& layers, HandleArray& out) override;
    void CrossingCircle(const Point2d& centre, double radius, const LayerStateArray& layers,
                        HandleArray& out) override;
    void InsidePolygon(int32_t count, const Point2d* points, const LayerStateArray& layers, HandleArray& out) override;
    void CrossingPolygon(int32_t count, const Point2d* points, const LayerStateArray& layers,
                         HandleArray& out) override;
    void Fence(int32_t count, const Point2d* points, const LayerStateArray& layers, HandleArray& out) override;

    // Sets or clears the marked bit of one item; the marked count stays.
    void MarkItem(ObjectHandle handle, bool on);

    // The item of a handle (binary search), or null; index receives its place.
    DisplayItem* FindItem(ObjectHandle handle, int32_t* index = nullptr) const;
    // Removes every item whose pending-removal bit is set.
    void RemovePending();

    // Read access for tests and diagnostics.
    int32_t ItemCount() const { return items_.Count(); }
    const DisplayItem* ItemAt(int32_t index) const { return items_[index]; }
    bool IsBuilding() const { return building_.load(); }
    int32_t CurrentShowMode() const { return showMode_.load(); }
    bool IsBackgroundReady() const { return backgroundReady_.load(); }
    bool IsBackgroundDone() const { return backgroundDone_.load(); }
    const DisplayItem* TemporaryItem() const { return tempBuilder_.LastItem(); }
    const OffscreenDC& BackgroundBitmap() const { return background_; }
    const OffscreenDC& FrameBitmap() const { return frame_; }
    const OffscreenDC& OverlayBitmap() const { return overlay_; }
    const DisplayListBuilder& MainBuilder() const { return mainBuilder_; }
    const ItemGrid& Grid() const { return grid_; }
    // Compositions that redrew only some places (highlight changes or a pan), for tests.
    int32_t PartialComposeCount() const { return partialComposes_; }
    // The background section, for callers that must hold off background passes (and for tests).
    std::mutex& BackgroundSection() { return backgroundSection_; }

private:
    class ListChange;

    // With `keepMemory` the items' heap keeps its chunks (a rebuild follows at once).
    void ClearItemsLocked(bool keepMemory = false);
    void InsertItem(DisplayItem* item);
    // Puts the items that came between others during the build into their places.
    void MergePendingInserts();
    // Removes and frees every item for which doomed(item) holds, in one pass; the count removed.
    template <class Doomed>
    int32_t RemoveItemsWhere(Doomed doomed);
    // Calls change(index, item) for every marked item.
    template <class Change>
    void ForEachMarked(Change change);
    void FreeItem(DisplayItem* item);
    void PrepareBitmap(OffscreenDC& bitmap, const ViewTransform& transform);
    void MakeContext(RenderContext& context, const ViewTransform& transform, OffscreenDC* surface) const;
    // Steps e and f of a composition, shared with the background pass; false when the thread's stop
    // byte ended it.
    bool DrawItems(RenderContext& context, int32_t showMode, bool background, const LayerStateArray& layers,
                   const RedrawThread* thread, const std::vector<int32_t>* only = nullptr);
    bool ComposeFull(ViewTransform& transform);
    // Draws the background raster as a full composition does; false when the exact picture was not
    // at hand (a background pass is then owed).
    bool DrawRaster(RenderContext& context);
    // Something besides the highlight changed: neither bitmap can be patched any more.
    void NoteItemsChanged();
    // The item's highlighted look changed: its place is redrawn by the next composition.
    void NoteHighlightChange(const DisplayItem& item);
    void ForgetHighlightChanges();
    // Redraws the places of the noted highlight changes; false when a full composition is needed.
    // `owed` is set when the background bitmap could not follow.
    bool ComposeHighlightChanges(ViewTransform& transform, bool& owed);
    // Shifts the frame by the view's whole-pixel move and draws the uncovered strips; false when the
    // view changed otherwise.
    bool ComposeShifted(ViewTransform& transform);
    // Redraws the pixel rectangles (rows counted from the bottom) of the target: the items near them
    // are drawn into the scratch bitmap, whose rectangles are then copied over.
    void RedrawPlaces(OffscreenDC& target, const std::vector<QRect>& places, const ViewTransform& transform,
                      bool background, int32_t showMode);
    // The pixel rectangle (rows from the bottom) that an item with these world bounds may paint.
    QRect PlaceOf(const ViewTransform& transform, const FloatPoint& min, const FloatPoint& max) const;
    void ComposeDragged(const ViewTransform& transform, const AffineMatrix& drag);
    void ComposeHot(const ViewTransform& transform, bool dragPassRan);
    void ComposeTemporary(const ViewTransform& transform);
    bool RenderBackground(ViewTransform& transform, RedrawThread* thread);
    // Calls visit(index) for every item whose bounds may meet the box, in handle order (or from the
    // last to the first), until visit returns false.
    template <class Visit>
    void VisitNear(const FloatPoint& min, const FloatPoint& max, bool lastFirst, Visit visit);
    // Adds to `out` the handle of every item on a visible layer near the box that passes `test`.
    template <class Test>
    void CollectNear(const FloatPoint& min, const FloatPoint& max, const LayerStateArray& layers,
                     HandleArray& out, Test test);

    // Overlay helpers.
    QPainter* OverlayPainter();
    void ApplyRop(RasterOp op);
    void MakeOverlayPen(bool dotted);
    void DrawTinted(const std::function<void(QPainter&)>& shape);

    std::atomic<bool> building_{false};
    std::atomic<bool> rasterShown_{true};
    DisplayListBuilder mainBuilder_;
    bool tempMode_ = false;
    DisplayListBuilder tempBuilder_;
    RasterItem backgroundRaster_;
    std::mutex backgroundSection_;
    std::atomic<bool> backgroundReady_{false};
    std::atomic<bool> backgroundDone_{false};
    OffscreenDC background_;
    OffscreenDC frame_;
    OffscreenDC overlay_;
    int32_t markedCount_ = 0;
    // The handles marked by MarkItems and MarkItem, sorted: a superset of the marked items (an item
    // replaced since is no longer marked), so that a few marked items are found without a walk.
    HandleArray markedHandles_;
    std::atomic<int32_t> showMode_{kShowPlain};
    std::atomic<int32_t> backgroundShowMode_{kShowPlain};
    std::atomic<COLORREF> backColor_{0xFFFFFFu};
    DynArray<DisplayItem*> items_{512};
    std::vector<DisplayItem*> pendingInserts_;  // items of this build that go between others
    ItemGrid grid_;                    // spares the queries the distant items
    std::vector<int32_t> candidates_;  // the grid's answer, reused
    std::atomic<uint64_t> hotHandle_{0};

    // What the frame and background bitmaps hold: a full picture of the current items seen through
    // the matrix (the background flag is written by the redraw thread's pass, both are cleared by
    // changes of the items).
    std::atomic<bool> frameCurrent_{false};
    AffineMatrix frameMatrix_;
    std::atomic<bool> backgroundCurrent_{false};
    AffineMatrix backgroundMatrix_;
    // The world bounds of items whose highlighted look changed since the last composition (under the
    // list lock); too many make the next composition a full one.
    std::vector<HitBox> highlightChanges_;
    bool tooManyHighlightChanges_ = false;
    OffscreenDC scratch_;                // where the places are redrawn before they are copied
    std::vector<int32_t> placeItems_;    // the items near the places, reused
    int32_t partialComposes_ = 0;
    QPainter* window_ = nullptr;

    // Overlay state.
    bool overlayOpen_ = false;
    RasterOp savedRop_ = RasterOp::CopyPen;
    RasterOp rop_ = RasterOp::CopyPen;
    COLORREF penColor_ = 0;
    QColor textColor_ = Qt::black;
    QFont savedFont_;
    bool fontCreated_ = false;
    QPen pen_;
    QBrush brush_;
    uint8_t penStyle_ = 0;
    int32_t penWidth_ = 0;
    QPoint position_;

    // Guards of the display list against the other threads.
    mutable std::mutex listMutex_;
    std::atomic<RedrawThread*> redrawThread_{nullptr};
    RedrawThread* buildHalt_ = nullptr;  // the thread halted from BeginBuild to EndBuild
};
