// The display list at drawing scale: 100,000 mixed items built, composed into a 1920 x 1080 frame,
// and queried by a pick and a crossing window.
#include "display/GdiDisplayDevice.h"
#include "display/ViewTransform.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kItems = 100000;
constexpr double kWorldWidth = 12000.0;
constexpr double kWorldHeight = 6750.0;

// One entity's drawing: its primitives as the entities would hand them to the device.
struct Entity {
    enum Kind { Line, Arc, Polyline, Polygon, Glyphs, Rings } kind;
    std::vector<Point2d> points;
    std::vector<int32_t> rings;
    COLORREF color;
};

std::vector<Entity> MakeEntities()
{
    std::mt19937 random(2024);
    std::uniform_real_distribution<double> x(0.0, kWorldWidth), y(0.0, kWorldHeight), unit(0.0, 1.0);
    std::vector<Entity> entities(kItems);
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

const std::vector<Entity>& Entities()
{
    static const std::vector<Entity> entities = MakeEntities();
    return entities;
}

void BuildDisplayList(GdiDisplayDevice& device)
{
    device.BeginBuild(true);
    uint64_t handle = 1;
    for (const Entity& e : Entities()) {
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
    Scene()
    {
        view.SetViewport(0, 1920, 0, 1080);
        view.ZoomWindow(Point2d(0, 0), Point2d(kWorldWidth, kWorldHeight));
        device.Resize(1920, 1080);
        BuildDisplayList(device);
    }
    ViewTransform view;
    GdiDisplayDevice device;
};

Scene& SharedScene()
{
    static Scene scene;
    return scene;
}

void BM_BuildDisplayList(benchmark::State& state)
{
    GdiDisplayDevice device;
    for (auto _ : state)
        BuildDisplayList(device);
    state.counters["items"] = device.ItemCount();
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_BuildDisplayList)->Unit(benchmark::kMillisecond);

void BM_ComposeFrame(benchmark::State& state)
{
    Scene& scene = SharedScene();
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.device.Compose(scene.view, true, nullptr));
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMillisecond);

void BM_ComposeZoomedIn(benchmark::State& state)
{
    Scene& scene = SharedScene();
    scene.view.ZoomWindow(Point2d(4000, 2000), Point2d(4000 + 1200, 2000 + 675));
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.device.Compose(scene.view, true, nullptr));
    scene.view.ZoomPrevious();
}
BENCHMARK(BM_ComposeZoomedIn)->Unit(benchmark::kMillisecond);

void BM_BackgroundPass(benchmark::State& state)
{
    Scene& scene = SharedScene();
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.device.RegenBackground(scene.view, nullptr));
}
BENCHMARK(BM_BackgroundPass)->Unit(benchmark::kMillisecond);

void BM_Pick(benchmark::State& state)
{
    Scene& scene = SharedScene();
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
BENCHMARK(BM_Pick)->Unit(benchmark::kMicrosecond);

// The first pick after the display list changed pays for the query grid.
void BM_PickAfterChange(benchmark::State& state)
{
    Scene& scene = SharedScene();
    scene.device.MarkItems(HandleArray());
    HandleArray out;
    for (auto _ : state) {
        scene.device.TransformMarked(AffineMatrix());  // a change: the grid is rebuilt
        out.Clear();
        scene.device.CrossingBox(Point2d(5975, 3375), Point2d(6025, 3425), 1, scene.view.LayerStates(), out);
        benchmark::DoNotOptimize(out.Count());
    }
}
BENCHMARK(BM_PickAfterChange)->Unit(benchmark::kMillisecond);

// The second pick after a change builds the grid that every later pick uses.
void BM_TwoPicksAfterChange(benchmark::State& state)
{
    Scene& scene = SharedScene();
    scene.device.MarkItems(HandleArray());
    HandleArray out;
    for (auto _ : state) {
        scene.device.TransformMarked(AffineMatrix());
        for (int pick = 0; pick < 2; ++pick) {
            out.Clear();
            scene.device.CrossingBox(Point2d(5975, 3375), Point2d(6025, 3425), 1, scene.view.LayerStates(), out);
        }
        benchmark::DoNotOptimize(out.Count());
    }
}
BENCHMARK(BM_TwoPicksAfterChange)->Unit(benchmark::kMillisecond);

void BM_PickLinear(benchmark::State& state)
{
    // The same pick answered item by item from the bounds alone, for comparison.
    Scene& scene = SharedScene();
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
BENCHMARK(BM_PickLinear)->Unit(benchmark::kMicrosecond);

void BM_CrossingWindow(benchmark::State& state)
{
    Scene& scene = SharedScene();
    HandleArray out;
    for (auto _ : state) {
        out.Clear();
        scene.device.CrossingBox(Point2d(3000, 2000), Point2d(5000, 3200), 0, scene.view.LayerStates(), out);
        benchmark::DoNotOptimize(out.Count());
    }
    state.counters["hits"] = out.Count();
}
BENCHMARK(BM_CrossingWindow)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
