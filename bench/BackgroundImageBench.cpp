// The background image: assembling a large scan image file (.ksi) into one raster, and drawing a
// background of about 120 megapixels into a 1920 x 1080 view minified (quick and exact passes),
// cached and magnified.
//
// Scans: 20 x 20 pictures of 640 x 480 (12800 x 9600 pixels, 123 megapixels) and 10 x 10 pictures of
// 1280 x 1024 (131 megapixels), written once into the temporary folder. The assembly decompresses
// pictures on several threads, so its figures are wall-clock times. The drawn rasters are the
// assembled 24-bit scan and its 8-bit grey and 1-bit forms, whose exact passes keep thin dark lines.
#include "display/OffscreenDC.h"
#include "display/RasterItem.h"
#include "drawing/AffineMatrix.h"
#include "drawing/GxImageDef.h"
#include "drawing/KsiFile.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kViewWidth = 1920;
constexpr int32_t kViewHeight = 1080;

struct ScanShape {
    int32_t countX, countY, width, height;
    bool turned;  // a camera turned by 2 degrees: every cell pixel goes through the full inverse
};

// A camera picture: light paper, a dark line every 40 pixels and some noise.
std::vector<uint8_t> CameraPicture(int32_t width, int32_t height, int32_t n)
{
    const uint64_t stride = KsiFile::RowBytes(width);
    std::vector<uint8_t> p(stride * uint64_t(height));
    uint32_t noise = 12345u + uint32_t(n);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = p.data() + stride * uint64_t(y);
        for (int32_t x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const bool ink = (x + n) % 40 < 2 || (y + n) % 40 < 2;
            const uint8_t v = uint8_t(ink ? 30 + (noise >> 28) : 215 + (noise >> 27));
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
        }
    }
    return p;
}

std::string ScanPath(const ScanShape& s)
{
    return (std::filesystem::temp_directory_path()
            / ("kesp-bench-" + std::to_string(s.countX) + "x" + std::to_string(s.countY) + "-"
               + std::to_string(s.width) + "x" + std::to_string(s.height) + (s.turned ? "-turned" : "") + ".ksi"))
        .string();
}

// Writes the scan once per run of the program.
const std::string& Scan(const ScanShape& s)
{
    static std::map<std::string, std::string> written;
    const std::string path = ScanPath(s);
    auto found = written.find(path);
    if (found != written.end())
        return found->second;
    const double scale = 0.01;
    AffineMatrix matrix;
    if (s.turned)
        matrix.SetRotation(2.0 * 3.14159265358979323846 / 180.0);
    KsiFile file;
    file.SetHeader(s.countX, s.countY, s.width * scale, s.height * scale, scale, s.width, s.height, 90, s.width,
                   s.height, 0.01, 1, 0, true, matrix);
    file.WriteHeader(path);
    for (int32_t n = 0; n < s.countX * s.countY; ++n) {
        const std::vector<uint8_t> picture = CameraPicture(s.width, s.height, n);
        file.WritePicture(picture.data(), uint32_t(picture.size()));
    }
    file.Close();
    return written.emplace(path, path).first->second;
}

void BM_AssembleScan(benchmark::State& state, ScanShape shape)
{
    const std::string& path = Scan(shape);
    for (auto _ : state) {
        GxImageDef def;
        if (!def.LoadKsi(path, nullptr)) {
            state.SkipWithError(def.LastError().c_str());
            break;
        }
        benchmark::DoNotOptimize(def.Raster().Bits());
    }
    const double megapixels = double(shape.countX) * shape.width * shape.countY * shape.height / 1e6;
    state.counters["MP/s"] = benchmark::Counter(megapixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK_CAPTURE(BM_AssembleScan, 20x20_of_640x480, ScanShape{20, 20, 640, 480, false})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_AssembleScan, 20x20_of_640x480_turned, ScanShape{20, 20, 640, 480, true})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_AssembleScan, 10x10_of_1280x1024, ScanShape{10, 10, 1280, 1024, false})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The assembled 20 x 20 scan in 24 bits, grey and 1 bit.
const RasterImage& Background(int bits)
{
    static std::map<int, std::unique_ptr<GxImageDef>> rasters;
    auto found = rasters.find(bits);
    if (found != rasters.end())
        return found->second->Raster();
    auto def = std::make_unique<GxImageDef>();
    def->LoadKsi(Scan(ScanShape{20, 20, 640, 480, false}), nullptr);
    if (bits <= 8)
        def->Raster().ConvertToGray();
    if (bits == 1)
        def->Raster().Threshold(128, nullptr);
    return rasters.emplace(bits, std::move(def)).first->second->Raster();
}

// A view of the raster (placed at the origin, one world unit a pixel) at `scale` target pixels per
// image pixel, panned by `pan` target pixels.
void MakeView(RenderContext& context, OffscreenDC& target, double scale, double pan)
{
    const double left = pan / scale;
    context.drawing.Init(scale, 0, -pan, 0, scale, 0, scale, left, 0, left + kViewWidth / scale,
                         kViewHeight / scale);
    context.surface = &target;
}

enum class Pass { Quick, Exact, Cached };

void BM_DrawBackground(benchmark::State& state, int bits, double scale, Pass pass)
{
    const RasterImage& raster = Background(bits);
    OffscreenDC target;
    target.Resize(kViewWidth, kViewHeight);
    target.Select();
    RasterItem item;
    item.Place(&raster, 0, 0, raster.Width(), raster.Height(), 100);
    RenderContext context;
    int32_t frame = 0;
    for (auto _ : state) {
        // A pan of one pixel per paint: every sampling starts afresh, as while the user pans.
        MakeView(context, target, scale, pass == Pass::Cached ? 0.0 : double(frame++ % 2));
        const bool drawn = pass == Pass::Exact ? item.DrawExact(context, nullptr) : item.DrawQuick(context);
        benchmark::DoNotOptimize(drawn);
    }
    target.Deselect();
}

// Minified: the whole 12800 x 9600 scan in 1440 x 1080 pixels of the view.
constexpr double kFit = double(kViewHeight) / 9600.0;
BENCHMARK_CAPTURE(BM_DrawBackground, minified_quick_24bit, 24, kFit, Pass::Quick)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawBackground, minified_exact_24bit, 24, kFit, Pass::Exact)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawBackground, minified_quick_grey, 8, kFit, Pass::Quick)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawBackground, minified_exact_grey, 8, kFit, Pass::Exact)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawBackground, minified_quick_1bit, 1, kFit, Pass::Quick)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawBackground, minified_exact_1bit, 1, kFit, Pass::Exact)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawBackground, minified_cached_24bit, 24, kFit, Pass::Cached)->Unit(benchmark::kMillisecond);
// Magnified: four view pixels per image pixel.
BENCHMARK_CAPTURE(BM_DrawBackground, magnified_24bit, 24, 4.0, Pass::Quick)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawBackground, magnified_grey, 8, 4.0, Pass::Quick)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawBackground, magnified_1bit, 1, 4.0, Pass::Quick)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
