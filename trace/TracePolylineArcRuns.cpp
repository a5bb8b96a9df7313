// Runs of a centre line's segments that the crossings of other strokes cut from one arc. Between
// the crossings the skeleton leaves pieces too short, and bent too much at their ends towards the
// junctions, for arc fitting to see the circle they share: each comes out as a straight segment.
// Together they keep to one circle and bow off their chord as no straight stroke does, and become
// one bulged segment. On a wide circle the pieces are chords that keep to no circle within the
// tolerance; there the ink between the crossings shows the circle.
#include "trace/TracePolyline.h"

#include "drawing/Geometry.h"
#include "trace/TraceCircle.h"
#include "trace/TraceGeometry.h"
#include "trace/TraceInk.h"
#include "trace/TraceOptions.h"

#include <algorithm>
#include <cmath>
#include <span>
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

// The circle a run of segments keeps to, and how far it turns round it (positive counter-clockwise).
struct RunArc {
    Point2d centre;
    double radius = 0.0;
    double sweep = 0.0;
};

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

// ---- The circle of a run read from its ink ----
// On a wide circle the pieces between crossings are chords a few tolerances long, their ends laid
// on the straight stretches of the pixels and bent towards the crossings: their vertices keep to no
// circle within the tolerance, and a bulged segment through the run's two ends leaves the ink. The
// ink itself shows whether the stroke goes round: the middles of the stroke, taken across it every
// few pixels, keep to one circle and off the run's straight segments, as a straight stroke's do not.

// How far apart along the circle the ink is read, and how far off it the stroke's middle may lie.
constexpr double kInkSampleStep = 1.5;
constexpr double kInkScanStep = 0.5;
constexpr double kInkMiddleReach = 2.0;
// A run read from the ink takes this many straight segments at least: the pieces on either side of
// one crossing.
constexpr int kLeastInkSegments = 2;
// The share of the places read where the stroke's middle is found (not at a crossing).
constexpr double kLeastInkShare = 0.6;
constexpr int kLeastInkSamples = 8;
// The stroke's middles keep this near the circle (root mean square), and lie at least this many times
// farther off the run's straight segments; the circle bows off the chord between the run's ends by
// this much at least, so that the ink can tell it from a line. A straight stroke whose pieces zigzag
// between crossings has its middles on one line, off any circle through its vertices.
constexpr double kInkCircleOff = 0.3;
constexpr double kInkChordRatio = 2.0;
constexpr double kInkLeastBow = 2.0;
// The circle of the run's vertices bows off its chord by this much at least before the ink is read.
constexpr double kInkGuessBow = 0.75 * kInkLeastBow;
// Each half of the run's ink keeps to a circle whose radius is within this factor of the whole's.
constexpr double kHalfBendSpread = 3.0;
// The run goes this far round its circle at least: in a knot of crossings, where the ink of several
// strokes merges, a short stretch of it may bow as a stroke's does not.
constexpr double kInkLeastLength = 50.0;
// The first look at a run's ink reads every few places, and turns it down when its middles keep
// this many times farther off the circle than the whole reading allows.
constexpr int kInkFirstLookStride = 4;
constexpr double kInkFirstLookSlack = 2.0;
// The straight segments of a run round a circle are this long at least, as a share of its length.
constexpr double kChordShare = 0.9;
// The run's ends move onto the circle by at most this much (ends bent towards a crossing).
constexpr double kInkEndMove = 2.0;

// The middle of the stroke's ink across the circle along the unit direction (ux, uy) from its centre,
// within the reach of the circle, and the length of the ink across there; false where no ink lies
// near or the ink reaches the scan's end (another stroke crossing it).
bool InkMiddle(const TraceInk& ink, const Point2d& centre, double radius, double ux, double uy, double reach,
               Point2d& middle, double& across)
{
    const auto inkAt = [&](double t) {
        return ink.At(Point2d(centre.x + (radius + t) * ux, centre.y + (radius + t) * uy));
    };
    // The ink nearest the circle.
    double found = 0.0;
    bool any = false;
    for (double t = 0.0; t <= kInkMiddleReach && !any; t += kInkScanStep) {
        if (inkAt(t)) {
            found = t;
            any = true;
        } else if (inkAt(-t)) {
            found = -t;
            any = true;
        }
    }
    if (!any)
        return false;
    double low = found, high = found;
    while (low - kInkScanStep >= -reach && inkAt(low - kInkScanStep))
        low -= kInkScanStep;
    while (high + kInkScanStep <= reach && inkAt(high + kInkScanStep))
        high += kInkScanStep;
    if (low - kInkScanStep < -reach || high + kInkScanStep > reach)
        return false;
    const double t = (low + high) / 2.0;
    middle = Point2d(centre.x + (radius + t) * ux, centre.y + (radius + t) * uy);
    across = high - low + kInkScanStep;
    return true;
}

// The signed angle from direction a to direction b, in (-pi, pi].
double SignedTurn(double ax, double ay, double bx, double by)
{
    return std::atan2(ax * by - ay * bx, ax * bx + ay * by);
}

// The point of the circle nearest the vertex (radially).
Point2d OntoCircle(const RunArc& arc, const TraceVertex* v)
{
    const double dx = v->x - arc.centre.x, dy = v->y - arc.centre.y;
    const double d = std::hypot(dx, dy);
    return Point2d(arc.centre.x + dx * arc.radius / d, arc.centre.y + dy * arc.radius / d);
}

// The runs of one polyline's segments, by the index of their first segment and of the vertex
// that ends them: vertex k starts segment k, and a closed polyline's last segment ends at its
// first vertex again (taken twice).
class ArcRuns {
public:
    ArcRuns(std::vector<TraceVertex*> vertices, int segments, double radiusLimit, const TraceInk* ink)
        : vertices_(std::move(vertices)), segments_(segments), radiusLimit_(radiusLimit), ink_(ink)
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
    // The longest run of two or more straight segments from `from`, no further than vertex `most`,
    // that turns one way at every inner vertex, in `to`, and the circle of its vertices in `guess`;
    // false when there is none. Its vertices need not keep to the circle within the tolerance: the
    // ink decides (FollowsInkCircle).
    bool TurningRun(int from, int most, int& to, RunArc& guess)
    {
        to = from + kLeastInkSegments;
        if (to > most || !AllStraight(from, to))
            return false;
        const double sense = TurnAt(from + 1);
        if (sense == 0.0)
            return false;
        while (to < most && Vertex(to)->StartsStraight() && TurnAt(to) * sense >= 0.0)
            ++to;
        // Runs too short, or too straight, for the ink to tell are turned down before any fitting.
        if (PathLength(from, to) < kInkLeastLength * kChordShare || StraightensAway(from, to))
            return false;
        Points(from, to);
        if (!FitTraceCircle(points_, guess.centre, guess.radius) || guess.radius < kLeastRadius
            || guess.radius > radiusLimit_)
            return false;
        guess.sweep = Sweep(from, to, guess);
        return guess.sweep * sense > 0.0 && std::fabs(guess.sweep) <= kMostSweep;
    }
    // Whether the ink of the run follows one circle rather than the run's straight segments (see
    // above), read along the circle `guess` that its vertices keep to; the circle found in `found`
    // (its sweep between the run's ends moved onto it, radially, in `start` and `end`).
    bool FollowsInkCircle(int from, int to, const RunArc& guess, RunArc& found, Point2d& start, Point2d& end)
    {
        if (!ink_ || !AllStraight(from, to) || !TurnsOneWay(from, to, guess.sweep) || StraightensAway(from, to))
            return false;
        // A first look at every few places turns most runs down at a fraction of the reading.
        double circleOff = 0.0, chordOff = 0.0;
        if (!ReadInkMiddles(from, to, guess, kInkFirstLookStride)
            || !FitTraceCircle(points_, found.centre, found.radius))
            return false;
        InkOffsets(from, to, found, circleOff, chordOff);
        if (circleOff > kInkFirstLookSlack * kInkCircleOff
            || chordOff * kInkFirstLookSlack < kInkChordRatio * circleOff)
            return false;
        if (!ReadInkMiddles(from, to, guess, 1) || !FitTraceCircle(points_, found.centre, found.radius)
            || found.radius < kLeastRadius || found.radius > radiusLimit_ || !KeepsNear(from, to, found)
            || !HalvesBendAlike(found))
            return false;
        InkOffsets(from, to, found, circleOff, chordOff);
        if (circleOff > kInkCircleOff || chordOff < kInkChordRatio * circleOff)
            return false;
        const TraceVertex* a = Vertex(from);
        const TraceVertex* b = Vertex(to);
        start = OntoCircle(found, a);
        end = OntoCircle(found, b);
        found.sweep = SignedTurn(start.x - found.centre.x, start.y - found.centre.y, end.x - found.centre.x,
                                 end.y - found.centre.y);
        // The ink goes round the same way as the vertices, and about as far.
        if (found.sweep * guess.sweep <= 0.0 || std::fabs(found.sweep - guess.sweep) > 0.5 * std::fabs(guess.sweep))
            return false;
        const double moved =
            std::max(std::hypot(start.x - a->x, start.y - a->y), std::hypot(end.x - b->x, end.y - b->y));
        return found.radius * (1.0 - std::cos(found.sweep / 2.0)) >= kInkLeastBow && moved <= kInkEndMove
               && OnInk(found.centre, found.radius, std::atan2(start.y - found.centre.y, start.x - found.centre.x),
                        found.sweep);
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
    // The middles of the stroke's ink across the circle `guess` between the run's ends, every `stride`
    // times kInkSampleStep pixels, in points_: those where the ink across is no wider than the
    // stroke's (the median), another stroke running alongside or through elsewhere. False when the
    // run is too short or bows too little for the ink to tell, or too few middles are found.
    bool ReadInkMiddles(int from, int to, const RunArc& guess, int stride)
    {
        const double length = std::fabs(guess.sweep) * guess.radius;
        if (length < kInkLeastLength || guess.radius * (1.0 - std::cos(guess.sweep / 2.0)) < kInkGuessBow)
            return false;
        const TraceVertex* a = Vertex(from);
        const double first = std::atan2(a->y - guess.centre.y, a->x - guess.centre.x);
        const int places = static_cast<int>(length / (kInkSampleStep * stride));
        const double reach = kInkMiddleReach + Tolerance(from, to) + 1.0;
        points_.clear();
        across_.clear();
        // Each place's direction from the centre is the last one turned by a step.
        const double c = std::cos(guess.sweep / places), s = std::sin(guess.sweep / places);
        double ux = std::cos(first), uy = std::sin(first);
        for (int i = 1; i < places; ++i) {
            const double x = ux * c - uy * s;
            uy = ux * s + uy * c;
            ux = x;
            Point2d middle;
            double across = 0.0;
            if (InkMiddle(*ink_, guess.centre, guess.radius, ux, uy, reach, middle, across)) {
                points_.push_back(middle);
                across_.push_back(across);
            }
        }
        const int fewest = std::max(kLeastInkSamples / stride, 4);
        const auto least = static_cast<size_t>(std::max<double>(fewest, kLeastInkShare * (places - 1)));
        if (points_.size() < least)
            return false;
        std::vector<double> widths = across_;
        std::nth_element(widths.begin(), widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2), widths.end());
        const double stroke = widths[widths.size() / 2];
        size_t kept = 0;
        for (size_t i = 0; i < points_.size(); ++i) {
            if (across_[i] <= stroke + 1.0)
                points_[kept++] = points_[i];
        }
        points_.resize(kept);
        return points_.size() >= least;
    }
    // How far the middles in points_ lie off the circle and off the run's straight segments (root
    // mean squares).
    void InkOffsets(int from, int to, const RunArc& arc, double& circleOff, double& chordOff) const
    {
        circleOff = 0.0;
        chordOff = 0.0;
        for (const Point2d& p : points_) {
            const double off = TraceOffCircle(arc.centre, arc.radius, p);
            circleOff += off * off;
            double nearest = 1e30;
            for (int k = from; k < to; ++k) {
                const TraceVertex* v = Vertex(k);
                nearest = std::min(nearest, PointSegmentDistance(p, Point2d(v->x, v->y), Point2d(v->next->x, v->next->y)));
            }
            chordOff += nearest * nearest;
        }
        circleOff = std::sqrt(circleOff / static_cast<double>(points_.size()));
        chordOff = std::sqrt(chordOff / static_cast<double>(points_.size()));
    }
    // Whether each half of the stroke's middles (points_) bends about as much as the whole, the same
    // way: where a stroke goes on into a straight one that its ink merges with, the whole may keep
    // to some circle, but one half of it is straight.
    bool HalvesBendAlike(const RunArc& whole) const
    {
        const size_t half = points_.size() / 2;
        const std::span<const Point2d> halves[2] = {std::span<const Point2d>(points_).first(half),
                                                    std::span<const Point2d>(points_).subspan(half)};
        for (const std::span<const Point2d> part : halves) {
            RunArc own;
            if (!FitTraceCircle(part, own.centre, own.radius) || own.radius > kHalfBendSpread * whole.radius
                || own.radius * kHalfBendSpread < whole.radius)
                return false;
            // The centre lies on the same side of the part as the whole's centre.
            const Point2d& a = part.front();
            const Point2d& b = part.back();
            const auto side = [&](const Point2d& c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); };
            if (side(own.centre) * side(whole.centre) <= 0.0)
                return false;
        }
        return true;
    }
    // Whether the run's vertices lie within kInkEndMove of the circle and its segments no farther
    // than that beyond the tolerance: the circle of the ink that the run stands for, not that of
    // another stroke's ink beside it.
    bool KeepsNear(int from, int to, const RunArc& arc) const
    {
        const double reach = Tolerance(from, to) + kInkEndMove;
        for (int k = from; k < to; ++k) {
            const TraceVertex* v = Vertex(k);
            const Point2d a(v->x, v->y), b(v->next->x, v->next->y);
            if (TraceOffCircle(arc.centre, arc.radius, a) > kInkEndMove
                || TraceSegmentOffCircle(arc.centre, arc.radius, a, b) > reach)
                return false;
        }
        return true;
    }
    // Whether straightening takes the run away: every inner vertex of it lies within the tolerance
    // (or half the widest segment's width) of the chord between its ends, or of the chord between
    // the vertices before and after it where straight segments lead on to them. Straightening makes
    // such a run one segment, or part of a longer one; where its ink bows, another stroke's ink that
    // merges with its own (a circle touching a line) bows it.
    bool StraightensAway(int from, int to) const
    {
        const int before = from > 0 && Vertex(from - 1)->StartsStraight() ? from - 1 : from;
        const int after = to < segments_ && Vertex(to)->StartsStraight() ? to + 1 : to;
        return WithinChord(from, to, Tolerance(from, to)) || WithinChord(before, after, Tolerance(before, after));
    }
    // Whether the vertices strictly between `from` and `to` lie within the reach of the chord between them.
    bool WithinChord(int from, int to, double reach) const
    {
        const Point2d a(Vertex(from)->x, Vertex(from)->y);
        const Point2d b(Vertex(to)->x, Vertex(to)->y);
        for (int k = from + 1; k < to; ++k) {
            if (PointSegmentDistance(Point2d(Vertex(k)->x, Vertex(k)->y), a, b) > reach)
                return false;
        }
        return true;
    }
    // The length of the run's straight segments.
    double PathLength(int from, int to) const
    {
        double length = 0.0;
        for (int k = from; k < to; ++k)
            length += std::hypot(Vertex(k)->next->x - Vertex(k)->x, Vertex(k)->next->y - Vertex(k)->y);
        return length;
    }
    // Whether every segment of the run is straight.
    bool AllStraight(int from, int to) const
    {
        for (int k = from; k < to; ++k) {
            if (!Vertex(k)->StartsStraight())
                return false;
        }
        return true;
    }
    // Whether the run turns one way at each of its inner vertices, as the sweep does.
    bool TurnsOneWay(int from, int to, double sweep) const
    {
        for (int k = from + 1; k < to; ++k) {
            if (TurnAt(k) * sweep < 0.0)
                return false;
        }
        return true;
    }
    // The signed turn of the polyline at vertex k.
    double TurnAt(int k) const
    {
        const TraceVertex* v = Vertex(k);
        return SignedTurn(v->x - v->prev->x, v->y - v->prev->y, v->next->x - v->x, v->next->y - v->y);
    }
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
            sweep += TraceTurnAbout(arc.centre, Point2d(v.x, v.y), Point2d(v.next->x, v.next->y));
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
            const auto offArc = [&arc](const Point2d& p) { return TraceOffCircle(arc.centre, arc.radius, p); };
            const double off = std::fabs(v.bulge) >= 1e-5
                                   ? std::max({offArc(a), offArc(b), offArc(SegmentMiddle(v))})
                                   : TraceSegmentOffCircle(arc.centre, arc.radius, a, b);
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
    int segments_;
    double radiusLimit_;
    const TraceInk* ink_;
    std::vector<Point2d> points_;
    std::vector<double> across_;
};

} // namespace

int TracePolyline::JoinArcRuns(double radiusLimit, const TraceInk* ink)
{
    const int count = GetVertexCount();
    const int segments = closed ? count : count - 1;
    if (segments < kLeastInkSegments)
        return 0;
    std::vector<TraceVertex*> vertices;
    vertices.reserve(static_cast<size_t>(count) + 1);
    TraceVertex* v = First();
    do {
        vertices.push_back(v);
        v = v->next;
    } while (v != First());
    vertices.push_back(First());
    ArcRuns runs(std::move(vertices), segments, radiusLimit, ink);
    struct Joined {
        TraceVertex* from;
        TraceVertex* to;
        double bulge;
        double width;
        // Whether the ends move onto the circle of the run's ink, and where.
        bool moveEnds = false;
        Point2d start, end;
    };
    std::vector<Joined> joined;
    for (int from = 0; from + kLeastInkSegments <= segments;) {
        // A closed polyline is not gone round whole: its bulged segment would have no chord.
        const int most = closed ? std::min(segments, from + segments - 1) : segments;
        int to = 0;
        RunArc arc;
        double bulge = 0.0;
        RunArc inkArc;
        Point2d start, end;
        // A run of straight pieces whose vertices do not show its circle well enough: its ink may.
        const auto joinOnInk = [&] {
            if (!runs.FollowsInkCircle(from, to, arc, inkArc, start, end))
                return false;
            joined.push_back({runs.Vertex(from), runs.Vertex(to), std::tan(inkArc.sweep / 4.0), runs.Width(from, to),
                              true, start, end});
            from = to;
            return true;
        };
        if (!runs.Longest(from, most, to, arc)) {
            if (!(runs.TurningRun(from, most, to, arc) && joinOnInk()))
                ++from;
            continue;
        }
        // The runs from the next few vertices on keep to much the same circle, and bow less as far
        // as this one goes: a straight stroke's long run is not tried again from each of its vertices.
        if (!runs.Bows(from, to)) {
            if (!joinOnInk())
                from = std::max(from + 1, to - kLeastSegments);
            continue;
        }
        if (!runs.BendsInto(from, to, arc, bulge)) {
            if (!joinOnInk())
                ++from;
            continue;
        }
        joined.push_back({runs.Vertex(from), runs.Vertex(to), bulge, runs.Width(from, to), false, {}, {}});
        from = to;
    }
    for (const Joined& run : joined) {
        RemoveVerticesBetween(run.from, run.to);
        if (run.moveEnds) {
            run.from->x = run.start.x;
            run.from->y = run.start.y;
            run.to->x = run.end.x;
            run.to->y = run.end.y;
        }
        run.from->bulge = run.bulge;
        run.from->startWidth = run.width;
        allStraight = false;
    }
    if (!joined.empty())
        Flatten(kFlattenPieces);
    return 0;
}
