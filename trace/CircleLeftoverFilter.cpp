#include "trace/CircleLeftoverFilter.h"

#include "drawing/Point2d.h"
#include "trace/PointCellGrid.h"
#include "trace/TraceCircle.h"
#include "trace/TraceGeometry.h"
#include "trace/TraceInk.h"
#include "trace/TracePolyline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace {

// Whether a segment starts at the vertex: every vertex of a closed polyline, all but the last of an open one.
bool StartsSegment(const TracePolyline& polyline, const TraceVertex* v)
{
    return polyline.closed || v != polyline.Last();
}

// How far past half the circle's width a point of a piece on its stroke may lie: the rounding of
// the skeleton's pixels.
constexpr double kStrokeSlack = 1.0;
// How much farther the ends of a piece may lie, along its first and last stretch of the circle's width.
constexpr double kEndSlack = 1.0;
// The widths of a piece and its circle alike: within this share of the circle's width, or a pixel.
constexpr double kWidthShare = 0.5;
constexpr double kWidthSlack = 1.0;
// Points along a segment at most this far apart are checked.
constexpr double kStep = 1.0;
// The cells of the grid the polylines' first vertices are sorted into.
constexpr double kCell = 64.0;

double Length(const TracePolyline& polyline)
{
    double length = 0.0;
    const TraceVertex* first = polyline.First();
    for (const TraceVertex* v = first; v && StartsSegment(polyline, v); v = v->next) {
        length += std::hypot(v->next->x - v->x, v->next->y - v->y);
        if (v->next == first)
            break;
    }
    return length;
}

// The polyline's stroke width weighted by the length of its segments, of those whose width was
// measured; 0 when none was (a piece within a junction's ink).
double MeasuredWidth(const TracePolyline& polyline)
{
    double weighted = 0.0, length = 0.0;
    const TraceVertex* first = polyline.First();
    for (const TraceVertex* v = first; v && StartsSegment(polyline, v); v = v->next) {
        const double chord = std::hypot(v->next->x - v->x, v->next->y - v->y);
        if (v->startWidth > 0.0) {
            weighted += v->startWidth * chord;
            length += chord;
        }
        if (v->next == first)
            break;
    }
    return length > 0.0 ? weighted / length : 0.0;
}

double Stray(const TraceCircle& circle, double x, double y)
{
    return std::fabs(std::hypot(x - circle.centre.x, y - circle.centre.y) - circle.radius);
}

// Calls check(x, y, at) at points at most kStep apart along the segment from v to its next vertex,
// both ends included, `at` how far along its chord; whether every check held. A bulged segment's
// points lie off its chord, to its right for a positive bulge, by up to its sagitta (taken as a
// parabola, near enough for the arcs of a piece).
template <typename Check>
bool AllAlongSegment(const TraceVertex& v, Check check)
{
    const TraceVertex& w = *v.next;
    const double dx = w.x - v.x, dy = w.y - v.y;
    const double chord = std::hypot(dx, dy);
    const double sagitta = v.bulge * chord / 2.0;
    const int steps = std::max(1, static_cast<int>(std::ceil(chord / kStep)));
    for (int k = 0; k <= steps; ++k) {
        const double t = static_cast<double>(k) / steps;
        const double off = chord > 0.0 ? 4.0 * sagitta * t * (1.0 - t) / chord : 0.0;
        if (!check(v.x + t * dx + off * dy, v.y + t * dy - off * dx, t * chord))
            return false;
    }
    return true;
}

// The open polylines' ends, to tell whether another polyline's end meets one.
class OpenEnds {
public:
    explicit OpenEnds(const std::vector<TracePolyline*>& polylines)
    {
        for (const TracePolyline* polyline : polylines) {
            if (polyline->closed || !polyline->First())
                continue;
            ends_.push_back({Point2d(polyline->First()->x, polyline->First()->y), polyline});
            ends_.push_back({Point2d(polyline->Last()->x, polyline->Last()->y), polyline});
        }
        grid_ = std::make_unique<PointCellGrid>(ends_, [](const End& e) { return e.at; }, kCell);
    }

    // Whether an end of a polyline other than `own` lies within the reach of its end.
    bool Meets(const TracePolyline* own, const TraceVertex& end, double reach) const
    {
        const Point2d at(end.x, end.y);
        bool met = false;
        grid_->ForEachNear(at, at, reach, [&](int e) {
            const End& other = ends_[static_cast<size_t>(e)];
            met = met || (other.polyline != own && TracePointDistance(other.at, at) <= reach);
        });
        return met;
    }

private:
    struct End {
        Point2d at;
        const TracePolyline* polyline;
    };
    std::vector<End> ends_;
    std::unique_ptr<PointCellGrid> grid_;
};

// A run's widths and the widths of its circle alike: as a piece's (LiesWithin), or a little more
// apart, as the circle's width is measured on fewer places than a run's along its ring.
constexpr double kRunWidthSlack = 2.0;

// Follows the segments of an open polyline from the vertex on, forward or back, while they lie
// within the circle's stroke, as LiesWithin asks of a piece: farther only near `from` when it is the
// free end of the polyline. The run stops at a vertex before the polyline's far end; where it would
// take in all the rest, or its width is not alike, there is none (no segments).
struct RunAlong {
    int32_t segments = 0;
    double length = 0.0;
    TraceVertex* to = nullptr; // where the run ends
};

RunAlong FollowAlong(const TracePolyline& polyline, TraceVertex* from, bool forward, const TraceCircle& circle)
{
    const bool fromEnd = from == (forward ? polyline.First() : polyline.Last());
    const double endRun = fromEnd ? std::max(circle.width, kEndSlack) : 0.0;
    const TraceVertex* far = forward ? polyline.Last() : polyline.First();
    RunAlong run;
    double weighted = 0.0, measured = 0.0;
    TraceVertex* v = from;
    while (v != far) {
        const TraceVertex* start = forward ? v : v->prev;
        const double chord = std::hypot(start->next->x - start->x, start->next->y - start->y);
        // The circle's width is measured on fewer places than a segment's along its ring.
        const double reach = std::max(circle.width, start->startWidth) / 2.0 + kStrokeSlack;
        const bool within = AllAlongSegment(*start, [&](double x, double y, double at) {
            const double along = run.length + (forward ? at : chord - at);
            return Stray(circle, x, y) <= (along <= endRun ? reach + kEndSlack : reach);
        });
        if (!within)
            break;
        if (start->startWidth > 0.0) {
            weighted += start->startWidth * chord;
            measured += chord;
        }
        run.length += chord;
        ++run.segments;
        v = forward ? v->next : v->prev;
    }
    const double width = measured > 0.0 ? weighted / measured : 0.0;
    if (v == far
        || (width > 0.0 && std::fabs(width - circle.width) > std::max(kRunWidthSlack, kWidthShare * circle.width)))
        return {};
    run.to = v;
    return run;
}

// How far along the circle its points a and b lie apart (round the shorter way).
double AlongCircle(const TraceCircle& circle, const TraceVertex& a, const TraceVertex& b)
{
    const double turn = std::fabs(std::remainder(std::atan2(a.y - circle.centre.y, a.x - circle.centre.x)
                                                     - std::atan2(b.y - circle.centre.y, b.x - circle.centre.x),
                                                 2.0 * kTracePi));
    return turn * circle.radius;
}

// The direction in which the polyline leaves the vertex along its segment to the next vertex
// (forward) or to the previous one: an arc segment's tangent there.
double LeavingAngle(const TraceVertex& at, bool forward)
{
    const TraceVertex& to = forward ? *at.next : *at.prev;
    // A counter-clockwise arc leaves its start turned clockwise off its chord by half its turn, and
    // reaches its end turned counter-clockwise off it by as much.
    const double halfTurn = 2.0 * std::atan(forward ? at.bulge : to.bulge);
    const double chord = std::atan2(to.y - at.y, to.x - at.x);
    return forward ? chord - halfTurn : chord + halfTurn;
}

// The largest turn at a junction through which a stroke is taken to go on straight.
constexpr double kStraightOnTurn = 20.0 * kTracePi / 180.0;

// Whether the polyline goes on straight through the vertex into a run that lies forward of it or
// back: a stroke that runs into the circle's stroke at a slant and on along it, its own ink there.
// The stroke comes in along the chord from its first vertex at least `hook` back (past a hook that
// a junction drew), and goes on along the run's first segment where that leaves it or its chord.
bool GoesOnStraight(const TraceVertex& at, bool runForward, double hook, const TracePolyline& polyline)
{
    const TraceVertex* back = &at;
    const TraceVertex* outer = runForward ? polyline.First() : polyline.Last();
    do {
        back = runForward ? back->prev : back->next;
    } while (back != outer && std::hypot(back->x - at.x, back->y - at.y) < hook);
    const double arriving = std::atan2(at.y - back->y, at.x - back->x);
    const TraceVertex& on = runForward ? *at.next : *at.prev;
    const double chord = std::atan2(on.y - at.y, on.x - at.x);
    const auto straightOn = [&](double leaving) {
        return std::fabs(std::remainder(leaving - arriving, 2.0 * kTracePi)) < kStraightOnTurn;
    };
    return straightOn(LeavingAngle(at, runForward)) || straightOn(chord);
}

// How far past a straight end along its line the ink is read for a stroke going on off the ring.
constexpr double kLongestTouch = 100.0;
// How far the ink must go on off the ring for a stroke going on.
constexpr double kGoingOn = 4.0;

// Whether the ink goes on straight past the vertex along the line of the straight segment from
// `behind` to it, for kGoingOn past where that line leaves the circle's stroke: a straight stroke
// that runs along the ring where it touches the circle, not a piece of the ring.
bool InkGoesOnPast(const TraceVertex& at, const TraceVertex& behind, const TraceCircle& circle, const TraceInk& ink)
{
    if (!(behind.next == &at ? behind : at).StartsStraight())
        return false;
    const double chord = std::hypot(at.x - behind.x, at.y - behind.y);
    if (chord <= 0.0)
        return false;
    const double ux = (at.x - behind.x) / chord, uy = (at.y - behind.y) / chord;
    const double reach = circle.width / 2.0 + kStrokeSlack;
    double goneOn = 0.0;
    for (double d = kStep; d <= kLongestTouch && goneOn < kGoingOn; d += kStep) {
        const Point2d point(at.x + d * ux, at.y + d * uy);
        if (!ink.At(point))
            return false;
        if (Stray(circle, point.x, point.y) > reach)
            goneOn += kStep;
    }
    return goneOn >= kGoingOn;
}

// Whether vertex a of the open polyline comes before vertex b.
bool LiesBefore(const TraceVertex& a, const TraceVertex& b, const TracePolyline& polyline)
{
    for (const TraceVertex* v = &a; v != polyline.Last(); v = v->next) {
        if (v->next == &b)
            return true;
    }
    return false;
}

// Whether the run goes along the circle for more than its stroke is wide (a stroke that only ends
// in the ring or crosses it goes across), no farther than half round it.
bool GoesAlong(const TraceCircle& circle, const TraceVertex& from, const RunAlong& run)
{
    return run.segments > 0 && run.length <= kTracePi * circle.radius
           && AlongCircle(circle, from, *run.to) >= 2.0 * (circle.width + 2.0 * kStrokeSlack);
}

} // namespace

bool CircleLeftoverFilter::LiesWithin(const TracePolyline& polyline, const TraceCircle& circle)
{
    // A width not measured tells nothing: the piece's place along the stroke decides alone.
    const double width = MeasuredWidth(polyline);
    if (width > 0.0 && std::fabs(width - circle.width) > std::max(kWidthSlack, kWidthShare * circle.width))
        return false;
    const double reach = circle.width / 2.0 + kStrokeSlack;
    // An end the skeleton drew into the ink of a crossing stroke lies a little off the ring.
    const double endReach = reach + kEndSlack;
    const double endRun = std::max(circle.width, kEndSlack);
    const double length = Length(polyline);
    const auto stray = [&](double x, double y) {
        return std::fabs(std::hypot(x - circle.centre.x, y - circle.centre.y) - circle.radius);
    };
    const TraceVertex* first = polyline.First();
    if (!first || stray(first->x, first->y) > endReach)
        return false;
    double along = 0.0;
    for (const TraceVertex* v = first; StartsSegment(polyline, v); v = v->next) {
        const TraceVertex* w = v->next;
        const double dx = w->x - v->x, dy = w->y - v->y;
        const double chord = std::hypot(dx, dy);
        // A bulged segment's points lie off its chord, to its right for a positive bulge, by up
        // to its sagitta (taken as a parabola, near enough for the arcs of a piece).
        const double sagitta = v->bulge * chord / 2.0;
        const int steps = std::max(1, static_cast<int>(std::ceil(chord / kStep)));
        for (int k = 1; k <= steps; ++k) {
            const double t = static_cast<double>(k) / steps;
            const double off = chord > 0.0 ? 4.0 * sagitta * t * (1.0 - t) / chord : 0.0;
            const double at = along + t * chord;
            const bool nearEnd = !polyline.closed && (at <= endRun || at >= length - endRun);
            if (stray(v->x + t * dx + off * dy, v->y + t * dy - off * dx) > (nearEnd ? endReach : reach))
                return false;
        }
        along += chord;
        if (w == first)
            break;
    }
    return true;
}

std::vector<TracePolyline*> CircleLeftoverFilter::Leftovers(const std::vector<const TraceCircle*>& circles,
                                                            const std::vector<TracePolyline*>& polylines)
{
    std::vector<TracePolyline*> leftovers;
    std::vector<TracePolyline*> candidates;
    for (TracePolyline* polyline : polylines) {
        if (polyline->First())
            candidates.push_back(polyline);
    }
    if (circles.empty() || candidates.empty())
        return leftovers;
    const PointCellGrid grid(
        candidates, [](const TracePolyline* p) { return Point2d(p->First()->x, p->First()->y); }, kCell);
    std::vector<uint8_t> taken(candidates.size(), 0);
    const OpenEnds ends(candidates);
    const auto endsFree = [&](size_t i, double reach) {
        const TracePolyline& p = *candidates[i];
        return p.closed || (!ends.Meets(&p, *p.First(), reach) && !ends.Meets(&p, *p.Last(), reach));
    };
    for (const TraceCircle* circle : circles) {
        const double reach = circle->width / 2.0 + kStrokeSlack;
        const Point2d centre(circle->centre.x, circle->centre.y);
        // A piece longer than half the round would be a second circle or an arc of its own.
        const double longest = kTracePi * circle->radius;
        grid.ForEachNear(centre, centre, circle->radius + reach, [&](int index) {
            const auto i = static_cast<size_t>(index);
            // Most polylines in the circle's box are told apart by their first vertex.
            const TraceVertex* first = candidates[i]->First();
            const double firstStray = std::fabs(std::hypot(first->x - centre.x, first->y - centre.y) - circle->radius);
            if (taken[i] || firstStray > reach + kEndSlack || Length(*candidates[i]) > longest
                || !LiesWithin(*candidates[i], *circle) || !endsFree(i, reach + kEndSlack))
                return;
            taken[i] = 1;
            leftovers.push_back(candidates[i]);
        });
    }
    return leftovers;
}

std::vector<CircleLeftoverFilter::Run> CircleLeftoverFilter::EndRuns(const std::vector<const TraceCircle*>& circles,
                                                                    const std::vector<TracePolyline*>& polylines,
                                                                    const TraceInk& ink)
{
    std::vector<Run> runs;
    std::vector<TracePolyline*> open;
    for (TracePolyline* polyline : polylines) {
        if (!polyline->closed && polyline->GetVertexCount() >= 3)
            open.push_back(polyline);
    }
    if (circles.empty() || open.empty())
        return runs;
    const OpenEnds ends(polylines);
    // The ends: 2i the first of the i-th open polyline, 2i + 1 its last.
    std::vector<Point2d> endPoints;
    for (const TracePolyline* polyline : open) {
        endPoints.emplace_back(polyline->First()->x, polyline->First()->y);
        endPoints.emplace_back(polyline->Last()->x, polyline->Last()->y);
    }
    const PointCellGrid grid(endPoints, [](const Point2d& p) { return p; }, kCell);
    // Where the run from each end stops, that the runs from both ends leave a segment between them.
    std::vector<const TraceVertex*> runTo(endPoints.size(), nullptr);
    for (const TraceCircle* circle : circles) {
        const double endReach = circle->width / 2.0 + kStrokeSlack + kEndSlack;
        // How far a run goes along the ring, and a stroke comes in, for more than a crossing or a hook.
        const double leastAlong = circle->width + 2.0 * kStrokeSlack;
        const Point2d centre(circle->centre.x, circle->centre.y);
        grid.ForEachNear(centre, centre, circle->radius + endReach, [&](int index) {
            const auto e = static_cast<size_t>(index);
            const bool atStart = e % 2 == 0;
            TracePolyline& polyline = *open[e / 2];
            TraceVertex* end = atStart ? polyline.First() : polyline.Last();
            // Another polyline's end near, farther than a piece's ends are looked at: the stroke
            // may go on there, broken where it ran into the ring.
            if (runTo[e] || Stray(*circle, end->x, end->y) > endReach || ends.Meets(&polyline, *end, 2.0 * endReach))
                return;
            const RunAlong run = FollowAlong(polyline, end, atStart, *circle);
            if (!GoesAlong(*circle, *end, run))
                return;
            // A hook left at the new end (the stroke's own turn into the junction) would be taken
            // for the stroke's end by the passes after.
            const TraceVertex& kept = atStart ? *run.to->next : *run.to->prev;
            if (std::hypot(kept.x - run.to->x, kept.y - run.to->y) < leastAlong
                || GoesOnStraight(*run.to, !atStart, leastAlong, polyline)
                || InkGoesOnPast(*end, atStart ? *end->next : *end->prev, *circle, ink))
                return;
            if (const TraceVertex* otherTo = runTo[e ^ 1]) {
                const TraceVertex* firstTo = atStart ? run.to : otherTo;
                const TraceVertex* lastFrom = atStart ? otherTo : run.to;
                if (!LiesBefore(*firstTo, *lastFrom, polyline))
                    return;
            }
            runTo[e] = run.to;
            runs.push_back({&polyline, atStart ? end : run.to, atStart ? run.to : end});
        });
    }
    return runs;
}

void CircleLeftoverFilter::CutOff(const Run& run)
{
    TracePolyline& polyline = *run.polyline;
    if (run.from == polyline.First()) {
        while (polyline.First() != run.to)
            polyline.RemoveVertex(polyline.First());
    } else {
        while (polyline.Last() != run.from)
            polyline.RemoveVertex(polyline.Last());
        // The last vertex starts no segment.
        polyline.Last()->bulge = 0.0;
    }
    if (!polyline.allStraight)
        polyline.Flatten(TracePolyline::kFlattenPieces);
}
