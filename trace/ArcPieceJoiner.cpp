#include "trace/ArcPieceJoiner.h"

#include "drawing/Geometry.h"
#include "raster/RowBands.h"
#include "trace/TraceGeometry.h"
#include "trace/TraceInk.h"
#include "trace/TracePolyline.h"
#include "trace/TraceVertexValues.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <unordered_map>
#include <unordered_set>

namespace {

// The ends face each other across at most this gap: a crossing of the widest strokes at a slant.
constexpr double kMostGap = 40.0;
// Their directions turn by at most this much from one to the other, and alike to and from the
// chord between them within kMostAsymmetry (read over a few pixels, an end's direction wavers).
constexpr double kMostFacingTurn = 60.0 * kTracePi / 180.0;
constexpr double kMostAsymmetry = 45.0 * kTracePi / 180.0;
// Thinning leaves either end up to this far aside across the stroke: over a short gap the chord
// between the ends turns by that much more, either way.
constexpr double kEndSlack = 2.0;
// Each end's direction keeps within this turn of the joined circle's tangent there.
constexpr double kMostTangentTurn = 20.0 * kTracePi / 180.0;
// The pieces are read at points this far apart along them.
constexpr double kSampleStep = 2.0;
// The end's direction is read over this stretch of the polyline behind it.
constexpr double kDirectionLength = 6.0;
// The circle is first fitted to this much of each piece behind its end (the piece may carry on
// into another stroke further in), then to the runs that keep to it.
constexpr double kFirstLook = 40.0;
// The runs keep within this distance of the circle (the half pixel that thinning wobbles by, and
// the pixel grid), and each is this long at least: a shorter one shows no circle.
constexpr double kReach = 1.5;
constexpr double kLeastRun = 12.0;
// The joined arc bows off its chord by this much at least: the pieces of a straight stroke, which
// keep to some gentle circle as well, are left to the straight joins.
constexpr double kLeastBow = 2.0;
constexpr double kLeastRadius = 8.0;
// The joined arc turns less than this round its circle: a bulged segment of a whole turn has no chord.
constexpr double kMostSweep = 1.9 * kTracePi;
// How far from an ink pixel's centre the arc's points may lie.
constexpr double kInkReach = 1.0;
// A polyline turns off a run where the piece past the vertex, read this far, leaves the
// run's direction by this angle or more; past one turn alone, a piece shorter than that is the
// run's end that thinning bent into the crossing's ink, which the crossing stroke's trace covers.
constexpr double kTailReach = 8.0;
constexpr double kLeastTurn = 20.0 * kTracePi / 180.0;
constexpr double kLongestHook = kTailReach;
// A run that turns off is joined only to a run of its width: within a pixel, or this share of the
// wider for wide strokes (the crossing stroke may be the one that goes on along the circle).
constexpr double kWidthShare = 0.3;
// And the joined arc keeps a little closer to its runs: a run that turns off may be another
// stroke's piece that keeps to the circle over a short stretch, off it by a pixel and more.
constexpr double kTurnReach = 1.4;
// A run of one polyline's segments becomes one segment only where its samples keep within kReach
// of it, and this close on the average: a fit that only just keeps to them would shift the curved
// pieces off their ink.
constexpr double kMeanMergeOff = 0.35;
// Joins in turn: each round joins a polyline once, so that a row of pieces takes a few rounds.
constexpr int kMostRounds = 8;
// Fewer ends than this to a band cost more in threads than they save.
constexpr int32_t kLeastPerBand = 256;

double Dot(const Point2d& a, const Point2d& b)
{
    return a.x * b.x + a.y * b.y;
}

// Appends points about kSampleStep apart along the segment that starts at s, from `from` (s or its
// successor) towards the other end, `from` left out: the whole segment, that end included, or the
// points within `most` pixels along it.
void AppendSegmentSamples(const TraceVertex* s, bool fromStart, std::vector<Point2d>& out,
                          double most = std::numeric_limits<double>::max())
{
    const Point2d p(s->x, s->y), q(s->next->x, s->next->y);
    const Point2d& a = fromStart ? p : q;
    const Point2d& b = fromStart ? q : p;
    Point2d centre;
    double radius = 0.0;
    if (!s->StartsStraight() && ArcFromBulge(p, q, s->bulge, centre, &radius)) {
        const double sweep = 4.0 * std::atan(s->bulge) * (fromStart ? 1.0 : -1.0);
        const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) * radius / kSampleStep)));
        const int last = std::min(steps, static_cast<int>(std::ceil(std::min(most, 1e9) / kSampleStep)));
        const double dx = a.x - centre.x, dy = a.y - centre.y;
        for (int i = 1; i < last; ++i) {
            const double turn = sweep * i / steps, c = std::cos(turn), sn = std::sin(turn);
            out.emplace_back(centre.x + dx * c - dy * sn, centre.y + dx * sn + dy * c);
        }
        if (last == steps)
            out.push_back(b);
        return;
    }
    const int steps = std::max(1, static_cast<int>(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / kSampleStep)));
    const int last = std::min(steps, static_cast<int>(std::ceil(std::min(most, 1e9) / kSampleStep)));
    for (int i = 1; i <= last; ++i)
        out.emplace_back(a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps);
}

double SegmentLength(const TraceVertex* s)
{
    const double chord = std::hypot(s->next->x - s->x, s->next->y - s->y);
    if (s->StartsStraight())
        return chord;
    const double sweep = 4.0 * std::atan(std::fabs(s->bulge));
    return chord * (sweep / 2.0) / std::sin(sweep / 2.0);
}

// A vertex position as a key, to a 256th of a pixel.
uint64_t PositionKey(double x, double y)
{
    const auto kx = static_cast<uint64_t>(static_cast<int64_t>(std::lround(x * 256.0)));
    const auto ky = static_cast<uint64_t>(static_cast<int64_t>(std::lround(y * 256.0)));
    return (kx << 32) ^ (ky & 0xffffffffu);
}

// The cell of kMostGap pixels a coordinate lies in, and the key of a cell.
int64_t CellOf(double v)
{
    return static_cast<int64_t>(std::floor(v / kMostGap));
}

int64_t CellKey(int64_t cx, int64_t cy)
{
    return (cx << 32) ^ (cy & 0xffffffff);
}

int64_t CellKey(const Point2d& p)
{
    return CellKey(CellOf(p.x), CellOf(p.y));
}

// The signed angle from direction a to direction b.
double SignedTurn(const Point2d& a, const Point2d& b)
{
    return std::atan2(a.x * b.y - a.y * b.x, Dot(a, b));
}

bool IsOpen(const TracePolyline& polyline)
{
    return !polyline.closed && polyline.GetVertexCount() >= 2;
}

} // namespace

// The ends by cells of kMostGap pixels: those there at the start in a sorted list, those a join
// leaves later in a map.
class ArcPieceJoiner::EndGrid {
public:
    explicit EndGrid(const std::vector<FreeEnd>& ends)
    {
        sorted_.reserve(ends.size());
        for (size_t i = 0; i < ends.size(); ++i)
            sorted_.emplace_back(CellKey(ends[i].at), static_cast<int>(i));
        std::sort(sorted_.begin(), sorted_.end());
    }
    void Add(const Point2d& at, int index) { added_[CellKey(at)].push_back(index); }
    // Calls visit(index) for the ends in the cells round the point (those within kMostGap and more).
    template <typename Visit>
    void ForEachNear(const Point2d& at, Visit visit) const
    {
        const int64_t cx = CellOf(at.x), cy = CellOf(at.y);
        for (int64_t x = cx - 1; x <= cx + 1; ++x) {
            for (int64_t y = cy - 1; y <= cy + 1; ++y) {
                const int64_t key = CellKey(x, y);
                auto it = std::lower_bound(sorted_.begin(), sorted_.end(), std::pair<int64_t, int>(key, -1));
                for (; it != sorted_.end() && it->first == key; ++it)
                    visit(it->second);
                const auto cell = added_.find(key);
                if (cell != added_.end()) {
                    for (const int index : cell->second)
                        visit(index);
                }
            }
        }
    }

private:
    std::vector<std::pair<int64_t, int>> sorted_;
    std::unordered_map<int64_t, std::vector<int>> added_;
};

bool ArcPieceJoiner::TurnsAlike(const FreeEnd& a, const FreeEnd& b, const Point2d& across, double gap)
{
    // On a circle the chord between two points turns from the tangent at the first as far as the
    // tangent at the second turns from it.
    const Point2d chord(across.x / gap, across.y / gap);
    const Point2d into(-b.outward.x, -b.outward.y);
    const double slack = 2.0 * std::atan(kEndSlack / gap);
    return std::fabs(SignedTurn(a.outward, chord) - SignedTurn(chord, into)) <= kMostAsymmetry + slack;
}

ArcPieceJoiner::ArcPieceJoiner(const RasterImage& raster, const TraceInk& ink, double radiusLimit)
    : ink_(ink), check_(raster), radiusLimit_(radiusLimit)
{
}

void ArcPieceJoiner::SamplesFromEnd(const FreeEnd& e, double length, std::vector<Point2d>& samples, bool whole)
{
    const TracePolyline& polyline = *e.polyline;
    const TraceVertex* v = e.vertex;
    const TraceVertex* stop = e.end == 0 ? polyline.Last() : polyline.First();
    double walked = 0.0;
    while (v != stop && walked < length) {
        const TraceVertex* s = e.end == 0 ? v : v->prev;
        AppendSegmentSamples(s, e.end == 0, samples, whole ? std::numeric_limits<double>::max() : length - walked);
        walked += SegmentLength(s);
        v = e.end == 0 ? v->next : v->prev;
    }
}

ArcPieceJoiner::Run ArcPieceJoiner::RunOnCircle(const FreeEnd& e, const Circle& circle, std::vector<Point2d>* samples)
{
    const TracePolyline& polyline = *e.polyline;
    TraceVertex* v = e.vertex;
    const TraceVertex* stop = e.end == 0 ? polyline.Last() : polyline.First();
    Run run;
    std::vector<Point2d> segment;
    while (v != stop) {
        TraceVertex* s = e.end == 0 ? v : v->prev;
        segment.clear();
        AppendSegmentSamples(s, e.end == 0, segment);
        // A straight segment is measured where it strays most, an arc segment at its samples.
        const auto near = [&](const Point2d& p) { return TraceOffCircle(circle.centre, circle.radius, p) <= kReach; };
        const Point2d from(s->x, s->y), to(s->next->x, s->next->y);
        const bool keeps = s->StartsStraight() ? TraceSegmentOffCircle(circle.centre, circle.radius, from, to) <= kReach
                                               : std::all_of(segment.begin(), segment.end(), near);
        if (!keeps)
            break;
        const double length = SegmentLength(s);
        ++run.segments;
        run.length += length;
        run.widthLength += s->startWidth * length;
        if (!s->StartsStraight())
            run.curvedLength += length;
        if (samples)
            samples->insert(samples->end(), segment.begin(), segment.end());
        v = e.end == 0 ? v->next : v->prev;
        run.inner = v;
    }
    return run;
}

bool ArcPieceJoiner::InkAlongArc(const Point2d& p, const Point2d& q, double bulge) const
{
    Point2d centre;
    double radius = 0.0;
    if (!ArcFromBulge(p, q, bulge, centre, &radius))
        return false;
    const double sweep = 4.0 * std::atan(bulge);
    const int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) * radius)));
    const double c = std::cos(sweep / steps), s = std::sin(sweep / steps);
    double dx = p.x - centre.x, dy = p.y - centre.y;
    for (int i = 1; i < steps; ++i) {
        const double x = dx * c - dy * s;
        dy = dx * s + dy * c;
        dx = x;
        if (!ink_.Near(Point2d(centre.x + dx, centre.y + dy), kInkReach))
            return false;
    }
    return true;
}

bool ArcPieceJoiner::Bends(const FreeEnd& a, const FreeEnd& b, Bend& bend) const
{
    std::vector<Point2d> points;
    SamplesFromEnd(a, kFirstLook, points, true);
    SamplesFromEnd(b, kFirstLook, points, true);
    Circle circle;
    if (!FitTraceCircle(points, circle.centre, circle.radius))
        return false;
    // The runs that keep to the first circle, then to the circle fitted to them.
    std::vector<Point2d> runA, runB;
    for (int fit = 0; fit < 2; ++fit) {
        runA.clear();
        runB.clear();
        bend.a = RunOnCircle(a, circle, &runA);
        bend.b = RunOnCircle(b, circle, &runB);
        if (bend.a.length < kLeastRun || bend.b.length < kLeastRun)
            return false;
        if (fit == 1)
            break;
        points = runA;
        points.insert(points.end(), runB.begin(), runB.end());
        if (!FitTraceCircle(points, circle.centre, circle.radius))
            return false;
    }
    // A piece that curves along the circle on its own shows it: two straight pieces that meet at a
    // slant keep to some circle as well, over a short enough stretch.
    if (bend.a.curvedLength < kLeastRun && bend.b.curvedLength < kLeastRun)
        return false;
    if (a.turns || b.turns) {
        const double widthA = bend.a.widthLength / bend.a.length, widthB = bend.b.widthLength / bend.b.length;
        if (std::fabs(widthA - widthB) > std::max(1.0, kWidthShare * std::max(widthA, widthB)))
            return false;
    }
    if (circle.radius < kLeastRadius || circle.radius > radiusLimit_)
        return false;
    // The points in order along the joined arc: a's run from its inner end out, then b's run in.
    points.assign(runA.rbegin(), runA.rend());
    points.push_back(a.at);
    points.push_back(b.at);
    points.insert(points.end(), runB.begin(), runB.end());
    double sweep = 0.0;
    for (size_t i = 1; i < points.size(); ++i)
        sweep += TraceTurnAbout(circle.centre, points[i - 1], points[i]);
    if (std::fabs(sweep) > kMostSweep || circle.radius * (1.0 - std::cos(sweep / 2.0)) < kLeastBow)
        return false;
    // Both ends leave their pieces along the circle, the way it goes round.
    const auto tangent = [&](const Point2d& p) {
        const double dx = p.x - circle.centre.x, dy = p.y - circle.centre.y, d = std::hypot(dx, dy);
        return sweep > 0.0 ? Point2d(-dy / d, dx / d) : Point2d(dy / d, -dx / d);
    };
    const double leastCos = std::cos(kMostTangentTurn);
    if (Dot(tangent(a.at), a.outward) < leastCos || -Dot(tangent(b.at), b.outward) < leastCos)
        return false;
    // One bulged segment from a's inner vertex to b's keeps to the runs and lies on the ink.
    const Point2d p(bend.a.inner->x, bend.a.inner->y), q(bend.b.inner->x, bend.b.inner->y);
    bend.bulge = std::tan(sweep / 4.0);
    Point2d centre;
    double radius = 0.0;
    if (!ArcFromBulge(p, q, bend.bulge, centre, &radius))
        return false;
    const double reach = a.turns || b.turns ? kTurnReach : kReach;
    const auto off = [&](const Point2d& point) { return TraceOffCircle(centre, radius, point) > reach; };
    if (std::any_of(points.begin(), points.end(), off))
        return false;
    if (!InkAlongArc(p, q, bend.bulge))
        return false;
    const SegmentInkCheck::Stray stray = check_.Measure(p, q, bend.bulge);
    return stray.paper == 0 && stray.off <= SegmentInkCheck::kMostOff;
}

bool ArcPieceJoiner::MakeEnd(TracePolyline* polyline, int end, FreeEnd& out)
{
    out.polyline = polyline;
    out.end = end;
    out.vertex = end == 0 ? polyline->First() : polyline->Last();
    out.turns = false;
    return ReadOutward(out);
}

bool ArcPieceJoiner::ReadOutward(FreeEnd& out)
{
    const int end = out.end;
    const TraceVertex* v = out.vertex;
    const TraceVertex* stop = end == 0 ? out.polyline->Last() : out.polyline->First();
    out.at = Point2d(v->x, v->y);
    // The point kDirectionLength along the polyline from the end, or its other end.
    Point2d from = out.at;
    double walked = 0.0;
    while (v != stop) {
        const TraceVertex* w = end == 0 ? v->next : v->prev;
        const TraceVertex* s = end == 0 ? v : w;
        const double length = SegmentLength(s);
        if (walked + length < kDirectionLength) {
            walked += length;
            from = Point2d(w->x, w->y);
            v = w;
            continue;
        }
        const double t = (kDirectionLength - walked) / length;
        Point2d centre;
        double radius = 0.0;
        if (!s->StartsStraight()
            && ArcFromBulge(Point2d(s->x, s->y), Point2d(s->next->x, s->next->y), s->bulge, centre, &radius)) {
            // Turned about the centre from v by that share of the segment's sweep, v's way.
            const double turn = 4.0 * std::atan(s->bulge) * t * (end == 0 ? 1.0 : -1.0);
            const double dx = v->x - centre.x, dy = v->y - centre.y, c = std::cos(turn), sn = std::sin(turn);
            from = Point2d(centre.x + dx * c - dy * sn, centre.y + dx * sn + dy * c);
        } else {
            from = Point2d(v->x + (w->x - v->x) * t, v->y + (w->y - v->y) * t);
        }
        break;
    }
    const double length = TracePointDistance(out.at, from);
    if (length < kDirectionLength / 2.0)
        return false;
    out.outward = Point2d((out.at.x - from.x) / length, (out.at.y - from.y) / length);
    return true;
}

bool ArcPieceJoiner::WasFree(const FreeEnd& e) const
{
    return std::binary_search(freeAt_.begin(), freeAt_.end(), PositionKey(e.at.x, e.at.y));
}

std::vector<ArcPieceJoiner::FreeEnd> ArcPieceJoiner::FreeEnds(const std::vector<TracePolyline*>& polylines)
{
    // An end that another end meets is a junction the trace kept; the rest are free. An end on a
    // vertex inside another polyline is free: a stroke crossing there runs on through.
    struct At {
        uint64_t key;
        TracePolyline* polyline;
        int end;
        Point2d at;
    };
    std::vector<At> all;
    all.reserve(2 * polylines.size());
    for (TracePolyline* polyline : polylines) {
        if (!IsOpen(*polyline))
            continue;
        for (int end = 0; end < 2; ++end) {
            const TraceVertex* v = end == 0 ? polyline->First() : polyline->Last();
            all.push_back({PositionKey(v->x, v->y), polyline, end, Point2d(v->x, v->y)});
        }
    }
    std::sort(all.begin(), all.end(), [](const At& a, const At& b) { return a.key < b.key; });
    std::vector<FreeEnd> ends;
    for (size_t i = 0; i < all.size(); ++i) {
        const bool alone =
            (i == 0 || all[i - 1].key != all[i].key) && (i + 1 == all.size() || all[i + 1].key != all[i].key);
        if (!alone)
            continue;
        FreeEnd e;
        e.polyline = all[i].polyline;
        e.end = all[i].end;
        e.vertex = e.end == 0 ? e.polyline->First() : e.polyline->Last();
        e.at = all[i].at;
        ends.push_back(e);
        freeAt_.push_back(all[i].key); // in order
    }
    return ends;
}

void ArcPieceJoiner::ReadDirections(std::vector<FreeEnd>& ends, const std::vector<size_t>& which)
{
    // Each end on its own, bands of them at once; an end too short to give one is dropped.
    const auto count = static_cast<int32_t>(which.size());
    const int32_t bands = RowBands::Count(count, 0, kLeastPerBand);
    RowBands::Run(bands, [&](int32_t band) {
        const int32_t last = RowBands::Start(band + 1, bands, 0, count);
        for (int32_t k = RowBands::Start(band, bands, 0, count); k < last; ++k) {
            FreeEnd& e = ends[which[static_cast<size_t>(k)]];
            if (!ReadOutward(e))
                e.polyline = nullptr;
            e.read = true;
        }
    });
}

void ArcPieceJoiner::JoinPieces(const FreeEnd& a, const FreeEnd& b, const Bend& bend)
{
    TracePolyline* into = a.polyline;
    TracePolyline* from = b.polyline;
    TracePolyline::FaceForJoin(*into, a.end, *from, b.end);
    while (into->Last() != bend.a.inner)
        into->RemoveVertex(into->Last());
    while (from->First() != bend.b.inner)
        from->RemoveVertex(from->First());
    TraceVertex* start = into->Last();
    start->bulge = bend.bulge;
    start->startWidth = (bend.a.widthLength + bend.b.widthLength) / (bend.a.length + bend.b.length);
    into->TakeVertices(*from);
    into->allStraight = false;
    into->Flatten(TracePolyline::kFlattenPieces);
}

bool ArcPieceJoiner::JoinThroughTurns(const FreeEnd& a, const FreeEnd& b, const Bend& bend)
{
    // a's polyline as [.. a's inner vertex, its run, a's vertex, past the turn ..], b's as
    // [past the turn .., b's vertex, its run, b's inner vertex ..].
    TracePolyline* into = a.polyline;
    TracePolyline* from = b.polyline;
    TracePolyline::FaceForJoin(*into, a.end, *from, b.end);
    const std::vector<TraceVertexValues> valuesA = VertexValuesOf(*into);
    const std::vector<TraceVertexValues> valuesB = VertexValuesOf(*from);
    const size_t innerA = VertexIndexOf(*into, bend.a.inner), atA = VertexIndexOf(*into, a.vertex);
    const size_t innerB = VertexIndexOf(*from, bend.b.inner), atB = VertexIndexOf(*from, b.vertex);
    std::vector<TraceVertexValues> through(valuesA.begin(), valuesA.begin() + static_cast<std::ptrdiff_t>(innerA) + 1);
    through.back().bulge = bend.bulge;
    through.back().startWidth = (bend.a.widthLength + bend.b.widthLength) / (bend.a.length + bend.b.length);
    through.insert(through.end(), valuesB.begin() + static_cast<std::ptrdiff_t>(innerB), valuesB.end());
    // What lay past the turns, joined across the crossing's ink.
    const std::vector<TraceVertexValues> beyond = ValuesPastTurns(valuesA, atA, valuesB, atB, kLongestHook);
    into->corners.insert(into->corners.end(), from->corners.begin(), from->corners.end());
    RebuildFromValues(*into, through);
    RebuildFromValues(*from, beyond);
    for (TracePolyline* polyline : {into, from}) {
        if (!polyline->allStraight)
            polyline->Flatten(TracePolyline::kFlattenPieces);
    }
    return from->GetVertexCount() < 2;
}

void ArcPieceJoiner::FindTurnsOffRuns(TracePolyline* polyline, std::vector<FreeEnd>& out)
{
    if (!IsOpen(*polyline))
        return;
    TraceVertex* first = polyline->First();
    TraceVertex* last = polyline->Last();
    // Where two straight segments turn by little at the vertex, the sharp turn, if any, lies at
    // the next. A vertex within a hook's length of an end is taken whatever the turn there: a run
    // whose end thinning bent into a crossing's ink, at a slant, keeps to its circle up to it.
    const double quickTurn = std::cos(kLeastTurn / 2.0);
    double length = 0.0;
    for (const TraceVertex* w = first; w != last; w = w->next)
        length += std::hypot(w->next->x - w->x, w->next->y - w->y);
    double fromFirst = 0.0;
    for (TraceVertex* v = first->next; v != last; v = v->next) {
        fromFirst += std::hypot(v->x - v->prev->x, v->y - v->prev->y);
        const bool hookBefore = fromFirst < kLongestHook, hookAfter = length - fromFirst < kLongestHook;
        if (!hookBefore && !hookAfter && v->prev->StartsStraight() && v->StartsStraight()) {
            const double ax = v->x - v->prev->x, ay = v->y - v->prev->y;
            const double bx = v->next->x - v->x, by = v->next->y - v->y;
            if (ax * bx + ay * by > quickTurn * std::hypot(ax, ay) * std::hypot(bx, by))
                continue;
        }
        // The run leaves the vertex along next links (end 0) or prev links (1); the piece past
        // the turn the other way.
        for (int end = 0; end < 2; ++end) {
            FreeEnd e;
            e.polyline = polyline;
            e.end = end;
            e.vertex = v;
            e.turns = true;
            if (!ReadOutward(e))
                continue;
            const TraceVertex* tailEnd = end == 0 ? first : last;
            const TraceVertex* t = end == 0 ? v->prev : v->next;
            while (t != tailEnd && std::hypot(t->x - v->x, t->y - v->y) < kTailReach)
                t = end == 0 ? t->prev : t->next;
            const double tx = t->x - v->x, ty = t->y - v->y, tail = std::hypot(tx, ty);
            const bool hook = end == 0 ? hookBefore : hookAfter;
            if (tail <= 0.0 || (!hook && (e.outward.x * tx + e.outward.y * ty) / tail > std::cos(kLeastTurn)))
                continue;
            e.read = true;
            out.push_back(e);
        }
    }
}

std::vector<ArcPieceJoiner::FreeEnd> ArcPieceJoiner::TurnsOffRuns(const std::vector<TracePolyline*>& polylines)
{
    // Each polyline's turns are read on their own: bands of polylines at once, gathered in order.
    return RowBands::Gather<FreeEnd>(polylines, kLeastPerBand, FindTurnsOffRuns);
}

int ArcPieceJoiner::FindPartner(const std::vector<FreeEnd>& ends, const EndGrid& grid, size_t i, Bend& bend) const
{
    const FreeEnd& a = ends[i];
    // The ends that face this one, nearest first: the first that it bends into is its partner.
    std::vector<std::pair<double, int>> facing;
    grid.ForEachNear(a.at, [&](int j) {
        const FreeEnd& b = ends[static_cast<size_t>(j)];
        if (!b.read || !b.polyline || b.polyline == a.polyline)
            return;
        // One of the pieces curves along the circle (see Bends).
        const double gap = TracePointDistance(a.at, b.at);
        if (gap > kMostGap || (a.polyline->allStraight && b.polyline->allStraight))
            return;
        const Point2d across(b.at.x - a.at.x, b.at.y - a.at.y);
        if (-Dot(a.outward, b.outward) < std::cos(kMostFacingTurn)
            || (gap > 1.0 && (Dot(across, a.outward) <= 0.0 || Dot(across, b.outward) >= 0.0
                              || !TurnsAlike(a, b, across, gap))))
            return;
        facing.emplace_back(gap, j);
    });
    std::sort(facing.begin(), facing.end());
    for (const auto& [gap, j] : facing) {
        const FreeEnd& b = ends[static_cast<size_t>(j)];
        bend = Bend();
        if (Bends(a, b, bend))
            return j;
        // One run may have kept to the circle while the other's end was drawn aside into the
        // crossing: that run is read again past its first segment.
        const bool aShort = bend.a.length < kLeastRun, bShort = bend.b.length < kLeastRun;
        FreeEnd past;
        if (aShort != bShort && PastHook(aShort ? a : b, past)
            && (aShort ? Bends(past, b, bend) : Bends(a, past, bend)))
            return j;
    }
    return -1;
}

bool ArcPieceJoiner::PastHook(const FreeEnd& e, FreeEnd& out)
{
    if (e.turns || e.polyline->GetVertexCount() < 3)
        return false;
    const TraceVertex* hook = e.end == 0 ? e.vertex : e.vertex->prev;
    if (!hook->StartsStraight() || SegmentLength(hook) >= kLeastRun)
        return false;
    out = e;
    out.vertex = e.end == 0 ? e.vertex->next : e.vertex->prev;
    return ReadOutward(out);
}

double ArcPieceJoiner::BulgeOverRun(const std::vector<TraceVertexValues>& values,
                                    const std::vector<std::vector<Point2d>>& samples, size_t first, size_t last) const
{
    double narrowest = std::numeric_limits<double>::max(), widest = 0.0;
    for (size_t k = first; k <= last; ++k) {
        narrowest = std::min(narrowest, values[k].startWidth);
        widest = std::max(widest, values[k].startWidth);
    }
    if (widest - narrowest > std::max(1.0, kWidthShare * widest))
        return 0.0;
    const Point2d p(values[first].x, values[first].y), q(values[last + 1].x, values[last + 1].y);
    std::vector<Point2d> points{p};
    for (size_t k = first; k <= last; ++k)
        points.insert(points.end(), samples[k].begin(), samples[k].end());
    Circle circle;
    if (!FitTraceCircle(points, circle.centre, circle.radius) || circle.radius < kLeastRadius
        || circle.radius > radiusLimit_)
        return 0.0;
    const auto keepsTo = [&](const Point2d& centre, double radius) {
        return std::all_of(points.begin(), points.end(),
                           [&](const Point2d& point) { return TraceOffCircle(centre, radius, point) <= kReach; });
    };
    if (!keepsTo(circle.centre, circle.radius))
        return 0.0;
    double sweep = 0.0;
    for (size_t i = 1; i < points.size(); ++i)
        sweep += TraceTurnAbout(circle.centre, points[i - 1], points[i]);
    if (std::fabs(sweep) > kMostSweep)
        return 0.0;
    // The one segment runs from p to q: its own circle keeps to the samples as well, on the whole
    // closer than at the worst sample.
    const double bulge = std::tan(sweep / 4.0);
    Point2d centre;
    double radius = 0.0;
    if (!ArcFromBulge(p, q, bulge, centre, &radius) || !keepsTo(centre, radius))
        return 0.0;
    double off = 0.0;
    for (const Point2d& point : points)
        off += TraceOffCircle(centre, radius, point);
    if (off > kMeanMergeOff * static_cast<double>(points.size()))
        return 0.0;
    return bulge;
}

void ArcPieceJoiner::MergeRunsOnCircle(TracePolyline& polyline) const
{
    if (!IsOpen(polyline) || polyline.allStraight || polyline.GetVertexCount() < 3)
        return;
    const std::vector<TraceVertexValues> values = VertexValuesOf(polyline);
    const size_t segments = values.size() - 1;
    std::vector<std::vector<Point2d>> samples(segments);
    std::vector<double> lengths(segments, 0.0);
    std::vector<uint8_t> curved(segments, 0), corner(segments, 0);
    const TraceVertex* s = polyline.First();
    for (size_t k = 0; k < segments; ++k, s = s->next) {
        AppendSegmentSamples(s, true, samples[k]);
        lengths[k] = SegmentLength(s);
        curved[k] = !s->StartsStraight();
        for (const Point2d& c : polyline.corners)
            corner[k] = corner[k] || TracePointDistance(c, Point2d(s->x, s->y)) == 0.0;
    }
    // The run starts and ends with segments that curve along the circle on their own: between
    // them lie the pieces between crossings, or arcs of the same circle. A straight piece at a
    // run's end may as well be a crossing stroke's, or an end that thinning bent into a junction:
    // the arc through its far vertex would leave the curved piece's ink. The joined arc bows off
    // its chord and lies on the ink, as a join across a crossing does.
    const auto accepts = [&](size_t first, size_t last, double bulge) {
        if (!curved[first] || !curved[last])
            return false;
        const Point2d p(values[first].x, values[first].y), q(values[last + 1].x, values[last + 1].y);
        if (std::fabs(bulge) * TracePointDistance(p, q) / 2.0 < kLeastBow || !InkAlongArc(p, q, bulge))
            return false;
        const SegmentInkCheck::Stray stray = check_.Measure(p, q, bulge);
        return stray.paper == 0 && stray.off <= SegmentInkCheck::kMostOff;
    };
    std::vector<TraceVertexValues> merged{values.front()};
    bool changed = false;
    for (size_t i = 0; i < segments;) {
        // The longest run from segment i that keeps to one circle, then the longest of it that joins.
        size_t longest = i;
        if (curved[i]) {
            for (size_t j = i + 1; j < segments && !corner[j] && BulgeOverRun(values, samples, i, j) != 0.0; ++j)
                longest = j;
        }
        size_t taken = i;
        double bulge = 0.0;
        for (size_t j = longest; j > i; --j) {
            if (!curved[j])
                continue;
            bulge = BulgeOverRun(values, samples, i, j);
            if (accepts(i, j, bulge)) {
                taken = j;
                break;
            }
        }
        if (taken == i) {
            merged.push_back(values[++i]);
            continue;
        }
        double length = 0.0, widthLength = 0.0;
        for (size_t k = i; k <= taken; ++k) {
            length += lengths[k];
            widthLength += values[k].startWidth * lengths[k];
        }
        merged.back().bulge = bulge;
        merged.back().startWidth = widthLength / length;
        i = taken + 1;
        merged.push_back(values[i]);
        changed = true;
    }
    if (!changed)
        return;
    RebuildFromValues(polyline, merged);
    if (!polyline.allStraight)
        polyline.Flatten(TracePolyline::kFlattenPieces);
}

void ArcPieceJoiner::MergeRunsOnCircles(const std::vector<TracePolyline*>& polylines) const
{
    // Each polyline on its own, bands of them at once.
    RowBands::ForEach(static_cast<int32_t>(polylines.size()), kLeastPerBand,
                      [&](int32_t i) { MergeRunsOnCircle(*polylines[static_cast<size_t>(i)]); });
}

std::vector<TracePolyline*> ArcPieceJoiner::Join(const std::vector<TracePolyline*>& polylines)
{
    std::vector<FreeEnd> ends = FreeEnds(polylines);
    const std::vector<FreeEnd> turns = TurnsOffRuns(polylines);
    ends.insert(ends.end(), turns.begin(), turns.end());
    EndGrid grid(ends);
    // Only the ends near a curved piece's end can take part in a join: their directions are read.
    std::vector<uint8_t> near(ends.size(), 0);
    for (size_t i = 0; i < ends.size(); ++i) {
        if (ends[i].polyline->allStraight)
            continue;
        grid.ForEachNear(ends[i].at, [&](int j) {
            if (TracePointDistance(ends[i].at, ends[static_cast<size_t>(j)].at) <= kMostGap)
                near[static_cast<size_t>(j)] = 1;
        });
    }
    std::vector<size_t> read;
    for (size_t i = 0; i < ends.size(); ++i) {
        if (near[i] && !ends[i].read)
            read.push_back(i);
    }
    ReadDirections(ends, read);
    // The ends looked at in a round: the curved pieces' at first (every join takes one), then those
    // of the polylines joined in the last round; and the ends they find, for their own nearest.
    std::vector<uint8_t> active(ends.size(), 0);
    for (size_t i = 0; i < ends.size(); ++i)
        active[i] = ends[i].read && ends[i].polyline && !ends[i].polyline->allStraight;
    std::vector<TracePolyline*> emptied;
    for (int round = 0; round < kMostRounds; ++round) {
        std::vector<size_t> looked;
        for (size_t i = 0; i < ends.size(); ++i) {
            if (active[i] && ends[i].polyline)
                looked.push_back(i);
        }
        std::vector<int> partner(ends.size(), -1);
        std::vector<uint8_t> found(ends.size(), 0);
        std::vector<Bend> bends(ends.size());
        // Each end on its own, bands of them at once. Where memory runs out, the joins made so far
        // stand and no more are looked for.
        std::atomic<bool> outOfMemory{false};
        const auto lookAt = [&](const std::vector<size_t>& which) {
            const auto count = static_cast<int32_t>(which.size());
            const int32_t bands = RowBands::Count(count, 0, kLeastPerBand);
            RowBands::Run(bands, [&](int32_t band) {
                const int32_t last = RowBands::Start(band + 1, bands, 0, count);
                try {
                    for (int32_t k = RowBands::Start(band, bands, 0, count); k < last; ++k) {
                        const size_t i = which[static_cast<size_t>(k)];
                        partner[i] = FindPartner(ends, grid, i, bends[i]);
                        found[i] = 1;
                    }
                } catch (const std::bad_alloc&) {
                    outOfMemory = true;
                }
            });
            return !outOfMemory;
        };
        if (!lookAt(looked))
            break;
        std::vector<size_t> partners;
        for (const size_t i : looked) {
            if (partner[i] >= 0 && !found[static_cast<size_t>(partner[i])])
                partners.push_back(static_cast<size_t>(partner[i]));
        }
        std::sort(partners.begin(), partners.end());
        partners.erase(std::unique(partners.begin(), partners.end()), partners.end());
        if (!lookAt(partners))
            break;
        // Ends that take each other are joined, each polyline once a round; the ends of the joined
        // polylines are read again for the next round.
        std::unordered_set<const TracePolyline*> joined;
        std::fill(active.begin(), active.end(), 0);
        for (size_t i = 0; i < ends.size(); ++i) {
            const int j = partner[i];
            if (j < 0 || partner[static_cast<size_t>(j)] != static_cast<int>(i) || static_cast<size_t>(j) < i)
                continue;
            const FreeEnd& a = ends[i];
            const FreeEnd& b = ends[static_cast<size_t>(j)];
            if (joined.count(a.polyline) || joined.count(b.polyline)) {
                active[i] = active[static_cast<size_t>(j)] = 1;
                continue;
            }
            joined.insert(a.polyline);
            joined.insert(b.polyline);
            if (!a.turns && !b.turns) {
                JoinPieces(a, b, bends[i]);
                emptied.push_back(b.polyline);
            } else if (JoinThroughTurns(a, b, bends[i])) {
                emptied.push_back(b.polyline);
            }
        }
        if (joined.empty())
            break;
        const std::unordered_set<const TracePolyline*> gone(emptied.begin(), emptied.end());
        // The joined polylines in the order of their ends, not of where they lie in memory: the
        // ends they get next are looked at in that order, and so are the joins of later rounds.
        std::vector<TracePolyline*> into;
        std::unordered_set<const TracePolyline*> taken;
        for (FreeEnd& e : ends) {
            if (!e.polyline || !joined.count(e.polyline))
                continue;
            if (!gone.count(e.polyline) && taken.insert(e.polyline).second)
                into.push_back(e.polyline);
            e.polyline = nullptr;
        }
        // A joined polyline keeps the far ends of its pieces, free as they were.
        for (TracePolyline* polyline : into) {
            for (int end = 0; end < 2; ++end) {
                FreeEnd e;
                if (!polyline->closed && MakeEnd(polyline, end, e) && WasFree(e)) {
                    e.read = true;
                    grid.Add(e.at, static_cast<int>(ends.size()));
                    ends.push_back(e);
                    active.push_back(1);
                }
            }
        }
    }
    return emptied;
}
