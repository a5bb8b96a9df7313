/*
 * Exercises the view context that turns drawn items into per-handle display records and device
 * items, and that paints, picks, previews and grips over them. Most tests open a regeneration with
 * BeginRegen, draw items between BeginEntity and EndEntity, close it with EndRegen, and then read
 * both the view's records and the state the fixture's Device() has kept (its calls, items,
 * temporary list and extents). Database(), View() and Device() are shared through the fixture, and
 * the database is renewed for each test. Previews, jigs, drag transforms and grip sets are handed
 * to the view by pointer, so tests detach or clear them before their locals end.
 */
#include "drawing/EntityDrawing.h"

#include "commands/DimensionPreview.h"
#include "display/DragPreview.h"
#include "display/DragTransform.h"
#include "display/GripSet.h"
#include "display/Jig.h"
#include "display/ViewContext.h"
#include "drawing/Angle.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxBlock.h"
#include "drawing/GxLayer.h"
#include "drawing/GxLayerList.h"
#include "drawing/GxLine.h"
#include "drawing/PointArray.h"
#include "drawing/Preference.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
// Fixture whose helpers draw minimal items and look up layers; LayerHandle dereferences
// FindLayer's result unchecked, so it only suits layers the new database has, such as "0" and
// "dim".
class ViewContextTest : public EntityDrawingTest {
protected:
    // A fresh database per test, so layers and records never carry over from an earlier test.
    ViewContextTest() { Database().New(); }

    // Opens and closes an item for the handle, drawing one polyline, as the database does.
    void DrawItem(uint64_t handle, ObjectHandle layer = ObjectHandle(), COLORREF color = 0,
                  std::string_view text2 = {})
    {
        const Point2d points[2] = {Point2d(0, 0), Point2d(1, 1)};
        // The layer name is "layer" only when a layer handle is given, so items drawn without a
        // layer get an empty name; a failing ASSERT here leaves DrawItem alone, not the test.
        ASSERT_TRUE(View().BeginEntity("GxLine", ObjectHandle(handle), layer ? "layer" : "", layer, color, 0, {}, text2,
                                       0, nullptr));
        // Exactly one two-point polyline per item, so later checks can read
        // primitives[0].points[0] and expect (0, 0) before any transform.
        View().DrawPolyline(2, points);
        View().EndEntity();
    }
    // Turns handles into raw numbers so results compare against vector literals and print readably
    // on failure.
    std::vector<uint64_t> Values(const HandleArray& handles)
    {
        std::vector<uint64_t> values;
        for (ObjectHandle h : handles)
            values.push_back(h.Value());
        return values;
    }
    ObjectHandle LayerHandle(const char* name) { return Database().LayerList()->FindLayer(name)->Handle(); }
};

// Preview that counts updates and draws; dirty is what tells Paint whether the preview needs
// drawing again.
class CountingPreview : public DragPreview {
public:
    void Update(const Point2d& point) override
    {
        ++updates;
        last = point;
        // Marks the preview changed, so the next Paint draws it.
        dirty = 1;
    }
    int Draw(DrawingDatabase*, ViewContext& view) override
    {
        ++draws;
        // The segment starts at the last cursor point, so a temporary item's first point shows
        // which preview drew it.
        const Point2d points[2] = {last, Point2d(last.x + 1, last.y)};
        view.DrawPolyline(2, points);
        // Clearing dirty is what keeps a second Paint from drawing it again.
        dirty = 0;
        return 1;
    }
    int updates = 0;
    int draws = 0;
    Point2d last;
};

// Jig that keeps the last pixel position and its draw count; the destructor bumps an outside
// counter so a test can tell which jigs the view deleted.
class CountingJig : public Jig {
public:
    explicit CountingJig(int* destroyed = nullptr) : destroyed_(destroyed) {}
    ~CountingJig() override
    {
        if (destroyed_)
            ++*destroyed_;
    }
    void SetPosition(int32_t px, int32_t py) override
    {
        x = px;
        y = py;
    }
    void Draw(ViewTransform&, DisplayDevice&) override { ++draws; }
    int32_t x = -1;
    int32_t y = -1;
    int draws = 0;

private:
    // May be null, in which case destruction is not counted.
    int* destroyed_;
};

// The drag matrix is a translation from the base point to the cursor.
class MoveDrag : public DragTransform {
public:
    void Compute(const Point2d& base, const Point2d& current, AffineMatrix& matrix) override
    {
        // With base (1, 1) and cursor (5, 2) the translation is (4, 1).
        matrix.SetTranslation(current.x - base.x, current.y - base.y);
    }
};
}

// Records are made only for items that have a layer, kept sorted by handle, and removed together
// with their device items.
TEST_F(ViewContextTest, ItemsAndRecords)
{
    View().BeginRegen(true);
    EXPECT_TRUE(View().IsBusy());
    DrawItem(30, LayerHandle("dim"), 0x112233);
    DrawItem(10, LayerHandle("0"));
    DrawItem(20);  // no layer: an item with layer-state index 0 and no record
    View().EndRegen();
    EXPECT_FALSE(View().IsBusy());

    // Three items were drawn but item 20 had no layer, so only two records exist.
    ASSERT_EQ(View().RecordCount(), 2);
    EXPECT_EQ(View().RecordAt(0)->handle.Value(), 10u);  // kept in handle order
    EXPECT_EQ(View().RecordAt(1)->handle.Value(), 30u);
    const EntityDisplayRecord* record = View().FindDisplayRecord(ObjectHandle(30));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->ClassName(), "GxLine");
    EXPECT_EQ(record->LayerName(), "layer");
    EXPECT_EQ(record->layerHandle, LayerHandle("dim"));
    // The device item of the same handle carries the same layer index (checked below).
    EXPECT_EQ(record->layerStateIndex, 1);
    EXPECT_EQ(record->color, 0x112233u);
    EXPECT_EQ(View().FindDisplayRecord(ObjectHandle(20)), nullptr);
    ASSERT_NE(Device().Find(ObjectHandle(20)), nullptr);
    EXPECT_EQ(Device().Find(ObjectHandle(20))->layerIndex, 0);
    EXPECT_EQ(Device().Find(ObjectHandle(30))->layerIndex, 1);

    // Items never nest; outside an item the forwarders do nothing.
    View().BeginRegen(false);
    ASSERT_TRUE(View().BeginEntity("GxLine", ObjectHandle(40), "", ObjectHandle(), 0, 0, {}, {}, 0, nullptr));
    // A second BeginEntity while 40 is open is refused, so item 50 never reaches the device.
    EXPECT_FALSE(View().BeginEntity("GxLine", ObjectHandle(50), "", ObjectHandle(), 0, 0, {}, {}, 0, nullptr));
    View().EndEntity();
    const Point2d points[2] = {Point2d(), Point2d(1, 0)};
    // Drawn after EndEntity, so outside any item: item 40 keeps no primitives.
    View().DrawPolyline(2, points);
    View().EndRegen();
    EXPECT_EQ(Device().Find(ObjectHandle(50)), nullptr);
    EXPECT_TRUE(Device().Find(ObjectHandle(40))->primitives.empty());

    // Removing a record also removes the device item of that handle.
    View().RemoveDisplayRecord(ObjectHandle(10));
    EXPECT_EQ(View().FindDisplayRecord(ObjectHandle(10)), nullptr);
    EXPECT_EQ(Device().Find(ObjectHandle(10)), nullptr);
    EXPECT_EQ(View().RecordCount(), 1);

    View().Clear();
    EXPECT_EQ(View().RecordCount(), 0);
    EXPECT_TRUE(Device().items.empty());
}

// Even handles arrive descending and odd ones ascending, yet index i must hold handle i + 1.
TEST_F(ViewContextTest, ManyRecordsStaySorted)
{
    View().BeginRegen(true);
    for (uint64_t h = 20000; h > 0; h -= 2)  // descending, then the odd ones ascending
        DrawItem(h, LayerHandle("0"));
    for (uint64_t h = 1; h < 20000; h += 2)
        DrawItem(h, LayerHandle("0"));
    View().EndRegen();
    ASSERT_EQ(View().RecordCount(), 20000);
    for (int32_t i = 0; i < View().RecordCount(); ++i)
        ASSERT_EQ(View().RecordAt(i)->handle.Value(), static_cast<uint64_t>(i + 1));
}

TEST_F(ViewContextTest, TessellationFollowsTheZoom)
{
    // s is the world length of 0.2 pixel, the tolerance the tessellation is held to.
    const double s = View().Transform().PixelsToWorldExact(0.2);
    struct Case {
        const char* name;
        double radius;
        size_t points;
    };
    // A radius at or below s still gives 9 points with the last equal to the first, and a huge
    // radius is capped at 6401 points.
    const Case cases[] = {
        {"radius at most 0.2 pixel", s, 9},
        {"a tiny radius", s / 10, 9},
        {"a huge radius", 1e9, 6401},
    };
    for (const Case& c : cases) {
        PointArray points;
        View().TessellateCircle(Point2d(1, 2), c.radius, points);
        EXPECT_EQ(static_cast<size_t>(points.Count()), c.points) << c.name;
        EXPECT_EQ(points[0], points[points.Count() - 1]) << c.name;
    }

    // An arc from 0 to 2 pi is a full turn: n + 1 points from the start back to it.
    PointArray full;
    View().TessellateArc(Point2d(), 100.0, 0.0, kTwoPi, full);
    // For radius 100, tan(t/2) = s / sqrt(2rs - s^2) gives the half-angle t of a chord whose
    // sagitta is s; a = 2t is the angle step, so the count is trunc(2 pi / a + 1) plus the closing
    // point.
    const double a = 4.0 * std::atan(s / std::sqrt(200.0 * s - s * s));
    EXPECT_EQ(full.Count(), static_cast<int32_t>(std::trunc(kTwoPi / a + 1)) + 1);
    EXPECT_TRUE(Near(full[full.Count() - 1], Point2d(100, 0), 1e-9));

    // A sweep below zero is taken the other way round to a positive one.
    PointArray wrapped;
    // From pi/2 to 0 the sweep of -pi/2 becomes 3 pi/2, so the points run from (0, 100)
    // counterclockwise round to (100, 0).
    View().TessellateArc(Point2d(), 100.0, kHalfPi, 0.0, wrapped);
    EXPECT_TRUE(Near(wrapped[0], Point2d(0, 100), 1e-9));
    EXPECT_TRUE(Near(wrapped[wrapped.Count() - 1], Point2d(100, 0), 1e-9));
    EXPECT_GT(wrapped.Count(), full.Count() / 2);  // three quarters of a turn

    DynArray<Point2d> buffer;
    // The buffer variant yields as many points as the PointArray variant for the same arc.
    View().TessellateArcToBuffer(Point2d(), 100.0, 0.0, kHalfPi, buffer);
    PointArray same;
    View().TessellateArc(Point2d(), 100.0, 0.0, kHalfPi, same);
    EXPECT_EQ(buffer.Count(), same.Count());

    // DrawArc with a start more than a turn above the end draws the full circle.
    View().BeginRegen(true);
    ASSERT_TRUE(View().BeginEntity("x", ObjectHandle(1), "", ObjectHandle(), 0, 0, {}, {}, 0, nullptr));
    View().DrawArc(Point2d(), 100.0, kTwoPi, 0.0);
    View().DrawCircle(Point2d(), 100.0);
    View().EndEntity();
    View().EndRegen();
    // Primitive 0 is the arc and 1 the circle; equal point lists show the arc was drawn as the
    // full circle.
    const auto& primitives = Device().Find(ObjectHandle(1))->primitives;
    ASSERT_EQ(primitives.size(), 2u);
    EXPECT_EQ(primitives[0].points, primitives[1].points);
}

TEST_F(ViewContextTest, QueriesOverTheRecords)
{
    GxLayer* hidden = Database().LayerList()->GetOrCreateLayer("hidden");
    hidden->SetVisible(false);
    // The hidden layer's state must be in the view's layer states before the regeneration, or
    // GetAllHandles(false) would not leave out handle 3.
    Database().LayerList()->FillLayerStates(View().Transform().LayerStates());
    View().BeginRegen(true);
    DrawItem(1, LayerHandle("0"), 0xFF);
    DrawItem(2, LayerHandle("0"), 0x0F);
    DrawItem(3, hidden->Handle(), 0xFF);
    DrawItem(4, LayerHandle("dim"), 0xFF);
    View().EndRegen();

    HandleArray out;
    // true returns every record, hidden ones too; false drops handle 3 on the hidden layer.
    View().GetAllHandles(true, out);
    EXPECT_EQ(Values(out), (std::vector<uint64_t>{1, 2, 3, 4}));
    View().GetAllHandles(false, out);
    EXPECT_EQ(Values(out), (std::vector<uint64_t>{1, 2, 4}));

    // Criteria 0, 1 and 2 compare layer, colour and texts; each result includes the source handle
    // itself.
    struct Case {
        uint64_t handle;
        int32_t criterion;
        std::vector<uint64_t> expected;
    };
    const Case cases[] = {
        {1, 0, {1, 2}},        // same layer
        {3, 0, {3}},           // over all records, hidden ones too
        {1, 1, {1, 4}},        // same colour, visible layers only
        {1, 2, {1, 2, 4}},     // the texts are empty on every record
        {1, 3, {}},            // no such criterion
        {99, 0, {}},           // no record
    };
    for (const Case& c : cases) {
        // out is reused on purpose: each call replaces its contents, so an empty expectation after
        // a full one shows it is cleared.
        View().SelectSimilar(ObjectHandle(c.handle), c.criterion, out);
        EXPECT_EQ(Values(out), c.expected) << c.handle << " by " << c.criterion;
    }
}

// Records share their names: the view keeps each set of names once, and a record still reads its own
// after the table has grown by many more sets and after a regeneration has refilled it.
TEST_F(ViewContextTest, RecordsShareTheirNamesAndKeepThem)
{
    const ObjectHandle zero = LayerHandle("0");
    View().BeginRegen(true);
    for (uint64_t handle = 1; handle <= 600; ++handle)
        DrawItem(handle, zero, 0, handle % 3 == 0 ? "shared" : "text " + std::to_string(handle % 200));
    View().EndRegen();
    ASSERT_EQ(View().RecordCount(), 600);
    for (int32_t i = 0; i < View().RecordCount(); ++i) {
        const EntityDisplayRecord& record = *View().RecordAt(i);
        const uint64_t handle = record.handle.Value();
        EXPECT_EQ(record.ClassName(), "GxLine");
        EXPECT_EQ(record.LayerName(), "layer");
        EXPECT_EQ(record.Text2(), handle % 3 == 0 ? "shared" : "text " + std::to_string(handle % 200)) << handle;
        if (handle % 3 == 0) {  // one copy for all records of the same names
            // Equal addresses show the records hold one shared copy of the names, not one each.
            EXPECT_EQ(&record.Text2(), &View().FindDisplayRecord(ObjectHandle(3))->Text2());
        }
    }
    HandleArray similar;
    // Matches 2 and 202 only, since 402 took "shared" (see the texts drawn above).
    View().SelectSimilar(ObjectHandle(202), 2, similar);  // "text 2"
    EXPECT_EQ(Values(similar), (std::vector<uint64_t>{2, 202}));

    // Drawn again with other texts: each record takes its new names.
    View().BeginRegen(true);
    // 401 had "text 1" like handle 1; redrawn alone with "moved", it takes the new text while
    // handle 1 keeps its old one.
    DrawItem(401, zero, 0, "moved");
    View().EndRegen();
    EXPECT_EQ(View().FindDisplayRecord(ObjectHandle(401))->Text2(), "moved");
    EXPECT_EQ(View().FindDisplayRecord(ObjectHandle(1))->Text2(), "text 1");
}

// The name table hands out one stored set per distinct four names and keeps each set at a fixed
// address as it grows.
TEST(RecordNameTable, OneSetPerDistinctNames)
{
    RecordNameTable table;
    // Find adds the set when it is missing, so a first lookup is never null.
    const RecordNames* line = table.Find("GxLine", "walls", "", "");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->className, "GxLine");
    EXPECT_EQ(line->layerName, "walls");
    // Names split differently are other sets, however their characters join.
    struct Case {
        const char* className;
        const char* layerName;
        const char* text1;
        const char* text2;
    };
    // Each case joins to the same characters as the first set or differs only by case or one
    // character; the fields are compared one by one and case-sensitively.
    const Case others[] = {
        {"GxLin", "ewalls", "", ""}, {"GxLine", "wall", "s", ""}, {"GxLine", "walls", "", " "},
        {"GxLine", "", "walls", ""}, {"GxLine1", "walls", "", ""}, {"GxLine", "WALLS", "", ""},
    };
    for (const Case& c : others) {
        const RecordNames* other = table.Find(c.className, c.layerName, c.text1, c.text2);
        ASSERT_NE(other, nullptr);
        EXPECT_NE(other, line) << c.className << "|" << c.layerName << "|" << c.text1 << "|" << c.text2;
        EXPECT_EQ(other->layerName, c.layerName);
    }
    // The first set plus the six others.
    EXPECT_EQ(table.Count(), 7u);
    // Many more sets later, the first is found again where it was.
    for (int i = 0; i < 5000; ++i)
        table.Find("GxArc", "layer " + std::to_string(i), "", "");
    // After 5000 more sets the same pointer comes back, so growing the table never moves a stored
    // set.
    EXPECT_EQ(table.Find("GxLine", "walls", "", ""), line);
    EXPECT_EQ(line->layerName, "walls");
    EXPECT_EQ(table.Count(), 5007u);
    table.Clear();
    EXPECT_EQ(table.Count(), 0u);
}

TEST_F(ViewContextTest, PicksAndCrossings)
{
    // The fake device reports these handles for any box test.
    Device().crossing = {ObjectHandle(5), ObjectHandle(6)};
    HandleArray out;
    // Prefilled so the test shows PickEntity replaces the output rather than appending.
    out.Add(ObjectHandle(77));
    View().PickEntity(Point2d(10, 10), out);
    EXPECT_EQ(Values(out), (std::vector<uint64_t>{5}));  // the topmost only
    double half = 0;
    View().Transform().PixelsToWorld(GetPreference().HalfSelBoxWidth, half);
    // The pick box is twice HalfSelBoxWidth, converted from pixels to world units.
    EXPECT_NEAR(Device().lastBoxMax.x - Device().lastBoxMin.x, 2 * half, 1e-9);

    View().GetCrossingHandles(Point2d(0, 0), Point2d(1, 1), out);
    EXPECT_EQ(Values(out), (std::vector<uint64_t>{5, 6}));

    // While the list is rebuilt the output stays as it was.
    View().BeginRegen(false);
    HandleArray untouched;
    untouched.Add(ObjectHandle(42));
    View().GetCrossingHandles(Point2d(0, 0), Point2d(1, 1), untouched);
    View().EndRegen();
    EXPECT_EQ(Values(untouched), (std::vector<uint64_t>{42}));
}

// An empty drawing reports a 12 by 9 box; a box of zero width keeps its minimum and height and is
// widened to 12, so x runs from 5 to 17.
TEST_F(ViewContextTest, ExtentsOfAnEmptyOrPointDrawing)
{
    Point2d minimum, maximum;
    View().GetExtents(minimum, maximum);
    EXPECT_EQ(maximum.x - minimum.x, 12.0);
    EXPECT_EQ(maximum.y - minimum.y, 9.0);
    Device().extentsMin = Point2d(5, 5);
    Device().extentsMax = Point2d(5, 105);
    View().GetExtents(minimum, maximum);
    EXPECT_EQ(minimum, Point2d(5, 5));
    EXPECT_EQ(maximum, Point2d(17, 105));
}

TEST_F(ViewContextTest, HighlightRemovesAndTransforms)
{
    View().BeginRegen(true);
    DrawItem(1, LayerHandle("0"));
    DrawItem(2, LayerHandle("0"));
    DrawItem(3, LayerHandle("0"));
    View().EndRegen();
    HandleArray picked;
    picked.Add(ObjectHandle(3));
    picked.Add(ObjectHandle(1));
    // Marking two of the three items ends with the device applying to two marked items.
    EXPECT_TRUE(View().SetSelection(picked, true));
    EXPECT_EQ(Device().calls.back(), "ApplyToMarked(2)");

    AffineMatrix shift;
    shift.SetTranslation(10, 0);
    // Only marked items move: item 1 goes from (0, 0) to (10, 0), item 2 stays.
    View().TransformHighlighted(shift);
    EXPECT_EQ(Device().Find(ObjectHandle(1))->primitives[0].points[0], Point2d(10, 0));
    EXPECT_EQ(Device().Find(ObjectHandle(2))->primitives[0].points[0], Point2d(0, 0));

    // Mode 1 with no argument removes the highlighted items and their records, leaving only handle
    // 2.
    View().SetHighlightMode(1, nullptr);
    EXPECT_EQ(View().RecordCount(), 1);
    EXPECT_EQ(View().RecordAt(0)->handle.Value(), 2u);
    EXPECT_EQ(Device().Find(ObjectHandle(1)), nullptr);
    EXPECT_EQ(Device().Find(ObjectHandle(3)), nullptr);
    EXPECT_FALSE(View().SetSelection(picked, false));  // nothing of them is left to mark

    View().SetDragging(true);
    View().SetDragging(false);
    // After dragging ends nothing marked is left, so the device applies to zero items.
    EXPECT_EQ(Device().calls.back(), "ApplyToMarked(0)");
}

TEST_F(ViewContextTest, PaintingWhileBusyShowsTheLastPicture)
{
    CountingPreview preview;
    View().SetDragPreview(&preview);
    View().BeginRegen(false);
    // Cleared so only the calls of this Paint are compared.
    Device().calls.clear();
    View().Paint();
    // Copied before EndRegen, so the comparison covers just the painting done while the view was
    // busy.
    const std::vector<std::string> calls = Device().calls;
    View().EndRegen();
    // Only the overlays (here the cursor's pen) are drawn over the last picture.
    EXPECT_EQ(calls, (std::vector<std::string>{"SetHotItem", "Compose", "BeginOverlay", "PenColor", "EndOverlay",
                                               "Present"}));
    // No full compose while busy, and the preview is not drawn.
    EXPECT_FALSE(Device().lastFull);
    EXPECT_EQ(preview.draws, 0);
    // The view holds the pointer, so it is detached before the local preview ends.
    View().SetDragPreview(nullptr);
}

TEST_F(ViewContextTest, PreviewsAreDrawnIntoTheTemporaryListWhenChanged)
{
    CountingPreview drag;
    View().SetDragPreview(&drag);
    // The cursor's world point updates the drag preview once.
    View().MoveCursor(10, 20, Point2d(3, 4));
    EXPECT_EQ(drag.updates, 1);
    View().Paint();
    EXPECT_EQ(drag.draws, 1);
    // The preview's draw lands in one temporary item of one primitive.
    ASSERT_EQ(Device().temporary.size(), 1u);
    EXPECT_EQ(Device().temporary[0].primitives.size(), 1u);
    EXPECT_FALSE(View().IsBusy());

    // Unchanged, it is not drawn again: its temporary item stays.
    View().Paint();
    EXPECT_EQ(drag.draws, 1);
    EXPECT_EQ(Device().temporary.size(), 1u);

    // A changed drag preview and a dimension preview: the dimension's bracket discards the other's item.
    CountingPreview dimension;
    View().SetDimensionPreview(&dimension);
    // Set by hand to force the drag preview to be drawn again.
    drag.dirty = 1;
    View().Paint();
    EXPECT_EQ(drag.draws, 2);
    EXPECT_EQ(dimension.draws, 1);
    ASSERT_EQ(Device().temporary.size(), 1u);
    // The one remaining item starts at the dimension preview's last point, so it is the
    // dimension's.
    EXPECT_EQ(Device().temporary[0].primitives[0].points[0], dimension.last);

    // ClearJigs also drops the dimension preview.
    View().ClearJigs();
    EXPECT_EQ(View().GetDimensionPreview(), nullptr);
    View().SetDragPreview(nullptr);
}

TEST_F(ViewContextTest, PaintComposesFullyAfterAViewChange)
{
    // A changed view forces the next Paint to compose fully.
    View().Transform().SetViewChanged(true);
    Device().composeResult = 1;
    View().Paint();
    EXPECT_TRUE(Device().lastFull);
    // Paint clears the view-changed flag, which is why the second Paint is not full.
    EXPECT_FALSE(View().Transform().IsViewChanged());
    EXPECT_EQ(Device().calls.back(), "Present");
    View().Paint();
    EXPECT_FALSE(Device().lastFull);

    Device().calls.clear();
    // Redraw composes fully but does not present.
    View().Redraw();
    EXPECT_TRUE(Device().lastFull);
    EXPECT_EQ(Device().calls, (std::vector<std::string>{"Compose"}));  // no present: the next paint shows it
}

TEST_F(ViewContextTest, CursorMovesDriveJigsDragsAndPreviews)
{
    int destroyed = 0;
    CountingJig kept(&destroyed);
    // Heap-allocated and flagged ownedByView, so ClearJigs deletes it; the stack jig is left
    // alone.
    auto* owned = new CountingJig(&destroyed);
    owned->ownedByView = true;
    View().AddJig(&kept);
    View().AddJig(owned);
    MoveDrag move;
    View().SetDragTransform(&move);
    View().SetDragBasePoint(Point2d(1, 1));
    View().SetDragging(true);
    // Ortho is on only for the first move: from base (1, 1) to (5, 2) the offset is (4, 1), and
    // only the larger x part remains.
    GetPreference().Ortho = true;
    View().MoveCursor(15, 25, Point2d(5, 2));
    GetPreference().Ortho = false;
    EXPECT_EQ(kept.x, 15);
    EXPECT_EQ(owned->y, 25);
    // Ortho keeps only the larger distance: x.
    EXPECT_EQ(View().DragMatrix().c, 4.0);
    EXPECT_EQ(View().DragMatrix().f, 0.0);
    // Without ortho, (2, 6) minus (1, 1) gives a translation of (1, 5).
    View().MoveCursor(0, 0, Point2d(2, 6));
    EXPECT_EQ(View().DragMatrix().c, 1.0);
    EXPECT_EQ(View().DragMatrix().f, 5.0);
    View().Paint();
    // The compose sees the drag, and each jig is drawn once.
    EXPECT_TRUE(Device().lastComposeHadDrag);
    EXPECT_EQ(kept.draws, 1);
    EXPECT_EQ(owned->draws, 1);

    View().SetDragTransform(nullptr);
    View().MoveCursor(0, 0, Point2d(9, 9));
    EXPECT_EQ(View().DragMatrix().c, 0.0);  // identity without a drag transform
    View().SetDragging(false);

    DimensionPreview dimension;
    dimension.geometry.kind = DimensionGeometry::kArcKind;  // a kind without generation keeps the point as set
    // MoveCursor stores the cursor into definition point 11 of the dimension.
    dimension.cursorCode = 11;
    View().SetDimensionPreview(&dimension);
    View().MoveCursor(0, 0, Point2d(2, 3));
    Point2d stored;
    ASSERT_TRUE(dimension.geometry.GetDefPoint(11, stored));
    EXPECT_EQ(stored, Point2d(2, 3));
    EXPECT_EQ(dimension.dirty, 1);
    // A move of 5e-8 is within 1e-7, so the stored point and lastPoint stay (2, 3) and only dirty
    // clears.
    View().MoveCursor(1, 1, Point2d(2, 3 + 5e-8));  // within 1e-7: only the changed flag clears
    EXPECT_EQ(dimension.dirty, 0);
    EXPECT_EQ(dimension.lastPoint, Point2d(2, 3));
    View().MoveCursor(1, 1, Point2d(2, 4));
    EXPECT_EQ(dimension.dirty, 1);

    View().ClearJigs();  // deletes only what the view owns
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(View().FirstJig(), nullptr);
}

TEST_F(ViewContextTest, GripsArePickedAtSharedPoints)
{
    GxLine a(Point2d(0, 0), Point2d(100, 0));
    GxLine b(Point2d(100, 0), Point2d(100, 100));
    for (GxLine* line : {&a, &b}) {
        auto* set = new GripSet();
        PointArray grips;
        line->GetGripPoints(grips);
        set->Set(line, grips);
        View().AddGripSet(set);
    }
    EXPECT_TRUE(View().GripsChanged());
    EXPECT_TRUE(View().HasGripSet(a.Handle()));
    HandleArray handles;
    View().GetGripHandles(handles);
    EXPECT_EQ(handles.Count(), 2);

    // (100.5, 0.5) lies near the shared endpoint and snaps to (100, 0).
    Point2d snapped(100.5, 0.5);
    EXPECT_TRUE(View().SnapToGrip(snapped));
    EXPECT_EQ(snapped, Point2d(100, 0));

    GripStretchPreview& preview = View().GripPreview();
    // Every set with a grip at the picked spot joins: grip 0 of b and grip 2 of a both lie at
    // (100, 0).
    ASSERT_TRUE(View().PickGrip(Point2d(100.5, -0.5), preview));
    EXPECT_EQ(preview.basePoint, Point2d(100, 0));
    ASSERT_EQ(preview.Count(), 2);  // both lines take part
    EXPECT_EQ(preview.At(0)->Entity(), &b);  // the grip sets from the last to the first
    EXPECT_EQ(preview.At(0)->Indices()[0], 0);
    EXPECT_EQ(preview.At(1)->Indices()[0], 2);

    // Dragging moves the clones, never the lines.
    View().MoveCursor(0, 0, Point2d(110, 10));
    // The clone of a follows the cursor to (110, 10) while a itself keeps its end.
    EXPECT_EQ(static_cast<GxLine*>(preview.At(1)->Clone())->End(), Point2d(110, 10));
    EXPECT_EQ(a.End(), Point2d(100, 0));
    // A pick that misses every grip also empties the preview.
    EXPECT_FALSE(View().PickGrip(Point2d(50, 50), preview));
    EXPECT_EQ(preview.Count(), 0);

    View().ClearGripsChanged();
    // Removing a set raises the grips-changed flag again after it was cleared.
    View().RemoveGripSet(a.Handle());
    EXPECT_TRUE(View().GripsChanged());
    EXPECT_EQ(View().GripSetCount(), 1);
    View().ClearGrips();
    EXPECT_EQ(View().GripSetCount(), 0);
}

// With 99 grip sets each line draws its three grip rectangles and picking works; at 100 sets
// nothing is drawn and picking fails.
TEST_F(ViewContextTest, GripsStopAtTheLimit)
{
    std::vector<std::unique_ptr<GxLine>> lines;
    const auto addSets = [&](int n) {
        for (int i = 0; i < n; ++i) {
            lines.push_back(std::make_unique<GxLine>(Point2d(i, 0), Point2d(i, 1)));
            auto* set = new GripSet();
            PointArray grips;
            lines.back()->GetGripPoints(grips);
            set->Set(lines.back().get(), grips);
            View().AddGripSet(set);
        }
    };
    // Zoomed so every grip of every line is inside the view.
    View().Transform().ZoomWindow(Point2d(-10, -10), Point2d(200, 200));
    addSets(99);
    Device().calls.clear();
    View().Paint();
    EXPECT_EQ(Device().CountCalls("Rectangle"), 99 * 3);
    EXPECT_TRUE(View().PickGrip(Point2d(0, 0), View().GripPreview()));

    addSets(1);
    Device().calls.clear();
    View().Paint();
    EXPECT_EQ(Device().CountCalls("Rectangle"), 0);
    EXPECT_FALSE(View().PickGrip(Point2d(0, 0), View().GripPreview()));
    View().ClearGrips();
}

TEST(GripSet, NearestGripAndSelection)
{
    GripSet set;
    PointArray grips;
    grips.Add(Point2d(1, 0));
    grips.Add(Point2d(-1, 0));  // as near to the centre as the first
    grips.Add(Point2d(5, 5));
    ASSERT_TRUE(set.Set(nullptr, grips));
    // The box is centred on the origin, where (1, 0) and (-1, 0) are both at distance 1.
    ASSERT_TRUE(set.FindNearestInBox(Point2d(-2, -2), Point2d(2, 2)));
    EXPECT_EQ(set.HotGrip(), Point2d(1, 0));  // the earlier of equal ones
    EXPECT_FALSE(set.FindNearestInBox(Point2d(10, 10), Point2d(20, 20)));

    // The box of half-size 1 round (4, 4) spans 3 to 5, so grip 2 at (5, 5) sits on its corner.
    EXPECT_TRUE(set.SelectAt(Point2d(4, 4), 1.0));  // a grip on the border counts
    EXPECT_FALSE(set.IsSelected(0));
    EXPECT_TRUE(set.IsSelected(2));
    DynArray<int32_t> selected;
    set.GetSelectedGrips(selected);
    ASSERT_EQ(selected.Count(), 1);
    EXPECT_EQ(selected[0], 2);
    set.ClearSelection();
    set.GetSelectedGrips(selected);
    EXPECT_EQ(selected.Count(), 0);
}
