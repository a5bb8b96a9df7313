/*
 * Tests for clipping rings of TraceVertex to the global TraceClipRectangle. They use two
 * single-ring clippers and ClipRingsToRect, which takes packed rings with their sizes. The fixture
 * sets the rectangle in SetUp and clears it in TearDown. It links the vertices into a ring with
 * RingInsertLast and frees them with RingDeleteAll.
 */
#include "trace/TraceGeometry.h"
#include "trace/TraceVertex.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A ring of vertices through next and prev, freed with the fixture.
class TraceRingClip : public ::testing::Test {
protected:
    // The rectangle spans 0..10 on both axes, as the clipped points show.
    void SetUp() override { TraceClipRectangle = {0, 10, 10, 0}; }
    void TearDown() override
    {
        RingDeleteAll(ring_);
        TraceClipRectangle = {};
    }

    const TraceVertex* Ring(const std::vector<Point3d>& points)
    {
        for (const Point3d& p : points) {
            auto* v = new TraceVertex;
            v->x = p.x;
            v->y = p.y;
            v->z = p.z;
            // RingInsertLast returns the head of the ring, which is kept for freeing.
            ring_ = RingInsertLast(ring_, v);
        }
        return ring_;
    }

    TraceVertex* ring_ = nullptr;
};

void ExpectPoints(const std::vector<Point3d>& actual, const std::vector<Point3d>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(actual[i], expected[i]) << "point " << i;
}

}  // namespace

TEST_F(TraceRingClip, RingOverACornerWithEitherClipper)
{
    // Only the lower-left quarter of the square 5..15 lies inside; the new points at x = 10 and y
    // = 10 take z from a neighbouring vertex, and the corner (10, 10) gets z 0.
    const TraceVertex* first = Ring({{5, 5, 1}, {15, 5, 2}, {15, 15, 3}, {5, 15, 4}});
    for (auto* clip : {&ClipRingToRect, &ClipRingToRectByRegions}) {
        std::vector<Point3d> polygon;
        int32_t count = -1;
        ASSERT_TRUE(clip(first, count, polygon));
        EXPECT_EQ(count, 4);
        ExpectPoints(polygon, {{10, 5, 2}, {10, 10, 0}, {5, 10, 4}, {5, 5, 1}});
    }
    std::vector<Point3d> polygon = {{1, 1, 1}};
    int32_t count = -1;
    // A null ring gives false, a count of zero and an emptied polygon.
    EXPECT_FALSE(ClipRingToRect(nullptr, count, polygon));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(polygon.empty());
}

TEST_F(TraceRingClip, OpenVertexListAndClockwiseRing)
{
    // A list that ends in a null link is taken up to its end; a clockwise ring round the rectangle
    // gives the rectangle only through the clipper by regions.
    Ring({{-5, -5}, {-5, 15}, {15, 15}, {15, -5}});
    // Cutting the tail's link makes an open list; the line after the clip restores the ring before
    // TearDown frees it.
    ring_->prev->next = nullptr;
    std::vector<Point3d> polygon;
    int32_t count = 0;
    ASSERT_TRUE(ClipRingToRectByRegions(ring_, count, polygon));
    ExpectPoints(polygon, {{10, 0}, {10, 10}, {0, 10}, {0, 0}});
    ring_->prev->next = ring_;
}

TEST_F(TraceRingClip, ClipRingsToRectReplacesTheCountsOnSuccess)
{
    const std::vector<Point3d> vertices = {{12, 12}, {20, 12}, {20, 20}, {12, 20},  // dropped
                                           {5, 5},   {15, 5},  {15, 15}, {5, 15}};
    std::vector<int32_t> sizes = {4, 4};
    std::vector<Point3d> out;
    // The first ring lies wholly outside and is dropped, so the sizes shrink to {4}.
    ASSERT_TRUE(ClipRingsToRect(vertices, sizes, out));
    EXPECT_EQ(sizes, std::vector<int32_t>{4});
    EXPECT_EQ(out.size(), 4u);

    std::vector<int32_t> outside = {4};
    // With nothing left inside, the call fails and leaves the sizes as they were.
    EXPECT_FALSE(ClipRingsToRect(vertices, outside, out));
    EXPECT_EQ(outside, std::vector<int32_t>{4});
}
