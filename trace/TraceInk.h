// The binarised raster a trace was made from, seen in the tracer's pixel coordinates (a pixel's
// centre at whole x and y, y upwards from the last row): whether a point or a segment that a
// post-processing pass means to put lies on the ink. The passes move vertices by rules on the
// geometry alone; where such a rule would put a line into empty paper, the ink says so.
#pragma once

#include "drawing/Point2d.h"
#include "raster/RasterImage.h"
#include "trace/PixelNeighbourhood.h"

#include <cmath>
#include <cstdint>
#include <optional>

class TraceInk {
public:
    // The raster must outlive this view.
    explicit TraceInk(const RasterImage& raster) : raster_(raster) {}

    // Whether the centre of an ink pixel lies within `reach` pixels of the point.
    bool Near(const Point2d& point, double reach) const;
    // Whether the pixel whose centre lies nearest the point is ink.
    bool At(const Point2d& point) const
    {
        return IsInk(NearestWhole(point.x), NearestWhole(point.y));
    }
    // Whether every point of the segment from a to b, taken every half pixel, is Near ink.
    bool Along(const Point2d& a, const Point2d& b, double reach) const;

    // The edges of a run of ink across a line, as offsets from a point along the line's unit normal.
    struct Edges {
        double low = 0.0;
        double high = 0.0;

        double Middle() const { return (low + high) / 2.0; }
        double Width() const { return high - low; }
    };
    // The steps the edges are read in: each lies halfway between the last step on ink and the first
    // off it.
    static constexpr double kEdgeStep = 0.25;
    // The run of ink across the line through `at` along `normal` that lies nearest `at`, within
    // `nearest` pixels; none where no ink lies that near or the run is longer than `longest`.
    std::optional<Edges> EdgesAcross(const Point2d& at, const Point2d& normal, double nearest, double longest) const;

    // std::lround without the library call: the passes read the ink at millions of points.
    static int32_t NearestWhole(double v)
    {
        // Far out of the raster (or not a number) the library's answer is kept.
        if (!(std::fabs(v) < 1e9))
            return static_cast<int32_t>(std::lround(v));
        const auto whole = static_cast<int64_t>(v); // towards zero
        const double fraction = v - static_cast<double>(whole); // exact
        return static_cast<int32_t>(whole + (fraction >= 0.5 ? 1 : 0) - (fraction <= -0.5 ? 1 : 0));
    }

private:
    bool IsInk(int32_t column, int32_t y) const { return IsInkPixel(raster_, column, raster_.Height() - 1 - y); }

    const RasterImage& raster_;
};
