// A slow, literal twin of the outline edge pass: every white pixel next to ink, every attach
// walking the whole chain list from head to tail. The fast pass must give the same chains.
#pragma once

#include "raster/RasterImage.h"
#include "trace/PixelNeighbourhood.h"
#include "trace/TraceChain.h"

#include <iterator>

namespace outline_reference {

// A corner between pixels: the edge pass only builds points at pixel centre ± 0.5.
struct P {
    double x, y;
};

// Exact comparison is enough because every coordinate is an integer plus 0.5, which a double holds
// exactly.
inline bool Same(const TracePoint& t, const P& p)
{
    return t.x == p.x && t.y == p.y;
}

// When the end's last edge runs the same way as the new one, the end point slides along to `to`
// instead of adding a vertex, so chains keep only their corners. For example, a horizontal end at
// (1.5, 0.5) extended horizontally to (2.5, 0.5) is moved rather than followed by a new point. The
// end's flag then records the new edge's direction.
inline void ExtendEnd(TraceChain& s, bool tail, const P& to, bool horizontalEdge)
{
    bool& flag = tail ? s.tailHorizontal : s.headHorizontal;
    if (flag == horizontalEdge) {
        TracePoint& e = tail ? s.points.back() : s.points.front();
        e.x = to.x;
        e.y = to.y;
    } else if (tail) {
        s.AppendPoint(to.x, to.y);
    } else {
        s.PrependPoint(to.x, to.y);
    }
    flag = horizontalEdge;
}

// Walks every open chain from head to tail and looks at one end per chain. The first chain
// touching a or b is extended to the other point and closed if its far end lands there. A later
// chain touching the edge is offered to JoinChains with the first one. Returns false only when no
// chain touched the edge.
inline bool AttachHorizontal(TraceChainList& chains, const P& a, const P& b)
{
    TraceChain* last = nullptr;
    bool extended = false;
    for (auto it = chains.begin(); it != chains.end(); ++it) {
        TraceChain& s = *it;
        if (s.closed)
            continue;
        for (const bool tail : {false, true}) {
            const TracePoint& end = tail ? s.points.back() : s.points.front();
            const bool onA = Same(end, a);
            if (!onA && !Same(end, b))
                continue;
            const P other = onA ? b : a;
            // The edge already extended `last`. If JoinChains accepts this chain, it leaves the
            // list and the attach ends here.
            if (last && JoinChains(*last, s)) {
                chains.erase(it);
                return true;
            }
            ExtendEnd(s, tail, other, true);
            extended = true;
            // The chain's other end now sits on the point just reached, so the outline is a closed
            // loop.
            if (Same(tail ? s.points.front() : s.points.back(), other)) {
                s.closed = true;
                return true;
            }
            last = &s;
            break;
        }
    }
    return extended;
}

// Unlike horizontal edges, a vertical edge only extends the first open chain end it touches: it
// never joins two chains or closes one.
inline bool AttachVertical(TraceChainList& chains, const P& a, const P& b)
{
    for (TraceChain& s : chains) {
        if (s.closed)
            continue;
        for (const bool tail : {false, true}) {
            const TracePoint& end = tail ? s.points.back() : s.points.front();
            if (Same(end, a)) {
                ExtendEnd(s, tail, b, false);
                return true;
            }
            if (Same(end, b)) {
                ExtendEnd(s, tail, a, false);
                return true;
            }
        }
    }
    return false;
}

// Both end flags take the edge's direction, so the next collinear edge at either end slides that
// point.
inline void NewChain(TraceChainList& chains, const P& a, const P& b, bool horizontal, bool hole)
{
    TraceChain& c = chains.emplace_back();
    c.AppendPoint(a.x, a.y);
    c.AppendPoint(b.x, b.y);
    c.headHorizontal = c.tailHorizontal = horizontal;
    c.hole = hole;
}

// Scans one pixel beyond every side, so ink on the border still gets its outer edges; IsInkPixel
// is false outside the raster. For each paper pixel, every ink 4-neighbour gives the shared pixel
// side as an edge: c0 to c3 run top-right, top-left, bottom-left, bottom-right with y growing
// down. Edges are attached in row-major order and, within a pixel, up, left, right, down. Only
// edges with ink above are marked as holes.
inline TraceChainList TraceEdges(const RasterImage& raster)
{
    TraceChainList chains;
    for (int32_t y = -1; y <= raster.Height(); ++y) {
        for (int32_t x = -1; x <= raster.Width(); ++x) {
            if (IsInkPixel(raster, x, y))
                continue;
            const bool up = IsInkPixel(raster, x, y - 1), left = IsInkPixel(raster, x - 1, y);
            const bool right = IsInkPixel(raster, x + 1, y), down = IsInkPixel(raster, x, y + 1);
            const P c0{x + 0.5, y - 0.5}, c1{x - 0.5, y - 0.5}, c2{x - 0.5, y + 0.5}, c3{x + 0.5, y + 0.5};
            if (up && !AttachHorizontal(chains, c0, c1))
                NewChain(chains, c0, c1, true, true);
            if (left && !AttachVertical(chains, c1, c2))
                NewChain(chains, c1, c2, false, false);
            if (right && !AttachVertical(chains, c0, c3))
                NewChain(chains, c0, c3, false, false);
            if (down && !AttachHorizontal(chains, c2, c3))
                NewChain(chains, c2, c3, true, false);
        }
    }
    return chains;
}

} // namespace outline_reference
