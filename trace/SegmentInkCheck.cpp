#include "trace/SegmentInkCheck.h"

#include "raster/RasterImage.h"
#include "trace/TraceCircle.h"
#include "trace/TracePolyline.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Samples this near either end of a segment are not looked at: an end may sit in a junction's
// blob or on a stroke's cut-off end, where connecting put it.
constexpr double kEndSkip = 2.0;
// How far across a segment the ink is looked for, and the step of the search. Paper all the way
// is a gap, not a stray.
constexpr double kReach = 4.0;
constexpr double kSearchStep = 0.25;
// How wide an ink run across a segment is followed to find its middle: the widest stroke and more.
constexpr double kWidestRun = 12.0;
// A segment is split at most this many times over (four pieces at most).
constexpr int kMostSplits = 2;
// A chord is bowed onto the ink only where the ink at its quarter points lies this near the bowed arc
// (a curved stroke), no sharp turn of the chain lies this near the point it strays most, and the arc
// sweeps no more than a half circle.
constexpr double kOnArc = 1.0;
constexpr double kCornerReach = 3.0;
constexpr double kLargestBowBulge = 1.0;
// Bowing and splitting look across a segment for the ink it follows; on a shorter segment they may
// as well find a neighbouring stroke of a small figure (a zigzag's next arm, a small circle's
// crossing line) and carry the segment onto it.
constexpr double kShortestReshaped = 24.0;

bool IsBulged(double bulge)
{
    return std::fabs(bulge) >= 1e-5;
}

// A straight or bulged segment, sampled by the fraction of its length.
class SegmentPath {
public:
    SegmentPath(const Point2d& p, const Point2d& q, double bulge) : p_(p), q_(q)
    {
        const double dx = q.x - p.x, dy = q.y - p.y;
        const double chord = std::hypot(dx, dy);
        length_ = chord;
        if (!IsBulged(bulge) || chord < 1e-9)
            return;
        // The included angle, positive counter-clockwise; the centre lies on the left of p -> q
        // for a counter-clockwise sweep under a half circle, and on the right beyond it.
        sweep_ = 4.0 * std::atan(bulge);
        const double toCentre = chord / 2.0 / std::tan(sweep_ / 2.0);
        centre_ = Point2d((p.x + q.x) / 2.0 - dy / chord * toCentre, (p.y + q.y) / 2.0 + dx / chord * toCentre);
        radius_ = std::hypot(p.x - centre_.x, p.y - centre_.y);
        start_ = std::atan2(p.y - centre_.y, p.x - centre_.x);
        length_ = radius_ * std::fabs(sweep_);
        curved_ = true;
    }

    double Length() const { return length_; }

    // The point at the fraction t of the way and the unit direction across the segment there.
    void At(double t, Point2d& point, Point2d& across) const
    {
        if (!curved_) {
            point = Point2d(p_.x + t * (q_.x - p_.x), p_.y + t * (q_.y - p_.y));
            across = length_ > 0.0 ? Point2d(-(q_.y - p_.y) / length_, (q_.x - p_.x) / length_) : Point2d(0.0, 1.0);
            return;
        }
        const double angle = start_ + t * sweep_;
        across = Point2d(std::cos(angle), std::sin(angle));
        point = Point2d(centre_.x + radius_ * across.x, centre_.y + radius_ * across.y);
    }

private:
    Point2d p_, q_;
    Point2d centre_;
    double radius_ = 0.0, start_ = 0.0, sweep_ = 0.0, length_ = 0.0;
    bool curved_ = false;
};

double Distance(const Point2d& a, const Point2d& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace

bool SegmentInkCheck::IsInkPixel(int32_t column, int32_t row) const
{
    // Read straight from the packed rows (most significant bit first): the check reads a few
    // pixels for every pixel of the trace's length.
    if (column < 0 || row < 0 || column >= raster_.Width() || row >= raster_.Height())
        return false;
    return (raster_.Row(row)[column >> 3] >> (7 - (column & 7))) & 1;
}

bool SegmentInkCheck::IsInk(double x, double y) const
{
    return IsInkPixel(static_cast<int32_t>(std::floor(x + 0.5)),
                      raster_.Height() - 1 - static_cast<int32_t>(std::floor(y + 0.5)));
}

double SegmentInkCheck::InkAcross(const Point2d& point, const Point2d& across, double reach) const
{
    if (IsInk(point.x, point.y))
        return 0.0;
    // Steps of a quarter pixel read most pixels more than once: each side reads a pixel only when
    // its step has moved into another one.
    const auto pixelOf = [&](double x, double y) {
        return std::pair<int32_t, int32_t>(static_cast<int32_t>(std::floor(x + 0.5)),
                                           raster_.Height() - 1 - static_cast<int32_t>(std::floor(y + 0.5)));
    };
    std::pair<int32_t, int32_t> lastPlus = pixelOf(point.x, point.y), lastMinus = lastPlus;
    for (double step = kSearchStep; step <= reach + 1e-9; step += kSearchStep) {
        const auto plus = pixelOf(point.x + step * across.x, point.y + step * across.y);
        if (plus != lastPlus && IsInkPixel(plus.first, plus.second))
            return step;
        const auto minus = pixelOf(point.x - step * across.x, point.y - step * across.y);
        if (minus != lastMinus && IsInkPixel(minus.first, minus.second))
            return step;
        lastPlus = plus;
        lastMinus = minus;
    }
    return -1.0;
}

bool SegmentInkCheck::InkMiddle(const Point2d& at, const Point2d& normal, Point2d& middle, double& off) const
{
    const auto along = [&](double offset) { return Point2d(at.x + offset * normal.x, at.y + offset * normal.y); };
    double found = 0.0;
    bool onInk = IsInk(at.x, at.y);
    for (double step = kSearchStep; !onInk && step <= kReach + 1e-9; step += kSearchStep) {
        for (const double offset : {step, -step}) {
            const Point2d p = along(offset);
            if (IsInk(p.x, p.y)) {
                found = offset;
                onInk = true;
                break;
            }
        }
    }
    if (!onInk)
        return false;
    off = std::fabs(found);
    // The run of ink across the segment from the first ink met: both its edges when the sample lies
    // on it, the far one otherwise.
    const double direction = found < 0.0 ? -1.0 : 1.0;
    double far = found;
    while (std::fabs(far - found) < kWidestRun) {
        const Point2d p = along(far + direction * kSearchStep);
        if (!IsInk(p.x, p.y))
            break;
        far += direction * kSearchStep;
    }
    double near = found;
    if (found == 0.0) {
        while (std::fabs(near) < kWidestRun) {
            const Point2d p = along(near - kSearchStep);
            if (!IsInk(p.x, p.y))
                break;
            near -= kSearchStep;
        }
    }
    middle = along((near + far) / 2.0);
    return true;
}

namespace {

// Calls sample(t, point, across) at points about `step` pixels apart along the segment, away from
// its ends, until it answers false; false then.
template <typename Sample>
bool ForEachSample(const SegmentPath& path, double step, Sample sample)
{
    const double length = path.Length();
    if (length <= 2.0 * kEndSkip)
        return true;
    const int steps = std::max(1, static_cast<int>(std::ceil(length / step)));
    for (int i = 0; i <= steps; ++i) {
        const double along = length * i / steps;
        if (along < kEndSkip || along > length - kEndSkip)
            continue;
        const double t = static_cast<double>(i) / steps;
        Point2d point, across;
        path.At(t, point, across);
        if (!sample(t, point, across))
            return false;
    }
    return true;
}

} // namespace

bool SegmentInkCheck::KeepsNearInk(const Point2d& p, const Point2d& q, double bulge) const
{
    constexpr double kStep = 6.0;
    // Paper with no ink in reach is a gap, which Measure leaves alone too.
    return ForEachSample(SegmentPath(p, q, bulge), kStep, [&](double, const Point2d& point, const Point2d& across) {
        return InkAcross(point, across, kReach) <= kMostOff;
    });
}

SegmentInkCheck::Stray SegmentInkCheck::Measure(const Point2d& p, const Point2d& q, double bulge) const
{
    Stray worst;
    Point2d worstAcross;
    ForEachSample(SegmentPath(p, q, bulge), 1.0, [&](double t, const Point2d& point, const Point2d& across) {
        const double off = InkAcross(point, across, kReach);
        if (off > worst.off) {
            worst.off = off;
            worst.t = t;
            worst.at = point;
            worstAcross = across;
        }
        worst.paper += off < 0.0 ? 1 : 0;
        return true;
    });
    if (worst.off > 0.0) {
        double off = 0.0;
        InkMiddle(worst.at, worstAcross, worst.middle, off);
    }
    return worst;
}

bool SegmentInkCheck::Fits(const Point2d& p, const Point2d& q, double bulge, int paper) const
{
    return ForEachSample(SegmentPath(p, q, bulge), 1.0, [&](double, const Point2d& point, const Point2d& across) {
        const double off = InkAcross(point, across, kReach);
        return off <= kMostOff && (off >= 0.0 || --paper >= 0);
    });
}

double SegmentInkCheck::BulgeThroughInk(const Point2d& p, const Point2d& on, const Point2d& across,
                                        const Point2d& q) const
{
    Point2d through = on;
    double off = 0.0;
    InkMiddle(on, across, through, off);
    Point3d centre;
    double bulge = 0.0;
    if (!CircleThroughPoints(Point3d(p.x, p.y), Point3d(through.x, through.y), Point3d(q.x, q.y), centre, nullptr,
                             &bulge))
        return 0.0;
    return bulge;
}

bool SegmentInkCheck::BowOntoInk(TracePolyline& polyline, TraceVertex* v, const Stray& stray) const
{
    const TraceVertex* w = v->next;
    const Point2d p(v->x, v->y), q(w->x, w->y);
    const auto nearCorner = [&](const Point2d& point) {
        return std::any_of(polyline.corners.begin(), polyline.corners.end(),
                           [&](const Point2d& corner) { return Distance(corner, point) <= kCornerReach; });
    };
    const auto bowThrough = [&](const Point2d& through) {
        Point3d centre;
        double bow = 0.0;
        if (nearCorner(through)
            || !CircleThroughPoints(Point3d(p.x, p.y), Point3d(through.x, through.y), Point3d(q.x, q.y), centre,
                                    nullptr, &bow)
            || std::fabs(bow) > kLargestBowBulge)
            return false;
        if (!Fits(p, q, bow, stray.paper))
            return false;
        const SegmentPath arc(p, q, bow);
        const auto followsInk = [&](double t) {
            Point2d point, across, middle;
            double off = 0.0;
            arc.At(t, point, across);
            return InkMiddle(point, across, middle, off) && Distance(point, middle) <= kOnArc;
        };
        if (!followsInk(0.25) || !followsInk(0.75))
            return false;
        v->bulge = bow;
        polyline.allStraight = false;
        return true;
    };
    const SegmentPath chord(p, q, 0.0);
    Point2d half, across, middle;
    double off = 0.0;
    chord.At(0.5, half, across);
    return (InkMiddle(half, across, middle, off) && bowThrough(middle)) || bowThrough(stray.middle);
}

bool SegmentInkCheck::MendSegment(TracePolyline& polyline, TraceVertex* v, int depth, const Stray* measured) const
{
    TraceVertex* w = v->next;
    const Point2d p(v->x, v->y), q(w->x, w->y);
    const double bulge = v->bulge;
    const Stray stray = measured ? *measured : Measure(p, q, bulge);
    if (stray.off <= kMostOff)
        return true;
    // An arc bent over a straight stroke; a mend keeps to the ink at least as well everywhere, with
    // no more paper under it than before.
    if (IsBulged(bulge) && Fits(p, q, 0.0, stray.paper)) {
        v->bulge = 0.0;
        return true;
    }

    // A chord cut across a curved stroke: the arc through the ink's middle halfway along, or where
    // the chord strays most, where the ink at the arc's quarter points follows it too and no corner
    // of the chain lies there.
    if (SegmentPath(p, q, bulge).Length() < kShortestReshaped)
        return false;
    if (!IsBulged(bulge) && BowOntoInk(polyline, v, stray))
        return true;

    // Otherwise the segment is split at the middle of the ink where it strays most, or, where
    // that ink is another stroke's (a thin stroke broken by the grid, a thick one beside it),
    // halfway along (only the whole segment: each try splits its pieces again).
    if (depth >= kMostSplits)
        return false;
    if (SplitOntoInk(polyline, v, stray.middle, stray.t, stray.paper, depth))
        return true;
    if (depth > 0)
        return false;
    const SegmentPath path(p, q, bulge);
    Point2d half, across, middle;
    double off = 0.0;
    path.At(0.5, half, across);
    return InkMiddle(half, across, middle, off) && Distance(middle, stray.middle) > 1.0
           && SplitOntoInk(polyline, v, middle, 0.5, stray.paper, depth);
}

bool SegmentInkCheck::SplitOntoInk(TracePolyline& polyline, TraceVertex* v, const Point2d& middle, double t,
                                   int paper, int depth) const
{
    // Each half of an arc follows the ink through the middle of its own stretch. The split stands
    // only where every piece keeps to the ink in the end: a stray that no split mends (a junction's
    // blob that drew the end of an arc aside) stays as it was rather than moving elsewhere.
    TraceVertex* w = v->next;
    const Point2d p(v->x, v->y), q(w->x, w->y);
    const double bulge = v->bulge;
    if (!polyline.SplitArcSegment(v))
        return false;
    TraceVertex* m = v->next;
    m->x = middle.x;
    m->y = middle.y;
    v->bulge = 0.0;
    m->bulge = 0.0;
    if (IsBulged(bulge)) {
        const SegmentPath path(p, q, bulge);
        Point2d on, across;
        path.At(t / 2.0, on, across);
        v->bulge = BulgeThroughInk(p, on, across, middle);
        path.At((1.0 + t) / 2.0, on, across);
        m->bulge = BulgeThroughInk(middle, on, across, q);
    }
    const Stray first = Measure(p, middle, v->bulge);
    const Stray second = Measure(middle, q, m->bulge);
    if (first.paper + second.paper > paper || !MendSegment(polyline, m, depth + 1, &second)
        || !MendSegment(polyline, v, depth + 1, &first)) {
        const double width = v->startWidth;
        polyline.RemoveVerticesBetween(v, w);
        v->startWidth = width;
        v->bulge = bulge;
        return false;
    }
    return true;
}

int SegmentInkCheck::Mend(TracePolyline& polyline, const std::vector<Point2d>& checked) const
{
    const int count = polyline.GetVertexCount();
    if (count < 2)
        return 0;
    // The vertices as they stand: the splits insert vertices behind the one being mended.
    thread_local std::vector<TraceVertex*> vertices;
    vertices.clear();
    TraceVertex* v = polyline.First();
    for (int i = 0; i < count; ++i, v = v->next)
        vertices.push_back(v);
    const auto unmoved = [&](size_t i) {
        return std::any_of(checked.begin(), checked.end(),
                           [&](const Point2d& p) { return p.x == vertices[i]->x && p.y == vertices[i]->y; });
    };
    const bool flattened = polyline.FirstFlat() != nullptr;
    const size_t segments = polyline.closed ? vertices.size() : vertices.size() - 1;
    int mended = 0;
    for (size_t i = 0; i < segments; ++i) {
        TraceVertex* start = vertices[i];
        TraceVertex* end = start->next;
        // A segment whose ends are where the last check left them keeps what that check made of it,
        // and one that squaring turned (both ends moved) kept to its ink as squaring checks; a
        // neighbour of a turned segment, one end slid along it or stepped across, is looked at again.
        if (!checked.empty() && unmoved(i) == unmoved((i + 1) % vertices.size()))
            continue;
        // A short straight segment could not be reshaped anyway.
        const Point2d from(start->x, start->y), to(end->x, end->y);
        if (!IsBulged(start->bulge) && Distance(from, to) < kShortestReshaped)
            continue;
        // Nearly every segment keeps to its ink: a coarse look first, the full measure only where
        // that finds a sample beside it.
        if (KeepsNearInk(from, to, start->bulge))
            continue;
        const double bulge = start->bulge;
        if (MendSegment(polyline, start, 0) && (start->bulge != bulge || start->next != end))
            ++mended;
    }
    // A split, even one taken back, clears the flattened ring of the arc segments.
    if (!polyline.allStraight && (mended > 0 || (flattened && !polyline.FirstFlat())))
        polyline.Flatten(TracePolyline::kFlattenPieces);
    return mended;
}
