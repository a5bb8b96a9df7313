// The whole trace to drawing entities on 100-megapixel drawings of known primitives (see
// bench/TraceTruthDrawing.h: several seeds and densities), measured against the ground truth of each
// drawing, beside two peers measured in the same run on the same bitmap:
//   potrace      the potrace program on the bitmap written as PBM, SVG output (`potrace -s`); the
//                time is the wall time of the program. Its SVG paths are filled at pixel centres,
//                even-odd, exactly as our outline result is filled (no rendering backend, so no
//                gamma), and compared with the ink the same way.
//   skimage      scikit-image's skeletonize on the same bitmap, in python3; the time is taken inside
//                Python around the call alone (neither start-up nor reading the file counts). Its
//                skeleton pixels are measured against the truth as our centre lines are.
// Both are Debian packages that the build does not need:
//   apt-get install potrace python3-skimage
// (or KESP_EXTRA_PACKAGES="potrace python3-skimage" bash tools/setup.sh). A missing peer is reported
// as a skipped benchmark; the rest runs. The whole program runs in a few minutes (Release build: see
// bench/CMakeLists.txt); it ends with a table of every drawing's figures and the worst of them.
//
// Benchmarks, one per drawing (the argument is the drawing's index):
//   BM_CenterLineQuality   every option of the default chart type, raster to entities
//   BM_OutlineQuality      outline tracing, raster to entities
//   BM_Potrace, BM_Skimage the peers
// and, with KESP_TRACE_QUALITY_PASSES set, on the densest drawing only, to see what each pass gives:
// BM_CenterLineQualityChainsToArcs (as the trace stood before connecting, width measurement and
// angle adjustment) and BM_CenterLineQualityWithout (every option but one).
//
// Centre-line figures (counters), distances in pixels:
//   truth              primitives drawn (lines, circles, arcs, strokes of text-like marks)
//   entities, segments entities made, and their segments (a polyline segment, line, circle or arc)
//   found              share of true lines, circles and arcs that the output covers on 90 % of their
//                      length (away from their ends) within 2 px plus half their width
//   max distance       largest distance of the output from the nearest true centre line
//   over 2 px          share of the output length farther than 2 px from the truth
//   curve as arcs      share of true circle and arc length met by arcs, circles or bulged segments
//   tilted             share of output straight segments of 50 px or more on a horizontal or
//                      vertical true line that are off its axis by more than half a degree; a
//                      segment is measured against the true line it lies along over its whole
//                      length (the one nearest at points spread along it), not the one nearest its
//                      midpoint, which may be a stroke crossing it there
//   per truth          output segments per true primitive (goal: at most 2)
//   p99 out, p99 truth 99th percentile of the distance output -> truth and truth -> output (goal 2 px);
//                      truth -> output leaves out the stroke ends and the border: points within half
//                      the width plus 3 px of a line's or arc's end or of the picture's edge
//   ... apart          the same away from places where a second stroke lies within 6 px (of the
//                      truth's ink for truth -> output), where two strokes merge into one in the ink
//   over half width    largest distance of the output from the truth beyond half the stroke width,
//                      away from places where a second stroke lies within 6 px (goal 2 px)
//   circles            share of the true whole circles (all their ink inside the picture) met by one
//                      circle entity, centre and radius within 2 px (goal 95 %)
//   cut 3+             the same among the whole circles whose ink three or more other strokes touch
//   stray circles      circle entities that meet no true circle that way
// With KESP_TRACE_QUALITY_MISSES naming a file, the true circles that no circle entity meets are
// listed there and counted by group on stderr: how many strokes cut them, radius, width, and what
// the output made of them. KESP_TRACE_QUALITY_DUMP names a file for the far points both ways, the
// truth and the output as text (the last drawing measured). With KESP_TRACE_QUALITY_BREAKDOWN set,
// stderr says where the segments come from (the kind of true primitive each lies on, or none: a spur
// or a bridge) and what the truth points farther than 2 px from the output are; of the segments on
// true arcs and circles, their shape, their length and whether their entity carries on into other
// strokes, the true arcs' segments by how many strokes cross them, and the curved segments on
// straight strokes (false arcs); why a true line has more than one segment (a joint between two
// segments of one entity on it: their widths differ, or how far it lies off their chord, and
// whether the shorter of the two ends the entity; other segments between them; another entity going
// on along it), the line segments by length and the tilted segments as a count.
// KESP_TRACE_QUALITY_JOINTS names a file listing each such joint: cause ("same end" where the
// shorter side ends its entity), place (x, row), both widths and lengths, the true width, the offset
// from the chord and the turn in degrees. The entity breaks on lines are split by what the two
// pieces do there: end (free) or carry on into another stroke (by the turn there) or along the line;
// by the gap between their ends, whether another stroke is near, the border, and widths that differ.
// KESP_TRACE_QUALITY_BREAKS names a file listing each break: kind, gap, place (x, row), the gap
// along the line and the true width.
// KESP_TRACE_QUALITY_MISMATCH names a file to which the outline benchmarks (ours and potrace's)
// add where the filled result differs from the ink: how many of the mismatched pixels lie on the
// ink's edge, how many by the size of the regions they form, and the largest regions with their
// boxes (x and raster row).
// Outline (BM_OutlineQuality, BM_Potrace): IoU of the filled output with the ink (even-odd over
// every ring, at pixel centres) and the segments.
#include "bench/TraceTruthDrawing.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxArc.h"
#include "drawing/GxBlock.h"
#include "drawing/GxCircle.h"
#include "drawing/GxLine.h"
#include "drawing/GxPolyPolygon.h"
#include "drawing/GxPolyline.h"
#include "drawing/HandleArray.h"
#include "engine/CommandEngine.h"
#include "engine/SessionContext.h"
#include "raster/RasterImage.h"
#include "trace/PixelNeighbourhood.h"
#include "trace/TraceOptions.h"
#include "trace/TraceRunProcess.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using truth_drawing::kSide;
using truth_drawing::PointAt;
using truth_drawing::Primitive;

// One drawing as the benchmarks measure it: its truth and its binarised bitmap (the grey picture
// is dropped once binarised).
struct BenchDrawing {
    const truth_drawing::Recipe* recipe = nullptr;
    std::vector<Primitive> truth;
    std::unique_ptr<RasterImage> binary;
    double inkPercent = 0;
};

const BenchDrawing& DrawingAt(int64_t index)
{
    static std::map<int64_t, std::unique_ptr<BenchDrawing>> made;
    std::unique_ptr<BenchDrawing>& slot = made[index];
    if (!slot) {
        made.clear(); // one drawing at a time: the benchmarks run drawing by drawing
        auto d = std::make_unique<BenchDrawing>();
        d->recipe = &truth_drawing::Recipes()[static_cast<size_t>(index)];
        truth_drawing::Drawing drawn = truth_drawing::MakeDrawing(*d->recipe);
        d->truth = std::move(drawn.truth);
        d->binary = bench_drawing::Binarised(*drawn.grey);
        d->binary->SetResolution(11811); // 300 dpi
        d->inkPercent = bench_drawing::InkPercent(*d->binary);
        made[index] = std::move(d);
        return *made[index];
    }
    return *slot;
}

// The figures of the closing table, by drawing; a figure not measured stays negative.
struct Figures {
    double ink = -1, truth = -1;
    double circles = -1, circlesCut = -1, perTruth = -1, p99Truth = -1, p99TruthApart = -1, centreMs = -1;
    double outlineIoU = -1, outlineSegments = -1, outlineMs = -1;
    double potraceIoU = -1, potraceSegments = -1, potraceMs = -1;
    double skimageMs = -1, skimageP99Truth = -1, skimageP99Out = -1;
};

std::map<int64_t, Figures>& Table()
{
    static std::map<int64_t, Figures> table;
    return table;
}

Figures& FiguresOf(int64_t index)
{
    Figures& f = Table()[index];
    const BenchDrawing& d = DrawingAt(index);
    f.ink = d.inkPercent;
    f.truth = static_cast<double>(d.truth.size());
    return f;
}

// One whole trace into a fresh drawing; the drawing is handed back for measuring.
struct TraceRun {
    std::unique_ptr<CommandEngine> engine;
    HandleArray handles;
    TraceRunProcess::Outcome outcome = TraceRunProcess::Outcome::kNotRun;
};

void RunTrace(TraceRun& run, RasterImage& raster, int32_t method)
{
    TraceRunProcess process;
    process.Setup(nullptr, &run.engine->Database(), &run.handles, &raster, nullptr, method);
    process.Run();
    run.outcome = process.LastOutcome();
}

void PrepareRun(TraceRun& run, RasterImage& raster, const RasterImage& binary)
{
    run.handles.SetSize(0);
    run.engine = std::make_unique<CommandEngine>();
    SetThreadSessionContext(&run.engine->Context());
    run.engine->Database().New();
    if (!raster.CopyFrom(&binary))
        std::abort();
}

int64_t SegmentsOf(const GxEntity* e)
{
    if (const auto* p = dynamic_cast<const GxPolyline*>(e))
        return p->IsClosed() ? p->VertexCount() : std::max(0, p->VertexCount() - 1);
    if (const auto* pp = dynamic_cast<const GxPolyPolygon*>(e)) {
        int64_t n = 0;
        for (int32_t i = 0; i < pp->RingCount(); ++i)
            n += SegmentsOf(pp->Ring(i));
        return n;
    }
    return 1;
}

int64_t CountOutput(benchmark::State& state, TraceRun& run)
{
    int64_t segments = 0;
    for (GxEntity* e : run.engine->Database().CurrentBlock()->Entities())
        segments += SegmentsOf(e);
    state.counters["entities"] = static_cast<double>(run.handles.Count());
    state.counters["segments"] = static_cast<double>(segments);
    return segments;
}

void UseDefaults(int32_t method)
{
    TraceSettings.SetDefaults();
    TraceSettings.s_WidthSeries.SetDefault();
    TraceSettings.i_AutoTraceWhat = method;
}

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The whole trace by the method into a fresh drawing, each time from the binarised raster; the
// drawing of the last time stays in the run. The shortest time of one trace is handed back.
double TraceEachTime(benchmark::State& state, TraceRun& run, const BenchDrawing& drawing, int32_t method)
{
    RasterImage raster;
    double shortest = 1e300;
    for (auto _ : state) {
        state.PauseTiming();
        PrepareRun(run, raster, *drawing.binary);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        RunTrace(run, raster, method);
        shortest = std::min(shortest, MillisecondsSince(start));
    }
    state.counters["ink %"] = drawing.inkPercent;
    state.SetLabel(drawing.recipe->name);
    return shortest;
}

// The circle of a bulged polyline segment from v to w, in the trace's y-up terms.
struct BulgedArc {
    double cx = 0, cy = 0, r = 0, a0 = 0, sweep = 0;

    bool Of(const PolylineVertex& v, const PolylineVertex& w)
    {
        sweep = 4 * std::atan(v.bulge);
        const double dx = w.x - v.x, dy = w.y - v.y;
        const double chord = std::hypot(dx, dy);
        if (chord < 1e-9)
            return false;
        const double offset = chord / 2 / std::tan(sweep / 2);
        cx = (v.x + w.x) / 2 - dy / chord * offset;
        cy = (v.y + w.y) / 2 + dx / chord * offset;
        r = std::hypot(v.x - cx, v.y - cy);
        a0 = std::atan2(v.y - cy, v.x - cx);
        return true;
    }
};

// ---- Outline: the filled output against the ink ----

// From the trace's y-up pixel coordinates to raster rows.
double Row(double y)
{
    return kSide - 1 - y;
}

// Even-odd fill of closed rings at the pixel centres, row by row. Coordinates are raster terms
// (x, row) with pixel centres at whole numbers.
class RingFill {
public:
    RingFill() : crossings_(kSide) {}

    using Ring = std::vector<std::array<double, 2>>;

    void AddRing(const Ring& ring)
    {
        for (size_t i = 0; i < ring.size(); ++i)
            AddEdge(ring[i], ring[(i + 1) % ring.size()]);
    }

    // The covered pixels of a row, as flags.
    void Row(int32_t row, std::vector<uint8_t>& covered)
    {
        covered.assign(kSide, 0);
        std::vector<float>& xs = crossings_[static_cast<size_t>(row)];
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2) {
            const auto from = std::max<int32_t>(0, static_cast<int32_t>(std::ceil(xs[i])));
            const auto to = std::min<int32_t>(kSide, static_cast<int32_t>(std::ceil(xs[i + 1])));
            for (int32_t x = from; x < to; ++x)
                covered[static_cast<size_t>(x)] ^= 1;
        }
    }

private:
    void AddEdge(const std::array<double, 2>& a, const std::array<double, 2>& b)
    {
        if (a[1] == b[1])
            return;
        const auto& low = a[1] < b[1] ? a : b;
        const auto& high = a[1] < b[1] ? b : a;
        const auto first = std::max<int32_t>(0, static_cast<int32_t>(std::ceil(low[1])));
        const auto last = std::min<int32_t>(kSide - 1, static_cast<int32_t>(std::ceil(high[1])) - 1);
        for (int32_t r = first; r <= last; ++r) {
            const double t = (r - low[1]) / (high[1] - low[1]);
            crossings_[static_cast<size_t>(r)].push_back(static_cast<float>(low[0] + t * (high[0] - low[0])));
        }
    }

    std::vector<std::vector<float>> crossings_;
};

void AddArcPoints(RingFill::Ring& ring, double cx, double cy, double r, double a0, double sweep)
{
    const int n = std::max(8, static_cast<int>(std::fabs(sweep) * r));
    for (int i = 1; i <= n; ++i) {
        const double a = a0 + sweep * i / n;
        ring.push_back({cx + r * std::cos(a), Row(cy + r * std::sin(a))});
    }
}

RingFill::Ring RingOf(const GxPolyline& p)
{
    RingFill::Ring ring;
    const int32_t n = p.VertexCount();
    for (int32_t i = 0; i < n; ++i) {
        const PolylineVertex* v = p.Vertex(i);
        const PolylineVertex* w = p.Vertex((i + 1) % n);
        ring.push_back({v->x, Row(v->y)});
        if (std::fabs(v->bulge) < 1e-5)
            continue;
        BulgedArc arc;
        if (!arc.Of(*v, *w))
            continue;
        AddArcPoints(ring, arc.cx, arc.cy, arc.r, arc.a0, arc.sweep);
        ring.pop_back(); // w starts the next segment
    }
    return ring;
}

void AddEntityRings(RingFill& fill, const GxEntity* e)
{
    if (const auto* circle = dynamic_cast<const GxCircle*>(e); circle && !dynamic_cast<const GxArc*>(e)) {
        RingFill::Ring ring;
        AddArcPoints(ring, circle->Centre().x, circle->Centre().y, circle->Radius(), 0, 2 * M_PI);
        fill.AddRing(ring);
    } else if (const auto* polyline = dynamic_cast<const GxPolyline*>(e)) {
        fill.AddRing(RingOf(*polyline));
    } else if (const auto* pp = dynamic_cast<const GxPolyPolygon*>(e)) {
        for (int32_t i = 0; i < pp->RingCount(); ++i)
            fill.AddRing(RingOf(*pp->Ring(i)));
    }
}

// Where the filled output and the ink differ, a byte a pixel, row by row.
constexpr uint8_t kFilledNotInk = 1;
constexpr uint8_t kInkNotFilled = 2;

// Intersection over union of the filled rings with the ink of the traced bitmap; `mismatch`, when
// given, receives the pixels where they differ.
double InkIoU(RingFill& fill, const RasterImage& ink, std::vector<uint8_t>* mismatch = nullptr)
{
    if (mismatch)
        mismatch->assign(static_cast<size_t>(kSide) * kSide, 0);
    int64_t both = 0, either = 0;
    std::vector<uint8_t> row;
    for (int32_t y = 0; y < kSide; ++y) {
        fill.Row(y, row);
        for (int32_t x = 0; x < kSide; ++x) {
            const bool a = row[static_cast<size_t>(x)] != 0, b = IsInkPixel(ink, x, y);
            both += a && b;
            either += a || b;
            if (mismatch && a != b)
                (*mismatch)[static_cast<size_t>(y) * kSide + x] = a ? kFilledNotInk : kInkNotFilled;
        }
    }
    return either ? static_cast<double>(both) / static_cast<double>(either) : 0;
}

// One 8-connected region of mismatched pixels, in raster terms (x, row).
struct MismatchRegion {
    int64_t filledNotInk = 0, inkNotFilled = 0;
    int64_t onEdge = 0; // pixels with a four-neighbour of the other colour in the ink
    int32_t x0 = kSide, y0 = kSide, x1 = -1, y1 = -1;

    int64_t Pixels() const { return filledNotInk + inkNotFilled; }
};

// Whether a four-neighbour of the pixel differs from it in the ink: the pixel lies on the edge of a stroke.
bool OnInkEdge(const RasterImage& ink, int32_t x, int32_t y)
{
    const bool here = IsInkPixel(ink, x, y);
    return (x > 0 && IsInkPixel(ink, x - 1, y) != here) || (x + 1 < kSide && IsInkPixel(ink, x + 1, y) != here)
           || (y > 0 && IsInkPixel(ink, x, y - 1) != here) || (y + 1 < kSide && IsInkPixel(ink, x, y + 1) != here);
}

// The mismatched pixels gathered into regions (the map is cleared on the way).
std::vector<MismatchRegion> MismatchRegions(std::vector<uint8_t>& mismatch, const RasterImage& ink)
{
    std::vector<MismatchRegion> regions;
    std::vector<int64_t> stack;
    for (int64_t start = 0; start < static_cast<int64_t>(mismatch.size()); ++start) {
        if (!mismatch[static_cast<size_t>(start)])
            continue;
        MismatchRegion& r = regions.emplace_back();
        stack.assign(1, start);
        while (!stack.empty()) {
            const int64_t at = stack.back();
            stack.pop_back();
            uint8_t& kind = mismatch[static_cast<size_t>(at)];
            if (!kind)
                continue;
            (kind == kFilledNotInk ? r.filledNotInk : r.inkNotFilled) += 1;
            kind = 0;
            const auto x = static_cast<int32_t>(at % kSide), y = static_cast<int32_t>(at / kSide);
            r.onEdge += OnInkEdge(ink, x, y);
            r.x0 = std::min(r.x0, x);
            r.x1 = std::max(r.x1, x);
            r.y0 = std::min(r.y0, y);
            r.y1 = std::max(r.y1, y);
            for (int32_t ny = std::max(0, y - 1); ny <= std::min(kSide - 1, y + 1); ++ny) {
                for (int32_t nx = std::max(0, x - 1); nx <= std::min(kSide - 1, x + 1); ++nx) {
                    const int64_t n = static_cast<int64_t>(ny) * kSide + nx;
                    if (mismatch[static_cast<size_t>(n)])
                        stack.push_back(n);
                }
            }
        }
    }
    return regions;
}

double Percent(int64_t part, int64_t whole)
{
    return whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0;
}

// With KESP_TRACE_QUALITY_MISMATCH naming a file, appends where a filled result differs from the
// ink: how many lie on the ink's edge, the mismatched pixels by the size of the region they form
// (scattered boundary pixels or a few large regions), then the largest regions with their box,
// largest first.
void ListMismatches(const char* what, const BenchDrawing& drawing, std::vector<uint8_t>& mismatch)
{
    const char* file = std::getenv("KESP_TRACE_QUALITY_MISMATCH");
    if (!file)
        return;
    std::vector<MismatchRegion> regions = MismatchRegions(mismatch, *drawing.binary);
    std::sort(regions.begin(), regions.end(),
              [](const MismatchRegion& a, const MismatchRegion& b) { return a.Pixels() > b.Pixels(); });
    constexpr std::array<int64_t, 6> kClassTop{1, 4, 20, 100, 1000, INT64_MAX};
    std::array<int64_t, kClassTop.size()> classPixels{}, classRegions{};
    int64_t total = 0, onEdge = 0;
    for (const MismatchRegion& r : regions) {
        onEdge += r.onEdge;
        const auto c = static_cast<size_t>(std::lower_bound(kClassTop.begin(), kClassTop.end(), r.Pixels())
                                           - kClassTop.begin());
        classPixels[c] += r.Pixels();
        ++classRegions[c];
        total += r.Pixels();
    }
    std::ofstream lines(file, std::ios::app);
    lines << what << " on " << drawing.recipe->name << ": " << total << " mismatched px in " << regions.size()
          << " regions; " << onEdge << " px (" << Percent(onEdge, total)
          << " %) on the ink's edge (a four-neighbour of the other colour)\n";
    for (size_t c = 0, from = 1; c < kClassTop.size(); from = static_cast<size_t>(kClassTop[c]) + 1, ++c) {
        lines << "  regions of " << from << (c + 1 < kClassTop.size() ? "-" + std::to_string(kClassTop[c]) : "+")
              << " px: " << classRegions[c] << " regions, " << classPixels[c] << " px ("
              << Percent(classPixels[c], total) << " %)\n";
    }
    constexpr size_t kListed = 60;
    lines << "  largest: px (filled not ink / ink not filled) x0-x1 row0-row1\n";
    for (size_t i = 0; i < std::min(kListed, regions.size()); ++i) {
        const MismatchRegion& r = regions[i];
        lines << "  " << r.Pixels() << " (" << r.filledNotInk << " / " << r.inkNotFilled << ") " << r.x0 << "-" << r.x1
              << " " << r.y0 << "-" << r.y1 << "\n";
    }
}

// IoU of the filled rings with the drawing's ink, listing the mismatches when asked.
double FilledIoU(const char* what, RingFill& fill, const BenchDrawing& drawing)
{
    std::vector<uint8_t> mismatch;
    const bool list = std::getenv("KESP_TRACE_QUALITY_MISMATCH") != nullptr;
    const double iou = InkIoU(fill, *drawing.binary, list ? &mismatch : nullptr);
    if (list)
        ListMismatches(what, drawing, mismatch);
    return iou;
}

void BM_OutlineQuality(benchmark::State& state)
{
    const BenchDrawing& drawing = DrawingAt(state.range(0));
    UseDefaults(TraceOptions::kOutline);
    TraceRun run;
    const double ms = TraceEachTime(state, run, drawing, TraceOptions::kOutline);
    const int64_t segments = CountOutput(state, run);
    RingFill fill;
    for (GxEntity* e : run.engine->Database().CurrentBlock()->Entities())
        AddEntityRings(fill, e);
    const double iou = FilledIoU("outline", fill, drawing);
    state.counters["IoU"] = iou;
    Figures& f = FiguresOf(state.range(0));
    f.outlineIoU = iou;
    f.outlineSegments = static_cast<double>(segments);
    f.outlineMs = ms;
}

// ---- potrace ----

// A file in /tmp of this run alone (others may run the bench at the same time), removed at the end.
std::string TemporaryFile(const char* extension)
{
    struct Files {
        std::vector<std::string> paths;
        ~Files()
        {
            for (const std::string& path : paths)
                std::remove(path.c_str());
        }
    };
    static Files files;
    const std::string path = "/tmp/kesp_trace_quality_" + std::to_string(getpid()) + "." + extension;
    if (std::find(files.paths.begin(), files.paths.end(), path) == files.paths.end())
        files.paths.push_back(path);
    return path;
}

void WritePbm(const RasterImage& raster, const std::string& file)
{
    std::ofstream out(file, std::ios::binary);
    out << "P4\n" << raster.Width() << " " << raster.Height() << "\n";
    const size_t rowBytes = (static_cast<size_t>(raster.Width()) + 7) / 8;
    for (int32_t y = 0; y < raster.Height(); ++y)
        out.write(reinterpret_cast<const char*>(raster.Row(y)), static_cast<std::streamsize>(rowBytes));
}

// The rings of potrace's SVG paths, in raster terms with pixel centres at whole numbers (potrace's
// coordinates put pixel corners there), and the count of their curve and line segments.
class PotraceSvg {
public:
    explicit PotraceSvg(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        ReadTransform(s);
        for (size_t at = s.find(" d=\""); at != std::string::npos; at = s.find(" d=\"", at + 4))
            ReadPath(s, at + 4);
    }

    std::vector<RingFill::Ring> rings;
    int64_t segments = 0;

private:
    // potrace's group transform: translate(tx,ty) scale(sx,sy).
    void ReadTransform(const std::string& s)
    {
        const size_t at = s.find("transform=\"translate(");
        if (at != std::string::npos)
            std::sscanf(s.c_str() + at, "transform=\"translate(%lf,%lf) scale(%lf,%lf)", &tx_, &ty_, &sx_, &sy_);
    }

    std::array<double, 2> Mapped(double x, double y) const { return {tx_ + sx_ * x - 0.5, ty_ + sy_ * y - 0.5}; }

    void Close()
    {
        if (ring_.size() > 2)
            rings.push_back(ring_);
        ring_.clear();
    }

    void ReadPath(const std::string& s, size_t i)
    {
        char command = 0;
        std::vector<double> numbers;
        const char* text = s.c_str();
        while (i < s.size() && s[i] != '"') {
            const char c = s[i];
            if (std::isalpha(static_cast<unsigned char>(c))) {
                command = c;
                numbers.clear();
                if (c == 'z' || c == 'Z') {
                    Close();
                    x_ = startX_;
                    y_ = startY_;
                }
                ++i;
                continue;
            }
            if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '+')) {
                ++i;
                continue;
            }
            char* end = nullptr;
            numbers.push_back(std::strtod(text + i, &end));
            i = static_cast<size_t>(end - text);
            Step(command, numbers);
        }
        Close();
    }

    // Carries out the command once it has its numbers; the numbers that follow repeat it.
    void Step(char& command, std::vector<double>& n)
    {
        const bool relative = std::islower(static_cast<unsigned char>(command));
        const double bx = relative ? x_ : 0, by = relative ? y_ : 0;
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(command)));
        if ((c == 'm' || c == 'l') && n.size() == 2) {
            x_ = bx + n[0];
            y_ = by + n[1];
            if (c == 'm') {
                Close();
                startX_ = x_;
                startY_ = y_;
                command = relative ? 'l' : 'L';
            } else {
                ++segments;
            }
            ring_.push_back(Mapped(x_, y_));
            n.clear();
        } else if (c == 'c' && n.size() == 6) {
            const double x0 = x_, y0 = y_;
            const double x1 = bx + n[0], y1 = by + n[1], x2 = bx + n[2], y2 = by + n[3];
            x_ = bx + n[4];
            y_ = by + n[5];
            const double length = std::fabs(sx_) * (std::hypot(x1 - x0, y1 - y0) + std::hypot(x2 - x1, y2 - y1)
                                                     + std::hypot(x_ - x2, y_ - y2));
            const int steps = std::max(4, static_cast<int>(length));
            for (int k = 1; k <= steps; ++k) {
                const double t = static_cast<double>(k) / steps, u = 1 - t;
                const double x = u * u * u * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x_;
                const double y = u * u * u * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y_;
                ring_.push_back(Mapped(x, y));
            }
            ++segments;
            n.clear();
        }
    }

    double tx_ = 0, ty_ = 0, sx_ = 1, sy_ = 1;
    double x_ = 0, y_ = 0, startX_ = 0, startY_ = 0;
    RingFill::Ring ring_;
};

void BM_Potrace(benchmark::State& state)
{
    const BenchDrawing& drawing = DrawingAt(state.range(0));
    const std::string input = TemporaryFile("pbm"), output = TemporaryFile("svg");
    WritePbm(*drawing.binary, input);
    const std::string command = "potrace -s -o " + output + " " + input;
    double shortest = 1e300;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("potrace did not run (apt-get install potrace)");
            return;
        }
        shortest = std::min(shortest, MillisecondsSince(start));
    }
    const PotraceSvg svg(output);
    RingFill fill;
    for (const RingFill::Ring& ring : svg.rings)
        fill.AddRing(ring);
    const double iou = FilledIoU("potrace", fill, drawing);
    state.counters["segments"] = static_cast<double>(svg.segments);
    state.counters["IoU"] = iou;
    state.SetLabel(drawing.recipe->name);
    Figures& f = FiguresOf(state.range(0));
    f.potraceIoU = iou;
    f.potraceSegments = static_cast<double>(svg.segments);
    f.potraceMs = shortest;
}

// ---- Quality against the truth ----

struct Sample {
    double x, y;
    bool curved;
};

// Cells of a square grid over the raster, for near-neighbour queries.
int64_t CellKey(double x, double y, double cell)
{
    const auto cx = static_cast<int64_t>(std::floor(x / cell)) + 2;
    const auto cy = static_cast<int64_t>(std::floor(y / cell)) + 2;
    return cy * 100000 + cx;
}

class TruthIndex {
public:
    static constexpr double kCell = 32;

    explicit TruthIndex(const std::vector<Primitive>& truth) : truth_(truth)
    {
        for (uint32_t i = 0; i < truth.size(); ++i) {
            const int steps = std::max(2, static_cast<int>(truth_drawing::Length(truth[i]) / 4));
            for (int s = 0; s <= steps; ++s) {
                double x, y;
                truth_drawing::PointAt(truth[i], static_cast<double>(s) / steps, x, y);
                entries_.push_back({CellKey(x, y, kCell), i});
            }
        }
        std::sort(entries_.begin(), entries_.end());
        entries_.erase(std::unique(entries_.begin(), entries_.end()), entries_.end());
    }

    // The nearest true primitive within about a cell, or -1 (distance 1e9); `second` the distance of
    // the nearest other one.
    int32_t Nearest(double x, double y, double& distance) const
    {
        double second;
        return Nearest(x, y, distance, second);
    }
    int32_t Nearest(double x, double y, double& distance, double& second) const
    {
        distance = 1e9;
        second = 1e9;
        int32_t best = -1;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int64_t key = CellKey(x + dx * kCell, y + dy * kCell, kCell);
                auto it = std::lower_bound(entries_.begin(), entries_.end(), std::pair<int64_t, uint32_t>{key, 0});
                for (; it != entries_.end() && it->first == key; ++it) {
                    const auto index = static_cast<int32_t>(it->second);
                    if (index == best)
                        continue;
                    const double d = truth_drawing::Distance(truth_[it->second], x, y);
                    if (d < distance) {
                        second = distance;
                        distance = d;
                        best = index;
                    } else if (d < second) {
                        second = d;
                    }
                }
            }
        }
        return best;
    }

private:
    const std::vector<Primitive>& truth_;
    std::vector<std::pair<int64_t, uint32_t>> entries_;
};

class SampleIndex {
public:
    static constexpr double kCell = 8;

    explicit SampleIndex(const std::vector<Sample>& samples) : samples_(samples)
    {
        for (uint32_t i = 0; i < samples.size(); ++i)
            entries_.push_back({CellKey(samples[i].x, samples[i].y, kCell), i});
        std::sort(entries_.begin(), entries_.end());
    }

    const Sample* Nearest(double x, double y, double& distance) const
    {
        distance = 1e9;
        const Sample* best = nullptr;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int64_t key = CellKey(x + dx * kCell, y + dy * kCell, kCell);
                auto it = std::lower_bound(entries_.begin(), entries_.end(), std::pair<int64_t, uint32_t>{key, 0});
                for (; it != entries_.end() && it->first == key; ++it) {
                    const Sample& s = samples_[it->second];
                    const double d = std::hypot(s.x - x, s.y - y);
                    if (d < distance) {
                        distance = d;
                        best = &s;
                    }
                }
            }
        }
        return best;
    }

private:
    const std::vector<Sample>& samples_;
    std::vector<std::pair<int64_t, uint32_t>> entries_;
};

// Output geometry in raster coordinates (y downwards), sampled every half pixel.
struct OutputGeometry {
    std::vector<Sample> samples;
    // Circle entities: centre x, centre row, radius.
    std::vector<std::array<double, 3>> circles;
    // Straight segments: x0, y0, x1, y1.
    std::vector<std::array<double, 4>> straight;
    // Where the samples of each segment begin: they run to where the next segment's begin.
    std::vector<size_t> segmentStarts;
    // Of each segment: the entity it belongs to (in entity order) and its shape.
    enum Shape : uint8_t { kStraightShape, kBulgedShape, kArcShape, kCircleShape };
    std::vector<int32_t> segmentEntity;
    std::vector<Shape> segmentShape;
    int32_t entity = -1; // the entity being added
    // Of each segment: its width and its ends (x0, row0, x1, row1).
    std::vector<double> segmentWidth;
    std::vector<std::array<double, 4>> segmentEnds;
    double width = 0; // the width of the segment being added

    void AddStraight(double x0, double y0, double x1, double y1)
    {
        segmentStarts.push_back(samples.size());
        segmentEntity.push_back(entity);
        segmentShape.push_back(kStraightShape);
        segmentWidth.push_back(width);
        segmentEnds.push_back({x0, y0, x1, y1});
        const double length = std::hypot(x1 - x0, y1 - y0);
        const int n = std::max(1, static_cast<int>(length * 2));
        for (int i = 0; i <= n; ++i)
            samples.push_back({x0 + (x1 - x0) * i / n, y0 + (y1 - y0) * i / n, false});
        straight.push_back({x0, y0, x1, y1});
    }
    void AddArc(double cx, double cy, double r, double a0, double sweep, Shape shape)
    {
        segmentStarts.push_back(samples.size());
        segmentEntity.push_back(entity);
        segmentShape.push_back(shape);
        segmentWidth.push_back(width);
        segmentEnds.push_back(
            {cx + r * std::cos(a0), cy + r * std::sin(a0), cx + r * std::cos(a0 + sweep), cy + r * std::sin(a0 + sweep)});
        const int n = std::max(4, static_cast<int>(std::fabs(sweep) * r * 2));
        for (int i = 0; i <= n; ++i) {
            const double a = a0 + sweep * i / n;
            samples.push_back({cx + r * std::cos(a), cy + r * std::sin(a), true});
        }
    }
};

void AddPolyline(OutputGeometry& out, const GxPolyline& p)
{
    const int32_t n = p.VertexCount();
    const int32_t segments = p.IsClosed() ? n : n - 1;
    for (int32_t i = 0; i < segments; ++i) {
        const PolylineVertex* v = p.Vertex(i);
        const PolylineVertex* w = p.Vertex((i + 1) % n);
        out.width = v->startWidth;
        if (std::fabs(v->bulge) < 1e-5) {
            out.AddStraight(v->x, Row(v->y), w->x, Row(w->y));
            continue;
        }
        // The bulged segment in y-up terms, then flipped: flipping y negates the angles.
        BulgedArc arc;
        if (arc.Of(*v, *w))
            out.AddArc(arc.cx, Row(arc.cy), arc.r, -arc.a0, -arc.sweep, OutputGeometry::kBulgedShape);
    }
}

OutputGeometry CollectOutput(DrawingDatabase& database)
{
    OutputGeometry out;
    for (GxEntity* e : database.CurrentBlock()->Entities()) {
        ++out.entity;
        out.width = 0;
        if (const auto* line = dynamic_cast<const GxLine*>(e)) {
            out.AddStraight(line->Start().x, Row(line->Start().y), line->End().x, Row(line->End().y));
        } else if (const auto* arc = dynamic_cast<const GxArc*>(e)) {
            out.AddArc(arc->Centre().x, Row(arc->Centre().y), arc->Radius(), -arc->StartAngle(),
                       -(arc->EndAngle() - arc->StartAngle()), OutputGeometry::kArcShape);
        } else if (const auto* circle = dynamic_cast<const GxCircle*>(e)) {
            out.AddArc(circle->Centre().x, Row(circle->Centre().y), circle->Radius(), 0, 2 * M_PI,
                       OutputGeometry::kCircleShape);
            out.circles.push_back({circle->Centre().x, Row(circle->Centre().y), circle->Radius()});
        } else if (const auto* polyline = dynamic_cast<const GxPolyline*>(e)) {
            AddPolyline(out, *polyline);
        }
    }
    return out;
}

// ---- The text dump: one record a line, raster coordinates ----

// prim,kind,x0,y0,x1,y1,r,a0,sweep,width,glyph (the primitive's index is its line number).
void DumpTruth(FILE* dump, const std::vector<Primitive>& truth)
{
    for (const Primitive& p : truth)
        std::fprintf(dump, "prim,%d,%.3f,%.3f,%.3f,%.3f,%.3f,%.4f,%.4f,%.0f,%d\n", p.kind, p.x0, p.y0, p.x1, p.y1, p.r,
                     p.a0, p.sweep, p.width, p.glyph ? 1 : 0);
}

// pl,closed{,x,y,bulge}; arc,cx,cy,r,start,end; circle,cx,cy,r; line,x0,y0,x1,y1.
void DumpOutput(FILE* dump, DrawingDatabase& database)
{
    for (GxEntity* e : database.CurrentBlock()->Entities()) {
        if (const auto* polyline = dynamic_cast<const GxPolyline*>(e)) {
            std::fprintf(dump, "pl,%d", polyline->IsClosed() ? 1 : 0);
            for (int32_t i = 0; i < polyline->VertexCount(); ++i) {
                const PolylineVertex* v = polyline->Vertex(i);
                std::fprintf(dump, ",%.2f,%.2f,%.4f", v->x, Row(v->y), v->bulge);
            }
            std::fprintf(dump, "\n");
        } else if (const auto* arc = dynamic_cast<const GxArc*>(e)) {
            std::fprintf(dump, "arc,%.2f,%.2f,%.2f,%.4f,%.4f\n", arc->Centre().x, Row(arc->Centre().y), arc->Radius(),
                         arc->StartAngle(), arc->EndAngle());
        } else if (const auto* circle = dynamic_cast<const GxCircle*>(e)) {
            std::fprintf(dump, "circle,%.2f,%.2f,%.2f\n", circle->Centre().x, Row(circle->Centre().y), circle->Radius());
        } else if (const auto* line = dynamic_cast<const GxLine*>(e)) {
            std::fprintf(dump, "line,%.2f,%.2f,%.2f,%.2f\n", line->Start().x, Row(line->Start().y), line->End().x,
                         Row(line->End().y));
        }
    }
}

// Where another stroke is this near, two strokes merge in the ink.
constexpr double kMergeDistance = 6.0;

double Percentile(std::vector<float>& values, double share)
{
    if (values.empty())
        return 0;
    const auto at = static_cast<size_t>(share * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

// Other true primitives whose ink touches the circle's ink.
int CrossingStrokes(const std::vector<Primitive>& truth, const Primitive& circle)
{
    int crossings = 0;
    for (const Primitive& p : truth) {
        if (&p == &circle)
            continue;
        const double margin = (p.width + circle.width) / 2 + 1;
        double x, y;
        PointAt(p, 0, x, y);
        const double reach = truth_drawing::Length(p) + margin;
        if (std::fabs(std::hypot(x - circle.x0, y - circle.y0) - circle.r) > reach)
            continue;
        const int n = std::max(2, static_cast<int>(truth_drawing::Length(p)));
        for (int i = 0; i <= n; ++i) {
            PointAt(p, static_cast<double>(i) / n, x, y);
            if (std::fabs(std::hypot(x - circle.x0, y - circle.y0) - circle.r) <= margin) {
                ++crossings;
                break;
            }
        }
    }
    return crossings;
}

// The true circles that no circle entity meets, grouped by the strokes that cut them, their radius
// and what the output made of them (KESP_TRACE_QUALITY_MISSES set; one line a miss to that file).
void DumpMissedCircles(const std::vector<Primitive>& truth, const OutputGeometry& out, const SampleIndex& samples)
{
    const char* file = std::getenv("KESP_TRACE_QUALITY_MISSES");
    if (!file)
        return;
    std::ofstream lines(file);
    std::map<std::string, int> groups;
    for (const Primitive& p : truth) {
        if (!truth_drawing::IsWholeCircle(p))
            continue;
        const std::array<double, 3>* nearestCircle = nullptr;
        double offset = 1e9;
        for (const auto& c : out.circles) {
            const double d = std::hypot(c[0] - p.x0, c[1] - p.y0) + std::fabs(c[2] - p.r);
            if (d < offset) {
                offset = d;
                nearestCircle = &c;
            }
        }
        if (nearestCircle && std::hypot((*nearestCircle)[0] - p.x0, (*nearestCircle)[1] - p.y0) <= 2.0
            && std::fabs((*nearestCircle)[2] - p.r) <= 2.0)
            continue;
        const int n = std::max(8, static_cast<int>(2 * M_PI * p.r));
        int curved = 0, straight = 0, missing = 0;
        for (int i = 0; i < n; ++i) {
            double x, y, d;
            PointAt(p, static_cast<double>(i) / n, x, y);
            const Sample* s = samples.Nearest(x, y, d);
            if (!s || d > 2.0 + p.width / 2)
                ++missing;
            else
                (s->curved ? curved : straight) += 1;
        }
        const int crossings = CrossingStrokes(truth, p);
        const char* made = offset < p.r / 2 ? "circle off" : curved >= 0.9 * n ? "curved pieces"
                                                         : straight > 0.1 * n  ? "straight parts"
                                                                               : "gaps";
        const char* size = p.r < 15 ? "r<15" : p.r < 30 ? "r<30" : p.r < 60 ? "r<60" : p.r < 120 ? "r<120" : "r>=120";
        groups[std::string("cut ") + (crossings >= 3 ? "3+" : std::to_string(crossings))] += 1;
        groups[std::string("made ") + made] += 1;
        groups[std::string("size ") + size] += 1;
        groups["width " + std::to_string(static_cast<int>(p.width))] += 1;
        lines << "circle " << p.x0 << " " << p.y0 << " r " << p.r << " w " << p.width << " cut " << crossings << " "
              << made << " curved " << curved * 100 / n << "% straight " << straight * 100 / n << "% offset "
              << (offset < 1e9 ? offset : -1) << "\n";
    }
    for (const auto& [group, count] : groups)
        std::fprintf(stderr, "missed circles, %s: %d\n", group.c_str(), count);
}


bool MetByCircle(const Primitive& p, const std::vector<std::array<double, 3>>& circles);

// What a true primitive is, for the breakdown: a whole circle met by a circle entity or not.
std::string KindOf(const Primitive& p, const std::vector<std::array<double, 3>>& circles)
{
    if (p.glyph)
        return "glyph stroke";
    if (p.kind == Primitive::kLine)
        return "line";
    if (p.kind == Primitive::kArc)
        return "arc";
    if (!truth_drawing::IsWholeCircle(p))
        return "circle at the border";
    return MetByCircle(p, circles) ? "circle, met" : "circle, not met";
}

// The true primitive an output segment lies on: of those nearest to one of its samples, the one
// within 2 px and half its width of the most samples, when that is 70 % of them or more; -1 for
// none (a spur or a bridge between junctions).
int32_t TruthOfSegment(const OutputGeometry& out, size_t segment, const std::vector<Primitive>& truth,
                       const TruthIndex& index)
{
    const size_t from = out.segmentStarts[segment];
    const size_t to = segment + 1 < out.segmentStarts.size() ? out.segmentStarts[segment + 1] : out.samples.size();
    std::vector<int32_t> candidates;
    for (size_t i = from; i < to; ++i) {
        double d;
        const int32_t nearest = index.Nearest(out.samples[i].x, out.samples[i].y, d);
        if (nearest >= 0 && std::find(candidates.begin(), candidates.end(), nearest) == candidates.end())
            candidates.push_back(nearest);
    }
    int32_t best = -1;
    size_t bestCount = 0;
    for (const int32_t c : candidates) {
        const Primitive& p = truth[static_cast<size_t>(c)];
        size_t count = 0;
        for (size_t i = from; i < to; ++i)
            count += truth_drawing::Distance(p, out.samples[i].x, out.samples[i].y) <= 2.0 + p.width / 2;
        if (count > bestCount) {
            best = c;
            bestCount = count;
        }
    }
    return 10 * bestCount >= 7 * (to - from) ? best : -1;
}

// The extra segments on true lines (each line's segments but one), on stderr: where a line runs on
// from one segment to the next of the same entity (a straight joint), by its cause: the widths
// differ, or else how far the joint lies off the chord from the first segment's start to the second
// one's end, with the angle between them and the shorter one's length; where the line's segments lie
// in one entity with other segments between them (a detour); where it goes on in another entity (an
// entity break). Then the line segments by length.
void PrintLineJoints(const std::vector<Primitive>& truth, const OutputGeometry& out,
                     const std::vector<int32_t>& segmentTruth)
{
    struct Segment {
        int32_t entity;
        double width;
        std::array<double, 4> ends;
        bool curved;
    };
    const auto segmentAt = [&out](size_t s) {
        return Segment{out.segmentEntity[s], out.segmentWidth[s], out.segmentEnds[s],
                       out.segmentShape[s] != OutputGeometry::kStraightShape};
    };
    std::map<int32_t, std::vector<size_t>> byLine;
    for (size_t s = 0; s < segmentTruth.size(); ++s) {
        const int32_t on = segmentTruth[s];
        if (on >= 0 && truth[static_cast<size_t>(on)].kind == Primitive::kLine && !truth[static_cast<size_t>(on)].glyph)
            byLine[on].push_back(s);
    }
    const auto length = [](const std::array<double, 4>& e) { return std::hypot(e[2] - e[0], e[3] - e[1]); };
    const auto bucket = [](double v, std::initializer_list<double> tops, const char* unit) {
        double from = 0;
        for (const double top : tops) {
            if (v < top) {
                char text[64];
                std::snprintf(text, sizeof text, "%g-%g %s", from, top, unit);
                return std::string(text);
            }
            from = top;
        }
        char text[64];
        std::snprintf(text, sizeof text, "%g+ %s", from, unit);
        return std::string(text);
    };
    std::map<std::string, int64_t> causes, offsets, angles, shorter, lengths, widthSteps, places;
    int64_t extra = 0;
    // KESP_TRACE_QUALITY_JOINTS names a file for each joint: cause, place (x, row), widths, lengths.
    const char* jointsPath = std::getenv("KESP_TRACE_QUALITY_JOINTS");
    FILE* joints = jointsPath ? std::fopen(jointsPath, "w") : nullptr;
    const auto list = [&](const char* cause, const Segment& a, const Segment& b, const Primitive& p, double off,
                          double turn) {
        if (joints)
            std::fprintf(joints, "%s,%.1f,%.1f,%.3f,%.3f,%.1f,%.1f,%g,%.2f,%.1f\n", cause, a.ends[2], a.ends[3],
                         a.width, b.width, std::hypot(a.ends[2] - a.ends[0], a.ends[3] - a.ends[1]),
                         std::hypot(b.ends[2] - b.ends[0], b.ends[3] - b.ends[1]), p.width, off, turn);
    };
    for (const auto& [line, segments] : byLine) {
        const Primitive& p = truth[static_cast<size_t>(line)];
        extra += static_cast<int64_t>(segments.size()) - 1;
        std::vector<int32_t> entities;
        for (const size_t s : segments) {
            const Segment seg = segmentAt(s);
            lengths[bucket(length(seg.ends), {3, 6, 12, 25, 50, 100}, "px")] += 1;
            if (std::find(entities.begin(), entities.end(), seg.entity) == entities.end())
                entities.push_back(seg.entity);
        }
        causes["entity break"] += static_cast<int64_t>(entities.size()) - 1;
        for (size_t i = 0; i + 1 < segments.size(); ++i) {
            const size_t s = segments[i], t = segments[i + 1];
            const Segment a = segmentAt(s);
            const Segment b = segmentAt(t);
            if (a.entity != b.entity) {
                list("break", a, b, p, 0, 0);
                continue;
            }
            if (t != s + 1) {
                ++causes["detour (other segments between)"];
                list("detour", a, b, p, 0, 0);
                continue;
            }
            if (a.curved || b.curved) {
                ++causes["joint, a side curved"];
                list("curved", a, b, p, 0, 0);
                continue;
            }
            const double la = length(a.ends), lb = length(b.ends);
            if (std::fabs(a.width - b.width) > 1e-6) {
                ++causes["joint, widths differ"];
                char text[64];
                std::snprintf(text, sizeof text, "true %g: %.3f / %.3f", p.width, std::min(a.width, b.width),
                              std::max(a.width, b.width));
                ++widthSteps[text];
                list("width", a, b, p, 0, 0);
                continue;
            }
            const double cx = b.ends[2] - a.ends[0], cy = b.ends[3] - a.ends[1];
            const double chord = std::hypot(cx, cy);
            const double cross = (a.ends[2] - a.ends[0]) * cy - (a.ends[3] - a.ends[1]) * cx;
            const double off = chord > 0 ? std::fabs(cross) / chord : 0;
            const double turn = std::fabs(std::remainder(std::atan2(b.ends[3] - b.ends[1], b.ends[2] - b.ends[0])
                                                             - std::atan2(a.ends[3] - a.ends[1], a.ends[2] - a.ends[0]),
                                                         2 * M_PI))
                                * 180 / M_PI;
            const std::string offBucket = bucket(off, {0.25, 0.5, 1, 2, 4}, "px off the chord");
            // Whether the shorter side ends its entity (a stroke's end bent into a junction).
            const bool firstShorter = la < lb;
            const bool atEnd = firstShorter ? s == 0 || out.segmentEntity[s - 1] != a.entity
                                            : t + 1 == out.segmentEntity.size() || out.segmentEntity[t + 1] != b.entity;
            ++places[offBucket + (atEnd ? ", shorter side ends the entity" : ", inside the entity")];
            ++causes["joint, same width, " + offBucket];
            ++offsets[offBucket + ", true width " + std::to_string(static_cast<int>(p.width))];
            ++angles[bucket(turn, {0.5, 1, 2, 5, 15}, "deg")];
            ++shorter[bucket(std::min(la, lb), {3, 6, 12, 25, 50}, "px")];
            list(atEnd ? "same end" : "same", a, b, p, off, turn);
        }
    }
    if (joints)
        std::fclose(joints);
    std::fprintf(stderr, "extra segments on lines: %lld\n", static_cast<long long>(extra));
    for (const auto& [cause, count] : causes)
        std::fprintf(stderr, "  %s: %lld\n", cause.c_str(), static_cast<long long>(count));
    const auto print = [](const char* title, const std::map<std::string, int64_t>& m) {
        std::fprintf(stderr, "%s\n", title);
        for (const auto& [key, count] : m)
            std::fprintf(stderr, "  %s: %lld\n", key.c_str(), static_cast<long long>(count));
    };
    print("same-width joints by offset and true width:", offsets);
    print("same-width joints by turn:", angles);
    print("same-width joints by the shorter side's length:", shorter);
    print("same-width joints by where the shorter side lies:", places);
    print("width steps at joints (true width: narrower / wider):", widthSteps);
    print("line segments by length:", lengths);
}

// The entity breaks on true lines (KESP_TRACE_QUALITY_BREAKDOWN set), on stderr: going along each
// true line, where one entity's segment on it is followed by another entity's, what the two pieces
// do there: end (a free end) or carry on into a segment off the line (by its turn), whether their
// widths differ, whether another stroke lies within the merge distance, whether the break lies at
// the picture's border, and how far the two ends lie apart along the line (negative: overlap).
// KESP_TRACE_QUALITY_BREAKS names a file listing each break: its kind and place (x, row).
void PrintLineBreaks(const std::vector<Primitive>& truth, const OutputGeometry& out,
                     const std::vector<int32_t>& segmentTruth, const TruthIndex& truthIndex)
{
    std::map<int32_t, std::vector<size_t>> byLine;
    for (size_t s = 0; s < segmentTruth.size(); ++s) {
        const int32_t on = segmentTruth[s];
        if (on >= 0 && truth[static_cast<size_t>(on)].kind == Primitive::kLine && !truth[static_cast<size_t>(on)].glyph)
            byLine[on].push_back(s);
    }
    const char* listPath = std::getenv("KESP_TRACE_QUALITY_BREAKS");
    FILE* list = listPath ? std::fopen(listPath, "w") : nullptr;
    std::map<std::string, int64_t> kinds;
    const auto turnBucket = [](double degrees) {
        return degrees < 5 ? "<5" : degrees < 20 ? "5-20" : degrees < 60 ? "20-60" : "60+";
    };
    for (auto& [line, segments] : byLine) {
        const Primitive& p = truth[static_cast<size_t>(line)];
        const double length = std::hypot(p.x1 - p.x0, p.y1 - p.y0);
        if (length <= 0)
            continue;
        const double ux = (p.x1 - p.x0) / length, uy = (p.y1 - p.y0) / length;
        const auto along = [&](double x, double y) { return (x - p.x0) * ux + (y - p.y0) * uy; };
        const auto middle = [&](size_t s) {
            const auto& e = out.segmentEnds[s];
            return along((e[0] + e[2]) / 2, (e[1] + e[3]) / 2);
        };
        std::sort(segments.begin(), segments.end(), [&](size_t a, size_t b) { return middle(a) < middle(b); });
        // What segment s does at its end toward `forward` (+1: up the line): the end's place along
        // the line, and "free" or "on <turn>" by the segment that follows it in its entity.
        const auto side = [&](size_t s, int forward, double& at, double& x, double& y) {
            const auto& e = out.segmentEnds[s];
            const bool endIsLast = (along(e[2], e[3]) - along(e[0], e[1])) * forward > 0;
            x = endIsLast ? e[2] : e[0];
            y = endIsLast ? e[3] : e[1];
            at = along(x, y);
            const size_t next = endIsLast ? s + 1 : s - 1;
            const bool inRange = endIsLast ? next < out.segmentEntity.size() : s > 0;
            const bool has = inRange && out.segmentEntity[next] == out.segmentEntity[s];
            if (!has)
                return std::string("free");
            const auto& f = out.segmentEnds[next];
            const double ox = endIsLast ? f[2] - f[0] : f[0] - f[2], oy = endIsLast ? f[3] - f[1] : f[1] - f[3];
            const double ol = std::hypot(ox, oy);
            const double cosine = ol > 0 ? std::clamp((ox * ux + oy * uy) * forward / ol, -1.0, 1.0) : 1.0;
            const double turn = std::acos(cosine) * 180 / M_PI;
            if (segmentTruth[next] == line)
                return std::string("on along the line");
            return std::string("on ") + turnBucket(turn);
        };
        for (size_t i = 0; i + 1 < segments.size(); ++i) {
            const size_t a = segments[i], b = segments[i + 1];
            if (out.segmentEntity[a] == out.segmentEntity[b])
                continue;
            double atA, atB, xa, ya, xb, yb;
            std::string sa = side(a, +1, atA, xa, ya), sb = side(b, -1, atB, xb, yb);
            if (sa > sb)
                std::swap(sa, sb);
            const double gap = atB - atA;
            const char* gapBucket = gap < -6 ? "overlap 6+"
                                    : gap < 2  ? "gap <2"
                                    : gap < 8  ? "gap 2-8"
                                    : gap < 30 ? "gap 8-30"
                                               : "gap 30+";
            const double x = (xa + xb) / 2, y = (ya + yb) / 2;
            double self, other;
            truthIndex.Nearest(x, y, self, other);
            const bool crossing = other <= kMergeDistance + p.width / 2;
            const bool border = truth_drawing::InsideBy(x, y) < p.width / 2 + 3;
            const bool widths = std::fabs(out.segmentWidth[a] - out.segmentWidth[b]) > 0.5;
            const std::string kind = sa + " / " + sb;
            ++kinds[kind];
            ++kinds[kind + ", " + gapBucket];
            ++kinds[std::string(border ? "at the border" : crossing ? "another stroke near" : "apart") + ", " + kind];
            if (widths)
                ++kinds["widths differ by 0.5+, " + kind];
            if (list)
                std::fprintf(list, "%s,%s,%.1f,%.1f,%.1f,%g\n", kind.c_str(), gapBucket, x, y, gap, p.width);
        }
    }
    if (list)
        std::fclose(list);
    std::fprintf(stderr, "entity breaks on lines by what the pieces do there:\n");
    for (const auto& [kind, count] : kinds)
        std::fprintf(stderr, "  %s: %lld\n", kind.c_str(), static_cast<long long>(count));
}

// How many other true strokes come within reach of a true curve's ink (its crossings and touches).
int CrossingsOfCurve(const std::vector<Primitive>& truth, const Primitive& curve)
{
    const double extent = curve.r + curve.width / 2 + 8;
    int crossings = 0;
    for (const Primitive& p : truth) {
        if (&p == &curve)
            continue;
        const double minX = p.kind == Primitive::kLine ? std::min(p.x0, p.x1) : p.x0 - p.r;
        const double maxX = p.kind == Primitive::kLine ? std::max(p.x0, p.x1) : p.x0 + p.r;
        const double minY = p.kind == Primitive::kLine ? std::min(p.y0, p.y1) : p.y0 - p.r;
        const double maxY = p.kind == Primitive::kLine ? std::max(p.y0, p.y1) : p.y0 + p.r;
        if (maxX < curve.x0 - extent || minX > curve.x0 + extent || maxY < curve.y0 - extent
            || minY > curve.y0 + extent)
            continue;
        const int n = std::max(2, static_cast<int>(truth_drawing::Length(p)));
        for (int i = 0; i <= n; ++i) {
            double x, y;
            PointAt(p, static_cast<double>(i) / n, x, y);
            if (truth_drawing::Distance(curve, x, y) <= (curve.width + p.width) / 2 + 1) {
                ++crossings;
                break;
            }
        }
    }
    return crossings;
}

// For the segments on true arcs and circles (KESP_TRACE_QUALITY_BREAKDOWN set): their shape, their
// length, whether their entity lies on that truth alone or carries on into other strokes, and for
// the true arcs how many segments each got against how many strokes cross it.
void PrintCurveBreakdown(const std::vector<Primitive>& truth, const OutputGeometry& out,
                         const std::vector<int32_t>& onTruth)
{
    static const char* const kShapes[] = {"straight", "polyline arc", "arc", "circle"};
    // Whether an entity's segments all lie on one truth.
    std::map<int32_t, int32_t> entityTruth; // -2: several
    for (size_t s = 0; s < onTruth.size(); ++s) {
        const auto [it, fresh] = entityTruth.emplace(out.segmentEntity[s], onTruth[s]);
        if (!fresh && it->second != onTruth[s])
            it->second = -2;
    }
    std::map<std::string, int64_t> groups;
    std::map<int32_t, int32_t> perArc;
    for (size_t s = 0; s < onTruth.size(); ++s) {
        if (onTruth[s] < 0)
            continue;
        const Primitive& p = truth[static_cast<size_t>(onTruth[s])];
        const std::string kind = KindOf(p, out.circles);
        if (kind == "line" || kind == "glyph stroke") {
            // Curved segments on straight strokes are false arcs.
            if (out.segmentShape[s] != OutputGeometry::kStraightShape)
                groups[kind + ", " + kShapes[out.segmentShape[s]]] += 1;
            continue;
        }
        if (kind != "arc" && kind != "circle, met" && kind != "circle at the border")
            continue;
        if (kind == "arc")
            ++perArc[onTruth[s]];
        const size_t from = out.segmentStarts[s];
        const size_t to = s + 1 < out.segmentStarts.size() ? out.segmentStarts[s + 1] : out.samples.size();
        double length = 0;
        for (size_t i = from + 1; i < to; ++i)
            length += std::hypot(out.samples[i].x - out.samples[i - 1].x, out.samples[i].y - out.samples[i - 1].y);
        const auto shape = out.segmentShape[s];
        if (kind == "circle, met" && shape == OutputGeometry::kCircleShape)
            continue; // the circle itself
        const char* size = length < 5 ? "<5" : length < 15 ? "<15" : length < 40 ? "<40" : ">=40";
        const char* role = entityTruth[out.segmentEntity[s]] == onTruth[s] ? "alone" : "carried on";
        groups[kind + ", " + kShapes[shape]] += 1;
        groups[kind + ", length " + size] += 1;
        groups[kind + ", " + role] += 1;
        groups[kind + ", " + role + ", " + kShapes[shape] + ", length " + size] += 1;
    }
    for (const auto& [group, count] : groups)
        std::fprintf(stderr, "  on %s: %lld\n", group.c_str(), static_cast<long long>(count));
    std::map<std::string, std::pair<int64_t, int64_t>> arcs; // by crossings: arcs, segments
    for (size_t i = 0; i < truth.size(); ++i) {
        const Primitive& p = truth[i];
        if (p.glyph || p.kind != Primitive::kArc)
            continue;
        const int crossings = CrossingsOfCurve(truth, p);
        const std::string group = crossings == 0 ? "0" : crossings <= 2 ? "1-2" : crossings <= 5 ? "3-5" : "6+";
        arcs[group].first += 1;
        arcs[group].second += perArc.count(static_cast<int32_t>(i)) ? perArc[static_cast<int32_t>(i)] : 0;
    }
    for (const auto& [group, counts] : arcs)
        std::fprintf(stderr, "  arcs crossed %s times: %lld with %lld segments (%.2f each)\n", group.c_str(),
                     static_cast<long long>(counts.first), static_cast<long long>(counts.second),
                     static_cast<double>(counts.second) / static_cast<double>(std::max<int64_t>(1, counts.first)));
}

// Where the segments come from and what the far truth points are (KESP_TRACE_QUALITY_BREAKDOWN
// set), on stderr: the output segments by the kind of true primitive they lie on, with their share
// of the per-truth figure, and the truth points farther than 2 px from the output (those the p99
// truth figure measures) by kind, by whether another stroke lies within the merge distance, and by
// whether the output misses the stroke's ink there altogether.
void PrintBreakdown(const std::vector<Primitive>& truth, const OutputGeometry& out, const TruthIndex& truthIndex,
                    const SampleIndex& samples)
{
    if (!std::getenv("KESP_TRACE_QUALITY_BREAKDOWN"))
        return;
    std::map<std::string, int64_t> truths, segments;
    for (const Primitive& p : truth)
        ++truths[KindOf(p, out.circles)];
    std::vector<int32_t> onTruth(out.segmentStarts.size());
    for (size_t s = 0; s < out.segmentStarts.size(); ++s) {
        const int32_t on = TruthOfSegment(out, s, truth, truthIndex);
        onTruth[s] = on;
        ++segments[on < 0 ? "none (spur or bridge)" : KindOf(truth[static_cast<size_t>(on)], out.circles)];
    }
    PrintCurveBreakdown(truth, out, onTruth);
    const auto all = static_cast<double>(truth.size());
    for (const auto& [kind, count] : segments) {
        std::fprintf(stderr, "segments on %s: %lld", kind.c_str(), static_cast<long long>(count));
        if (const int64_t of = truths.count(kind) ? truths[kind] : 0)
            std::fprintf(stderr, " for %lld truths (%.2f each)", static_cast<long long>(of),
                         static_cast<double>(count) / static_cast<double>(of));
        std::fprintf(stderr, ", %.3f of per truth\n", static_cast<double>(count) / all);
    }
    PrintLineJoints(truth, out, onTruth);
    PrintLineBreaks(truth, out, onTruth, truthIndex);
    // The truth points as TruthToOutput takes them.
    std::map<std::string, int64_t> far;
    int64_t points = 0, farPoints = 0;
    for (const Primitive& p : truth) {
        const double length = truth_drawing::Length(p);
        const double margin = p.width / 2 + 3;
        const int n = std::max(2, static_cast<int>(length));
        for (int i = 0; i <= n; ++i) {
            const double along = length * i / n;
            if (p.kind != Primitive::kCircle && (along < margin || along > length - margin))
                continue;
            double x, y, d, self, other;
            truth_drawing::PointAt(p, static_cast<double>(i) / n, x, y);
            if (truth_drawing::InsideBy(x, y) < margin)
                continue;
            ++points;
            if (!samples.Nearest(x, y, d) || d > 2.0) {
                truthIndex.Nearest(x, y, self, other);
                const bool crossing = other <= kMergeDistance + p.width / 2;
                const bool missed = d > 2.0 + p.width / 2;
                ++farPoints;
                ++far[KindOf(p, out.circles) + (crossing ? ", another stroke near" : ", apart")
                      + (missed ? ", off its ink" : "")];
            }
        }
    }
    std::fprintf(stderr, "truth points farther than 2 px: %lld of %lld (%.2f %%)\n", static_cast<long long>(farPoints),
                 static_cast<long long>(points), 100.0 * static_cast<double>(farPoints) / static_cast<double>(points));
    for (const auto& [group, count] : far)
        std::fprintf(stderr, "  %s: %lld (%.2f %% of the points)\n", group.c_str(), static_cast<long long>(count),
                     100.0 * static_cast<double>(count) / static_cast<double>(points));
}

// Met by one circle entity: centre and radius within 2 px.
bool MetByCircle(const Primitive& p, const std::vector<std::array<double, 3>>& circles)
{
    return std::any_of(circles.begin(), circles.end(), [&](const std::array<double, 3>& c) {
        return std::hypot(c[0] - p.x0, c[1] - p.y0) <= 2.0 && std::fabs(c[2] - p.r) <= 2.0;
    });
}

// The output against the truth: distances of the output's samples from the nearest true centre line.
struct OutputToTruth {
    std::vector<float> all, apart;
    double maxDistance = 0, overHalfWidth = 0;
    int64_t far = 0;

    OutputToTruth(const std::vector<Sample>& samples, const std::vector<Primitive>& truth, const TruthIndex& index,
                  FILE* dump)
    {
        const Sample* worst = nullptr;
        all.reserve(samples.size());
        for (const Sample& s : samples) {
            double d, second;
            const int32_t nearest = index.Nearest(s.x, s.y, d, second);
            if (d > maxDistance)
                worst = &s;
            maxDistance = std::max(maxDistance, d);
            far += d > 2.0;
            all.push_back(static_cast<float>(std::min(d, 99.0)));
            if (second > kMergeDistance)
                apart.push_back(static_cast<float>(std::min(d, 99.0)));
            if (nearest >= 0 && second > kMergeDistance)
                overHalfWidth = std::max(overHalfWidth, d - truth[static_cast<size_t>(nearest)].width / 2);
            if (dump && d > 1.5) // out,x,y,distance,nearest primitive,distance of the next one,curved
                std::fprintf(dump, "out,%.2f,%.2f,%.3f,%d,%.3f,%d\n", s.x, s.y, d, nearest, second, s.curved ? 1 : 0);
        }
        // Where the output strays farthest, for a look at the picture (KESP_TRACE_QUALITY_WORST set).
        if (worst && std::getenv("KESP_TRACE_QUALITY_WORST"))
            std::fprintf(stderr, "farthest output point: column %.1f row %.1f, %.1f px from the truth (%s)\n", worst->x,
                         worst->y, maxDistance, worst->curved ? "curved" : "straight");
    }
};

// The truth against the output: distances of points along every true centre line from the nearest
// output, leaving out the stroke ends and the picture's edge.
struct TruthToOutput {
    std::vector<float> all, apart;
    int64_t lineAndCurve = 0, found = 0;
    double curveLength = 0, curveAsArcs = 0;

    TruthToOutput(const std::vector<Primitive>& truth, const TruthIndex& truthIndex, const SampleIndex& samples,
                  FILE* dump)
    {
        for (const Primitive& p : truth) {
            const double length = truth_drawing::Length(p);
            const double margin = p.width / 2 + 3;
            const int n = std::max(2, static_cast<int>(length));
            int inner = 0, covered = 0;
            for (int i = 0; i <= n; ++i) {
                const double along = length * i / n;
                if (p.kind != Primitive::kCircle && (along < margin || along > length - margin))
                    continue;
                double x, y, d;
                truth_drawing::PointAt(p, static_cast<double>(i) / n, x, y);
                if (truth_drawing::InsideBy(x, y) < margin)
                    continue;
                const Sample* nearest = samples.Nearest(x, y, d);
                all.push_back(static_cast<float>(std::min(d, 99.0)));
                double self, other;
                truthIndex.Nearest(x, y, self, other);
                if (other > kMergeDistance + p.width / 2)
                    apart.push_back(static_cast<float>(std::min(d, 99.0)));
                if (dump && d > 1.5) { // truth,x,y,distance,primitive,along it,distance of another one
                    std::fprintf(dump, "truth,%.2f,%.2f,%.3f,%d,%.3f,%.3f\n", x, y, d,
                                 static_cast<int>(&p - truth.data()), along, other);
                }
                ++inner;
                if (nearest && d <= 2.0 + p.width / 2) {
                    ++covered;
                    if (p.kind != Primitive::kLine)
                        curveAsArcs += nearest->curved ? 1.0 : 0.0;
                }
                if (p.kind != Primitive::kLine)
                    curveLength += 1.0;
            }
            if (!p.glyph) {
                ++lineAndCurve;
                found += inner == 0 || covered >= 0.9 * inner;
            }
        }
    }
};

// The true primitive a straight segment lies along: of those nearest to points spread along it, the
// one that stays nearest over its whole length (within 3 px at each point, and what a tilt of up to
// 2 degrees about its midpoint adds), or -1. The segment is matched as a whole, not at its midpoint,
// where another stroke may cross it.
int32_t LineAlong(const std::array<double, 4>& seg, const std::vector<Primitive>& truth, const TruthIndex& truthIndex)
{
    constexpr int kPoints = 5;
    std::array<int32_t, kPoints> candidates{};
    for (int i = 0; i < kPoints; ++i) {
        const double t = (i + 0.5) / kPoints;
        double d;
        candidates[static_cast<size_t>(i)]
            = truthIndex.Nearest(seg[0] + t * (seg[2] - seg[0]), seg[1] + t * (seg[3] - seg[1]), d);
    }
    int32_t best = -1;
    const double length = std::hypot(seg[2] - seg[0], seg[3] - seg[1]);
    double bestFarthest = 3.0 + 0.4 * length * std::tan(2.0 * M_PI / 180);
    for (const int32_t c : candidates) {
        if (c < 0)
            continue;
        double farthest = 0;
        for (int i = 0; i < kPoints; ++i) {
            const double t = (i + 0.5) / kPoints;
            farthest = std::max(farthest, truth_drawing::Distance(truth[static_cast<size_t>(c)],
                                                                  seg[0] + t * (seg[2] - seg[0]),
                                                                  seg[1] + t * (seg[3] - seg[1])));
        }
        if (farthest <= bestFarthest) {
            bestFarthest = farthest;
            best = c;
        }
    }
    return best;
}

// Tilted long straight segments on horizontal and vertical true lines, as a share of those on them:
// each segment is judged against the true line it lies along over its length.
double TiltedShare(const OutputGeometry& out, const std::vector<Primitive>& truth, const TruthIndex& truthIndex)
{
    int64_t axisSegments = 0, tilted = 0;
    for (const auto& seg : out.straight) {
        const double length = std::hypot(seg[2] - seg[0], seg[3] - seg[1]);
        if (length < 50)
            continue;
        const int32_t along = LineAlong(seg, truth, truthIndex);
        if (along < 0)
            continue;
        const Primitive& p = truth[static_cast<size_t>(along)];
        const bool horizontal = p.kind == Primitive::kLine && p.y0 == p.y1;
        const bool vertical = p.kind == Primitive::kLine && p.x0 == p.x1;
        if (!horizontal && !vertical)
            continue;
        ++axisSegments;
        const double angle = std::atan2(std::fabs(seg[3] - seg[1]), std::fabs(seg[2] - seg[0])) * 180 / M_PI;
        const double off = horizontal ? angle : 90 - angle;
        tilted += off > 0.5;
    }
    if (std::getenv("KESP_TRACE_QUALITY_BREAKDOWN"))
        std::fprintf(stderr, "tilted: %lld of %lld long segments on horizontal and vertical lines\n",
                     static_cast<long long>(tilted), static_cast<long long>(axisSegments));
    return axisSegments ? static_cast<double>(tilted) / static_cast<double>(axisSegments) : 0;
}

// The figures of the output against the truth, as counters; into the closing table unless a variant.
void Measure(benchmark::State& state, DrawingDatabase& database, int64_t drawingIndex, double ms, bool variant)
{
    const std::vector<Primitive>& truth = DrawingAt(drawingIndex).truth;
    const OutputGeometry out = CollectOutput(database);
    const TruthIndex truthIndex(truth);
    const SampleIndex sampleIndex(out.samples);

    const char* dumpPath = std::getenv("KESP_TRACE_QUALITY_DUMP");
    FILE* dump = dumpPath ? std::fopen(dumpPath, "w") : nullptr;
    if (dump)
        DumpTruth(dump, truth);
    OutputToTruth outFigures(out.samples, truth, truthIndex, dump);
    TruthToOutput truthFigures(truth, truthIndex, sampleIndex, dump);

    // Whole true circles met by one circle entity, and those among them cut three or more times.
    int64_t circles = 0, circlesMet = 0, cut = 0, cutMet = 0;
    for (const Primitive& p : truth) {
        if (!truth_drawing::IsWholeCircle(p))
            continue;
        const bool met = MetByCircle(p, out.circles);
        ++circles;
        circlesMet += met;
        if (CrossingStrokes(truth, p) >= 3) {
            ++cut;
            cutMet += met;
        }
    }
    // Circle entities that meet no true circle: rings made where the ink does not go round.
    int64_t strayCircles = 0;
    for (const auto& c : out.circles) {
        strayCircles += std::none_of(truth.begin(), truth.end(), [&](const Primitive& p) {
            return p.kind == Primitive::kCircle && std::hypot(c[0] - p.x0, c[1] - p.y0) <= 2.0 && std::fabs(c[2] - p.r) <= 2.0;
        });
    }
    DumpMissedCircles(truth, out, sampleIndex);
    PrintBreakdown(truth, out, truthIndex, sampleIndex);
    int64_t segments = 0;
    for (GxEntity* e : database.CurrentBlock()->Entities())
        segments += SegmentsOf(e);
    if (dump) {
        DumpOutput(dump, database);
        std::fclose(dump);
    }

    const auto share = [](int64_t part, int64_t whole) {
        return whole ? static_cast<double>(part) / static_cast<double>(whole) : 0.0;
    };
    Figures f;
    f.perTruth = static_cast<double>(segments) / static_cast<double>(truth.size());
    f.p99Truth = Percentile(truthFigures.all, 0.99);
    f.p99TruthApart = Percentile(truthFigures.apart, 0.99);
    f.circles = share(circlesMet, circles);
    f.circlesCut = share(cutMet, cut);
    f.centreMs = ms;
    state.counters["per truth"] = f.perTruth;
    state.counters["p99 out"] = Percentile(outFigures.all, 0.99);
    state.counters["p99 truth"] = f.p99Truth;
    state.counters["p99 out apart"] = Percentile(outFigures.apart, 0.99);
    state.counters["p99 truth apart"] = f.p99TruthApart;
    state.counters["over half width"] = outFigures.overHalfWidth;
    state.counters["circles"] = f.circles;
    state.counters["cut 3+"] = f.circlesCut;
    state.counters["truth"] = static_cast<double>(truth.size());
    state.counters["stray circles"] = static_cast<double>(strayCircles);
    state.counters["found"] = share(truthFigures.found, truthFigures.lineAndCurve);
    state.counters["max distance"] = outFigures.maxDistance;
    state.counters["over 2 px"] = share(outFigures.far, static_cast<int64_t>(out.samples.size()));
    state.counters["curve as arcs"] = truthFigures.curveLength > 0 ? truthFigures.curveAsArcs / truthFigures.curveLength : 0;
    state.counters["tilted"] = TiltedShare(out, truth, truthIndex);
    state.counters["ms"] = ms;
    if (!variant) {
        Figures& table = FiguresOf(drawingIndex);
        table.perTruth = f.perTruth;
        table.p99Truth = f.p99Truth;
        table.p99TruthApart = f.p99TruthApart;
        table.circles = f.circles;
        table.circlesCut = f.circlesCut;
        table.centreMs = f.centreMs;
    }
}

// The trace with the settings as they stand, measured against the truth; a variant's figures stay
// out of the closing table.
void RunQuality(benchmark::State& state, bool variant = false)
{
    const BenchDrawing& drawing = DrawingAt(state.range(0));
    TraceRun run;
    const double ms = TraceEachTime(state, run, drawing, TraceOptions::kCenterLine);
    CountOutput(state, run);
    Measure(state, run.engine->Database(), state.range(0), ms, variant);
}

// Every option of the default chart type.
void BM_CenterLineQuality(benchmark::State& state)
{
    UseDefaults(TraceOptions::kCenterLine);
    RunQuality(state);
}

// As the trace stood before connecting, width measurement and angle adjustment: chains to
// straightened polylines with arcs.
void BM_CenterLineQualityChainsToArcs(benchmark::State& state)
{
    UseDefaults(TraceOptions::kCenterLine);
    TraceSettings.b_Connect = false;
    TraceSettings.b_DelLine = false;
    TraceSettings.b_ForceOrtho = false;
    TraceSettings.b_CalcWidth = false;
    RunQuality(state, true);
}

// Every option but one, to see what each pass gives.
void BM_CenterLineQualityWithout(benchmark::State& state)
{
    UseDefaults(TraceOptions::kCenterLine);
    switch (state.range(1)) {
    case 0: TraceSettings.b_Connect = false; break;
    case 1: TraceSettings.b_DelLine = false; break;
    case 2: TraceSettings.b_ForceOrtho = false; break;
    default: TraceSettings.b_RecogniseCirArc = false; break;
    }
    RunQuality(state, true);
    const char* const without[] = {"without connect line", "without delete short lines", "without angle adjustment",
                                   "without circle recognition"};
    state.SetLabel(without[std::min<int64_t>(state.range(1), 3)]);
}

// ---- scikit-image ----

// skeletonize on the same bitmap, the packed rows handed over in a file and the skeleton handed
// back the same way; the time is taken inside Python around the call alone.
void BM_Skimage(benchmark::State& state)
{
    const BenchDrawing& drawing = DrawingAt(state.range(0));
    const RasterImage& binary = *drawing.binary;
    const std::string bits = TemporaryFile("bits"), skeleton = TemporaryFile("skeleton");
    const size_t rowBytes = (static_cast<size_t>(binary.Width()) + 7) / 8;
    {
        std::ofstream out(bits, std::ios::binary);
        for (int32_t y = 0; y < binary.Height(); ++y)
            out.write(reinterpret_cast<const char*>(binary.Row(y)), static_cast<std::streamsize>(rowBytes));
    }
    const std::string script =
        "import numpy as np, time\n"
        "from skimage.morphology import skeletonize\n"
        "w, h = " + std::to_string(binary.Width()) + ", " + std::to_string(binary.Height()) + "\n"
        "image = np.unpackbits(np.fromfile('" + bits + "', dtype=np.uint8).reshape(h, -1), axis=1)[:, :w].astype(bool)\n"
        "t = time.perf_counter(); skeleton = skeletonize(image); print(time.perf_counter() - t)\n"
        "np.packbits(skeleton, axis=1).tofile('" + skeleton + "')\n";
    double seconds = -1;
    for (auto _ : state) {
        FILE* pipe = popen(("/usr/bin/python3 - <<'EOF'\n" + script + "EOF\n").c_str(), "r");
        if (!pipe || std::fscanf(pipe, "%lf", &seconds) != 1 || pclose(pipe) != 0 || seconds < 0) {
            state.SkipWithError("scikit-image did not run (apt-get install python3-skimage)");
            return;
        }
        state.SetIterationTime(seconds);
    }
    // The skeleton's pixel centres are its output.
    std::ifstream in(skeleton, std::ios::binary);
    std::vector<uint8_t> row(rowBytes);
    std::vector<Sample> samples;
    for (int32_t y = 0; y < kSide && in.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(rowBytes)); ++y)
        for (int32_t x = 0; x < kSide; ++x)
            if (row[static_cast<size_t>(x) >> 3] & (0x80u >> (x & 7)))
                samples.push_back({static_cast<double>(x), static_cast<double>(y), false});
    const std::vector<Primitive>& truth = drawing.truth;
    const TruthIndex truthIndex(truth);
    const SampleIndex sampleIndex(samples);
    OutputToTruth outFigures(samples, truth, truthIndex, nullptr);
    TruthToOutput truthFigures(truth, truthIndex, sampleIndex, nullptr);
    Figures& f = FiguresOf(state.range(0));
    f.skimageMs = 1000 * seconds;
    f.skimageP99Truth = Percentile(truthFigures.all, 0.99);
    f.skimageP99Out = Percentile(outFigures.all, 0.99);
    state.counters["p99 truth"] = f.skimageP99Truth;
    state.counters["p99 out"] = f.skimageP99Out;
    state.counters["pixels"] = static_cast<double>(samples.size());
    state.SetLabel(drawing.recipe->name);
}

// ---- The closing table ----

std::string Cell(double value, const char* format)
{
    if (value < 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void PrintRow(const std::string& name, const Figures& f)
{
    const double ratio = f.centreMs > 0 && f.potraceMs > 0 ? f.centreMs / f.potraceMs : -1;
    std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", name.c_str(),
                Cell(f.ink, "%.1f").c_str(), Cell(f.truth, "%.0f").c_str(), Cell(100 * f.circles, "%.1f%%").c_str(),
                Cell(100 * f.circlesCut, "%.1f%%").c_str(), Cell(f.perTruth, "%.2f").c_str(),
                Cell(f.p99Truth, "%.2f").c_str(), Cell(f.skimageP99Truth, "%.2f").c_str(),
                Cell(f.centreMs, "%.0f").c_str(), Cell(f.potraceMs, "%.0f").c_str(), Cell(ratio, "%.2fx").c_str(),
                Cell(f.skimageMs, "%.0f").c_str(), Cell(f.outlineIoU, "%.3f").c_str(), Cell(f.potraceIoU, "%.3f").c_str(),
                Cell(f.outlineSegments, "%.0f").c_str(), Cell(f.potraceSegments, "%.0f").c_str());
}

// Every drawing's figures, then the worst of each over the drawings measured.
void PrintTable()
{
    if (Table().empty())
        return;
    std::printf("\n| drawing | ink %% | truth | circles | cut 3+ | per truth | p99 truth | skimage p99 truth "
                "| centre ms | potrace ms | centre/potrace | skimage ms | outline IoU | potrace IoU "
                "| outline segments | potrace segments |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    Figures worst;
    const auto low = [](double& w, double v) { w = v < 0 ? w : w < 0 ? v : std::min(w, v); };
    const auto high = [](double& w, double v) { w = std::max(w, v); };
    for (const auto& [index, f] : Table()) {
        PrintRow(truth_drawing::Recipes()[static_cast<size_t>(index)].name, f);
        high(worst.ink, f.ink);
        high(worst.truth, f.truth);
        low(worst.circles, f.circles);
        low(worst.circlesCut, f.circlesCut);
        high(worst.perTruth, f.perTruth);
        high(worst.p99Truth, f.p99Truth);
        high(worst.skimageP99Truth, f.skimageP99Truth);
        low(worst.outlineIoU, f.outlineIoU);
        low(worst.potraceIoU, f.potraceIoU);
        high(worst.outlineSegments, f.outlineSegments);
        high(worst.potraceSegments, f.potraceSegments);
    }
    // The worst time is the largest ratio to potrace, with its drawing's times beside it.
    double worstRatio = -1;
    for (const auto& [index, f] : Table()) {
        if (f.centreMs > 0 && f.potraceMs > 0 && f.centreMs / f.potraceMs > worstRatio) {
            worstRatio = f.centreMs / f.potraceMs;
            worst.centreMs = f.centreMs;
            worst.potraceMs = f.potraceMs;
            worst.skimageMs = f.skimageMs;
        }
    }
    PrintRow("worst", worst);
    std::printf("(goals on the worst: circles >= 95%%, per truth <= 2, p99 truth <= 2 px, centre/potrace <= 0.3x)\n");
}

} // namespace

// One benchmark per drawing, drawing by drawing, so that each drawing is made once.
void RegisterBenchmarks()
{
    const auto count = static_cast<int64_t>(truth_drawing::Recipes().size());
    for (int64_t d = 0; d < count; ++d) {
        benchmark::RegisterBenchmark("BM_CenterLineQuality", BM_CenterLineQuality)->Arg(d)->Unit(benchmark::kMillisecond)->Iterations(2);
        benchmark::RegisterBenchmark("BM_OutlineQuality", BM_OutlineQuality)->Arg(d)->Unit(benchmark::kMillisecond)->Iterations(1);
        benchmark::RegisterBenchmark("BM_Potrace", BM_Potrace)->Arg(d)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
        benchmark::RegisterBenchmark("BM_Skimage", BM_Skimage)->Arg(d)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
    }
    if (!std::getenv("KESP_TRACE_QUALITY_PASSES"))
        return;
    const int64_t densest = count - 1;
    benchmark::RegisterBenchmark("BM_CenterLineQualityChainsToArcs", BM_CenterLineQualityChainsToArcs)->Arg(densest)->Unit(benchmark::kMillisecond)->Iterations(1);
    for (int64_t without = 0; without < 4; ++without)
        benchmark::RegisterBenchmark("BM_CenterLineQualityWithout", BM_CenterLineQualityWithout)->Args({densest, without})->Unit(benchmark::kMillisecond)->Iterations(1);
}

int main(int argc, char** argv)
{
    RegisterBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTable();
    return 0;
}
