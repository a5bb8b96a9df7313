// The mouse and timer handlers of the message filter: clicks answer point requests (after grip snap,
// object snap, the dynamic input's constraint and ortho), give entities grips, open implied windows
// and start and complete grip stretches; the middle button pans, the wheel zooms; moves keep the
// cursor, the snap marker and the hover highlight up to date, postponing slow searches to timers.
#include "engine/CommandInput.h"

#include "display/DisplayDevice.h"
#include "display/GripSet.h"
#include "display/ViewContext.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/EntityUndoRecord.h"
#include "drawing/GxBlock.h"
#include "drawing/GxEntity.h"
#include "drawing/LanguageTable.h"
#include "drawing/PointArray.h"
#include "drawing/Preference.h"
#include "engine/CommandEngine.h"
#include "engine/CommandFrame.h"
#include "engine/SelectionFilter.h"
#include "platform/MessageTarget.h"
#include "platform/Messages.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

// After a search slower than this many milliseconds, as ElapsedMs measures them, the next moves
// wait for a timer instead of searching at once.
constexpr int32_t kSlowSearchMs = 10;
// The delay handed to SetFrameTimer for a postponed search.
constexpr int32_t kDeferredSearchDelay = 50;
constexpr uint32_t kSnapOff = 0x4000;
constexpr const char* kStretchPrompt = "Specify stretch point:";
constexpr const char* kWindowPrompt = "Specify opposite corner:";

// Whole milliseconds, truncated toward zero.
int32_t ElapsedMs(std::chrono::steady_clock::time_point start)
{
    return static_cast<int32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// Kinds whose clicks the dynamic input's committed values constrain (and Ctrl-clicks take as the
// reference point).
bool TakesDynamicConstraint(InputKind kind)
{
    return kind == kInputPoint || kind == kInputGripStretch || kind == kInputDistance || kind == kInputAngle;
}

}  // namespace

// ---- Helpers ----

bool CommandInput::IsView(const MessageTarget* window) const
{
    return window != nullptr && window == engine_->ViewWindow();
}

// Pixel y counts down from the top, while the matrix takes y upward from the viewport's bottom
// edge. With y1 = 600, pixel y 100 is applied as 500.
Point2d CommandInput::PixelToWorld(int32_t x, int32_t y) const
{
    const ViewTransform& transform = engine_->Database().View().Transform();
    const int32_t bottom = transform.GetViewport().y1;
    double wx = 0.0, wy = 0.0;
    transform.ScreenToWorldMatrix().Apply(x, bottom - y, &wx, &wy);
    return Point2d(wx, wy);
}

// The same test as F3 in the key handler: no mode bit set, or kSnapOff set, means off.
bool CommandInput::ObjectSnapOn() const
{
    const uint32_t modes = GetPreference().OSnapMode;
    return modes != 0 && !(modes & kSnapOff);
}

// Keeps whichever axis moved farther from the base point. With base (0,0), point (5,2) becomes
// (5,0) and point (2,5) becomes (0,5); on a tie, x takes the base's x. Nothing changes without the
// Ortho preference or a base point.
void CommandInput::Ortho(Point2d& point) const
{
    Point2d base;
    if (!GetPreference().Ortho || !engine_->Database().View().Dynamic().GetBasePoint(base))
        return;
    if (std::fabs(point.y - base.y) < std::fabs(point.x - base.x))
        point.y = base.y;
    else
        point.x = base.x;
}

// Object snap (when `snap`), then the dynamic input's committed values or else ortho. Ortho is
// skipped for a found snap point, and with `bandTest` while the request's band style is 4.
void CommandInput::ConstrainPoint(Point2d& point, bool bandTest, bool snap)
{
    ViewContext& view = engine_->Database().View();
    DynamicInput& dynamic = view.Dynamic();
    bool snapped = false;
    // FindSnapPoint returning 0 means nothing snapped, and point stays as it was.
    if (snap && ObjectSnapOn()) {
        Point2d base;
        const bool hasBase = dynamic.GetBasePoint(base);
        Point2d found;
        if (engine_->Database().FindSnapPoint(hasBase ? &base : nullptr, point,
                                              static_cast<int32_t>(GetPreference().OSnapMode), found) != 0) {
            point = found;
            snapped = true;
        }
    }
    // Committed dynamic values win over both the snap point and ortho, and they end the
    // constraint.
    if (TakesDynamicConstraint(request_.kind) && dynamic.ApplyToCursor(point))
        return;
    if (snapped || (bandTest && request_.rubberBand.mode == 4))
        return;
    Ortho(point);
}

// ---- Left button ----

bool CommandInput::OnLButtonDown(MessageTarget* window, uintptr_t wParam, intptr_t lParam)
{
    if (!IsView(window))
        return false;
    ViewContext& view = engine_->Database().View();
    // Focus moves even when the click is then ignored because the command line holds text.
    if (CommandFrame* frame = engine_->Frame()) {
        if (view.Dynamic().IsShown())
            frame->FocusDynamicInput();
        else
            frame->FocusView();
    }
    if (!engine_->IsCommandLineEmpty())
        return true;
    Point2d p = PixelToWorld(MouseX(lParam), MouseY(lParam));
    // SnapToGrip runs first, so object snap and ortho start from its point.
    view.SnapToGrip(p);
    // The low word of wParam carries the button and key flags that AnswerPoint receives.
    const auto keyFlags = static_cast<int32_t>(wParam & 0xFFFF);
    const bool ctrl = (wParam & MK_CONTROL) != 0;

    if (engine_->IsCommandRunning()) {
        // A click with no request shown, or after the request's answer was given, is dropped.
        if (!requestActive_ || answered_)
            return true;
        const InputKind kind = request_.kind;
        // Pick requests get no object snap, only the dynamic constraint and ortho.
        ConstrainPoint(p, true, kind != kInputPick);
        // A Ctrl-click on these kinds moves the dynamic input's reference point instead of
        // answering.
        if (ctrl && TakesDynamicConstraint(kind)) {
            view.Dynamic().SetReferencePoint(p);
            engine_->RefreshView(false);
            return true;
        }
        return AnswerPoint(keyFlags, p);
    }

    const InputKind kind = requestActive_ ? request_.kind : kInputNone;
    if (kind == kInputGripStretch) {
        ConstrainPoint(p, false, true);
        if (ctrl) {
            view.Dynamic().SetReferencePoint(p);
            engine_->RefreshView(false);
        } else {
            const std::string name = GetLangString("MoveOSnap", "夹点拖动", true);
            // The localised name becomes the label of the stretch's undo record.
            ApplyGripStretch(p, name.c_str());
        }
        return true;
    }
    // A grip under the cursor takes precedence over the entity under it. While a window is
    // pending, no grip is picked.
    if (kind != kInputWindow && view.GripSetCount() > 0 && view.PickGrip(p, view.GripPreview())) {
        StartGripStretch();
        return true;
    }
    if (kind == kInputWindow) {
        ResolveWindow(p);
        return true;
    }
    HandleArray found;
    view.PickEntity(p, found);
    // Only the first entity found is checked. If it is on a locked layer, the whole list is
    // dropped and the click opens a window instead.
    if (!found.IsEmpty() && view.IsOnLockedLayer(found[0]))
        found.SetSize(0);
    if (found.IsEmpty()) {
        StartImpliedWindow(p);
        return true;
    }
    AddGrips(found);
    return true;
}

// The window is a request with no command behind it. Its first corner is the base, and the mouse
// and character handlers complete or abandon it.
void CommandInput::StartImpliedWindow(const Point2d& corner)
{
    request_.Reset();
    request_.kind = kInputWindow;
    request_.prompt = kWindowPrompt;
    request_.SetBase(corner);
    request_.cursorStyle = kCursorNone;
    request_.rubberBand.mode = 5;
    BeginInput(false);
}

void CommandInput::StartGripStretch()
{
    ViewContext& view = engine_->Database().View();
    request_.Reset();
    request_.kind = kInputGripStretch;
    request_.prompt = kStretchPrompt;
    // The stretch counts from the picked grip's base point, which ApplyGripStretch subtracts from
    // the target.
    request_.SetBase(view.GripPreview().basePoint);
    request_.cursorStyle = kCursorSnapAperture;
    request_.rubberBand.mode = RubberBandJig::kLine;
    BeginInput(false);
}

// The opposite corner of an implied window: left to right takes what lies wholly inside, right to
// left what crosses.
void CommandInput::ResolveWindow(const Point2d& corner)
{
    ViewContext& view = engine_->Database().View();
    const Point2d first = request_.base;
    HandleArray found;
    // A first corner at x 10 with the opposite at x 4 runs right to left and takes crossing
    // entities. From x 4 to x 10, only entities wholly inside are taken; equal x counts as left to
    // right.
    if (first.x <= corner.x)
        view.SelectInsideBox(first, corner, found);
    else
        view.GetCrossingHandles(first, corner, found);
    // Removal runs from the end so that the indices still to visit stay valid.
    for (int32_t i = found.Count() - 1; i >= 0; --i) {
        if (view.IsOnLockedLayer(found[i]))
            found.RemoveAt(i);
    }
    // The window request ends before grips are added, so no input is pending while AddGrips runs.
    request_.Reset();
    EndInput();
    engine_->FlushCommandLine();
    if (!found.IsEmpty())
        AddGrips(found);
}

void CommandInput::AddGrips(HandleArray& found)
{
    DrawingDatabase& database = engine_->Database();
    ViewContext& view = database.View();
    GxBlock* block = database.CurrentBlock();
    HandleArray gripped;
    view.GetGripHandles(gripped);
    // Sorted once, before the Contains lookups in the loop.
    gripped.Sort();
    for (int32_t i = found.Count() - 1; i >= 0; --i) {
        // Entities already gripped keep their grip set. Only new ones get one, and handles not
        // found in the current block are skipped.
        if (gripped.Contains(found[i]))
            continue;
        GxEntity* entity = block ? block->FindEntity(found[i]) : nullptr;
        if (!entity)
            continue;
        PointArray points;
        entity->GetGripPoints(points);
        auto* set = new GripSet;
        set->Set(entity, points);
        view.AddGripSet(set);
    }
    // Collected again so the selection covers the old and new grip sets together.
    gripped.SetSize(0);
    view.GetGripHandles(gripped);
    // Only the selection changed: the view redraws just the places of the items it highlights.
    view.SetSelection(gripped, true);
    engine_->RefreshView(false);
}

void CommandInput::ApplyGripStretch(const Point2d& target, const char* undoName)
{
    // A target the drawing cannot keep is refused as a command refuses such a point: the stretch
    // goes on waiting for another.
    if (!IsKeptNumber(target.x) || !IsKeptNumber(target.y)) {
        RefuseBeyondBound();
        return;
    }
    DrawingDatabase& database = engine_->Database();
    ViewContext& view = database.View();
    GripStretchPreview& preview = view.GripPreview();
    // Every grip moves by one offset: base (2,3) and target (5,7) give (3,4).
    const Point2d offset(target.x - preview.basePoint.x, target.y - preview.basePoint.y);
    // The undo step count before this stretch lets TakeBackUnstorableSteps undo exactly what the
    // stretch added.
    const uint64_t stepsBefore = database.Undo().StepsPushed();
    auto* undo = new EntityUndoRecord;
    if (undoName)
        undo->label = undoName;
    // The record is pushed before any entity changes. Each entity is added to it before
    // MoveGripPoints, so the record holds the state the stretch started from.
    database.PushUndo(undo);
    HandleArray stretched;
    for (int32_t i = 0; i < preview.Count(); ++i) {
        StretchEntry* entry = preview.At(i);
        GxEntity* entity = entry->Entity();
        if (!entity)
            continue;
        stretched.Add(entity->Handle());
        undo->AddEntity(entity, EntityUndoRecord::kModified);
        entity->MoveGripPoints(entry->Indices(), offset);
    }
    preview.Clear();
    // A result the drawing cannot keep (another stretched grip carried beyond the bound, an arc bent
    // nearly flat) is taken back whole, with the message a command's gets.
    engine_->TakeBackUnstorableSteps(stepsBefore);
    // Grip sets are rebuilt from the entities as they stand now, whether moved or taken back.
    FollowGrips(stretched);
    HandleArray gripped;
    view.GetGripHandles(gripped);
    database.RedrawEntities(gripped);
    if (DisplayDevice* device = view.Device())
        device->DiscardTemp();
    // Input ends only after the drawing is settled. A refused target returns earlier, so the
    // stretch stays pending.
    request_.Reset();
    EndInput();
    view.SetSelection(gripped, true);
    engine_->RefreshView(true);
    engine_->FlushCommandLine();
    engine_->NotifyObservers();
}

void CommandInput::FollowGrips(const HandleArray& stretched)
{
    // An entity taken back is a new object: its grip set went with the old one and is made again.
    DrawingDatabase& database = engine_->Database();
    ViewContext& view = database.View();
    GxBlock* block = database.CurrentBlock();
    for (int32_t i = 0; i < stretched.Count(); ++i) {
        GxEntity* entity = block ? block->FindEntity(stretched[i]) : nullptr;
        if (!entity)
            continue;
        PointArray points;
        entity->GetGripPoints(points);
        GripSet* set = view.FindGripSet(entity);
        if (!set) {
            set = new GripSet;
            view.AddGripSet(set);
        }
        set->Set(entity, points);
    }
}

// Releases of the left button are swallowed; a click does all its work on the press.
bool CommandInput::OnLButtonUp(MessageTarget*, uintptr_t, intptr_t)
{
    return true;
}

// Double clicks are swallowed as well.
bool CommandInput::OnLButtonDblClk(MessageTarget*, uintptr_t, intptr_t)
{
    return true;
}

// ---- Right button ----

bool CommandInput::OnRButtonDown(MessageTarget* window, uintptr_t wParam, intptr_t lParam)
{
    (void)lParam;
    // Shift+right-click opens the keyword popup whenever one exists, ahead of the snap menu.
    if (keywordMenuPresent_ && (wParam & MK_SHIFT))
        return OnKeywordMenu();
    const bool snapMenu = GetPreference().RBtnMenu && IsView(window) && requestActive_ &&
                          (request_.kind == kInputPoint || request_.kind == kInputPick ||
                           request_.kind == kInputDistance);
    if (snapMenu) {
        // The object-snap menu belongs to the main frame, which shows it at the cursor.
        if (CommandFrame* frame = engine_->Frame())
            frame->ShowSnapMenu(MouseX(lParam), MouseY(lParam));
        return true;
    }
    // Otherwise the right button acts as an Enter typed through OnChar, under all of OnChar's
    // rules, even when the click lands outside the view.
    intptr_t result = 0;
    return OnChar(13, result);
}

// ---- Middle button and wheel ----

bool CommandInput::OnMButtonDown(MessageTarget* window, uintptr_t, intptr_t lParam)
{
    if (!IsView(window))
        return false;
    ViewContext& view = engine_->Database().View();
    CommandFrame* frame = engine_->Frame();
    if (frame)
        frame->FocusFrame();
    panAnchorX_ = MouseX(lParam);
    // The anchor's y is kept measured from the viewport's bottom; PanTo converts it back.
    panAnchorY_ = view.Transform().GetViewport().y1 - MouseY(lParam);
    // The pan counts from here: a move back to where the mouse last moved is a move again.
    lastMouseX_ = MouseX(lParam);
    lastMouseY_ = MouseY(lParam);
    // The cursor mode in use before the pan, restored on middle-button up.
    savedCursorStyle_ = view.Snap().cursorMode;
    view.Snap().cursorMode = kCursorNone;
    view.Snap().cursorBitmap = SnapOverlay::MakePanBitmap();
    view.Snap().cursorBitmapKey = 0xFF0000;  // pure blue
    panning_ = true;
    if (frame)
        frame->CaptureMouse(true);
    return true;
}

// After a pan or zoom: the dragged items of a pending request and the gripped entities show again.
void CommandInput::HighlightAfterViewChange()
{
    ViewContext& view = engine_->Database().View();
    DisplayDevice* device = view.Device();
    // Marked device items are highlighted again only while a request is pending.
    if (requestActive_ && device && device->MarkedCount() > 0)
        view.SetHighlightMode(3, nullptr);
    // Grips are highlighted again only when no command runs.
    if (!engine_->IsCommandRunning() && view.GripSetCount() > 0) {
        HandleArray gripped;
        view.GetGripHandles(gripped);
        view.SetSelection(gripped, true);
    }
}

bool CommandInput::OnMButtonUp(MessageTarget* window, uintptr_t, intptr_t)
{
    if (!IsView(window))
        return false;
    ViewContext& view = engine_->Database().View();
    // Capture and focus are reset even when no pan was under way.
    if (panning_) {
        view.Snap().cursorMode = savedCursorStyle_;
        view.Snap().cursorBitmap = QImage();
        panning_ = false;
        HighlightAfterViewChange();
        engine_->RefreshView(false);
    }
    if (CommandFrame* frame = engine_->Frame()) {
        frame->CaptureMouse(false);
        if (view.Dynamic().IsShown())
            frame->FocusDynamicInput();
        else
            frame->FocusView();
    }
    return true;
}

bool CommandInput::OnMButtonDblClk(MessageTarget* window, uintptr_t, intptr_t)
{
    if (!IsView(window))
        return false;
    ViewContext& view = engine_->Database().View();
    Point2d minimum, maximum;
    // Zooms the view to the drawing's extents.
    view.GetExtents(minimum, maximum);
    view.Transform().ZoomWindow(minimum, maximum);
    engine_->RefreshView(true);
    return true;
}

bool CommandInput::OnMouseWheel(MessageTarget*, uintptr_t wParam, intptr_t lParam)
{
    ViewContext& view = engine_->Database().View();
    // Any flag in the low word, such as a mouse button or modifier key held with the wheel,
    // disables the zoom, as does typed dynamic text; both cases report handled.
    if ((wParam & 0xFFFF) != 0 || view.Dynamic().HasTypedText())
        return true;
    int32_t x = MouseX(lParam);
    int32_t y = MouseY(lParam);
    // The wheel's position is turned into view pixels before the viewport test.
    if (CommandFrame* frame = engine_->Frame())
        frame->ScreenToView(x, y);
    const Viewport& viewport = view.Transform().GetViewport();
    if (x < viewport.x0 || x > viewport.x1 || y < viewport.y0 || y > viewport.y1)
        return true;
    const Point2d under = PixelToWorld(x, y);
    // The high word is the signed wheel delta: 120 zooms in about the point under the cursor,
    // while -120 or 0 zooms out.
    const auto delta = static_cast<int16_t>((wParam >> 16) & 0xFFFF);
    if (delta > 0)
        view.Transform().WheelZoomIn(under.x, under.y);
    else
        view.Transform().WheelZoomOut(under.x, under.y);
    HighlightAfterViewChange();
    engine_->RefreshView(true);
    return true;
}

// Pans by the world distance from the anchor pixel to the cursor pixel, so the drawing follows the
// mouse. The cursor then becomes the next anchor.
void CommandInput::PanTo(int32_t x, int32_t y)
{
    ViewContext& view = engine_->Database().View();
    const int32_t bottom = view.Transform().GetViewport().y1;
    // Bottom-based, like panAnchorY_ in OnMButtonDown.
    const int32_t positionY = bottom - y;
    // The world distance between the two pixels.
    const Point2d from = PixelToWorld(panAnchorX_, bottom - panAnchorY_);
    const Point2d to = PixelToWorld(x, y);
    view.Transform().Pan(Point2d(from.x - to.x, from.y - to.y), false);
    panAnchorX_ = x;
    panAnchorY_ = positionY;
}

// ---- Moves ----

void CommandInput::SnapSearch(const Point2d& point)
{
    ViewContext& view = engine_->Database().View();
    const auto start = std::chrono::steady_clock::now();
    Point2d base;
    const bool hasBase = view.Dynamic().GetBasePoint(base);
    Point2d found;
    const int32_t mode = engine_->Database().FindSnapPoint(hasBase ? &base : nullptr, point,
                                                           static_cast<int32_t>(GetPreference().OSnapMode), found);
    // 0 means no snap. snapPoint is then left as it was, and the mode alone hides the marker.
    view.Snap().snapMode = mode;
    if (mode != 0)
        view.Snap().snapPoint = found;
    // Timed for DeferOrSearch; snap and hover searches share this one measurement.
    lastSearchMs_ = ElapsedMs(start);
}

// The entity under the cursor becomes the hover: with a pick filter, the newest entity in the pick
// box that the filter passes.
void CommandInput::HoverSearch(const Point2d& point)
{
    ViewContext& view = engine_->Database().View();
    const auto start = std::chrono::steady_clock::now();
    ObjectHandle hover;
    HandleArray found;
    if (requestActive_ && request_.kind == kInputPick && pickFilter_) {
        double half = 0.0;
        // HalfSelBoxWidth is in pixels. The box spans twice that width, in world units, around the
        // point.
        view.Transform().PixelsToWorld(GetPreference().HalfSelBoxWidth, half);
        view.GetCrossingHandles(Point2d(point.x - half, point.y - half), Point2d(point.x + half, point.y + half),
                                found);
        for (const ObjectHandle handle : found) {
            const EntityDisplayRecord* record = view.FindDisplayRecord(handle);
            // Entities without a display record are skipped.
            if (record && ChainAccepts(pickFilter_, view, *record)) {
                hover = handle;
                break;
            }
        }
    } else {
        view.PickEntity(point, found);
        if (!found.IsEmpty())
            hover = found[0];
    }
    // Kept for the info timer, which fetches text only while this handle is nonzero.
    hoverHandle_ = hover;
    if (DisplayDevice* device = view.Device())
        device->SetHotItem(hover);
    // The info text waits HoverDelay, and only a found entity arms the timer.
    if (hover.Value() != 0)
        engine_->SetFrameTimer(CommandEngine::kHoverInfoTimer, static_cast<int32_t>(GetPreference().HoverDelay));
    lastSearchMs_ = ElapsedMs(start);
}

// A search runs now while searches are fast; after a slow one the point waits for a one-shot timer,
// which every new move re-arms, so a burst of moves costs one search.
void CommandInput::DeferOrSearch(int32_t timerId, const Point2d& point, bool hover)
{
    if (lastSearchMs_ > kSlowSearchMs) {
        // Callers kill this timer first, so when it fires it searches only the newest point.
        deferredPoint_ = point;
        // While a snap search waits, the marker is hidden rather than left at an outdated point.
        if (!hover)
            engine_->Database().View().Snap().snapMode = 0;
        engine_->SetFrameTimer(timerId, kDeferredSearchDelay);
        return;
    }
    if (hover)
        HoverSearch(point);
    else
        SnapSearch(point);
}

// The cursor of a point request (or a grip stretch): the dynamic input's constraint or ortho, the
// cursor and bands moved, and the snap marker searched.
void CommandInput::TrackCursor(int32_t x, int32_t y, Point2d& world, const Point2d& raw, bool bandTest)
{
    ViewContext& view = engine_->Database().View();
    // world is constrained for the cursor, while the snap search uses raw, the point before any
    // constraint.
    if (!view.Dynamic().ApplyToCursor(world) && !(bandTest && request_.rubberBand.mode == 4))
        Ortho(world);
    int32_t sx = x, sy = 0;
    view.Transform().WorldToScreen(world.x, world.y, &sx, &sy);
    // WorldToScreen gives y upward; flipping it against y1 turns it back into a pixel row.
    const int32_t pixelY = view.Transform().GetViewport().y1 - sy;
    view.MoveCursor(sx, pixelY, world);
    engine_->KillFrameTimer(CommandEngine::kSnapSearchTimer);
    if (ObjectSnapOn())
        DeferOrSearch(CommandEngine::kSnapSearchTimer, raw, false);
    else
        view.Snap().snapMode = 0;
}

bool CommandInput::OnMouseMove(MessageTarget* window, uintptr_t, intptr_t lParam)
{
    if (!IsView(window))
        return false;
    ViewContext& view = engine_->Database().View();
    CommandFrame* frame = engine_->Frame();
    // While dynamic text is typed, the crosshair stays hidden and moves are otherwise ignored.
    if (view.Dynamic().HasTypedText()) {
        if (frame)
            frame->SetViewCrosshair(false);
        return true;
    }
    int32_t x = MouseX(lParam);
    int32_t y = MouseY(lParam);
    // A move to the same pixel as the last one is dropped. OnMButtonDown also sets this pair.
    if (x == lastMouseX_ && y == lastMouseY_)
        return true;
    lastMouseX_ = x;
    lastMouseY_ = y;

    Point2d w = PixelToWorld(x, y);
    // When SnapToGrip changes the point, the pixel follows it, so the cursor is drawn at the
    // snapped spot.
    if (view.SnapToGrip(w)) {
        int32_t sy = 0;
        view.Transform().WorldToScreen(w.x, w.y, &x, &sy);
        y = view.Transform().GetViewport().y1 - sy;
    }
    const Point2d raw = w;
    view.SetCursorPixel(x, y);
    // Hover text and handle are reset on every move; only a later search or timer sets them again.
    view.Snap().hoverText.clear();
    hoverHandle_ = ObjectHandle();

    if (panning_) {
        PanTo(x, y);
        // During a pan only the dynamic constraint applies, and no snap or hover search runs.
        view.Dynamic().ApplyToCursor(w);
        view.MoveCursor(x, y, w);
    } else if (engine_->IsCommandRunning()) {
        // Pick requests search for a hover entity, while other requests track the cursor with
        // bands and snap.
        if (requestActive_ && request_.kind == kInputPick) {
            engine_->KillFrameTimer(CommandEngine::kHoverHighlightTimer);
            engine_->KillFrameTimer(CommandEngine::kHoverInfoTimer);
            DeferOrSearch(CommandEngine::kHoverHighlightTimer, raw, true);
            view.MoveCursor(x, y, w);
        } else if (requestActive_) {
            TrackCursor(x, y, w, raw, true);
        }
    } else {
        const InputKind kind = requestActive_ ? request_.kind : kInputNone;
        if (kind == kInputGripStretch) {
            TrackCursor(x, y, w, raw, false);
        } else if (kind == kInputNone && GetPreference().HighltEntity) {
            engine_->KillFrameTimer(CommandEngine::kHoverHighlightTimer);
            engine_->KillFrameTimer(CommandEngine::kHoverInfoTimer);
            DeferOrSearch(CommandEngine::kHoverHighlightTimer, raw, true);
        } else {
            view.MoveCursor(x, y, w);
        }
    }
    engine_->RefreshView(false);
    char status[96];
    // snprintf cuts the text at the buffer's 96 bytes instead of writing past it.
    std::snprintf(status, sizeof status, "X:%-.4f, Y:%-.4f", w.x, w.y);
    // The buffer's address goes in lParam, and the buffer lives only until this method returns.
    engine_->SendToFrame(WM_CAD_STATUS_TEXT, 0, reinterpret_cast<intptr_t>(status));
    return true;
}

// ---- Timers ----

bool CommandInput::OnTimer(int32_t timerId)
{
    ViewContext& view = engine_->Database().View();
    switch (timerId) {
    case CommandEngine::kHoverHighlightTimer:
        engine_->KillFrameTimer(timerId);
        // While the view is busy, the postponed hover search is dropped, not retried.
        if (!view.IsBusy())
            HoverSearch(deferredPoint_);
        engine_->RefreshView(false);
        return true;
    case CommandEngine::kHoverInfoTimer: {
        engine_->KillFrameTimer(timerId);
        // When a move has reset the hover since the timer was armed, the shown text stays as it
        // is.
        if (hoverHandle_.Value() != 0) {
            int32_t x = 0, y = 0;
            CommandFrame* frame = engine_->Frame();
            const Viewport& viewport = view.Transform().GetViewport();
            // Text is fetched only while the cursor is inside the viewport. Outside it, the empty
            // text clears whatever was shown before.
            const bool inside = frame && frame->GetCursorInView(x, y) && x >= viewport.x0 && x <= viewport.x1 &&
                                y >= viewport.y0 && y <= viewport.y1;
            std::string text;
            if (inside) {
                GxBlock* block = engine_->Database().CurrentBlock();
                if (GxEntity* entity = block ? block->FindEntity(hoverHandle_) : nullptr)
                    entity->GetInfoText(text);
            }
            view.Snap().hoverText = text;
        }
        engine_->RefreshView(false);
        return true;
    }
    case CommandEngine::kSnapSearchTimer:
        engine_->KillFrameTimer(timerId);
        SnapSearch(deferredPoint_);
        engine_->RefreshView(false);
        // The snap and regen timers return false, while the two hover timers return true.
        return false;
    case CommandEngine::kRegenTimer:
        engine_->KillFrameTimer(timerId);
        // Regeneration is handed to the redraw thread as a posted message.
        engine_->GetRedrawThread().PostThreadMessage(WM_CAD_REGEN, 0, 0);
        return false;
    default:
        return false;
    }
}
