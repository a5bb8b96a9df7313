// Mends straight strokes that the junctions of a crossing passed on to the wrong pieces. Where
// several strokes cross close together, a thin stroke's run may come out of the crossing joined to
// a crossing stroke (the polyline turns sharply there), while the run that goes on straight on the
// far side ends free, or turns onto another crossing stroke itself; pieces freed later (a ring's
// pieces taken into its circle) leave the same free ends facing each other across a stroke. Two
// such places whose straight runs lie on one line, face each other across ink and carry the same
// width are put back together: the runs are joined into one polyline that goes straight through,
// and what lay beyond the turns (the pieces of the crossing strokes) goes into the other one.
// Between two close crossings the stroke's stretch may be left a polyline of its own, too short to
// give a line: it joins a run whose line it lies on all its length. A free end that thinning bent
// into the crossing's ink, by less than a turn, is read without that hook, which goes; so is a turn
// that the junction drew a short step off the line. At a shallow crossing, where the polyline runs
// along the merged ink of both strokes before it turns, the turn is read past that ink.
//
// Two straight strokes crossing at a few degrees share their ink over a long stretch, which
// thinning leaves as one line down its middle. The junctions at its two ends may pass one stroke
// on into the other: a polyline comes along one stroke, runs down the middle and leaves along the
// other, while the other halves of both strokes end free where the middle starts. Where those two
// free ends each lie on the line of the polyline's far run, the strokes are put back together,
// each straight through the shared ink, and the middle goes.
#pragma once

#include "trace/TraceGeometry.h"

#include <vector>

class PointCellGrid;
class TraceInk;
class TracePolyline;
struct TraceVertex;

class CrossingRepairer {
public:
    explicit CrossingRepairer(const TraceInk& ink) : ink_(ink) {}

    // Mends the sharper crossings among the open polylines; the polylines emptied (to be deleted).
    std::vector<TracePolyline*> Repair(const std::vector<TracePolyline*>& polylines);
    // Mends shallow crossings among the open polylines (before arcs are fitted to the bent ones);
    // the polylines emptied (to be deleted).
    std::vector<TracePolyline*> RepairShallowCrossings(const std::vector<TracePolyline*>& polylines) const;

private:
    // Where a straight run of a polyline stops: at a free end, or at a vertex where the polyline
    // turns sharply away from the run's line.
    struct RunEnd {
        TracePolyline* polyline = nullptr;
        const TraceVertex* vertex = nullptr; // where the run stops
        bool forward = false; // the run lies before the vertex (it is reached going along next links)
        bool turns = false;   // the polyline goes on past the vertex
        bool hooked = false;  // it goes on past the vertex only by the free end's short hook, which goes
        bool piece = false;   // the run is a whole polyline shorter than a run, between two crossings
        bool stepped = false; // the polyline turns at the next vertex, a short step off the run's line
        Point2d at;           // the vertex
        Point2d behind;       // where the run ends away from the vertex
        Point2d outward;      // unit direction of the run, leaving it at the vertex
        double width = 0.0;   // the run's width
    };

    static std::vector<RunEnd> GatherRunEnds(const std::vector<TracePolyline*>& polylines);
    // Of each place, the index of the place it continues into, or -1.
    std::vector<int> FindPartners(const std::vector<RunEnd>& ends) const;
    static void FindRunEnds(TracePolyline* polyline, std::vector<RunEnd>& out);
    static void AddTurn(const RunEnd& run, std::vector<RunEnd>& out);
    static bool ReadFreeEndRun(const TraceVertex* end, bool forward, const TraceVertex* stop, RunEnd& out);
    // The run behind the vertex; at a free end it may be the whole polyline, shorter than a run.
    static bool ReadRun(const TraceVertex* vertex, bool forward, const TraceVertex* stop, RunEnd& out,
                        bool atFreeEnd = false);
    // Whether the polyline, going on past the vertex (toward tailEnd), turns off the run's line.
    static bool TurnsOff(const TraceVertex* vertex, const TraceVertex* tailEnd, bool forward, const RunEnd& run);
    static bool OnOneLine(const RunEnd& a, const RunEnd& b);
    static bool PieceOnRunsLine(const RunEnd& run, const RunEnd& piece);
    static bool LiesBeyondPiece(const RunEnd& from, const RunEnd& piece, const RunEnd& other);
    // Widths alike: within a pixel, or a share of the wider for wide strokes, or both thin.
    static bool WidthsAlike(const RunEnd& a, const RunEnd& b);
    bool Continues(const RunEnd& a, const RunEnd& b) const;
    static void Rejoin(const RunEnd& a, const RunEnd& b, std::vector<TracePolyline*>& emptied);

    // A polyline that comes along one stroke of a shallow crossing and leaves along the other: its
    // run up to its vertex `into` and its run from its vertex `outOf` on, and the free ends (places
    // in the list of free ends) that continue them across the crossing.
    struct ShallowCrossing {
        TracePolyline* through = nullptr;
        size_t into = 0, outOf = 0;
        int continuesBefore = -1, continuesAfter = -1;
    };
    static bool ReadRunBeforeAnyHook(const TraceVertex* end, bool forward, const TraceVertex* stop, RunEnd& out);
    static bool OnOneLineAcrossCrossing(const RunEnd& a, const RunEnd& b, double strokes);
    static bool SharesInkBetween(const TraceVertex* into, const TraceVertex* outOf, const RunEnd& before,
                                 const RunEnd& after);
    // The runs behind a polyline's free ends (and their hooks, of any turn).
    static void ReadFreeEnds(TracePolyline* polyline, std::vector<RunEnd>& out);
    bool FindShallowCrossing(TracePolyline* polyline, const std::vector<RunEnd>& freeEnds,
                             const PointCellGrid& grid, ShallowCrossing& out) const;
    // The free end that continues the run across the crossing and ends where the polyline's
    // other run leaves the shared ink at `near`; -1 for none or more than one.
    int FreeEndContinuing(const RunEnd& run, const Point2d& near, const RunEnd& other,
                          const std::vector<RunEnd>& freeEnds, const PointCellGrid& grid) const;
    static void SwapAcrossShallowCrossing(ShallowCrossing crossing, const std::vector<RunEnd>& freeEnds,
                                          std::vector<TracePolyline*>& emptied);

    const TraceInk& ink_;
};
