// DXF export of a drawing of 100,000 mixed entities: lines, arcs, circles, polylines with bulges and
// widths, and aligned dimensions. Goal: under 0.2 s. The second argument is the dimensions' share in
// per mille (200: a fifth of every kind; 10: a traced drawing with a few dimensions; 0: none); the rest
// is lines, arcs, circles and polylines in equal parts. Every iteration empties the dimensions'
// primitive caches first (not timed), so their generation and text strokes are measured. A dimension's
// block holds its text as shape-font strokes, one LINE per stroke segment, so dimensions dominate the
// file's size.
#include "drawing/DrawingDatabase.h"
#include "drawing/DxfExport.h"
#include "drawing/GxArc.h"
#include "drawing/GxBlock.h"
#include "drawing/GxCircle.h"
#include "drawing/GxDimension.h"
#include "drawing/GxLayerList.h"
#include "drawing/GxLine.h"
#include "drawing/GxPolyline.h"
#include "engine/CommandEngine.h"
#include "engine/SessionContext.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

constexpr double kWorldWidth = 12000.0;
constexpr double kWorldHeight = 6750.0;

class Drawing {
public:
    Drawing(int count, int dimensionsPerMille) : previous_(SetThreadSessionContext(&engine_.Context()))
    {
        DrawingDatabase& db = engine_.Database();
        db.New();
        GxLayer* dim = db.LayerList()->FindLayer("dim");
        std::mt19937 random(11);
        std::uniform_real_distribution<double> x(0.0, kWorldWidth), y(0.0, kWorldHeight), unit(0.0, 1.0);
        for (int i = 0; i < count; ++i) {
            const Point2d at(x(random), y(random));
            const double size = 2.0 + 40.0 * unit(random);
            GxEntity* entity = nullptr;
            const bool isDimension = (i % 1000) < dimensionsPerMille;
            switch (isDimension ? 4 : i % 4) {
            case 0:
                entity = new GxLine(at, Point2d(at.x + size, at.y + size * (unit(random) - 0.5)));
                break;
            case 1: {
                auto* arc = new GxArc(at, size, 6.0 * unit(random), 6.0 * unit(random));
                arc->NormalizeAngles();
                entity = arc;
                break;
            }
            case 2:
                entity = new GxCircle(at, size);
                break;
            case 3: {
                auto* polyline = new GxPolyline();
                for (int k = 0; k < 6; ++k)
                    polyline->AddVertex(PolylineVertex(Point2d(at.x + k * size, at.y + size * unit(random)),
                                                       k % 2 ? 0.3 : 0.0, 0.1, 0.2));
                entity = polyline;
                break;
            }
            default: {
                auto* dimension = new GxDimension();
                DimensionGeometry& g = dimension->geometry;
                g.kind = DimensionGeometry::kAligned;
                g.SetDefPoint(13, at);
                g.SetDefPoint(14, Point2d(at.x + size, at.y + size * unit(random)));
                g.SetDefPoint(10, Point2d(at.x, at.y + size));
                g.Generate(10);
                entity = dimension;
                break;
            }
            }
            entity->SetLayer(isDimension ? dim : db.CurrentLayer());
            db.CurrentBlock()->AddEntity(entity);
        }
    }
    ~Drawing() { SetThreadSessionContext(previous_); }

    DrawingDatabase& Database() { return engine_.Database(); }

private:
    CommandEngine engine_;
    SessionContext* previous_;
};

void BM_ExportDxf(benchmark::State& state)
{
    Drawing drawing(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const std::string path = (std::filesystem::temp_directory_path() / "kesp-dxf-bench.dxf").string();
    for (auto _ : state) {
        state.PauseTiming();
        for (GxEntity* entity : drawing.Database().CurrentBlock()->Entities())
            entity->Recompute();
        state.ResumeTiming();
        if (ExportDxf(drawing.Database(), path) != kDxfSaved)
            state.SkipWithError("export failed");
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_ExportDxf)->Args({100000, 200})->Args({100000, 10})->Args({100000, 0})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
