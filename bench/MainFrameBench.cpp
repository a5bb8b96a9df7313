// The running program beside its libraries, on generated drawings of 100,000 and 1,000,000 entities
// (lines, arcs, circles and polylines with bulges over two layers, saved as a project file).
//
// The program: the real main frame (offscreen, 1920 x 1080 view, every command set), driven as a user
// does: open the project, `regen`, `zoom e`, `zoom 4x`, a middle-button pan step, a pick by a click
// right after a regeneration, a crossing window by two clicks, `erase` `all` then `undo`, `qsave`.
// Each step is timed from the typed command (or the mouse event) until the command is done, the
// redraw thread idle and the view repainted. The pan step has two times: the shifted picture shown,
// and the full picture composed once the view holds still.
//
// The libraries: the same drawing loaded, regenerated and picked through a database without windows.
//
// Run one size per process so that the peak memory counter belongs to it:
//   MainFrameBench --benchmark_filter=/100000/   and   --benchmark_filter=/1000000/
#include "display/ViewContext.h"
#include "display/ViewTransform.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxArc.h"
#include "drawing/GxBlock.h"
#include "drawing/GxCircle.h"
#include "drawing/GxLayerList.h"
#include "drawing/GxLine.h"
#include "drawing/GxPolyline.h"
#include "engine/CommandEngine.h"
#include "engine/SessionContext.h"
#include "engine/CommandFrame.h"
#include "shell/CMainFrm.h"
#include "shell/CMainView.h"
#include "shell/ProgramSetup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr double kWorldWidth = 12000.0;
constexpr double kWorldHeight = 6750.0;
constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// ---- The drawing ----

void FillDrawing(DrawingDatabase& db, int count)
{
    GxLayer* walls = db.LayerList()->GetOrCreateLayer("walls");
    std::mt19937 random(43);
    std::uniform_real_distribution<double> x(0.0, kWorldWidth), y(0.0, kWorldHeight), unit(0.0, 1.0);
    for (int i = 0; i < count; ++i) {
        const Point2d at(x(random), y(random));
        const double size = 2.0 + 20.0 * unit(random) * unit(random);
        GxEntity* entity = nullptr;
        switch (i % 4) {
        case 0: entity = new GxLine(at, Point2d(at.x + size, at.y + size * (unit(random) - 0.5))); break;
        case 1: {
            auto* arc = new GxArc(at, size, 6.0 * unit(random), 6.0 * unit(random));
            arc->NormalizeAngles();
            entity = arc;
            break;
        }
        case 2: entity = new GxCircle(at, size); break;
        default: {
            auto* polyline = new GxPolyline;
            polyline->AddVertex(PolylineVertex(at, 0.0, 0.0, 0.0));
            polyline->AddVertex(PolylineVertex(Point2d(at.x + size, at.y), 0.6 * (unit(random) - 0.5), 0.0, 0.0));
            polyline->AddVertex(PolylineVertex(Point2d(at.x + size, at.y + size), 0.0, 0.0, 0.0));
            entity = polyline;
            break;
        }
        }
        entity->SetLayer(i % 2 ? walls : db.CurrentLayer());
        db.CurrentBlock()->AddEntity(entity);
    }
}

// The project file of `count` entities, made once per size and process.
const std::string& ProjectFile(int count)
{
    static std::map<int, std::string> files;
    auto found = files.find(count);
    if (found != files.end())
        return found->second;
    const std::string path =
        (std::filesystem::temp_directory_path() / ("kesp-frame-bench-" + std::to_string(count) + ".ksp")).string();
    {
        CommandEngine engine;
        SessionContext* previous = SetThreadSessionContext(&engine.Context());
        engine.Database().New();
        FillDrawing(engine.Database(), count);
        engine.Database().SaveProjectFile(path);
        SetThreadSessionContext(previous);
    }
    return files.emplace(count, path).first->second;
}

// Resident and peak memory of this process in MB.
double StatusMegabytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == field) {
            double kilobytes = 0;
            status >> kilobytes;
            return kilobytes / 1024.0;
        }
    }
    return 0.0;
}

// ---- The program ----

class Program {
public:
    Program()
    {
        frame_ = std::make_unique<CMainFrm>(ProgramFrameOptions({}));
        frame_->SetMessageBoxHandler([](const std::string&, uint32_t) { return IDNO; });
        frame_->View().setFixedSize(kViewWidth, kViewHeight);
        frame_->show();
        FinishStep();
    }
    ~Program() { frame_.reset(); }

    CMainFrm& Frame() { return *frame_; }
    CommandEngine& Engine() { return frame_->Engine(); }
    CMainView& View() { return frame_->View(); }
    ViewContext& ViewOf() { return Engine().Database().View(); }

    // Lets the GUI thread answer the engine until no command runs (or the running one waits for
    // input) and the redraw thread is idle, three rounds in a row; then the view is repainted.
    void FinishStep()
    {
        int settledRounds = 0;
        while (settledRounds < 3) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            settledRounds = IsSettled() ? settledRounds + 1 : 0;
        }
        View().repaint();
    }

    void Key(Qt::Key key, const QString& text)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(&View(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(&View(), &release);
    }
    // Types the words into the view, each followed by Enter, and waits for the result.
    void Type(std::initializer_list<const char*> words)
    {
        for (const char* word : words) {
            for (const char* c = word; *c; ++c) {
                const char upper = (*c >= 'a' && *c <= 'z') ? char(*c - 'a' + 'A') : *c;
                Key(static_cast<Qt::Key>(upper), QString(QChar(*c)));
            }
            Key(Qt::Key_Return, "\r");
            FinishCommandInput();
        }
        FinishStep();
    }
    void Mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, const QPoint& at)
    {
        QMouseEvent event(type, QPointF(at), QPointF(View().mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(&View(), &event);
    }
    void Click(const QPoint& at)
    {
        Mouse(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, at);
        Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at);
        Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at);
        FinishCommandInput();
    }
    // The window point of a world point (the view counts rows from the bottom).
    QPoint ScreenOf(const Point2d& world)
    {
        int32_t x = 0, y = 0;
        ViewOf().Transform().WorldToScreen(world.x, world.y, &x, &y);
        return QPoint(x, View().height() - 1 - y);
    }

private:
    bool IsSettled()
    {
        CommandEngine& engine = Engine();
        CommandThread& thread = engine.GetCommandThread();
        const bool commandSettled = thread.IsBusy()
                                        ? engine.Input().IsRequestActive() && !engine.Input().IsRequestAnswered()
                                        : thread.IsIdle();
        return commandSettled && engine.GetRedrawThread().IdleEvent().IsSet();
    }
    // Lets the engine take the input just given (without waiting for the redraw thread).
    void FinishCommandInput()
    {
        int settledRounds = 0;
        while (settledRounds < 2) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            CommandEngine& engine = Engine();
            CommandThread& thread = engine.GetCommandThread();
            const bool settled = thread.IsBusy()
                                     ? engine.Input().IsRequestActive() && !engine.Input().IsRequestAnswered()
                                     : thread.IsIdle();
            settledRounds = settled ? settledRounds + 1 : 0;
        }
    }

    std::unique_ptr<CMainFrm> frame_;
};

// Made on first use, ended by main() while the application still runs.
std::unique_ptr<ProgramServices> services;
std::unique_ptr<Program> program;

Program& TheProgram()
{
    if (!program) {
        services = std::make_unique<ProgramServices>();
        program = std::make_unique<Program>();
    }
    return *program;
}

// The program with the drawing of the benchmark's size open.
Program& ProgramWith(int count)
{
    static int open = 0;
    Program& program = TheProgram();
    if (open != count) {
        program.Engine().RunCommandWithArgument("open", ProjectFile(count));
        program.FinishStep();
        open = count;
    }
    return program;
}

// Times one step per iteration; `prepare` runs untimed before it.
template <typename Prepare, typename Step>
void TimeSteps(benchmark::State& state, Prepare prepare, Step step)
{
    for (auto _ : state) {
        prepare();
        const auto start = Clock::now();
        step();
        state.SetIterationTime(SecondsSince(start));
    }
}

int Size(const benchmark::State& state)
{
    return static_cast<int>(state.range(0));
}

void NoPreparation() {}

// ---- The program's steps ----

void BM_ProgramOpen(benchmark::State& state)
{
    Program& program = TheProgram();
    const std::string& path = ProjectFile(Size(state));
    TimeSteps(state, NoPreparation, [&] {
        program.Engine().RunCommandWithArgument("open", path);
        program.FinishStep();
    });
    state.counters["rss_MB"] = StatusMegabytes("VmRSS:");
    state.counters["peak_MB"] = StatusMegabytes("VmHWM:");
}

void BM_ProgramRegen(benchmark::State& state)
{
    Program& program = ProgramWith(Size(state));
    TimeSteps(state, NoPreparation, [&] { program.Type({"regen"}); });
}

void BM_ProgramZoomExtents(benchmark::State& state)
{
    Program& program = ProgramWith(Size(state));
    TimeSteps(state, [&] { program.Type({"zoom", "4x"}); }, [&] { program.Type({"zoom", "e"}); });
}

void BM_ProgramZoom4x(benchmark::State& state)
{
    Program& program = ProgramWith(Size(state));
    TimeSteps(state, [&] { program.Type({"zoom", "e"}); }, [&] { program.Type({"zoom", "4x"}); });
}

// A middle-button drag of 40 x 25 pixels: until the shifted picture is painted. The mouse comes to
// the press point first, as a real one does.
void MiddleDrag(Program& program)
{
    const QPoint from(kViewWidth / 2, kViewHeight / 2);
    const QPoint to = from + QPoint(40, 25);
    program.Mouse(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, from);
    program.Mouse(QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, from);
    program.Mouse(QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton, to);
    program.View().repaint();
}

void MiddleRelease(Program& program)
{
    const QPoint at(kViewWidth / 2 + 40, kViewHeight / 2 + 25);
    program.Mouse(QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, at);
}

// Each drag ends with its release before the next one (untimed).
void ReleaseAndSettle(Program& program)
{
    MiddleRelease(program);
    program.FinishStep();
}

void BM_ProgramPanShifted(benchmark::State& state)
{
    Program& program = ProgramWith(Size(state));
    TimeSteps(state, [&] { ReleaseAndSettle(program); }, [&] { MiddleDrag(program); });
    ReleaseAndSettle(program);
}

// Until the full picture is composed after the view held still.
void BM_ProgramPanFull(benchmark::State& state)
{
    constexpr double kGiveUpSeconds = 30.0;
    Program& program = ProgramWith(Size(state));
    bool composed = true;
    TimeSteps(state, [&] { ReleaseAndSettle(program); }, [&] {
        const int before = program.View().ComposedPaintCount();
        const auto start = Clock::now();
        MiddleDrag(program);
        while (program.View().ComposedPaintCount() == before && (composed = SecondsSince(start) < kGiveUpSeconds))
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    });
    ReleaseAndSettle(program);
    if (!composed)
        state.SkipWithError("the full picture never came after the pan");
}

// The world point of an entity near the middle of the view, and an empty one, found by the view's pick.
Point2d EntityNear(Program& program, const Point2d& around)
{
    HandleArray found;
    for (double step = 0.0; step < kWorldWidth; step += 1.0) {
        const Point2d at(around.x + step, around.y);
        program.ViewOf().PickEntity(at, found);
        if (!found.IsEmpty())
            return at;
    }
    return around;
}

Point2d EmptyNear(Program& program, const Point2d& around)
{
    HandleArray found;
    for (double step = 0.0; step < kWorldWidth; step += 1.0) {
        const Point2d at(around.x + step, around.y);
        found.SetSize(0);
        program.ViewOf().PickEntity(at, found);
        if (found.IsEmpty())
            return at;
    }
    return around;
}

Point2d WorldCentre(Program& program)
{
    double wx = 0, wy = 0;
    program.ViewOf().Transform().ScreenToWorldMatrix().Apply(kViewWidth / 2.0, kViewHeight / 2.0, &wx, &wy);
    return Point2d(wx, wy);
}

// The first pick after a regeneration: a click on an entity, until it is selected and shown.
void BM_ProgramFirstPick(benchmark::State& state)
{
    Program& program = ProgramWith(Size(state));
    program.Type({"zoom", "e"});
    const Point2d target = EntityNear(program, WorldCentre(program));
    const QPoint at = program.ScreenOf(target);
    TimeSteps(state, [&] {
        program.Key(Qt::Key_Escape, "\x1b");
        program.Type({"regen"});
    }, [&] {
        program.Click(at);
        program.FinishStep();
    });
    state.counters["selected"] = program.ViewOf().Highlight().Count();
    program.Key(Qt::Key_Escape, "\x1b");
    program.FinishStep();
}

// A crossing window over about a tenth of the view's width, from right to left.
void BM_ProgramCrossingWindow(benchmark::State& state)
{
    Program& program = ProgramWith(Size(state));
    program.Type({"zoom", "e"});
    const Point2d centre = WorldCentre(program);
    const Point2d right = EmptyNear(program, Point2d(centre.x + kWorldWidth / 20, centre.y + kWorldHeight / 20));
    const Point2d left = EmptyNear(program, Point2d(centre.x - kWorldWidth / 20, centre.y - kWorldHeight / 20));
    TimeSteps(state, [&] {
        program.Key(Qt::Key_Escape, "\x1b");
        program.FinishStep();
    }, [&] {
        program.Click(program.ScreenOf(right));
        program.Click(program.ScreenOf(left));
        program.FinishStep();
    });
    state.counters["selected"] = program.ViewOf().Highlight().Count();
    program.Key(Qt::Key_Escape, "\x1b");
    program.FinishStep();
}

void BM_ProgramEraseAll(benchmark::State& state)
{
    Program& program = ProgramWith(Size(state));
    TimeSteps(state, [&] { program.FinishStep(); }, [&] { program.Type({"erase", "all", ""}); });
    state.counters["left"] = program.Engine().Database().CurrentBlock()->Entities().Count();
    program.Type({"undo"});
}

void BM_ProgramUndoEraseAll(benchmark::State& state)
{
    Program& program = ProgramWith(Size(state));
    TimeSteps(state, [&] { program.Type({"erase", "all", ""}); }, [&] { program.Type({"undo"}); });
    state.counters["entities"] = program.Engine().Database().CurrentBlock()->Entities().Count();
}

void BM_ProgramQsave(benchmark::State& state)
{
    Program& program = ProgramWith(Size(state));
    TimeSteps(state, NoPreparation, [&] { program.Type({"qsave"}); });
}

// ---- The libraries alone ----

class Library {
public:
    Library() : previous_(SetThreadSessionContext(&engine_.Context()))
    {
        DrawingDatabase& db = engine_.Database();
        db.New();
        db.View().Transform().SetViewport(0, kViewWidth, 0, kViewHeight);
        db.View().Transform().ZoomWindow(Point2d(0, 0), Point2d(kWorldWidth, kWorldHeight));
    }
    ~Library() { SetThreadSessionContext(previous_); }
    DrawingDatabase& Database() { return engine_.Database(); }

private:
    CommandEngine engine_;
    SessionContext* previous_;
};

void BM_LibraryOpen(benchmark::State& state)
{
    const std::string& path = ProjectFile(Size(state));
    std::unique_ptr<Library> library;
    TimeSteps(state, [&] { library = std::make_unique<Library>(); }, [&] {
        library->Database().LoadProjectFile(path);
        library->Database().RegenerateDrawing();
    });
}

void BM_LibraryRegen(benchmark::State& state)
{
    Library library;
    library.Database().LoadProjectFile(ProjectFile(Size(state)));
    TimeSteps(state, NoPreparation, [&] { library.Database().RegenerateDrawing(); });
}

void BM_LibraryFirstPick(benchmark::State& state)
{
    Library library;
    library.Database().LoadProjectFile(ProjectFile(Size(state)));
    const Point2d at(kWorldWidth / 2, kWorldHeight / 2);
    TimeSteps(state, [&] { library.Database().RegenerateDrawing(); }, [&] {
        HandleArray found;
        library.Database().View().PickEntity(at, found);
    });
}

void Steps(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseManualTime()->Unit(
        benchmark::kMillisecond);
}

}  // namespace

// Registered per size, all steps of one size before the next, libraries last.
BENCHMARK(BM_ProgramOpen)->Arg(100000)->Apply(Steps);
BENCHMARK(BM_ProgramRegen)->Arg(100000)->Apply(Steps);
BENCHMARK(BM_ProgramZoomExtents)->Arg(100000)->Apply(Steps);
BENCHMARK(BM_ProgramZoom4x)->Arg(100000)->Apply(Steps);
BENCHMARK(BM_ProgramPanShifted)->Arg(100000)->Apply(Steps);
BENCHMARK(BM_ProgramPanFull)->Arg(100000)->Apply(Steps);
BENCHMARK(BM_ProgramFirstPick)->Arg(100000)->Apply(Steps);
BENCHMARK(BM_ProgramCrossingWindow)->Arg(100000)->Apply(Steps);
BENCHMARK(BM_ProgramEraseAll)->Arg(100000)->Apply(Steps);
BENCHMARK(BM_ProgramUndoEraseAll)->Arg(100000)->Apply(Steps);
BENCHMARK(BM_ProgramQsave)->Arg(100000)->Apply(Steps);
BENCHMARK(BM_LibraryOpen)->Arg(100000)->Apply(Steps);
BENCHMARK(BM_LibraryRegen)->Arg(100000)->Apply(Steps);
BENCHMARK(BM_LibraryFirstPick)->Arg(100000)->Apply(Steps);
BENCHMARK(BM_ProgramOpen)->Arg(1000000)->Apply(Steps);
BENCHMARK(BM_ProgramRegen)->Arg(1000000)->Apply(Steps);
BENCHMARK(BM_ProgramZoomExtents)->Arg(1000000)->Apply(Steps);
BENCHMARK(BM_ProgramZoom4x)->Arg(1000000)->Apply(Steps);
BENCHMARK(BM_ProgramPanShifted)->Arg(1000000)->Apply(Steps);
BENCHMARK(BM_ProgramPanFull)->Arg(1000000)->Apply(Steps);
BENCHMARK(BM_ProgramFirstPick)->Arg(1000000)->Apply(Steps);
BENCHMARK(BM_ProgramCrossingWindow)->Arg(1000000)->Apply(Steps);
BENCHMARK(BM_ProgramEraseAll)->Arg(1000000)->Apply(Steps);
BENCHMARK(BM_ProgramUndoEraseAll)->Arg(1000000)->Apply(Steps);
BENCHMARK(BM_ProgramQsave)->Arg(1000000)->Apply(Steps);
BENCHMARK(BM_LibraryOpen)->Arg(1000000)->Apply(Steps);
BENCHMARK(BM_LibraryRegen)->Arg(1000000)->Apply(Steps);
BENCHMARK(BM_LibraryFirstPick)->Arg(1000000)->Apply(Steps);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    program.reset();
    services.reset();
    benchmark::Shutdown();
    return 0;
}
