/*
 * Exercises how the drawing database drives its view. The operations covered are full regeneration
 * and partial redraws into the fixture's Device(), erasing and transforming entities, the
 * snap-point search, the BeginModify/EndModify bracket around the background image, New and Clear,
 * filling the Layers tree, and centring on the view. Each test starts from a drawing made by New
 * in the fixture and adds entities through Add so they carry the current layer. It then calls one
 * database operation and checks both the entities and what the device items and View() display
 * records now hold.
 */
#include "EntityDrawing.h"

#include "controls/TreeListRowData.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxArc.h"
#include "drawing/GxBlock.h"
#include "drawing/GxCircle.h"
#include "drawing/GxImage.h"
#include "drawing/GxLayer.h"
#include "drawing/GxLayerList.h"
#include "drawing/GxLine.h"
#include "drawing/Preference.h"
#include "drawing/SnapFeature.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
// Stands in for the Layers tab's tree list: logs what the database does to it.
struct LoggingTreeList {
    // The calls are recorded in order so a test can compare the exact sequence FillLayerList
    // makes.
    std::vector<std::string> log;
    void SetRedraw(bool on) { log.push_back(on ? "redraw on" : "redraw off"); }
    void RemoveAllRows() { log.push_back("remove all"); }
    // Only the row's text is logged; the row itself is destroyed when the by-value parameter goes
    // out of scope.
    void InsertRootItem(std::unique_ptr<TreeListRowData> row) { log.push_back("row " + row->text); }
    void InvalidateAll() { log.push_back("invalidate"); }
};

class DatabaseViewTest : public EntityDrawingTest {
protected:
    // After this constructor the layer list holds "0" and "dim", which the tests below look up.
    DatabaseViewTest() { Database().New(); }

    CommandEngine& Engine() { return *Database().Engine(); }

    template <class T>
    T* Add(T* entity)
    {
        // The current layer is assigned before the add, so every entity made through Add has a
        // layer and therefore gets a display record on regeneration.
        Database().AssignCurrentLayer(entity);
        EXPECT_TRUE(Database().CurrentBlock()->AddEntity(entity));
        return entity;
    }
    // Builds a HandleArray from a braced list, keeping the given order, for the multi-entity
    // calls.
    HandleArray Handles(std::initializer_list<ObjectHandle> values)
    {
        HandleArray handles;
        for (ObjectHandle h : values)
            handles.Add(h);
        return handles;
    }
};
}

TEST_F(DatabaseViewTest, RegenerationDrawsEveryEntityInHandleOrder)
{
    GxLine* line = Add(new GxLine(Point2d(0, 0), Point2d(1, 1)));
    GxCircle* circle = Add(new GxCircle(Point2d(5, 5), 2.0));
    GxArc* arc = Add(new GxArc(Point2d(0, 0), 3.0, 0.0, 1.0));
    arc->SetLayer(Database().LayerList()->FindLayer("dim"));
    circle->SetColorIndex(-1);
    circle->SetRgb(0x00ABCDEF);
    auto* loose = new GxLine(Point2d(), Point2d(2, 0));  // no layer: an item but no record
    Database().CurrentBlock()->AddEntity(loose);

    // A full regeneration clears the device first (lastClearAll) and then adds one item per entity
    // in the order they were added.
    Database().RegenerateDrawing();
    EXPECT_TRUE(Device().lastClearAll);
    ASSERT_EQ(Device().items.size(), 4u);
    EXPECT_EQ(Device().items[0].handle, line->Handle().Value());
    EXPECT_EQ(Device().items[3].handle, loose->Handle().Value());
    EXPECT_EQ(Device().Find(circle->Handle())->primitives[0].color, 0x00ABCDEFu);
    EXPECT_EQ(Device().Find(line->Handle())->primitives[0].color, 0u);  // layer "0" is black

    ASSERT_EQ(View().RecordCount(), 3);
    const EntityDisplayRecord* record = View().FindDisplayRecord(arc->Handle());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->ClassName(), "GxArc");
    EXPECT_EQ(record->LayerName(), "dim");
    // Index 1 matches "dim" coming right after "0" in the layer list order that
    // LayerRowsInListOrder shows.
    EXPECT_EQ(record->layerStateIndex, 1);
    EXPECT_EQ(View().FindDisplayRecord(circle->Handle())->color, 0x00ABCDEFu);  // the entity's RGB field
    EXPECT_EQ(View().FindDisplayRecord(loose->Handle()), nullptr);
    EXPECT_FALSE(View().IsBusy());
    // Range and steps both equal 4, so each entity, the layerless one included, advanced the
    // progress once.
    EXPECT_EQ(Engine().ProgressRange(), 4);
    EXPECT_EQ(Engine().ProgressSteps(), 4);
}

TEST_F(DatabaseViewTest, RedrawEntitiesRebuildsOnlyTheListed)
{
    GxLine* a = Add(new GxLine(Point2d(0, 0), Point2d(1, 1)));
    GxLine* b = Add(new GxLine(Point2d(0, 0), Point2d(2, 2)));
    // RedrawEntity rebuilds a single item without clearing the device, so only a's item exists
    // afterwards.
    Database().RedrawEntity(a->Handle());
    EXPECT_FALSE(Device().lastClearAll);
    ASSERT_EQ(Device().items.size(), 1u);
    b->SetEnd(Point2d(3, 3));
    // The unknown handle 999 adds no item, and b's item is built from its current end point (3,
    // 3).
    Database().RedrawEntities(Handles({b->Handle(), ObjectHandle(999)}));
    ASSERT_EQ(Device().items.size(), 2u);
    EXPECT_EQ(Device().Find(b->Handle())->primitives[0].points[1], Point2d(3, 3));
}

TEST_F(DatabaseViewTest, EraseCountsEveryHandleAndRemovesItemsAndRecords)
{
    GxLine* a = Add(new GxLine(Point2d(0, 0), Point2d(1, 1)));
    GxLine* b = Add(new GxLine(Point2d(0, 0), Point2d(2, 2)));
    const ObjectHandle aHandle = a->Handle();
    Database().RegenerateDrawing();
    // A snap prompt is set and the call log cleared so the erase's effect on both can be seen on
    // its own.
    View().Snap().prompt = "tooltip";
    Device().calls.clear();
    // The result is 2 although handle 12345 names no entity: every listed handle is counted.
    EXPECT_EQ(Database().EraseEntities(Handles({aHandle, ObjectHandle(12345)})), 2);
    EXPECT_EQ(Database().CurrentBlock()->FindEntity(aHandle), nullptr);
    EXPECT_EQ(Database().CurrentBlock()->FindEntity(b->Handle()), b);
    EXPECT_EQ(Device().Find(aHandle), nullptr);
    EXPECT_NE(Device().Find(b->Handle()), nullptr);
    EXPECT_EQ(View().FindDisplayRecord(aHandle), nullptr);
    EXPECT_EQ(Device().CountCalls("SetHotItem"), 1);
    EXPECT_TRUE(View().Snap().prompt.empty());
}

TEST_F(DatabaseViewTest, TransformMovesEntitiesAndTheirItems)
{
    GxLine* line = Add(new GxLine(Point2d(0, 0), Point2d(1, 0)));
    GxLine* other = Add(new GxLine(Point2d(0, 5), Point2d(1, 5)));
    Database().RegenerateDrawing();
    // SetFlipX negates x, so the listed line's end (1, 0) becomes (-1, 0), while the unlisted line
    // and its item stay put.
    AffineMatrix mirror;
    mirror.SetFlipX();
    Database().TransformEntities(Handles({line->Handle()}), mirror);
    EXPECT_EQ(line->End(), Point2d(-1, 0));
    EXPECT_EQ(other->End(), Point2d(1, 5));
    EXPECT_EQ(Device().Find(line->Handle())->primitives[0].points[1], Point2d(-1, 0));
    EXPECT_EQ(Device().Find(other->Handle())->primitives[0].points[1], Point2d(1, 5));
}

TEST_F(DatabaseViewTest, SnapPointSearch)
{
    GxLine* horizontal = Add(new GxLine(Point2d(0, 0), Point2d(10, 0)));
    GxLine* vertical = Add(new GxLine(Point2d(5, -5), Point2d(5, 5)));
    GxLine* twin = Add(new GxLine(Point2d(0, 0), Point2d(-10, 0)));
    Point2d found;

    // Nothing in the aperture.
    EXPECT_EQ(Database().FindSnapPoint(nullptr, Point2d(1, 1), 0x25, found), 0);

    // Two end points at exactly the same distance: the feature met first wins. The features are
    // collected from the last crossing handle to the first.
    Device().crossing = {horizontal->Handle(), twin->Handle()};
    // Both lines start at (0, 0), so the two end points lie exactly 0.5 from the cursor.
    ASSERT_EQ(Database().FindSnapPoint(nullptr, Point2d(0, 0.5), kSnapEndPoint, found), int32_t(kSnapEndPoint));
    EXPECT_EQ(found, Point2d(0, 0));

    // The intersection of two lines.
    Device().crossing = {horizontal->Handle(), vertical->Handle()};
    // The cursor (5.2, 0.1) is near where the vertical line at x = 5 crosses the horizontal one at
    // y = 0.
    ASSERT_EQ(Database().FindSnapPoint(nullptr, Point2d(5.2, 0.1), kSnapIntersection, found),
              int32_t(kSnapIntersection));
    EXPECT_EQ(found, Point2d(5, 0));
    // A nearer end point beats it when both are asked for.
    ASSERT_EQ(Database().FindSnapPoint(nullptr, Point2d(9.9, 0.05), kSnapIntersection | kSnapEndPoint, found),
              int32_t(kSnapEndPoint));
    // From (9.9, 0.05) the end point (10, 0) is about 0.11 away and the intersection (5, 0) about
    // 4.9, so the end point is reported.
    EXPECT_EQ(found, Point2d(10, 0));

    // The aperture is the preference's half box in pixels, in world units.
    double d = 0;
    // d receives the half box converted to world units; the box the device was asked for must be
    // twice that wide.
    View().Transform().PixelsToWorld(GetPreference().HalfOSnapBoxWidth, d);
    EXPECT_NEAR(Device().lastBoxMax.x - Device().lastBoxMin.x, 2 * d, 1e-9);
}

TEST_F(DatabaseViewTest, ModifyBracketSetsTheZoomLimitsFromTheImage)
{
    // BeginModify opens the bracket and returns the background image; EndModify(true) closes it
    // and recomputes the zoom limits.
    GxImage* image = Database().BeginModify();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image, Database().BackgroundImage());
    image->width = 120.7;
    image->height = 80.0;
    Database().EndModify(true);
    // Without a raster: the size limit is the larger world dimension, the pixel limit 0.
    EXPECT_EQ(View().Transform().ImageExtent(), 120);
    // Width 120.7 and height 80 give an extent of 120, not 121: the fraction is dropped.
    EXPECT_EQ(View().Transform().ImagePixelSize(), 0.0);

    Database().BeginModify();
    ASSERT_TRUE(image->Raster().Create(100, 40, 8));
    // With a 100 by 40 raster the ratios are 120.7 / 100 = 1.207 and 80 / 40 = 2, and the larger
    // one, 2, becomes the pixel size.
    Database().EndModify(true);
    EXPECT_EQ(View().Transform().ImagePixelSize(), 2.0);  // 80 / 40 beats 120.7 / 100
    EXPECT_EQ(Device().calls.back(), "SetBackgroundImage(raster)");

    // Without showing the image only the thread is released.
    Database().BeginModify();
    image->width = 1000;
    // With false the limits are not recomputed, so the new width of 1000 never reaches
    // ImageExtent.
    Database().EndModify(false);
    EXPECT_EQ(View().Transform().ImageExtent(), 120);

    // Brackets nest.
    Database().BeginModify();
    // The inner bracket needs its own EndModify; here the inner one passes false and the outer one
    // true.
    Database().BeginModify();
    Database().EndModify(false);
    Database().EndModify(true);
}

TEST_F(DatabaseViewTest, NewSwitchesOrthoOffAndClearingTwiceIsHarmless)
{
    // Ortho is switched on first so that New can be seen to turn it off.
    GetPreference().Ortho = true;
    Add(new GxLine(Point2d(), Point2d(1, 1)));
    Database().RegenerateDrawing();
    Database().New();
    EXPECT_FALSE(GetPreference().Ortho);
    EXPECT_EQ(View().RecordCount(), 0);
    EXPECT_TRUE(Device().items.empty());
    // Clear after New drops the block list, image, dimension style and undo history; a second
    // Clear on the emptied database must not fail.
    Database().Clear();
    Database().Clear();
    EXPECT_EQ(Database().BlockList(), nullptr);
    EXPECT_EQ(Database().BackgroundImage(), nullptr);
    EXPECT_EQ(Database().DimStyle(), nullptr);
    EXPECT_EQ(Database().Undo().First(), nullptr);
}

TEST_F(DatabaseViewTest, LayerRowsInListOrder)
{
    // "walls" is added after the layers New made, and the rows follow that list order inside one
    // redraw-off/redraw-on pair.
    Database().LayerList()->GetOrCreateLayer("walls");
    LoggingTreeList tree;
    Database().FillLayerList(tree);
    EXPECT_EQ(tree.log, (std::vector<std::string>{"redraw off", "remove all", "row 0", "row dim", "row walls",
                                                  "redraw on", "invalidate"}));
}

TEST_F(DatabaseViewTest, WorkAreaFromTheView)
{
    // The expected centre is read back from the window the transform reports rather than taken
    // from the two corners passed in.
    View().Transform().ZoomWindow(Point2d(0, 0), Point2d(80, 60));
    const ZoomWindowNode& window = View().Transform().CurrentWindow();
    Database().CenterOnView();
    EXPECT_EQ(Database().WorkAreaCentre(), Point2d((window.x0 + window.x1) / 2, (window.y0 + window.y1) / 2));
}
