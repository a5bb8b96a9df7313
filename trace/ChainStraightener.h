// Conversion of the tracer's point chains into polylines, and of its filled regions into
// poly-polygons. On the way each chain is straightened by a greedy chord fit: the chord from the
// current point grows by doubling steps while every point between stays within the tolerance,
// and its end is then found by bisection; only the chord ends are kept. The chords of an open
// chain then join where they run on in one line (JoinChords), and its kept points move onto the
// lines of the stretches their chords replace (LayOnStretches). A closed outline chain then has its
// kept vertices moved onto the ink's edges (OutlineVertexFit), and is straightened again with a
// smaller tolerance where the chords would cut a thin stroke down to a sliver.
//
// Chain points have y downwards from the top row; a point (x, y) becomes the vertex
// (x, H - y - 1) of a raster H pixels high, so that y grows upwards.
#pragma once

#include "trace/TraceChain.h"
#include "trace/TraceRegion.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class ProgressSink;
class RasterImage;
class TracePolyline;
class TracePolyPolygon;

// Result codes of the conversions.
enum ChainConversionResult : int {
    kChainConverted = 0,     // done; a primitive may or may not be given
    kChainNotStraightened = -1,
    kChainNoMemory = -2,
    kChainTooSmall = -3,     // the polyline was rejected as too small
    kChainNoInput = -4,      // no chain, or fewer than two points
    kChainStopped = -5,      // the caller asked to stop
};

// The working state of straightening one chain: its points (a chord end may be corrected in
// place, so that the corrected point also starts the next chord), the tolerance and the largest
// doubling step.
class ChainStraightener {
public:
    ChainStraightener(double tolerance, uint32_t stepLimit);

    // Fills `kept` with copies of the points that the straightened chain keeps (and, when asked,
    // `keptIndices` with their indices in the chain); false for fewer than two points.
    bool StraightenChain(const TraceChain& chain, std::vector<TracePoint>& kept,
                         std::vector<size_t>* keptIndices = nullptr);
    // The same for the points of a chain already copied out of it.
    bool StraightenPoints(const std::vector<TracePoint>& points, bool closed, std::vector<TracePoint>& kept,
                          std::vector<size_t>* keptIndices);

    // On the loaded points: the point that ends the chord from index `start`, with `next` the
    // index where the next chord starts.
    const TracePoint* FindChordEnd(size_t start, size_t& next);
    // The end point when every point strictly between the two indices lies within the tolerance
    // of the chord; null otherwise.
    const TracePoint* TestChord(size_t start, size_t end) const;
    // Moves the chord's end point by one pixel onto the line of an axis-parallel run next to it.
    void CorrectChordEnd(size_t start, size_t end);
    // Joins the chords of an open chain (the points and indices StraightenChain kept) where the
    // kept points between lie within the tolerance, and splits a joined chord again at the loaded
    // point that strays farthest beyond it: no chord cuts across the points it replaces, and the
    // chain keeps no more vertices than it had.
    void JoinChords(std::vector<TracePoint>& kept, std::vector<size_t>& keptIndices) const;

    // Moves the kept points of an open chain onto the lines of the stretches of loaded points that
    // their chords replace (ChordLineFit), so that a chord follows its stretch's axis rather than
    // the two pixels it happened to end on. A chain shorter than 40 px keeps its points.
    void LayOnStretches(std::vector<TracePoint>& kept, const std::vector<size_t>& keptIndices) const;

    // Loads the points to work on (StraightenChain does this itself).
    void Load(const TraceChain& chain);
    const std::vector<TracePoint>& Points() const { return points_; }

private:
    // Appends the end of the chord, and before it the ends of the pieces it splits into where a
    // loaded point between strays beyond the tolerance.
    void SplitChord(size_t start, size_t end, std::vector<size_t>& indices) const;
    bool StraightenLoaded(bool closed, std::vector<TracePoint>& kept, std::vector<size_t>* keptIndices);

    std::vector<TracePoint> points_;
    size_t last_ = 0;
    double tolerance_;
    uint32_t stepLimit_;
};

// Makes the straightened polyline of a chain (ownership passes to the caller through `out`, which
// is null unless one is made). `raster` gives the height for the flip; the resolution is in
// pixels per inch. The settings (tolerance, method, step limit) are those of TraceSettings.
int ConvertChainToPolyline(const TraceChain* chain, const RasterImage* raster, TracePolyline*& out,
                           double pixelsPerInch);

// Converts every chain as ConvertChainToPolyline does, in bands of chains on several threads
// (`threads` 0: one per processor); polylines[i] is made of chains[i], or null. Each chain is
// converted on its own, so the polylines are those of one chain after the other. The calling
// thread converts the first band and after each of its chains calls `progress` with the share of
// its band done (0 to 1); a false answer stops every band. kChainConverted, kChainStopped or
// kChainNoMemory (no polylines are given then).
int ConvertChainsToPolylines(std::span<const TraceChain* const> chains, const RasterImage* raster,
                             double pixelsPerInch, std::vector<std::unique_ptr<TracePolyline>>& polylines,
                             const std::function<bool(double)>& progress, int32_t threads = 0);

// Makes the poly-polygon of a region: the outer chain and the holes, each a closed ring, with the
// holes that stick out of the outer ring dropped. With a sink, every converted chain counts one
// ring and reports the position ringCounter * progressStep.
int ConvertRegionToPolyPolygon(const TraceRegion* region, const RasterImage* raster, TracePolyPolygon*& out,
                               double pixelsPerInch, ProgressSink* sink, int32_t& ringCounter, double progressStep);
