#include "TracePolylineSupport.h"
#include "TraceSettingsGuard.h"

#include "trace/TraceArc.h"
#include "trace/TraceCircle.h"
#include "trace/TraceOptions.h"
#include "trace/TraceResult.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kNoRadiusLimit = 1e6;

// Angles that name the same direction.
void ExpectSameAngle(double actual, double expected)
{
    EXPECT_NEAR(std::remainder(actual - expected, 2 * kPi), 0, 1e-9) << actual << " vs " << expected;
}

// Vertices on a circle from the start angle in equal steps (degrees), each pushed off the circle
// by the given radial noise pattern.
std::vector<XY> OnCircle(double cx, double cy, double r, double startDegrees, double stepDegrees, int count,
                         std::vector<double> noise = {})
{
    std::vector<XY> points;
    for (int i = 0; i < count; ++i) {
        const double a = Degrees(startDegrees + i * stepDegrees);
        const double radius = r + (noise.empty() ? 0.0 : noise[i % noise.size()]);
        points.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
    }
    return points;
}

class TraceArcFitting : public ::testing::Test {
protected:
    void SetUp() override { TraceSettings.d_MaxDis = 2.0; }

    // Puts the polyline into the result (mode 0 needs an owner) and runs the fit.
    TracePolyline* Fit(std::unique_ptr<TracePolyline> polyline, int& code, double radiusLimit = kNoRadiusLimit)
    {
        TracePolyline* p = polyline.release();
        result_.AddPrimitive(p);
        code = p->RecognizeArcs(radiusLimit, 0);
        return p;
    }

    TraceSettingsGuard guard_;
    TraceResult result_;
};

} // namespace

TEST_F(TraceArcFitting, AClosedRingOnACircleBecomesACircleWhereverItStarts)
{
    for (const double phase : {0.0, 5.0, 22.5, 337.5, 350.0, -0.000001}) {
        SCOPED_TRACE(phase);
        result_.RemoveAll();
        auto ring = PolylineOf(OnCircle(50, 40, 20, phase, 45, 8), 0, true);
        const double widths[] = {1, 2, 1, 2, 1, 2, 1, 2};
        TraceVertex* v = ring->First();
        for (double w : widths) {
            v->startWidth = w;
            v = v->next;
        }
        int code = -9;
        TracePolyline* p = Fit(std::move(ring), code);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(p->GetVertexCount(), 0); // the degenerate sweep deletes it
        ASSERT_EQ(result_.First()->type, TracePrimitive::kCircle);
        const auto& circle = static_cast<const TraceCircle&>(*result_.First());
        EXPECT_NEAR(circle.radius, 20, 1e-9);
        EXPECT_NEAR(circle.centre.x, 50, 1e-9);
        EXPECT_NEAR(circle.centre.y, 40, 1e-9);
        EXPECT_EQ(circle.GetWidth(), 1.5);
        EXPECT_EQ(circle.colour, 256);
        EXPECT_EQ(circle.owner, &result_);
    }
}

TEST_F(TraceArcFitting, StepsOutsideTheBoundsAreNotFitted)
{
    struct Case {
        const char* name;
        double radius, step;
        int count;
        double radiusLimit;
    };
    const Case cases[] = {
        {"steps of 10 degrees are shorter than 15", 20, 10, 36, kNoRadiusLimit},
        {"steps of 90 degrees are longer than 85", 20, 90, 4, kNoRadiusLimit},
        {"a radius of 2 is too small", 2, 45, 8, kNoRadiusLimit},
        {"a radius above the limit", 20, 45, 8, 19.9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        result_.RemoveAll();
        int code = -9;
        TracePolyline* p = Fit(PolylineOf(OnCircle(0, 0, c.radius, 0, c.step, c.count), 0, true), code, c.radiusLimit);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(p->GetVertexCount(), c.count);
        EXPECT_TRUE(p->allStraight);
        EXPECT_EQ(result_.CountPrimitives(), 1u);
    }
}

// A thin ring's chain takes a pixel's jog now and then: one short step between two full ones,
// where the chain goes on round the circle, keeps the ring a circle. Two short steps in a row,
// one at either end of an open run, or one where the chain turns sharply (a zigzag's apex cut
// short, though its vertices lie on a small circle) leave the vertices as they are.
TEST_F(TraceArcFitting, OneShortStepBetweenFullStepsIsAJogOfTheCircle)
{
    const auto atAngles = [](std::vector<double> degrees) {
        std::vector<XY> points;
        for (const double d : degrees)
            points.push_back({50 + 40 * std::cos(Degrees(d)), 40 + 40 * std::sin(Degrees(d))});
        return points;
    };
    const std::vector<XY> zigzagApex{{22, 61}, {20, 67}, {18, 67}, {16, 61}};
    struct Case {
        const char* name;
        std::vector<XY> points;
        bool closed;
        TracePrimitive::Type expected;
        bool allStraight = false; // no run at all
    };
    // With a tolerance of 2 on radius 40, a full step turns by 11 to 58 degrees at the centre.
    const Case cases[] = {
        {"ring, one jog", atAngles({10, 40, 70, 74, 104, 134, 164, 194, 224, 254, 284, 314, 344}), true,
         TracePrimitive::kCircle},
        {"ring, two jogs apart", atAngles({10, 40, 70, 74, 104, 134, 164, 194, 198, 228, 258, 288, 318, 348}), true,
         TracePrimitive::kCircle},
        {"ring, two jogs in a row", atAngles({10, 40, 70, 74, 78, 108, 138, 168, 198, 228, 258, 288, 318, 348}), true,
         TracePrimitive::kPolyline},
        {"open, one jog", atAngles({200, 230, 260, 264, 294, 324}), false, TracePrimitive::kArc},
        {"open, jog at the end", atAngles({200, 230, 260, 290, 294}), false, TracePrimitive::kPolyline},
        {"open, jog at the start", atAngles({200, 204, 234, 264, 294}), false, TracePrimitive::kPolyline},
        {"apex of a zigzag", zigzagApex, false, TracePrimitive::kPolyline, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        result_.RemoveAll();
        int code = -9;
        Fit(PolylineOf(c.points, 1.0, c.closed), code);
        EXPECT_EQ(code, 0);
        ASSERT_GE(result_.CountPrimitives(), 1u);
        EXPECT_EQ(result_.First()->type, c.expected);
        if (c.expected == TracePrimitive::kPolyline) {
            EXPECT_TRUE(!c.allStraight || static_cast<const TracePolyline&>(*result_.First()).allStraight);
            continue;
        }
        const auto& curve = static_cast<const TraceCircle&>(*result_.First());
        EXPECT_NEAR(curve.centre.x, 50, 0.5);
        EXPECT_NEAR(curve.centre.y, 40, 0.5);
        EXPECT_NEAR(curve.radius, 40, 0.5);
    }
}

TEST_F(TraceArcFitting, CollinearSamplesAreNeverFitted)
{
    TraceArcFit fit;
    auto line = PolylineOf({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}});
    line->fitRadiusLimit = kNoRadiusLimit;
    EXPECT_FALSE(line->FitArc(line->First(), line->Last(), fit));
    int code = -9;
    TracePolyline* p = Fit(std::move(line), code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(p->GetVertexCount(), 6);
}

TEST_F(TraceArcFitting, RingModeKeepsTwoHalfCircles)
{
    for (const int mode : {1, -1}) {
        auto ring = PolylineOf(OnCircle(0, 0, 20, 10, 45, 8), 1.0, true);
        EXPECT_EQ(ring->RecognizeArcs(kNoRadiusLimit, mode), 0); // no owner needed
        const auto vertices = VerticesOf(*ring);
        ASSERT_EQ(vertices.size(), 2u);
        EXPECT_NEAR(vertices[0]->x, -20, 1e-9);
        EXPECT_NEAR(vertices[1]->x, 20, 1e-9);
        EXPECT_NEAR(vertices[0]->y, 0, 1e-9);
        for (const TraceVertex* v : vertices) {
            EXPECT_EQ(v->bulge, mode);
            EXPECT_EQ(v->startWidth, 0);
        }
        EXPECT_TRUE(ring->closed);
        EXPECT_NE(ring->FirstFlat(), nullptr);
        EXPECT_NEAR(ring->GetLength(), 2 * kPi * 20, 1e-9);
    }
}

TEST_F(TraceArcFitting, ModeZeroNeedsAnOwner)
{
    auto ring = PolylineOf(OnCircle(0, 0, 20, 0, 45, 8), 0, true);
    EXPECT_EQ(ring->RecognizeArcs(kNoRadiusLimit, 0), -1);
    EXPECT_EQ(ring->GetVertexCount(), 8);
    auto small = PolylineOf({{0, 0}, {1, 0}, {1, 1}});
    result_.AddPrimitive(small.get());
    EXPECT_EQ(small->RecognizeArcs(kNoRadiusLimit, 0), 0); // under four vertices: nothing to do
    result_.Remove(small.get());
}

TEST_F(TraceArcFitting, AnOpenQuarterCircleBecomesAnArc)
{
    int code = -9;
    auto quarter = PolylineOf(OnCircle(0, 0, 10, 0, 30, 4), 1.0);
    quarter->Last()->startWidth = 7; // the last vertex starts no segment
    Fit(std::move(quarter), code);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(result_.First()->type, TracePrimitive::kArc);
    const auto& arc = static_cast<const TraceArc&>(*result_.First());
    EXPECT_NEAR(arc.radius, 10, 1e-9);
    ExpectSameAngle(arc.startAngle, 0);
    EXPECT_NEAR(arc.endAngle - arc.startAngle, kPi / 2, 1e-9);
    EXPECT_EQ(arc.GetWidth(), 1.0);

    // Clockwise, the angles are swapped so that the arc still runs counter-clockwise.
    result_.RemoveAll();
    Fit(PolylineOf(OnCircle(0, 0, 10, 90, -30, 4)), code);
    ASSERT_EQ(result_.First()->type, TracePrimitive::kArc);
    const auto& clockwise = static_cast<const TraceArc&>(*result_.First());
    ExpectSameAngle(clockwise.startAngle, 0);
    EXPECT_NEAR(clockwise.endAngle - clockwise.startAngle, kPi / 2, 1e-9);

    // Across angle 0, counter-clockwise from 330 to 60 degrees.
    result_.RemoveAll();
    Fit(PolylineOf(OnCircle(0, 0, 10, -30, 30, 4)), code);
    ASSERT_EQ(result_.First()->type, TracePrimitive::kArc);
    const auto& across = static_cast<const TraceArc&>(*result_.First());
    EXPECT_NEAR(across.startAngle, Degrees(330), 1e-9);
    EXPECT_NEAR(across.endAngle, Degrees(420), 1e-9);
}

TEST_F(TraceArcFitting, AnOpenPolylineAllRoundBecomesACircle)
{
    int code = -9;
    // Ends on its first point: the full turn is kept, not lost to rounding.
    Fit(PolylineOf(OnCircle(5, 5, 10, 350, 45, 9)), code);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(result_.First()->type, TracePrimitive::kCircle);
    EXPECT_NEAR(static_cast<const TraceCircle&>(*result_.First()).radius, 10, 1e-9);
    // 330 degrees stays an arc.
    result_.RemoveAll();
    Fit(PolylineOf(OnCircle(5, 5, 10, 0, 30, 12)), code);
    EXPECT_EQ(result_.First()->type, TracePrimitive::kArc);
}

TEST_F(TraceArcFitting, ANoisyArcBetweenLinesBecomesOneBulgedSegment)
{
    // A line, a 120 degree arc of radius 30 traced with radial noise, and a line.
    std::vector<XY> points{{-50, 0}};
    for (const XY& p : OnCircle(0, 30, 30, -90, 30, 5, {0.0, 0.4, -0.3, 0.2, 0.0}))
        points.push_back(p);
    points.push_back({-20, 80});
    int code = -9;
    TracePolyline* p = Fit(PolylineOf(points, 1.0), code);
    EXPECT_EQ(code, 0);
    const auto vertices = VerticesOf(*p);
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_EQ(vertices[0]->bulge, 0);
    EXPECT_NEAR(vertices[1]->bulge, std::tan(Degrees(30)), 0.01); // tan(120 / 4)
    EXPECT_EQ(vertices[1]->startWidth, 1.0);
    EXPECT_EQ(vertices[2]->bulge, 0);
    EXPECT_FALSE(p->allStraight);
    EXPECT_NE(p->FirstFlat(), nullptr);
    EXPECT_EQ(result_.CountPrimitives(), 1u);
}

// A pixel's jog part way round an arc between two lines ends the run that recognition bends, and
// no run starts at the jog: the rest of the arc stays straight. Once circles are joined, the run
// bent again past the jog makes the whole arc one segment on the circle it was drawn on.
TEST_F(TraceArcFitting, AnArcWithAJogBetweenLinesBecomesOneBulgedSegmentOnceCirclesAreJoined)
{
    TraceSettings.i_AutoTraceWhat = TraceOptions::kCenterLine;
    constexpr double cx = 50, cy = 40, r = 40;
    const auto at = [&](double degrees, double radius) {
        return XY{cx + radius * std::cos(Degrees(degrees)), cy + radius * std::sin(Degrees(degrees))};
    };
    // Lines run off radially at both ends; the jog turns by 4 degrees after 90.
    std::vector<XY> points{at(200, r + 40)};
    for (const double d : {200.0, 230.0, 260.0, 290.0, 294.0, 324.0, 354.0})
        points.push_back(at(d, r));
    points.push_back(at(354, r + 40));
    int code = -9;
    TracePolyline* p = Fit(PolylineOf(points, 1.0), code);
    ASSERT_EQ(code, 0);
    EXPECT_GT(p->GetVertexCount(), 4);

    ASSERT_TRUE(result_.BendRunsPastJogs(nullptr, kNoRadiusLimit, nullptr));
    const auto vertices = VerticesOf(*p);
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_EQ(vertices[0]->bulge, 0);
    EXPECT_EQ(vertices[2]->bulge, 0);
    Point3d centre;
    double radius = 0;
    ASSERT_TRUE(ArcFromBulge(Point3d(vertices[1]->x, vertices[1]->y), Point3d(vertices[2]->x, vertices[2]->y),
                             vertices[1]->bulge, centre, &radius));
    EXPECT_NEAR(centre.x, cx, 0.5);
    EXPECT_NEAR(centre.y, cy, 0.5);
    EXPECT_NEAR(radius, r, 0.5);
    EXPECT_NEAR(vertices[1]->bulge, std::tan(Degrees(154.0 / 4)), 0.01); // 200 to 354 degrees
}

TEST_F(TraceArcFitting, AStadiumRingGetsTwoHalfCircleSegments)
{
    std::vector<XY> points = OnCircle(100, 0, 30, -90, 30, 7);
    for (const XY& p : OnCircle(0, 0, 30, 90, 30, 7))
        points.push_back(p);
    int code = -9;
    TracePolyline* p = Fit(PolylineOf(points, 0, true), code);
    EXPECT_EQ(code, 0);
    const auto vertices = VerticesOf(*p);
    ASSERT_EQ(vertices.size(), 4u);
    ExpectPoints(*p, {{100, -30}, {100, 30}, {0, 30}, {0, -30}}, 1e-9);
    EXPECT_NEAR(vertices[0]->bulge, 1, 1e-9);
    EXPECT_EQ(vertices[1]->bulge, 0);
    EXPECT_NEAR(vertices[2]->bulge, 1, 1e-9);
    EXPECT_EQ(vertices[3]->bulge, 0);
    EXPECT_NEAR(p->GetLength(), 200 + 2 * kPi * 30, 1e-6);
}

TEST_F(TraceArcFitting, FitStartOfARingIsBehindTheRunThroughTheFirstVertex)
{
    // The ring starts in the middle of the right half circle: the fit starts where the run
    // through the first vertex begins.
    std::vector<XY> points = OnCircle(100, 0, 30, 0, 30, 4);
    for (const XY& p : OnCircle(0, 0, 30, 90, 30, 7))
        points.push_back(p);
    for (const XY& p : OnCircle(100, 0, 30, -90, 30, 3))
        points.push_back(p);
    auto ring = PolylineOf(points, 0, true);
    ring->fitRadiusLimit = kNoRadiusLimit;
    TraceVertex* start = nullptr;
    ASSERT_TRUE(ring->FindFitStart(start));
    EXPECT_NEAR(start->x, 100, 1e-9);
    EXPECT_NEAR(start->y, -30, 1e-9);
}

namespace {

// The nearest point of the polyline's flattened ring, or of the circles and arcs in the result.
double DistanceToOutput(const TraceResult& result, double x, double y)
{
    double best = 1e9;
    for (TracePrimitive* p = result.First(); p; p = p->next) {
        if (p->type == TracePrimitive::kPolyline) {
            auto* polyline = static_cast<TracePolyline*>(p);
            polyline->Flatten(TracePolyline::kFlattenPieces * 4);
            const TraceVertex* f = polyline->FirstFlat();
            if (!f)
                continue;
            const TraceVertex* v = f;
            do {
                best = std::min(best, std::hypot(v->x - x, v->y - y));
                v = v->next;
            } while (v != f);
        } else if (p->type == TracePrimitive::kCircle || p->type == TracePrimitive::kArc) {
            const auto* c = static_cast<TraceCircle*>(p);
            best = std::min(best, std::fabs(std::hypot(x - c->centre.x, y - c->centre.y) - c->radius));
        }
    }
    return best;
}

TEST_F(TraceArcFitting, AFitKeepsToEveryVertexItReplaces)
{
    // Nearly a whole circle (340 degrees) whose two end vertices sit 0.9 off the circle on either
    // side, then a straight tail: a bulged segment on the short chord between them would bend
    // round a circle far from the others.
    std::vector<double> noise(18, 0.0);
    noise[0] = 0.9;
    noise[17] = -0.9;
    std::vector<XY> points = OnCircle(0, 0, 40, 10, 20, 18, noise);
    points.push_back({80, -30});
    points.push_back({140, -30});
    int code = 0;
    Fit(PolylineOf(points), code);
    ASSERT_EQ(code, 0);
    for (const XY& p : points)
        EXPECT_LE(DistanceToOutput(result_, p.x, p.y), 2.0 + 0.05) << p.x << ", " << p.y;
}

// A ring along a circle of radius 240 with a bump round a small circle of radius 30 on it, the
// bump's ends 12 degrees apart on the large circle: the bump becomes a bulged segment first, and
// the run along the large circle that starts two vertices before it then ends there. Its vertices
// alone (the bump's two ends) lie on the large circle, so without the bulge the run would go on
// across the bump and cut it off.
TEST_F(TraceArcFitting, ARunEndsAtASegmentBulgedBefore)
{
    for (const bool outline : {false, true}) {
        SCOPED_TRACE(outline ? "outline" : "centre line");
        result_.RemoveAll();
        TraceSettings.i_AutoTraceWhat = outline ? TraceOptions::kOutline : TraceOptions::kCenterLine;
        const double bumpEnd = 240 * std::cos(Degrees(6)); // height of the bump's ends
        const double bumpCentre = bumpEnd + std::sqrt(30.0 * 30 - 240.0 * 240 * std::pow(std::sin(Degrees(6)), 2));
        const double bumpFrom = std::atan2(bumpEnd - bumpCentre, -240 * std::sin(Degrees(6))) * 180 / kPi + 360;
        const double bumpTo = std::atan2(bumpEnd - bumpCentre, 240 * std::sin(Degrees(6))) * 180 / kPi;
        // The bump from its left end over the top to its right end, in eight steps.
        std::vector<XY> points = OnCircle(0, bumpCentre, 30, bumpFrom, -(bumpFrom - bumpTo) / 8, 9);
        // On along the large circle down to 20 degrees, then across to 115 degrees and back to the bump.
        for (const XY& p : OnCircle(0, 0, 240, 84 - 8, -8, 8))
            points.push_back(p);
        for (const XY& p : OnCircle(0, 0, 240, 115, -9.5, 2))
            points.push_back(p);
        int code = -9;
        Fit(PolylineOf(points, 0, true), code);
        ASSERT_EQ(code, 0);
        for (const XY& p : points)
            EXPECT_LE(DistanceToOutput(result_, p.x, p.y), 2.0 + 0.05) << p.x << ", " << p.y;
    }
}

// The circle of a run comes from all its vertices: one pushed off by a pixel's jog, still within
// the tolerance, neither keeps the run from fitting nor drags the centre after it.
TEST_F(TraceArcFitting, OneVertexOffTheCircleMovesTheFitLittle)
{
    for (const int off : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(off);
        result_.RemoveAll();
        std::vector<double> noise(10, 0.0);
        noise[static_cast<size_t>(off)] = 1.8;
        int code = -9;
        Fit(PolylineOf(OnCircle(50, 40, 40, 200, 20, 10, noise), 1.0), code);
        EXPECT_EQ(code, 0);
        ASSERT_EQ(result_.First()->type, TracePrimitive::kArc);
        const auto& arc = static_cast<const TraceArc&>(*result_.First());
        EXPECT_NEAR(arc.centre.x, 50, 1.0);
        EXPECT_NEAR(arc.centre.y, 40, 1.0);
        EXPECT_NEAR(arc.radius, 40, 1.0);
    }
}

// A long straight stroke that runs on through a vertex of the circle into the next one and only
// then bends onto it (a line that meets an arc): the line's last stretch stays straight, as an
// arc over it would bow off the line by more than the tolerance.
TEST_F(TraceArcFitting, ALineRunningOnIntoAnArcKeepsItsLastStretchStraight)
{
    const std::vector<XY> arc = OnCircle(0, 0, 100, 110, -30, 5);
    const XY lineStart{arc[0].x - 2 * (arc[1].x - arc[0].x), arc[0].y - 2 * (arc[1].y - arc[0].y)};
    std::vector<XY> points{lineStart};
    points.insert(points.end(), arc.begin(), arc.end());
    int code = -9;
    TracePolyline* p = Fit(PolylineOf(points, 1.0), code);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(result_.CountPrimitives(), 1u);
    ExpectPoints(*p, {{lineStart.x, lineStart.y}, {arc[0].x, arc[0].y}, {arc[1].x, arc[1].y}, {arc[4].x, arc[4].y}},
                 1e-9);
    const auto vertices = VerticesOf(*p);
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_EQ(vertices[0]->bulge, 0);
    EXPECT_EQ(vertices[1]->bulge, 0);
    EXPECT_NEAR(vertices[2]->bulge, -std::tan(Degrees(90) / 4), 0.01);
}

TEST_F(TraceArcFitting, AVertexOffTheCircleByMoreThanTheToleranceIsNotFittedWhateverTheWidth)
{
    // Wide strokes do not widen the tolerance beyond the fitting tolerance.
    for (const double off : {1.5, 3.0}) {
        std::vector<double> noise(9, 0.0);
        noise[4] = off;
        auto polyline = PolylineOf(OnCircle(0, 0, 30, 0, 20, 9, noise), 8.0);
        polyline->fitRadiusLimit = kNoRadiusLimit;
        TraceArcFit fit;
        EXPECT_EQ(polyline->FitArc(polyline->First(), polyline->Last(), fit), off < 2.0) << off;
    }
}

} // namespace
