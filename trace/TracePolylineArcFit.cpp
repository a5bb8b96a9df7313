// Arc fitting: runs of polyline vertices that lie on a circle become circles, arcs or bulged
// segments.
#include "trace/TracePolyline.h"

#include "trace/TraceArc.h"
#include "trace/TraceCircle.h"
#include "trace/TraceGeometry.h"
#include "trace/TraceOptions.h"
#include "trace/TraceResult.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMinimumRun = 4;
// The shortest full step of the chain round a circle, as a share of the tolerance's chord.
constexpr double kShortStep = 0.3;
constexpr double kMinimumRadius = 2.5;
// A run of a free polyline whose vertices all keep this near its chord is a line.
constexpr double kLineReach = 1.0;
// How far apart the ends of an open polyline round a ring of pixels may be: a straightening step.
constexpr double kRingEndGap = 3.0;
constexpr double kRadialSpread = 0.0618;
constexpr double kAngleSlack = 1e-8;
// An open polyline sweeping more than 355 degrees becomes a circle.
constexpr double kFullCircleSweep = kTraceTwoPi * 0.9861111111111112;

double Distance(double ax, double ay, double bx, double by)
{
    return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by));
}

TraceVertex* Advance(TraceVertex* v, int steps)
{
    while (steps-- > 0)
        v = v->next;
    return v;
}

// The mean start width from `from` along the ring to `to` (with or without `to`); `to` equal to
// `from` means the whole ring.
double AverageStartWidth(const TraceVertex* from, const TraceVertex* to, bool includeTo)
{
    double sum = 0.0;
    int n = 0;
    const TraceVertex* v = from;
    do {
        if (v == to && n > 0) {
            if (includeTo) {
                sum += v->startWidth;
                ++n;
            }
            break;
        }
        sum += v->startWidth;
        ++n;
        v = v->next;
    } while (v != from);
    return n > 0 ? sum / n : 0.0;
}

// How far the middle of a segment may lie from the circle of its run. A centre line's segment may
// be as long as the step rule allows: a chord of at most 1.55 times the tolerance's chord bows 1.55
// squared times the tolerance. An outline ring's vertices lie on the ink's edge and its segments
// keep within the tolerance of the pixels, so the middle of a chord of the edge's curve lies within
// the tolerance of it; one farther off is the straight side of another stroke that meets the curve,
// which an arc through its two ends would cut across.
double SegmentBow(double tolerance)
{
    constexpr double kChordBow = 1.55 * 1.55;
    return TraceSettings.i_AutoTraceWhat == TraceOptions::kOutline ? tolerance : kChordBow * tolerance;
}

// Whether the run's vertices and the middles of its segments keep to the fitted circle: every
// vertex within the fitting tolerance, every segment's middle within its bow (above). The centre
// comes from four sampled vertices, so a run whose other vertices or segments leave the circle
// would make an arc or circle off the ink.
bool StaysOnArc(const TraceVertex* from, const TraceVertex* to, const Point2d& centre, double radius,
                double tolerance)
{
    const double bow = SegmentBow(tolerance);
    const TraceVertex* v = from;
    do {
        if (std::fabs(Distance(v->x, v->y, centre.x, centre.y) - radius) > tolerance)
            return false;
        if (v == to && v != from)
            break;
        const TraceVertex* w = v->next;
        const double mx = (v->x + w->x) / 2.0;
        const double my = (v->y + w->y) / 2.0;
        if (std::fabs(Distance(mx, my, centre.x, centre.y) - radius) > bow + 1e-9)
            return false;
        v = w;
    } while (v != from || (from == to && v != from));
    return true;
}

double SegmentDistance(const Point2d& p, const TraceVertex* a, const TraceVertex* b)
{
    const double dx = b->x - a->x, dy = b->y - a->y;
    const double squared = dx * dx + dy * dy;
    double t = squared > 0.0 ? ((p.x - a->x) * dx + (p.y - a->y) * dy) / squared : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return Distance(p.x, p.y, a->x + t * dx, a->y + t * dy);
}

// Whether one of the corners lies on the run from `from` to `to` (the whole ring when they are the
// same) other than at its two ends: an arc there would round a sharp turn of the ink off.
bool RunHasCorner(const std::vector<Point2d>& corners, const TraceVertex* from, const TraceVertex* to,
                  double tolerance)
{
    constexpr double kEndReach = 2.0;
    const bool wholeRing = from == to;
    for (const Point2d& corner : corners) {
        if (!wholeRing && (Distance(corner.x, corner.y, from->x, from->y) <= kEndReach
                           || Distance(corner.x, corner.y, to->x, to->y) <= kEndReach))
            continue;
        const TraceVertex* v = from;
        do {
            if (SegmentDistance(corner, v, v->next) <= tolerance)
                return true;
            v = v->next;
        } while (v != to);
    }
    return false;
}

// The least-squares circle through the `count` vertices from `from` on.
bool FitRunCircle(const TraceVertex* from, int count, Point2d& centre, double& radius)
{
    thread_local std::vector<Point2d> points;
    points.clear();
    const TraceVertex* v = from;
    for (int i = 0; i < count; ++i, v = v->next)
        points.emplace_back(v->x, v->y);
    return FitTraceCircle(points, centre, radius);
}

// Whether the segment from `outer` to `end`, outside the run, runs straight on into the run's end
// step from `end` to `inner`. Where the polyline goes on round the circle it turns at `end` by
// about the angle that step takes at the centre, at least half of it; a line that goes on through
// `end` hardly turns, and the step is the line's last stretch, which an arc would bow off.
bool LineRunsOn(const TraceVertex* outer, const TraceVertex* end, const TraceVertex* inner, const Point2d& centre)
{
    const double outerLength = Distance(outer->x, outer->y, end->x, end->y);
    const double innerLength = Distance(end->x, end->y, inner->x, inner->y);
    if (outerLength < innerLength)
        return false;
    const double turn = AngleBetween(end->x - outer->x, end->y - outer->y, inner->x - end->x, inner->y - end->y);
    const double step = AngleBetween(end->x - centre.x, end->y - centre.y, inner->x - centre.x, inner->y - centre.y);
    return turn < step / 4.0;
}

// Whether every short step of the run (its angles at the centre) lies between two full ones:
// never two short steps in a row (round a ring the last and the first are in a row too), nor one
// at either end of an open run. An end step next to a short one keeps within the tolerance of the
// circle (no longer than `full`): a longer one is likely a line that the run has run into.
bool JogsBetweenFullSteps(const std::vector<double>& steps, bool wholeRing, double shortest, double full)
{
    const size_t n = steps.size();
    if (n == 0)
        return true;
    const auto isShort = [&](size_t i) { return steps[i] < shortest; };
    if (wholeRing)
        return !(isShort(0) && isShort(n - 1));
    if (isShort(0) || isShort(n - 1))
        return false;
    return !(n > 2 && ((isShort(1) && steps[0] > full) || (isShort(n - 2) && steps[n - 1] > full)));
}

// The chord whose sagitta on a circle of the radius is the fitting tolerance: the length of a
// full step of the chain round that circle.
double ToleranceChord(double radius)
{
    const double sagitta = TraceSettings.d_MaxDis;
    return 2.0 * std::sqrt(std::max(sagitta * (2.0 * radius - sagitta), 0.0));
}

// Whether the step that ends at `v` is a jog of the pixels on a circle of the radius: shorter than
// the shortest full step.
bool EndsOnJog(const TraceVertex* v, double radius)
{
    return Distance(v->prev->x, v->prev->y, v->x, v->y) < kShortStep * ToleranceChord(radius);
}

// Whether every vertex from `from` to `to` lies within the tolerance of the chord between them.
bool KeepsToChord(const TraceVertex* from, const TraceVertex* to, double tolerance)
{
    const Point2d a(from->x, from->y);
    const Point2d b(to->x, to->y);
    const double length = Distance(a.x, a.y, b.x, b.y);
    if (length < 1e-9)
        return false;
    for (const TraceVertex* v = from->next; v != to; v = v->next) {
        const double across = ((b.x - a.x) * (v->y - a.y) - (b.y - a.y) * (v->x - a.x)) / length;
        if (std::fabs(across) > tolerance)
            return false;
    }
    return true;
}

// The signed angle from the direction a to the direction b.
double Turn(double ax, double ay, double bx, double by)
{
    return std::atan2(ax * by - ay * bx, ax * bx + ay * by);
}

// Whether the chain goes on round the circle across the short step from `jog` to its successor,
// a jog of the pixels rather than a corner. The full steps before and after it then turn by half
// the angle that the three steps take at the centre, and by little: the cut-off apex of a zigzag
// turns sharply, though its few vertices may lie on some small circle.
bool TurnsRoundCircle(const TraceVertex* jog, const Point2d& centre)
{
    constexpr double kJogTurn = 15.0 * kTracePi / 180.0;
    constexpr double kSharpTurn = 45.0 * kTracePi / 180.0;
    const TraceVertex* a = jog->prev;
    const TraceVertex* b = jog;
    const TraceVertex* c = jog->next;
    const TraceVertex* d = c->next;
    const double chainTurn = Turn(b->x - a->x, b->y - a->y, d->x - c->x, d->y - c->y);
    const auto central = [&](const TraceVertex* p, const TraceVertex* q) {
        return Turn(p->x - centre.x, p->y - centre.y, q->x - centre.x, q->y - centre.y);
    };
    const double circleTurn = (central(a, b) + 2.0 * central(b, c) + central(c, d)) / 2.0;
    return std::fabs(chainTurn) <= kSharpTurn && std::fabs(chainTurn - circleTurn) <= kJogTurn;
}

} // namespace

bool TracePolyline::FitArc(TraceVertex* from, TraceVertex* to, TraceArcFit& fit) const
{
    if (!from || !to || !First())
        return false;
    const bool wholeRing = to == from;
    const TraceVertex* last = Last();
    if (wholeRing && !closed)
        return false;

    int count = GetVertexCount();
    if (!wholeRing) {
        count = 1;
        for (const TraceVertex* v = from; v != to; v = v->next) {
            if ((!closed && v == last) || v->next == from)
                return false;
            ++count;
        }
    }
    if (count <= 3)
        return false;

    // The least-squares circle through every vertex of the run: a vertex pushed off the ink by a
    // jog of the pixels moves it little, where a centre taken from a few sampled vertices follows
    // each of them. The sampled vertices still keep to its radius.
    Point2d centre;
    double radius = 0.0;
    if (!FitRunCircle(from, count, centre, radius))
        return false;
    const int k = count / 3;
    const TraceVertex* samples[4] = {from, Advance(from, k), Advance(from, 2 * k), to};
    double d[4];
    for (int i = 0; i < 4; ++i)
        d[i] = Distance(samples[i]->x, samples[i]->y, centre.x, centre.y);
    if (radius > fitRadiusLimit || radius < kMinimumRadius)
        return false;
    for (const double di : d) {
        if (std::fabs(di - radius) / radius > kRadialSpread)
            return false;
    }

    // Steps between vertices, seen from the centre: a chord of at most 1.55 and at least 0.3
    // times the chord whose sagitta is the tolerance. A single shorter step (a jog of the pixels)
    // does not end the run where the chain goes on round the circle across it.
    const double sagitta = TraceSettings.d_MaxDis;
    const double h = sagitta * (2.0 * radius - sagitta);
    if (h < 1e-30)
        return false;
    const double chord = 2.0 * std::sqrt(h);
    const double longest = 2.0 * std::asin(std::min(std::min(1.55 * chord, 2.0 * radius) / (2.0 * radius), 1.0));
    const double shortest = 2.0 * std::asin(std::min(kShortStep * chord / (2.0 * radius), 1.0));
    const double full = 2.0 * std::asin(std::min(chord / (2.0 * radius), 1.0));
    thread_local std::vector<double> steps;
    thread_local std::vector<const TraceVertex*> jogs;
    steps.clear();
    jogs.clear();
    const TraceVertex* stepStart = from;
    const auto stepFits = [&](double step) {
        if (step < kAngleSlack || step > longest)
            return false;
        if (step < shortest) {
            if (!steps.empty() && steps.back() < shortest)
                return false;
            jogs.push_back(stepStart);
        }
        steps.push_back(step);
        return true;
    };

    const double start = TraceNormalizeAngle(std::atan2(from->y - centre.y, from->x - centre.x));
    double previous = start;
    int direction = 0;
    const TraceVertex* v = from;
    bool isFirst = true;
    for (;;) {
        const bool isLast = !isFirst && v == to;
        const double radialTolerance = std::max(sagitta, v->startWidth / 2.0);
        if (std::fabs(Distance(v->x, v->y, centre.x, centre.y) - radius) > radialTolerance)
            return false;
        double angle = TraceNormalizeAngle(std::atan2(v->y - centre.y, v->x - centre.x));
        if (isFirst) {
            angle = start;
        } else if (direction == 0) {
            // The first step decides the direction. A step across angle 0 counts with the whole
            // turn taken off, so where the run starts on the circle does not matter.
            if (angle < start && stepFits(start - angle)) {
                direction = -1;
            } else if (angle >= start && stepFits(angle - start)) {
                direction = 1;
            } else if (angle < start && stepFits(angle + kTraceTwoPi - start)) {
                direction = 1;
                angle += kTraceTwoPi;
            } else if (angle >= start && stepFits(start + kTraceTwoPi - angle)) {
                direction = -1;
                angle -= kTraceTwoPi;
            } else {
                return false;
            }
        } else if (direction > 0) {
            if (angle <= previous + kAngleSlack)
                angle += kTraceTwoPi;
            if (!stepFits(angle - previous))
                return false;
        } else {
            if (angle >= previous - kAngleSlack)
                angle -= kTraceTwoPi;
            if (!stepFits(previous - angle))
                return false;
        }
        previous = angle;
        if (isLast || (!closed && v == last))
            break;
        stepStart = v;
        v = v->next;
        isFirst = false;
    }
    if (!JogsBetweenFullSteps(steps, wholeRing, shortest, full) || !StaysOnArc(from, to, centre, radius, sagitta))
        return false;
    if (!std::all_of(jogs.begin(), jogs.end(), [&](const TraceVertex* jog) { return TurnsRoundCircle(jog, centre); }))
        return false;
    const bool openStart = !closed && from == First();
    const bool openEnd = !closed && to == last;
    if (!wholeRing && ((!openStart && LineRunsOn(from->prev, from, from->next, centre))
                       || (!openEnd && LineRunsOn(to->next, to, to->prev, centre))))
        return false;
    if (!corners.empty() && RunHasCorner(corners, from, to, std::max(sagitta, 2.0)))
        return false;
    fit.centre = centre;
    fit.radius = radius;
    fit.startAngle = start;
    fit.endAngle = previous;
    fit.direction = direction;
    return true;
}

bool TracePolyline::RingOnItsCircle() const
{
    const TraceVertex* first = First();
    if (!ringCircle.known || GetVertexCount() < 2 || ringCircle.radius < kMinimumRadius
        || ringCircle.radius > fitRadiusLimit)
        return false;
    // An open polyline whose ends still meet: connecting was off, or nothing closed it.
    const TraceVertex* last = Last();
    if (!closed && Distance(first->x, first->y, last->x, last->y) > kRingEndGap)
        return false;
    // The vertices still lie on the pixels' circle (no pass has moved them off).
    const TraceVertex* v = first;
    do {
        const double reach = std::max(TraceSettings.d_MaxDis, v->startWidth / 2.0) + ChainShape::kRingTolerance;
        if (std::fabs(Distance(v->x, v->y, ringCircle.centre.x, ringCircle.centre.y) - ringCircle.radius) > reach)
            return false;
        v = v->next;
    } while (v != first);
    return true;
}

TraceVertex* TracePolyline::FindArcRun(TraceVertex* start, TraceArcFit& fit, bool pastJogs) const
{
    if (!start || GetVertexCount() < kMinimumRun)
        return nullptr;
    const TraceVertex* last = Last();
    // A run holds straight segments only: a bulged one already stands for a run of its own, on a
    // circle that its two ends alone do not show.
    TraceVertex* p = start;
    for (int i = 0; i < 3; ++i) {
        if ((!closed && p == last) || std::fabs(p->bulge) >= 1e-5)
            return nullptr;
        p = p->next;
    }
    // A run that ends on a jog of the pixels does not fit (its end step is short), though the
    // vertex after the jog may go on round the circle: past jogs, such a vertex does not end it.
    TraceVertex* found = nullptr;
    for (;;) {
        TraceArcFit trial;
        if (FitArc(start, p, trial)) {
            found = p;
            fit = trial;
        } else if (!pastJogs || !found || found != p->prev || !EndsOnJog(p, fit.radius)) {
            break;
        }
        if (p == start || std::fabs(p->bulge) >= 1e-5 || (!closed && p == last))
            break;
        p = p->next;
    }
    return found;
}

bool TracePolyline::FindFitStart(TraceVertex*& start) const
{
    TraceVertex* first = First();
    if (!first)
        return false;
    if (!closed) {
        start = first;
        return true;
    }
    // Go back to where no arc run begins, so that a run through the first vertex is found whole.
    TraceVertex* v = first;
    do {
        TraceArcFit fit;
        if (!FindArcRun(v, fit)) {
            start = v->next;
            return true;
        }
        v = v->prev;
    } while (v != first);
    start = first;
    return true;
}

int TracePolyline::RecognizeArcs(double radiusLimit, int mode)
{
    if (mode == 0 && !owner)
        return -1;
    fitRadiusLimit = radiusLimit;
    const bool ringOnCircle = RingOnItsCircle();
    if (GetVertexCount() < kMinimumRun && !ringOnCircle)
        return 0;
    TraceVertex* first = First();
    TraceArcFit fit;

    // A ring of pixels on one circle, or a whole closed polyline on one circle.
    if (ringOnCircle || (closed && FitArc(first, first, fit))) {
        if (ringOnCircle) {
            fit.centre = ringCircle.centre;
            fit.radius = ringCircle.radius;
        }
        const Point3d centre(fit.centre.x, fit.centre.y);
        if (mode == 0) {
            const double w = AverageStartWidth(first, first, true);
            TraceCircle* circle = MakeCircle(centre, fit.radius);
            if (!circle)
                return -2;
            circle->SetWidth(w);
            owner->AddHead(circle);
            RemoveAllVertices();
        } else {
            RemoveAllVertices();
            AddPoint(centre.x - fit.radius, centre.y);
            AddPoint(centre.x + fit.radius, centre.y);
            for (TraceVertex* v : {First(), Last()}) {
                if (v)
                    v->bulge = mode;
            }
            allStraight = false;
            Flatten(kFlattenPieces);
        }
        return 0;
    }

    // A whole open polyline on one arc.
    if (!closed && FitArc(first, Last(), fit)) {
        const double w = AverageStartWidth(first, Last(), false);
        // The arc runs counter-clockwise: a clockwise fit is read from its end. The sweep is taken
        // from the fit itself, so a polyline that goes (almost) all the way round keeps its full
        // turn instead of losing it to the normalisation of both angles.
        const double from = fit.direction < 0 ? fit.endAngle : fit.startAngle;
        double sweep = std::fabs(fit.endAngle - fit.startAngle);
        if (sweep <= 0.0)
            sweep = kTraceTwoPi;
        const double startAngle = TraceNormalizeAngle(from);
        const double endAngle = startAngle + sweep;
        const Point3d centre(fit.centre.x, fit.centre.y);
        TraceCircle* figure = endAngle - startAngle > kFullCircleSweep
                                  ? MakeCircle(centre, fit.radius)
                                  : MakeArc(centre, fit.radius, startAngle, endAngle);
        if (!figure)
            return -2;
        figure->SetWidth(w);
        owner->AddHead(figure);
        RemoveAllVertices();
        return 0;
    }

    // A centre line's polyline keeps its vertices as they were and as bent, so that its runs can
    // be bent again past jogs once the circles are joined (BendRunsPastJogs): bent that way now,
    // its runs would give joining other arcs.
    const bool keep = mode == 0 && TraceSettings.i_AutoTraceWhat == TraceOptions::kCenterLine;
    if (keep)
        unbent_ = CopyVertices();
    const int answer = FitRuns(mode, false);
    if (keep)
        bentByRecognizeArcs_ = CopyVertices();
    return answer;
}

int TracePolyline::FitRuns(int mode, bool pastJogs)
{
    const bool centreLine = mode == 0 && TraceSettings.i_AutoTraceWhat == TraceOptions::kCenterLine;
    TraceArcFit fit;
    TraceVertex* a = nullptr;
    FindFitStart(a);
    while (a && a->visited == 0) {
        TraceVertex* b = FindArcRun(a, fit, pastJogs);
        a->visited = 1;
        if (!b) {
            a = a->next;
            continue;
        }
        const double chord = Distance(a->x, a->y, b->x, b->y);
        if (chord < 1e-5 && (mode != 0 || pastJogs)) {
            // A ring run that closes on itself has no chord to bend: it stays as it is (and the
            // bends past jogs make no circles: circles are joined before them).
            a = b;
            continue;
        }
        if (pastJogs && KeepsToChord(a, b, TraceSettings.d_MaxDis)) {
            // Straight within the tolerance: straightening makes it one segment, and a slight
            // bow there would be a line's pixel jogs taken for a circle.
            a = a->next;
            continue;
        }
        if (centreLine && KeepsToChord(a, b, kLineReach)) {
            // Every vertex within a pixel of the chord: a line, whose pixel jogs and bends at its
            // junctions only seem to bow it. It stays straight, and so do the shorter runs in it.
            a = b;
            continue;
        }
        const double w = AverageStartWidth(a, b, true);
        if (chord < 1e-5 && Advance(a, 3) == b) {
            // Three vertices round a ring make a triangle, not a circle: every three points lie
            // on some circle, and connecting closes such rings across paper.
            a = a->next;
            continue;
        }
        if (chord < 1e-5) {
            RemoveVerticesBetween(a, b);
            TraceCircle* circle = MakeCircle(Point3d(fit.centre.x, fit.centre.y), fit.radius);
            if (!circle)
                return -2;
            circle->SetWidth(w);
            owner->AddHead(circle);
        } else {
            double endAngle = fit.endAngle;
            if (fit.direction > 0) {
                while (endAngle < fit.startAngle)
                    endAngle += kTraceTwoPi;
            } else {
                while (endAngle > fit.startAngle)
                    endAngle -= kTraceTwoPi;
            }
            const double middle = (fit.startAngle + endAngle) / 2.0;
            const double mx = fit.centre.x + fit.radius * std::cos(middle);
            const double my = fit.centre.y + fit.radius * std::sin(middle);
            const double s = Distance(mx, my, (a->x + b->x) / 2.0, (a->y + b->y) / 2.0);
            const double bulge = (fit.direction < 0 ? -2.0 : 2.0) * s / chord;
            // The segment's own circle runs through its two ends; on a short chord of a long
            // sweep it can lie far from the fitted one. Only a segment that keeps to the run's
            // vertices replaces them.
            Point3d bulgeCentre;
            double bulgeRadius = 0.0;
            if (!ArcFromBulge(Point3d(a->x, a->y), Point3d(b->x, b->y), bulge, bulgeCentre, &bulgeRadius)
                || !StaysOnArc(a, b, Point2d(bulgeCentre.x, bulgeCentre.y), bulgeRadius, TraceSettings.d_MaxDis)) {
                a = a->next;
                continue;
            }
            RemoveVerticesBetween(a, b);
            a->bulge = bulge;
            a->startWidth = w;
            allStraight = false;
        }
        a = b;
    }
    if (!allStraight)
        Flatten(kFlattenPieces);
    return 0;
}

std::vector<TracePolyline::VertexCopy> TracePolyline::CopyVertices() const
{
    std::vector<VertexCopy> copy;
    copy.reserve(static_cast<size_t>(GetVertexCount()));
    if (const TraceVertex* v = First()) {
        do {
            copy.push_back({v->x, v->y, v->z, v->startWidth, v->endWidth, v->bulge});
            v = v->next;
        } while (v != First());
    }
    return copy;
}

bool TracePolyline::RestoreVertices(const std::vector<VertexCopy>& copy)
{
    RemoveAllVertices();
    for (const VertexCopy& c : copy) {
        if (!AddPoint(c.x, c.y, c.startWidth))
            return false;
        TraceVertex* v = Last();
        v->z = c.z;
        v->endWidth = c.endWidth;
        v->bulge = c.bulge;
        if (std::fabs(c.bulge) >= 1e-5)
            allStraight = false;
    }
    if (!allStraight)
        Flatten(kFlattenPieces);
    return true;
}

int TracePolyline::BendRunsPastJogs(double radiusLimit)
{
    std::vector<VertexCopy> straight = std::move(unbent_);
    std::vector<VertexCopy> bent = std::move(bentByRecognizeArcs_);
    unbent_.clear();
    bentByRecognizeArcs_.clear();
    // Only a polyline as RecognizeArcs left it: one that joining circles cut is another.
    if (straight.empty() || CopyVertices() != bent)
        return 0;
    fitRadiusLimit = radiusLimit;
    if (!RestoreVertices(straight))
        return -2;
    if (FitRuns(0, true) == -2)
        return -2;
    if (GetVertexCount() >= static_cast<int>(bent.size()) && !RestoreVertices(bent))
        return -2;
    return 0;
}
