// The vector half of a centre-line trace on a 100-megapixel drawing: the traced point chains are
// straightened into polylines (chord fit by doubling and bisection, then the straightening pass)
// and runs on circles become circles, arcs and bulged segments. The thinning of the same drawing
// runs alongside for comparison. The drawing is the one of TraceBench: 10000 x 10000 pixels with a
// few thousand lines, circles and text-like strokes, 1 to 5 pixels wide, drawn with a fixed seed.
#include "bench/TraceBenchDrawing.h"
#include "raster/RasterImage.h"
#include "trace/ChainStraightener.h"
#include "trace/SkeletonThinning.h"
#include "trace/TraceOptions.h"
#include "trace/TracePolyline.h"
#include "trace/TraceResult.h"
#include "trace/Tracer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>

namespace {

using bench_drawing::kSide;
constexpr double kPixelsPerInch = 300.0;
constexpr double kRadiusLimit = kSide;

const RasterImage& BinaryDrawing()
{
    static const std::unique_ptr<RasterImage> binary = bench_drawing::Binarised(bench_drawing::GreyDrawing());
    return *binary;
}

// The centre-line chains of the drawing, traced once.
const Tracer& TracedDrawing()
{
    static RasterImage source;
    static const std::unique_ptr<Tracer> tracer = [] {
        if (!source.CopyFrom(&BinaryDrawing()))
            std::abort();
        auto traced = std::make_unique<Tracer>(&source);
        if (!traced->TraceCenterLine(nullptr))
            std::abort();
        return traced;
    }();
    return *tracer;
}

void UseCentreLineSettings()
{
    TraceSettings.SetDefaults();
    TraceSettings.i_AutoTraceWhat = TraceOptions::kCenterLine;
}

// Every chain into a polyline of the result; returns the number of polylines.
size_t ConvertAll(const Tracer& tracer, const RasterImage& raster, TraceResult& result)
{
    size_t made = 0;
    for (const TraceChain& chain : tracer.chains) {
        TracePolyline* polyline = nullptr;
        if (ConvertChainToPolyline(&chain, &raster, polyline, kPixelsPerInch) == kChainNoMemory)
            std::abort();
        if (polyline) {
            result.AddPrimitive(polyline);
            ++made;
        }
    }
    return made;
}

void RecognizeAll(TraceResult& result)
{
    for (TracePrimitive* p = result.First(); p; p = p->next) {
        if (p->type == TracePrimitive::kPolyline
            && static_cast<TracePolyline*>(p)->RecognizeArcs(kRadiusLimit, 0) == -2)
            std::abort();
    }
}

void SetChainCounters(benchmark::State& state, const Tracer& tracer)
{
    size_t points = 0;
    for (const TraceChain& chain : tracer.chains)
        points += chain.points.size();
    state.counters["chains"] = static_cast<double>(tracer.chains.size());
    state.counters["points"] = static_cast<double>(points);
}

// The thinning stage of the same drawing, as the yardstick.
void BM_ThinBothSteps(benchmark::State& state)
{
    bench_drawing::TimeOnFreshCopies(state, BinaryDrawing(), [](RasterImage& image) {
        benchmark::DoNotOptimize(ThinFirstStep(&image, nullptr) && ThinSecondStep(&image, nullptr));
    });
}

void BM_ChainsToPolylines(benchmark::State& state)
{
    UseCentreLineSettings();
    const Tracer& tracer = TracedDrawing();
    size_t polylines = 0;
    for (auto _ : state) {
        TraceResult result;
        polylines = ConvertAll(tracer, BinaryDrawing(), result);
        state.PauseTiming();
        result.RemoveAll();
        state.ResumeTiming();
    }
    SetChainCounters(state, tracer);
    state.counters["polylines"] = static_cast<double>(polylines);
}

void BM_RecognizeArcs(benchmark::State& state)
{
    UseCentreLineSettings();
    TraceResult converted;
    ConvertAll(TracedDrawing(), BinaryDrawing(), converted);
    size_t vertices = 0;
    for (const TracePrimitive* p = converted.First(); p; p = p->next)
        vertices += static_cast<size_t>(p->GetVertexCount());
    size_t circles = 0, arcs = 0, bulges = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TraceResult result;
        result.CopyFrom(converted);
        state.ResumeTiming();
        RecognizeAll(result);
        state.PauseTiming();
        circles = arcs = bulges = 0;
        for (const TracePrimitive* p = result.First(); p; p = p->next) {
            circles += p->type == TracePrimitive::kCircle;
            arcs += p->type == TracePrimitive::kArc;
            if (p->type == TracePrimitive::kPolyline && !static_cast<const TracePolyline*>(p)->allStraight)
                ++bulges;
        }
        result.RemoveAll();
        state.ResumeTiming();
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["circles"] = static_cast<double>(circles);
    state.counters["arcs"] = static_cast<double>(arcs);
    state.counters["bulged polylines"] = static_cast<double>(bulges);
}

// Both together: from the chains to straightened polylines with fitted arcs.
void BM_VectorStage(benchmark::State& state)
{
    UseCentreLineSettings();
    const Tracer& tracer = TracedDrawing();
    for (auto _ : state) {
        TraceResult result;
        ConvertAll(tracer, BinaryDrawing(), result);
        RecognizeAll(result);
        state.PauseTiming();
        result.RemoveAll();
        state.ResumeTiming();
    }
    SetChainCounters(state, tracer);
}

} // namespace

BENCHMARK(BM_ThinBothSteps)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ChainsToPolylines)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RecognizeArcs)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_VectorStage)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
