/*
 * Tests for trace primitives and the TraceResult list that holds them. They cover the base class
 * defaults, the cached hit box, copying between types, line geometry, width rounding, and
 * TraceResult's doubly linked list: ownership, counting, bounding boxes, copying, layer names and
 * distribution by width. MakeLine builds two-point polylines on the heap for the tests to hand to
 * results, and ListOf walks a result's list, checking its links at each step. Tests that change
 * TraceSettings hold a TraceSettingsGuard while they run.
 */
#include "TraceSettingsGuard.h"

#include "trace/TraceArc.h"
#include "trace/TraceCircle.h"
#include "trace/TracePolyline.h"
#include "trace/TracePrimitive.h"
#include "trace/TraceResult.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Walks from First() along next and returns the items in list order, checking on the way that each
// item's successor points back through prev.
std::vector<TracePrimitive*> ListOf(const TraceResult& result)
{
    std::vector<TracePrimitive*> items;
    for (TracePrimitive* p = result.First(); p; p = p->next) {
        // For the tail, next is null, so the item must instead equal result.Last().
        EXPECT_EQ(p->next ? p->next->prev : result.Last(), p);
        items.push_back(p);
    }
    return items;
}

// Each line is allocated with new and then added to a TraceResult with AddPrimitive in the tests
// below.
TracePolyline* MakeLine(double x1, double y1, double x2, double y2, double width = 0.0)
{
    auto* line = new TracePolyline;
    line->AddPoint(x1, y1, width);
    line->AddPoint(x2, y2, width);
    return line;
}

} // namespace

TEST(TracePrimitive, FreshBaseReportsItsDefaults)
{
    TraceSettingsGuard guard;
    TraceSettings.i_ConDis = 7;
    TracePrimitive p;
    Point3d start(1, 2, 3), end(4, 5, 6);
    // The expected 14 is twice the i_ConDis of 7 set above.
    EXPECT_EQ(p.GetLength(), 14.0);
    EXPECT_EQ(p.GetWidth(), 0.0);
    EXPECT_EQ(p.GetVertexCount(), 0);
    EXPECT_TRUE(p.IsDegenerate());
    EXPECT_TRUE(p.IsSingleSegment());
    // The point passed in (1, 2, 3) does not come back: the base reports the origin.
    EXPECT_EQ(p.GetStartPoint(start), Point3d());
    EXPECT_EQ(p.GetEndPoint(end), Point3d());
    EXPECT_EQ(p.colour, 256);
    EXPECT_EQ(p.type, TracePrimitive::kBase);
    EXPECT_EQ(p.mark, 1);
    EXPECT_FALSE(p.closed);
    EXPECT_EQ(p.JoinAtEnd(&p, true), nullptr);
    EXPECT_EQ(p.Clone(), nullptr);
}

TEST(TracePrimitive, InsideBoxUsesTheLastCachedBoxWhenThereIsNone)
{
    TracePrimitive p;
    EXPECT_TRUE(p.IsInsideBox({-1, -1}, {1, 1})); // the cache starts all zero
    p.box = {5, 6, 5, 6};
    EXPECT_FALSE(p.IsInsideBox({-1, -1}, {1, 1}));
    EXPECT_TRUE(p.IsInsideBox({5, 5}, {6, 6}));
    p.hitTestEnabled = false;
    // With hit testing off, even a box that holds the cached box fails.
    EXPECT_FALSE(p.IsInsideBox({5, 5}, {6, 6}));

    TraceCircle circle;
    circle.centre = Point3d(10, 10);
    circle.radius = 2;
    EXPECT_TRUE(circle.IsInsideBox({8, 8}, {12, 12}));
    // A top of 11.9 cuts off the circle's top at 10 + 2 = 12, so the test fails.
    EXPECT_FALSE(circle.IsInsideBox({8, 8}, {12, 11.9}));
    EXPECT_EQ(circle.box.maxY, 12); // refreshed by the test
}

TEST(TracePrimitive, CopyFromCarriesTheMarkOnlyBetweenPolylines)
{
    TracePolyline source;
    source.mark = 5;
    source.colour = 3;
    source.width = 2.5;
    source.closed = true;
    source.selectedEnd = 1;
    source.merged = true;
    TracePolyline target;
    target.CopyFrom(source);
    EXPECT_EQ(target.mark, 5);
    EXPECT_EQ(target.colour, 3);
    EXPECT_EQ(target.width, 2.5);
    EXPECT_TRUE(target.closed);
    EXPECT_EQ(target.selectedEnd, 0); // not copied
    EXPECT_FALSE(target.merged);

    TraceCircle circle;
    circle.mark = 9;
    TracePolyline other;
    other.mark = 4;
    // Between different types the target keeps its own mark of 4 but takes the source's type.
    other.CopyFrom(circle);
    EXPECT_EQ(other.mark, 4);
    EXPECT_EQ(other.type, TracePrimitive::kCircle); // the type is a common field
}

TEST(TracePrimitive, LineOperations)
{
    TraceLine line;
    line.SetLineStart(1, 1);
    line.SetLineEnd(4, 5, 9);
    // From (1, 1) to (4, 5) the sides are 3 and 4, so the length is 5, and the z of 9 is dropped.
    EXPECT_EQ(line.length, 5.0);
    EXPECT_EQ(line.end.z, 0.0); // only x and y are stored
    TraceBox accumulate{0, 2, 0, 2};
    TraceBox box;
    // The line box is x 1..4, y 1..5; the accumulated box {0, 2, 0, 2} widens to x 0..4 and y
    // 0..5.
    EXPECT_TRUE(line.GetLineBox(&accumulate, box));
    EXPECT_EQ(box.minX, 1);
    EXPECT_EQ(box.maxY, 5);
    EXPECT_EQ(accumulate.minX, 0);
    EXPECT_EQ(accumulate.maxX, 4);
    EXPECT_EQ(accumulate.maxY, 5);
}

TEST(TracePrimitive, RoundWidthUsesTheWidthSeries)
{
    TraceSettingsGuard guard;
    WidthSeries& series = TraceSettings.s_WidthSeries;
    series.Clear();
    series.Unit = WidthSeries::kPixel;
    series.AddWidth(1.0);
    series.AddWidth(3.0);
    TracePrimitive p;
    p.width = 2.6;
    // In pixel units, 2.6 lies nearer to 3 than to 1 in the series, so it rounds up to 3.0.
    p.RoundWidth(0);
    EXPECT_EQ(p.width, 3.0);
}

TEST(TraceResult, ListOperations)
{
    TraceResult result;
    EXPECT_EQ(result.LayerName(), "0");
    EXPECT_EQ(result.flag, 1);
    EXPECT_EQ(result.colourIndex, TraceSettings.c_NormalColorIndex);
    EXPECT_FALSE(result.AddPrimitive(nullptr));

    auto* a = MakeLine(0, 0, 1, 1);
    auto* b = MakeLine(2, 2, 3, 3);
    auto* c = MakeLine(4, 4, 5, 5);
    EXPECT_TRUE(result.AddPrimitive(a));
    EXPECT_TRUE(result.AddPrimitive(b));
    // AddHead puts c before a and b, giving the order c, a, b.
    EXPECT_TRUE(result.AddHead(c));
    EXPECT_EQ(a->owner, &result);
    EXPECT_EQ(c->owner, &result);
    EXPECT_EQ(ListOf(result), (std::vector<TracePrimitive*>{c, a, b}));
    EXPECT_EQ(result.StoredCount(), 0u); // only counting stores the count
    EXPECT_EQ(result.CountPrimitives(), 3u);
    EXPECT_EQ(result.StoredCount(), 3u);

    result.Remove(a);
    EXPECT_EQ(a->next, nullptr);
    EXPECT_EQ(a->prev, nullptr);
    result.Remove(a); // outside every list: nothing happens
    EXPECT_EQ(ListOf(result), (std::vector<TracePrimitive*>{c, b}));
    result.Remove(b);
    result.Remove(c);
    EXPECT_EQ(result.First(), nullptr);
    EXPECT_EQ(result.Last(), nullptr);
    for (TracePrimitive* p : {a, b, c})
        result.AddPrimitive(p);

    result.SetWidthAll(1.5);
    for (TracePrimitive* p : ListOf(result))
        EXPECT_EQ(p->GetWidth(), 1.5);

    result.RemoveAll();
    EXPECT_EQ(result.First(), nullptr);
    EXPECT_EQ(result.StoredCount(), 0u);
}

TEST(TraceResult, BoundingBoxOfAllPrimitives)
{
    TraceResult result;
    TraceBox out{-1, -1, -1, -1};
    // An empty result has no box and returns false.
    EXPECT_FALSE(result.GetBoundingBox(nullptr, out));
    result.AddPrimitive(new TracePolyline); // no box: adds nothing
    result.AddPrimitive(MakeLine(0, 0, 4, 2));
    // The line spans 0..4 by 0..2 and the circle 7..13 on both axes, so their union is 0..13 on
    // both; the accumulator's x grows from -5..-4 to -5..13.
    result.AddPrimitive(MakeCircle(Point3d(10, 10), 3));
    TraceBox accumulate{-5, -4, -5, -4};
    ASSERT_TRUE(result.GetBoundingBox(&accumulate, out));
    EXPECT_EQ(out.minX, 0);
    EXPECT_EQ(out.maxX, 13);
    EXPECT_EQ(out.minY, 0);
    EXPECT_EQ(out.maxY, 13);
    EXPECT_EQ(accumulate.minX, -5);
    EXPECT_EQ(accumulate.maxX, 13);
}

TEST(TraceResult, CopyMoveAndLayerName)
{
    TraceResult source;
    source.SetLayerName("Walls");
    source.flag = 0;
    source.furtherValue = 42;
    source.AddPrimitive(MakeLine(0, 0, 1, 0, 2.0));
    source.AddPrimitive(MakeArc(Point3d(0, 0), 5, 0, 1));

    TraceResult copy;
    copy.AddPrimitive(MakeLine(9, 9, 8, 8));
    // The copy's own line is dropped: afterwards it holds only the source's two primitives, as new
    // objects.
    ASSERT_TRUE(copy.CopyFrom(source));
    EXPECT_EQ(copy.LayerName(), "Walls");
    EXPECT_EQ(copy.flag, 0);
    EXPECT_EQ(copy.furtherValue, 42);
    const auto copied = ListOf(copy);
    ASSERT_EQ(copied.size(), 2u);
    EXPECT_NE(copied[0], source.First());
    EXPECT_EQ(copied[0]->GetVertexCount(), 2);
    EXPECT_EQ(copied[0]->GetWidth(), 2.0);
    EXPECT_EQ(copied[1]->type, TracePrimitive::kArc);
    EXPECT_EQ(static_cast<TraceArc*>(copied[1])->radius, 5);

    // A name equal apart from case and an empty name both leave the old name; a 600-character name
    // is cut to 511 characters.
    copy.SetLayerName("walls"); // same name without regard to case
    EXPECT_EQ(copy.LayerName(), "Walls");
    copy.SetLayerName("");
    EXPECT_EQ(copy.LayerName(), "Walls");
    copy.SetLayerName(std::string(600, 'x'));
    EXPECT_EQ(copy.LayerName().size(), 511u);

    TraceResult target;
    target.AddPrimitive(MakeLine(5, 5, 6, 6));
    // MoveAllFrom empties copy and appends its two primitives after target's one, reassigning
    // their owner.
    target.MoveAllFrom(copy);
    EXPECT_EQ(copy.First(), nullptr);
    EXPECT_EQ(target.CountPrimitives(), 3u);
    for (TracePrimitive* p : ListOf(target))
        EXPECT_EQ(p->owner, &target);
}

TEST(TraceResult, DistributeByWidth)
{
    WidthSeries series;
    series.Unit = WidthSeries::kMillimetre;
    TraceResult thin, thick;
    thin.SetLayerName("0_5");
    thick.SetLayerName("1");
    // Distribution walks the results chained by nextResult, starting at thin.
    thin.nextResult = &thick;

    // 2000 pixels per metre: 0.5 mm is 1 pixel, 1 mm is 2 pixels.
    TraceResult result;
    auto* a = MakeLine(0, 0, 1, 0, 2.0);
    auto* b = MakeLine(0, 0, 1, 0, 1.0);
    auto* c = MakeLine(0, 0, 1, 0, 3.0);
    for (TracePrimitive* p : {a, b, c})
        result.AddPrimitive(p);
    // Width 1 px matches "0_5" and 2 px matches "1", but 3 px matches neither, so c stays and the
    // call returns false; once every primitive finds a layer it returns true.
    EXPECT_FALSE(result.DistributeByWidth(&thin, series, 2000.0));
    EXPECT_EQ(ListOf(thin), (std::vector<TracePrimitive*>{b}));
    EXPECT_EQ(ListOf(thick), (std::vector<TracePrimitive*>{a}));
    EXPECT_EQ(ListOf(result), (std::vector<TracePrimitive*>{c}));

    // Pixel units (or no resolution) take the layer names as pixels.
    series.Unit = WidthSeries::kPixel;
    TraceResult rest;
    rest.SetLayerName("3");
    EXPECT_TRUE(result.DistributeByWidth(&rest, series, 2000.0));
    EXPECT_EQ(ListOf(rest), (std::vector<TracePrimitive*>{c}));
}
