// Joins the two pieces of a straight stroke that thinning cut where the stroke ran along or into
// another stroke at a shallow angle: over that stretch their inks are one band, whose skeleton
// belongs to the other stroke, and the junctions at both of its ends leave this stroke's pieces
// unjoined. Two free ends whose straight runs lie on one line and face each other across ink are
// such pieces; they are joined by one straight segment.
#pragma once

#include "trace/TraceGeometry.h"

#include <vector>

class TraceInk;
class TracePolyline;

class StraightPieceJoiner {
public:
    explicit StraightPieceJoiner(const TraceInk& ink) : ink_(ink) {}

    // Joins such pieces of the polylines; the polylines emptied by a join (to be deleted).
    std::vector<TracePolyline*> Join(const std::vector<TracePolyline*>& polylines);

private:
    // A free end with a straight run behind it.
    struct StraightEnd {
        TracePolyline* polyline = nullptr;
        int end = 0;     // 0 the start, 1 the end
        Point2d at;      // the end vertex
        Point2d behind;  // where the straight run behind it ends
        Point2d outward; // unit direction leaving the polyline at the end
    };

    static bool FindStraightEnd(TracePolyline* polyline, int end, StraightEnd& out);
    bool Continues(const StraightEnd& a, const StraightEnd& b) const;
    static void JoinPieces(const StraightEnd& a, const StraightEnd& b);

    const TraceInk& ink_;
};
