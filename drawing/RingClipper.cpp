#include "drawing/RingClipper.h"

#include "trace/PointInTracePolygon.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

bool IsStrictlyInside(const ClipRect& rect, const ClipVertex& v)
{
    return v.x > rect.xmin && v.x < rect.xmax && v.y > rect.ymin && v.y < rect.ymax;
}

bool AllFinite(const ClipRect& rect, std::span<const ClipVertex> vertices)
{
    if (!std::isfinite(rect.xmin) || !std::isfinite(rect.ymin) || !std::isfinite(rect.xmax) ||
        !std::isfinite(rect.ymax))
        return false;
    return std::all_of(vertices.begin(), vertices.end(),
                       [](const ClipVertex& v) { return std::isfinite(v.x) && std::isfinite(v.y); });
}

// The position of a node along its side, growing counter-clockwise.
double PositionAlongSide(const RingClipper::BoundaryNode& node)
{
    switch (node.side) {
    case kClipSideBottom:
        return node.point.x;
    case kClipSideRight:
        return node.point.y;
    case kClipSideTop:
        return -node.point.x;
    default:
        return -node.point.y;
    }
}

// Counter-clockwise order around the boundary from the bottom-left corner. Nodes at one point are
// ordered by where their chains run into the rectangle, the chain nearer the side ahead last: so a
// ring touching the boundary in a vertex from inside closes on itself when it winds counter-
// clockwise and goes round the rectangle when it is a clockwise hole. Chains that run alike from
// the point keep an exit before an entry.
bool ComesFirstOnBoundary(const RingClipper::BoundaryNode* a, const RingClipper::BoundaryNode* b)
{
    if (a->side != b->side)
        return a->side < b->side;
    const double positionA = PositionAlongSide(*a);
    const double positionB = PositionAlongSide(*b);
    if (positionA != positionB)
        return positionA < positionB;
    if (a->direction != b->direction)
        return a->direction > b->direction;
    return a->kind == RingClipper::NodeKind::Exit && b->kind == RingClipper::NodeKind::Entry;
}

int16_t SideOrLeft(int16_t side)
{
    return side == kClipSideNone ? kClipSideLeft : side;
}

// The next side clockwise (bottom is followed by left).
int16_t PreviousSide(int16_t side)
{
    return static_cast<int16_t>((side + 2) % 4 + 1);
}

// The height of the edge a-b at x, which lies within its x range; an end at x gives its own height.
double HeightAt(const ClipVertex& a, const ClipVertex& b, double x)
{
    if (x == a.x)
        return a.y;
    if (x == b.x)
        return b.y;
    return a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x);
}

}  // namespace

bool RingClipper::Run(const ClipRect& rect, std::span<const ClipVertex> vertices, std::span<const int32_t> ringSizes)
{
    rect_ = rect;
    outRingSizes_.clear();
    outVertices_.clear();
    chains_.clear();
    nodes_.clear();
    boundary_.clear();
    rectangleInside_ = false;
    size_t total = 0;
    for (const int32_t size : ringSizes) {
        if (size < 0)
            return false;
        total += static_cast<size_t>(size);
        if (total > vertices.size())
            return false;
    }
    if (!AllFinite(rect, vertices.first(total)))
        return false;
    vertices_ = vertices.first(total);
    ringSizes_ = ringSizes;
    size_t start = 0;
    for (const int32_t size : ringSizes) {
        if (!ClipRing(vertices.subspan(start, static_cast<size_t>(size))))
            return false;
        start += static_cast<size_t>(size);
    }
    SortBoundary();
    const size_t ringsBefore = outRingSizes_.size();
    CollectPieces();
    if (outRingSizes_.size() == ringsBefore && rectangleInside_) {
        // No ring crosses the boundary, and one goes round the rectangle.
        const ClipVertex rectangle[4] = {RectCorner(rect_, kCornerBottomLeft), RectCorner(rect_, kCornerBottomRight),
                                         RectCorner(rect_, kCornerTopRight), RectCorner(rect_, kCornerTopLeft)};
        AppendRing(rectangle);
    }
    return true;
}

bool RingClipper::ClipRing(std::span<const ClipVertex> ring)
{
    if (ring.empty())
        return true;
    current_ = ClipChain{};
    firstChain_ = ClipChain{};
    hasFirstChain_ = false;
    chainAdded_ = false;
    ringStartsInside_ = IsStrictlyInside(rect_, ring[0]);
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i)
        ClipRingEdge(ring[i], ring[i + 1 == n ? 0 : i + 1]);
    if (hasFirstChain_) {
        // The stretch that runs over the ring's start: the last chain continues into the first.
        current_.vertices.insert(current_.vertices.end(), firstChain_.vertices.begin(), firstChain_.vertices.end());
        current_.exitSide = firstChain_.exitSide;
        current_.entrySide = SideOrLeft(current_.entrySide);
        AddChain(std::move(current_));
        return true;
    }
    if (chainAdded_)
        return true;
    if (ringStartsInside_ && current_.entrySide == kClipSideNone) {
        AppendRing(current_.vertices);  // wholly inside
        return true;
    }
    const int16_t where = PointInTracePolygon((rect_.xmin + rect_.xmax) / 2.0, (rect_.ymin + rect_.ymax) / 2.0,
                                              ring.data(), static_cast<int>(ring.size()));
    if (where == 2)
        return false;  // the rectangle lies in a hole
    if (where == 1)
        rectangleInside_ = true;
    return true;
}

void RingClipper::ClipRingEdge(const ClipVertex& p, const ClipVertex& q)
{
    double x1 = p.x, y1 = p.y, x2 = q.x, y2 = q.y;
    int16_t side1 = kClipSideNone, side2 = kClipSideNone;
    if (!ClipSegmentToRect(rect_, x1, y1, x2, y2, side1, side2))
        return;
    if (side1 != kClipSideNone) {
        current_.entrySide = side1;
        current_.vertices.emplace_back(x1, y1, p.z);
        current_.vertices.emplace_back(x2, y2, q.z);
        const int16_t exitSide = side2 != kClipSideNone ? side2 : SideLineOf(rect_, x2, y2);
        if (exitSide != kClipSideNone)
            FinishChain(exitSide);
        return;
    }
    if (side2 != kClipSideNone) {
        if (current_.entrySide == kClipSideNone && !StartsFirstChain()) {
            // Leaving from a point on the boundary: the chain enters there.
            if (current_.vertices.empty())
                current_.vertices.push_back(p);
            current_.entrySide = SideOrLeft(SideLineOf(rect_, x1, y1));
        }
        current_.vertices.emplace_back(x2, y2, q.z);
        FinishChain(side2);
        return;
    }
    if (current_.vertices.empty()) {
        const int16_t entrySide = SideLineOf(rect_, x1, y1);
        if (entrySide != kClipSideNone) {
            current_.entrySide = entrySide;
            current_.vertices.push_back(p);
        }
    }
    current_.vertices.push_back(q);
    const int16_t exitSide = SideLineOf(rect_, x2, y2);
    if (exitSide != kClipSideNone)
        FinishChain(exitSide);
}

// The chain being built is the stretch from the start of a ring that starts inside to its first exit.
bool RingClipper::StartsFirstChain() const
{
    return ringStartsInside_ && !chainAdded_ && !hasFirstChain_ && current_.entrySide == kClipSideNone;
}

void RingClipper::FinishChain(int16_t exitSide)
{
    if (StartsFirstChain()) {
        // Kept until the ring's end, where the last chain runs into it.
        firstChain_ = std::move(current_);
        firstChain_.exitSide = exitSide;
        hasFirstChain_ = true;
    } else {
        current_.entrySide = SideOrLeft(current_.entrySide);
        current_.exitSide = exitSide;
        AddChain(std::move(current_));
    }
    current_ = ClipChain{};
}

void RingClipper::AddChain(ClipChain&& chain)
{
    // A ring that only touches the boundary in a point from outside leaves a chain without length:
    // it has no direction to close a piece by, and the ring is judged as one that does not cross.
    const auto samePoint = [&](const ClipVertex& v) {
        return v.x == chain.vertices.front().x && v.y == chain.vertices.front().y;
    };
    if (chain.vertices.empty() || std::all_of(chain.vertices.begin(), chain.vertices.end(), samePoint))
        return;
    chains_.push_back(std::make_unique<ClipChain>(std::move(chain)));
    ClipChain* added = chains_.back().get();
    auto entry = std::make_unique<BoundaryNode>();
    SetUpNode(*entry, added, NodeKind::Entry, added->entrySide);
    auto exit = std::make_unique<BoundaryNode>();
    SetUpNode(*exit, added, NodeKind::Exit, added->exitSide);
    added->entry = entry.get();
    added->exit = exit.get();
    nodes_.push_back(std::move(entry));
    nodes_.push_back(std::move(exit));
    chainAdded_ = true;
}

void RingClipper::SetUpNode(BoundaryNode& node, ClipChain* chain, NodeKind kind, int16_t side) const
{
    node.chain = chain;
    node.kind = kind;
    node.side = SideOrLeft(side);
    const std::vector<ClipVertex>& vertices = chain->vertices;
    node.point = kind == NodeKind::Entry ? vertices.front() : vertices.back();
    // The first vertex away from the point, going into the chain from this end.
    const ClipVertex* away = &node.point;
    const size_t n = vertices.size();
    for (size_t i = 0; i < n; ++i) {
        const ClipVertex& v = vertices[kind == NodeKind::Entry ? i : n - 1 - i];
        if (v.x != node.point.x || v.y != node.point.y) {
            away = &v;
            break;
        }
    }
    // The side's counter-clockwise direction and its inward normal.
    static constexpr double kAlong[5][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const double* along = kAlong[node.side];
    const double dx = away->x - node.point.x;
    const double dy = away->y - node.point.y;
    // Inward directions give 0 to pi; fabs keeps a -0 cross product (running back along the side)
    // from turning pi into -pi.
    node.direction = std::fabs(std::atan2(along[0] * dy - along[1] * dx, along[0] * dx + along[1] * dy));
}

void RingClipper::SortBoundary()
{
    boundary_.clear();
    boundary_.reserve(nodes_.size());
    for (const auto& node : nodes_)
        boundary_.push_back(node.get());
    std::stable_sort(boundary_.begin(), boundary_.end(), ComesFirstOnBoundary);
    for (size_t i = 0; i < boundary_.size(); ++i)
        boundary_[i]->order = i;
}

// The winding after every node, carried round the boundary from the winding counted at the middle
// of the widest stretch of the bottom side without a node.
void RingClipper::SetWindings()
{
    std::vector<double> stops = {rect_.xmin, rect_.xmax};
    for (const BoundaryNode* node : boundary_) {
        if (node->point.y == rect_.ymin)
            stops.push_back(node->point.x);
    }
    std::sort(stops.begin(), stops.end());
    double x = rect_.xmin;
    double widest = -1.0;
    for (size_t i = 1; i < stops.size(); ++i) {
        if (stops[i] - stops[i - 1] > widest) {
            widest = stops[i] - stops[i - 1];
            x = stops[i - 1] + widest / 2.0;
        }
    }
    // The nodes before that point are the bottom side's left of it.
    const size_t n = boundary_.size();
    size_t first = 0;
    while (first < n && boundary_[first]->side == kClipSideBottom && boundary_[first]->point.x < x)
        ++first;
    int32_t winding = WindingBelowBottom(x);
    for (size_t i = 0; i < n; ++i) {
        BoundaryNode* node = boundary_[(first + i) % n];
        winding += node->kind == NodeKind::Exit ? 1 : -1;
        node->windingAfter = winding;
    }
}

// The winding of the rings just above the point (x, ymin) of the bottom side, counted along a ray
// straight down: +1 for an edge that crosses it going right, -1 going left. An edge through the
// point itself comes from below (it would have made a node otherwise) and counts; edges along the
// side line lie on the boundary and do not.
int32_t RingClipper::WindingBelowBottom(double x) const
{
    int32_t winding = 0;
    size_t start = 0;
    for (const int32_t size : ringSizes_) {
        const std::span<const ClipVertex> ring = vertices_.subspan(start, static_cast<size_t>(size));
        start += static_cast<size_t>(size);
        for (size_t i = 0; i < ring.size(); ++i) {
            const ClipVertex& a = ring[i];
            const ClipVertex& b = ring[i + 1 == ring.size() ? 0 : i + 1];
            const bool rightward = a.x <= x && x < b.x;
            const bool leftward = b.x <= x && x < a.x;
            const bool alongSide = a.y == rect_.ymin && b.y == rect_.ymin;
            if ((rightward || leftward) && !alongSide && HeightAt(a, b, x) <= rect_.ymin)
                winding += rightward ? 1 : -1;
        }
    }
    return winding;
}

// Where each exit's walk ends. Winding 1 or more after the exit: counter-clockwise at the first
// entry that brings it back below; otherwise clockwise at the last entry before the exit that
// brought it below the exit's winding after.
void RingClipper::SetTargets()
{
    const size_t n = boundary_.size();
    for (size_t i = 0; i < n; ++i) {
        BoundaryNode* exit = boundary_[i];
        if (exit->kind != NodeKind::Exit)
            continue;
        const int32_t winding = exit->windingAfter;
        for (size_t k = 1; k < n && !exit->target; ++k) {
            if (winding >= 1) {
                BoundaryNode* node = boundary_[(i + k) % n];
                if (node->windingAfter == winding - 1)
                    exit->target = node;
            } else if (boundary_[(i + 2 * n - k - 1) % n]->windingAfter == winding) {
                exit->target = boundary_[(i + n - k) % n];
            }
        }
    }
}

void RingClipper::CollectPieces()
{
    SetWindings();
    SetTargets();
    std::vector<ClipVertex> piece;
    for (BoundaryNode* start : boundary_) {
        if (start->kind != NodeKind::Entry || start->taken)
            continue;
        start->taken = true;
        piece = start->chain->vertices;
        const BoundaryNode* exit = start->chain->exit;
        // Each exit has its own entry, so the walk comes back to the start; the count only guards.
        for (size_t step = 0; exit->target && step < chains_.size(); ++step) {
            BoundaryNode* entry = exit->target;
            if (exit->windingAfter >= 1)
                AppendCornersBetween(*exit, *entry, piece);
            else
                AppendCornersBackTo(*exit, *entry, piece);
            if (entry->taken)
                break;
            entry->taken = true;
            piece.insert(piece.end(), entry->chain->vertices.begin(), entry->chain->vertices.end());
            exit = entry->chain->exit;
        }
        AppendRing(piece);
    }
}

// The corners passed walking counter-clockwise along the boundary from one node to the other.
void RingClipper::AppendCornersBetween(const BoundaryNode& from, const BoundaryNode& to,
                                       std::vector<ClipVertex>& piece) const
{
    int steps = (to.side - from.side + 4) % 4;
    if (steps == 0 && to.order <= from.order)
        steps = 4;  // all the way round to an earlier place on the same side
    int16_t side = from.side;
    for (int i = 0; i < steps; ++i, side = NextSide(side))
        piece.push_back(RectCorner(rect_, CornerAfterSide(side)));
}

// The corners passed walking clockwise along the boundary from one node back to the other.
void RingClipper::AppendCornersBackTo(const BoundaryNode& from, const BoundaryNode& to,
                                      std::vector<ClipVertex>& piece) const
{
    int steps = (from.side - to.side + 4) % 4;
    if (steps == 0 && to.order >= from.order)
        steps = 4;  // all the way round to a later place on the same side
    int16_t side = from.side;
    for (int i = 0; i < steps; ++i, side = PreviousSide(side))
        piece.push_back(RectCorner(rect_, CornerBeforeSide(side)));
}

void RingClipper::AppendRing(std::span<const ClipVertex> ring)
{
    outRingSizes_.push_back(static_cast<int32_t>(ring.size()));
    outVertices_.insert(outVertices_.end(), ring.begin(), ring.end());
}

uint8_t ClipRingsToRect(const ClipRect& rect, std::span<const ClipVertex> vertices, std::vector<int32_t>& ringSizes,
                        std::vector<ClipVertex>& out)
{
    try {
        RingClipper clipper;
        if (!clipper.Run(rect, vertices, ringSizes) || clipper.OutRingSizes().empty())
            return 0;
        ringSizes = std::move(clipper.OutRingSizes());
        out = std::move(clipper.OutVertices());
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
