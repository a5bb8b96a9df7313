/*
 * Checks the geometric predicates behind hit testing, then the query methods of display items that
 * DisplayListBuilder makes from polylines or polygons. The predicates take float points and return
 * crossings, sides, quadrants, inside or outside codes and squared distances. The item tests
 * compare box, polygon, fence and circle queries case by case. The fixture keeps every builder and
 * the vertex storage of every query polygon alive for the whole test, because the items and
 * HitPolygon values its helpers hand out are used after those helpers return.
 */
#include "display/DisplayListBuilder.h"
#include "display/HitTestPredicates.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

FloatPoint P(float x, float y)
{
    return FloatPoint{x, y};
}

TEST(HitTestPredicates, SegmentsCrossAndMeet)
{
    // The cases show the modes of SegmentsMeet: mode 1 needs the lines' meeting point on the first
    // segment (a, b), and mode 2 needs it on both, ends included. SegmentsCross needs a strict
    // crossing, so a shared end point fails. Parallel and collinear pairs fail in every mode. In
    // "lines meet beyond the second", y = x meets x + y = 3 at (1.5, 1.5), which is inside a..b
    // but 1.5 units back from k along k..l.
    const struct {
        const char* name;
        FloatPoint a, b, k, l;
        bool cross;
        bool meetMode1;
        bool meetMode2;
    } cases[] = {
        {"proper crossing", P(0, 0), P(2, 2), P(0, 2), P(2, 0), true, true, true},
        {"touching at an end", P(0, 0), P(1, 1), P(1, 1), P(2, 0), false, true, true},
        {"lines meet beyond the second", P(0, 0), P(2, 2), P(3, 0), P(4, -1), false, true, false},
        {"lines meet beyond the first", P(0, 0), P(1, 1), P(3, 0), P(0, 3), false, false, false},
        {"parallel", P(0, 0), P(2, 0), P(0, 1), P(2, 1), false, false, false},
        {"collinear overlap", P(0, 0), P(2, 0), P(1, 0), P(3, 0), false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SegmentsCross(c.a, c.b, c.k, c.l), c.cross) << c.name;
        EXPECT_EQ(SegmentsMeet(c.a, c.b, c.k, c.l, 1), c.meetMode1) << c.name;
        EXPECT_EQ(SegmentsMeet(c.a, c.b, c.k, c.l, 2), c.meetMode2) << c.name;
    }
    // The flags start true, so the parallel call shows that they are left untouched. For the next
    // pair the lines meet at (1.5, 1.5), past the end of both segments, and both flags come back
    // false.
    bool onFirst = true, onSecond = true;
    EXPECT_FALSE(SegmentsCross(P(0, 0), P(2, 0), P(0, 1), P(2, 1), &onFirst, &onSecond));
    EXPECT_TRUE(onFirst && onSecond);  // parallel: outputs untouched
    EXPECT_FALSE(SegmentsCross(P(0, 0), P(1, 1), P(3, 0), P(4, -1), &onFirst, &onSecond));
    EXPECT_FALSE(onFirst);
    EXPECT_FALSE(onSecond);
    // Mode 0 asks only whether the infinite lines meet, so the pair that fails modes 1 and 2
    // passes.
    EXPECT_TRUE(SegmentsMeet(P(0, 0), P(1, 1), P(3, 0), P(0, 3), 0));
}

TEST(HitTestPredicates, SidesAndQuadrants)
{
    // SideOfLine gives 1 for a point left of the direction from a to b and -1 for a point right of
    // it.
    EXPECT_EQ(SideOfLine(P(0, 1), P(0, 0), P(1, 0)), 1);
    EXPECT_EQ(SideOfLine(P(0, -1), P(0, 0), P(1, 0)), -1);
    // A point 0.00001 off the line still counts as on it, so a tolerance rather than the exact
    // sign decides 0.
    EXPECT_EQ(SideOfLine(P(5, 0.00001f), P(0, 0), P(1, 0)), 0);
    // Each quadrant takes the axis that starts it going anticlockwise: 0 is x > 0 with y >= 0, 1
    // is x <= 0 with y > 0, 2 is x < 0 with y <= 0, and 3 is x >= 0 with y < 0. A point equal to
    // the centre gives -1.
    const struct {
        FloatPoint q;
        int quadrant;
    } cases[] = {{P(1, 0), 0}, {P(1, 1), 0}, {P(0, 1), 1}, {P(-1, 1), 1}, {P(-1, 0), 2},
                 {P(-1, -1), 2}, {P(0, -1), 3}, {P(1, -1), 3}, {P(0, 0), -1}};
    for (const auto& c : cases)
        EXPECT_EQ(FloatQuadrantOf(P(0, 0), c.q), c.quadrant) << c.q.x << "," << c.q.y;
}

TEST(HitTestPredicates, PointInPolygon)
{
    const std::vector<FloatPoint> ccw = {P(0, 0), P(10, 0), P(10, 10), P(0, 10)};
    const std::vector<FloatPoint> cw = {P(0, 0), P(0, 10), P(10, 10), P(10, 0)};
    const std::vector<FloatPoint> concave = {P(0, 0), P(10, 0), P(10, 10), P(5, 3), P(0, 10)};
    // FloatPointInPolygon gives 1 inside an anticlockwise polygon, 2 inside a clockwise one, -1
    // outside and 0 on any vertex or edge. The concave polygon's notch runs down to (5, 3), so (5,
    // 6) lies in the notch outside, while (2, 3) beside it is inside.
    const struct {
        const char* name;
        const std::vector<FloatPoint>* polygon;
        FloatPoint p;
        int expected;
    } cases[] = {
        {"inside anticlockwise", &ccw, P(5, 5), 1},
        {"inside clockwise", &cw, P(5, 5), 2},
        {"outside", &ccw, P(15, 5), -1},
        {"outside below", &ccw, P(5, -1), -1},
        {"on a vertex", &ccw, P(10, 10), 0},
        {"on a horizontal edge", &ccw, P(5, 10), 0},
        {"on a vertical edge", &ccw, P(0, 5), 0},
        {"in the notch of a concave polygon", &concave, P(5, 6), -1},
        {"beside the notch", &concave, P(2, 3), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatPointInPolygon(c.p, c.polygon->data(), static_cast<int32_t>(c.polygon->size())), c.expected)
            << c.name;
}

TEST(HitTestPredicates, PointSegmentDistance)
{
    // Squared distance to the nearest point of the segment, clamped to its ends: (-3, 4) to (0, 0)
    // is 9 + 16 = 25, (5, 3) to (5, 0) is 9, and (13, 4) to (10, 0) is 9 + 16 = 25.
    EXPECT_FLOAT_EQ(PointSegmentDistanceSquared(P(-3, 4), P(0, 0), P(10, 0)), 25.0f);  // before the start
    EXPECT_FLOAT_EQ(PointSegmentDistanceSquared(P(5, 3), P(0, 0), P(10, 0)), 9.0f);   // beside
    EXPECT_FLOAT_EQ(PointSegmentDistanceSquared(P(13, 4), P(0, 0), P(10, 0)), 25.0f); // beyond the end
}

// Items built from primitives as the builder packs them.
class ItemHitTest : public ::testing::Test {
protected:
    // Builds one item with handle 1 from the given primitives, as polygons when filled and
    // polylines otherwise. mode goes to BeginItem, and mode 1 produces the run-list item of the
    // last test.
    DisplayItem* Item(const std::vector<std::vector<Point2d>>& primitives, bool filled = false, uint16_t mode = 0)
    {
        // A new builder per item is kept in builders until the test ends, so no returned item is
        // used after the builder that made it is gone.
        builders.emplace_back(std::make_unique<DisplayListBuilder>());
        DisplayListBuilder& builder = *builders.back();
        builder.BeginItem(mode, ObjectHandle(1), 0, nullptr);
        builder.SetColor(0x0000FF);
        for (const auto& points : primitives) {
            if (filled)
                builder.AddPolygon(static_cast<int32_t>(points.size()), points.data());
            else
                builder.AddPolyline(static_cast<int32_t>(points.size()), points.data());
            // Mode 1 items keep one colour across all their primitives; other modes change it
            // after each one.
            if (mode != 1)
                builder.SetColor(builder.Color() + 1);  // keep primitives apart
        }
        return builder.Finish();
    }
    static HitBox Box(float x0, float y0, float x1, float y1) { return HitBox{P(x0, y0), P(x1, y1)}; }
    HitPolygon Polygon(std::vector<FloatPoint> vertices)
    {
        // The vertices move into shapes and the returned HitPolygon points at their buffer.
        // Growing shapes moves the inner vectors, which keeps each buffer, so earlier polygons
        // stay valid.
        shapes.push_back(std::move(vertices));
        const std::vector<FloatPoint>& v = shapes.back();
        HitPolygon polygon;
        polygon.vertices = v.data();
        polygon.count = static_cast<int32_t>(v.size());
        // Bounds start at the first vertex, so vertices must not be empty.
        polygon.min = polygon.max = v[0];
        for (const FloatPoint& p : v) {
            polygon.min = P(std::min(polygon.min.x, p.x), std::min(polygon.min.y, p.y));
            polygon.max = P(std::max(polygon.max.x, p.x), std::max(polygon.max.y, p.y));
        }
        return polygon;
    }
    static HitCircle Circle(float cx, float cy, float r)
    {
        // Bounding box, centre and squared radius: Circle(0, 0, 10) gives the box (-10, -10)..(10,
        // 10) and 100.
        return HitCircle{P(cx - r, cy - r), P(cx + r, cy + r), cx, cy, r * r};
    }

    std::vector<std::unique_ptr<DisplayListBuilder>> builders;
    std::vector<std::vector<FloatPoint>> shapes;
};

TEST_F(ItemHitTest, BoxQueries)
{
    // An outline lying along the box's edge counts for CrossesBox but not for PrimitivesCrossBox.
    // Bounds that meet the box only at the corner (10, 10) count for neither. A filled polygon
    // wholly round the box also counts for neither. The filled triangle's closing side runs from
    // (15, 5) back to (-5, 5) along y = 5 through the box 0..2 x 4..6; its other sides miss, so
    // the same points as a polyline miss.
    const struct {
        const char* name;
        std::vector<std::vector<Point2d>> item;
        bool filled;
        HitBox box;
        bool crosses;
        bool primitivesCross;
    } cases[] = {
        {"bounds only touch the box", {{{0, 0}, {10, 0}, {10, 10}}}, false, Box(10, 10, 20, 20), false, false},
        {"inside the box", {{{2, 2}, {4, 4}}}, false, Box(0, 0, 10, 10), true, true},
        {"on the box's edge", {{{2, 0}, {8, 0}}}, false, Box(0, 0, 10, 10), true, false},
        {"vertical segment through the box", {{{5, -10}, {5, 20}}}, false, Box(0, 0, 10, 10), true, true},
        {"diagonal through the box", {{{-5, 0}, {15, 10}}}, false, Box(0, 0, 10, 10), true, true},
        {"diagonal past the corner", {{{-5, 12}, {12, 30}}}, false, Box(0, 0, 10, 10), false, false},
        {"filled polygon around the box", {{{-5, -5}, {15, -5}, {15, 15}, {-5, 15}}}, true, Box(0, 0, 10, 10), false, false},
        {"closing side of a filled polygon", {{{-5, 5}, {-5, -5}, {15, 5}}}, true, Box(0, 4, 2, 6), true, true},
        {"the same side of a polyline is open", {{{-5, 5}, {-5, -5}, {15, 5}}}, false, Box(0, 4, 2, 6), false, false},
    };
    for (const auto& c : cases) {
        DisplayItem* item = Item(c.item, c.filled);
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(item->CrossesBox(c.box), c.crosses) << c.name;
        EXPECT_EQ(item->PrimitivesCrossBox(c.box), c.primitivesCross) << c.name;
    }
}

TEST_F(ItemHitTest, PolygonQueries)
{
    const HitPolygon square = Polygon({P(0, 0), P(10, 0), P(10, 10), P(0, 10)});
    const HitPolygon notched = Polygon({P(0, 0), P(10, 0), P(10, 10), P(5, 5), P(0, 10)});
    const HitPolygon deepNotch = Polygon({P(0, 0), P(10, 0), P(10, 10), P(5, 3), P(0, 10)});
    // One primitive inside is enough for IsInsidePolygon. CrossesPolygon holds for an outline
    // inside or over an edge, yet not for a single point inside. The segment along y = 5 touches
    // the notch vertex (5, 5) and still counts as inside, while with the notch at (5, 3) the line
    // y = 4 leaves the polygon twice. The polyline that dips to y = -5 starts and ends inside but
    // is not inside.
    const struct {
        const char* name;
        std::vector<std::vector<Point2d>> item;
        bool filled;
        const HitPolygon* polygon;
        bool inside;
        bool crosses;
    } cases[] = {
        {"segment inside", {{{2, 5}, {8, 5}}}, false, &square, true, true},
        {"segment crossing an edge", {{{5, 5}, {15, 5}}}, false, &square, false, true},
        {"segment outside", {{{12, 5}, {15, 5}}}, false, &square, false, false},
        {"touches the notch vertex from inside", {{{1, 5}, {9, 5}}}, false, &notched, true, true},
        {"crosses the notch", {{{1, 4}, {9, 4}}}, false, &deepNotch, false, true},
        {"filled polygon around the query", {{{-5, -5}, {15, -5}, {15, 15}, {-5, 15}}}, true, &square, false, false},
        {"single point inside", {{{5, 5}}}, false, &square, true, false},
        {"runs round outside the bounding box", {{{2, 2}, {2, -5}, {8, -5}, {8, 2}}}, false, &square, false, true},
        {"one of two primitives inside", {{{2, 2}, {3, 3}}, {{20, 20}, {30, 30}}}, false, &square, true, true},
    };
    for (const auto& c : cases) {
        DisplayItem* item = Item(c.item, c.filled);
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(item->IsInsidePolygon(*c.polygon), c.inside) << c.name;
        EXPECT_EQ(item->CrossesPolygon(*c.polygon), c.crosses) << c.name;
    }
}

TEST_F(ItemHitTest, FenceQueries)
{
    // The fence is the open polyline (0, 0), (10, 10), (20, 0), and nothing joins its last vertex
    // to its first. So a segment crossing y = 0 between x 0 and x 20 misses, and the filled
    // triangle's closing side from (3, 1) to (1, 3) hits at (2, 2). Touching the apex counts; a
    // single point, or a segment overlapping a fence side along its line, does not.
    const HitPolygon fence = Polygon({P(0, 0), P(10, 10), P(20, 0)});
    const struct {
        const char* name;
        std::vector<std::vector<Point2d>> item;
        bool filled;
        bool crosses;
    } cases[] = {
        {"crosses a fence segment", {{{0, 5}, {10, 5}}}, false, true},
        {"passes between the last and the first vertex", {{{5, -1}, {15, 1}}}, false, false},
        {"touches the fence at its apex", {{{10, 10}, {10, -5}}}, false, true},
        {"closing side of a filled polygon", {{{1, 3}, {-2, -3}, {3, 1}}}, true, true},
        {"the same side of a polyline is open", {{{1, 3}, {-2, -3}, {3, 1}}}, false, false},
        {"single point on the fence", {{{5, 5}}}, false, false},
        {"parallel and overlapping", {{{2, 2}, {8, 8}}}, false, false},
    };
    for (const auto& c : cases) {
        DisplayItem* item = Item(c.item, c.filled);
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(item->CrossesFence(fence), c.crosses) << c.name;
    }
}

TEST_F(ItemHitTest, CircleQueries)
{
    const HitCircle circle = Circle(0, 0, 10);
    // With radius 10 round the origin, the chord along y = 5 crosses without being inside, and the
    // line y = 11 passes 1 unit clear. The filled triangle's closing side runs from (20, 0) to
    // (-20, 0) through the centre.
    const struct {
        const char* name;
        std::vector<std::vector<Point2d>> item;
        bool filled;
        bool inside;
        bool crosses;
    } cases[] = {
        {"inside", {{{-3, 0}, {3, 0}}}, false, true, true},
        {"one primitive inside, one outside", {{{-3, 0}, {3, 0}}, {{20, 20}, {30, 30}}}, false, true, true},
        {"chord through the circle", {{{-20, 5}, {20, 5}}}, false, false, true},
        {"passes by", {{{-20, 11}, {20, 11}}}, false, false, false},
        {"filled polygon around the circle", {{{-20, -20}, {20, -20}, {20, 20}, {-20, 20}}}, true, false, false},
        {"closing side of a filled polygon", {{{-20, 0}, {-20, -20}, {20, 0}}}, true, false, true},
    };
    for (const auto& c : cases) {
        DisplayItem* item = Item(c.item, c.filled);
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(item->IsInsideCircle(circle), c.inside) << c.name;
        EXPECT_EQ(item->CrossesCircle(circle), c.crosses) << c.name;
    }
}

TEST_F(ItemHitTest, RunListItemsAreTestedRunByRun)
{
    // Two runs whose jump would cross the box; the runs themselves stay clear of it.
    DisplayItem* item = Item({{{-10, 0}, {-5, 0}}, {{15, 10}, {20, 10}}}, false, 1);
    // One colour in mode 1 gives an item with a run summary.
    ASSERT_TRUE(item->HasRunSummary());
    EXPECT_FALSE(item->CrossesBox(Box(0, 0, 10, 10)));
    // The two-vertex fence is the line x = 5, which the jump from (-5, 0) to (15, 10) would cross
    // at (5, 5), the centre of the circle below as well; none of these queries may see the jump.
    EXPECT_FALSE(item->CrossesFence(Polygon({P(5, -5), P(5, 15)})));
    EXPECT_FALSE(item->CrossesCircle(Circle(5, 5, 3)));
    EXPECT_FALSE(item->CrossesPolygon(Polygon({P(3, -2), P(7, -2), P(7, 12), P(3, 12)})));
    // The second run lies along y = 10 from x 15 to x 20 and passes through this box, so a run
    // itself still hits.
    EXPECT_TRUE(item->CrossesBox(Box(16, 9, 17, 11)));
}

}  // namespace
