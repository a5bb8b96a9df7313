// Polylines that only trace again a circle made of the same ink. When a circle is made from the
// pieces a crossing stroke cut it into, a short piece between two close crossings (often straight,
// as too short to show the curve) may be left out of it; it lies wholly within the circle's stroke
// and duplicates the circle there. Such a piece, of the circle's width, goes, unless another
// polyline's end meets one of its ends (then it may carry a stroke on past the circle).
// A polyline that crosses or meets the circle may also run on along its stroke past the junction
// to a free end (connecting carried it on round the ring, or the part of the ring that the circle
// was made without); that run traces the circle again and is cut off at the junction.
#pragma once

#include <vector>

class TraceCircle;
class TraceInk;
class TracePolyline;
struct TraceVertex;

class CircleLeftoverFilter {
public:
    // The polylines (of `polylines`) that lie wholly within the stroke of one of the circles, with
    // a width alike, no longer than half its round and with no other polyline's end at its ends
    // (to be deleted).
    static std::vector<TracePolyline*> Leftovers(const std::vector<const TraceCircle*>& circles,
                                                 const std::vector<TracePolyline*>& polylines);

    // Whether every point along the polyline lies within the circle's stroke, and its width is alike.
    static bool LiesWithin(const TracePolyline& polyline, const TraceCircle& circle);

    // A run of an open polyline's segments at one of its ends, from a vertex on to a later one.
    struct Run {
        TracePolyline* polyline;
        TraceVertex* from;
        TraceVertex* to;
    };
    // The runs at the free ends of the polylines that lie within the stroke of one of the circles,
    // with a width alike, and go along it for more than twice the stroke is wide (a stroke that only
    // ends in the ring or crosses it goes across), leaving the polyline a segment off the stroke
    // longer than a junction's hook (to be cut off). A stroke whose free end another polyline's end
    // lies near may go on there; one that goes on straight into the run, or whose ink goes on
    // straight past its end, runs along the ring where it touches the circle: each keeps its run.
    static std::vector<Run> EndRuns(const std::vector<const TraceCircle*>& circles,
                                    const std::vector<TracePolyline*>& polylines, const TraceInk& ink);
    // Cuts the run's segments off its polyline.
    static void CutOff(const Run& run);
};
