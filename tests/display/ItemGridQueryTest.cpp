// Queries over a large display list go through the item grid; they must find exactly what a walk
// over every item finds, in the same order.
#include "display/GdiDisplayDevice.h"
#include "display/LayerStateArray.h"

#include "DisplayTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

class LargeListTest : public ::testing::Test {
protected:
    // The seeded generator makes the same list on every run: 6000 items with handles 1..6000. The
    // 12 multiples of 500 are long segments across the whole 1000-wide area, 1996 other multiples
    // of 3 are small triangles, and the rest are short segments; each small item reaches at most 8
    // units from its start.
    void SetUp() override
    {
        std::mt19937 random(11);
        std::uniform_real_distribution<double> coordinate(0.0, 1000.0), offset(-8.0, 8.0);
        device.BeginBuild(true);
        for (uint64_t h = 1; h <= 6000; ++h) {
            const double x = coordinate(random), y = coordinate(random);
            if (h % 500 == 0)  // a few long items over many cells
                AddItem(device, h, {Point2d(0, y), Point2d(1000, 1000 - y)});
            else if (h % 3 == 0)
                AddItem(device, h, {Point2d(x, y), Point2d(x + offset(random), y), Point2d(x, y + offset(random))},
                        0x0000FF, Shape::Polygon);
            else
                AddItem(device, h, {Point2d(x, y), Point2d(x + offset(random), y + offset(random))});
        }
        device.EndBuild();
    }

    // The answer item by item, in the order the device promises.
    template <class Test>
    std::vector<uint64_t> Walk(bool lastFirst, int32_t limit, Test test) const
    {
        std::vector<uint64_t> hits;
        const int32_t count = device.ItemCount();
        for (int32_t k = 0; k < count; ++k) {
            const DisplayItem& item = *device.ItemAt(lastFirst ? count - 1 - k : k);
            if (test(item)) {
                hits.push_back(item.handle.Value());
                if (limit > 0 && static_cast<int32_t>(hits.size()) >= limit)
                    break;
            }
        }
        return hits;
    }

    // Asks the device three times: the first answer walks the items, the later ones use the grid.
    template <class Query>
    void ExpectSameAnswers(const std::vector<uint64_t>& expected, Query query, const char* what)
    {
        // Each round gets a fresh output array, so a wrong answer from one round shows under that
        // round's number.
        for (int round = 0; round < 3; ++round) {
            HandleArray out;
            query(out);
            EXPECT_EQ(Values(out), expected) << what << " round " << round;
        }
    }

    GdiDisplayDevice device;
    // layers stays default-constructed for every query in these tests.
    LayerStateArray layers;
};

// The first pick after a regeneration must not walk a million items nor build the grid itself.
TEST_F(LargeListTest, TheGridIsReadyWhenTheListIsBuilt)
{
    // EndBuild itself built the grid for the 6000 items, before any query.
    EXPECT_TRUE(device.Grid().IsBuilt());
    device.BeginBuild(true);
    AddItem(device, 1, {Point2d(0, 0), Point2d(10, 10)});
    device.EndBuild();
    EXPECT_FALSE(device.Grid().IsBuilt());  // one item needs no grid
}

TEST_F(LargeListTest, BoxAndCircleQueriesMatchAWalkOverEveryItem)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> coordinate(-20.0, 1020.0), size(0.5, 60.0);
    // Forty random boxes with sides from 0.5 to 60 units; corners from -20..1020 let some boxes
    // reach past the 0..1000 area the items fill.
    for (int q = 0; q < 40; ++q) {
        const Point2d a(coordinate(random), coordinate(random));
        const Point2d b(a.x + size(random), a.y + size(random));
        const HitBox box{FloatPoint{float(a.x), float(a.y)}, FloatPoint{float(b.x), float(b.y)}};
        device.TransformMarked(AffineMatrix());  // unchanged items, but the grid must be rebuilt
        // The pick asks for one item, the last in list order whose bounds meet the box and whose
        // primitives cross it, which is why its walk runs last-first with limit 1.
        ExpectSameAnswers(Walk(true, 1, [&](const DisplayItem& i) {
                              return i.BoundsMeet(box.min, box.max) && i.PrimitivesCrossBox(box);
                          }),
                          [&](HandleArray& out) { device.CrossingBox(a, b, 1, layers, out); }, "pick");
        // The corners are given as (b, a) here, so the device must order them itself; the expected
        // answer is still the one for the box from a to b.
        ExpectSameAnswers(Walk(true, 0, [&](const DisplayItem& i) { return i.CrossesBox(box); }),
                          [&](HandleArray& out) { device.CrossingBox(b, a, 0, layers, out); }, "crossing");
        // The window query takes the items whose bounds lie wholly inside the box, in list order.
        ExpectSameAnswers(Walk(false, 0, [&](const DisplayItem& i) {
                              return i.minX >= box.min.x && i.minY >= box.min.y && i.maxX <= box.max.x
                                  && i.maxY <= box.max.y;
                          }),
                          [&](HandleArray& out) { device.InsideBox(a, b, layers, out); }, "window");
        const double r = size(random);
        // A circle centred at a with a radius from the same size range, given as bounding box,
        // centre and squared radius.
        const HitCircle circle{FloatPoint{float(a.x - r), float(a.y - r)}, FloatPoint{float(a.x + r), float(a.y + r)},
                               float(a.x), float(a.y), float(r) * float(r)};
        ExpectSameAnswers(Walk(false, 0, [&](const DisplayItem& i) { return i.CrossesCircle(circle); }),
                          [&](HandleArray& out) { device.CrossingCircle(a, r, layers, out); }, "circle");
    }
}

TEST_F(LargeListTest, PolygonAndFenceQueriesMatchAWalkOverEveryItem)
{
    const std::vector<Point2d> polygon = {{100, 100}, {300, 120}, {260, 300}, {180, 200}, {90, 260}};
    std::vector<FloatPoint> floats;
    for (const Point2d& p : polygon)
        floats.push_back(FloatPoint{float(p.x), float(p.y)});
    // The bounds are worked out by hand from the vertices: x from 90 at (90, 260) to 300, and y
    // from 100 to 300 at (260, 300). The turn at (180, 200) makes the polygon concave.
    HitPolygon shape{FloatPoint{90, 100}, FloatPoint{300, 300}, floats.data(), 5};
    const int32_t n = static_cast<int32_t>(polygon.size());
    ExpectSameAnswers(Walk(false, 0, [&](const DisplayItem& i) { return i.IsInsidePolygon(shape); }),
                      [&](HandleArray& out) { device.InsidePolygon(n, polygon.data(), layers, out); }, "inside");
    ExpectSameAnswers(Walk(false, 0, [&](const DisplayItem& i) { return i.CrossesPolygon(shape); }),
                      [&](HandleArray& out) { device.CrossingPolygon(n, polygon.data(), layers, out); }, "crossing");
    ExpectSameAnswers(Walk(false, 0, [&](const DisplayItem& i) { return i.CrossesFence(shape); }),
                      [&](HandleArray& out) { device.Fence(n, polygon.data(), layers, out); }, "fence");
}

TEST_F(LargeListTest, RemovedAndReplacedItemsLeaveTheGrid)
{
    const Point2d a(0, 0), b(1000, 1000);
    HandleArray all;
    device.CrossingBox(a, b, 0, layers, all);
    device.CrossingBox(a, b, 0, layers, all);
    // CrossingBox appends to out rather than clearing it, so two calls over the whole area give 2
    // x 6000.
    ASSERT_EQ(all.Count(), 12000);
    // Handle 6000 is one of the long segments.
    device.MarkItems(Handles({6000}));
    device.ApplyToMarked(kMarkedRemove, nullptr);
    device.BeginBuild(false);
    // Handle 5999 already exists, so this build replaces it with a segment far outside the area
    // the grid was built over.
    AddItem(device, 5999, {Point2d(2000, 2000), Point2d(2001, 2001)});
    device.EndBuild();
    for (int round = 0; round < 3; ++round) {
        HandleArray picked;
        // Near (2000, 2000) only the replaced 5999 may turn up, in all three rounds.
        device.CrossingBox(Point2d(1999, 1999), Point2d(2002, 2002), 1, layers, picked);
        EXPECT_EQ(Values(picked), (std::vector<uint64_t>{5999})) << round;
    }
}

// Moves, replacements, additions, insertions and removals after the grid was built keep it (the
// changed items become loose or are renumbered); every answer must still be the walk's.
TEST_F(LargeListTest, ChangesAfterTheGridWasBuiltKeepAnswersExact)
{
    std::mt19937 random(23);
    std::uniform_real_distribution<double> coordinate(0.0, 1000.0), shift(-300.0, 300.0), size(0.5, 80.0);
    std::uniform_int_distribution<uint64_t> anyHandle(1, 6000);
    // Handles are drawn from 1..6000 with repeats allowed, and they may name items that were
    // already removed.
    const auto randomHandles = [&](int n) {
        HandleArray handles;
        for (int k = 0; k < n; ++k)
            handles.Add(ObjectHandle(anyHandle(random)));
        return handles;
    };
    // Each check runs six random boxes through the pick, crossing and window queries and compares
    // each answer with the walk.
    const auto checkQueries = [&](int step) {
        for (int q = 0; q < 6; ++q) {
            const Point2d a(coordinate(random), coordinate(random));
            const Point2d b(a.x + size(random), a.y + size(random));
            const HitBox box{FloatPoint{float(a.x), float(a.y)}, FloatPoint{float(b.x), float(b.y)}};
            HandleArray picked, crossing, inside;
            device.CrossingBox(a, b, 1, layers, picked);
            device.CrossingBox(a, b, 0, layers, crossing);
            device.InsideBox(a, b, layers, inside);
            EXPECT_EQ(Values(picked), Walk(true, 1, [&](const DisplayItem& i) {
                          return i.BoundsMeet(box.min, box.max) && i.PrimitivesCrossBox(box);
                      })) << "pick after step " << step;
            EXPECT_EQ(Values(crossing), Walk(true, 0, [&](const DisplayItem& i) { return i.CrossesBox(box); }))
                << "crossing after step " << step;
            EXPECT_EQ(Values(inside), Walk(false, 0, [&](const DisplayItem& i) {
                          return i.minX >= box.min.x && i.minY >= box.min.y && i.maxX <= box.max.x
                              && i.maxY <= box.max.y;
                      })) << "window after step " << step;
        }
    };
    checkQueries(-1);  // the later queries of this round build the grid
    ASSERT_TRUE(device.Grid().IsBuilt());

    std::vector<uint64_t> removed;
    uint64_t nextHandle = 6001;
    for (int step = 0; step < 30; ++step) {
        switch (step % 5) {
        case 0: {  // move a few items, some far out of the built area
            device.MarkItems(randomHandles(20));
            AffineMatrix move;
            // On steps 0, 10 and 20 the x shift is multiplied by 5, up to 1500 units, which
            // carries items well past the 0..1000 area; on steps 5, 15 and 25 it stays within 300.
            move.c = shift(random) * (step % 2 ? 1 : 5);
            move.f = shift(random);
            device.TransformMarked(move);
            device.MarkItems(HandleArray());
            break;
        }
        case 1: {  // remove a few items
            const HandleArray doomed = randomHandles(15);
            // Only handles found before the removal are recorded, so removed holds handles that
            // later build steps can add back.
            for (const ObjectHandle& h : doomed)
                if (device.FindItem(h))
                    removed.push_back(h.Value());
            device.MarkItems(doomed);
            device.ApplyToMarked(kMarkedRemove, nullptr);
            break;
        }
        // The second item always takes a handle above 6000 from nextHandle, so it is new; the
        // first item's handle may name an existing item or a removed one.
        case 2:  // replace an item, add one at the end and put a removed handle back in the middle
        case 3: {
            device.BeginBuild(false);
            const Point2d at(coordinate(random), coordinate(random));
            AddItem(device, anyHandle(random), {at, Point2d(at.x + 30, at.y + 5)});
            AddItem(device, nextHandle++, {Point2d(at.y, at.x), Point2d(at.y + 3, at.x + 40)});
            // Each removed handle is given back at most once, the last one recorded going first.
            if (!removed.empty()) {
                AddItem(device, removed.back(), {Point2d(at.x, at.y + 9), Point2d(at.x + 12, at.y - 4)});
                removed.pop_back();
            }
            device.EndBuild();
            break;
        }
        default:  // pending removal
            for (int k = 0; k < 5; ++k)
                if (DisplayItem* item = device.FindItem(ObjectHandle(anyHandle(random)))) {
                    removed.push_back(item->handle.Value());
                    // The item is flagged and recorded here; RemovePending is called once, after
                    // all five picks.
                    item->flags |= kItemPendingRemoval;
                }
            device.RemovePending();
            break;
        }
        // The grid must stay built through every kind of change rather than being dropped.
        EXPECT_TRUE(device.Grid().IsBuilt()) << "step " << step;
        checkQueries(step);
    }
    // At least one changed item must have ended up loose by the end of the steps.
    EXPECT_GT(device.Grid().LooseCount(), 0);
}

}  // namespace
