#include "trace/StraightPieceJoiner.h"

#include "raster/RowBands.h"
#include "trace/PointCellGrid.h"
#include "trace/TraceGeometry.h"
#include "trace/TraceInk.h"
#include "trace/TracePolyline.h"
#include "trace/TraceVertexValues.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

// The straight run behind a free end: at least this long (a curve's piece turns within it) ...
constexpr double kLeastRun = 30.0;
// ... and read up to this far, every vertex within the pixel grid of the line it gives and the
// half pixel that thinning wobbles by.
constexpr double kMostRun = 80.0;
constexpr double kStraightness = 1.5;
// A free end's last segment, shorter than a run, is read on into the long segment beyond the most
// run only when it lies within this distance of the line they give: bent off it by more, it is
// thinning's hook into a crossing, which would tilt the run's line.
constexpr double kEndOnLine = 0.5;
// Two strokes at 2 degrees run together for about the sum of their widths over the sine of the
// angle: up to this far for the widest strokes.
constexpr double kMostGap = 300.0;
// The two pieces lie on one line: their runs within this angle of each other and each end
// within this distance of the other's line (either end may lie a pixel off the stroke's axis).
constexpr double kMostTurn = 2.0 * kTracePi / 180.0;
constexpr double kMostOffLine = 2.0;
// How far off the ink a pixel centre may be for the join still to run on the ink.
constexpr double kInkReach = 1.0;
// Fewer polylines than this to a band cost more in threads than they save.
constexpr int32_t kLeastPerBand = 512;
// Cells of the grid the ends are looked up in.
constexpr double kCell = 64.0;
// Late joins read a run past a free end's last segment this short, however it bends off the run:
// thinning's hook into the crossing there, which the join drops.
constexpr double kLongestEndHook = 8.0;
// A longer last segment, shorter than a run, is read past as a hook too where it is straight and
// its end keeps this close to the run's line: the stroke's end drawn aside into a crossing's ink.
constexpr double kLongHookOffLine = 4.0;
// The runs and the join become one segment when every vertex between the runs' far ends keeps
// within this distance of it: the wobble of thinning, well inside any stroke.
constexpr double kThroughReach = 1.0;
// Late, two pieces that run on past each other's ends along one line (thinning traced the stroke
// twice there) are joined too, by as much as a least run, where both runs keep to the one segment
// that then replaces them.
constexpr double kMostOverlap = kLeastRun;
// A polyline turns off a run where what lies past the vertex, read this far along it, leaves the
// run's line by more than the half pixel that thinning wobbles by; what lies past is then at least
// that long (shorter, it is a hook at a free end).
constexpr double kTailReach = 8.0;
constexpr double kWobble = 0.5;

// How far a segment from (x0, y0) to (x1, y1) bows off its chord: about the bulge times half the
// chord, for the gentle bows that matter here.
double Bow(double bulge, double x0, double y0, double x1, double y1)
{
    return std::fabs(bulge) * std::hypot(x1 - x0, y1 - y0) / 2.0;
}

double BowOfSegment(const TraceVertex& start)
{
    return Bow(start.bulge, start.x, start.y, start.next->x, start.next->y);
}

} // namespace

bool StraightPieceJoiner::FindStraightEnd(TracePolyline* polyline, int end, bool pastHook, StraightEnd& out)
{
    if (polyline->closed || polyline->IsDegenerate())
        return false;
    const bool atStart = end == 0;
    TraceVertex* e = atStart ? polyline->First() : polyline->Last();
    if (FindStraightRun(polyline, end, e, out))
        return true;
    if (!pastHook || polyline->GetVertexCount() < 3)
        return false;
    TraceVertex* beforeHook = atStart ? e->next : e->prev;
    const double hook = TracePointDistance(Point2d(e->x, e->y), Point2d(beforeHook->x, beforeHook->y));
    if (hook > kLeastRun || !FindStraightRun(polyline, end, beforeHook, out))
        return false;
    const bool longHookOnItsStroke =
        BowOfSegment(atStart ? *e : *beforeHook) <= kWobble
        && TraceDistanceFromLine(Point2d(e->x, e->y), out.at, out.outward) <= kLongHookOffLine;
    if (hook > kLongestEndHook && !longHookOnItsStroke)
        return false;
    out.hook = e;
    return true;
}

bool StraightPieceJoiner::FindStraightRun(TracePolyline* polyline, int end, TraceVertex* e, StraightEnd& out)
{
    const bool atStart = end == 0;
    const TraceVertex* stop = atStart ? polyline->Last() : polyline->First();
    const auto inward = [atStart](TraceVertex* v) { return atStart ? v->next : v->prev; };
    // Where the run ends: the last vertex within the most run of the end, at least the one after it.
    const auto fromEnd = [e](const TraceVertex* v) {
        return (v->x - e->x) * (v->x - e->x) + (v->y - e->y) * (v->y - e->y);
    };
    // Where the next vertex lies past the most run, a run still too short is read on to it, when
    // the vertices before lie on its line.
    TraceVertex* far = inward(e);
    bool readPastRun = false;
    while (far != stop) {
        if (fromEnd(inward(far)) > kMostRun * kMostRun) {
            if (fromEnd(far) >= kLeastRun * kLeastRun)
                break;
            readPastRun = true;
        }
        far = inward(far);
    }
    const double straightness = readPastRun ? kEndOnLine : kStraightness;
    const Point2d at(e->x, e->y), behind(far->x, far->y);
    const double length = TracePointDistance(at, behind);
    if (length < kLeastRun)
        return false;
    const Point2d outward((at.x - behind.x) / length, (at.y - behind.y) / length);
    for (TraceVertex* v = inward(e); v != far; v = inward(v)) {
        if (TraceDistanceFromLine(Point2d(v->x, v->y), at, outward) > straightness)
            return false;
    }
    // Nor may a segment bow off the line between its vertices.
    for (TraceVertex* v = e; v != far; v = inward(v)) {
        const TraceVertex* start = atStart ? v : v->prev;
        if (BowOfSegment(*start) > straightness)
            return false;
    }
    out = {polyline, end, at, behind, outward, far};
    return true;
}

void StraightPieceJoiner::FindTurns(TracePolyline* polyline, std::vector<StraightEnd>& out)
{
    if (polyline->closed || polyline->IsDegenerate() || polyline->GetVertexCount() < 3)
        return;
    for (TraceVertex* v = polyline->First()->next; v != polyline->Last(); v = v->next) {
        for (int end = 0; end < 2; ++end) {
            StraightEnd run;
            if (!FindStraightRun(polyline, end, v, run))
                continue;
            // What lies past the vertex, away from the run, up to the first vertex a tail's reach
            // away: the polyline turns where that leaves the run's line by more than the wobble.
            const TraceVertex* tailEnd = end == 0 ? polyline->First() : polyline->Last();
            const TraceVertex* t = v;
            bool leaves = false;
            do {
                const TraceVertex* from = t;
                t = end == 0 ? t->prev : t->next;
                leaves = leaves || TraceDistanceFromLine(Point2d(t->x, t->y), run.at, run.outward) > kWobble
                         || BowOfSegment(end == 0 ? *t : *from) > kWobble;
            } while (t != tailEnd && std::hypot(t->x - v->x, t->y - v->y) < kTailReach);
            if (!leaves || std::hypot(t->x - v->x, t->y - v->y) < kTailReach)
                continue;
            run.turn = v;
            out.push_back(run);
        }
    }
}

std::vector<StraightPieceJoiner::StraightEnd> StraightPieceJoiner::FindEnds(
    const std::vector<TracePolyline*>& polylines) const
{
    // Each polyline's ends (and, late, its turns) are read on their own: bands of polylines at
    // once, gathered in order, free ends first.
    const auto count = static_cast<int32_t>(polylines.size());
    const int32_t bands = RowBands::Count(count, 0, kLeastPerBand);
    const bool late = seam_ == Seam::kOneSegmentThrough;
    std::vector<std::vector<StraightEnd>> found(static_cast<size_t>(bands)), turns(static_cast<size_t>(bands));
    // Room for every free end and turn ahead: a band's work must not throw.
    for (int32_t band = 0; band < bands; ++band) {
        const int32_t first = RowBands::Start(band, bands, 0, count), last = RowBands::Start(band + 1, bands, 0, count);
        found[static_cast<size_t>(band)].reserve(2 * static_cast<size_t>(last - first));
        size_t inner = 0;
        for (int32_t i = first; late && i < last; ++i)
            inner += static_cast<size_t>(std::max(0, polylines[static_cast<size_t>(i)]->GetVertexCount() - 2));
        turns[static_cast<size_t>(band)].reserve(2 * inner);
    }
    RowBands::Run(bands, [&](int32_t band) {
        const int32_t last = RowBands::Start(band + 1, bands, 0, count);
        for (int32_t i = RowBands::Start(band, bands, 0, count); i < last; ++i) {
            TracePolyline* polyline = polylines[static_cast<size_t>(i)];
            for (int end = 0; end < 2; ++end) {
                StraightEnd straight;
                if (FindStraightEnd(polyline, end, late, straight))
                    found[static_cast<size_t>(band)].push_back(straight);
            }
            if (late)
                FindTurns(polyline, turns[static_cast<size_t>(band)]);
        }
    });
    std::vector<StraightEnd> ends;
    for (const std::vector<StraightEnd>& some : found)
        ends.insert(ends.end(), some.begin(), some.end());
    for (const std::vector<StraightEnd>& some : turns)
        ends.insert(ends.end(), some.begin(), some.end());
    return ends;
}

bool StraightPieceJoiner::Continues(const StraightEnd& a, const StraightEnd& b) const
{
    if (a.polyline == b.polyline || TraceDistanceFromLine(b.at, a.at, a.outward) > kMostOffLine
        || TraceDistanceFromLine(a.at, b.at, b.outward) > kMostOffLine)
        return false;
    const double gap = TracePointDistance(a.at, b.at);
    const double ahead = (b.at.x - a.at.x) * a.outward.x + (b.at.y - a.at.y) * a.outward.y;
    if (gap > kMostGap || ahead <= -MostOverlap())
        return false;
    const double facing = -(a.outward.x * b.outward.x + a.outward.y * b.outward.y);
    if (facing < std::cos(kMostTurn))
        return false;
    if (ahead <= 0.0 && !OnOneSegment(a, b))
        return false;
    return ink_.Along(a.at, b.at, kInkReach);
}

double StraightPieceJoiner::MostOverlap() const
{
    return seam_ == Seam::kOneSegmentThrough ? kMostOverlap : 0.0;
}

bool StraightPieceJoiner::OnOneSegment(const StraightEnd& a, const StraightEnd& b)
{
    return RunOnChord(a, a, b) && RunOnChord(b, a, b);
}

bool StraightPieceJoiner::RunOnChord(const StraightEnd& run, const StraightEnd& a, const StraightEnd& b)
{
    const Point2d from(a.far->x, a.far->y), to(b.far->x, b.far->y);
    const double length = TracePointDistance(from, to);
    if (length <= 0.0)
        return false;
    const Point2d along((to.x - from.x) / length, (to.y - from.y) / length);
    const bool towardLast = run.end == 1;
    const TraceVertex* endVertex = towardLast ? run.polyline->Last() : run.polyline->First();
    if (run.hook)
        endVertex = towardLast ? endVertex->prev : endVertex->next;
    if (run.turn)
        endVertex = run.turn;
    for (const TraceVertex* v = run.far; v != endVertex; v = towardLast ? v->next : v->prev) {
        const TraceVertex* next = towardLast ? v->next : v->prev;
        const double bulge = towardLast ? v->bulge : next->bulge;
        if (bulge != 0.0 || TraceDistanceFromLine(Point2d(next->x, next->y), from, along) > kThroughReach)
            return false;
    }
    return true;
}

void StraightPieceJoiner::JoinPieces(const StraightEnd& a, const StraightEnd& b) const
{
    const bool oneSegment = seam_ == Seam::kOneSegmentThrough && OnOneSegment(a, b);
    TracePolyline* into = a.polyline;
    TracePolyline* from = b.polyline;
    DropHook(*into, a.hook);
    DropHook(*from, b.hook);
    TracePolyline::FaceForJoin(*into, a.end, *from, b.end);
    // The join is a segment of the stroke: it takes the width of the run before it.
    TraceVertex* last = into->Last();
    last->startWidth = last->prev->startWidth;
    into->TakeVertices(*from);
    if (oneSegment)
        MakeOneSegment(*into, a, b);
}

bool StraightPieceJoiner::JoinAtTurn(const StraightEnd& a, const StraightEnd& b) const
{
    TracePolyline& cut = *b.polyline;
    const std::vector<TraceVertexValues> values = VertexValuesOf(cut);
    const auto at = static_cast<std::ptrdiff_t>(VertexIndexOf(cut, b.turn));
    // The polyline's values up to the turn and from it on: the run and what lies past it.
    std::vector<TraceVertexValues> after(values.begin() + at, values.end());
    std::vector<TraceVertexValues> before(values.begin(), values.begin() + at + 1);
    before.back().startWidth = values[static_cast<size_t>(at) - 1].startWidth;
    const std::vector<TraceVertexValues>& run = b.end == 0 ? after : before;
    std::vector<TraceVertexValues>& past = b.end == 0 ? before : after;
    RebuildFromValues(cut, run);
    StraightEnd piece;
    if (!FindStraightRun(&cut, b.end, b.end == 0 ? cut.First() : cut.Last(), piece)) {
        RebuildFromValues(cut, values); // not so: the run was read from these same vertices
        return false;
    }
    JoinPieces(a, piece);
    DropStretchOnLine(past, b.end == 0, run, a);
    RebuildFromValues(cut, past);
    if (!cut.allStraight)
        cut.Flatten(TracePolyline::kFlattenPieces);
    return cut.GetVertexCount() < 2;
}

void StraightPieceJoiner::DropStretchOnLine(std::vector<TraceVertexValues>& past, bool turnIsLast,
                                            const std::vector<TraceVertexValues>& run, const StraightEnd& a)
{
    const double runLength = TracePointDistance(a.at, a.behind);
    const auto alongLine = [&](const TraceVertexValues& v) {
        return (v.x - a.at.x) * a.outward.x + (v.y - a.at.y) * a.outward.y;
    };
    const auto nearLine = [&](const TraceVertexValues& v) {
        return TraceDistanceFromLine(Point2d(v.x, v.y), a.at, a.outward) <= kMostOffLine;
    };
    // How far along a's line the join keeps the stroke: to the turn, and on along the run from it
    // while the run keeps to the line. Farther on, a stretch of what lay past the turn is the rest
    // of a stroke, not one traced twice.
    double reach = alongLine(turnIsLast ? past.back() : past.front());
    for (size_t k = 0; k < run.size(); ++k) {
        const TraceVertexValues& v = run[turnIsLast ? k : run.size() - 1 - k];
        if (!nearLine(v))
            break;
        reach = std::max(reach, alongLine(v));
    }
    // On the line, from no farther back along it than a's run to no farther on than the join reaches
    // and a hook's length more (thinning overshoots the turn into the junction by a few pixels).
    const auto onLine = [&](const TraceVertexValues& v) {
        const double along = alongLine(v);
        return along >= -runLength && along <= reach + kLongestEndHook && nearLine(v);
    };
    // How many vertices from the turn on lie on it, with straight segments between: all but the
    // last of them go.
    const auto straightOnLine = [&](size_t k) {
        const TraceVertexValues& v = past[turnIsLast ? past.size() - 1 - k : k];
        const TraceVertexValues& start = turnIsLast ? v : past[k - 1];
        const TraceVertexValues& end = turnIsLast ? past[past.size() - k] : v;
        return Bow(start.bulge, start.x, start.y, end.x, end.y) <= kMostOffLine && onLine(v);
    };
    size_t on = 1;
    while (on < past.size() && straightOnLine(on))
        ++on;
    if (on == past.size()) {
        past.clear();
        return;
    }
    const auto dropped = static_cast<std::ptrdiff_t>(on - 1);
    if (turnIsLast)
        past.erase(past.end() - dropped, past.end());
    else
        past.erase(past.begin(), past.begin() + dropped);
    // What is left shorter than a hook is the end of a run that thinning bent into the ink there.
    if (VertexPathLength(past) < kLongestEndHook)
        past.clear();
}

void StraightPieceJoiner::DropHook(TracePolyline& polyline, TraceVertex* hook)
{
    if (!hook)
        return;
    const bool atLast = hook == polyline.Last();
    polyline.RemoveVertex(hook);
    if (atLast) {
        // The vertex before it ends the polyline now: it starts no segment.
        polyline.Last()->bulge = 0.0;
        polyline.Last()->startWidth = 0.0;
    }
}

// After the join, the path runs from a's far vertex through a's end and b's end to b's far vertex.
void StraightPieceJoiner::MakeOneSegment(TracePolyline& joined, const StraightEnd& a, const StraightEnd& b)
{
    // The segment is the longer run's stroke.
    const bool aLonger = TracePointDistance(a.at, a.behind) >= TracePointDistance(b.at, b.behind);
    const double width = aLonger ? a.far->startWidth : b.far->prev->startWidth;
    joined.RemoveVerticesBetween(a.far, b.far);
    a.far->startWidth = width;
}

std::vector<TracePolyline*> StraightPieceJoiner::Join(const std::vector<TracePolyline*>& polylines)
{
    const std::vector<StraightEnd> ends = FindEnds(polylines);
    joined_.clear();
    if (ends.size() < 2)
        return {};
    const PointCellGrid grid(ends, [](const StraightEnd& e) { return e.at; }, kCell);

    // Each free end's partner: the nearest end or turn that continues it. The ends are looked at
    // on their own, bands of them at once.
    std::vector<int> partner(ends.size(), -1);
    const auto findPartner = [&](size_t i) {
        const StraightEnd& a = ends[i];
        if (a.turn)
            return;
        const Point2d reach(a.at.x + kMostGap * a.outward.x, a.at.y + kMostGap * a.outward.y);
        const Point2d back(a.at.x - MostOverlap() * a.outward.x, a.at.y - MostOverlap() * a.outward.y);
        // Of a free end and a turn as near, the free end: a turn where a polyline's last segment
        // begins is the same place as its end read past a hook, and the join drops the hook.
        double nearest = kMostGap;
        grid.ForEachNear(back, reach, kMostOffLine, [&](int j) {
            const double gap = TracePointDistance(a.at, ends[j].at);
            const bool nearer = gap < nearest || (gap == nearest && (partner[i] < 0 || !ends[j].turn));
            if (nearer && Continues(a, ends[j])) {
                nearest = gap;
                partner[i] = j;
            }
        });
    };
    const auto endCount = static_cast<int32_t>(ends.size());
    const int32_t endBands = RowBands::Count(endCount, 0, kLeastPerBand);
    RowBands::Run(endBands, [&](int32_t band) {
        const int32_t last = RowBands::Start(band + 1, endBands, 0, endCount);
        for (int32_t i = RowBands::Start(band, endBands, 0, endCount); i < last; ++i)
            findPartner(static_cast<size_t>(i));
    });
    // A turn takes the nearest of the free ends that take it.
    for (size_t i = 0; i < ends.size(); ++i) {
        const int j = partner[i];
        if (j < 0 || !ends[static_cast<size_t>(j)].turn)
            continue;
        const int taken = partner[static_cast<size_t>(j)];
        if (taken < 0 || TracePointDistance(ends[i].at, ends[static_cast<size_t>(j)].at)
                             < TracePointDistance(ends[static_cast<size_t>(taken)].at, ends[static_cast<size_t>(j)].at))
            partner[static_cast<size_t>(j)] = static_cast<int>(i);
    }

    // Pieces whose ends take each other are joined, each polyline once.
    std::vector<TracePolyline*> emptied;
    std::unordered_set<const TracePolyline*> joined;
    const auto isJoined = [&](const TracePolyline* p) { return joined.count(p) != 0; };
    for (size_t i = 0; i < ends.size(); ++i) {
        const int j = partner[i];
        if (ends[i].turn || j < 0 || partner[static_cast<size_t>(j)] != static_cast<int>(i))
            continue;
        const StraightEnd& b = ends[static_cast<size_t>(j)];
        if ((!b.turn && static_cast<size_t>(j) < i) || isJoined(ends[i].polyline) || isJoined(b.polyline))
            continue;
        if (b.turn) {
            if (JoinAtTurn(ends[i], b))
                emptied.push_back(b.polyline);
        } else {
            JoinPieces(ends[i], b);
            emptied.push_back(b.polyline);
        }
        joined.insert(ends[i].polyline);
        joined.insert(b.polyline);
        joined_.push_back(ends[i].polyline);
    }
    return emptied;
}
