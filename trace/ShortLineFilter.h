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
class TracePrimitive;
class TraceResult;

class ShortLineFilter {
public:
    // Finds the lines and polylines of the result shorter than `shortest` and sorts them. The
    // raster is the binarised (1-bit) one the trace was made from; without it (or with a raster of
    // another kind) every short line counts as noise.
    ShortLineFilter(const RasterImage* raster, TraceResult& result, double shortest);

    const std::vector<TracePrimitive*>& ShortLines() const { return short_; }
    bool IsNoise(const TracePrimitive& line) const { return !kept_.contains(&line); }

private:
    std::vector<TracePrimitive*> short_;
    std::unordered_set<const TracePrimitive*> kept_;
};

// Whether the ink under the point (tracer coordinates: pixel centres on whole numbers, y upwards
// from the last row), at its pixel or one beside it, spreads `extent` pixels or more in x or in y;
// the ink is followed 8-connected only until it does.
bool InkUnderPointReaches(const RasterImage& raster, double x, double y, int32_t extent);
