#include "trace/CirclePieceJoiner.h"

#include "raster/RasterImage.h"
#include "trace/ChainShape.h"
#include "trace/TraceArc.h"
#include "trace/TraceCircle.h"
#include "trace/TraceGeometry.h"
#include "trace/TraceOptions.h"
#include "trace/TracePolyline.h"
#include "trace/TraceResult.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <span>

namespace {

// Smaller rings of ink where other strokes meet them are as often the holes left between merged
// strokes (text, crossings) as cut circles; a small circle that no stroke cuts is found whole by the
// ring test of its pixels (ChainShape).
constexpr double kMinimumRadius = 8.0;
// A piece suggests a circle only when it turns this far round it: a shorter one fixes no centre.
constexpr double kLeastSuggestingTurn = kTracePi / 4.0;
// The pieces cover at least this share of the circle. The rest are junctions: there the pixels of
// the crossing stroke bend the skeleton away from the circle, but the ink goes on round it.
constexpr double kLeastCoverage = 0.65;
constexpr int kCoverageBins = 720;
// Side of the cells that index the pieces by their first point.
constexpr double kCellSide = 32.0;
// Rounds of gathering the pieces on a circle and fitting the circle to them.
constexpr int kFitRounds = 3;

double Distance(const Point2d& a, const Point2d& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Points from `from` to `to` about a pixel apart, `from` included and `to` left for the next piece.
void SampleStraight(const Point2d& from, const Point2d& to, std::vector<Point2d>& out)
{
    const int steps = std::max(1, static_cast<int>(std::ceil(Distance(from, to))));
    for (int i = 0; i < steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        out.emplace_back(from.x + t * (to.x - from.x), from.y + t * (to.y - from.y));
    }
}

void SampleArc(const Point2d& centre, double radius, double startAngle, double sweep, std::vector<Point2d>& out)
{
    const int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) * radius)));
    for (int i = 0; i < steps; ++i) {
        const double a = startAngle + sweep * i / steps;
        out.emplace_back(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a));
    }
}

// The segment from v to its successor.
void SampleSegment(const TraceVertex* v, std::vector<Point2d>& out)
{
    const Point2d from(v->x, v->y), to(v->next->x, v->next->y);
    Point3d centre;
    double radius = 0.0;
    if (std::fabs(v->bulge) < 1e-5
        || !ArcFromBulge(Point3d(v->x, v->y), Point3d(v->next->x, v->next->y), v->bulge, centre, &radius)) {
        SampleStraight(from, to, out);
        return;
    }
    const Point2d c(centre.x, centre.y);
    SampleArc(c, radius, std::atan2(from.y - c.y, from.x - c.x), 4.0 * std::atan(v->bulge), out);
}

// How far the samples turn round the centre (radians, either sense), from every fourth sample: the
// turn between two of them stays far below half a turn.
double TurnAbout(const std::vector<Point2d>& samples, const Point2d& centre)
{
    constexpr size_t kStride = 4;
    double turn = 0.0;
    for (size_t i = kStride; i < samples.size() + kStride - 1; i += kStride) {
        const Point2d& p = samples[i - kStride];
        const Point2d& q = samples[std::min(i, samples.size() - 1)];
        const double ax = p.x - centre.x, ay = p.y - centre.y, bx = q.x - centre.x, by = q.y - centre.y;
        turn += std::atan2(ax * by - ay * bx, ax * bx + ay * by);
    }
    return std::fabs(turn);
}

// A sharp turn of the ink (a square's corner) lies on no circle. Where a piece ends at a junction
// the pixels may turn sharply into the other stroke: corners that close to an open end do not count.
bool HasInnerCorner(const TracePolyline& polyline)
{
    constexpr double kJunctionReach = 3.0;
    const Point2d first(polyline.First()->x, polyline.First()->y);
    const Point2d last(polyline.Last()->x, polyline.Last()->y);
    return std::any_of(polyline.corners.begin(), polyline.corners.end(), [&](const Point2d& corner) {
        return polyline.closed || (Distance(corner, first) > kJunctionReach && Distance(corner, last) > kJunctionReach);
    });
}

void Widen(CirclePieceJoiner::Box& box, double x, double y)
{
    box.minX = std::min(box.minX, x);
    box.minY = std::min(box.minY, y);
    box.maxX = std::max(box.maxX, x);
    box.maxY = std::max(box.maxY, y);
}

int Bin(double angle)
{
    const double turn = TraceNormalizeAngle(angle) / kTraceTwoPi;
    return std::clamp(static_cast<int>(turn * kCoverageBins), 0, kCoverageBins - 1);
}

} // namespace

CirclePieceJoiner::CirclePieceJoiner(const RasterImage& raster, double radiusLimit)
    : raster_(raster), radiusLimit_(radiusLimit)
{
}

int64_t CirclePieceJoiner::CellKey(int64_t column, int64_t row)
{
    return (column << 32) ^ (row & 0xFFFFFFFF);
}

bool CirclePieceJoiner::AddPiece(TracePrimitive* primitive)
{
    Piece piece;
    piece.primitive = primitive;
    if (primitive->type == TracePrimitive::kArc) {
        const auto* arc = static_cast<const TraceArc*>(primitive);
        piece.width = arc->GetWidth();
        piece.length = arc->radius * (arc->endAngle - arc->startAngle);
        piece.curved = true;
        piece.ends = {Point2d(arc->startPoint.x, arc->startPoint.y), Point2d(arc->endPoint.x, arc->endPoint.y)};
        piece.pointBox = {arc->startPoint.x, arc->startPoint.y, arc->startPoint.x, arc->startPoint.y};
        Widen(piece.pointBox, arc->endPoint.x, arc->endPoint.y);
    } else if (primitive->type == TracePrimitive::kPolyline) {
        const auto* polyline = static_cast<const TracePolyline*>(primitive);
        const TraceVertex* first = polyline->First();
        if (!first || polyline->GetVertexCount() < 2 || HasInnerCorner(*polyline))
            return false;
        piece.ends = {Point2d(first->x, first->y), Point2d(first->prev->x, first->prev->y)};
        piece.pointBox = {first->x, first->y, first->x, first->y};
        double weighted = 0.0;
        for (const TraceVertex* v = first; v->next != first || polyline->closed; v = v->next) {
            const double chord = std::hypot(v->next->x - v->x, v->next->y - v->y);
            Widen(piece.pointBox, v->next->x, v->next->y);
            Point3d centre;
            double radius = 0.0;
            double length = chord;
            if (std::fabs(v->bulge) >= 1e-5
                && ArcFromBulge(Point3d(v->x, v->y), Point3d(v->next->x, v->next->y), v->bulge, centre, &radius)) {
                length = radius * 4.0 * std::fabs(std::atan(v->bulge));
                piece.curved = true;
            }
            weighted += length * v->startWidth;
            piece.length += length;
            if (v->next == first)
                break;
        }
        piece.width = piece.length > 0.0 ? weighted / piece.length : 0.0;
    } else {
        return false;
    }
    pieces_.push_back(std::move(piece));
    IndexPiece(pieces_.size() - 1);
    return true;
}

const std::vector<Point2d>& CirclePieceJoiner::Samples(const Piece& piece) const
{
    if (!piece.samples.empty())
        return piece.samples;
    if (piece.primitive->type == TracePrimitive::kArc) {
        const auto* arc = static_cast<const TraceArc*>(piece.primitive);
        SampleArc(Point2d(arc->centre.x, arc->centre.y), arc->radius, arc->startAngle, arc->endAngle - arc->startAngle,
                  piece.samples);
        piece.samples.emplace_back(arc->endPoint.x, arc->endPoint.y);
        return piece.samples;
    }
    const auto* polyline = static_cast<const TracePolyline*>(piece.primitive);
    const TraceVertex* first = polyline->First();
    for (const TraceVertex* v = first; v->next != first || polyline->closed; v = v->next) {
        piece.segmentStarts.push_back(piece.samples.size());
        SampleSegment(v, piece.samples);
        if (v->next == first)
            break;
    }
    const TraceVertex* end = polyline->closed ? first : first->prev;
    piece.samples.emplace_back(end->x, end->y);
    piece.segmentStarts.push_back(piece.samples.size() - 1);
    return piece.samples;
}

void CirclePieceJoiner::IndexPiece(size_t index)
{
    for (const Point2d& end : pieces_[index].ends) {
        std::vector<size_t>& cell =
            cells_[CellKey(static_cast<int64_t>(std::floor(end.x / kCellSide)), static_cast<int64_t>(std::floor(end.y / kCellSide)))];
        if (cell.empty() || cell.back() != index)
            cell.push_back(index);
    }
}

double CirclePieceJoiner::Reach(const Piece& piece)
{
    // As far as the ring of a circle's pixels may stray from it (ChainShape) or arc fitting allows.
    return std::max(TraceSettings.d_MaxDis, piece.width / 2.0) + ChainShape::kRingTolerance;
}

bool CirclePieceJoiner::OnCircle(const Piece& piece, const Circle& circle) const
{
    const double reach = Reach(piece);
    // A piece on the circle has its points within the circle's box: most pieces near it are told
    // apart here, before they are sampled.
    const double extent = circle.radius + reach;
    const Box& points = piece.pointBox;
    if (points.minX < circle.centre.x - extent || points.maxX > circle.centre.x + extent
        || points.minY < circle.centre.y - extent || points.maxY > circle.centre.y + extent)
        return false;
    // Squared distances from the centre, between the ring's inner and outer edge.
    const double inner = std::max(0.0, circle.radius - reach), outer = circle.radius + reach;
    const auto within = [&](double x, double y) {
        const double dx = x - circle.centre.x, dy = y - circle.centre.y;
        const double squared = dx * dx + dy * dy;
        return squared >= inner * inner && squared <= outer * outer;
    };
    // The vertices or arc ends first: they tell most pieces apart before the piece is sampled.
    if (piece.primitive->type == TracePrimitive::kArc) {
        const auto* arc = static_cast<const TraceArc*>(piece.primitive);
        if (!within(arc->startPoint.x, arc->startPoint.y) || !within(arc->endPoint.x, arc->endPoint.y))
            return false;
    } else {
        const TraceVertex* first = static_cast<const TracePolyline*>(piece.primitive)->First();
        const TraceVertex* v = first;
        do {
            if (!within(v->x, v->y))
                return false;
            v = v->next;
        } while (v != first);
    }
    // Every eighth sample, then the rest.
    const std::vector<Point2d>& samples = Samples(piece);
    constexpr size_t kStride = 8;
    for (size_t start = 0; start < kStride; ++start) {
        for (size_t i = start; i < samples.size(); i += kStride) {
            if (!within(samples[i].x, samples[i].y))
                return false;
        }
    }
    return true;
}

bool CirclePieceJoiner::Suggest(const Piece& piece, Circle& circle) const
{
    // Arc fitting has bent every run of a polyline that keeps to a circle: a piece without a bend
    // suggests none.
    if (!piece.curved)
        return false;
    if (piece.primitive->type == TracePrimitive::kArc) {
        const auto* arc = static_cast<const TraceArc*>(piece.primitive);
        circle.centre = Point2d(arc->centre.x, arc->centre.y);
        circle.radius = arc->radius;
    } else if (!FitTraceCircle(Samples(piece), circle.centre, circle.radius)) {
        return false;
    }
    return circle.radius >= kMinimumRadius && circle.radius <= radiusLimit_
           && TurnAbout(Samples(piece), circle.centre) >= kLeastSuggestingTurn && OnCircle(piece, circle);
}

std::vector<size_t> CirclePieceJoiner::PiecesNear(const Circle& circle) const
{
    // The cells along the circle and next to it: a piece on the circle has its ends in them.
    std::vector<int64_t> keys;
    // A point of the circle lies within half a cell of the nearest step, so in a cell next to its cell.
    const int steps = std::max(8, static_cast<int>(std::ceil(kTraceTwoPi * circle.radius / kCellSide)));
    for (int i = 0; i < steps; ++i) {
        const double a = kTraceTwoPi * i / steps;
        const auto column = static_cast<int64_t>(std::floor((circle.centre.x + circle.radius * std::cos(a)) / kCellSide));
        const auto row = static_cast<int64_t>(std::floor((circle.centre.y + circle.radius * std::sin(a)) / kCellSide));
        for (int64_t dc = -1; dc <= 1; ++dc)
            for (int64_t dr = -1; dr <= 1; ++dr)
                keys.push_back(CellKey(column + dc, row + dr));
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<size_t> members;
    for (const int64_t key : keys) {
        const auto cell = cells_.find(key);
        if (cell == cells_.end())
            continue;
        for (const size_t index : cell->second) {
            if (!pieces_[index].used)
                members.push_back(index);
        }
    }
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
    return members;
}

std::vector<size_t> CirclePieceJoiner::PiecesOn(const Circle& circle, const std::vector<size_t>& near) const
{
    std::vector<size_t> members = near;
    std::erase_if(members, [&](size_t index) { return !OnCircle(pieces_[index], circle); });
    return members;
}

std::vector<CirclePieceJoiner::EndRun> CirclePieceJoiner::EndRunsOn(const Circle& circle,
                                                                    const std::vector<size_t>& near,
                                                                    const std::vector<size_t>& members) const
{
    std::vector<EndRun> runs;
    for (const size_t index : near) {
        const Piece& piece = pieces_[index];
        if (piece.primitive->type != TracePrimitive::kPolyline || static_cast<const TracePolyline*>(piece.primitive)->closed
            || std::binary_search(members.begin(), members.end(), index))
            continue;
        const double reach = Reach(piece);
        const std::vector<Point2d>& samples = Samples(piece);
        const std::vector<size_t>& starts = piece.segmentStarts;
        const auto segmentOn = [&](size_t k) {
            return std::all_of(samples.begin() + static_cast<std::ptrdiff_t>(starts[k]),
                               samples.begin() + static_cast<std::ptrdiff_t>(starts[k + 1]) + 1, [&](const Point2d& p) {
                                   return std::fabs(Distance(p, circle.centre) - circle.radius) <= reach;
                               });
        };
        const size_t segments = starts.size() - 1;
        EndRun run{index, 0, 0};
        while (run.fromStart < segments && segmentOn(run.fromStart))
            ++run.fromStart;
        while (run.fromEnd + run.fromStart < segments && segmentOn(segments - 1 - run.fromEnd))
            ++run.fromEnd;
        if (run.fromStart + run.fromEnd > 0 && run.fromStart + run.fromEnd < segments)
            runs.push_back(run);
    }
    return runs;
}

bool CirclePieceJoiner::Refit(const std::vector<size_t>& members, Circle& circle) const
{
    std::vector<Point2d> samples;
    for (const size_t index : members) {
        const std::vector<Point2d>& own = Samples(pieces_[index]);
        samples.insert(samples.end(), own.begin(), own.end());
    }
    if (!FitTraceCircle(samples, circle.centre, circle.radius))
        return false;
    // Next to a junction the skeleton bends towards the other stroke: the fit again without the
    // samples that stray, so those bends do not pull the circle.
    std::vector<Point2d> close;
    for (const Point2d& p : samples) {
        if (std::fabs(Distance(p, circle.centre) - circle.radius) <= ChainShape::kRingTolerance)
            close.push_back(p);
    }
    Circle again;
    if (close.size() * 2 >= samples.size() && FitTraceCircle(close, again.centre, again.radius))
        circle = again;
    return true;
}

bool CirclePieceJoiner::IsInk(int32_t column, int32_t row) const
{
    return row >= 0 && column >= 0 && row < raster_.Height() && column < raster_.Width()
           && ((raster_.Row(row)[column >> 3] >> (7 - (column & 7))) & 1);
}

bool CirclePieceJoiner::InkAt(double x, double y, int32_t around) const
{
    // The tracer's y runs upwards from the last row.
    const auto column = static_cast<int32_t>(std::lround(x));
    const int32_t row = raster_.Height() - 1 - static_cast<int32_t>(std::lround(y));
    for (int32_t r = row - around; r <= row + around; ++r) {
        for (int32_t c = column - around; c <= column + around; ++c) {
            if (IsInk(c, r))
                return true;
        }
    }
    return false;
}

bool CirclePieceJoiner::GoesRound(const std::vector<size_t>& members, const std::vector<EndRun>& runs,
                                  const Circle& circle) const
{
    std::vector<uint8_t> covered(kCoverageBins, 0);
    std::vector<std::span<const Point2d>> stretches;
    for (const size_t index : members)
        stretches.emplace_back(Samples(pieces_[index]));
    for (const EndRun& run : runs) {
        const Piece& piece = pieces_[run.piece];
        const std::vector<size_t>& starts = piece.segmentStarts;
        const std::span<const Point2d> samples(Samples(piece));
        if (run.fromStart > 0)
            stretches.push_back(samples.subspan(0, starts[run.fromStart] + 1));
        if (run.fromEnd > 0) {
            const size_t from = starts[starts.size() - 1 - run.fromEnd];
            stretches.push_back(samples.subspan(from));
        }
    }
    for (const std::span<const Point2d> samples : stretches) {
        for (size_t i = 1; i < samples.size(); ++i) {
            const double a = std::atan2(samples[i - 1].y - circle.centre.y, samples[i - 1].x - circle.centre.x);
            const double step = std::remainder(
                std::atan2(samples[i].y - circle.centre.y, samples[i].x - circle.centre.x) - a, kTraceTwoPi);
            const int from = Bin(std::min(a, a + step));
            const int bins = static_cast<int>(std::fabs(step) / kTraceTwoPi * kCoverageBins) + 1;
            for (int k = 0; k <= bins; ++k)
                covered[static_cast<size_t>((from + k) % kCoverageBins)] = 1;
        }
    }
    const auto coveredBins = std::count(covered.begin(), covered.end(), 1);
    if (coveredBins < kLeastCoverage * kCoverageBins)
        return false;
    if (coveredBins == kCoverageBins)
        return true;
    // Every gap is inked all along: a junction, not the open end of an arc.
    for (int bin = 0; bin < kCoverageBins; ++bin) {
        if (covered[static_cast<size_t>(bin)])
            continue;
        const double a = (bin + 0.5) * kTraceTwoPi / kCoverageBins;
        if (!InkAt(circle.centre.x + circle.radius * std::cos(a), circle.centre.y + circle.radius * std::sin(a), 1))
            return false;
    }
    return true;
}

void CirclePieceJoiner::CutEndRun(const EndRun& run)
{
    Piece& piece = pieces_[run.piece];
    auto* polyline = static_cast<TracePolyline*>(piece.primitive);
    for (size_t k = 0; k < run.fromStart; ++k)
        polyline->RemoveEndVertex(0);
    for (size_t k = 0; k < run.fromEnd; ++k)
        polyline->RemoveEndVertex(1);
    if (!polyline->allStraight)
        polyline->Flatten(TracePolyline::kFlattenPieces);
    // What is left of it is no longer what was sampled.
    piece.used = true;
}

int CirclePieceJoiner::Join(TraceResult& result)
{
    if (raster_.BitsPerPixel() != 1)
        return 0;
    for (TracePrimitive* p = result.First(); p; p = p->next)
        AddPiece(p);
    int made = 0;
    for (size_t i = 0; i < pieces_.size(); ++i) {
        Circle circle;
        if (pieces_[i].used || pieces_[i].tried || !Suggest(pieces_[i], circle))
            continue;
        // Refitting moves the circle by a pixel or two: the pieces near the first one stay the candidates.
        const std::vector<size_t> near = PiecesNear(circle);
        std::vector<size_t> members;
        for (int round = 0; round < kFitRounds; ++round) {
            std::vector<size_t> gathered = PiecesOn(circle, near);
            if (gathered.empty() || !Refit(gathered, circle))
                break;
            const bool settled = gathered == members;
            members = std::move(gathered);
            if (settled)
                break;
        }
        // Every piece lies on the final circle, and they go round it.
        if (members.empty() || circle.radius < kMinimumRadius || circle.radius > radiusLimit_
            || PiecesOn(circle, near) != members) {
            for (const size_t index : members)
                pieces_[index].tried = true;
            continue;
        }
        // Pieces that run on along the circle from one end and then leave it (connecting took them
        // on into a crossing stroke) give that end run to the circle.
        std::vector<EndRun> runs;
        if (!GoesRound(members, runs, circle))
            runs = EndRunsOn(circle, near, members);
        if (runs.empty() ? false : !GoesRound(members, runs, circle))
            runs.clear();
        if (!GoesRound(members, runs, circle)) {
            // The pieces found on this circle would suggest it again.
            for (const size_t index : members)
                pieces_[index].tried = true;
            continue;
        }
        TraceCircle* joined = MakeCircle(Point3d(circle.centre.x, circle.centre.y), circle.radius);
        if (!joined)
            return -2;
        double weighted = 0.0, length = 0.0;
        for (const size_t index : members) {
            weighted += pieces_[index].width * pieces_[index].length;
            length += pieces_[index].length;
            pieces_[index].used = true;
            result.Delete(pieces_[index].primitive);
        }
        for (const EndRun& run : runs)
            CutEndRun(run);
        joined->SetWidth(length > 0.0 ? weighted / length : 0.0);
        result.AddHead(joined);
        ++made;
    }
    return made;
}
