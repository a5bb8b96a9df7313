#include "trace/ChainStraightener.h"

#include "platform/Messages.h"
#include "raster/RasterImage.h"
#include "raster/RowBands.h"
#include "shell/ProgressSink.h"
#include "trace/ChainShape.h"
#include "trace/ChordLineFit.h"
#include "trace/OutlineVertexFit.h"
#include "trace/TraceOptions.h"
#include "trace/TracePolyPolygon.h"
#include "trace/TracePolyline.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <new>

namespace {

constexpr double kNoStraightening = 0.00001;
constexpr double kDegenerateChord = 1e-10;
constexpr double kEndSlack = 0.00001;
// Open chains shorter than this (in pixels) keep their chords' ends (see LayOnStretches).
constexpr double kShortestChainToLay = 40.0;

double Distance(const TracePoint& a, const TracePoint& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

bool IsUnitStep(double difference)
{
    return std::fabs(std::trunc(difference)) == 1.0;
}

// A chord between two chain points, measuring how far other points lie from it.
class Chord {
public:
    Chord(const TracePoint& s, const TracePoint& e)
        : s_(s), e_(e), dx_(e.x - s.x), dy_(e.y - s.y), degenerate_(dx_ * dx_ + dy_ * dy_ < kDegenerateChord),
          length_(std::sqrt(dx_ * dx_ + dy_ * dy_))
    {
    }

    // Across the chord; before its start or beyond its end, from that end.
    double DistanceOf(const TracePoint& p) const
    {
        if (degenerate_ || dx_ * (p.x - s_.x) + dy_ * (p.y - s_.y) < -kEndSlack)
            return Distance(p, s_);
        if (dx_ * (p.x - e_.x) + dy_ * (p.y - e_.y) > kEndSlack)
            return Distance(p, e_);
        return std::fabs((s_.x - p.x) * (e_.y - p.y) - (s_.y - p.y) * (e_.x - p.x)) / length_;
    }

private:
    const TracePoint& s_;
    const TracePoint& e_;
    double dx_, dy_;
    bool degenerate_;
    double length_;
};

// The point strictly between `start` and `end` that lies farthest from the chord between them,
// when that is farther than the tolerance; `end` otherwise.
size_t FarthestStray(const std::vector<TracePoint>& points, size_t start, size_t end, double tolerance)
{
    const Chord chord(points[start], points[end]);
    size_t found = end;
    double largest = tolerance;
    for (size_t i = start + 1; i < end; ++i) {
        const double distance = chord.DistanceOf(points[i]);
        if (distance > largest) {
            largest = distance;
            found = i;
        }
    }
    return found;
}

// Adds the chain point flipped upwards; false when memory ran out.
bool AddFlipped(TracePolyline& polyline, const TracePoint& p, double height)
{
    return polyline.AddPoint(p.x, height - p.y - 1.0);
}

// The chain's corners and ring circle, flipped upwards as the vertices are.
void KeepChainShape(const ChainShape& shape, double height, TracePolyline& polyline)
{
    const std::vector<Point2d> corners = shape.Corners();
    for (const Point2d& corner : corners)
        polyline.corners.emplace_back(corner.x, height - corner.y - 1.0);
    polyline.ringCircle = shape.RingCircle(corners);
    polyline.ringCircle.centre.y = height - polyline.ringCircle.centre.y - 1.0;
}

// Twice the signed area of the ring through the points.
double DoubleArea(const std::vector<TracePoint>& ring)
{
    double sum = 0.0;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        sum += (ring[j].x - ring[i].x) * (ring[j].y + ring[i].y);
    return sum;
}

// Whether the straightened ring covers about the area of the pixel boundary it stands for. A
// stroke narrower than the tolerance lies within it on both sides, so chords may cut it away into
// a sliver or nothing.
bool KeepsItsArea(const std::vector<TracePoint>& boundary, const std::vector<TracePoint>& ring)
{
    constexpr double kLargestLoss = 0.25;
    const double inked = std::fabs(DoubleArea(boundary));
    return ring.size() >= 3 && std::fabs(std::fabs(DoubleArea(ring)) - inked) <= kLargestLoss * inked;
}

// Whether the boundary reaches beyond the tolerance round any one point: smaller specks may
// straighten away as before.
bool LargerThanTolerance(const std::vector<TracePoint>& boundary, double tolerance)
{
    const auto [left, right] = std::minmax_element(
        boundary.begin(), boundary.end(), [](const TracePoint& a, const TracePoint& b) { return a.x < b.x; });
    const auto [top, bottom] = std::minmax_element(
        boundary.begin(), boundary.end(), [](const TracePoint& a, const TracePoint& b) { return a.y < b.y; });
    return std::max(right->x - left->x, bottom->y - top->y) > 2.0 * tolerance + 1.0;
}

// The vertices of a closed outline chain: the chord fit's vertices moved onto the ink's edges. Where
// the chords would cut a thin stroke away, the chain is straightened again with half the
// tolerance, down to the smallest that still smooths the pixel steps.
bool StraightenOutlineRing(const std::vector<TracePoint>& boundary, std::vector<TracePoint>& kept)
{
    constexpr double kSmallestTolerance = 0.5;
    if (boundary.empty())
        return false;
    const bool guarded = LargerThanTolerance(boundary, TraceSettings.GetTolerance());
    for (double tolerance = TraceSettings.GetTolerance();; tolerance /= 2.0) {
        ChainStraightener straightener(tolerance, TraceSettings.i_MaxChordStep);
        std::vector<size_t> indices;
        kept.clear();
        if (!straightener.StraightenPoints(boundary, true, kept, &indices))
            return false;
        kept = OutlineVertexFit::Fit(boundary, indices);
        if (!guarded || tolerance < kSmallestTolerance || KeepsItsArea(boundary, kept))
            return true;
    }
}

int ConvertStraightened(const TraceChain& chain, double height, TracePolyline*& out, double pixelsPerInch)
{
    std::vector<TracePoint> kept;
    const bool outline = TraceSettings.i_AutoTraceWhat == TraceOptions::kOutline && chain.closed;
    // An outline chain is read out of its list once, for the fit and for the shape.
    std::vector<TracePoint> boundary;
    if (outline) {
        boundary.assign(chain.points.begin(), chain.points.end());
        if (!StraightenOutlineRing(boundary, kept))
            return kChainNotStraightened;
    } else {
        ChainStraightener straightener(TraceSettings.GetTolerance(), TraceSettings.i_MaxChordStep);
        std::vector<size_t> indices;
        if (!straightener.StraightenChain(chain, kept, &indices))
            return kChainNotStraightened;
        if (!chain.closed) {
            straightener.JoinChords(kept, indices);
            straightener.LayOnStretches(kept, indices);
        }
    }

    std::unique_ptr<TracePolyline> polyline(new (std::nothrow) TracePolyline);
    if (!polyline)
        return kChainNoMemory;
    // A closed chain ends on its first point; the ring starts with the last kept point.
    if (chain.closed) {
        if (!AddFlipped(*polyline, kept.back(), height))
            return kChainNoMemory;
        polyline->closed = true;
    }
    for (const TracePoint& p : kept) {
        if (!AddFlipped(*polyline, p, height))
            return kChainNoMemory;
    }
    // The kept points of a closed chain end where the ring already starts: that repeat would be a
    // closing segment of no length.
    const TraceVertex* first = polyline->First();
    if (chain.closed && polyline->GetVertexCount() > 1 && first->prev->x == first->x && first->prev->y == first->y)
        polyline->RemoveEndVertex(1);
    if (polyline->IsDegenerate())
        return kChainTooSmall;

    // The fitted vertices of an outline ring keep to the ink's edges already; dropping vertices by
    // their distance once more would take the corner where a stroke's side meets its end and tilt
    // the whole side off the ink. The chords of an open chain were joined against its points.
    if (!outline && chain.closed)
        polyline->Straighten();
    KeepChainShape(outline ? ChainShape(boundary, true) : ChainShape(chain), height, *polyline);
    if (TraceSettings.i_AutoTraceWhat == TraceOptions::kCenterLine) {
        if (pixelsPerInch > 50.0 && polyline->IsSingleSegment() && polyline->GetLength() <= 3.0)
            return kChainTooSmall;
    } else if (TraceSettings.i_AutoTraceWhat == TraceOptions::kOutline) {
        const int count = polyline->GetVertexCount();
        if (count < 3 || (count == 3 && polyline->GetLength() < 3.5))
            return kChainTooSmall;
    }
    out = polyline.release();
    return kChainConverted;
}

// Counts one ring and reports the position.
void ReportRing(ProgressSink* sink, int32_t& ringCounter, double progressStep)
{
    if (!sink)
        return;
    ++ringCounter;
    const double position = ringCounter * progressStep;
    sink->SendMsg(WM_CAD_STEP_PROGRESS, static_cast<uintptr_t>(std::max(0.0, position)), 0);
}

} // namespace

ChainStraightener::ChainStraightener(double tolerance, uint32_t stepLimit) : tolerance_(tolerance), stepLimit_(stepLimit)
{
}

void ChainStraightener::Load(const TraceChain& chain)
{
    points_.assign(chain.points.begin(), chain.points.end());
    last_ = points_.empty() ? 0 : points_.size() - 1;
}

bool ChainStraightener::StraightenChain(const TraceChain& chain, std::vector<TracePoint>& kept,
                                        std::vector<size_t>* keptIndices)
{
    Load(chain);
    return StraightenLoaded(chain.closed, kept, keptIndices);
}

bool ChainStraightener::StraightenPoints(const std::vector<TracePoint>& points, bool closed,
                                         std::vector<TracePoint>& kept, std::vector<size_t>* keptIndices)
{
    points_ = points;
    last_ = points_.empty() ? 0 : points_.size() - 1;
    return StraightenLoaded(closed, kept, keptIndices);
}

bool ChainStraightener::StraightenLoaded(bool closed, std::vector<TracePoint>& kept, std::vector<size_t>* keptIndices)
{
    if (points_.size() < 2)
        return false;
    const size_t before = kept.size();
    if (!closed) {
        kept.push_back(points_[0]);
        if (keptIndices)
            keptIndices->push_back(0);
    }
    size_t i = 0;
    while (i < last_) {
        size_t next = 0;
        const TracePoint* end = FindChordEnd(i, next);
        if (!end)
            return false;
        kept.push_back(*end);
        if (keptIndices)
            keptIndices->push_back(static_cast<size_t>(end - points_.data()));
        i = next;
    }
    return kept.size() > before;
}

const TracePoint* ChainStraightener::FindChordEnd(size_t start, size_t& next)
{
    size_t good = start + 1; // the farthest index known to be reachable
    size_t step = 2;
    size_t end = start + 2;
    if (end >= last_) {
        if (good == last_) {
            next = start + 2;
            return &points_[last_];
        }
        if (TestChord(start, last_)) {
            next = last_;
            CorrectChordEnd(start, last_);
            return &points_[last_];
        }
        next = start + 1;
        return &points_[start + 1];
    }

    // Double the step while the chord holds...
    while (TestChord(start, end)) {
        if (end >= last_) {
            next = last_;
            CorrectChordEnd(start, last_);
            return &points_[last_];
        }
        good = end;
        if (step < stepLimit_)
            step = std::min<size_t>(step * 2, stepLimit_);
        end = std::min(end + step, last_);
    }
    // ...then bisect between the last chord that held and the first that did not. The first
    // round always runs: when the very first chord fails it tests start + 1, which holds.
    do {
        const size_t middle = (good + end) / 2;
        if (TestChord(start, middle))
            good = middle;
        else
            end = middle;
    } while (end - good > 1);
    next = good;
    CorrectChordEnd(start, good);
    return &points_[good];
}

const TracePoint* ChainStraightener::TestChord(size_t start, size_t end) const
{
    const Chord chord(points_[start], points_[end]);
    for (size_t i = start + 1; i < end; ++i) {
        if (tolerance_ < chord.DistanceOf(points_[i]))
            return nullptr;
    }
    return &points_[end];
}

void ChainStraightener::CorrectChordEnd(size_t start, size_t end)
{
    if (end <= start + 1)
        return; // the end is the chord's start or the point after it
    const TracePoint& a = points_[start];
    const TracePoint& b = points_[start + 1];
    TracePoint& e = points_[end];
    const TracePoint& p = points_[end - 1];
    const bool bIsP = start + 1 == end - 1 || (b.x == p.x && b.y == p.y);
    if (!bIsP) {
        // The run from B to P is vertical (or horizontal) and E steps one pixel off it.
        if (std::trunc(b.x - p.x) == 0.0 && IsUnitStep(e.x - p.x))
            e.x = b.x;
        else if (std::trunc(b.y - p.y) == 0.0 && IsUnitStep(e.y - p.y))
            e.y = b.y;
    } else {
        if (std::trunc(a.x - b.x) == 0.0 && IsUnitStep(e.x - p.x))
            e.x = a.x;
        else if (std::trunc(a.y - b.y) == 0.0 && IsUnitStep(e.y - p.y))
            e.y = a.y;
    }
}

void ChainStraightener::JoinChords(std::vector<TracePoint>& kept, std::vector<size_t>& keptIndices) const
{
    if (kept.size() < 3 || kept.size() != keptIndices.size())
        return;
    // Chords join where the kept points between them lie within the tolerance...
    std::vector<size_t> joined{0};
    for (size_t from = 0; from + 1 < kept.size();) {
        size_t to = from + 1;
        while (to + 1 < kept.size() && FarthestStray(kept, from, to + 1, tolerance_) == to + 1)
            ++to;
        joined.push_back(to);
        from = to;
    }
    // ...but a joined chord along a bend of the ink (a wide arc) cuts inside the chain's points:
    // it splits again where they stray farthest, into pieces of about equal length that arc
    // fitting takes in. It never gives more pieces than the chords it joined.
    std::vector<size_t> indices{keptIndices.front()};
    for (size_t k = 1; k < joined.size(); ++k) {
        const size_t before = indices.size();
        SplitChord(keptIndices[joined[k - 1]], keptIndices[joined[k]], indices);
        if (indices.size() - before > joined[k] - joined[k - 1]) {
            indices.resize(before);
            indices.insert(indices.end(), keptIndices.begin() + static_cast<std::ptrdiff_t>(joined[k - 1] + 1),
                           keptIndices.begin() + static_cast<std::ptrdiff_t>(joined[k] + 1));
        }
    }
    kept.clear();
    for (const size_t i : indices)
        kept.push_back(points_[i]);
    keptIndices = std::move(indices);
}

void ChainStraightener::LayOnStretches(std::vector<TracePoint>& kept, const std::vector<size_t>& keptIndices) const
{
    if (kept.size() < 2 || kept.size() != keptIndices.size())
        return;
    // A short chain (a piece between close junctions, or of a small ring cut by many strokes)
    // keeps its chords: with its ends in the junctions' bends, its stretches tell their lines no
    // better than the chords do, and circle joining finds a small ring from those chords.
    double length = 0.0;
    for (size_t i = 1; i < points_.size(); ++i)
        length += Distance(points_[i - 1], points_[i]);
    if (length < kShortestChainToLay)
        return;
    std::vector<Point2d> path;
    path.reserve(points_.size());
    for (const TracePoint& p : points_)
        path.emplace_back(p.x, p.y);
    const std::vector<bool> fits(kept.size() - 1, true);
    const std::vector<bool> fixed(kept.size(), false);
    const std::vector<Point2d> placed = ChordLineFit::Place(path, keptIndices, fits, fixed, tolerance_);
    for (size_t k = 0; k < kept.size(); ++k) {
        kept[k].x = placed[k].x;
        kept[k].y = placed[k].y;
    }
}

void ChainStraightener::SplitChord(size_t start, size_t end, std::vector<size_t>& indices) const
{
    const size_t far = FarthestStray(points_, start, end, tolerance_);
    if (far == end) {
        indices.push_back(end);
        return;
    }
    SplitChord(start, far, indices);
    SplitChord(far, end, indices);
}

int ConvertChainToPolyline(const TraceChain* chain, const RasterImage* raster, TracePolyline*& out,
                           double pixelsPerInch)
{
    out = nullptr;
    if (!chain || !raster || chain->points.size() < 2)
        return kChainNoInput;
    const double height = static_cast<double>(raster->Height());
    try {
        if (TraceSettings.GetTolerance() >= kNoStraightening)
            return ConvertStraightened(*chain, height, out, pixelsPerInch);

        // No straightening: every point becomes a vertex.
        std::unique_ptr<TracePolyline> polyline(new (std::nothrow) TracePolyline);
        if (!polyline)
            return kChainNoMemory;
        for (const TracePoint& p : chain->points) {
            if (!AddFlipped(*polyline, p, height))
                return kChainNoMemory;
        }
        if (!polyline->IsDegenerate())
            out = polyline.release();
        return kChainConverted;
    } catch (const std::bad_alloc&) {
        delete out;
        out = nullptr;
        return kChainNoMemory;
    }
}

int ConvertChainsToPolylines(std::span<const TraceChain* const> chains, const RasterImage* raster,
                             double pixelsPerInch, std::vector<std::unique_ptr<TracePolyline>>& polylines,
                             const std::function<bool(double)>& progress, int32_t threads)
{
    // A band of chains is worth a thread only when it is long: most chains are a few points.
    constexpr int32_t kLeastChainsPerBand = 256;
    polylines.clear();
    std::vector<TracePolyline*> made;
    try {
        made.assign(chains.size(), nullptr);
    } catch (const std::bad_alloc&) {
        return kChainNoMemory;
    }
    const auto count = static_cast<int32_t>(chains.size());
    const int32_t bands = RowBands::Count(count, threads, kLeastChainsPerBand);
    std::atomic<bool> stop{false};
    std::atomic<bool> noMemory{false};
    RowBands::Run(bands, [&](int32_t band) {
        const int32_t first = RowBands::Start(band, bands, 0, count);
        const int32_t end = RowBands::Start(band + 1, bands, 0, count);
        for (int32_t i = first; i < end && !stop.load(std::memory_order_relaxed); ++i) {
            const auto at = static_cast<size_t>(i);
            if (ConvertChainToPolyline(chains[at], raster, made[at], pixelsPerInch) == kChainNoMemory) {
                noMemory = true;
                stop = true;
            }
            if (band == 0 && progress && !progress(static_cast<double>(i + 1 - first) / (end - first)))
                stop = true;
        }
    });
    const int outcome = noMemory ? kChainNoMemory : stop ? kChainStopped : kChainConverted;
    try {
        if (outcome == kChainConverted)
            polylines.reserve(made.size());
    } catch (const std::bad_alloc&) {
        for (TracePolyline* polyline : made)
            delete polyline;
        return kChainNoMemory;
    }
    for (TracePolyline* polyline : made) {
        if (outcome == kChainConverted)
            polylines.emplace_back(polyline);
        else
            delete polyline;
    }
    return outcome;
}

int ConvertRegionToPolyPolygon(const TraceRegion* region, const RasterImage* raster, TracePolyPolygon*& out,
                               double pixelsPerInch, ProgressSink* sink, int32_t& ringCounter, double progressStep)
{
    out = nullptr;
    TracePolyline* outer = nullptr;
    const int outerResult = ConvertChainToPolyline(region ? region->outer : nullptr, raster, outer, pixelsPerInch);
    if (outerResult == kChainNoMemory)
        return kChainNoMemory;
    if (!outer)
        return kChainConverted;
    ReportRing(sink, ringCounter, progressStep);

    std::unique_ptr<TracePolyPolygon> area(new (std::nothrow) TracePolyPolygon);
    if (!area) {
        delete outer;
        return kChainNoMemory;
    }
    outer->closed = true;
    area->AddRing(outer);

    for (const TraceChain* hole : region->holes) {
        TracePolyline* ring = nullptr;
        if (ConvertChainToPolyline(hole, raster, ring, pixelsPerInch) == kChainNoMemory)
            return kChainNoMemory; // the poly-polygon and its rings go with `area`
        ReportRing(sink, ringCounter, progressStep);
        if (ring) {
            ring->closed = true;
            area->AddRing(ring);
        }
    }
    area->DropOutsideHoles();
    out = area.release();
    return kChainConverted;
}
