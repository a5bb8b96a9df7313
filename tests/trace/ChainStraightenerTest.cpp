/*
 * Tests that turn pixel chains into polylines, rings, poly-polygons, circles and arcs. The
 * ChainConversion fixture keeps a 200 by 100 raster and sets TraceSettings for centre-line
 * tracing, and single tests switch to outline tracing or change tolerances. Chains are given in
 * screen coordinates with rows growing downwards, while the conversion returns points turned
 * upwards, so expected vertices pass through Flipped first. Some tests drive ChainStraightener
 * directly: Load a chain, then TestChord, FindChordEnd or CorrectChordEnd, or StraightenChain as a
 * whole, and read the result back through Points().
 */
#include "common/RecordingSink.h"
#include "TracePolylineSupport.h"
#include "TraceSettingsGuard.h"

#include "platform/Messages.h"
#include "raster/RasterImage.h"
#include "trace/ChainStraightener.h"
#include "trace/TraceArc.h"
#include "trace/TraceCircle.h"
#include "trace/TracePolyPolygon.h"
#include "trace/TraceResult.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>

namespace {

// Rows of the test raster; Flipped maps a chain row y to kHeight - y - 1, so row 10 becomes 89.
constexpr int kHeight = 100;

// Only sets the closed flag; callers of closed rings repeat the first point at the end themselves.
TraceChain ChainOf(const std::vector<XY>& points, bool closed = false)
{
    TraceChain chain;
    for (const XY& p : points)
        chain.AppendPoint(p.x, p.y);
    chain.closed = closed;
    return chain;
}

// The pixel centres along a line, one per step of the longer axis.
std::vector<XY> PixelLine(double x0, double y0, double x1, double y1)
{
    // One point per pixel of the longer axis: from (5, 10) to (150, 60) gives 145 steps, so 146
    // points, with y rounded at each step.
    const int steps = static_cast<int>(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)));
    std::vector<XY> points;
    for (int i = 0; i <= steps; ++i) {
        // Equal ends give zero steps, and t stays 0 so the single point is not divided by zero.
        const double t = steps == 0 ? 0.0 : static_cast<double>(i) / steps;
        points.push_back({std::nearbyint(x0 + t * (x1 - x0)), std::nearbyint(y0 + t * (y1 - y0))});
    }
    return points;
}

// The pixel centres along an arc (degrees, counter-clockwise on screen rows growing downwards),
// without repeats.
std::vector<XY> PixelArc(double cx, double cy, double r, double fromDegrees, double toDegrees)
{
    std::vector<XY> points;
    // The count grows with arc length in degrees times radius: 120 degrees at radius 60 gives 720
    // + 2 samples, dense enough that no pixel is skipped.
    const int samples = static_cast<int>(std::fabs(toDegrees - fromDegrees) * r / 10.0) + 2;
    for (int i = 0; i <= samples; ++i) {
        const double a = (fromDegrees + (toDegrees - fromDegrees) * i / samples) * std::numbers::pi / 180.0;
        const XY p{std::nearbyint(cx + r * std::cos(a)), std::nearbyint(cy + r * std::sin(a))};
        // Neighbouring samples often round to the same pixel, so only a change of pixel adds a
        // point.
        if (points.empty() || points.back().x != p.x || points.back().y != p.y)
            points.push_back(p);
    }
    return points;
}

// The distance of (x, y) from the segment ab.
double SegmentDistance(double x, double y, const std::pair<double, double>& a, const std::pair<double, double>& b)
{
    const double dx = b.first - a.first, dy = b.second - a.second;
    const double squared = dx * dx + dy * dy;
    // The projection is clamped to the segment's ends; for a segment of zero length t stays 0 and
    // the distance is measured from a.
    const double t = squared > 0 ? std::clamp(((x - a.first) * dx + (y - a.second) * dy) / squared, 0.0, 1.0) : 0.0;
    return std::hypot(a.first + t * dx - x, a.second + t * dy - y);
}

std::vector<XY> Join(std::vector<XY> a, const std::vector<XY>& b)
{
    // The first point of b is dropped when a is not empty, so the shared corner of two runs
    // appears once.
    a.insert(a.end(), b.begin() + (a.empty() ? 0 : 1), b.end());
    return a;
}

class ChainConversion : public ::testing::Test {
protected:
    // Centre-line tracing with a tolerance of 2 and an outline tolerance of 1.5; single tests
    // change these after SetUp.
    void SetUp() override
    {
        ASSERT_TRUE(raster_.Create(200, kHeight, 1));
        TraceSettings.i_AutoTraceWhat = TraceOptions::kCenterLine;
        TraceSettings.d_MaxDis = 2.0;
        TraceSettings.outline.d_MaxDis = 1.5;
        TraceSettings.i_MaxChordStep = 128;
    }

    int Convert(const TraceChain* chain, std::unique_ptr<TracePolyline>& polyline, double ppi = 300)
    {
        // The conversion must overwrite out through its third parameter; the non-null start means
        // an expected null result shows it was written.
        TracePolyline* out = reinterpret_cast<TracePolyline*>(this); // must be reset
        const int code = ConvertChainToPolyline(chain, &raster_, out, ppi);
        // The fixture's pointer takes whatever the conversion left, null when no polyline was
        // made.
        polyline.reset(out);
        return code;
    }

    // Chain coordinates turned upwards, as the conversion gives them.
    static Points Flipped(const std::vector<XY>& points)
    {
        // Turns chain coordinates into the upward coordinates the conversion returns, for
        // comparison with its vertices.
        Points flipped;
        for (const XY& p : points)
            flipped.emplace_back(p.x, kHeight - p.y - 1);
        return flipped;
    }

    TraceSettingsGuard guard_;
    RasterImage raster_;
};

} // namespace

TEST_F(ChainConversion, CentreLineChains)
{
    struct Case {
        const char* name;
        std::vector<XY> chain;
        double ppi;
        int code;
        std::vector<XY> vertices; // in chain coordinates
    };
    // Two points three apart fail at 300 ppi but pass at 50 ppi, so the smallest size the
    // conversion accepts depends on ppi.
    const Case cases[] = {
        {"a straight line of pixels", PixelLine(5, 10, 150, 10), 300, 0, {{5, 10}, {150, 10}}},
        {"a slanted line", PixelLine(5, 10, 150, 60), 300, 0, {{5, 10}, {150, 60}}},
        // The corner lies where the lines of the two legs cross, not where a chord overshoots it.
        {"an L", Join(PixelLine(10, 10, 80, 10), PixelLine(80, 10, 80, 90)), 300, 0, {{10, 10}, {80, 10}, {80, 90}}},
        {"corners only", {{10, 10}, {80, 10}, {80, 90}}, 300, 0, {{10, 10}, {80, 10}, {80, 90}}},
        {"two points", {{10, 10}, {15, 10}}, 300, 0, {{10, 10}, {15, 10}}},
        {"two points three apart", {{10, 10}, {13, 10}}, 300, kChainTooSmall, {}},
        {"two points three apart at 50 dpi", {{10, 10}, {13, 10}}, 50, 0, {{10, 10}, {13, 10}}},
        {"a short line of pixels", PixelLine(10, 10, 12, 12), 300, kChainTooSmall, {}},
        {"one point", {{10, 10}}, 300, kChainNoInput, {}},
        {"all points on one pixel", {{10, 10}, {10, 10}, {10, 10}}, 300, kChainTooSmall, {}},
        {"a run with a one-pixel step at its end", Join(PixelLine(10, 20, 60, 20), {{60, 20}, {61, 21}}), 300, 0,
         {{10, 20}, {61, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TraceChain chain = ChainOf(c.chain);
        std::unique_ptr<TracePolyline> polyline;
        EXPECT_EQ(Convert(&chain, polyline, c.ppi), c.code);
        if (c.vertices.empty()) {
            EXPECT_EQ(polyline, nullptr);
            continue;
        }
        ASSERT_NE(polyline, nullptr);
        // Within a twentieth of a pixel: the legs' lines are fitted to their pixels.
        ExpectPoints(*polyline, Flipped(c.vertices), 0.05);
        EXPECT_FALSE(polyline->closed);
    }
    std::unique_ptr<TracePolyline> none;
    // A null chain is reported as no input and leaves the output null.
    EXPECT_EQ(Convert(nullptr, none), kChainNoInput);
    EXPECT_EQ(none, nullptr);
}

// Chords of pixel arcs, wide and narrow, long and short: the chords the fit keeps are joined where
// they run on, but no joined chord cuts across the pixels it replaces by more than the tolerance.
TEST_F(ChainConversion, ChordsKeepToEveryPixelTheyReplace)
{
    // Every combination of radius, start and sweep is traced, 48 arcs in all.
    for (const double radius : {60.0, 150.0, 282.5, 400.0}) {
        for (const double from : {200.0, 213.0, 241.0}) {
            for (const double sweep : {12.0, 20.0, 35.0, 60.0}) {
                SCOPED_TRACE("radius " + std::to_string(radius) + " from " + std::to_string(from) + " over "
                             + std::to_string(sweep));
                // The centre lies off the pixel grid, so rounding errors differ along the arc.
                const std::vector<XY> pixels = PixelArc(0.3, -0.4, radius, from, from + sweep);
                const TraceChain chain = ChainOf(pixels);
                std::unique_ptr<TracePolyline> polyline;
                ASSERT_EQ(Convert(&chain, polyline), 0);
                ASSERT_NE(polyline, nullptr);
                const Points vertices = PointsOf(*polyline);
                double farthest = 0;
                for (const auto& [x, y] : Flipped(pixels)) {
                    // For each pixel, the nearest distance to any kept chord; the largest of these
                    // must stay within the tolerance.
                    double nearest = 1e300;
                    for (size_t i = 1; i < vertices.size(); ++i)
                        nearest = std::min(nearest, SegmentDistance(x, y, vertices[i - 1], vertices[i]));
                    farthest = std::max(farthest, nearest);
                }
                EXPECT_LE(farthest, TraceSettings.d_MaxDis + 1e-9);
            }
        }
    }
}

TEST_F(ChainConversion, ZeroToleranceKeepsEveryPoint)
{
    TraceSettings.d_MaxDis = 0.0;
    // The repeated (2, 1) is dropped even with zero tolerance, leaving four points.
    const TraceChain chain = ChainOf({{1, 1}, {2, 1}, {2, 1}, {3, 1}, {4, 2}});
    std::unique_ptr<TracePolyline> polyline;
    EXPECT_EQ(Convert(&chain, polyline), 0);
    ASSERT_NE(polyline, nullptr);
    EXPECT_EQ(PointsOf(*polyline), Flipped({{1, 1}, {2, 1}, {3, 1}, {4, 2}}));

    const TraceChain single = ChainOf({{1, 1}, {1, 1}});
    // Unlike the centre-line case of three points on one pixel at tolerance 2, which reports
    // kChainTooSmall.
    EXPECT_EQ(Convert(&single, polyline), 0); // degenerate: no polyline, and no failure
    EXPECT_EQ(polyline, nullptr);
    const TraceChain one = ChainOf({{1, 1}});
    EXPECT_EQ(Convert(&one, polyline), kChainNoInput);
}

TEST_F(ChainConversion, OutlineRings)
{
    TraceSettings.i_AutoTraceWhat = TraceOptions::kOutline;
    TraceSettings.outline.d_MaxDis = 0.5;
    struct Case {
        const char* name;
        std::vector<XY> chain; // closed: the first point repeats at the end
        int code;
        std::vector<XY> vertices;
    };
    // The three-vertex rings are told apart by length: legs 1, 1 and about 1.41 make about 3.41,
    // under 3.5, while legs 2, 2 and about 2.83 make about 6.83.
    const Case cases[] = {
        {"a square starts with its last kept point",
         {{0.5, 0.5}, {10.5, 0.5}, {10.5, 10.5}, {0.5, 10.5}, {0.5, 0.5}},
         0,
         {{0.5, 0.5}, {10.5, 0.5}, {10.5, 10.5}, {0.5, 10.5}}},
        {"a four-vertex ring", {{0.5, 0.5}, {1.5, 0.5}, {1.5, 1.5}, {0.5, 1.5}, {0.5, 0.5}}, 0,
         {{0.5, 0.5}, {1.5, 0.5}, {1.5, 1.5}, {0.5, 1.5}}},
        // Without its repeated closing point: the ring is not counted as four vertices.
        {"a three-vertex ring shorter than 3.5", {{0.5, 0.5}, {1.5, 0.5}, {0.5, 1.5}, {0.5, 0.5}}, kChainTooSmall, {}},
        {"a longer three-vertex ring", {{0.5, 0.5}, {2.5, 0.5}, {0.5, 2.5}, {0.5, 0.5}}, 0,
         {{0.5, 0.5}, {2.5, 0.5}, {0.5, 2.5}}},
        {"a two-vertex ring", {{0.5, 0.5}, {5.5, 0.5}, {0.5, 0.5}}, kChainTooSmall, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TraceChain chain = ChainOf(c.chain, true);
        std::unique_ptr<TracePolyline> polyline;
        EXPECT_EQ(Convert(&chain, polyline), c.code);
        if (c.vertices.empty()) {
            EXPECT_EQ(polyline, nullptr);
            continue;
        }
        ASSERT_NE(polyline, nullptr);
        EXPECT_TRUE(polyline->closed);
        EXPECT_EQ(PointsOf(*polyline), Flipped(c.vertices));
    }
}

TEST_F(ChainConversion, AClosedChainStartsWithItsLastKeptPoint)
{
    TraceSettings.i_AutoTraceWhat = TraceOptions::kOutline;
    // A pixel-corner ring whose last chord ends on the ring's first point.
    const TraceChain chain = ChainOf({{20.5, 20.5}, {60.5, 20.5}, {60.5, 50.5}, {20.5, 50.5}, {20.5, 20.5}}, true);
    // The same tolerance 1.5 and chord step 128 that SetUp gives the outline settings.
    ChainStraightener straightener(1.5, 128);
    std::vector<TracePoint> kept;
    ASSERT_TRUE(straightener.StraightenChain(chain, kept));
    // The kept points begin after the first point, at (60.5, 20.5), and end back on (20.5, 20.5),
    // four points with no repeat.
    ASSERT_EQ(kept.size(), 4u); // a closed chain does not repeat its first point in front
    EXPECT_EQ(kept.back().x, 20.5);
    EXPECT_EQ(kept.back().y, 20.5);
    EXPECT_EQ(kept.front().x, 60.5);
}

TEST_F(ChainConversion, DoublingAndBisectionFindTheFarthestChord)
{
    // A straight run that bends: with chords that hold up to some index and fail beyond it, the
    // chord end must be that index whatever the step limit.
    for (const int bend : {3, 10, 57, 130, 300}) {
        // A level run of bend + 1 points, then 200 points straight up from its end, so chords from
        // point 0 hold only up to the corner.
        std::vector<XY> points;
        for (int i = 0; i <= bend; ++i)
            points.push_back({static_cast<double>(i), 0});
        for (int j = 1; j <= 200; ++j)
            points.push_back({static_cast<double>(bend), static_cast<double>(j)});
        const TraceChain chain = ChainOf(points);
        for (const uint32_t limit : {1u, 2u, 16u, 128u, 100000u}) {
            ChainStraightener straightener(0.5, limit);
            straightener.Load(chain);
            // The expected end comes from a plain scan: the largest index whose chord from point 0
            // still passes TestChord, starting from 1.
            size_t farthest = 1;
            while (farthest + 1 < points.size() && straightener.TestChord(0, farthest + 1))
                ++farthest;
            size_t next = 0;
            // FindChordEnd writes the index of the chosen end into next; the step limit must not
            // change that index.
            const TracePoint* end = straightener.FindChordEnd(0, next);
            ASSERT_NE(end, nullptr);
            EXPECT_EQ(next, farthest) << "bend " << bend << " limit " << limit;
        }
    }
}

TEST_F(ChainConversion, ChordTests)
{
    // Points chosen so one chord bulges by exactly the tolerance, one runs backwards, one passes
    // its end and one has no length.
    const TraceChain chain = ChainOf({{0, 0}, {5, 1}, {10, 0}, {-3, 0}, {10, 0}, {14, 0}});
    ChainStraightener straightener(1.0, 128);
    straightener.Load(chain);
    EXPECT_NE(straightener.TestChord(0, 2), nullptr);    // (5, 1) lies 1 from the chord
    EXPECT_EQ(straightener.TestChord(0, 4), nullptr);    // (-3, 0) is 3 behind the start
    EXPECT_EQ(straightener.TestChord(1, 3), nullptr);    // (10, 0) is beyond the end
    EXPECT_EQ(straightener.TestChord(2, 4), nullptr);    // a chord of no length: distances from its start
    EXPECT_EQ(straightener.TestChord(0, 1), &straightener.Points()[1]);

    ChainStraightener tight(0.99, 128);
    tight.Load(chain);
    // Just under 1, the tolerance rejects the point that lies 1 from the chord.
    EXPECT_EQ(tight.TestChord(0, 2), nullptr);
}

TEST_F(ChainConversion, ChordEndCorrections)
{
    struct Case {
        const char* name;
        std::vector<XY> points; // the chord runs from the first to the last point
        XY corrected;
    };
    const Case cases[] = {
        {"onto a vertical run through B and P", {{0, 0}, {5, 1}, {5, 9}, {6, 10}}, {5, 10}},
        {"onto a horizontal run through B and P", {{0, 0}, {1, 5}, {9, 5}, {10, 6}}, {10, 5}},
        {"B is P: onto the vertical A-B", {{4, 0}, {4, 8}, {5, 10}}, {4, 10}},
        {"B is P: onto the horizontal A-B", {{0, 4}, {8, 4}, {10, 5}}, {10, 4}},
        {"a step of two pixels stays", {{0, 4}, {8, 4}, {10, 6}}, {10, 6}},
        {"no axis-parallel run", {{0, 0}, {3, 2}, {6, 5}, {7, 6}}, {7, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case checks only where CorrectChordEnd moves the last point of the chord.
        ChainStraightener straightener(100, 128);
        straightener.Load(ChainOf(c.points));
        const size_t end = c.points.size() - 1;
        straightener.CorrectChordEnd(0, end);
        EXPECT_EQ(straightener.Points()[end].x, c.corrected.x);
        EXPECT_EQ(straightener.Points()[end].y, c.corrected.y);
    }
}

TEST_F(ChainConversion, RegionsBecomePolyPolygonsWithProgress)
{
    TraceSettings.i_AutoTraceWhat = TraceOptions::kOutline;
    // A square outer ring with three holes: one inside, one too small to keep and one that reaches
    // outside the outer ring.
    TraceChain outer = ChainOf({{10.5, 10.5}, {90.5, 10.5}, {90.5, 90.5}, {10.5, 90.5}, {10.5, 10.5}}, true);
    TraceChain inside = ChainOf({{20.5, 20.5}, {20.5, 30.5}, {30.5, 30.5}, {30.5, 20.5}, {20.5, 20.5}}, true);
    TraceChain tiny = ChainOf({{40.5, 40.5}, {41.5, 40.5}, {40.5, 41.5}, {40.5, 40.5}}, true);
    TraceChain outside = ChainOf({{50.5, 50.5}, {150.5, 50.5}, {150.5, 60.5}, {50.5, 60.5}, {50.5, 50.5}}, true);
    TraceRegion region;
    region.outer = &outer;
    region.holes = {&inside, &tiny, &outside};

    RecordingSink progress;
    // The ring counter starts at 2 and the test expects it to grow by one for each of the four
    // chains, kept or not.
    int32_t rings = 2;
    TracePolyPolygon* area = nullptr;
    EXPECT_EQ(ConvertRegionToPolyPolygon(&region, &raster_, area, 300, &progress, rings, 12.5), 0);
    std::unique_ptr<TracePolyPolygon> owned(area);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(rings, 6);
    // Each report is the counter times 12.5, truncated: 3, 4, 5 and 6 give 37, 50, 62 and 75.
    EXPECT_EQ(progress.sent, (std::vector<RecordingSink::Message>{
                                 {WM_CAD_STEP_PROGRESS, 37}, {WM_CAD_STEP_PROGRESS, 50},
                                 {WM_CAD_STEP_PROGRESS, 62}, {WM_CAD_STEP_PROGRESS, 75}}));
    ASSERT_EQ(area->RingCount(), 2); // the tiny hole is rejected, the one sticking out dropped
    EXPECT_TRUE(area->FirstRing()->closed);
    EXPECT_EQ(area->FirstRing()->GetVertexCount(), 4);
    // The hole follows the outer ring through next.
    auto* hole = static_cast<TracePolyline*>(area->FirstRing()->next);
    EXPECT_TRUE(hole->closed);
    EXPECT_EQ(hole->GetVertexCount(), 4);

    // A region whose outer chain gives nothing gives no poly-polygon.
    TraceChain small = ChainOf({{1.5, 1.5}, {2.5, 1.5}, {1.5, 2.5}, {1.5, 1.5}}, true);
    region.outer = &small;
    // With an outer chain too small, the counter stays at 6 and no progress is expected, as the
    // holes are not counted.
    EXPECT_EQ(ConvertRegionToPolyPolygon(&region, &raster_, area, 300, nullptr, rings, 1), 0);
    EXPECT_EQ(area, nullptr);
    EXPECT_EQ(rings, 6);
}

TEST_F(ChainConversion, PixelCirclesAndArcsBecomeCirclesAndArcs)
{
    TraceResult result;
    // A closed pixel ring of radius 40.
    std::vector<XY> ring = PixelArc(100, 50, 40, 0, 360);
    // The last sample lands on or beside the first pixel, so it is set to the first point to close
    // the ring exactly.
    ring.back() = ring.front();
    TraceSettings.i_AutoTraceWhat = TraceOptions::kOutline;
    const TraceChain circleChain = ChainOf(ring, true);
    std::unique_ptr<TracePolyline> circle;
    ASSERT_EQ(Convert(&circleChain, circle), 0);
    ASSERT_NE(circle, nullptr);
    EXPECT_GE(circle->GetVertexCount(), 7);
    EXPECT_LE(circle->GetVertexCount(), 24);
    result.AddPrimitive(circle.get());
    // Recognition moves the ring into result as a circle and empties the polyline, so no vertices
    // remain.
    EXPECT_EQ(circle->RecognizeArcs(200, 0), 0);
    ASSERT_EQ(result.First()->type, TracePrimitive::kCircle);
    const auto& found = static_cast<const TraceCircle&>(*result.First());
    EXPECT_NEAR(found.radius, 40, 0.5);
    EXPECT_NEAR(found.centre.x, 100, 0.5);
    // The centre row 50 is flipped upwards, to kHeight - 50 - 1.
    EXPECT_NEAR(found.centre.y, kHeight - 50 - 1, 0.5);
    EXPECT_EQ(circle->GetVertexCount(), 0);
    // The emptied polyline is taken out of result before its unique_ptr deletes it.
    result.Remove(circle.get());
    result.RemoveAll();

    // An open pixel arc of radius 60 over 120 degrees, then a line leaving it.
    TraceSettings.i_AutoTraceWhat = TraceOptions::kCenterLine;
    const TraceChain arcChain = ChainOf(PixelArc(100, 20, 60, 30, 150));
    std::unique_ptr<TracePolyline> arc;
    ASSERT_EQ(Convert(&arcChain, arc), 0);
    // This polyline is released to result rather than removed later.
    TracePolyline* arcPolyline = arc.release();
    result.AddPrimitive(arcPolyline);
    EXPECT_EQ(arcPolyline->RecognizeArcs(200, 0), 0);
    ASSERT_EQ(result.First()->type, TracePrimitive::kArc);
    const auto& foundArc = static_cast<const TraceArc&>(*result.First());
    // The centre comes from the bisectors of chords between pixel points: within the tolerance.
    EXPECT_NEAR(foundArc.radius, 60, 2.0);
    EXPECT_NEAR(foundArc.endAngle - foundArc.startAngle, 120 * std::numbers::pi / 180, 5 * std::numbers::pi / 180);
    EXPECT_EQ(arcPolyline->GetVertexCount(), 0);
}

// Chains converted in bands on several threads give the polylines that converting them one after
// the other gives, in the chains' order; a stop asked for gives none.
TEST_F(ChainConversion, ConvertingInBandsGivesWhatOneByOneGives)
{
    // A fixed seed makes the same 1500 chains every run, so a failure can be repeated.
    std::mt19937 random(46);
    const auto uniform = [&](double low, double high) { return std::uniform_real_distribution<>(low, high)(random); };
    std::vector<TraceChain> chains;
    for (int i = 0; i < 1500; ++i) {
        const double x = uniform(10, 190), y = uniform(10, 90);
        switch (i % 5) {
        case 0: chains.push_back(ChainOf(PixelArc(x, y, uniform(8, 300), uniform(0, 360), uniform(0, 360)))); break;
        case 1: chains.push_back(ChainOf(PixelLine(x, y, uniform(0, 200), uniform(0, 100)))); break;
        case 2: {
            const double cornerX = uniform(0, 200), cornerY = uniform(0, 100);
            chains.push_back(ChainOf(Join(PixelLine(x, y, cornerX, cornerY), PixelLine(cornerX, cornerY, x, 50))));
            break;
        }
        case 3: {
            std::vector<XY> ring = PixelArc(x, y, uniform(3, 60), 0, 360);
            ring.push_back(ring.front());
            chains.push_back(ChainOf(ring, true));
            break;
        }
        // Two points on one row up to about four pixels apart, many of them too small at 300 ppi,
        // so some chains give null.
        default: chains.push_back(ChainOf({{x, y}, {std::nearbyint(x + uniform(-4, 4)), y}})); break;
        }
    }
    std::vector<const TraceChain*> pointers;
    for (const TraceChain& chain : chains)
        pointers.push_back(&chain);

    std::vector<std::unique_ptr<TracePolyline>> inBands;
    int reports = 0;
    // The callback counts reports and always returns true, so the conversion runs to the end.
    ASSERT_EQ(ConvertChainsToPolylines(pointers, &raster_, 300, inBands, [&](double) { return ++reports > 0; }, 4),
              kChainConverted);
    ASSERT_EQ(inBands.size(), chains.size());
    EXPECT_GT(reports, 0);
    EXPECT_LT(reports, static_cast<int>(chains.size())); // the calling thread reports its own band only
    size_t made = 0;
    for (size_t i = 0; i < chains.size(); ++i) {
        SCOPED_TRACE("chain " + std::to_string(i));
        std::unique_ptr<TracePolyline> alone;
        Convert(&chains[i], alone);
        // A chain gives null in bands exactly when it gives null alone.
        ASSERT_EQ(inBands[i] == nullptr, alone == nullptr);
        if (!alone)
            continue;
        ++made;
        EXPECT_EQ(PointsOf(*inBands[i]), PointsOf(*alone));
        EXPECT_EQ(inBands[i]->closed, alone->closed);
        EXPECT_EQ(inBands[i]->corners, alone->corners);
        EXPECT_EQ(inBands[i]->ringCircle.known, alone->ringCircle.known);
        EXPECT_EQ(inBands[i]->ringCircle.centre, alone->ringCircle.centre);
        EXPECT_EQ(inBands[i]->ringCircle.radius, alone->ringCircle.radius);
    }
    // At least half the chains must give a polyline, so the comparison covers real output.
    EXPECT_GT(made, chains.size() / 2);

    // A callback that returns false stops the conversion, which is expected to leave the output
    // empty.
    EXPECT_EQ(ConvertChainsToPolylines(pointers, &raster_, 300, inBands, [](double) { return false; }, 4),
              kChainStopped);
    EXPECT_TRUE(inBands.empty());
}
