#include "RasterArt.h"
#include "TracePolylineSupport.h"

#include "trace/CrossingRepairer.h"
#include "trace/TraceInk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr int32_t kWidth = 200, kHeight = 100;

// Polylines in the tracer's terms (y up from the last row) and the ink drawn under them.
class CrossingRepairerTest : public ::testing::Test {
protected:
    CrossingRepairerTest() : raster_(BlankRaster(kWidth, kHeight)) {}

    void DrawInk(XY from, XY to, double width)
    {
        DrawThickLine(*raster_, from.x, kHeight - 1 - from.y, to.x, kHeight - 1 - to.y, width);
    }
    TracePolyline* Add(const std::vector<XY>& points, double width = 2.0)
    {
        polylines_.push_back(PolylineOf(points, width));
        return polylines_.back().get();
    }
    std::vector<TracePolyline*> Repair()
    {
        std::vector<TracePolyline*> all;
        for (const auto& p : polylines_)
            all.push_back(p.get());
        const TraceInk ink(*raster_);
        return CrossingRepairer(ink).Repair(all);
    }
    static std::vector<XY> Points(const TracePolyline& polyline)
    {
        std::vector<XY> points;
        for (const TraceVertex* v : VerticesOf(polyline))
            points.push_back({v->x, v->y});
        return points;
    }
    // Whether every vertex lies within `reach` of the drawn segment from a to b.
    static bool AllNear(const TracePolyline& polyline, XY a, XY b, double reach)
    {
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        for (const XY& p : Points(polyline)) {
            const double along = ((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) / (length * length);
            const double t = std::clamp(along, 0.0, 1.0);
            if (std::hypot(a.x + t * (b.x - a.x) - p.x, a.y + t * (b.y - a.y) - p.y) > reach)
                return false;
        }
        return true;
    }
    // After the mend at a crossing of the line along y = 50 (x 10 to 190) with the stroke from
    // `from` to `to`: one of the two polylines runs the whole line, within lineReach, and the other
    // keeps to the crossing stroke, within strokeReach; that one is returned.
    static const TracePolyline& ExpectLineThroughAndStrokeApart(const TracePolyline& a, const TracePolyline& b,
                                                                double lineReach, XY from, XY to, double strokeReach)
    {
        const TracePolyline& through = AllNear(a, {10, 50}, {190, 50}, lineReach) ? a : b;
        const TracePolyline& turnedOff = &through == &a ? b : a;
        EXPECT_TRUE(AllNear(through, {10, 50}, {190, 50}, lineReach));
        EXPECT_NEAR(std::fabs(through.First()->x - through.Last()->x), 180.0, 0.01);
        EXPECT_TRUE(AllNear(turnedOff, from, to, strokeReach));
        return turnedOff;
    }

    std::unique_ptr<RasterImage> raster_;
    std::vector<std::unique_ptr<TracePolyline>> polylines_;
};

// A line along y = 50 and a 4 px stroke crossing it at about 63 degrees: the junction passed the
// line's left run on to the crossing stroke, and the right run ends free just past the crossing.
// The line is put back together straight through, and the turned-off piece stays on the stroke;
// also where thinning stepped into the crossing (a 6 px segment before the turn, the line's long
// one behind it reaching past the length a run is read to): the run is read on into that segment.
TEST_F(CrossingRepairerTest, ARunPassedOnToACrossingStrokeGoesOnStraightToItsFreeEnd)
{
    struct Case {
        const char* name;
        std::vector<XY> passedOn, freeRun;
    };
    const Case cases[] = {
        {"vertices all along", {{10, 50}, {60, 50.3}, {98, 50}, {112, 75}}, {{104, 50}, {150, 49.8}, {190, 50}}},
        {"a short step before the turn", {{10, 50}, {92, 50.3}, {98, 50}, {112, 75}}, {{104, 50}, {190, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        raster_ = BlankRaster(kWidth, kHeight);
        polylines_.clear();
        DrawInk({10, 50}, {190, 50}, 2.0);
        DrawInk({75, 0}, {125, 100}, 4.0);
        TracePolyline* passedOn = Add(c.passedOn);
        TracePolyline* freeRun = Add(c.freeRun);
        EXPECT_TRUE(Repair().empty());
        // One of the two runs along the whole line, the other on the crossing stroke alone.
        const TracePolyline& turnedOff =
            ExpectLineThroughAndStrokeApart(*passedOn, *freeRun, 0.5, {75, 0}, {125, 100}, 2.0);
        EXPECT_EQ(turnedOff.GetVertexCount(), 2);
    }
}

// Two crossing strokes whose junction paired the wrong runs: one polyline runs along the line and
// turns up the crossing stroke, the other comes up the crossing stroke and turns along the line.
// Their tails are swapped: each polyline then lies along one drawn stroke.
TEST_F(CrossingRepairerTest, RunsPairedWrongAtACrossingAreSwapped)
{
    DrawInk({10, 50}, {190, 50}, 2.0);
    DrawInk({80, 10}, {120, 90}, 4.0);
    TracePolyline* first = Add({{10, 50}, {98, 50}, {120, 90}});
    TracePolyline* second = Add({{80, 10}, {102, 50}, {190, 50}});
    EXPECT_TRUE(Repair().empty());
    const bool firstRunsThrough = AllNear(*first, {10, 50}, {190, 50}, 0.5);
    TracePolyline* through = firstRunsThrough ? first : second;
    TracePolyline* crossing = firstRunsThrough ? second : first;
    EXPECT_TRUE(AllNear(*through, {10, 50}, {190, 50}, 0.5));
    EXPECT_TRUE(AllNear(*crossing, {80, 10}, {120, 90}, 2.5));
    EXPECT_NEAR(std::hypot(crossing->First()->x - crossing->Last()->x, crossing->First()->y - crossing->Last()->y),
                std::hypot(40.0, 80.0), 0.01);
}

// A line along y = 50 and a stroke crossing it at 32 degrees: the junction passed the line's left
// run on to the crossing stroke through the merged ink of the shallow crossing, where the polyline
// turns off by 15 degrees at first and by the stroke's angle only past the ink. The line is still
// put back together straight through, and what lay past the turn stays on the crossing stroke.
TEST_F(CrossingRepairerTest, ARunTurningOffGraduallyAtAShallowCrossingGoesOnStraight)
{
    DrawInk({10, 50}, {190, 50}, 2.0);
    DrawInk({60, 24.5}, {150, 80.75}, 4.0);
    TracePolyline* passedOn = Add({{10, 50}, {96, 50}, {105, 52.4}, {125, 65}});
    TracePolyline* freeRun = Add({{108, 50}, {150, 49.8}, {190, 50}});
    EXPECT_TRUE(Repair().empty());
    const TracePolyline& turnedOff =
        ExpectLineThroughAndStrokeApart(*passedOn, *freeRun, 0.5, {60, 24.5}, {150, 80.75}, 3.0);
    EXPECT_EQ(turnedOff.Last()->x, 125.0);
}

// The junction drew the turn onto a 4 px stroke crossing at 63 degrees a 5 px step off the line, and
// the run read from the turn bends by more than its straightness: the run is read from the vertex
// before the step, whether the polyline runs on straight there or turns too. The line goes on
// straight through, and the crossing stroke's piece starts at the turn, without the step.
TEST_F(CrossingRepairerTest, ATurnDrawnAStepOffTheLineIsTakenFromTheVertexBeforeTheStep)
{
    struct Case {
        const char* name;
        std::vector<XY> passedOn;
    };
    const Case cases[] = {
        {"running on straight before the step",
         {{10, 50}, {80, 49.1}, {92, 50}, {96.9, 50.85}, {104, 57}, {115, 79}}},
        {"turning before the step too",
         {{10, 50}, {80, 49.4}, {92, 50}, {96.8, 51.3}, {104, 57}, {115, 79}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        raster_ = BlankRaster(kWidth, kHeight);
        polylines_.clear();
        DrawInk({10, 50}, {190, 50}, 2.0);
        DrawInk({75.5, 0}, {125.5, 100}, 4.0);
        TracePolyline* passedOn = Add(c.passedOn);
        TracePolyline* freeRun = Add({{106, 50}, {150, 49.8}, {190, 50}});
        EXPECT_TRUE(Repair().empty());
        const TracePolyline& turnedOff =
            ExpectLineThroughAndStrokeApart(*passedOn, *freeRun, 1.0, {75.5, 0}, {125.5, 100}, 4.0);
        EXPECT_EQ(turnedOff.GetVertexCount(), 3);
    }
}

// A stroke one or two pixels wide measures 0 or 2 as the pixel grid falls: runs of such widths are
// one stroke's and are joined; a run of 3 beside one of 0 is another stroke's.
TEST_F(CrossingRepairerTest, ThinRunsMeasuringZeroAndTwoAreJoined)
{
    struct Case {
        double passedOnWidth, freeRunWidth;
        bool joined;
    };
    const Case cases[] = {{0.0, 2.0, true}, {2.0, 0.0, true}, {0.0, 3.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.passedOnWidth << " and " << c.freeRunWidth);
        raster_ = BlankRaster(kWidth, kHeight);
        polylines_.clear();
        DrawInk({10, 50}, {190, 50}, 2.0);
        DrawInk({75, 0}, {125, 100}, 4.0);
        TracePolyline* passedOn = Add({{10, 50}, {60, 50.3}, {98, 50}, {112, 75}}, c.passedOnWidth);
        TracePolyline* freeRun = Add({{104, 50}, {150, 49.8}, {190, 50}}, c.freeRunWidth);
        EXPECT_TRUE(Repair().empty());
        const auto spansTheLine = [](const TracePolyline& p) {
            return AllNear(p, {10, 50}, {190, 50}, 0.5) && std::fabs(p.First()->x - p.Last()->x) > 179.0;
        };
        EXPECT_EQ(spansTheLine(*passedOn) || spansTheLine(*freeRun), c.joined);
    }
}

// A line along y = 50 crossed by two strokes 20 px apart: thinning left the stretch between them a
// polyline of its own, too short to give a line, with both ends free. It goes into the runs on
// either side, and the line comes out as one polyline.
TEST_F(CrossingRepairerTest, AShortPieceBetweenTwoCloseCrossingsJoinsTheRunsOnEitherSide)
{
    DrawInk({10, 50}, {190, 50}, 2.0);
    DrawInk({80, 10}, {95, 90}, 4.0);
    DrawInk({118, 10}, {100, 90}, 5.0);
    Add({{10, 50}, {50, 50.2}, {84, 50}});
    Add({{94, 50.4}, {105, 50}});
    Add({{116, 50}, {150, 49.8}, {190, 50}});
    EXPECT_EQ(Repair().size(), 2u);
    const auto through = std::find_if(polylines_.begin(), polylines_.end(),
                                      [](const auto& p) { return p->GetVertexCount() >= 2; });
    ASSERT_NE(through, polylines_.end());
    EXPECT_TRUE(AllNear(**through, {10, 50}, {190, 50}, 0.5));
    EXPECT_NEAR(std::fabs((*through)->First()->x - (*through)->Last()->x), 180.0, 0.01);
}

// A line's free end that thinning bent into a crossing stroke's ink by 16 degrees, less than a turn,
// leaves the run's line by more than its straightness. The hook goes, and the run is joined to the
// one beyond the crossing.
TEST_F(CrossingRepairerTest, AFreeEndHookedIntoTheCrossingIsJoinedWithoutItsHook)
{
    DrawInk({10, 50}, {190, 50}, 2.0);
    DrawInk({96, 10}, {112, 90}, 5.0);
    TracePolyline* hooked = Add({{10, 50}, {60, 50.2}, {96, 50}, {103, 52}});
    TracePolyline* beyond = Add({{109, 50}, {150, 49.8}, {190, 50}});
    const std::vector<TracePolyline*> emptied = Repair();
    ASSERT_EQ(emptied.size(), 1u);
    TracePolyline* through = emptied.front() == beyond ? hooked : beyond;
    EXPECT_TRUE(AllNear(*through, {10, 50}, {190, 50}, 0.5));
    EXPECT_EQ(through->GetVertexCount(), 6);
}

// A free end whose last segment, 12 px, is shorter than a run and the segment before it reaches past
// the length a run is read to. On the long segment's line, the run is read on into it and joined
// across the crossing; bent 1.5 px off it (a hook too long to drop), it would tilt the run's line,
// and the pieces are left alone.
TEST_F(CrossingRepairerTest, AFreeEndsShortLastSegmentIsReadOnIntoTheLongOneOnlyOnItsLine)
{
    struct Case {
        const char* name;
        double endY; // of the free end, 12 px past the long segment's end at (88, 50)
        bool joined;
    };
    const Case cases[] = {{"on the line", 50.2, true}, {"bent off it", 51.5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        raster_ = BlankRaster(kWidth, kHeight);
        polylines_.clear();
        DrawInk({2, 50}, {190, 50}, 2.0);
        DrawInk({100, 10}, {112, 90}, 5.0);
        TracePolyline* shortEnd = Add({{2, 50}, {88, 50}, {100, c.endY}});
        TracePolyline* beyond = Add({{113, 50}, {150, 49.8}, {190, 50}});
        const std::vector<TracePolyline*> emptied = Repair();
        if (!c.joined) {
            EXPECT_TRUE(emptied.empty());
            EXPECT_EQ(shortEnd->GetVertexCount(), 3);
            EXPECT_EQ(beyond->GetVertexCount(), 3);
            continue;
        }
        ASSERT_EQ(emptied.size(), 1u);
        TracePolyline* through = emptied.front() == beyond ? shortEnd : beyond;
        EXPECT_TRUE(AllNear(*through, {2, 50}, {190, 50}, 0.5));
        EXPECT_NEAR(std::fabs(through->First()->x - through->Last()->x), 188.0, 0.01);
    }
}

// What is left alone: a run that meets the line's end in the knot but leaves its line by a degree
// and a half (another stroke), a gap of paper between the two runs, and a piece that two runs
// continue equally well (a line ending in the knot beside another line through it).
TEST_F(CrossingRepairerTest, RunsThatDoNotContinueEachOtherAreLeftAlone)
{
    struct Case {
        const char* name;
        std::vector<std::vector<XY>> polylines;
        std::vector<std::vector<XY>> ink; // from, to
        double crossingWidth;
    };
    const double off = 86 * std::tan(1.5 * std::numbers::pi / 180);
    const Case cases[] = {
        {"a degree and a half off",
         {{{10, 50}, {98, 50}, {110, 75}}, {{104, 50}, {190, 50 + off}}},
         {{{10, 50}, {98, 50}}, {{104, 50}, {190, 50 + off}}, {{98, 50}, {104, 50}}},
         4.0},
        {"paper between the runs",
         {{{10, 50}, {98, 50}, {104, 75}}, {{106, 50}, {190, 50}}},
         {{{10, 50}, {98, 50}}, {{106, 50}, {190, 50}}},
         1.0},
        {"a short piece beside the line",
         {{{10, 50}, {97, 50}}, {{103, 52.5}, {115, 52.5}}},
         {{{10, 50}, {97, 50}}, {{103, 52.5}, {115, 52.5}}, {{97, 50}, {103, 52.5}}},
         4.0},
        {"two runs end where the piece begins",
         {{{10, 50}, {97, 50}}, {{10, 51.2}, {97, 51.2}}, {{104, 51.2}, {190, 51.2}}},
         {{{10, 50}, {97, 50}}, {{10, 51.2}, {190, 51.2}}},
         4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        raster_ = BlankRaster(kWidth, kHeight);
        polylines_.clear();
        for (const std::vector<XY>& segment : c.ink)
            DrawInk(segment[0], segment[1], 2.0);
        DrawInk({90, 30}, {110, 75}, c.crossingWidth);
        std::vector<std::vector<XY>> before;
        for (const std::vector<XY>& points : c.polylines)
            before.push_back(Points(*Add(points)));
        EXPECT_TRUE(Repair().empty());
        for (size_t i = 0; i < polylines_.size(); ++i) {
            const std::vector<XY> after = Points(*polylines_[i]);
            ASSERT_EQ(after.size(), before[i].size());
            for (size_t k = 0; k < after.size(); ++k) {
                EXPECT_EQ(after[k].x, before[i][k].x);
                EXPECT_EQ(after[k].y, before[i][k].y);
            }
        }
    }
}

} // namespace
