#include "drawing/RingClipper.h"

#include "ClipReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

const ClipRect kRect{0.0, 0.0, 10.0, 10.0};

std::vector<ClipVertex> Square(double x1, double y1, double x2, double y2)
{
    return {{x1, y1, 1.0}, {x2, y1, 2.0}, {x2, y2, 3.0}, {x1, y2, 4.0}};
}

std::vector<ClipVertex> Reversed(std::vector<ClipVertex> ring)
{
    std::reverse(ring.begin(), ring.end());
    return ring;
}

// The rings as one vertex array and their sizes.
struct RingSet {
    std::vector<ClipVertex> vertices;
    std::vector<int32_t> sizes;

    void Add(const std::vector<ClipVertex>& ring)
    {
        vertices.insert(vertices.end(), ring.begin(), ring.end());
        sizes.push_back(static_cast<int32_t>(ring.size()));
    }
};

void ExpectRing(const std::vector<ClipVertex>& vertices, size_t first, const std::vector<ClipVertex>& expected)
{
    ASSERT_LE(first + expected.size(), vertices.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(vertices[first + i].x, expected[i].x, 1e-12) << "vertex " << i;
        EXPECT_NEAR(vertices[first + i].y, expected[i].y, 1e-12) << "vertex " << i;
    }
}

}  // namespace

TEST(RingClipper, OneCrossingRingIsClosedAlongTheBoundary)
{
    RingSet rings;
    rings.Add(Square(5, 5, 15, 15));
    std::vector<ClipVertex> out;
    ASSERT_EQ(ClipRingsToRect(kRect, rings.vertices, rings.sizes, out), 1);
    ASSERT_EQ(rings.sizes, std::vector<int32_t>{4});
    // From the entry on the top through the ring's start to the exit on the right, then the corner.
    ExpectRing(out, 0, {{5, 10}, {5, 5}, {10, 5}, {10, 10}});
    EXPECT_EQ(out[0].z, 4.0);  // a moved point keeps its vertex's third value
    EXPECT_EQ(out[3].z, 0.0);  // a corner has 0
}

TEST(RingClipper, RingsAroundInsideAndOutside)
{
    std::vector<ClipVertex> out;
    RingSet around;
    around.Add(Square(-5, -5, 15, 15));
    ASSERT_EQ(ClipRingsToRect(kRect, around.vertices, around.sizes, out), 1);
    ASSERT_EQ(around.sizes, std::vector<int32_t>{4});
    ExpectRing(out, 0, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});

    // An outer ring around the rectangle with a hole wholly inside: the hole as it is, then the
    // rectangle.
    RingSet withHole;
    withHole.Add(Square(-5, -5, 15, 15));
    withHole.Add(Reversed(Square(2, 2, 4, 4)));
    ASSERT_EQ(ClipRingsToRect(kRect, withHole.vertices, withHole.sizes, out), 1);
    ASSERT_EQ(withHole.sizes, (std::vector<int32_t>{4, 4}));
    ExpectRing(out, 0, {{4, 4}, {4, 2}, {2, 2}, {2, 4}});
    ExpectRing(out, 4, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});

    // Nothing inside: 0, and the caller's arrays stay.
    RingSet outside;
    outside.Add(Square(12, 12, 20, 20));
    out = {{7, 7, 7}};
    EXPECT_EQ(ClipRingsToRect(kRect, outside.vertices, outside.sizes, out), 0);
    EXPECT_EQ(outside.sizes, std::vector<int32_t>{4});
    EXPECT_EQ(out.size(), 1u);
}

TEST(RingClipper, RingDippingInTwiceGivesTwoRings)
{
    // Two fingers reaching down into the rectangle from a bar above it.
    RingSet rings;
    rings.Add({{2, 5}, {4, 5}, {4, 20}, {6, 20}, {6, 5}, {8, 5}, {8, 30}, {2, 30}});
    std::vector<ClipVertex> out;
    ASSERT_EQ(ClipRingsToRect(kRect, rings.vertices, rings.sizes, out), 1);
    ASSERT_EQ(rings.sizes, (std::vector<int32_t>{4, 4}));
    ExpectRing(out, 0, {{6, 10}, {6, 5}, {8, 5}, {8, 10}});
    ExpectRing(out, 4, {{2, 10}, {2, 5}, {4, 5}, {4, 10}});
}

TEST(RingClipper, HoleAcrossTheBoundaryAndRefusedRings)
{
    // An outer ring around the rectangle and a hole over its right side: the rectangle with a bite.
    RingSet rings;
    rings.Add(Square(-5, -5, 15, 15));
    rings.Add(Reversed(Square(8, 4, 12, 6)));
    std::vector<ClipVertex> out;
    ASSERT_EQ(ClipRingsToRect(kRect, rings.vertices, rings.sizes, out), 1);
    ASSERT_EQ(rings.sizes, std::vector<int32_t>{8});
    ExpectRing(out, 0, {{10, 4}, {8, 4}, {8, 6}, {10, 6}, {10, 10}, {0, 10}, {0, 0}, {10, 0}});

    // A clockwise ring round the rectangle (the rectangle lies in a hole) refuses the whole call.
    RingSet refused;
    refused.Add(Square(5, 5, 15, 15));
    refused.Add(Reversed(Square(-5, -5, 15, 15)));
    out = {{7, 7, 7}};
    EXPECT_EQ(ClipRingsToRect(kRect, refused.vertices, refused.sizes, out), 0);
    EXPECT_EQ(refused.sizes, (std::vector<int32_t>{4, 4}));
    EXPECT_EQ(out.size(), 1u);

    // Sizes beyond the vertices, and coordinates that are not numbers, are refused too.
    std::vector<int32_t> tooMany = {4, 5};
    EXPECT_EQ(ClipRingsToRect(kRect, refused.vertices, tooMany, out), 0);
    RingSet broken;
    broken.Add({{5, 5}, {std::nan(""), 5}, {15, 15}});
    EXPECT_EQ(ClipRingsToRect(kRect, broken.vertices, broken.sizes, out), 0);
    EXPECT_EQ(out.size(), 1u);
}

TEST(RingClipper, VerticesOnTheBoundary)
{
    std::vector<ClipVertex> out;
    // A ring starting on the bottom side and running inside.
    RingSet onSide;
    onSide.Add({{5, 0}, {8, 4}, {2, 4}});
    ASSERT_EQ(ClipRingsToRect(kRect, onSide.vertices, onSide.sizes, out), 1);
    ASSERT_EQ(onSide.sizes.size(), 1u);
    ExpectRing(out, 0, {{5, 0}, {8, 4}, {2, 4}, {5, 0}});

    // A square outside sharing the rectangle's right side leaves nothing that covers a point.
    RingSet sharing;
    sharing.Add(Square(10, 2, 14, 6));
    if (ClipRingsToRect(kRect, sharing.vertices, sharing.sizes, out) == 1)
        clipref::ExpectSameAreaInRect(kRect, {}, {}, out, sharing.sizes, "sharing");

    // A diamond with its corners on the four sides covers what it covers.
    RingSet diamond;
    diamond.Add({{5, 0}, {10, 5}, {5, 10}, {0, 5}});
    const std::vector<int32_t> diamondSizes = diamond.sizes;
    const std::vector<ClipVertex> diamondVertices = diamond.vertices;
    ASSERT_EQ(ClipRingsToRect(kRect, diamond.vertices, diamond.sizes, out), 1);
    clipref::ExpectSameAreaInRect(kRect, diamondVertices, diamondSizes, out, diamond.sizes, "diamond");
}

TEST(RingClipper, RingsTouchingTheBoundaryInAPoint)
{
    std::vector<ClipVertex> out;
    // A ring round the rectangle that touches its bottom-right corner from outside still encloses it.
    RingSet corner;
    corner.Add({{4, -3}, {12, 1}, {14, 14}, {-4, 14}, {-4, -3}});
    ASSERT_EQ(ClipRingsToRect(kRect, corner.vertices, corner.sizes, out), 1);
    ASSERT_EQ(corner.sizes, std::vector<int32_t>{4});
    ExpectRing(out, 0, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});

    // A hole touching the top side from inside: the rectangle round it, the hole cut out.
    RingSet hole;
    hole.Add(Square(-5, -5, 15, 15));
    hole.Add({{6, 6}, {4, 7}, {3, 9}, {6, 10}, {6, 7}});
    ASSERT_EQ(ClipRingsToRect(kRect, hole.vertices, hole.sizes, out), 1);
    ASSERT_EQ(hole.sizes, std::vector<int32_t>{10});
    ExpectRing(out, 0, {{6, 10}, {6, 7}, {6, 6}, {4, 7}, {3, 9}, {6, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}});
}

TEST(RingClipper, MatchesTheSampledArea)
{
    std::mt19937 random(146);
    std::uniform_real_distribution<double> centre(-3.0, 13.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<ClipVertex> out;
    for (int i = 0; i < 1000; ++i) {
        const ClipRect rect = i % 2 == 0 ? kRect : ClipRect{-1.5, 2.0, 7.0, 9.5};
        // An outer ring star-shaped round its centre with radii 7 to 13; holes at most 5.4 from the
        // centre lie within it and apart from each other.
        RingSet rings;
        const double cx = centre(random), cy = centre(random);
        rings.Add(clipref::StarPolygon(random, cx, cy, 6 + i % 13, 7.0, 13.0, false));
        const int holes = i % 3;
        for (int h = 0; h < holes; ++h) {
            const double side = h == 0 ? -3.0 : 3.0;
            rings.Add(clipref::StarPolygon(random, cx + side, cy + unit(random) - 0.5, 4 + i % 6, 0.8, 2.4, true));
        }
        if (i % 4 >= 2)  // vertices and edges on the sides, rings touching the boundary in a point
            rings.vertices = clipref::Snapped(rings.vertices);
        const RingSet input = rings;
        const std::string what = "rings " + std::to_string(i);
        if (ClipRingsToRect(rect, rings.vertices, rings.sizes, out) == 1)
            clipref::ExpectSameAreaInRect(rect, input.vertices, input.sizes, out, rings.sizes, what);
        else
            clipref::ExpectSameAreaInRect(rect, input.vertices, input.sizes, {}, {}, what);
    }
}
