// The workhorse primitive of the tracer: a polyline with a width and a bulge per segment. Every
// traced chain becomes one, every ring of a filled area is one, and the post-processing passes
// (connect, straighten, angle adjustment, arc fitting, width rounding) work on it.
//
// The vertices form a circular doubly linked ring; segment i runs from vertex i to vertex i+1 and
// the closing segment from the last vertex back to the first exists only when the polyline is
// closed. A second ring, the flattened ring, replaces every arc segment by straight pieces.
#pragma once

#include "trace/ChainShape.h"
#include "trace/TracePrimitive.h"
#include "trace/TraceVertex.h"

#include <functional>
#include <vector>

class RasterImage;
class TraceCircle;
class TraceInk;

// The circle found for a run of vertices: direction +1 counter-clockwise, -1 clockwise.
struct TraceArcFit {
    Point2d centre;
    double radius = 0.0;
    double startAngle = 0.0;
    double endAngle = 0.0;
    int direction = 0;
};

class TracePolyline : public TracePrimitive {
public:
    // Pieces per arc segment in the flattened ring, as every caller uses.
    static constexpr int kFlattenPieces = 25;

    TracePolyline();
    ~TracePolyline() override;

    // ---- Ring maintenance ----
    TraceVertex* First() const { return first_; }
    TraceVertex* Last() const { return first_ ? first_->prev : nullptr; }
    TraceVertex* FirstFlat() const { return flat_; }
    // Takes ownership of the vertex and links it in after the last one; a vertex at exactly the
    // position of the last vertex is deleted instead.
    void AppendVertex(TraceVertex* vertex);
    // False when memory runs out. The second form sets the start width (the end width stays 0).
    bool AddPoint(double x, double y);
    bool AddPoint(double x, double y, double width);
    // Takes ownership of the vertex and makes it the first one (repeated points are kept).
    void PrependVertex(TraceVertex* vertex);
    bool PrependPoint(double x, double y);
    bool PrependPoint(double x, double y, double width);
    void RemoveVertex(TraceVertex* vertex);
    // 0 removes the first vertex, 1 the last; other values do nothing.
    void RemoveEndVertex(int which);
    // Deletes the vertices strictly between the two (following next links; `to` equal to `from`
    // means all others) and merges their start widths into `from`. Always false.
    bool RemoveVerticesBetween(TraceVertex* from, TraceVertex* to);
    // Moves the whole ring of `other` behind this polyline's last vertex and opens this polyline.
    void TakeVertices(TracePolyline& other);
    // Runs the other way round; every segment keeps its width and arc. Toggles the selected end.
    void Reverse();
    // Turns two polylines about to be joined end to end: `into` so that its end `intoEnd` (0 the
    // first vertex, 1 the last) comes last, `from` so that its end `fromEnd` comes first.
    static void FaceForJoin(TracePolyline& into, int intoEnd, TracePolyline& from, int fromEnd);
    void RemoveAllVertices();
    void ClearFlattened();
    // Appends a point with both widths w to the flattened ring; null without memory.
    TraceVertex* AddFlatPoint(double x, double y, double w);
    // Rebuilds the flattened ring with n straight pieces per arc segment.
    void Flatten(int n);
    // Adds the points of the arc segment that ends at the vertex to the flattened ring.
    void FlattenArc(TraceVertex* vertex);
    bool HasTwoVertices() const { return count_ == 2; }
    // Turns a flat three-vertex ring (its last three points collinear) into a thin rectangle of
    // width 0.5 along its first segment; false, unchanged, when it is not flat.
    bool InflateFlatRing(bool counterClockwise);

    // ---- Straightening and angle adjustment ----
    // Removes every vertex that lies, within the tolerance, on the line between its neighbours.
    // An open polyline's segments that replace several then lie on the lines of the stretches of
    // the path they replace (ChordLineFit), not on the chord between two of its vertices.
    void Straighten();
    // The last vertex w such that all between v and w can be replaced by the segment vw; null when
    // there is none or when the ring is straight all the way round from v.
    TraceVertex* FindStraightRun(TraceVertex* v);
    bool CanStraighten(TraceVertex* from, TraceVertex* to);
    // Moves an end of a long straight end segment that leans off its stroke onto the line of the
    // stroke's ink; moveStart and moveEnd say which ends may move (one that meets another figure stays,
    // and the segment bends into it).
    void CentreEndsOnInk(const TraceInk& ink, bool moveStart = true, bool moveEnd = true);
    // Squares every straight segment to the angle series; with the ink, as TurnSegment says.
    void AdjustAngles(const TraceInk* ink);
    // Turns the segment from v to its successor to the direction a, about its middle: each end slides
    // along its neighbouring segment, or steps across where that runs nearly the same way. The turn
    // is refused when it would move either end farther than LargestSquaringMove (off the stroke's
    // ink), and, with the ink, when it would take a segment that kept within a pixel of the ink's
    // edge farther off. Ends shared with arc segments do not move; a turn about such an end may move
    // the far end half that far.
    void TurnSegment(TraceVertex* v, double a, const TraceInk* ink = nullptr);
    // Half the width of the segment from v plus one pixel, and at most the straightening tolerance
    // (but a pixel at least).
    static double LargestSquaringMove(const TraceVertex* v);
    // Drops each vertex between two straight segments of matching widths that lies within a quarter
    // pixel of the line between its neighbours (two squared segments that run on one line); a
    // vertex next to a dropped one stays. The second form drops those within the reach.
    void DropStraightJoints();
    void DropStraightJoints(double reach);
    // Snaps the turn at v between the incoming and the outgoing segment to the angle series.
    void AdjustTurn(TraceVertex* v, const TraceInk* ink = nullptr);
    // Drops the joints of an open polyline that its stroke's ink does not bend: where other strokes
    // cross a straight stroke, thinning bends it into their junctions and jogs it between close
    // ones, and the polyline keeps those bends. The vertices between two vertices go where the chord
    // between those runs down the middle of the ink of one stroke all along (the places where other
    // strokes widen the ink left out), and the pieces between are of one width but for short ones
    // (a piece across another stroke's ink measures that ink as well); the segment that replaces
    // them takes the width of the longest. The ends stay.
    void DropJointsOnStraightInk(const TraceInk& ink);
    // Drops the joint next to an end of an open polyline where thinning bent the end of a straight
    // stroke into a junction: a short piece (the end's) turning off the stroke's run into ink wider
    // across the run than the stroke, another stroke's. The end moves onto the run's line across
    // from where it was, where the line from the run's far vertex to there runs down the middle of
    // the stroke (as DropJointsOnStraightInk asks) and the stroke's ink goes on along it (a short
    // arm of the stroke's own leaves it). An end that meets another figure must not be given.
    void DropEndHookIntoJunction(const TraceInk& ink, bool atStart);
    // Drops the joints inside an open polyline where thinning bent a straight stroke into a junction
    // at which the polyline turns off into another stroke: a short piece (the hook) between the
    // stroke's run and the junction, inside the crossing's ink. The junction's vertex slides along
    // the segment on from it (which keeps its line, the other stroke's) onto the run's line, where
    // that line runs down the middle of the stroke and the segment still keeps on the ink. A
    // junction that meets another figure (isFree false) stays. Whether any joint went.
    bool DropHooksIntoJunctions(const TraceInk& ink, const std::function<bool(const TraceVertex*)>& isFree);
    // The same for the hook from `hook` to its next vertex (forward) or its previous one.
    bool DropHookIntoJunction(const TraceInk& ink, TraceVertex* hook, bool forward,
                              const std::function<bool(const TraceVertex*)>& isFree);
    // The farthest vertex after `from` that DropJointsOnStraightInk may join it to; null for none.
    TraceVertex* FindStraightInkRun(TraceVertex* from, const TraceInk& ink) const;

    // ---- Arc fitting ----
    // Replaces runs of vertices on a circle: mode 0 (a free polyline in a result) makes circles and
    // arcs of whole polylines and bulged segments of shorter runs; mode +1 / -1 (outer ring / hole
    // of a poly-polygon) keeps a whole circle as two half-circle segments. 0 done, -1 mode 0
    // without an owner, -2 out of memory.
    int RecognizeArcs(double radiusLimit, int mode);
    // Whether the vertices from `from` to `to` (`to` equal to `from`: the whole closed ring) lie
    // on one arc.
    bool FitArc(TraceVertex* from, TraceVertex* to, TraceArcFit& fit) const;
    // Whether the polyline goes round a ring of pixels that lies on one circle (ringCircle) and its
    // vertices still lie on that circle.
    bool RingOnItsCircle() const;
    // After circles are joined: bends the runs of a polyline that RecognizeArcs bent (a centre
    // line's, unchanged since) again from its straight vertices, a run going on past a vertex that a
    // jog of the pixels leads to; keeps what has fewer segments. Makes no circles or arcs; 0 done,
    // -2 out of memory.
    int BendRunsPastJogs(double radiusLimit);
    // After that: each run of three or more segments (the pieces that other strokes' crossings cut
    // from one arc) that keeps within the tolerance of one circle, and bows off its chord further
    // than a straight stroke's pieces do, becomes one bulged segment through the run's two ends,
    // where that keeps to the run and, given the ink, lies on it all along. Given the ink, a run of
    // two or more straight segments turning one way whose vertices do not show its circle (chords a
    // few tolerances long between crossings) becomes one bulged segment where the middles of its ink
    // keep to one circle and off its segments, its ends moved onto that circle. Always 0.
    int JoinArcRuns(double radiusLimit, const TraceInk* ink);
    // The last vertex of the longest arc run of straight segments that begins at `start`; null
    // when there is none. pastJogs: the run goes on past a vertex that a jog leads to.
    TraceVertex* FindArcRun(TraceVertex* start, TraceArcFit& fit, bool pastJogs = false) const;
    // Where the piecewise fitting of the ring begins; false without vertices.
    bool FindFitStart(TraceVertex*& start) const;

    // ---- Line width on the raster ----
    // Measures the width of every segment across the stroke on the binarised raster (ink counted
    // from the segment towards both sides) and stores it as the segment's start width.
    void MeasureWidths(const RasterImage& raster);
    void MeasureSegmentWidth(const RasterImage& raster, TraceVertex* v);
    // Folds short end segments that are artefacts of the stroke's thickness into the next segment;
    // false when the polyline is a blob no longer than its width (the caller deletes it). With the
    // binarised raster, a polyline that short on ink spreading further is no blob.
    bool TrimEnds(const RasterImage* raster = nullptr);
    void TrimEndSegment(TraceVertex* e, TraceVertex* s, TraceVertex* t, double band, double endWidth);
    // Gives each run of straight segments that continue one stroke in line (every joint within a
    // pixel of the run's chord) one width: the least of its segments long enough to measure their
    // own stroke. The measured widths of one stroke differ by the pixel grid, and the short pieces
    // of a stroke between the junctions of a crossing measure the crossing stroke's ink as well; a
    // run ends where the stroke turns, or where its width changes by more than the grid.
    void EvenStrokeWidths();
    // Gives the short pieces of a thin straight stroke across another stroke's ink, measured wider
    // than the stroke on either side of them, the width of that stroke: a width measured at a
    // crossing is not the stroke's, and would keep straightening from taking the stroke through.
    // Pieces ending a stroke, or between segments of differing widths, keep theirs.
    void GiveCrossingPiecesTheirStrokeWidth();
    // Moves every segment onto the middle of its stroke, its ends sliding along their neighbours,
    // and sets its width from the ink on both sides (the pass that runs it is not part of a trace).
    void CenterSegments(const RasterImage& raster);
    void CenterSegment(const RasterImage& raster, TraceVertex* v);
    // The direction in which the end of a segment may slide: along the neighbouring segment, or
    // across the segment where there is none. atEnd: v ends the segment rather than starts it.
    Point2d SlideDirection(const TraceVertex* v, bool atEnd) const;
    // The ink counted from the segment starting at v towards v + normal: near its start and near its end.
    void MeasureSides(const RasterImage& raster, const TraceVertex* v, const Point2d& normal, double& nearValue,
                      double& farValue) const;

    // ---- Operations without callers in the tracer ----
    // Moves the selected end vertex (0 first, 1 last) onto the crossing of its end segment's line
    // with the segment from s, when that lies within the connect distance.
    bool SnapEndToIntersection(TraceVertex* s, int which);
    // A circle or arc for a two-vertex bulged polyline; null otherwise or without memory.
    TracePrimitive* ToArcOrCircle() const;
    // Inserts a vertex halfway along the segment from v; false when impossible.
    bool SplitArcSegment(TraceVertex* v);

    // ---- Overrides ----
    Point3d& GetStartPoint(Point3d& out) const override;
    Point3d& GetEndPoint(Point3d& out) const override;
    double GetLength() override;
    int GetVertexCount() const override { return count_; }
    bool IsSingleSegment() const override { return count_ <= 2; }
    void GetEndDirection(Point3d& endPoint, Point3d& directionPoint) override;
    // The same for the given end (0 the first, 1 the last vertex), leaving the selected end alone:
    // several threads may ask about one polyline at once.
    void EndDirection(int32_t end, Point3d& endPoint, Point3d& directionPoint) const;
    TracePrimitive* JoinAtEnd(TracePrimitive* other, bool force) override;
    // The same join, where the crossing of the two end lines becomes the corner only when it and the
    // segments to it lie on the ink (a null ink: by the distances alone). With the reach of the
    // junction (its widest stroke), two pieces of straight strokes that the join turns from one into
    // the other lose the stretches that thinning bent into the junction, and the corner is where
    // the straight runs behind them cross.
    TracePrimitive* JoinAtEnd(TracePrimitive* other, bool force, const TraceInk* ink, double reach = 0.0);
    void CloseIfEndsMeet() override;
    // An end of a piece of a straight stroke that a junction of strokes up to `reach` wide leaves
    // unjoined (0 the first, 1 the last vertex): the stretch that thinning bent into the junction
    // goes, and the end moves onto the line of the straight run behind it.
    void LayEndOnItsRun(int32_t end, double reach);
    void AdjustAngles() override;
    void SetWidth(double w) override;
    double GetWidth() const override;
    bool IsDegenerate() const override { return count_ < 2; }
    void RoundWidth(double scale) override;
    bool HitsBox(const Point2d& min, const Point2d& max) override;
    bool GetBoundingBox(TraceBox* accumulate, TraceBox& out) override;
    bool CopyFrom(const TracePrimitive& source) override;
    TracePrimitive* Clone() const override;

    // What the traced pixels said before straightening: where they turn sharply (no arc may round
    // these off) and, for a ring of pixels on one circle, that circle. Empty for a polyline not
    // made from a chain; joining polylines keeps the corners and forgets the circle.
    std::vector<Point2d> corners;
    TraceRingCircle ringCircle;

    double fitRadiusLimit = 0.0; // largest radius arc fitting accepts; stored at each fit
    double flattenStep = 0.0;    // the parameter of the last Flatten
    bool allStraight = true;     // no bulged vertex has been appended

private:
    // Whether a segment starts at the vertex (every vertex but the last of an open polyline).
    bool StartsSegment(const TraceVertex* v) const { return closed || v != Last(); }
    // Moves the vertices left of the open path (`before` the vertices it had, at `path`) onto the
    // lines of the stretches of it that their straight segments replace; arc segments stay.
    void LaySegmentsOnPath(const std::vector<Point2d>& path, const std::vector<const TraceVertex*>& before);
    // Links a new vertex in after `after`.
    void InsertAfter(TraceVertex* after, TraceVertex* vertex);
    // Puts a vertex into the segment from `from` (running from `pivot` to `end`) at the fraction t of
    // its length and `offset` across it along the unit normal; not where too little is left to `end`.
    void BendIntoEnd(TraceVertex* from, const Point2d& pivot, const Point2d& end, double t, double offset,
                     const Point2d& normal);
    // The piecewise arc fit from FindFitStart on: each run becomes one bulged segment (mode and
    // pastJogs as in RecognizeArcs and BendRunsPastJogs).
    int FitRuns(int mode, bool pastJogs);
    // What a vertex holds, without the links.
    struct VertexCopy {
        double x, y, z, startWidth, endWidth, bulge;
        bool operator==(const VertexCopy&) const = default;
    };
    std::vector<VertexCopy> CopyVertices() const;
    // Replaces the vertices by the copies, all but a copy at the place of the one before it (a
    // segment of no length); false without memory.
    bool RestoreVertices(const std::vector<VertexCopy>& copy);

    // RecognizeArcs on a centre line: the vertices before and after its bends.
    std::vector<VertexCopy> unbent_;
    std::vector<VertexCopy> bentByRecognizeArcs_;

    TraceVertex* first_ = nullptr;
    TraceVertex* flat_ = nullptr;
    int count_ = 0;
};

// Whether the segment PQ and the closed box [min, max] have a common point.
bool SegmentTouchesBox(const Point2d& p, const Point2d& q, const Point2d& min, const Point2d& max);
