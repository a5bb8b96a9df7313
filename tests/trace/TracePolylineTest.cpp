#include "RasterArt.h"
#include "TracePolylineSupport.h"
#include "TraceSettingsGuard.h"

#include "trace/JunctionEnd.h"
#include "trace/TraceArc.h"
#include "trace/TraceGeometry.h"
#include "trace/TraceInk.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

TraceVertex* VertexAt(TracePolyline& polyline, int index)
{
    TraceVertex* v = polyline.First();
    while (index-- > 0)
        v = v->next;
    return v;
}

// Distance of the point from the circle.
double OffCircle(const TraceVertex* v, double cx, double cy, double r)
{
    return std::fabs(std::hypot(v->x - cx, v->y - cy) - r);
}

} // namespace

TEST(TracePolyline, RingMaintenance)
{
    auto p = PolylineOf({{0, 0}, {1, 0}, {1, 0}, {2, 0}});
    EXPECT_EQ(PointsOf(*p), (Points{{0, 0}, {1, 0}, {2, 0}})); // the repeat was discarded
    p->PrependPoint(-1, 0, 3);
    p->PrependPoint(-1, 0); // prepending keeps repeats
    EXPECT_EQ(p->GetVertexCount(), 5);
    EXPECT_EQ(p->First()->startWidth, 0);
    p->RemoveEndVertex(0);
    p->RemoveEndVertex(1);
    p->RemoveEndVertex(2); // nothing
    EXPECT_EQ(PointsOf(*p), (Points{{-1, 0}, {0, 0}, {1, 0}}));
    EXPECT_EQ(p->First()->startWidth, 3);
    p->RemoveVertex(p->First());
    EXPECT_EQ(p->First()->x, 0);
    EXPECT_TRUE(p->HasTwoVertices());

    // Appending a bulged vertex clears the all-straight flag for good.
    auto* bulged = new TraceVertex;
    bulged->x = 5;
    bulged->bulge = 0.5;
    p->AppendVertex(bulged);
    EXPECT_FALSE(p->allStraight);
    p->RemoveVertex(bulged);
    EXPECT_FALSE(p->allStraight);
    p->RemoveAllVertices();
    EXPECT_TRUE(p->allStraight);
    EXPECT_EQ(p->First(), nullptr);
}

TEST(TracePolyline, DegenerateAndSingleSegment)
{
    struct Case {
        int vertices;
        bool degenerate, singleSegment;
    };
    for (const Case c : {Case{0, true, true}, Case{1, true, true}, Case{2, false, true}, Case{3, false, false}}) {
        TracePolyline p;
        for (int i = 0; i < c.vertices; ++i)
            p.AddPoint(i, i * i);
        EXPECT_EQ(p.IsDegenerate(), c.degenerate) << c.vertices;
        EXPECT_EQ(p.IsSingleSegment(), c.singleSegment) << c.vertices;
    }
}

TEST(TracePolyline, Length)
{
    auto square = PolylineOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0, true);
    EXPECT_DOUBLE_EQ(square->GetLength(), 40.0);
    square->closed = false;
    EXPECT_DOUBLE_EQ(square->GetLength(), 30.0);
    EXPECT_DOUBLE_EQ(square->length, 30.0);

    auto half = PolylineOf({{0, 0}, {10, 0}});
    half->First()->bulge = 1.0;
    EXPECT_NEAR(half->GetLength(), 5.0 * kPi, 1e-12);
    half->First()->bulge = -1.0;
    EXPECT_NEAR(half->GetLength(), 5.0 * kPi, 1e-12);
    // A quarter circle of radius 10: bulge tan(90 / 4 degrees).
    auto quarter = PolylineOf({{10, 0}, {0, 10}});
    quarter->First()->bulge = std::tan(kPi / 8);
    EXPECT_NEAR(quarter->GetLength(), 5.0 * kPi, 1e-9);
    quarter->First()->bulge = -std::tan(3 * kPi / 8); // the other way round: three quarters
    EXPECT_NEAR(quarter->GetLength(), 15.0 * kPi, 1e-9);
}

TEST(TracePolyline, EndDirectionSkipsAVeryShortEndSegment)
{
    TraceSettingsGuard guard;
    TraceSettings.i_ConDis = 5;
    auto p = PolylineOf({{0, 0}, {0, 20}, {20, 20}, {20.3, 20}});
    Point3d end, direction;
    p->selectedEnd = 1;
    p->GetEndDirection(end, direction);
    EXPECT_EQ(end, Point3d(20.3, 20));
    EXPECT_EQ(direction, Point3d(0, 20)); // the third-to-last vertex
    p->selectedEnd = 0;
    p->GetEndDirection(end, direction);
    EXPECT_EQ(end, Point3d(0, 0));
    EXPECT_EQ(direction, Point3d(0, 20));

    // A two-vertex polyline answers its other vertex.
    auto line = PolylineOf({{0, 0}, {0.3, 0}});
    line->selectedEnd = 1;
    line->GetEndDirection(end, direction);
    EXPECT_EQ(direction, Point3d(0, 0));
}

TEST(TracePolyline, JoinCollinearEndsAtTheirMidpoint)
{
    TraceSettingsGuard guard;
    TraceSettings.i_ConDis = 5;
    auto a = PolylineOf({{0, 0}, {5, 0}, {10, 0}}, 1.0);
    auto b = PolylineOf({{13, 0}, {20, 0}, {30, 0}}, 1.0);
    a->selectedEnd = 1;
    b->selectedEnd = 0;
    std::unique_ptr<TracePrimitive> joined(a->JoinAtEnd(b.get(), false));
    ASSERT_NE(joined, nullptr);
    auto& r = static_cast<TracePolyline&>(*joined);
    EXPECT_EQ(PointsOf(r), (Points{{0, 0}, {5, 0}, {11.5, 0}, {20, 0}, {30, 0}}));
    EXPECT_EQ(r.colour, 256);
    EXPECT_TRUE(a->merged);
    EXPECT_TRUE(b->merged);
    EXPECT_EQ(a->GetVertexCount(), 0);
    EXPECT_EQ(b->GetVertexCount(), 0);
}

TEST(TracePolyline, JoinAtTheCrossingOfTheEndLines)
{
    TraceSettingsGuard guard;
    TraceSettings.i_ConDis = 5;
    // An L broken near its corner: the end lines meet at (10, 0), close to both ends.
    auto a = PolylineOf({{0, 0}, {8, 0}}, 1.0);
    auto b = PolylineOf({{10, 10}, {10, 2}}, 2.0);
    a->selectedEnd = 1;
    b->selectedEnd = 1; // b is turned round so that its join end comes first
    std::unique_ptr<TracePrimitive> joined(a->JoinAtEnd(b.get(), false));
    ASSERT_NE(joined, nullptr);
    auto& r = static_cast<TracePolyline&>(*joined);
    EXPECT_EQ(PointsOf(r), (Points{{0, 0}, {10, 0}, {10, 10}}));
    EXPECT_EQ(WidthsOf(r), (std::vector<double>{1.0, 2.0, 0.0}));
}

// The same broken L against its ink: the crossing becomes the corner where the ink runs through it,
// and where the ink stops short of it (the crossing 2 px out in the paper) the ends are joined
// directly instead.
TEST(TracePolyline, JoinPutsTheCornerOnlyOnTheInk)
{
    TraceSettingsGuard guard;
    TraceSettings.i_ConDis = 5;
    constexpr int32_t kHeight = 20; // raster row = kHeight - 1 - y
    for (const bool inkedCorner : {true, false}) {
        SCOPED_TRACE(inkedCorner ? "inked corner" : "bare corner");
        auto raster = BlankRaster(20, kHeight);
        const int32_t reach = inkedCorner ? 10 : 8;
        FillRect(*raster, 0, kHeight - 1, reach + 1, 1);       // the foot: y = 0, x from 0 to reach
        FillRect(*raster, 10, kHeight - 1 - 10, 1, reach + 1); // the upright: x = 10, y from 10 to 10 - reach
        const TraceInk ink(*raster);
        auto a = PolylineOf({{0, 0}, {8, 0}}, 1.0);
        auto b = PolylineOf({{10, 10}, {10, 2}}, 1.0);
        a->selectedEnd = 1;
        b->selectedEnd = 1;
        std::unique_ptr<TracePrimitive> joined(a->JoinAtEnd(b.get(), false, &ink));
        ASSERT_NE(joined, nullptr);
        const Points expected =
            inkedCorner ? Points{{0, 0}, {10, 0}, {10, 10}} : Points{{0, 0}, {8, 0}, {10, 2}, {10, 10}};
        EXPECT_EQ(PointsOf(static_cast<TracePolyline&>(*joined)), expected);
    }
}

TEST(TracePolyline, JoinKeepsDistantEndsWithAConnectingSegment)
{
    TraceSettingsGuard guard;
    TraceSettings.i_ConDis = 1;
    auto a = PolylineOf({{0, 0}, {10, 0}});
    auto b = PolylineOf({{13, 3}, {13, 20}});
    a->selectedEnd = 1;
    b->selectedEnd = 0;
    std::unique_ptr<TracePrimitive> plain(a->JoinAtEnd(b.get(), false));
    EXPECT_EQ(PointsOf(static_cast<TracePolyline&>(*plain)), (Points{{0, 0}, {10, 0}, {13, 3}, {13, 20}}));

    // Forced, the two ends meet at their midpoint.
    a = PolylineOf({{0, 0}, {10, 0}});
    b = PolylineOf({{13, 3}, {13, 20}});
    a->selectedEnd = 1;
    std::unique_ptr<TracePrimitive> forced(a->JoinAtEnd(b.get(), true));
    EXPECT_EQ(PointsOf(static_cast<TracePolyline&>(*forced)), (Points{{0, 0}, {11.5, 1.5}, {13, 20}}));
}

TEST(TracePolyline, JoinHandsTheFarEndRecordsToTheResult)
{
    TraceSettingsGuard guard;
    TraceSettings.i_ConDis = 5;
    auto a = PolylineOf({{0, 0}, {10, 0}});
    auto b = PolylineOf({{20, 0}, {12, 0}});
    JunctionEnd aStart{a.get(), 0}, aEnd{a.get(), 1}, bStart{b.get(), 0}, bEnd{b.get(), 1};
    a->startJunction = &aStart;
    a->endJunction = &aEnd;
    b->startJunction = &bStart;
    b->endJunction = &bEnd;
    a->selectedEnd = 0; // a is reversed: its end becomes the far end
    b->selectedEnd = 0; // b keeps its direction: its end is the far end
    a->closed = true;
    std::unique_ptr<TracePrimitive> joined(a->JoinAtEnd(b.get(), false));
    ASSERT_NE(joined, nullptr);
    EXPECT_FALSE(a->closed);
    EXPECT_EQ(joined->startJunction, &aEnd);
    EXPECT_EQ(aEnd.primitive, joined.get());
    EXPECT_EQ(aEnd.end, 0);
    EXPECT_EQ(joined->endJunction, &bEnd);
    EXPECT_EQ(bEnd.primitive, joined.get());
    EXPECT_EQ(bEnd.end, 1);
    EXPECT_EQ(a->startJunction, nullptr);
    EXPECT_EQ(b->endJunction, nullptr);
    EXPECT_EQ(aStart.primitive, a.get()); // the join-end records are the junction's business
    // The end lines coincide and the ends continue each other: they meet at their midpoint.
    EXPECT_EQ(PointsOf(static_cast<TracePolyline&>(*joined)), (Points{{10, 0}, {12, 0}}));
}

TEST(TracePolyline, JoinWithItselfCloses)
{
    auto p = PolylineOf({{0, 0}, {10, 0}, {10, 10}, {1, 1}});
    JunctionEnd start{p.get(), 0}, end{p.get(), 1};
    p->startJunction = &start;
    p->endJunction = &end;
    std::unique_ptr<TracePrimitive> joined(p->JoinAtEnd(p.get(), false));
    ASSERT_NE(joined, nullptr);
    EXPECT_TRUE(joined->closed);
    EXPECT_EQ(PointsOf(static_cast<TracePolyline&>(*joined)), (Points{{0.5, 0.5}, {10, 0}, {10, 10}}));
    EXPECT_EQ(start.primitive, nullptr);
    EXPECT_EQ(end.primitive, nullptr);
    EXPECT_EQ(p->startJunction, nullptr);
    EXPECT_TRUE(p->merged);
}

TEST(TracePolyline, JoinRefusesDegenerateAndForeignPrimitives)
{
    auto a = PolylineOf({{0, 0}, {10, 0}});
    auto single = PolylineOf({{11, 0}});
    EXPECT_EQ(a->JoinAtEnd(nullptr, true), nullptr);
    EXPECT_EQ(a->JoinAtEnd(single.get(), true), nullptr);
    TraceCircle circle;
    EXPECT_EQ(a->JoinAtEnd(&circle, true), nullptr);
    EXPECT_FALSE(a->merged);
}

TEST(TracePolyline, CloseIfEndsMeet)
{
    TraceSettingsGuard guard;
    TraceSettings.i_ConDis = 2;
    auto exact = PolylineOf({{0, 0}, {10, 0}, {10, 10}, {0, 0}});
    exact->CloseIfEndsMeet();
    EXPECT_TRUE(exact->closed);
    EXPECT_EQ(exact->GetVertexCount(), 3);

    auto near = PolylineOf({{0, 0}, {10, 0}, {10, 10}, {2, 2}});
    near->CloseIfEndsMeet();
    EXPECT_TRUE(near->closed);
    EXPECT_EQ(near->GetVertexCount(), 4);

    auto far = PolylineOf({{0, 0}, {10, 0}, {10, 10}, {2, 2.5}});
    far->CloseIfEndsMeet();
    EXPECT_FALSE(far->closed);

    auto two = PolylineOf({{0, 0}, {1, 0}});
    two->CloseIfEndsMeet();
    EXPECT_FALSE(two->closed);
}

TEST(TracePolyline, RemoveVerticesBetweenMergesWidths)
{
    struct Case {
        std::vector<double> widths; // from, the removed ones, then the end vertex
        double expected;
    };
    const Case cases[] = {
        {{2, 2.2, 1.9, 7}, 6.1 / 3},  // even widths: the average
        {{2, 8, 7}, 2},               // one far from the average: the least
        {{0.005, 0.01, 7}, 0},        // a tiny average: 0
        {{3, 7}, 3},                  // nothing between: the width stays
    };
    for (const Case& c : cases) {
        TracePolyline p;
        for (size_t i = 0; i < c.widths.size(); ++i)
            p.AddPoint(static_cast<double>(i), 0, c.widths[i]);
        EXPECT_FALSE(p.RemoveVerticesBetween(p.First(), p.Last()));
        EXPECT_EQ(p.GetVertexCount(), 2);
        EXPECT_NEAR(p.First()->startWidth, c.expected, 1e-12) << c.widths[1];
    }
}

TEST(TracePolyline, ReverseKeepsEverySegmentsWidthAndArc)
{
    auto open = PolylineOf({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    const double widths[] = {1, 2, 3, 9};
    for (int i = 0; i < 4; ++i)
        VertexAt(*open, i)->startWidth = widths[i];
    VertexAt(*open, 1)->bulge = 0.5;
    open->Reverse();
    EXPECT_EQ(PointsOf(*open), (Points{{3, 0}, {2, 0}, {1, 0}, {0, 0}}));
    EXPECT_EQ(WidthsOf(*open), (std::vector<double>{3, 2, 1, 0}));
    EXPECT_EQ(VertexAt(*open, 1)->bulge, -0.5); // the arc from (2,0) to (1,0), the other way round
    EXPECT_EQ(open->selectedEnd, 1);

    auto ring = PolylineOf({{0, 0}, {10, 0}, {10, 10}}, 0, true);
    const double ringWidths[] = {1, 2, 3}; // segments 0-1, 1-2, and the closing 2-0
    for (int i = 0; i < 3; ++i)
        VertexAt(*ring, i)->startWidth = ringWidths[i];
    ring->Reverse();
    EXPECT_EQ(PointsOf(*ring), (Points{{10, 10}, {10, 0}, {0, 0}}));
    EXPECT_EQ(WidthsOf(*ring), (std::vector<double>{2, 1, 3}));
}

TEST(TracePolyline, TakeVerticesAppendsTheOtherRing)
{
    auto a = PolylineOf({{0, 0}, {1, 0}}, 0, true);
    auto b = PolylineOf({{2, 0}, {3, 0}});
    a->TakeVertices(*b);
    EXPECT_EQ(PointsOf(*a), (Points{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    EXPECT_FALSE(a->closed);
    EXPECT_EQ(b->First(), nullptr);
    EXPECT_EQ(b->GetVertexCount(), 0);
    TracePolyline empty;
    empty.TakeVertices(*a);
    EXPECT_EQ(empty.GetVertexCount(), 4);
    a->TakeVertices(*b); // nothing to take
    EXPECT_EQ(a->GetVertexCount(), 0);
}

TEST(TracePolyline, FlattenArcsIntoPieces)
{
    // A half circle from (10, 0) to (-10, 0) counter-clockwise, then a straight segment.
    auto p = PolylineOf({{10, 0}, {-10, 0}, {-10, -5}}, 1.0);
    p->First()->bulge = 1.0;
    p->Flatten(TracePolyline::kFlattenPieces);
    std::vector<const TraceVertex*> flat;
    const TraceVertex* v = p->FirstFlat();
    do {
        flat.push_back(v);
        v = v->next;
    } while (v != p->FirstFlat());
    // The first vertex (its predecessor is the last, not an arc), 24 arc points, the arc's end,
    // and the last vertex.
    ASSERT_EQ(flat.size(), 27u);
    EXPECT_EQ(flat[0]->origin, p->First());
    for (int i = 1; i <= 25; ++i) {
        EXPECT_LT(OffCircle(flat[i], 0, 0, 10), 1e-9);
        EXPECT_GE(flat[i]->y, -1e-9); // the upper half
        EXPECT_EQ(flat[i]->startWidth, 1.0);
    }
    EXPECT_NEAR(flat[25]->x, -10, 1e-12);
    EXPECT_EQ(flat[26]->x, -10);
    EXPECT_EQ(flat[26]->y, -5);

    TraceBox box;
    ASSERT_TRUE(p->GetBoundingBox(nullptr, box));
    EXPECT_NEAR(box.maxY, 10, 0.05); // the flattened ring gives the box
    EXPECT_EQ(box.minY, -5);
}

TEST(TracePolyline, FlattenAnArcThroughAngleZeroInEvenPieces)
{
    // A clockwise arc of 20 degrees around (0, 0) that crosses angle 0: every piece is on the arc
    // and inside its sweep.
    const double r = 100;
    auto p = PolylineOf({{r * std::cos(Degrees(10)), r * std::sin(Degrees(10))},
                         {r * std::cos(Degrees(-10)), r * std::sin(Degrees(-10))}});
    p->First()->bulge = -std::tan(Degrees(20) / 4);
    p->Flatten(TracePolyline::kFlattenPieces);
    int points = 0;
    const TraceVertex* v = p->FirstFlat();
    do {
        EXPECT_LT(OffCircle(v, 0, 0, r), 1e-6);
        EXPECT_LE(std::fabs(v->y), r * std::sin(Degrees(10)) + 1e-9);
        ++points;
        v = v->next;
    } while (v != p->FirstFlat());
    EXPECT_EQ(points, 1 + 25);
}

TEST(TracePolyline, SegmentTouchesBox)
{
    const Point2d min(0, 0), max(10, 10);
    struct Case {
        Point2d p, q;
        bool touches;
    };
    const Case cases[] = {
        {{2, 2}, {3, 3}, true},     // inside
        {{-5, 5}, {15, 5}, true},   // through
        {{-5, 0}, {5, -10}, false}, // past the corner
        {{-5, 5}, {5, -5}, true},   // through the corner region
        {{10, 12}, {10, -2}, true}, // along the right edge
        {{11, 12}, {11, -2}, false},
        {{-1, 11}, {1, 9}, true},   // clipping the corner
        {{-2, 9}, {2, 13}, false},  // passing the corner, boxes overlapping
    };
    for (const Case& c : cases)
        EXPECT_EQ(SegmentTouchesBox(c.p, c.q, min, max), c.touches) << c.p.x << "," << c.p.y;
}

TEST(TracePolyline, HitsBox)
{
    auto p = PolylineOf({{0, 0}, {10, 0}, {10, 10}});
    EXPECT_TRUE(p->HitsBox({-1, -1}, {11, 11}));  // holds the whole figure
    EXPECT_TRUE(p->HitsBox({9, 4}, {11, 6}));     // crosses the second segment
    EXPECT_FALSE(p->HitsBox({1, 4}, {3, 6}));     // the open side
    p->closed = true;
    EXPECT_TRUE(p->HitsBox({4, 3}, {6, 4}));      // the closing segment
    EXPECT_FALSE(p->HitsBox({20, 20}, {30, 30}));
    p->hitTestEnabled = false;
    EXPECT_FALSE(p->HitsBox({-1, -1}, {11, 11}));

    // An arc is tested through its flattened ring.
    auto arc = PolylineOf({{10, 0}, {-10, 0}});
    arc->First()->bulge = 1.0;
    arc->allStraight = false; // as arc fitting leaves it
    EXPECT_TRUE(arc->HitsBox({-1, 9}, {1, 11}));
    EXPECT_FALSE(arc->HitsBox({-1, -11}, {1, -9}));
}

TEST(TracePolyline, WidthsRoundAndSet)
{
    TraceSettingsGuard guard;
    WidthSeries& series = TraceSettings.s_WidthSeries;
    series.Clear();
    series.Unit = WidthSeries::kPixel;
    series.AddWidth(1);
    series.AddWidth(2);
    auto p = PolylineOf({{0, 0}, {1, 0}, {2, 0}}, 1.7);
    p->Last()->startWidth = 1.2;
    p->width = 1.1;
    p->RoundWidth(0);
    EXPECT_EQ(WidthsOf(*p), (std::vector<double>{2, 2, 1.2})); // the last starts no segment
    EXPECT_EQ(p->width, 1);
    p->closed = true;
    p->RoundWidth(0);
    EXPECT_EQ(p->Last()->startWidth, 1);

    TracePolyline empty;
    empty.width = 1.6;
    empty.RoundWidth(0);
    EXPECT_EQ(empty.width, 1.6); // without vertices nothing changes
    EXPECT_EQ(empty.GetWidth(), 1.6);

    p->SetWidth(0.25);
    for (const TraceVertex* v : VerticesOf(*p)) {
        EXPECT_EQ(v->startWidth, 0.25);
        EXPECT_EQ(v->endWidth, 0.25);
    }
    EXPECT_EQ(p->GetWidth(), 0.25);
}

TEST(TracePolyline, CloneCopiesTheVertices)
{
    auto p = PolylineOf({{0, 0}, {5, 0}, {5, 5}}, 1.5, true);
    p->First()->bulge = 0.3;
    p->First()->endWidth = 0.7;
    p->Flatten(TracePolyline::kFlattenPieces);
    p->fitRadiusLimit = 99;
    std::unique_ptr<TracePrimitive> copy(p->Clone());
    ASSERT_NE(copy, nullptr);
    auto& c = static_cast<TracePolyline&>(*copy);
    EXPECT_EQ(PointsOf(c), PointsOf(*p));
    EXPECT_EQ(c.First()->bulge, 0.3);
    EXPECT_EQ(c.First()->endWidth, 0.7);
    EXPECT_TRUE(c.closed);
    EXPECT_FALSE(c.allStraight);
    EXPECT_EQ(c.FirstFlat(), nullptr); // the flattened ring is not copied
    EXPECT_EQ(c.fitRadiusLimit, 0);
    EXPECT_NE(c.First(), p->First());
    c.CopyFrom(c); // copying onto itself keeps it
    EXPECT_EQ(c.GetVertexCount(), 3);
}

TEST(TracePolyline, InflateFlatRing)
{
    auto flat = PolylineOf({{0, 0}, {4, 0}, {2, 0}}, 0, true);
    EXPECT_TRUE(flat->InflateFlatRing(true));
    ExpectPoints(*flat, {{0, 0}, {0, -0.5}, {4, -0.5}, {4, 0}});
    EXPECT_TRUE(flat->closed);

    auto hole = PolylineOf({{0, 0}, {0.05, 0}, {3, 0}}, 0, true);
    EXPECT_TRUE(hole->InflateFlatRing(false)); // a first segment under 0.1 runs along x
    ExpectPoints(*hole, {{0, 0}, {1, 0}, {1, -0.5}, {0, -0.5}});

    auto triangle = PolylineOf({{0, 0}, {4, 0}, {2, 3}}, 0, true);
    EXPECT_FALSE(triangle->InflateFlatRing(true));
    EXPECT_EQ(triangle->GetVertexCount(), 3);
}

TEST(TracePolyline, ArcOrCircleOfTwoBulgedVertices)
{
    auto ring = PolylineOf({{-5, 0}, {5, 0}}, 2.0, true);
    ring->First()->bulge = 1;
    ring->Last()->bulge = 1;
    ring->colour = 4;
    std::unique_ptr<TracePrimitive> circle(ring->ToArcOrCircle());
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->type, TracePrimitive::kCircle);
    EXPECT_NEAR(static_cast<TraceCircle&>(*circle).radius, 5, 1e-12);
    EXPECT_EQ(circle->GetWidth(), 2.0);
    EXPECT_EQ(circle->colour, 4);

    ring->First()->bulge = -1; // holes turn the other way: the two circles still agree
    ring->Last()->bulge = -1;
    circle.reset(ring->ToArcOrCircle());
    ASSERT_NE(circle, nullptr);
    ring->Last()->bulge = -0.5; // two different circles
    EXPECT_EQ(ring->ToArcOrCircle(), nullptr);

    auto open = PolylineOf({{5, 0}, {-5, 0}}, 1.0);
    open->First()->bulge = -1; // clockwise through the bottom
    std::unique_ptr<TracePrimitive> arc(open->ToArcOrCircle());
    ASSERT_NE(arc, nullptr);
    ASSERT_EQ(arc->type, TracePrimitive::kArc);
    EXPECT_NEAR(static_cast<TraceArc&>(*arc).startAngle, kPi, 1e-12);
    EXPECT_NEAR(static_cast<TraceArc&>(*arc).endAngle, 2 * kPi, 1e-12);

    auto straight = PolylineOf({{0, 0}, {1, 0}});
    EXPECT_EQ(straight->ToArcOrCircle(), nullptr);
}

TEST(TracePolyline, SplitArcSegment)
{
    auto p = PolylineOf({{10, 0}, {-10, 0}, {-10, -5}}, 1.0);
    p->First()->bulge = 1.0;
    ASSERT_TRUE(p->SplitArcSegment(p->First()));
    ASSERT_EQ(p->GetVertexCount(), 4);
    const TraceVertex* middle = p->First()->next;
    EXPECT_NEAR(middle->x, 0, 1e-9);
    EXPECT_NEAR(middle->y, 10, 1e-9);
    EXPECT_NEAR(p->First()->bulge, std::tan(kPi / 8), 1e-9);
    EXPECT_NEAR(middle->bulge, std::tan(kPi / 8), 1e-9);
    EXPECT_NEAR(p->GetLength(), 10 * kPi + 5, 1e-9);

    ASSERT_TRUE(p->SplitArcSegment(p->Last()->prev)); // a straight segment: its midpoint
    EXPECT_EQ(p->Last()->prev->y, -2.5);
    EXPECT_FALSE(p->SplitArcSegment(p->Last()));
}

TEST(TracePolyline, SnapEndToIntersection)
{
    TraceSettingsGuard guard;
    TraceSettings.i_ConDis = 3;
    auto target = PolylineOf({{0, 10}, {20, 10}});
    auto p = PolylineOf({{10, 0}, {10, 8}});
    EXPECT_TRUE(p->SnapEndToIntersection(target->First(), 1));
    EXPECT_EQ(p->Last()->y, 10);
    auto far = PolylineOf({{10, 0}, {10, 5}});
    EXPECT_FALSE(far->SnapEndToIntersection(target->First(), 1));
    EXPECT_EQ(far->Last()->y, 5);
}
