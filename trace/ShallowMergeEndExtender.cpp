#include "trace/ShallowMergeEndExtender.h"

#include "trace/PointCellGrid.h"
#include "trace/TraceInk.h"
#include "trace/TracePolyline.h"

#include <algorithm>
#include <cmath>

namespace {

// An end segment is taken for its stroke's line only when it is this long: the line of a shorter
// one, carried on into the merged ink, strays off the stroke by more than the grid.
constexpr double kLeastRun = 70.0;
// The line is carried on at most this share of the length it was read on, as its tilt carries it
// off the stroke in proportion ...
constexpr double kMostReachPerRun = 0.4;
// ... and never farther than two strokes at a degree merge for.
constexpr double kMostReach = 200.0;
// Less is the grid's wobble at the fork.
constexpr double kLeastReach = 4.0;
// The other stroke's segment gives the line the end goes to when it is this long.
constexpr double kLeastOtherRun = 8.0;
// Strokes meeting at a steeper angle merge over a few pixels, which the junctions handle; lines
// more nearly parallel meet nowhere near.
constexpr double kMostSine = 0.5;   // 30 degrees
constexpr double kLeastSine = 0.01; // about half a degree
// The end lies in the other stroke's ink: its distance from the other's line at most the two half
// widths and a pixel of the pixel grid.
constexpr double kGridSlack = 1.0;
// How far off the ink a pixel centre may be for the carried end still to run on the ink.
constexpr double kInkReach = 0.75;
// The segments looked at for an end pass within this distance of it (the widest stroke).
constexpr double kWidestStroke = 12.0;
constexpr double kCell = 64.0;

} // namespace

bool ShallowMergeEndExtender::ReadFreeEnd(TracePolyline* polyline, bool atStart, FreeEnd& out)
{
    TraceVertex* e = atStart ? polyline->First() : polyline->Last();
    const TraceVertex* inner = atStart ? e->next : e->prev;
    const TraceVertex* segmentStart = atStart ? e : inner;
    if (!segmentStart->StartsStraight())
        return false;
    const double length = std::hypot(e->x - inner->x, e->y - inner->y);
    if (length < kLeastRun)
        return false;
    out.vertex = e;
    out.polyline = polyline;
    out.at = Point2d(e->x, e->y);
    out.outward = Point2d((e->x - inner->x) / length, (e->y - inner->y) / length);
    out.width = segmentStart->startWidth;
    out.run = length;
    return true;
}

double ShallowMergeEndExtender::ReachInto(const FreeEnd& end, const Segment& segment) const
{
    if (segment.polyline == end.polyline)
        return -1.0;
    const double length = TracePointDistance(segment.a, segment.b);
    if (length < kLeastOtherRun)
        return -1.0;
    const Point2d along((segment.b.x - segment.a.x) / length, (segment.b.y - segment.a.y) / length);
    const double sine = end.outward.x * along.y - end.outward.y * along.x;
    if (std::fabs(sine) < kLeastSine || std::fabs(sine) > kMostSine)
        return -1.0;
    // The end's signed distance from the segment's line, and how far on its own line it meets it.
    const double off = (end.at.x - segment.a.x) * along.y - (end.at.y - segment.a.y) * along.x;
    if (std::fabs(off) > (end.width + segment.width) / 2.0 + kGridSlack)
        return -1.0;
    const double reach = -off / sine;
    if (reach < kLeastReach || reach > kMostReach || reach > kMostReachPerRun * end.run)
        return -1.0;
    const Point2d meet(end.at.x + reach * end.outward.x, end.at.y + reach * end.outward.y);
    const double on = (meet.x - segment.a.x) * along.x + (meet.y - segment.a.y) * along.y;
    if (on < 0.0 || on > length || !ink_.Along(end.at, meet, kInkReach))
        return -1.0;
    return reach;
}

int ShallowMergeEndExtender::Extend(const std::vector<TracePolyline*>& polylines,
                                    const std::function<bool(const TraceVertex*)>& isFree) const
{
    std::vector<FreeEnd> ends;
    std::vector<Segment> segments;
    for (TracePolyline* polyline : polylines) {
        if (polyline->GetVertexCount() < 2)
            continue;
        const TraceVertex* v = polyline->First();
        const int count = polyline->closed ? polyline->GetVertexCount() : polyline->GetVertexCount() - 1;
        for (int k = 0; k < count; ++k, v = v->next) {
            if (v->StartsStraight() && std::hypot(v->next->x - v->x, v->next->y - v->y) >= kLeastOtherRun)
                segments.push_back({polyline, Point2d(v->x, v->y), Point2d(v->next->x, v->next->y), v->startWidth});
        }
        if (polyline->closed)
            continue;
        for (const bool atStart : {true, false}) {
            FreeEnd end;
            if (ReadFreeEnd(polyline, atStart, end))
                ends.push_back(end);
        }
    }
    if (ends.empty())
        return 0;
    // Each end goes to the nearest crossing of its line with a segment it merges with; the ends
    // move only once every end has been read, so that the order of the polylines does not count.
    const PointCellGrid grid(ends, [](const FreeEnd& end) { return end.at; }, kCell);
    for (const Segment& segment : segments) {
        // A long segment is looked along in pieces of a cell, not over the whole box it spans.
        const int pieces = std::max(1, static_cast<int>(std::ceil(TracePointDistance(segment.a, segment.b) / kCell)));
        const auto pointAt = [&segment, pieces](int k) {
            const double t = static_cast<double>(k) / pieces;
            return Point2d(segment.a.x + t * (segment.b.x - segment.a.x),
                           segment.a.y + t * (segment.b.y - segment.a.y));
        };
        for (int k = 0; k < pieces; ++k) {
            grid.ForEachNear(pointAt(k), pointAt(k + 1), kWidestStroke, [&](int i) {
                FreeEnd& end = ends[static_cast<size_t>(i)];
                const double reach = ReachInto(end, segment);
                if (reach >= 0.0 && (end.reach < 0.0 || reach < end.reach))
                    end.reach = reach;
            });
        }
    }
    int moved = 0;
    for (const FreeEnd& end : ends) {
        // Whether the end meets another figure is asked last, of the few that would move.
        if (end.reach < 0.0 || !isFree(end.vertex))
            continue;
        end.vertex->x = end.at.x + end.reach * end.outward.x;
        end.vertex->y = end.at.y + end.reach * end.outward.y;
        ++moved;
    }
    return moved;
}
