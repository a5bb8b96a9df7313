/*
 * Feeds polylines, polygons, poly-polygons and rasters to DisplayListBuilder and checks the
 * DisplayItem that Finish packs. An item is opened with BeginItem(mode, handle, layer, box) and
 * then takes a current colour and primitives. Finish returns the item, or null when nothing was
 * drawn, and LastItem keeps the last non-null one. Depending on the mode, the builder joins
 * touching polylines, merges triangles into the previous polygon, records runs (mode 1), keeps or
 * rebuilds a box summary (mode 2), or keeps only the last raster (mode 4).
 */
#include "display/DisplayListBuilder.h"

#include "display/RasterItem.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Copies every stored point of a primitive, including any slots stored after the vertices, as
// float pairs for comparison.
std::vector<std::pair<float, float>> PointsOf(const DisplayPrimitive& p)
{
    std::vector<std::pair<float, float>> out;
    for (uint32_t i = 0; i < p.count; ++i)
        out.emplace_back(p.points[i].x, p.points[i].y);
    return out;
}

using Pts = std::vector<std::pair<float, float>>;

TEST(DisplayListBuilder, PacksOneBlockWithRecordsBoundsAndWords)
{
    DisplayListBuilder builder;
    // Handle 42 and layer 3 are stored as given. Mode 0 adds no flags and no summary.
    builder.BeginItem(0, ObjectHandle(42), 3, nullptr);
    builder.SetColor(0x123456);
    const Point2d line[] = {{0, 0}, {10, 5}, {20, -5}};
    ASSERT_TRUE(builder.AddPolyline(3, line));
    builder.SetColor(0x00FF00);
    const Point2d square[] = {{30, 30}, {40, 30}, {40, 40}, {30, 40}};
    ASSERT_TRUE(builder.AddPolygon(4, square));
    DisplayItem* item = builder.Finish();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(builder.LastItem(), item);
    EXPECT_EQ(item->handle, ObjectHandle(42));
    EXPECT_EQ(item->layerIndex, 3);
    EXPECT_EQ(item->flags, 0u);
    EXPECT_EQ(item->summary, nullptr);
    ASSERT_EQ(item->primitiveCount, 2u);
    const DisplayPrimitive& p0 = item->primitives[0];
    const DisplayPrimitive& p1 = item->primitives[1];
    // The word holds the colour in its low 24 bits and the primitive kind in its top bits: 0x40
    // for the polyline and 0x80 for the polygon.
    EXPECT_EQ(p0.word, 0x40123456u);
    EXPECT_EQ(p1.word, 0x8000FF00u);
    EXPECT_EQ(PointsOf(p0), (Pts{{0, 0}, {10, 5}, {20, -5}}));
    EXPECT_EQ(p1.points, p0.points + 3);  // points of consecutive records follow each other
    // The primitive size is the larger extent: x spans 20 and y spans -5 to 5, which is 10.
    EXPECT_FLOAT_EQ(p0.minY, -5);
    EXPECT_FLOAT_EQ(p0.size, 20);
    EXPECT_FLOAT_EQ(item->minX, 0);
    EXPECT_FLOAT_EQ(item->minY, -5);
    EXPECT_FLOAT_EQ(item->maxX, 40);
    EXPECT_FLOAT_EQ(item->maxY, 40);
    // The item size is likewise the larger extent of the merged bounds: 40 in x and 45 in y.
    EXPECT_FLOAT_EQ(item->size, 45);
    // Both records and all seven points fit in a single heap block.
    EXPECT_EQ(builder.Heap().BlocksInUse(), 1u);
}

TEST(DisplayListBuilder, ItemThatDrawsNothingYieldsNoItem)
{
    DisplayListBuilder builder;
    builder.BeginItem(0, ObjectHandle(1), 0, nullptr);
    const Point2d p[] = {{0, 0}, {1, 1}};
    builder.AddPolyline(2, p);
    DisplayItem* first = builder.Finish();
    builder.BeginItem(0, ObjectHandle(1), 0, nullptr);
    // A zero-point polyline leaves the second item empty, so Finish returns null and LastItem
    // still points at the first item.
    builder.AddPolyline(0, p);  // nothing to draw
    EXPECT_EQ(builder.Finish(), nullptr);
    EXPECT_EQ(builder.LastItem(), first);
}

TEST(DisplayListBuilder, PolyPolygonStoresRingCountSlots)
{
    DisplayListBuilder builder;
    builder.BeginItem(0, ObjectHandle(7), 0, nullptr);
    const Point2d points[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {2, 2}, {4, 2}, {3, 4}};
    const int32_t rings[] = {4, 3};
    // The rings hold 4 and 3 vertices.
    ASSERT_TRUE(builder.AddPolyPolygon(2, points, rings));
    DisplayItem* item = builder.Finish();
    ASSERT_NE(item, nullptr);
    const DisplayPrimitive& p = item->primitives[0];
    EXPECT_EQ(p.word & 0xE0000000u, kPrimitivePolyPolygon);
    // The count of 9 is the 7 vertices plus one slot per ring stored after them. The slots' x
    // values are the ring sizes 4 and 3.
    EXPECT_EQ(p.count, 9u);
    EXPECT_EQ(p.RingCount(), 2u);
    EXPECT_EQ(p.CoordinateCount(), 7u);
    EXPECT_EQ(PointsOf(p)[7], (std::pair<float, float>{4, 0}));
    EXPECT_EQ(PointsOf(p)[8], (std::pair<float, float>{3, 2}));
    EXPECT_FLOAT_EQ(p.maxX, 10);  // bounds from the vertices only
    EXPECT_FLOAT_EQ(p.minY, 0);
}

struct JoinCase {
    const char* name;
    std::vector<Point2d> first;
    std::vector<Point2d> second;
    int primitives;
    Pts points0;
};

TEST(DisplayListBuilder, PolylinesJoinHeadToTail)
{
    // If the second polyline starts where the first ends, it is appended. If it ends where the
    // first starts, it is prepended. Ends within 0.0001 in each coordinate count as touching, and
    // the first polyline's point is kept. A single point after a polyline adds no primitive and is
    // dropped.
    const JoinCase cases[] = {
        {"head to tail", {{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}, 1, {{0, 0}, {1, 0}, {1, 1}}},
        {"ends where the first starts", {{0, 0}, {1, 0}}, {{5, 5}, {0, 0}}, 1, {{5, 5}, {0, 0}, {1, 0}}},
        {"within tolerance", {{5, 5}, {0, 0}}, {{0.0001, -0.0001}, {2, 0}}, 1, {{5, 5}, {0, 0}, {2, 0}}},
        {"just beyond tolerance", {{5, 5}, {0, 0}}, {{0.00011, 0}, {2, 0}}, 2, {{5, 5}, {0, 0}}},
        {"touches neither end", {{0, 0}, {1, 0}}, {{0.5, 3}, {0.5, 4}}, 2, {{0, 0}, {1, 0}}},
        {"lone point after a polyline", {{0, 0}, {1, 0}}, {{7, 7}}, 1, {{0, 0}, {1, 0}}},
    };
    for (const JoinCase& c : cases) {
        DisplayListBuilder builder;
        builder.BeginItem(0, ObjectHandle(1), 0, nullptr);
        builder.AddPolyline(static_cast<int32_t>(c.first.size()), c.first.data());
        builder.AddPolyline(static_cast<int32_t>(c.second.size()), c.second.data());
        DisplayItem* item = builder.Finish();
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(static_cast<int>(item->primitiveCount), c.primitives) << c.name;
        EXPECT_EQ(PointsOf(item->primitives[0]), c.points0) << c.name;
    }
}

TEST(DisplayListBuilder, PolylinesOfAnotherColourStayApart)
{
    DisplayListBuilder builder;
    builder.BeginItem(0, ObjectHandle(1), 0, nullptr);
    const Point2d a[] = {{0, 0}, {1, 0}};
    const Point2d b[] = {{1, 0}, {2, 0}};
    // A colour change starts a new primitive even though the ends touch.
    builder.SetColor(0x0000FF);
    builder.AddPolyline(2, a);
    builder.SetColor(0x00FF00);
    builder.AddPolyline(2, b);
    EXPECT_EQ(builder.Finish()->primitiveCount, 2u);
}

struct MergeCase {
    const char* name;
    uint16_t mode;
    std::vector<Point2d> triangle;
    int primitives;
    Pts polygon;
};

TEST(DisplayListBuilder, TrianglesMergeIntoThePreviousPolygon)
{
    // The first triangle (0,0) (2,0) (1,1) starts the polygon.
    const MergeCase cases[] = {
        {"shared edge, reversed", 0, {{2, 0}, {0, 0}, {1, -1}}, 1, {{0, 0}, {1, -1}, {2, 0}, {1, 1}}},
        {"shared edge, same direction", 0, {{0, 0}, {2, 0}, {1, -1}}, 1, {{0, 0}, {1, -1}, {2, 0}, {1, 1}}},
        {"closing edge", 0, {{1, 1}, {0, 0}, {0, 2}}, 1, {{0, 0}, {2, 0}, {1, 1}, {0, 2}}},
        {"only a vertex shared", 0, {{2, 0}, {3, 0}, {3, 1}}, 2, {{0, 0}, {2, 0}, {1, 1}}},
        {"mode 3 swallows a known vertex", 3, {{2, 0}, {0, 0}, {1, 1}}, 1, {{0, 0}, {2, 0}, {1, 1}}},
        {"mode 0 inserts it again", 0, {{2, 0}, {0, 0}, {1, 1}}, 1, {{0, 0}, {1, 1}, {2, 0}, {1, 1}}},
    };
    for (const MergeCase& c : cases) {
        DisplayListBuilder builder;
        builder.BeginItem(c.mode, ObjectHandle(1), 0, nullptr);
        const Point2d first[] = {{0, 0}, {2, 0}, {1, 1}};
        builder.AddPolygon(3, first);
        builder.AddPolygon(3, c.triangle.data());
        DisplayItem* item = builder.Finish();
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(static_cast<int>(item->primitiveCount), c.primitives) << c.name;
        EXPECT_EQ(PointsOf(item->primitives[0]), c.polygon) << c.name;
    }
}

TEST(DisplayListBuilder, TriangleStripBecomesOnePolygon)
{
    DisplayListBuilder builder;
    builder.BeginItem(0, ObjectHandle(1), 0, nullptr);
    // A strip along a band: triangles (i, i+1, i+2) of alternating lower and upper vertices.
    std::vector<Point2d> strip;
    // Twelve alternating points make ten triangles. Each triangle after the first adds one vertex,
    // so the merged polygon ends with 12 points.
    for (int i = 0; i < 12; ++i)
        strip.push_back(Point2d(i, i % 2));
    const int triangles = static_cast<int>(strip.size()) - 2;
    for (int t = 0; t < triangles; ++t)
        builder.AddPolygon(3, &strip[static_cast<size_t>(t)]);
    DisplayItem* item = builder.Finish();
    ASSERT_EQ(item->primitiveCount, 1u);
    EXPECT_EQ(item->primitives[0].count, static_cast<uint32_t>(triangles + 2));
}

TEST(DisplayListBuilder, RunModeRecordsRuns)
{
    DisplayListBuilder builder;
    // In mode 1 the three polylines are packed into one primitive of 3 + 2 + 4 = 9 points, and the
    // run summary records each run's length.
    builder.BeginItem(1, ObjectHandle(1), 0, nullptr);
    const Point2d a[] = {{0, 0}, {1, 0}, {2, 0}};
    const Point2d b[] = {{2.5, 3}, {4, 3}};
    const Point2d c[] = {{9, 9}, {9, 8}, {9, 7}, {9, 6}};
    builder.AddPolyline(3, a);
    builder.AddPolyline(2, b);
    builder.AddPolyline(4, c);
    DisplayItem* item = builder.Finish();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->flags, kItemRunSummary);
    ASSERT_EQ(item->primitiveCount, 1u);
    EXPECT_EQ(item->primitives[0].count, 9u);
    const RunSummary* runs = item->Runs();
    ASSERT_NE(runs, nullptr);
    EXPECT_FLOAT_EQ(runs->gap, 3.0f);
    ASSERT_EQ(runs->runCount, 3u);
    EXPECT_EQ(runs->runLengths[0], 3);
    EXPECT_EQ(runs->runLengths[1], 2);
    EXPECT_EQ(runs->runLengths[2], 4);
}

TEST(DisplayListBuilder, RunModeWithoutSecondRunIsPlain)
{
    DisplayListBuilder builder;
    // A single polyline gives no second run, so no summary is kept and the flags stay clear.
    builder.BeginItem(1, ObjectHandle(1), 0, nullptr);
    const Point2d a[] = {{0, 0}, {1, 0}};
    builder.AddPolyline(2, a);
    DisplayItem* item = builder.Finish();
    EXPECT_EQ(item->flags, 0u);
    EXPECT_EQ(item->summary, nullptr);
}

TEST(DisplayListBuilder, BoxSummaryKeptOrReplacedByBounds)
{
    const Point2d stroke[] = {{0, 0}, {4, 2}};
    {
        DisplayListBuilder builder;
        const Point2d box[] = {{0, 2}, {4, 2}, {4, 0}, {0, 0}};  // p2 (4, 0) lies within the bounds
        builder.BeginItem(2, ObjectHandle(1), 0, box);
        builder.AddPolyline(2, stroke);
        DisplayItem* item = builder.Finish();
        const BoxSummary* summary = item->Box();
        ASSERT_NE(summary, nullptr);
        EXPECT_FLOAT_EQ(summary->c2.x, 0);  // c2 = p3
        EXPECT_FLOAT_EQ(summary->c3.x, 4);  // c3 = p2
        EXPECT_FLOAT_EQ(summary->size, 6);  // |p2 - p0| as x + y
    }
    {
        DisplayListBuilder builder;
        // When the box lies away from the strokes, it is rebuilt from the stroke bounds. c0
        // becomes the min-x, max-y corner (0, 2), c2 the max-x, min-y corner (4, 0), and the size
        // comes out as 2.
        const Point2d box[] = {{10, 12}, {14, 12}, {14, 10}, {10, 10}};  // away from the strokes
        builder.BeginItem(2, ObjectHandle(1), 0, box);
        builder.AddPolyline(2, stroke);
        DisplayItem* item = builder.Finish();
        const BoxSummary* summary = item->Box();
        ASSERT_NE(summary, nullptr);
        EXPECT_FLOAT_EQ(summary->c0.x, 0);
        EXPECT_FLOAT_EQ(summary->c0.y, 2);
        EXPECT_FLOAT_EQ(summary->c2.x, 4);
        EXPECT_FLOAT_EQ(summary->c2.y, 0);
        EXPECT_FLOAT_EQ(summary->size, 2);
    }
}

TEST(DisplayListBuilder, RasterItemsKeepTheirRasterAndIgnorePrimitives)
{
    DisplayListBuilder builder;
    // A mode 4 item carries only a raster. The polyline is accepted but left out of the item, and
    // the second AddRaster replaces the first, so the item keeps x 5 and fade 70.
    builder.BeginItem(4, ObjectHandle(9), 0, nullptr);
    const Point2d p[] = {{0, 0}, {1, 1}};
    EXPECT_TRUE(builder.AddPolyline(2, p));
    ASSERT_TRUE(builder.AddRaster(Point2d(1, 2), 30, 40, 80, nullptr));
    ASSERT_TRUE(builder.AddRaster(Point2d(5, 6), 30, 40, 70, nullptr));  // replaces the first
    EXPECT_EQ(builder.RasterCount(), 1);
    DisplayItem* item = builder.Finish();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->flags, kItemRaster);
    EXPECT_EQ(item->primitiveCount, 0u);
    ASSERT_NE(item->Raster(), nullptr);
    EXPECT_FLOAT_EQ(item->Raster()->X(), 5);
    EXPECT_EQ(item->Raster()->Fade(), 70);

    // An image in a plain item keeps no raster, but the raster stays with the builder.
    builder.BeginItem(0, ObjectHandle(10), 0, nullptr);
    builder.AddRaster(Point2d(0, 0), 1, 1, 100, nullptr);
    builder.AddPolyline(2, p);
    DisplayItem* plain = builder.Finish();
    EXPECT_EQ(plain->summary, nullptr);
    // Both rasters stay with the builder until Clear. Clear also forgets the last item and
    // releases the heap.
    EXPECT_EQ(builder.RasterCount(), 2);
    builder.Clear();
    EXPECT_EQ(builder.RasterCount(), 0);
    EXPECT_EQ(builder.LastItem(), nullptr);
    EXPECT_FALSE(builder.Heap().IsCreated());
}

TEST(DisplayListBuilder, UnknownModeBuildsAPlainItem)
{
    DisplayListBuilder builder;
    builder.BeginItem(5, ObjectHandle(1), 0, nullptr);  // flagged for runs, but no run recorded
    const Point2d a[] = {{0, 0}, {1, 0}};
    builder.AddPolyline(2, a);
    DisplayItem* item = builder.Finish();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->flags, 0u);
    EXPECT_EQ(item->Runs(), nullptr);
}

TEST(DisplayListBuilder, ScratchArraysGrowInSteps)
{
    DisplayListBuilder builder;
    builder.BeginItem(0, ObjectHandle(1), 0, nullptr);
    // The 600 points force the scratch arrays to grow, and every point still reaches the packed
    // item.
    std::vector<Point2d> many(600);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = Point2d(static_cast<double>(i), 0.0);
    builder.AddPolyline(600, many.data());
    EXPECT_EQ(builder.PointCount(), 600);
    DisplayItem* item = builder.Finish();
    EXPECT_EQ(item->primitives[0].count, 600u);
    EXPECT_FLOAT_EQ(item->primitives[0].points[599].x, 599);
    // ReleaseScratch empties the scratch points, but the item's points were copied into the heap
    // and still read back.
    builder.ReleaseScratch();
    EXPECT_EQ(builder.PointCount(), 0);
    EXPECT_EQ(item->primitives[0].points[599].x, 599.0f);  // packed items stay
}

}  // namespace
