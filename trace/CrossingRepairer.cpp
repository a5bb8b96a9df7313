#include "trace/CrossingRepairer.h"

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

// The straight run behind a place: at least this long (a curve's piece turns within it) and read
// up to this far, every vertex within the pixel grid of the line it gives and the half pixel that
// thinning wobbles by.
constexpr double kLeastRun = 25.0;
// A shorter piece, a whole polyline with both ends free, is the stretch of a stroke between two
// close crossings: it is joined to a run whose line it lies on all its length, at least this long.
constexpr double kLeastPiece = 3.0;
constexpr double kMostRun = 80.0;
constexpr double kStraightness = 1.5;
// A free end's last segment, shorter than a run, is read on into the long segment beyond the most
// run only when it lies within this distance of the line they give: bent off it by more, it is
// thinning's hook into a crossing, which would tilt the run's line.
constexpr double kEndOnLine = 0.5;
// A polyline turns off the run where the piece past the vertex, read this far, leaves the run's
// line by this angle or more; at a shallow crossing the piece runs along the merged ink of the two
// strokes first, and is read on as far again.
constexpr double kTailReach = 8.0;
constexpr double kFarTailReach = 2.0 * kTailReach;
constexpr double kLeastTurn = 20.0 * kTracePi / 180.0;
// What lay past the turn on one side alone, shorter than this, is the end of the run that thinning
// bent into the crossing's ink, which the crossing stroke's own trace covers: it goes.
constexpr double kLongestHook = kTailReach;
// A turn that the junction drew off the run's line, a short step past the run's last vertex: the run
// is read from that vertex, and the step goes. A longer step may trace the crossing stroke's own
// ink, which its piece keeps.
constexpr double kLongestStep = 5.0;
// A free end that thinning bent into the crossing's ink by less than a turn leaves the run's line
// by more than its straightness: the run is read from the vertex before such a hook.
constexpr double kLongestEndHook = kLongestHook;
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
// Widths alike: within a pixel, or this share of the wider for wide strokes; or both no more than
// 2 (a stroke one or two pixels wide measures 0 or 2 as the grid falls).
constexpr double kWidthShare = 0.3;
constexpr double kThinStroke = 2.0;
// How far off the ink a pixel centre may be for the join still to run on the ink.
constexpr double kInkReach = 1.0;
// Rounds of mending at most: a polyline that several crossings passed on wrongly is mended at
// one of them a round, and a short piece between crossings joins the runs on either side in turn.
constexpr int kRounds = 3;
// Fewer polylines than this to a band cost more in threads than they save.
constexpr int32_t kLeastPerBand = 512;
// Cells of the grid the places are looked up in.
constexpr double kCell = 64.0;
// A shallow crossing: the strokes' lines meet by more than two runs on one line may turn, and by
// less than a turn (sharper crossings are mended by the rounds). The ink the strokes share there
// is at most this long: two 5 px strokes crossing at 3 degrees share about 190 px.
constexpr double kLeastShallowTurn = 2.0 * kMostTurn;
constexpr double kLongestSharedInk = 200.0;

} // namespace

bool CrossingRepairer::ReadRun(const TraceVertex* vertex, bool forward, const TraceVertex* stop, RunEnd& out,
                               bool atFreeEnd)
{
    const auto inward = [forward](const TraceVertex* v) { return forward ? v->prev : v->next; };
    const auto fromVertex = [vertex](const TraceVertex* v) {
        return (v->x - vertex->x) * (v->x - vertex->x) + (v->y - vertex->y) * (v->y - vertex->y);
    };
    // Where the polyline goes on past the vertex, a short segment next to it (thinning's step into
    // the crossing) is read on into the long one beyond.
    // At a free end too, the last segment before a long one is read on into it, when on its line.
    const TraceVertex* far = inward(vertex);
    bool readPastRun = false;
    const auto readsOn = [&](const TraceVertex* v) {
        if (fromVertex(inward(v)) <= kMostRun * kMostRun)
            return true;
        if (fromVertex(v) >= kLeastRun * kLeastRun)
            return false;
        readPastRun = readPastRun || atFreeEnd;
        return true;
    };
    while (far != stop && readsOn(far))
        far = inward(far);
    const double straightness = readPastRun ? kEndOnLine : kStraightness;
    const Point2d at(vertex->x, vertex->y), behind(far->x, far->y);
    const double length = TracePointDistance(at, behind);
    const bool piece = length < kLeastRun;
    if (piece && !(atFreeEnd && far == stop && length >= kLeastPiece))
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
        if (TraceDistanceFromLine(Point2d(v->x, v->y), at, outward) > straightness)
            return false;
    }
    out.piece = piece;
    out.at = at;
    out.behind = behind;
    out.outward = outward;
    out.forward = forward;
    out.vertex = vertex;
    return true;
}

bool CrossingRepairer::ReadFreeEndRun(const TraceVertex* end, bool forward, const TraceVertex* stop, RunEnd& out)
{
    out.hooked = false;
    if (ReadRun(end, forward, stop, out, true))
        return true;
    // The run up to the vertex before a short hook; a hook that turns off the run by a turn's angle
    // is read as a turn.
    const TraceVertex* beforeHook = forward ? end->prev : end->next;
    const double hx = end->x - beforeHook->x, hy = end->y - beforeHook->y;
    const double hook = std::hypot(hx, hy);
    if (beforeHook == stop || hook <= 0.0 || hook > kLongestEndHook || !ReadRun(beforeHook, forward, stop, out))
        return false;
    if ((out.outward.x * hx + out.outward.y * hy) / hook <= std::cos(kLeastTurn))
        return false;
    out.hooked = true;
    return true;
}

bool CrossingRepairer::TurnsOff(const TraceVertex* vertex, const TraceVertex* tailEnd, bool forward, const RunEnd& run)
{
    // The piece past the vertex, read to its first vertex that far from it, leaves the run's line
    // by a turn; where it turns by less, it may still run along the merged ink of a shallow
    // crossing, and is read on once more.
    const TraceVertex* t = vertex;
    for (const double reach : {kTailReach, kFarTailReach}) {
        while (t != tailEnd && std::hypot(t->x - vertex->x, t->y - vertex->y) < reach)
            t = forward ? t->next : t->prev;
        const double tx = t->x - vertex->x, ty = t->y - vertex->y;
        const double tail = std::hypot(tx, ty);
        if (tail <= 0.0)
            return false;
        if ((run.outward.x * tx + run.outward.y * ty) / tail <= std::cos(kLeastTurn))
            return true;
        if (t == tailEnd)
            return false;
    }
    return false;
}

void CrossingRepairer::AddTurn(const RunEnd& run, std::vector<RunEnd>& out)
{
    // The run read at a turn and the same run read past a step from the next turn are one place;
    // the step goes.
    for (auto e = out.rbegin(); e != out.rend() && e->polyline == run.polyline; ++e) {
        if (e->vertex == run.vertex && e->forward == run.forward && e->turns) {
            e->stepped = e->stepped || run.stepped;
            return;
        }
    }
    out.push_back(run);
}

void CrossingRepairer::FindRunEnds(TracePolyline* polyline, std::vector<RunEnd>& out)
{
    if (polyline->closed || polyline->GetVertexCount() < 2)
        return;
    const TraceVertex* first = polyline->First();
    const TraceVertex* last = polyline->Last();
    RunEnd run;
    run.polyline = polyline;
    if (ReadFreeEndRun(last, true, first, run))
        out.push_back(run);
    if (ReadFreeEndRun(first, false, last, run))
        out.push_back(run);
    run.hooked = false;
    run.piece = false;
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
            const TraceVertex* stop = forward ? first : last;
            const TraceVertex* tailEnd = forward ? last : first;
            run.stepped = false;
            if (!ReadRun(v, forward, stop, run) || !TurnsOff(v, tailEnd, forward, run)) {
                // The junction may have drawn the turn off the line by a short step from the run.
                const TraceVertex* before = forward ? v->prev : v->next;
                if (before == stop || std::hypot(v->x - before->x, v->y - before->y) > kLongestStep
                    || !ReadRun(before, forward, stop, run) || !TurnsOff(before, tailEnd, forward, run))
                    continue;
                run.stepped = true;
            }
            run.turns = true;
            AddTurn(run, out);
            run.turns = false;
        }
        run.stepped = false;
    }
}

bool CrossingRepairer::OnOneLine(const RunEnd& a, const RunEnd& b)
{
    // Each run lies along the other's line all its length: a run that meets the other's end but
    // leaves its line by a degree or two is another stroke.
    if (TraceDistanceFromLine(b.at, a.at, a.outward) > kMostOffLine
        || TraceDistanceFromLine(a.at, b.at, b.outward) > kMostOffLine
        || TraceDistanceFromLine(b.behind, a.at, a.outward) > kMostDrift
        || TraceDistanceFromLine(a.behind, b.at, b.outward) > kMostDrift)
        return false;
    const double facing = -(a.outward.x * b.outward.x + a.outward.y * b.outward.y);
    return facing >= std::cos(kMostTurn);
}

bool CrossingRepairer::PieceOnRunsLine(const RunEnd& run, const RunEnd& piece)
{
    // A piece's own direction tells little over a few pixels: both its ends lie on the run's line,
    // and it points back at the run.
    return TraceDistanceFromLine(piece.at, run.at, run.outward) <= kMostOffLine
        && TraceDistanceFromLine(piece.behind, run.at, run.outward) <= kMostOffLine
        && run.outward.x * piece.outward.x + run.outward.y * piece.outward.y < 0.0;
}

bool CrossingRepairer::LiesBeyondPiece(const RunEnd& from, const RunEnd& piece, const RunEnd& other)
{
    const auto along = [&from](const Point2d& p) {
        return (p.x - from.at.x) * from.outward.x + (p.y - from.at.y) * from.outward.y;
    };
    const double pieceEnds = along(piece.behind);
    const double otherStarts = along(other.at);
    return otherStarts >= pieceEnds - kMostOverlap;
}

bool CrossingRepairer::WidthsAlike(const RunEnd& a, const RunEnd& b)
{
    const double wider = std::max(a.width, b.width);
    return wider <= kThinStroke || std::fabs(a.width - b.width) <= std::max(1.0, kWidthShare * wider);
}

bool CrossingRepairer::Continues(const RunEnd& a, const RunEnd& b) const
{
    if (a.polyline == b.polyline || (a.piece && b.piece))
        return false;
    const RunEnd& run = a.piece ? b : a;
    const RunEnd& other = a.piece ? a : b;
    if (other.piece ? !PieceOnRunsLine(run, other) : !OnOneLine(a, b))
        return false;
    const double gap = TracePointDistance(a.at, b.at);
    const double ahead = (other.at.x - run.at.x) * run.outward.x + (other.at.y - run.at.y) * run.outward.y;
    if (gap > kMostGap || ahead < -kMostOverlap)
        return false;
    return WidthsAlike(a, b) && ink_.Along(a.at, b.at, kInkReach);
}

void CrossingRepairer::Rejoin(const RunEnd& a, const RunEnd& b, std::vector<TracePolyline*>& emptied)
{
    // a's polyline as [run .. a's vertex, past the turn ..], b's as [past the turn .., b's vertex, run ..].
    if (!a.forward)
        a.polyline->Reverse();
    if (b.forward)
        b.polyline->Reverse();
    const size_t atA = VertexIndexOf(*a.polyline, a.vertex), atB = VertexIndexOf(*b.polyline, b.vertex);
    std::vector<TraceVertexValues> valuesA = VertexValuesOf(*a.polyline);
    const std::vector<TraceVertexValues> valuesB = VertexValuesOf(*b.polyline);
    // The runs joined straight through: the join takes the width of the run before it.
    std::vector<TraceVertexValues> through(valuesA.begin(), valuesA.begin() + static_cast<std::ptrdiff_t>(atA) + 1);
    through.back().startWidth = a.width;
    through.back().bulge = 0.0;
    through.insert(through.end(), valuesB.begin() + static_cast<std::ptrdiff_t>(atB), valuesB.end());
    // What lay past the turns, joined across the crossing's ink; a free end's hook goes, and so does
    // the step to a turn drawn off the line: the crossing stroke's piece starts at the turn.
    if (a.hooked)
        valuesA.resize(atA + 1);
    const size_t pastA = a.stepped ? atA + 1 : atA;
    const size_t pastB = b.hooked ? 0 : b.stepped ? atB - 1 : atB;
    const std::vector<TraceVertexValues> beyond = ValuesPastTurns(valuesA, pastA, valuesB, pastB, kLongestHook);
    a.polyline->corners.insert(a.polyline->corners.end(), b.polyline->corners.begin(), b.polyline->corners.end());
    RebuildFromValues(*a.polyline, through);
    RebuildFromValues(*b.polyline, beyond);
    if (b.polyline->GetVertexCount() < 2)
        emptied.push_back(b.polyline);
}

std::vector<CrossingRepairer::RunEnd> CrossingRepairer::GatherRunEnds(const std::vector<TracePolyline*>& polylines)
{
    // Each polyline's places are read on their own: bands of polylines at once, gathered in order.
    return RowBands::Gather<RunEnd>(polylines, kLeastPerBand, FindRunEnds);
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
        std::vector<int> others; // every place that continues it
        grid.ForEachNear(a.at, reach, kMostOffLine + kMostOverlap, [&](int j) {
            if (!Continues(a, ends[j]))
                return;
            const double gap = TracePointDistance(a.at, ends[j].at);
            if (partner[i] < 0 || gap < nearest) {
                nearest = gap;
                partner[i] = j;
            }
            others.push_back(j);
        });
        // A piece before the places beyond it is the one to take.
        const int best = partner[i];
        for (const int j : others) {
            const bool beyondPiece = ends[best].piece && LiesBeyondPiece(a, ends[best], ends[j]);
            if (ends[j].polyline != ends[best].polyline && !beyondPiece)
                ambiguous = true;
        }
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

bool CrossingRepairer::ReadRunBeforeAnyHook(const TraceVertex* end, bool forward, const TraceVertex* stop, RunEnd& out)
{
    // At a shallow crossing thinning may bend a free end into the shared ink by any angle: the run
    // is read from the vertex before such a hook, which goes.
    const TraceVertex* beforeHook = forward ? end->prev : end->next;
    if (beforeHook == stop || std::hypot(end->x - beforeHook->x, end->y - beforeHook->y) > kLongestEndHook
        || !ReadRun(beforeHook, forward, stop, out))
        return false;
    out.hooked = true;
    return true;
}

void CrossingRepairer::ReadFreeEnds(TracePolyline* polyline, std::vector<RunEnd>& out)
{
    if (polyline->closed || polyline->GetVertexCount() < 2)
        return;
    RunEnd run;
    run.polyline = polyline;
    for (const bool forward : {true, false}) {
        const TraceVertex* end = forward ? polyline->Last() : polyline->First();
        const TraceVertex* stop = forward ? polyline->First() : polyline->Last();
        if ((ReadFreeEndRun(end, forward, stop, run) || ReadRunBeforeAnyHook(end, forward, stop, run)) && !run.piece)
            out.push_back(run);
    }
}

int CrossingRepairer::FreeEndContinuing(const RunEnd& run, const Point2d& near, const RunEnd& other,
                                        const std::vector<RunEnd>& freeEnds, const PointCellGrid& grid) const
{
    // The free end lies where the polyline's other run comes into the shared ink, within the two
    // strokes' width and a hook's length of it.
    int found = -1;
    bool ambiguous = false;
    grid.ForEachNear(near, near, kLongestHook + std::max(run.width, other.width), [&](int j) {
        const RunEnd& end = freeEnds[static_cast<size_t>(j)];
        const double reach = kLongestHook + (end.width + other.width) / 2.0;
        if (end.polyline == run.polyline || TracePointDistance(end.at, near) > reach
            || !OnOneLineAcrossCrossing(end, run, (run.width + other.width) / 2.0))
            return;
        if (!WidthsAlike(end, run) || !ink_.Along(end.at, run.at, kInkReach))
            return;
        ambiguous = ambiguous || (found >= 0 && freeEnds[static_cast<size_t>(found)].polyline != end.polyline);
        found = j;
    });
    return ambiguous ? -1 : found;
}

bool CrossingRepairer::OnOneLineAcrossCrossing(const RunEnd& a, const RunEnd& b, double strokes)
{
    // Runs on either side of a shallow crossing end at its junctions, which lie off the strokes'
    // lines by up to half the two strokes' width: their line is the one through their far ends.
    // Each run points across the crossing at the other, and its vertex at the crossing lies within
    // that half width and a run's straightness of the line.
    const double length = TracePointDistance(a.behind, b.behind);
    if (length <= 0.0)
        return false;
    const Point2d along((b.behind.x - a.behind.x) / length, (b.behind.y - a.behind.y) / length);
    if (a.outward.x * along.x + a.outward.y * along.y < std::cos(kLeastTurn)
        || -(b.outward.x * along.x + b.outward.y * along.y) < std::cos(kLeastTurn))
        return false;
    const double offLine = strokes / 2.0 + kMostOffLine;
    return TraceDistanceFromLine(a.at, a.behind, along) <= offLine
        && TraceDistanceFromLine(b.at, a.behind, along) <= offLine;
}

bool CrossingRepairer::FindShallowCrossing(TracePolyline* polyline, const std::vector<RunEnd>& freeEnds,
                                           const PointCellGrid& grid, ShallowCrossing& out) const
{
    if (polyline->closed || polyline->GetVertexCount() < 3)
        return false;
    const TraceVertex* first = polyline->First();
    const TraceVertex* last = polyline->Last();
    const auto at = [](const TraceVertex* v) { return Point2d(v->x, v->y); };
    // Both junctions have a free end of another polyline beside them (FreeEndContinuing looks no
    // farther): only at such vertices are the runs read.
    double widest = 0.0;
    for (const TraceVertex* v = first; v != last; v = v->next)
        widest = std::max(widest, v->startWidth);
    const double reach = kLongestHook + widest;
    thread_local std::vector<bool> beside;
    beside.clear();
    for (const TraceVertex* v = first;; v = v->next) {
        bool found = false;
        grid.ForEachNear(at(v), at(v), reach, [&](int j) {
            const RunEnd& end = freeEnds[static_cast<size_t>(j)];
            found = found || (end.polyline != polyline && TracePointDistance(end.at, at(v)) <= reach);
        });
        beside.push_back(found);
        if (v == last)
            break;
    }
    size_t intoIndex = 1;
    for (const TraceVertex* into = first->next; into != last; into = into->next, ++intoIndex) {
        RunEnd before;
        before.polyline = polyline;
        if (!beside[intoIndex] || !ReadRun(into, true, first, before))
            continue;
        size_t outIndex = intoIndex;
        for (const TraceVertex* outOf = into; outOf != last; outOf = outOf->next, ++outIndex) {
            const double shared = TracePointDistance(at(into), at(outOf));
            if (shared > kLongestSharedInk)
                break;
            RunEnd after;
            after.polyline = polyline;
            if (!beside[outIndex] || !ReadRun(outOf, false, last, after))
                continue;
            // Both runs read toward the crossing: straight on, they point against each other.
            const double straightOn = -(before.outward.x * after.outward.x + before.outward.y * after.outward.y);
            if (straightOn > std::cos(kLeastShallowTurn) || straightOn <= std::cos(kLeastTurn))
                continue;
            if (!SharesInkBetween(into, outOf, before, after))
                continue;
            const int continuesAfter = FreeEndContinuing(after, before.at, before, freeEnds, grid);
            if (continuesAfter < 0)
                continue;
            const int continuesBefore = FreeEndContinuing(before, after.at, after, freeEnds, grid);
            if (continuesBefore < 0
                || freeEnds[static_cast<size_t>(continuesBefore)].polyline
                       == freeEnds[static_cast<size_t>(continuesAfter)].polyline)
                continue;
            out = {polyline, intoIndex, outIndex, continuesBefore, continuesAfter};
            return true;
        }
    }
    return false;
}

bool CrossingRepairer::SharesInkBetween(const TraceVertex* into, const TraceVertex* outOf, const RunEnd& before,
                                        const RunEnd& after)
{
    // The two lines cross on the stretch between (or within the strokes' width and a hook of it),
    // and the stretch keeps within both strokes' ink all along: it is the middle of their shared
    // ink, not a bend of one stroke.
    const double strokes = (before.width + after.width) / 2.0;
    Point2d crossing;
    const Point2d beforeFar(before.at.x + before.outward.x, before.at.y + before.outward.y);
    const Point2d afterFar(after.at.x + after.outward.x, after.at.y + after.outward.y);
    if (!IntersectTraceLines(before.at, beforeFar, after.at, afterFar, kTraceLinesInfinite, crossing))
        return false;
    const Point2d from(into->x, into->y), to(outOf->x, outOf->y);
    const double length = TracePointDistance(from, to);
    const double slack = strokes + kLongestHook;
    if (length > 0.0) {
        const double along = ((crossing.x - from.x) * (to.x - from.x) + (crossing.y - from.y) * (to.y - from.y)) / length;
        if (along < -slack || along > length + slack)
            return false;
    } else if (TracePointDistance(crossing, from) > slack) {
        return false;
    }
    // The junctions at either end lie where the inks start to merge, up to the strokes' width
    // and a hook's length off the other stroke's line.
    for (const TraceVertex* v = into;; v = v->next) {
        const Point2d p(v->x, v->y);
        const double reach = strokes + (v == into || v == outOf ? kLongestHook : kMostOffLine);
        if (TraceDistanceFromLine(p, before.at, before.outward) > reach
            || TraceDistanceFromLine(p, after.at, after.outward) > reach)
            return false;
        if (v == outOf)
            return true;
    }
}

void CrossingRepairer::SwapAcrossShallowCrossing(ShallowCrossing crossing, const std::vector<RunEnd>& freeEnds,
                                                 std::vector<TracePolyline*>& emptied)
{
    // The free end where the polyline comes into the shared ink goes on as its run after it, and
    // the one where it leaves goes on as its run before. The first with its free end last, the
    // other with its free end first.
    const RunEnd& endAtInto = freeEnds[static_cast<size_t>(crossing.continuesAfter)];
    const RunEnd& endAtOutOf = freeEnds[static_cast<size_t>(crossing.continuesBefore)];
    if (!endAtInto.forward)
        endAtInto.polyline->Reverse();
    if (endAtOutOf.forward)
        endAtOutOf.polyline->Reverse();
    const std::vector<TraceVertexValues> through = VertexValuesOf(*crossing.through);
    const std::vector<TraceVertexValues> toInto = VertexValuesOf(*endAtInto.polyline);
    const std::vector<TraceVertexValues> fromOutOf = VertexValuesOf(*endAtOutOf.polyline);
    // Each stroke straight on across the shared ink, from the last vertex of its run before the
    // junction to the first after the other: the junctions lie off the strokes' lines, toward the
    // middle, which goes, and so does a free end's hook.
    const auto junction = [](const RunEnd& end) {
        return static_cast<std::ptrdiff_t>(VertexIndexOf(*end.polyline, end.vertex));
    };
    std::vector<TraceVertexValues> leaving(toInto.begin(), toInto.begin() + junction(endAtInto));
    leaving.insert(leaving.end(), through.begin() + static_cast<std::ptrdiff_t>(crossing.outOf) + 1, through.end());
    std::vector<TraceVertexValues> coming(through.begin(), through.begin() + static_cast<std::ptrdiff_t>(crossing.into));
    coming.back().bulge = 0.0;
    coming.insert(coming.end(), fromOutOf.begin() + junction(endAtOutOf) + 1, fromOutOf.end());
    for (TracePolyline* stroke : {endAtInto.polyline, endAtOutOf.polyline})
        stroke->corners.insert(stroke->corners.end(), crossing.through->corners.begin(), crossing.through->corners.end());
    RebuildFromValues(*endAtInto.polyline, leaving);
    RebuildFromValues(*endAtOutOf.polyline, coming);
    crossing.through->RemoveAllVertices();
    emptied.push_back(crossing.through);
}

std::vector<TracePolyline*> CrossingRepairer::RepairShallowCrossings(const std::vector<TracePolyline*>& polylines) const
{
    std::vector<TracePolyline*> emptied;
    const std::vector<RunEnd> freeEnds = RowBands::Gather<RunEnd>(polylines, kLeastPerBand, ReadFreeEnds);
    if (freeEnds.size() < 2)
        return emptied;
    const PointCellGrid grid(freeEnds, [](const RunEnd& e) { return e.at; }, kCell);
    // Each polyline is looked at on its own, bands of them at once; the crossings found are
    // mended in the polylines' order, each polyline in one.
    std::vector<ShallowCrossing> found(polylines.size());
    RowBands::ForEach(static_cast<int32_t>(polylines.size()), kLeastPerBand, [&](int32_t i) {
        FindShallowCrossing(polylines[static_cast<size_t>(i)], freeEnds, grid, found[static_cast<size_t>(i)]);
    });
    std::unordered_set<const TracePolyline*> mended;
    for (const ShallowCrossing& crossing : found) {
        if (!crossing.through)
            continue;
        const TracePolyline* strokes[] = {crossing.through,
                                          freeEnds[static_cast<size_t>(crossing.continuesBefore)].polyline,
                                          freeEnds[static_cast<size_t>(crossing.continuesAfter)].polyline};
        if (std::any_of(std::begin(strokes), std::end(strokes), [&](const TracePolyline* p) { return mended.count(p) != 0; }))
            continue;
        mended.insert(std::begin(strokes), std::end(strokes));
        SwapAcrossShallowCrossing(crossing, freeEnds, emptied);
    }
    return emptied;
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
