#include "drawing/RectangleClipping.h"
#include "drawing/RingClipper.h"

#include "ClipReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

const ClipRect kRect{0.0, 0.0, 10.0, 10.0};

std::vector<ClipVertex> Square(double x1, double y1, double x2, double y2)
{
    return {{x1, y1, 1.0}, {x2, y1, 2.0}, {x2, y2, 3.0}, {x1, y2, 4.0}};
}

void ExpectVertices(const std::vector<ClipVertex>& actual, const std::vector<ClipVertex>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-12) << "vertex " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-12) << "vertex " << i;
        EXPECT_EQ(actual[i].z, expected[i].z) << "vertex " << i;
    }
}

}  // namespace

TEST(RectangleClipping, ClipSegmentToRectCases)
{
    struct Case {
        const char* what;
        double x1, y1, x2, y2;
        int16_t result;
        double ex1, ey1, ex2, ey2;
        int16_t side1, side2;
    };
    const Case cases[] = {
        {"wholly inside", 1, 2, 9, 8, 1, 1, 2, 9, 8, 0, 0},
        {"across left to right", -1, 5, 11, 5, 1, 0, 5, 10, 5, 4, 2},
        {"across top to bottom", 5, 12, 5, -2, 1, 5, 10, 5, 0, 3, 1},
        {"ends on the left line from outside", -1, 5, 0, 5, 0, 0, 0, 0, 0, 0, 0},
        {"leaves the left line outwards", 0, 5, -1, 5, 1, 0, 5, 0, 5, 0, 4},
        {"leaves the bottom line outwards", 5, 0, 5, -1, 0, 0, 0, 0, 0, 0, 0},
        {"reaches the bottom line from below", 5, -1, 5, 0, 1, 5, 0, 5, 0, 1, 0},
        {"passes beyond the top-left corner", -1, 9, 1, 12, 0, 0, 0, 0, 0, 0, 0},
        {"below-left point enters through the left", -5, -1, 5, 9, 1, 0, 4, 5, 9, 4, 0},
        {"below-left point enters through the bottom", -1, -5, 9, 5, 1, 4, 0, 9, 5, 1, 0},
        {"inside to above-right, leaves through the right", 5, 5, 15, 11, 1, 5, 5, 10, 8, 0, 2},
        {"inside to above-right, leaves through the top", 5, 5, 11, 15, 1, 5, 5, 8, 10, 0, 3},
        {"corner to corner beyond both", -2, -2, 12, 12, 1, 0, 0, 10, 10, 4, 2},
        {"wholly left", -5, -5, -1, 20, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        int16_t side1 = -1, side2 = -1;
        const int16_t result = ClipSegmentToRect(kRect, x1, y1, x2, y2, side1, side2);
        ASSERT_EQ(result, c.result) << c.what;
        if (result == 0)
            continue;
        EXPECT_DOUBLE_EQ(x1, c.ex1) << c.what;
        EXPECT_DOUBLE_EQ(y1, c.ey1) << c.what;
        EXPECT_DOUBLE_EQ(x2, c.ex2) << c.what;
        EXPECT_DOUBLE_EQ(y2, c.ey2) << c.what;
        EXPECT_EQ(side1, c.side1) << c.what;
        EXPECT_EQ(side2, c.side2) << c.what;
    }
}

TEST(RectangleClipping, ClipSegmentToRectMatchesTheParametricClipper)
{
    std::mt19937 random(37);
    std::uniform_real_distribution<double> coordinate(-8.0, 18.0);
    const ClipRect rect{-1.5, 2.0, 7.25, 9.5};
    for (int i = 0; i < 20000; ++i) {
        const clipref::Segment s{coordinate(random), coordinate(random), coordinate(random), coordinate(random)};
        double x1 = s.x1, y1 = s.y1, x2 = s.x2, y2 = s.y2;
        int16_t side1 = 0, side2 = 0;
        const int16_t result = ClipSegmentToRect(rect, x1, y1, x2, y2, side1, side2);
        const auto expected = clipref::ClipSegment(rect, s);
        ASSERT_EQ(result == 1, expected.has_value()) << i;
        if (!expected)
            continue;
        EXPECT_NEAR(x1, expected->x1, 1e-9) << i;
        EXPECT_NEAR(y1, expected->y1, 1e-9) << i;
        EXPECT_NEAR(x2, expected->x2, 1e-9) << i;
        EXPECT_NEAR(y2, expected->y2, 1e-9) << i;
        // A moved point lies on the side its code names; an unmoved one is the input point.
        const auto checkSide = [&](int16_t side, double x, double y, double ox, double oy) {
            switch (side) {
            case kClipSideNone:
                EXPECT_TRUE(x == ox && y == oy) << i;
                break;
            case kClipSideBottom:
                EXPECT_EQ(y, rect.ymin) << i;
                break;
            case kClipSideRight:
                EXPECT_EQ(x, rect.xmax) << i;
                break;
            case kClipSideTop:
                EXPECT_EQ(y, rect.ymax) << i;
                break;
            default:
                EXPECT_EQ(x, rect.xmin) << i;
                break;
            }
        };
        checkSide(side1, x1, y1, s.x1, s.y1);
        checkSide(side2, x2, y2, s.x2, s.y2);
    }
}

TEST(RectangleClipping, PolygonClippersOnSimpleShapes)
{
    std::vector<ClipVertex> out;
    // A square around the rectangle gives the rectangle itself, in each clipper's corner order.
    const auto around = Square(-5, -5, 15, 15);
    ASSERT_TRUE(ClipPolygonToRect(kRect, around, out));
    ExpectVertices(out, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    ASSERT_TRUE(ClipPolygonToRectByRegions(kRect, around, out));
    ExpectVertices(out, {{10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}});

    // Wholly inside: the same ring, starting with its second vertex.
    const auto inside = Square(2, 3, 6, 7);
    for (auto* clip : {&ClipPolygonToRect, &ClipPolygonToRectByRegions}) {
        ASSERT_TRUE(clip(kRect, inside, out));
        ExpectVertices(out, {inside[1], inside[2], inside[3], inside[0]});
    }

    // Wholly outside and not around the rectangle.
    for (auto* clip : {&ClipPolygonToRect, &ClipPolygonToRectByRegions})
        EXPECT_FALSE(clip(kRect, Square(12, -5, 20, 15), out));

    // Over the top-right corner: the moved points keep their vertex's third value, the corner has 0.
    for (auto* clip : {&ClipPolygonToRect, &ClipPolygonToRectByRegions}) {
        ASSERT_TRUE(clip(kRect, Square(5, 5, 15, 15), out));
        ExpectVertices(out, {{10, 5, 2}, {10, 10, 0}, {5, 10, 4}, {5, 5, 1}});
    }
}

TEST(RectangleClipping, ByRegionsHandlesClockwiseAndStretchesAroundTheRectangle)
{
    std::vector<ClipVertex> out;
    // Clockwise over the top-right corner: the same piece, wound clockwise.
    std::vector<ClipVertex> clockwise = Square(5, 5, 15, 15);
    std::reverse(clockwise.begin(), clockwise.end());
    ASSERT_TRUE(ClipPolygonToRectByRegions(kRect, clockwise, out));
    ExpectVertices(out, {{10, 5, 2}, {5, 5, 1}, {5, 10, 4}, {10, 10, 0}});

    // A big square with a notch from below reaching into the rectangle: the outside stretch leaves
    // at x = 7 and comes back at x = 3 the long way round.
    const std::vector<ClipVertex> notched = {{-5, -5, 1}, {3, -5, 2}, {3, 5, 3}, {7, 5, 4},
                                             {7, -5, 5},  {15, -5, 6}, {15, 15, 7}, {-5, 15, 8}};
    ASSERT_TRUE(ClipPolygonToRectByRegions(kRect, notched, out));
    ExpectVertices(out, {{3, 0, 2}, {3, 5, 3}, {7, 5, 4}, {7, 0, 5}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}});
    // The plain clipper misses the walk round the rectangle.
    ASSERT_TRUE(ClipPolygonToRect(kRect, notched, out));
    EXPECT_EQ(out.size(), 4u);

    // A clockwise ring round the rectangle encloses it too.
    std::vector<ClipVertex> aroundClockwise = Square(-5, -5, 15, 15);
    std::reverse(aroundClockwise.begin(), aroundClockwise.end());
    ASSERT_TRUE(ClipPolygonToRectByRegions(kRect, aroundClockwise, out));
    EXPECT_EQ(out.size(), 4u);
}

TEST(RectangleClipping, ByRegionsEntersThroughACornerFromOutside)
{
    // The triangle's second edge comes from below right into the bottom-right corner exactly; the
    // segment clipper lands a rounding above it. The piece is the sliver between the first two edges
    // (its area by shapely), not the rectangle round it.
    const ClipRect rect{-6.75, 0.5, 5, 15.5};
    const std::vector<ClipVertex> triangle = {{-11.75, 11}, {15.5, -6.25}, {-16, 14}};
    std::vector<ClipVertex> out;
    ASSERT_TRUE(ClipPolygonToRectByRegions(rect, triangle, out));
    double twice = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
        twice += out[i].x * out[(i + 1) % out.size()].y - out[(i + 1) % out.size()].x * out[i].y;
    EXPECT_NEAR(twice / 2.0, 1.8828663670294645, 1e-9);
}

TEST(RectangleClipping, PolygonClippersMatchTheSampledArea)
{
    std::mt19937 random(144);
    std::uniform_real_distribution<double> centre(-4.0, 14.0);
    std::vector<ClipVertex> out;
    const auto check = [&](const std::vector<ClipVertex>& polygon, bool clipped, const std::string& what) {
        const int32_t inputSize = static_cast<int32_t>(polygon.size());
        const int32_t outSize = clipped ? static_cast<int32_t>(out.size()) : 0;
        clipref::ExpectSameAreaInRect(kRect, polygon, {&inputSize, 1}, out, {&outSize, 1}, what);
    };
    // The plain clipper is right for counter-clockwise polygons whose outside stretches do not go
    // round the whole rectangle, as convex ones.
    for (int i = 0; i < 400; ++i) {
        const auto convex = clipref::ConvexPolygon(random, -6.0, 16.0, 12);
        check(convex, ClipPolygonToRect(kRect, convex, out), "convex " + std::to_string(i));
    }
    for (int i = 0; i < 600; ++i) {
        const bool clockwise = i % 2 == 1;
        std::vector<ClipVertex> polygon;
        if (i % 3 == 0)
            polygon = clipref::NotchedPolygon(centre(random) / 4.0 + 3.5, centre(random) / 4.0 + 3.5, 9 + i % 7,
                                              20.0, i % 5, 2.0 + (i % 4), clockwise);
        else
            polygon = clipref::StarPolygon(random, centre(random), centre(random), 5 + i % 17, 1.0, 14.0, clockwise);
        if (i % 4 == 2)  // vertices and edges on the sides
            polygon = clipref::Snapped(polygon);
        check(polygon, ClipPolygonToRectByRegions(kRect, polygon, out), "star " + std::to_string(i));
    }
}

TEST(RectangleClipping, ClipPolyPolygonToRectCompactsTheRingSizes)
{
    std::vector<ClipVertex> vertices = Square(12, 12, 20, 20);  // dropped
    for (const auto& v : Square(5, 5, 15, 15))
        vertices.push_back(v);
    for (const auto& v : Square(-5, -5, 15, 15))
        vertices.push_back(v);
    int32_t sizes[3] = {4, 4, 4};
    std::vector<ClipVertex> out = {{99, 99, 99}};
    int32_t pieces = -1;
    ASSERT_TRUE(ClipPolyPolygonToRect(kRect, vertices, sizes, out, pieces));
    EXPECT_EQ(pieces, 2);
    EXPECT_EQ(sizes[0], 4);
    EXPECT_EQ(sizes[1], 4);
    ExpectVertices(out, {{10, 5, 2}, {10, 10, 0}, {5, 10, 4}, {5, 5, 1},  // the square over a corner
                         {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}});  // the square round the rectangle

    // Nothing left, and sizes that do not fit the vertices, give false.
    int32_t outsideOnly[1] = {4};
    EXPECT_FALSE(ClipPolyPolygonToRect(kRect, std::span(vertices).first(4), outsideOnly, out, pieces));
    EXPECT_EQ(pieces, 0);
    int32_t tooMany[2] = {4, 9};
    int32_t negative[2] = {4, -1};
    out = {{1, 2, 3}};
    EXPECT_FALSE(ClipPolyPolygonToRect(kRect, std::span(vertices).first(12), tooMany, out, pieces));
    EXPECT_FALSE(ClipPolyPolygonToRect(kRect, vertices, negative, out, pieces));
    EXPECT_EQ(tooMany[1], 9);
    ASSERT_EQ(out.size(), 1u);  // refused: nothing changed
}

TEST(RectangleClipping, CrossDiagonal)
{
    const Point2d d1(0, 0), d2(10, 10);
    EXPECT_EQ(CrossDiagonal({-5, 0}, {0, -5}, d1, d2), -1);  // beyond the start
    EXPECT_EQ(CrossDiagonal({15, 10}, {10, 15}, d1, d2), 1);  // beyond the end
    EXPECT_EQ(CrossDiagonal({0, 10}, {10, 0}, d1, d2), 0);    // between
    EXPECT_EQ(CrossDiagonal({-5, 0}, {0, 5}, d1, d2), 0);     // parallel
    // A path touching the line at (-2, -2): from the left side onto it and back counts nothing; from
    // the line to the right side counts once.
    EXPECT_EQ(CrossDiagonal({-4, 0}, {-2, -2}, d1, d2), 0);
    EXPECT_EQ(CrossDiagonal({-2, -2}, {-4, 0}, d1, d2), 0);
    EXPECT_EQ(CrossDiagonal({-2, -2}, {0, -4}, d1, d2), -1);
    EXPECT_EQ(CrossDiagonal({0, -4}, {-2, -2}, d1, d2), -1);
}

TEST(RectangleClipping, ShapesThatOnlyTouchTheRectangleFromOutsideKeepNoArea)
{
    // A segment from the bottom-left corner outwards only touches the rectangle: whatever comes out
    // lies on the segment (here its start).
    {
        const ClipRect rect{0.0, 0.0, 0.25, 2.5};
        double x1 = 0.0, y1 = 0.0, x2 = -12.5, y2 = 14.0;
        int16_t side1 = 0, side2 = 0;
        if (ClipSegmentToRect(rect, x1, y1, x2, y2, side1, side2) != 0) {
            for (const auto& [x, y] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
                EXPECT_NEAR(x, 0.0, 1e-12);
                EXPECT_NEAR(y, 0.0, 1e-12);
            }
        }
    }
    // Rings outside but for a vertex or an edge on a side: nothing of their area is inside.
    struct Case {
        const char* what;
        ClipRect rect;
        std::vector<ClipVertex> ring;
    };
    const Case cases[] = {
        {"a vertex on the left side", {2.0, -0.25, 12.25, 31.75}, {{2, 0}, {-3.75, 6.75}, {-4, -7}}},
        {"a vertex on the bottom-left corner", {2.0, -0.25, 12.25, 31.75}, {{2, -0.25}, {-3.75, 6.75}, {-4, -7}}},
        {"an edge along the top side", {0.0, 0.0, 10.0, 10.0}, {{2, 10}, {8, 10}, {5, 14}}},
        {"an edge through the bottom-right corner", {-13.75, -11.75, -12.5, 11.5},
         {{-16, -16}, {-0.75, -15.25}, {-2, 1}}},
    };
    for (const Case& c : cases) {
        const int32_t size = int32_t(c.ring.size());
        for (const bool clockwise : {false, true}) {
            std::vector<ClipVertex> ring = c.ring;
            if (clockwise)
                std::reverse(ring.begin(), ring.end());
            std::vector<ClipVertex> out;
            const std::string what = std::string(c.what) + (clockwise ? ", clockwise" : "");
            if (ClipPolygonToRectByRegions(c.rect, ring, out)) {
                const int32_t outSize = int32_t(out.size());
                clipref::ExpectSameAreaInRect(c.rect, ring, {&size, 1}, out, {&outSize, 1}, what);
            }
        }
        std::vector<int32_t> sizes = {size};
        std::vector<ClipVertex> out;
        if (ClipRingsToRect(c.rect, c.ring, sizes, out) != 0)
            clipref::ExpectSameAreaInRect(c.rect, c.ring, {&size, 1}, out, sizes, std::string(c.what) + ", rings");
    }
}
