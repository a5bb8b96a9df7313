// Polylines that only trace again a circle made of the same ink. When a circle is made from the
// pieces a crossing stroke cut it into, a short piece between two close crossings (often straight,
// as too short to show the curve) may be left out of it; it lies wholly within the circle's stroke
// and duplicates the circle there. Such a piece, of the circle's width, goes, unless another
// polyline's end meets one of its ends (then it may carry a stroke on past the circle).
#pragma once

#include <vector>

class TraceCircle;
class TracePolyline;

class CircleLeftoverFilter {
public:
    // The polylines (of `polylines`) that lie wholly within the stroke of one of the circles, with
    // a width alike, no longer than half its round and with no other polyline's end at its ends
    // (to be deleted).
    static std::vector<TracePolyline*> Leftovers(const std::vector<const TraceCircle*>& circles,
                                                 const std::vector<TracePolyline*>& polylines);

    // Whether every point along the polyline lies within the circle's stroke, and its width is alike.
    static bool LiesWithin(const TracePolyline& polyline, const TraceCircle& circle);
};
