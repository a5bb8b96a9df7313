// The raster half of the tracing engine. A Tracer is built over the binarised 1-bit source raster
// of one trace run (ink = bit 1) and turns it into point chains; the caller then reads the chains
// from head to tail and converts them. A tracer lives for one run and is used by one thread.
//
// A successful centre-line run shows the traced ink faded: palette entry 1 of the source becomes
// grey 210. The pixel bits of the source are never changed.
#pragma once

#include "display/PatternOverlay.h"
#include "trace/TraceChain.h"
#include "trace/TraceRegion.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class DisplayDevice;
class ProgressSink;
class RasterImage;

class Tracer {
public:
    explicit Tracer(RasterImage* source);
    virtual ~Tracer();
    Tracer(const Tracer&) = delete;
    Tracer& operator=(const Tracer&) = delete;

    // Deletes the work and mask rasters.
    void FreeWorkRasters();
    // Deletes the chains and gives their memory back.
    void ReleaseChains();
    // A fresh work copy of the source; false (no work raster) without a source or memory.
    bool MakeWorkCopy();
    // The same at twice the width and height.
    bool MakeEnlargedWorkCopy();

    // The centre-line mode: thins a work copy to a skeleton, cuts it at its junctions and follows
    // every branch into a chain. Replaces the chains of any earlier run; true when chains were made
    // to the end. With a sink, failures are posted as WM_CAD_PROCESS_RESULT (2 out of memory,
    // 10 cancelled, 20 exception).
    bool TraceCenterLine(ProgressSink* progress);
    // Junction marking and following on the thinned work raster.
    bool TraceCenterLineChains(ProgressSink* progress);
    // Moves the junction pixels of the skeleton from the work raster into the mask, which it
    // overwrites (a new mask needs no clearing first).
    bool MarkJunctions(ProgressSink* progress);
    // Makes one chain from the ink pixel (x, y); false when nothing was kept.
    bool TraceFrom(int32_t x, int32_t y);
    // Walks from the start pixel appending points; true when the start has no junction neighbour.
    bool FollowForward(TraceChain& chain, int32_t x, int32_t y);
    // Walks from the start pixel again prepending points; true when the chain has points.
    bool FollowBackward(TraceChain& chain, int32_t x, int32_t y);

    // The outline mode: follows the boundaries between ink and white along pixel edges into closed
    // chains of pixel corners (y downwards). With a region list the chains are sorted into outer
    // boundaries (one region each) and holes attached to their region, and every chain is reversed.
    // A successful edge pass fades the source's ink (palette entry 1 grey 220).
    bool TraceOutline(ProgressSink* progress, TraceRegionList* regions);
    bool TraceOutlineEdges(ProgressSink* progress);
    bool AnalyseOutline(ProgressSink* progress, TraceRegionList& regions);
    // The most recently made region whose outer chain passes through (x, y), or null.
    static TraceRegion* FindRegionOnContour(TraceRegionList& regions, double x, double y);

    // Adds fill-pattern lines over the ink to `lines`, one per run of ink on every sampled row or
    // column, across the whole pixels of the run, in the pixel coordinates of traced vertices (y
    // upwards, pixel centres on whole numbers): type 0 horizontal, 1 vertical, 2 both; any other type
    // is false. The lines are no primitives. A run fades the source's ink (palette entry 1 grey 220).
    bool Hatch(int32_t type, double spacing, std::vector<PatternLine>& lines, ProgressSink* progress);
    bool HatchRows(double spacing, std::vector<PatternLine>& lines, ProgressSink* progress);
    bool HatchColumns(double spacing, std::vector<PatternLine>& lines, ProgressSink* progress);

    // ---- Skeleton helpers that the centre-line mode does not call ----
    // Puts back a corner pixel that thinning took from a diagonal step: a pixel white in the work
    // raster but ink in the source whose work neighbours are exactly up and left (code 10), up and
    // right (18), left and down (72) or right and down (80), with work ink two pixels away in both
    // of those directions. Decisions are taken on the work raster as it was before the pass.
    // Answers the number of pixels set; 0 without a work raster.
    int32_t RepairSkeletonCorners();
    // Clears the raster and sets the pixel under every point of every chain (truncated).
    void DrawChains(RasterImage& raster) const;
    // Lengthens every chain of more than one point by one pixel at each end: the end point moves
    // one pixel further in x where its end segment runs at least one pixel in x, likewise in y.
    void LengthenChains();

    std::unique_ptr<RasterImage> work; // the skeleton being consumed; only inside the centre-line mode
    RasterImage* source;               // the caller's binarised image, not owned
    std::unique_ptr<RasterImage> mask; // the junction pixels; only while the chains are followed
    TraceChainList chains;

private:
    struct BandChains;
    // Follows a chain from every skeleton pixel left in rows first .. end - 1, in raster order,
    // into `out`; false when its row report says stop.
    bool FollowChainsInRows(int32_t first, int32_t end, BandChains& out);
    // The same over all rows in bands at once (see the definition); false when cancelled.
    bool FollowChainsInBands(ProgressSink* progress, int32_t bands);
    // One round of that between the given row edges (the first 0, the last the height), the
    // chains into `out`. In the first round the first band reports its rows to the progress;
    // after any other `out` lists the rows where skeleton is left.
    bool FollowPiecesInBands(ProgressSink* progress, const std::vector<int32_t>& edges, bool firstRound,
                             BandChains& out);
    // Moves the chains of `from` into `into`, both in the raster order of their starts, keeping it.
    static void MergeByStart(BandChains& into, BandChains& from);
    bool TraceFrom(int32_t x, int32_t y, BandChains& out);
    void PutAsidePiecesAtEdges(int32_t first, int32_t end, std::vector<std::pair<int32_t, int32_t>>& putAside);
    void Walk(TraceChain& chain, int32_t x, int32_t y, bool forward, bool startTouchesJunction);
    // Puts each end of the chain that meets a junction back on the line its straight stretch
    // before the junction runs along, where the skeleton bent it off towards the junction.
    void StraightenJunctionEnds(TraceChain& chain) const;

    // The points of the chain being followed; kept from one start to the next.
    TraceChain walked_;
    // The points of the centre-line chains: a drawing makes them by the hundred thousand.
    TraceArena chainArena_;
    // Those of the chains followed in bands of rows at once, an arena for each band.
    std::vector<std::unique_ptr<TraceArena>> bandArenas_;
};

// True for the 51 neighbour codes whose skeleton pixel is a junction.
bool IsJunctionCode(uint8_t code);
