// Carries on a free end that stops where its straight stroke runs into another stroke at a shallow
// angle. Over the stretch where the two inks merge, thinning leaves one skeleton line, which the
// other stroke's polyline follows; this stroke's polyline ends where the inks part, short of where
// the two centre lines meet by up to the sum of the half widths over the sine of the angle. The
// junction passes carry such an end on where the junction shows a plain T or crossing; among
// other strokes close by it is left free. Such an end, with a long straight end segment, goes on
// along that segment's line to the other stroke's segment, where the whole way lies on ink and is
// short beside the end segment (the line's tilt carries it off the stroke in proportion). A short
// end segment, as from a junction on the stroke to the fork, bends into the merged ink: such an
// end goes on along the line of the straight run behind it instead.
#pragma once

#include "trace/TraceGeometry.h"

#include <functional>
#include <vector>

class TraceInk;
class TracePolyline;
struct TraceVertex;

class ShallowMergeEndExtender {
public:
    explicit ShallowMergeEndExtender(const TraceInk& ink) : ink_(ink) {}

    // Carries such ends of the open polylines on; isFree tells an end that meets no other figure.
    // How many ends moved.
    int Extend(const std::vector<TracePolyline*>& polylines,
               const std::function<bool(const TraceVertex*)>& isFree) const;

private:
    // An end with a long straight end segment (whether it is free is asked once it would move).
    struct FreeEnd {
        TraceVertex* vertex = nullptr;
        const TracePolyline* polyline = nullptr;
        Point2d at;   // where its line is carried on from
        Point2d bent; // where the end vertex lies, off `at` when the line is the run's behind it
        Point2d outward; // unit direction leaving the polyline at the end
        double width = 0.0;
        double run = 0.0;    // the length its line was read on
        double reach = -1.0; // how far along the outward line the end goes; negative: stays

        Point2d At(double distance) const { return Point2d(at.x + distance * outward.x, at.y + distance * outward.y); }
    };
    // A straight segment of another polyline that an end may run into.
    struct Segment {
        const TracePolyline* polyline = nullptr;
        Point2d a;
        Point2d along; // unit direction
        double length = 0.0;
        double width = 0.0;

        Point2d At(double distance) const { return Point2d(a.x + distance * along.x, a.y + distance * along.y); }
    };

    static bool ReadFreeEnd(const TracePolyline* polyline, bool atStart, FreeEnd& out);
    // The length of the longest run of straight segments behind the end segment (from `inner` away
    // from the end) whose vertices keep near its chord; `from` its far end.
    static double StraightRunBehind(const TracePolyline* polyline, const TraceVertex* inner, bool atStart,
                                    Point2d& from);
    // How far along its outward line the end meets the segment, where the geometry makes that a
    // shallow merge of the two strokes (the ink is not read); negative where it does not.
    static double MeetingReach(const FreeEnd& end, const Segment& segment);

    const TraceInk& ink_;
};
