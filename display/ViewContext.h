// The view and draw context of one drawing.
//
// Every drawing database embeds one. It owns the display device that entities draw their display items
// into, the view transform, the overlays drawn on top of the drawing (snap marker, origin marker,
// jigs, previews, dynamic input, grips), one EntityDisplayRecord per displayed entity (sorted by
// handle), the highlighted set, the drag state and the grips of selected entities.
//
// Callers:
// - the database, on the command thread, rebuilds the display list: BeginRegen, then for each entity
//   BeginEntity, its Draw and EndEntity, then EndRegen;
// - entity Draw operations, text styles and previews call the drawing forwarders, which act only inside
//   an open item or a preview bracket and do nothing otherwise;
// - the view window and the engine, on the UI thread: painting, redraw after a view change, cursor
//   moves, highlight and selection queries, grips;
// - the redraw thread calls RegenBackground to render the exact background picture.
//
// The redraw thread reads the same display list. Every operation here that changes the list or the
// records halts it (RedrawThread::Halt: no background pass runs or starts until the matching release),
// so the thread never reads an item that is being changed or freed; painting only asks a running pass
// to stop. Without an engine (a view that lives outside the program's engine) there is no thread to
// halt.
#pragma once

#include "display/EntityDisplayRecord.h"
#include "display/GripStretchPreview.h"
#include "display/OriginMarker.h"
#include "display/PatternOverlay.h"
#include "display/SnapOverlay.h"
#include "display/ViewTransform.h"
#include "drawing/AffineMatrix.h"
#include "drawing/ColorRef.h"
#include "drawing/DynArray.h"
#include "drawing/HandleArray.h"
#include "drawing/Point2d.h"
#include "engine/DynamicInput.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

class DisplayDevice;
class DragPreview;
class DragTransform;
class DrawingDatabase;
class GripSet;
class GxEntity;
class Jig;
class PointArray;
class RasterImage;
class RedrawThread;
class TextStyle;

class ViewContext {
public:
    // While this many grip sets or more exist, grips are neither drawn nor picked.
    static constexpr int32_t kGripSetLimit = 100;

    // `owner`: the database that embeds the view (its engine's redraw thread is halted around changes).
    explicit ViewContext(DrawingDatabase* owner = nullptr);
    virtual ~ViewContext();
    ViewContext(const ViewContext&) = delete;
    ViewContext& operator=(const ViewContext&) = delete;

    // Deletes the current device and takes the new one.
    void SetDevice(std::unique_ptr<DisplayDevice> device);
    DisplayDevice* Device() const { return device_.get(); }
    DrawingDatabase* Owner() const { return owner_; }
    ViewTransform& Transform() { return transform_; }
    const ViewTransform& Transform() const { return transform_; }
    SnapOverlay& Snap() { return snapOverlay_; }
    OriginMarker& Origin() { return originMarker_; }
    DynamicInput& Dynamic() { return dynamicInput_; }
    // Lines over the drawing that are no entities (a trace's fill pattern); a full regeneration clears them.
    PatternOverlay& Pattern() { return patternOverlay_; }
    // The snap overlay takes its snap-mode names from the language table.
    void ReloadSnapNames();

    // ---- Jigs and previews ----
    // Links the jig at the head of the list (not owned unless its ownedByView is set).
    void AddJig(Jig* jig);
    // Unlinks the jig when it is in the list (it is not deleted).
    void RemoveJig(Jig* jig);
    // Deletes the jigs the view owns, empties the list and forgets the dimension preview.
    void ClearJigs();
    Jig* FirstJig() const { return jigs_; }
    void SetDimensionPreview(DragPreview* preview) { dimensionPreview_ = preview; }
    DragPreview* GetDimensionPreview() const { return dimensionPreview_; }
    void SetDragPreview(DragPreview* preview) { dragPreview_ = preview; }
    DragPreview* GetDragPreview() const { return dragPreview_; }
    void SetDragTransform(DragTransform* transform) { dragTransform_ = transform; }
    GripStretchPreview& GripPreview() { return gripPreview_; }
    void ShowDynamicInput(bool shown) { dynamicInputShown_ = shown; }

    // ---- Regeneration bracket ----
    // Halts the redraw thread, marks the view busy and starts the device's build.
    void BeginRegen(bool clearAll);
    // Opens the display item of one entity; false (nothing changes) while an item is open. With a
    // layer handle the entity's record is found or made and filled; without one no record is made and
    // the item gets layer-state index 0. `box`: four corners of a box-summarised item, or null.
    bool BeginEntity(std::string_view className, ObjectHandle handle, std::string_view layerName,
                     ObjectHandle layerHandle, COLORREF color, int16_t colorIndex, std::string_view text1,
                     std::string_view text2, uint16_t itemMode, const Point2d* box);
    void EndEntity();
    // Ends the device's build, clears busy and releases the redraw thread.
    void EndRegen();
    bool IsItemOpen() const { return itemOpen_ != 0; }
    bool IsBusy() const { return busy_.load() != 0; }

    // ---- Drawing forwarders: they act only inside an item or a preview ----
    void SetColor(COLORREF color);
    void SetLineWidth(int32_t pixels);
    void DrawPolyline(int32_t count, const Point2d* points);
    void DrawPolygon(int32_t count, const Point2d* points);
    void DrawPolyPolygon(int32_t ringCount, const Point2d* points, const int32_t* ringCounts);
    // Only inside an item, not in a preview.
    void DrawImage(const Point2d& position, double width, double height, double reserved1, double reserved2,
                   double reserved3, double fade, uint8_t flag, int32_t value, const RasterImage* source);
    // Always forwarded.
    void SetBackgroundImage(const Point2d& position, double width, double height, double reserved1,
                            double reserved2, double reserved3, double fade, uint8_t flag, int32_t value,
                            const RasterImage* source);
    void DrawCircle(const Point2d& centre, double radius);
    // A start angle more than 2 pi - 1e-7 above the end angle draws the full circle.
    void DrawArc(const Point2d& centre, double radius, double startAngle, double endAngle);
    // Hands the text to the style, which draws its strokes back through this view.
    void DrawText(const Point2d& position, double height, double angle, const char* text, bool centred,
                  TextStyle* style);

    // ---- Tessellation for the current zoom (chord sagitta 0.2 pixel; 8 to 6400 segments) ----
    // A closed list: n + 1 points, the first repeated at the end.
    void TessellateCircle(const Point2d& centre, double radius, PointArray& points) const;
    // From the start point to the end point counter-clockwise: n + 1 points.
    void TessellateArc(const Point2d& centre, double radius, double startAngle, double endAngle,
                       PointArray& points) const;
    void TessellateArcToBuffer(const Point2d& centre, double radius, double startAngle, double endAngle,
                               DynArray<Point2d>& points) const;

    // ---- Preview bracket (UI thread, inside painting) ----
    void BeginPreview();
    void EndPreview();
    bool IsPreviewing() const { return previewing_ != 0; }

    // ---- Painting ----
    void Paint();
    // After a resize or a view change: composes the frame and asks for an exact background pass
    // (timer 6); nothing while busy.
    void Redraw();
    // The redraw thread's background pass; false while busy or when the pass was asked to stop.
    bool RegenBackground(RedrawThread& thread);
    bool IsBackgroundComplete() const { return backgroundComplete_ != 0; }
    void SetBackgroundComplete(bool complete) { backgroundComplete_ = complete ? 1 : 0; }

    // ---- Cursor and drag ----
    void SetCursorPixel(int32_t x, int32_t y);
    void MoveCursor(int32_t pixelX, int32_t pixelY, const Point2d& world);
    void SetDragging(bool on);
    bool IsDragging() const { return dragging_ != 0; }
    void SetDragBasePoint(const Point2d& point) { dragBasePoint_ = point; }
    const AffineMatrix& DragMatrix() const { return dragMatrix_; }

    // ---- Highlight and selection ----
    void SetHighlight(const HandleArray& handles);
    const HandleArray& Highlight() const { return highlight_; }
    // 1 removes the highlighted entities' records and items, 4 moves their items to the layer-state
    // index *argument, any other value becomes their show mode.
    void SetHighlightMode(int32_t operation, const int32_t* argument);
    // Highlights the handles (shown highlighted or plain); true when any item was marked.
    bool SetSelection(const HandleArray& handles, bool highlighted);
    void TransformHighlighted(const AffineMatrix& matrix);
    // Deletes the entity's record when present and removes its item in every case.
    void RemoveDisplayRecord(ObjectHandle handle);
    EntityDisplayRecord* FindDisplayRecord(ObjectHandle handle) const;
    void SortRecords(int32_t first, int32_t last);
    // Deletes every record and display item.
    void Clear();
    int32_t RecordCount() const { return recordCount_; }
    EntityDisplayRecord* RecordAt(int32_t index) const { return records_[index]; }

    // ---- Queries: each replaces the output's content ----
    // The topmost item crossing the pick box around the point (at most one handle).
    void PickEntity(const Point2d& point, HandleArray& out);
    // Items crossing the box on visible layers; the output stays untouched while the view is busy.
    void GetCrossingHandles(const Point2d& corner1, const Point2d& corner2, HandleArray& out);
    // The handles of all records, or of those on visible layers, in handle order.
    void GetAllHandles(bool all, HandleArray& out) const;
    // Records sharing with the entity: criterion 0 the layer, 1 the colour, 2 the second text (without
    // regard to case); 1 and 2 only over visible layers.
    void SelectSimilar(ObjectHandle handle, int32_t criterion, HandleArray& out) const;
    // The box of the display list; at least 12 wide and 9 high.
    void GetExtents(Point2d& minimum, Point2d& maximum);
    // Selection queries over visible layers; while the view is busy they return at once and leave
    // the output as it was.
    void SelectInsideBox(const Point2d& corner1, const Point2d& corner2, HandleArray& out);
    void SelectInsideCircle(const Point2d& centre, double radius, HandleArray& out);
    void SelectCrossingCircle(const Point2d& centre, double radius, HandleArray& out);
    void SelectInsidePolygon(int32_t count, const Point2d* points, HandleArray& out);
    void SelectCrossingPolygon(int32_t count, const Point2d* points, HandleArray& out);
    // Entities crossed by the open polyline through the points.
    void SelectFence(int32_t count, const Point2d* points, HandleArray& out);
    // The entity's record lies on a locked layer (false without a record).
    bool IsOnLockedLayer(ObjectHandle handle) const;
    bool IsOnLockedLayer(const EntityDisplayRecord& record) const;
    // The last set a selection handed to a command; it outlives the command.
    const HandleArray& GetPreviousSelection() const { return previousSelection_; }
    void SetPreviousSelection(const HandleArray& handles) { previousSelection_ = handles; }

    // ---- Grips ----
    void AddGripSet(GripSet* set);
    void ClearGrips();
    void RemoveGripSet(ObjectHandle handle);
    void RemoveGripSetOf(const GxEntity* entity);
    GripSet* FindGripSet(const GxEntity* entity) const;
    bool HasGripSet(ObjectHandle handle) const;
    void GetGripHandles(HandleArray& out) const;
    void ClearGripSelection();
    int32_t GripSetCount() const { return gripSets_.Count(); }
    // Replaces the point by the hot grip of the first grip set that has a grip in the aperture.
    bool SnapToGrip(Point2d& point);
    // Fills the preview with the grips at the nearest picked grip point of every grip set.
    bool PickGrip(const Point2d& point, GripStretchPreview& preview);
    bool GripsChanged() const { return gripsChanged_ != 0; }
    void ClearGripsChanged() { gripsChanged_ = 0; }

private:
    RedrawThread* HaltableThread() const;
    void HaltRedraw();
    void ReleaseRedraw();
    void AskRedrawToStop();
    bool ReserveRecords(int32_t n);
    int32_t SearchRecord(ObjectHandle handle, int32_t* lastProbe) const;
    EntityDisplayRecord* FindOrAddRecord(ObjectHandle handle);
    void FreeRecords();
    bool IsRecordVisible(const EntityDisplayRecord& record) const;
    double PixelsToWorld(int32_t pixels) const;
    void PaintWhileBusy();
    void PaintPreviews();
    void PaintOverlays();
    void ArmRegenTimer();
    void DeleteGripSets();

    uint8_t itemOpen_ = 0;
    // Read by the UI thread and the redraw thread while the command thread rebuilds.
    std::atomic<uint8_t> busy_{0};
    DrawingDatabase* owner_;
    std::unique_ptr<DisplayDevice> device_;
    ViewTransform transform_;
    SnapOverlay snapOverlay_;
    PatternOverlay patternOverlay_;
    OriginMarker originMarker_;
    Jig* jigs_ = nullptr;
    DragPreview* dimensionPreview_ = nullptr;
    uint8_t backgroundComplete_ = 1;
    EntityDisplayRecord** records_ = nullptr;
    RecordNameTable recordNames_;  // the names the records point at
    int32_t recordCapacity_ = 0;
    int32_t recordCount_ = 0;
    HandleArray highlight_;
    HandleArray previousSelection_;
    uint8_t dragging_ = 0;
    Point2d dragBasePoint_;
    AffineMatrix dragMatrix_;
    DragTransform* dragTransform_ = nullptr;
    DragPreview* dragPreview_ = nullptr;
    uint8_t previewing_ = 0;
    DynamicInput dynamicInput_;
    uint8_t dynamicInputShown_ = 0;
    DynArray<GripSet*> gripSets_{16};
    GripStretchPreview gripPreview_;
    uint8_t gripsChanged_ = 0;
};
