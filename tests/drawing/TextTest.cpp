// The text entity, and text drawn through the view with the drawing's SHX text style.
#include "EntityDrawing.h"
#include "TestEntities.h"

#include "common/ScratchDir.h"
#include "display/TextStyle.h"
#include "drawing/AffineMatrix.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxBlock.h"
#include "drawing/GxLayer.h"
#include "drawing/GxLayerList.h"
#include "drawing/GxText.h"
#include "drawing/PointArray.h"
#include "drawing/ProjectArchive.h"
#include "drawing/SnapFeature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {
// Uses the fixture's Draw, Device, View and Database helpers and adds nothing of its own.
class TextTest : public EntityDrawingTest {};

// Copies the listed values into a DynArray, the index list MoveGripPoints takes.
DynArray<int32_t> Indices(std::initializer_list<int32_t> values)
{
    DynArray<int32_t> indices;
    for (int32_t v : values)
        indices.Add(v);
    return indices;
}

// Starts inverted at plus and minus 1e300 so the first point sets both corners; with no points it
// stays inverted and the area stays zero.
struct Box {
    Point2d low{1e300, 1e300};
    Point2d high{-1e300, -1e300};
    double area = 0.0;
};

// The box and the summed area of the filled triangles drawn.
Box Filled(const std::vector<RecordingDevice::Primitive>& primitives)
{
    Box box;
    for (const auto& primitive : primitives) {
        EXPECT_EQ(primitive.kind, RecordingDevice::Primitive::kPolygon);
        const auto& p = primitive.points;
        if (p.size() == 3)
            box.area += std::abs((p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y)) / 2;
        for (const Point2d& point : p) {
            box.low = Point2d(std::min(box.low.x, point.x), std::min(box.low.y, point.y));
            box.high = Point2d(std::max(box.high.x, point.x), std::max(box.high.y, point.y));
        }
    }
    return box;
}
}

TEST_F(TextTest, RegisteredWithItsDefaults)
{
    std::unique_ptr<GxObject> made = CreateObjectByClassName("GxText");
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->IsKindOf(&GxEntity::classDescriptor));
    const auto& text = static_cast<const GxText&>(*made);
    EXPECT_EQ(text.Insertion(), Point2d());
    EXPECT_EQ(text.Text(), "");
    std::string name;
    text.GetTypeName(name);
    EXPECT_EQ(name, "Text");
}

TEST_F(TextTest, DrawsFilledGlyphsAtAFixedSize)
{
    GxText text(Point2d(1000, 2000), "Ho");
    text.SetHandle(ObjectHandle(0x31));
    const Box drawn = Filled(Draw(text));
    // Glyphs from the baseline at the insertion point, capitals about 0.73 of the 320 cell.
    EXPECT_GT(drawn.low.x, 1000.0);
    // The lowest ink must lie within 9.6 of 1993.6, a little under the baseline at y 2000.
    EXPECT_NEAR(drawn.low.y, 2000.0 - 320 * 0.02, 320 * 0.03);
    // 320 * 0.73 * 0.8398 is about 196.2 above the baseline, with 32 allowed either way.
    EXPECT_NEAR(drawn.high.y - 2000.0, 320 * 0.73 * 0.8398, 320 * 0.1);
    EXPECT_GT(drawn.area, 0.0);

    // Scaled by 2, the insertion point moves and the text keeps its size.
    AffineMatrix doubled;
    doubled.SetUniformScale(2.0);
    text.Transform(doubled);
    // Transform doubles the insertion point from (1000, 2000) to (2000, 4000) but leaves the glyph
    // size alone.
    EXPECT_EQ(text.Insertion(), Point2d(2000, 4000));
    const Box scaled = Filled(Draw(text));
    EXPECT_NEAR(scaled.area, drawn.area, 1e-6 * drawn.area);
    // The glyphs only move: the same area, and the left edge exactly 1000 further right.
    EXPECT_NEAR(scaled.low.x - drawn.low.x, 1000.0, 1e-9);

    // An empty text draws nothing, and says so with true.
    GxText empty;
    empty.SetHandle(ObjectHandle(0x32));
    EXPECT_TRUE(Draw(empty).empty());
}

TEST_F(TextTest, GripsExtentsSnapsAndInfo)
{
    Database().New();
    GxText text(Point2d(3, 4), "abc");
    text.SetHandle(ObjectHandle(0x2A));
    text.SetLayer(Database().LayerList()->FindLayer("0"));
    Point2d low(-100, -100), high(100, 100);
    // The extents are the insertion point alone, whatever the glyphs cover; the starting -100 and
    // 100 corners are overwritten.
    text.GetExtents(low, high);
    EXPECT_EQ(low, Point2d(3, 4));
    EXPECT_EQ(high, Point2d(3, 4));

    PointArray grips;
    text.GetGripPoints(grips);
    ASSERT_EQ(grips.Count(), 1);
    EXPECT_EQ(grips[0], Point2d(3, 4));
    // Index 1 names no grip, since the text has only grip 0, so nothing moves.
    text.MoveGripPoints(Indices({1}), Point2d(3, 4));
    EXPECT_EQ(text.Insertion(), Point2d(3, 4));
    // The point is an offset added to the insertion: (3, 4) + (3, 4) = (6, 8).
    text.MoveGripPoints(Indices({0}), Point2d(3, 4));
    EXPECT_EQ(text.Insertion(), Point2d(6, 8));

    DynArray<SnapFeature> features;
    AffineMatrix shift;
    shift.SetTranslation(1, 1);
    // The one end-point snap is the insertion point passed through the matrix: (6, 8) shifted by
    // (1, 1) is (7, 9).
    text.GetSnapFeatures(nullptr, Point2d(), 0, shift, features);
    ASSERT_EQ(features.Count(), 1);
    EXPECT_EQ(features[0].type, SnapFeature::kPoint);
    EXPECT_EQ(features[0].modes, kSnapEndPoint);
    EXPECT_EQ(features[0].point, Point2d(7, 9));

    std::string info;
    text.GetInfoText(info);
    // The handle appears in hex without leading zeros and the insertion coordinates with four
    // decimals.
    EXPECT_EQ(info, "图元类型：文字\n句柄:2A，层:0\n插入点: X=6.0000, Y=8.0000,\n内容: abc");
}

TEST_F(TextTest, RecordRoundTrips)
{
    GxText text(Point2d(1.5, -2), "abc");
    text.SetHandle(ObjectHandle(0x12));
    std::vector<uint8_t> bytes = SaveBytes(text);
    // Entity record (3 + 2 + 4 + 8 + 8 + 8), insertion point, then the text and its zero byte.
    ASSERT_EQ(bytes.size(), 33u + 16 + 4);
    EXPECT_EQ(std::string(bytes.end() - 4, bytes.end()), std::string("abc\0", 4));
    // An empty text still writes its zero byte.
    EXPECT_EQ(SaveBytes(GxText(Point2d(), "")).size(), 33u + 16 + 1);

    text.SetText("Maß 中");
    // Non-ASCII text written as project records must read back unchanged through the archive's
    // tables.
    const std::vector<uint8_t> records = WriteRecords(Database(), {&text});
    ProjectArchive reader(&Database());
    reader.OpenMemoryForReading(records);
    ASSERT_TRUE(reader.ReadTables());
    // The loaded object is owned here by the unique_ptr.
    std::unique_ptr<GxObject> loaded(reader.GetObject(text.Handle()));
    ASSERT_NE(loaded, nullptr);
    const auto& copy = static_cast<const GxText&>(*loaded);
    EXPECT_EQ(copy.Insertion(), Point2d(1.5, -2));
    EXPECT_EQ(copy.Text(), "Maß 中");

    // Cut inside the text: no zero byte, no load.
    bytes.pop_back();
    ProjectArchive shortReader(&Database());
    shortReader.OpenMemoryForReading(bytes);
    GxText cut;
    EXPECT_FALSE(cut.Load(shortReader));
}

TEST_F(TextTest, TextEntityRoundTripsThroughTheProjectFileAndDraws)
{
    DrawingDatabase& db = Database();
    db.New();
    auto text = std::make_unique<GxText>(Point2d(10, 20), "Tablescan 42");
    text->SetLayer(db.LayerList()->FindLayer("0"));
    GxText* raw = text.get();
    ASSERT_TRUE(db.CurrentBlock()->AddEntity(raw));
    // The block now holds the entity; releasing only after AddEntity succeeded lets the unique_ptr
    // delete it when the assertion stops the test.
    text.release();
    const ObjectHandle handle = raw->Handle();
    ScratchDir scratch;
    ASSERT_EQ(db.SaveProjectFile(scratch.File("text.ksp")), kProjectOk);
    // Emptying the drawing before the load means the one entity found can only have come from the
    // file.
    db.New();
    ASSERT_EQ(db.LoadProjectFile(scratch.File("text.ksp")), kProjectOk);
    ASSERT_EQ(db.CurrentBlock()->Entities().Count(), 1);
    GxEntity* loaded = db.CurrentBlock()->Entities().At(0);
    ASSERT_TRUE(loaded->IsKindOf(&GxText::classDescriptor));
    EXPECT_EQ(loaded->Handle(), handle);
    EXPECT_EQ(static_cast<GxText*>(loaded)->Text(), "Tablescan 42");
    const Box drawn = Filled(Draw(*loaded));
    EXPECT_GT(drawn.area, 0.0);
    EXPECT_NEAR(drawn.low.x, 10.0, 5.0);  // "T" reaches a little left of its origin
}

TEST_F(TextTest, ViewDrawsShapeFontTextAsPolylines)
{
    // The drawing's text style holds the program's txt.shx; its strokes reach the view as polylines.
    Database().New();
    View().BeginRegen(true);
    // Primitives drawn between BeginEntity and EndEntity are recorded under handle 77, where
    // Device().Find looks them up.
    ASSERT_TRUE(View().BeginEntity("GxDimension", ObjectHandle(77), "", ObjectHandle(), 0, 0, {}, {}, 0, nullptr));
    View().DrawText(Point2d(0, 0), 10, 0, "L1", false, Database().GetTextStyle());
    View().EndEntity();
    View().EndRegen();
    const RecordingDevice::Item* item = Device().Find(ObjectHandle(77));
    ASSERT_NE(item, nullptr);
    ASSERT_FALSE(item->primitives.empty());
    double top = 0.0;
    for (const auto& primitive : item->primitives) {
        EXPECT_EQ(primitive.kind, RecordingDevice::Primitive::kPolyline);
        for (const Point2d& p : primitive.points)
            top = std::max(top, p.y);
    }
    // The shape font's strokes reach exactly the height 10 passed to DrawText.
    EXPECT_NEAR(top, 10.0, 1e-9);
}
