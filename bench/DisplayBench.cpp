// The display list at drawing scale: 100,000 and 1,000,000 mixed items built into a fresh device,
// composed into a 1920 x 1080 frame, and queried by a pick and a crossing window.
#include "display/GdiDisplayDevice.h"
#include "display/ViewTransform.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr double kWorldWidth = 12000.0;
constexpr double kWorldHeight = 6750.0;

// One entity's drawing: its primitives as the entities would hand them to the device.
struct Entity {
    enum Kind { Line, Arc, Polyline, Polygon, Glyphs, Rings } kind;
    std::vector<Point2d> points;
    std::vector<int32_t> rings;
    COLORREF color;
};

std::vector<Entity> MakeEntities(int count)
{
    std::mt19937 random(2024);
    std::uniform_real_distribution<double> x(0.0, kWorldWidth), y(0.0, kWorldHeight), unit(0.0, 1.0);
    std::vector<Entity> entities(static_cast<size_t>(count));
    for (Entity& e : entities) {
        const double cx = x(random), cy = y(random);
        const double size = 2.0 + 40.0 * unit(random) * unit(random);
        const double pick = unit(random);
        e.color = static_cast<COLORREF>(random() & 0xFFFFFF);
        if (pick < 0.40) {
            e.kind = Entity::Line;
            e.points = {{cx, cy}, {cx + size * (unit(random) - 0.5), cy + size * (unit(random) - 0.5)}};
        } else if (pick < 0.65) {
            e.kind = Entity::Arc;
            for (int i = 0; i <= 32; ++i) {
                const double a = i * 2.0 * M_PI / 32.0 * 0.75;
                e.points.emplace_back(cx + size * std::cos(a), cy + size * std::sin(a));
            }
        } else if (pick < 0.80) {
            e.kind = Entity::Polyline;
            double px = cx, py = cy;
            for (int i = 0; i < 8; ++i) {
                e.points.emplace_back(px, py);
                px += size * (unit(random) - 0.3) / 4.0;
                py += size * (unit(random) - 0.5) / 4.0;
            }
        } else if (pick < 0.90) {
            e.kind = Entity::Polygon;
            const int n = 4 + static_cast<int>(random() % 5);
            for (int i = 0; i < n; ++i) {
                const double a = i * 2.0 * M_PI / n;
                e.points.emplace_back(cx + size * std::cos(a), cy + size * std::sin(a));
            }
        } else if (pick < 0.95) {
            e.kind = Entity::Glyphs;  // a triangle strip, as filled glyphs arrive
            for (int i = 0; i < 12; ++i)
                e.points.emplace_back(cx + i * size / 12.0, cy + (i % 2) * size / 4.0);
        } else {
            e.kind = Entity::Rings;
            for (double r : {size, size / 2.0})
                for (int i = 0; i < 12; ++i) {
                    const double a = i * 2.0 * M_PI / 12.0;
                    e.points.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
                }
            e.rings = {12, 12};
        }
    }
    return entities;
}

// The drawing of each size, made once: the same seed, so the smaller drawing is not a part of the larger.
const std::vector<Entity>& Entities(int count)
{
    static std::map<int, std::vector<Entity>> drawings;
    auto found = drawings.find(count);
    if (found == drawings.end())
        found = drawings.emplace(count, MakeEntities(count)).first;
    return found->second;
}

void BuildDisplayList(GdiDisplayDevice& device, int count)
{
    device.BeginBuild(true);
    uint64_t handle = 1;
    for (const Entity& e : Entities(count)) {
        device.BeginItem(0, ObjectHandle(handle++), 0, nullptr);
        device.SetColor(e.color);
        const int32_t n = static_cast<int32_t>(e.points.size());
        switch (e.kind) {
        case Entity::Line:
        case Entity::Arc:
        case Entity::Polyline:
            device.AddPolyline(n, e.points.data());
            break;
        case Entity::Polygon:
            device.AddPolygon(n, e.points.data());
            break;
        case Entity::Glyphs:
            for (int32_t t = 0; t + 2 < n; ++t)
                device.AddPolygon(3, e.points.data() + t);
            break;
        case Entity::Rings:
            device.AddPolyPolygon(static_cast<int32_t>(e.rings.size()), e.points.data(), e.rings.data());
            break;
        }
        device.EndItem();
    }
    device.EndBuild();
}

// A 1920 x 1080 view of the whole drawing, with the display list built.
struct Scene {
    explicit Scene(int count)
    {
        view.SetViewport(0, 1920, 0, 1080);
        view.ZoomWindow(Point2d(0, 0), Point2d(kWorldWidth, kWorldHeight));
        device.Resize(1920, 1080);
        BuildDisplayList(device, count);
    }
    ViewTransform view;
    GdiDisplayDevice device;
};

// The scene of the benchmark's size, built on first use and kept for the later benchmarks.
Scene& SharedScene(const benchmark::State& state)
{
    static std::map<int, std::unique_ptr<Scene>> scenes;
    const int count = static_cast<int>(state.range(0));
    std::unique_ptr<Scene>& scene = scenes[count];
    if (!scene)
        scene = std::make_unique<Scene>(count);
    return *scene;
}

// Marks one item in the middle of the drawing, so that transforming the marked items is a real change.
void MarkOneItem(Scene& scene)
{
    HandleArray marked;
    marked.Add(ObjectHandle(static_cast<uint64_t>(scene.device.ItemCount() / 2)));
    scene.device.MarkItems(marked);
}

// Every iteration builds into a fresh device, as the first regeneration after opening a drawing does;
// making and destroying the device is not timed.
void BM_BuildDisplayList(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Entities(count);
    int32_t items = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto device = std::make_unique<GdiDisplayDevice>();
        state.ResumeTiming();
        BuildDisplayList(*device, count);
        state.PauseTiming();
        items = device->ItemCount();
        device.reset();
        state.ResumeTiming();
    }
    state.counters["items"] = items;
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_BuildDisplayList)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A rebuild into a device whose storage has already grown, as later regenerations do.
void BM_RebuildDisplayList(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    GdiDisplayDevice device;
    BuildDisplayList(device, count);
    for (auto _ : state)
        BuildDisplayList(device, count);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_RebuildDisplayList)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ComposeFrame(benchmark::State& state)
{
    Scene& scene = SharedScene(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.device.Compose(scene.view, true, nullptr));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ComposeFrame)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ComposeZoomedIn(benchmark::State& state)
{
    Scene& scene = SharedScene(state);
    scene.view.ZoomWindow(Point2d(4000, 2000), Point2d(4000 + 1200, 2000 + 675));
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.device.Compose(scene.view, true, nullptr));
    scene.view.ZoomPrevious();
}
BENCHMARK(BM_ComposeZoomedIn)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_BackgroundPass(benchmark::State& state)
{
    Scene& scene = SharedScene(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.device.RegenBackground(scene.view, nullptr));
}
BENCHMARK(BM_BackgroundPass)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_Pick(benchmark::State& state)
{
    Scene& scene = SharedScene(state);
    const Point2d target(6000, 3400);
    const double half = 4 * 6.25;  // a pick box of 4 pixels either side
    HandleArray out;
    for (auto _ : state) {
        out.Clear();
        scene.device.CrossingBox(Point2d(target.x - half, target.y - half), Point2d(target.x + half, target.y + half),
                                 1, scene.view.LayerStates(), out);
        benchmark::DoNotOptimize(out.Count());
    }
    state.counters["hits"] = out.Count();
}
BENCHMARK(BM_Pick)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The first pick after one item of the display list moved.
void BM_PickAfterChange(benchmark::State& state)
{
    Scene& scene = SharedScene(state);
    MarkOneItem(scene);
    HandleArray out;
    for (auto _ : state) {
        scene.device.TransformMarked(AffineMatrix());
        out.Clear();
        scene.device.CrossingBox(Point2d(5975, 3375), Point2d(6025, 3425), 1, scene.view.LayerStates(), out);
        benchmark::DoNotOptimize(out.Count());
    }
}
BENCHMARK(BM_PickAfterChange)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Two picks after one item moved.
void BM_TwoPicksAfterChange(benchmark::State& state)
{
    Scene& scene = SharedScene(state);
    MarkOneItem(scene);
    HandleArray out;
    for (auto _ : state) {
        scene.device.TransformMarked(AffineMatrix());
        for (int pick = 0; pick < 2; ++pick) {
            out.Clear();
            scene.device.CrossingBox(Point2d(5975, 3375), Point2d(6025, 3425), 1, scene.view.LayerStates(), out);
        }
        benchmark::DoNotOptimize(out.Count());
    }
    scene.device.MarkItems(HandleArray());
}
BENCHMARK(BM_TwoPicksAfterChange)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The first two picks after the whole list was built again (a regeneration): the first walks the
// items, the second builds the query grid.
void BM_TwoPicksAfterRebuild(benchmark::State& state)
{
    Scene& scene = SharedScene(state);
    HandleArray out;
    for (auto _ : state) {
        state.PauseTiming();
        BuildDisplayList(scene.device, static_cast<int>(state.range(0)));
        state.ResumeTiming();
        for (int pick = 0; pick < 2; ++pick) {
            out.Clear();
            scene.device.CrossingBox(Point2d(5975, 3375), Point2d(6025, 3425), 1, scene.view.LayerStates(), out);
        }
        benchmark::DoNotOptimize(out.Count());
    }
}
BENCHMARK(BM_TwoPicksAfterRebuild)->Arg(100000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PickLinear(benchmark::State& state)
{
    // The same pick answered item by item from the bounds alone, for comparison.
    Scene& scene = SharedScene(state);
    const HitBox box{FloatPoint{5975, 3375}, FloatPoint{6025, 3425}};
    for (auto _ : state) {
        int32_t hit = -1;
        for (int32_t i = scene.device.ItemCount() - 1; i >= 0; --i) {
            const DisplayItem& item = *scene.device.ItemAt(i);
            if (item.BoundsMeet(box.min, box.max) && item.PrimitivesCrossBox(box)) {
                hit = i;
                break;
            }
        }
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_PickLinear)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_CrossingWindow(benchmark::State& state)
{
    Scene& scene = SharedScene(state);
    HandleArray out;
    for (auto _ : state) {
        out.Clear();
        scene.device.CrossingBox(Point2d(3000, 2000), Point2d(5000, 3200), 0, scene.view.LayerStates(), out);
        benchmark::DoNotOptimize(out.Count());
    }
    state.counters["hits"] = out.Count();
}
BENCHMARK(BM_CrossingWindow)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
