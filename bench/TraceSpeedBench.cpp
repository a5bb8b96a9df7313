// The speed of a centre-line trace of a 100-megapixel drawing of known primitives (the densest
// drawing of TraceQualityBench, 12 % ink), each stage beside a peer in the same run:
//   BM_Thinning / BM_ThinningOneThread   both thinning steps, on all processors and on one
//   BM_ScikitImageThin                    scikit-image's morphology.thin and skeletonize on the same
//                                         bitmap (Debian python3-skimage), timed inside Python
//                                         around the call alone
//   BM_TraceFromBmpFile                   the whole trace from the 8-bit BMP file to entities:
//                                         loading, binarising, thinning, following, vectorising
//   BM_PotraceBmpFile                     potrace on the same BMP file, SVG output (Debian potrace),
//                                         the wall time of the program
// The peers: apt-get install potrace python3-skimage (the build does not need them).
//   BM_UndoParked / BM_UndoHeld           the undo copy of a 120-megapixel 24-bit raster, compressed
//                                         into a parked file as other raster changes do it, and held
//                                         as the trace now does it
// The whole-process figures (time and peak memory) come from running the program as
//   TraceSpeedBench --trace-file FILE.bmp
// which writes the file when it is missing, traces it once and exits, and as
//   TraceSpeedBench --trace-ksi FILE.ksi
// which writes a 120-megapixel scan (20 x 20 pictures of 600 x 500, the same drawing) when it is
// missing, then opens it as the background image and traces it with the steps of the trace command
// (binarising with its undo record, the trace process); it prints the time of each and the peak.
//   TraceSpeedBench --trace-stages FILE.bmp
// traces an existing file as --trace-file does and prints the wall time of every stage (loading,
// binarising and each step the trace reports), to see where the time of the whole trace goes, and
// the processor time of the calling thread in it, which other work on the machine changes less,
// and the pages of new memory the stage touched first (each costs the kernel a page fault).
//   TraceSpeedBench --write-drawing INDEX FILE.bmp
// writes the drawing of that recipe of bench/TraceTruthDrawing.h (0 the sparsest) for the others.
//   TraceSpeedBench --trace-dxf FILE.bmp OUT.dxf
// traces an existing file as --trace-file does and writes the entities made as DXF, so that two
// builds can be shown to trace the same drawing to the same entities.
#include "bench/TraceTruthDrawing.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/DxfExport.h"
#include "drawing/GxImage.h"
#include "drawing/HandleArray.h"
#include "drawing/ImageUndoRecord.h"
#include "drawing/KsiFile.h"
#include "engine/CommandEngine.h"
#include "engine/SessionContext.h"
#include "raster/RasterImage.h"
#include "raster/RowBands.h"
#include "shell/ProgressSink.h"
#include "trace/SkeletonThinning.h"
#include "trace/TraceOptions.h"
#include "trace/TraceRunProcess.h"

#include <FreeImage.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kBmpFile = "/tmp/kesp_trace_speed_dense.bmp";
const std::string kBitsFile = "/tmp/kesp_trace_speed.bits";

const RasterImage& BinaryDrawing()
{
    static const std::unique_ptr<RasterImage> binary = bench_drawing::Binarised(*truth_drawing::TheDrawing().grey);
    return *binary;
}

bool FileExists(const std::string& path)
{
    return std::ifstream(path).good();
}

// The grey drawing as an 8-bit BMP (300 dpi), written once.
void WriteBmpFile(const std::string& path, const RasterImage& grey = *truth_drawing::TheDrawing().grey)
{
    RasterImage copy;
    if (!copy.CopyFrom(&grey) || !copy.SetResolution(11811) || !FreeImage_Save(FIF_BMP, copy.Bitmap(), path.c_str(), 0))
        std::abort();
}

const std::string& BmpFile()
{
    static const std::string path = [] {
        if (!FileExists(kBmpFile))
            WriteBmpFile(kBmpFile);
        return kBmpFile;
    }();
    return path;
}

// A session with a new drawing, for a centre-line trace with the default options.
std::unique_ptr<CommandEngine> NewCenterLineSession()
{
    TraceSettings.SetDefaults();
    TraceSettings.s_WidthSeries.SetDefault();
    TraceSettings.i_AutoTraceWhat = TraceOptions::kCenterLine;
    auto engine = std::make_unique<CommandEngine>();
    SetThreadSessionContext(&engine->Context());
    engine->Database().New();
    return engine;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The processor time of the calling thread so far.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The page faults of the process so far that needed no reading from disk: the first touch of
// memory the process was given.
long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Prints the wall time of every step the trace reports, and of the stretches between steps, with
// the calling thread's processor time in it and the first touches of new memory pages.
class StageClock : public ProgressSink {
public:
    // Prints the times since the last mark under `what`.
    void Mark(const char* what)
    {
        const double thread = ThreadSeconds();
        const long faults = MinorFaults();
        std::fprintf(stderr, "%8.1f ms %8.1f ms %7ld  %s\n", 1000.0 * SecondsSince(last_),
                     1000.0 * (thread - lastThread_), faults - lastFaults_, what);
        last_ = std::chrono::steady_clock::now();
        lastThread_ = thread;
        lastFaults_ = faults;
    }
    bool IsCancelled() override { return false; }
    void ReservedPair(int32_t, int32_t) override {}
    void ReservedSingle(int32_t) override {}
    void SendMsg(uint32_t, uintptr_t, intptr_t) override {}
    void PostMsg(uint32_t, uintptr_t, intptr_t) override {}
    void BeginStep(const char* text, int32_t) override
    {
        Mark("(between steps)");
        step_ = text ? text : "";
    }
    void StepTo(const char*, int32_t) override {}
    void SetPos(int32_t) override {}
    void StepIt(int32_t) override {}
    void EndStep(const char*) override { Mark(step_.c_str()); }

private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
    double lastThread_ = ThreadSeconds();
    long lastFaults_ = MinorFaults();
    std::string step_;
};

// One whole trace from the file into a fresh drawing; the number of entities made. With a clock,
// the time of each stage is printed; with a DXF path, the entities are written there.
int32_t TraceFile(const std::string& path, StageClock* clock = nullptr, const char* dxfPath = nullptr)
{
    const std::unique_ptr<CommandEngine> engine = NewCenterLineSession();
    RasterImage raster;
    if (clock)
        clock->Mark("session");
    if (!raster.LoadFile(path))
        return -1;
    if (clock)
        clock->Mark("loading");
    if (!raster.Threshold(128, nullptr))
        return -1;
    if (clock)
        clock->Mark("binarising");
    HandleArray handles;
    TraceRunProcess process;
    process.Setup(clock, &engine->Database(), &handles, &raster, nullptr, TraceOptions::kCenterLine);
    process.Run();
    if (clock)
        clock->Mark("(to the end of the trace)");
    if (dxfPath && ExportDxf(engine->Database(), dxfPath) != kDxfSaved)
        return -1;
    return handles.Count();
}

// A scan of 20 x 20 pictures of 600 x 500 pixels (12000 x 10000 in all) showing the grey drawing,
// repeated where the scan is larger; written once.
void WriteKsiFile(const std::string& path)
{
    constexpr int32_t kCellsX = 20, kCellsY = 20, kCellWidth = 600, kCellHeight = 500;
    constexpr double kScale = 0.01;
    const RasterImage& grey = *truth_drawing::TheDrawing().grey;
    KsiFile file;
    file.SetHeader(kCellsX, kCellsY, kCellWidth * kScale, kCellHeight * kScale, kScale, kCellWidth, kCellHeight, 90,
                   kCellWidth, kCellHeight, 0.01, 1, 0, false, AffineMatrix());
    if (!file.WriteHeader(path))
        std::abort();
    const size_t rowBytes = KsiFile::RowBytes(kCellWidth);
    std::vector<uint8_t> picture(rowBytes * kCellHeight);
    for (int32_t i = 0; i < kCellsY; ++i) {
        for (int32_t j = 0; j < kCellsX; ++j) {
            for (int32_t r = 0; r < kCellHeight; ++r) {  // picture rows run bottom-up, as the cells do
                const int32_t fromTop = kCellsY * kCellHeight - 1 - (i * kCellHeight + r);
                const uint8_t* from = grey.Row(fromTop % grey.Height());
                uint8_t* to = picture.data() + rowBytes * size_t(r);
                for (int32_t x = 0; x < kCellWidth; ++x)
                    std::memset(to + 3 * x, from[(j * kCellWidth + x) % grey.Width()], 3);
            }
            if (!file.WritePicture(picture.data(), uint32_t(picture.size())))
                std::abort();
        }
    }
    if (!file.Close())
        std::abort();
}

// Opens the scan as the background image of a new drawing and traces it as the trace command does.
int OpenAndTraceKsi(const std::string& path)
{
    const std::unique_ptr<CommandEngine> engine = NewCenterLineSession();
    DrawingDatabase& database = engine->Database();

    const auto openStart = std::chrono::steady_clock::now();
    if (!database.LoadBackgroundImage(path))
        return 1;
    const double openSeconds = SecondsSince(openStart);
    const auto traceStart = std::chrono::steady_clock::now();
    GxImage* image = database.BeginModify();
    RasterImage& raster = image->Raster();
    const double rasterMegabytes = double(raster.Pitch()) * raster.Height() / 1048576.0;
    const uint32_t threshold = TraceSettings.b_AutoGray ? raster.GetAutoThreshold() : TraceSettings.i_Gray;
    auto undo = std::make_unique<ImageUndoRecord>();
    RasterImage previous;
    if (!raster.Threshold(threshold, nullptr, &previous) ||
        !undo->CaptureHeld(*image, ImageUndoRecord::kImageChanged, previous))
        return 1;
    database.PushUndo(undo.release());
    HandleArray handles;
    TraceRunProcess process;
    process.Setup(nullptr, &database, &handles, &raster, nullptr, TraceOptions::kCenterLine);
    process.Run();
    database.EndModify(true);
    const double traceSeconds = SecondsSince(traceStart);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peakMegabytes = double(usage.ru_maxrss) / 1024.0;
    std::printf("open %.2f s, trace %.2f s, together %.2f s; %d entities; raster %.0f MiB, peak %.0f MiB (%.2fx)\n",
                openSeconds, traceSeconds, openSeconds + traceSeconds, handles.Count(), rasterMegabytes,
                peakMegabytes, peakMegabytes / rasterMegabytes);
    return handles.Count() > 0 ? 0 : 1;
}

void BM_Thinning(benchmark::State& state, ThinningSplit split)
{
    bench_drawing::TimeOnFreshCopies(state, BinaryDrawing(), [&](RasterImage& image) {
        benchmark::DoNotOptimize(ThinFirstStep(&image, nullptr, split) && ThinSecondStep(&image, nullptr, split));
    });
    state.counters["ink %"] = bench_drawing::InkPercent(BinaryDrawing());
}

// scikit-image's thinning (morphology.thin or skeletonize) of the same bitmap, the packed rows
// handed over in a file; the time is taken around the call in Python, so that neither start-up nor
// unpacking counts.
void BM_ScikitImageThin(benchmark::State& state, const std::string& function)
{
    const RasterImage& binary = BinaryDrawing();
    {
        std::ofstream out(kBitsFile, std::ios::binary);
        const size_t rowBytes = (static_cast<size_t>(binary.Width()) + 7) / 8;
        for (int32_t y = 0; y < binary.Height(); ++y)
            out.write(reinterpret_cast<const char*>(binary.Row(y)), static_cast<std::streamsize>(rowBytes));
    }
    const std::string script =
        "import numpy as np, time, sys\n"
        "from skimage.morphology import " + function + "\n"
        "w, h = " + std::to_string(binary.Width()) + ", " + std::to_string(binary.Height()) + "\n"
        "bits = np.unpackbits(np.fromfile('" + kBitsFile + "', dtype=np.uint8).reshape(h, -1), axis=1)[:, :w]\n"
        "image = bits.astype(bool)\n"
        "t = time.perf_counter(); " + function + "(image); print(time.perf_counter() - t)\n";
    for (auto _ : state) {
        FILE* pipe = popen(("/usr/bin/python3 - <<'EOF'\n" + script + "EOF\n").c_str(), "r");
        double seconds = -1;
        if (!pipe || std::fscanf(pipe, "%lf", &seconds) != 1 || pclose(pipe) != 0 || seconds < 0) {
            state.SkipWithError("scikit-image did not run (apt-get install python3-skimage)");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_TraceFromBmpFile(benchmark::State& state)
{
    const std::string& path = BmpFile();
    int32_t entities = 0;
    for (auto _ : state)
        entities = TraceFile(path);
    if (entities <= 0)
        state.SkipWithError("the trace made nothing");
    state.counters["entities"] = entities;
}

void BM_PotraceBmpFile(benchmark::State& state)
{
    const std::string command = "potrace -b svg -o /tmp/kesp_trace_speed.svg " + BmpFile();
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("potrace did not run (apt-get install potrace)");
            return;
        }
    }
}

// A drawing whose background is a 120-megapixel 24-bit image, as a scan opens.
DrawingDatabase& ScanDrawing()
{
    static const std::unique_ptr<CommandEngine> engine = [] {
        auto made = std::make_unique<CommandEngine>();
        SetThreadSessionContext(&made->Context());
        made->Database().New();
        auto image = std::make_unique<GxImage>();
        RasterImage& raster = image->Raster();
        if (!raster.Create(12000, 10000, 24))
            std::abort();
        const RasterImage& grey = *truth_drawing::TheDrawing().grey;
        for (int32_t y = 0; y < raster.Height(); ++y) {
            const uint8_t* from = grey.Row(y % grey.Height());
            uint8_t* to = raster.Row(y);
            for (int32_t x = 0; x < raster.Width(); ++x)
                std::memset(to + 3 * x, from[x % grey.Width()], 3);
        }
        made->Database().SetBackgroundImage(std::move(image));
        return made;
    }();
    return engine->Database();
}

void BM_UndoParked(benchmark::State& state)
{
    GxImage& image = *ScanDrawing().BackgroundImage();
    for (auto _ : state) {
        ImageUndoRecord record;
        benchmark::DoNotOptimize(record.Capture(image, ImageUndoRecord::kImageChanged, true));
    }
}

// What binarising for a trace does now: the old bitmap moves into the record.
void BM_UndoHeld(benchmark::State& state)
{
    DrawingDatabase& database = ScanDrawing();
    GxImage& image = *database.BackgroundImage();
    for (auto _ : state) {
        ImageUndoRecord record;
        RasterImage previous;
        image.Raster().MoveTo(&previous);
        benchmark::DoNotOptimize(record.CaptureHeld(image, ImageUndoRecord::kImageChanged, previous));
        state.PauseTiming();
        if (!image.Raster().Create(64, 64, 1) || !record.Undo(database)) // the big raster comes back
            std::abort();
        state.ResumeTiming();
    }
}

// One run of eight empty bands: what the parallel steps of a trace pay for each time they split
// their work, beside starting and joining seven threads for it.
void BM_RowBandsRun(benchmark::State& state)
{
    std::atomic<int32_t> sum{0};
    for (auto _ : state)
        RowBands::Run(8, [&](int32_t band) { sum += band; });
    benchmark::DoNotOptimize(sum.load());
}

void BM_StartAndJoinSevenThreads(benchmark::State& state)
{
    std::atomic<int32_t> sum{0};
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int32_t band = 1; band < 8; ++band)
            threads.emplace_back([&sum, band] { sum += band; });
        for (std::thread& thread : threads)
            thread.join();
    }
    benchmark::DoNotOptimize(sum.load());
}

} // namespace

BENCHMARK(BM_RowBandsRun)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_StartAndJoinSevenThreads)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Thinning, all_processors, ThinningSplit{})->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Thinning, one_thread, ThinningSplit{1, 256, true})->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_ScikitImageThin, thin, std::string("thin"))->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(BM_ScikitImageThin, skeletonize, std::string("skeletonize"))->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_TraceFromBmpFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PotraceBmpFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_UndoParked)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UndoHeld)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--trace-file") == 0) {
        if (!FileExists(argv[2]))
            WriteBmpFile(argv[2]);
        const int32_t entities = TraceFile(argv[2]);
        std::printf("%d entities\n", entities);
        return entities > 0 ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--trace-stages") == 0) {
        StageClock clock;
        const int32_t entities = TraceFile(argv[2], &clock);
        std::printf("%d entities\n", entities);
        return entities > 0 ? 0 : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "--trace-dxf") == 0) {
        const int32_t entities = TraceFile(argv[2], nullptr, argv[3]);
        std::printf("%d entities\n", entities);
        return entities > 0 ? 0 : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "--write-drawing") == 0) {
        const auto index = static_cast<size_t>(std::atoi(argv[2]));
        if (index >= truth_drawing::Recipes().size())
            return 1;
        WriteBmpFile(argv[3], *truth_drawing::MakeDrawing(truth_drawing::Recipes()[index]).grey);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--trace-ksi") == 0) {
        if (!FileExists(argv[2]))
            WriteKsiFile(argv[2]);
        return OpenAndTraceKsi(argv[2]);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
