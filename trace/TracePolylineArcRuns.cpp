// Runs of a centre line's segments that the crossings of other strokes cut from one arc. Between
// the crossings the skeleton leaves pieces too short, and bent too much at their ends towards the
// junctions, for arc fitting to see the circle they share: each comes out as a straight segment.
// Together they keep to one circle and bow off their chord as no straight stroke does, and become
// one bulged segment.
#include "trace/TracePolyline.h"

#include "trace/TraceCircle.h"
#include "trace/TraceGeometry.h"
#include "trace/TraceInk.h"
#include "trace/TraceOptions.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// A run takes this many segments at least: two pieces of straight strokes that meet at a slight
// angle lie on some circle as well, within any tolerance.
constexpr int kLeastSegments = 3;
constexpr double kLeastRadius = 8.0;
// The run bows off the chord between its ends by this many tolerances at least: the pieces of a
// straight stroke, bent at their ends towards the crossings, zigzag by up to a tolerance either way.
constexpr double kLeastBow = 2.5;
// How far from the ink's pixels the points of the arc made may lie (on the stroke, not beside it),
// and how far apart along it they are looked at.
constexpr double kInkReach = 1.0;
constexpr double kInkStep = 1.0;
// The run turns less than this round its circle: a bulged segment of a whole turn has no chord.
constexpr double kMostSweep = 1.9 * kTracePi;

// The signed turn about the centre from one point to the next.
double TurnAbout(const Point2d& centre, const Point2d& p, const Point2d& q)
{
    const double ax = p.x - centre.x, ay = p.y - centre.y, bx = q.x - centre.x, by = q.y - centre.y;
    return std::atan2(ax * by - ay * bx, ax * bx + ay * by);
}

// The circle a run of segments keeps to, and how far it turns round it (positive counter-clockwise).
struct RunArc {
    Point2d centre;
    double radius = 0.0;
    double sweep = 0.0;
};

// How far a point lies off the circle.
double OffCircle(const RunArc& arc, const Point2d& p)
{
    const double dx = p.x - arc.centre.x, dy = p.y - arc.centre.y;
    return std::fabs(std::sqrt(dx * dx + dy * dy) - arc.radius);
}

// How far the straight segment from a to b strays from the circle at most: at an end, or where it
// passes nearest to the centre (the distance from the centre along a line only falls, then rises).
double StraightOffCircle(const RunArc& arc, const Point2d& a, const Point2d& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double squared = dx * dx + dy * dy;
    const double t =
        squared > 0.0 ? std::clamp(((arc.centre.x - a.x) * dx + (arc.centre.y - a.y) * dy) / squared, 0.0, 1.0) : 0.0;
    return std::max({OffCircle(arc, a), OffCircle(arc, b), OffCircle(arc, Point2d(a.x + t * dx, a.y + t * dy))});
}

// The point halfway along the segment from v to its successor.
Point2d SegmentMiddle(const TraceVertex& v)
{
    const TraceVertex& w = *v.next;
    Point3d centre, middle;
    if (std::fabs(v.bulge) >= 1e-5
        && ArcFromBulge(Point3d(v.x, v.y), Point3d(w.x, w.y), v.bulge, centre, nullptr, &middle))
        return Point2d(middle.x, middle.y);
    return Point2d((v.x + w.x) / 2.0, (v.y + w.y) / 2.0);
}

// How far the points lie off the line through the first and the last at most.
double Bow(const std::vector<Point2d>& samples)
{
    const Point2d& a = samples.front();
    const Point2d& b = samples.back();
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    double most = 0.0;
    for (const Point2d& p : samples) {
        const double off = length > 1e-9 ? std::fabs((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / length
                                         : std::hypot(p.x - a.x, p.y - a.y);
        most = std::max(most, off);
    }
    return most;
}

// The runs of one polyline's segments, by the index of their first segment and of the vertex
// that ends them: vertex k starts segment k, and a closed polyline's last segment ends at its
// first vertex again (taken twice).
class ArcRuns {
public:
    ArcRuns(std::vector<TraceVertex*> vertices, double radiusLimit, const TraceInk* ink)
        : vertices_(std::move(vertices)), radiusLimit_(radiusLimit), ink_(ink)
    {
    }

    // The longest run from `from` that keeps to one circle, no further than vertex `most`, in `to`
    // and `arc`; false when not even the shortest one does.
    bool Longest(int from, int most, int& to, RunArc& arc)
    {
        to = from + kLeastSegments;
        if (to > most || !KeepsToOneCircle(from, to, arc))
            return false;
        RunArc longer;
        while (to < most && KeepsToOneCircle(from, to + 1, longer)) {
            arc = longer;
            ++to;
        }
        arc.sweep = Sweep(from, to, arc);
        return std::fabs(arc.sweep) <= kMostSweep;
    }
    // Whether the run bows off its chord as no straight stroke's pieces do.
    bool Bows(int from, int to)
    {
        Points(from, to);
        return Bow(points_) >= kLeastBow * TraceSettings.d_MaxDis;
    }
    // Whether the bulged segment through the run's ends with its sweep keeps to its segments and to
    // the ink; the bulge in `bulge`.
    bool BendsInto(int from, int to, const RunArc& arc, double& bulge) const
    {
        const TraceVertex* a = Vertex(from);
        const TraceVertex* b = Vertex(to);
        bulge = std::tan(arc.sweep / 4.0);
        Point3d centre;
        RunArc bent;
        if (!ArcFromBulge(Point3d(a->x, a->y), Point3d(b->x, b->y), bulge, centre, &bent.radius))
            return false;
        bent.centre = Point2d(centre.x, centre.y);
        bent.sweep = arc.sweep;
        return Strays(from, to, bent) <= Tolerance(from, to)
               && (!ink_ || OnInk(bent.centre, bent.radius, std::atan2(a->y - centre.y, a->x - centre.x), arc.sweep));
    }
    // The length-weighted width of the run's segments.
    double Width(int from, int to) const
    {
        double weighted = 0.0, length = 0.0;
        for (int k = from; k < to; ++k) {
            const TraceVertex* s = Vertex(k);
            const double l = std::hypot(s->next->x - s->x, s->next->y - s->y);
            weighted += s->startWidth * l;
            length += l;
        }
        return length > 0.0 ? weighted / length : Vertex(from)->startWidth;
    }
    TraceVertex* Vertex(int k) const { return vertices_[static_cast<size_t>(k)]; }

private:
    // Whether the run keeps within the tolerance of one circle of a radius arc fitting accepts,
    // going round it one way: the circle fitted to the run's vertices and the middles of its arc
    // segments, and every straight segment measured against it where it strays most.
    bool KeepsToOneCircle(int from, int to, RunArc& arc)
    {
        Points(from, to);
        if (!FitTraceCircle(points_, arc.centre, arc.radius) || arc.radius < kLeastRadius || arc.radius > radiusLimit_)
            return false;
        if (Strays(from, to, arc) > Tolerance(from, to))
            return false;
        // Every segment goes round the circle the same way.
        int sense = 0;
        for (int k = from; k < to; ++k) {
            const TraceVertex& v = *Vertex(k);
            const double cross = (v.x - arc.centre.x) * (v.next->y - arc.centre.y)
                                 - (v.y - arc.centre.y) * (v.next->x - arc.centre.x);
            const int own = cross > 0.0 ? 1 : cross < 0.0 ? -1 : 0;
            if (own != 0 && sense != 0 && own != sense)
                return false;
            sense = sense != 0 ? sense : own;
        }
        return true;
    }
    // How far the run turns round the circle (positive counter-clockwise).
    double Sweep(int from, int to, const RunArc& arc) const
    {
        double sweep = 0.0;
        for (int k = from; k < to; ++k) {
            const TraceVertex& v = *Vertex(k);
            sweep += TurnAbout(arc.centre, Point2d(v.x, v.y), Point2d(v.next->x, v.next->y));
        }
        return sweep;
    }
    // How far the run's segments stray from the circle at most (an arc segment's: at its ends and
    // its middle).
    double Strays(int from, int to, const RunArc& arc) const
    {
        double most = 0.0;
        for (int k = from; k < to; ++k) {
            const TraceVertex& v = *Vertex(k);
            const Point2d a(v.x, v.y), b(v.next->x, v.next->y);
            const double off = std::fabs(v.bulge) >= 1e-5
                                   ? std::max({OffCircle(arc, a), OffCircle(arc, b), OffCircle(arc, SegmentMiddle(v))})
                                   : StraightOffCircle(arc, a, b);
            most = std::max(most, off);
        }
        return most;
    }
    // The run's vertices and the middles of its arc segments, in order.
    void Points(int from, int to)
    {
        points_.clear();
        for (int k = from; k < to; ++k) {
            points_.emplace_back(Vertex(k)->x, Vertex(k)->y);
            if (std::fabs(Vertex(k)->bulge) >= 1e-5)
                points_.push_back(SegmentMiddle(*Vertex(k)));
        }
        points_.emplace_back(Vertex(to)->x, Vertex(to)->y);
    }
    // The tolerance, or half the widest segment's width: a thick stroke's skeleton strays further
    // at a crossing.
    double Tolerance(int from, int to) const
    {
        double widest = TraceSettings.d_MaxDis;
        for (int k = from; k < to; ++k)
            widest = std::max(widest, Vertex(k)->startWidth / 2.0);
        return widest;
    }
    // Whether the arc lies on the ink every kInkStep pixels: the pieces of a straight stroke that
    // zigzag between crossings may keep to a gentle circle, which leaves the ink between them.
    bool OnInk(const Point2d& centre, double radius, double start, double sweep) const
    {
        const int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) * radius / kInkStep)));
        // Each step turns the last point about the centre.
        const double c = std::cos(sweep / steps), s = std::sin(sweep / steps);
        double dx = radius * std::cos(start), dy = radius * std::sin(start);
        for (int i = 1; i < steps; ++i) {
            const double x = dx * c - dy * s;
            dy = dx * s + dy * c;
            dx = x;
            if (!ink_->Near(Point2d(centre.x + dx, centre.y + dy), kInkReach))
                return false;
        }
        return true;
    }

    std::vector<TraceVertex*> vertices_;
    double radiusLimit_;
    const TraceInk* ink_;
    std::vector<Point2d> points_;
};

} // namespace

int TracePolyline::JoinArcRuns(double radiusLimit, const TraceInk* ink)
{
    const int count = GetVertexCount();
    const int segments = closed ? count : count - 1;
    if (segments < kLeastSegments)
        return 0;
    std::vector<TraceVertex*> vertices;
    vertices.reserve(static_cast<size_t>(count) + 1);
    TraceVertex* v = First();
    do {
        vertices.push_back(v);
        v = v->next;
    } while (v != First());
    vertices.push_back(First());
    ArcRuns runs(std::move(vertices), radiusLimit, ink);
    struct Joined {
        TraceVertex* from;
        TraceVertex* to;
        double bulge;
        double width;
    };
    std::vector<Joined> joined;
    for (int from = 0; from + kLeastSegments <= segments;) {
        // A closed polyline is not gone round whole: its bulged segment would have no chord.
        const int most = closed ? std::min(segments, from + segments - 1) : segments;
        int to = 0;
        RunArc arc;
        double bulge = 0.0;
        if (!runs.Longest(from, most, to, arc)) {
            ++from;
            continue;
        }
        // The runs from the next few vertices on keep to much the same circle, and bow less as far
        // as this one goes: a straight stroke's long run is not tried again from each of its vertices.
        if (!runs.Bows(from, to)) {
            from = std::max(from + 1, to - kLeastSegments);
            continue;
        }
        if (!runs.BendsInto(from, to, arc, bulge)) {
            ++from;
            continue;
        }
        joined.push_back({runs.Vertex(from), runs.Vertex(to), bulge, runs.Width(from, to)});
        from = to;
    }
    for (const Joined& run : joined) {
        RemoveVerticesBetween(run.from, run.to);
        run.from->bulge = run.bulge;
        run.from->startWidth = run.width;
        allStraight = false;
    }
    if (!joined.empty())
        Flatten(kFlattenPieces);
    return 0;
}
