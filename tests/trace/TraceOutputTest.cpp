// Output of traced primitives into the drawing: entity kinds, ring order, widths, the undo step and
// the placement of pixel coordinates in the drawing.
#include "TracePolylineSupport.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxArc.h"
#include "drawing/GxBlock.h"
#include "drawing/GxCircle.h"
#include "drawing/GxLine.h"
#include "drawing/GxPolyPolygon.h"
#include "drawing/GxPolyline.h"
#include "drawing/HandleArray.h"
#include "drawing/UndoHistory.h"
#include "drawing/UndoRecord.h"
#include "engine/CommandEngine.h"
#include "engine/SessionContext.h"
#include "trace/TraceArc.h"
#include "trace/TraceCircle.h"
#include "trace/TracePolyPolygon.h"
#include "trace/TraceResult.h"

#include <gtest/gtest.h>

#include <numbers>
#include <stdexcept>

namespace {

// Used to convert the degree angles of the arc test to radians.
constexpr double kPi = std::numbers::pi;

// Each test gets its own engine and empty drawing. The engine's session context is installed for
// this thread, so AddToDrawing works on this engine's database, and the destructor restores the
// earlier context.
class TraceOutputTest : public ::testing::Test {
protected:
    // engine_ is declared before previous_, so it is fully built before its context is installed
    // here.
    TraceOutputTest() : previous_(SetThreadSessionContext(&engine_.Context())) { Database().New(); }
    ~TraceOutputTest() override { SetThreadSessionContext(previous_); }

    DrawingDatabase& Database() { return engine_.Database(); }

    // Looks up the entity whose handle sits at that index in the current block; the result is null
    // if it is missing or of another class.
    template <typename T>
    T* Entity(int index)
    {
        return dynamic_cast<T*>(Database().CurrentBlock()->FindEntity(handles[index]));
    }

    CommandEngine engine_;
    SessionContext* previous_;
    TraceResult result;
    HandleArray handles;
};

// With no primitives nothing is written, and no undo record is pushed.
TEST_F(TraceOutputTest, AnEmptyResultPushesNoUndoStep)
{
    UndoRecord* before = Database().Undo().Current();
    result.AddToDrawing(Database(), handles, "0");
    EXPECT_EQ(handles.Count(), 0);
    EXPECT_EQ(Database().Undo().Current(), before);
}

// A closed polyline with a bulge and width, a circle, and an arc become three entities in the
// order added. A single Undo removes them, so they share one undo step.
TEST_F(TraceOutputTest, EveryKindBecomesItsEntityInOneUndoStep)
{
    auto polyline = PolylineOf({{0, 0}, {10, 0}, {10, 10}}, 2.0, true);
    polyline->First()->bulge = 0.5;
    result.AddPrimitive(polyline.release());
    result.AddPrimitive(MakeCircle(Point3d(5, 5), 3.0));
    // An arc from 350 to 10 degrees comes out with its end a full turn on.
    auto* arc = MakeArc(Point3d(0, 0), 4.0, 350.0 * kPi / 180.0, 10.0 * kPi / 180.0);
    // The angles are set again directly on the arc after MakeArc.
    arc->startAngle = 350.0 * kPi / 180.0;
    arc->endAngle = 10.0 * kPi / 180.0;
    result.AddPrimitive(arc);

    result.AddToDrawing(Database(), handles, "0");
    ASSERT_EQ(handles.Count(), 3);
    auto* p = Entity<GxPolyline>(0);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsClosed());
    ASSERT_EQ(p->VertexCount(), 3);
    EXPECT_DOUBLE_EQ(p->Vertex(0)->bulge, 0.5);
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(p->Vertex(i)->startWidth, 2.0);
        EXPECT_DOUBLE_EQ(p->Vertex(i)->endWidth, 2.0);
    }
    auto* c = Entity<GxCircle>(1);
    ASSERT_NE(c, nullptr);
    EXPECT_DOUBLE_EQ(c->Radius(), 3.0);
    // A circle gets zero line width.
    EXPECT_DOUBLE_EQ(c->LineWidth(), 0.0);
    auto* a = Entity<GxArc>(2);
    ASSERT_NE(a, nullptr);
    EXPECT_NEAR(a->StartAngle(), 350.0 * kPi / 180.0, 1e-12);
    // The 10 degree end comes out as 370 degrees, so the end always lies past the start.
    EXPECT_NEAR(a->EndAngle(), 370.0 * kPi / 180.0, 1e-12);

    ASSERT_NE(Database().Undo().Current(), nullptr);
    EXPECT_EQ(Database().Undo().Current()->label, "绘制多义线段");
    std::string label;
    // One Undo is enough to remove the entity, which shows the whole trace went in as one step.
    ASSERT_TRUE(Database().Undo().Undo(label));
    EXPECT_EQ(Database().CurrentBlock()->FindEntity(handles[0]), nullptr);
}

// Rings are added outer (4 vertices), then holes of 3 and 5. They come out as 3, 5, 4: holes in
// the order added, then the outer ring last.
TEST_F(TraceOutputTest, APolyPolygonWritesItsHolesFirstAndTheOuterRingLast)
{
    auto* polygon = new TracePolyPolygon;
    polygon->AddRing(PolylineOf({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 0.0, true).release());
    polygon->AddRing(PolylineOf({{10, 10}, {20, 10}, {20, 20}}, 0.0, true).release());
    polygon->AddRing(PolylineOf({{50, 50}, {60, 50}, {60, 60}, {50, 60}, {50, 55}}, 0.0, true).release());
    result.AddPrimitive(polygon);
    result.AddToDrawing(Database(), handles, "0");
    ASSERT_EQ(handles.Count(), 1);
    auto* entity = Entity<GxPolyPolygon>(0);
    ASSERT_NE(entity, nullptr);
    ASSERT_EQ(entity->RingCount(), 3);
    EXPECT_EQ(entity->Ring(0)->VertexCount(), 3);
    EXPECT_EQ(entity->Ring(1)->VertexCount(), 5);
    EXPECT_EQ(entity->Ring(2)->VertexCount(), 4);
}

TEST_F(TraceOutputTest, TheMappingPlacesPixelsAtTheirWorldPositionAndSize)
{
    // Pixel (0, 0)'s lower-left corner at (100, 200), pixels 0.5 wide.
    const TraceWorldMapping mapping{100.0, 200.0, 0.5, 0.5};
    // Each point maps to the origin plus (pixel + 0.5) times the pixel size. Pixel x 0 becomes 100
    // + 0.5 × 0.5 = 100.25, pixel 20 becomes 110.25, and width 4 becomes 2.
    result.AddPrimitive(PolylineOf({{0, 0}, {20, 0}}, 4.0).release());
    // The centre at 10 maps to 100 + 10.5 × 0.5 = 105.25, and radius 6 × 0.5 gives 3.
    result.AddPrimitive(MakeCircle(Point3d(10, 10), 6.0));
    result.AddToDrawing(Database(), handles, "0", mapping);
    auto* p = Entity<GxPolyline>(0);
    ASSERT_NE(p, nullptr);
    EXPECT_DOUBLE_EQ(p->Vertex(0)->x, 100.25);
    EXPECT_DOUBLE_EQ(p->Vertex(0)->y, 200.25);
    EXPECT_DOUBLE_EQ(p->Vertex(1)->x, 110.25);
    EXPECT_DOUBLE_EQ(p->Vertex(0)->startWidth, 2.0);
    auto* c = Entity<GxCircle>(1);
    ASSERT_NE(c, nullptr);
    EXPECT_DOUBLE_EQ(c->Centre().x, 105.25);
    EXPECT_DOUBLE_EQ(c->Radius(), 3.0);
}

} // namespace

// A trace that cannot write all of its entities writes none: the drawing, the handles and the undo
// history stay as they were, and the caller learns why. Here the third entity's handle is one a
// line of the drawing already holds.
TEST_F(TraceOutputTest, AnEntityThatCannotBeAddedLeavesTheDrawingAsItWas)
{
    GxBlock* block = Database().CurrentBlock();
    auto* line = new GxLine(Point2d(0, 0), Point2d(7, 2));
    ASSERT_TRUE(block->AddEntity(line));
    const ObjectHandle held = line->Handle();
    // The next handle is set two below the line's, so the three new entities would take held-2,
    // held-1 and then the line's own handle.
    Database().SetNextHandle(ObjectHandle(held.Value() - 2));
    result.AddPrimitive(PolylineOf({{0, 0}, {10, 0}, {10, 10}}, 2.0, false).release());
    result.AddPrimitive(MakeCircle(Point3d(5, 5), 3.0));
    result.AddPrimitive(MakeCircle(Point3d(20, 5), 1.0));
    // Entity count and undo position are saved here so the checks can confirm nothing changed.
    const int32_t entitiesBefore = block->CountObjects();
    UndoRecord* undoBefore = Database().Undo().Current();

    // The handle clash throws. Handles, block contents and undo history must then all match the
    // state recorded before the call.
    EXPECT_THROW(result.AddToDrawing(Database(), handles, "0"), std::logic_error);
    EXPECT_EQ(handles.Count(), 0);
    EXPECT_EQ(block->CountObjects(), entitiesBefore);
    EXPECT_EQ(block->FindEntity(held), line);
    EXPECT_EQ(Database().Undo().Current(), undoBefore);
}
