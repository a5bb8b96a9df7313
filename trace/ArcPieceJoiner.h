// Joins the pieces of one arc that the crossings of other strokes cut apart. At a crossing the
// skeleton's junction may carry the crossing stroke on through and leave the arc's pieces on either
// side with free ends: one arc comes out as a row of entities, arcs and chords of its circle. Two
// free ends that face each other across a short gap, whose pieces keep to one circle on either side
// (one of them curving along it on its own: two straight pieces meeting at a slant keep to some
// circle too), with the ink going round that circle across the gap and all along the joined
// stretch, are such pieces: their runs on the circle become one bulged segment of one polyline.
// Between close crossings a junction may draw a piece's free end aside into the crossing stroke's
// ink, a short straight segment off the circle: where only that piece's run falls short, it is read
// past that segment, which goes with the join.
// The junction may as well have passed a piece on into the crossing stroke: its polyline turns off
// the circle there. Such a turn faces the other piece as a free end would; once joined, what lay
// past the turns (the crossing stroke's pieces) goes on as a polyline of its own, and a stub past
// one turn alone, the run's end that thinning bent into the crossing's ink, goes.
// Once joined, a polyline may still carry one arc as a row of segments: its arcs with the short
// chords between close crossings that arc fitting left between them, and small hooks where a
// crossing was mended. Such a run, from one arc to another, that keeps to one circle, with the ink
// round it and the widths alike, becomes one bulged segment.
//
// Runs on the centre-line result once circles are made, in the tracer's pixel coordinates (y
// upwards) against the binarised raster the trace was made from.
#pragma once

#include "drawing/Point2d.h"
#include "trace/SegmentInkCheck.h"

#include <cstdint>
#include <vector>

class RasterImage;
class TraceInk;
class TracePolyline;
struct TraceVertex;
struct TraceVertexValues;

class ArcPieceJoiner {
public:
    // radiusLimit: the largest radius arc fitting accepts. The raster and the ink must outlive the joiner.
    ArcPieceJoiner(const RasterImage& raster, const TraceInk& ink, double radiusLimit);

    // Joins such pieces of the polylines; the polylines emptied by a join (to be deleted).
    std::vector<TracePolyline*> Join(const std::vector<TracePolyline*>& polylines);
    // Makes each run of a polyline's segments that keeps to one circle between two of its arcs,
    // with the ink round it and the widths alike, one bulged segment (see above).
    void MergeRunsOnCircles(const std::vector<TracePolyline*>& polylines) const;

private:
    // A free end of an open polyline, or a vertex where it turns off a run, and the direction
    // leaving the run there.
    struct FreeEnd {
        TracePolyline* polyline = nullptr;
        int end = 0; // the run lies after the vertex (0, as at the start) or before it (1)
        TraceVertex* vertex = nullptr;
        bool turns = false; // the polyline goes on past the vertex
        Point2d at;
        Point2d outward; // unit, once read
        bool read = false;
    };
    struct Circle {
        Point2d centre;
        double radius = 0.0;
    };
    // The segments from a free end inward that keep to a circle.
    struct Run {
        TraceVertex* inner = nullptr; // the vertex where the run ends, away from the free end
        int segments = 0;
        double length = 0.0;
        double widthLength = 0.0; // the segments' widths weighted by their lengths
        double curvedLength = 0.0; // of the bulged segments among them
    };
    // The join of two ends: one bulged segment from a's inner run vertex to b's.
    struct Bend {
        Run a;
        Run b;
        double bulge = 0.0;
    };

    class EndGrid;

    // The ends of the polylines that no other polyline's end meets, their directions not yet read.
    std::vector<FreeEnd> FreeEnds(const std::vector<TracePolyline*>& polylines);
    // The vertices where the polylines turn sharply off a run, read: a run that keeps to a circle
    // with a curved piece facing it is known only once the two are fitted (see Bends).
    static std::vector<FreeEnd> TurnsOffRuns(const std::vector<TracePolyline*>& polylines);
    static void FindTurnsOffRuns(TracePolyline* polyline, std::vector<FreeEnd>& out);
    // Reads the directions of those ends (MakeEnd); an end too short to give one loses its polyline.
    static void ReadDirections(std::vector<FreeEnd>& ends, const std::vector<size_t>& which);
    // Whether the end was one of them (a joined polyline's far ends are).
    bool WasFree(const FreeEnd& e) const;
    // The nearest end (among those with a polyline) that end i bends into, and how; -1 for none.
    int FindPartner(const std::vector<FreeEnd>& ends, const EndGrid& grid, size_t i, Bend& bend) const;
    // The end of the polyline with its direction, read over a few pixels behind it; false for a
    // polyline too short to give one.
    static bool MakeEnd(TracePolyline* polyline, int end, FreeEnd& out);
    // The free end moved past its first segment where that is a short straight one, the end that
    // a junction drew aside into a crossing's ink (it goes with the join); false for none.
    static bool PastHook(const FreeEnd& e, FreeEnd& out);
    // The direction leaving the run at e's vertex, read the same way.
    static bool ReadOutward(FreeEnd& e);
    // Whether the directions of the two ends turn alike to and from the chord between them, as
    // tangents of one circle do.
    static bool TurnsAlike(const FreeEnd& a, const FreeEnd& b, const Point2d& across, double gap);
    // Whether the two ends are pieces of one arc (see above), and how they join.
    bool Bends(const FreeEnd& a, const FreeEnd& b, Bend& bend) const;
    // The run from the end inward that keeps to the circle; its samples, from the end inward, are
    // appended to `samples` when given.
    static Run RunOnCircle(const FreeEnd& e, const Circle& circle, std::vector<Point2d>* samples);
    // Samples every couple of pixels along the polyline from the end inward, up to `length`, or
    // along its whole segments until they are that long together.
    static void SamplesFromEnd(const FreeEnd& e, double length, std::vector<Point2d>& samples, bool whole);
    // Whether the ink lies along the arc from p to q with the bulge, every pixel.
    bool InkAlongArc(const Point2d& p, const Point2d& q, double bulge) const;
    static void JoinPieces(const FreeEnd& a, const FreeEnd& b, const Bend& bend);
    // The same where one or both pieces turn off: the polylines cut at the turns, the runs joined,
    // what lay past the turns left in b's polyline; whether b's polyline was emptied.
    static bool JoinThroughTurns(const FreeEnd& a, const FreeEnd& b, const Bend& bend);
    // The same for one polyline, built anew where a run was merged.
    void MergeRunsOnCircle(TracePolyline& polyline) const;
    // The bulge of one segment from segment `first`'s start to segment `last`'s end that keeps to
    // their samples (`samples[k]`: segment k's, its end included, after its start); 0 when
    // they keep to no circle together.
    double BulgeOverRun(const std::vector<TraceVertexValues>& values, const std::vector<std::vector<Point2d>>& samples,
                        size_t first, size_t last) const;

    const TraceInk& ink_;
    SegmentInkCheck check_;
    double radiusLimit_;
    std::vector<uint64_t> freeAt_; // the positions of the free ends found at the start, sorted
};
