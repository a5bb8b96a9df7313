// Width measurement on the raster and the post-processing passes in their fixed order.
#include "RasterArt.h"
#include "common/RecordingSink.h"
#include "TracePolylineSupport.h"
#include "TraceSettingsGuard.h"
#include "TracedResult.h"
#include "platform/Messages.h"
#include "trace/EndpointIndex.h"
#include "trace/TraceArc.h"
#include "trace/TraceCircle.h"
#include "trace/TraceOptions.h"
#include "trace/TraceResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// A raster H high whose row r holds the tracer's y = H - 1 - r.
std::unique_ptr<RasterImage> StrokeRaster(int32_t thickness)
{
    // With thickness 5 the ink covers rows 18 to 22, which are tracer y 21 down to 17, so y 19 is
    // the stroke's centre line.
    auto raster = BlankRaster(40, 40);
    // Rows 18 .. 18 + thickness - 1 are ink across the whole width.
    FillRect(*raster, 0, 18, 40, thickness);
    return raster;
}

TEST(LineWidthTest, ALongSegmentAcrossAStrokeMeasuresItsThickness)
{
    auto raster = StrokeRaster(5);
    // The stroke's middle row is 20, which is y = 40 - 1 - 20 = 19.
    auto polyline = PolylineOf({{10, 19}, {20, 19}});
    polyline->MeasureWidths(*raster);
    // The start vertex of a segment on the centre row gets the full five ink rows as its width.
    EXPECT_DOUBLE_EQ(polyline->First()->startWidth, 5.0);
}

TEST(LineWidthTest, ProbesOutsideTheRasterGiveWidthZero)
{
    auto raster = StrokeRaster(5);
    // Both vertices lie far outside the 40 by 40 raster, so the measurement finds no ink and the
    // start width drops from the 3.0 given here to zero.
    auto polyline = PolylineOf({{100, 190}, {120, 190}}, 3.0);
    polyline->MeasureWidths(*raster);
    EXPECT_DOUBLE_EQ(polyline->First()->startWidth, 0.0);
}

// Widths measured in bands of polylines on all processors are those measured one polyline after
// the other, and the same polylines are trimmed or deleted.
TEST(LineWidthTest, MeasuringInBandsGivesWhatOneByOneGives)
{
    TraceSettingsGuard guard;
    TraceSettings.SetDefaults();
    TraceSettings.i_AutoTraceWhat = TraceOptions::kCenterLine;
    // The fixed seed makes the 1600 random strokes, 3 to 40 long and 1 to 7 wide, the same on
    // every run.
    std::mt19937 rng(46);
    const auto uniform = [&](double low, double high) { return std::uniform_real_distribution<>(low, high)(rng); };
    auto raster = BlankRaster(1200, 900);
    for (int i = 0; i < 1600; ++i) {
        const double x = uniform(0, 1200), y = uniform(0, 900), a = uniform(0, 2 * kPi), length = uniform(3, 40);
        DrawThickLine(*raster, x, y, x + length * std::cos(a), y + length * std::sin(a), uniform(1, 7));
    }
    // Tracing the same raster twice to the same pass gives two equal but separate results: one
    // goes through the band pass, the other is processed by hand below.
    const std::unique_ptr<TraceResult> inBands = TracedUpTo(*raster, TracedPass::kLineWidth);
    const std::unique_ptr<TraceResult> oneByOne = TracedUpTo(*raster, TracedPass::kLineWidth);
    ASSERT_EQ(Described(*inBands), Described(*oneByOne));
    ASSERT_GE(inBands->CountPrimitives(), 1200u); // enough for several bands
    oneByOne->CountPrimitives();

    RecordingSink progress;
    // CalcLineWidth measures and then trims or drops; the loops below do the same one polyline at
    // a time, measuring every polyline before trimming any.
    EXPECT_TRUE(inBands->CalcLineWidth(&progress, *raster));
    for (TracePrimitive* p = oneByOne->First(); p; p = p->next)
        static_cast<TracePolyline*>(p)->MeasureWidths(*raster);
    for (TracePrimitive* p = oneByOne->First(); p;) {
        TracePrimitive* next = p->next;
        // A false TrimEnds means the polyline is dropped, so it is unlinked and freed; next was
        // read first because p no longer exists afterwards.
        if (!static_cast<TracePolyline*>(p)->TrimEnds(raster.get())) {
            oneByOne->Remove(p);
            delete p;
        }
        p = next;
    }
    const std::string widths = Described(*oneByOne);
    EXPECT_EQ(Described(*inBands), widths);
    EXPECT_NE(widths.find(" 5."), std::string::npos); // thick strokes were measured
    EXPECT_FALSE(progress.sent.empty());
}

TEST(LineWidthTest, AShortSegmentMeasuredAtOneEndOnlyTakesThatEnd)
{
    auto raster = StrokeRaster(5);
    // The far end lies outside the raster (both its probes leave it at once).
    auto polyline = PolylineOf({{38, 19}, {41, 19}});
    polyline->MeasureWidths(*raster);
    // x = 38 lies inside the 40-wide raster on the centre row, so the start still gets the
    // stroke's five rows.
    EXPECT_DOUBLE_EQ(polyline->First()->startWidth, 5.0);
}

TEST(LineWidthTest, AShortTwoVertexPolylineAsWideAsItIsLongIsABlob)
{
    // Length 3 against width 4 is too short for its width, so TrimEnds answers false.
    auto blob = PolylineOf({{0, 0}, {3, 0}}, 4.0);
    EXPECT_FALSE(blob->TrimEnds());
    // Length 30 with the same width survives trimming.
    auto line = PolylineOf({{0, 0}, {30, 0}}, 4.0);
    EXPECT_TRUE(line->TrimEnds());
}

TEST(LineWidthTest, AShortBentEndSegmentIsFoldedIntoTheNextOne)
{
    // End segment 2 long bending 30 degrees off a 40-long segment of width 3.
    const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
    // The first segment runs 2 long at 30 degrees up to (0,0); the other two lie on y = 0.
    auto polyline = PolylineOf({{-2 * c, 2 * s}, {0, 0}, {40, 0}, {80, 0}}, 3.0);
    // Folding drops one vertex, so four points become three, the first at x = -2 cos 30 degrees,
    // about -1.73, on y = 0.
    ASSERT_TRUE(polyline->TrimEnds());
    // The second vertex moves forward (away from the third) by the end segment's projection.
    ExpectPoints(*polyline, {{-2 * c, 0}, {40, 0}, {80, 0}});
}

// Each test gets a 40 by 40 raster with the five-row stroke at tracer y 17 to 21, default
// settings, an empty result and a recording sink.
class PostProcessTest : public ::testing::Test {
protected:
    PostProcessTest()
    {
        raster = StrokeRaster(5);
        TraceSettings.SetDefaults();
    }

    void AllOptionsOff()
    {
        TraceOptions& o = TraceSettings;
        o.b_Connect = o.b_DelLine = o.b_RecogniseCirArc = o.b_ForceOrtho = o.b_CalcWidth = false;
        // A zero d_MaxDis is the tolerance that makes the passes skip straightening.
        o.d_MaxDis = 0.0;
    }

    // Declared first, the guard is constructed before the constructor body calls SetDefaults and
    // is destroyed after result and sink.
    TraceSettingsGuard guard;
    std::unique_ptr<RasterImage> raster;
    TraceResult result;
    RecordingSink sink;
};

TEST_F(PostProcessTest, AnEmptyResultRunsNoPass)
{
    // With no primitives PostProcess still succeeds and begins no step.
    EXPECT_TRUE(result.PostProcess(&sink, *raster));
    EXPECT_TRUE(sink.captions.empty());
}

TEST_F(PostProcessTest, WithEveryOptionOffWidthsAreMeasuredThenCleared)
{
    AllOptionsOff();
    // Three vertices on y = 19, the stroke's centre row.
    result.AddPrimitive(PolylineOf({{10, 19}, {20, 19}, {30, 19}}).release());
    ASSERT_TRUE(result.PostProcess(&sink, *raster));
    EXPECT_EQ(sink.captions, (std::vector<std::string>{"Calculate line width"}));
    // With b_CalcWidth off, the width step still runs (its caption shows), but every vertex's
    // width ends at zero.
    EXPECT_EQ(WidthsOf(*static_cast<TracePolyline*>(result.First())), (std::vector<double>{0, 0, 0}));
}

TEST_F(PostProcessTest, EveryOptionOnRunsThePassesInTheirOrder)
{
    TraceSettings.s_WidthSeries.SetDefault();
    TraceSettings.s_WidthSeries.Unit = WidthSeries::kPixel;
    result.AddPrimitive(PolylineOf({{0, 19}, {20, 19.3}, {39, 19}}).release());
    ASSERT_TRUE(result.PostProcess(&sink, *raster));
    // With everything on, the six passes run in this fixed order, and each one that begins also
    // ends.
    EXPECT_EQ(sink.captions, (std::vector<std::string>{"Calculate line width", "Connect line", "Recognize circle",
                                                    "Straighten line", "Adjust angle", "Round width"}));
    EXPECT_EQ(sink.ends, 6);
}

TEST_F(PostProcessTest, AZeroToleranceSkipsStraighteningAndAnEmptySeriesSkipsRounding)
{
    AllOptionsOff();
    // Only width calculation is on, with an empty series; d_MaxDis is already zero.
    TraceSettings.b_CalcWidth = true;
    TraceSettings.s_WidthSeries = WidthSeries();
    result.AddPrimitive(PolylineOf({{10, 19}, {20, 19}}).release());
    ASSERT_TRUE(result.PostProcess(&sink, *raster));
    EXPECT_EQ(sink.captions, (std::vector<std::string>{"Calculate line width"}));
    // The measured width of 5 is kept unrounded.
    EXPECT_DOUBLE_EQ(result.First()->GetWidth(), 5.0);
}

TEST_F(PostProcessTest, DeleteShortLinesKeepsTheExactLength)
{
    TraceSettings.i_DelLine_Length = 10;
    result.AddPrimitive(PolylineOf({{0, 0}, {10, 0}}).release());
    result.AddPrimitive(PolylineOf({{0, 5}, {9.5, 5}}).release());
    // A closed square of side 2 has a perimeter of 8.
    result.AddPrimitive(PolylineOf({{0, 9}, {2, 9}, {2, 11}, {0, 11}}, 0.0, true).release());
    auto* circle = MakeCircle(Point3d(50, 50), 1.0);
    result.AddPrimitive(circle);
    // With threshold 10, the 10.0 line stays, the 9.5 line and the 8-long square go, and the
    // circle (circumference about 6.28) stays, leaving 2.
    result.DeleteShortLines();
    ASSERT_EQ(result.CountPrimitives(), 2u);
    EXPECT_DOUBLE_EQ(result.First()->GetLength(), 10.0);
    EXPECT_EQ(result.Last(), circle);
}

TEST_F(PostProcessTest, WithConnectOnTwoHalfCirclesMergeIntoOneCircle)
{
    // Two half circles of radius 40 about (100,100), sweeping 0 to pi and pi to 2 pi.
    result.AddPrimitive(MakeArc(Point3d(100, 100), 40.0, 0.0, kPi));
    result.AddPrimitive(MakeArc(Point3d(100, 100), 40.0, kPi, 2 * kPi));
    result.CountPrimitives();
    // With b_Connect as the defaults left it, the two halves meet end to end and become one
    // circle.
    ASSERT_TRUE(result.RecognizeCircles(&sink, 1000, 1));
    ASSERT_EQ(result.CountPrimitives(), 1u);
    EXPECT_EQ(result.First()->type, TracePrimitive::kCircle);

    TraceResult apart;
    // With Connect off the same halves stay apart; a null sink is accepted as well.
    TraceSettings.b_Connect = false;
    apart.AddPrimitive(MakeArc(Point3d(100, 100), 40.0, 0.0, kPi));
    apart.AddPrimitive(MakeArc(Point3d(100, 100), 40.0, kPi, 2 * kPi));
    apart.CountPrimitives();
    ASSERT_TRUE(apart.RecognizeCircles(nullptr, 1000, 1));
    EXPECT_EQ(apart.CountPrimitives(), 2u);
}

// Merging arcs as plainly as it can be done: each arc tried against every later arc in list order,
// against the figure merged so far.
void MergeArcsByTryingEveryPair(TraceResult& result)
{
    // p walks the original list through after, never through p->next, because p may be freed and
    // merged figures put at the head must not be visited again.
    for (TracePrimitive* p = result.First(); p;) {
        TracePrimitive* after = p->next;
        if (p->type == TracePrimitive::kArc) {
            TracePrimitive* merged = nullptr;
            for (TracePrimitive* q = p->next; q;) {
                TracePrimitive* qNext = q->next;
                // Each later arc is tried against the figure merged so far, or against p while
                // nothing has merged.
                const auto* base = static_cast<const TraceArc*>(merged ? merged : p);
                Point3d centre;
                double radius = 0.0, start = 0.0, end = 0.0;
                if (q->type == TracePrimitive::kArc && base->TryMerge(*static_cast<const TraceArc*>(q), centre, radius, start, end)) {
                    // Width is a running mean of pairs: widths 1, 3 and 4 merged in that order
                    // give (1+3)/2 = 2, then (2+4)/2 = 3.
                    const double width = (base->GetWidth() + q->GetWidth()) / 2.0;
                    // If q is the arc the outer walk would visit next, the walk steps past it
                    // before it is freed.
                    if (q == after)
                        after = q->next;
                    // A previous merged figure was never in the list, so it is only freed; p
                    // itself is unlinked the first time.
                    if (merged) {
                        delete merged;
                    } else {
                        result.Remove(p);
                        delete p;
                    }
                    result.Remove(q);
                    delete q;
                    // Start and end angles equal within 1e-10 mean the sweep closed into a full
                    // circle.
                    const bool circle = std::fabs(start - end) <= 1e-10;
                    merged = circle ? static_cast<TracePrimitive*>(MakeCircle(centre, radius)) : MakeArc(centre, radius, start, end);
                    merged->SetWidth(width);
                    // A circle cannot grow further, so the search for this p stops.
                    if (circle)
                        break;
                }
                q = qNext;
            }
            // The merged figure goes to the head, ahead of where the walk is.
            if (merged)
                result.AddHead(merged);
        }
        p = after;
    }
}

// Each primitive gets one line: type, centre, radius and width, plus start and end angles for
// arcs, at 17 significant digits, enough to tell any two doubles apart, so equal text means equal
// figures. Polylines show only as "polyline".
std::string Describe(const TraceResult& result)
{
    std::string text;
    char line[160];
    for (const TracePrimitive* p = result.First(); p; p = p->next) {
        if (p->type == TracePrimitive::kArc || p->type == TracePrimitive::kCircle) {
            const auto* c = static_cast<const TraceCircle*>(p);
            std::snprintf(line, sizeof line, "%d %.17g %.17g %.17g w %.17g", p->type, c->centre.x, c->centre.y, c->radius,
                          p->GetWidth());
            text += line;
            if (p->type == TracePrimitive::kArc) {
                const auto* a = static_cast<const TraceArc*>(p);
                std::snprintf(line, sizeof line, " from %.17g to %.17g", a->startAngle, a->endAngle);
                text += line;
            }
        } else {
            text += "polyline";
        }
        text += "\n";
    }
    return text;
}

// Circles cut into arcs, with arcs of other circles whose ends come near theirs, in shuffled order:
// the same figures, in the same order, as trying every pair.
TEST_F(PostProcessTest, MergingArcsMakesWhatTryingEveryPairMakes)
{
    // Seed 45 fixes the 60 circles: centres within 40 to 440, radii 8 to 68, each cut into 1 to 5
    // pieces from a random start angle.
    std::mt19937 rng(45);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<TracePrimitive*> made;
    for (int circle = 0; circle < 60; ++circle) {
        const double cx = 40 + 400 * unit(rng), cy = 40 + 400 * unit(rng), r = 8 + 60 * unit(rng);
        const int pieces = 1 + static_cast<int>(rng() % 5);
        // Some circles lose a piece: their arcs merge into an arc, not a circle.
        const bool whole = rng() % 3 != 0;
        const double a0 = kPi * 2 * unit(rng);
        for (int k = 0; k < pieces; ++k) {
            // A circle that is not whole loses its last piece, unless it has only one.
            if (!whole && k == pieces - 1 && pieces > 1)
                break;
            const double from = a0 + 2 * kPi * k / pieces, to = a0 + 2 * kPi * (k + 1) / pieces;
            // Each piece gets its own centre and radius jitter of up to half a pixel.
            auto* arc = MakeArc(Point3d(cx + unit(rng) - 0.5, cy + unit(rng) - 0.5), r + unit(rng) - 0.5, from, to);
            arc->SetWidth(1 + static_cast<int>(rng() % 4));
            made.push_back(arc);
        }
    }
    // One polyline among the arcs, which both merges must leave in place.
    made.push_back(PolylineOf({{0, 0}, {10, 0}}).release());
    std::shuffle(made.begin(), made.end(), rng);
    TraceResult reference;
    for (TracePrimitive* p : made) {
        result.AddPrimitive(p);
        // The reference gets clones, so the two lists own separate primitives in the same order.
        reference.AddPrimitive(p->Clone());
    }
    result.CountPrimitives();
    ASSERT_TRUE(result.MergeArcs(nullptr));
    MergeArcsByTryingEveryPair(reference);
    EXPECT_EQ(Describe(result), Describe(reference));
    EXPECT_LT(result.CountPrimitives(), made.size() / 2); // most circles did merge
}

// Circles and arcs fitted in bands of primitives on all processors are those fitted one after the
// other, and they come to the head of the list in the same order.
TEST_F(PostProcessTest, RecognizingInBandsGivesWhatOneByOneGives)
{
    std::mt19937 rng(63);
    const auto uniform = [&](double low, double high) { return std::uniform_real_distribution<>(low, high)(rng); };
    auto raster = BlankRaster(3200, 2400);
    for (int i = 0; i < 2000; ++i) {
        // Even iterations draw straight strokes 10 to 80 long; odd ones draw arcs of radius 8 to
        // 50 sweeping 60 to 360 degrees as chains of 3-degree chords.
        const double x = uniform(60, 3140), y = uniform(60, 2340), width = uniform(1, 5);
        if (i % 2 == 0) {
            const double a = uniform(0, 2 * kPi), length = uniform(10, 80);
            DrawThickLine(*raster, x, y, x + length * std::cos(a), y + length * std::sin(a), width);
            continue;
        }
        const double r = uniform(8, 50), from = uniform(0, 2 * kPi), sweep = uniform(kPi / 3, 2 * kPi);
        for (double a = from; a < from + sweep; a += kPi / 60)
            DrawThickLine(*raster, x + r * std::cos(a), y + r * std::sin(a), x + r * std::cos(a + kPi / 60),
                          y + r * std::sin(a + kPi / 60), width);
    }
    const std::unique_ptr<TraceResult> inBands = TracedUpTo(*raster, TracedPass::kRecognition);
    const std::unique_ptr<TraceResult> oneByOne = TracedUpTo(*raster, TracedPass::kRecognition);
    ASSERT_EQ(Described(*inBands), Described(*oneByOne));
    ASSERT_GE(inBands->CountPrimitives(), 1200u); // enough for several bands

    // The limit is the raster's larger side, 3200.
    const double limit = std::max(raster->Width(), raster->Height());
    RecordingSink progress;
    // The band pass gets 2; the walk below calls RecognizeArcs with 0 on each polyline and treats
    // -2 as failure.
    EXPECT_TRUE(inBands->RecognizeCircles(&progress, limit, 2));
    for (TracePrimitive* p = oneByOne->First(); p; p = p->next) {
        if (p->type == TracePrimitive::kPolyline) {
            ASSERT_NE(static_cast<TracePolyline*>(p)->RecognizeArcs(limit, 0), -2);
        }
    }
    // Polylines left degenerate are then dropped, matching what the band pass is checked to leave.
    for (TracePrimitive* p = oneByOne->First(); p;) {
        TracePrimitive* next = p->next;
        if (p->type == TracePrimitive::kPolyline && p->IsDegenerate()) {
            oneByOne->Remove(p);
            delete p;
        }
        p = next;
    }
    const std::string figures = Described(*oneByOne);
    EXPECT_EQ(Described(*inBands), figures);
    EXPECT_GE(std::count(figures.begin(), figures.end(), '\n'), 1200);
    EXPECT_NE(figures.find(" angles "), std::string::npos); // arcs were made
    // Every primitive left, the new circles and arcs included, must point back to the result that
    // holds it.
    for (const TracePrimitive* p = inBands->First(); p; p = p->next)
        EXPECT_EQ(p->owner, inBands.get());
    EXPECT_FALSE(progress.sent.empty());
}

TEST_F(PostProcessTest, ACancelEndsThePassesWithCodeTenAndKeepsThePrimitives)
{
    // A cancel is requested at each of the first 12 polls in turn; a run whose cancel falls after
    // its last poll finishes, returns true and is skipped.
    for (int cancelAt = 0; cancelAt < 12; ++cancelAt) {
        TraceResult local;
        local.AddPrimitive(PolylineOf({{0, 19}, {20, 19}}).release());
        local.AddPrimitive(PolylineOf({{20, 19}, {39, 19}}).release());
        RecordingSink cancelling;
        cancelling.cancelAtPoll = cancelAt;
        if (local.PostProcess(&cancelling, *raster))
            continue;
        ASSERT_FALSE(cancelling.posted.empty()) << cancelAt;
        EXPECT_EQ(cancelling.posted.back().code, PROCESS_RESULT_CANCELLED);
        EXPECT_GE(local.CountPrimitives(), 1u);
        // A cancelled run also leaves no entry held in the shared endpoint index.
        EXPECT_EQ(TheEndpointIndex().HeldCount(), 0u);
    }
}

} // namespace

namespace {

TEST(LineWidthTest, CentringMovesASegmentOntoTheMiddleOfItsStroke)
{
    // The stroke covers rows 18 to 22 (y 21 down to 17); the segment lies on its top row.
    auto raster = StrokeRaster(5);
    auto polyline = PolylineOf({{10, 21}, {30, 21}});
    // The segment on y 21 moves down 2 to y 19, the middle of the five rows at y 17 to 21.
    polyline->CenterSegments(*raster);
    ExpectPoints(*polyline, {{10, 19}, {30, 19}});
    // Three pixels each way from the middle row, at both ends.
    EXPECT_DOUBLE_EQ(polyline->First()->startWidth, 6.0);

    TraceResult result;
    // A segment on the stroke's bottom row, y 17, is moved up to y 19 by the pass over the whole
    // result.
    result.AddPrimitive(PolylineOf({{10, 17}, {30, 17}}).release());
    result.CountPrimitives();
    RecordingSink sink;
    ASSERT_TRUE(result.CorrectAllSegments(&sink, *raster));
    EXPECT_EQ(sink.captions, (std::vector<std::string>{"Correct all segment"}));
    ExpectPoints(*static_cast<TracePolyline*>(result.First()), {{10, 19}, {30, 19}});
}

} // namespace

// The walk of the polylines that passes share follows the deletions made through it, and refuses
// to be read once the list changed behind it (a polyline added, or one taken out elsewhere), which
// would hand out a deleted polyline or miss a new one.
TEST(PostProcessWalkTest, AWalkReadAfterTheListChangedBehindItThrows)
{
    // Four polylines are added, then one circle.
    TraceResult result;
    std::vector<TracePolyline*> made;
    for (int i = 0; i < 4; ++i) {
        made.push_back(PolylineOf({{0.0, 10.0 * i}, {30.0, 10.0 * i + 1.0}}).release());
        result.AddPrimitive(made.back());
    }
    result.AddPrimitive(new TraceCircle);  // not a polyline: not in the walk

    // The walk lists only the four polylines, in list order.
    TraceResult::PolylineWalk walk(result);
    EXPECT_EQ(walk.Polylines(), made);
    // Deleting through the walk takes made[1] out of both the walk and the list, which then holds
    // 3 polylines plus the circle.
    walk.Delete({made[1]});
    EXPECT_EQ(walk.Polylines(), (std::vector<TracePolyline*>{made[0], made[2], made[3]}));
    EXPECT_EQ(result.CountPrimitives(), 4u);

    // Each change alters the list behind a walk made just before it: a polyline added at the head,
    // a circle added at the tail, or a polyline removed and freed outside the walk.
    const std::vector<std::function<void()>> changes = {
        [&] { result.AddHead(PolylineOf({{0.0, 50.0}, {9.0, 50.0}}).release()); },
        [&] { result.AddPrimitive(new TraceCircle); },
        [&] {
            result.Remove(made[3]);
            delete made[3];
        },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        // A walk built before a change must throw on both reads and deletes, even when the change
        // only adds a circle it never lists, while a walk built after it works.
        TraceResult::PolylineWalk stale(result);
        changes[i]();
        EXPECT_THROW(stale.Polylines(), std::logic_error) << "change " << i;
        EXPECT_THROW(stale.Delete({}), std::logic_error) << "change " << i;
        EXPECT_NO_THROW(TraceResult::PolylineWalk(result).Polylines()) << "change " << i;
    }
}
