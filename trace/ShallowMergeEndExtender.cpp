#include "trace/ShallowMergeEndExtender.h"

#include "trace/PointCellGrid.h"
#include "trace/TraceInk.h"
#include "trace/TracePolyline.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// An end segment is taken for its stroke's line only when it is this long: the line of a shorter
// one, carried on into the merged ink, strays off the stroke by more than the grid.
constexpr double kLeastRun = 70.0;
// A shorter end segment (one from a junction on the stroke to the fork, which thinning bends
// towards the other stroke) goes on along the line of the straight run behind it instead, from its
// end's foot on that line: the run's vertices keep within this of its chord, ...
constexpr double kRunSlack = 1.0;
// ... it is long enough to tell the stroke's line ...
constexpr double kLeastRunBehind = 40.0;
// ... the end lies this near its line (the fork pulls it aside by a few pixels at most; farther,
// the end segment turns off the stroke), and the end segment is at least this long (shorter ones
// are hooks, which the junction passes handle).
constexpr double kMostEndOff = 4.0;
constexpr double kLeastEndRun = 10.0;
// The run behind is looked for over at most this many segments.
constexpr int kMostRunSegments = 8;
// The line is carried on no farther than the length it was read on, as its tilt carries it off the
// stroke in proportion: a pixel's error over the run read stays within a pixel over the reach ...
constexpr double kMostReachPerRun = 1.0;
// ... and never farther than two strokes at a degree merge for.
constexpr double kMostReach = 200.0;
// Less is the grid's wobble at the fork.
constexpr double kLeastReach = 4.0;
// A free end of the other stroke may fall short of its ink's tip by its half width and this much.
constexpr double kTipSlack = 1.0;
// The other stroke's segment gives the line the end goes to when it is this long.
constexpr double kLeastOtherRun = 8.0;
// Strokes meeting at a steeper angle merge over a few pixels, which the junctions handle; lines
// more nearly parallel meet nowhere near.
constexpr double kMostSine = 0.5;   // 30 degrees
constexpr double kLeastSine = 0.01; // about half a degree
// The end lies near the other stroke: its distance from the other's line at most the two half
// widths and this much, as thinning forks only once the inks have parted by a few pixels and the
// end was trimmed back from the fork.
constexpr double kForkSlack = 5.0;
// How far off the ink a pixel centre may be for the carried end still to run on the ink.
constexpr double kInkReach = 0.75;
// The segments looked at for an end pass within this distance of it (the widest stroke).
constexpr double kWidestStroke = 12.0;
constexpr double kCell = 64.0;
// The stroke's other piece lies on the end's line: its segment within the straight joins' angle of
// the end segment and its nearer end within a pixel of the line (the joint then goes; farther off,
// the piece is as likely a close stroke's) ...
constexpr double kMostTurn = 2.0 * kTracePi / 180.0;
constexpr double kMostOffLine = 1.0;
// ... and, to be joined, as wide as the end's segment within the widths' rounding.
constexpr double kMostWidthStep = 0.5;
// A joint of the join that lies this near the line between its neighbours goes: the pieces are one
// straight stroke.
constexpr double kJointOnLine = 1.0;

} // namespace

bool ShallowMergeEndExtender::ReadFreeEnd(TracePolyline* polyline, bool atStart, FreeEnd& out)
{
    TraceVertex* e = atStart ? polyline->First() : polyline->Last();
    const TraceVertex* inner = atStart ? e->next : e->prev;
    const TraceVertex* segmentStart = atStart ? e : inner;
    if (!segmentStart->StartsStraight())
        return false;
    const Point2d at(e->x, e->y);
    const double length = TracePointDistance(at, Point2d(inner->x, inner->y));
    out.vertex = e;
    out.polyline = polyline;
    out.width = segmentStart->startWidth;
    if (length >= kLeastRun) {
        out.at = at;
        out.bent = at;
        out.outward = Point2d((e->x - inner->x) / length, (e->y - inner->y) / length);
        out.run = length;
        return true;
    }
    if (length < kLeastEndRun)
        return false;
    Point2d from;
    const double behind = StraightRunBehind(polyline, inner, atStart, from);
    if (behind < kLeastRunBehind)
        return false;
    const Point2d direction((inner->x - from.x) / behind, (inner->y - from.y) / behind);
    if (TraceDistanceFromLine(at, from, direction) > kMostEndOff)
        return false;
    // The end is laid on the run's line, at its foot.
    const double along = (at.x - from.x) * direction.x + (at.y - from.y) * direction.y;
    if (along <= behind)
        return false;
    out.at = Point2d(from.x + along * direction.x, from.y + along * direction.y);
    out.outward = direction;
    out.run = along;
    out.bent = at;
    return true;
}

double ShallowMergeEndExtender::StraightRunBehind(const TracePolyline* polyline, const TraceVertex* inner,
                                                 bool atStart, Point2d& from)
{
    const TraceVertex* stop = atStart ? polyline->Last() : polyline->First();
    const Point2d a(inner->x, inner->y);
    std::vector<Point2d> between;
    double best = 0.0;
    const TraceVertex* v = inner;
    for (int k = 0; k < kMostRunSegments && v != stop; ++k) {
        const TraceVertex* w = atStart ? v->next : v->prev;
        if (!(atStart ? v : w)->StartsStraight())
            break;
        const Point2d b(w->x, w->y);
        const double length = TracePointDistance(a, b);
        if (length <= best)
            break;
        const Point2d direction((a.x - b.x) / length, (a.y - b.y) / length);
        if (std::any_of(between.begin(), between.end(),
                        [&](const Point2d& p) { return TraceDistanceFromLine(p, b, direction) > kRunSlack; }))
            break;
        best = length;
        from = b;
        between.push_back(b);
        v = w;
    }
    return best;
}

double ShallowMergeEndExtender::MeetingReach(const FreeEnd& end, const Segment& segment)
{
    if (segment.polyline == end.polyline)
        return -1.0;
    const double sine = end.outward.x * segment.along.y - end.outward.y * segment.along.x;
    if (std::fabs(sine) < kLeastSine || std::fabs(sine) > kMostSine)
        return -1.0;
    // The end's signed distance from the segment's line, and how far on its own line it meets it.
    const double off = (end.at.x - segment.a.x) * segment.along.y - (end.at.y - segment.a.y) * segment.along.x;
    // An end segment bent off the run's line is taken for the fork's pull only where it bends
    // towards this segment; bent away, the run's line leads off the stroke.
    if (TracePointDistance(end.at, end.bent) > kRunSlack) {
        const double bentOff =
            (end.bent.x - segment.a.x) * segment.along.y - (end.bent.y - segment.a.y) * segment.along.x;
        if (std::fabs(bentOff) >= std::fabs(off) || bentOff * off < 0.0)
            return -1.0;
    }
    if (std::fabs(off) > (end.width + segment.width) / 2.0 + kForkSlack)
        return -1.0;
    const double reach = -off / sine;
    if (reach < kLeastReach || reach > kMostReach || reach > kMostReachPerRun * end.run)
        return -1.0;
    const Point2d meet = end.At(reach);
    const double on = (meet.x - segment.a.x) * segment.along.x + (meet.y - segment.a.y) * segment.along.y;
    // Where the segment ends its polyline, the stroke's ink goes on past it by the half width that
    // the trace takes off a free end: the two strokes may meet there, as at the tip of a narrow V.
    const TracePolyline& other = *segment.polyline;
    const double tip = segment.width / 2.0 + kTipSlack;
    const bool startsFree = !other.closed && segment.from == other.First();
    const bool endsFree = !other.closed && segment.from->next == other.Last();
    return on < (startsFree ? -tip : 0.0) || on > segment.length + (endsFree ? tip : 0.0) ? -1.0 : reach;
}

bool ShallowMergeEndExtender::OnLineAhead(const FreeEnd& end, const Segment& segment, double& nearest)
{
    if (segment.polyline == end.polyline)
        return false;
    const double sine = end.outward.x * segment.along.y - end.outward.y * segment.along.x;
    if (std::fabs(sine) > std::sin(kMostTurn))
        return false;
    const Point2d b = segment.At(segment.length);
    const auto ahead = [&end](const Point2d& p) {
        return (p.x - end.at.x) * end.outward.x + (p.y - end.at.y) * end.outward.y;
    };
    const double atA = ahead(segment.a), atB = ahead(b);
    if (std::max(atA, atB) <= 0.0)
        return false;
    const Point2d& near = atA < atB ? segment.a : b;
    if (TraceDistanceFromLine(near, end.at, end.outward) > kMostOffLine)
        return false;
    nearest = std::min(atA, atB);
    return true;
}

TraceVertex* ShallowMergeEndExtender::PieceEnd(const FreeEnd& end, const Segment& segment)
{
    const Point2d b = segment.At(segment.length);
    const bool fromA = (segment.a.x - b.x) * end.outward.x + (segment.a.y - b.y) * end.outward.y < 0.0;
    TraceVertex* near = fromA ? segment.from : segment.from->next;
    const TracePolyline& other = *segment.polyline;
    if (other.closed || (near != other.First() && near != other.Last()))
        return nullptr;
    return std::fabs(segment.width - end.width) <= kMostWidthStep ? near : nullptr;
}

void ShallowMergeEndExtender::DropJointIfOnLine(TracePolyline& polyline, TraceVertex* joint)
{
    const TraceVertex* before = joint->prev;
    const TraceVertex* after = joint->next;
    if (!before->StartsStraight() || !joint->StartsStraight())
        return;
    const double length = std::hypot(after->x - before->x, after->y - before->y);
    const Point2d along((after->x - before->x) / length, (after->y - before->y) / length);
    if (TraceDistanceFromLine(Point2d(joint->x, joint->y), Point2d(before->x, before->y), along) <= kJointOnLine)
        polyline.RemoveVertex(joint);
}

void ShallowMergeEndExtender::JoinPieces(const FreeEnd& end, TracePolyline& other, TraceVertex* to)
{
    TracePolyline& into = *end.polyline;
    TracePolyline::FaceForJoin(into, end.vertex == into.First() ? 0 : 1, other, to == other.First() ? 0 : 1);
    // The join is a segment of the stroke: it takes the width of the run before it.
    TraceVertex* last = into.Last();
    last->startWidth = last->prev->startWidth;
    into.TakeVertices(other);
}

void ShallowMergeEndExtender::Gather(const std::vector<TracePolyline*>& polylines, std::vector<FreeEnd>& ends,
                                     std::vector<Segment>& segments)
{
    for (TracePolyline* polyline : polylines) {
        if (polyline->GetVertexCount() < 2)
            continue;
        TraceVertex* v = polyline->First();
        const int count = polyline->closed ? polyline->GetVertexCount() : polyline->GetVertexCount() - 1;
        for (int k = 0; k < count; ++k, v = v->next) {
            const double length = std::hypot(v->next->x - v->x, v->next->y - v->y);
            if (!v->StartsStraight() || length < kLeastOtherRun)
                continue;
            const Point2d along((v->next->x - v->x) / length, (v->next->y - v->y) / length);
            segments.push_back({polyline, v, Point2d(v->x, v->y), along, length, v->startWidth});
        }
        if (polyline->closed)
            continue;
        for (const bool atStart : {true, false}) {
            FreeEnd end;
            if (ReadFreeEnd(polyline, atStart, end))
                ends.push_back(end);
        }
    }
}

std::vector<ShallowMergeEndExtender::Meeting> ShallowMergeEndExtender::Meetings(const std::vector<FreeEnd>& ends,
                                                                                const std::vector<Segment>& segments)
{
    std::vector<Meeting> meetings;
    const PointCellGrid grid(ends, [](const FreeEnd& end) { return end.at; }, kCell);
    for (size_t s = 0; s < segments.size(); ++s) {
        const Segment& segment = segments[s];
        // A long segment is looked along in pieces of a cell, not over the whole box it spans.
        const int pieces = std::max(1, static_cast<int>(std::ceil(segment.length / kCell)));
        const auto pointAt = [&segment, pieces](int k) { return segment.At(segment.length * k / pieces); };
        for (int k = 0; k < pieces; ++k) {
            grid.ForEachNear(pointAt(k), pointAt(k + 1), kWidestStroke, [&](int i) {
                const double reach = MeetingReach(ends[static_cast<size_t>(i)], segment);
                if (reach >= 0.0)
                    meetings.push_back({i, reach, static_cast<int>(s)});
            });
        }
    }
    std::sort(meetings.begin(), meetings.end());
    return meetings;
}

ShallowMergeEndExtender::SegmentsAlong::SegmentsAlong(const std::vector<Segment>& segments) : segments_(segments)
{
    for (size_t s = 0; s < segments.size(); ++s) {
        const int pieces = std::max(1, static_cast<int>(std::ceil(segments[s].length / kCell)));
        for (int k = 0; k <= pieces; ++k)
            points_.push_back({static_cast<int>(s), segments[s].At(segments[s].length * k / pieces)});
    }
    grid_ = std::make_unique<PointCellGrid>(points_, [](const SegmentPoint& p) { return p.at; }, kCell);
}

ShallowMergeEndExtender::SegmentsAlong::~SegmentsAlong() = default;

int ShallowMergeEndExtender::SegmentsAlong::PieceOnLine(const FreeEnd& end, double reach, double& nearest) const
{
    int found = -1;
    nearest = reach;
    grid_->ForEachNear(end.at, end.At(reach), kCell / 2.0 + kMostOffLine, [&](int i) {
        const int s = points_[static_cast<size_t>(i)].segment;
        double at = 0.0;
        if (OnLineAhead(end, segments_[static_cast<size_t>(s)], at) && at < nearest) {
            nearest = at;
            found = s;
        }
    });
    return found;
}

std::vector<TracePolyline*> ShallowMergeEndExtender::Extend(const std::vector<TracePolyline*>& polylines,
                                                            const std::function<bool(const TraceVertex*)>& isFree,
                                                            std::vector<TracePolyline*>* changed) const
{
    std::vector<FreeEnd> ends;
    std::vector<Segment> segments;
    Gather(polylines, ends, segments);
    if (ends.empty())
        return {};
    // The segments each end's line meets as the geometry allows, by end and nearest first; the ink
    // is read only until one of them is reached on it.
    const std::vector<Meeting> meetings = Meetings(ends, segments);
    const SegmentsAlong along(segments);
    std::vector<TracePolyline*> emptied;
    std::vector<const TracePolyline*> joined;
    const auto isJoined = [&joined](const TracePolyline* p) {
        return std::find(joined.begin(), joined.end(), p) != joined.end();
    };
    for (size_t m = 0; m < meetings.size(); ++m) {
        const Meeting& meeting = meetings[m];
        FreeEnd& end = ends[static_cast<size_t>(meeting.end)];
        const bool again = m > 0 && meetings[m - 1].end == meeting.end && meetings[m - 1].segment == meeting.segment;
        if (end.reach >= 0.0 || again || !ink_.Along(end.at, end.At(meeting.reach), kInkReach))
            continue;
        end.reach = meeting.reach;
        // Whether the end meets another figure is asked last, of the few that would move.
        if (isJoined(end.polyline) || !isFree(end.vertex))
            continue;
        double nearest = 0.0;
        const int piece = along.PieceOnLine(end, end.reach, nearest);
        // The stroke's other piece already runs on along this line: the two are one stroke. (The
        // vertices of a polyline joined before may be gone.)
        if (piece >= 0 && !isJoined(segments[static_cast<size_t>(piece)].polyline)) {
            const Segment& other = segments[static_cast<size_t>(piece)];
            TraceVertex* to = PieceEnd(end, other);
            if (to && nearest > 0.0 && isFree(to) && ink_.Along(end.at, Point2d(to->x, to->y), kInkReach)) {
                JoinPieces(end, *other.polyline, to);
                DropJointIfOnLine(*end.polyline, end.vertex);
                DropJointIfOnLine(*end.polyline, to);
                joined.push_back(end.polyline);
                joined.push_back(other.polyline);
                emptied.push_back(other.polyline);
                if (changed)
                    changed->push_back(end.polyline);
                continue;
            }
        }
        const Point2d to = end.At(end.reach);
        end.vertex->x = to.x;
        end.vertex->y = to.y;
        if (changed)
            changed->push_back(end.polyline);
    }
    return emptied;
}
