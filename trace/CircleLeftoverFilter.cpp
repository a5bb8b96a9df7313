#include "trace/CircleLeftoverFilter.h"

#include "drawing/Point2d.h"
#include "trace/PointCellGrid.h"
#include "trace/TraceCircle.h"
#include "trace/TraceGeometry.h"
#include "trace/TracePolyline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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
    // The open ends, by the index of their polyline.
    struct End {
        Point2d at;
        size_t polyline;
    };
    std::vector<End> ends;
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (candidates[i]->closed)
            continue;
        ends.push_back({Point2d(candidates[i]->First()->x, candidates[i]->First()->y), i});
        ends.push_back({Point2d(candidates[i]->Last()->x, candidates[i]->Last()->y), i});
    }
    const PointCellGrid endGrid(ends, [](const End& e) { return e.at; }, kCell);
    // Whether an end of another polyline lies within the reach of the piece's end.
    const auto meets = [&](size_t i, const TraceVertex* end, double reach) {
        const Point2d at(end->x, end->y);
        bool met = false;
        endGrid.ForEachNear(at, at, reach, [&](int e) {
            const End& other = ends[static_cast<size_t>(e)];
            met = met || (other.polyline != i && TracePointDistance(other.at, at) <= reach);
        });
        return met;
    };
    const auto endsFree = [&](size_t i, double reach) {
        const TracePolyline& p = *candidates[i];
        return p.closed || (!meets(i, p.First(), reach) && !meets(i, p.Last(), reach));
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
