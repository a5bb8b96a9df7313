#include "trace/CirclePieceJoiner.h"

#include "raster/RasterImage.h"
#include "raster/RowBands.h"
#include "trace/ChainShape.h"
#include "trace/PixelNeighbourhood.h"
#include "trace/TraceArc.h"
#include "trace/TraceCircle.h"
#include "trace/TraceGeometry.h"
#include "trace/TraceOptions.h"
#include "trace/TracePolyline.h"
#include "trace/TraceResult.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <vector>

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
// Where the ring of ink settled in nearly every direction round the circle, the pieces may cover
// less of it: other strokes that run along the ring for a while carry the skeleton off it. Such
// circles are made last, so that they take no pieces from circles that their pieces cover well.
// The ring of ink then runs on along the gaps between the pieces, within kRingStray of the circle
// where a look across it sees it: a stroke that runs close along an arc's open end inks its gap,
// but it strays from the circle as it goes on straight.
constexpr double kLeastCoverageOnInk = 0.35;
constexpr double kRingStray = 1.5;
// Where a look along a gap finds the ink's middle this far off the circle, and ink on the circle,
// the ring may go on through a junction there; a ring with many such looks is made only where
// kLeastRoundThroughJunctions of its middles lie within kRingStray of the circle.
constexpr double kJunctionStray = 3.5;
constexpr double kLeastRoundThroughJunctions = 0.7;
constexpr double kMostStrayingInGaps = 0.3;
constexpr int kCoverageBins = 720;
// Side of the cells that index the pieces by their vertices.
constexpr double kCellSide = 32.0;
// An arc segment inside a polyline suggests its circle when it turns this far: a circle cut by many
// strokes leaves short runs between the junctions.
constexpr double kLeastSegmentTurn = kTracePi / 9.0;
// An arc segment that turns this far is most of a ring's run past its crossings: joining arc runs
// makes such segments after the circles are joined, and they suggest their circles then.
constexpr double kLeastLongArcTurn = kTracePi;
// Such an arc's circle is tried only where looks across it find the ring in at least this share
// of the directions, and find it on the circle in this share of those: the skeleton of a small
// polygon cut by strokes may bend into such an arc too.
constexpr double kLeastRingFromLongArcs = 0.5;
// A large ring cut by many strokes leaves, once its arc runs are joined, arc segments that turn far
// less than half way round between its crossings: one that turns kLeastLargeRingArcTurn on a circle
// of at least kLeastLargeRingRadius suggests that circle too, where its ring of ink settles.
constexpr double kLeastLargeRingArcTurn = kTracePi / 6.0;
constexpr double kLeastLargeRingRadius = 30.0;
// A run of straight segments in the middle of a polyline is the circle's where it has at least
// kLeastTurningSegments segments, and each vertex between them turns with the circle, as far as
// its chords either side turn round the centre, give or take half that or kTurnStray.
constexpr size_t kLeastTurningSegments = 2;
constexpr double kTurnStray = kTracePi / 18.0;
// Windows of three to five vertices of a polyline suggest the circle fitted through them where the
// polyline turns at the middle one within these bounds, its segments either side are at least
// kLeastChord long and the circle is no larger than kMostVertexRadius: larger rings leave arcs
// between their junctions.
constexpr double kLeastVertexTurn = kTracePi / 18.0;
constexpr double kMostVertexTurn = kTracePi / 2.0;
constexpr double kLeastChord = 2.0;
constexpr double kMostVertexRadius = 80.0;
// How far the vertices of such a window, or of a straight run taken as the circle's, may stray from
// the circle.
constexpr double kVertexStray = 1.5;
// A first look at such a circle: the ink within kVertexLookAround pixels of that share of the points
// round it.
constexpr int32_t kVertexLookAround = 2;
constexpr double kVertexLeastInked = 0.7;
// The share of its ink's middles that lie within kRingStray of a circle that vertices suggest.
constexpr double kLeastRoundFromVertices = 0.78;
// A small ring whose ink is found across it in kLeastFoundAllRound of the directions may have a
// few more of its middles off the circle, kLeastRoundFoundAllRound of those found on it: each
// stroke that cuts a small thick ring pulls the middles beside it off where it merges with the
// ring. A hole between straight strokes crossing in a knot has its ink hidden at every corner,
// where two strokes cross. A middle lies on a pixel or half way between two, and on a ring drawn
// round the circle most lie within kRingCloseStray of it: kLeastCloseFoundAllRound of those
// found must, as the sides of a hole between many strokes, nearly round as it is, stray more.
constexpr double kLeastFoundAllRound = 0.8;
constexpr double kLeastRoundFoundAllRound = 0.74;
constexpr double kRingCloseStray = 0.75;
constexpr double kLeastCloseFoundAllRound = 0.45;
// A small ring settled on only where strokes at a slant hide it has kLeastRoundFromVertices of its
// middles found within kRingStray of the circle, and this share within kRingCloseStray: the holes
// between thick strokes crossing in a knot settle that way too, their middles off the circle
// towards the corners.
constexpr double kLeastCloseThroughSlants = 0.65;
// Corners this close to an open end of a polyline, or of a run along a circle, are where the
// skeleton turns into a junction.
constexpr double kJunctionReach = 3.0;
// Rounds of gathering the pieces on a circle and fitting the circle to them.
constexpr int kFitRounds = 3;
// A straight segment between two points of a large circle cuts inside it: its middle may lie this
// much further in, where no ink is (a stroke along the chord is no piece of the circle).
constexpr double kChordDepth = 3.0;
// How far across a suggested circle its ring is looked for, and the rounds of settling on it.
constexpr int kRingSearch = 10;
// Circles from this radius on have their ring hidden, not bare, where a stroke merges with it at a
// slant (see RingPointAlong).
constexpr double kLeastRadiusHiddenAtASlant = 14.0;
constexpr int kSettleRounds = 4;
// The ring's middles stray from its circle by the rounding of the pixels. Those that stray more
// than kRingPointStray and kStraysBeyondMedian times as much as the middle one lie on other ink
// (a stroke merged with the ring at a slant, or beside it), and the fit is made again without
// them, for kRingFitRounds rounds. Where they are more than kMostOffRing of the middles, the ring
// itself strays from the circle (an arc whose opening other ink closes), and all count. A ring
// smaller than kLeastRadiusRefitOnRing is seen in few directions, where a pixel's rounding weighs
// as much as other ink: all its middles count.
constexpr double kRingPointStray = 1.0;
constexpr double kStraysBeyondMedian = 3.0;
constexpr int kRingFitRounds = 3;
constexpr double kMostOffRing = 0.2;
constexpr double kLeastRadiusRefitOnRing = 20.0;
// How far (centres plus radii, in pixels) the fit of the pieces may move a circle settled on its
// ring of ink: the skeleton bends towards the strokes at the junctions, the ring does not.
constexpr double kSameCircle = 1.0;
// A circle this close (centres plus radii, in pixels) to one already there lies on the same ring
// of ink: two rings so close would have merged into one stroke.
constexpr double kSameRing = 2.0;
// A circle whose ring lies within this share of its radius of a circle already made (centres plus
// radii), and within kMostOverlapApart, lies on that one's ink and the ink round it. Two rings
// further apart part by more than a stroke is wide somewhere round them, and each of their
// pieces lies on its own ring there: two large circles that cross are both made.
constexpr double kOverlap = 0.5;
constexpr double kMostOverlapApart = 8.0;
// Trials of candidate circles worked out ahead at a time: more keep the threads busier, fewer
// are worked out again as the circles before them take their pieces. Trials to work out again are
// shared out among the threads from this many on; fewer are not worth waking them for.
constexpr size_t kTrialsAhead = 96;
constexpr size_t kLeastTrialsAgain = 4;

double Distance(const Point2d& a, const Point2d& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// How far apart two circles are: their centres' distance plus their radii's difference.
template <typename Circle>
double Apart(const Circle& a, const Circle& b)
{
    return Distance(a.centre, b.centre) + std::fabs(a.radius - b.radius);
}

// Squared distances from the centre, between the inner and outer edge of a ring round a circle.
class Band {
public:
    template <typename Circle>
    Band(const Circle& circle, double reach) : Band(circle, reach, reach)
    {
    }
    template <typename Circle>
    Band(const Circle& circle, double inward, double outward)
        : centre_(circle.centre),
          inner_(std::max(0.0, circle.radius - inward) * std::max(0.0, circle.radius - inward)),
          outer_((circle.radius + outward) * (circle.radius + outward))
    {
    }
    bool Holds(double x, double y) const
    {
        const double dx = x - centre_.x, dy = y - centre_.y;
        const double squared = dx * dx + dy * dy;
        return squared >= inner_ && squared <= outer_;
    }

private:
    Point2d centre_;
    double inner_, outer_;
};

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

void Widen(CirclePieceJoiner::Box& box, double x, double y)
{
    box.minX = std::min(box.minX, x);
    box.minY = std::min(box.minY, y);
    box.maxX = std::max(box.maxX, x);
    box.maxY = std::max(box.maxY, y);
}

// The pixel nearest to a coordinate (halves upwards), without a library call: the ring search
// reads many pixels.
int32_t NearestPixel(double v)
{
    const double shifted = v + 0.5;
    const auto truncated = static_cast<int32_t>(shifted);
    return truncated - (shifted < truncated ? 1 : 0);
}

int Bin(double angle)
{
    const double turn = TraceNormalizeAngle(angle) / kTraceTwoPi;
    return std::clamp(static_cast<int>(turn * kCoverageBins), 0, kCoverageBins - 1);
}

// Marks the bins round the centre that the samples pass.
void CoverBins(std::span<const Point2d> samples, const Point2d& centre, std::vector<uint8_t>& covered)
{
    if (samples.empty())
        return;
    double a = std::atan2(samples[0].y - centre.y, samples[0].x - centre.x);
    for (size_t i = 1; i < samples.size(); ++i) {
        const double b = std::atan2(samples[i].y - centre.y, samples[i].x - centre.x);
        // b - a lies within a turn either way: brought within half a turn without a library call.
        double step = b - a;
        if (step > kTracePi)
            step -= kTraceTwoPi;
        else if (step < -kTracePi)
            step += kTraceTwoPi;
        const int from = Bin(std::min(a, a + step));
        const int bins = static_cast<int>(std::fabs(step) / kTraceTwoPi * kCoverageBins) + 1;
        for (int k = 0; k <= bins; ++k)
            covered[static_cast<size_t>((from + k) % kCoverageBins)] = 1;
        a = b;
    }
}

// Numbers the items of a list of lists in order, the first list's first.
class FlatIndex {
public:
    template <typename Item>
    explicit FlatIndex(const std::vector<std::vector<Item>>& lists)
    {
        firsts_.reserve(lists.size() + 1);
        firsts_.push_back(0);
        for (const std::vector<Item>& list : lists)
            firsts_.push_back(firsts_.back() + list.size());
    }
    // A list of that many items after the others.
    void Append(size_t size) { firsts_.push_back(firsts_.back() + size); }
    size_t Count() const { return firsts_.back(); }
    size_t Index(size_t list, size_t item) const { return firsts_[list] + item; }
    // The list and the item in it of number k.
    std::pair<size_t, size_t> At(size_t k) const
    {
        const auto list = static_cast<size_t>(std::upper_bound(firsts_.begin(), firsts_.end(), k) - firsts_.begin()) - 1;
        return {list, k - firsts_[list]};
    }

private:
    std::vector<size_t> firsts_;
};

} // namespace

// The vertices of the pieces in square cells over the raster (points off it in the edge cells):
// a grid laid out by cell in one go, and a few cells more for what is added later. A cell holds
// each vertex with its point, so that looking round a circle reads no piece.
class CirclePieceJoiner::VertexCells {
public:
    struct Entry {
        VertexOf at;
        Point2d point;
    };

    VertexCells(int32_t width, int32_t height)
        : columns_(static_cast<int64_t>(width / kCellSide) + 1), rows_(static_cast<int64_t>(height / kCellSide) + 1)
    {
    }

    int64_t Column(double x) const { return std::clamp(static_cast<int64_t>(std::floor(x / kCellSide)), int64_t{0}, columns_ - 1); }
    int64_t Row(double y) const { return std::clamp(static_cast<int64_t>(std::floor(y / kCellSide)), int64_t{0}, rows_ - 1); }
    size_t Count() const { return static_cast<size_t>(columns_ * rows_); }
    int64_t CellOf(int64_t column, int64_t row) const
    {
        return std::clamp(row, int64_t{0}, rows_ - 1) * columns_ + std::clamp(column, int64_t{0}, columns_ - 1);
    }

    int64_t CellAt(const Point2d& point) const { return CellOf(Column(point.x), Row(point.y)); }

    // Lays the entries out by cell: `cells` gives the cell of each entry in turn, then place(put)
    // calls put(entry) for each entry in that order.
    template <typename Place>
    void Build(const std::vector<uint32_t>& cells, Place place)
    {
        starts_.assign(static_cast<size_t>(columns_ * rows_) + 1, 0);
        for (const uint32_t cell : cells)
            ++starts_[static_cast<size_t>(cell) + 1];
        for (size_t i = 1; i < starts_.size(); ++i)
            starts_[i] += starts_[i - 1];
        // Each cell's start moves on as its entries are put, to the next cell's start; then back.
        entries_.resize(cells.size());
        size_t at = 0;
        place([&](const Entry& entry) { entries_[starts_[cells[at++]]++] = entry; });
        std::copy_backward(starts_.begin(), starts_.end() - 1, starts_.end());
        starts_[0] = 0;
    }

    void Add(const Entry& entry, uint32_t change)
    {
        const int64_t cell = CellAt(entry.point);
        Touch(cell, change);
        CellState& state = state_[static_cast<size_t>(cell)];
        added_.push_back({entry, state.lastAdded});
        state.lastAdded = static_cast<uint32_t>(added_.size());
    }

    // The last change to what the cell holds: an entry added or its piece taken out.
    void Touch(int64_t cell, uint32_t change)
    {
        if (state_.empty())
            state_.resize(Count());
        state_[static_cast<size_t>(cell)].changed = change;
    }
    bool ChangedSince(int64_t cell, uint32_t change) const
    {
        return !state_.empty() && state_[static_cast<size_t>(cell)].changed > change;
    }

    // The entries of the cell, those added after the others, in no particular order.
    template <typename Visit>
    void ForEachIn(int64_t cell, Visit visit) const
    {
        if (!starts_.empty()) {
            for (size_t i = starts_[static_cast<size_t>(cell)]; i < starts_[static_cast<size_t>(cell) + 1]; ++i)
                visit(entries_[i]);
        }
        if (!state_.empty()) {
            for (uint32_t added = state_[static_cast<size_t>(cell)].lastAdded; added != 0; added = added_[added - 1].before)
                visit(added_[added - 1].entry);
        }
    }

private:
    // An entry added after the others, with the one added to its cell before it (counted from 1; 0: none).
    struct Added {
        Entry entry;
        uint32_t before;
    };
    // A cell's last change and the last entry added to it (counted from 1; 0: none).
    struct CellState {
        uint32_t changed = 0;
        uint32_t lastAdded = 0;
    };

    int64_t columns_, rows_;
    std::vector<uint32_t> starts_;
    std::vector<Entry> entries_;
    std::vector<Added> added_;
    std::vector<CellState> state_; // by cell, once something changes
};

CirclePieceJoiner::CirclePieceJoiner(const RasterImage& raster, double radiusLimit, int32_t threads)
    : raster_(raster),
      radiusLimit_(radiusLimit),
      threads_(threads),
      cells_(std::make_unique<VertexCells>(raster.Width(), raster.Height()))
{
}

CirclePieceJoiner::~CirclePieceJoiner()
{
    OnAllThreads(std::max(taken_.size(), pieces_.size()), [&](size_t i) {
        if (i < taken_.size())
            taken_[i].reset();
        if (i < pieces_.size())
            pieces_[i] = Piece();
    });
}

void CirclePieceJoiner::TakeOut(TraceResult& result, size_t index)
{
    Piece& piece = pieces_[index];
    piece.used = true;
    ++changes_;
    ForEachVertex(index, [&](size_t, const Point2d& point) {
        cells_->Touch(cells_->CellAt(point), changes_);
    });
    result.Remove(piece.primitive);
    std::unique_ptr<TracePrimitive> taken(piece.primitive);
    taken_.push_back(std::move(taken)); // deleted here should the list not grow
}

std::vector<Point2d> CirclePieceJoiner::InnerCorners(const TracePolyline& polyline) const
{
    // A sharp turn of the ink (a square's corner) lies on no circle. Where a piece ends at a junction
    // the pixels may turn sharply into the other stroke: corners that close to an open end do not
    // count, nor those at a junction that connecting has since joined through.
    const Point2d first(polyline.First()->x, polyline.First()->y);
    const Point2d last(polyline.Last()->x, polyline.Last()->y);
    const double width = polyline.GetWidth();
    std::vector<Point2d> inner;
    for (const Point2d& corner : polyline.corners) {
        if ((polyline.closed || (Distance(corner, first) > kJunctionReach && Distance(corner, last) > kJunctionReach))
            && !AtJunction(corner, width))
            inner.push_back(corner);
    }
    return inner;
}

bool CirclePieceJoiner::AtJunction(const Point2d& point, double width) const
{
    // The ink on a small ring round the point: two strokes leave a corner, three or more a junction.
    const double ring = std::max(3.0, width + 2.0);
    const int steps = std::max(16, static_cast<int>(std::ceil(kTraceTwoPi * ring * 1.5)));
    const auto inkAt = [&](int i) {
        const double a = kTraceTwoPi * i / steps;
        const auto column = static_cast<int32_t>(std::lround(point.x + ring * std::cos(a)));
        const int32_t row = raster_.Height() - 1 - static_cast<int32_t>(std::lround(point.y + ring * std::sin(a)));
        return IsInk(column, row);
    };
    int arms = 0;
    bool previous = inkAt(steps - 1);
    for (int i = 0; i < steps; ++i) {
        const bool ink = inkAt(i);
        arms += ink && !previous;
        previous = ink;
    }
    return arms >= 3;
}

bool CirclePieceJoiner::MakePiece(TracePrimitive* primitive, Piece& piece) const
{
    piece.primitive = primitive;
    if (primitive->type == TracePrimitive::kArc) {
        const auto* arc = static_cast<const TraceArc*>(primitive);
        piece.width = arc->GetWidth();
        piece.length = arc->radius * (arc->endAngle - arc->startAngle);
        piece.curved = true;
        piece.pointBox = {arc->startPoint.x, arc->startPoint.y, arc->startPoint.x, arc->startPoint.y};
        Widen(piece.pointBox, arc->endPoint.x, arc->endPoint.y);
    } else if (primitive->type == TracePrimitive::kPolyline) {
        const auto* polyline = static_cast<const TracePolyline*>(primitive);
        const TraceVertex* first = polyline->First();
        if (!first || polyline->GetVertexCount() < 2)
            return false;
        piece.innerCorners = InnerCorners(*polyline);
        piece.pointBox = {first->x, first->y, first->x, first->y};
        piece.vertices.reserve(static_cast<size_t>(polyline->GetVertexCount()));
        const TraceVertex* vertex = first;
        do {
            piece.vertices.push_back(vertex);
            vertex = vertex->next;
        } while (vertex != first);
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
    return true;
}

bool CirclePieceJoiner::InCells(const TracePrimitive& primitive, const std::vector<uint8_t>& cells) const
{
    const auto holds = [&](double x, double y) {
        return cells[static_cast<size_t>(cells_->CellOf(cells_->Column(x), cells_->Row(y)))] != 0;
    };
    if (primitive.type == TracePrimitive::kArc) {
        const auto& arc = static_cast<const TraceArc&>(primitive);
        return holds(arc.startPoint.x, arc.startPoint.y) || holds(arc.endPoint.x, arc.endPoint.y);
    }
    if (primitive.type != TracePrimitive::kPolyline)
        return false;
    const auto& polyline = static_cast<const TracePolyline&>(primitive);
    const TraceVertex* first = polyline.First();
    if (!first)
        return false;
    const TraceVertex* v = first;
    do {
        if (holds(v->x, v->y))
            return true;
        v = v->next;
    } while (v != first);
    return false;
}

bool CirclePieceJoiner::AddPiece(TracePrimitive* primitive)
{
    Piece piece;
    if (!MakePiece(primitive, piece))
        return false;
    pieces_.push_back(std::move(piece));
    const size_t index = pieces_.size() - 1;
    ++changes_;
    ForEachVertex(index, [&](size_t vertex, const Point2d& point) { cells_->Add({{index, vertex}, point}, changes_); });
    return true;
}

template <typename Work>
bool CirclePieceJoiner::OnAllThreads(size_t count, Work work, size_t atATime) const
{
    // The threads take a few items at a time in turn, so that none waits long for a slow one.
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    const auto rounds = static_cast<int64_t>(count / atATime);
    const int32_t threads = threads_ == 1 ? 1 : RowBands::Count(rounds, threads_, 1);
    RowBands::Run(threads, [&](int32_t) {
        try {
            for (size_t first = next.fetch_add(atATime); first < count && !failed.load(std::memory_order_relaxed);
                 first = next.fetch_add(atATime)) {
                for (size_t i = first; i < std::min(count, first + atATime); ++i)
                    work(i);
            }
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    });
    return !failed;
}

bool CirclePieceJoiner::AddPieces(TraceResult& result, const std::vector<uint8_t>& cells)
{
    std::vector<TracePrimitive*> primitives;
    for (TracePrimitive* p = result.First(); p; p = p->next)
        primitives.push_back(p);
    for (const TracePrimitive* p : primitives) {
        if (p->type == TracePrimitive::kCircle) {
            const auto* circle = static_cast<const TraceCircle*>(p);
            AddCircle({Point2d(circle->centre.x, circle->centre.y), circle->radius});
        }
    }
    if (!cells.empty()) {
        std::vector<uint8_t> inCells(primitives.size(), 0);
        if (!OnAllThreads(primitives.size(), [&](size_t i) { inCells[i] = InCells(*primitives[i], cells); }))
            return false;
        size_t in = 0;
        for (size_t i = 0; i < primitives.size(); ++i) {
            if (inCells[i])
                primitives[in++] = primitives[i];
        }
        primitives.resize(in);
    }
    // Made in place, then those that are pieces moved up: the memory of a dense drawing's pieces
    // is costly to take anew.
    const size_t base = pieces_.size();
    pieces_.resize(base + primitives.size());
    std::vector<uint8_t> isPiece(primitives.size(), 0);
    if (!OnAllThreads(primitives.size(), [&](size_t i) { isPiece[i] = MakePiece(primitives[i], pieces_[base + i]); }))
        return false;
    size_t kept = base;
    for (size_t i = 0; i < primitives.size(); ++i) {
        if (isPiece[i] && kept++ != base + i)
            pieces_[kept - 1] = std::move(pieces_[base + i]);
    }
    pieces_.resize(kept);
    // Each piece's vertices have their own stretch of the entries, in the order of the pieces.
    std::vector<size_t> firstEntry{0};
    for (const Piece& piece : pieces_)
        firstEntry.push_back(firstEntry.back() + (piece.primitive->type == TracePrimitive::kArc ? 2 : piece.vertices.size()));
    std::vector<uint32_t> cellOf(firstEntry.back());
    if (!OnAllThreads(pieces_.size(), [&](size_t index) {
            ForEachVertex(index, [&](size_t vertex, const Point2d& point) {
                cellOf[firstEntry[index] + vertex] = static_cast<uint32_t>(cells_->CellAt(point));
            });
        }))
        return false;
    cells_->Build(cellOf, [&](auto put) {
        for (size_t index = 0; index < pieces_.size(); ++index)
            ForEachVertex(index, [&](size_t vertex, const Point2d& point) { put({{index, vertex}, point}); });
    });
    return true;
}

const std::vector<Point2d>& CirclePieceJoiner::Samples(const Piece& piece) const
{
    if (piece.sampled.load(std::memory_order_acquire))
        return piece.samples;
    // Trials on several threads may ask for the same piece at once: each samples it on its own,
    // and the first to finish hands its samples over.
    std::vector<Point2d> samples;
    std::vector<size_t> segmentStarts;
    std::vector<uint8_t> segmentBulged;
    if (piece.primitive->type == TracePrimitive::kArc) {
        const auto* arc = static_cast<const TraceArc*>(piece.primitive);
        samples.reserve(static_cast<size_t>(std::fabs(piece.length)) + 3);
        SampleArc(Point2d(arc->centre.x, arc->centre.y), arc->radius, arc->startAngle, arc->endAngle - arc->startAngle,
                  samples);
        samples.emplace_back(arc->endPoint.x, arc->endPoint.y);
    } else {
        const auto* polyline = static_cast<const TracePolyline*>(piece.primitive);
        // Samples lie about a pixel apart, and each segment rounds its count up (an arc to 2 at least).
        const size_t vertices = static_cast<size_t>(polyline->GetVertexCount());
        samples.reserve(static_cast<size_t>(piece.length) + 2 * vertices + 2);
        segmentStarts.reserve(vertices + 1);
        segmentBulged.reserve(vertices);
        const TraceVertex* first = polyline->First();
        for (const TraceVertex* v = first; v->next != first || polyline->closed; v = v->next) {
            segmentStarts.push_back(samples.size());
            segmentBulged.push_back(std::fabs(v->bulge) >= 1e-5);
            SampleSegment(v, samples);
            if (v->next == first)
                break;
        }
        const TraceVertex* end = polyline->closed ? first : first->prev;
        samples.emplace_back(end->x, end->y);
        segmentStarts.push_back(samples.size() - 1);
    }
    const std::lock_guard<std::mutex> lock(samplesMutex_);
    if (!piece.sampled.load(std::memory_order_relaxed)) {
        piece.samples = std::move(samples);
        piece.segmentStarts = std::move(segmentStarts);
        piece.segmentBulged = std::move(segmentBulged);
        piece.sampled.store(true, std::memory_order_release);
    }
    return piece.samples;
}

template <typename Enter>
void CirclePieceJoiner::ForEachVertex(size_t index, Enter enter) const
{
    const Piece& piece = pieces_[index];
    if (piece.primitive->type == TracePrimitive::kArc) {
        const auto* arc = static_cast<const TraceArc*>(piece.primitive);
        enter(0, Point2d(arc->startPoint.x, arc->startPoint.y));
        enter(1, Point2d(arc->endPoint.x, arc->endPoint.y));
        return;
    }
    // Every vertex: a run along a circle has its vertices on the circle wherever the polyline's ends are.
    for (size_t k = 0; k < piece.vertices.size(); ++k)
        enter(k, Point2d(piece.vertices[k]->x, piece.vertices[k]->y));
}

double CirclePieceJoiner::Reach(const Piece& piece)
{
    // As far as the ring of a circle's pixels may stray from it (ChainShape) or arc fitting allows.
    return std::max(TraceSettings.d_MaxDis, piece.width / 2.0) + ChainShape::kRingTolerance;
}

// Whether a point along a piece keeps to the circle: within reach of it, or a little inside where
// a straight segment cuts a chord and finds no ink.
class CirclePieceJoiner::RingKeeper {
public:
    RingKeeper(const CirclePieceJoiner& joiner, const Circle& circle, double reach)
        : joiner_(joiner), band_(circle, reach), chords_(circle, reach + kChordDepth, reach)
    {
    }
    bool operator()(const Point2d& p) const
    {
        return band_.Holds(p.x, p.y) || (chords_.Holds(p.x, p.y) && !joiner_.InkAt(p.x, p.y, 0));
    }

private:
    const CirclePieceJoiner& joiner_;
    Band band_, chords_;
};

bool CirclePieceJoiner::OnCircle(const Piece& piece, const Circle& circle) const
{
    if (!piece.innerCorners.empty())
        return false;
    const double reach = Reach(piece);
    // A piece on the circle has its points within the circle's box: most pieces near it are told
    // apart here, before they are sampled.
    const double extent = circle.radius + reach;
    const Box& points = piece.pointBox;
    if (points.minX < circle.centre.x - extent || points.maxX > circle.centre.x + extent
        || points.minY < circle.centre.y - extent || points.maxY > circle.centre.y + extent)
        return false;
    const Band band(circle, reach);
    const auto within = [&](double x, double y) { return band.Holds(x, y); };
    const RingKeeper keeps(*this, circle, reach);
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
            if (!keeps(samples[i]))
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

template <typename Visit>
void CirclePieceJoiner::ForEachCellAlong(const Circle& circle, Visit visit) const
{
    // The cells along the circle and next to them hold every point within half a cell of it: a
    // point of the circle lies within half a cell of the nearest step, so in a cell next to its cell.
    const int steps = std::max(8, static_cast<int>(std::ceil(kTraceTwoPi * circle.radius / kCellSide)));
    for (int i = 0; i < steps; ++i) {
        const double a = kTraceTwoPi * i / steps;
        const int64_t column = cells_->Column(circle.centre.x + circle.radius * std::cos(a));
        const int64_t row = cells_->Row(circle.centre.y + circle.radius * std::sin(a));
        for (int64_t dc = -1; dc <= 1; ++dc)
            for (int64_t dr = -1; dr <= 1; ++dr)
                visit(cells_->CellOf(column + dc, row + dr));
    }
}

CirclePieceJoiner::Near CirclePieceJoiner::PiecesNear(const Circle& circle) const
{
    std::vector<int64_t> cells;
    ForEachCellAlong(circle, [&](int64_t cell) { cells.push_back(cell); });
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    // Of those, the vertices within half a cell of the circle: a vertex further off is on no
    // piece or run along the circle, however far its refits move it.
    const double inner = std::max(0.0, circle.radius - kCellSide / 2.0), outer = circle.radius + kCellSide / 2.0;
    const double innerSquared = inner * inner, outerSquared = outer * outer;
    Near near;
    near.cells = std::move(cells);
    for (const int64_t cell : near.cells) {
        cells_->ForEachIn(cell, [&](const VertexCells::Entry& entry) {
            const double dx = entry.point.x - circle.centre.x, dy = entry.point.y - circle.centre.y;
            const double squared = dx * dx + dy * dy;
            if (squared >= innerSquared && squared <= outerSquared && !pieces_[entry.at.piece].used)
                near.vertices.push_back(entry.at);
        });
    }
    std::sort(near.vertices.begin(), near.vertices.end());
    near.pieces.reserve(near.vertices.size());
    for (const VertexOf& entry : near.vertices) {
        if (near.pieces.empty() || near.pieces.back() != entry.piece)
            near.pieces.push_back(entry.piece);
    }
    return near;
}

std::vector<size_t> CirclePieceJoiner::PiecesOn(const Circle& circle, const std::vector<size_t>& near) const
{
    std::vector<size_t> members = near;
    std::erase_if(members, [&](size_t index) { return !OnCircle(pieces_[index], circle); });
    return members;
}

std::vector<CirclePieceJoiner::Run> CirclePieceJoiner::RunsOn(const Circle& circle, const Near& near,
                                                               const std::vector<size_t>& members) const
{
    std::vector<Run> runs;
    for (auto from = near.vertices.begin(); from != near.vertices.end();) {
        const size_t index = from->piece;
        const auto to = std::find_if(from, near.vertices.end(), [&](const VertexOf& v) { return v.piece != index; });
        if (pieces_[index].primitive->type == TracePrimitive::kPolyline
            && !std::binary_search(members.begin(), members.end(), index))
            AddRunsOf(index, circle, std::span<const VertexOf>(&*from, static_cast<size_t>(to - from)), runs);
        from = to;
    }
    return runs;
}

void CirclePieceJoiner::AddRunsOf(size_t index, const Circle& circle, std::span<const VertexOf> near,
                                  std::vector<Run>& runs) const
{
    const Piece& piece = pieces_[index];
    const Band band(circle, Reach(piece));
    const RingKeeper keeps(*this, circle, Reach(piece));
    const auto* polyline = static_cast<const TracePolyline*>(piece.primitive);
    const bool closed = polyline->closed;
    const size_t vertices = piece.vertices.size();
    const size_t segments = vertices - (closed ? 0 : 1);
    // The segments with both ends on the circle, from the vertices near it (in order, each once):
    // most polylines near a circle only cross it, and are told apart before they are sampled. A
    // closed polyline's last segment runs back to its first vertex.
    const auto onBand = [&](size_t k) { return band.Holds(piece.vertices[k]->x, piece.vertices[k]->y); };
    const auto nearVertex = [&](size_t k) {
        return std::binary_search(near.begin(), near.end(), VertexOf{index, k});
    };
    std::vector<Point2d> segmentSamples, nextSamples;
    // A segment's samples and the first of the next segment, which is its end vertex or, on an arc
    // segment, the arc's first point; the same as the piece's samples, but made only for the
    // segment: most polylines here are long strokes that cross the circle.
    const auto keepsAlong = [&](size_t k) {
        if (piece.sampled.load(std::memory_order_acquire)) {
            const std::vector<Point2d>& samples = piece.samples;
            const std::vector<size_t>& starts = piece.segmentStarts;
            return std::all_of(samples.begin() + static_cast<std::ptrdiff_t>(starts[k]),
                               samples.begin() + static_cast<std::ptrdiff_t>(starts[k + 1]) + 1, keeps);
        }
        segmentSamples.clear();
        SampleSegment(piece.vertices[k], segmentSamples);
        if (!std::all_of(segmentSamples.begin(), segmentSamples.end(), keeps))
            return false;
        const TraceVertex* end = piece.vertices[k]->next;
        if (k + 1 == segments)
            return keeps(Point2d(end->x, end->y));
        nextSamples.clear();
        SampleSegment(end, nextSamples);
        return keeps(nextSamples.front());
    };
    std::vector<size_t> on; // the segments that keep to the circle, in order
    for (const VertexOf& v : near) {
        const size_t k = v.vertex, next = (k + 1) % vertices;
        if (k < segments && onBand(k) && (next == 0 ? near.front().vertex == 0 : nearVertex(next)) && onBand(next)
            && keepsAlong(k))
            on.push_back(k);
    }
    // A polyline wholly on the circle is a member, unless it turns sharply on the way: within the
    // ring such a turn is the skeleton's bend at a junction, and the runs either side of it are
    // the circle's.
    if (on.empty() || (on.size() == segments && piece.innerCorners.empty()))
        return;
    // Runs of consecutive segments; on a closed polyline the run through its last segment goes on
    // into the one from its first, counted past the last.
    std::vector<std::pair<size_t, size_t>> spans;
    for (const size_t k : on) {
        if (!spans.empty() && spans.back().second == k)
            spans.back().second = k + 1;
        else
            spans.emplace_back(k, k + 1);
    }
    if (closed && spans.size() > 1 && spans.front().first == 0 && spans.back().second == segments) {
        spans.back().second = segments + spans.front().second;
        spans.erase(spans.begin());
    }
    for (const auto& [from, to] : spans)
        AddRunsBetweenCorners(index, from, to, circle, runs);
}

const Point2d* CirclePieceJoiner::CornerWithin(const Piece& piece, const std::vector<Point2d>& samples) const
{
    const auto found =
        std::find_if(piece.innerCorners.begin(), piece.innerCorners.end(), [&](const Point2d& corner) {
            if (Distance(corner, samples.front()) <= kJunctionReach || Distance(corner, samples.back()) <= kJunctionReach)
                return false;
            return std::any_of(samples.begin(), samples.end(),
                               [&](const Point2d& p) { return Distance(p, corner) <= kJunctionReach; });
        });
    return found == piece.innerCorners.end() ? nullptr : &*found;
}

bool CirclePieceJoiner::TurnsWithCircle(const Piece& piece, size_t from, size_t to, const Circle& circle) const
{
    // Each inner vertex turns the way the circle does, about as far as the chords either side of it
    // turn round the centre; a straight stroke goes on straight, however it lies along the ring.
    if (to - from < kLeastTurningSegments)
        return false;
    const size_t vertices = piece.vertices.size();
    const auto at = [&](size_t k) {
        const TraceVertex* v = piece.vertices[k % vertices];
        return Point2d(v->x - circle.centre.x, v->y - circle.centre.y);
    };
    const auto angleBetween = [](const Point2d& a, const Point2d& b) {
        return std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
    };
    for (size_t k = from; k <= to; ++k) {
        const Point2d p = at(k);
        if (std::fabs(std::hypot(p.x, p.y) - circle.radius) > kVertexStray)
            return false;
    }
    double round = 0.0;
    for (size_t k = from; k < to; ++k)
        round += angleBetween(at(k), at(k + 1));
    if (std::fabs(round) < kLeastSegmentTurn)
        return false;
    for (size_t k = from + 1; k < to; ++k) {
        const Point2d a = at(k - 1), b = at(k), c = at(k + 1);
        const double turn = angleBetween(Point2d(b.x - a.x, b.y - a.y), Point2d(c.x - b.x, c.y - b.y));
        const double chords = (angleBetween(a, b) + angleBetween(b, c)) / 2.0;
        if (turn * chords <= 0.0 || std::fabs(turn - chords) > std::max(kTurnStray, std::fabs(chords) / 2.0))
            return false;
    }
    return true;
}

void CirclePieceJoiner::AddRunsBetweenCorners(size_t index, size_t from, size_t to, const Circle& circle,
                                              std::vector<Run>& runs) const
{
    if (from >= to)
        return;
    const Piece& piece = pieces_[index];
    const bool closed = static_cast<const TracePolyline*>(piece.primitive)->closed;
    Samples(piece); // which makes the segment starts too
    const size_t segments = piece.segmentStarts.size() - 1;
    const Run run{index, from % segments, from % segments + (to - from)};
    // Most pieces have no inner corner: their runs need no samples here.
    const Point2d* corner = piece.innerCorners.empty() ? nullptr : CornerWithin(piece, RunSamples(run));
    if (!corner) {
        // At an open end, through an arc segment, or as chords that turn with the circle: a
        // straight stroke only crosses the circle or touches it.
        const bool atAnEnd = !closed && (from == 0 || to == segments);
        bool throughAnArc = false;
        for (size_t k = from; k < to; ++k)
            throughAnArc = throughAnArc || piece.segmentBulged[k % segments] != 0;
        if (atAnEnd || throughAnArc || TurnsWithCircle(piece, from, to, circle))
            runs.push_back(run);
        return;
    }
    // The polyline turns at the corner, most often at a vertex: the run parts there. A corner
    // between two vertices takes its segment out of the run.
    const std::vector<Point2d>& samples = Samples(piece);
    const auto vertex = [&](size_t k) { return samples[piece.segmentStarts[k % segments]]; };
    size_t nearest = from + 1;
    for (size_t k = from + 2; k < to; ++k) {
        if (Distance(vertex(k), *corner) < Distance(vertex(nearest), *corner))
            nearest = k;
    }
    if (nearest < to && Distance(vertex(nearest), *corner) <= kJunctionReach) {
        AddRunsBetweenCorners(index, from, nearest, circle, runs);
        AddRunsBetweenCorners(index, nearest, to, circle, runs);
        return;
    }
    size_t segment = from;
    double closest = std::numeric_limits<double>::max();
    for (size_t k = from; k < to; ++k) {
        const size_t first = piece.segmentStarts[k % segments], last = piece.segmentStarts[k % segments + 1];
        for (size_t i = first; i <= last; ++i) {
            if (Distance(samples[i], *corner) < closest) {
                closest = Distance(samples[i], *corner);
                segment = k;
            }
        }
    }
    AddRunsBetweenCorners(index, from, segment, circle, runs);
    AddRunsBetweenCorners(index, segment + 1, to, circle, runs);
}

std::vector<Point2d> CirclePieceJoiner::RunSamples(const Run& run) const
{
    std::vector<Point2d> samples;
    AppendRunSamples(run, samples);
    return samples;
}

void CirclePieceJoiner::AppendRunSamples(const Run& run, std::vector<Point2d>& out) const
{
    const Piece& piece = pieces_[run.piece];
    const std::vector<Point2d>& samples = Samples(piece);
    const std::vector<size_t>& starts = piece.segmentStarts;
    const size_t segments = starts.size() - 1;
    const auto from = samples.begin() + static_cast<std::ptrdiff_t>(starts[run.from]);
    if (run.to <= segments) {
        out.insert(out.end(), from, samples.begin() + static_cast<std::ptrdiff_t>(starts[run.to]) + 1);
        return;
    }
    // Round the end of a closed polyline, whose last sample is its first.
    out.insert(out.end(), from, samples.end());
    out.insert(out.end(), samples.begin() + 1,
               samples.begin() + static_cast<std::ptrdiff_t>(starts[run.to - segments]) + 1);
}

bool CirclePieceJoiner::Refit(const std::vector<size_t>& members, const std::vector<Run>& runs, Circle& circle) const
{
    // Kept from one refit to the next on each thread, so that a refit does not allocate them anew.
    thread_local std::vector<Point2d> samples, close;
    samples.clear();
    for (const size_t index : members) {
        const std::vector<Point2d>& own = Samples(pieces_[index]);
        samples.insert(samples.end(), own.begin(), own.end());
    }
    for (const Run& run : runs)
        AppendRunSamples(run, samples);
    if (!FitTraceCircle(samples, circle.centre, circle.radius))
        return false;
    // Next to a junction the skeleton bends towards the other stroke: the fit again without the
    // samples that stray, so those bends do not pull the circle.
    close.clear();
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
    return IsInkPixel(raster_, column, row);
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

bool CirclePieceJoiner::InkGoesRound(const Circle& circle, int32_t around, double leastInked) const
{
    // Points about two pixels apart, each with ink within the square of `around` pixels round it:
    // a suggested circle lies within a pixel or two of the one its pieces settle on.
    const int steps = std::clamp(static_cast<int>(std::ceil(kTraceTwoPi * circle.radius / 2.0)), 16, 180);
    const int allowed = static_cast<int>((1.0 - leastInked) * steps);
    int bare = 0;
    for (int i = 0; i < steps && bare <= allowed; ++i) {
        const double a = kTraceTwoPi * i / steps;
        bare += !InkAt(circle.centre.x + circle.radius * std::cos(a), circle.centre.y + circle.radius * std::sin(a),
                       around);
    }
    return bare <= allowed;
}

bool CirclePieceJoiner::SameCircle(const Circle& a, const Circle& b)
{
    return Apart(a, b) <= kSameCircle;
}

CirclePieceJoiner::RingLook CirclePieceJoiner::RingPointAlong(const Circle& circle, const Point2d& direction,
                                                               Point2d& point, Slant slant) const
{
    // Along the ray through the circle in the direction (a unit vector), the run of ink nearest the
    // circle; a run that reaches an end of the search is another stroke, which hides the ring.
    const double onX = circle.centre.x + circle.radius * direction.x;
    const double onY = circle.centre.y + circle.radius * direction.y;
    const int32_t lastRow = raster_.Height() - 1;
    const auto inkAt = [&](int offset) {
        return IsInk(NearestPixel(onX + offset * direction.x), lastRow - NearestPixel(onY + offset * direction.y));
    };
    int nearest = kRingSearch + 1;
    for (int d = 0; d <= kRingSearch && nearest > kRingSearch; ++d) {
        if (inkAt(d))
            nearest = d;
        else if (d > 0 && inkAt(-d))
            nearest = -d;
    }
    if (nearest > kRingSearch)
        return RingLook::kBare;
    int low = nearest, high = nearest;
    while (low > -kRingSearch && inkAt(low - 1))
        --low;
    while (high < kRingSearch && inkAt(high + 1))
        ++high;
    // Ink all through the search is a stroke along the ray (a centre line); ink out to one end only
    // is a stroke that the ray meets at a slant, merged with the ring or not. On a small circle a
    // few looks fix the ring, and such a stroke takes many of them: it leaves the ring bare there.
    if (low == -kRingSearch && high == kRingSearch)
        return RingLook::kHidden;
    if (low == -kRingSearch || high == kRingSearch)
        return slant == Slant::kHides || circle.radius >= kLeastRadiusHiddenAtASlant ? RingLook::kHidden
                                                                                      : RingLook::kBare;
    const double r = circle.radius + (low + high) / 2.0;
    point = Point2d(circle.centre.x + r * direction.x, circle.centre.y + r * direction.y);
    return RingLook::kFound;
}

bool CirclePieceJoiner::RingAtFewDirections(const Circle& circle, Slant slant) const
{
    // A first look in 16 directions: an arc leaves the ring bare in a few of them. Another stroke
    // that hides the ring there (a centre line along the direction) leaves it unknown, not bare.
    constexpr int kDirections = 16;
    constexpr int kMostBare = 2;
    int bare = 0;
    Point2d point;
    for (int i = 0; i < kDirections && bare <= kMostBare; ++i) {
        const double a = kTraceTwoPi * i / kDirections;
        bare += RingPointAlong(circle, Point2d(std::cos(a), std::sin(a)), point, slant) == RingLook::kBare;
    }
    return bare <= kMostBare;
}

bool CirclePieceJoiner::SettleOnInk(Circle& circle, Slant slant) const
{
    // A circle suggested by a short arc lies a few pixels off its ring: the middles of the ring's ink
    // across it, where most directions find one, fix the circle the ink draws. Directions about
    // three pixels apart, at most 120 of them, fix it to a small part of a pixel; a ring the ink
    // does not go round (an arc) is given up after a few of them.
    constexpr double kLeastFound = 0.85;
    constexpr int kMostDirections = 120;
    if (!RingAtFewDirections(circle, slant))
        return false;
    for (int round = 0; round < kSettleRounds; ++round) {
        const int steps =
            std::clamp(static_cast<int>(std::ceil(kTraceTwoPi * circle.radius / 3.0)), 16, kMostDirections);
        const int allowed = static_cast<int>((1.0 - kLeastFound) * steps);
        std::vector<Point2d> points;
        points.reserve(static_cast<size_t>(steps));
        // A stroke along a direction (a centre line) or across it at a slant hides the ring there
        // but does not show it missing; the ring is still found in most directions.
        int hidden = 0;
        for (int i = 0; i < steps && static_cast<int>(points.size()) + hidden + allowed >= i; ++i) {
            const double a = kTraceTwoPi * i / steps;
            Point2d point;
            const RingLook seen = RingPointAlong(circle, Point2d(std::cos(a), std::sin(a)), point, slant);
            if (seen == RingLook::kFound)
                points.push_back(point);
            hidden += seen == RingLook::kHidden;
        }
        if (static_cast<int>(points.size()) + hidden + allowed < steps || static_cast<int>(points.size()) * 2 < steps)
            return false;
        Circle fitted;
        if (!FitRing(points, fitted))
            return false;
        const bool settled = Distance(fitted.centre, circle.centre) + std::fabs(fitted.radius - circle.radius) < 0.25;
        circle = fitted;
        if (settled)
            break;
    }
    return circle.radius >= kMinimumRadius && circle.radius <= radiusLimit_;
}

bool CirclePieceJoiner::FitRing(const std::vector<Point2d>& points, Circle& circle)
{
    if (!FitTraceCircle(points, circle.centre, circle.radius))
        return false;
    if (circle.radius < kLeastRadiusRefitOnRing)
        return true;
    const Circle throughAll = circle;
    std::vector<Point2d> kept = points;
    std::vector<double> strays(kept.size());
    for (int round = 0; round < kRingFitRounds; ++round) {
        for (size_t i = 0; i < kept.size(); ++i)
            strays[i] = std::fabs(Distance(kept[i], circle.centre) - circle.radius);
        std::vector<double> sorted = strays;
        const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
        std::nth_element(sorted.begin(), middle, sorted.end());
        const double most = std::max(kRingPointStray, kStraysBeyondMedian * *middle);
        size_t near = 0;
        for (size_t i = 0; i < kept.size(); ++i) {
            if (strays[i] <= most)
                kept[near++] = kept[i];
        }
        if (near == kept.size())
            break;
        if (static_cast<double>(near) < (1.0 - kMostOffRing) * static_cast<double>(points.size())) {
            circle = throughAll;
            break;
        }
        kept.resize(near);
        strays.resize(near);
        if (!FitTraceCircle(kept, circle.centre, circle.radius))
            return false;
    }
    return true;
}

bool CirclePieceJoiner::GoesRound(const std::vector<uint8_t>& covered, const Circle& circle, double leastCoverage,
                                  bool ringAlongGaps) const
{
    const auto coveredBins = std::count(covered.begin(), covered.end(), 1);
    if (coveredBins < leastCoverage * kCoverageBins)
        return false;
    if (coveredBins == kCoverageBins)
        return true;
    if (ringAlongGaps && !RingAlongGaps(covered, circle))
        return false;
    // Every gap is inked all along: a junction, not the open end of an arc. A thin ring of pixels
    // strays a pixel from the fitted circle here and there.
    for (int bin = 0; bin < kCoverageBins; ++bin) {
        if (covered[static_cast<size_t>(bin)])
            continue;
        const double a = (bin + 0.5) * kTraceTwoPi / kCoverageBins;
        if (!InkAt(circle.centre.x + circle.radius * std::cos(a), circle.centre.y + circle.radius * std::sin(a), 2))
            return false;
    }
    return true;
}

bool CirclePieceJoiner::RingAlongGaps(const std::vector<uint8_t>& covered, const Circle& circle) const
{
    // A look across the ring about every two pixels along the gaps; a stroke along the look leaves
    // the ring unknown there. Where many looks stray, they may still be junctions: a stroke at a
    // slant hides a small ring too, and where the ink runs across the circle the ring may go on
    // through it. Those count only for a ring round enough elsewhere, as a hole between straight
    // strokes is not.
    const int stride = std::max(1, static_cast<int>(2.0 / (circle.radius * kTraceTwoPi / kCoverageBins)));
    int looks = 0, straying = 0, strayingOffJunctions = 0;
    for (int bin = 0; bin < kCoverageBins; bin += stride) {
        if (covered[static_cast<size_t>(bin)])
            continue;
        const double a = (bin + 0.5) * kTraceTwoPi / kCoverageBins;
        const Point2d direction(std::cos(a), std::sin(a));
        ++looks;
        Point2d point;
        RingLook seen = RingPointAlong(circle, direction, point, Slant::kBareOnSmallRings);
        if (seen == RingLook::kFound && std::fabs(Distance(point, circle.centre) - circle.radius) <= kRingStray)
            continue;
        if (seen == RingLook::kHidden)
            continue;
        ++straying;
        if (seen == RingLook::kBare)
            seen = RingPointAlong(circle, direction, point, Slant::kHides);
        const bool throughJunction = seen == RingLook::kFound
                                     && std::fabs(Distance(point, circle.centre) - circle.radius) <= kJunctionStray
                                     && InkAt(circle.centre.x + circle.radius * direction.x,
                                              circle.centre.y + circle.radius * direction.y, 0);
        strayingOffJunctions += seen != RingLook::kHidden && !throughJunction;
    }
    if (straying <= kMostStrayingInGaps * looks)
        return true;
    return strayingOffJunctions <= kMostStrayingInGaps * looks && RingIsRound(circle, kLeastRoundThroughJunctions);
}

CirclePieceJoiner::RingCount CirclePieceJoiner::CountRing(const Circle& circle) const
{
    // As many directions as SettleOnInk looks in.
    RingCount count;
    count.directions = std::clamp(static_cast<int>(std::ceil(kTraceTwoPi * circle.radius / 3.0)), 16, 120);
    for (int i = 0; i < count.directions; ++i) {
        const double a = kTraceTwoPi * i / count.directions;
        Point2d point;
        if (RingPointAlong(circle, Point2d(std::cos(a), std::sin(a)), point) != RingLook::kFound)
            continue;
        ++count.found;
        const double stray = std::fabs(Distance(point, circle.centre) - circle.radius);
        count.close += stray <= kRingStray;
        count.closely += stray <= kRingCloseStray;
    }
    return count;
}

bool CirclePieceJoiner::RingIsRound(const Circle& circle, double leastShare) const
{
    const RingCount count = CountRing(circle);
    return count.found > 0 && count.close >= leastShare * count.found;
}

bool CirclePieceJoiner::SmallRingIsRound(const Circle& circle, double leastClose) const
{
    const RingCount count = CountRing(circle);
    if (count.found == 0 || count.closely < leastClose * count.found)
        return false;
    return count.close >= kLeastRoundFromVertices * count.found
           || (count.found >= kLeastFoundAllRound * count.directions
               && count.close >= kLeastRoundFoundAllRound * count.found
               && count.closely >= kLeastCloseFoundAllRound * count.found);
}

bool CirclePieceJoiner::RingIsCloseToCircle(const Circle& circle) const
{
    const RingCount count = CountRing(circle);
    return count.found > 0 && count.close >= kLeastRoundFromVertices * count.found
           && count.closely >= kLeastCloseThroughSlants * count.found;
}

bool CirclePieceJoiner::SettleOnSmallRingThroughSlants(InkLook& look, const Circle& circle) const
{
    // Strokes that cut a small ring at a slant leave it bare in the looks across it that meet them,
    // and several such strokes leave too few looks to settle on. Let them hide the ring instead,
    // as the looks at the circles that vertices suggest do, and take the ring only where its
    // middles lie close to the circle: holes between strokes crossing in a knot settle that way too.
    if (look.settled || circle.radius >= kLeastRadiusHiddenAtASlant)
        return false;
    Circle onInk = circle;
    if (!SettleOnInk(onInk, Slant::kHides) || !InkGoesRound(onInk) || !RingIsCloseToCircle(onInk))
        return false;
    look.onInk = onInk;
    look.settled = true;
    return true;
}

bool CirclePieceJoiner::RingFoundAround(const Circle& circle) const
{
    const RingCount count = CountRing(circle);
    return count.found >= kLeastRingFromLongArcs * count.directions
           && count.close >= kLeastRingFromLongArcs * count.found;
}

namespace {

// A new open polyline of the vertices first..last of `vertices`, with the source's fields; null
// when memory ran out.
std::unique_ptr<TracePolyline> PartOf(const TracePolyline& source, const std::vector<const TraceVertex*>& vertices,
                                      size_t first, size_t last)
{
    std::unique_ptr<TracePolyline> part(new (std::nothrow) TracePolyline());
    if (!part)
        return nullptr;
    part->TracePrimitive::CopyFrom(source);
    part->closed = false;
    part->corners = source.corners;
    for (size_t k = first; k <= last; ++k) {
        const TraceVertex& v = *vertices[k];
        if (!part->AddPoint(v.x, v.y, v.startWidth))
            return nullptr;
        part->Last()->z = v.z;
        part->Last()->endWidth = v.endWidth;
        part->Last()->bulge = k < last ? v.bulge : 0.0;
        if (part->Last()->bulge != 0.0)
            part->allStraight = false;
    }
    if (!part->allStraight)
        part->Flatten(TracePolyline::kFlattenPieces);
    return part;
}

} // namespace

bool CirclePieceJoiner::CutRuns(TraceResult& result, std::vector<Run> runs)
{
    std::sort(runs.begin(), runs.end(),
              [](const Run& a, const Run& b) { return a.piece != b.piece ? a.piece < b.piece : a.from < b.from; });
    // The parts outside the runs, all made before anything changes.
    std::vector<std::unique_ptr<TracePolyline>> parts;
    std::vector<size_t> cut;
    for (size_t i = 0; i < runs.size();) {
        const size_t index = runs[i].piece;
        const auto& polyline = *static_cast<const TracePolyline*>(pieces_[index].primitive);
        std::vector<const TraceVertex*> vertices;
        const TraceVertex* v = polyline.First();
        do {
            vertices.push_back(v);
            v = v->next;
        } while (v != polyline.First());
        // A closed polyline is opened where its first run starts, and ends there again: its runs
        // then lie within the vertices as an open polyline's do.
        size_t turn = 0;
        if (polyline.closed) {
            turn = runs[i].from;
            std::rotate(vertices.begin(), vertices.begin() + static_cast<std::ptrdiff_t>(turn), vertices.end());
            vertices.push_back(vertices.front());
        }
        // Vertex k starts segment k; the runs of one polyline do not overlap. A part whose vertices
        // all coincide is no segment and is left out.
        const auto keep = [&](size_t first, size_t last) {
            std::unique_ptr<TracePolyline> part = PartOf(polyline, vertices, first, last);
            if (!part)
                return false;
            if (part->GetVertexCount() >= 2)
                parts.push_back(std::move(part));
            return true;
        };
        size_t kept = 0;
        for (; i < runs.size() && runs[i].piece == index; ++i) {
            if (runs[i].from - turn > kept && !keep(kept, runs[i].from - turn))
                return false;
            kept = runs[i].to - turn;
        }
        if (kept + 1 < vertices.size() && !keep(kept, vertices.size() - 1))
            return false;
        cut.push_back(index);
    }
    std::vector<TracePolyline*> kept;
    kept.reserve(parts.size());
    for (const size_t index : cut)
        TakeOut(result, index);
    for (auto& part : parts) {
        kept.push_back(part.get());
        result.AddHead(part.release());
    }
    // The parts stay pieces: the rest of a polyline may run along another circle.
    for (TracePolyline* part : kept)
        AddPiece(part);
    return true;
}

bool CirclePieceJoiner::EndsOffRing(const Run& run, const Circle& circle) const
{
    // A skeleton keeps to the middle of its ink: a free end further from the circle than half the
    // stroke's width (and the pixels' rounding) stands in ink wider than the ring's, where another
    // stroke runs along it. The run is that stroke's too. At a junction, where other pieces have
    // their vertices, the skeleton bends towards the other stroke instead.
    constexpr double kRounding = 0.5;
    const Piece& piece = pieces_[run.piece];
    const auto* polyline = static_cast<const TracePolyline*>(piece.primitive);
    if (polyline->closed)
        return false;
    const size_t segments = piece.segmentStarts.size() - 1;
    const TraceVertex* end = run.from == 0 ? polyline->First() : run.to == segments ? polyline->Last() : nullptr;
    if (!end)
        return false;
    const Point2d point(end->x, end->y);
    const double off = std::fabs(Distance(point, circle.centre) - circle.radius);
    return off > piece.width / 2.0 + kRounding && !OtherVertexNear(run.piece, point, piece.width + kJunctionReach);
}

bool CirclePieceJoiner::OtherVertexNear(size_t own, const Point2d& point, double reach) const
{
    const int64_t column = cells_->Column(point.x), row = cells_->Row(point.y);
    bool found = false;
    for (int64_t dc = -1; dc <= 1 && !found; ++dc) {
        for (int64_t dr = -1; dr <= 1 && !found; ++dr) {
            cells_->ForEachIn(cells_->CellOf(column + dc, row + dr), [&](const VertexCells::Entry& entry) {
                found = found
                        || (entry.at.piece != own && !pieces_[entry.at.piece].used && Distance(point, entry.point) <= reach);
            });
        }
    }
    return found;
}

bool CirclePieceJoiner::SuggestFromSegment(const TraceVertex& v, Circle& circle) const
{
    if (std::fabs(v.bulge) < 1e-5 || 4.0 * std::atan(std::fabs(v.bulge)) < kLeastSegmentTurn)
        return false;
    Point3d centre;
    if (!ArcFromBulge(Point3d(v.x, v.y), Point3d(v.next->x, v.next->y), v.bulge, centre, &circle.radius))
        return false;
    circle.centre = Point2d(centre.x, centre.y);
    return circle.radius >= kMinimumRadius && circle.radius <= radiusLimit_;
}

void CirclePieceJoiner::MarkTried(const std::vector<size_t>& members, const std::vector<Run>& runs)
{
    for (const size_t index : members)
        pieces_[index].tried = true;
    // The arc segments of the runs would suggest the same circle again.
    for (const Run& run : runs) {
        Piece& piece = pieces_[run.piece];
        piece.seedTried.resize(piece.segmentBulged.size(), 0);
        for (size_t k = run.from; k < run.to; ++k)
            piece.seedTried[k % piece.seedTried.size()] = 1;
    }
}

CirclePieceJoiner::InkLook CirclePieceJoiner::LookAtInk(const Circle& circle, Slant slant) const
{
    InkLook look;
    look.onInk = circle;
    look.settled = SettleOnInk(look.onInk, slant) && InkGoesRound(look.onInk);
    if (slant == Slant::kBareOnSmallRings)
        SettleOnSmallRingThroughSlants(look, circle);
    look.goesRound = look.settled || InkGoesRound(circle);
    return look;
}

CirclePieceJoiner::Trial CirclePieceJoiner::Evaluate(const Circle& circle, const InkLook& look, bool lastLook) const
{
    Circle piecesFit;
    const Trial trial = EvaluateFrom(circle, look, lastLook, piecesFit);
    // A settled look is looked at again where the pieces it gathered refuse it, an unsettled one
    // also where the ink does not go round its circle.
    const bool refused = trial.verdict == Verdict::kRefused;
    const bool lookAgain =
        look.settled ? refused && piecesFit.radius > 0.0 : refused || trial.verdict == Verdict::kNoRing;
    if (!lookAgain)
        return trial;
    const InkLook again = LookAgain(look, piecesFit);
    if (!again.settled || SameCircle(again.onInk, trial.circle)
        || (look.settled && SameCircle(again.onInk, look.onInk)))
        return trial;
    Circle secondFit;
    Trial second = EvaluateFrom(again.onInk, again, lastLook, secondFit);
    return second.verdict == Verdict::kRefused ? trial : second;
}

CirclePieceJoiner::InkLook CirclePieceJoiner::LookAgain(const InkLook& look, const Circle& piecesFit) const
{
    InkLook again;
    if (look.settled) {
        // The pieces gathered lie along their own ring, a pixel or two off the one the suggestion
        // settled on: that ring, settled on from where they lie.
        again.onInk = piecesFit;
        again.settled = SettleOnInk(again.onInk) && InkGoesRound(again.onInk);
        again.goesRound = again.settled;
    } else if (InkGoesRound(look.onInk, kVertexLookAround, kVertexLeastInked)) {
        // Too few looks across a small ring cut by many strokes found it to settle on, or its ink
        // not all round the circle settled on: strokes that meet it at a slant hide it, as for
        // the circles that vertices suggest, and it counts only where it is round, and close to
        // the circle as a ring drawn round it is (a hole between seven thick strokes crossing in
        // a knot is as round as a ring otherwise).
        again = LookAtInk(look.onInk, Slant::kHides);
        again.settled = again.settled && SmallRingIsRound(again.onInk, kLeastCloseFoundAllRound);
    }
    return again;
}

CirclePieceJoiner::Trial CirclePieceJoiner::EvaluateFrom(Circle circle, const InkLook& look, bool lastLook,
                                                         Circle& piecesFit) const
{
    Trial trial;
    trial.look = look;
    // The ring of ink fixes the circle where it can, and the pieces on it only within a pixel;
    // else the suggested circle stands where the ink goes round it, and the pieces fix it.
    Circle onInk = look.onInk;
    const bool settled = look.settled;
    if (settled)
        circle = onInk;
    else if (!look.goesRound)
        return trial;
    // Refitting moves the circle by a pixel or two: the pieces near the first one stay the candidates.
    trial.start = circle;
    trial.change = changes_;
    trial.near = PiecesNear(circle);
    const Near& near = trial.near;
    std::vector<size_t>& members = trial.members;
    std::vector<Run>& runs = trial.runs;
    bool agreed = false; // the pieces' last fit lay on the ring the ink settled on, within kSameRing
    bool settledAgain = false;
    for (int round = 0; round < kFitRounds; ++round) {
        std::vector<size_t> gathered = PiecesOn(circle, near.pieces);
        std::vector<Run> gatheredRuns = RunsOn(circle, near, gathered);
        Circle refitted = circle;
        if ((gathered.empty() && gatheredRuns.empty()) || !Refit(gathered, gatheredRuns, refitted))
            break;
        piecesFit = refitted;
        // Pieces bent at the junctions may pull the fit off the ring the ink settled on: the ink holds then.
        const bool pulledOff = settled && !SameCircle(refitted, onInk);
        agreed = Apart(refitted, onInk) <= kSameRing;
        if (!pulledOff)
            circle = refitted;
        const bool same = gathered == members && gatheredRuns == runs;
        members = std::move(gathered);
        runs = std::move(gatheredRuns);
        // A suggestion a few pixels off its ring may have settled on other ink beside the ring in
        // places: settled again from where the pieces lie, it finds their ring, and they are
        // gathered on that afresh.
        if (pulledOff && !agreed && !settledAgain) {
            settledAgain = true;
            Circle again = refitted;
            if (SettleOnInk(again) && InkGoesRound(again) && Apart(again, refitted) <= kSameRing
                && !SameCircle(again, onInk)) {
                onInk = again;
                circle = again;
                members.clear();
                runs.clear();
                round = -1;
                continue;
            }
        }
        if (same || pulledOff)
            break;
    }
    trial.circle = circle;
    // Every piece lies on the final circle, and they go round it; the members alone when they do,
    // so that no polyline is cut where it need not be. The last look asks less of the pieces'
    // cover, and that they lie on the ring of ink.
    const bool fits = !(members.empty() && runs.empty()) && (agreed || !lastLook)
                      && circle.radius >= kMinimumRadius && circle.radius <= radiusLimit_
                      && PiecesOn(circle, near.pieces) == members;
    if (fits)
        runs = RunsOn(circle, near, members);
    const double least = lastLook ? kLeastCoverageOnInk : kLeastCoverage;
    // The bins round the circle that the members cover, then the runs too.
    std::vector<uint8_t> covered(kCoverageBins, 0);
    if (fits) {
        for (const size_t index : members)
            CoverBins(Samples(pieces_[index]), circle.centre, covered);
    }
    if (fits && !members.empty() && GoesRound(covered, circle, least, lastLook)) {
        runs.clear();
        trial.verdict = Verdict::kGoesRound;
        return trial;
    }
    if (fits) {
        for (const Run& run : runs)
            CoverBins(RunSamples(run), circle.centre, covered);
    }
    if (fits && GoesRound(covered, circle, least, lastLook))
        trial.verdict = Verdict::kGoesRound;
    else if (fits && settled && !lastLook && GoesRound(covered, circle, kLeastCoverageOnInk, true))
        trial.verdict = Verdict::kRefusedTillLastLook;
    else
        trial.verdict = Verdict::kRefused;
    return trial;
}

bool CirclePieceJoiner::ChangedNear(const Trial& trial) const
{
    return std::any_of(trial.near.cells.begin(), trial.near.cells.end(),
                       [&](int64_t cell) { return cells_->ChangedSince(cell, trial.change); });
}

bool CirclePieceJoiner::StillHolds(const Trial& trial) const
{
    // A change elsewhere in a cell may still leave the pieces near the circle as they were.
    return !ChangedNear(trial) || PiecesNear(trial.start).vertices == trial.near.vertices;
}

int CirclePieceJoiner::TryCircle(TraceResult& result, const Circle& circle, const InkLook& look, bool lastLook,
                                 const Trial* ahead)
{
    return ahead ? Conclude(result, *ahead) : Conclude(result, Evaluate(circle, look, lastLook));
}

int CirclePieceJoiner::Conclude(TraceResult& result, const Trial& trial)
{
    const Circle& circle = trial.circle;
    const std::vector<size_t>& members = trial.members;
    std::vector<Run> runs = trial.runs;
    switch (trial.verdict) {
    case Verdict::kNoRing:
        return 0;
    case Verdict::kRefusedTillLastLook:
        onInkLater_.push_back(trial.look);
        MarkTried(members, runs);
        return 0;
    case Verdict::kRefused:
        MarkTried(members, runs);
        return 0;
    case Verdict::kGoesRound:
        break;
    }
    // A ring that a circle already covers (another suggestion of it made that one) gets no second
    // circle; what lies on it is taken into that one. Runs left to their polylines suggest it no more.
    const bool already = CircleAlready(circle);
    // Nor does a ring that lies round a circle already made, on its ink and the strokes beside it.
    if (!already && CircleWithin(circle, std::min(kMostOverlapApart, kOverlap * circle.radius))) {
        MarkTried(members, runs);
        return 0;
    }
    if (already)
        MarkTried({}, runs);
    std::unique_ptr<TraceCircle> joined(
        already ? nullptr : MakeCircle(Point3d(circle.centre.x, circle.centre.y), circle.radius));
    std::erase_if(runs, [&](const Run& run) { return EndsOffRing(run, circle); });
    if ((!already && !joined) || !CutRuns(result, runs))
        return -2;
    double weighted = 0.0, length = 0.0;
    for (const size_t index : members) {
        weighted += pieces_[index].width * pieces_[index].length;
        length += pieces_[index].length;
        TakeOut(result, index);
    }
    for (const Run& run : runs) {
        const auto samples = static_cast<double>(RunSamples(run).size()); // about a pixel apart
        weighted += pieces_[run.piece].width * samples;
        length += samples;
    }
    if (already)
        return 0;
    joined->SetWidth(length > 0.0 ? weighted / length : 0.0);
    result.AddHead(joined.release());
    AddCircle(circle);
    return 1;
}

void CirclePieceJoiner::AddCircle(const Circle& circle)
{
    circles_[cells_->CellOf(cells_->Column(circle.centre.x), cells_->Row(circle.centre.y))].push_back(circle);
}

bool CirclePieceJoiner::CircleAlready(const Circle& circle) const
{
    return CircleWithin(circle, kSameRing);
}

bool CirclePieceJoiner::CircleWithin(const Circle& circle, double apart) const
{
    // A centre within `apart` (at most a cell's side) of this one lies in its cell or a next one.
    const int64_t column = cells_->Column(circle.centre.x), row = cells_->Row(circle.centre.y);
    for (int64_t dc = -1; dc <= 1; ++dc) {
        for (int64_t dr = -1; dr <= 1; ++dr) {
            const auto found = circles_.find(cells_->CellOf(column + dc, row + dr));
            if (found == circles_.end())
                continue;
            for (const Circle& other : found->second) {
                if (Apart(other, circle) <= apart)
                    return true;
            }
        }
    }
    return false;
}

std::vector<CirclePieceJoiner::Suggestion> CirclePieceJoiner::SegmentSuggestions(size_t index) const
{
    std::vector<Suggestion> suggestions;
    const auto* polyline = static_cast<const TracePolyline*>(pieces_[index].primitive);
    const size_t segments = polyline->GetVertexCount() - (polyline->closed ? 0 : 1);
    const TraceVertex* v = polyline->First();
    for (size_t segment = 0; segment < segments; v = v->next, ++segment) {
        Suggestion suggestion;
        suggestion.segment = segment;
        suggestion.made = SuggestFromSegment(*v, suggestion.circle);
        if (suggestion.made)
            suggestions.push_back(suggestion);
    }
    return suggestions;
}

std::vector<CirclePieceJoiner::Suggestion> CirclePieceJoiner::VertexSuggestions(size_t index) const
{
    std::vector<Suggestion> suggestions;
    const Piece& piece = pieces_[index];
    const bool closed = static_cast<const TracePolyline*>(piece.primitive)->closed;
    const auto vertices = static_cast<int64_t>(piece.vertices.size());
    if (vertices < 3)
        return suggestions;
    const auto point = [&](int64_t k) {
        const TraceVertex* v = piece.vertices[static_cast<size_t>((k + vertices) % vertices)];
        return Point2d(v->x, v->y);
    };
    // Round each vertex, the widest window of vertices (five, four, then three) that a circle fits;
    // a closed polyline's windows go on round its first vertex.
    constexpr std::array<std::pair<int, int>, 4> kWindows{{{-2, 2}, {-1, 2}, {-2, 1}, {-1, 1}}};
    std::vector<Point2d> window;
    for (int64_t k = closed ? 0 : 1; k < (closed ? vertices : vertices - 1); ++k) {
        if (!TurnsAsRing(point(k - 1), point(k), point(k + 1)))
            continue;
        for (const auto& [first, last] : kWindows) {
            if (closed ? last - first + 1 > vertices : k + first < 0 || k + last >= vertices)
                continue;
            window.clear();
            for (int64_t j = k + first; j <= k + last; ++j)
                window.push_back(point(j));
            Suggestion suggestion;
            suggestion.segment = static_cast<size_t>(k);
            if (!FitsVertices(window, suggestion.circle))
                continue;
            if (suggestions.empty() || Apart(suggestions.back().circle, suggestion.circle) > kSameCircle) {
                suggestion.made = true;
                suggestions.push_back(suggestion);
            }
            break;
        }
    }
    return suggestions;
}

bool CirclePieceJoiner::TurnsAsRing(const Point2d& a, const Point2d& b, const Point2d& c)
{
    const double abx = b.x - a.x, aby = b.y - a.y, bcx = c.x - b.x, bcy = c.y - b.y;
    const double turn = std::fabs(std::atan2(abx * bcy - aby * bcx, abx * bcx + aby * bcy));
    return turn >= kLeastVertexTurn && turn <= kMostVertexTurn && std::hypot(abx, aby) >= kLeastChord
           && std::hypot(bcx, bcy) >= kLeastChord;
}

bool CirclePieceJoiner::FitsVertices(const std::vector<Point2d>& window, Circle& circle) const
{
    if (!FitTraceCircle(window, circle.centre, circle.radius) || circle.radius < kMinimumRadius - kVertexStray
        || circle.radius > std::min(radiusLimit_, kMostVertexRadius))
        return false;
    return std::all_of(window.begin(), window.end(), [&](const Point2d& p) {
        return std::fabs(Distance(p, circle.centre) - circle.radius) <= kVertexStray;
    });
}

// The trials of a list of candidate circles, worked out ahead on the threads a window at a time
// in the order they are tried. A trial reads only the pieces near its circle and the ink: where
// an earlier circle took or cut one of those meanwhile, it is worked out again, with the others
// of the window whose cells changed.
class CirclePieceJoiner::TrialsAhead {
public:
    // candidate(k, circle, look): whether candidate k is still to be tried (a candidate passed by
    // once stays passed by), and its circle and look at the ink.
    using CandidateAt = std::function<bool(size_t, Circle&, InkLook&)>;

    TrialsAhead(const CirclePieceJoiner& joiner, size_t count, bool lastLook, CandidateAt candidate)
        : joiner_(joiner), count_(count), lastLook_(lastLook), candidate_(std::move(candidate))
    {
    }

    // Candidates added after the others.
    void Extend(size_t count) { count_ = count; }

    // The trial of candidate k as the pieces lie now, null when it was not worked out ahead; the
    // candidates are asked for in order. False when memory ran out.
    bool At(size_t k, const Trial*& trial)
    {
        trial = nullptr;
        if (k >= count_)
            return true;
        if (k >= windowEnd_ && !WorkOutFrom(k))
            return false;
        // The items are in the order of the candidates.
        const auto found = std::lower_bound(items_.begin(), items_.end(), k,
                                            [](const Item& item, size_t candidate) { return item.candidate < candidate; });
        if (found == items_.end() || found->candidate != k || !found->worked)
            return true;
        const auto at = static_cast<size_t>(found - items_.begin());
        if (!joiner_.StillHolds(found->trial) && !WorkOutAgainFrom(at))
            return false;
        trial = &items_[at].trial;
        return true;
    }

private:
    struct Item {
        size_t candidate = 0;
        bool worked = false;
        Circle circle;
        InkLook look;
        Trial trial;
    };

    // The window of the next kTrialsAhead candidates still to be tried from k on.
    bool WorkOutFrom(size_t k)
    {
        items_.clear();
        std::vector<size_t> ahead;
        Item item;
        for (windowEnd_ = k; windowEnd_ < count_ && items_.size() < kTrialsAhead; ++windowEnd_) {
            if (candidate_(windowEnd_, item.circle, item.look)) {
                item.candidate = windowEnd_;
                ahead.push_back(items_.size());
                items_.push_back(item);
            }
        }
        return WorkOut(ahead);
    }

    // Item `at`, and those after it in the window still to be tried whose cells changed when
    // there are enough of them to share out.
    bool WorkOutAgainFrom(size_t at)
    {
        std::vector<size_t> again{at};
        for (size_t next = at + 1; next < items_.size(); ++next) {
            const Item& item = items_[next];
            if (item.worked && joiner_.ChangedNear(item.trial) && candidate_(item.candidate, circle_, look_))
                again.push_back(next);
        }
        if (again.size() < kLeastTrialsAgain)
            again.resize(1);
        return WorkOut(again);
    }

    bool WorkOut(const std::vector<size_t>& ahead)
    {
        // A trial takes long: the threads take one at a time.
        return joiner_.OnAllThreads(
            ahead.size(),
            [&](size_t i) {
                Item& item = items_[ahead[i]];
                item.trial = joiner_.Evaluate(item.circle, item.look, lastLook_);
                item.worked = true;
            },
            1);
    }

    const CirclePieceJoiner& joiner_;
    size_t count_;
    bool lastLook_;
    CandidateAt candidate_;
    size_t windowEnd_ = 0;
    std::vector<Item> items_; // of the window, those to be tried
    Circle circle_;           // what candidate_ gives where only whether to try counts
    InkLook look_;
};

int CirclePieceJoiner::Join(TraceResult& result)
{
    if (raster_.BitsPerPixel() != 1)
        return 0;
    if (!AddPieces(result))
        return -2;
    const bool ahead = threads_ != 1;
    // Pieces that lie wholly on a circle suggest it first, then the arc segments of the polylines
    // that connecting carried on into other strokes or closed through them. A suggestion and its
    // look at the ink depend on nothing that joining changes; pieces cut off on the way have theirs
    // worked out when the first of them comes.
    std::vector<Suggestion> pieceSuggestions;
    const auto suggest = [&](size_t i, Suggestion& suggestion) {
        suggestion.made = Suggest(pieces_[i], suggestion.circle);
        if (suggestion.made)
            suggestion.look = LookAtInk(suggestion.circle);
    };
    TrialsAhead pieceTrials(*this, 0, false, [&](size_t i, Circle& circle, InkLook& look) {
        circle = pieceSuggestions[i].circle;
        look = pieceSuggestions[i].look;
        return !pieces_[i].used && !pieces_[i].tried && pieceSuggestions[i].made;
    });
    const auto suggestAhead = [&] {
        const size_t from = pieceSuggestions.size();
        pieceSuggestions.resize(pieces_.size());
        pieceTrials.Extend(pieces_.size());
        return OnAllThreads(pieces_.size() - from, [&](size_t i) { suggest(from + i, pieceSuggestions[from + i]); });
    };
    int made = 0;
    for (size_t i = 0; i < pieces_.size(); ++i) {
        if (ahead && i == pieceSuggestions.size() && !suggestAhead())
            return -2;
        if (pieces_[i].used || pieces_[i].tried)
            continue;
        Suggestion suggestion;
        if (i < pieceSuggestions.size())
            suggestion = pieceSuggestions[i];
        else
            suggest(i, suggestion);
        if (!suggestion.made)
            continue;
        const Trial* trial = nullptr;
        if (!pieceTrials.At(i, trial))
            return -2;
        const int answer = TryCircle(result, suggestion.circle, suggestion.look, false, trial);
        if (answer < 0)
            return answer;
        made += answer;
    }
    const auto curvedPolyline = [&](size_t i) {
        return !pieces_[i].used && pieces_[i].primitive->type == TracePrimitive::kPolyline
               && !static_cast<const TracePolyline*>(pieces_[i].primitive)->allStraight;
    };
    const auto seedTried = [&](size_t i, size_t segment) {
        return segment < pieces_[i].seedTried.size() && pieces_[i].seedTried[segment];
    };
    std::vector<std::vector<Suggestion>> segmentSuggestions;
    FlatIndex segmentList(segmentSuggestions);
    TrialsAhead segmentTrials(*this, 0, false, [&](size_t k, Circle& circle, InkLook& look) {
        const auto [i, j] = segmentList.At(k);
        const Suggestion& suggestion = segmentSuggestions[i][j];
        circle = suggestion.circle;
        look = suggestion.look;
        return curvedPolyline(i) && !seedTried(i, suggestion.segment);
    });
    const auto suggestSegmentsAhead = [&] {
        const size_t from = segmentSuggestions.size();
        segmentSuggestions.resize(pieces_.size());
        const bool looked = OnAllThreads(pieces_.size() - from, [&](size_t n) {
            const size_t i = from + n;
            if (!curvedPolyline(i))
                return;
            segmentSuggestions[i] = SegmentSuggestions(i);
            for (Suggestion& suggestion : segmentSuggestions[i])
                suggestion.look = LookAtInk(suggestion.circle);
        });
        for (size_t i = from; i < segmentSuggestions.size(); ++i)
            segmentList.Append(segmentSuggestions[i].size());
        segmentTrials.Extend(segmentList.Count());
        return looked;
    };
    for (size_t i = 0; i < pieces_.size(); ++i) {
        if (ahead && i == segmentSuggestions.size() && !suggestSegmentsAhead())
            return -2;
        if (!curvedPolyline(i))
            continue;
        // A closed polyline that runs through a neighbouring stroke suggests its circle from its arcs too.
        const bool lookedAhead = i < segmentSuggestions.size();
        std::vector<Suggestion> own;
        if (!lookedAhead)
            own = SegmentSuggestions(i);
        const std::vector<Suggestion>& suggestions = lookedAhead ? segmentSuggestions[i] : own;
        for (size_t j = 0; j < suggestions.size(); ++j) {
            const Suggestion& suggestion = suggestions[j];
            if (seedTried(i, suggestion.segment))
                continue;
            const InkLook look = lookedAhead ? suggestion.look : LookAtInk(suggestion.circle);
            const Trial* trial = nullptr;
            if (lookedAhead && !segmentTrials.At(segmentList.Index(i, j), trial))
                return -2;
            const int answer = TryCircle(result, suggestion.circle, look, false, trial);
            if (answer < 0)
                return answer;
            made += answer;
            if (pieces_[i].used)
                break; // the polyline is gone: cut, or a member
        }
    }
    // Then the circles that windows of a few vertices suggest: a thick ring cut by many strokes
    // leaves its skeleton as straight chords between the junctions, in the middle of polylines
    // that run on into the crossing strokes, with no arc to suggest it. Their looks at the ink let a
    // stroke meeting a small ring at a slant hide it: such rings are cut by many strokes, and their
    // pieces must still go round them. Only those settled on a round ring are tried: the looks that
    // let strokes at a slant hide a small ring find one in the holes between crossing strokes too.
    const auto openPolyline = [&](size_t i) {
        return !pieces_[i].used && pieces_[i].primitive->type == TracePrimitive::kPolyline;
    };
    std::vector<std::vector<Suggestion>> vertexSuggestions(pieces_.size());
    const bool lookedAtVertices = OnAllThreads(vertexSuggestions.size(), [&](size_t i) {
        if (!openPolyline(i))
            return;
        vertexSuggestions[i] = VertexSuggestions(i);
        // Most of them are where a straight stroke jogs at a junction: the ink goes round few.
        for (Suggestion& suggestion : vertexSuggestions[i]) {
            if (InkGoesRound(suggestion.circle, kVertexLookAround, kVertexLeastInked))
                suggestion.look = LookAtInk(suggestion.circle, Slant::kHides);
            suggestion.made = suggestion.look.settled && SmallRingIsRound(suggestion.look.onInk);
        }
    });
    if (!lookedAtVertices)
        return -2;
    // Skipped where the runs on both sides were on a circle tried and refused.
    const auto sidesTried = [&](size_t i, size_t k) {
        const size_t segments = pieces_[i].seedTried.size();
        const std::vector<uint8_t>& tried = pieces_[i].seedTried;
        return segments > 0 && tried[(k + segments - 1) % segments] && tried[k % segments];
    };
    const FlatIndex vertexList(vertexSuggestions);
    TrialsAhead vertexTrials(*this, ahead ? vertexList.Count() : 0, false, [&](size_t k, Circle& circle, InkLook& look) {
        const auto [i, j] = vertexList.At(k);
        const Suggestion& suggestion = vertexSuggestions[i][j];
        circle = suggestion.circle;
        look = suggestion.look;
        return !pieces_[i].used && suggestion.made && !sidesTried(i, suggestion.segment);
    });
    for (size_t i = 0; i < vertexSuggestions.size(); ++i) {
        for (size_t j = 0; j < vertexSuggestions[i].size(); ++j) {
            const Suggestion& suggestion = vertexSuggestions[i][j];
            if (pieces_[i].used)
                break;
            if (sidesTried(i, suggestion.segment) || !suggestion.made)
                continue;
            const Trial* trial = nullptr;
            if (!vertexTrials.At(vertexList.Index(i, j), trial))
                return -2;
            const int answer = TryCircle(result, suggestion.circle, suggestion.look, false, trial);
            if (answer < 0)
                return answer;
            made += answer;
        }
    }
    const int later = TryLastLooks(result);
    return later < 0 ? later : made + later;
}

int CirclePieceJoiner::TryLastLooks(TraceResult& result)
{
    const bool ahead = threads_ != 1;
    TrialsAhead trials(*this, ahead ? onInkLater_.size() : 0, true, [&](size_t k, Circle& circle, InkLook& look) {
        look = onInkLater_[k];
        circle = look.onInk;
        return true;
    });
    int made = 0;
    for (size_t k = 0; k < onInkLater_.size(); ++k) {
        const InkLook& look = onInkLater_[k];
        const Trial* trial = nullptr;
        if (!trials.At(k, trial))
            return -2;
        const int answer = TryCircle(result, look.onInk, look, true, trial);
        if (answer < 0)
            return answer;
        made += answer;
    }
    onInkLater_.clear();
    return made;
}

bool CirclePieceJoiner::LongArcs(const TraceResult& result, std::vector<LongArc>& arcs) const
{
    std::vector<const TracePolyline*> curved;
    for (const TracePrimitive* p = result.First(); p; p = p->next) {
        if (p->type == TracePrimitive::kPolyline && !static_cast<const TracePolyline*>(p)->allStraight
            && static_cast<const TracePolyline*>(p)->First())
            curved.push_back(static_cast<const TracePolyline*>(p));
    }
    // Each polyline's on the threads, then all in the order of the polylines.
    const double leastBulge = std::tan(kLeastLongArcTurn / 4.0);
    std::vector<std::vector<LongArc>> found(curved.size());
    const bool done = OnAllThreads(curved.size(), [&](size_t i) {
        const TracePolyline* polyline = curved[i];
        const TraceVertex* first = polyline->First();
        for (const TraceVertex* v = first; v->next != first || polyline->closed; v = v->next) {
            LongArc arc{polyline, v, {}, {}};
            if (std::fabs(v->bulge) >= leastBulge && SuggestFromSegment(*v, arc.circle)
                && RingFoundAround(arc.circle)) {
                arc.look = LookAtInk(arc.circle);
                found[i].push_back(arc);
            } else if (SuggestsLargeRing(*v, arc)) {
                arc.largeRing = true;
                found[i].push_back(arc);
            }
            if (v->next == first)
                break;
        }
    });
    for (const std::vector<LongArc>& some : found)
        arcs.insert(arcs.end(), some.begin(), some.end());
    return done;
}

int CirclePieceJoiner::JoinLongArcs(TraceResult& result)
{
    if (raster_.BitsPerPixel() != 1)
        return 0;
    std::vector<LongArc> arcs;
    if (!LongArcs(result, arcs))
        return -2;
    if (arcs.empty())
        return 0;
    // Only the primitives with a vertex near one of the circles can be pieces of it: those in the
    // cells along it and next to them, where PiecesNear looks (a settled circle lies within a few
    // pixels of the arc's).
    std::vector<uint8_t> near(cells_->Count(), 0);
    for (const LongArc& arc : arcs) {
        ForEachCellAlong(arc.circle, [&](int64_t cell) { near[static_cast<size_t>(cell)] = 1; });
    }
    if (!AddPieces(result, near))
        return -2;
    // A circle refused once is refused again: the arcs of other polylines along the same ring
    // suggest it anew. A large ring's short arc left beside a circle already made on that ring is
    // a piece that circle did not take, and suggests nothing new.
    std::vector<Circle> refused;
    // The piece of each arc's polyline, if it is one (the parts cut off on the way are new primitives).
    std::unordered_map<const TracePrimitive*, size_t> pieceOf;
    for (size_t i = 0; i < pieces_.size(); ++i)
        pieceOf.emplace(pieces_[i].primitive, i);
    // Gone: taken into a circle made from an arc before it, or cut; or its arc segment tried.
    const auto gone = [&](const LongArc& arc) {
        const auto found = pieceOf.find(arc.polyline);
        if (found == pieceOf.end() || pieces_[found->second].used)
            return true;
        const Piece& piece = pieces_[found->second];
        const auto segment = static_cast<size_t>(
            std::find(piece.vertices.begin(), piece.vertices.end(), arc.segment) - piece.vertices.begin());
        return segment < piece.seedTried.size() && piece.seedTried[segment] != 0;
    };
    TrialsAhead trials(*this, threads_ != 1 ? arcs.size() : 0, false, [&](size_t k, Circle& circle, InkLook& look) {
        circle = arcs[k].circle;
        look = arcs[k].look;
        return !gone(arcs[k]);
    });
    int made = 0;
    for (size_t k = 0; k < arcs.size(); ++k) {
        const LongArc& arc = arcs[k];
        const Circle& tried = arc.look.settled ? arc.look.onInk : arc.circle;
        if (std::any_of(refused.begin(), refused.end(), [&](const Circle& c) { return SameCircle(c, tried); })
            || (arc.largeRing && CircleAlready(tried)) || gone(arc))
            continue;
        const Trial* trial = nullptr;
        if (!trials.At(k, trial))
            return -2;
        const int answer = TryCircle(result, arc.circle, arc.look, false, trial);
        if (answer < 0)
            return answer;
        if (answer == 0)
            refused.push_back(tried);
        made += answer;
    }
    // The arcs of a large ring cut by many strokes cover little of it where strokes run along the
    // ring for a while: such circles get the last look here too.
    const int later = TryLastLooks(result);
    return later < 0 ? later : made + later;
}

bool CirclePieceJoiner::SuggestsLargeRing(const TraceVertex& v, LongArc& arc) const
{
    // The arc's circle lies a few pixels off the ring: it counts once it settles on the ring's ink,
    // and the ring lies along that circle all round (the look at the ink as LookAtInk takes it, of
    // which only a settled one is asked here).
    if (std::fabs(v.bulge) < std::tan(kLeastLargeRingArcTurn / 4.0) || !SuggestFromSegment(v, arc.circle)
        || arc.circle.radius < kLeastLargeRingRadius)
        return false;
    Circle onInk = arc.circle;
    if (!SettleOnInk(onInk) || !InkGoesRound(onInk) || !RingFoundAround(onInk))
        return false;
    arc.look = {onInk, true, true};
    return true;
}
