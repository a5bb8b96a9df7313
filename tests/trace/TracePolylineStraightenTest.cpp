#include "RasterArt.h"
#include "TracePolylineSupport.h"
#include "TraceSettingsGuard.h"

#include "trace/TraceGeometry.h"
#include "trace/TraceInk.h"

#include <cmath>
#include <string>

namespace {

class TraceStraighten : public ::testing::Test {
protected:
    void SetUp() override { TraceSettings.d_MaxDis = 2.0; }

    // An angle series of the given main angles, each with a window of +-3 degrees.
    static void UseAngles(std::initializer_list<double> mainDegrees)
    {
        AngleSeries& series = TraceSettings.s_AngleSeries;
        series.Clear();
        for (double main : mainDegrees)
            ASSERT_TRUE(series.AddRange({Degrees(main), Degrees(main + 3), Degrees(main - 3)}));
    }

    TraceSettingsGuard guard_;
};

double TurnAt(const TraceVertex* v)
{
    return AngleBetween(v->x - v->prev->x, v->y - v->prev->y, v->next->x - v->x, v->next->y - v->y);
}

} // namespace

TEST_F(TraceStraighten, RemovesVerticesWithinTheTolerance)
{
    struct Case {
        const char* name;
        std::vector<XY> points;
        std::vector<double> widths;
        bool closed;
        Points expected;
    };
    const Case cases[] = {
        {"a slight bend goes", {{0, 0}, {5, 0.3}, {10, 0}}, {1, 1, 1}, false, {{0, 0}, {10, 0}}},
        {"a real bend stays", {{0, 0}, {5, 3}, {10, 0}}, {1, 1, 1}, false, {{0, 0}, {5, 3}, {10, 0}}},
        {"no run across widths jumping from 2 to 4", {{0, 0}, {5, 0}, {10, 0}, {15, 0}}, {2, 4, 4, 4}, false,
         {{0, 0}, {5, 0}, {15, 0}}},
        {"a wide line has a wider band", {{0, 0}, {5, 2.9}, {10, 0}}, {6, 6, 6}, false, {{0, 0}, {10, 0}}},
        {"a noisy straight chain", {{0, 0}, {3, 1}, {6, -1}, {9, 0.5}, {12, -0.5}, {15, 0}}, {0, 0, 0, 0, 0, 0}, false,
         {{0, 0}, {15, 0}}},
        // The walk goes on behind a run's end, so the vertex after the corner starts the next run.
        {"an L keeps its corner", {{0, 0}, {5, 0.5}, {10, 0}, {10, 5}, {10.4, 10}, {10, 15}}, {0, 0, 0, 0, 0, 0}, false,
         {{0, 0}, {10, 0}, {10, 5}, {10, 15}}},
        {"a square ring with points along its sides",
         {{0, 0}, {5, 0.2}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0.1, 5}}, {0, 0, 0, 0, 0, 0, 0, 0}, true,
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"a point behind the start is measured from the start", {{0, 0}, {-3, 0}, {10, 0}}, {0, 0, 0}, false,
         {{0, 0}, {-3, 0}, {10, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TracePolyline p;
        for (size_t i = 0; i < c.points.size(); ++i)
            p.AddPoint(c.points[i].x, c.points[i].y, c.widths[i]);
        p.closed = c.closed;
        p.Straighten();
        EXPECT_EQ(PointsOf(p), c.expected);
    }
}

TEST_F(TraceStraighten, MergedRunsTakeTheMeanWidth)
{
    TracePolyline p;
    p.AddPoint(0, 0, 2.0);
    p.AddPoint(5, 0.1, 2.2);
    p.AddPoint(10, 0, 1.9);
    p.AddPoint(10, 10, 0);
    p.Straighten();
    EXPECT_EQ(PointsOf(p), (Points{{0, 0}, {10, 0}, {10, 10}}));
    EXPECT_NEAR(p.First()->startWidth, 2.1, 1e-12);
}

TEST_F(TraceStraighten, RunsStopAtArcs)
{
    auto p = PolylineOf({{0, 0}, {5, 0}, {10, 0}, {15, 0}});
    p->First()->next->bulge = 0.2;
    EXPECT_FALSE(p->CanStraighten(p->First(), p->Last()));
    EXPECT_FALSE(p->CanStraighten(p->First()->next, p->Last())); // the run would start with an arc
    EXPECT_FALSE(p->CanStraighten(p->First(), p->First()->next)); // neighbours: nothing between
}

TEST_F(TraceStraighten, AClosedRingStraightAllRoundHasNoRun)
{
    auto ring = PolylineOf({{0, 0}, {1, 0}, {2, 0}, {1, 0.1}}, 0, true);
    EXPECT_EQ(ring->FindStraightRun(ring->First()), nullptr);
    auto open = PolylineOf({{0, 0}, {5, 0}, {10, 0}, {15, 0}});
    EXPECT_EQ(open->FindStraightRun(open->First()), open->Last());
    EXPECT_EQ(open->FindStraightRun(open->Last()->prev), nullptr);
}

TEST_F(TraceStraighten, ASegmentTurnsToTheSeriesAngleAboutItsMidpoint)
{
    UseAngles({0, 90});
    // A stroke 2 pixels wide: its ends may move by 2.
    auto p = PolylineOf({{0, 0}, {100, 2}}, 2.0);
    p->AdjustAngles();
    // Both ends slide along the perpendiculars through them.
    ExpectPoints(*p, {{-0.02, 1}, {100.02, 1}});
}

TEST_F(TraceStraighten, EndsSlideAlongTheirNeighbourSegments)
{
    UseAngles({0});
    // The middle segment runs at 1.15 degrees; its ends slide along the vertical neighbours.
    auto p = PolylineOf({{0, -50}, {0, 0}, {100, 2}, {100, 50}}, 2.0);
    p->AdjustAngles();
    ExpectPoints(*p, {{0, -50}, {0, 1}, {100, 1}, {100, 50}});
}

TEST_F(TraceStraighten, ATurnSnapsWhenTheDirectionsDoNot)
{
    UseAngles({90});
    const double toRad = Degrees(1);
    const XY v1{100 * std::cos(30 * toRad), 100 * std::sin(30 * toRad)};
    const XY v2{v1.x + 100 * std::cos(118 * toRad), v1.y + 100 * std::sin(118 * toRad)};
    // Squaring moves the far end by about 3.5: a stroke 6 pixels wide allows 4.
    auto p = PolylineOf({{0, 0}, v1, v2}, 6.0);
    p->AdjustAngles();
    EXPECT_NEAR(TurnAt(p->First()->next), Degrees(90), 1e-9);
    EXPECT_NEAR(p->First()->x, 0, 1e-12); // the first segment keeps its line
    const TraceVertex* corner = p->First()->next;
    EXPECT_NEAR(std::atan2(corner->y, corner->x), Degrees(30), 1e-9);
}

TEST_F(TraceStraighten, AnExactSeriesAngleIsNotTurned)
{
    UseAngles({0, 90});
    auto p = PolylineOf({{0, 0}, {100, 0}, {100, 100}});
    p->AdjustAngles();
    EXPECT_EQ(PointsOf(*p), (Points{{0, 0}, {100, 0}, {100, 100}}));
}

TEST_F(TraceStraighten, AFarSlideStepsTheVertexAcross)
{
    UseAngles({0});
    // Meeting the turned line would move (1000, 0) by about 14 along its neighbour at 5 degrees: it
    // steps across onto the line through the segment's middle instead, so both ends move by 1.25 (a
    // stroke 4 pixels wide allows 3) rather than the far end by 2.5. Both step perpendicular to the
    // segment as traced.
    const XY u{1000 - 1000 * std::cos(Degrees(5)), -1000 * std::sin(Degrees(5))};
    auto p = PolylineOf({u, {1000, 0}, {2000, 2.5}}, 4.0);
    p->AdjustAngles();
    const auto points = PointsOf(*p);
    EXPECT_NEAR(points[0].first, u.x, 1e-9);
    EXPECT_NEAR(points[0].second, u.y, 1e-9);
    EXPECT_NEAR(points[1].first, 1000 - 1.25 * 2.5 / 1000, 1e-9);
    EXPECT_NEAR(points[1].second, 1.25, 1e-9);
    EXPECT_NEAR(points[2].first, 2000 + 1.25 * 2.5 / 1000, 1e-9);
    EXPECT_NEAR(points[2].second, 1.25, 1e-9);
}

// Squaring turns a segment about its middle only while neither end moves farther than half the
// stroke width and a pixel, nor farther than the straightening tolerance (2 px here): a segment traced
// down the middle of a wide stroke is not carried out to its edge. Otherwise it stays as traced.
TEST_F(TraceStraighten, SquaringKeepsEverySegmentWithinHalfItsWidthAndAPixelOfItsInk)
{
    UseAngles({0});
    struct Case {
        double width, rise;
        bool turned;
    };
    const Case cases[] = {{0, 1.9, true}, {0, 2.2, false}, {4, 3.9, true}, {4, 4.1, false}, {4, 5.9, false},
                          {1, 2.9, true}, {1, 3.1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width) + " rise " + std::to_string(c.rise));
        auto p = PolylineOf({{0, 0}, {200, c.rise}}, c.width);
        p->AdjustAngles();
        const auto points = PointsOf(*p);
        EXPECT_NEAR(points[1].second - points[0].second, c.turned ? 0.0 : c.rise, 1e-9);
        EXPECT_NEAR(points[0].second, c.turned ? c.rise / 2 : 0.0, 1e-9);
    }
}

// A traced segment may already lie off the middle of its stroke by the straightening tolerance:
// squaring it within the largest move could then take it farther off its ink. With the ink, a
// segment that lay on it, or within a pixel of its edge, is squared only where it stays so.
TEST_F(TraceStraighten, SquaringWithTheInkKeepsASegmentOnIt)
{
    UseAngles({0});
    struct Case {
        const char* name;
        double slope;       // of the stroke's centre line, y = 20 + slope * x (y upwards)
        XY from, to;        // the traced segment
        bool turned;
    };
    const Case cases[] = {
        {"level stroke, segment tilted on it", 0.0, {0, 19}, {200, 21}, true},
        {"rising stroke, segment near its edge", 0.05, {0, 22.5}, {200, 27.5}, false},
        {"rising stroke, segment already off it", 0.05, {0, 25}, {200, 26}, true},
    };
    constexpr double kWidth = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto raster = BlankRaster(220, 50);
        for (int32_t x = 0; x <= 200; ++x) {
            for (int32_t y = 0; y < 50; ++y) {
                if (std::fabs(y - (20 + c.slope * x)) <= kWidth / 2)
                    SetInkPixel(*raster, x, 49 - y, true);
            }
        }
        const TraceInk ink(*raster);
        auto p = PolylineOf({c.from, c.to}, kWidth);
        p->AdjustAngles(&ink);
        const Points turned{{c.from.x, (c.from.y + c.to.y) / 2}, {c.to.x, (c.from.y + c.to.y) / 2}};
        // Turned about its middle, each end slides along the perpendicular to the segment.
        ExpectPoints(*p, c.turned ? turned : Points{{c.from.x, c.from.y}, {c.to.x, c.to.y}}, 0.05);
    }
}

TEST_F(TraceStraighten, ArcsAreNotTurned)
{
    UseAngles({0});
    auto p = PolylineOf({{0, 0}, {100, 2}});
    p->First()->bulge = 0.3;
    p->AdjustAngles();
    EXPECT_EQ(PointsOf(*p), (Points{{0, 0}, {100, 2}}));
}

namespace {

TEST_F(TraceStraighten, SquaringATurnDoesNotDragALongSegmentAfterAShortOne)
{
    UseAngles({0, 90});
    // A 63-long segment, then one 900 long turning off it by 2.5 degrees: straightening the turn
    // would swing the far end by some 39 pixels off its stroke, so nothing moves.
    const double a1 = Degrees(11.7), a2 = Degrees(14.2);
    const XY v{63 * std::cos(a1), 63 * std::sin(a1)};
    const XY w{v.x + 900 * std::cos(a2), v.y + 900 * std::sin(a2)};
    auto p = PolylineOf({{0, 0}, v, w});
    p->AdjustAngles();
    EXPECT_EQ(PointsOf(*p), (Points{{0, 0}, {v.x, v.y}, {w.x, w.y}}));
}

} // namespace

namespace {

TEST_F(TraceStraighten, ATurnLeavesTheEndsOfArcSegmentsWhereTheyAre)
{
    UseAngles({0});
    // Out of an arc: the segment turns about its start, which the arc shares. Its far end then moves
    // twice as far as a turn about the middle would move either end, so it may move half as far: 1
    // for a stroke 3 pixels wide, where the straightening tolerance bounds the move.
    auto outOf = PolylineOf({{-10, 0}, {0, 0}, {100, 0.9}}, 3.0);
    outOf->First()->bulge = 0.5;
    outOf->AdjustAngles();
    const auto points = PointsOf(*outOf);
    EXPECT_EQ(points[1], (std::pair<double, double>(0, 0)));
    EXPECT_NEAR(points[2].second, 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(outOf->First()->bulge, 0.5);
    auto tooFar = PolylineOf({{-10, 0}, {0, 0}, {100, 1.1}}, 3.0);
    tooFar->First()->bulge = 0.5;
    tooFar->AdjustAngles();
    EXPECT_EQ(PointsOf(*tooFar), (Points{{-10, 0}, {0, 0}, {100, 1.1}}));

    // Into an arc: the far end cannot move without bending the arc, so nothing turns.
    auto into = PolylineOf({{0, 0}, {100, 2}, {110, 2}});
    into->First()->next->bulge = 0.5;
    into->AdjustAngles();
    EXPECT_EQ(PointsOf(*into), (Points{{0, 0}, {100, 2}, {110, 2}}));
}

} // namespace

// Squaring leaves two neighbouring segments that run on one line with a vertex between them; the
// vertex goes where it lies within a quarter pixel of the line between its neighbours, and stays at
// a turn, at a change of width, next to an arc and next to a vertex just dropped.
TEST_F(TraceStraighten, AJointOnTheLineBetweenItsNeighboursIsDropped)
{
    struct Case {
        const char* name;
        std::vector<XY> points;
        std::vector<double> widths;
        double firstBulge;
        std::vector<XY> expected;
    };
    const Case cases[] = {
        {"on the line", {{0, 0}, {40, 0.1}, {80, 0}}, {2, 2, 2}, 0, {{0, 0}, {80, 0}}},
        {"a third of a pixel off", {{0, 0}, {40, 0.33}, {80, 0}}, {2, 2, 2}, 0, {{0, 0}, {40, 0.33}, {80, 0}}},
        {"beyond its neighbours", {{0, 0}, {90, 0.1}, {80, 0}}, {2, 2, 2}, 0, {{0, 0}, {90, 0.1}, {80, 0}}},
        {"widths of 2 and 4", {{0, 0}, {40, 0.1}, {80, 0}}, {2, 4, 4}, 0, {{0, 0}, {40, 0.1}, {80, 0}}},
        {"after an arc", {{0, 0}, {40, 0.1}, {80, 0}}, {2, 2, 2}, 0.2, {{0, 0}, {40, 0.1}, {80, 0}}},
        {"a run of joints",
         {{0, 0}, {30, 0.1}, {60, 0}, {90, 0.1}, {120, 0}},
         {2, 2, 2, 2, 2},
         0,
         {{0, 0}, {60, 0}, {120, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto polyline = PolylineOf(c.points);
        const std::vector<const TraceVertex*> vertices = VerticesOf(*polyline);
        for (size_t i = 0; i < vertices.size(); ++i)
            const_cast<TraceVertex*>(vertices[i])->startWidth = c.widths[i];
        polyline->First()->bulge = c.firstBulge;
        polyline->DropStraightJoints();
        Points expected;
        for (const XY& p : c.expected)
            expected.emplace_back(p.x, p.y);
        ExpectPoints(*polyline, expected);
    }
}

// Where a thin stroke runs into the ink of another, the skeleton bends towards it, and the end of a
// long straight segment traced to there leans off the stroke along its whole length. The end moves
// onto the line that the middle of the segment's own ink follows, across the other stroke's wider
// ink as well; an end that meets another figure stays, and the segment runs on the ink's line to
// the last place looked at and turns into the end there. A short segment, an end that would move
// more than a few pixels (a real turn), and a segment whose ink does not run through its inner
// vertex stay as traced.
TEST_F(TraceStraighten, ALeaningEndSegmentIsCentredOnItsInk)
{
    struct Case {
        const char* name;
        bool crossed;      // a stroke 9 px wide crosses near the far end
        bool farEndStays;  // the far end meets another figure
        std::vector<XY> traced, expected;
    };
    const std::vector<Case> cases = {
        {"one segment leaning at its far end", false, false, {{10, 20}, {600, 22}}, {{10, 20}, {600, 20}}},
        {"one segment leaning at both ends", false, false, {{10, 18.5}, {600, 22}}, {{10, 20}, {600, 20}}},
        {"the end segment after a vertex on the ink",
         false,
         false,
         {{0, 20}, {200, 20}, {600, 22}},
         {{0, 20}, {200, 20}, {600, 20}}},
        {"crossed near the end", true, false, {{10, 20}, {590, 22}}, {{10, 20}, {590, 20}}},
        // The last of the 32 places looked at lies 31/32 of the way along.
        {"a far end that meets another figure",
         false,
         true,
         {{10, 20}, {600, 22}},
         {{10, 20}, {10 + 590 * 31.0 / 32, 20}, {600, 22}}},
        {"a short segment", false, false, {{10, 20}, {50, 22}}, {{10, 20}, {50, 22}}},
        {"an end far off", false, false, {{10, 20}, {600, 24}}, {{10, 20}, {600, 24}}},
        {"ink away from the inner vertex",
         false,
         false,
         {{0, 23}, {200, 23}, {600, 25}},
         {{0, 23}, {200, 23}, {600, 25}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto raster = BlankRaster(620, 50);
        for (int32_t x = 0; x < 620; ++x)
            SetInkPixel(*raster, x, 49 - 20, true);
        for (int32_t x = 580; c.crossed && x < 589; ++x) {
            for (int32_t y = 0; y < 50; ++y)
                SetInkPixel(*raster, x, y, true);
        }
        const TraceInk ink(*raster);
        auto polyline = PolylineOf(c.traced, 1.0);
        polyline->CentreEndsOnInk(ink, true, !c.farEndStays);
        Points expected;
        for (const XY& p : c.expected)
            expected.emplace_back(p.x, p.y);
        ExpectPoints(*polyline, expected, 0.3);
    }
}

// A 3 px line along y = 60 meets a 7 px stroke that runs down from it round x = 80, and the polyline
// turns off the line into that stroke through a short hook that thinning bent into the junction.
// The hook goes: the junction slides along the segment on down the stroke onto the line. It stays
// where the junction meets another figure, or would have to slide farther than a thick stroke's
// half width.
TEST_F(TraceStraighten, AHookIntoAJunctionInsideAPolylineGoes)
{
    struct Case {
        const char* name;
        XY junction;
        bool free;
        bool drops;
    };
    const Case cases[] = {
        {"a hook 2.5 px off the line", {79, 57.5}, true, true},
        {"the junction meets another figure", {79, 57.5}, false, false},
        {"a hook 4.5 px off the line", {79, 55.5}, true, false},
    };
    auto raster = BlankRaster(120, 120);
    for (int32_t x = 0; x < 120; ++x) {
        for (int32_t y = 59; y <= 61; ++y)
            SetInkPixel(*raster, x, 119 - y, true);
    }
    for (int32_t x = 77; x <= 83; ++x) {
        for (int32_t y = 0; y <= 61; ++y)
            SetInkPixel(*raster, x, 119 - y, true);
    }
    const TraceInk ink(*raster);
    const XY run{5, 60}, hook{74, 60}, onward{80, 5};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto polyline = PolylineOf({run, hook, c.junction, onward}, 3.0);
        const bool dropped = polyline->DropHooksIntoJunctions(ink, [&](const TraceVertex*) { return c.free; });
        EXPECT_EQ(dropped, c.drops);
        // On the line, where the segment down the stroke met it.
        const double slid = c.junction.x + (60 - c.junction.y) * (onward.x - c.junction.x) / (onward.y - c.junction.y);
        ExpectPoints(*polyline,
                     c.drops ? Points{{run.x, run.y}, {slid, 60}, {onward.x, onward.y}}
                             : Points{{run.x, run.y}, {hook.x, hook.y}, {c.junction.x, c.junction.y}, {onward.x, onward.y}},
                     1e-6);
    }
}
