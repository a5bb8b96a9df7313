// The vector half of a centre-line trace on a 100-megapixel drawing: the traced point chains are
// straightened into polylines (chord fit by doubling and bisection, then the straightening pass)
// and runs on circles become circles, arcs and bulged segments. The thinning of the same drawing
// runs alongside for comparison. The drawing is the one of TraceBench: 10000 x 10000 pixels with a
// few thousand lines, circles and text-like strokes, 1 to 5 pixels wide, drawn with a fixed seed.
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

constexpr int32_t kSide = 10000;
constexpr double kPixelsPerInch = 300.0;
constexpr double kRadiusLimit = kSide;

void Stamp(RasterImage& image, double x, double y, double diameter)
{
    const double r = diameter / 2;
    const int32_t x0 = std::max<int32_t>(0, static_cast<int32_t>(std::floor(x - r)));
    const int32_t x1 = std::min<int32_t>(image.Width() - 1, static_cast<int32_t>(std::ceil(x + r)));
    const int32_t y0 = std::max<int32_t>(0, static_cast<int32_t>(std::floor(y - r)));
    const int32_t y1 = std::min<int32_t>(image.Height() - 1, static_cast<int32_t>(std::ceil(y + r)));
    const double limit = std::max(r * r, 0.25);
    for (int32_t py = y0; py <= y1; ++py) {
        uint8_t* row = image.Row(py);
        for (int32_t px = x0; px <= x1; ++px)
            if ((px - x) * (px - x) + (py - y) * (py - y) <= limit)
                row[px] = 0;
    }
}

void Stroke(RasterImage& image, double xa, double ya, double xb, double yb, double width)
{
    const double length = std::hypot(xb - xa, yb - ya);
    const int steps = std::max(1, static_cast<int>(length * 2));
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        Stamp(image, xa + t * (xb - xa), ya + t * (yb - ya), width);
    }
}

void Circle(RasterImage& image, double cx, double cy, double radius, double width)
{
    const int steps = std::max(16, static_cast<int>(2 * M_PI * radius * 2));
    for (int i = 0; i < steps; ++i) {
        const double a = 2 * M_PI * i / steps;
        Stamp(image, cx + radius * std::cos(a), cy + radius * std::sin(a), width);
    }
}

void Glyph(RasterImage& image, std::mt19937& rng, double x, double y, double size, double width)
{
    std::uniform_real_distribution<double> u(0, size);
    double px = x + u(rng), py = y + u(rng);
    const int strokes = 2 + static_cast<int>(rng() % 4);
    for (int i = 0; i < strokes; ++i) {
        const double nx = x + u(rng), ny = y + u(rng);
        Stroke(image, px, py, nx, ny, width);
        px = nx;
        py = ny;
    }
}

const RasterImage& BinaryDrawing()
{
    static const std::unique_ptr<RasterImage> binary = [] {
        auto image = std::make_unique<RasterImage>();
        if (!image->Create(kSide, kSide, 8))
            std::abort();
        image->SetGrayRampPalette();
        image->Fill(255);
        std::mt19937 rng(4242);
        std::uniform_real_distribution<double> pos(0, kSide), unit(0, 1);
        const auto width = [&] { return 1.0 + static_cast<double>(rng() % 5); };
        for (int i = 0; i < 2500; ++i) {
            const double x = pos(rng), y = pos(rng), length = 50 + 1500 * unit(rng);
            const int kind = static_cast<int>(rng() % 4);
            const double angle = kind == 0 ? 0 : kind == 1 ? M_PI / 2 : 2 * M_PI * unit(rng);
            Stroke(*image, x, y, x + length * std::cos(angle), y + length * std::sin(angle), width());
        }
        for (int i = 0; i < 800; ++i)
            Circle(*image, pos(rng), pos(rng), 5 + 300 * unit(rng) * unit(rng), width());
        for (int i = 0; i < 6000; ++i)
            Glyph(*image, rng, pos(rng), pos(rng), 12 + 20 * unit(rng), 1.0 + static_cast<double>(rng() % 3));
        if (!image->Threshold(128, nullptr))
            std::abort();
        return image;
    }();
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
    const RasterImage& binary = BinaryDrawing();
    for (auto _ : state) {
        state.PauseTiming();
        RasterImage image;
        image.CopyFrom(&binary);
        state.ResumeTiming();
        benchmark::DoNotOptimize(ThinFirstStep(&image, nullptr) && ThinSecondStep(&image, nullptr));
    }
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
