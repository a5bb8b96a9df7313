// Whole circles that other strokes cut into pieces. The skeleton splits a circle at every junction
// with a crossing or touching stroke, so one circle of ink comes out as several arcs and polylines.
// Pieces that each lie wholly on one circle and together go round it, with the gaps between them
// (the junctions) covered by ink, become that one circle. Connecting carries most pieces on into
// the crossing strokes at their ends: the runs of a polyline that keep to the circle count as
// pieces too, and are cut out of it when the circle is made. A small thick ring cut by many
// strokes may have no arc in its skeleton at all, only straight chords between the junctions: a
// few vertices of such chords suggest its circle too.
//
// Runs on the centre-line result after circle recognition, in the tracer's pixel coordinates
// (y upwards) against the binarised raster the trace was made from.
#pragma once

#include "drawing/Point2d.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>
#include <vector>

class RasterImage;
class TracePolyline;
class TracePrimitive;
class TraceResult;
struct TraceVertex;

class CirclePieceJoiner {
public:
    struct Box {
        double minX, minY, maxX, maxY;
    };

    // radiusLimit: the largest radius circle recognition accepts. What reads only a piece or the
    // raster (a piece's circle, how the ink lies round a circle) is worked out ahead for every
    // piece on `threads` threads (0: one per processor); with 1 everything is worked out in turn
    // as it is needed. Either way the circles made are the same.
    CirclePieceJoiner(const RasterImage& raster, double radiusLimit, int32_t threads = 0);
    ~CirclePieceJoiner();

    // Replaces each set of pieces on one circle by a circle; the number of circles made, or -2 when
    // memory ran out (the result keeps every piece not yet replaced).
    int Join(TraceResult& result);
    // After arc runs are joined: a polyline's arc segment that turns at least half way round (the
    // skeleton's runs along a ring cut by strokes, joined into one arc), or on a large circle a
    // twelfth of the way, suggests its circle, which is made as Join makes it. Only the primitives
    // near such circles become pieces.
    int JoinLongArcs(TraceResult& result);

private:
    // Items a thread takes at a time when work is shared out: few, as pieces differ much in work.
    static constexpr size_t kPiecesAtATime = 8;
    // Whether a piece's samples are made, read by trials on several threads at once.
    struct SampledFlag {
        std::atomic<bool> made{false};
        SampledFlag() = default;
        SampledFlag(const SampledFlag& other) : made(other.load(std::memory_order_relaxed)) {}
        SampledFlag& operator=(const SampledFlag& other)
        {
            made.store(other.load(std::memory_order_relaxed), std::memory_order_relaxed);
            return *this;
        }
        bool load(std::memory_order order) const { return made.load(order); }
        void store(bool value, std::memory_order order) { made.store(value, order); }
    };
    struct Piece {
        TracePrimitive* primitive = nullptr;
        mutable std::vector<Point2d> samples; // along the piece, about a pixel apart; made when first asked
        mutable SampledFlag sampled;          // set once samples, segmentStarts and segmentBulged are made
        std::vector<const TraceVertex*> vertices; // a polyline's, in order
        Box pointBox{};                       // of points on the piece: its vertices or arc ends
        mutable std::vector<size_t> segmentStarts; // a polyline's: where each segment's samples begin, then the last
        mutable std::vector<uint8_t> segmentBulged; // a polyline's: which segments are arcs
        std::vector<uint8_t> seedTried;             // a polyline's: arc segments whose circle was tried
        std::vector<Point2d> innerCorners; // a polyline's sharp turns: it is no piece of a circle, only runs between them are
        double width = 0.0;                   // length-weighted stroke width
        double length = 0.0;
        bool curved = false; // an arc, or a polyline with a bulged segment
        bool used = false;
        bool tried = false; // on a circle that was tried and refused
    };
    // Segments [from, to) of a polyline that run along the circle; on a closed polyline `to` may go
    // past its last segment, counting on round to its first.
    struct Run {
        size_t piece;
        size_t from;
        size_t to;
        bool operator==(const Run&) const = default;
    };
    struct Circle {
        Point2d centre;
        double radius = 0.0;
    };
    // A vertex of a piece (of an arc: 0 its start, 1 its end), as the cells index them.
    struct VertexOf {
        size_t piece;
        size_t vertex;
        auto operator<=>(const VertexOf&) const = default;
    };
    // What lies in the cells along a circle: the pieces not yet replaced, and their vertices there
    // by piece and vertex.
    struct Near {
        std::vector<size_t> pieces;
        std::vector<VertexOf> vertices;
        std::vector<int64_t> cells; // looked in, each once
    };
    // How the ink lies round a suggested circle: the circle settled onto its ring of ink where the
    // ink goes round that, else whether the ink goes round the suggested circle itself.
    struct InkLook {
        Circle onInk;
        bool settled = false;
        bool goesRound = false;
    };
    // A circle a piece or a polyline's arc segment suggests, with the look at its ink.
    struct Suggestion {
        size_t segment = 0; // of an arc segment
        bool made = false;
        Circle circle;
        InkLook look;
    };

    class RingKeeper;
    class TrialsAhead;
    class VertexCells;

    // A piece of the primitive, false for a primitive that is none; reads only the primitive and the raster.
    bool MakePiece(TracePrimitive* primitive, Piece& piece) const;
    bool AddPiece(TracePrimitive* primitive);
    // Every primitive of the result as a piece, or with cells given (flags by VertexCells::CellOf)
    // those with a vertex (an arc an end) in one of the flagged cells; false when memory ran out.
    bool AddPieces(TraceResult& result, const std::vector<uint8_t>& cells = {});
    bool InCells(const TracePrimitive& primitive, const std::vector<uint8_t>& cells) const;
    // Calls work(i) for every i below `count`, on the joiner's threads when there are several,
    // each taking `atATime` items at a time; false when memory ran out.
    template <typename Work>
    bool OnAllThreads(size_t count, Work work, size_t atATime = kPiecesAtATime) const;
    // Whether another stroke that meets a look across a small ring at a slant hides the ring there
    // (kHides) or leaves it bare (see RingPointAlong).
    enum class Slant { kBareOnSmallRings, kHides };
    InkLook LookAtInk(const Circle& circle, Slant slant = Slant::kBareOnSmallRings) const;
    // The circles the arc segments of the polyline piece suggest, in the order of its segments.
    std::vector<Suggestion> SegmentSuggestions(size_t index) const;
    // The circles that windows of three to five vertices of the polyline piece suggest, round each
    // vertex where it turns as a run round a small ring may, in the order of its vertices
    // (`segment` is the middle vertex); one that lies on the last is left out.
    std::vector<Suggestion> VertexSuggestions(size_t index) const;
    // Whether a run turns at b between the chords from a and to c as it may round a small ring.
    static bool TurnsAsRing(const Point2d& a, const Point2d& b, const Point2d& c);
    // The circle fitted through a window of vertices, false when one strays from it.
    bool FitsVertices(const std::vector<Point2d>& window, Circle& circle) const;
    // The polyline's corners where the ink turns sharply, away from its open ends and junctions.
    std::vector<Point2d> InnerCorners(const TracePolyline& polyline) const;
    // Whether three or more strokes meet at the point.
    bool AtJunction(const Point2d& point, double width) const;
    const std::vector<Point2d>& Samples(const Piece& piece) const;
    // How far from the circle a piece of the stroke's width may stray.
    static double Reach(const Piece& piece);
    // Calls enter(vertex, point) for every vertex of the piece (of an arc: its two ends).
    template <typename Enter>
    void ForEachVertex(size_t index, Enter enter) const;
    // The circle a piece suggests: its own for an arc, the fitted one for a curved polyline; false
    // for a piece too short or too straight to say.
    bool Suggest(const Piece& piece, Circle& circle) const;
    bool OnCircle(const Piece& piece, const Circle& circle) const;
    // Calls visit(cell) for the cells along the circle and next to them (some more than once).
    template <typename Visit>
    void ForEachCellAlong(const Circle& circle, Visit visit) const;
    // Pieces with a vertex within half a cell of the circle (as far as a piece on it or a run along
    // it may stray, and its refits move it), and those of them that lie wholly on it.
    Near PiecesNear(const Circle& circle) const;
    std::vector<size_t> PiecesOn(const Circle& circle, const std::vector<size_t>& near) const;
    // Runs of polylines near the circle, not among the members, that keep to it: at an end of an
    // open polyline, or in its middle through an arc segment or as straight chords that turn with
    // the circle at every vertex between them (a straight stroke only crosses or touches). Only
    // the segments between vertices near the circle are looked at, so that a long polyline that
    // crosses many circles costs each of them only its few segments there.
    std::vector<Run> RunsOn(const Circle& circle, const Near& near, const std::vector<size_t>& members) const;
    // The runs of one polyline piece among its segments that have both ends on the circle.
    void AddRunsOf(size_t index, const Circle& circle, std::span<const VertexOf> near, std::vector<Run>& runs) const;
    // An inner corner of the piece that lies on the samples of a run away from its ends; null if none.
    const Point2d* CornerWithin(const Piece& piece, const std::vector<Point2d>& samples) const;
    // Adds the polyline's run of segments [from, to) that keep to a circle, or where an inner
    // corner lies on it, the parts on either side of the corner that are runs.
    void AddRunsBetweenCorners(size_t index, size_t from, size_t to, const Circle& circle,
                               std::vector<Run>& runs) const;
    // Whether the polyline's segments [from, to) turn round the circle as its chords do.
    bool TurnsWithCircle(const Piece& piece, size_t from, size_t to, const Circle& circle) const;
    std::vector<Point2d> RunSamples(const Run& run) const;
    void AppendRunSamples(const Run& run, std::vector<Point2d>& out) const;
    // Replaces each polyline with runs by the parts outside them; false when memory ran out (nothing
    // is changed then).
    bool CutRuns(TraceResult& result, std::vector<Run> runs);
    bool Refit(const std::vector<size_t>& members, const std::vector<Run>& runs, Circle& circle) const;
    // A cheap first look: the ink goes round the circle nearly everywhere (at that share of points
    // about two pixels apart, within `around` pixels of each).
    bool InkGoesRound(const Circle& circle, int32_t around = 2, double leastInked = 0.9) const;
    // What a look across the circle in one direction finds: the ring, no ink, or another stroke (along
    // the direction, or across it at a slant) that hides whether the ring crosses there.
    enum class RingLook { kFound, kBare, kHidden };
    // The middle of the ring's ink across the circle in the direction (a unit vector), in `point`
    // when found.
    RingLook RingPointAlong(const Circle& circle, const Point2d& direction, Point2d& point,
                            Slant slant = Slant::kBareOnSmallRings) const;
    static bool SameCircle(const Circle& a, const Circle& b);
    // Whether the ring crosses nearly all of a few directions round the circle.
    bool RingAtFewDirections(const Circle& circle, Slant slant) const;
    // The circle through the middles of a ring's ink, fitted again without those that stray from
    // it far more than most; false when no circle fits.
    static bool FitRing(const std::vector<Point2d>& points, Circle& circle);
    // Moves a suggested circle onto the ring of ink it lies near; false when no ring goes round.
    bool SettleOnInk(Circle& circle, Slant slant = Slant::kBareOnSmallRings) const;
    // The covered bins (equal parts of the circle's turn) go round it: at least that share of it, and the ink all along every
    // gap; with ringAlongGaps, the ring of ink along the gaps too.
    bool GoesRound(const std::vector<uint8_t>& covered, const Circle& circle, double leastCoverage,
                   bool ringAlongGaps) const;
    // Whether looks across the ring along the bins of the circle not covered find it on the circle in
    // most places.
    bool RingAlongGaps(const std::vector<uint8_t>& covered, const Circle& circle) const;
    // Of the directions round the circle that SettleOnInk looks in: those where the middle of the
    // ring's ink is found, and those of them where it lies on the circle (within kRingStray), and
    // within the pixels' rounding of it (kRingCloseStray).
    struct RingCount {
        int directions = 0;
        int found = 0;
        int close = 0;
        int closely = 0;
    };
    RingCount CountRing(const Circle& circle) const;
    // Whether the middles of the ring's ink lie on the circle in at least that share of the
    // directions where they are found.
    bool RingIsRound(const Circle& circle, double leastShare) const;
    // Whether the ring's ink is found across the circle in enough of the directions round it, and
    // on the circle in enough of those.
    bool RingFoundAround(const Circle& circle) const;
    // Whether the middles of a small ring's ink lie on the circle in most of the directions where
    // they are found, or in a few less where they are found nearly all round; and at least
    // `leastClose` of those found within the pixels' rounding of it (kRingCloseStray).
    bool SmallRingIsRound(const Circle& circle, double leastClose = 0.0) const;
    // Whether the middles of the ring's ink lie on the circle in most of the directions where they
    // are found, and within the pixels' rounding of it in many.
    bool RingIsCloseToCircle(const Circle& circle) const;
    // Where a small ring's look did not settle: settles it with the strokes that meet the looks at
    // a slant hiding the ring, and takes that ring when its middles lie close to the circle;
    // whether it did.
    bool SettleOnSmallRingThroughSlants(InkLook& look, const Circle& circle) const;
    // A polyline's arc segment that turns at least kLeastLongArcTurn, its circle and the look at its ink.
    struct LongArc {
        const TracePolyline* polyline;
        const TraceVertex* segment;
        Circle circle;
        InkLook look;
        bool largeRing = false; // turns less than a long arc, on a large circle (SuggestsLargeRing)
    };
    // The long arcs of the result's polylines whose circles the ring's ink lies along
    // (RingFoundAround), in the order of the polylines; false when memory ran out.
    bool LongArcs(const TraceResult& result, std::vector<LongArc>& arcs) const;
    // Whether a polyline's arc segment that turns less than a long arc's, on a large circle, suggests
    // that circle: the ring of ink settles near it and lies along it all round (arc.circle and arc.look
    // set on the way).
    bool SuggestsLargeRing(const TraceVertex& v, LongArc& arc) const;
    // The circle from a polyline's arc segment, when it turns far enough to suggest one.
    bool SuggestFromSegment(const TraceVertex& v, Circle& circle) const;
    // Whether the run takes in the free end of its polyline, and that end lies off the circle's ring
    // of ink: another stroke runs along the circle there, and the run is left to the polyline.
    bool EndsOffRing(const Run& run, const Circle& circle) const;
    // Whether a piece other than `own`, not yet replaced, has a vertex (an arc an end) within reach of the point.
    bool OtherVertexNear(size_t own, const Point2d& point, double reach) const;
    // Refused: the members and the runs' arc segments suggest this circle no more.
    void MarkTried(const std::vector<size_t>& members, const std::vector<Run>& runs);
    // What the pieces near a circle say of it: the circle refitted to the pieces and runs on it,
    // and whether they go round it. It reads only the pieces near the circle and the ink, so it
    // may be worked out ahead on the threads, and holds as long as the pieces near stay the same.
    enum class Verdict {
        kNoRing,              // the ink does not go round the circle: nothing gathered
        kRefused,             // the pieces do not go round it
        kRefusedTillLastLook, // a circle settled on its ring whose pieces cover too little of it for now
        kGoesRound,           // the members, and the runs unless the members alone go round it
    };
    struct Trial {
        Verdict verdict = Verdict::kNoRing;
        InkLook look;        // the look at the ink it was worked out with
        Circle start;        // where the pieces near were gathered
        uint32_t change = 0; // the last change to the pieces before
        Near near;
        Circle circle;
        std::vector<size_t> members;
        std::vector<Run> runs;
    };
    // A suggestion a pixel or two off its ring may settle beside it, or gather too few of its
    // pieces to go round: where the trial is refused, or an unsettled look finds no ring, the
    // ring is looked at again (LookAgain), and the trial worked out from there once more.
    Trial Evaluate(const Circle& circle, const InkLook& look, bool lastLook) const;
    // The trial from the circle and look; piecesFit the circle last fitted to the pieces gathered,
    // left as it was when none were.
    Trial EvaluateFrom(Circle circle, const InkLook& look, bool lastLook, Circle& piecesFit) const;
    // The look again at a suggestion's ring: a settled look settles again from where the pieces
    // gathered lie; an unsettled one, where the ink goes round the circle it settled towards,
    // lets strokes at a slant hide the ring there, and holds only where the ring is round.
    InkLook LookAgain(const InkLook& look, const Circle& piecesFit) const;
    // Whether a piece was taken out or added in the cells the trial looked in since it was worked out.
    bool ChangedNear(const Trial& trial) const;
    // Whether the pieces near the trial's circle are still those it was worked out with.
    bool StillHolds(const Trial& trial) const;
    // Gathers the pieces and runs on the circle, refits it to them and makes it when they go round;
    // 1 made, 0 not, -2 out of memory. Where a circle of the result already lies on that ring, the
    // pieces and runs are taken into it instead of making a second one. A circle settled on its ring
    // of ink whose pieces cover too little of it for a first look is kept for the last look, which
    // asks less of them. A trial worked out ahead (that still holds) is taken as it is.
    int TryCircle(TraceResult& result, const Circle& circle, const InkLook& look, bool lastLook = false,
                  const Trial* ahead = nullptr);
    // Makes the circle of a trial that goes round, or marks what a refused one tried.
    int Conclude(TraceResult& result, const Trial& trial);
    // Tries the circles kept for the last look (see TryCircle), then forgets them; the number made,
    // or -2 when memory ran out.
    int TryLastLooks(TraceResult& result);
    // Marks the piece used and takes its primitive out of the result.
    void TakeOut(TraceResult& result, size_t index);
    // Circles of the result, those there at the start and those made, by the cell of their centre.
    void AddCircle(const Circle& circle);
    bool CircleAlready(const Circle& circle) const;
    // Whether a circle of the result lies within `apart` of this one (centres plus radii).
    bool CircleWithin(const Circle& circle, double apart) const;
    bool IsInk(int32_t column, int32_t row) const;
    // Whether there is ink within `around` pixels (a square) of the point in the tracer's terms.
    bool InkAt(double x, double y, int32_t around) const;

    const RasterImage& raster_;
    double radiusLimit_;
    int32_t threads_;
    // Pieces cut off on the way are added at the back: a deque leaves the others where they are.
    std::deque<Piece> pieces_;
    // The polylines joined into circles or cut, out of the result: they and the pieces are given
    // back at the end on all threads, as a dense drawing has tens of thousands of each.
    std::vector<std::unique_ptr<TracePrimitive>> taken_;
    // The vertices of the pieces by cells of the raster, made in one go for the pieces there at
    // the start, then added to for the parts that cutting runs out leaves.
    std::unique_ptr<VertexCells> cells_;
    // Counts the changes to the pieces (one taken out, one added); the cells keep the last of theirs.
    uint32_t changes_ = 0;
    std::unordered_map<int64_t, std::vector<Circle>> circles_; // by the cell of their centre (AddCircle)
    std::vector<InkLook> onInkLater_; // the circles for the last look
    mutable std::mutex samplesMutex_; // hands a piece's samples over (Samples)
};
