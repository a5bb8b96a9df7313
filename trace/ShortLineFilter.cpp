#include "trace/ShortLineFilter.h"

#include "raster/RasterImage.h"
#include "raster/RowBands.h"
#include "trace/PixelNeighbourhood.h"
#include "trace/TracePolyline.h"
#include "trace/TraceResult.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// Fewer lines than this to a band cost more in threads than they save.
constexpr int32_t kLeastLinesPerBand = 512;

// A point of a short line farther than this from every other line traces ink of its own: beyond
// the pixel grid's error of a centre line on both sides and half a pixel of stroke between them.
constexpr double kOwnInk = 3.0;

double SegmentDistance(double px, double py, const TraceVertex& a, const TraceVertex& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    const double t = lengthSquared > 0.0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / lengthSquared, 0.0, 1.0)
                                         : 0.0;
    return std::hypot(a.x + t * dx - px, a.y + t * dy - py);
}

// Calls f(from, to) for every segment of the polyline (its closing one when closed).
template <typename F>
void ForEachSegment(const TracePolyline& line, F f)
{
    const TraceVertex* first = line.First();
    if (!first)
        return;
    for (const TraceVertex* v = first; (line.closed || v != line.Last()) && v->next; v = v->next) {
        f(*v, *v->next);
        if (v->next == first)
            break;
    }
}

struct Box {
    double minX = std::numeric_limits<double>::max(), minY = std::numeric_limits<double>::max();
    double maxX = std::numeric_limits<double>::lowest(), maxY = std::numeric_limits<double>::lowest();

    void Add(double x, double y)
    {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    bool Meets(const Box& other) const
    {
        return minX <= other.maxX && other.minX <= maxX && minY <= other.maxY && other.minY <= maxY;
    }
};

// A short line on longer ink and those of its points, every pixel, that no other line has come
// within kOwnInk of yet.
struct Candidate {
    const TracePolyline* line;
    Box reach; // the points' box widened by kOwnInk
    std::vector<std::pair<double, double>> points;

    void DropPointsNear(const TraceVertex& a, const TraceVertex& b)
    {
        for (size_t i = 0; i < points.size();) {
            if (SegmentDistance(points[i].first, points[i].second, a, b) <= kOwnInk) {
                points[i] = points.back();
                points.pop_back();
            } else {
                ++i;
            }
        }
    }
};

Candidate MakeCandidate(const TracePolyline& line)
{
    Candidate c{&line, {}, {}};
    ForEachSegment(line, [&](const TraceVertex& a, const TraceVertex& b) {
        const int steps = std::max(1, static_cast<int>(std::ceil(std::hypot(b.x - a.x, b.y - a.y))));
        for (int i = c.points.empty() ? 0 : 1; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            c.points.emplace_back(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
            c.reach.Add(c.points.back().first, c.points.back().second);
        }
    });
    c.reach.minX -= kOwnInk;
    c.reach.minY -= kOwnInk;
    c.reach.maxX += kOwnInk;
    c.reach.maxY += kOwnInk;
    return c;
}

// The short lines by the cells of a coarse grid over the raster that their reach boxes cover.
class CandidateGrid {
public:
    CandidateGrid(std::vector<Candidate>& candidates, int32_t width, int32_t height)
        : columns_(Cell(width) + 1), rows_(Cell(height) + 1), cells_(static_cast<size_t>(columns_ * rows_))
    {
        for (Candidate& c : candidates)
            ForEachCell(c.reach, [&](size_t cell) { cells_[cell].push_back(&c); });
    }
    // Calls f for each short line listed in a cell the box covers; a line may come more than once.
    template <typename F>
    void ForEachMeeting(const Box& box, F f) const
    {
        ForEachCell(box, [&](size_t cell) {
            for (Candidate* c : cells_[cell])
                f(*c);
        });
    }

    bool AnyIn(const Box& box) const
    {
        bool any = false;
        ForEachCell(box, [&](size_t cell) { any = any || !cells_[cell].empty(); });
        return any;
    }

private:
    static constexpr double kSide = 64.0;

    static int64_t Cell(double v) { return static_cast<int64_t>(std::floor(v / kSide)); }

    template <typename F>
    void ForEachCell(const Box& box, F f) const
    {
        const int64_t x0 = std::clamp<int64_t>(Cell(box.minX), 0, columns_ - 1);
        const int64_t x1 = std::clamp<int64_t>(Cell(box.maxX), 0, columns_ - 1);
        const int64_t y0 = std::clamp<int64_t>(Cell(box.minY), 0, rows_ - 1);
        const int64_t y1 = std::clamp<int64_t>(Cell(box.maxY), 0, rows_ - 1);
        for (int64_t y = y0; y <= y1; ++y)
            for (int64_t x = x0; x <= x1; ++x)
                f(static_cast<size_t>(y * columns_ + x));
    }

    int64_t columns_;
    int64_t rows_;
    std::vector<std::vector<Candidate*>> cells_;
};

// Whether the ink at the pixel (x, y) (rows from the top) spreads `extent` pixels or more in x or
// in y; the ink is followed 8-connected only until it does.
bool InkAtPixelReaches(const RasterImage& raster, int32_t x, int32_t y, int32_t extent)
{
    if (extent <= 1)
        return true;
    // Every pixel of a speck that never reaches the extent lies less than the extent from the
    // first one: a window of that reach marks the pixels seen, and the search stays small.
    const int32_t half = extent - 1, side = 2 * extent - 1;
    std::vector<uint8_t> seen(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
    seen[static_cast<size_t>(half) * static_cast<size_t>(side) + static_cast<size_t>(half)] = 1;
    std::vector<std::pair<int32_t, int32_t>> todo{{x, y}};
    int32_t minX = x, maxX = x, minY = y, maxY = y;
    while (!todo.empty()) {
        const auto [cx, cy] = todo.back();
        todo.pop_back();
        for (int32_t dy = -1; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const int32_t nx = cx + dx, ny = cy + dy;
                if (!IsInkPixel(raster, nx, ny))
                    continue;
                const int32_t wx = nx - x + half, wy = ny - y + half;
                if (wx < 0 || wy < 0 || wx >= side || wy >= side)
                    return true;
                uint8_t& mark = seen[static_cast<size_t>(wy) * static_cast<size_t>(side) + static_cast<size_t>(wx)];
                if (mark)
                    continue;
                mark = 1;
                todo.emplace_back(nx, ny);
                minX = std::min(minX, nx);
                maxX = std::max(maxX, nx);
                minY = std::min(minY, ny);
                maxY = std::max(maxY, ny);
                if (maxX - minX + 1 >= extent || maxY - minY + 1 >= extent)
                    return true;
            }
        }
    }
    return false;
}

} // namespace

bool InkUnderPointReaches(const RasterImage& raster, double x, double y, int32_t extent)
{
    const int32_t column = static_cast<int32_t>(std::lround(x));
    const int32_t row = raster.Height() - 1 - static_cast<int32_t>(std::lround(y));
    for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            if (IsInkPixel(raster, column + dx, row + dy))
                return InkAtPixelReaches(raster, column + dx, row + dy, extent);
        }
    }
    return false;
}

ShortLineFilter::ShortLineFilter(const RasterImage* raster, TraceResult& result, double shortest)
{
    // The lengths walk every vertex; each polyline's box is taken while its vertices are at hand.
    // Each line on its own, bands of them at once.
    std::vector<TracePrimitive*> lines;
    for (TracePrimitive* p = result.First(); p; p = p->next) {
        if (p->type == TracePrimitive::kLine || p->type == TracePrimitive::kPolyline)
            lines.push_back(p);
    }
    const auto count = static_cast<int32_t>(lines.size());
    std::vector<uint8_t> isShort(lines.size());
    std::vector<Box> boxes(lines.size());
    const int32_t bands = RowBands::Count(count, 0, kLeastLinesPerBand);
    RowBands::Run(bands, [&](int32_t band) {
        for (int32_t i = RowBands::Start(band, bands, 0, count); i < RowBands::Start(band + 1, bands, 0, count); ++i) {
            const auto at = static_cast<size_t>(i);
            isShort[at] = lines[at]->GetLength() < shortest;
            if (lines[at]->type != TracePrimitive::kPolyline)
                continue;
            const auto* line = static_cast<const TracePolyline*>(lines[at]);
            ForEachSegment(*line, [&](const TraceVertex& a, const TraceVertex&) { boxes[at].Add(a.x, a.y); });
            if (const TraceVertex* last = line->Last())
                boxes[at].Add(last->x, last->y);
        }
    });
    std::vector<std::pair<const TracePolyline*, Box>> polylines;
    std::vector<const TracePolyline*> shortPolylines;
    for (size_t at = 0; at < lines.size(); ++at) {
        if (isShort[at])
            short_.push_back(lines[at]);
        if (lines[at]->type != TracePrimitive::kPolyline)
            continue;
        const auto* line = static_cast<const TracePolyline*>(lines[at]);
        polylines.emplace_back(line, boxes[at]);
        if (isShort[at] && line->First())
            shortPolylines.push_back(line);
    }
    if (!raster || raster->BitsPerPixel() != 1 || shortPolylines.empty())
        return;
    const auto extent = static_cast<int32_t>(std::ceil(shortest));
    std::vector<Candidate> candidates;
    for (const TracePolyline* line : shortPolylines) {
        if (InkUnderPointReaches(*raster, line->First()->x, line->First()->y, extent))
            candidates.push_back(MakeCandidate(*line));
    }
    if (candidates.empty())
        return;
    // Only the lines whose box reaches a cell of the grid that lists a short line are walked, and
    // each of their segments meets only the short lines listed in the cells its box covers.
    // Bands of lines at once: a point goes whichever segment near it comes first, so the points
    // left do not depend on the order, and each short line's points are changed under its lock.
    const CandidateGrid grid(candidates, raster->Width(), raster->Height());
    std::vector<std::mutex> locks(candidates.size());
    const auto walked = static_cast<int32_t>(polylines.size());
    const int32_t walkBands = RowBands::Count(walked, 0, kLeastLinesPerBand);
    RowBands::Run(walkBands, [&](int32_t band) {
        for (int32_t i = RowBands::Start(band, walkBands, 0, walked); i < RowBands::Start(band + 1, walkBands, 0, walked); ++i) {
            const auto& entry = polylines[static_cast<size_t>(i)];
            // A plain variable, not a structured binding: clang before 16 cannot capture those in a lambda.
            const TracePolyline* line = entry.first;
            if (!grid.AnyIn(entry.second))
                continue;
            ForEachSegment(*line, [&](const TraceVertex& a, const TraceVertex& b) {
                Box segment;
                segment.Add(a.x, a.y);
                segment.Add(b.x, b.y);
                grid.ForEachMeeting(segment, [&](Candidate& c) {
                    if (c.line == line || !c.reach.Meets(segment))
                        return;
                    const std::lock_guard<std::mutex> lock(locks[static_cast<size_t>(&c - candidates.data())]);
                    if (!c.points.empty())
                        c.DropPointsNear(a, b);
                });
            });
        }
    });
    for (const Candidate& c : candidates) {
        if (!c.points.empty())
            kept_.insert(c.line);
    }
}
