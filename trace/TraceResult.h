// The vector primitives of one trace, held between the conversion of the traced chains and their
// output into the drawing. The primitives form a doubly linked list through their own next and
// previous links; the result owns them and deletes them through their virtual destructor.
#pragma once

#include "drawing/Point2d.h"
#include "trace/TraceBox.h"

#include <cstdint>
#include <string>
#include <vector>

class DrawingDatabase;
class GxPolyline;
class HandleArray;
class ProgressSink;
class RasterImage;
class TraceInk;
class TracePolyline;
class TracePrimitive;
class WidthSeries;

// Where the tracer's pixel coordinates (y upwards, pixel centres on whole numbers) lie in the
// drawing: the world point of pixel (0, 0)'s lower-left corner and the world size of one pixel.
// The identity keeps pixel coordinates.
struct TraceWorldMapping {
    double originX = -0.5;
    double originY = -0.5;
    double pixelWidth = 1.0;
    double pixelHeight = 1.0;

    double X(double x) const { return originX + (x + 0.5) * pixelWidth; }
    double Y(double y) const { return originY + (y + 0.5) * pixelHeight; }
    // Lengths that have no direction (radii, widths).
    double Length(double length) const { return length * (pixelWidth + pixelHeight) / 2.0; }
};

class TraceResult {
public:
    // Empty, on layer "0", with the normal colour index of the live settings.
    TraceResult();
    virtual ~TraceResult();
    TraceResult(const TraceResult&) = delete;
    TraceResult& operator=(const TraceResult&) = delete;

    // Deletes every primitive; the count becomes 0.
    virtual void RemoveAll();
    // False without primitives. Otherwise `out` is the box of all primitives, and `accumulate`
    // (when given) is widened to include it.
    virtual bool GetBoundingBox(TraceBox* accumulate, TraceBox& out);

    // Takes ownership of the primitive, at the end or at the front; false for none.
    bool AddPrimitive(TracePrimitive* primitive);
    bool AddHead(TracePrimitive* primitive);
    // Unlinks the primitive without deleting it; the caller owns it afterwards. A primitive that is
    // in no list (both links clear and neither first nor last) is left alone.
    void Remove(TracePrimitive* primitive);
    // The number of primitives in the list, stored as the count and returned.
    uint32_t CountPrimitives();
    void SetWidthAll(double width);

    // Copies the layer name, flag, colour index and further value, and replaces the primitives by
    // clones of the other's. False when a clone could not be made (the copies made so far stay).
    bool CopyFrom(const TraceResult& other);
    // Ignored when empty or equal to the current name without regard to case; longer names are cut
    // to the 511 bytes the name holds.
    void SetLayerName(const std::string& name);
    // Moves all of the other's primitives to the end of this list.
    void MoveAllFrom(TraceResult& other);
    // Moves each primitive to the first result of the chain (linked through nextResult) whose layer
    // name, read as a width ("0_5" is 0.5 series units), matches its width within 0.0001.
    // pixelsPerMetre is the raster's resolution. True when every primitive found a result.
    bool DistributeByWidth(TraceResult* chain, const WidthSeries& series, double pixelsPerMetre);

    // The result's polylines in list order, walked once and shared by the passes that add and delete
    // none; a pass that deletes some takes them out of the walk with them (Delete). Reading the walk
    // once the list changed otherwise throws std::logic_error: it might hold polylines that are gone,
    // or miss new ones.
    class PolylineWalk {
    public:
        explicit PolylineWalk(TraceResult& result);
        // The polylines; throws std::logic_error when the list changed under the walk.
        std::vector<TracePolyline*>& Polylines();
        // Deletes the polylines `gone` from the result and takes them out of the walk, which keeps its
        // order.
        void Delete(const std::vector<TracePolyline*>& gone);

    private:
        TraceResult& result_;
        std::vector<TracePolyline*> polylines_;
        uint64_t listChanges_; // the result's count of list changes the walk has followed
    };

    // ---- Post-processing, in their fixed order ----
    // Runs the passes that the live settings enable; false when one gave up (cancelled, out of
    // memory or an exception, posted through the sink as WM_CAD_PROCESS_RESULT 10, 2 or 20).
    bool PostProcess(ProgressSink* sink, const RasterImage& raster);
    // Measures every polyline's widths on the raster and deletes the blobs.
    bool CalcLineWidth(ProgressSink* sink, const RasterImage& raster);
    // Joins polylines that meet at junctions (the endpoint index holds them meanwhile); with the
    // ink, a join's corner stays on it. On failure every polyline comes back to the result.
    bool ConnectLines(ProgressSink* sink, const TraceInk* ink = nullptr);
    // Deletes lines and polylines shorter than the length the settings give; with the binarised
    // raster, only those that ShortLineFilter finds to be noise.
    bool DeleteShortLines(const RasterImage* raster = nullptr);
    // Arc fitting of every polyline and poly-polygon; pass 1 (centre line) merges arcs of one
    // circle when connecting is on.
    bool RecognizeCircles(ProgressSink* sink, double radiusLimit, int pass);
    bool MergeArcs(ProgressSink* sink);
    // Centre line: the pieces of a circle that other strokes cut (CirclePieceJoiner) become one
    // circle; the raster is the binarised one the trace was made from. Once arc runs are joined,
    // the arc segments that go at least half way round suggest the circles they lie on once more.
    enum class CircleJoining { kAllPieces, kLongArcs };
    bool JoinCirclePieces(ProgressSink* sink, const RasterImage& raster,
                          CircleJoining which = CircleJoining::kAllPieces);
    // Centre line, after the circles are joined: every polyline's runs that keep to a circle past
    // the jogs of the pixels become arc segments (TracePolyline::BendRunsPastJogs), and then its
    // runs of segments that crossings cut from one arc become one arc segment, on the ink where
    // it is given (TracePolyline::JoinArcRuns).
    bool BendRunsPastJogs(ProgressSink* sink, double radiusLimit, const TraceInk* ink);
    // Centre line, once the circles are made: the pieces of one arc that crossings cut into
    // separate polylines become one (ArcPieceJoiner).
    void JoinArcPieces(const RasterImage& raster, const TraceInk& ink, double radiusLimit);
    // Centre line, once the circles and arcs are made: the polylines that only trace a circle's
    // stroke again go, and with the ink the runs at free ends that do (CircleLeftoverFilter).
    void DeleteCircleLeftovers(const TraceInk* ink);
    bool Straighten(ProgressSink* sink);
    // Squares the polylines; with the ink, no squared segment leaves it (TracePolyline::TurnSegment).
    bool AdjustAngles(ProgressSink* sink, const TraceInk* ink = nullptr);
    // Mends the segments of the result's `polylines` that the passes before left beside their ink
    // (SegmentInkCheck); the raster is the binarised one the trace was made from. `checked` holds
    // each polyline's vertices (in the order of `polylines`) as the last check left them, or
    // nothing; it is updated. Segments that have not changed since are not looked at again.
    void KeepOnInk(const RasterImage& raster, const std::vector<TracePolyline*>& polylines,
                   std::vector<std::vector<Point2d>>& checked);
    // Moves the ends of the result's `polylines` whose long end segments lean off their strokes
    // onto the line of the strokes' ink (TracePolyline::CentreEndsOnInk).
    void CentreEndsOnInk(const TraceInk& ink, const std::vector<TracePolyline*>& polylines);
    // Rounds the widths to the width series; the resolution is in pixels per metre.
    bool RoundWidths(ProgressSink* sink, double pixelsPerMetre);
    // Centre line, once the widths are final, on the result's `polylines`: drops the hooks that
    // thinning bent the free ends of straight strokes into junctions with
    // (TracePolyline::DropEndHookIntoJunction), then the joints of polylines that their strokes' ink
    // does not bend (TracePolyline::DropJointsOnStraightInk), then the hooks into junctions inside
    // polylines (TracePolyline::DropHooksIntoJunctions).
    void DropJointsOnStraightInk(const TraceInk& ink, const std::vector<TracePolyline*>& polylines);
    // Centre line: carries the free ends that stop where their straight strokes run into others at
    // a shallow angle on to those strokes' lines (ShallowMergeEndExtender). `polylines` are the
    // result's, and lose those emptied by joins; the polylines it changed.
    std::vector<TracePolyline*> CarryEndsIntoShallowMerges(const TraceInk& ink, PolylineWalk& polylines);
    // Centre line, last: joins the pieces of straight strokes that the passes after Connect line
    // left facing each other across crossings, as one segment where they run straight through
    // (StraightPieceJoiner), then drops the joints left on straight ink in the joined polylines
    // and the `changed` ones. `polylines` are the result's, and lose those emptied by joins.
    void JoinStraightPiecesLeftApart(const TraceInk& ink, PolylineWalk& polylines, std::vector<TracePolyline*> changed);
    // Moves every polyline segment onto the middle of its stroke; not one of the passes of a trace.
    bool CorrectAllSegments(ProgressSink* sink, const RasterImage& raster);

    // ---- Output ----
    // Writes every primitive as a drawing entity into the current block, on the named layer when it
    // exists, as one undo step; appends the new handles. The mapping places pixels in the drawing.
    // Throws std::bad_alloc when memory runs short, with no entity added and the handles as they were.
    void AddToDrawing(DrawingDatabase& database, HandleArray& handles, const std::string& layerName,
                      const TraceWorldMapping& mapping = TraceWorldMapping());
    // The polyline's vertices, bulges, widths and closed flag into the entity; false without polyline.
    static bool CopyPolylineToEntity(const TracePolyline* polyline, GxPolyline& entity,
                                     const TraceWorldMapping& mapping = TraceWorldMapping());

    TracePrimitive* First() const { return first_; }
    TracePrimitive* Last() const { return last_; }
    const std::string& LayerName() const { return layerName_; }
    uint32_t StoredCount() const { return count_; }

    uint8_t flag = 1;
    int16_t colourIndex;
    int32_t furtherValue = 0;
    TraceResult* nextResult = nullptr;

private:
    // The common shape of a pass: a step with a text, the operation on each primitive with progress.
    template <typename Operation>
    bool RunPass(ProgressSink* sink, const char* key, const char* defaultText, Operation operation);
    // The same for an operation that changes nothing but the primitive it is given: bands of
    // primitives on all processors, the first band reporting the progress and polling the cancel.
    template <typename Operation>
    bool RunPassInBands(ProgressSink* sink, const char* key, const char* defaultText, Operation operation);
    // The first half of CalcLineWidth: the widths of every one of the result's `polylines`, in bands
    // of them on all processors; false when cancelled (posted through the sink).
    bool MeasureWidths(ProgressSink* sink, const RasterImage& raster, const std::vector<TracePolyline*>& polylines);
    // The polylines in list order, for passes that share them out among threads.
    std::vector<TracePolyline*> Polylines() const;
    friend class CirclePieceJoiner;
    // Deletes the primitive (removed first).
    void Delete(TracePrimitive* primitive);

    TracePrimitive* first_ = nullptr;
    TracePrimitive* last_ = nullptr;
    std::string layerName_ = "0";
    uint32_t count_ = 0;  // the count as last stored
    uint32_t listed_ = 0; // kept by every change of the list: walking a long list misses the cache
    uint64_t listChanges_ = 0; // counts every change of the list, for the walks that share it
};
