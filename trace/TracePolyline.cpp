#include "trace/TracePolyline.h"

#include "trace/JunctionEnd.h"
#include "trace/TraceArc.h"
#include "trace/TraceCircle.h"
#include "trace/TraceGeometry.h"
#include "trace/TraceInk.h"
#include "trace/TraceOptions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

namespace {

constexpr double kStraightBulge = 1e-5;

bool IsBulged(const TraceVertex* v)
{
    return std::fabs(v->bulge) >= kStraightBulge;
}

Point2d PositionOf(const TraceVertex* v)
{
    return Point2d(v->x, v->y);
}

Point3d Position3dOf(const TraceVertex* v)
{
    return Point3d(v->x, v->y, v->z);
}

double Distance(double ax, double ay, double bx, double by)
{
    return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by));
}

double ConnectDistance()
{
    return static_cast<double>(TraceSettings.i_ConDis);
}

// Two vertices this near lie at one place: a segment between them has no length.
constexpr double kSamePlace = 1e-6;

// How far from the centre of an ink pixel a corner that a join puts may lie: the pixel's own
// half and one pixel more.
constexpr double kCornerInkReach = 1.5;

// Whether the corner that two joined ends would get where their lines cross stays on the ink,
// the corner and the two extensions to it. Without the ink only the distances decide.
bool CornerOnInk(const TraceInk* ink, const Point2d& end, const Point2d& corner, const Point2d& otherEnd)
{
    return !ink
           || (ink->Along(end, corner, kCornerInkReach) && ink->Along(corner, otherEnd, kCornerInkReach));
}

// The straight run of a polyline behind one of its ends, past the stretch next to the end that
// thinning bends into a junction of strokes: the line fitted to the polyline from `skip` to
// `skip + kRunLength` along it from the end, and the vertex nearest the end at or past `skip`.
struct EndRun {
    bool found = false;
    Point2d point;     // on the line
    Point2d direction; // unit, along the run towards the end
    TraceVertex* firstKept = nullptr;
    double skip = 0.0;
};

// The length of a run, and the least length of polyline that makes one.
constexpr double kRunLength = 30.0;
constexpr size_t kLeastRunSamples = 20;
// How far the polyline may stray from the fitted line for the run to be straight: the pixel grid.
constexpr double kRunStraightness = 0.75;
// How far two runs in a row of one straight stroke may turn from each other.
constexpr double kRunsTurn = 3.0 * kTracePi / 180.0;
// An end stretch that strays less from its run's line is not bent.
constexpr double kLeastBend = 1.0;
// Two runs that meet this sharply or more are no pieces of one stroke or curve: their corner is
// where their lines cross.
constexpr double kRunsAtCorner = 150.0 * kTracePi / 180.0;
// End segments that continue each other at least this straight belong to runs that do too.
constexpr double kEndsInLine = 170.0 * kTracePi / 180.0;

double OffRun(const Point2d& point, const Point2d& direction, double x, double y)
{
    return std::fabs((x - point.x) * direction.y - (y - point.y) * direction.x);
}

// The run from `skip` along the polyline from `end` towards `farEnd`, sampled every pixel.
EndRun RunBehindEnd(TraceVertex* end, TraceVertex* farEnd, bool forward, double skip)
{
    EndRun run;
    run.skip = skip;
    std::array<Point2d, static_cast<size_t>(kRunLength) + 2> samples;
    size_t count = 0;
    double along = 0.0;
    for (TraceVertex* a = end; a != farEnd && along < skip + kRunLength; a = forward ? a->next : a->prev) {
        TraceVertex* b = forward ? a->next : a->prev;
        const double segment = Distance(a->x, a->y, b->x, b->y);
        if (!run.firstKept && along + segment >= skip)
            run.firstKept = b;
        const double to = std::min(along + segment, skip + kRunLength);
        for (double t = std::max(skip, std::ceil(along)); t <= to && count < samples.size(); t += 1.0) {
            const double f = segment > 0.0 ? (t - along) / segment : 0.0;
            samples[count++] = Point2d(a->x + f * (b->x - a->x), a->y + f * (b->y - a->y));
        }
        along += segment;
    }
    if (!run.firstKept || count < kLeastRunSamples)
        return run;
    double cx = 0.0, cy = 0.0;
    for (size_t i = 0; i < count; ++i) {
        cx += samples[i].x;
        cy += samples[i].y;
    }
    cx /= static_cast<double>(count);
    cy /= static_cast<double>(count);
    double sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (size_t i = 0; i < count; ++i) {
        sxx += (samples[i].x - cx) * (samples[i].x - cx);
        syy += (samples[i].y - cy) * (samples[i].y - cy);
        sxy += (samples[i].x - cx) * (samples[i].y - cy);
    }
    const double angle = 0.5 * std::atan2(2.0 * sxy, sxx - syy);
    Point2d direction(std::cos(angle), std::sin(angle));
    const Point2d inward(samples[count - 1].x - samples[0].x, samples[count - 1].y - samples[0].y);
    if (direction.x * inward.x + direction.y * inward.y > 0.0)
        direction = Point2d(-direction.x, -direction.y);
    run.point = Point2d(cx, cy);
    run.direction = direction;
    for (size_t i = 0; i < count; ++i) {
        if (OffRun(run.point, direction, samples[i].x, samples[i].y) > kRunStraightness)
            return run;
    }
    run.found = true;
    return run;
}

Point2d ProjectOnRun(const EndRun& run, const Point2d& p)
{
    const double t = (p.x - run.point.x) * run.direction.x + (p.y - run.point.y) * run.direction.y;
    return Point2d(run.point.x + t * run.direction.x, run.point.y + t * run.direction.y);
}

// The start width of the segment at the end (0 the first, 1 the last).
double EndWidth(const TracePolyline& p, int32_t end)
{
    return end == 0 ? p.First()->startWidth : p.Last()->prev->startWidth;
}

// The straight run behind the end (0 the first, 1 the last vertex) of a piece of a straight stroke
// that meets strokes up to `reach` wide there; not found without a reach. The stroke runs on
// straight for a second run, which a curve, even of a large radius, does not; and the bent
// stretch before the run keeps to the junction's ink: one straying farther follows another
// stroke's ink, which it alone may cover.
EndRun StraightRunBehind(const TracePolyline& p, int32_t end, double reach)
{
    EndRun run;
    if (reach <= 0.0 || p.IsDegenerate() || p.closed)
        return run;
    TraceVertex* first = p.First();
    TraceVertex* last = p.Last();
    const auto runFrom = [&](double skip) {
        return end == 0 ? RunBehindEnd(first, last, true, skip) : RunBehindEnd(last, first, false, skip);
    };
    for (const double skip : {reach + 2.0, 2.0 * reach + 4.0}) {
        run = runFrom(skip);
        if (run.found)
            break;
    }
    if (!run.found)
        return run;
    const EndRun further = runFrom(run.skip + kRunLength);
    run.found = further.found
                && AngleBetween(run.direction.x, run.direction.y, further.direction.x, further.direction.y) <= kRunsTurn;
    const double bend = reach / 2.0 + 1.0;
    for (TraceVertex* v = end == 0 ? first : last; run.found && v != run.firstKept; v = end == 0 ? v->next : v->prev)
        run.found = OffRun(run.point, run.direction, v->x, v->y) <= bend;
    return run;
}

// Whether the end segments of the two selected ends turn by more than the bends that thinning
// leaves at a junction could turn two runs that continue each other.
bool EndsTurn(TracePolyline& here, TracePolyline& there)
{
    Point3d endHere, towardsHere, endThere, towardsThere;
    here.GetEndDirection(endHere, towardsHere);
    there.GetEndDirection(endThere, towardsThere);
    return AngleBetween(towardsHere.x - endHere.x, towardsHere.y - endHere.y, towardsThere.x - endThere.x,
                        towardsThere.y - endThere.y)
           <= kEndsInLine;
}

// The corner of two ends whose straight runs meet at a corner: where the runs' lines cross, when
// that lies within reach of both ends and the corner and the runs' extensions to it lie on the ink.
bool RunsCorner(const EndRun& here, const EndRun& there, const Point2d& endHere, const Point2d& endThere,
                double reach, const TraceInk* ink, Point2d& corner)
{
    if (AngleBetween(here.direction.x, here.direction.y, there.direction.x, there.direction.y) > kRunsAtCorner)
        return false;
    const Point2d hereTo(here.point.x + here.direction.x, here.point.y + here.direction.y);
    const Point2d thereTo(there.point.x + there.direction.x, there.point.y + there.direction.y);
    return IntersectTraceLines(here.point, hereTo, there.point, thereTo, kTraceLinesInfinite, corner)
           && Distance(corner.x, corner.y, endHere.x, endHere.y) <= reach
           && Distance(corner.x, corner.y, endThere.x, endThere.y) <= reach
           && CornerOnInk(ink, PositionOf(here.firstKept), corner, PositionOf(there.firstKept));
}

TraceVertex* NewVertex(double x, double y, double startWidth)
{
    auto* v = new (std::nothrow) TraceVertex;
    if (v) {
        v->x = x;
        v->y = y;
        v->startWidth = startWidth;
    }
    return v;
}

// The centre, radius and the two end angles (each in [0, 2*pi]) of the arc segment u-v.
struct BulgeCircle {
    Point2d centre;
    double radius = 0.0;
    double startAngle = 0.0;
    double endAngle = 0.0;
};

bool CircleOfSegment(const TraceVertex* u, const TraceVertex* v, BulgeCircle& out)
{
    const double halfChord = Distance(u->x, u->y, v->x, v->y) / 2.0;
    if (halfChord < 1e-5)
        return false;
    const double sagitta = std::fabs(u->bulge) * halfChord;
    out.radius = (sagitta * sagitta + halfChord * halfChord) / (2.0 * sagitta);
    const double across = std::atan2(v->y - u->y, v->x - u->x) + (u->bulge > 0.0 ? kTracePi / 2.0 : -kTracePi / 2.0);
    out.centre.x = (u->x + v->x) / 2.0 + (out.radius - sagitta) * std::cos(across);
    out.centre.y = (u->y + v->y) / 2.0 + (out.radius - sagitta) * std::sin(across);
    out.startAngle = TraceNormalizeAngle(std::atan2(u->y - out.centre.y, u->x - out.centre.x));
    out.endAngle = TraceNormalizeAngle(std::atan2(v->y - out.centre.y, v->x - out.centre.x));
    return true;
}

} // namespace

TracePolyline::TracePolyline()
{
    type = kPolyline;
}

TracePolyline::~TracePolyline()
{
    RemoveAllVertices();
}

// ---- Ring maintenance ----

void TracePolyline::AppendVertex(TraceVertex* vertex)
{
    if (!vertex)
        return;
    if (first_ && vertex->x == first_->prev->x && vertex->y == first_->prev->y) {
        delete vertex;
        return;
    }
    first_ = RingInsertLast(first_, vertex);
    ++count_;
    if (allStraight && IsBulged(vertex))
        allStraight = false;
}

bool TracePolyline::AddPoint(double x, double y)
{
    return AddPoint(x, y, 0.0);
}

bool TracePolyline::AddPoint(double x, double y, double width)
{
    TraceVertex* v = NewVertex(x, y, width);
    if (!v)
        return false;
    AppendVertex(v);
    return true;
}

void TracePolyline::PrependVertex(TraceVertex* vertex)
{
    if (!vertex)
        return;
    first_ = RingInsertLast(first_, vertex);
    first_ = vertex;
    ++count_;
    if (allStraight && IsBulged(vertex))
        allStraight = false;
}

bool TracePolyline::PrependPoint(double x, double y)
{
    return PrependPoint(x, y, 0.0);
}

bool TracePolyline::PrependPoint(double x, double y, double width)
{
    TraceVertex* v = NewVertex(x, y, width);
    if (!v)
        return false;
    PrependVertex(v);
    return true;
}

void TracePolyline::InsertAfter(TraceVertex* after, TraceVertex* vertex)
{
    vertex->prev = after;
    vertex->next = after->next;
    after->next->prev = vertex;
    after->next = vertex;
    ++count_;
    if (allStraight && IsBulged(vertex))
        allStraight = false;
}

void TracePolyline::RemoveVertex(TraceVertex* vertex)
{
    if (!vertex || !first_)
        return;
    first_ = RingRemove(first_, vertex);
    delete vertex;
    --count_;
}

void TracePolyline::RemoveEndVertex(int which)
{
    if (!first_)
        return;
    if (which == 0)
        RemoveVertex(first_);
    else if (which == 1)
        RemoveVertex(first_->prev);
}

bool TracePolyline::RemoveVerticesBetween(TraceVertex* from, TraceVertex* to)
{
    if (!from || !to)
        return false;
    // Widths of `from` and the vertices that go.
    double sum = from->startWidth;
    double least = from->startWidth;
    int n = 1;
    for (TraceVertex* v = from->next; v != to && v != from; v = v->next) {
        sum += v->startWidth;
        least = std::min(least, v->startWidth);
        ++n;
    }
    const double mean = sum / n;
    if (mean <= 0.01) {
        from->startWidth = 0.0;
    } else {
        bool even = true;
        for (TraceVertex* v = from->next; v != to && v != from; v = v->next) {
            if (std::fabs(v->startWidth - mean) > mean / 2.0)
                even = false;
        }
        from->startWidth = even ? mean : least;
    }
    while (from->next != to && from->next != from)
        RemoveVertex(from->next);
    return false;
}

void TracePolyline::TakeVertices(TracePolyline& other)
{
    if (!other.first_ || &other == this)
        return;
    // A polyline that takes over a whole ring keeps what its pixels said; a joined one only the corners.
    ringCircle = first_ ? TraceRingCircle() : other.ringCircle;
    corners.insert(corners.end(), other.corners.begin(), other.corners.end());
    other.corners.clear();
    other.ringCircle = TraceRingCircle();
    if (!first_) {
        first_ = other.first_;
    } else {
        TraceVertex* last = first_->prev;
        TraceVertex* otherLast = other.first_->prev;
        last->next = other.first_;
        other.first_->prev = last;
        otherLast->next = first_;
        first_->prev = otherLast;
    }
    count_ += other.count_;
    allStraight = allStraight && other.allStraight;
    other.first_ = nullptr;
    other.count_ = 0;
    other.ClearFlattened();
    other.allStraight = true;
    closed = false;
}

void TracePolyline::Reverse()
{
    if (first_) {
        TraceVertex* oldFirst = first_;
        TraceVertex* v = first_;
        do {
            std::swap(v->next, v->prev);
            v = v->prev; // the old next
        } while (v != oldFirst);
        first_ = oldFirst->next; // the old last

        // Segment widths and arcs move one vertex back, and arcs turn the other way, so every
        // segment keeps its width and shape. The old last vertex started the closing segment;
        // its values go to the new last one.
        const double closingWidth = first_->startWidth;
        const double closingBulge = first_->bulge;
        TraceVertex* newLast = first_->prev;
        for (v = first_; v != newLast; v = v->next) {
            v->startWidth = v->next->startWidth;
            v->bulge = -v->next->bulge;
        }
        newLast->startWidth = closed ? closingWidth : 0.0;
        newLast->bulge = closed ? -closingBulge : 0.0;
    }
    selectedEnd = selectedEnd == 0 ? 1 : 0;
}

void TracePolyline::FaceForJoin(TracePolyline& into, int intoEnd, TracePolyline& from, int fromEnd)
{
    if (intoEnd == 0)
        into.Reverse();
    if (fromEnd == 1)
        from.Reverse();
}

void TracePolyline::RemoveAllVertices()
{
    ClearFlattened();
    RingDeleteAll(first_);
    first_ = nullptr;
    count_ = 0;
    allStraight = true;
}

void TracePolyline::ClearFlattened()
{
    RingDeleteAll(flat_);
    flat_ = nullptr;
}

TraceVertex* TracePolyline::AddFlatPoint(double x, double y, double w)
{
    TraceVertex* v = NewVertex(x, y, w);
    if (!v)
        return nullptr;
    v->endWidth = w;
    flat_ = RingInsertLast(flat_, v);
    return v;
}

void TracePolyline::Flatten(int n)
{
    ClearFlattened();
    flattenStep = n;
    if (!first_)
        return;
    TraceVertex* v = first_;
    do {
        const TraceVertex* u = v->prev;
        if (TracePointDistance(PositionOf(u), PositionOf(v)) > 0.0) {
            const bool arc = IsBulged(u) && (v != first_ || closed);
            if (arc) {
                FlattenArc(v);
            } else if (TraceVertex* point = AddFlatPoint(v->x, v->y, v->startWidth)) {
                point->origin = v;
            }
        }
        v = v->next;
    } while (v != first_);
}

void TracePolyline::FlattenArc(TraceVertex* vertex)
{
    const TraceVertex* u = vertex->prev;
    BulgeCircle circle;
    if (!CircleOfSegment(u, vertex, circle))
        return;
    const int pieces = flattenStep >= 1.0 ? static_cast<int>(flattenStep) : kFlattenPieces;
    double a = circle.startAngle;
    const double b = circle.endAngle;
    // The step divides the sweep of this arc, also when it runs through angle 0.
    if (u->bulge > 0.0) {
        while (a > b)
            a -= kTraceTwoPi;
        const double step = (b - a) / pieces;
        double angle = a + step;
        do {
            if (TraceVertex* p = AddFlatPoint(circle.centre.x + circle.radius * std::cos(angle),
                                              circle.centre.y + circle.radius * std::sin(angle), u->startWidth))
                p->origin = u;
            angle += step;
        } while (angle < b - 1e-5);
    } else {
        while (a < b)
            a += kTraceTwoPi;
        const double step = (a - b) / pieces;
        double angle = a - step;
        do {
            if (TraceVertex* p = AddFlatPoint(circle.centre.x + circle.radius * std::cos(angle),
                                              circle.centre.y + circle.radius * std::sin(angle), u->startWidth))
                p->origin = u;
            angle -= step;
        } while (angle > b + 1e-5);
    }
    if (TraceVertex* p = AddFlatPoint(circle.centre.x + circle.radius * std::cos(b),
                                      circle.centre.y + circle.radius * std::sin(b), vertex->startWidth))
        p->origin = vertex;
}

bool TracePolyline::InflateFlatRing(bool counterClockwise)
{
    if (count_ < 2)
        return false;
    const TraceVertex* last = first_->prev;
    const TraceVertex* beforeLast = last->prev;
    const double cross = (beforeLast->x - last->x) * (first_->y - last->y) - (beforeLast->y - last->y) * (first_->x - last->x);
    if (std::fabs(cross) > 1e-5)
        return false;
    const Point2d p = PositionOf(first_);
    Point2d q = PositionOf(first_->next);
    if (Distance(p.x, p.y, q.x, q.y) < 0.1)
        q = Point2d(p.x + 1.0, p.y);
    const double across = std::atan2(q.y - p.y, q.x - p.x) - kTracePi / 2.0;
    const Point2d pOut(p.x + 0.5 * std::cos(across), p.y + 0.5 * std::sin(across));
    const Point2d qOut(q.x + 0.5 * std::cos(across), q.y + 0.5 * std::sin(across));
    RemoveAllVertices();
    const Point2d corners[2][4] = {{p, q, qOut, pOut}, {p, pOut, qOut, q}};
    for (const Point2d& corner : corners[counterClockwise ? 1 : 0])
        AddPoint(corner.x, corner.y);
    return true;
}

// ---- Overrides ----

Point3d& TracePolyline::GetStartPoint(Point3d& out) const
{
    if (first_)
        out.Set(first_->x, first_->y, first_->z);
    else
        out.Set(0.0, 0.0, 0.0);
    return out;
}

Point3d& TracePolyline::GetEndPoint(Point3d& out) const
{
    if (first_)
        out.Set(first_->prev->x, first_->prev->y, first_->prev->z);
    else
        out.Set(0.0, 0.0, 0.0);
    return out;
}

double TracePolyline::GetLength()
{
    length = 0.0;
    if (!first_)
        return length;
    TraceVertex* v = first_;
    do {
        if (!StartsSegment(v))
            break;
        const TraceVertex* w = v->next;
        BulgeCircle circle;
        if (IsBulged(v) && Distance(v->x, v->y, w->x, w->y) / 2.0 > 1e-5 && CircleOfSegment(v, w, circle)) {
            const double sweep = v->bulge > 0.0 ? CounterClockwiseSweep(circle.startAngle, circle.endAngle)
                                                : CounterClockwiseSweep(circle.endAngle, circle.startAngle);
            length += circle.radius * (sweep >= kTraceTwoPi ? sweep - kTraceTwoPi : sweep);
        } else {
            length += TracePointDistance(PositionOf(v), PositionOf(w));
        }
        v = v->next;
    } while (v != first_);
    return length;
}

void TracePolyline::GetEndDirection(Point3d& endPoint, Point3d& directionPoint)
{
    EndDirection(selectedEnd, endPoint, directionPoint);
}

void TracePolyline::EndDirection(int32_t end, Point3d& endPoint, Point3d& directionPoint) const
{
    if (!first_)
        return;
    const bool atStart = end == 0;
    const TraceVertex* e = atStart ? first_ : first_->prev;
    const TraceVertex* d = atStart ? e->next : e->prev;
    endPoint.Set(e->x, e->y, e->z);
    directionPoint.x = d->x;
    directionPoint.y = d->y;
    if (IsSingleSegment())
        return;
    // A very short end segment does not decide the direction: look one vertex further in.
    const TraceVertex* f = atStart ? d->next : d->prev;
    const double a = Distance(e->x, e->y, d->x, d->y);
    const double b = std::max(atStart ? e->startWidth : d->startWidth, ConnectDistance());
    const double df = Distance(d->x, d->y, f->x, f->y);
    if (a < 1.5 * b && df > 0.0 && a / df < 0.05) {
        directionPoint.x = f->x;
        directionPoint.y = f->y;
    }
}

TracePrimitive* TracePolyline::JoinAtEnd(TracePrimitive* other, bool force)
{
    return JoinAtEnd(other, force, nullptr);
}

TracePrimitive* TracePolyline::JoinAtEnd(TracePrimitive* other, bool force, const TraceInk* ink, double reach)
{
    if (!other || IsDegenerate() || other->IsDegenerate())
        return nullptr;
    closed = false;
    auto* that = dynamic_cast<TracePolyline*>(other);
    if (!that || other->type != kPolyline)
        return nullptr;
    auto* joined = new (std::nothrow) TracePolyline;
    if (!joined)
        return nullptr;

    if (that == this) {
        // The two ends of one polyline meet: close it at their midpoint.
        for (JunctionEnd* record : {startJunction, endJunction}) {
            if (record)
                record->primitive = nullptr;
        }
        startJunction = nullptr;
        endJunction = nullptr;
        TraceVertex* last = first_->prev;
        first_->x = (first_->x + last->x) / 2.0;
        first_->y = (first_->y + last->y) / 2.0;
        RemoveVertex(last);
        joined->TakeVertices(*this);
        joined->closed = true;
        merged = true;
        return joined;
    }

    // Two pieces of straight strokes that the junction turns from one into the other: thinning
    // bent both ends off their strokes into the junction, so the end lines miss the strokes'
    // crossing. The bent stretches go and the corner lies where the straight runs behind them
    // cross, on both strokes.
    // Ends that continue each other nearly straight are no turn (most joins: they skip the fits).
    Point2d runsCorner;
    EndRun runHere, runThere;
    if (reach > 0.0 && EndsTurn(*this, *that)) {
        runHere = StraightRunBehind(*this, selectedEnd, reach);
        if (runHere.found)
            runThere = StraightRunBehind(*that, that->selectedEnd, reach);
    }
    const bool byRuns =
        runHere.found && runThere.found
        && RunsCorner(runHere, runThere, PositionOf(selectedEnd == 0 ? first_ : first_->prev),
                      PositionOf(that->selectedEnd == 0 ? that->first_ : that->first_->prev),
                      1.5 * std::max(ConnectDistance(), EndWidth(*that, that->selectedEnd)) + reach, ink, runsCorner);

    // This polyline runs into the joint: its join end becomes its last vertex, and the record of
    // its far end becomes the start record of the joined polyline.
    JunctionEnd* farStart = selectedEnd == 0 ? endJunction : startJunction;
    if (selectedEnd == 0)
        Reverse();
    joined->startJunction = farStart;
    if (farStart) {
        farStart->primitive = joined;
        farStart->end = 0;
    }
    startJunction = nullptr;
    endJunction = nullptr;

    TraceVertex* lastVertex = first_->prev;
    Point2d l = PositionOf(lastVertex);
    const Point2d p = PositionOf(lastVertex->prev);
    if (byRuns) {
        while (first_->prev != runHere.firstKept)
            RemoveVertex(first_->prev);
    } else {
        RemoveVertex(lastVertex);
    }
    joined->TakeVertices(*this);

    // The other polyline runs out of the joint: its join end becomes its first vertex.
    JunctionEnd* farEnd = that->selectedEnd == 1 ? that->startJunction : that->endJunction;
    if (that->selectedEnd == 1)
        that->Reverse();
    joined->endJunction = farEnd;
    if (farEnd) {
        farEnd->primitive = joined;
        farEnd->end = 1;
    }
    that->startJunction = nullptr;
    that->endJunction = nullptr;

    const TraceVertex* s = that->first_;
    const Point2d sPoint = PositionOf(s);
    const Point2d tPoint = PositionOf(s->next);
    double w = s->startWidth;
    const double m = std::max(ConnectDistance(), w);
    const double angle = AngleBetween(p.x - l.x, p.y - l.y, tPoint.x - sPoint.x, tPoint.y - sPoint.y);

    Point2d crossing;
    if (byRuns) {
        // The corner starts the segment into the run, which has the width of the run's stroke.
        w = runThere.firstKept->prev->startWidth;
        while (that->first_ != runThere.firstKept)
            that->RemoveVertex(that->first_);
        l = runsCorner;
    } else if (IntersectTraceLines(p, l, sPoint, tPoint, kTraceLinesInfinite, crossing)
               && Distance(crossing.x, crossing.y, l.x, l.y) <= 1.5 * m
               && Distance(crossing.x, crossing.y, sPoint.x, sPoint.y) <= 1.5 * m
               && CornerOnInk(ink, l, crossing, sPoint)) {
        // The two end lines meet close by, on the ink: the corner is their crossing.
        l = crossing;
        that->RemoveVertex(that->first_);
    } else if ((angle > kTracePi / 2.0 && std::fabs(l.x - sPoint.x) <= 2.0 && std::fabs(l.y - sPoint.y) <= 2.0)
               || angle > 17.0 * kTracePi / 18.0 || force) {
        l = Point2d((l.x + sPoint.x) / 2.0, (l.y + sPoint.y) / 2.0);
        that->RemoveVertex(that->first_);
    }
    // Otherwise both ends stay and a straight segment connects them. The corner starts the other
    // polyline's segment and takes its width, also where it falls on the last vertex kept of this
    // one (which is then not added again): that vertex's width was that of the end segment the
    // corner replaced, often a short piece across another stroke's ink. Where it falls on the
    // first vertex left of the other one (the end lines cross at the far end of its short end
    // segment), that vertex is the corner and keeps its own segment's width: added again, the
    // corner would make a segment of no length with the replaced piece's width, which parts the
    // stroke's run there.
    if (!that->first_ || Distance(l.x, l.y, that->first_->x, that->first_->y) > kSamePlace) {
        joined->AddPoint(l.x, l.y, w);
        joined->Last()->startWidth = w;
    }
    joined->TakeVertices(*that);

    merged = true;
    that->merged = true;
    return joined;
}

void TracePolyline::LayEndOnItsRun(int32_t end, double reach)
{
    // An end segment longer than the stretch a junction bends is not bent (most ends: they skip
    // the fits).
    if (IsDegenerate() || closed)
        return;
    const TraceVertex* e0 = end == 0 ? first_ : first_->prev;
    const TraceVertex* e1 = end == 0 ? e0->next : e0->prev;
    if (Distance(e0->x, e0->y, e1->x, e1->y) >= reach + 2.0)
        return;
    const EndRun run = StraightRunBehind(*this, end, reach);
    if (!run.found)
        return;
    TraceVertex* e = end == 0 ? first_ : first_->prev;
    TraceVertex* kept = run.firstKept;
    double bent = 0.0;
    for (const TraceVertex* v = e; v != kept; v = end == 0 ? v->next : v->prev)
        bent = std::max(bent, OffRun(run.point, run.direction, v->x, v->y));
    if (bent <= kLeastBend)
        return;
    const Point2d onRun = ProjectOnRun(run, PositionOf(e));
    // The end's segment takes the width of the run next to it.
    const double width = end == 0 ? (kept != Last() ? kept->startWidth : e->startWidth)
                                  : (kept != first_ ? kept->prev->startWidth : kept->startWidth);
    if (end == 0) {
        while (first_->next != kept)
            RemoveVertex(first_->next);
        e = first_;
        e->startWidth = width;
    } else {
        while (first_->prev->prev != kept)
            RemoveVertex(first_->prev->prev);
        e = first_->prev;
        kept->startWidth = width;
    }
    e->x = onRun.x;
    e->y = onRun.y;
}

void TracePolyline::CloseIfEndsMeet()
{
    if (closed || count_ < 3)
        return;
    TraceVertex* last = first_->prev;
    const double reach = ConnectDistance();
    if (std::fabs(first_->x - last->x) <= reach && std::fabs(first_->y - last->y) <= reach) {
        closed = true;
        if (first_->x == last->x && first_->y == last->y)
            RemoveVertex(last);
    }
}

void TracePolyline::SetWidth(double w)
{
    width = w;
    if (!first_)
        return;
    TraceVertex* v = first_;
    do {
        v->startWidth = w;
        v->endWidth = w;
        v = v->next;
    } while (v != first_);
}

double TracePolyline::GetWidth() const
{
    return first_ ? first_->startWidth : width;
}

void TracePolyline::RoundWidth(double scale)
{
    if (!first_)
        return;
    const WidthSeries& series = TraceSettings.s_WidthSeries;
    TraceVertex* v = first_;
    do {
        if (StartsSegment(v))
            v->startWidth = series.Quantize(v->startWidth, scale);
        v = v->next;
    } while (v != first_);
    TracePrimitive::RoundWidth(scale);
}

bool SegmentTouchesBox(const Point2d& p, const Point2d& q, const Point2d& min, const Point2d& max)
{
    const double left = std::min(p.x, q.x);
    const double right = std::max(p.x, q.x);
    const double bottom = std::min(p.y, q.y);
    const double top = std::max(p.y, q.y);
    if (right < min.x || left > max.x || top < min.y || bottom > max.y)
        return false;
    if (left >= min.x && right <= max.x && bottom >= min.y && top <= max.y)
        return true;
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    // Axis-parallel segments that overlap the box in both extents touch it.
    if (std::fabs(dx) <= 1e-10 || std::fabs(dy) <= 1e-10)
        return true;
    for (const double x : {min.x, max.x}) {
        if (x >= left && x <= right) {
            const double y = p.y + (x - p.x) * dy / dx;
            if (y >= min.y && y <= max.y)
                return true;
        }
    }
    for (const double y : {min.y, max.y}) {
        if (y >= bottom && y <= top) {
            const double x = p.x + (y - p.y) * dx / dy;
            if (x >= min.x && x <= max.x)
                return true;
        }
    }
    return false;
}

bool TracePolyline::HitsBox(const Point2d& min, const Point2d& max)
{
    if (!hitTestEnabled || count_ < 2)
        return false;
    // Arcs are measured by their flattened ring, also for the box tests.
    if (!allStraight && !flat_)
        Flatten(kFlattenPieces);
    if (IsInsideBox(min, max))
        return true;
    const TraceBox query{min.x, max.x, min.y, max.y};
    if (!box.Overlaps(query))
        return false;
    const TraceVertex* ring = allStraight ? first_ : flat_;
    if (!ring)
        return false;
    const TraceVertex* v = ring;
    do {
        if (v->next == ring && !closed)
            break;
        if (SegmentTouchesBox(PositionOf(v), PositionOf(v->next), min, max))
            return true;
        v = v->next;
    } while (v != ring);
    return false;
}

bool TracePolyline::GetBoundingBox(TraceBox* accumulate, TraceBox& out)
{
    if (!first_)
        return false;
    const TraceVertex* ring = flat_ ? flat_ : first_;
    out.SetPoint(ring->x, ring->y);
    for (const TraceVertex* v = ring->next; v != ring; v = v->next)
        out.Include(v->x, v->y);
    if (accumulate)
        accumulate->Include(out);
    return true;
}

bool TracePolyline::CopyFrom(const TracePrimitive& source)
{
    if (&source == this)
        return true;
    TracePrimitive::CopyFrom(source);
    RemoveAllVertices();
    const auto* polyline = dynamic_cast<const TracePolyline*>(&source);
    corners = polyline ? polyline->corners : std::vector<Point2d>();
    ringCircle = polyline ? polyline->ringCircle : TraceRingCircle();
    if (!polyline || !polyline->first_)
        return true;
    const TraceVertex* v = polyline->first_;
    do {
        auto* copy = new (std::nothrow) TraceVertex(*v);
        if (!copy)
            return false;
        copy->next = nullptr;
        copy->prev = nullptr;
        AppendVertex(copy);
        v = v->next;
    } while (v != polyline->first_);
    return true;
}

TracePrimitive* TracePolyline::Clone() const
{
    auto* copy = new (std::nothrow) TracePolyline;
    if (copy)
        copy->CopyFrom(*this);
    return copy;
}

// ---- Operations without callers in the tracer ----

bool TracePolyline::SnapEndToIntersection(TraceVertex* s, int which)
{
    if (!s || count_ < 2)
        return false;
    TraceVertex* end = which == 0 ? first_ : first_->prev;
    const TraceVertex* neighbour = which == 0 ? end->next : end->prev;
    Point2d crossing;
    if (!IntersectTraceLines(PositionOf(s), PositionOf(s->next), PositionOf(end), PositionOf(neighbour),
                             kTraceLinesFirstSegment, crossing))
        return false;
    const double reach = ConnectDistance();
    if (std::fabs(crossing.x - end->x) > reach || std::fabs(crossing.y - end->y) > reach)
        return false;
    end->x = crossing.x;
    end->y = crossing.y;
    return true;
}

TracePrimitive* TracePolyline::ToArcOrCircle() const
{
    if (count_ != 2 || std::fabs(first_->bulge) <= 1e-5)
        return nullptr;
    const TraceVertex* a = first_;
    const TraceVertex* b = first_->next;
    Point3d centre;
    double radius = 0.0;
    if (!ArcFromBulge(Position3dOf(a), Position3dOf(b), a->bulge, centre, &radius))
        return nullptr;
    TraceCircle* result = nullptr;
    if (closed) {
        if (a->bulge == 0.0 || b->bulge == 0.0 || std::fabs(a->startWidth - b->startWidth) > 1e-5)
            return nullptr;
        const bool halfCircles = std::fabs(a->bulge - 1.0) <= 1e-5 && std::fabs(b->bulge - 1.0) <= 1e-5;
        if (!halfCircles) {
            Point3d otherCentre;
            double otherRadius = 0.0;
            if (!ArcFromBulge(Position3dOf(b), Position3dOf(a), b->bulge, otherCentre, &otherRadius)
                || std::fabs(centre.x - otherCentre.x) > 1e-5 || std::fabs(centre.y - otherCentre.y) > 1e-5
                || std::fabs(radius - otherRadius) > 1e-5)
                return nullptr;
        }
        result = MakeCircle(centre, radius);
    } else {
        double startAngle = std::atan2(a->y - centre.y, a->x - centre.x);
        double endAngle = std::atan2(b->y - centre.y, b->x - centre.x);
        if (a->bulge < 0.0)
            std::swap(startAngle, endAngle);
        result = MakeArc(centre, radius, startAngle, endAngle);
    }
    if (result) {
        result->SetWidth(a->startWidth);
        result->colour = colour;
    }
    return result;
}

bool TracePolyline::SplitArcSegment(TraceVertex* v)
{
    if (!v || !first_ || count_ < 2 || !StartsSegment(v))
        return false;
    TraceVertex* w = v->next;
    TraceVertex* middle = NewVertex((v->x + w->x) / 2.0, (v->y + w->y) / 2.0, v->startWidth);
    if (!middle)
        return false;
    middle->endWidth = v->endWidth;
    BulgeCircle circle;
    if (IsBulged(v) && CircleOfSegment(v, w, circle)) {
        // Quarter points of the sweep give each half's bulge.
        double a = circle.startAngle;
        double b = circle.endAngle;
        if (v->bulge > 0.0) {
            while (b < a)
                b += kTraceTwoPi;
        } else {
            while (b > a)
                b -= kTraceTwoPi;
        }
        const auto pointAt = [&circle](double angle) {
            return Point3d(circle.centre.x + circle.radius * std::cos(angle),
                           circle.centre.y + circle.radius * std::sin(angle));
        };
        const Point3d mid = pointAt((a + b) / 2.0);
        middle->x = mid.x;
        middle->y = mid.y;
        Point3d centre;
        double firstBulge = 0.0;
        double secondBulge = 0.0;
        CircleThroughPoints(Position3dOf(v), pointAt(a + (b - a) / 4.0), mid, centre, nullptr, &firstBulge);
        CircleThroughPoints(mid, pointAt(a + 3.0 * (b - a) / 4.0), Position3dOf(w), centre, nullptr, &secondBulge);
        v->bulge = firstBulge;
        middle->bulge = secondBulge;
    }
    InsertAfter(v, middle);
    ClearFlattened();
    return true;
}
