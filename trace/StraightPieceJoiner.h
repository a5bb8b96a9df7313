// Joins the two pieces of a straight stroke that thinning cut where the stroke ran along or into
// another stroke at a shallow angle: over that stretch their inks are one band, whose skeleton
// belongs to the other stroke, and the junctions at both of its ends leave this stroke's pieces
// unjoined. Two free ends whose straight runs lie on one line and face each other across ink are
// such pieces; they are joined by one straight segment.
//
// Joined once more at the end of the trace, after later passes cut pieces off at crossings and set
// ends on their strokes' lines, the two runs and the segment between them become one segment
// where they all keep within a pixel of it; an end's run is then also read past a short hook at
// the end, or a longer straight one close to the run's line, which the join drops, and pieces
// that run on past each other's ends on that segment are joined as well. A junction may also have
// carried a polyline on from the stroke's piece into the crossing stroke: where a free end faces
// such a turn, the polyline is cut there, its run joined to the free end's piece, and what lay
// past the turn stays a polyline of its own.
#pragma once

#include "trace/TraceGeometry.h"

#include <vector>

class TraceInk;
class TracePolyline;
struct TraceVertex;
struct TraceVertexValues;

class StraightPieceJoiner {
public:
    enum class Seam {
        kSegmentBetween,   // the join is a segment of its own
        kOneSegmentThrough // the runs and the join become one segment where they lie on it
    };

    explicit StraightPieceJoiner(const TraceInk& ink, Seam seam = Seam::kSegmentBetween) : ink_(ink), seam_(seam) {}

    // Joins such pieces of the polylines; the polylines emptied by a join (to be deleted). Each
    // polyline takes part in one join at most.
    std::vector<TracePolyline*> Join(const std::vector<TracePolyline*>& polylines);

    // The polylines that took in another by the last Join.
    const std::vector<TracePolyline*>& Joined() const { return joined_; }

private:
    // A free end with a straight run behind it.
    struct StraightEnd {
        TracePolyline* polyline = nullptr;
        int end = 0;     // 0 the start, 1 the end
        Point2d at;      // the end vertex
        Point2d behind;  // where the straight run behind it ends
        Point2d outward; // unit direction leaving the polyline at the end
        TraceVertex* far = nullptr;  // the vertex at `behind`
        TraceVertex* hook = nullptr; // the polyline's end vertex, when `at` lies before it
        // Late joins: the vertex inside the polyline where it turns off the run (at `at`); the run
        // lies after it (end 0, as at the start) or before it (1).
        TraceVertex* turn = nullptr;
    };

    // The polyline's end as a straight end; read past a hook at the end when `pastHook`.
    static bool FindStraightEnd(TracePolyline* polyline, int end, bool pastHook, StraightEnd& out);
    // The straight run behind the vertex e, read from the polyline's end `end` inwards.
    static bool FindStraightRun(TracePolyline* polyline, int end, TraceVertex* e, StraightEnd& out);
    // The vertices inside the polyline where it turns off a straight run, as ends of those runs.
    static void FindTurns(TracePolyline* polyline, std::vector<StraightEnd>& out);
    // The ends of the polylines: their free ends, then (late joins) their turns.
    std::vector<StraightEnd> FindEnds(const std::vector<TracePolyline*>& polylines) const;
    bool Continues(const StraightEnd& a, const StraightEnd& b) const;
    // How far the two pieces may run on past each other's ends: late joins only.
    double MostOverlap() const;
    // Whether both runs keep within a pixel of the segment from a's far vertex to b's, unbulged.
    static bool OnOneSegment(const StraightEnd& a, const StraightEnd& b);
    // The same of one of them, `run` (a or b).
    static bool RunOnChord(const StraightEnd& run, const StraightEnd& a, const StraightEnd& b);
    void JoinPieces(const StraightEnd& a, const StraightEnd& b) const;
    // Joins the free end a to the run before b's turn; what lay past the turn stays in b's
    // polyline, less its stretch along a's line (a's piece traced twice); whether that emptied it.
    bool JoinAtTurn(const StraightEnd& a, const StraightEnd& b) const;
    // Drops the vertices of what lay past the turn (the last value where `turnIsLast`, else the
    // first) that lie on a's line from the turn on, beside what the join keeps there: a's run, the
    // gap to the turn and the run from the turn (`run`, which holds the turn at its first value
    // where `turnIsLast`, else at its last) as far as it keeps to the line; none left when that is
    // all.
    static void DropStretchOnLine(std::vector<TraceVertexValues>& past, bool turnIsLast,
                                  const std::vector<TraceVertexValues>& run, const StraightEnd& a);
    static void DropHook(TracePolyline& polyline, TraceVertex* hook);
    // Replaces the joined runs, from a's far vertex to b's, by one segment.
    static void MakeOneSegment(TracePolyline& joined, const StraightEnd& a, const StraightEnd& b);

    const TraceInk& ink_;
    Seam seam_;
    std::vector<TracePolyline*> joined_;
};
