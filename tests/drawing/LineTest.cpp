/*
 * Tests GxLine, a two-point entity, on EntityDrawingTest, which records the primitives a drawing
 * produces. The tests cover creation by class name, the record layout and round trip, the switch
 * from polyline to quadrilateral above a width tolerance, and grip and stretch editing. They also
 * check transforms and clones, the info text, snap features through a placement matrix, property
 * rows and edits by group code, and extents. Indices turns an initializer list into the DynArray
 * that the grip and stretch calls take.
 */
#include "EntityDrawing.h"
#include "TestEntities.h"

#include "drawing/AffineMatrix.h"
#include "drawing/Angle.h"
#include "drawing/GxBlock.h"
#include "drawing/GxLayer.h"
#include "drawing/GxLine.h"
#include "drawing/PointArray.h"
#include "drawing/SnapFeature.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

namespace {
class LineTest : public EntityDrawingTest {};

// Copies the values in order into the DynArray form that MoveGripPoints and MoveStretchPoints
// take.
DynArray<int32_t> Indices(std::initializer_list<int32_t> values)
{
    DynArray<int32_t> indices;
    for (int32_t v : values)
        indices.Add(v);
    return indices;
}
}

TEST_F(LineTest, RegisteredWithItsDefaults)
{
    // Creating by the registered class name gives a line with both points at the origin and the
    // type name "Line".
    std::unique_ptr<GxObject> made = CreateObjectByClassName("GxLine");
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->IsKindOf(&GxEntity::classDescriptor));
    const auto& line = static_cast<const GxLine&>(*made);
    EXPECT_EQ(line.Start(), Point2d());
    EXPECT_EQ(line.End(), Point2d());
    std::string name;
    line.GetTypeName(name);
    EXPECT_EQ(name, "Line");
}

TEST_F(LineTest, RecordIsTheEntityRecordThenBothPoints)
{
    GxLine line(Point2d(1.5, -2), Point2d(3, 4.25));
    line.SetHandle(ObjectHandle(0x12));
    const std::vector<uint8_t> bytes = SaveBytes(line);
    // Object part (2 + 1), colour index 2, RGB 4, width 8, block 8, layer 8, then four doubles.
    ASSERT_EQ(bytes.size(), 3u + 2 + 4 + 8 + 8 + 8 + 32);
    const size_t points = bytes.size() - 32;
    double values[4];
    std::memcpy(values, bytes.data() + points, sizeof values);
    EXPECT_EQ(values[0], 1.5);
    EXPECT_EQ(values[1], -2.0);
    EXPECT_EQ(values[2], 3.0);
    EXPECT_EQ(values[3], 4.25);

    line.SetLineWidth(0.75);
    line.SetColorIndex(3);
    // The round trip through the tables carries the width and colour index along with the points.
    const std::vector<uint8_t> records = WriteRecords(Database(), {&line});
    ProjectArchive reader(&Database());
    reader.OpenMemoryForReading(records);
    ASSERT_TRUE(reader.ReadTables());
    std::unique_ptr<GxObject> loaded(reader.GetObject(line.Handle()));
    ASSERT_NE(loaded, nullptr);
    const auto& copy = static_cast<const GxLine&>(*loaded);
    EXPECT_EQ(copy.Start(), line.Start());
    EXPECT_EQ(copy.End(), line.End());
    EXPECT_EQ(copy.LineWidth(), 0.75);
    EXPECT_EQ(copy.ColorIndex(), 3);

    // A record cut inside its points does not load.
    ProjectArchive shortReader(&Database());
    // Dropping the last 4 bytes cuts into the end y value.
    shortReader.OpenMemoryForReading(std::vector<uint8_t>(bytes.begin(), bytes.end() - 4));
    GxLine other;
    EXPECT_FALSE(other.Load(shortReader));
}

TEST_F(LineTest, ThinLinesArePolylinesAndWideOnesQuadrilaterals)
{
    struct Case {
        const char* name;
        double width;
        bool polygon;
    };
    // A polygon appears only when the width is strictly above 1e-7; exactly 1e-7 still draws a
    // polyline.
    const Case cases[] = {
        {"no width", 0.0, false},
        {"width exactly at the tolerance", 1e-7, false},
        {"width just above it", 1.1e-7, true},
        {"wide", 2.0, true},
    };
    for (const Case& c : cases) {
        GxLine line(Point2d(0, 0), Point2d(10, 0));
        // With colour index -1 the primitive takes the line's own RGB value.
        line.SetColorIndex(-1);
        line.SetRgb(0x123456);
        line.SetLineWidth(c.width);
        const auto primitives = Draw(line);
        ASSERT_EQ(primitives.size(), 1u) << c.name;
        EXPECT_EQ(primitives[0].color, 0x123456u) << c.name;
        if (!c.polygon) {
            EXPECT_EQ(primitives[0].kind, RecordingDevice::Primitive::kPolyline) << c.name;
            ASSERT_EQ(primitives[0].points.size(), 2u);
            EXPECT_EQ(primitives[0].points[1], Point2d(10, 0));
        } else {
            EXPECT_EQ(primitives[0].kind, RecordingDevice::Primitive::kPolygon) << c.name;
            ASSERT_EQ(primitives[0].points.size(), 4u) << c.name;
        }
    }

    // The corners: start + h*u, end + h*u, end - h*u, start - h*u with u the left normal.
    GxLine line(Point2d(0, 0), Point2d(10, 0));
    line.SetLineWidth(2.0);
    const auto corners = Draw(line)[0].points;
    EXPECT_TRUE(Near(corners[0], Point2d(0, 1)));
    EXPECT_TRUE(Near(corners[1], Point2d(10, 1)));
    EXPECT_TRUE(Near(corners[2], Point2d(10, -1)));
    EXPECT_TRUE(Near(corners[3], Point2d(0, -1)));

    // A wide line of zero length is a segment of its width parallel to the y axis.
    GxLine dot(Point2d(3, 3), Point2d(3, 3));
    dot.SetLineWidth(1.0);
    const auto degenerate = Draw(dot)[0].points;
    EXPECT_TRUE(Near(degenerate[0], Point2d(3, 3.5)));
    EXPECT_TRUE(Near(degenerate[2], Point2d(3, 2.5)));
}

TEST_F(LineTest, GripsAndStretchPoints)
{
    GxLine line(Point2d(0, 0), Point2d(4, 2));
    PointArray grips;
    // The grips are start, midpoint and end, here (0,0), (2,1) and (4,2). The stretch points are
    // just the two ends.
    line.GetGripPoints(grips);
    ASSERT_EQ(grips.Count(), 3);
    EXPECT_EQ(grips[1], Point2d(2, 1));
    PointArray stretch;
    line.GetStretchPoints(stretch);
    ASSERT_EQ(stretch.Count(), 2);
    EXPECT_EQ(stretch[1], Point2d(4, 2));

    struct Case {
        const char* name;
        std::initializer_list<int32_t> indices;
        bool stretch;
        Point2d start;
        Point2d end;
    };
    // The midpoint grip, or both end grips, shift the whole line by (1,1) just once. A single end
    // grip moves only its end, and for stretching index 0 is the start while any other index is
    // the end. The width never changes.
    const Case cases[] = {
        {"all three grips move the line once", {0, 1, 2}, false, Point2d(1, 1), Point2d(5, 3)},
        {"the midpoint grip alone moves the line", {1}, false, Point2d(1, 1), Point2d(5, 3)},
        {"both end grips", {0, 2}, false, Point2d(1, 1), Point2d(5, 3)},
        {"end grip only", {2}, false, Point2d(0, 0), Point2d(5, 3)},
        {"start grip only", {0}, false, Point2d(1, 1), Point2d(4, 2)},
        {"no grip", {}, false, Point2d(0, 0), Point2d(4, 2)},
        {"any stretch index but 0 is the end", {5}, true, Point2d(0, 0), Point2d(5, 3)},
        {"both stretch points", {0, 1}, true, Point2d(1, 1), Point2d(5, 3)},
    };
    for (const Case& c : cases) {
        GxLine moved(Point2d(0, 0), Point2d(4, 2));
        moved.SetLineWidth(0.5);
        if (c.stretch)
            moved.MoveStretchPoints(Indices(c.indices), Point2d(1, 1));
        else
            moved.MoveGripPoints(Indices(c.indices), Point2d(1, 1));
        EXPECT_EQ(moved.Start(), c.start) << c.name;
        EXPECT_EQ(moved.End(), c.end) << c.name;
        EXPECT_EQ(moved.LineWidth(), 0.5) << c.name;
    }
}

TEST_F(LineTest, TransformScalesTheWidthAndMovesTheEnds)
{
    // A uniform scale of 2 doubles both the points and the width: (1,0) becomes (2,0), (2,1)
    // becomes (4,2), and 0.5 becomes 1.0.
    GxLine line(Point2d(1, 0), Point2d(2, 1));
    line.SetLineWidth(0.5);
    AffineMatrix scale;
    scale.SetUniformScale(2.0);
    line.Transform(scale);
    EXPECT_EQ(line.Start(), Point2d(2, 0));
    EXPECT_EQ(line.End(), Point2d(4, 2));
    EXPECT_EQ(line.LineWidth(), 1.0);

    AffineMatrix mirror;
    mirror.SetFlipX();
    // The flip negates x, and the width stays 1.0. The copy gets its own handle, and the source
    // line is left untouched.
    std::unique_ptr<GxEntity> copy = line.TransformedCopy(mirror);
    const auto& mirrored = static_cast<const GxLine&>(*copy);
    EXPECT_EQ(mirrored.Start(), Point2d(-2, 0));
    EXPECT_EQ(mirrored.End(), Point2d(-4, 2));
    EXPECT_EQ(mirrored.LineWidth(), 1.0);
    EXPECT_NE(mirrored.Handle(), line.Handle());
    EXPECT_EQ(line.Start(), Point2d(2, 0));  // the source stays
}

TEST_F(LineTest, CloneKeepsEverythingButTheHandle)
{
    GxLayer layer;
    GxBlock block;
    GxLine line(Point2d(1, 2), Point2d(3, 4));
    line.SetLayer(&layer);
    line.SetBlock(&block);
    line.SetColorIndex(5);
    line.SetLineWidth(0.25);
    // The clone takes the next handle, but points to the same layer and block objects as the
    // source.
    const ObjectHandle next = Database().NextHandle();
    std::unique_ptr<GxObject> clone = line.Clone();
    ASSERT_TRUE(clone->IsKindOf(&GxLine::classDescriptor));
    const auto& copy = static_cast<const GxLine&>(*clone);
    EXPECT_EQ(copy.Handle(), next);
    EXPECT_EQ(copy.Start(), line.Start());
    EXPECT_EQ(copy.End(), line.End());
    EXPECT_EQ(copy.ColorIndex(), 5);
    EXPECT_EQ(copy.LineWidth(), 0.25);
    EXPECT_EQ(copy.Layer(), &layer);
    EXPECT_EQ(copy.Block(), &block);

    // From an entity of another class only the base fields come.
    GxEntity plain;
    plain.SetColorIndex(9);
    GxLine target(Point2d(7, 7), Point2d(8, 8));
    target.CopyFrom(plain);
    EXPECT_EQ(target.ColorIndex(), 9);
    EXPECT_EQ(target.Start(), Point2d(7, 7));
}

TEST_F(LineTest, DescribesItself)
{
    GxLayer layer;
    layer.SetName("walls");
    GxLine line(Point2d(1, -2.5), Point2d(1.23456, 100));
    line.SetHandle(ObjectHandle(0x1A2B));
    line.SetLayer(&layer);
    std::string text;
    line.GetInfoText(text);
    // Coordinates print with four decimals, so 1.23456 shows as 1.2346, and the handle prints as
    // uppercase hex.
    EXPECT_EQ(text, "Entity type\xEF\xBC\x9ALine\nHandle:1A2B, Layer:walls\nstart point: X=1.0000, Y=-2.5000\n"
                    "end point: X=1.2346, Y=100.0000");
}

TEST_F(LineTest, SnapsAsOneLineRecordThroughThePlacement)
{
    GxLine line(Point2d(0, 0), Point2d(2, 0));
    SnapFeatureArray features(16);
    AffineMatrix shift;
    shift.SetTranslation(5, 1);
    const Point2d cursor(1, 1);
    // The feature's ends are the line's points run through the placement: (0,0) becomes (5,1) and
    // (2,0) becomes (7,1). The modes 0x2A3 are the bits 0x001, 0x002, 0x020, 0x080 and 0x200.
    line.GetSnapFeatures(nullptr, cursor, 0, shift, features);
    ASSERT_EQ(features.Count(), 1);
    EXPECT_EQ(features[0].type, SnapFeature::kLine);
    EXPECT_EQ(features[0].modes, 0x2A3u);
    EXPECT_EQ(features[0].handle, line.Handle());
    EXPECT_EQ(features[0].lineKind, SnapFeature::kSegment);
    EXPECT_EQ(features[0].start, Point2d(5, 1));
    EXPECT_EQ(features[0].end, Point2d(7, 1));
}

TEST_F(LineTest, PropertyRowsAndEdits)
{
    GxLayer layer;
    layer.SetName("0");
    GxLine line(Point2d(1, 2), Point2d(3, 4));
    line.SetLayer(&layer);
    PropertyList list;
    ASSERT_TRUE(line.FillProperties(list));
    EXPECT_EQ(list.typeName, "Line");
    const auto items = Items(list);
    // Three rows come before the geometry header at index 3; the start point uses group code 10
    // and the end point code 11.
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[3]->name, "Geometry (Line)");
    EXPECT_EQ(items[4]->name, "Start Point");
    EXPECT_EQ(items[4]->value.GroupCode(), 10);
    EXPECT_EQ(items[4]->value.PointValue(), Point2d(1, 2));
    EXPECT_TRUE(items[4]->editable);
    EXPECT_EQ(items[4]->kind, PropertyKind::kPoint);
    EXPECT_EQ(items[5]->name, "End Point");
    EXPECT_EQ(items[5]->value.GroupCode(), 11);

    struct Case {
        const char* name;
        PropertyItem item;
        Point2d start;
        Point2d end;
        int16_t color;
    };
    PropertyItem start;
    start.value.SetPoint(10, Point2d(9, 9));
    PropertyItem end;
    end.value.SetPoint(11, Point2d(8, 8));
    PropertyItem color;
    color.value.SetColor(3, 0);
    PropertyItem other;
    other.value.SetPoint(12, Point2d(7, 7));
    // SetProperty returns true for every code, including code 12, which changes nothing. Only the
    // colour row changes the colour index; the other rows leave it at 256.
    const Case cases[] = {
        {"code 10", start, Point2d(9, 9), Point2d(3, 4), 256},
        {"code 11", end, Point2d(1, 2), Point2d(8, 8), 256},
        {"code 62 only the colour", color, Point2d(1, 2), Point2d(3, 4), 3},
        {"another code nothing", other, Point2d(1, 2), Point2d(3, 4), 256},
    };
    for (const Case& c : cases) {
        GxLine edited(Point2d(1, 2), Point2d(3, 4));
        EXPECT_TRUE(edited.SetProperty(c.item)) << c.name;
        EXPECT_EQ(edited.Start(), c.start) << c.name;
        EXPECT_EQ(edited.End(), c.end) << c.name;
        EXPECT_EQ(edited.ColorIndex(), c.color) << c.name;
    }
}

TEST_F(LineTest, ExtentsWidenTheBox)
{
    // GetExtents only widens the box it is given: the minimum y stays 0 because the line's lowest
    // y is 2, and the maximum grows to (3,5).
    GxLine line(Point2d(-1, 5), Point2d(3, 2));
    Point2d minimum(0, 0);
    Point2d maximum(1, 1);
    line.GetExtents(minimum, maximum);
    EXPECT_EQ(minimum, Point2d(-1, 0));
    EXPECT_EQ(maximum, Point2d(3, 5));
}
