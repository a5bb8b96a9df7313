// The post-processing passes of a trace result, run between the conversion of the traced chains
// and the output: line width, connecting, deleting short lines, circle and arc recognition,
// straightening, angle adjustment and width rounding, in this fixed order.
#include "trace/TraceResult.h"

#include "platform/Messages.h"
#include "raster/RasterImage.h"
#include "raster/RowBands.h"
#include "shell/ProgressSink.h"
#include "trace/ArcPieceJoiner.h"
#include "trace/ChordBender.h"
#include "trace/CircleLeftoverFilter.h"
#include "trace/CirclePieceJoiner.h"
#include "trace/CrossingRepairer.h"
#include "trace/EndpointIndex.h"
#include "trace/ParallelOverlapSplitter.h"
#include "trace/SegmentInkCheck.h"
#include "trace/ShallowMergeEndExtender.h"
#include "trace/StraightPieceJoiner.h"
#include "trace/ShortLineFilter.h"
#include "trace/TraceArc.h"
#include "trace/TraceCircle.h"
#include "trace/TraceInk.h"
#include "trace/TraceOptions.h"
#include "trace/TracePolyPolygon.h"
#include "trace/TracePolyline.h"
#include "trace/TraceText.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Posts the cancel code and answers true when the user asked to stop.
bool Cancelled(ProgressSink* sink)
{
    if (!sink || !sink->IsCancelled())
        return false;
    sink->PostMsg(WM_CAD_PROCESS_RESULT, PROCESS_RESULT_CANCELLED, 0);
    return true;
}

void SendPosition(ProgressSink* sink, double position)
{
    if (sink)
        sink->SendMsg(WM_CAD_STEP_PROGRESS, static_cast<uintptr_t>(position), 0);
}

void PostCode(ProgressSink* sink, uintptr_t code)
{
    if (sink)
        sink->PostMsg(WM_CAD_PROCESS_RESULT, code, 0);
}

// The step text of a pass, kept for BeginStep and EndStep.
class PassStep {
public:
    PassStep(ProgressSink* sink, const char* key, const char* defaultText)
        : sink_(sink), text_(sink ? TraceText(key, defaultText) : std::string())
    {
    }
    // The cancel check, then the step begins; false when cancelled.
    bool Begin()
    {
        if (Cancelled(sink_))
            return false;
        if (sink_)
            sink_->BeginStep(text_.c_str(), 100);
        return true;
    }
    // The last cancel check, then the step ends; false when cancelled.
    bool End()
    {
        if (!sink_)
            return true;
        if (Cancelled(sink_))
            return false;
        sink_->EndStep(text_.c_str());
        return true;
    }

private:
    ProgressSink* sink_;
    std::string text_;
};

// The arcs of a result by the cells of their start and end points, numbered in list order.
class ArcEndGrid {
public:
    explicit ArcEndGrid(double reach) : reach_(reach), side_(std::max(1.0, 2.0 * reach)) {}

    void Add(TraceArc* arc)
    {
        const auto number = static_cast<int32_t>(arcs_.size());
        arcs_.push_back(arc);
        numbers_.emplace(arc, number);
        starts_[Key(arc->startPoint.x, arc->startPoint.y)].push_back(number);
        ends_[Key(arc->endPoint.x, arc->endPoint.y)].push_back(number);
    }
    void Remove(TraceArc* arc)
    {
        const auto found = numbers_.find(arc);
        if (found != numbers_.end())
            arcs_[static_cast<size_t>(found->second)] = nullptr;
    }
    int32_t NumberOf(TraceArc* arc) const
    {
        const auto found = numbers_.find(arc);
        return found == numbers_.end() ? -1 : found->second;
    }
    // The first arc numbered after `after` whose start lies within the reach (a square) of the
    // base's end, or whose end lies within it of the base's start; null when there is none.
    TraceArc* NextTouching(const TraceArc& base, int32_t after) const
    {
        int32_t best = std::numeric_limits<int32_t>::max();
        const auto look = [&](const Cells& cells, const Point3d& around, bool starts) {
            for (int64_t cx = Cell(around.x - reach_); cx <= Cell(around.x + reach_); ++cx) {
                for (int64_t cy = Cell(around.y - reach_); cy <= Cell(around.y + reach_); ++cy) {
                    const auto cell = cells.find(Combine(cx, cy));
                    if (cell == cells.end())
                        continue;
                    for (const int32_t number : cell->second) {
                        const TraceArc* arc = arcs_[static_cast<size_t>(number)];
                        if (number <= after || number >= best || !arc)
                            continue;
                        const Point3d& end = starts ? arc->startPoint : arc->endPoint;
                        if (std::fabs(end.x - around.x) <= reach_ && std::fabs(end.y - around.y) <= reach_)
                            best = number;
                    }
                }
            }
        };
        look(starts_, base.endPoint, true);
        look(ends_, base.startPoint, false);
        return best == std::numeric_limits<int32_t>::max() ? nullptr : arcs_[static_cast<size_t>(best)];
    }

private:
    using Cells = std::unordered_map<int64_t, std::vector<int32_t>>;

    int64_t Cell(double v) const { return static_cast<int64_t>(std::floor(v / side_)); }
    static int64_t Combine(int64_t cx, int64_t cy) { return (cx << 32) ^ (cy & 0xFFFFFFFF); }
    int64_t Key(double x, double y) const { return Combine(Cell(x), Cell(y)); }

    double reach_;
    double side_;
    std::vector<TraceArc*> arcs_; // null once merged away
    std::unordered_map<const TraceArc*, int32_t> numbers_;
    Cells starts_;
    Cells ends_;
};

TracePolyline* AsPolyline(TracePrimitive* p)
{
    return p->type == TracePrimitive::kPolyline ? static_cast<TracePolyline*>(p) : nullptr;
}

} // namespace

void TraceResult::Delete(TracePrimitive* primitive)
{
    Remove(primitive);
    delete primitive;
}

namespace {

// Fewer primitives than this to a band cost more in threads than they save.
constexpr int32_t kLeastPerBand = 512;

// How many bands WorkInBands shares `count` items out among.
int32_t BandsFor(size_t count, int32_t leastPerBand = kLeastPerBand)
{
    return RowBands::Count(static_cast<int32_t>(count), 0, leastPerBand);
}

// Calls work(item, band, done) for every item (a primitive), in bands of at least `leastPerBand` of
// them at once; `done` is the share of its band done with this one. A work answering false stops
// every band; one that throws stops them too, and what it threw is thrown again on the calling
// thread. Whether all were worked on.
template <typename Item, typename Work>
bool WorkInBands(const std::vector<Item*>& items, int32_t leastPerBand, Work work)
{
    const auto count = static_cast<int32_t>(items.size());
    const int32_t bands = BandsFor(items.size(), leastPerBand);
    std::atomic<bool> stop{false};
    RowBands::Run(bands, [&](int32_t band) {
        const int32_t first = RowBands::Start(band, bands, 0, count);
        const int32_t end = RowBands::Start(band + 1, bands, 0, count);
        for (int32_t i = first; i < end && !stop.load(std::memory_order_relaxed); ++i) {
            const double done = static_cast<double>(i + 1 - first) / (end - first);
            try {
                if (!work(items[static_cast<size_t>(i)], band, done))
                    stop = true;
            } catch (...) {
                stop = true;
                throw;
            }
        }
    });
    return !stop;
}

// Takes the polylines in `gone` out of `from`, which keeps its order.
void EraseAll(std::vector<TracePolyline*>& from, std::vector<TracePolyline*> gone)
{
    std::sort(gone.begin(), gone.end());
    std::erase_if(from, [&](TracePolyline* p) { return std::binary_search(gone.begin(), gone.end(), p); });
}

} // namespace

template <typename Operation>
bool TraceResult::RunPass(ProgressSink* sink, const char* key, const char* defaultText, Operation operation)
{
    PassStep step(sink, key, defaultText);
    if (!step.Begin())
        return false;
    if (first_ && count_ > 0) {
        const double share = 100.0 / count_;
        int i = 0;
        for (TracePrimitive* p = first_; p;) {
            TracePrimitive* next = p->next;
            operation(p);
            ++i;
            if (sink) {
                if (Cancelled(sink))
                    return false;
                SendPosition(sink, i * share);
            }
            p = next;
        }
    }
    return step.End();
}

template <typename Operation>
bool TraceResult::RunPassInBands(ProgressSink* sink, const char* key, const char* defaultText, Operation operation)
{
    PassStep step(sink, key, defaultText);
    if (!step.Begin())
        return false;
    std::vector<TracePrimitive*> primitives;
    for (TracePrimitive* p = first_; p; p = p->next)
        primitives.push_back(p);
    const bool done = WorkInBands(primitives, kLeastPerBand, [&](TracePrimitive* p, int32_t band, double share) {
        operation(p);
        if (band != 0 || !sink)
            return true;
        if (Cancelled(sink))
            return false;
        SendPosition(sink, 100.0 * share);
        return true;
    });
    return done && step.End();
}

bool TraceResult::PostProcess(ProgressSink* sink, const RasterImage& raster)
{
    const TraceOptions& o = TraceSettings;
    // The joins of Connect line read the binarised ink; a raster of another kind tells nothing.
    const TraceInk ink(raster);
    const TraceInk* joinInk = raster.BitsPerPixel() == 1 ? &ink : nullptr;
    try {
        if (CountPrimitives() > 0 && !CalcLineWidth(sink, raster))
            return false;
        if (o.b_Connect && CountPrimitives() > 0 && !ConnectLines(sink, joinInk))
            return false;
        if (o.b_DelLine && CountPrimitives() > 0)
            DeleteShortLines(&raster);
        // Straight strokes crossing at a few degrees that the junctions passed on into each other
        // are put back together before arcs are fitted to the polylines bent between them.
        if (o.b_Connect && joinInk && o.i_AutoTraceWhat == TraceOptions::kCenterLine && CountPrimitives() > 0) {
            for (TracePolyline* emptied : CrossingRepairer(*joinInk).RepairShallowCrossings(Polylines()))
                Delete(emptied);
        }
        if (o.b_RecogniseCirArc && CountPrimitives() > 0
            && !RecognizeCircles(sink, std::max(raster.Width(), raster.Height()), 1))
            return false;
        if (o.b_RecogniseCirArc && o.i_AutoTraceWhat == TraceOptions::kCenterLine && CountPrimitives() > 0
            && !JoinCirclePieces(sink, raster))
            return false;
        if (o.b_RecogniseCirArc && o.i_AutoTraceWhat == TraceOptions::kCenterLine && CountPrimitives() > 0
            && !BendRunsPastJogs(sink, std::max(raster.Width(), raster.Height()), joinInk))
            return false;
        if (o.b_RecogniseCirArc && o.i_AutoTraceWhat == TraceOptions::kCenterLine && CountPrimitives() > 0
            && !JoinCirclePieces(sink, raster, CircleJoining::kLongArcs))
            return false;
        // Straight strokes that the junctions of a crossing passed on to the wrong pieces are put
        // back together, once no circle can take their pieces any more.
        if (o.b_Connect && joinInk && o.i_AutoTraceWhat == TraceOptions::kCenterLine && CountPrimitives() > 0) {
            for (TracePolyline* emptied : CrossingRepairer(*joinInk).Repair(Polylines()))
                Delete(emptied);
        }
        if (o.b_RecogniseCirArc && o.i_AutoTraceWhat == TraceOptions::kCenterLine && joinInk && CountPrimitives() > 0)
            JoinArcPieces(raster, *joinInk, std::max(raster.Width(), raster.Height()));
        if (o.b_RecogniseCirArc && o.i_AutoTraceWhat == TraceOptions::kCenterLine && CountPrimitives() > 0)
            DeleteCircleLeftovers(joinInk);
        if (o.GetTolerance() > 0.0 && CountPrimitives() > 0 && !Straighten(sink))
            return false;
        // The passes from here to the split change the polylines but not the list: they share
        // one walk of it.
        std::optional<PolylineWalk> inkPolylines;
        if (joinInk)
            inkPolylines.emplace(*this);
        // The ink check runs before squaring, which then squares the segments it mended, and after
        // it, as a squared segment may have carried its neighbour off the ink.
        std::vector<std::vector<Point2d>> checked; // each polyline's vertices as the check left them
        if (joinInk && CountPrimitives() > 0)
            KeepOnInk(raster, inkPolylines->Polylines(), checked);
        if (o.b_ForceOrtho && CountPrimitives() > 0 && !AdjustAngles(sink, joinInk))
            return false;
        if (o.b_ForceOrtho && joinInk && CountPrimitives() > 0)
            KeepOnInk(raster, inkPolylines->Polylines(), checked);
        if (joinInk && CountPrimitives() > 0)
            CentreEndsOnInk(*joinInk, inkPolylines->Polylines());
        // Two strokes side by side that straightening took for one slanted stroke are split once
        // the free ends are centred (the new ends lie inside the other stroke's ink).
        if (joinInk && o.i_AutoTraceWhat == TraceOptions::kCenterLine && o.GetTolerance() > 0.0 && CountPrimitives() > 0) {
            for (TracePolyline* made : ParallelOverlapSplitter(*joinInk).Split(inkPolylines->Polylines()))
                AddHead(made);
        }
        if (CountPrimitives() > 0) {
            if (!o.b_CalcWidth) {
                SetWidthAll(0.0);
            } else if (o.s_WidthSeries.Count() > 0) {
                int32_t pixelsPerMetre = 0;
                raster.GetResolution(pixelsPerMetre);
                if (!RoundWidths(sink, pixelsPerMetre))
                    return false;
            }
        }
        // Dropping joints changes the polylines but not the list: the carrying reads the same walk,
        // and so does chord bending, once the joins have taken out the polylines they emptied.
        const bool centreLineOnInk = joinInk && o.i_AutoTraceWhat == TraceOptions::kCenterLine;
        std::optional<PolylineWalk> polylines;
        if (centreLineOnInk)
            polylines.emplace(*this);
        if (centreLineOnInk && o.GetTolerance() > 0.0 && CountPrimitives() > 0)
            DropJointsOnStraightInk(*joinInk, polylines->Polylines());
        if (o.b_Connect && centreLineOnInk && CountPrimitives() > 0) {
            std::vector<TracePolyline*> carried = CarryEndsIntoShallowMerges(*joinInk, *polylines);
            JoinStraightPiecesLeftApart(*joinInk, *polylines, std::move(carried));
        }
        // Chords left across curved strokes, where arc fitting found too few vertices, are bent
        // onto their ink last, once no pass looks for straight segments any more.
        if (o.b_RecogniseCirArc && centreLineOnInk && o.GetTolerance() > 0.0 && CountPrimitives() > 0)
            ChordBender(*joinInk, std::max(raster.Width(), raster.Height())).Bend(polylines->Polylines());
        return true;
    } catch (const std::bad_alloc&) {
        PostCode(sink, PROCESS_RESULT_NO_MEMORY);
        return false;
    } catch (...) {
        PostCode(sink, PROCESS_RESULT_EXCEPTION);
        return false;
    }
}

bool TraceResult::CalcLineWidth(ProgressSink* sink, const RasterImage& raster)
{
    PassStep step(sink, "ProcessCalcLineWidth", "Calculate line width");
    if (!step.Begin())
        return false;
    if (first_ && count_ > 0) {
        const std::vector<TracePolyline*> polylines = Polylines();
        if (!MeasureWidths(sink, raster, polylines))
            return false;
        // The ends are trimmed on each polyline on its own, bands of them at once; the blobs go after.
        struct Trim {
            TracePolyline* polyline;
            bool blob = false;
        };
        std::vector<Trim> trims;
        trims.reserve(polylines.size());
        for (TracePolyline* polyline : polylines)
            trims.push_back({polyline});
        std::vector<Trim*> work;
        for (Trim& trim : trims)
            work.push_back(&trim);
        const bool trimmed = WorkInBands(work, kLeastPerBand, [&](Trim* trim, int32_t band, double part) {
            trim->blob = !trim->polyline->TrimEnds(&raster);
            if (band != 0 || !sink)
                return true;
            if (Cancelled(sink))
                return false;
            SendPosition(sink, 50.0 + 50.0 * part);
            return true;
        });
        if (!trimmed)
            return false;
        for (const Trim& trim : trims) {
            if (trim.blob)
                Delete(trim.polyline);
        }
    }
    return step.End();
}

std::vector<TracePolyline*> TraceResult::Polylines() const
{
    std::vector<TracePolyline*> polylines;
    for (TracePrimitive* p = first_; p; p = p->next) {
        if (TracePolyline* polyline = AsPolyline(p))
            polylines.push_back(polyline);
    }
    return polylines;
}

TraceResult::PolylineWalk::PolylineWalk(TraceResult& result)
    : result_(result), polylines_(result.Polylines()), listChanges_(result.listChanges_)
{
}

std::vector<TracePolyline*>& TraceResult::PolylineWalk::Polylines()
{
    // One comparison a pass: the passes that share the walk are not to add or delete polylines
    // behind its back, and a walk that missed it would hand out deleted ones.
    if (listChanges_ != result_.listChanges_)
        throw std::logic_error("the trace result's polylines changed under their walk");
    return polylines_;
}

void TraceResult::PolylineWalk::Delete(const std::vector<TracePolyline*>& gone)
{
    EraseAll(Polylines(), gone);
    for (TracePolyline* polyline : gone)
        result_.Delete(polyline);
    listChanges_ = result_.listChanges_;
}

bool TraceResult::MeasureWidths(ProgressSink* sink, const RasterImage& raster,
                                const std::vector<TracePolyline*>& polylines)
{
    // Each polyline is measured on its own: bands of them at once, the first band reporting the
    // progress and polling the cancel for all.
    return WorkInBands(polylines, kLeastPerBand, [&](TracePolyline* polyline, int32_t band, double done) {
        polyline->MeasureWidths(raster);
        if (band != 0)
            return true;
        if (Cancelled(sink))
            return false;
        if (sink)
            SendPosition(sink, 50.0 * done);
        return true;
    });
}

bool TraceResult::ConnectLines(ProgressSink* sink, const TraceInk* ink)
{
    PassStep step(sink, "ProcessConnectLine", "Connect line");
    if (!step.Begin())
        return false;
    EndpointIndex& index = TheEndpointIndex();
    // Whatever happens from here on, every polyline the index took comes back.
    const auto giveUp = [&](uintptr_t code) {
        index.ReturnAll(*this);
        if (code != PROCESS_RESULT_OK)
            PostCode(sink, code);
        return false;
    };
    index.ReturnAll(*this);
    std::vector<TracePolyline*> polylines; // the result's polylines after the joins
    try {
        // Each polyline goes into the index's custody before it leaves the result, so that a
        // failure anywhere hands it back.
        std::vector<EndpointIndex::NewEnd> ends;
        ends.reserve(2 * CountPrimitives());
        index.ReserveCustody(CountPrimitives());
        for (TracePrimitive* p = first_; p;) {
            TracePrimitive* next = p->next;
            if (TracePolyline* polyline = AsPolyline(p)) {
                Point3d start;
                Point3d end;
                polyline->GetStartPoint(start);
                polyline->GetEndPoint(end);
                index.Hold(polyline);
                Remove(polyline);
                ends.push_back({static_cast<int32_t>(std::floor(start.x)), static_cast<int32_t>(std::floor(start.y)), 0,
                                polyline});
                ends.push_back({static_cast<int32_t>(std::floor(end.x)), static_cast<int32_t>(std::floor(end.y)), 1,
                                polyline});
            }
            if (sink && sink->IsCancelled())
                return giveUp(PROCESS_RESULT_CANCELLED);
            p = next;
        }
        index.EnterEnds(ends);
        const int linked = index.LinkJunctions(sink);
        if (linked == -2)
            return giveUp(PROCESS_RESULT_OK); // already posted by the gathering
        if (linked == -1)
            return giveUp(PROCESS_RESULT_CANCELLED);
        const int processed = index.ProcessJunctions(*this, sink, ink);
        if (processed == -2)
            return giveUp(PROCESS_RESULT_NO_MEMORY);
        if (processed == -1)
            return giveUp(PROCESS_RESULT_CANCELLED);
        index.ReturnAll(*this);
        polylines = Polylines();
        if (ink) {
            // The joins keep the order of the polylines and only empty some of them.
            const std::vector<TracePolyline*> emptied = StraightPieceJoiner(*ink).Join(polylines);
            EraseAll(polylines, emptied);
            for (TracePolyline* p : emptied)
                Delete(p);
        }
    } catch (const std::bad_alloc&) {
        return giveUp(PROCESS_RESULT_NO_MEMORY);
    } catch (...) {
        index.ReturnAll(*this);
        throw;
    }

    // The joins put the pieces of each stroke together: their widths agree from here on, so that
    // straightening may take a straight stroke through its crossings. Each polyline on its own,
    // bands of them at once.
    const bool done = WorkInBands(polylines, kLeastPerBand, [&](TracePolyline* polyline, int32_t band, double part) {
        polyline->EvenStrokeWidths();
        polyline->CloseIfEndsMeet();
        if (band != 0 || !sink)
            return true;
        if (Cancelled(sink))
            return false;
        SendPosition(sink, 90.0 + 10.0 * part);
        return true;
    });
    return done && step.End();
}

bool TraceResult::DeleteShortLines(const RasterImage* raster)
{
    const ShortLineFilter filter(raster, *this, static_cast<double>(TraceSettings.i_DelLine_Length));
    for (TracePrimitive* p : filter.ShortLines()) {
        if (filter.IsNoise(*p))
            Delete(p);
    }
    return true;
}

bool TraceResult::RecognizeCircles(ProgressSink* sink, double radiusLimit, int pass)
{
    PassStep step(sink, "ProcessRecCircle", "Recognize circle");
    if (!step.Begin())
        return false;
    if (!first_ || count_ == 0)
        return step.End();
    const bool mergeArcs = TraceSettings.b_Connect && pass == 1;
    const double share = mergeArcs ? 60.0 : 100.0;
    // Each primitive is fitted on its own, bands of them at once. The circles and arcs a band
    // makes wait in a list of the band's own; then every band's list goes to the head of the
    // result, so that the list is the same as the fitting on one thread would leave it.
    std::vector<TracePrimitive*> primitives;
    for (TracePrimitive* p = first_; p; p = p->next)
        primitives.push_back(p);
    std::vector<TraceResult> made(static_cast<size_t>(BandsFor(primitives.size())));
    // Whatever the fitting ends with, even a throw, the figures made so far join the result.
    struct HandOver {
        TraceResult& result;
        std::vector<TraceResult>& made;
        ~HandOver()
        {
            for (TraceResult& figures : made) {
                while (TracePrimitive* figure = figures.Last()) {
                    figures.Remove(figure);
                    result.AddHead(figure);
                }
            }
        }
    };
    std::atomic<bool> noMemory{false};
    bool done = false;
    {
        const HandOver handOver{*this, made};
        done = WorkInBands(primitives, kLeastPerBand, [&](TracePrimitive* p, int32_t band, double part) {
            struct OwnerBack {
                TracePrimitive* p;
                TraceResult* owner;
                ~OwnerBack() { p->owner = owner; }
            } ownerBack{p, this};
            p->owner = &made[static_cast<size_t>(band)];
            int answer = 0;
            if (TracePolyline* polyline = AsPolyline(p))
                answer = polyline->RecognizeArcs(radiusLimit, 0);
            else if (p->type == TracePrimitive::kPolyPolygon)
                answer = static_cast<TracePolyPolygon*>(p)->RecognizeRingArcs(radiusLimit);
            if (answer == -2) {
                noMemory = true;
                return false;
            }
            if (band != 0 || !sink)
                return true;
            if (Cancelled(sink))
                return false;
            SendPosition(sink, share * part);
            return true;
        });
    }
    if (noMemory)
        PostCode(sink, PROCESS_RESULT_NO_MEMORY);
    if (!done)
        return false;
    for (TracePrimitive* p = first_; p;) {
        TracePrimitive* next = p->next;
        if (p->type == TracePrimitive::kPolyline && p->IsDegenerate())
            Delete(p);
        p = next;
    }
    if (mergeArcs && !MergeArcs(sink))
        return false;
    return step.End();
}

bool TraceResult::MergeArcs(ProgressSink* sink)
{
    const uint32_t count = CountPrimitives();
    if (count == 0)
        return true;
    // Two arcs merge only where an end of one lies within the connect distance of an end of the
    // other: the arcs are looked up by their ends instead of each compared with every later one.
    // They are numbered in list order, and each is tried against the later arcs in that order, as
    // the merge of a pair depends on the figure merged so far.
    const double reach = static_cast<double>(TraceSettings.i_ConDis);
    ArcEndGrid grid(reach);
    for (TracePrimitive* p = first_; p; p = p->next) {
        if (p->type == TracePrimitive::kArc)
            grid.Add(static_cast<TraceArc*>(p));
    }
    const double share = 40.0 / count;
    uint32_t visited = 0;
    for (TracePrimitive* p = first_; p;) {
        TracePrimitive* after = p->next;
        if (p->type == TracePrimitive::kArc) {
            const int32_t own = grid.NumberOf(static_cast<TraceArc*>(p));
            TracePrimitive* merged = nullptr; // the figure made so far, outside the list
            for (int32_t tried = own;;) {
                const auto* base = static_cast<const TraceArc*>(merged ? merged : p);
                TraceArc* q = grid.NextTouching(*base, tried);
                if (!q)
                    break;
                tried = grid.NumberOf(q);
                Point3d centre;
                double radius = 0.0, start = 0.0, end = 0.0;
                if (!base->TryMerge(*q, centre, radius, start, end))
                    continue;
                const double width = (base->GetWidth() + q->GetWidth()) / 2.0;
                if (q == after)
                    after = q->next;
                if (merged) {
                    delete merged;
                } else {
                    grid.Remove(static_cast<TraceArc*>(p));
                    Delete(p);
                }
                grid.Remove(q);
                Delete(q);
                const bool circle = std::fabs(start - end) <= 1e-10;
                merged = circle ? static_cast<TracePrimitive*>(MakeCircle(centre, radius))
                                : MakeArc(centre, radius, start, end);
                if (!merged) {
                    PostCode(sink, PROCESS_RESULT_NO_MEMORY);
                    return false;
                }
                merged->SetWidth(width);
                if (circle)
                    break;
            }
            if (merged)
                AddHead(merged);
        }
        ++visited;
        if (Cancelled(sink))
            return false;
        if (sink)
            SendPosition(sink, visited * share + 60.0);
        p = after;
    }
    return true;
}

bool TraceResult::JoinCirclePieces(ProgressSink* sink, const RasterImage& raster, CircleJoining which)
{
    if (Cancelled(sink))
        return false;
    CirclePieceJoiner joiner(raster, std::max(raster.Width(), raster.Height()));
    const int made = which == CircleJoining::kAllPieces ? joiner.Join(*this) : joiner.JoinLongArcs(*this);
    if (made == -2) {
        PostCode(sink, PROCESS_RESULT_NO_MEMORY);
        return false;
    }
    return true;
}

void TraceResult::JoinArcPieces(const RasterImage& raster, const TraceInk& ink, double radiusLimit)
{
    ArcPieceJoiner joiner(raster, ink, radiusLimit);
    std::vector<TracePolyline*> polylines = Polylines();
    const std::vector<TracePolyline*> emptied = joiner.Join(polylines);
    EraseAll(polylines, emptied);
    for (TracePolyline* p : emptied)
        Delete(p);
    joiner.MergeRunsOnCircles(polylines);
}

void TraceResult::DeleteCircleLeftovers(const TraceInk* ink)
{
    std::vector<const TraceCircle*> circles;
    for (const TracePrimitive* p = first_; p; p = p->next) {
        if (p->type == TracePrimitive::kCircle)
            circles.push_back(static_cast<const TraceCircle*>(p));
    }
    std::vector<TracePolyline*> polylines = Polylines();
    const std::vector<TracePolyline*> leftovers = CircleLeftoverFilter::Leftovers(circles, polylines);
    EraseAll(polylines, leftovers);
    for (TracePolyline* leftover : leftovers)
        Delete(leftover);
    if (!ink)
        return;
    for (const CircleLeftoverFilter::Run& run : CircleLeftoverFilter::EndRuns(circles, polylines, *ink))
        CircleLeftoverFilter::CutOff(run);
}

bool TraceResult::BendRunsPastJogs(ProgressSink* sink, double radiusLimit, const TraceInk* ink)
{
    // Each polyline is bent on its own and no circle is made here: bands of them at once. Its runs
    // that crossings cut are joined right after, while its vertices are at hand.
    std::atomic<bool> noMemory{false};
    WorkInBands(Polylines(), kLeastPerBand, [&](TracePolyline* polyline, int32_t, double) {
        try {
            if (polyline->BendRunsPastJogs(radiusLimit) != -2) {
                polyline->JoinArcRuns(radiusLimit, ink);
                return true;
            }
        } catch (const std::bad_alloc&) {
        }
        noMemory = true;
        return false;
    });
    if (noMemory)
        PostCode(sink, PROCESS_RESULT_NO_MEMORY);
    return !noMemory;
}

bool TraceResult::Straighten(ProgressSink* sink)
{
    // A centre line's strokes are straightened across their crossings, once the arcs are fitted
    // (the widths of the pieces of curves keep their arc fitting's reach).
    const bool centreLine = TraceSettings.i_AutoTraceWhat == TraceOptions::kCenterLine;
    return RunPassInBands(sink, "ProcessStraightenLine", "Straighten line", [centreLine](TracePrimitive* p) {
        if (TracePolyline* polyline = AsPolyline(p)) {
            if (centreLine)
                polyline->GiveCrossingPiecesTheirStrokeWidth();
            polyline->Straighten();
        }
    });
}

bool TraceResult::AdjustAngles(ProgressSink* sink, const TraceInk* ink)
{
    return RunPassInBands(sink, "ProcessAdjustAngle", "Adjust angle", [ink](TracePrimitive* p) {
        if (TracePolyline* polyline = AsPolyline(p))
            polyline->AdjustAngles(ink);
        else
            p->AdjustAngles();
    });
}

namespace {

// A vertex position as a key, to a 256th of a pixel.
uint64_t PositionKey(const TraceVertex& v)
{
    const auto x = static_cast<uint64_t>(static_cast<int64_t>(std::lround(v.x * 256.0)));
    const auto y = static_cast<uint64_t>(static_cast<int64_t>(std::lround(v.y * 256.0)));
    return (x << 32) ^ (y & 0xffffffffu);
}

} // namespace

namespace {

// The polylines shared out among threads, with the positions of their vertices: an end at the
// position of another vertex (of its own polyline or another) meets another figure there, at a
// junction the trace kept, and stays where it is, so that the figures still meet.
class PolylineBands {
public:
    explicit PolylineBands(std::vector<TracePolyline*> polylines)
        : polylines_(std::move(polylines)), count_(static_cast<int32_t>(polylines_.size())),
          bands_(RowBands::Count(count_, 0, kLeastPerBand)), positions_(static_cast<size_t>(bands_))
    {
        // Each band sorts the positions of its polylines' vertices; a position's count is the sum
        // over the bands.
        RowBands::Run(bands_, [&](int32_t band) {
            std::vector<uint64_t>& keys = positions_[static_cast<size_t>(band)];
            ForEachOfBand(band, [&](const TracePolyline& polyline) {
                const TraceVertex* v = polyline.First();
                for (int k = 0; k < polyline.GetVertexCount(); ++k, v = v->next)
                    keys.push_back(PositionKey(*v));
            });
            std::sort(keys.begin(), keys.end());
        });
    }

    bool IsFree(const TraceVertex* end) const
    {
        const uint64_t key = PositionKey(*end);
        size_t same = 0;
        for (const std::vector<uint64_t>& keys : positions_) {
            const auto [from, to] = std::equal_range(keys.begin(), keys.end(), key);
            same += static_cast<size_t>(to - from);
        }
        return same == 1;
    }

    // Calls work(polyline, startFree, endFree) for every polyline of two vertices or more, the bands
    // at once; the positions are those the polylines had when the bands were made.
    template <typename Work>
    void Run(Work work)
    {
        RowBands::Run(bands_, [&](int32_t band) {
            ForEachOfBand(band, [&](TracePolyline& polyline) {
                if (polyline.GetVertexCount() >= 2)
                    work(polyline, IsFree(polyline.First()), IsFree(polyline.Last()));
            });
        });
    }

private:
    static constexpr int32_t kLeastPerBand = 256;

    template <typename Work>
    void ForEachOfBand(int32_t band, Work work) const
    {
        for (int32_t i = RowBands::Start(band, bands_, 0, count_); i < RowBands::Start(band + 1, bands_, 0, count_); ++i)
            work(*polylines_[static_cast<size_t>(i)]);
    }

    std::vector<TracePolyline*> polylines_;
    int32_t count_;
    int32_t bands_;
    std::vector<std::vector<uint64_t>> positions_;
};

} // namespace

void TraceResult::CentreEndsOnInk(const TraceInk& ink, const std::vector<TracePolyline*>& polylines)
{
    PolylineBands(polylines).Run([&](TracePolyline& polyline, bool startFree, bool endFree) {
        polyline.CentreEndsOnInk(ink, startFree, endFree);
    });
}

void TraceResult::DropJointsOnStraightInk(const TraceInk& ink, const std::vector<TracePolyline*>& polylines)
{
    // The free ends bent into junctions first: the segments that replace their hooks may then take
    // part in the runs. The hooks into junctions inside a polyline go after the runs (a run through
    // the junction keeps the straighter line), and the runs that they leave straight join after.
    PolylineBands bands(polylines);
    const auto isFree = [&bands](const TraceVertex* v) { return bands.IsFree(v); };
    bands.Run([&](TracePolyline& polyline, bool startFree, bool endFree) {
        if (startFree)
            polyline.DropEndHookIntoJunction(ink, true);
        if (endFree)
            polyline.DropEndHookIntoJunction(ink, false);
        polyline.DropJointsOnStraightInk(ink);
        if (polyline.DropHooksIntoJunctions(ink, isFree))
            polyline.DropJointsOnStraightInk(ink);
    });
}

std::vector<TracePolyline*> TraceResult::CarryEndsIntoShallowMerges(const TraceInk& ink, PolylineWalk& polylines)
{
    const PolylineBands bands(polylines.Polylines());
    std::vector<TracePolyline*> changed;
    std::vector<TracePolyline*> emptied = ShallowMergeEndExtender(ink).Extend(
        polylines.Polylines(), [&bands](const TraceVertex* v) { return bands.IsFree(v); }, &changed);
    EraseAll(changed, emptied);
    polylines.Delete(emptied);
    return changed;
}

void TraceResult::JoinStraightPiecesLeftApart(const TraceInk& ink, PolylineWalk& polylines,
                                              std::vector<TracePolyline*> changed)
{
    // A polyline takes part in one join a round: a stroke left in three pieces needs two, and a
    // join at a turn leaves what lay past it with a free end that may face a piece of its own.
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        StraightPieceJoiner joiner(ink, StraightPieceJoiner::Seam::kOneSegmentThrough);
        std::vector<TracePolyline*> emptied = joiner.Join(polylines.Polylines());
        if (joiner.Joined().empty())
            break;
        changed.insert(changed.end(), joiner.Joined().begin(), joiner.Joined().end());
        EraseAll(changed, emptied);
        polylines.Delete(emptied);
    }
    // The joins, and the ends carried on before them, may leave joints on straight ink. Each
    // polyline on its own, bands of them at once.
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    WorkInBands(changed, kLeastPerBand, [&](TracePolyline* polyline, int32_t, double) {
        polyline->DropJointsOnStraightInk(ink);
        return true;
    });
}

void TraceResult::KeepOnInk(const RasterImage& raster, const std::vector<TracePolyline*>& polylines,
                            std::vector<std::vector<Point2d>>& checked)
{
    // Each polyline is mended on its own: the polylines are shared out among threads.
    checked.resize(polylines.size());
    const auto count = static_cast<int32_t>(polylines.size());
    const int32_t bands = BandsFor(polylines.size());
    const SegmentInkCheck check(raster);
    RowBands::Run(bands, [&](int32_t band) {
        for (int32_t i = RowBands::Start(band, bands, 0, count); i < RowBands::Start(band + 1, bands, 0, count); ++i) {
            const auto at = static_cast<size_t>(i);
            TracePolyline& polyline = *polylines[at];
            try {
                check.Mend(polyline, checked[at]);
                checked[at].clear();
                const TraceVertex* v = polyline.First();
                for (int k = 0; k < polyline.GetVertexCount(); ++k, v = v->next)
                    checked[at].emplace_back(v->x, v->y);
            } catch (const std::bad_alloc&) {
                // A polyline that a split could not finish keeps a whole ring of vertices.
                checked[at].clear();
            }
        }
    });
}

bool TraceResult::RoundWidths(ProgressSink* sink, double pixelsPerMetre)
{
    // Segments of one centre line whose widths the rounding made one, and whose joint lies within
    // half a pixel of the line through their far ends (the pixel grid), make one segment.
    constexpr double kRoundedJointReach = 0.5;
    const bool centreLine = TraceSettings.i_AutoTraceWhat == TraceOptions::kCenterLine;
    return RunPass(sink, "ProcessRoundWidth", "Round width", [pixelsPerMetre, centreLine](TracePrimitive* p) {
        p->RoundWidth(pixelsPerMetre);
        if (TracePolyline* polyline = AsPolyline(p); polyline && centreLine)
            polyline->DropStraightJoints(kRoundedJointReach);
    });
}

bool TraceResult::CorrectAllSegments(ProgressSink* sink, const RasterImage& raster)
{
    return RunPass(sink, "ProcessCorrectAllSeg", "Correct all segment", [&raster](TracePrimitive* p) {
        if (TracePolyline* polyline = AsPolyline(p))
            polyline->CenterSegments(raster);
    });
}
