#include "trace/ChordBender.h"

#include "drawing/Geometry.h"
#include "raster/RowBands.h"
#include "trace/TraceGeometry.h"
#include "trace/TraceInk.h"
#include "trace/TracePolyline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Shorter chords are not read: a few places tell no bow from the pixel steps of the edges.
constexpr double kLeastChord = 16.0;
// The ink is read across the chord every few pixels, after a look at a few places has found it
// bowing off the chord.
constexpr double kReadStep = 2.0;
constexpr int kLookPlaces = 7;
constexpr int kLeastPlaces = 8;
// Across: the ink nearest the chord within a few pixels, no longer across than a wide stroke with
// another alongside.
constexpr double kNearestInk = 4.0;
constexpr double kLongestAcross = 12.0;
// Places this much wider than the stroke (the median width) are other strokes crossing it; this
// share of the places at least is the stroke's own, with a few in each half of the chord.
constexpr double kWiderThanStroke = 1.0;
constexpr double kLeastOwnShare = 0.7;
constexpr int kLeastOwnInHalf = 3;
// The middle bows off the chord by a pixel at least, both edges by half of one the same way (the
// ink itself curves: a line beside it, or a chord laid off a straight stroke's middle, bows the
// middle alone), and the arc keeps much nearer the middle than the chord does.
constexpr double kLeastBow = 1.0;
constexpr double kLeastEdgeBow = 0.5;
constexpr double kMostKeptOff = 0.6;
constexpr double kLeastRadius = 8.0;
// A straight neighbour whose own ink bows the same way agrees where its radius is within this
// factor of the chord's.
constexpr double kMostRadiusRatio = 2.0;
// A chord joins the bulged segment next to it where the arc through both keeps within half a pixel
// of the bulged segment's middle and the chord's ink keeps to it within half a pixel, or better
// than to the chord.
constexpr double kMostArcMove = 0.5;
constexpr double kOnArc = 0.5;
constexpr int32_t kLeastPerBand = 64;

// The ink across a place along the chord, as offsets along the chord's left normal.
struct Place : TraceInk::Edges {
    double t = 0.0; // along the chord, 0 to 1
};

struct Chord {
    Point2d from;
    Point2d along;  // unit
    Point2d normal; // unit, to the left
    double length = 0.0;

    Chord(const Point2d& a, const Point2d& b) : from(a), length(std::hypot(b.x - a.x, b.y - a.y))
    {
        along = Point2d((b.x - a.x) / length, (b.y - a.y) / length);
        normal = Point2d(-along.y, along.x);
    }

    Point2d At(double t, double offset) const
    {
        return Point2d(from.x + t * length * along.x + offset * normal.x,
                       from.y + t * length * along.y + offset * normal.y);
    }
};

// The ink across the chord at t that lies nearest it; none where no ink lies near or it is longer
// across than a stroke.
std::optional<Place> ReadAcross(const TraceInk& ink, const Chord& chord, double t)
{
    const std::optional<TraceInk::Edges> edges = ink.EdgesAcross(chord.At(t, 0.0), chord.normal, kNearestInk, kLongestAcross);
    if (!edges)
        return std::nullopt;
    Place place;
    place.low = edges->low;
    place.high = edges->high;
    place.t = t;
    return place;
}

std::vector<Place> ReadAlong(const TraceInk& ink, const Chord& chord, int count)
{
    std::vector<Place> places;
    for (int i = 1; i < count; ++i) {
        if (std::optional<Place> place = ReadAcross(ink, chord, static_cast<double>(i) / count))
            places.push_back(*place);
    }
    return places;
}

// The parabola through the chord's ends, 4 t (1 - t) at the chord's middle.
double Parabola(double t)
{
    return 4.0 * t * (1.0 - t);
}

// How far the arc through the chord's ends that keeps nearest the values bows off it at its middle
// (least squares, the arc taken for a parabola), and how far the values keep off the chord and
// off that arc (root mean square).
struct Bow {
    double bow = 0.0;
    double offChord = 0.0;
    double offArc = 0.0;
};

template <typename Value>
Bow BowThroughEnds(const std::vector<Place>& places, Value value)
{
    double vf = 0.0, ff = 0.0, vv = 0.0;
    for (const Place& place : places) {
        const double v = value(place), f = Parabola(place.t);
        vf += v * f, ff += f * f, vv += v * v;
    }
    Bow fit;
    if (places.empty() || ff <= 0.0)
        return fit;
    const auto count = static_cast<double>(places.size());
    fit.bow = vf / ff;
    fit.offChord = std::sqrt(vv / count);
    fit.offArc = std::sqrt(std::max(0.0, vv - fit.bow * vf) / count);
    return fit;
}

// How far the parabola fitted to the values with ends of its own bows off the line through those
// ends at its middle: a line's values, however far off the chord, bow nothing.
template <typename Value>
double BowOfItsOwn(const std::vector<Place>& places, Value value)
{
    // Least squares over 1, t and 4 t (1 - t), solved by Cramer's rule.
    std::array<std::array<double, 3>, 3> m{};
    std::array<double, 3> r{};
    for (const Place& place : places) {
        const std::array<double, 3> f = {1.0, place.t, Parabola(place.t)};
        for (size_t i = 0; i < 3; ++i) {
            for (size_t j = 0; j < 3; ++j)
                m[i][j] += f[i] * f[j];
            r[i] += f[i] * value(place);
        }
    }
    const auto determinant = [](const std::array<std::array<double, 3>, 3>& a) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
               + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double whole = determinant(m);
    if (std::fabs(whole) < 1e-9)
        return 0.0;
    for (size_t i = 0; i < 3; ++i)
        m[i][2] = r[i];
    return determinant(m) / whole;
}

double MedianWidth(const std::vector<Place>& places)
{
    std::vector<double> widths;
    widths.reserve(places.size());
    for (const Place& place : places)
        widths.push_back(place.Width());
    const auto middle = widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2);
    std::nth_element(widths.begin(), middle, widths.end());
    return *middle;
}

// The places of the stroke's own ink: others' crossing it widen the ink.
std::optional<std::vector<Place>> OwnPlaces(const std::vector<Place>& places, int count)
{
    const double stroke = MedianWidth(places);
    std::vector<Place> own;
    int firstHalf = 0;
    for (const Place& place : places) {
        if (place.Width() > stroke + kWiderThanStroke)
            continue;
        own.push_back(place);
        firstHalf += place.t < 0.5 ? 1 : 0;
    }
    const auto secondHalf = static_cast<int>(own.size()) - firstHalf;
    if (static_cast<double>(own.size()) < kLeastOwnShare * (count - 1) || firstHalf < kLeastOwnInHalf
        || secondHalf < kLeastOwnInHalf)
        return std::nullopt;
    return own;
}

// The stroke's own places across the chord (none where it has too few).
std::optional<std::vector<Place>> ReadOwnPlaces(const TraceInk& ink, const Chord& chord)
{
    const int count = static_cast<int>(chord.length / kReadStep);
    const std::vector<Place> places = ReadAlong(ink, chord, count);
    if (static_cast<int>(places.size()) < kLeastPlaces)
        return std::nullopt;
    return OwnPlaces(places, count);
}

double Middle(const Place& place)
{
    return place.Middle();
}

// Whether both edges of the ink bow off the chord the way `bow` does, by half a pixel at least.
bool EdgesBow(const std::vector<Place>& own, double bow)
{
    for (const double side : {-0.5, 0.5}) {
        const double edgeBow = BowOfItsOwn(own, [side](const Place& place) { return place.Middle() + side * place.Width(); });
        if (std::fabs(edgeBow) < kLeastEdgeBow || edgeBow * bow <= 0.0)
            return false;
    }
    return true;
}

// The radius of the arc over a chord that bows off it by `bow` at its middle.
double RadiusOfBow(double length, double bow)
{
    return length * length / (8.0 * std::fabs(bow)) + std::fabs(bow) / 2.0;
}

// How far the middle of the stroke's ink bows off the chord from a to b, to the left; none where
// the ink does not curve along it, or the arc would be wider than arc fitting takes.
std::optional<double> InkBow(const TraceInk& ink, const Point2d& a, const Point2d& b, double radiusLimit)
{
    const Chord chord(a, b);
    if (chord.length < kLeastChord)
        return std::nullopt;
    // Most chords lie on straight ink: a few places show it (a bow read at a few places may come
    // out a little less).
    const std::vector<Place> look = ReadAlong(ink, chord, kLookPlaces + 1);
    if (look.size() < kLookPlaces - 2 || std::fabs(BowThroughEnds(look, Middle).bow) < kLeastBow * 0.75)
        return std::nullopt;
    const std::optional<std::vector<Place>> own = ReadOwnPlaces(ink, chord);
    if (!own)
        return std::nullopt;
    const Bow fit = BowThroughEnds(*own, Middle);
    if (std::fabs(fit.bow) < kLeastBow || fit.offArc > kMostKeptOff * fit.offChord || !EdgesBow(*own, fit.bow))
        return std::nullopt;
    const double radius = RadiusOfBow(chord.length, fit.bow);
    if (radius < kLeastRadius || radius > radiusLimit)
        return std::nullopt;
    return fit.bow;
}

// Whether the straight segment from `neighbour`, next to a chord whose ink bows by `bow` on an arc of
// `radius`, agrees: its own ink bows the same way on a like radius, or it is too short, or its ink
// too crossed, to tell. A chord across the corner between two straight pieces of a stroke bows as
// an arc does, but its neighbours' ink runs straight, or round a corner of their own.
bool NeighbourAgrees(const TraceInk& ink, const TraceVertex* neighbour, double bow, double radius)
{
    if (!neighbour->StartsStraight())
        return true;
    const Point2d a(neighbour->x, neighbour->y), b(neighbour->next->x, neighbour->next->y);
    const Chord chord(a, b);
    if (chord.length < kLeastChord || chord.length * chord.length / (8.0 * radius) < kLeastBow)
        return true;
    const std::optional<std::vector<Place>> own = ReadOwnPlaces(ink, chord);
    if (!own)
        return true;
    const double itsBow = BowThroughEnds(*own, Middle).bow;
    if (itsBow * bow <= 0.0)
        return true; // another stroke's, past a junction
    const double itsRadius = RadiusOfBow(chord.length, itsBow);
    return itsRadius <= kMostRadiusRatio * radius && radius <= kMostRadiusRatio * itsRadius;
}

} // namespace

void ChordBender::Bend(const std::vector<TracePolyline*>& polylines) const
{
    RowBands::ForEach(static_cast<int32_t>(polylines.size()), kLeastPerBand,
                      [&](int32_t i) { BendSegments(*polylines[static_cast<size_t>(i)]); });
}

std::optional<double> ChordBender::BulgeWithArc(const TraceVertex* from, const TraceVertex* chord) const
{
    // The arc from `from` over the two segments, through the vertex between them.
    const TraceVertex* middle = from->next;
    const TraceVertex* to = middle->next;
    const Point2d a(from->x, from->y), m(middle->x, middle->y), b(to->x, to->y);
    Point2d centre;
    double radius = 0.0, bulge = 0.0;
    if (!CircleFrom3Points(a, m, b, centre, &radius, &bulge) || std::fabs(bulge) >= 1.0 || radius > radiusLimit_)
        return std::nullopt;
    // The bulged segment keeps to it ...
    const TraceVertex* curved = chord == from ? middle : from;
    Point2d curveCentre, onCurve;
    if (!ArcFromBulge(Point2d(curved->x, curved->y), Point2d(curved->next->x, curved->next->y), curved->bulge,
                      curveCentre, nullptr, &onCurve)
        || std::fabs(TracePointDistance(onCurve, centre) - radius) > kMostArcMove)
        return std::nullopt;
    // ... and the chord's ink keeps to it better than to the chord.
    const Point2d p(chord->x, chord->y), q(chord->next->x, chord->next->y);
    const Chord line(p, q);
    if (line.length < kLeastChord)
        return std::nullopt;
    const std::optional<std::vector<Place>> own = ReadOwnPlaces(ink_, line);
    if (!own)
        return std::nullopt;
    const double half = line.length / 2.0;
    const double sagitta = radius - std::sqrt(std::max(0.0, radius * radius - half * half));
    const double bow = bulge > 0.0 ? -sagitta : sagitta; // to the left
    double offChord = 0.0, offArc = 0.0;
    for (const Place& place : *own) {
        offChord += place.Middle() * place.Middle();
        const double off = place.Middle() - bow * Parabola(place.t);
        offArc += off * off;
    }
    const auto n = static_cast<double>(own->size());
    offChord = std::sqrt(offChord / n), offArc = std::sqrt(offArc / n);
    if (offArc > std::max(kOnArc, kMostKeptOff * offChord))
        return std::nullopt;
    return bulge;
}

void ChordBender::BendSegments(TracePolyline& polyline) const
{
    TraceVertex* first = polyline.First();
    if (!first || polyline.closed)
        return;
    // Chosen on the polyline as it came, each segment in one change at most: a chord next to a
    // bulged segment joins it where both keep to one arc (a chord left at an arc's end by the arc
    // fitting), or stays; a chord between straight segments is bent onto its ink.
    struct Change {
        TraceVertex* at;
        double bulge;
        bool joins; // the vertex after `at` goes
    };
    std::vector<Change> changes;
    TraceVertex* last = polyline.Last();
    bool previousTaken = false;
    for (TraceVertex* v = first; v != last; v = v->next) {
        TraceVertex* w = v->next;
        const bool curvedBefore = v != first && !v->prev->StartsStraight() && !previousTaken;
        const bool curvedAfter = w != last && !w->StartsStraight();
        previousTaken = false;
        if (!v->StartsStraight())
            continue;
        if (curvedBefore || curvedAfter) {
            std::optional<double> bulge;
            if (curvedBefore)
                bulge = BulgeWithArc(v->prev, v);
            if (bulge) {
                changes.push_back({v->prev, *bulge, true});
                previousTaken = true;
                continue;
            }
            if (curvedAfter && (bulge = BulgeWithArc(v, v))) {
                changes.push_back({v, *bulge, true});
                previousTaken = true;
                v = w; // the bulged segment after it is taken too
            }
            continue;
        }
        const Point2d a(v->x, v->y), b(w->x, w->y);
        std::optional<double> bow = InkBow(ink_, a, b, radiusLimit_);
        if (bow) {
            const double radius = RadiusOfBow(std::hypot(b.x - a.x, b.y - a.y), *bow);
            if ((v != first && !NeighbourAgrees(ink_, v->prev, *bow, radius))
                || (w != last && !NeighbourAgrees(ink_, w, *bow, radius)))
                bow.reset();
        }
        if (bow) {
            // The bulge is the bow over half the chord; a positive one turns counter-clockwise,
            // bowing to the right.
            changes.push_back({v, -2.0 * *bow / std::hypot(b.x - a.x, b.y - a.y), false});
            previousTaken = true;
        }
    }
    for (const Change& change : changes) {
        if (change.joins)
            polyline.RemoveVertex(change.at->next);
        change.at->bulge = change.bulge;
    }
    if (!changes.empty())
        polyline.allStraight = false;
}
