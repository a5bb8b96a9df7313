// Selection and object snap at 1,000,000 entities: a pick, a window selection of about 1% of the
// drawing and an object-snap query at the cursor, through the view's display list and its item grid;
// and a grip drag preview of 1,000 selected entities.
#include "display/GripSet.h"
#include "display/GripStretchPreview.h"
#include "display/ViewContext.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxBlock.h"
#include "drawing/GxLine.h"
#include "drawing/PointArray.h"
#include "engine/CommandEngine.h"
#include "engine/SessionContext.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int kEntities = 1000000;
constexpr double kWorldWidth = 100000.0;
constexpr double kWorldHeight = 56250.0;

// An engine whose drawing holds a million short lines, regenerated into a 1920 x 1080 view of all.
struct Scene {
    Scene()
    {
        SetDefaultSessionContext(&engine.GetCommandThread());
        DrawingDatabase& database = engine.Database();
        database.New();
        std::mt19937 random(19);
        std::uniform_real_distribution<double> x(0.0, kWorldWidth), y(0.0, kWorldHeight), d(-20.0, 20.0);
        GxBlock* block = database.CurrentBlock();
        for (int i = 0; i < kEntities; ++i) {
            const Point2d start(x(random), y(random));
            auto* line = new GxLine(start, Point2d(start.x + d(random), start.y + d(random)));
            database.AssignCurrentLayer(line);
            block->AddEntity(line);
        }
        ViewContext& view = database.View();
        view.Transform().SetViewport(0, 1920, 0, 1080);
        view.Transform().ZoomWindow(Point2d(0, 0), Point2d(kWorldWidth, kWorldHeight));
        database.RegenerateDrawing();
        // The item grid is built by the second query after a change.
        HandleArray warm;
        view.PickEntity(Point2d(1, 1), warm);
        view.PickEntity(Point2d(2, 2), warm);
    }
    CommandEngine engine;
};

Scene& SharedScene()
{
    static Scene scene;
    return scene;
}

Point2d RandomPoint(std::mt19937& random)
{
    std::uniform_real_distribution<double> x(0.0, kWorldWidth), y(0.0, kWorldHeight);
    return Point2d(x(random), y(random));
}

void BM_Pick(benchmark::State& state)
{
    ViewContext& view = SharedScene().engine.Database().View();
    std::mt19937 random(1);
    HandleArray found;
    for (auto _ : state) {
        view.PickEntity(RandomPoint(random), found);
        benchmark::DoNotOptimize(found.Count());
    }
}
BENCHMARK(BM_Pick)->Unit(benchmark::kMicrosecond);

void BM_WindowSelectionOnePercent(benchmark::State& state)
{
    ViewContext& view = SharedScene().engine.Database().View();
    std::mt19937 random(2);
    HandleArray found;
    const double w = kWorldWidth * 0.1, h = kWorldHeight * 0.1;
    int64_t total = 0;
    for (auto _ : state) {
        const Point2d corner = RandomPoint(random);
        const Point2d first(std::min(corner.x, kWorldWidth - w), std::min(corner.y, kWorldHeight - h));
        view.SelectInsideBox(first, Point2d(first.x + w, first.y + h), found);
        total += found.Count();
    }
    state.counters["found"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WindowSelectionOnePercent)->Unit(benchmark::kMillisecond);

void BM_ObjectSnapAtCursor(benchmark::State& state)
{
    DrawingDatabase& database = SharedScene().engine.Database();
    std::mt19937 random(3);
    for (auto _ : state) {
        Point2d found;
        benchmark::DoNotOptimize(database.FindSnapPoint(nullptr, RandomPoint(random), 0x2B7, found));
    }
}
BENCHMARK(BM_ObjectSnapAtCursor)->Unit(benchmark::kMicrosecond);

// One cursor move of a grip drag over 1,000 gripped lines, each with its end grip picked.
void BM_GripDragPreview1000(benchmark::State& state)
{
    DrawingDatabase& database = SharedScene().engine.Database();
    GripStretchPreview preview;
    DynArray<int32_t> endGrip;
    endGrip.Add(2);
    int i = 0;
    for (GxEntity* entity : database.CurrentBlock()->Entities()) {
        if (i++ == 1000)
            break;
        preview.AddEntry()->Set(entity, endGrip);
    }
    double offset = 0.0;
    for (auto _ : state) {
        offset += 1.0;
        preview.Update(Point2d(offset, offset));
    }
}
BENCHMARK(BM_GripDragPreview1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
