// Throughput of the kernel's crossing routines and of the snap evaluation of one record: the object
// snap crosses every pair of records near the cursor on each mouse move.
#include "drawing/Angle.h"
#include "drawing/Intersections.h"
#include "drawing/SnapFeature.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Segments of a fan around the origin, so that pairs cross, touch, miss and run parallel.
std::vector<Point2d> FanPoints(int count)
{
    std::vector<Point2d> points;
    for (int i = 0; i < count; ++i) {
        const double angle = i * 0.37;
        points.emplace_back(std::cos(angle) * (1 + i % 7), std::sin(angle) * (1 + i % 5));
    }
    return points;
}

void BM_IntersectLines(benchmark::State& state)
{
    const std::vector<Point2d> p = FanPoints(1024);
    size_t i = 0;
    Point2d out;
    for (auto _ : state) {
        const size_t k = i++ & 1023;
        benchmark::DoNotOptimize(IntersectLines(p[k], p[(k + 1) & 1023], p[(k + 2) & 1023], p[(k + 5) & 1023],
                                                kLinesBothSegments, out));
    }
}
BENCHMARK(BM_IntersectLines);

void BM_IntersectLineArc(benchmark::State& state)
{
    const std::vector<Point2d> p = FanPoints(1024);
    size_t i = 0;
    Point2d out[2];
    for (auto _ : state) {
        const size_t k = i++ & 1023;
        benchmark::DoNotOptimize(
            IntersectLineArc(p[k], 0.3, 4.0, 2.5, p[(k + 1) & 1023], p[(k + 3) & 1023], kSegmentWithArc, out));
    }
}
BENCHMARK(BM_IntersectLineArc);

void BM_IntersectArcs(benchmark::State& state)
{
    const std::vector<Point2d> p = FanPoints(1024);
    size_t i = 0;
    Point2d out[2];
    for (auto _ : state) {
        const size_t k = i++ & 1023;
        benchmark::DoNotOptimize(IntersectArcs(p[k], 0.3, 4.0, 2.5, p[(k + 1) & 1023], 1.0, 6.0, 3.0, kArcs, out));
    }
}
BENCHMARK(BM_IntersectArcs);

void BM_EvaluateArcAllModes(benchmark::State& state)
{
    SnapFeature arc;
    arc.type = SnapFeature::kArc;
    arc.modes = kSnapModesOfArc;
    arc.radius = 3;
    arc.startAngle = 0.4;
    arc.endAngle = 4.0;
    const std::vector<Point2d> p = FanPoints(1024);
    const Point2d last(7, 1);
    size_t i = 0;
    Point2d snap;
    double distance = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(arc.Evaluate(&last, p[i++ & 1023], 0x3FF, snap, distance));
}
BENCHMARK(BM_EvaluateArcAllModes);

}  // namespace

BENCHMARK_MAIN();
