// Which of the lines shorter than the "Delete short lines" length are noise. A short line is noise
// when the ink under it is a speck no longer than that, or when the lines beside it already trace
// every part of it (a spur that thinning left on the side of a thicker stroke). A short line that
// is the only trace of a piece of a longer stroke stays: a short stroke of lettering, or the piece
// between two junctions where thinning broke up strokes that run close together.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

class RasterImage;
class TracePolyline;
class TraceResult;

class ShortLineFilter {
public:
    // Sorts the short polylines, which belong to the result, against every polyline of the result
    // as it stands now. The raster is the binarised (1-bit) one the trace was made from; a raster
    // of another kind keeps no short line.
    ShortLineFilter(const RasterImage& raster, TraceResult& result, const std::vector<const TracePolyline*>& shortLines,
                    double shortest);

    bool IsNoise(const TracePolyline& line) const { return !kept_.contains(&line); }

private:
    std::unordered_set<const TracePolyline*> kept_;
};

// Whether the ink at the pixel (x, y) (rows from the top) spreads `extent` pixels or more in x or
// in y; the ink is followed 8-connected only until it does.
bool InkReaches(const RasterImage& raster, int32_t x, int32_t y, int32_t extent);
