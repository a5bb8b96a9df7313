/*
 * Tests the property value holder and the property list that stores values for display. The value
 * tests cover the empty default, how Assign, the copy constructor and Clear treat text, the typed
 * setters, and how a colour index and its drawn colour are packed together. The list tests check a
 * new list, a group header row, and item rows that keep their own copy of a value.
 */
#include "drawing/PropertyList.h"
#include "drawing/PropertyValue.h"

#include <gtest/gtest.h>

#include <vector>

TEST(PropertyValue, NewValueHasNoValue)
{
    const PropertyValue value;
    EXPECT_EQ(value.GroupCode(), PropertyCode::kNone);
    EXPECT_EQ(value.Text(), "");
    EXPECT_EQ(value.Int32(), 0);
}

// Each copy must own its text: clearing the source, or overwriting a copy, leaves the other
// holders with "Kontur".
TEST(PropertyValue, AssignCopiesTheTextSoClearingTheSourceKeepsIt)
{
    PropertyValue source;
    source.SetText(PropertyCode::kLayerName, "Kontur");
    PropertyValue copy;
    copy.Assign(source);
    source.Clear();
    EXPECT_EQ(source.Text(), "");
    EXPECT_EQ(source.GroupCode(), PropertyCode::kLayerName);  // Clear keeps the code
    EXPECT_EQ(copy.GroupCode(), PropertyCode::kLayerName);
    EXPECT_EQ(copy.Text(), "Kontur");

    PropertyValue constructed(copy);
    copy.SetText(PropertyCode::kReadOnlyText, "changed");
    EXPECT_EQ(constructed.Text(), "Kontur");
    constructed = constructed;  // self-assignment keeps the text
    EXPECT_EQ(constructed.Text(), "Kontur");
}

// Clear only drops text, so a point value and its code stay as they were.
TEST(PropertyValue, ClearOfANonTextValueKeepsTheValue)
{
    PropertyValue value;
    value.SetPoint(PropertyCode::kStartPoint, Point2d(3.5, -4.25));
    value.Clear();
    EXPECT_EQ(value.GroupCode(), PropertyCode::kStartPoint);
    EXPECT_EQ(value.PointValue(), Point2d(3.5, -4.25));
}

// Assigning a real value over a text value must leave Text() empty, so no stale text comes through
// under the new code.
TEST(PropertyValue, AssignOfANonTextValueDropsAnOldText)
{
    PropertyValue value;
    value.SetText(PropertyCode::kLayerName, "old");
    PropertyValue radius;
    radius.SetReal(PropertyCode::kRadius, 2.5);
    value.Assign(radius);
    EXPECT_EQ(value.GroupCode(), PropertyCode::kRadius);
    EXPECT_EQ(value.Real(), 2.5);
    EXPECT_EQ(value.Text(), "");
}

// The raw codes 70 and 90 are accepted as given, and each setter replaces the previous value.
TEST(PropertyValue, IntegersAndRealsAtTheStartOfTheValue)
{
    PropertyValue value;
    value.SetInt16(70, -12);
    EXPECT_EQ(value.Int16(), -12);
    value.SetInt32(90, 70000);
    EXPECT_EQ(value.GroupCode(), 90);
    EXPECT_EQ(value.Int32(), 70000);
    value.SetReal(PropertyCode::kStartAngle, 90.0);
    EXPECT_EQ(value.Real(), 90.0);
    value.SetText(PropertyCode::kRadius, "not a text code");  // stores no text
    EXPECT_EQ(value.Text(), "");
}

// For indices 0 to 255 the table index equals the colour index; 256, negative and larger indices
// give -1. The drawn colour is stored next to the index, and a copy keeps both.
TEST(PropertyValue, ColorRowEncoding)
{
    struct Case {
        int16_t colorIndex;
        COLORREF drawn;
        int tableIndex;
    };
    const Case cases[] = {
        {0, 0x0000FF, 0},     {1, 0x0000FF, 1},  {7, 0x000000, 7}, {255, 0xFFFFFF, 255},
        {256, 0x005000, -1},  // by layer: the layer's colour
        {-1, 0xABCDEF, -1},   // own colour
        {-300, 0x123456, -1}, {300, 0x000000, -1}, {32767, 0, -1},
    };
    for (const Case& c : cases) {
        PropertyValue value;
        value.SetColor(c.colorIndex, c.drawn);
        EXPECT_EQ(value.GroupCode(), PropertyCode::kColor);
        EXPECT_EQ(value.ColorIndex(), c.colorIndex) << c.colorIndex;
        // The index sits in the low 16 bits of the 32-bit word: -300 is stored as the unsigned
        // 16-bit value 65236.
        EXPECT_EQ(value.Int32() & 0xFFFF, static_cast<uint16_t>(c.colorIndex)) << c.colorIndex;
        EXPECT_EQ(value.DrawnColor(), c.drawn) << c.colorIndex;
        EXPECT_EQ(value.ColorTableIndex(), c.tableIndex) << c.colorIndex;
        PropertyValue copy(value);
        EXPECT_EQ(copy.ColorIndex(), c.colorIndex);
        EXPECT_EQ(copy.DrawnColor(), c.drawn);
    }
}

// The sweep covers 110001 words, including words beyond the int16 range. For each one the table
// index must stay in -1..255, and any non-negative index must match ColorIndex().
TEST(PropertyValue, NoColorWordReachesOutsideTheColorTable)
{
    PropertyValue value;
    for (int32_t word = -40000; word <= 70000; ++word) {
        value.SetInt32(PropertyCode::kColor, word);
        const int index = value.ColorTableIndex();
        ASSERT_GE(index, -1) << word;
        ASSERT_LE(index, 255) << word;
        if (index >= 0) {
            ASSERT_EQ(index, value.ColorIndex()) << word;
        }
    }
}

// A new list has no type name, index -1 and no rows. AddGroup appends a header row with no code,
// no grid item and no range that cannot be edited.
TEST(PropertyList, NewListAndGroupHeader)
{
    PropertyList list;
    EXPECT_EQ(list.typeName, "");
    EXPECT_EQ(list.index, -1);
    EXPECT_EQ(list.items.Count(), 0);
    EXPECT_EQ(list.groups.Count(), 0);

    ASSERT_TRUE(list.AddGroup("Geometry (Circle)"));
    ASSERT_EQ(list.items.Count(), 1);
    const PropertyItem& header = *list.items.begin();
    EXPECT_EQ(header.name, "Geometry (Circle)");
    EXPECT_EQ(header.kind, PropertyKind::kGroupHeader);
    EXPECT_EQ(header.value.GroupCode(), PropertyCode::kNone);
    EXPECT_EQ(header.editable, 0);
    EXPECT_EQ(header.gridItemId, PropertyItem::kNoGridItem);
    EXPECT_EQ(header.hasRange, 0);
}

// The first call passes -5..5 with the range flag off, and the stored bounds stay 0.
TEST(PropertyList, AddItemCopiesTheValueAndSetsTheRangeOnlyWhenAsked)
{
    PropertyList list;
    PropertyValue value;
    value.SetText(PropertyCode::kLayerName, "dim");
    ASSERT_TRUE(list.AddItem("Layer", value, false, PropertyKind::kLayer, false, -5.0, 5.0));
    value.SetReal(PropertyCode::kRadius, 12.5);
    ASSERT_TRUE(list.AddItem("Radius", value, true, PropertyKind::kRealG, true, 0.0, 1000.0));
    value.Clear();

    // The pointers are collected in iteration order, which must be insertion order for the index
    // checks below.
    std::vector<const PropertyItem*> items;
    for (const PropertyItem& item : list.items)
        items.push_back(&item);
    ASSERT_EQ(items.size(), 2u);

    EXPECT_EQ(items[0]->name, "Layer");
    EXPECT_EQ(items[0]->value.Text(), "dim");  // its own copy
    EXPECT_EQ(items[0]->editable, 0);
    EXPECT_EQ(items[0]->kind, PropertyKind::kLayer);
    EXPECT_EQ(items[0]->hasRange, 0);
    EXPECT_EQ(items[0]->minimum, 0.0);
    EXPECT_EQ(items[0]->maximum, 0.0);

    EXPECT_EQ(items[1]->name, "Radius");
    EXPECT_EQ(items[1]->value.GroupCode(), PropertyCode::kRadius);
    EXPECT_EQ(items[1]->value.Real(), 12.5);
    EXPECT_EQ(items[1]->editable, 1);
    EXPECT_EQ(items[1]->hasRange, 1);
    EXPECT_EQ(items[1]->minimum, 0.0);
    EXPECT_EQ(items[1]->maximum, 1000.0);
}
