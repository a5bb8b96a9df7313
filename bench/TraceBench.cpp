// Centre-line tracing of a 100-megapixel drawing: binarisation, the two thinning steps, junction
// marking and following. The drawing (10000 x 10000 grey pixels, mostly white) holds a few
// thousand lines, circles and small text-like strokes, 1 to 5 pixels wide, drawn in code with a
// fixed seed.
#include "bench/TraceBenchDrawing.h"
#include "raster/RasterImage.h"
#include "trace/SkeletonThinning.h"
#include "trace/Tracer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>

namespace {

using bench_drawing::GreyDrawing;
using bench_drawing::kSide;

// Built once, on first call, from the grey drawing and then shared by every benchmark that starts
// from binary input.
const RasterImage& BinaryDrawing()
{
    static const std::unique_ptr<RasterImage> binary = bench_drawing::Binarised(GreyDrawing());
    return *binary;
}

const RasterImage& FirstStepDrawing()
{
    static const std::unique_ptr<RasterImage> thinned = [] {
        auto image = std::make_unique<RasterImage>();
        // A failed copy or thinning aborts, since later benchmarks would otherwise time the wrong
        // input.
        if (!image->CopyFrom(&BinaryDrawing()) || !ThinFirstStep(image.get(), nullptr))
            std::abort();
        return image;
    }();
    return *thinned;
}

void SetMegapixelRate(benchmark::State& state)
{
    // An iteration-invariant rate is multiplied by the iteration count and divided by time: 10000
    // x 10000 / 1e6 gives 100 megapixels per iteration.
    state.counters["MPix/s"] = benchmark::Counter(static_cast<double>(kSide) * kSide / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Binarise(benchmark::State& state)
{
    bench_drawing::TimeOnFreshCopies(state, GreyDrawing(), [](RasterImage& image) {
        benchmark::DoNotOptimize(image.Threshold(128, nullptr));
    });
    SetMegapixelRate(state);
}

void BM_ThinFirstStep(benchmark::State& state)
{
    bench_drawing::TimeOnFreshCopies(state, BinaryDrawing(), [](RasterImage& image) {
        benchmark::DoNotOptimize(ThinFirstStep(&image, nullptr));
    });
    SetMegapixelRate(state);
}

void BM_ThinSecondStep(benchmark::State& state)
{
    // Each thinning step is timed on the output of the step before it, in the order the trace runs
    // them.
    bench_drawing::TimeOnFreshCopies(state, FirstStepDrawing(), [](RasterImage& image) {
        benchmark::DoNotOptimize(ThinSecondStep(&image, nullptr));
    });
    SetMegapixelRate(state);
}

// The whole centre-line mode: work copy, both thinning steps, junction marking and following.
void BM_TraceCenterLine(benchmark::State& state)
{
    // Captured by reference and overwritten by every run, so the counters report the last trace.
    size_t chains = 0, points = 0;
    bench_drawing::TimeOnFreshCopies(state, BinaryDrawing(), [&](RasterImage& source) {
        Tracer tracer(&source);
        if (!tracer.TraceCenterLine(nullptr))
            state.SkipWithError("trace failed");
        chains = tracer.chains.size();
        // Reset here because the lambda runs once per iteration.
        points = 0;
        for (const TraceChain& chain : tracer.chains)
            points += chain.points.size();
    });
    SetMegapixelRate(state);
    state.counters["chains"] = static_cast<double>(chains);
    state.counters["points"] = static_cast<double>(points);
}

// Junction marking and following alone, on the skeleton of the drawing.
void BM_CenterLineChains(benchmark::State& state)
{
    // The skeleton is the binary drawing after both thinning steps, built once.
    static const std::unique_ptr<RasterImage> skeleton = [] {
        auto image = std::make_unique<RasterImage>();
        if (!image->CopyFrom(&FirstStepDrawing()) || !ThinSecondStep(image.get(), nullptr))
            std::abort();
        return image;
    }();
    for (auto _ : state) {
        state.PauseTiming();
        // Creating the tracer and its work copy is paused, so only TraceCenterLineChains is timed.
        Tracer tracer(skeleton.get());
        tracer.MakeWorkCopy();
        state.ResumeTiming();
        benchmark::DoNotOptimize(tracer.TraceCenterLineChains(nullptr));
        state.PauseTiming();
        // Clearing the chains is paused too.
        tracer.chains.clear();
        state.ResumeTiming();
    }
    SetMegapixelRate(state);
}

void BM_InkShare(benchmark::State& state)
{
    double percent = 0;
    for (auto _ : state)
        percent = bench_drawing::InkPercent(BinaryDrawing());
    state.counters["ink %"] = percent;
}

} // namespace

// Each iteration covers 100 megapixels, so iteration counts are fixed low; run first, the single
// ink-share iteration also builds the shared binary drawing on its first use.
BENCHMARK(BM_InkShare)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Binarise)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ThinFirstStep)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ThinSecondStep)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CenterLineChains)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TraceCenterLine)->Unit(benchmark::kMillisecond)->Iterations(3);

// BENCHMARK_MAIN supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
