// The ink check of traced polylines: segments that earlier passes left beside their stroke are
// mended onto it, measured against the true centre line the ink was drawn from.
#include "RasterArt.h"
#include "TracePolylineSupport.h"
#include "trace/SegmentInkCheck.h"
#include "trace/TraceCircle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int32_t kWidth = 220, kHeight = 120;

// Draws the centre line (tracer terms, y upwards) as a stroke of the width.
void DrawStroke(RasterImage& raster, const std::vector<XY>& centre, double width)
{
    for (size_t k = 1; k < centre.size(); ++k)
        DrawThickLine(raster, centre[k - 1].x, kHeight - 1 - centre[k - 1].y, centre[k].x, kHeight - 1 - centre[k].y,
                      width);
}

std::vector<XY> ArcPoints(double cx, double cy, double radius, double from, double to)
{
    std::vector<XY> points;
    const int n = static_cast<int>(std::fabs(to - from) * radius * 2) + 2;
    for (int k = 0; k <= n; ++k) {
        const double a = from + (to - from) * k / n;
        points.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
    }
    return points;
}

// Points every half pixel along the polyline, its arcs included.
std::vector<XY> Samples(const TracePolyline& polyline)
{
    std::vector<XY> samples;
    const std::vector<const TraceVertex*> vertices = VerticesOf(polyline);
    for (size_t i = 0; i + 1 < vertices.size(); ++i) {
        const TraceVertex* v = vertices[i];
        const TraceVertex* w = vertices[i + 1];
        Point3d centre;
        double radius = 0.0;
        if (!ArcFromBulge(Point3d(v->x, v->y), Point3d(w->x, w->y), v->bulge, centre, &radius)) {
            for (const XY& p : std::vector<XY>{{v->x, v->y}, {w->x, w->y}})
                samples.push_back(p);
            const int n = static_cast<int>(std::hypot(w->x - v->x, w->y - v->y) * 2) + 1;
            for (int k = 1; k < n; ++k)
                samples.push_back({v->x + (w->x - v->x) * k / n, v->y + (w->y - v->y) * k / n});
            continue;
        }
        const double start = std::atan2(v->y - centre.y, v->x - centre.x);
        const double sweep = 4.0 * std::atan(v->bulge);
        const int n = static_cast<int>(std::fabs(sweep) * radius * 2) + 2;
        for (int k = 0; k <= n; ++k) {
            const double a = start + sweep * k / n;
            samples.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
        }
    }
    return samples;
}

double DistanceToPolyline(const std::vector<XY>& line, const XY& p)
{
    double nearest = 1e300;
    for (size_t k = 1; k < line.size(); ++k) {
        const XY& a = line[k - 1];
        const XY& b = line[k];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        nearest = std::min(nearest, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
    }
    return nearest;
}

struct InkCase {
    const char* name;
    std::vector<std::vector<XY>> strokes; // true centre lines, drawn with the width
    double width;
    std::vector<XY> traced;                // the polyline as the passes left it
    double bulge;                          // of its first segment
    std::vector<XY> corners;               // where its chain turned sharply
    int segments;                          // after the check
    bool curved;                           // whether the first segment is bulged after it
    double farthest;                       // from the strokes beyond half their width, after it
};

// A chord cut across a thin arc is bowed onto it, an arc bent over a straight stroke becomes
// straight, a chord that cuts a corner of its chain is split at the corner, and a bridged gap stays.
TEST(SegmentInkCheckTest, StrayingSegmentsAreMendedOntoTheirStroke)
{
    const double half = 12.0 * kPi / 180.0;
    const std::vector<XY> arc = ArcPoints(110, -60, 150, kPi / 2 - half, kPi / 2 + half);
    const std::vector<InkCase> cases = {
        {"a chord across a thin arc", {arc}, 1, {arc.front(), arc.back()}, 0.0, {}, 1, true, 1.5},
        {"an arc over a thick line", {{{20, 60}, {200, 60}}}, 3, {{20, 60}, {200, 60}}, 0.05, {}, 1, false, 1.5},
        {"a chord over a corner", {{{20, 60}, {110, 64.5}, {200, 60}}}, 1, {{20, 60}, {200, 60}}, 0.0, {{110, 64.5}},
         2, false, 1.5},
        {"a bridged gap", {{{20, 60}, {100, 60}}, {{108, 60}, {200, 60}}}, 1, {{20, 60}, {200, 60}}, 0.0, {}, 1,
         false, 4.0},
    };
    for (const InkCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto raster = BlankRaster(kWidth, kHeight);
        for (const std::vector<XY>& stroke : c.strokes)
            DrawStroke(*raster, stroke, c.width);
        auto polyline = PolylineOf(c.traced, c.width);
        polyline->First()->bulge = c.bulge;
        polyline->allStraight = c.bulge == 0.0;
        for (const XY& corner : c.corners)
            polyline->corners.emplace_back(corner.x, corner.y);

        SegmentInkCheck(*raster).Mend(*polyline);

        EXPECT_EQ(polyline->GetVertexCount(), c.segments + 1);
        EXPECT_EQ(std::fabs(polyline->First()->bulge) > 1e-5, c.curved);
        double farthest = 0.0;
        for (const XY& p : Samples(*polyline)) {
            double nearest = 1e300;
            for (const std::vector<XY>& stroke : c.strokes)
                nearest = std::min(nearest, DistanceToPolyline(stroke, p));
            farthest = std::max(farthest, nearest);
        }
        EXPECT_LE(farthest - c.width / 2, c.farthest);
    }
}

} // namespace

namespace {

// Segments with nothing to measure (no length, or a ring of two half circles round paper) and
// vertices beyond the raster are left as they are.
TEST(SegmentInkCheckTest, DegenerateSegmentsAreLeftAlone)
{
    auto raster = BlankRaster(kWidth, kHeight);
    DrawStroke(*raster, {{20, 60}, {200, 60}}, 1);
    struct Case {
        const char* name;
        std::vector<XY> points;
        double bulge;
        bool closed;
    };
    const Case cases[] = {
        {"a closing segment of no length", {{50, 60}, {120, 60}, {50, 60}}, 0.0, true},
        {"two half circles round paper", {{60, 20}, {100, 20}}, 1.0, true},
        {"a segment off the raster", {{-500, -40}, {900, 300}}, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto polyline = PolylineOf(c.points, 1.0, c.closed);
        for (const TraceVertex* v : VerticesOf(*polyline))
            const_cast<TraceVertex*>(v)->bulge = c.bulge;
        polyline->allStraight = c.bulge == 0.0;
        const Points before = PointsOf(*polyline);
        EXPECT_EQ(SegmentInkCheck(*raster).Mend(*polyline), 0);
        ExpectPoints(*polyline, before);
    }
}

} // namespace
