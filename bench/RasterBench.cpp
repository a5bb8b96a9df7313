// Raster operations on a 100-megapixel 8-bit grey scan (10000 x 10000): thresholds, rotations,
// the 3 x 3 median and resampling. Each reports MP/s of source pixels.
#include "raster/MedianFilter.h"
#include "raster/RasterImage.h"
#include "raster/ResampleFilter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

constexpr int32_t kSide = 10000;
constexpr double kMegapixels = double(kSide) * kSide / 1e6;

// A scanned drawing: light paper with a little noise, dark lines every 50 pixels and some text-like
// blotches, so the histogram has a paper peak and an ink peak as real scans do.
const RasterImage& Scan()
{
    static const std::unique_ptr<RasterImage> scan = [] {
        auto image = std::make_unique<RasterImage>();
        image->Create(kSide, kSide, 8);
        image->SetGrayRampPalette();
        image->SetResolution(11811);
        uint32_t noise = 12345;
        for (int32_t y = 0; y < kSide; ++y) {
            uint8_t* row = image->Row(y);
            for (int32_t x = 0; x < kSide; ++x) {
                noise = noise * 1103515245u + 12345u;
                const bool line = x % 50 < 3 || y % 50 < 3;
                const bool blotch = ((x / 7) * 31 + (y / 9) * 17) % 97 == 0;
                row[x] = uint8_t(line || blotch ? 30 + (noise >> 28) : 225 + (noise >> 27));
            }
        }
        image->InvalidateHistogram();
        return image;
    }();
    return *scan;
}

void Report(benchmark::State& state)
{
    state.counters["MP/s"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate);
}

// Runs the operation on a fresh copy of the scan each time; the copy is not timed.
template <class Operation>
void OnCopy(benchmark::State& state, Operation operation)
{
    const RasterImage& scan = Scan();
    RasterImage work;
    for (auto _ : state) {
        state.PauseTiming();
        work.CopyFrom(&scan);
        work.InvalidateHistogram();
        state.ResumeTiming();
        benchmark::DoNotOptimize(operation(work));
    }
    Report(state);
}

// Memory speed for comparison: a plain copy of the scan (read and write every byte once).
void CopyOfTheScan(benchmark::State& state)
{
    const RasterImage& scan = Scan();
    RasterImage copy;
    copy.CopyFrom(&scan);
    for (auto _ : state)
        std::memcpy(copy.Bits(), scan.Bits(), static_cast<size_t>(scan.Pitch()) * kSide);
    Report(state);
}

void Threshold(benchmark::State& state)
{
    OnCopy(state, [](RasterImage& image) { return image.Threshold(128, nullptr); });
}

void AutomaticThreshold(benchmark::State& state)
{
    OnCopy(state, [](RasterImage& image) { return image.GetAutoThreshold(); });
}

void Rotate90(benchmark::State& state)
{
    OnCopy(state, [](RasterImage& image) { return image.Rotate(90, nullptr); });
}

void RotateArbitrary(benchmark::State& state)
{
    OnCopy(state, [](RasterImage& image) { return image.Rotate(17.5, nullptr); });
}

void Median3x3(benchmark::State& state)
{
    OnCopy(state, [](RasterImage& image) { return ApplyMedianFilter(&image, nullptr, 3); });
}

void Median5x5(benchmark::State& state)
{
    OnCopy(state, [](RasterImage& image) { return ApplyMedianFilter(&image, nullptr, 5); });
}

void ResampleLanczos3(benchmark::State& state)
{
    const int32_t side = static_cast<int32_t>(state.range(0));
    Lanczos3Filter filter;
    OnCopy(state, [&](RasterImage& image) { return image.Resample(side, side, 11811, &filter, nullptr); });
}

void ResampleMitchell(benchmark::State& state)
{
    const int32_t side = static_cast<int32_t>(state.range(0));
    MitchellFilter filter;
    OnCopy(state, [&](RasterImage& image) { return image.Resample(side, side, 11811, &filter, nullptr); });
}

} // namespace

BENCHMARK(CopyOfTheScan)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Threshold)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(AutomaticThreshold)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Rotate90)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RotateArbitrary)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Median3x3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Median5x5)->Unit(benchmark::kMillisecond)->UseRealTime();
// Shrinking to 70 % and enlarging to 130 % of the side.
BENCHMARK(ResampleLanczos3)->Arg(7000)->Arg(13000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ResampleMitchell)->Arg(7000)->Arg(13000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
