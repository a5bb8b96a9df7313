#include "drawing/RectangleClipping.h"

#include "trace/PointInTracePolygon.h"

#include <algorithm>
#include <cmath>
#include <new>

ClipVertex RectCorner(const ClipRect& rect, int corner)
{
    switch (corner) {
    case kCornerBottomLeft:
        return ClipVertex(rect.xmin, rect.ymin);
    case kCornerBottomRight:
        return ClipVertex(rect.xmax, rect.ymin);
    case kCornerTopRight:
        return ClipVertex(rect.xmax, rect.ymax);
    default:
        return ClipVertex(rect.xmin, rect.ymax);
    }
}

int16_t SideLineOf(const ClipRect& rect, double x, double y)
{
    if (y == rect.ymin)
        return kClipSideBottom;
    if (x == rect.xmax)
        return kClipSideRight;
    if (y == rect.ymax)
        return kClipSideTop;
    if (x == rect.xmin)
        return kClipSideLeft;
    return kClipSideNone;
}

// ---- Segments ----

namespace {

// Position against the rectangle on one axis: -1 below the range, 0 within (ends included), 1 above.
struct Region {
    int horizontal = 0;  // -1 left, 1 right
    int vertical = 0;    // -1 below, 1 above

    bool IsInside() const { return horizontal == 0 && vertical == 0; }
};

Region RegionOf(const ClipRect& rect, double x, double y)
{
    Region region;
    region.horizontal = x < rect.xmin ? -1 : (x > rect.xmax ? 1 : 0);
    region.vertical = y < rect.ymin ? -1 : (y > rect.ymax ? 1 : 0);
    return region;
}

double Clamp(double value, double low, double high)
{
    return std::min(std::max(value, low), high);
}

// How far the value lies outside [low, high]; 0 within.
double Overshoot(double value, double low, double high)
{
    return value < low ? low - value : (value > high ? value - high : 0.0);
}

// Moves the outside point (x, y) along the segment's direction (dx, dy) onto the side through which
// the segment reaches the rectangle; returns that side's code, 0 when the segment misses. A point
// beyond a corner tries the vertical side first, then the horizontal one. With mustHit the segment is
// known to meet the rectangle (its other end lies in it, or was already moved onto it), so a crossing
// that rounding put just outside the side's range is pulled onto the side instead of missing; beyond a
// corner, onto the side whose crossing rounding put nearer (a segment that meets the rectangle only
// at the corner crosses both side lines there).
int16_t MoveOntoRect(const ClipRect& rect, const Region& region, double& x, double& y, double dx, double dy,
                     bool mustHit)
{
    double verticalMiss = 0.0;  // how far the crossing of the left or right side line missed that side
    double crossY = 0.0;
    if (region.horizontal != 0) {
        const double sideX = region.horizontal < 0 ? rect.xmin : rect.xmax;
        crossY = y + (sideX - x) * (dy / dx);
        verticalMiss = Overshoot(crossY, rect.ymin, rect.ymax);
        if (verticalMiss == 0.0 || (mustHit && region.vertical == 0)) {
            x = sideX;
            y = Clamp(crossY, rect.ymin, rect.ymax);
            return region.horizontal < 0 ? kClipSideLeft : kClipSideRight;
        }
        if (region.vertical == 0)
            return kClipSideNone;
    }
    const double sideY = region.vertical < 0 ? rect.ymin : rect.ymax;
    const double crossX = x + (sideY - y) * (dx / dy);
    const double horizontalMiss = Overshoot(crossX, rect.xmin, rect.xmax);
    if (!mustHit && horizontalMiss > 0.0)
        return kClipSideNone;
    if (region.horizontal != 0 && verticalMiss < horizontalMiss) {
        x = region.horizontal < 0 ? rect.xmin : rect.xmax;
        y = Clamp(crossY, rect.ymin, rect.ymax);
        return region.horizontal < 0 ? kClipSideLeft : kClipSideRight;
    }
    x = Clamp(crossX, rect.xmin, rect.xmax);
    y = sideY;
    return region.vertical < 0 ? kClipSideBottom : kClipSideTop;
}

// A segment meets a side's line once (it does not run along it, or it would not have been moved onto
// it): where its other end already lies on that line, that end is the crossing, exactly, whatever
// rounding made of the computed one.
void TakeOtherEndOnSideLine(const ClipRect& rect, int16_t side, double& x, double& y, double otherX, double otherY)
{
    const bool onLine = side == kClipSideLeft   ? otherX == rect.xmin
                        : side == kClipSideRight ? otherX == rect.xmax
                        : side == kClipSideBottom ? otherY == rect.ymin
                                                  : otherY == rect.ymax;
    if (onLine) {
        x = otherX;
        y = otherY;
    }
}

}  // namespace

int16_t ClipSegmentToRect(const ClipRect& rect, double& x1, double& y1, double& x2, double& y2, int16_t& side1,
                          int16_t& side2)
{
    side1 = kClipSideNone;
    side2 = kClipSideNone;
    if ((x1 < rect.xmin && x2 <= rect.xmin) || (x1 > rect.xmax && x2 >= rect.xmax) ||
        (y2 < rect.ymin && y1 <= rect.ymin) || (y2 > rect.ymax && y1 >= rect.ymax))
        return 0;
    const Region region1 = RegionOf(rect, x1, y1);
    const Region region2 = RegionOf(rect, x2, y2);
    if (region1.IsInside() && region2.IsInside())
        return 1;
    // Both ends move with the slope of the unclipped segment.
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    if (!region1.IsInside()) {
        side1 = MoveOntoRect(rect, region1, x1, y1, dx, dy, region2.IsInside());
        if (side1 == kClipSideNone)
            return 0;
        if (region2.IsInside())
            TakeOtherEndOnSideLine(rect, side1, x1, y1, x2, y2);
    }
    if (!region2.IsInside()) {
        side2 = MoveOntoRect(rect, region2, x2, y2, dx, dy, true);
        if (side2 == kClipSideNone)
            return 0;
        TakeOtherEndOnSideLine(rect, side2, x2, y2, x1, y1);
    }
    return 1;
}

// ---- Corner passes ----

namespace {

// True when the point lies left of the line from D1 to D2, a point on the line counting as the ties
// say for the part of the line beyond the nearer end.
bool LeftOfDiagonal(const Point2d& point, const Point2d& d1, const Point2d& d2, DiagonalTies ties)
{
    const double ex = d2.x - d1.x;
    const double ey = d2.y - d1.y;
    const double cross = ex * (point.y - d1.y) - ey * (point.x - d1.x);
    if (cross != 0.0)
        return cross > 0.0;
    const double along = ex * (point.x - d1.x) + ey * (point.y - d1.y);
    return along < (ex * ex + ey * ey) / 2.0 ? ties.leftBeyondStart : ties.leftBeyondEnd;
}

}  // namespace

int CrossDiagonal(const Point2d& p, const Point2d& q, const Point2d& d1, const Point2d& d2, DiagonalTies ties)
{
    if (LeftOfDiagonal(p, d1, d2, ties) == LeftOfDiagonal(q, d1, d2, ties))
        return 0;
    const double d = (q.x - p.x) * (d1.y - d2.y) - (q.y - p.y) * (d1.x - d2.x);
    if (d == 0.0)
        return 0;
    const double u = ((q.x - p.x) * (d1.y - p.y) - (q.y - p.y) * (d1.x - p.x)) / d;
    if (u <= 1e-7)
        return -1;
    if (u >= 0.9999999)
        return 1;
    return 0;
}

void CornerPassCounts::SetUp(const ClipRect& rect)
{
    diagonal1[0] = RectCorner(rect, kCornerBottomLeft);
    diagonal1[1] = RectCorner(rect, kCornerTopRight);
    diagonal2[0] = RectCorner(rect, kCornerTopLeft);
    diagonal2[1] = RectCorner(rect, kCornerBottomRight);
    Clear();
}

void CornerPassCounts::Clear()
{
    std::fill(std::begin(passes), std::end(passes), 0);
    lastCorner = kNoCorner;
}

void CornerPassCounts::Add(const CornerPassCounts& other)
{
    for (int corner = 0; corner < 4; ++corner)
        passes[corner] += other.passes[corner];
}

int CornerPassCounts::CountPasses(const Point2d& p, const Point2d& q)
{
    int counted = kNoCorner;
    const auto count = [&](int corner) {
        ++passes[corner];
        lastCorner = corner;
        counted = corner;
    };
    // Ties: the left of bottom-left to top-right is the upper-left, so both ends count to the right
    // (bottom and right regions); the left of top-left to bottom-right is the upper-right, the top
    // region beyond the top-left, the bottom region lying right beyond the bottom-right.
    const int cross1 = CrossDiagonal(p, q, diagonal1[0], diagonal1[1], {false, false});
    if (cross1 != 0)
        count(cross1 < 0 ? kCornerBottomLeft : kCornerTopRight);
    const int cross2 = CrossDiagonal(p, q, diagonal2[0], diagonal2[1], {true, false});
    if (cross2 != 0)
        count(cross2 < 0 ? kCornerTopLeft : kCornerBottomRight);
    return counted;
}

// ---- Polygons ----

namespace {

// The longest piece, relative to the coordinates, that rounding can make of a single point.
constexpr double kRoundingSliver = 1e-12;

// One run of a polygon clipper over the edges of one polygon. Each edge is clipped; the clipped
// pieces are appended in order, and between an exit from the rectangle and the next entry the
// boundary is walked, appending the corners passed. With byRegions the direction of each walk comes
// from the corner passes of the outside stretch; otherwise the walk always runs counter-clockwise.
class PolygonClipRun {
public:
    PolygonClipRun(const ClipRect& rect, bool byRegions, std::vector<ClipVertex>& out)
        : rect_(rect), byRegions_(byRegions), out_(out)
    {
        counts_.SetUp(rect);
        before_.SetUp(rect);
    }

    bool Run(std::span<const ClipVertex> polygon)
    {
        out_.clear();
        const size_t n = polygon.size();
        for (size_t i = 0; i < n; ++i)
            ClipEdge(polygon[i], polygon[i + 1 == n ? 0 : i + 1]);
        if (firstEntrySide_ != kClipSideNone) {
            counts_.Add(before_);  // the ring's last stretch continues into its first
            Walk(lastExitSide_, firstEntrySide_, firstEntryPoint_);
        }
        if (!out_.empty())
            return true;
        return EncloseRectangle(polygon);
    }

private:
    void ClipEdge(const ClipVertex& p, const ClipVertex& q)
    {
        double x1 = p.x, y1 = p.y, x2 = q.x, y2 = q.y;
        int16_t side1 = kClipSideNone, side2 = kClipSideNone;
        // An edge from outside to outside that only touches a corner leaves a point (or a sliver that
        // rounding made of it): it passes the corner like an edge that misses, with no entry or exit.
        const bool clipped = ClipSegmentToRect(rect_, x1, y1, x2, y2, side1, side2) != 0;
        const double scale = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(q.x), std::fabs(q.y), 1.0});
        const bool touch = side1 != kClipSideNone && side2 != kClipSideNone
            && std::fabs(x2 - x1) + std::fabs(y2 - y1) <= kRoundingSliver * scale;
        if (!clipped || touch) {
            CountPasses(p, q);
            return;
        }
        if (byRegions_) {
            SnapOntoCorner(side1, x1, y1, scale);
            SnapOntoCorner(side2, x2, y2, scale);
            side1 = CornerAsSideLine(side1, x1, y1);
            side2 = CornerAsSideLine(side2, x2, y2);
        }
        // Only the parts of the edge outside the rectangle can pass a corner: the one before a moved
        // first point counts for the stretch that this entry closes, the one after a moved second
        // point for the stretch that this exit opens.
        if (side1 != kClipSideNone)
            CountPasses(p, Point2d(x1, y1));
        const int16_t entrySide = side1 != kClipSideNone ? side1 : SideLineOf(rect_, x1, y1);
        if (entrySide != kClipSideNone) {
            const ClipVertex entryPoint(x1, y1, p.z);
            if (!eventSeen_) {
                eventSeen_ = true;
                firstEntrySide_ = entrySide;
                firstEntryPoint_ = entryPoint;
                before_ = counts_;
                counts_.Clear();
            } else {
                Walk(lastExitSide_, entrySide, entryPoint);
            }
            out_.push_back(entryPoint);
        }
        out_.emplace_back(x2, y2, q.z);
        if (side2 != kClipSideNone)
            CountPasses(Point2d(x2, y2), q);
        const int16_t exitSide = side2 != kClipSideNone ? side2 : SideLineOf(rect_, x2, y2);
        if (exitSide != kClipSideNone) {
            eventSeen_ = true;
            lastExitSide_ = exitSide;
        }
    }

    // A point moved onto a side within rounding of a corner is the corner: an edge through the corner
    // from outside lands there, and the corner passes count it there.
    void SnapOntoCorner(int16_t side, double& x, double& y, double scale) const
    {
        if (side == kClipSideNone)
            return;
        const double cornerX = std::fabs(x - rect_.xmin) < std::fabs(x - rect_.xmax) ? rect_.xmin : rect_.xmax;
        const double cornerY = std::fabs(y - rect_.ymin) < std::fabs(y - rect_.ymax) ? rect_.ymin : rect_.ymax;
        if (std::fabs(x - cornerX) + std::fabs(y - cornerY) <= kRoundingSliver * scale) {
            x = cornerX;
            y = cornerY;
        }
    }

    // A point moved onto a corner takes the side that SideLineOf gives the corner, the side whose
    // region the corner pass counts take the corner to be in.
    int16_t CornerAsSideLine(int16_t side, double x, double y) const
    {
        const bool atCorner = (x == rect_.xmin || x == rect_.xmax) && (y == rect_.ymin || y == rect_.ymax);
        return side != kClipSideNone && atCorner ? SideLineOf(rect_, x, y) : side;
    }

    void CountPasses(const Point2d& from, const Point2d& to)
    {
        if (byRegions_)
            counts_.CountPasses(from, to);
    }

    void AppendCorner(int corner) { out_.push_back(RectCorner(rect_, corner)); }

    void WalkCounterClockwise(int16_t from, int16_t to)
    {
        for (int16_t side = from; side != to; side = NextSide(side))
            AppendCorner(CornerAfterSide(side));
    }

    void WalkClockwise(int16_t from, int16_t to)
    {
        for (int16_t side = from; side != to; side = static_cast<int16_t>(side == 1 ? 4 : side - 1))
            AppendCorner(CornerBeforeSide(side));
    }

    // From the last exit, on side `exitSide`, to the entry at `entry` on side `entrySide`.
    void Walk(int16_t exitSide, int16_t entrySide, const ClipVertex& entry)
    {
        if (exitSide < kClipSideBottom || exitSide > kClipSideLeft)
            return;  // no exit yet: nothing to close
        if (!byRegions_) {
            WalkCounterClockwise(exitSide, entrySide);
            return;
        }
        if (exitSide != entrySide) {
            if (counts_.passes[CornerAfterSide(exitSide)] % 2 != 0)
                WalkCounterClockwise(exitSide, entrySide);
            else
                WalkClockwise(exitSide, entrySide);
        } else if (counts_.passes[kCornerBottomLeft] % 2 != 0) {
            WalkAround(exitSide, entry);
        }
        counts_.Clear();
    }

    // The outside stretch went around the whole rectangle and came back to the side it left: all four
    // corners, in the direction that leads from the exit to the entry the long way round.
    void WalkAround(int16_t side, const ClipVertex& entry)
    {
        const ClipVertex last = out_.empty() ? entry : out_.back();
        bool entryAhead = false;
        switch (side) {
        case kClipSideBottom:
            entryAhead = entry.x >= last.x;
            break;
        case kClipSideRight:
            entryAhead = entry.y >= last.y;
            break;
        case kClipSideTop:
            entryAhead = entry.x <= last.x;
            break;
        default:
            entryAhead = entry.y <= last.y;
            break;
        }
        for (int step = 0; step < 4; ++step) {
            if (entryAhead)
                AppendCorner((CornerBeforeSide(side) + 4 - step) % 4);
            else
                AppendCorner((CornerAfterSide(side) + step) % 4);
        }
    }

    // Nothing of the outline lies in the rectangle: the result is the rectangle when the polygon
    // encloses it.
    bool EncloseRectangle(std::span<const ClipVertex> polygon)
    {
        if (byRegions_) {
            if (counts_.passes[kCornerBottomRight] % 2 == 0)
                return false;
            for (int corner : {kCornerBottomRight, kCornerTopRight, kCornerTopLeft, kCornerBottomLeft})
                AppendCorner(corner);
            return true;
        }
        const double centreX = (rect_.xmin + rect_.xmax) / 2.0;
        const double centreY = (rect_.ymin + rect_.ymax) / 2.0;
        const int16_t where =
            PointInTracePolygon(centreX, centreY, polygon.data(), static_cast<int>(polygon.size()));
        if (where != 1 && where != 2)
            return false;
        for (int corner = kCornerBottomLeft; corner <= kCornerTopLeft; ++corner)
            AppendCorner(corner);
        return true;
    }

    const ClipRect& rect_;
    const bool byRegions_;
    std::vector<ClipVertex>& out_;
    CornerPassCounts counts_;  // passes of the current outside stretch
    CornerPassCounts before_;  // passes of the stretch before the first entry
    bool eventSeen_ = false;   // an entry or an exit was met
    int16_t firstEntrySide_ = kClipSideNone;  // set when the first event was an entry
    ClipVertex firstEntryPoint_;
    int16_t lastExitSide_ = kClipSideNone;
};

bool RunPolygonClip(const ClipRect& rect, bool byRegions, std::span<const ClipVertex> polygon,
                    std::vector<ClipVertex>& out)
{
    try {
        PolygonClipRun run(rect, byRegions, out);
        return run.Run(polygon);
    } catch (const std::bad_alloc&) {
        out.clear();
        return false;
    }
}

}  // namespace

bool ClipPolygonToRect(const ClipRect& rect, std::span<const ClipVertex> polygon, std::vector<ClipVertex>& out)
{
    return RunPolygonClip(rect, false, polygon, out);
}

bool ClipPolygonToRectByRegions(const ClipRect& rect, std::span<const ClipVertex> polygon,
                                std::vector<ClipVertex>& out)
{
    return RunPolygonClip(rect, true, polygon, out);
}

bool ClipPolyPolygonToRect(const ClipRect& rect, std::span<const ClipVertex> vertices, std::span<int32_t> ringSizes,
                           std::vector<ClipVertex>& out, int32_t& pieceCount)
{
    size_t total = 0;
    for (const int32_t size : ringSizes) {
        if (size < 0)
            return false;
        total += static_cast<size_t>(size);
        if (total > vertices.size())
            return false;
    }
    try {
        std::vector<ClipVertex> pieces;
        std::vector<ClipVertex> piece;
        std::vector<int32_t> pieceSizes;
        size_t start = 0;
        for (const int32_t size : ringSizes) {
            PolygonClipRun run(rect, true, piece);  // lets a lack of memory through to the catch below
            if (run.Run(vertices.subspan(start, static_cast<size_t>(size)))) {
                pieceSizes.push_back(static_cast<int32_t>(piece.size()));
                pieces.insert(pieces.end(), piece.begin(), piece.end());
            }
            start += static_cast<size_t>(size);
        }
        std::copy(pieceSizes.begin(), pieceSizes.end(), ringSizes.begin());
        pieceCount = static_cast<int32_t>(pieceSizes.size());
        out = std::move(pieces);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return pieceCount > 0;
}
