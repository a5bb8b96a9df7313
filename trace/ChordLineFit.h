// Places the kept vertices of a straightened centre line so that each straight segment follows the
// bulk of the path it replaces, not the two path points it happened to end on.
//
// Straightening keeps a chord while every point between lies within the tolerance of it, so a
// chord may run up to the tolerance off the path along its whole length. Near a crossing the
// skeleton bends into the junction: a segment through a vertex in such a bend leans or shifts off
// the stroke's axis, and squaring and joint dropping build on that. Here each segment gets the
// least-squares line through its stretch of the path (each piece of the path counting by its
// length), fitted again without the parts farther than a pixel from the first fit, so that a bend
// into a junction or a stray end does not pull it. Each vertex then moves to where the lines of its
// two segments cross when they meet at a clear angle; between near-parallel lines it takes the
// middle of its feet on both; an end takes its foot on its segment's line. A segment whose stretch
// is too short to tell a direction, or that bows like a curve, keeps its chord (one that rises by a
// pixel step or two along an axis keeps its chord's direction); a vertex never
// moves farther than the largest move (a crossing farther away falls back to the feet), and where
// a moved segment would lie farther than that from a point of its stretch, its vertices go back to
// where straightening kept them.
#pragma once

#include "drawing/Point2d.h"

#include <cstddef>
#include <vector>

class ChordLineFit {
public:
    // A stretch of path shorter than this keeps its chord.
    static constexpr double kLeastLength = 12.0;
    // Parts of the path farther than this from the first fit do not count in the second.
    static constexpr double kReach = 1.0;
    // Lines crossing at less than this many degrees are near-parallel.
    static constexpr double kLeastTurnDegrees = 5.0;
    // A stretch whose path bows off its line by more than this (a curve, which arc fitting takes
    // from the vertices on it) keeps its chord.
    static constexpr double kLargestBow = 1.0;
    // A stretch that rises by at most this many pixels across its nearer axis, and whose fitted
    // direction leads less than kPixelStepSlack off its chord's over its length, keeps the chord's
    // direction through the fitted middle: over a pixel step or two the fit tells the direction no
    // better than the chord does.
    static constexpr double kFewestSteps = 2.5;
    static constexpr double kPixelStepSlack = 0.5;

    // `path` runs through the points in order; `kept` are the indices of the vertices kept of it,
    // increasing, and `fits[k]` says whether segment k (from kept[k] to kept[k + 1]) may be laid on
    // its path (false for an arc), `fixed[k]` whether vertex k must stay. Answers the vertices'
    // positions, each moved by at most `largestMove`.
    static std::vector<Point2d> Place(const std::vector<Point2d>& path, const std::vector<size_t>& kept,
                                      const std::vector<bool>& fits, const std::vector<bool>& fixed,
                                      double largestMove);
};
