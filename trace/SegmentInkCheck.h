// The last word of the ink on a traced polyline. The passes before it move vertices by rules on the
// geometry alone: straightening keeps a chord within its tolerance of the dropped vertices, arc
// fitting bends a segment through a run's fitted circle, squaring turns a segment about its middle.
// Each rule can leave a stretch of a segment beside its stroke. This check samples every segment
// about every pixel against the binarised ink and mends the ones that stray, locally: an arc over a
// straight stroke becomes straight, a chord over a curved stroke is bowed onto it, and otherwise the
// segment is split where it strays farthest, at the middle of the ink there. Paper with no ink
// within reach across the segment is a gap that connecting bridged on purpose and is left alone.
#pragma once

#include "drawing/Point2d.h"

#include <cstdint>
#include <vector>

class RasterImage;
class TracePolyline;
struct TraceVertex;

class SegmentInkCheck {
public:
    // How far outside the ink (beyond the edge of the nearest ink pixel, across the segment) a
    // sample of a segment may lie before the segment is mended: the pixel grid's half pixel that a
    // vertex on the ink's edge shows, and a pixel more.
    static constexpr double kMostOff = 1.5;

    // Where a segment lies farthest outside the ink: how far, the fraction of the segment's length
    // there, the sample there and the middle of the ink across the segment at that sample; and how
    // many samples found no ink within reach (paper, which a mend must not add to).
    struct Stray {
        double off = 0.0;
        double t = 0.0;
        Point2d at;
        Point2d middle;
        int paper = 0;
    };

    // The raster is the binarised one the trace was made from (1 bit a pixel, ink 1); it must
    // outlive the check. Points are in the tracer's pixel terms (pixel centres on whole numbers,
    // y upwards from the last row).
    explicit SegmentInkCheck(const RasterImage& raster) : raster_(raster) {}

    // Mends every segment of the polyline that strays; answers how many were mended. `checked`
    // holds the positions of its vertices when it was checked last (empty: never): a segment
    // whose ends are both still there, or have both moved (a segment that squaring turned, which
    // squaring keeps on its ink), is left alone.
    int Mend(TracePolyline& polyline, const std::vector<Point2d>& checked = {}) const;
    // The farthest stray of the segment from p to q with the bulge (0: straight), away from its ends.
    Stray Measure(const Point2d& p, const Point2d& q, double bulge) const;

private:
    // Whether the segment keeps within kMostOff of the ink at every sample Measure takes but at
    // most `paper` of them, which lie on paper with no ink in reach (Measure's answer, sooner).
    bool Fits(const Point2d& p, const Point2d& q, double bulge, int paper) const;
    // Whether every sample of the segment, taken every sixth pixel away from its ends, lies within
    // kMostOff of ink or on paper with no ink in reach (a gap): the coarse look before Measure.
    bool KeepsNearInk(const Point2d& p, const Point2d& q, double bulge) const;
    // Mends the segment from v; whether it (or the pieces it became) now keeps to the ink. The
    // segment's stray when it has just been measured.
    bool MendSegment(TracePolyline& polyline, TraceVertex* v, int depth, const Stray* measured = nullptr) const;
    // Splits the segment from v at the point (the fraction t of its length along) and mends both
    // pieces; false, unchanged, where a piece adds paper or still strays.
    bool SplitOntoInk(TracePolyline& polyline, TraceVertex* v, const Point2d& middle, double t, int paper,
                      int depth) const;
    // Bows the straight segment from v onto a curved stroke that it cuts across as a chord; false,
    // unchanged, where the ink does not follow one arc.
    bool BowOntoInk(TracePolyline& polyline, TraceVertex* v, const Stray& stray) const;
    // The bulge of the arc from p through the ink's middle across the point `on` (of a curve whose
    // direction across is `across`), or through `on` itself where no ink lies across it, to q.
    double BulgeThroughInk(const Point2d& p, const Point2d& on, const Point2d& across, const Point2d& q) const;
    // The middle of the ink across the direction `normal` at the point, within reach; false on paper.
    bool InkMiddle(const Point2d& at, const Point2d& normal, Point2d& middle, double& off) const;
    // How far across the point (either way along `across`) the nearest ink lies, in steps of a
    // quarter pixel up to the reach: 0 on ink, -1 for paper all the way.
    double InkAcross(const Point2d& point, const Point2d& across, double reach) const;
    bool IsInk(double x, double y) const;
    bool IsInkPixel(int32_t column, int32_t row) const;

    const RasterImage& raster_;
};
