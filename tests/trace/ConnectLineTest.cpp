// Connect line: the endpoint index groups polyline ends into junctions, and the junction rules
// rejoin the strokes that centre-line tracing broke.
#include "common/RecordingSink.h"
#include "TracePolylineSupport.h"
#include "TraceSettingsGuard.h"
#include "platform/Messages.h"
#include "trace/EndpointIndex.h"
#include "trace/TraceJunction.h"
#include "trace/TraceOptions.h"
#include "trace/TraceResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace {

class ConnectLineTest : public ::testing::Test {
protected:
    ConnectLineTest() { TraceSettings.i_ConDis = 5; }

    TracePolyline* Add(const std::vector<XY>& points, double width = 0.0)
    {
        TracePolyline* p = PolylineOf(points, width).release();
        result.AddPrimitive(p);
        return p;
    }

    std::vector<TracePolyline*> Polylines()
    {
        std::vector<TracePolyline*> all;
        for (TracePrimitive* p = result.First(); p; p = p->next)
            all.push_back(static_cast<TracePolyline*>(p));
        return all;
    }

    // The polyline of the result with an end at (x, y), or null.
    TracePolyline* WithEndAt(double x, double y)
    {
        for (TracePolyline* p : Polylines()) {
            Point3d s, e;
            p->GetStartPoint(s);
            p->GetEndPoint(e);
            if ((std::fabs(s.x - x) < 1e-9 && std::fabs(s.y - y) < 1e-9)
                || (std::fabs(e.x - x) < 1e-9 && std::fabs(e.y - y) < 1e-9))
                return p;
        }
        return nullptr;
    }

    TraceSettingsGuard guard;
    TraceResult result;
};

// Enters both ends of every polyline and gathers; the polylines stay in the result.
void Gather(EndpointIndex& index, TraceResult& result)
{
    for (TracePrimitive* p = result.First(); p; p = p->next) {
        auto* polyline = static_cast<TracePolyline*>(p);
        Point3d s, e;
        polyline->GetStartPoint(s);
        polyline->GetEndPoint(e);
        index.AddEnd(static_cast<int32_t>(std::floor(s.x)), static_cast<int32_t>(std::floor(s.y)), 0, polyline);
        index.AddEnd(static_cast<int32_t>(std::floor(e.x)), static_cast<int32_t>(std::floor(e.y)), 1, polyline);
    }
    ASSERT_EQ(index.LinkJunctions(nullptr), 0);
}

TEST_F(ConnectLineTest, EndsInOneCellShareAJunctionAndLoneEndsGetTheirOwn)
{
    TracePolyline* a = Add({{10.2, 5.7}, {10.2, 40.0}});
    TracePolyline* b = Add({{10.9, 5.1}, {40.0, 5.1}});
    EndpointIndex index;
    Gather(index, result);
    ASSERT_NE(a->startJunction, nullptr);
    EXPECT_EQ(a->startJunction->junction, b->startJunction->junction);
    EXPECT_EQ(a->startJunction->junction->EndCount(), 2);
    EXPECT_EQ(a->endJunction->junction->EndCount(), 1);
    EXPECT_EQ(index.JunctionCount(), 3u);
    // The gathering took them out of the result; the index hands them back.
    EXPECT_EQ(result.First(), nullptr);
    index.ReturnAll(result);
    EXPECT_EQ(result.CountPrimitives(), 2u);
}

TEST_F(ConnectLineTest, TheFinalBorderOfTheWindowIsNotScanned)
{
    for (const int distance : {4, 5}) {
        TraceResult local;
        // A runs to the left from its start, so the search may grow to the right.
        auto* a = PolylineOf({{20.0, 10.0}, {0.0, 10.0}}).release();
        auto* b = PolylineOf({{20.0 + distance, 10.0}, {20.0 + distance, 40.0}}).release();
        local.AddPrimitive(a);
        local.AddPrimitive(b);
        EndpointIndex index;
        Gather(index, local);
        EXPECT_EQ(a->startJunction->junction == b->startJunction->junction, distance == 4) << distance;
        index.ReturnAll(local);
    }
}

TEST_F(ConnectLineTest, AnEndNeverGathersBeyondTheMiddleOfItsOwnEndSegment)
{
    // A leaves its start towards the right (0 degrees); B's end lies 3 cells to the right, past the
    // middle of A's 4-long end segment.
    TracePolyline* a = Add({{10.0, 10.0}, {14.0, 10.0}, {14.0, 40.0}});
    TracePolyline* b = Add({{13.0, 10.0}, {13.0, -30.0}});
    EndpointIndex index;
    Gather(index, result);
    EXPECT_NE(a->startJunction->junction, b->startJunction->junction);
    index.ReturnAll(result);
}

// The ends of the polylines in every junction, in order, each as the polyline's number and its end.
std::vector<std::vector<std::pair<size_t, int32_t>>> JunctionsOf(const std::vector<TracePolyline*>& polylines)
{
    std::vector<std::vector<std::pair<size_t, int32_t>>> junctions;
    for (const TracePolyline* polyline : polylines) {
        for (const JunctionEnd* record : {polyline->startJunction, polyline->endJunction}) {
            std::vector<std::pair<size_t, int32_t>>& ends = junctions.emplace_back();
            for (const JunctionEnd* e = record->junction->firstEnd; e; e = e->next) {
                const auto at = std::find(polylines.begin(), polylines.end(), e->primitive) - polylines.begin();
                ends.emplace_back(static_cast<size_t>(at), e->end);
            }
        }
    }
    return junctions;
}

// The gathering takes the free ends of the blocks of cells its window reaches, or, where the ends
// span too far for the blocks, walks the rows cell by cell: crowded ends (on both sides of the
// axes) gather into the same junctions either way.
TEST_F(ConnectLineTest, EndsGatherAlikeWithOrWithoutTheIndexOfRows)
{
    std::mt19937 random(46);
    const auto uniform = [&](double low, double high) { return std::uniform_real_distribution<>(low, high)(random); };
    std::vector<std::vector<XY>> crowd;
    for (int i = 0; i < 300; ++i) {
        const double x = uniform(-60, 60), y = uniform(-60, 60), a = uniform(0, 6.3), length = uniform(2, 15);
        crowd.push_back({{x, y}, {x + length * std::cos(a), y + length * std::sin(a)}});
    }
    std::vector<std::vector<std::vector<std::pair<size_t, int32_t>>>> gathered;
    for (const bool farAway : {false, true}) {
        TraceResult local;
        std::vector<TracePolyline*> polylines;
        for (const std::vector<XY>& points : crowd) {
            polylines.push_back(PolylineOf(points).release());
            local.AddPrimitive(polylines.back());
        }
        if (farAway)
            local.AddPrimitive(PolylineOf({{10, 5e7}, {30, 5e7}}).release());
        EndpointIndex index;
        Gather(index, local);
        gathered.push_back(JunctionsOf(polylines));
        index.ReturnAll(local);
    }
    EXPECT_EQ(gathered[0], gathered[1]);
    EXPECT_GT(std::count_if(gathered[0].begin(), gathered[0].end(), [](const auto& ends) { return ends.size() >= 3; }),
              20);
}

TEST(EndpointIndexTest, FindRowInRangeAnswersTheLowestRowInTheRange)
{
    EndpointIndex index;
    for (int y : {12, 10, 11})
        index.FindOrAddRow(y);
    ASSERT_NE(index.FindRowInRange(8, 12), nullptr);
    EXPECT_EQ(index.FindRowInRange(8, 12)->y, 10);
    EXPECT_EQ(index.FindRowInRange(13, 20), nullptr);
    EXPECT_EQ(index.FindRowInRange(11, 11)->y, 11);
}

TEST(EndpointIndexTest, RowEntriesKeepAscendingXAndInsertionOrderForEqualX)
{
    EndpointRow row;
    TracePolyline a, b, c;
    row.AddEntry(5, 0, &a);
    row.AddEntry(2, 0, &b);
    row.AddEntry(5, 1, &c);
    ASSERT_EQ(row.entries.size(), 3u);
    EXPECT_EQ(row.entries[0].primitive, &b);
    EXPECT_EQ(row.entries[1].primitive, &a);
    EXPECT_EQ(row.entries[2].primitive, &c);
    EXPECT_EQ(row.FindEntry(5)->primitive, &a);
    EXPECT_EQ(row.FindFirstInRange(3, 4), nullptr);
    EXPECT_EQ(row.FindFirstInRange(3, 9)->primitive, &a);
}

TEST_F(ConnectLineTest, APlusSignBecomesTwoStraightCrossingLines)
{
    Add({{50, 50}, {20, 50}}, 2.0);
    Add({{50, 50}, {80, 50}}, 2.0);
    Add({{50, 50}, {50, 20}}, 2.0);
    Add({{50, 50}, {50, 80}}, 2.0);
    ASSERT_TRUE(result.ConnectLines(nullptr));
    ASSERT_EQ(result.CountPrimitives(), 2u);
    TracePolyline* horizontal = WithEndAt(20, 50);
    TracePolyline* vertical = WithEndAt(50, 20);
    ASSERT_NE(horizontal, nullptr);
    ASSERT_NE(vertical, nullptr);
    EXPECT_EQ(horizontal, WithEndAt(80, 50));
    EXPECT_EQ(vertical, WithEndAt(50, 80));
    EXPECT_EQ(TheEndpointIndex().HeldCount(), 0u);
}

TEST_F(ConnectLineTest, ATJoinsTheBarAndLeavesTheLegOnItsOwn)
{
    Add({{50, 50}, {20, 50}}, 2.0);
    Add({{50, 50}, {80, 50}}, 2.0);
    TracePolyline* leg = Add({{50, 50}, {50, 40}, {50, 10}}, 2.0);
    ASSERT_TRUE(result.ConnectLines(nullptr));
    ASSERT_EQ(result.CountPrimitives(), 2u);
    TracePolyline* bar = WithEndAt(20, 50);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar, WithEndAt(80, 50));
    EXPECT_EQ(WithEndAt(50, 10), leg);
}

// The distance of the point from the line through a in the direction (dx, dy).
double OffAxis(const TraceVertex* v, XY a, double dx, double dy)
{
    return std::fabs((v->x - a.x) * dy - (v->y - a.y) * dx) / std::hypot(dx, dy);
}

// A thin stroke meeting a wide bar at 60 degrees: thinning bends the last pixels of its centre
// line towards the bar's centre line, off the stroke. The bar's halves are joined and the stroke,
// left on its own, loses the bent stretch: every vertex lies on its drawn axis, the end where the
// axis meets the bar's centre line.
TEST_F(ConnectLineTest, AStrokeLeftAtAJunctionLosesTheStretchBentIntoIt)
{
    // The stroke's axis runs from the bar's centre line at (100, 50) in the direction (-0.5, 0.866).
    const XY meet{100, 50};
    const double dx = -0.5, dy = std::sqrt(3.0) / 2.0;
    const auto along = [&](double t, double off) {
        return XY{meet.x + t * dx + off * dy, meet.y + t * dy - off * dx};
    };
    Add({{100, 50}, {10, 50}}, 5.0);
    Add({{100, 50}, {190, 50}}, 5.0);
    TracePolyline* stroke = Add({along(120, 0), along(10, 0), along(6, 1.5), along(3, 2.0), {101.5, 50}}, 2.0);
    ASSERT_TRUE(result.ConnectLines(nullptr));
    ASSERT_EQ(result.CountPrimitives(), 2u);
    EXPECT_EQ(WithEndAt(10, 50), WithEndAt(190, 50));
    const XY far = along(120, 0);
    TracePolyline* left = WithEndAt(far.x, far.y);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left, stroke);
    const TraceVertex* v = left->First();
    do {
        EXPECT_LE(OffAxis(v, meet, dx, dy), 0.5) << v->x << "," << v->y;
        v = v->next;
    } while (v != left->First());
    Point3d start, end;
    left->GetStartPoint(start);
    left->GetEndPoint(end);
    const Point3d& near = std::hypot(start.x - meet.x, start.y - meet.y) < std::hypot(end.x - meet.x, end.y - meet.y) ? start : end;
    EXPECT_LE(std::hypot(near.x - meet.x, near.y - meet.y), 2.0);
}

// Two straight strokes that a junction turns from one into the other, each bent by thinning
// into the junction off its axis: the joined polyline runs on both axes, its corner where they
// cross, whichever way the pieces lie.
TEST_F(ConnectLineTest, TwoStraightStrokesTurnedIntoEachOtherMeetWhereTheirAxesCross)
{
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "pieces drawn towards the junction" : "pieces drawn from the junction");
        result.RemoveAll();
        std::vector<XY> across = {{10, 50}, {88, 50}, {94, 51.2}, {97, 52.5}};
        std::vector<XY> down = {{100, 140}, {100, 62}, {98.5, 56}, {97.5, 53}};
        if (!reversed) {
            std::reverse(across.begin(), across.end());
            std::reverse(down.begin(), down.end());
        }
        Add(across, 4.0);
        Add(down, 4.0);
        ASSERT_TRUE(result.ConnectLines(nullptr));
        ASSERT_EQ(result.CountPrimitives(), 1u);
        TracePolyline* joined = WithEndAt(10, 50);
        ASSERT_NE(joined, nullptr);
        EXPECT_EQ(joined, WithEndAt(100, 140));
        bool cornered = false;
        const TraceVertex* v = joined->First();
        do {
            EXPECT_LE(std::min(std::fabs(v->y - 50), std::fabs(v->x - 100)), 0.5) << v->x << "," << v->y;
            cornered = cornered || std::hypot(v->x - 100, v->y - 50) <= 0.5;
            v = v->next;
        } while (v != joined->First());
        EXPECT_TRUE(cornered);
    }
}

TEST_F(ConnectLineTest, AThinShortStubBetweenTwoHalvesIsDroppedAndTheHalvesJoined)
{
    Add({{50, 50}, {35, 50}, {10, 50}}, 3.0);
    Add({{50, 50}, {65, 50}, {90, 50}}, 3.0);
    // The stub rises from the junction; its free end is processed first, so it is deleted here.
    Add({{50, 50}, {50, 52}}, 1.0);
    ASSERT_TRUE(result.ConnectLines(nullptr));
    ASSERT_EQ(result.CountPrimitives(), 1u);
    TracePolyline* line = WithEndAt(10, 50);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line, WithEndAt(90, 50));
}

TEST_F(ConnectLineTest, TwoForksOnAShortStemBecomeTheTwoStraightestCrossings)
{
    Add({{40, 50}, {30, 60}, {20, 70}}, 2.0);
    Add({{40, 50}, {30, 40}, {20, 30}}, 2.0);
    Add({{44, 50}, {54, 60}, {64, 70}}, 2.0);
    Add({{44, 50}, {54, 40}, {64, 30}}, 2.0);
    Add({{40, 50}, {44, 50}}, 1.0);
    ASSERT_TRUE(result.ConnectLines(nullptr));
    ASSERT_EQ(result.CountPrimitives(), 2u);
    TracePolyline* rising = WithEndAt(20, 30);
    TracePolyline* falling = WithEndAt(20, 70);
    ASSERT_NE(rising, nullptr);
    ASSERT_NE(falling, nullptr);
    EXPECT_EQ(rising, WithEndAt(64, 70));
    EXPECT_EQ(falling, WithEndAt(64, 30));
}

TEST_F(ConnectLineTest, ALoopWhoseEndsMeetIsClosed)
{
    TraceSettings.i_ConDis = 3;
    Add({{10, 10}, {40, 10}, {40, 40}, {10, 40}, {10, 11}});
    ASSERT_TRUE(result.ConnectLines(nullptr));
    ASSERT_EQ(result.CountPrimitives(), 1u);
    EXPECT_TRUE(result.First()->closed);
}

TEST_F(ConnectLineTest, ACancelledOrFailedConnectReturnsEveryPolyline)
{
    // Cancel at every query the pass makes: whatever was joined or held comes back, nothing is lost.
    for (int cancelAt = 0; cancelAt < 40; ++cancelAt) {
        TraceResult local;
        const std::vector<std::vector<XY>> strokes = {
            {{50, 50}, {20, 50}}, {{50, 50}, {80, 50}}, {{50, 50}, {50, 20}}, {{50, 50}, {50, 80}},
            {{150, 50}, {120, 50}}, {{150, 50}, {180, 50}}, {{150, 50}, {150, 10}}};
        for (const auto& s : strokes)
            local.AddPrimitive(PolylineOf(s, 2.0).release());
        RecordingSink sink;
        sink.cancelAtPoll = cancelAt;
        const bool done = local.ConnectLines(&sink);
        EXPECT_EQ(TheEndpointIndex().HeldCount(), 0u);
        EXPECT_EQ(TheEndpointIndex().JunctionCount(), 0u);
        // The ink length is unchanged whether joined or not.
        double length = 0.0;
        int vertices = 0;
        for (TracePrimitive* p = local.First(); p; p = p->next) {
            length += p->GetLength();
            vertices += p->GetVertexCount();
            EXPECT_EQ(p->startJunction, nullptr);
            EXPECT_EQ(p->endJunction, nullptr);
            EXPECT_FALSE(p->merged);
        }
        EXPECT_NEAR(length, 30.0 * 6 + 40.0, 1e-9) << cancelAt;
        if (!done) {
            ASSERT_FALSE(sink.posted.empty());
            EXPECT_EQ(sink.posted.back(), (RecordingSink::Message{WM_CAD_PROCESS_RESULT, PROCESS_RESULT_CANCELLED}));
        } else {
            EXPECT_TRUE(sink.posted.empty());
            EXPECT_EQ(local.CountPrimitives(), 4u);
        }
        EXPECT_GT(vertices, 0);
    }
}

TEST(JunctionPairListTest, KeepsScoreOrderAndRefusesAPairSharingAPolylineWithABetterOne)
{
    TracePolyline a, b, c, d;
    JunctionPairList list;
    EXPECT_TRUE(list.Insert(new JunctionPair{&a, &b, 0, 0, 2.0, nullptr}));
    EXPECT_TRUE(list.Insert(new JunctionPair{&c, &d, 0, 0, 1.0, nullptr}));
    auto* refused = new JunctionPair{&a, &d, 0, 0, 3.0, nullptr};
    EXPECT_FALSE(list.Insert(refused));
    delete refused;
    // A better pair goes in front even when it shares a polyline with a worse one.
    EXPECT_TRUE(list.Insert(new JunctionPair{&b, &c, 0, 0, 0.5, nullptr}));
    std::vector<double> scores;
    for (JunctionPair* p = list.First(); p; p = p->next)
        scores.push_back(p->score);
    EXPECT_EQ(scores, (std::vector<double>{0.5, 1.0, 2.0}));
}

} // namespace
