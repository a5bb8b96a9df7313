// Carries on a free end that stops where its straight stroke runs into another stroke at a shallow
// angle. Over the stretch where the two inks merge, thinning leaves one skeleton line, which the
// other stroke's polyline follows; this stroke's polyline ends where the inks part, short of where
// the two centre lines meet by up to the sum of the half widths over the sine of the angle. (They
// may meet just past the other's traced free end, at the tip of a narrow V.) The
// junction passes carry such an end on where the junction shows a plain T or crossing; among
// other strokes close by it is left free. Such an end, with a long straight end segment, goes on
// along that segment's line to the other stroke's segment, where the whole way lies on ink and is
// short beside the end segment (the line's tilt carries it off the stroke in proportion). A short
// end segment, as from a junction on the stroke to the fork, bends into the merged ink: such an
// end goes on along the line of the straight run behind it instead. Where the stroke's own other
// piece, as wide, already reaches back into the merged ink on that line, the end would trace the
// stretch in front of that piece's free end twice: the two are joined instead.
#pragma once

#include "trace/TraceGeometry.h"

#include <functional>
#include <memory>
#include <vector>

class PointCellGrid;
class TraceInk;
class TracePolyline;
struct TraceVertex;

class ShallowMergeEndExtender {
public:
    explicit ShallowMergeEndExtender(const TraceInk& ink) : ink_(ink) {}

    // Carries such ends of the open polylines on; isFree tells an end that meets no other figure.
    // The polylines emptied by joins (to be deleted); `changed`, when given, gets the others whose
    // ends moved or that took in a piece.
    std::vector<TracePolyline*> Extend(const std::vector<TracePolyline*>& polylines,
                                       const std::function<bool(const TraceVertex*)>& isFree,
                                       std::vector<TracePolyline*>* changed = nullptr) const;

private:
    // An end with a long straight end segment (whether it is free is asked once it would move).
    struct FreeEnd {
        TraceVertex* vertex = nullptr;
        TracePolyline* polyline = nullptr;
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
        TracePolyline* polyline = nullptr;
        TraceVertex* from = nullptr; // the vertex that starts it
        Point2d a;
        Point2d along; // unit direction
        double length = 0.0;
        double width = 0.0;

        Point2d At(double distance) const { return Point2d(a.x + distance * along.x, a.y + distance * along.y); }
    };

    // A segment's meeting with an end's line, `reach` along it from the end.
    struct Meeting {
        int end;
        double reach;
        int segment;
        bool operator<(const Meeting& o) const
        {
            return end != o.end ? end < o.end : reach != o.reach ? reach < o.reach : segment < o.segment;
        }
    };
    // The segments, by points a cell apart at most, to find those lying along an end's way.
    class SegmentsAlong {
    public:
        explicit SegmentsAlong(const std::vector<Segment>& segments);
        ~SegmentsAlong();
        // The nearest segment of another piece on the end's line that reaches out ahead of the end
        // before `reach`, and how far along the line it does; -1 where none does.
        int PieceOnLine(const FreeEnd& end, double reach, double& nearest) const;

    private:
        struct SegmentPoint {
            int segment;
            Point2d at;
        };
        const std::vector<Segment>& segments_;
        std::vector<SegmentPoint> points_;
        std::unique_ptr<PointCellGrid> grid_;
    };

    // The open polylines' ends that may be carried on, and every polyline's long straight segments.
    static void Gather(const std::vector<TracePolyline*>& polylines, std::vector<FreeEnd>& ends,
                       std::vector<Segment>& segments);
    // Where the segments meet the ends' lines as the geometry allows, by end and nearest first.
    static std::vector<Meeting> Meetings(const std::vector<FreeEnd>& ends, const std::vector<Segment>& segments);
    static bool ReadFreeEnd(TracePolyline* polyline, bool atStart, FreeEnd& out);
    // The length of the longest run of straight segments behind the end segment (from `inner` away
    // from the end) whose vertices keep near its chord; `from` its far end.
    static double StraightRunBehind(const TracePolyline* polyline, const TraceVertex* inner, bool atStart,
                                    Point2d& from);
    // How far along its outward line the end meets the segment, where the geometry makes that a
    // shallow merge of the two strokes (the ink is not read); negative where it does not.
    static double MeetingReach(const FreeEnd& end, const Segment& segment);
    // Whether the segment lies on the end's line, within the limits of a straight join, and reaches
    // out ahead of the end; nearest: how far along the line its nearer end lies.
    static bool OnLineAhead(const FreeEnd& end, const Segment& segment, double& nearest);
    // The segment's vertex nearer the end, where it ends its open polyline and the segment is as
    // wide as the end's; else null.
    static TraceVertex* PieceEnd(const FreeEnd& end, const Segment& segment);
    // Joins the end's polyline to the other piece's end `to` by one straight segment.
    static void JoinPieces(const FreeEnd& end, TracePolyline& other, TraceVertex* to);
    // Removes the joint where it lies on the line between its neighbours' straight segments.
    static void DropJointIfOnLine(TracePolyline& polyline, TraceVertex* joint);

    const TraceInk& ink_;
};
