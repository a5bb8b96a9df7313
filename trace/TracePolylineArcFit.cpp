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
constexpr double kMinimumRadius = 2.5;
// How far apart the ends of an open polyline round a ring of pixels may be: a straightening step.
constexpr double kRingEndGap = 3.0;
constexpr double kRadialSpread = 0.0618;
constexpr double kBisectorLength = 10.0;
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

// The perpendicular bisector of the pair a-b as two points.
void Bisector(const TraceVertex* a, const TraceVertex* b, Point2d& p, Point2d& q)
{
    const double across = std::atan2(b->y - a->y, b->x - a->x) + kTracePi / 2.0;
    p = Point2d((a->x + b->x) / 2.0, (a->y + b->y) / 2.0);
    q = Point2d(p.x + kBisectorLength * std::cos(across), p.y + kBisectorLength * std::sin(across));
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

// Whether the run's vertices and the middles of its segments keep to the fitted circle: every
// vertex within the fitting tolerance, every segment's middle within the sagitta that the step
// rule allows (a chord of at most 1.55 times the tolerance's chord bows 1.55 squared times the
// tolerance). The centre comes from four sampled vertices, so a run whose other vertices or
// segments leave the circle would make an arc or circle off the ink.
bool StaysOnArc(const TraceVertex* from, const TraceVertex* to, const Point2d& centre, double radius,
                double tolerance)
{
    constexpr double kChordBow = 1.55 * 1.55;
    const TraceVertex* v = from;
    do {
        if (std::fabs(Distance(v->x, v->y, centre.x, centre.y) - radius) > tolerance)
            return false;
        if (v == to && v != from)
            break;
        const TraceVertex* w = v->next;
        const double mx = (v->x + w->x) / 2.0;
        const double my = (v->y + w->y) / 2.0;
        if (std::fabs(Distance(mx, my, centre.x, centre.y) - radius) > kChordBow * tolerance + 1e-9)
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

    // Centre from the bisectors of three chords between four sample points.
    const int k = count / 3;
    const TraceVertex* samples[4] = {from, Advance(from, k), Advance(from, 2 * k), to};
    Point2d bisectors[3][2];
    for (int i = 0; i < 3; ++i)
        Bisector(samples[i], samples[i + 1], bisectors[i][0], bisectors[i][1]);
    Point2d crossings[3];
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        if (!IntersectTraceLines(bisectors[i][0], bisectors[i][1], bisectors[j][0], bisectors[j][1],
                                 kTraceLinesInfinite, crossings[i]))
            return false;
    }
    const Point2d centre((crossings[0].x + crossings[1].x + crossings[2].x) / 3.0,
                         (crossings[0].y + crossings[1].y + crossings[2].y) / 3.0);

    double d[4];
    for (int i = 0; i < 3; ++i)
        d[i] = Distance(samples[i]->x, samples[i]->y, centre.x, centre.y);
    double radius = 0.0;
    if (wholeRing) {
        radius = (d[0] + d[1] + d[2]) / 3.0;
        d[3] = d[2];
    } else {
        d[3] = Distance(to->x, to->y, centre.x, centre.y);
        radius = (d[0] + d[1] + d[2] + d[3]) / 4.0;
    }
    if (radius > fitRadiusLimit || radius < kMinimumRadius)
        return false;
    for (const double di : d) {
        if (std::fabs(di - radius) / radius > kRadialSpread)
            return false;
    }

    // Steps between vertices, seen from the centre: a chord of at most 1.55 and at least 0.3
    // times the chord whose sagitta is the tolerance.
    const double sagitta = TraceSettings.d_MaxDis;
    const double h = sagitta * (2.0 * radius - sagitta);
    if (h < 1e-30)
        return false;
    const double chord = 2.0 * std::sqrt(h);
    const double longest = 2.0 * std::asin(std::min(std::min(1.55 * chord, 2.0 * radius) / (2.0 * radius), 1.0));
    const double shortest = 2.0 * std::asin(std::min(0.3 * chord / (2.0 * radius), 1.0));
    const auto stepFits = [&](double step) { return step >= shortest && step <= longest; };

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
        v = v->next;
        isFirst = false;
    }
    if (!StaysOnArc(from, to, centre, radius, sagitta))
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

TraceVertex* TracePolyline::FindArcRun(TraceVertex* start, TraceArcFit& fit) const
{
    if (!start || GetVertexCount() < kMinimumRun)
        return nullptr;
    const TraceVertex* last = Last();
    TraceVertex* p = start;
    for (int i = 0; i < 3; ++i) {
        if (!closed && p == last)
            return nullptr;
        p = p->next;
    }
    TraceVertex* found = nullptr;
    for (;;) {
        TraceArcFit trial;
        if (!FitArc(start, p, trial))
            break;
        found = p;
        fit = trial;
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

    // Piecewise: each run becomes one bulged segment.
    TraceVertex* a = nullptr;
    FindFitStart(a);
    while (a && a->visited == 0) {
        TraceVertex* b = FindArcRun(a, fit);
        a->visited = 1;
        if (!b) {
            a = a->next;
            continue;
        }
        const double chord = Distance(a->x, a->y, b->x, b->y);
        if (chord < 1e-5 && mode != 0) {
            // A ring run that closes on itself has no chord to bend: it stays as it is.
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
