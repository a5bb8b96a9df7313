// The display list of the GDI device: building, the item array, compositions, background passes,
// plotting and the queries.
#include "display/GdiDisplayDevice.h"

#include "display/LayerStateArray.h"
#include "display/PrintDevice.h"
#include "display/ViewTransform.h"
#include "drawing/SortedHandleMatch.h"
#include "engine/RedrawThread.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// White in COLORREF layout; SetColor uses it to store black in its place.
constexpr COLORREF kWhite = 0xFFFFFFu;

// Exact bitwise-equal comparison: any change in the last bits counts as a different view, which is
// why ComposeShifted compares scales with a relative tolerance instead.
bool SameMatrix(const AffineMatrix& l, const AffineMatrix& r)
{
    return l.a == r.a && l.b == r.b && l.c == r.c && l.d == r.d && l.e == r.e && l.f == r.f;
}

// How marked items are drawn in a show mode: plain (0), stippled on top (1) or not at all (2).
int32_t MarkedLook(int32_t showMode)
{
    // Example: highlighted and dragged both give 1, so ApplyToMarked switching between them notes
    // no places; plain to highlighted gives 0 against 1, so every marked item's place is noted.
    if (showMode == kShowPlain)
        return 0;
    return showMode == kShowHighlighted || showMode == kShowDragged ? 1 : 2;
}

// Pixels an item may paint beyond its bounds (a rounded end point, a one-pixel summary dot).
constexpr int32_t kPaintSpill = 3;

// Item bounds strictly overlap the window: an item that only touches its edge is not drawn.
bool MeetsWindow(const DisplayItem& item, const FloatTransform& window)
{
    // Example: an item with maxX equal to window.xMin fails the last-but-one test and is culled.
    return item.minX < window.xMax && item.minY < window.yMax && item.maxX > window.xMin && item.maxY > window.yMin;
}

// The corners may come in any order; min and max are taken per axis before narrowing to float.
HitBox BoxOf(const Point2d& corner1, const Point2d& corner2)
{
    HitBox box;
    box.min = FloatPoint{static_cast<float>(std::min(corner1.x, corner2.x)),
                         static_cast<float>(std::min(corner1.y, corner2.y))};
    box.max = FloatPoint{static_cast<float>(std::max(corner1.x, corner2.x)),
                         static_cast<float>(std::max(corner1.y, corner2.y))};
    return box;
}

bool InsideBoxInclusive(const DisplayItem& item, const HitBox& box)
{
    // Touching an edge counts as inside here, unlike MeetsWindow, where touching does not count as
    // meeting.
    return item.minX >= box.min.x && item.minY >= box.min.y && item.maxX <= box.max.x && item.maxY <= box.max.y;
}

HitCircle CircleOf(const Point2d& centre, double radius)
{
    HitCircle circle;
    circle.cx = static_cast<float>(centre.x);
    circle.cy = static_cast<float>(centre.y);
    // A negative radius acts as its absolute value; r2 lets tests compare squared distances, and
    // min and max give the bounding square handed to the grid.
    const float r = static_cast<float>(std::fabs(radius));
    circle.r2 = r * r;
    circle.min = FloatPoint{circle.cx - r, circle.cy - r};
    circle.max = FloatPoint{circle.cx + r, circle.cy + r};
    return circle;
}

// The polygon or fence as floats with its bounding box; `storage` keeps the vertices.
HitPolygon PolygonOf(int32_t count, const Point2d* points, std::vector<FloatPoint>& storage)
{
    HitPolygon polygon;
    // An empty result has count 0, and every caller returns on count 0 before using it.
    if (count <= 0 || !points)
        return polygon;
    storage.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        storage[static_cast<size_t>(i)] = FloatPoint{static_cast<float>(points[i].x), static_cast<float>(points[i].y)};
    // The bounding box starts at the first vertex, so no sentinel values are needed.
    polygon.min = polygon.max = storage[0];
    for (const FloatPoint& p : storage) {
        polygon.min.x = std::min(polygon.min.x, p.x);
        polygon.min.y = std::min(polygon.min.y, p.y);
        polygon.max.x = std::max(polygon.max.x, p.x);
        polygon.max.y = std::max(polygon.max.y, p.y);
    }
    // The vertices point into `storage`, so the polygon is only usable while the caller's vector
    // lives unchanged.
    polygon.vertices = storage.data();
    polygon.count = count;
    return polygon;
}

}  // namespace

// Held by every change of the display list: the attached redraw thread is halted (no background pass
// runs or starts) and the UI thread's readers are kept out. A change of marks only (`marksOnly`) notes
// its own places to redraw; any other change voids both bitmaps.
class GdiDisplayDevice::ListChange {
public:
    // Members are built in declaration order: the thread is halted before the mutex is taken, and
    // on destruction the mutex is released before the thread resumes.
    explicit ListChange(GdiDisplayDevice& device, bool marksOnly = false)
        : halt_(device.redrawThread_.load()), lock_(device.listMutex_)
    {
        // A marks-only change leaves both bitmaps current, so Compose can patch just the noted
        // places instead of composing the whole frame.
        if (!marksOnly)
            device.NoteItemsChanged();
    }

private:
    RedrawHalt halt_;
    std::lock_guard<std::mutex> lock_;
};

GdiDisplayDevice::GdiDisplayDevice() = default;

GdiDisplayDevice::~GdiDisplayDevice()
{
    {
        // Scoped, so the list change is fully released before a halt left by an unfinished build
        // is released.
        ListChange change(*this);
        ClearItemsLocked();
    }
    if (buildHalt_)
        buildHalt_->Release();
}

// ---- Building ----

void GdiDisplayDevice::BeginBuild(bool clearAll)
{
    // Only the first BeginBuild of a build takes the halt, so a repeated call before EndBuild does
    // not halt twice and the single Release in EndBuild balances it.
    if (!buildHalt_) {
        buildHalt_ = redrawThread_.load();
        if (buildHalt_)
            buildHalt_->Halt();  // held until EndBuild
    }
    std::lock_guard lock(listMutex_);
    NoteItemsChanged();
    building_ = true;
    // Without clearAll the existing items stay, and InsertItem replaces those whose handles come
    // again.
    if (clearAll)
        ClearItemsLocked(true);  // the list is built again at once: its memory is kept
}

void GdiDisplayDevice::BeginItem(uint16_t mode, ObjectHandle handle, int32_t layerIndex, const Point2d* box)
{
    // In temp mode the temp builder already holds the one item begun by BeginTemp, so database
    // item starts are dropped while geometry still goes to it.
    if (!tempMode_)
        mainBuilder_.BeginItem(mode, handle, layerIndex, box);
}

void GdiDisplayDevice::SetColor(COLORREF color)
{
    // White entities are drawn black on the white background.
    const COLORREF stored = color == kWhite ? 0 : color;
    (tempMode_ ? tempBuilder_ : mainBuilder_).SetColor(stored);
}

void GdiDisplayDevice::AddPolyline(int32_t count, const Point2d* points)
{
    (tempMode_ ? tempBuilder_ : mainBuilder_).AddPolyline(count, points);
}

void GdiDisplayDevice::AddPolygon(int32_t count, const Point2d* points)
{
    (tempMode_ ? tempBuilder_ : mainBuilder_).AddPolygon(count, points);
}

void GdiDisplayDevice::AddPolyPolygon(int32_t ringCount, const Point2d* points, const int32_t* ringCounts)
{
    (tempMode_ ? tempBuilder_ : mainBuilder_).AddPolyPolygon(ringCount, points, ringCounts);
}

// Images are kept only in the main list; the unnamed parameters are ignored.
void GdiDisplayDevice::AddImage(const Point2d& position, double width, double height, double, double, double,
                                double fade, uint8_t, int32_t, const RasterImage* source)
{
    if (!tempMode_)
        mainBuilder_.AddRaster(position, width, height, fade, source);
}

void GdiDisplayDevice::SetBackgroundImage(const Point2d& position, double width, double height, double, double,
                                          double, double fade, uint8_t, int32_t, const RasterImage* source)
{
    // The list change voids both bitmaps, and the section keeps any pass from drawing the raster
    // while it is replaced; list first, then section, the same order as RegenBackground's locked
    // path.
    ListChange change(*this);
    std::lock_guard section(backgroundSection_);
    backgroundRaster_.Place(source, position.x, position.y, width, height, fade);
}

void GdiDisplayDevice::EndItem()
{
    if (tempMode_)
        return;
    // The heap is shared with removals from other threads, so finishing happens under the lock too.
    std::lock_guard lock(listMutex_);
    // A null result from Finish adds nothing to the list.
    if (DisplayItem* item = mainBuilder_.Finish())
        InsertItem(item);
}

void GdiDisplayDevice::EndBuild()
{
    {
        std::lock_guard lock(listMutex_);
        // Pending inserts are merged before the grid is prepared, so the grid sees final indices;
        // building_ is cleared under the lock, so marks and queries that return early during a
        // build see the finished list.
        MergePendingInserts();
        mainBuilder_.ReleaseScratch();
        grid_.Prepare(items_);
        building_ = false;
    }
    // exchange clears buildHalt_ before the release, so the destructor cannot release the same
    // halt again.
    if (RedrawThread* halted = std::exchange(buildHalt_, nullptr))
        halted->Release();
}

void GdiDisplayDevice::BeginTemp()
{
    // A previous temp item is dropped first; the new one has a null handle and no box, and
    // tempMode_ routes colours and shapes to it.
    DiscardTemp();
    tempBuilder_.BeginItem(0, ObjectHandle(), 0, nullptr);
    tempMode_ = true;
}

void GdiDisplayDevice::EndTemp()
{
    // ComposeTemporary draws the finished item on every later composition, and draws nothing while
    // tempMode_ is still set.
    tempBuilder_.Finish();
    tempMode_ = false;
}

void GdiDisplayDevice::DiscardTemp()
{
    tempBuilder_.Clear();
    tempMode_ = false;
}

// ---- The item array ----

DisplayItem* GdiDisplayDevice::FindItem(ObjectHandle handle, int32_t* index) const
{
    // Binary search: items_ must stay sorted by handle without duplicates, which InsertItem,
    // MergePendingInserts and RemoveItemsWhere keep; items still waiting in pendingInserts_ are
    // not found.
    const DisplayItem* const* first = items_.begin();
    const DisplayItem* const* last = items_.end();
    const auto found = std::lower_bound(first, last, handle,
                                        [](const DisplayItem* item, ObjectHandle h) { return item->handle < h; });
    if (found == last || (*found)->handle != handle)
        return nullptr;
    if (index)
        *index = static_cast<int32_t>(found - first);
    return const_cast<DisplayItem*>(*found);
}

void GdiDisplayDevice::FreeItem(DisplayItem* item)
{
    // A raster item with a summary is also taken off the builder's raster list before its block
    // goes back to the heap.
    if (item->IsRaster() && item->summary)
        mainBuilder_.RemoveRaster(item->Raster());
    mainBuilder_.FreeItem(item);
}

void GdiDisplayDevice::InsertItem(DisplayItem* item)
{
    // Example with handles 10, 20, 30: 40 is appended, 20 replaces the stored item, and 25 waits
    // for the merge during a build or is moved in at index 2 otherwise.
    const int32_t count = items_.Count();
    // The database draws in handle order, so appending is the common case.
    if (count == 0 || item->handle > items_[count - 1]->handle) {
        // When the array cannot grow the item is freed: it is dropped from the display.
        if (!items_.Add(item)) {
            FreeItem(item);
            return;
        }
        grid_.ItemInserted(count, *item);
        return;
    }
    DisplayItem** first = items_.begin();
    DisplayItem** place = std::lower_bound(first, items_.end(), item->handle,
                                           [](const DisplayItem* i, ObjectHandle h) { return i->handle < h; });
    const int32_t at = static_cast<int32_t>(place - first);
    // place cannot be end here, since the handle is not above the last one.
    if ((*place)->handle == item->handle) {
        FreeItem(*place);
        *place = item;
        grid_.ItemChanged(at, *item);
        return;
    }
    if (building_) {
        // Many items may come back between others (an undone erase): they join in one merge at the
        // end of the build instead of moving the tail once each.
        try {
            pendingInserts_.push_back(item);
        } catch (const std::bad_alloc&) {
            FreeItem(item);
        }
        return;
    }
    // The array grows by one and the tail moves one slot right; with count 3 and at 2 one pointer
    // moves.
    if (!items_.SetSize(count + 1)) {
        FreeItem(item);
        return;
    }
    DisplayItem** data = items_.Data();
    std::memmove(data + at + 1, data + at, static_cast<size_t>(count - at) * sizeof(DisplayItem*));
    data[at] = item;
    grid_.ItemInserted(at, *item);
}

void GdiDisplayDevice::MergePendingInserts()
{
    if (pendingInserts_.empty())
        return;
    std::vector<DisplayItem*> pending;
    // The member is emptied first, so it holds no freed pointer if an item below is freed.
    pending.swap(pendingInserts_);
    // The same handle given twice in one build: the later item stands.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const DisplayItem* l, const DisplayItem* r) { return l->handle < r->handle; });
    size_t unique = 0;
    // Example with pending 5a, 5b, 7: step one keeps 5a; step two frees 5a and puts 5b in its
    // slot; step three keeps 7, leaving 5b and 7.
    for (size_t k = 0; k < pending.size(); ++k) {
        if (unique > 0 && pending[unique - 1]->handle == pending[k]->handle)
            FreeItem(pending[unique - 1]);
        else
            ++unique;
        pending[unique - 1] = pending[k];
    }
    pending.resize(unique);
    const int32_t count = items_.Count();
    const int32_t added = static_cast<int32_t>(pending.size());
    // When the array cannot grow, every pending item is freed and none of them is shown.
    if (!items_.SetSize(count + added)) {
        for (DisplayItem* item : pending)
            FreeItem(item);
        return;
    }
    // Merged from the back, so that every item moves once.
    DisplayItem** data = items_.Data();
    std::vector<int32_t> places(pending.size());
    // from walks the old items and to the end of the grown array. Example: items 10 and 30 with
    // pending 20: 30 moves to slot 2, 10 stays, and 20 lands in slot 1.
    int32_t from = count - 1;
    int32_t to = count + added - 1;
    for (int32_t k = added - 1; k >= 0; --k) {
        while (from >= 0 && data[from]->handle > pending[static_cast<size_t>(k)]->handle)
            data[to--] = data[from--];
        places[static_cast<size_t>(k)] = to;
        data[to--] = pending[static_cast<size_t>(k)];
    }
    // The grid hears of the inserts only once every item is at its final index.
    for (size_t k = 0; k < pending.size(); ++k)
        grid_.ItemInserted(places[k], *pending[k]);
}

template <class Doomed>
int32_t GdiDisplayDevice::RemoveItemsWhere(Doomed doomed)
{
    // One pass that closes the gaps, however many items go.
    const int32_t count = items_.Count();
    // newIndex maps each old index to its new one, or -1 when removed, so the grid renumbers in
    // one call; kept items keep their order, so the list stays sorted.
    std::vector<int32_t> newIndex(static_cast<size_t>(count), -1);
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        DisplayItem* item = items_[i];
        if (doomed(*item)) {
            FreeItem(item);
            continue;
        }
        newIndex[static_cast<size_t>(i)] = kept;
        items_[kept++] = item;
    }
    const int32_t removed = count - kept;
    if (removed > 0) {
        items_.SetSize(kept);
        grid_.ItemsRemoved(newIndex);
    }
    return removed;
}

void GdiDisplayDevice::ClearItemsLocked(bool keepMemory)
{
    // The grid is invalidated before the items it indexes are freed with the builder's heap.
    grid_.Invalidate();
    items_.Clear();
    pendingInserts_.clear();  // their blocks go with the heap
    mainBuilder_.Clear(keepMemory);
    // The mark count and handle list go with the items, so later marks start from nothing.
    markedHandles_.Clear();
    markedCount_ = 0;
}

void GdiDisplayDevice::ClearItems()
{
    ListChange change(*this);
    ClearItemsLocked();
}

void GdiDisplayDevice::RemovePending()
{
    ListChange change(*this);
    RemoveItemsWhere([](const DisplayItem& item) { return (item.flags & kItemPendingRemoval) != 0; });
}

// ---- Marks ----

template <class Change>
void GdiDisplayDevice::ForEachMarked(Change change)
{
    const int32_t count = items_.Count();
    // A few marked items are found by handle; many are found faster by one walk over the list.
    if (static_cast<int64_t>(markedHandles_.Count()) * 16 < count) {
        for (const ObjectHandle& handle : markedHandles_) {
            int32_t index = 0;
            DisplayItem* item = FindItem(handle, &index);
            // markedHandles_ may still hold handles whose items were unmarked or removed, so the
            // flag is checked again.
            if (item && item->IsMarked())
                change(index, *item);
        }
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        if (items_[i]->IsMarked())
            change(i, *items_[i]);
}

void GdiDisplayDevice::MarkItems(const HandleArray& handles)
{
    ListChange change(*this, true);
    // During a build marks are ignored, though the halt and lock were still taken.
    if (building_)
        return;
    // In plain mode marked items look like any other, so no places need noting.
    const bool shown = showMode_ != kShowPlain;
    // Every old mark is cleared first, noting its place when marks are shown.
    ForEachMarked([this, shown](int32_t, DisplayItem& item) {
        item.flags &= ~kItemMarked;
        if (shown)
            NoteHighlightChange(item);
    });
    markedHandles_.Clear();
    markedHandles_.Reserve(handles.Count());
    int32_t found = 0;  // a handle given twice counts twice
    ForEachSortedMatch(
        items_.Count(), [this](int32_t i) { return items_[i]->handle; }, SortedHandles(handles),
        [this, shown, &found](int32_t i, int32_t times) {
            // Only items already in the list are marked; handles with no item add nothing to
            // found.
            DisplayItem* item = items_[i];
            if (shown && !item->IsMarked())
                NoteHighlightChange(*item);
            item->flags |= kItemMarked;
            markedHandles_.Add(item->handle);
            found += times;
        });
    markedCount_ = found;
}

void GdiDisplayDevice::MarkItem(ObjectHandle handle, bool on)
{
    ListChange change(*this, true);
    if (building_)
        return;
    if (DisplayItem* item = FindItem(handle)) {
        if (showMode_ != kShowPlain && item->IsMarked() != on)
            NoteHighlightChange(*item);
        if (on) {
            item->flags |= kItemMarked;
            // The handle goes in at its lower bound, keeping markedHandles_ sorted and free of
            // duplicates for this search; when the array cannot grow only the flag is set.
            ObjectHandle* place = std::lower_bound(markedHandles_.begin(), markedHandles_.end(), handle);
            if (place == markedHandles_.end() || *place != handle) {
                const int32_t at = static_cast<int32_t>(place - markedHandles_.begin());
                if (markedHandles_.SetSize(markedHandles_.Count() + 1)) {
                    ObjectHandle* data = markedHandles_.Data();
                    std::memmove(data + at + 1, data + at,
                                 static_cast<size_t>(markedHandles_.Count() - 1 - at) * sizeof(ObjectHandle));
                    data[at] = handle;
                }
            }
        } else {
            // Unmarking leaves the handle in markedHandles_; ForEachMarked's flag test skips it.
            item->flags &= ~kItemMarked;
        }
    }
}

int GdiDisplayDevice::MarkedCount() const
{
    // Read under the list lock, so a count set by MarkItems or ApplyToMarked is seen whole.
    std::lock_guard lock(listMutex_);
    return markedCount_;
}

void GdiDisplayDevice::ApplyToMarked(int32_t operation, const int32_t* argument)
{
    // Only removal and a new layer alter what items draw and void the bitmaps; every other
    // operation is a show mode that just notes places.
    const bool showModeOnly = operation != kMarkedRemove && operation != kMarkedSetLayer;
    ListChange change(*this, showModeOnly);
    if (building_)
        return;
    if (operation == kMarkedRemove) {
        // Removal goes through RemoveItemsWhere, so the items are freed and the grid renumbered.
        RemoveItemsWhere([](const DisplayItem& item) { return item.IsMarked(); });
        markedHandles_.Clear();
        markedCount_ = 0;  // the marked items are gone
    } else if (operation == kMarkedSetLayer) {
        if (!argument)
            return;
        // Without an argument the layer operation does nothing.
        ForEachMarked([argument](int32_t, DisplayItem& item) { item.layerIndex = *argument; });
    } else {
        // Places are noted only when the marked items' look changes; in plain mode the caller's
        // NoteHighlightChange guard is not used here, so the look comparison alone decides.
        if (MarkedLook(showMode_) != MarkedLook(operation))
            ForEachMarked([this](int32_t, DisplayItem& item) { NoteHighlightChange(item); });
        showMode_ = operation;
        backgroundShowMode_ = operation;  // no pass runs during the change: the next one shows it
    }
}

void GdiDisplayDevice::TransformMarked(const AffineMatrix& matrix)
{
    ListChange change(*this);
    if (building_)
        return;
    FloatTransform transform;
    // Scale 1 and an empty window: moving items uses only the six matrix entries, and each moved
    // item is reported to the grid by index.
    transform.Init(matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f, 1.0, 0.0, 0.0, 0.0, 0.0);
    ForEachMarked([&](int32_t index, DisplayItem& item) {
        item.Transform(transform);
        grid_.ItemChanged(index, item);
    });
}

// ---- Passes ----

void GdiDisplayDevice::MakeContext(RenderContext& context, const ViewTransform& transform,
                                   OffscreenDC* surface) const
{
    const AffineMatrix& m = transform.WorldToScreenMatrix();
    const ZoomWindowNode& window = transform.CurrentWindow();
    // The scale is the screen length of one world unit, so the pixel thresholds follow the zoom;
    // view and itemWindow start equal to drawing, and ComposeDragged overwrites two of them.
    context.drawing.Init(m.a, m.b, m.c, m.d, m.e, m.f, m.TransformLength(1.0), window.x0, window.y0, window.x1,
                         window.y1);
    context.view = context.drawing;
    context.itemWindow = context.drawing;
    context.surface = surface;
    context.runs = nullptr;
}

void GdiDisplayDevice::PrepareBitmap(OffscreenDC& bitmap, const ViewTransform& transform)
{
    const Viewport& viewport = transform.GetViewport();
    const COLORREF back = backColor_;
    bitmap.Resize(viewport.Width(), viewport.Height());
    bitmap.SetBrushColor(back);
    bitmap.Select();
    bitmap.SetColor(back);
    // The viewport is filled with the back colour by a polygon drawn with brush and pen in that
    // colour.
    if (QPainter* painter = bitmap.Painter()) {
        const QPoint corners[4] = {QPoint(viewport.x0, viewport.y0), QPoint(viewport.x1, viewport.y0),
                                   QPoint(viewport.x1, viewport.y1), QPoint(viewport.x0, viewport.y1)};
        painter->drawPolygon(corners, 4);
    }
}

bool GdiDisplayDevice::DrawItems(RenderContext& context, int32_t showMode, bool background,
                                 const LayerStateArray& layers, const RedrawThread* thread,
                                 const std::vector<int32_t>* only)
{
    const FloatTransform& d = context.drawing;
    const auto drawOne = [&](const DisplayItem& item) {
        // Items below one pixel are drawn as a pixel in background passes too.
        if (item.size < d.pixelSize)
            item.DrawAsPixel(context);
        else if (background)
            item.DrawBackground(context);
        else
            item.DrawForeground(context);
    };
    const auto visible = [&](const DisplayItem& item) {
        return layers.IsVisibleAt(item.layerIndex) && MeetsWindow(item, d);
    };
    // Without a thread a pass never stops early.
    const auto stopAsked = [thread] { return thread && thread->IsStopByteSet(); };

    // Every item, or only those listed (ascending), in the same order.
    const int32_t count = only ? static_cast<int32_t>(only->size()) : items_.Count();
    const auto itemAt = [&](int32_t k) -> const DisplayItem& {
        return *items_[only ? (*only)[static_cast<size_t>(k)] : k];
    };
    int32_t firstMarked = -1;
    for (int32_t i = 0; i < count; ++i) {
        const DisplayItem& item = itemAt(i);
        // Unless plain, marked items are skipped here and the first one is remembered; in modes
        // with look 2 they are never drawn.
        if (showMode != kShowPlain && item.IsMarked()) {
            if (firstMarked < 0)
                firstMarked = i;
            continue;
        }
        if (!visible(item))
            continue;
        drawOne(item);
        // A stop leaves the bitmap half drawn and returns false; the caller decides what the
        // partial picture is worth.
        if (stopAsked())
            return false;
    }
    if ((showMode == kShowHighlighted || showMode == kShowDragged) && firstMarked >= 0) {
        // Marked items appear stippled on top: dotted pens, dithered fills.
        OffscreenDC& surface = *context.surface;
        // Every exit after BeginHatch ends the hatch, so the surface's pens and fills are
        // restored.
        surface.BeginHatch();
        for (int32_t i = firstMarked; i < count; ++i) {
            const DisplayItem& item = itemAt(i);
            if (!item.IsMarked() || !visible(item))
                continue;
            drawOne(item);
            if (stopAsked()) {
                surface.EndHatch();
                return false;
            }
        }
        surface.EndHatch();
    }
    return true;
}

bool GdiDisplayDevice::DrawRaster(RenderContext& context)
{
    if (!rasterShown_)
        return true;
    bool exact = false;
    // try_lock: while a pass holds the section the exact raster is not waited for, and the quick
    // picture is drawn instead.
    if (backgroundSection_.try_lock()) {
        if (backgroundRaster_.IsExactReady(context)) {
            backgroundRaster_.DrawExact(context, nullptr);
            exact = true;
        }
        backgroundSection_.unlock();
    }
    if (!exact)
        backgroundRaster_.DrawQuick(context);
    // true only when the exact raster was drawn; a hidden raster returns true at once.
    return exact;
}

bool GdiDisplayDevice::ComposeFull(ViewTransform& transform)
{
    // The next background pass uses the show mode this frame was drawn with.
    backgroundShowMode_ = showMode_.load();
    PrepareBitmap(frame_, transform);
    RenderContext context;
    MakeContext(context, transform, &frame_);
    // Without an exact raster at hand, the background pass owes it.
    const bool owed = !(rasterShown_ && DrawRaster(context));
    DrawItems(context, showMode_, false, transform.LayerStates(), nullptr);
    frame_.Deselect();
    // Cleared so Compose does not copy an older background picture over this frame.
    backgroundReady_ = false;
    frameMatrix_ = transform.WorldToScreenMatrix();
    frameCurrent_ = true;
    // The frame already shows every current mark, so the noted places are dropped.
    ForgetHighlightChanges();
    return owed;
}

void GdiDisplayDevice::NoteItemsChanged()
{
    // Both false: Compose composes in full at its next chance instead of patching or shifting.
    frameCurrent_ = false;
    backgroundCurrent_ = false;
}

void GdiDisplayDevice::NoteHighlightChange(const DisplayItem& item)
{
    // Beyond this many places one full composition is about as quick.
    constexpr size_t kMostPlaces = 256;
    // Once too many places are noted, further notes are ignored until ForgetHighlightChanges;
    // ComposeHighlightChanges then refuses and Compose composes in full.
    if (tooManyHighlightChanges_)
        return;
    if (highlightChanges_.size() >= kMostPlaces) {
        tooManyHighlightChanges_ = true;
        highlightChanges_.clear();
        return;
    }
    // World bounds are kept, and mapped to pixels only at compose time; they are used only if the
    // matrix is unchanged by then.
    highlightChanges_.push_back(HitBox{FloatPoint{item.minX, item.minY}, FloatPoint{item.maxX, item.maxY}});
}

void GdiDisplayDevice::ForgetHighlightChanges()
{
    highlightChanges_.clear();
    tooManyHighlightChanges_ = false;
}

QRect GdiDisplayDevice::PlaceOf(const ViewTransform& transform, const FloatPoint& min, const FloatPoint& max) const
{
    const AffineMatrix& m = transform.WorldToScreenMatrix();
    double left = 0, right = 0, bottom = 0, top = 0;
    const double xs[2] = {min.x, max.x};
    const double ys[2] = {min.y, max.y};
    // i & 1 picks x and i >> 1 picks y, so all four corners are mapped and rotation is covered.
    for (int i = 0; i < 4; ++i) {
        double x = 0, y = 0;
        m.Apply(xs[i & 1], ys[i >> 1], &x, &y);
        left = i == 0 ? x : std::min(left, x);
        right = i == 0 ? x : std::max(right, x);
        bottom = i == 0 ? y : std::min(bottom, y);
        top = i == 0 ? y : std::max(top, y);
    }
    const QRect view(0, 0, frame_.Width(), frame_.Height());
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(bottom) || !std::isfinite(top))
        return view;  // an item without usable bounds may paint anywhere
    // Far outside the view is as good as just outside it.
    const auto clampToInt = [](double v) { return static_cast<int32_t>(std::clamp(v, -1e6, 1e6)); };
    // A logical y lands on the row below it: one more row down.
    const int32_t l = clampToInt(std::floor(left)) - kPaintSpill;
    const int32_t r = clampToInt(std::ceil(right)) + kPaintSpill;
    const int32_t b = clampToInt(std::floor(bottom)) - kPaintSpill - 1;
    const int32_t t = clampToInt(std::ceil(top)) + kPaintSpill;
    return QRect(QPoint(l, b), QPoint(r, t)).intersected(view);
}

void GdiDisplayDevice::RedrawPlaces(OffscreenDC& target, const std::vector<QRect>& places,
                                    const ViewTransform& transform, bool background, int32_t showMode)
{
    // Counts partial compositions.
    ++partialComposes_;
    // The items whose bounds come near a place: those further away cannot paint into it.
    const AffineMatrix& toWorld = transform.ScreenToWorldMatrix();
    placeItems_.clear();
    bool everything = false;
    for (const QRect& place : places) {
        // Pixel rectangles are widened by the spill plus two, with one more column for QRect's
        // inclusive right and two more rows matching PlaceOf's extra row, then mapped back to
        // world.
        const int32_t margin = kPaintSpill + 2;
        double wx[4], wy[4];
        const double px[2] = {double(place.left() - margin), double(place.right() + 1 + margin)};
        const double py[2] = {double(place.top() - margin), double(place.bottom() + 2 + margin)};
        for (int i = 0; i < 4; ++i)
            toWorld.Apply(px[i & 1], py[i >> 1], &wx[i], &wy[i]);
        const FloatPoint min{static_cast<float>(*std::min_element(wx, wx + 4)),
                             static_cast<float>(*std::min_element(wy, wy + 4))};
        const FloatPoint max{static_cast<float>(*std::max_element(wx, wx + 4)),
                             static_cast<float>(*std::max_element(wy, wy + 4))};
        // When Candidates returns false, DrawItems gets no list and every item is drawn.
        if (!grid_.Candidates(items_, min, max, candidates_)) {
            everything = true;
            break;
        }
        placeItems_.insert(placeItems_.end(), candidates_.begin(), candidates_.end());
    }
    // Several places can yield the same item, so the merged list is sorted and deduplicated,
    // giving DrawItems ascending indices and each item once.
    if (!everything && places.size() > 1) {
        std::sort(placeItems_.begin(), placeItems_.end());
        placeItems_.erase(std::unique(placeItems_.begin(), placeItems_.end()), placeItems_.end());
    }

    // The whole scratch bitmap is redrawn with just the nearby items; only the places are copied
    // to the target.
    PrepareBitmap(scratch_, transform);
    RenderContext context;
    MakeContext(context, transform, &scratch_);
    // The background path runs only while the caller holds the section, so the exact raster is
    // drawn directly; DrawRaster takes the section itself, so the foreground path runs only
    // without it.
    if (background) {
        if (rasterShown_)
            backgroundRaster_.DrawExact(context, nullptr);
    } else {
        DrawRaster(context);
    }
    DrawItems(context, showMode, background, transform.LayerStates(), nullptr, everything ? nullptr : &placeItems_);
    scratch_.Deselect();
    target.CopyRects(scratch_, places);
}

bool GdiDisplayDevice::ComposeHighlightChanges(ViewTransform& transform, bool& owed)
{
    const AffineMatrix& now = transform.WorldToScreenMatrix();
    const Viewport& viewport = transform.GetViewport();
    // The noted places are only meaningful on a current frame with the same matrix and size; false
    // makes Compose compose in full.
    if (tooManyHighlightChanges_ || !frameCurrent_ || !SameMatrix(frameMatrix_, now) ||
        frame_.Width() != viewport.Width() || frame_.Height() != viewport.Height())
        return false;
    std::vector<QRect> places;
    // Places outside the view come back empty and are dropped.
    for (const HitBox& box : highlightChanges_) {
        const QRect place = PlaceOf(transform, box.min, box.max);
        if (!place.isEmpty())
            places.push_back(place);
    }
    ForgetHighlightChanges();
    if (places.empty())
        return true;
    // The background bitmap is redrawn when it holds a finished pass of this view, and the frame takes
    // the places from it; else the frame is redrawn as a composition draws it. A pass running now
    // began after the change (changes halt passes) and shows it already.
    if (!backgroundSection_.try_lock()) {
        RedrawPlaces(frame_, places, transform, false, showMode_);
        return true;
    }
    bool followed = false;
    // The background bitmap is patched only if it shows this view at this size, and its raster can
    // be drawn exactly; then the frame copies the same places from it.
    if (backgroundCurrent_ && SameMatrix(backgroundMatrix_, now) && background_.Width() == frame_.Width() &&
        background_.Height() == frame_.Height()) {
        RenderContext context;
        MakeContext(context, transform, &background_);
        if (!rasterShown_ || !backgroundRaster_.HasPicture() || backgroundRaster_.IsExactReady(context)) {
            RedrawPlaces(background_, places, transform, true, showMode_);
            backgroundShowMode_ = showMode_.load();
            frame_.CopyRects(background_, places);
            followed = true;
        }
    }
    // Otherwise the background bitmap no longer matches the marks, so it is voided and a new pass
    // is owed.
    if (!followed) {
        backgroundCurrent_ = false;
        backgroundReady_ = false;  // an older picture must not come back over the frame
        owed = true;
    }
    // Unlocked before patching the frame, since the foreground path's DrawRaster takes the section
    // itself.
    backgroundSection_.unlock();
    if (!followed)
        RedrawPlaces(frame_, places, transform, false, showMode_);
    return true;
}

bool GdiDisplayDevice::ComposeShifted(ViewTransform& transform)
{
    const AffineMatrix& now = transform.WorldToScreenMatrix();
    const Viewport& viewport = transform.GetViewport();
    const int32_t width = frame_.Width(), height = frame_.Height();
    // Noted places are relative to the unshifted frame, so any pending ones rule a shift out.
    if (!frameCurrent_ || tooManyHighlightChanges_ || !highlightChanges_.empty() || width != viewport.Width() ||
        height != viewport.Height())
        return false;
    // The same scale: a pan recomputes it from the moved window, which may change its last bits.
    const auto same = [](double l, double r) {
        return std::fabs(l - r) <= 1e-12 * std::max(std::fabs(l), std::fabs(r));
    };
    if (!same(now.a, frameMatrix_.a) || !same(now.b, frameMatrix_.b) || !same(now.d, frameMatrix_.d) ||
        !same(now.e, frameMatrix_.e))
        return false;
    const double moveX = now.c - frameMatrix_.c;
    const double moveY = now.f - frameMatrix_.f;
    // Example: c moved by 12.0004 gives dx 12 and is within a thousandth of a pixel; a move of
    // 12.3 is rejected and Compose composes in full.
    const double dx = std::nearbyint(moveX), dy = std::nearbyint(moveY);
    // A move of whole pixels only, and less than the view: else there is nothing to keep.
    constexpr double kWholePixel = 1e-3;
    if (std::fabs(moveX - dx) > kWholePixel || std::fabs(moveY - dy) > kWholePixel || (dx == 0 && dy == 0) ||
        std::fabs(dx) >= width || std::fabs(dy) >= height)
        return false;
    const int32_t shiftX = static_cast<int32_t>(dx), shiftY = static_cast<int32_t>(dy);
    // A positive shiftX moves content right and exposes a left strip of shiftX columns; with both
    // shifts the corner lies in both strips.
    frame_.Shift(shiftX, shiftY);
    std::vector<QRect> strips;
    if (shiftX > 0)
        strips.emplace_back(0, 0, shiftX, height);
    else if (shiftX < 0)
        strips.emplace_back(width + shiftX, 0, -shiftX, height);
    if (shiftY > 0)
        strips.emplace_back(0, 0, width, shiftY);
    else if (shiftY < 0)
        strips.emplace_back(0, height + shiftY, width, -shiftY);
    RedrawPlaces(frame_, strips, transform, false, showMode_);
    // frameCurrent_ stays set; Compose treats the exposed strips as owing a background pass.
    frameMatrix_ = now;
    backgroundReady_ = false;  // the background bitmap shows the old view
    return true;
}

void GdiDisplayDevice::ComposeDragged(const ViewTransform& transform, const AffineMatrix& drag)
{
    AffineMatrix inverse;
    // A singular drag matrix cannot be inverted, and the overlay then shows no dragged items.
    if (!drag.Invert(inverse))
        return;  // a collapsing drag shows nothing to cull against
    // The visible window mapped back into the items' own coordinates.
    const ZoomWindowNode& window = transform.CurrentWindow();
    // The window's corners are mapped by the inverse, and their bounding box is tested against the
    // items' unmoved bounds.
    const double xs[4] = {window.x0, window.x1, window.x1, window.x0};
    const double ys[4] = {window.y0, window.y0, window.y1, window.y1};
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        double x = 0, y = 0;
        inverse.Apply(xs[i], ys[i], &x, &y);
        minX = i == 0 ? x : std::min(minX, x);
        maxX = i == 0 ? x : std::max(maxX, x);
        minY = i == 0 ? y : std::min(minY, y);
        maxY = i == 0 ? y : std::max(maxY, y);
    }
    RenderContext context;
    MakeContext(context, transform, &overlay_);
    AffineMatrix combined = drag;
    combined.Append(transform.WorldToScreenMatrix());
    // The view's scale is kept, so size thresholds stay in view pixels whatever the drag does to
    // sizes.
    const float scale = context.view.scale;
    context.drawing.Init(combined.a, combined.b, combined.c, combined.d, combined.e, combined.f, scale, minX, minY,
                         maxX, maxY);
    context.itemWindow.Init(combined.a, combined.b, combined.c, combined.d, combined.e, combined.f, scale, minX,
                            minY, maxX, maxY);

    overlay_.SetBrushColor(backColor_);
    overlay_.Select();
    // XOR drawing goes to the overlay only; Compose copied the frame into it just before, so the
    // frame stays clean.
    overlay_.SetXorMode();
    const LayerStateArray& layers = transform.LayerStates();
    // Every item is tested, with no grid lookup, and only marked items on visible layers meeting
    // the mapped window are drawn.
    for (const DisplayItem* item : items_) {
        if (item->IsMarked() && layers.IsVisibleAt(item->layerIndex) && MeetsWindow(*item, context.itemWindow))
            item->DrawDragged(context);
    }
    overlay_.SetCopyMode();
    overlay_.Deselect();
}

void GdiDisplayDevice::ComposeHot(const ViewTransform& transform, bool dragPassRan)
{
    // The hot handle is read once, so one composition uses one value.
    const ObjectHandle hot(hotHandle_.load());
    if (hot.IsNull())
        return;
    const DisplayItem* item = FindItem(hot);
    // When the drag pass ran, a marked hot item has already been drawn moved and is not drawn
    // again.
    if (!item || (dragPassRan && item->IsMarked()))
        return;
    RenderContext context;
    MakeContext(context, transform, &overlay_);
    overlay_.SetBrushColor(backColor_);
    overlay_.Select();
    item->DrawHot(context);
    overlay_.Deselect();
}

void GdiDisplayDevice::ComposeTemporary(const ViewTransform& transform)
{
    const DisplayItem* item = tempBuilder_.LastItem();
    // Nothing is drawn while the temp item is still being built.
    if (!item || tempMode_)
        return;
    RenderContext context;
    MakeContext(context, transform, &overlay_);
    overlay_.SetBrushColor(backColor_);
    overlay_.Select();
    item->DrawForeground(context);
    overlay_.Deselect();
}

int GdiDisplayDevice::Compose(ViewTransform& transform, int32_t scope, const AffineMatrix* drag)
{
    // The whole composition runs under the list lock; during a build the frame is kept and only
    // overlays are redrawn.
    std::lock_guard lock(listMutex_);
    const bool building = building_;
    bool composedFull = false;
    bool owed = false;
    if (scope == kComposeViewMoved && !building && ComposeShifted(transform)) {
        composedFull = true;
        owed = true;  // the exact picture of the new view
    } else if (scope != kComposeKeep && !building) {
        owed = ComposeFull(transform);
        composedFull = true;
    } else {
        // With scope keep, noted places are patched, falling back to a full composition when
        // patching is refused.
        if (!building && (tooManyHighlightChanges_ || !highlightChanges_.empty()) &&
            !ComposeHighlightChanges(transform, owed)) {
            owed = ComposeFull(transform);
            composedFull = true;
        }
        // A finished background picture replaces the frame, and the frame inherits its matrix and
        // currency.
        if (!composedFull && backgroundReady_ && backgroundSection_.try_lock()) {
            frame_.CopyFrom(background_);
            frameMatrix_ = backgroundMatrix_;
            frameCurrent_ = backgroundCurrent_.load();
            backgroundReady_ = false;
            backgroundSection_.unlock();
        }
        // The view moved since the frame was composed, though no one said so (a background pass
        // that began after the move took the view's change mark): the frame follows the view.
        if (!composedFull && !building && frameCurrent_ &&
            !SameMatrix(frameMatrix_, transform.WorldToScreenMatrix())) {
            if (ComposeShifted(transform))
                owed = true;
            else
                owed = ComposeFull(transform);
            composedFull = true;
        }
    }

    // The overlay is rebuilt from the frame on every composition, then dragged, hot and temporary
    // items go on top; Present shows only the overlay.
    overlay_.Resize(frame_.Width(), frame_.Height());
    overlay_.CopyFrom(frame_);

    bool dragPassRan = false;
    if (showMode_ == kShowDragged && drag && !building) {
        ComposeDragged(transform, *drag);
        dragPassRan = true;
    }
    if (!building)
        ComposeHot(transform, dragPassRan);
    ComposeTemporary(transform);

    // 1 asks for a background pass. Example: a full composition with the raster hidden returns 1.
    if (composedFull || owed)
        return owed ? 1 : 0;
    // A finished pass or a picture waiting to be copied needs no new pass.
    if (backgroundDone_ || backgroundReady_)
        return 0;
    // A free section means no pass runs now, and the last one did not finish.
    if (backgroundSection_.try_lock()) {
        backgroundSection_.unlock();
        return 1;  // no pass runs and the last one did not finish
    }
    return 0;
}

bool GdiDisplayDevice::RenderBackground(ViewTransform& transform, RedrawThread* thread)
{
    // Reset before waiting for the section, so Compose neither copies a stale picture nor counts
    // this pass done meanwhile.
    backgroundReady_ = false;
    backgroundDone_ = false;
    std::lock_guard section(backgroundSection_);
    backgroundCurrent_ = false;
    // During a build nothing is drawn, yet the pass reports done with no picture ready.
    if (!building_) {
        PrepareBitmap(background_, transform);
        RenderContext context;
        MakeContext(context, transform, &background_);
        if (rasterShown_ && thread) {
            // An exact raster that fails without a stop request still lets the items be drawn.
            if (!backgroundRaster_.DrawExact(context, thread) && thread->IsStopByteSet()) {
                background_.Deselect();
                return false;
            }
        }
        // The mode recorded by the last composition or mode change is used, not showMode_ at this
        // moment.
        if (!DrawItems(context, backgroundShowMode_, true, transform.LayerStates(), thread)) {
            background_.Deselect();
            return false;
        }
        background_.Deselect();
        // Only a completed pass records its matrix and sets current and ready; a stopped one
        // leaves done false.
        backgroundMatrix_ = transform.WorldToScreenMatrix();
        backgroundCurrent_ = true;
        backgroundReady_ = true;
    }
    backgroundDone_ = true;
    return true;
}

bool GdiDisplayDevice::RegenBackground(ViewTransform& transform, RedrawThread* thread)
{
    // The attached redraw thread is kept off changing items by its halts; any other caller holds the
    // list for the whole pass.
    if (thread && thread == redrawThread_.load() && thread->IsCurrentThread())
        return RenderBackground(transform, thread);
    std::lock_guard lock(listMutex_);
    return RenderBackground(transform, thread);
}

bool GdiDisplayDevice::Plot(ViewTransform& transform, PrintDevice& printer)
{
    std::lock_guard lock(listMutex_);
    // During a build nothing is printed and the plot still reports success.
    if (building_)
        return true;
    printer.Begin();
    printer.SetColor(backColor_);
    const Viewport& viewport = transform.GetViewport();
    QPoint corners[4] = {QPoint(viewport.x0, viewport.y0), QPoint(viewport.x1, viewport.y0),
                         QPoint(viewport.x1, viewport.y1), QPoint(viewport.x0, viewport.y1)};
    // The viewport is filled with the back colour first.
    printer.Polygon(4, corners);
    RenderContext context;
    MakeContext(context, transform, nullptr);
    const LayerStateArray& layers = transform.LayerStates();
    // Items are printed in handle order on visible layers meeting the window; marks and show modes
    // play no part.
    for (const DisplayItem* item : items_)
        if (layers.IsVisibleAt(item->layerIndex) && MeetsWindow(*item, context.drawing))
            item->Plot(printer, context);
    printer.End();
    return true;
}

void GdiDisplayDevice::Present()
{
    // The overlay is drawn at the origin only while the window is active.
    if (window_ && window_->isActive() && overlay_.Image())
        window_->drawImage(0, 0, *overlay_.Image());
}

void GdiDisplayDevice::Resize(int32_t width, int32_t height)
{
    // A new size voids both bitmaps, so the next Compose draws in full.
    if (width != frame_.Width() || height != frame_.Height())
        NoteItemsChanged();
    frame_.Resize(width, height);
    scratch_.Resize(width, height);  // made now, not by the first pick or pan
    overlay_.Resize(width, height);
    // The background bitmap belongs to a running pass while the section is held; the next pass
    // sizes it to the viewport anyway.
    if (backgroundSection_.try_lock()) {
        background_.Resize(width, height);
        backgroundSection_.unlock();
    }
}

void GdiDisplayDevice::GetExtents(Point2d& minimum, Point2d& maximum, const LayerStateArray*)
{
    std::lock_guard lock(listMutex_);
    // Raster bounds seed the extents when a picture is present.
    const bool withRaster = backgroundRaster_.HasPicture();
    FloatPoint lo, hi;
    if (withRaster) {
        backgroundRaster_.GetBounds(lo, hi);
        minimum = Point2d(lo.x, lo.y);
        maximum = Point2d(hi.x, hi.y);
    }
    const int32_t count = items_.Count();
    // Without items the outputs keep the raster bounds, or stay untouched when there is no picture
    // either.
    if (count == 0)
        return;
    const auto merge = [&lo, &hi](const DisplayItem& item) {
        lo.x = std::min(lo.x, item.minX);
        lo.y = std::min(lo.y, item.minY);
        hi.x = std::max(hi.x, item.maxX);
        hi.y = std::max(hi.y, item.maxY);
    };
    const DisplayItem& first = *items_[0];
    // The first item always counts; later ones only when they hold primitives.
    if (withRaster) {
        merge(first);
    } else {
        lo = FloatPoint{first.minX, first.minY};
        hi = FloatPoint{first.maxX, first.maxY};
    }
    for (int32_t i = 1; i < count; ++i)
        if (items_[i]->primitiveCount > 0)
            merge(*items_[i]);
    minimum = Point2d(lo.x, lo.y);
    maximum = Point2d(hi.x, hi.y);
}

// ---- Queries ----

void GdiDisplayDevice::KeepInsideBox(const Point2d& corner1, const Point2d& corner2, HandleArray& handles)
{
    std::lock_guard lock(listMutex_);
    // Boxes narrower or shorter than one world unit leave the handles untouched.
    if (building_ || std::fabs(corner2.x - corner1.x) < 1.0 || std::fabs(corner2.y - corner1.y) < 1.0)
        return;
    const HitBox box = BoxOf(corner1, corner2);
    // Walked backwards, so RemoveAt never shifts an unvisited handle; handles with no item are
    // removed too.
    for (int32_t i = handles.Count() - 1; i >= 0; --i) {
        const DisplayItem* item = FindItem(handles[i]);
        if (!item || !InsideBoxInclusive(*item, box))
            handles.RemoveAt(i);
    }
}

template <class Visit>
void GdiDisplayDevice::VisitNear(const FloatPoint& min, const FloatPoint& max, bool lastFirst, Visit visit)
{
    // visit returns false to stop; lastFirst walks from the end, the last-drawn items first.
    if (grid_.Candidates(items_, min, max, candidates_)) {
        // The items lie scattered over the heap: each is fetched a few visits ahead of its test.
        // Their pointers are fetched further ahead still.
        constexpr size_t kAhead = 8;
        const size_t n = candidates_.size();
        const auto at = [&](size_t k) { return candidates_[lastFirst ? n - 1 - k : k]; };
        for (size_t k = 0; k < n; ++k) {
            if (k + 2 * kAhead < n)
                __builtin_prefetch(items_.Data() + at(k + 2 * kAhead));
            if (k + kAhead < n)
                __builtin_prefetch(items_[at(k + kAhead)]);
            if (!visit(at(k)))
                return;
        }
        return;
    }
    // When the grid gives no candidates, every item is visited.
    const int32_t count = items_.Count();
    for (int32_t k = 0; k < count; ++k)
        if (!visit(lastFirst ? count - 1 - k : k))
            return;
}

template <class Test>
void GdiDisplayDevice::CollectNear(const FloatPoint& min, const FloatPoint& max, const LayerStateArray& layers,
                                   HandleArray& out, Test test)
{
    // Ascending order, never stopping early; the layer test comes before the geometric one.
    VisitNear(min, max, false, [&](int32_t i) {
        const DisplayItem& item = *items_[i];
        if (layers.IsVisibleAt(item.layerIndex) && test(item))
            out.Add(item.handle);
        return true;
    });
}

void GdiDisplayDevice::InsideBox(const Point2d& corner1, const Point2d& corner2, const LayerStateArray& layers,
                                 HandleArray& out)
{
    std::lock_guard lock(listMutex_);
    if (building_)
        return;
    const HitBox box = BoxOf(corner1, corner2);
    CollectNear(box.min, box.max, layers, out,
                [&](const DisplayItem& item) { return InsideBoxInclusive(item, box); });
}

void GdiDisplayDevice::CrossingBox(const Point2d& corner1, const Point2d& corner2, int32_t limit,
                                   const LayerStateArray& layers, HandleArray& out)
{
    std::lock_guard lock(listMutex_);
    if (building_)
        return;
    const HitBox box = BoxOf(corner1, corner2);
    int32_t found = 0;
    VisitNear(box.min, box.max, true, [&](int32_t i) {
        const DisplayItem& item = *items_[i];
        if (!layers.IsVisibleAt(item.layerIndex))
            return true;
        // Limit 0 uses CrossesBox; any other limit tests bounds, then primitives, and only a
        // positive limit caps the count, since ++found runs only then.
        const bool hit =
            limit == 0 ? item.CrossesBox(box) : (item.BoundsMeet(box.min, box.max) && item.PrimitivesCrossBox(box));
        if (!hit)
            return true;
        out.Add(item.handle);
        return !(limit > 0 && ++found >= limit);  // at most `limit`, the topmost first
    });
}

void GdiDisplayDevice::InsideCircle(const Point2d& centre, double radius, const LayerStateArray& layers,
                                    HandleArray& out)
{
    std::lock_guard lock(listMutex_);
    if (building_)
        return;
    // The circle's bounding square selects candidates; the circle test decides.
    const HitCircle circle = CircleOf(centre, radius);
    CollectNear(circle.min, circle.max, layers, out,
                [&](const DisplayItem& item) { return item.IsInsideCircle(circle); });
}

void GdiDisplayDevice::CrossingCircle(const Point2d& centre, double radius, const LayerStateArray& layers,
                                      HandleArray& out)
{
    std::lock_guard lock(listMutex_);
    if (building_)
        return;
    const HitCircle circle = CircleOf(centre, radius);
    CollectNear(circle.min, circle.max, layers, out,
                [&](const DisplayItem& item) { return item.CrossesCircle(circle); });
}

void GdiDisplayDevice::InsidePolygon(int32_t count, const Point2d* points, const LayerStateArray& layers,
                                     HandleArray& out)
{
    std::lock_guard lock(listMutex_);
    std::vector<FloatPoint> storage;
    // Null points or a count of 0 or less give an empty polygon, and nothing is added.
    const HitPolygon polygon = PolygonOf(count, points, storage);
    if (building_ || polygon.count == 0)
        return;
    CollectNear(polygon.min, polygon.max, layers, out,
                [&](const DisplayItem& item) { return item.IsInsidePolygon(polygon); });
}

void GdiDisplayDevice::CrossingPolygon(int32_t count, const Point2d* points, const LayerStateArray& layers,
                                       HandleArray& out)
{
    std::lock_guard lock(listMutex_);
    std::vector<FloatPoint> storage;
    const HitPolygon polygon = PolygonOf(count, points, storage);
    if (building_ || polygon.count == 0)
        return;
    CollectNear(polygon.min, polygon.max, layers, out,
                [&](const DisplayItem& item) { return item.CrossesPolygon(polygon); });
}

void GdiDisplayDevice::Fence(int32_t count, const Point2d* points, const LayerStateArray& layers, HandleArray& out)
{
    std::lock_guard lock(listMutex_);
    std::vector<FloatPoint> storage;
    // The fence's points form an open polyline, yet it is built by the same helper and bounded by
    // its box.
    const HitPolygon fence = PolygonOf(count, points, storage);
    if (building_ || fence.count == 0)
        return;
    CollectNear(fence.min, fence.max, layers, out,
                [&](const DisplayItem& item) { return item.CrossesFence(fence); });
}
