// Bends the straight segments of centre lines that lie as chords across curved strokes. The chord
// fit lays straight segments along a curved stroke's thinned middle wherever it keeps within the
// straightening tolerance of them, and arc fitting bends runs of them; where a curve crossed by
// other strokes leaves pieces with too few vertices for that, or a piece ends at a junction, the
// chords stay, each up to the tolerance off the stroke's middle at its own middle.
//
// The ink is read across every straight segment. Where the middle of the stroke's own ink (the
// places widened by other strokes left out) bows off the chord along an arc by a pixel or more,
// both edges bowing the same way, the segment is bent onto the arc through its ends that keeps
// nearest the middle; its ends stay where they are. A chord across the corner of two straight
// pieces of a stroke bows as well: where a straight neighbour's own ink bows the same way on a
// radius unlike the chord's, the chord stays. A chord next to a bulged segment is joined with it
// into one where the arc through both keeps to the bulged segment and to the chord's ink, and
// otherwise left to arc fitting's judgement. No arc is made wider than arc fitting takes.
#pragma once

#include <optional>
#include <vector>

class TraceInk;
class TracePolyline;
struct TraceVertex;

class ChordBender {
public:
    // radiusLimit: the largest radius arc fitting accepts.
    ChordBender(const TraceInk& ink, double radiusLimit) : ink_(ink), radiusLimit_(radiusLimit) {}

    // Bends such segments of the polylines in place.
    void Bend(const std::vector<TracePolyline*>& polylines) const;

private:
    void BendSegments(TracePolyline& polyline) const;
    // The bulge of one arc over the segment from `from` and the next, one of them the straight
    // `chord` and the other bulged, where both keep to it; none otherwise.
    std::optional<double> BulgeWithArc(const TraceVertex* from, const TraceVertex* chord) const;

    const TraceInk& ink_;
    double radiusLimit_;
};
