/*
 * Checks the GxEntity base inside the current drawing's database: handle assignment, how the
 * drawing colour is resolved, transforms and grip moves, cloning and CopyFrom, the property rows
 * an entity fills and accepts back, and the saved record's byte layout and loading. Most tests use
 * GxTestPointEntity, whose single point shows what a transform or move did. The fixture calls
 * RegisterTestEntities in its constructor before any test creates, saves or loads an entity.
 * Records are written with SaveBytes or WriteRecords and read back through a ProjectArchive opened
 * over memory, whose ReadTables must run before GetObject.
 */
#include "CurrentDrawing.h"
#include "TestEntities.h"

#include "drawing/AffineMatrix.h"
#include "drawing/GxBlock.h"
#include "drawing/GxEntity.h"
#include "drawing/GxLayer.h"
#include "drawing/IndexColorTable.h"
#include "drawing/PointArray.h"
#include "drawing/PropertyList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
class EntityTest : public CurrentDrawingTest {
protected:
    EntityTest() { RegisterTestEntities(); }

    // Copies pointers to the rows into a vector so the tests can address rows by position.
    static std::vector<const PropertyItem*> Items(const PropertyList& list)
    {
        std::vector<const PropertyItem*> items;
        for (const PropertyItem& item : list.items)
            items.push_back(&item);
        return items;
    }
};
}

TEST_F(EntityTest, NewEntityHasItsDefaults)
{
    // A new entity takes the database's next handle and advances it, so setting 77 gives the
    // entity 77 and leaves 78 next.
    Database().SetNextHandle(ObjectHandle(77));
    const GxEntity entity;
    EXPECT_EQ(entity.Handle().Value(), 77u);
    EXPECT_EQ(Database().NextHandle().Value(), 78u);
    EXPECT_EQ(entity.ColorIndex(), 256);
    EXPECT_EQ(entity.Rgb(), 0xFFFFFFu);
    EXPECT_EQ(entity.LineWidth(), 0.0);
    EXPECT_EQ(entity.Block(), nullptr);
    EXPECT_EQ(entity.Layer(), nullptr);
    EXPECT_EQ(entity.CountObjects(), 1);
    // The name starts as "x" to show that GetTypeName and GetInfoText replace the string's
    // contents rather than append to it.
    std::string name = "x";
    entity.GetTypeName(name);
    EXPECT_EQ(name, "Entity");
    entity.GetInfoText(name);
    EXPECT_EQ(name, "");
    EXPECT_EQ(entity.ReservedQuery(), 0);
    EXPECT_FALSE(entity.ReservedTest(nullptr));
    std::unique_ptr<GxObject> byName = CreateObjectByClassName("GxEntity");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->GetClassDescriptor(), &GxEntity::classDescriptor);
}

TEST_F(EntityTest, DrawingColor)
{
    GxLayer layer;
    layer.SetColor(0x005000);
    struct Case {
        int16_t colorIndex;
        bool onLayer;
        COLORREF expected;
    };
    // Any negative index draws the entity's own RGB. Index 256 draws the layer's colour, or table
    // entry 7 when there is no layer. Indices 0 to 255 read the table, and anything above 255
    // draws black.
    const Case cases[] = {
        {-1, true, 0x00ABCDEF},            // own colour
        {-32768, false, 0x00ABCDEF},
        {256, true, 0x005000},             // by layer
        {256, false, IndexColorTable[7]},  // by layer without a layer: the foreground colour
        {7, true, IndexColorTable[7]},
        {0, true, IndexColorTable[0]},
        {1, true, IndexColorTable[1]},
        {255, true, IndexColorTable[255]},
        {300, true, 0x000000},             // beyond the table: black, never a read past it
        {32767, true, 0x000000},
    };
    for (const Case& c : cases) {
        GxEntity entity;
        entity.SetRgb(0x00ABCDEF);
        entity.SetColorIndex(c.colorIndex);
        if (c.onLayer)
            entity.SetLayer(&layer);
        EXPECT_EQ(entity.DrawingColor(), c.expected) << c.colorIndex;
    }
    // Entry 7 is itself black, so the layerless by-layer case and the out-of-table cases draw the
    // same colour.
    EXPECT_EQ(IndexColorTable[7], 0x000000u);
}

TEST_F(EntityTest, TransformScalesTheLineWidthAndMoveGripsMovesTheWhole)
{
    GxTestPointEntity entity;
    entity.point = Point2d(1, 2);
    entity.SetLineWidth(0.5);
    AffineMatrix scale;
    scale.SetUniformScale(2.0);
    // A uniform scale of 2 doubles the line width from 0.5 to 1 as well as the point.
    entity.Transform(scale);
    EXPECT_EQ(entity.LineWidth(), 1.0);
    EXPECT_EQ(entity.point, Point2d(2, 4));

    DynArray<int32_t> indices;
    indices.Add(5);  // the base ignores the indices
    // The point (2, 4) moves to (12, 3) whatever the indices hold, and the line width does not
    // change.
    entity.MoveGripPoints(indices, Point2d(10, -1));
    EXPECT_EQ(entity.point, Point2d(12, 3));
    EXPECT_EQ(entity.LineWidth(), 1.0);
    // An empty index list still moves the whole entity, here back to the origin.
    entity.MoveStretchPoints(DynArray<int32_t>(), Point2d(-12, -3));
    EXPECT_EQ(entity.point, Point2d(0, 0));

    PointArray grips;
    entity.GetStretchPoints(grips);
    ASSERT_EQ(grips.Count(), 1);
    EXPECT_EQ(grips[0], Point2d(0, 0));

    GxEntity plain;
    PointArray none;
    plain.GetGripPoints(none);
    EXPECT_EQ(none.Count(), 0);
    Point2d minimum(1, 1);
    Point2d maximum(2, 2);
    // The base has no geometry, so GetExtents must leave the caller's minimum and maximum
    // untouched.
    plain.GetExtents(minimum, maximum);
    EXPECT_EQ(minimum, Point2d(1, 1));
    EXPECT_EQ(maximum, Point2d(2, 2));
}

TEST_F(EntityTest, CopiesTakeColourWidthLayerAndBlock)
{
    GxLayer layer;
    GxBlock block;
    GxTestPointEntity source;
    source.SetColorIndex(-1);
    source.SetRgb(0x123456);
    source.SetLineWidth(0.25);
    source.SetLayer(&layer);
    source.SetBlock(&block);
    source.point = Point2d(3, 4);

    // Clone draws the handle that is next at this moment, which the test reads before calling it.
    const ObjectHandle fresh = Database().NextHandle();
    std::unique_ptr<GxObject> cloned = source.Clone();
    ASSERT_TRUE(cloned->IsKindOf(&GxTestPointEntity::classDescriptor));
    const auto& clone = static_cast<const GxTestPointEntity&>(*cloned);
    EXPECT_EQ(clone.Handle(), fresh);
    EXPECT_EQ(clone.ColorIndex(), -1);
    EXPECT_EQ(clone.Rgb(), 0x123456u);
    EXPECT_EQ(clone.LineWidth(), 0.25);
    // The clone points at the same layer and block objects as the source, not at copies.
    EXPECT_EQ(clone.Layer(), &layer);
    EXPECT_EQ(clone.Block(), &block);
    EXPECT_EQ(clone.point, Point2d(3, 4));

    AffineMatrix move;
    move.SetTranslation(1, 1);
    std::unique_ptr<GxEntity> moved = source.TransformedCopy(move);
    // TransformedCopy builds a new entity with its own handle, moves only the copy to (4, 5), and
    // leaves the source at (3, 4).
    EXPECT_NE(moved->Handle(), source.Handle());
    EXPECT_EQ(static_cast<GxTestPointEntity&>(*moved).point, Point2d(4, 5));
    EXPECT_EQ(source.point, Point2d(3, 4));

    // A source of another class gives only its handle.
    GxLayer other;
    GxEntity target;
    target.SetColorIndex(5);
    target.CopyFrom(other);
    EXPECT_EQ(target.Handle(), other.Handle());
    EXPECT_EQ(target.ColorIndex(), 5);
}

TEST_F(EntityTest, FillPropertiesGivesTheCommonRows)
{
    GxLayer layer;
    layer.SetName("dim");
    GxEntity entity;
    entity.SetLayer(&layer);
    PropertyList list;
    ASSERT_TRUE(entity.FillProperties(list));
    EXPECT_EQ(list.typeName, "Entity");
    const std::vector<const PropertyItem*> items = Items(list);
    // The three rows are a group header, the colour and the layer, and neither value row is
    // editable.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->name, "Common");
    EXPECT_EQ(items[0]->kind, PropertyKind::kGroupHeader);
    EXPECT_EQ(items[1]->name, "Color");
    EXPECT_EQ(items[1]->kind, PropertyKind::kColor);
    EXPECT_EQ(items[1]->editable, 0);
    EXPECT_EQ(items[1]->value.GroupCode(), 62);
    EXPECT_EQ(items[2]->name, "Layer");
    EXPECT_EQ(items[2]->kind, PropertyKind::kLayer);
    EXPECT_EQ(items[2]->editable, 0);
    EXPECT_EQ(items[2]->value.GroupCode(), 8);
    EXPECT_EQ(items[2]->value.Text(), "dim");

    GxEntity loose;  // no layer: an empty name, no crash
    PropertyList looseList;
    ASSERT_TRUE(loose.FillProperties(looseList));
    // Without a layer the layer row holds an empty name.
    EXPECT_EQ(Items(looseList)[2]->value.Text(), "");
}

// The colour row the entity fills is read back by the panel and by SetProperty with the same encoding.
TEST_F(EntityTest, ColourRowRoundTripsAndStaysInsideTheTable)
{
    GxLayer layer;
    layer.SetColor(0x005000);
    struct Case {
        int16_t colorIndex;
        int tableIndex;
        COLORREF drawn;
    };
    // The table index is -1 for both by-layer (256) and own colour (-1), because neither names a
    // table entry. The drawn colour matches DrawingColor in each case.
    const Case cases[] = {
        {256, -1, 0x005000},  // by layer shows the layer's colour
        {0, 0, IndexColorTable[0]},
        {1, 1, IndexColorTable[1]},
        {7, 7, IndexColorTable[7]},
        {130, 130, IndexColorTable[130]},
        {255, 255, IndexColorTable[255]},
        {-1, -1, 0x00ABCDEF},  // own colour
    };
    for (const Case& c : cases) {
        GxEntity entity;
        entity.SetLayer(&layer);
        entity.SetRgb(0x00ABCDEF);
        entity.SetColorIndex(c.colorIndex);
        PropertyList list;
        ASSERT_TRUE(entity.FillProperties(list));
        const PropertyItem& color = *Items(list)[1];
        EXPECT_EQ(color.value.ColorIndex(), c.colorIndex);
        EXPECT_EQ(color.value.ColorTableIndex(), c.tableIndex) << c.colorIndex;
        EXPECT_EQ(color.value.DrawnColor(), c.drawn) << c.colorIndex;

        GxEntity other;
        other.SetLayer(&layer);
        // Feeding the filled row to a fresh entity on the same layer must restore the index and
        // therefore the same drawing colour.
        ASSERT_TRUE(other.SetProperty(color));
        EXPECT_EQ(other.ColorIndex(), c.colorIndex);
        EXPECT_EQ(other.DrawingColor(), entity.DrawingColor()) << c.colorIndex;
    }
}

TEST_F(EntityTest, SetPropertyTakesOnlyColourRowsThatNameAColour)
{
    GxEntity entity;
    PropertyItem item;
    item.value.SetInt32(PropertyCode::kColor, 3);
    EXPECT_TRUE(entity.SetProperty(item));
    EXPECT_EQ(entity.ColorIndex(), 3);

    // 0x00070003 keeps only its low 16 bits, 3.
    item.value.SetInt32(PropertyCode::kColor, 0x00070003);  // only the low 16 bits are the index
    EXPECT_TRUE(entity.SetProperty(item));
    EXPECT_EQ(entity.ColorIndex(), 3);

    // A value that names no colour still returns true but leaves the index at 3.
    item.value.SetInt32(PropertyCode::kColor, 1000);  // names no colour: ignored
    EXPECT_TRUE(entity.SetProperty(item));
    EXPECT_EQ(entity.ColorIndex(), 3);

    // The base ignores a radius row, returns true and leaves the colour alone.
    item.value.SetReal(PropertyCode::kRadius, 5.0);  // not the base's code
    EXPECT_TRUE(entity.SetProperty(item));
    EXPECT_EQ(entity.ColorIndex(), 3);
}

TEST_F(EntityTest, BaseRecordLayout)
{
    GxBlock block;
    block.SetHandle(ObjectHandle::FromWords(2, 1));
    GxLayer layer;
    layer.SetHandle(ObjectHandle(7));
    GxEntity entity;
    entity.SetHandle(ObjectHandle(0x0102));
    entity.SetColorIndex(-1);
    entity.SetRgb(0x00ABCDEF);
    entity.SetLineWidth(1.5);
    entity.SetBlock(&block);
    entity.SetLayer(&layer);
    // After the handle come one owner byte, the colour index as two little-endian bytes, the RGB
    // in four, and the line width as an eight-byte little-endian double. Block and layer handles
    // follow as raw eight-byte values, low word first, so FromWords(2, 1) writes 2 and then 1.
    EXPECT_EQ(SaveBytes(entity), ByteList({0x01, 0x01, 0x02,                       // handle, compact
                                           0xFF,                                   // no owner
                                           0xFF, 0xFF,                             // colour index -1
                                           0xEF, 0xCD, 0xAB, 0x00,                 // RGB
                                           0, 0, 0, 0, 0, 0, 0xF8, 0x3F,           // 1.5
                                           2, 0, 0, 0, 1, 0, 0, 0,                 // block, raw
                                           7, 0, 0, 0, 0, 0, 0, 0}));              // layer, raw

    GxEntity loose;
    loose.SetHandle(ObjectHandle(3));
    const std::vector<uint8_t> bytes = SaveBytes(loose);
    // Handle 3 takes two bytes and 0x0102 three, so the loose record is 2 + 1 + 2 + 4 + 8 + 16 =
    // 33 bytes. With no block or layer, both raw handles are zeros.
    ASSERT_EQ(bytes.size(), 2u + 1 + 2 + 4 + 8 + 16);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 16, bytes.end()), std::vector<uint8_t>(16, 0));
}

TEST_F(EntityTest, RecordWithoutBlockOrLayerLoadsWithNeither)
{
    GxLayer layer;
    GxTestPointEntity entity;
    entity.SetLayer(&layer);  // a layer but no block
    entity.SetColorIndex(42);
    entity.SetLineWidth(0.75);
    entity.point = Point2d(-1, 2);
    const std::vector<uint8_t> bytes = WriteRecords(Database(), {&entity, &layer});

    ProjectArchive reader(&Database());
    reader.OpenMemoryForReading(bytes);
    ASSERT_TRUE(reader.ReadTables());
    // The archive hands the loaded object to the caller, who must delete it.
    std::unique_ptr<GxObject> loaded(reader.GetObject(entity.Handle()));
    ASSERT_NE(loaded, nullptr);
    const auto& copy = static_cast<const GxTestPointEntity&>(*loaded);
    // The layer's record is in the stream, but the loaded copy still ends up with neither block
    // nor layer, while its colour, width and point load as saved.
    EXPECT_EQ(copy.Block(), nullptr);
    EXPECT_EQ(copy.Layer(), nullptr);
    EXPECT_EQ(copy.ColorIndex(), 42);
    EXPECT_EQ(copy.LineWidth(), 0.75);
    EXPECT_EQ(copy.point, Point2d(-1, 2));
}

TEST_F(EntityTest, RecordWhoseLayerHandleNamesABlockFailsToLoad)
{
    GxBlock block;
    GxBlock notALayer;
    GxLayer standIn;  // gives the entity's record the block's handle as its layer handle
    // standIn carries notALayer's handle, so the entity's saved layer handle names a block.
    standIn.SetHandle(notALayer.Handle());
    GxEntity entity;
    entity.SetBlock(&block);
    entity.SetLayer(&standIn);
    const std::vector<uint8_t> bytes = WriteRecords(Database(), {&entity, &block, &notALayer});

    ProjectArchive reader(&Database());
    reader.OpenMemoryForReading(bytes);
    ASSERT_TRUE(reader.ReadTables());
    // The entity fails to load, while the two blocks still load and are fetched only to be
    // deleted.
    EXPECT_EQ(reader.GetObject(entity.Handle()), nullptr);
    delete reader.GetObject(block.Handle());
    delete reader.GetObject(notALayer.Handle());
}
