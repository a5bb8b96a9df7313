// The whole trace to drawing entities on a 100-megapixel drawing of known primitives, against
// potrace tracing the same bitmap, and the quality of the centre-line result against the ground
// truth of the drawing.
//
// Speed: BM_CenterLineToEntities (every option on, the default chart type) and
// BM_OutlineToEntities run TraceRunProcess from the binarised raster to entities in a drawing;
// BM_Potrace runs the potrace program (Debian package) on the same bitmap written as PBM, with its
// SVG output, and counts its curve and line segments. Release build: see bench/CMakeLists.txt.
//
// Quality (counters of BM_CenterLineQuality), all in pixels:
//   truth              primitives drawn (lines, circles, arcs, strokes of text-like marks)
//   entities, segments entities made, and their segments (a polyline segment, line, circle or arc)
//   found              share of true lines, circles and arcs that the output covers on 90 % of their
//                      length (away from their ends) within 2 px plus half their width
//   max distance       largest distance of the output from the nearest true centre line
//   over 2 px          share of the output length farther than 2 px from the truth
//   curve as arcs      share of true circle and arc length met by arcs, circles or bulged segments
//   tilted             share of output straight segments of 50 px or more on a horizontal or
//                      vertical true line that are off its axis by more than half a degree
//   per truth          output segments per true primitive (goal: at most 2)
//   p99 out, p99 truth 99th percentile of the distance output -> truth and truth -> output (goal 2 px)
//   ... apart          the same away from places where a second stroke lies within 6 px (of the
//                      truth's ink for truth -> output), where two strokes merge into one in the ink
//   over half width    largest distance of the output from the truth beyond half the stroke width,
//                      away from places where a second stroke lies within 6 px (goal 2 px)
//   circles            share of true whole circles met by one circle entity, centre and radius
//                      within 2 px (goal 95 %)
//   stray circles      circle entities that meet no true circle that way
// With KESP_TRACE_QUALITY_MISSES naming a file, the true circles that no circle entity meets are
// listed there and counted by group on stderr: how many strokes cut them, radius, width, and what
// the output made of them.
// Outline (BM_OutlineToEntities, BM_Potrace): IoU of the filled output with the ink (even-odd over
// every ring; potrace's own rendering, its PGM backend, for potrace) and the segments.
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

const RasterImage& BinaryDrawing()
{
    static const std::unique_ptr<RasterImage> binary = [] {
        auto image = std::make_unique<RasterImage>();
        if (!image->CopyFrom(truth_drawing::TheDrawing().grey.get()) || !image->Threshold(128, nullptr))
            std::abort();
        image->SetResolution(11811); // 300 dpi
        return image;
    }();
    return *binary;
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

void PrepareRun(TraceRun& run, RasterImage& raster)
{
    run.handles.SetSize(0);
    run.engine = std::make_unique<CommandEngine>();
    SetThreadSessionContext(&run.engine->Context());
    run.engine->Database().New();
    if (!raster.CopyFrom(&BinaryDrawing()))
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

void CountOutput(benchmark::State& state, TraceRun& run)
{
    int64_t segments = 0;
    for (GxEntity* e : run.engine->Database().CurrentBlock()->Entities())
        segments += SegmentsOf(e);
    state.counters["entities"] = static_cast<double>(run.handles.Count());
    state.counters["segments"] = static_cast<double>(segments);
}

void UseDefaults(int32_t method)
{
    TraceSettings.SetDefaults();
    TraceSettings.s_WidthSeries.SetDefault();
    TraceSettings.i_AutoTraceWhat = method;
}

// The whole trace by the method into a fresh drawing, each time from the binarised raster; the
// drawing of the last time stays in the run.
void TraceEachTime(benchmark::State& state, TraceRun& run, int32_t method)
{
    RasterImage raster;
    for (auto _ : state) {
        state.PauseTiming();
        PrepareRun(run, raster);
        state.ResumeTiming();
        RunTrace(run, raster, method);
    }
    CountOutput(state, run);
}

void TraceToEntities(benchmark::State& state, int32_t method)
{
    UseDefaults(method);
    TraceRun run;
    TraceEachTime(state, run, method);
}

void BM_CenterLineToEntities(benchmark::State& state)
{
    TraceToEntities(state, TraceOptions::kCenterLine);
    state.counters["truth"] = static_cast<double>(truth_drawing::TheDrawing().truth.size());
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

// Even-odd fill of closed rings at the pixel centres, row by row.
class RingFill {
public:
    RingFill() : crossings_(kSide) {}

    // A ring of points in raster terms (x, row).
    void AddRing(const std::vector<std::array<double, 2>>& ring)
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

void AddArcPoints(std::vector<std::array<double, 2>>& ring, double cx, double cy, double r, double a0, double sweep)
{
    const int n = std::max(8, static_cast<int>(std::fabs(sweep) * r));
    for (int i = 1; i <= n; ++i) {
        const double a = a0 + sweep * i / n;
        ring.push_back({cx + r * std::cos(a), Row(cy + r * std::sin(a))});
    }
}

std::vector<std::array<double, 2>> RingOf(const GxPolyline& p)
{
    std::vector<std::array<double, 2>> ring;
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
        std::vector<std::array<double, 2>> ring;
        AddArcPoints(ring, circle->Centre().x, circle->Centre().y, circle->Radius(), 0, 2 * M_PI);
        fill.AddRing(ring);
    } else if (const auto* polyline = dynamic_cast<const GxPolyline*>(e)) {
        fill.AddRing(RingOf(*polyline));
    } else if (const auto* pp = dynamic_cast<const GxPolyPolygon*>(e)) {
        for (int32_t i = 0; i < pp->RingCount(); ++i)
            fill.AddRing(RingOf(*pp->Ring(i)));
    }
}

// Intersection over union of the covered pixels with the ink of the traced bitmap.
template <typename Covered>
double InkIoU(Covered covered)
{
    const RasterImage& ink = BinaryDrawing();
    int64_t both = 0, either = 0;
    std::vector<uint8_t> row;
    for (int32_t y = 0; y < kSide; ++y) {
        covered(y, row);
        for (int32_t x = 0; x < kSide; ++x) {
            const bool a = row[static_cast<size_t>(x)] != 0, b = IsInkPixel(ink, x, y);
            both += a && b;
            either += a || b;
        }
    }
    return either ? static_cast<double>(both) / static_cast<double>(either) : 0;
}

void BM_OutlineToEntities(benchmark::State& state)
{
    UseDefaults(TraceOptions::kOutline);
    TraceRun run;
    TraceEachTime(state, run, TraceOptions::kOutline);
    RingFill fill;
    for (GxEntity* e : run.engine->Database().CurrentBlock()->Entities())
        AddEntityRings(fill, e);
    state.counters["IoU"] = InkIoU([&](int32_t y, std::vector<uint8_t>& row) { fill.Row(y, row); });
}

// ---- potrace ----

const std::string& PbmFile()
{
    static const std::string path = [] {
        const std::string file = "/tmp/kesp_trace_quality.pbm";
        const RasterImage& raster = BinaryDrawing();
        std::ofstream out(file, std::ios::binary);
        out << "P4\n" << raster.Width() << " " << raster.Height() << "\n";
        const size_t rowBytes = (static_cast<size_t>(raster.Width()) + 7) / 8;
        for (int32_t y = 0; y < raster.Height(); ++y)
            out.write(reinterpret_cast<const char*>(raster.Row(y)), static_cast<std::streamsize>(rowBytes));
        return file;
    }();
    return path;
}

// Segments of potrace's SVG paths: every 'c' triple and every 'l' pair of numbers.
int64_t CountSvgSegments(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    int64_t segments = 0;
    char command = 0;
    int numbers = 0;
    const auto flush = [&] {
        if (command == 'c' || command == 'C')
            segments += numbers / 6;
        else if (command == 'l' || command == 'L')
            segments += numbers / 2;
        numbers = 0;
    };
    size_t at = s.find(" d=\"");
    while (at != std::string::npos) {
        size_t i = at + 4;
        for (; i < s.size() && s[i] != '"'; ++i) {
            const char c = s[i];
            if (std::isalpha(static_cast<unsigned char>(c))) {
                flush();
                command = c;
            } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') {
                ++numbers;
                while (i + 1 < s.size() && (std::isdigit(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '.'))
                    ++i;
            }
        }
        flush();
        command = 0;
        at = s.find(" d=\"", i);
    }
    return segments;
}

void BM_Potrace(benchmark::State& state)
{
    const std::string& input = PbmFile();
    const std::string output = "/tmp/kesp_trace_quality.svg";
    const std::string command = "potrace -b svg -o " + output + " " + input;
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("potrace did not run (apt-get install potrace)");
            return;
        }
    }
    state.counters["segments"] = static_cast<double>(CountSvgSegments(output));
    // potrace's own rendering of its curves, at the bitmap's size.
    const std::string rendered = "/tmp/kesp_trace_quality.pgm";
    if (std::system(("potrace -g -o " + rendered + " " + input).c_str()) != 0)
        return;
    std::ifstream in(rendered, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic;
    while (in >> std::ws && in.peek() == '#')
        in.ignore(1 << 20, '\n');
    in >> width >> height >> maxValue;
    in.get();
    std::vector<uint8_t> grey(static_cast<size_t>(width) * static_cast<size_t>(height));
    in.read(reinterpret_cast<char*>(grey.data()), static_cast<std::streamsize>(grey.size()));
    if (width != kSide || height != kSide || !in)
        return;
    state.counters["IoU"] = InkIoU([&](int32_t y, std::vector<uint8_t>& row) {
        row.resize(kSide);
        for (int32_t x = 0; x < kSide; ++x)
            row[static_cast<size_t>(x)] = grey[static_cast<size_t>(y) * kSide + static_cast<size_t>(x)] < maxValue / 2;
    });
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

    void AddStraight(double x0, double y0, double x1, double y1)
    {
        const double length = std::hypot(x1 - x0, y1 - y0);
        const int n = std::max(1, static_cast<int>(length * 2));
        for (int i = 0; i <= n; ++i)
            samples.push_back({x0 + (x1 - x0) * i / n, y0 + (y1 - y0) * i / n, false});
        straight.push_back({x0, y0, x1, y1});
    }
    void AddArc(double cx, double cy, double r, double a0, double sweep)
    {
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
        if (std::fabs(v->bulge) < 1e-5) {
            out.AddStraight(v->x, Row(v->y), w->x, Row(w->y));
            continue;
        }
        // The bulged segment in y-up terms, then flipped: flipping y negates the angles.
        BulgedArc arc;
        if (arc.Of(*v, *w))
            out.AddArc(arc.cx, Row(arc.cy), arc.r, -arc.a0, -arc.sweep);
    }
}

OutputGeometry CollectOutput(DrawingDatabase& database)
{
    OutputGeometry out;
    for (GxEntity* e : database.CurrentBlock()->Entities()) {
        if (const auto* line = dynamic_cast<const GxLine*>(e)) {
            out.AddStraight(line->Start().x, Row(line->Start().y), line->End().x, Row(line->End().y));
        } else if (const auto* arc = dynamic_cast<const GxArc*>(e)) {
            out.AddArc(arc->Centre().x, Row(arc->Centre().y), arc->Radius(), -arc->StartAngle(),
                       -(arc->EndAngle() - arc->StartAngle()));
        } else if (const auto* circle = dynamic_cast<const GxCircle*>(e)) {
            out.AddArc(circle->Centre().x, Row(circle->Centre().y), circle->Radius(), 0, 2 * M_PI);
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
        if (p.kind != Primitive::kCircle)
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

void Measure(benchmark::State& state, DrawingDatabase& database)
{
    const std::vector<Primitive>& truth = truth_drawing::TheDrawing().truth;
    const OutputGeometry out = CollectOutput(database);
    const TruthIndex truthIndex(truth);
    const SampleIndex sampleIndex(out.samples);

    // The far points both ways, the truth and the output as text, for finding where the trace
    // strays (KESP_TRACE_QUALITY_DUMP names the file).
    const char* dumpPath = std::getenv("KESP_TRACE_QUALITY_DUMP");
    FILE* dump = dumpPath ? std::fopen(dumpPath, "w") : nullptr;
    if (dump)
        DumpTruth(dump, truth);
    // Output against the truth.
    double maxDistance = 0, overHalfWidth = 0;
    int64_t far = 0;
    const Sample* worst = nullptr;
    std::vector<float> outToTruth, outToTruthApart;
    outToTruth.reserve(out.samples.size());
    for (const Sample& s : out.samples) {
        double d, second;
        const int32_t nearest = truthIndex.Nearest(s.x, s.y, d, second);
        if (d > maxDistance)
            worst = &s;
        maxDistance = std::max(maxDistance, d);
        far += d > 2.0;
        outToTruth.push_back(static_cast<float>(std::min(d, 99.0)));
        if (second > kMergeDistance)
            outToTruthApart.push_back(static_cast<float>(std::min(d, 99.0)));
        if (nearest >= 0 && second > kMergeDistance)
            overHalfWidth = std::max(overHalfWidth, d - truth[static_cast<size_t>(nearest)].width / 2);
        if (dump && d > 1.5) // out,x,y,distance,nearest primitive,distance of the next one,curved
            std::fprintf(dump, "out,%.2f,%.2f,%.3f,%d,%.3f,%d\n", s.x, s.y, d, nearest, second, s.curved ? 1 : 0);
    }

    // Where the output strays farthest, for a look at the picture (KESP_TRACE_QUALITY_WORST set).
    if (worst && std::getenv("KESP_TRACE_QUALITY_WORST"))
        std::fprintf(stderr, "farthest output point: column %.1f row %.1f, %.1f px from the truth (%s)\n", worst->x,
                     worst->y, maxDistance, worst->curved ? "curved" : "straight");

    // The truth against the output.
    std::vector<float> truthToOut, truthToOutApart;
    int64_t lineAndCurve = 0, found = 0;
    double curveLength = 0, curveAsArcs = 0;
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
            const Sample* nearest = sampleIndex.Nearest(x, y, d);
            truthToOut.push_back(static_cast<float>(std::min(d, 99.0)));
            double self, other;
            truthIndex.Nearest(x, y, self, other);
            if (other > kMergeDistance + p.width / 2)
                truthToOutApart.push_back(static_cast<float>(std::min(d, 99.0)));
            if (dump && d > 1.5) { // truth,x,y,distance,primitive,along it,distance of another one
                std::fprintf(dump, "truth,%.2f,%.2f,%.3f,%d,%.3f,%.3f\n", x, y, d, static_cast<int>(&p - truth.data()),
                             along, other);
            }
            ++inner;
            if (nearest && d <= 2.0 + p.width / 2) {
                ++covered;
                if (p.kind != Primitive::kLine) {
                    curveAsArcs += nearest->curved ? 1.0 : 0.0;
                }
            }
            if (p.kind != Primitive::kLine)
                curveLength += 1.0;
        }
        if (!p.glyph) {
            ++lineAndCurve;
            found += inner == 0 || covered >= 0.9 * inner;
        }
    }

    // Tilted long straight segments on horizontal and vertical true lines.
    int64_t axisSegments = 0, tilted = 0;
    for (const auto& seg : out.straight) {
        const double length = std::hypot(seg[2] - seg[0], seg[3] - seg[1]);
        if (length < 50)
            continue;
        double d;
        const int32_t nearest = truthIndex.Nearest((seg[0] + seg[2]) / 2, (seg[1] + seg[3]) / 2, d);
        if (nearest < 0 || d > 3)
            continue;
        const Primitive& p = truth[static_cast<size_t>(nearest)];
        const bool horizontal = p.kind == Primitive::kLine && p.y0 == p.y1;
        const bool vertical = p.kind == Primitive::kLine && p.x0 == p.x1;
        if (!horizontal && !vertical)
            continue;
        ++axisSegments;
        const double angle = std::atan2(std::fabs(seg[3] - seg[1]), std::fabs(seg[2] - seg[0])) * 180 / M_PI;
        const double off = horizontal ? angle : 90 - angle;
        tilted += off > 0.5;
    }

    // Whole true circles met by one circle entity.
    int64_t circles = 0, circlesMet = 0;
    for (const Primitive& p : truth) {
        if (p.kind != Primitive::kCircle)
            continue;
        ++circles;
        for (const auto& c : out.circles) {
            if (std::hypot(c[0] - p.x0, c[1] - p.y0) <= 2.0 && std::fabs(c[2] - p.r) <= 2.0) {
                ++circlesMet;
                break;
            }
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
    int64_t segments = 0;
    for (GxEntity* e : database.CurrentBlock()->Entities())
        segments += SegmentsOf(e);
    if (dump) {
        DumpOutput(dump, database);
        std::fclose(dump);
    }

    state.counters["per truth"] = static_cast<double>(segments) / static_cast<double>(truth.size());
    state.counters["p99 out"] = Percentile(outToTruth, 0.99);
    state.counters["p99 truth"] = Percentile(truthToOut, 0.99);
    state.counters["p99 out apart"] = Percentile(outToTruthApart, 0.99);
    state.counters["p99 truth apart"] = Percentile(truthToOutApart, 0.99);
    state.counters["over half width"] = overHalfWidth;
    state.counters["circles"] = circles ? static_cast<double>(circlesMet) / static_cast<double>(circles) : 0;
    state.counters["truth"] = static_cast<double>(truth.size());
    state.counters["stray circles"] = static_cast<double>(strayCircles);
    state.counters["found"] = lineAndCurve ? static_cast<double>(found) / lineAndCurve : 0;
    state.counters["max distance"] = maxDistance;
    state.counters["over 2 px"] = out.samples.empty() ? 0 : static_cast<double>(far) / out.samples.size();
    state.counters["curve as arcs"] = curveLength > 0 ? curveAsArcs / curveLength : 0;
    state.counters["tilted"] = axisSegments ? static_cast<double>(tilted) / axisSegments : 0;
}

// The trace with the settings as they stand, measured against the truth.
void RunQuality(benchmark::State& state)
{
    TraceRun run;
    TraceEachTime(state, run, TraceOptions::kCenterLine);
    Measure(state, run.engine->Database());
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
    RunQuality(state);
}

} // namespace

BENCHMARK(BM_CenterLineToEntities)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OutlineToEntities)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Potrace)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_CenterLineQualityChainsToArcs)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CenterLineQuality)->Unit(benchmark::kMillisecond)->Iterations(1);

// Every option but one, to see what each pass gives.
void BM_CenterLineQualityWithout(benchmark::State& state)
{
    UseDefaults(TraceOptions::kCenterLine);
    switch (state.range(0)) {
    case 0: TraceSettings.b_Connect = false; state.SetLabel("connect line"); break;
    case 1: TraceSettings.b_DelLine = false; state.SetLabel("delete short lines"); break;
    case 2: TraceSettings.b_ForceOrtho = false; state.SetLabel("angle adjustment"); break;
    default: TraceSettings.b_RecogniseCirArc = false; state.SetLabel("circle recognition"); break;
    }
    RunQuality(state);
}
BENCHMARK(BM_CenterLineQualityWithout)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
