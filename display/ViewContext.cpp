/*
 * Holds the display-side state of one drawing view and routes drawing to a DisplayDevice. A
 * regeneration is bracketed by BeginRegen, then BeginEntity/EndEntity per entity, then EndRegen,
 * and draw calls between these reach the device. An array of EntityDisplayRecord pointers, sorted
 * by handle, supports binary search, one-pass removal and selection queries. Previews (grip, drag,
 * dimension) draw inside BeginPreview/EndPreview, and overlays (origin, pattern, grips, jigs,
 * snap, dynamic input) are drawn on each Paint. Every bracket that changes items halts the
 * engine's redraw thread and releases it at the end, and busy_ keeps Paint, Redraw and queries off
 * half-built items.
 */
#include "display/ViewContext.h"

#include "display/DisplayDevice.h"
#include "display/DragPreview.h"
#include "display/DragTransform.h"
#include "display/GripSet.h"
#include "display/Jig.h"
#include "display/TextStyle.h"
#include "drawing/Angle.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxEntity.h"
#include "drawing/IndexColorTable.h"
#include "drawing/NameCompare.h"
#include "drawing/PointArray.h"
#include "drawing/Preference.h"
#include "drawing/SortedHandleMatch.h"
#include "engine/CommandEngine.h"
#include "engine/RedrawThread.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// The chord of a flattened circle or arc stays within this many pixels of the curve.
constexpr double kChordSagittaPixels = 0.2;
// These bound the chord count of any flattened circle or arc, whatever the zoom. A tiny radius
// still gets 8 chords, and a huge radius at close zoom gets at most 6400.
constexpr int32_t kMinSegments = 8;
constexpr int32_t kMaxSegments = 6400;
// This is the minimum number of slots the record array grows by.
constexpr int32_t kRecordGrowBy = 8192;
constexpr double kMinExtent = 1e-5;
// A degenerate extent is widened to 12 by 9 drawing units from its minimum corner.
constexpr double kEmptyExtentWidth = 12.0;
constexpr double kEmptyExtentHeight = 9.0;
// These are the identifier and delay given to the engine's frame timer, which resumes regeneration
// after a paint.
constexpr int32_t kRegenTimerId = 6;
constexpr int32_t kRegenTimerDelay = 50;
constexpr COLORREF kGripPenColor = 0xC0C0C0;
constexpr const char* kOverlayFont = "Arial";
constexpr int32_t kOverlayFontHeight = 12;
// Operation codes passed to ApplyToMarked. Removal also deletes display records in
// SetHighlightMode.
constexpr int32_t kHighlightRemove = 1;
constexpr int32_t kShowPlainMode = 0;
constexpr int32_t kShowHighlightedMode = 2;

// The segment count for a sweep with segments of angle a (0 when the curve is below the tolerance).
int32_t SegmentCount(double count)
{
    // A NaN or a count below 8, including the 0 passed when SegmentAngle gave no angle, becomes 8.
    // A larger count is truncated and capped at 6400.
    if (!(count >= kMinSegments))
        return kMinSegments;
    if (count > kMaxSegments)
        return kMaxSegments;
    return static_cast<int32_t>(count);
}

// Brings an arc's sweep into (-1e-7, 2 pi + 1e-7].
double NormalizedSweep(double sweep)
{
    // Huge sweeps are reduced with fmod first, so the loops below run only a few times.
    if (std::fabs(sweep) > 1024.0 * kTwoPi)
        sweep = std::fmod(sweep, kTwoPi);
    // For example, −π/2 becomes 3π/2 and 3π becomes π. Exactly 2π stays 2π, a full turn, and 0
    // stays 0.
    while (sweep < -kGeometryTolerance)
        sweep += kTwoPi;
    while (sweep > kTwoPi + kGeometryTolerance)
        sweep -= kTwoPi;
    return sweep;
}

template <class Points>
void AddArcPoints(const Point2d& centre, double radius, double start, double step, int32_t n, Points& points)
{
    // This writes n + 1 points from start to start + n·step, both ends included.
    points.Reserve(n + 1);
    for (int32_t i = 0; i <= n; ++i) {
        const double t = start + i * step;
        points.Add(Point2d(centre.x + radius * std::cos(t), centre.y + radius * std::sin(t)));
    }
}
}

ViewContext::ViewContext(DrawingDatabase* owner) : owner_(owner), dynamicInput_(&snapOverlay_)
{
    // The origin marker needs the database to draw.
    originMarker_.SetDatabase(owner);
}

ViewContext::~ViewContext()
{
    // Clear needs device_ to drop the device's items, so the device is reset last.
    Clear();
    ClearJigs();
    DeleteGripSets();
    device_.reset();
}

void ViewContext::SetDevice(std::unique_ptr<DisplayDevice> device)
{
    device_ = std::move(device);
}

void ViewContext::ReloadSnapNames()
{
    snapOverlay_.LoadNames();
}

// ---- The redraw thread ----

RedrawThread* ViewContext::HaltableThread() const
{
    // With no owner or engine there is no thread, and the halt, release and stop calls below do
    // nothing.
    CommandEngine* engine = owner_ ? owner_->Engine() : nullptr;
    return engine ? &engine->GetRedrawThread() : nullptr;
}

void ViewContext::HaltRedraw()
{
    // Every halt here is paired with ReleaseRedraw in the same bracket or method, so the redraw
    // thread is stopped only while records or device items change.
    if (RedrawThread* thread = HaltableThread())
        thread->Halt();
}

void ViewContext::ReleaseRedraw()
{
    if (RedrawThread* thread = HaltableThread())
        thread->Release();
}

void ViewContext::AskRedrawToStop()
{
    if (RedrawThread* thread = HaltableThread())
        thread->SetStopByte();
}

void ViewContext::ArmRegenTimer()
{
    if (CommandEngine* engine = owner_ ? owner_->Engine() : nullptr)
        engine->SetFrameTimer(kRegenTimerId, kRegenTimerDelay);
}

// ---- Jigs ----

void ViewContext::AddJig(Jig* jig)
{
    if (!jig)
        return;
    // The jig is pushed to the front, so the newest jig is drawn and moved first. The list links
    // through the jigs' own next fields.
    jig->next = jigs_;
    jigs_ = jig;
}

void ViewContext::RemoveJig(Jig* jig)
{
    // Walking the address of each link removes the head in the same way as any other node. A jig
    // not in the list is left alone.
    for (Jig** link = &jigs_; *link; link = &(*link)->next) {
        if (*link == jig) {
            *link = jig->next;
            jig->next = nullptr;
            return;
        }
    }
}

void ViewContext::ClearJigs()
{
    Jig* jig = jigs_;
    jigs_ = nullptr;
    while (jig) {
        Jig* next = jig->next;
        jig->next = nullptr;
        // Only jigs marked as owned by the view are deleted. The others are just unlinked and stay
        // with their owner.
        if (jig->ownedByView)
            delete jig;
        jig = next;
    }
    // The dimension preview pointer is dropped, not deleted.
    dimensionPreview_ = nullptr;
}

// ---- Regeneration bracket ----

void ViewContext::BeginRegen(bool clearAll)
{
    HaltRedraw();
    // While busy_ is set, Paint draws only the composed image and a few overlays, and Redraw,
    // RegenBackground and GetCrossingHandles return at once.
    busy_ = 1;
    if (clearAll)
        patternOverlay_.Clear();
    if (device_)
        device_->BeginBuild(clearAll);
}

bool ViewContext::BeginEntity(std::string_view className, ObjectHandle handle, std::string_view layerName,
                              ObjectHandle layerHandle, COLORREF color, int16_t colorIndex, std::string_view text1,
                              std::string_view text2, uint16_t itemMode, const Point2d* box)
{
    // Items cannot nest. A second BeginEntity before EndEntity is refused and draws nothing to the
    // device.
    if (itemOpen_)
        return false;
    itemOpen_ = 1;
    int32_t layerIndex = 0;
    if (!layerHandle.IsNull()) {
        // A layer missing from the layer states gives a negative index, which is clamped to 0.
        layerIndex = std::max(transform_.LayerStates().IndexOf(layerHandle), 0);
        EntityDisplayRecord* record = FindOrAddRecord(handle);
        const RecordNames* names = record ? recordNames_.Find(className, layerName, text1, text2) : nullptr;
        // The record gets its names and fields only when the name table finds them. Entities with
        // a null layer handle get no record.
        if (names)
            record->Set(names, handle, layerHandle, layerIndex, color, colorIndex);
    }
    if (device_)
        device_->BeginItem(itemMode, handle, layerIndex, box);
    return true;
}

void ViewContext::EndEntity()
{
    if (device_)
        device_->EndItem();
    itemOpen_ = 0;
}

void ViewContext::EndRegen()
{
    if (device_)
        device_->EndBuild();
    busy_ = 0;
    ReleaseRedraw();
}

// ---- Forwarders ----

void ViewContext::SetColor(COLORREF color)
{
    // Outside an open item or a preview, draw calls are dropped.
    if ((itemOpen_ || previewing_) && device_)
        device_->SetColor(color);
}

void ViewContext::SetLineWidth(int32_t pixels)
{
    if ((itemOpen_ || previewing_) && device_)
        device_->SetLineWidth(pixels);
}

void ViewContext::DrawPolyline(int32_t count, const Point2d* points)
{
    if ((itemOpen_ || previewing_) && device_)
        device_->AddPolyline(count, points);
}

void ViewContext::DrawPolygon(int32_t count, const Point2d* points)
{
    if ((itemOpen_ || previewing_) && device_)
        device_->AddPolygon(count, points);
}

void ViewContext::DrawPolyPolygon(int32_t ringCount, const Point2d* points, const int32_t* ringCounts)
{
    if ((itemOpen_ || previewing_) && device_)
        device_->AddPolyPolygon(ringCount, points, ringCounts);
}

void ViewContext::DrawImage(const Point2d& position, double width, double height, double reserved1, double reserved2,
                            double reserved3, double fade, uint8_t flag, int32_t value, const RasterImage* source)
{
    // Images go only into regenerated items, never into previews.
    if (itemOpen_ && !previewing_ && device_)
        device_->AddImage(position, width, height, reserved1, reserved2, reserved3, fade, flag, value, source);
}

void ViewContext::SetBackgroundImage(const Point2d& position, double width, double height, double reserved1,
                                     double reserved2, double reserved3, double fade, uint8_t flag, int32_t value,
                                     const RasterImage* source)
{
    // The background image is set on the device whether or not an item is open.
    if (device_)
        device_->SetBackgroundImage(position, width, height, reserved1, reserved2, reserved3, fade, flag, value,
                                    source);
}

void ViewContext::DrawCircle(const Point2d& centre, double radius)
{
    PointArray points;
    TessellateCircle(centre, radius, points);
    DrawPolyline(points.Count(), points.Data());
}

void ViewContext::DrawArc(const Point2d& centre, double radius, double startAngle, double endAngle)
{
    // A start angle more than a full turn past the end angle draws the whole circle.
    if (startAngle - endAngle > kTwoPi - kGeometryTolerance) {
        DrawCircle(centre, radius);
        return;
    }
    PointArray points;
    TessellateArc(centre, radius, startAngle, endAngle, points);
    DrawPolyline(points.Count(), points.Data());
}

void ViewContext::DrawText(const Point2d& position, double height, double angle, const char* text, bool centred,
                           TextStyle* style)
{
    if (style)
        style->DrawText(position, height, angle, text, centred, *this);
}

// ---- Tessellation ----

namespace {
// The angle of one chord whose sagitta is s on a circle of the radius; 0 when s reaches the radius.
double SegmentAngle(double radius, double s)
{
    // This returns 0 when the tolerance reaches the radius, and also when either value is NaN.
    // SegmentCount then gives 8 chords.
    if (!(s < radius))
        return 0.0;
    // The half chord is c = √(2rs − s²), and a quarter of the chord's angle has tangent s/c. For r
    // = 100 and s = 0.02, this gives about 0.04 rad, so a circle gets trunc(2π/0.04) = 157 chords.
    return 4.0 * std::atan(s / std::sqrt(2.0 * radius * s - s * s));
}
}

void ViewContext::TessellateCircle(const Point2d& centre, double radius, PointArray& points) const
{
    // The 0.2-pixel sagitta is converted to world units at the current zoom, so the chord count
    // follows the on-screen size.
    const double a = SegmentAngle(radius, transform_.PixelsToWorldExact(kChordSagittaPixels));
    const int32_t n = SegmentCount(a > 0.0 ? std::trunc(kTwoPi / a) : 0.0);
    const double step = kTwoPi / n;
    points.Reserve(n + 2, n + 2);  // room for the n + 1 points: an add that fills the array grows it
    for (int32_t i = 0; i < n; ++i) {
        const double t = i * step;
        points.Add(Point2d(centre.x + radius * std::cos(t), centre.y + radius * std::sin(t)));
    }
    // The closing point is set exactly at angle 0 rather than computed with cos and sin, so it
    // equals the first point bit for bit.
    points.Add(Point2d(centre.x + radius, centre.y));
}

void ViewContext::TessellateArc(const Point2d& centre, double radius, double startAngle, double endAngle,
                                PointArray& points) const
{
    const double a = SegmentAngle(radius, transform_.PixelsToWorldExact(kChordSagittaPixels));
    const double sweep = NormalizedSweep(endAngle - startAngle);
    // Adding 1 before truncating rounds the chord count up, so no chord exceeds the tolerance
    // angle. The step keeps the sign of the sweep.
    const int32_t n = SegmentCount(a > 0.0 ? std::trunc(std::fabs(sweep) / a + 1.0) : 0.0);
    const double step = sweep / n;
    points.Reserve(n + 2, n + 2);  // room for the n + 1 points: an add that fills the array grows it
    for (int32_t i = 0; i <= n; ++i) {
        const double t = startAngle + i * step;
        points.Add(Point2d(centre.x + radius * std::cos(t), centre.y + radius * std::sin(t)));
    }
}

void ViewContext::TessellateArcToBuffer(const Point2d& centre, double radius, double startAngle, double endAngle,
                                        DynArray<Point2d>& points) const
{
    const double a = SegmentAngle(radius, transform_.PixelsToWorldExact(kChordSagittaPixels));
    const double sweep = NormalizedSweep(endAngle - startAngle);
    const int32_t n = SegmentCount(a > 0.0 ? std::trunc(std::fabs(sweep) / a + 1.0) : 0.0);
    // This is TessellateArc's count and step, written into a DynArray through AddArcPoints.
    AddArcPoints(centre, radius, startAngle, sweep / n, n, points);
}

// ---- Preview bracket ----

void ViewContext::BeginPreview()
{
    HaltRedraw();
    busy_ = 1;
    previewing_ = 1;
    if (device_) {
        // The previous preview's temporary geometry is discarded before the new one is begun, so
        // each preview replaces the last.
        device_->DiscardTemp();
        device_->BeginTemp();
    }
}

void ViewContext::EndPreview()
{
    busy_ = 0;
    previewing_ = 0;
    if (device_)
        device_->EndTemp();
    ReleaseRedraw();
}

// ---- Painting ----

void ViewContext::PaintWhileBusy()
{
    // Called only from Paint, which has checked device_. The composed image is kept as it is, with
    // no hot item and the drag matrix while dragging.
    device_->SetHotItem(ObjectHandle());
    device_->Compose(transform_, kComposeKeep, dragging_ ? &dragMatrix_ : nullptr);
    // While busy, only the origin marker, pattern and snap overlays are drawn. Grips, jigs and
    // dynamic input wait for the next full paint.
    device_->BeginOverlay();
    device_->SetFont(kOverlayFont, kOverlayFontHeight);
    originMarker_.Draw(transform_, *device_);
    patternOverlay_.Draw(transform_, *device_);
    snapOverlay_.Draw(transform_, *device_);
    device_->EndOverlay();
}

void ViewContext::PaintPreviews()
{
    const bool gripDirty = gripPreview_.dirty != 0;
    const bool dragDirty = dragPreview_ && dragPreview_->dirty;
    // The grip and drag previews share one bracket, so the temporary geometry holds both.
    if (gripDirty || dragDirty) {
        BeginPreview();
        if (gripDirty)
            gripPreview_.Draw(owner_, *this);
        if (dragDirty)
            dragPreview_->Draw(owner_, *this);
        EndPreview();
    }
    // The dimension preview is redrawn on every paint, whether or not it changed.
    if (dimensionPreview_) {
        BeginPreview();
        dimensionPreview_->Draw(owner_, *this);
        EndPreview();
    }
}

void ViewContext::PaintOverlays()
{
    device_->BeginOverlay();
    device_->SetFont(kOverlayFont, kOverlayFontHeight);
    originMarker_.Draw(transform_, *device_);
    patternOverlay_.Draw(transform_, *device_);
    // Once the grip sets reach kGripSetLimit, no grips are drawn at all. Below it, sets are drawn
    // from last to first.
    if (gripSets_.Count() < kGripSetLimit) {
        device_->PenColor(kGripPenColor);
        device_->BrushColor(IndexColorToRgb(GetPreference().GripColor));
        for (int32_t i = gripSets_.Count() - 1; i >= 0; --i)
            gripSets_[i]->Draw(transform_, *device_);
    }
    for (Jig* jig = jigs_; jig; jig = jig->next)
        jig->Draw(transform_, *device_);
    snapOverlay_.Draw(transform_, *device_);
    if (dynamicInputShown_)
        dynamicInput_.Draw(transform_, *device_);
}

void ViewContext::Paint()
{
    if (!device_)
        return;
    if (busy_) {
        PaintWhileBusy();
        device_->Present();
        return;
    }
    PaintPreviews();
    const bool viewChanged = transform_.IsViewChanged();
    if (viewChanged)
        AskRedrawToStop();
    // A changed view stops the redraw thread before composing. A nonzero result arms the regen
    // timer so regeneration resumes later.
    const int pending = device_->Compose(transform_, viewChanged ? kComposeViewMoved : kComposeKeep,
                                         dragging_ ? &dragMatrix_ : nullptr);
    PaintOverlays();
    // PaintOverlays leaves the overlay open, and it is closed here before presenting.
    device_->EndOverlay();
    transform_.SetViewChanged(false);
    if (pending)
        ArmRegenTimer();
    device_->Present();
}

void ViewContext::Redraw()
{
    if (busy_ || !device_)
        return;
    AskRedrawToStop();
    // This is a full compose, and the regen timer is armed on every call.
    device_->Compose(transform_, kComposeFull, nullptr);
    transform_.SetViewChanged(false);
    ArmRegenTimer();
}

bool ViewContext::RegenBackground(RedrawThread& thread)
{
    if (busy_ || !device_)
        return false;
    if (!device_->RegenBackground(transform_, &thread))
        return false;
    // The view-changed flag is cleared only when the device regenerated successfully.
    transform_.SetViewChanged(false);
    return true;
}

// ---- Cursor and drag ----

void ViewContext::SetCursorPixel(int32_t x, int32_t y)
{
    snapOverlay_.cursorX = x;
    snapOverlay_.cursorY = y;
}

void ViewContext::MoveCursor(int32_t pixelX, int32_t pixelY, const Point2d& world)
{
    for (Jig* jig = jigs_; jig; jig = jig->next)
        jig->SetPosition(pixelX, pixelY);
    if (dragging_) {
        if (dragTransform_) {
            Point2d cursor = world;
            // With ortho on, the cursor snaps to the axis of larger travel from the base point.
            // For example, base (0,0) and cursor (5,2) give (5,0).
            if (GetPreference().Ortho) {
                // Only the larger of the two distances from the base point counts.
                if (std::fabs(cursor.y - dragBasePoint_.y) < std::fabs(cursor.x - dragBasePoint_.x))
                    cursor.y = dragBasePoint_.y;
                else
                    cursor.x = dragBasePoint_.x;
            }
            dragTransform_->Compute(dragBasePoint_, cursor, dragMatrix_);
        } else {
            // A drag without a transform keeps the dragged items where they are.
            dragMatrix_.SetIdentity();
        }
    }
    // A drag preview takes precedence, and the grip preview moves only when there is no drag
    // preview.
    if (dragPreview_)
        dragPreview_->Update(world);
    else if (gripPreview_.Count() > 0)
        gripPreview_.Update(world);
    if (dimensionPreview_)
        dimensionPreview_->Update(world);
    dynamicInput_.Update(pixelX, pixelY, world);
}

void ViewContext::SetDragging(bool on)
{
    dragging_ = on ? 1 : 0;
    // Turning dragging on starts from the identity matrix. Turning it off returns marked items to
    // plain display.
    if (on)
        dragMatrix_.SetIdentity();
    else if (device_)
        device_->ApplyToMarked(kShowPlainMode, nullptr);
}

// ---- Highlight and selection ----

void ViewContext::SetHighlight(const HandleArray& handles)
{
    highlight_.Copy(handles);
    // The handles are copied before marking, so the caller's array can change afterwards.
    if (device_)
        device_->MarkItems(highlight_);
}

void ViewContext::SetHighlightMode(int32_t operation, const int32_t* argument)
{
    HaltRedraw();
    if (operation == kHighlightRemove) {
        // The records of all highlighted entities go in one pass over the record array; their items
        // are all marked, so the device removes them together below.
        ForEachSortedMatch(
            recordCount_, [this](int32_t i) { return records_[i]->handle; }, SortedHandles(highlight_),
            [this](int32_t i, int32_t) {
                delete records_[i];
                records_[i] = nullptr;
            });
        // Compacting the nulls keeps the survivors in order, so the array stays sorted by handle.
        // The freed tail is nulled.
        const auto kept = std::remove(records_, records_ + recordCount_, nullptr);
        std::fill(kept, records_ + recordCount_, nullptr);
        recordCount_ = static_cast<int32_t>(kept - records_);
    }
    if (device_)
        device_->ApplyToMarked(operation, argument);
    ReleaseRedraw();
}

bool ViewContext::SetSelection(const HandleArray& handles, bool highlighted)
{
    SetHighlight(handles);
    SetHighlightMode(highlighted ? kShowHighlightedMode : kShowPlainMode, nullptr);
    // Returns true only when the device marked at least one item.
    return device_ && device_->MarkedCount() > 0;
}

void ViewContext::TransformHighlighted(const AffineMatrix& matrix)
{
    HaltRedraw();
    if (device_)
        device_->TransformMarked(matrix);
    ReleaseRedraw();
}

void ViewContext::RemoveDisplayRecord(ObjectHandle handle)
{
    HaltRedraw();
    const int32_t index = SearchRecord(handle, nullptr);
    if (index >= 0) {
        delete records_[index];
        // Shifting the tail down keeps the array sorted. The device item is removed even when no
        // record was found.
        std::memmove(records_ + index, records_ + index + 1,
                     static_cast<size_t>(recordCount_ - index - 1) * sizeof(EntityDisplayRecord*));
        records_[--recordCount_] = nullptr;
    }
    if (device_) {
        HandleArray alone;
        alone.Add(handle);
        device_->MarkItems(alone);
        device_->ApplyToMarked(kHighlightRemove, nullptr);
    }
    ReleaseRedraw();
}

// This requires records_ sorted ascending by handle. On a miss, lastProbe gets the last index
// probed, an insertion neighbour (0 for an empty array); on a hit, lastProbe is left unchanged.
int32_t ViewContext::SearchRecord(ObjectHandle handle, int32_t* lastProbe) const
{
    int32_t low = 0;
    int32_t high = recordCount_ - 1;
    int32_t middle = 0;
    while (low <= high) {
        middle = low + (high - low) / 2;
        const ObjectHandle probe = records_[middle]->handle;
        if (probe == handle)
            return middle;
        if (probe < handle)
            low = middle + 1;
        else
            high = middle - 1;
    }
    if (lastProbe)
        *lastProbe = middle;
    return -1;
}

EntityDisplayRecord* ViewContext::FindDisplayRecord(ObjectHandle handle) const
{
    const int32_t index = SearchRecord(handle, nullptr);
    return index >= 0 ? records_[index] : nullptr;
}

bool ViewContext::ReserveRecords(int32_t n)
{
    // The sum is taken in 64 bits to avoid overflow. Growth happens when count + n reaches the
    // capacity, so one slot is always left free.
    if (static_cast<int64_t>(recordCount_) + n < recordCapacity_)
        return true;
    // Growth is 2n for a request above 8192, otherwise 8192, and never less than half the
    // capacity. For example, capacity 20000 and n = 1 grow by 10000 to 30000.
    const int64_t grow = std::max(n > kRecordGrowBy ? 2 * static_cast<int64_t>(n) : kRecordGrowBy,
                                  static_cast<int64_t>(recordCapacity_) / 2);
    void* storage = AllocateGrownStorage(records_, recordCount_, recordCapacity_ + grow, sizeof(EntityDisplayRecord*));
    // If allocation fails, the old array stays unchanged and the caller gets false.
    if (!storage)
        return false;
    std::free(records_);
    records_ = static_cast<EntityDisplayRecord**>(storage);
    recordCapacity_ = static_cast<int32_t>(recordCapacity_ + grow);
    return true;
}

EntityDisplayRecord* ViewContext::FindOrAddRecord(ObjectHandle handle)
{
    int32_t at = recordCount_;
    // Regeneration draws in handle order: a new handle usually goes at the end.
    if (recordCount_ > 0 && !(records_[recordCount_ - 1]->handle < handle)) {
        int32_t probe = 0;
        const int32_t found = SearchRecord(handle, &probe);
        if (found >= 0)
            return records_[found];
        // For example, with handles 10, 20, 30: inserting 25 probes last at index 2 (30) and goes
        // at 2, while inserting 15 probes last at index 0 (10 < 15) and goes at 1.
        at = std::max(probe, 0);
        if (records_[at]->handle < handle)
            ++at;
    }
    // The slot is reserved before the record is allocated, so a failed grow allocates nothing.
    if (!ReserveRecords(1))
        return nullptr;
    auto* record = new EntityDisplayRecord();
    // The tail shifts up one slot to open index at, and the array stays sorted.
    std::memmove(records_ + at + 1, records_ + at, static_cast<size_t>(recordCount_ - at) * sizeof(EntityDisplayRecord*));
    records_[at] = record;
    ++recordCount_;
    return record;
}

void ViewContext::SortRecords(int32_t first, int32_t last)
{
    first = std::max(first, 0);
    // The range is clamped to the array and is inclusive. Sorting restores the handle order that
    // SearchRecord and FindOrAddRecord rely on.
    last = std::min(last, recordCount_ - 1);
    if (first >= last)
        return;
    std::sort(records_ + first, records_ + last + 1,
              [](const EntityDisplayRecord* l, const EntityDisplayRecord* r) { return l->handle < r->handle; });
}

void ViewContext::FreeRecords()
{
    for (int32_t i = 0; i < recordCount_; ++i)
        delete records_[i];
    std::free(records_);
    records_ = nullptr;
    recordCount_ = 0;
    recordCapacity_ = 0;
    // The name table is cleared with the records, because each record refers to entries in it.
    recordNames_.Clear();
}

void ViewContext::Clear()
{
    HaltRedraw();
    FreeRecords();
    if (device_)
        device_->ClearItems();
    ReleaseRedraw();
}

// ---- Queries ----

double ViewContext::PixelsToWorld(int32_t pixels) const
{
    double length = 0.0;
    transform_.PixelsToWorld(pixels, length);
    return length;
}

bool ViewContext::IsRecordVisible(const EntityDisplayRecord& record) const
{
    return transform_.LayerStates().IsVisibleAt(record.layerStateIndex);
}

void ViewContext::PickEntity(const Point2d& point, HandleArray& out)
{
    out.SetSize(0);
    if (!device_)
        return;
    const double half = PixelsToWorld(GetPreference().HalfSelBoxWidth);
    // The pick box is a square of side twice the preference's half width in pixels, converted to
    // world units at the current zoom.
    device_->CrossingBox(Point2d(point.x - half, point.y - half), Point2d(point.x + half, point.y + half), 1,
                         transform_.LayerStates(), out);
}

void ViewContext::GetCrossingHandles(const Point2d& corner1, const Point2d& corner2, HandleArray& out)
{
    // While busy, out is left as it was, not emptied.
    if (busy_)
        return;
    out.SetSize(0);
    if (device_)
        device_->CrossingBox(corner1, corner2, 0, transform_.LayerStates(), out);
}

void ViewContext::GetAllHandles(bool all, HandleArray& out) const
{
    out.SetSize(0);
    // Handles come out in ascending order because the records are sorted.
    for (int32_t i = 0; i < recordCount_; ++i) {
        if (all || IsRecordVisible(*records_[i]))
            out.Add(records_[i]->handle);
    }
}

void ViewContext::SelectSimilar(ObjectHandle handle, int32_t criterion, HandleArray& out) const
{
    out.SetSize(0);
    const EntityDisplayRecord* self = FindDisplayRecord(handle);
    // An unknown handle or a criterion outside 0 to 2 gives an empty result.
    if (!self || criterion < 0 || criterion > 2)
        return;
    for (int32_t i = 0; i < recordCount_; ++i) {
        const EntityDisplayRecord& record = *records_[i];
        bool similar = false;
        // Criterion 0 matches the layer and ignores visibility. Criteria 1 (color) and 2 (Text2
        // compared without case) count visible records only. The entity itself is included when it
        // matches.
        if (criterion == 0)
            similar = record.layerHandle == self->layerHandle;
        else if (criterion == 1)
            similar = IsRecordVisible(record) && record.color == self->color;
        else
            similar = IsRecordVisible(record) && NamesEqualNoCase(record.Text2(), self->Text2());
        if (similar)
            out.Add(record.handle);
    }
}

void ViewContext::GetExtents(Point2d& minimum, Point2d& maximum)
{
    if (device_)
        device_->GetExtents(minimum, maximum, &transform_.LayerStates());
    // If there is no device, the corners come back as the caller passed them. A single point (3,4)
    // widens to the box (3,4) to (15,13).
    if (maximum.x - minimum.x < kMinExtent)
        maximum.x = minimum.x + kEmptyExtentWidth;
    if (maximum.y - minimum.y < kMinExtent)
        maximum.y = minimum.y + kEmptyExtentHeight;
}

// ---- Grips ----

void ViewContext::AddGripSet(GripSet* set)
{
    // A set that could not be added is ignored here, so the caller still owns it. An added set is
    // deleted by the view in DeleteGripSets.
    if (!set || !gripSets_.Add(set))
        return;
    gripsChanged_ = 1;
}

void ViewContext::DeleteGripSets()
{
    for (GripSet* set : gripSets_)
        delete set;
    gripSets_.Clear();
}

void ViewContext::ClearGrips()
{
    // The changed flag is set only when sets were actually removed. The grip preview is cleared
    // either way.
    if (!gripSets_.IsEmpty()) {
        DeleteGripSets();
        gripsChanged_ = 1;
    }
    gripPreview_.Clear();
}

void ViewContext::RemoveGripSet(ObjectHandle handle)
{
    // Only the first matching set is removed. The changed flag is set even when none matched.
    for (int32_t i = 0; i < gripSets_.Count(); ++i) {
        if (gripSets_[i]->Entity() && gripSets_[i]->Entity()->Handle() == handle) {
            delete gripSets_[i];
            gripSets_.RemoveAt(i);
            break;
        }
    }
    gripPreview_.Clear();
    gripsChanged_ = 1;
}

void ViewContext::RemoveGripSetOf(const GxEntity* entity)
{
    for (int32_t i = 0; i < gripSets_.Count(); ++i) {
        if (gripSets_[i]->Entity() == entity) {
            delete gripSets_[i];
            gripSets_.RemoveAt(i);
            break;
        }
    }
    gripPreview_.Clear();
    gripsChanged_ = 1;
}

GripSet* ViewContext::FindGripSet(const GxEntity* entity) const
{
    for (GripSet* set : gripSets_) {
        if (set->Entity() == entity)
            return set;
    }
    return nullptr;
}

bool ViewContext::HasGripSet(ObjectHandle handle) const
{
    for (const GripSet* set : gripSets_) {
        if (set->Entity() && set->Entity()->Handle() == handle)
            return true;
    }
    return false;
}

void ViewContext::GetGripHandles(HandleArray& out) const
{
    out.SetSize(0);
    for (const GripSet* set : gripSets_) {
        if (set->Entity())
            out.Add(set->Entity()->Handle());
    }
}

void ViewContext::ClearGripSelection()
{
    for (GripSet* set : gripSets_)
        set->ClearSelection();
}

bool ViewContext::SnapToGrip(Point2d& point)
{
    const double aperture = PixelsToWorld(GetPreference().GripHalfSize);
    const Point2d minimum(point.x - aperture, point.y - aperture);
    const Point2d maximum(point.x + aperture, point.y + aperture);
    // The first set with a grip in the box wins, even if a later set holds a nearer grip.
    for (GripSet* set : gripSets_) {
        if (set->FindNearestInBox(minimum, maximum)) {
            point = set->HotGrip();
            return true;
        }
    }
    return false;
}

bool ViewContext::PickGrip(const Point2d& point, GripStretchPreview& preview)
{
    // Grips cannot be picked once there are as many sets as the limit, which matches PaintOverlays
    // drawing none.
    if (gripSets_.Count() >= kGripSetLimit)
        return false;
    const double aperture = PixelsToWorld(GetPreference().GripHalfSize);
    const Point2d minimum(point.x - aperture, point.y - aperture);
    const Point2d maximum(point.x + aperture, point.y + aperture);
    int32_t counted = 0;
    Point2d best;
    double bestDistance = 0.0;
    for (int32_t i = gripSets_.Count() - 1; i >= 0; --i) {
        GripSet* set = gripSets_[i];
        if (!set->FindNearestInBox(minimum, maximum))
            continue;
        // The strict comparison keeps the earlier of two equally near grips, which in this reverse
        // loop is the grip of the later-added set.
        if (counted == 0 || set->HotDistance() < bestDistance) {
            best = set->HotGrip();
            bestDistance = set->HotDistance();
        }
        ++counted;
    }
    preview.Clear();
    if (counted == 0)
        return false;
    preview.Reserve(counted);
    preview.basePoint = best;
    // The tolerance is tiny compared with the aperture: for an aperture of 0.5 it is 0.00005. In
    // practice only grips at the chosen point are selected, so coincident grips of several
    // entities stretch together.
    const double tolerance = aperture / 10000.0;
    DynArray<int32_t> indices;
    for (int32_t i = gripSets_.Count() - 1; i >= 0; --i) {
        GripSet* set = gripSets_[i];
        if (!set->SelectAt(best, tolerance))
            continue;
        set->GetSelectedGrips(indices);
        if (StretchEntry* entry = preview.AddEntry())
            entry->Set(set->Entity(), indices);
    }
    return true;
}
