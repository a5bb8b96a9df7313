// The drawing view of the real main frame (offscreen) with 100,000 mixed entities in a 1920 x 1080
// view: a full repaint (the view changed, everything composed again), a pan step of a drag (the
// composed picture shifted), and a repaint that reuses the composed bitmap (an expose).
#include "display/ViewContext.h"
#include "drawing/GxArc.h"
#include "drawing/GxBlock.h"
#include "drawing/GxCircle.h"
#include "drawing/GxLine.h"
#include "shell/CMainFrm.h"
#include "shell/CMainView.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>

namespace {

constexpr int kEntities = 100000;
constexpr double kWorldWidth = 12000.0;
constexpr double kWorldHeight = 6750.0;

void AddEntities(DrawingDatabase& database)
{
    std::mt19937 random(2024);
    std::uniform_real_distribution<double> x(0.0, kWorldWidth), y(0.0, kWorldHeight), unit(0.0, 1.0);
    GxBlock* model = database.CurrentBlock();
    for (int i = 0; i < kEntities; ++i) {
        const Point2d at(x(random), y(random));
        const double size = 2.0 + 40.0 * unit(random) * unit(random);
        const double pick = unit(random);
        std::unique_ptr<GxEntity> entity;
        if (pick < 0.6)
            entity = std::make_unique<GxLine>(at, Point2d(at.x + size * (unit(random) - 0.5), at.y + size * (unit(random) - 0.5)));
        else if (pick < 0.8)
            entity = std::make_unique<GxArc>(at, size, unit(random) * 3.0, 3.0 + unit(random) * 3.0);
        else
            entity = std::make_unique<GxCircle>(at, size);
        database.AssignCurrentLayer(entity.get());
        if (model->AddEntity(entity.get()))
            entity.release();
    }
    database.RegenerateDrawing();
}

struct Fixture {
    Fixture()
    {
        frame = std::make_unique<CMainFrm>(CMainFrm::Options{});
        frame->View().setFixedSize(1920, 1080);
        frame->show();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        AddEntities(frame->Engine().Database());
        ViewContext& view = frame->Engine().Database().View();
        view.Transform().ZoomWindow(Point2d(0, 0), Point2d(kWorldWidth, kWorldHeight));
        frame->View().repaint();
    }
    std::unique_ptr<CMainFrm> frame;
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

void BM_FullRepaint(benchmark::State& state)
{
    Fixture& fixture = TheFixture();
    ViewContext& view = fixture.frame->Engine().Database().View();
    for (auto _ : state) {
        view.Transform().SetViewChanged(true);
        fixture.frame->View().repaint();
    }
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

void BM_PanStep(benchmark::State& state)
{
    Fixture& fixture = TheFixture();
    ViewContext& view = fixture.frame->Engine().Database().View();
    // A drag: every step moves on; the picture composed before the drag is shifted.
    for (auto _ : state) {
        view.Transform().Pan(Point2d(2.0, 1.0), false);
        fixture.frame->View().repaint();
    }
}
BENCHMARK(BM_PanStep)->Unit(benchmark::kMillisecond);

void BM_ExposeRepaint(benchmark::State& state)
{
    Fixture& fixture = TheFixture();
    // The view holds still: the composition after the pan runs, then every paint reuses it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(4 * CMainView::kComposeAfterPanMs);
    while (std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    fixture.frame->View().repaint();
    for (auto _ : state)
        fixture.frame->View().repaint();
}
BENCHMARK(BM_ExposeRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    TheFixture().frame.reset();
    benchmark::Shutdown();
    return 0;
}
