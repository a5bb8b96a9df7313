// Straightening and angle adjustment of traced polylines.
#include "trace/TracePolyline.h"

#include "trace/ChordLineFit.h"
#include "trace/TraceGeometry.h"
#include "trace/TraceInk.h"
#include "trace/TraceOptions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace {

Point2d PositionOf(const TraceVertex* v)
{
    return Point2d(v->x, v->y);
}

double Length(double dx, double dy)
{
    return std::sqrt(dx * dx + dy * dy);
}

// |a x b| <= 1e-5
bool Collinear(double ax, double ay, double bx, double by)
{
    return std::fabs(ax * by - ay * bx) <= 1e-5;
}

// How far the carrying line of a turned segment reaches, and how far a vertex may slide onto it.
constexpr double kDirectionReach = 10000.0;
constexpr double kLargestMove = 10.0;
// How far beyond half the stroke width squaring may move a segment: one pixel.
constexpr double kSquaringSlack = 1.0;
// How near an ink pixel's centre a point lies on the ink (half the pixel's diagonal, its corners
// included), and within a pixel of the ink's edge (half a pixel beyond the last ink pixel's centre).
constexpr double kOnInk = 0.7072;
constexpr double kNearInk = 0.5 + kSquaringSlack;

// Whether points every four pixels along the segment from a to b, its ends included, lie within
// `reach` of ink (TraceInk::Along looks every half pixel: squaring turns most of the segments of
// a trace, and a straight segment leaves a stroke's ink gradually, not between two such points).
bool AlongInk(const TraceInk& ink, const Point2d& a, const Point2d& b, double reach)
{
    constexpr double kStep = 4.0;
    const int steps = std::max(1, static_cast<int>(std::ceil(TracePointDistance(a, b) / kStep)));
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        if (!ink.Near(Point2d(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)), reach))
            return false;
    }
    return true;
}

// Whether the segment from a to b, turned into the one from c to d, leaves its ink: it lay on the
// ink, or within a pixel of its edge, and no longer does. Most turns keep a segment on its ink:
// the turned one is looked at first.
bool LeavesItsInk(const TraceInk& ink, const Point2d& a, const Point2d& b, const Point2d& c, const Point2d& d)
{
    if (AlongInk(ink, c, d, kOnInk))
        return false;
    if (AlongInk(ink, a, b, kOnInk))
        return true;
    return !AlongInk(ink, c, d, kNearInk) && AlongInk(ink, a, b, kNearInk);
}

// Centring a long end segment on its ink: looked at every few pixels across a reach of half
// pixels, on segments at least this long, moving the end by at least / at most these.
constexpr int kAcrossSteps = 12;
constexpr double kAcrossStep = 0.5;
constexpr double kCentringStep = 4.0;
constexpr double kLeastCentredLength = 60.0;
constexpr double kLeastCentringMove = 0.75;
constexpr double kMostCentringMove = 3.0;
// Ink across this much wider than the stroke is another stroke's; a fit needs this many places
// and looks at no more.
constexpr double kWiderThanStroke = 2.0;
constexpr int kLeastCentringSamples = 8;
constexpr int kMostCentringSamples = 32;
// A corner slides along its other segment onto an end segment's ink line only where the two turn
// by this much (the sine of the turn, about 60 degrees): along a shallower turn it would slide
// far, and the corner is more likely a bend of the stroke than a junction's.
constexpr double kLeastCornerSine = 0.87;
// A segment turns into an end that stays only where that leaves a stretch this long to turn in.
constexpr double kLeastBend = 3.0;

// The run of ink across the point along the unit normal n nearest to it: its middle's offset
// along n and its width; false where there is no ink within reach.
bool InkAcross(const TraceInk& ink, const Point2d& p, const Point2d& n, double& middle, double& width)
{
    const auto inkAt = [&](int step) {
        return ink.Near(Point2d(p.x + step * kAcrossStep * n.x, p.y + step * kAcrossStep * n.y), kOnInk);
    };
    int found = kAcrossSteps + 1;
    for (int k = 0; k <= kAcrossSteps && found > kAcrossSteps; ++k) {
        if (inkAt(k))
            found = k;
        else if (inkAt(-k))
            found = -k;
    }
    if (found > kAcrossSteps)
        return false;
    int low = found, high = found;
    while (low > -2 * kAcrossSteps && inkAt(low - 1))
        --low;
    while (high < 2 * kAcrossSteps && inkAt(high + 1))
        ++high;
    middle = (low + high) / 2.0 * kAcrossStep;
    width = (high - low) * kAcrossStep;
    return true;
}

// The line the middle of a segment's ink follows: its offsets along the segment's normal at the
// segment's two ends.
struct InkLine {
    Point2d normal;
    double atFrom = 0, atTo = 0;
    double lastPlace = 0; // the fraction of the segment at the place nearest `to` that counted
};

// Fits the line of the ink's middle along the segment from `from` to `to` by least squares, leaving
// out the places where the ink across is wider than the stroke (other strokes crossing it); false
// where too few places are left.
bool FitInkLine(const TraceInk& ink, const Point2d& from, const Point2d& to, double strokeWidth, InkLine& line)
{
    const double length = TracePointDistance(from, to);
    const Point2d along((to.x - from.x) / length, (to.y - from.y) / length);
    line.normal = Point2d(-along.y, along.x);
    double st = 0, so = 0, stt = 0, sto = 0;
    int samples = 0;
    const int steps = std::min(static_cast<int>(length / kCentringStep), kMostCentringSamples);
    for (int i = 1; i < steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const Point2d at(from.x + t * length * along.x, from.y + t * length * along.y);
        double middle = 0, width = 0;
        if (!InkAcross(ink, at, line.normal, middle, width) || width > strokeWidth + kWiderThanStroke)
            continue;
        st += t, so += middle, stt += t * t, sto += t * middle;
        ++samples;
        line.lastPlace = t;
    }
    const double denominator = samples * stt - st * st;
    if (samples < std::max(steps / 2, kLeastCentringSamples) || std::fabs(denominator) < 1e-9)
        return false;
    const double slope = (samples * sto - st * so) / denominator;
    line.atFrom = (so - slope * st) / samples;
    line.atTo = line.atFrom + slope;
    return true;
}

// How far a corner slides along the chord of its segment to `beyond` to come onto the ink's line
// of the end segment that ends at it; nought where the segments turn too little, or the corner
// would move farther than an end may or pass the segment's middle. Sliding along its own chord
// keeps that segment's line; a bulged one keeps its bulge, which only a long chord takes unchanged.
double CornerSlideOntoInkLine(const TraceVertex& corner, const TraceVertex& beyond, const InkLine& line)
{
    const double length = std::hypot(beyond.x - corner.x, beyond.y - corner.y);
    const bool straight = (corner.next == &beyond ? corner : beyond).StartsStraight();
    if (length < 1e-9 || (!straight && length < kLeastCentredLength))
        return 0.0;
    const double across = ((beyond.x - corner.x) * line.normal.x + (beyond.y - corner.y) * line.normal.y) / length;
    if (std::fabs(across) < kLeastCornerSine)
        return 0.0;
    const double slide = line.atFrom / across;
    return std::fabs(slide) <= std::min(kMostCentringMove, length / 2) ? slide : 0.0;
}

// Moves the corner by `slide` along the chord to `beyond`.
void SlideCorner(TraceVertex& corner, const TraceVertex& beyond, double slide)
{
    const double length = std::hypot(beyond.x - corner.x, beyond.y - corner.y);
    corner.x += slide * (beyond.x - corner.x) / length;
    corner.y += slide * (beyond.y - corner.y) / length;
}

// Whether two neighbouring segments' widths may become one segment's, as straightening allows.
bool WidthsMatch(double w0, double w1)
{
    return w0 < 0.01 ? w1 <= 0.5 : std::fabs(w1 - w0) / w0 <= 0.5;
}

// Whether v lies between u and w, within the reach of the line through them.
bool LiesOnChord(const TraceVertex* u, const TraceVertex* v, const TraceVertex* w, double reach)
{
    const double dx = w->x - u->x, dy = w->y - u->y;
    const double squared = dx * dx + dy * dy;
    if (squared < 1e-10)
        return false;
    const double t = ((v->x - u->x) * dx + (v->y - u->y) * dy) / squared;
    return t > 0.0 && t < 1.0 && std::fabs((v->x - u->x) * dy - (v->y - u->y) * dx) / std::sqrt(squared) <= reach;
}

} // namespace

bool TracePolyline::CanStraighten(TraceVertex* from, TraceVertex* to)
{
    if (!from || !to || to == from || from->next == to || !from->StartsStraight())
        return false;
    const TraceVertex* last = Last();
    if (!closed && from == last)
        return false;

    // The run may not cross an arc or a change of width.
    const double w0 = from->startWidth;
    double widthSum = w0;
    int widthCount = 1;
    for (const TraceVertex* v = from->next; v != to; v = v->next) {
        if (v == from || (!closed && v == last))
            return false;
        if (!v->StartsStraight())
            return false;
        if (w0 < 0.01) {
            if (v->startWidth > 0.5)
                return false;
        } else if (std::fabs(v->startWidth - w0) / w0 > 0.5) {
            return false;
        }
        widthSum += v->startWidth;
        ++widthCount;
    }
    const double tolerance = std::max(widthSum / (2.0 * widthCount), TraceSettings.d_MaxDis);

    const double abx = to->x - from->x;
    const double aby = to->y - from->y;
    const double abSquared = abx * abx + aby * aby;
    for (const TraceVertex* p = from->next; p != to; p = p->next) {
        const double apx = p->x - from->x;
        const double apy = p->y - from->y;
        double distance = 0.0;
        if (abSquared < 1e-25) {
            distance = Length(apx, apy);
        } else {
            distance = std::fabs(abx * apy - aby * apx) / std::sqrt(abSquared);
            if (abx * apx + aby * apy < -1e-5)
                distance = std::max(distance, Length(apx, apy));
            else if (abx * (p->x - to->x) + aby * (p->y - to->y) > 1e-5)
                distance = std::max(distance, Length(p->x - to->x, p->y - to->y));
        }
        if (distance > tolerance)
            return false;
    }
    return true;
}

TraceVertex* TracePolyline::FindStraightRun(TraceVertex* v)
{
    if (!v || GetVertexCount() < 3)
        return nullptr;
    const TraceVertex* last = Last();
    if (!closed && (v == last || v->next == last))
        return nullptr;
    TraceVertex* found = nullptr;
    for (TraceVertex* w = v->next->next;; w = w->next) {
        if (w == v)
            return nullptr; // straight all the way round: no run from here
        if (!CanStraighten(v, w))
            break;
        found = w;
        if (!closed && w == last)
            break;
    }
    return found;
}

void TracePolyline::Straighten()
{
    if (GetVertexCount() < 3)
        return;
    // The path before straightening, for laying the segments kept on it.
    std::vector<Point2d> path;
    std::vector<const TraceVertex*> before;
    if (!closed) {
        const TraceVertex* u = First();
        for (int i = 0; i < GetVertexCount(); ++i, u = u->next) {
            path.emplace_back(u->x, u->y);
            before.push_back(u);
        }
    }
    TraceVertex* v = First();
    TraceVertex* stop = closed ? First() : Last();
    do {
        if (TraceVertex* w = FindStraightRun(v)) {
            RemoveVerticesBetween(v, w);
            stop = w;
            v = w->next;
        } else {
            v = v->next;
        }
    } while (v != stop && (closed || v != First()));
    if (!path.empty() && GetVertexCount() < static_cast<int>(path.size()))
        LaySegmentsOnPath(path, before);
}

void TracePolyline::LaySegmentsOnPath(const std::vector<Point2d>& path, const std::vector<const TraceVertex*>& before)
{
    std::vector<size_t> kept;
    std::vector<TraceVertex*> vertices;
    size_t i = 0;
    TraceVertex* v = First();
    for (int k = 0; k < GetVertexCount(); ++k, v = v->next) {
        while (i < before.size() && before[i] != v)
            ++i;
        if (i == before.size())
            return; // not a subsequence: leave as is
        kept.push_back(i);
        vertices.push_back(v);
    }
    const size_t count = vertices.size();
    // The ends stay where connecting left them: they meet other figures there.
    std::vector<bool> fits(count - 1), fixed(count, false);
    fixed.front() = fixed.back() = true;
    for (size_t k = 0; k + 1 < count; ++k) {
        fits[k] = vertices[k]->StartsStraight();
        if (!fits[k])
            fixed[k] = fixed[k + 1] = true;
    }
    const std::vector<Point2d> placed = ChordLineFit::Place(path, kept, fits, fixed, TraceSettings.GetTolerance());
    for (size_t k = 0; k < count; ++k) {
        vertices[k]->x = placed[k].x;
        vertices[k]->y = placed[k].y;
    }
}

void TracePolyline::AdjustAngles()
{
    AdjustAngles(nullptr);
}

void TracePolyline::AdjustAngles(const TraceInk* ink)
{
    if (GetVertexCount() < 2)
        return;
    const AngleSeries& series = TraceSettings.s_AngleSeries;
    TraceVertex* v = First();
    do {
        if (!closed && v == Last())
            break;
        TraceVertex* w = v->next;
        if (v->StartsStraight()) {
            double a = std::atan2(w->y - v->y, w->x - v->x);
            if (a < 0.0)
                a += kTracePi;
            if (series.Snap(a))
                TurnSegment(v, a, ink);
            else
                AdjustTurn(v, ink);
        }
        v = w;
    } while (v != First());
    DropStraightJoints();
}

void TracePolyline::DropStraightJoints()
{
    // A quarter pixel: well inside the pixel grid, so dropping the joint moves no part of the
    // drawing off its ink.
    constexpr double kJointReach = 0.25;
    DropStraightJoints(kJointReach);
}

void TracePolyline::DropStraightJoints(double reach)
{
    const int count = GetVertexCount();
    if (count < 3)
        return;
    TraceVertex* v = closed ? First() : First()->next;
    for (int left = closed ? count : count - 2; left > 0 && GetVertexCount() >= 3; --left) {
        TraceVertex* u = v->prev;
        TraceVertex* w = v->next;
        if (u->StartsStraight() && v->StartsStraight() && WidthsMatch(u->startWidth, v->startWidth)
            && LiesOnChord(u, v, w, reach)) {
            RemoveVerticesBetween(u, w);
            // The next joint is looked at against its own neighbours only on a later pass: each
            // dropped joint then lies within the reach of the segment that replaces it.
            if (--left > 0)
                w = w->next;
        }
        v = w;
    }
}

void TracePolyline::AdjustTurn(TraceVertex* v, const TraceInk* ink)
{
    if (!v)
        return;
    const bool hasBefore = closed || v != First();
    const bool hasAfter = closed || v != Last();
    if (!hasBefore || !hasAfter)
        return;
    const TraceVertex* u = v->prev;
    const TraceVertex* w = v->next;
    if (!u->StartsStraight() || !v->StartsStraight())
        return;
    double turn = AngleBetween(v->x - u->x, v->y - u->y, w->x - v->x, w->y - v->y);
    if (!TraceSettings.s_AngleSeries.Snap(turn))
        return;
    const double incoming = std::atan2(v->y - u->y, v->x - u->x);
    const double side = (v->x - u->x) * (w->y - u->y) - (v->y - u->y) * (w->x - u->x);
    TurnSegment(v, side > 1e-5 ? incoming + turn : incoming - turn, ink);
}

double TracePolyline::LargestSquaringMove(const TraceVertex* v)
{
    // Within the stroke's ink, and no farther from where the segment was traced than straightening
    // may put it: on a wide stroke, half the width would carry a segment traced down the middle of
    // its ink out to the edge.
    const double withinInk = std::max(v->startWidth, 0.0) / 2.0 + kSquaringSlack;
    return std::min(withinInk, std::max(TraceSettings.GetTolerance(), kSquaringSlack));
}

void TracePolyline::TurnSegment(TraceVertex* v, double a, const TraceInk* ink)
{
    if (!v)
        return;
    TraceVertex* w = v->next;
    const double dx = w->x - v->x;
    const double dy = w->y - v->y;
    if (std::fabs(dx) < 1e-5 && std::fabs(dy) < 1e-5)
        return;
    // An end shared with an arc segment stays where it is: moving it would change the arc's chord
    // under its unchanged bulge and swing the arc off its stroke. The far end must move, so a
    // segment that runs into an arc is not turned; one that comes out of an arc turns about its start.
    const bool vOnArc = (closed || v != First()) && std::fabs(v->prev->bulge) >= 1e-5;
    const bool wOnArc = (closed || w != Last()) && std::fabs(w->bulge) >= 1e-5;
    if (wOnArc)
        return;

    // The lines along which the two ends may slide: the neighbouring segments, or the
    // perpendicular through the end where there is none or it runs straight on.
    const Point2d vPoint = PositionOf(v);
    const Point2d wPoint = PositionOf(w);
    const Point2d wAcross(w->x - dy, w->y + dx);
    const Point2d vAcross(v->x - dy, v->y + dx);
    Point2d wLineFar = wAcross;
    if ((closed || w != Last()) && !Collinear(dx, dy, w->next->x - w->x, w->next->y - w->y))
        wLineFar = PositionOf(w->next);
    Point2d vLineFar = vAcross;
    if ((closed || v != First()) && !Collinear(dx, dy, v->x - v->prev->x, v->y - v->prev->y))
        vLineFar = PositionOf(v->prev);

    // The turned segment is carried by the line through its midpoint in direction a.
    Point2d through((v->x + w->x) / 2.0, (v->y + w->y) / 2.0);
    Point2d along(through.x + kDirectionReach * std::cos(a), through.y + kDirectionReach * std::sin(a));

    Point2d crossing;
    Point2d vMoved = vPoint;
    if (vOnArc) {
        through = vPoint;
        along = Point2d(vPoint.x + kDirectionReach * std::cos(a), vPoint.y + kDirectionReach * std::sin(a));
    } else if (IntersectTraceLines(through, along, vLineFar, vPoint, kTraceLinesInfinite, crossing)
               && TracePointDistance(vPoint, crossing) <= kLargestMove) {
        vMoved = crossing;
    } else if (IntersectTraceLines(through, along, vPoint, vAcross, kTraceLinesInfinite, crossing)) {
        // The segment before runs nearly the same way: v cannot slide onto the turned line along
        // it, so v steps across instead. Turning about v would carry v's offset from the ink (a
        // skeleton drawn aside at a junction) along the whole segment.
        vMoved = crossing;
    }

    if (!IntersectTraceLines(through, along, wPoint, wLineFar, kTraceLinesInfinite, crossing))
        return;
    if (TracePointDistance(wPoint, crossing) > kLargestMove
        && !IntersectTraceLines(through, along, wPoint, wAcross, kTraceLinesInfinite, crossing))
        return;
    // Squaring keeps the drawing on its ink: when either end would move farther than half the stroke
    // width and a pixel, the segment and its neighbours stay as traced. Every point of the three
    // segments then moves no farther than their ends do. A turn about the fixed end moves the far end
    // twice as far as a turn about the middle moves either: it may move half as far, so the same
    // tilts are squared and the fixed end's offset from the ink is not carried along the segment.
    const double largest = LargestSquaringMove(v) / (vOnArc ? 2.0 : 1.0);
    if (TracePointDistance(vPoint, vMoved) > largest || TracePointDistance(wPoint, crossing) > largest)
        return;
    // A traced segment may already lie off its ink by the straightening tolerance: a turn within
    // the largest move could then take it farther off. One that kept within a pixel of the ink's
    // edge keeps so.
    if (ink && LeavesItsInk(*ink, vPoint, wPoint, vMoved, crossing))
        return;
    v->x = vMoved.x;
    v->y = vMoved.y;
    w->x = crossing.x;
    w->y = crossing.y;
}

// The skeleton bends where a stroke runs into the ink of another, so a polyline's end at a junction
// may lie a pixel or two off its stroke, and a long straight end segment then leans off the stroke
// along its whole length. The end moves across onto the line that the middle of the segment's own
// ink follows, where that line runs through the segment's other end (or, for a polyline of one
// segment whose ends may both move, where both ends move onto it). An end that may not move, as it
// meets another figure, stays; the segment then runs on the ink's line to where the other stroke's
// ink begins and turns into the end there.
void TracePolyline::CentreEndsOnInk(const TraceInk& ink, bool moveStart, bool moveEnd)
{
    if (closed || GetVertexCount() < 2)
        return;
    for (const bool atStart : {true, false}) {
        TraceVertex* end = atStart ? First() : Last();
        TraceVertex* pivot = atStart ? end->next : end->prev;
        TraceVertex* from = atStart ? end : pivot;
        const Point2d e(end->x, end->y), q(pivot->x, pivot->y);
        InkLine line;
        if (!from->StartsStraight() || TracePointDistance(e, q) < kLeastCentredLength
            || !FitInkLine(ink, q, e, std::max(from->startWidth, 1.0), line))
            continue;
        const bool endMoves = atStart ? moveStart : moveEnd;
        const bool pivotMoves = endMoves && GetVertexCount() == 2 && (atStart ? moveEnd : moveStart);
        // Where the pivot lies off the ink's line too and is a sharp corner, the junction it sits
        // in drew it aside as well: a free end moves onto the line, and the corner slides along its
        // other segment onto it.
        if (!pivotMoves && std::fabs(line.atFrom) > kLeastCentringMove) {
            const bool endCentres = endMoves && GetVertexCount() > 2 && std::fabs(line.atTo) >= kLeastCentringMove
                && std::fabs(line.atTo) <= kMostCentringMove;
            const double slide
                = endCentres ? CornerSlideOntoInkLine(*pivot, atStart ? *pivot->next : *pivot->prev, line) : 0.0;
            if (slide == 0.0)
                continue; // the ink's line does not run through the pivot: not a leaning end
            SlideCorner(*pivot, atStart ? *pivot->next : *pivot->prev, slide);
            line.atFrom = 0.0;
        }
        const double move = pivotMoves ? line.atTo : line.atTo - line.atFrom;
        if (std::fabs(move) < kLeastCentringMove || std::fabs(move) > kMostCentringMove)
            continue;
        if (!endMoves) {
            BendIntoEnd(from, q, e, line.lastPlace, move * line.lastPlace, line.normal);
            continue;
        }
        end->x += move * line.normal.x;
        end->y += move * line.normal.y;
        if (pivotMoves) {
            pivot->x += line.atFrom * line.normal.x;
            pivot->y += line.atFrom * line.normal.y;
        }
    }
}

void TracePolyline::BendIntoEnd(TraceVertex* from, const Point2d& pivot, const Point2d& end, double t, double offset,
                                const Point2d& normal)
{
    if ((1.0 - t) * TracePointDistance(pivot, end) < kLeastBend || !SplitArcSegment(from))
        return;
    TraceVertex* knee = from->next;
    knee->x = pivot.x + t * (end.x - pivot.x) + offset * normal.x;
    knee->y = pivot.y + t * (end.y - pivot.y) + offset * normal.y;
}

namespace {

// The ink across a chord that may replace a run of segments, at places every two pixels along it (at
// most 32, spread evenly). The stroke's width is the lower quartile of the widths across, as other
// strokes crossing it only widen the ink; the places where the ink is wider than the stroke are
// those crossings.
constexpr double kLeastInkChord = 12.0;
constexpr double kInkChordStep = 2.0;
constexpr int kMostInkChordPlaces = 32;
constexpr int kFirstStride = 4;
// The chord runs down the middle of the stroke where, at the stroke's own places (most of them),
// the ink's middle lies within the stairs of a thin line's pixels of it, and the line fitted to
// those middles within a pixel and a quarter at both ends (the ends stay where they are).
constexpr double kOffInkMiddle = 1.75;
constexpr double kOffInkLine = 1.25;
// The run it replaces keeps within half the stroke's width and a pixel of the chord, and within a
// pixel and a half, but where it bends into a crossing.
constexpr double kPastStrokeEdge = 1.0;
constexpr double kMostDrift = 1.5;
// A vertex farther off the chord than this is a corner, however the ink looks.
constexpr double kMostJointOffset = 4.0;
// A run goes on past this many vertices whose chord the ink does not carry (a close jog).
constexpr int kLookPastMisses = 2;

class InkAlongChord {
public:
    InkAlongChord(const TraceInk& ink, const Point2d& a, const Point2d& b) : ink_(ink), a_(a), b_(b)
    {
        length_ = TracePointDistance(a, b);
        if (length_ < kLeastInkChord)
            return;
        normal_ = Point2d(-(b.y - a.y) / length_, (b.x - a.x) / length_);
        steps_ = std::min(static_cast<int>(length_ / kInkChordStep), kMostInkChordPlaces);
        count_ = steps_ - 1;
        if (count_ < kLeastCentringSamples) {
            count_ = 0;
            return;
        }
        // Every fourth place first: a chord across a bend mostly shows it there already. A place
        // whose ink is no wider than a crossing adds to any stroke, yet lies off the chord's
        // middle, turns the chord away at once.
        std::array<double, kMostInkChordPlaces> widths;
        for (int first = 0; first < kFirstStride; ++first) {
            for (int i = first; i < count_; i += kFirstStride) {
                const double t = static_cast<double>(i + 1) / steps_;
                Place& place = places_[static_cast<size_t>(i)];
                if (!InkAcross(ink, Point2d(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)), normal_, place.middle,
                               place.width)
                    || (place.width <= kWiderThanStroke && std::fabs(place.middle) > kOffInkMiddle)) {
                    count_ = 0; // the chord leaves the ink, or the stroke's middle
                    return;
                }
                widths[static_cast<size_t>(i)] = place.width;
            }
        }
        const auto quartile = widths.begin() + count_ / 4;
        std::nth_element(widths.begin(), quartile, widths.begin() + count_);
        strokeWidth_ = *quartile;
    }

    // Whether the chord runs down the middle of the stroke (kOffInkMiddle, kOffInkLine), and at each
    // vertex it drops, the line of the ink's middle lies no farther from the chord than from the
    // vertex: a vertex that kept to the middle better than the chord does stays.
    bool RunsDownTheMiddle(const TraceVertex* from, const TraceVertex* to) const
    {
        double atA = 0, slope = 0;
        if (!MiddleLine(atA, slope))
            return false;
        for (const TraceVertex* v = from->next; v != to; v = v->next) {
            const double middle = atA + slope * Along(Point2d(v->x, v->y));
            if (std::fabs(middle) > std::fabs(middle - Across(Point2d(v->x, v->y))))
                return false;
        }
        return true;
    }

    // Whether the chord runs down the middle of the stroke, with no vertex to drop.
    bool RunsDownTheMiddle() const
    {
        double atA = 0, slope = 0;
        return MiddleLine(atA, slope);
    }

    // Whether the chord runs down the middle of the stroke, as above; the line of the ink's middle,
    // fitted to the stroke's own places, as its offsets at the chord's start and over its length.
    bool MiddleLine(double& atA, double& slope) const
    {
        double st = 0, so = 0, stt = 0, sto = 0;
        int own = 0;
        for (int i = 0; i < count_; ++i) {
            const Place& place = places_[static_cast<size_t>(i)];
            if (Crossed(i))
                continue;
            if (std::fabs(place.middle) > kOffInkMiddle)
                return false;
            const double t = static_cast<double>(i + 1) / steps_;
            st += t, so += place.middle, stt += t * t, sto += t * place.middle;
            ++own;
        }
        const double denominator = own * stt - st * st;
        if (count_ == 0 || 2 * own < count_ || std::fabs(denominator) < 1e-9)
            return false;
        slope = (own * sto - st * so) / denominator;
        atA = (so - slope * st) / own;
        return std::fabs(atA) <= kOffInkLine && std::fabs(atA + slope) <= kOffInkLine;
    }

    // Whether the chord may replace the path from `from` to `to`.
    bool Replaces(const TraceVertex* from, const TraceVertex* to) const
    {
        return HoldsPath(from, to) && RunsDownTheMiddle(from, to);
    }

    // Whether the ink across the chord at p (a point on it or a little off it) is wider than the
    // stroke's by more than a crossing adds: another stroke's ink runs across there.
    bool CrossedAt(const Point2d& p) const
    {
        double middle = 0, width = 0;
        return count_ > 0 && InkAcross(ink_, p, normal_, middle, width) && width > strokeWidth_ + kWiderThanStroke;
    }

    // Whether the path from `from` to `to` keeps within the stroke along the chord, or bends off it
    // only inside crossings.
    bool HoldsPath(const TraceVertex* from, const TraceVertex* to) const
    {
        if (count_ == 0)
            return false;
        const double reach = std::min(strokeWidth_ / 2.0 + kPastStrokeEdge, kMostDrift);
        for (const TraceVertex* v = from; v != to; v = v->next) {
            const TraceVertex* w = v->next;
            const int pieces = std::max(1, static_cast<int>(std::ceil(Length(w->x - v->x, w->y - v->y) / kInkChordStep)));
            for (int k = 0; k <= pieces; ++k) {
                const double s = static_cast<double>(k) / pieces;
                const Point2d p(v->x + s * (w->x - v->x), v->y + s * (w->y - v->y));
                if (std::fabs(Across(p)) <= reach)
                    continue;
                // The places on either side of it: where they lie far apart, a narrow crossing may
                // lie between them and reach only one, or neither: then the ink across from it tells.
                const double at = Along(p) * steps_ - 1.0;
                const int before = std::clamp(static_cast<int>(std::floor(at)), 0, count_ - 1);
                const int after = std::clamp(static_cast<int>(std::ceil(at)), 0, count_ - 1);
                if (!Crossed(before) && !Crossed(after) && !CrossedAt(PointAt(std::clamp(Along(p), 0.0, 1.0))))
                    return false;
            }
        }
        return true;
    }

private:
    struct Place {
        double middle = 0, width = 0;
    };

    // A point's offset along the normal from the chord, and how far along the chord (0 to 1) it lies.
    double Across(const Point2d& p) const { return (p.x - a_.x) * normal_.x + (p.y - a_.y) * normal_.y; }
    double Along(const Point2d& p) const
    {
        return ((p.x - a_.x) * (b_.x - a_.x) + (p.y - a_.y) * (b_.y - a_.y)) / (length_ * length_);
    }

    bool Crossed(int place) const { return places_[static_cast<size_t>(place)].width > strokeWidth_ + kWiderThanStroke; }

    Point2d PointAt(double t) const { return Point2d(a_.x + t * (b_.x - a_.x), a_.y + t * (b_.y - a_.y)); }

    const TraceInk& ink_;
    Point2d a_, b_, normal_;
    double length_ = 0, strokeWidth_ = 0;
    int steps_ = 0, count_ = 0; // places_[i] lies at (i + 1) / steps_ along the chord
    std::array<Place, kMostInkChordPlaces> places_;
};

// Pieces of a run shorter than this may have another width than the run's: a short piece of a
// stroke across another stroke's ink measures that ink as well.
constexpr double kShortPiece = 12.0;

double PieceLength(const TraceVertex* v)
{
    return Length(v->next->x - v->x, v->next->y - v->y);
}

// The width of the longest piece of the run from `from` to `to`.
double LongestPiecesWidth(const TraceVertex* from, const TraceVertex* to)
{
    const TraceVertex* longest = from;
    for (const TraceVertex* v = from->next; v != to; v = v->next) {
        if (PieceLength(v) > PieceLength(longest))
            longest = v;
    }
    return longest->startWidth;
}

// Whether the pieces of the run from `from` to `to` are of one width, but for short ones.
bool OneStrokeWidth(const TraceVertex* from, const TraceVertex* to)
{
    const double width = LongestPiecesWidth(from, to);
    for (const TraceVertex* v = from; v != to; v = v->next) {
        if (std::fabs(v->startWidth - width) > 1e-9 && PieceLength(v) >= kShortPiece)
            return false;
    }
    return true;
}

} // namespace

TraceVertex* TracePolyline::FindStraightInkRun(TraceVertex* from, const TraceInk& ink) const
{
    const TraceVertex* last = Last();
    if (closed || !from || from == last || !from->StartsStraight())
        return nullptr;
    TraceVertex* found = nullptr;
    int misses = 0;
    for (TraceVertex* joint = from->next; joint != last && misses <= kLookPastMisses; joint = joint->next) {
        if (!joint->StartsStraight())
            break;
        TraceVertex* to = joint->next;
        if (!OneStrokeWidth(from, to))
            break;
        bool nearChord = true;
        for (const TraceVertex* v = from->next; v != to && nearChord; v = v->next)
            nearChord = LiesOnChord(from, v, to, kMostJointOffset);
        if (!nearChord) {
            ++misses;
            continue;
        }
        if (InkAlongChord(ink, PositionOf(from), PositionOf(to)).Replaces(from, to)) {
            found = to;
            misses = 0;
        } else {
            ++misses;
        }
    }
    return found;
}

namespace {

// A stroke's end that thinning bent into a junction: a piece this long at most, turning off the
// stroke by this much at most.
constexpr double kLongestEndHook = kShortPiece;
constexpr double kSteepestEndHook = kTracePi / 3.0;
// The line on to across from the end stays on the stroke's ink within a pixel (the stairs of a
// slanted stroke's edges).
constexpr double kOwnInkReach = 1.0;
// A run that bends into a junction inside a polyline is this long at least: the straight pieces of
// a small circle's arc are shorter.
constexpr double kLeastHookedRun = 24.0;
// A junction slides this far at most onto the run's line: farther, the piece that bends into it is
// more likely a third stroke's than a bend that thinning drew.
constexpr double kMostJunctionSlide = 3.0;
// A hook inside a polyline reaches this far at most: a little farther than an end's, as it runs on
// through the crossing's ink to the junction where the polyline turns off.
constexpr double kLongestInnerHook = 14.0;

} // namespace

void TracePolyline::DropEndHookIntoJunction(const TraceInk& ink, bool atStart)
{
    if (closed || GetVertexCount() < 3)
        return;
    TraceVertex* end = atStart ? First() : Last();
    TraceVertex* hook = atStart ? end->next : end->prev;
    TraceVertex* run = atStart ? hook->next : hook->prev;
    if (!(atStart ? end : run)->StartsStraight() || !hook->StartsStraight())
        return;
    const Point2d e = PositionOf(end), h = PositionOf(hook), r = PositionOf(run);
    const double hookLength = TracePointDistance(h, e), runLength = TracePointDistance(r, h);
    if (hookLength > kLongestEndHook || runLength <= hookLength
        || AngleBetween(h.x - r.x, h.y - r.y, e.x - h.x, e.y - h.y) > kSteepestEndHook)
        return;
    // The stroke's run goes on to across from the end.
    const Point2d along((h.x - r.x) / runLength, (h.y - r.y) / runLength);
    const double onwards = (e.x - h.x) * along.x + (e.y - h.y) * along.y;
    const Point2d onRun(h.x + onwards * along.x, h.y + onwards * along.y);
    if (TracePointDistance(e, onRun) > kMostJointOffset)
        return;
    // The run's line runs down the middle of the stroke up to there, the end lies in another stroke's
    // ink, and the stroke's ink goes on along the line to across from the end (a short arm of the
    // stroke's own leaves that line, even where a stroke crosses it).
    const InkAlongChord chord(ink, r, onRun);
    if (!chord.RunsDownTheMiddle() || !(chord.CrossedAt(e) || chord.CrossedAt(onRun)) || !ink.Along(h, onRun, kOwnInkReach))
        return;
    const double width = atStart ? hook->startWidth : run->startWidth;
    RemoveVertex(hook);
    (atStart ? end : run)->startWidth = width;
    end->x = onRun.x;
    end->y = onRun.y;
}

bool TracePolyline::DropHooksIntoJunctions(const TraceInk& ink, const std::function<bool(const TraceVertex*)>& isFree)
{
    if (closed || GetVertexCount() < 4)
        return false;
    // A moved junction is no hook nor run of another drop: drops one after another would eat a
    // polyline's bends one by one.
    std::vector<const TraceVertex*> moved;
    const auto wasMoved = [&moved](const TraceVertex* v) {
        return std::find(moved.begin(), moved.end(), v) != moved.end();
    };
    for (TraceVertex* hook = First()->next; hook != Last(); hook = hook->next) {
        if (wasMoved(hook))
            continue;
        for (const bool forward : {true, false}) {
            TraceVertex* run = forward ? hook->prev : hook->next;
            TraceVertex* junction = forward ? hook->next : hook->prev;
            if (wasMoved(run) || wasMoved(junction) || !DropHookIntoJunction(ink, hook, forward, isFree))
                continue;
            moved.push_back(junction);
            hook = forward ? junction : run;
            break;
        }
        if (hook == Last())
            break;
    }
    return !moved.empty();
}

bool TracePolyline::DropHookIntoJunction(const TraceInk& ink, TraceVertex* hook, bool forward,
                                         const std::function<bool(const TraceVertex*)>& isFree)
{
    TraceVertex* run = forward ? hook->prev : hook->next;
    TraceVertex* junction = forward ? hook->next : hook->prev;
    TraceVertex* onward = forward ? junction->next : junction->prev;
    if (!run || !junction || !onward)
        return false;
    // The run, the hook and the segment on from the junction are straight: a bulged segment would
    // change its shape with its end.
    if (!(forward ? run : hook)->StartsStraight() || !(forward ? hook : junction)->StartsStraight()
        || !(forward ? junction : onward)->StartsStraight() || !isFree(junction))
        return false;
    const Point2d j = PositionOf(junction), h = PositionOf(hook), r = PositionOf(run), o = PositionOf(onward);
    const double hookLength = TracePointDistance(h, j), runLength = TracePointDistance(r, h);
    if (hookLength > kLongestInnerHook || runLength < kLeastHookedRun || runLength <= 2.0 * hookLength
        || AngleBetween(h.x - r.x, h.y - r.y, j.x - h.x, j.y - h.y) > kSteepestEndHook)
        return false;
    // The junction slides along the segment on from it onto the run's line: that segment keeps its
    // line, the other stroke's (a short one's line tells little).
    const double onwardLength = TracePointDistance(j, o);
    if (onwardLength < kLeastInkChord)
        return false;
    const Point2d along((h.x - r.x) / runLength, (h.y - r.y) / runLength);
    const Point2d towards((o.x - j.x) / onwardLength, (o.y - j.y) / onwardLength);
    const double sine = along.x * towards.y - along.y * towards.x;
    if (std::fabs(sine) < kLeastCornerSine / 2.0)
        return false;
    const double slide = ((j.x - h.x) * along.y - (j.y - h.y) * along.x) / sine;
    const Point2d onRun(j.x + slide * towards.x, j.y + slide * towards.y);
    const double onwards = (onRun.x - h.x) * along.x + (onRun.y - h.y) * along.y;
    if (onwards <= 0.0 || std::fabs(slide) > kMostJunctionSlide || slide > onwardLength / 2.0)
        return false;
    // As at a free end: the run's line runs down the middle of the stroke up to the new junction;
    // the junction lay, and lies, in another stroke's ink; and the segment on from it keeps on the
    // ink from where it starts now.
    const InkAlongChord chord(ink, r, onRun);
    if (!chord.RunsDownTheMiddle() || !chord.CrossedAt(j) || !chord.CrossedAt(onRun)
        || !ink.Along(h, onRun, kOwnInkReach) || !ink.Along(onRun, o, kOwnInkReach))
        return false;
    const double width = (forward ? run : hook)->startWidth;
    RemoveVertex(hook);
    (forward ? run : junction)->startWidth = width;
    junction->x = onRun.x;
    junction->y = onRun.y;
    return true;
}

void TracePolyline::DropJointsOnStraightInk(const TraceInk& ink)
{
    if (closed || GetVertexCount() < 3)
        return;
    for (TraceVertex* v = First(); v != Last(); v = v->next) {
        if (TraceVertex* to = FindStraightInkRun(v, ink)) {
            const double width = LongestPiecesWidth(v, to);
            RemoveVerticesBetween(v, to);
            v->startWidth = width;
        }
    }
}
