/*
 * Tests cover the trace geometry helpers. PointInTracePolygon's result codes distinguish the two
 * windings, the boundary, and outside. TracePolyPolygon keeps the outer ring first and its holes
 * after it in a circular chain of next links, and the tests cover its hole filtering, widening of
 * flat rings and arc recognition. TracePointList holds up to four points. TraceImage loads a
 * raster together with its resolution. Small helpers build closed rings from point lists and walk
 * the ring chain.
 */
#include "TracePolylineSupport.h"
#include "TraceSettingsGuard.h"

#include "common/ScratchDir.h"
#include "trace/PointInTracePolygon.h"
#include "trace/TraceImage.h"
#include "trace/TracePointList.h"
#include "trace/TracePolyPolygon.h"

#include <FreeImage.h>

#include <cmath>

namespace {

// Builds a closed, zero-width ring and hands ownership to the caller, which here passes it on to a
// poly-polygon.
TracePolyline* Ring(const std::vector<XY>& points)
{
    return PolylineOf(points, 0, true).release();
}

// Follows next from the first ring until it comes back round, so it depends on the rings forming a
// closed cycle; an area with no ring gives an empty list.
std::vector<TracePolyline*> RingsOf(const TracePolyPolygon& area)
{
    std::vector<TracePolyline*> rings;
    if (TracePolyline* ring = area.FirstRing()) {
        do {
            rings.push_back(ring);
            ring = static_cast<TracePolyline*>(ring->next);
        } while (ring != area.FirstRing());
    }
    return rings;
}

// Points around a circle with increasing angle, offset by 0.1 rad so that no vertex falls on an
// axis.
std::vector<XY> CircleRing(double cx, double cy, double r, int count)
{
    std::vector<XY> points;
    for (int i = 0; i < count; ++i) {
        const double a = 2 * std::numbers::pi * i / count + 0.1;
        points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return points;
}

} // namespace

// Result codes: 1 means inside a counter-clockwise polygon, 2 inside a clockwise one, 0 on an
// edge, a vertex or the closing edge, and -1 outside or for an empty polygon.
TEST(PointInTracePolygon, QuadrantWinding)
{
    const Point3d square[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Point3d reversed[] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const Point3d triangle[] = {{1, 0}, {0, -1}, {-1, 0}};
    struct Case {
        const char* name;
        const Point3d* polygon;
        int count;
        double x, y;
        int expected;
    };
    const Case cases[] = {
        {"inside, counter-clockwise", square, 4, 0.5, 0.5, 1},
        {"inside, clockwise", reversed, 4, 0.5, 0.5, 2},
        {"outside", square, 4, 2, 0.5, -1},
        {"outside on an edge's line", square, 4, 2, 1, -1},
        {"on the right edge", square, 4, 1, 0.5, 0},
        {"on the top edge", square, 4, 0.5, 1, 0},
        {"on a vertex", square, 4, 0, 0, 0},
        {"on a later vertex", square, 4, 1, 1, 0},
        {"on the closing edge of a triangle", triangle, 3, 0, 0, 0},
        {"inside a clockwise triangle", triangle, 3, 0, -0.2, 2},
        {"empty polygon", square, 0, 0.5, 0.5, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointInTracePolygon(c.x, c.y, c.polygon, c.count), c.expected) << c.name;
}

// AddRing ignores null and deletes a ring with one vertex. The first kept ring is the outer one,
// and the vertex count is the sum over all rings, 4 + 5 + 5 = 14.
TEST(TracePolyPolygon, RingsAndTheirCount)
{
    TracePolyPolygon area;
    EXPECT_EQ(area.type, TracePrimitive::kPolyPolygon);
    area.AddRing(nullptr);
    area.AddRing(Ring({{5, 5}})); // one vertex: deleted at once
    EXPECT_EQ(area.FirstRing(), nullptr);
    TracePolyline* outer = Ring({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    TracePolyline* hole1 = Ring({{10, 10}, {20, 10}, {20, 20}, {15, 25}, {10, 20}});
    TracePolyline* hole2 = Ring({{50, 50}, {60, 50}, {60, 60}, {55, 65}, {50, 60}});
    for (TracePolyline* ring : {outer, hole1, hole2})
        area.AddRing(ring);
    EXPECT_EQ(RingsOf(area), (std::vector<TracePolyline*>{outer, hole1, hole2}));
    EXPECT_EQ(area.GetVertexCount(), 14);

    // The outer ring cannot be removed, so the count stays at 3.
    area.RemoveRing(outer); // never the outer ring
    EXPECT_EQ(area.RingCount(), 3);
    area.RemoveRing(hole1);
    EXPECT_EQ(RingsOf(area), (std::vector<TracePolyline*>{outer, hole2}));

    TraceBox box;
    ASSERT_TRUE(area.GetBoundingBox(nullptr, box));
    EXPECT_EQ(box.maxX, 100);
    EXPECT_EQ(box.minY, 0);

    // The marks start at different values so the check shows Mark sets every ring to 1.
    outer->mark = 0;
    hole2->mark = 7;
    area.Mark();
    EXPECT_EQ(outer->mark, 1);
    EXPECT_EQ(hole2->mark, 1);

    // Clone makes new rings (different pointers) with the same points and closed flag.
    std::unique_ptr<TracePrimitive> copy(area.Clone());
    auto& copied = static_cast<TracePolyPolygon&>(*copy);
    ASSERT_EQ(copied.RingCount(), 2);
    EXPECT_NE(copied.FirstRing(), outer);
    EXPECT_EQ(PointsOf(*copied.FirstRing()), PointsOf(*outer));
    EXPECT_TRUE(copied.FirstRing()->closed);

    // After RemoveAll there are no vertices, and GetBoundingBox reports failure.
    area.RemoveAll();
    EXPECT_EQ(area.GetVertexCount(), 0);
    EXPECT_FALSE(area.GetBoundingBox(nullptr, box));
}

// The hole with a vertex at (140, 40), outside the square, is dropped. Holes that only touch the
// outer ring's corner or edge are kept, in their original order.
TEST(TracePolyPolygon, HolesOutsideTheOuterRingAreDropped)
{
    TracePolyPolygon area;
    TracePolyline* outer = Ring({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    TracePolyline* inside = Ring({{10, 10}, {20, 10}, {20, 20}, {10, 20}});
    TracePolyline* oneOut = Ring({{30, 30}, {40, 30}, {140, 40}, {30, 40}});
    TracePolyline* touching = Ring({{0, 0}, {10, 5}, {5, 10}, {2, 8}}); // shares the outer corner
    TracePolyline* onEdge = Ring({{50, 0}, {60, 10}, {40, 10}, {45, 5}});
    for (TracePolyline* ring : {outer, inside, oneOut, touching, onEdge})
        area.AddRing(ring);
    area.DropOutsideHoles();
    EXPECT_EQ(RingsOf(area), (std::vector<TracePolyline*>{outer, inside, touching, onEdge}));
}

// A ring of three collinear vertices becomes a four-vertex strip 0.5 wide. The outer ring goes
// down from its first end, across, and back up; the hole keeps its two ends and closes 0.5 below
// them.
TEST(TracePolyPolygon, FlatThreeVertexRingsAreWidened)
{
    TracePolyPolygon flat;
    flat.AddRing(Ring({{0, 0}, {100, 0}, {50, 0}})); // a flat outer ring, counter-clockwise
    flat.DropOutsideHoles();
    ExpectPoints(*flat.FirstRing(), {{0, 0}, {0, -0.5}, {100, -0.5}, {100, 0}});

    TracePolyPolygon area;
    area.AddRing(Ring({{0, 0}, {100, 0}, {100, 10}, {0, 10}}));
    area.AddRing(Ring({{20, 5}, {40, 5}, {30, 5}})); // a flat hole, clockwise
    area.DropOutsideHoles();
    const auto rings = RingsOf(area);
    ASSERT_EQ(rings.size(), 2u);
    ExpectPoints(*rings[1], {{20, 5}, {40, 5}, {40, 4.5}, {20, 4.5}});
}

TEST(TracePolyPolygon, RingArcsKeepCirclesInTheRings)
{
    // The guard puts the global TraceSettings back after d_MaxDis is changed for this test.
    TraceSettingsGuard guard;
    TraceSettings.d_MaxDis = 2.0;
    TracePolyPolygon area;
    area.AddRing(Ring(CircleRing(0, 0, 40, 8)));
    area.AddRing(Ring(CircleRing(0, 0, 20, 8)));
    // Each 8-point circle collapses to two vertices joined by half-circle bulges: +1 for the outer
    // ring and -1 for the inner one, so their directions differ.
    EXPECT_EQ(area.RecognizeRingArcs(1000), 0);
    const auto rings = RingsOf(area);
    ASSERT_EQ(rings.size(), 2u);
    ASSERT_EQ(rings[0]->GetVertexCount(), 2);
    EXPECT_EQ(rings[0]->First()->bulge, 1);
    ASSERT_EQ(rings[1]->GetVertexCount(), 2);
    EXPECT_EQ(rings[1]->First()->bulge, -1);
    TraceBox box;
    ASSERT_TRUE(area.GetBoundingBox(nullptr, box));
    EXPECT_NEAR(box.maxY, 40, 0.2); // from the flattened rings
}

// MakeQuadPointList fills all four slots, so AddPoint then fails and leaves the count at 4.
// RemoveAllPoints empties the list, after which the bounding box fails.
TEST(TracePointList, HoldsUpToFourPoints)
{
    std::unique_ptr<TracePointList> quad(MakeQuadPointList(0, 0, 4, 0, 4, 3, 0, 3));
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->type, TracePrimitive::kPointList);
    EXPECT_EQ(quad->GetVertexCount(), 4);
    EXPECT_FALSE(quad->AddPoint(9, 9));
    EXPECT_EQ(quad->GetVertexCount(), 4);
    TraceBox box;
    ASSERT_TRUE(quad->GetBoundingBox(nullptr, box));
    EXPECT_EQ(box.maxX, 4);
    EXPECT_EQ(box.maxY, 3);

    std::unique_ptr<TracePrimitive> copy(quad->Clone());
    EXPECT_EQ(copy->GetVertexCount(), 4);
    quad->RemoveAllPoints();
    EXPECT_FALSE(quad->GetBoundingBox(nullptr, box));
}

// The triangle is stored counter-clockwise whichever order its points are given in. SwapLastTwo
// reverses that order, and three collinear points give no list at all.
TEST(TracePointList, TrianglesRunCounterClockwise)
{
    const auto pointsOf = [](const TracePointList& list) {
        Points points;
        const TraceVertex* v = list.FirstPoint();
        do {
            points.emplace_back(v->x, v->y);
            v = v->next;
        } while (v != list.FirstPoint());
        return points;
    };
    std::unique_ptr<TracePointList> triangle(MakeTrianglePointList(0, 0, 0, 1, 1, 0));
    ASSERT_NE(triangle, nullptr);
    EXPECT_EQ(pointsOf(*triangle), (Points{{0, 0}, {1, 0}, {0, 1}}));
    triangle.reset(MakeTrianglePointList(0, 0, 1, 0, 0, 1));
    EXPECT_EQ(pointsOf(*triangle), (Points{{0, 0}, {1, 0}, {0, 1}}));
    triangle->SwapLastTwo();
    EXPECT_EQ(pointsOf(*triangle), (Points{{0, 0}, {0, 1}, {1, 0}}));
    EXPECT_EQ(MakeTrianglePointList(0, 0, 1, 1, 2, 2), nullptr);
}

// FreeImage writes an 8 × 4 24-bit BMP with 3000 and 4000 dots per metre. LoadImage keeps the
// size, the insert point and both resolutions.
TEST(TraceImage, LoadsTheRasterWithItsResolution)
{
    ScratchDir scratch;
    const std::string path = scratch.File("picture.bmp");
    FIBITMAP* bitmap = FreeImage_Allocate(8, 4, 24);
    ASSERT_NE(bitmap, nullptr);
    FreeImage_SetDotsPerMeterX(bitmap, 3000);
    FreeImage_SetDotsPerMeterY(bitmap, 4000);
    ASSERT_TRUE(FreeImage_Save(FIF_BMP, bitmap, path.c_str(), 0));
    FreeImage_Unload(bitmap);

    TraceImage image;
    ASSERT_TRUE(image.LoadImage(path, 10.5, 20.5));
    EXPECT_EQ(image.image.Width(), 8);
    EXPECT_EQ(image.insertX, 10.5);
    EXPECT_EQ(image.pixelsPerMetreX, 3000);
    EXPECT_EQ(image.pixelsPerMetreY, 4000);

    // A failed load zeroes both resolutions but still stores the insert point, as insertY of 2
    // shows.
    EXPECT_FALSE(image.LoadImage(scratch.File("missing.bmp"), 1, 2));
    EXPECT_EQ(image.pixelsPerMetreX, 0);
    EXPECT_EQ(image.pixelsPerMetreY, 0);
    EXPECT_EQ(image.insertY, 2);
}
