// A drawing of 100,000 and of 1,000,000 lines, arcs and circles: saved as a project file, loaded again,
// and its display list regenerated for a 1920 x 1080 view.
#include "display/ViewContext.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxArc.h"
#include "drawing/GxBlock.h"
#include "drawing/GxCircle.h"
#include "drawing/GxLayerList.h"
#include "drawing/GxLine.h"
#include "engine/CommandEngine.h"
#include "engine/SessionContext.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr double kWorldWidth = 12000.0;
constexpr double kWorldHeight = 6750.0;

// One engine whose drawing is current on the benchmark's thread.
class Drawing {
public:
    // The initialiser runs after engine_ is built, because engine_ is declared before previous_;
    // it makes this engine's context current on the thread and keeps the one it replaces so the
    // destructor can put it back. Swapping the two member declarations would read the context of
    // an engine not yet constructed.
    explicit Drawing(int count) : previous_(SetThreadSessionContext(&engine_.Context()))
    {
        DrawingDatabase& db = engine_.Database();
        db.New();
        db.View().Transform().SetViewport(0, 1920, 0, 1080);
        // The 12000 x 6750 world has the same 16:9 shape as the 1920 x 1080 viewport, so zooming
        // to it fills the view.
        db.View().Transform().ZoomWindow(Point2d(0, 0), Point2d(kWorldWidth, kWorldHeight));
        GxLayer* walls = db.LayerList()->GetOrCreateLayer("walls");
        std::mt19937 random(7);
        std::uniform_real_distribution<double> x(0.0, kWorldWidth), y(0.0, kWorldHeight), unit(0.0, 1.0);
        for (int i = 0; i < count; ++i) {
            const Point2d at(x(random), y(random));
            // The product of two uniform draws keeps sizes between 2 and 42 but favours small
            // ones.
            const double size = 2.0 + 40.0 * unit(random) * unit(random);
            GxEntity* entity = nullptr;
            // i % 3 cycles line, arc, circle, so 100,000 entities give 33,334 lines, 33,333 arcs
            // and 33,333 circles.
            if (i % 3 == 0) {
                entity = new GxLine(at, Point2d(at.x + size, at.y + size * (unit(random) - 0.5)));
            } else if (i % 3 == 1) {
                // Start and end angles are drawn independently in 0 to 6, so the end may come
                // before the start; NormalizeAngles is called on each arc before it is added.
                auto* arc = new GxArc(at, size, 6.0 * unit(random), 6.0 * unit(random));
                arc->NormalizeAngles();
                entity = arc;
            } else {
                entity = new GxCircle(at, size);
            }
            // Odd indices go on "walls" and even ones on the current layer; since 2 and 3 share no
            // factor, each kind of entity lands on both layers.
            entity->SetLayer(i % 2 ? walls : db.CurrentLayer());
            db.CurrentBlock()->AddEntity(entity);
        }
    }
    ~Drawing() { SetThreadSessionContext(previous_); }

    DrawingDatabase& Database() { return engine_.Database(); }

private:
    CommandEngine engine_;
    SessionContext* previous_;
};

std::string ProjectPath()
{
    // Save and load use this one file in the temporary directory, and each benchmark removes it
    // when done.
    return (std::filesystem::temp_directory_path() / "kesp-project-bench.ksp").string();
}

void BM_SaveProject(benchmark::State& state)
{
    Drawing drawing(static_cast<int>(state.range(0)));
    const std::string path = ProjectPath();
    for (auto _ : state) {
        if (drawing.Database().SaveProjectFile(path) != kProjectOk)
            state.SkipWithError("save failed");
    }
    // The size is that of the file written by the last iteration.
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveProject)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_LoadProject(benchmark::State& state)
{
    Drawing drawing(static_cast<int>(state.range(0)));
    const std::string path = ProjectPath();
    // The file is written once outside the loop, so only loading is timed.
    drawing.Database().SaveProjectFile(path);
    for (auto _ : state) {
        if (drawing.Database().LoadProjectFile(path) != kProjectOk)
            state.SkipWithError("load failed");
    }
    // The count after the last load shows how many entities the loaded file gave back.
    state.counters["entities"] = drawing.Database().CurrentBlock()->Entities().Count();
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadProject)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Every iteration regenerates a freshly made drawing (the first regeneration after opening it); making
// the drawing is not timed.
void BM_RegenerateDrawing(benchmark::State& state)
{
    int32_t records = 0;
    for (auto _ : state) {
        // Building the drawing is paused out of the timing, as are reading the record count and
        // destroying the drawing further down.
        state.PauseTiming();
        auto drawing = std::make_unique<Drawing>(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        drawing->Database().RegenerateDrawing();
        state.PauseTiming();
        records = drawing->Database().View().RecordCount();
        drawing.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = records;
}
BENCHMARK(BM_RegenerateDrawing)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
