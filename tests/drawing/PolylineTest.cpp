/*
 * Checks polylines and poly-polygons as entities. It covers how their vertices become drawn
 * primitives, and how their records are laid out, saved and reloaded through a project archive. It
 * also covers how grips, stretches, snaps, transforms and extents treat them, and how a
 * poly-polygon with a hole draws, picks and prints on a GDI display. Records are written next to a
 * following line record, so the bytes' index and trailer can be edited to mimic an older or
 * damaged record. A ring handed to a poly-polygon takes its source polyline's vertices and handle.
 */
#include "EntityDrawing.h"
#include "TestEntities.h"

#include "display/GdiDisplayDevice.h"
#include "display/GdiPrintDevice.h"
#include "drawing/AffineMatrix.h"
#include "drawing/GxLayer.h"
#include "drawing/GxLine.h"
#include "drawing/GxPolyPolygon.h"
#include "drawing/GxPolyline.h"
#include "drawing/PointArray.h"
#include "drawing/SnapFeature.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

namespace {

using Kind = RecordingDevice::Primitive;

// Adds one step to the drawing fixture: reading one object back by handle from archive bytes,
// resolved against the fixture's database.
class PolylineTest : public EntityDrawingTest {
protected:
    // Stored objects read back through the index of the bytes, as the project loader reads them.
    std::unique_ptr<GxObject> ReadBack(const std::vector<uint8_t>& bytes, ObjectHandle handle)
    {
        ProjectArchive reader(&Database());
        reader.OpenMemoryForReading(bytes);
        EXPECT_TRUE(reader.ReadTables());
        return std::unique_ptr<GxObject>(reader.GetObject(handle));
    }
};

// Vertex shorthand in the order position, bulge, start width, end width; everything but the
// position defaults to zero.
PolylineVertex V(double x, double y, double bulge = 0, double startWidth = 0, double endWidth = 0)
{
    return PolylineVertex(Point2d(x, y), bulge, startWidth, endWidth);
}

void AddVertices(GxPolyline& polyline, std::initializer_list<PolylineVertex> vertices)
{
    for (const PolylineVertex& v : vertices)
        polyline.AddVertex(v);
}

// Builds the index lists that the grip and stretch moves take.
DynArray<int32_t> Indices(std::initializer_list<int32_t> values)
{
    DynArray<int32_t> indices;
    for (int32_t v : values)
        indices.Add(v);
    return indices;
}

// Reads and writes 4 bytes at any byte offset through memcpy, so no alignment is needed; values
// are in host byte order.
uint32_t ReadU32At(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

void WriteU32At(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    std::memcpy(bytes.data() + at, &v, 4);
}

// Removes one byte from stored records and moves every offset of the index and the trailer that lay
// behind it, as a record written by an older program without that byte would be stored.
void DropByte(std::vector<uint8_t>& bytes, uint32_t at)
{
    // The last 8 bytes hold the index offset, then the class offset. The index opens with its byte
    // length, 16 per entry, and each entry's record offset sits 8 bytes into the entry, after that
    // length word.
    const size_t trailer = bytes.size() - 8;
    const uint32_t indexOffset = ReadU32At(bytes, trailer);
    const uint32_t classOffset = ReadU32At(bytes, trailer + 4);
    const uint32_t entries = ReadU32At(bytes, indexOffset) / 16;
    for (uint32_t i = 0; i < entries; ++i) {
        const size_t field = indexOffset + 4 + 16 * i + 8;
        const uint32_t offset = ReadU32At(bytes, field);
        // Only records lying behind the removed byte move. The index and class offsets are lowered
        // unconditionally, so both are taken to lie behind it.
        if (offset > at)
            WriteU32At(bytes, field, offset - 1);
    }
    WriteU32At(bytes, trailer, indexOffset - 1);
    WriteU32At(bytes, trailer + 4, classOffset - 1);
    // The byte is erased last, after every offset has been read from the unchanged bytes.
    bytes.erase(bytes.begin() + at);
}

// The stored offset of the record of the handle.
uint32_t RecordOffset(const std::vector<uint8_t>& bytes, ObjectHandle handle)
{
    // Without a database only the tables are read, enough to find where a record starts.
    ProjectArchive reader(nullptr);
    reader.OpenMemoryForReading(bytes);
    EXPECT_TRUE(reader.ReadTables());
    return static_cast<uint32_t>(reader.GetObjectOffset(handle));
}

}  // namespace

TEST_F(PolylineTest, RegisteredWithTheirDefaults)
{
    struct Case {
        const char* className;
        const char* typeName;
    };
    // Both classes must be creatable from their class names, derive from GxEntity and report the
    // given type names.
    for (const Case& c : {Case{"GxPolyline", "Polyline"}, Case{"GxPolyPolygon", "PolyPolygon"}}) {
        std::unique_ptr<GxObject> made = CreateObjectByClassName(c.className);
        ASSERT_NE(made, nullptr) << c.className;
        ASSERT_TRUE(made->IsKindOf(&GxEntity::classDescriptor));
        std::string name;
        static_cast<const GxEntity&>(*made).GetTypeName(name);
        EXPECT_EQ(name, c.typeName);
    }
    GxPolyline polyline;
    EXPECT_EQ(polyline.VertexCount(), 0);
    EXPECT_FALSE(polyline.IsClosed());
    // An out-of-range vertex index yields null, and an empty polyline draws nothing.
    EXPECT_EQ(polyline.Vertex(0), nullptr);
    EXPECT_TRUE(Draw(polyline).empty());
}

TEST_F(PolylineTest, RunsOfThinAndWideSegments)
{
    struct Case {
        const char* name;
        std::initializer_list<PolylineVertex> vertices;
        bool closed;
        std::vector<Kind::Kind> kinds;
        std::vector<std::vector<Point2d>> points;  // checked where given
    };
    // Segment i takes vertex i's start width and vertex i+1's end width, so in the tapering case 2
    // gives (0, ±1) and 0 meets at (10, 0). Runs of thin segments become one polyline and runs of
    // wide ones one polygon, out along the left edge and back along the right. In the unmitred
    // case each wide segment keeps its own offset edges: (0, 1)-(1, 1), then (0, 0)-(0, 1) for the
    // upward segment, then back (2, 1)-(2, 0) and (1, -1)-(0, -1).
    const Case cases[] = {
        {"a single vertex: a polyline of one point", {V(3, 4)}, false, {Kind::kPolyline}, {{Point2d(3, 4)}}},
        {"tapering to a point: the other widths play no part",
         {V(0, 0, 0, 2, 5), V(10, 0, 0, 7, 0)},
         false,
         {Kind::kPolygon},
         {{Point2d(0, 1), Point2d(10, 0), Point2d(10, 0), Point2d(0, -1)}}},
        {"a closed square: five points, the first repeated",
         {V(0, 0), V(1, 0), V(1, 1), V(0, 1)},
         true,
         {Kind::kPolyline},
         {{Point2d(0, 0), Point2d(1, 0), Point2d(1, 1), Point2d(0, 1), Point2d(0, 0)}}},
        {"thin, wide, thin",
         {V(0, 0), V(1, 0, 0, 1, 0), V(2, 0, 0, 0, 1), V(3, 0)},
         false,
         {Kind::kPolyline, Kind::kPolygon, Kind::kPolyline},
         {{Point2d(0, 0), Point2d(1, 0)},
          {Point2d(1, 0.5), Point2d(2, 0.5), Point2d(2, -0.5), Point2d(1, -0.5)},
          {Point2d(2, 0), Point2d(3, 0)}}},
        {"wide straight segments are not mitred",
         {V(0, 0, 0, 2, 2), V(1, 0, 0, 2, 2), V(1, 1, 0, 2, 2)},
         false,
         {Kind::kPolygon},
         {{Point2d(0, 1), Point2d(1, 1), Point2d(0, 0), Point2d(0, 1), Point2d(2, 1), Point2d(2, 0), Point2d(1, -1),
           Point2d(0, -1)}}},
        {"a closed wide run ends as one polygon", {V(0, 0, 0, 1, 1), V(4, 0, 0, 1, 1)}, true, {Kind::kPolygon}, {}},
    };
    for (const Case& c : cases) {
        GxPolyline polyline;
        AddVertices(polyline, c.vertices);
        polyline.SetClosed(c.closed);
        const auto primitives = Draw(polyline);
        ASSERT_EQ(primitives.size(), c.kinds.size()) << c.name;
        for (size_t i = 0; i < primitives.size(); ++i) {
            EXPECT_EQ(primitives[i].kind, c.kinds[i]) << c.name << " #" << i;
            // Cases that give no points check only the kinds.
            if (i >= c.points.size())
                continue;
            ASSERT_EQ(primitives[i].points.size(), c.points[i].size()) << c.name << " #" << i;
            for (size_t k = 0; k < c.points[i].size(); ++k)
                EXPECT_TRUE(Near(primitives[i].points[k], c.points[i][k])) << c.name << " #" << i << " point " << k;
        }
    }
}

TEST_F(PolylineTest, BulgesDrawArcsOnTheirSide)
{
    struct Case {
        double bulge;
        double extremeY;  // the arc's point halfway
    };
    // Bulge 1 over the chord (0, 0)-(2, 0) is a half circle of radius 1 about (1, 0). A positive
    // bulge puts its middle at y = -1, a negative one at y = 1.
    for (const Case& c : {Case{1.0, -1.0}, Case{-1.0, 1.0}}) {
        GxPolyline polyline;
        AddVertices(polyline, {V(0, 0, c.bulge), V(2, 0)});
        const auto primitives = Draw(polyline);
        ASSERT_EQ(primitives.size(), 1u);
        const std::vector<Point2d>& points = primitives[0].points;
        // The arc is flattened into a chain of at least 10 points, all on that circle and running
        // from the first vertex to the second.
        ASSERT_GE(points.size(), 10u);
        EXPECT_TRUE(Near(points.front(), Point2d(0, 0), 1e-12)) << c.bulge;
        EXPECT_TRUE(Near(points.back(), Point2d(2, 0), 1e-12)) << c.bulge;
        double extreme = 0.0;
        for (const Point2d& p : points) {
            EXPECT_NEAR(std::hypot(p.x - 1.0, p.y), 1.0, 1e-12) << c.bulge;
            extreme = std::fabs(p.y) > std::fabs(extreme) ? p.y : extreme;
        }
        EXPECT_NEAR(extreme, c.extremeY, 0.01) << c.bulge;
        // From the first vertex to the second: x grows along the list.
        EXPECT_LT(points[1].x, points[points.size() / 2].x);
    }

    // A wide arc: a band of width 1 about radius 1 becomes one polygon between radius 0.5 and 1.5
    // (the inner corners, where the offset chords meet, a little inside), out along the inner (left)
    // side and back along the outer one.
    GxPolyline wide;
    // The first vertex's start width 1 and the second's end width 1 give the arc a constant width
    // of 1; the other two widths are unused.
    AddVertices(wide, {V(0, 0, 1.0, 1, 0), V(2, 0, 0, 0, 1)});
    const auto band = Draw(wide);
    ASSERT_EQ(band.size(), 1u);
    ASSERT_EQ(band[0].kind, Kind::kPolygon);
    const std::vector<Point2d>& outline = band[0].points;
    const size_t half = outline.size() / 2;
    for (size_t i = 0; i < outline.size(); ++i) {
        const double r = std::hypot(outline[i].x - 1.0, outline[i].y);
        // The first half of the outline is expected on the inner circle and the rest on the outer
        // one, within 0.02.
        EXPECT_NEAR(r, i < half ? 0.5 : 1.5, 0.02) << i;
    }
}

TEST_F(PolylineTest, ClosedFlagSurvivesSaveAndReload)
{
    struct Case {
        const char* name;
        bool closed;
        bool dropFlag;  // stored as an older program stored it
        bool loadsClosed;
    };
    const Case cases[] = {
        {"closed", true, false, true},
        {"open", false, false, false},
        {"older record of a closed polyline: open as before", true, true, false},
    };
    for (const Case& c : cases) {
        GxPolyline polyline;
        // The vertices carry bulges and widths, so the vertex comparisons after reloading cover
        // all five stored doubles.
        AddVertices(polyline, {V(0, 0, 0.5, 1, 2), V(3, 0), V(3, 4, -0.25)});
        polyline.SetClosed(c.closed);
        polyline.SetColorIndex(4);
        // A record behind the polyline's, so dropping a byte has offsets to move and a following
        // record that must still load.
        GxLine next(Point2d(1, 1), Point2d(2, 2));  // a record behind it
        std::vector<uint8_t> bytes = WriteRecords(Database(), {&polyline, &next});
        if (c.dropFlag)
            DropByte(bytes, RecordOffset(bytes, next.Handle()) - 1);
        std::unique_ptr<GxObject> loaded = ReadBack(bytes, polyline.Handle());
        ASSERT_NE(loaded, nullptr) << c.name;
        const auto& copy = static_cast<const GxPolyline&>(*loaded);
        EXPECT_EQ(copy.IsClosed(), c.loadsClosed) << c.name;
        ASSERT_EQ(copy.VertexCount(), 3) << c.name;
        // A drawing loads hundreds of thousands of polylines: no grow step of spare vertices each.
        EXPECT_EQ(copy.Vertices().Capacity(), 4) << c.name;
        EXPECT_EQ(*copy.Vertex(0), *polyline.Vertex(0)) << c.name;
        EXPECT_EQ(*copy.Vertex(2), *polyline.Vertex(2)) << c.name;
        EXPECT_EQ(copy.ColorIndex(), 4) << c.name;
        std::unique_ptr<GxObject> after = ReadBack(bytes, next.Handle());
        ASSERT_NE(after, nullptr) << c.name;
        EXPECT_EQ(static_cast<const GxLine&>(*after).End(), Point2d(2, 2)) << c.name;
    }

    // The record: entity part, count, five doubles a vertex, the flag.
    GxPolyline closed;
    AddVertices(closed, {V(1, 2)});
    closed.SetClosed(true);
    closed.SetHandle(ObjectHandle(0x12));
    const std::vector<uint8_t> record = SaveBytes(closed);
    // Worked: 3 + 2 + 4 + 8 + 8 + 8 = 33 bytes of entity part, 4 for the count, 40 for the one
    // vertex's five doubles and 1 for the flag, 78 bytes in all.
    ASSERT_EQ(record.size(), 3u + 2 + 4 + 8 + 8 + 8 + 4 + 40 + 1);
    EXPECT_EQ(record.back(), 1);
    // The count starts 45 bytes from the end: 4 bytes of count, then 40 bytes of vertex and the 1
    // flag byte.
    EXPECT_EQ(ReadU32At(record, record.size() - 45), 1u);
}

TEST_F(PolylineTest, DamagedRecordsDoNotLoad)
{
    GxPolyline polyline;
    AddVertices(polyline, {V(0, 0), V(1, 1)});
    GxLine next;
    std::vector<uint8_t> bytes = WriteRecords(Database(), {&polyline, &next});
    // A vertex count beyond the record: nothing is allocated for it and the record is refused.
    const uint32_t countAt = RecordOffset(bytes, next.Handle()) - 1 - 80 - 4;
    ASSERT_EQ(ReadU32At(bytes, countAt), 2u);
    // 3 is one vertex more than the bytes hold; the others are the largest signed and unsigned
    // 32-bit values.
    for (uint32_t count : {3u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        std::vector<uint8_t> damaged = bytes;
        WriteU32At(damaged, countAt, count);
        EXPECT_EQ(ReadBack(damaged, polyline.Handle()), nullptr) << count;
    }
}

TEST_F(PolylineTest, GripsStretchTransformAndSnaps)
{
    GxPolyline polyline;
    // A closed triangle whose first segment is an arc.
    AddVertices(polyline, {V(0, 0, 1.0), V(2, 0), V(2, 2)});
    polyline.SetClosed(true);
    PointArray grips;
    polyline.GetGripPoints(grips);
    ASSERT_EQ(grips.Count(), 3);
    EXPECT_EQ(grips[2], Point2d(2, 2));
    // Vertex 1 moves from (2, 0) to (3, 1); index 7 names no vertex.
    polyline.MoveGripPoints(Indices({1, 7}), Point2d(1, 1));  // an index beyond the vertices is skipped
    EXPECT_EQ(*polyline.Vertex(1), V(3, 1));
    // A stretch moves vertex 0 from (0, 0) to (-1, 0) and keeps its bulge.
    polyline.MoveStretchPoints(Indices({0}), Point2d(-1, 0));
    EXPECT_EQ(*polyline.Vertex(0), V(-1, 0, 1.0));

    SnapFeatureArray features(16);
    AffineMatrix shift;
    shift.SetTranslation(10, 0);
    // Features come out through the matrix: vertex 0 at (-1, 0) starts the first at (9, 0), and
    // vertex 2 at (2, 2) ends the second at (12, 2).
    polyline.GetSnapFeatures(nullptr, Point2d(), 0, shift, features);
    ASSERT_EQ(features.Count(), 2);  // no record for the closing segment; chords for arcs
    EXPECT_EQ(features[0].type, SnapFeature::kLine);
    EXPECT_EQ(features[0].modes, 0x2A3u);
    EXPECT_EQ(features[0].start, Point2d(9, 0));
    EXPECT_EQ(features[1].end, Point2d(12, 2));

    polyline.SetLineWidth(0.5);
    AffineMatrix mirror;
    mirror.SetFlipX();
    // The flip maps (3, 1) to (-3, 1) and leaves the line width as it was.
    polyline.Transform(mirror);
    EXPECT_EQ(polyline.Vertex(0)->bulge, 1.0);  // bulges stay: the arc now bends the other way
    EXPECT_EQ(Point2d(*polyline.Vertex(1)), Point2d(-3, 1));
    EXPECT_EQ(polyline.LineWidth(), 0.5);

    Point2d minimum(0, 0), maximum(0, 0);
    // The expected box is exactly that of the vertices (1, 0), (-3, 1) and (-2, 2). The first
    // segment's half circle, radius about 2.06 around (-1, 0.5), would reach past it, so the
    // extents come from the vertices alone.
    polyline.GetExtents(minimum, maximum);
    EXPECT_EQ(minimum, Point2d(-3, 0));
    EXPECT_EQ(maximum, Point2d(1, 2));

    GxLayer layer;
    layer.SetName("trace");
    polyline.SetLayer(&layer);
    polyline.SetHandle(ObjectHandle(0x2F));
    std::string text;
    // The text gives the type label, the handle in hex, the layer name and the vertex count, one
    // line each.
    polyline.GetInfoText(text);
    EXPECT_EQ(text, "图元类型：多义线段\n句柄:2F,层:trace\n顶点数: 3");
}

TEST_F(PolylineTest, CloneCopiesVerticesAndTheClosedFlag)
{
    GxPolyline polyline;
    AddVertices(polyline, {V(0, 0, 0, 1, 1), V(5, 5)});
    polyline.SetClosed(true);
    // The clone gets a new handle and its own vertex storage, so writing to the copy's vertex
    // leaves the source at 0.
    std::unique_ptr<GxObject> clone = polyline.Clone();
    auto& copy = static_cast<GxPolyline&>(*clone);
    EXPECT_NE(copy.Handle(), polyline.Handle());
    EXPECT_TRUE(copy.IsClosed());
    ASSERT_EQ(copy.VertexCount(), 2);
    copy.Vertex(0)->x = 9;
    EXPECT_EQ(polyline.Vertex(0)->x, 0.0);
}

// ---- Poly-polygons ----

namespace {

// A ring: a square of the side at (x, y), its closing edge bulged as given.
std::unique_ptr<GxPolyline> Square(double x, double y, double side, double closingBulge = 0.0)
{
    auto ring = std::make_unique<GxPolyline>();
    AddVertices(*ring, {V(x, y), V(x + side, y), V(x + side, y + side), V(x, y + side, closingBulge)});
    ring->SetClosed(true);
    return ring;
}

}  // namespace

TEST_F(PolylineTest, RingsMoveIntoThePolyPolygon)
{
    GxPolyPolygon area;
    std::unique_ptr<GxPolyline> outline = Square(0, 0, 10);
    outline->SetColorIndex(3);
    const ObjectHandle outlineHandle = outline->Handle();
    const ObjectHandle next = Database().NextHandle();
    // AddRing empties the source polyline and keeps its handle, colour, vertices and closed flag
    // on the new ring.
    area.AddRing(*outline);
    EXPECT_EQ(Database().NextHandle(), next);  // a ring takes the polyline's handle
    EXPECT_EQ(outline->VertexCount(), 0);
    ASSERT_EQ(area.RingCount(), 1);
    EXPECT_EQ(area.Ring(0)->Handle(), outlineHandle);
    EXPECT_EQ(area.Ring(0)->ColorIndex(), 3);
    EXPECT_EQ(area.Ring(0)->VertexCount(), 4);
    EXPECT_TRUE(area.Ring(0)->IsClosed());
    EXPECT_EQ(area.Ring(1), nullptr);

    // Past the first sixteen rings the earlier ones keep their vertices.
    for (int i = 1; i < 17; ++i)
        area.AddRing(*Square(i, i, 1));
    ASSERT_EQ(area.RingCount(), 17);
    EXPECT_EQ(*area.Ring(0)->Vertex(2), V(10, 10));
    EXPECT_EQ(*area.Ring(15)->Vertex(0), V(15, 15));

    // A clone has its own rings and vertices.
    std::unique_ptr<GxObject> clone = area.Clone();
    auto& copy = static_cast<GxPolyPolygon&>(*clone);
    ASSERT_EQ(copy.RingCount(), 17);
    area.Ring(0)->Vertex(0)->x = -5;
    EXPECT_EQ(copy.Ring(0)->Vertex(0)->x, 0.0);
    // Destroying the clone must leave the rings the original still holds intact.
    clone.reset();
    EXPECT_EQ(area.Ring(16)->VertexCount(), 4);
}

TEST_F(PolylineTest, PolyPolygonGripsAreTheRingsVertices)
{
    GxPolyPolygon area;
    area.AddRing(*Square(0, 0, 1));
    auto five = Square(5, 5, 1);
    five->AddVertex(V(4, 6));
    area.AddRing(*five);
    PointArray grips;
    area.GetGripPoints(grips);
    // Grips are numbered across the rings in order: ring 0 takes 0 to 3, and ring 1, with its
    // added fifth vertex, takes 4 to 8.
    ASSERT_EQ(grips.Count(), 9);
    EXPECT_EQ(grips[6], Point2d(6, 6));  // vertex 2 of the second ring
    area.MoveGripPoints(Indices({6}), Point2d(1, 0));
    EXPECT_EQ(*area.Ring(1)->Vertex(2), V(7, 6));
    EXPECT_EQ(*area.Ring(0)->Vertex(2), V(1, 1));
    // Index 0 is ring 0's first vertex; index 8 is ring 1's last, moving from (4, 6) to (4, 7).
    // Index 40 lies beyond every grip, and ring 1's vertex 3 stays at (5, 6).
    area.MoveStretchPoints(Indices({0, 8, 40}), Point2d(0, 1));
    EXPECT_EQ(*area.Ring(0)->Vertex(0), V(0, 1));
    EXPECT_EQ(*area.Ring(1)->Vertex(3), V(5, 6));
    EXPECT_EQ(*area.Ring(1)->Vertex(4), V(4, 7));

    SnapFeatureArray features(16);
    area.GetSnapFeatures(nullptr, Point2d(), 0, AffineMatrix(), features);
    // Each closed ring gives one feature per segment except the closing one: 3 for the square and
    // 4 for the five-vertex ring. Feature 3 is the first of ring 1 and carries that ring's handle.
    ASSERT_EQ(features.Count(), 3 + 4);
    EXPECT_EQ(features[3].handle, area.Ring(1)->Handle());

    Point2d minimum(2, 2), maximum(2, 2);
    area.GetExtents(minimum, maximum);
    // Ring 1's moved vertices (7, 6) and (4, 7) set the maximum, and ring 0's (1, 0) and (0, 1)
    // set the minimum.
    EXPECT_EQ(minimum, Point2d(0, 0));
    EXPECT_EQ(maximum, Point2d(7, 7));
    std::string text;
    area.SetHandle(ObjectHandle(0xAB));
    area.GetInfoText(text);
    EXPECT_EQ(text, "图元类型：多义线段\n句柄:AB,层:\n多边形数: 2");
}

TEST_F(PolylineTest, PolyPolygonDrawsOneAreaWithHoles)
{
    GxPolyPolygon area;
    // With colour index -1 the primitive is drawn in the RGB value set next.
    area.SetColorIndex(-1);
    area.SetRgb(0x00FF00);
    area.AddRing(*Square(0, 0, 10));
    area.AddRing(*Square(3, 3, 4, 1.0));  // its closing edge is a half circle
    const auto primitives = Draw(area);
    ASSERT_EQ(primitives.size(), 1u);
    EXPECT_EQ(primitives[0].kind, Kind::kPolyPolygon);
    EXPECT_EQ(primitives[0].color, 0x00FF00u);
    const std::vector<Point2d>& points = primitives[0].points;
    // 5 points for the outer square with its start repeated, then the hole's 4 vertices, then at
    // least 8 for its flattened closing arc.
    ASSERT_GE(points.size(), 5u + 4 + 8);  // the arc of the closing edge is flattened
    EXPECT_EQ(points[0], Point2d(0, 0));
    EXPECT_EQ(points[4], Point2d(0, 0));  // each ring ends where it starts
    EXPECT_EQ(points[5], Point2d(3, 3));
    EXPECT_EQ(points.back(), Point2d(3, 3));
    // The half circle from (3, 7) back to (3, 3) bulges to the left of that edge, outside the square.
    double leftmost = 3.0;
    for (size_t i = 5; i < points.size(); ++i)
        leftmost = std::min(leftmost, points[i].x);
    EXPECT_NEAR(leftmost, 1.0, 0.01);
}

TEST_F(PolylineTest, PolyPolygonRingsSurviveSaveAndReload)
{
    GxPolyPolygon area;
    area.SetColorIndex(2);
    area.AddRing(*Square(0, 0, 10));
    auto open = Square(2, 2, 3, -0.5);
    open->SetClosed(false);  // a ring is stored without its flag and read back closed
    area.AddRing(*open);
    area.AddRing(*Square(20, 0, 1));
    GxLine next(Point2d(1, 1), Point2d(2, 2));
    const std::vector<uint8_t> bytes = WriteRecords(Database(), {&area, &next});
    const ObjectHandle counter = Database().NextHandle();
    std::unique_ptr<GxObject> loaded = ReadBack(bytes, area.Handle());
    EXPECT_EQ(Database().NextHandle(), counter);  // loading makes rings without using up handles
    ASSERT_NE(loaded, nullptr);
    const auto& copy = static_cast<const GxPolyPolygon&>(*loaded);
    EXPECT_EQ(copy.ColorIndex(), 2);
    ASSERT_EQ(copy.RingCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(copy.Ring(i)->IsClosed()) << i;
        EXPECT_EQ(copy.Ring(i)->Handle(), area.Ring(i)->Handle()) << i;
        // Each reloaded ring is owned by the reloaded poly-polygon, not by the one that was saved.
        EXPECT_EQ(copy.Ring(i)->Owner(), &copy) << i;
        ASSERT_EQ(copy.Ring(i)->VertexCount(), 4) << i;
        EXPECT_EQ(*copy.Ring(i)->Vertex(3), *area.Ring(i)->Vertex(3)) << i;
    }

    // The ring records follow the entity part with no count and no flag: entity part, then per ring
    // its entity part, count and vertices.
    const size_t entityPart = SaveBytes(GxEntity()).size();
    const std::vector<uint8_t> record = SaveBytes(area);
    // All three rings have four vertices, so each costs one polyline record less its 1-byte flag.
    EXPECT_EQ(record.size(), entityPart + 3 * (SaveBytes(*area.Ring(0)).size() - 1));

    // A record cut inside its last ring is refused.
    std::vector<uint8_t> damaged = bytes;
    // The byte before the next record is the last ring's final byte.
    DropByte(damaged, RecordOffset(bytes, next.Handle()) - 1);
    EXPECT_EQ(ReadBack(damaged, area.Handle()), nullptr);
}

// ---- A poly-polygon in a real display list ----

namespace {

class PolyPolygonDisplayTest : public CurrentDrawingTest {
protected:
    // Puts a GDI display device in the view and maps the window (0, 0)-(100, 100) onto a 100 by
    // 100 viewport, so drawing coordinates and pixels share the range 0 to 100.
    PolyPolygonDisplayTest()
    {
        auto device = std::make_unique<GdiDisplayDevice>();
        device_ = device.get();
        View().SetDevice(std::move(device));
        View().Transform().SetWindowAndViewport(Point2d(0, 0), Point2d(100, 100), 100, 100);
    }
    ViewContext& View() { return Database().View(); }
    // Draws one entity inside a regeneration, between BeginEntity and EndEntity, so picking can
    // report the entity's handle.
    void Show(GxEntity& entity)
    {
        View().BeginRegen(true);
        ASSERT_TRUE(View().BeginEntity(entity.ClassName(), entity.Handle(), "", ObjectHandle(), 0, 0, {}, {}, 0,
                                       nullptr));
        entity.Draw(View());
        View().EndEntity();
        View().EndRegen();
    }
    // Returns the handles of the drawn entities that cross the box, as plain numbers for
    // comparison.
    std::vector<uint64_t> Crossing(double x0, double y0, double x1, double y1)
    {
        HandleArray hits;
        device_->CrossingBox(Point2d(x0, y0), Point2d(x1, y1), 0, View().Transform().LayerStates(), hits);
        std::vector<uint64_t> values;
        for (const ObjectHandle& h : hits)
            values.push_back(h.Value());
        return values;
    }

    GdiDisplayDevice* device_ = nullptr;
};

}  // namespace

TEST_F(PolyPolygonDisplayTest, DrawnHitTestedAndPrintedWithItsHole)
{
    // A COLORREF keeps red in its low byte.
    constexpr COLORREF kRed = 0x0000FF;
    GxPolyPolygon area;
    area.SetColorIndex(-1);
    area.SetRgb(kRed);
    area.AddRing(*Square(10, 10, 60));
    area.AddRing(*Square(30, 30, 20));
    Show(area);
    const uint64_t handle = area.Handle().Value();

    device_->Compose(View().Transform(), true, nullptr);
    const OffscreenDC& frame = device_->FrameBitmap();
    // The outer square spans 10 to 70 and the hole 30 to 50, so (15, 15) and (60, 40) lie in the
    // band, (40, 40) in the hole and (80, 80) outside.
    EXPECT_EQ(frame.PixelAt(15, 15), kRed);
    EXPECT_EQ(frame.PixelAt(60, 40), kRed);
    EXPECT_EQ(frame.PixelAt(40, 40), 0xFFFFFFu);  // the hole
    EXPECT_EQ(frame.PixelAt(80, 80), 0xFFFFFFu);

    // Picked on its outlines as every filled shape, the closing edge of each ring included.
    EXPECT_EQ(Crossing(8, 38, 12, 42), std::vector<uint64_t>{handle});
    // x = 30 is the hole's closing edge and x = 50 its right side; x = 10 above is the outer
    // ring's closing edge.
    EXPECT_EQ(Crossing(28, 38, 32, 42), std::vector<uint64_t>{handle});
    EXPECT_EQ(Crossing(48, 38, 52, 42), std::vector<uint64_t>{handle});
    EXPECT_TRUE(Crossing(38, 38, 42, 42).empty());  // inside the hole, touching no ring

    // The same display list is plotted onto a white QImage through a print device. QImage pixels
    // are 0xAARRGGBB, so red reads 0xFF0000 once the alpha byte is masked off.
    QImage page(100, 100, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    GdiPrintDevice printer(&painter);
    printer.SetExtent(100, 100);
    ASSERT_TRUE(device_->Plot(View().Transform(), printer));
    painter.end();
    EXPECT_EQ(page.pixel(15, 15) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(page.pixel(40, 40) & 0xFFFFFFu, 0xFFFFFFu);
}
