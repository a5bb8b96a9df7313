#include "trace/CrossingRepairer.h"

#include "raster/RowBands.h"
#include "trace/PointCellGrid.h"
#include "trace/TraceInk.h"
#include "trace/TracePolyline.h"
#include "trace/TraceVertexValues.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

// The straight run behind a place: at least this long (a curve's piece turns within it) and read
// up to this far, every vertex within the pixel grid of the line it gives and the half pixel that
// thinning wobbles by.
constexpr double kLeastRun = 25.0;
constexpr double kMostRun = 80.0;
constexpr double kStraightness = 1.5;
// A polyline turns off the run where the piece past the vertex, read this far, leaves the run's
// line by this angle or more.
constexpr double kTailReach = 8.0;
constexpr double kLeastTurn = 20.0 * kTracePi / 180.0;
// What lay past the turn on one side alone, shorter than this, is the end of the run that thinning
// bent into the crossing's ink, which the crossing stroke's own trace covers: it goes.
constexpr double kLongestHook = kTailReach;
// Two runs lie on one line: within this angle of each other, each end within this distance of
// the other's line, and the far end of each run within the drift of the other's line (over a
// long run, a degree and a half off drifts farther: such a run is another stroke).
constexpr double kMostTurn = 2.0 * kTracePi / 180.0;
constexpr double kMostOffLine = 1.5;
constexpr double kMostDrift = 2.0;
// How far apart the two places may lie: across a few crossing strokes (free ends farther apart
// were the straight-piece joins' when the lines were connected). Turns inside one knot may
// overlap by a pixel or two along the line.
constexpr double kMostGap = 40.0;
constexpr double kMostOverlap = 2.0;
// Widths alike: within a pixel, or this share of the wider for wide strokes.
constexpr double kWidthShare = 0.3;
// How far off the ink a pixel centre may be for the join still to run on the ink.
constexpr double kInkReach = 1.0;
// Rounds of mending at most: a polyline that several crossings passed on wrongly is mended at
// one of them a round.
constexpr int kRounds = 2;
// Fewer polylines than this to a band cost more in threads than they save.
constexpr int32_t kLeastPerBand = 512;
// Cells of the grid the places are looked up in.
constexpr double kCell = 64.0;

double DistanceFromLine(const Point2d& p, const Point2d& a, const Point2d& direction)
{
    return std::fabs(direction.x * (p.y - a.y) - direction.y * (p.x - a.x));
}

} // namespace

bool CrossingRepairer::ReadRun(const TraceVertex* vertex, bool forward, const TraceVertex* stop, RunEnd& out)
{
    const auto inward = [forward](const TraceVertex* v) { return forward ? v->prev : v->next; };
    const auto fromVertex = [vertex](const TraceVertex* v) {
        return (v->x - vertex->x) * (v->x - vertex->x) + (v->y - vertex->y) * (v->y - vertex->y);
    };
    const TraceVertex* far = inward(vertex);
    while (far != stop && fromVertex(inward(far)) <= kMostRun * kMostRun)
        far = inward(far);
    const Point2d at(vertex->x, vertex->y), behind(far->x, far->y);
    const double length = TracePointDistance(at, behind);
    if (length < kLeastRun)
        return false;
    const Point2d outward((at.x - behind.x) / length, (at.y - behind.y) / length);
    // The segment that starts at v, taken toward the vertex or away from it. The run's width is
    // its longest segment's: short segments at a crossing take the width of the crossing's ink.
    const auto segmentStart = [forward](const TraceVertex* v) { return forward ? v : v->prev; };
    double longest = 0.0;
    for (const TraceVertex* v = inward(vertex), *w = vertex;; w = v, v = inward(v)) {
        const TraceVertex* segment = segmentStart(v);
        if (!segment->StartsStraight())
            return false;
        const double step = std::hypot(v->x - w->x, v->y - w->y);
        if (step > longest) {
            longest = step;
            out.width = segment->startWidth;
        }
        if (v == far)
            break;
        if (DistanceFromLine(Point2d(v->x, v->y), at, outward) > kStraightness)
            return false;
    }
    out.at = at;
    out.behind = behind;
    out.outward = outward;
    out.forward = forward;
    out.vertex = vertex;
    return true;
}

void CrossingRepairer::FindRunEnds(TracePolyline* polyline, std::vector<RunEnd>& out)
{
    if (polyline->closed || polyline->GetVertexCount() < 2)
        return;
    const TraceVertex* first = polyline->First();
    const TraceVertex* last = polyline->Last();
    RunEnd run;
    run.polyline = polyline;
    if (ReadRun(last, true, first, run))
        out.push_back(run);
    if (ReadRun(first, false, last, run))
        out.push_back(run);
    // The vertices where the polyline turns sharply off a straight run on either side. Where it
    // turns by little between the neighbouring vertices, the sharp turn, if any, lies at the next.
    const double quickTurn = std::cos(kLeastTurn / 2);
    for (const TraceVertex* v = first->next; v != last; v = v->next) {
        const double ax = v->x - v->prev->x, ay = v->y - v->prev->y;
        const double bx = v->next->x - v->x, by = v->next->y - v->y;
        const double lengths = std::hypot(ax, ay) * std::hypot(bx, by);
        if (lengths <= 0.0 || ax * bx + ay * by > quickTurn * lengths)
            continue;
        for (const bool forward : {true, false}) {
            const TraceVertex* tailEnd = forward ? last : first;
            const TraceVertex* t = forward ? v->next : v->prev;
            while (t != tailEnd && std::hypot(t->x - v->x, t->y - v->y) < kTailReach)
                t = forward ? t->next : t->prev;
            const double tx = t->x - v->x, ty = t->y - v->y;
            const double tail = std::hypot(tx, ty);
            if (tail <= 0.0 || !ReadRun(v, forward, forward ? first : last, run))
                continue;
            if ((run.outward.x * tx + run.outward.y * ty) / tail > std::cos(kLeastTurn))
                continue;
            run.turns = true;
            out.push_back(run);
            run.turns = false;
        }
    }
}

bool CrossingRepairer::Continues(const RunEnd& a, const RunEnd& b) const
{
    // Each run lies along the other's line all its length: a run that meets the other's end but
    // leaves its line by a degree or two is another stroke.
    if (a.polyline == b.polyline || DistanceFromLine(b.at, a.at, a.outward) > kMostOffLine
        || DistanceFromLine(a.at, b.at, b.outward) > kMostOffLine
        || DistanceFromLine(b.behind, a.at, a.outward) > kMostDrift
        || DistanceFromLine(a.behind, b.at, b.outward) > kMostDrift)
        return false;
    const double gap = TracePointDistance(a.at, b.at);
    const double ahead = (b.at.x - a.at.x) * a.outward.x + (b.at.y - a.at.y) * a.outward.y;
    if (gap > kMostGap || ahead < -kMostOverlap)
        return false;
    const double facing = -(a.outward.x * b.outward.x + a.outward.y * b.outward.y);
    if (facing < std::cos(kMostTurn))
        return false;
    const double wider = std::max(a.width, b.width);
    if (std::fabs(a.width - b.width) > std::max(1.0, kWidthShare * wider))
        return false;
    return ink_.Along(a.at, b.at, kInkReach);
}

void CrossingRepairer::Rejoin(const RunEnd& a, const RunEnd& b, std::vector<TracePolyline*>& emptied)
{
    // a's polyline as [run .. a's vertex, past the turn ..], b's as [past the turn .., b's vertex, run ..].
    if (!a.forward)
        a.polyline->Reverse();
    if (b.forward)
        b.polyline->Reverse();
    const size_t atA = VertexIndexOf(*a.polyline, a.vertex), atB = VertexIndexOf(*b.polyline, b.vertex);
    const std::vector<TraceVertexValues> valuesA = VertexValuesOf(*a.polyline);
    const std::vector<TraceVertexValues> valuesB = VertexValuesOf(*b.polyline);
    // The runs joined straight through: the join takes the width of the run before it.
    std::vector<TraceVertexValues> through(valuesA.begin(), valuesA.begin() + static_cast<std::ptrdiff_t>(atA) + 1);
    through.back().startWidth = a.width;
    through.back().bulge = 0.0;
    through.insert(through.end(), valuesB.begin() + static_cast<std::ptrdiff_t>(atB), valuesB.end());
    // What lay past the turns, joined across the crossing's ink.
    std::vector<TraceVertexValues> beyond;
    if (atB > 0) {
        beyond.assign(valuesB.begin(), valuesB.begin() + static_cast<std::ptrdiff_t>(atB) + 1);
        beyond.back().startWidth = valuesB[atB - 1].startWidth;
        beyond.back().bulge = 0.0;
    }
    const bool pastBoth = atB > 0 && atA + 1 < valuesA.size();
    if (atA + 1 < valuesA.size())
        beyond.insert(beyond.end(), valuesA.begin() + static_cast<std::ptrdiff_t>(atA), valuesA.end());
    if (!pastBoth && VertexPathLength(beyond) < kLongestHook)
        beyond.clear();
    a.polyline->corners.insert(a.polyline->corners.end(), b.polyline->corners.begin(), b.polyline->corners.end());
    RebuildFromValues(*a.polyline, through);
    RebuildFromValues(*b.polyline, beyond);
    if (b.polyline->GetVertexCount() < 2)
        emptied.push_back(b.polyline);
}

std::vector<CrossingRepairer::RunEnd> CrossingRepairer::GatherRunEnds(const std::vector<TracePolyline*>& polylines)
{
    // Each polyline's places are read on their own: bands of polylines at once, gathered in order.
    const auto count = static_cast<int32_t>(polylines.size());
    const int32_t bands = RowBands::Count(count, 0, kLeastPerBand);
    std::vector<std::vector<RunEnd>> found(static_cast<size_t>(bands));
    RowBands::Run(bands, [&](int32_t band) {
        const int32_t last = RowBands::Start(band + 1, bands, 0, count);
        for (int32_t i = RowBands::Start(band, bands, 0, count); i < last; ++i)
            FindRunEnds(polylines[static_cast<size_t>(i)], found[static_cast<size_t>(band)]);
    });
    std::vector<RunEnd> ends;
    for (const std::vector<RunEnd>& some : found)
        ends.insert(ends.end(), some.begin(), some.end());
    return ends;
}

std::vector<int> CrossingRepairer::FindPartners(const std::vector<RunEnd>& ends) const
{
    const PointCellGrid grid(ends, [](const RunEnd& e) { return e.at; }, kCell);

    // Each place's partner: the nearest place that continues it, when all that do lie on one
    // polyline; where places of two polylines do, none (the strokes there cannot be told apart by
    // their lines). The places are looked at on their own, bands of them at once.
    std::vector<int> partner(ends.size(), -1);
    const auto findPartner = [&](size_t i) {
        const RunEnd& a = ends[i];
        const Point2d reach(a.at.x + kMostGap * a.outward.x, a.at.y + kMostGap * a.outward.y);
        double nearest = kMostGap;
        bool ambiguous = false;
        grid.ForEachNear(a.at, reach, kMostOffLine + kMostOverlap, [&](int j) {
            if (!Continues(a, ends[j]))
                return;
            const int had = partner[i];
            ambiguous = ambiguous || (had >= 0 && ends[had].polyline != ends[j].polyline);
            const double gap = TracePointDistance(a.at, ends[j].at);
            if (had < 0 || gap < nearest) {
                nearest = gap;
                partner[i] = j;
            }
        });
        if (ambiguous)
            partner[i] = -1;
    };
    const auto endCount = static_cast<int32_t>(ends.size());
    const int32_t endBands = RowBands::Count(endCount, 0, kLeastPerBand);
    RowBands::Run(endBands, [&](int32_t band) {
        const int32_t last = RowBands::Start(band + 1, endBands, 0, endCount);
        for (int32_t i = RowBands::Start(band, endBands, 0, endCount); i < last; ++i)
            findPartner(static_cast<size_t>(i));
    });
    return partner;
}

std::vector<TracePolyline*> CrossingRepairer::Repair(const std::vector<TracePolyline*>& polylines)
{
    std::vector<TracePolyline*> emptied;
    std::vector<RunEnd> ends = GatherRunEnds(polylines);
    // A polyline is mended at one place a round; its places are then read anew for the next.
    for (int round = 0; round < kRounds && ends.size() >= 2; ++round) {
        const std::vector<int> partner = FindPartners(ends);
        // Places that take each other are mended, each polyline once.
        std::unordered_set<const TracePolyline*> mended;
        std::vector<TracePolyline*> reread;
        for (size_t i = 0; i < ends.size(); ++i) {
            const int j = partner[i];
            if (j < 0 || partner[j] != static_cast<int>(i) || static_cast<size_t>(j) < i)
                continue;
            if (mended.count(ends[i].polyline) || mended.count(ends[j].polyline))
                continue;
            Rejoin(ends[i], ends[j], emptied);
            for (TracePolyline* polyline : {ends[i].polyline, ends[j].polyline}) {
                mended.insert(polyline);
                reread.push_back(polyline);
            }
        }
        if (mended.empty())
            break;
        ends.erase(std::remove_if(ends.begin(), ends.end(),
                                  [&](const RunEnd& e) { return mended.count(e.polyline) != 0; }),
                   ends.end());
        for (TracePolyline* polyline : reread)
            FindRunEnds(polyline, ends);
    }
    return emptied;
}
