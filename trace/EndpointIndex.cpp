/*
 * Indexes the free ends of traced polylines by row and x, so that ends lying close together can be
 * gathered into junctions, and keeps custody of the polylines entered. Ends go in through AddEnd
 * or EnterEnds, into rows kept in y order with each row sorted by x. LinkJunctions then ranks
 * every end in row order and works out each end's reach: a search box, plus the window sides that
 * its own direction closes. From each end not yet linked it grows a window one pixel per side per
 * step, links each end met on the window's border into one junction, and widens the window by that
 * end's reach. Where the ends are not too sparse, a coarse grid of blocks counting unlinked ends
 * narrows the search. ProcessJunctions then runs each junction; polylines consumed by the joins
 * are retired and deleted after every junction, and ReturnAll hands each polyline still held to
 * the result.
 */
#include "trace/EndpointIndex.h"

#include "drawing/HugePages.h"
#include "platform/Messages.h"
#include "raster/RowBands.h"
#include "shell/ProgressSink.h"
#include "trace/TraceGeometry.h"
#include "trace/TraceJunction.h"
#include "trace/TraceOptions.h"
#include "trace/TracePolyline.h"
#include "trace/TraceResult.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <type_traits>

namespace {

// Sectors of the direction in which a polyline leaves its end: 40 degrees either side of an axis.
constexpr double kSectorHalf = kTraceTwoPi / 9.0;

// Sends the step position when more than a tenth of the work has passed since the last report.
class TenthReporter {
public:
    // batch_ is a tenth of total by integer division, so with fewer than ten steps it is zero and
    // every Advance reports. span and base map the steps onto the progress scale: base when none
    // are done, base plus span when all are.
    TenthReporter(ProgressSink* sink, uint32_t total, double span, double base)
        : sink_(sink), total_(total), span_(span), base_(base), batch_(total / 10)
    {
    }

    void Advance()
    {
        // A report goes out on the call that takes the count past batch_: with total 100, batch_
        // is 10 and the eleventh call reports 11 steps.
        if (++sinceReport_ <= batch_)
            return;
        done_ += sinceReport_;
        sinceReport_ = 0;
        if (sink_ && total_ > 0) {
            // The steps are scaled by span over total, shifted by base, then truncated: with span
            // 50, base 0, total 100 and 11 done, 50/100*11 is 5.5 and 5 is sent.
            const auto position = static_cast<uintptr_t>(span_ / total_ * done_ + base_);
            sink_->SendMsg(WM_CAD_STEP_PROGRESS, position, 0);
        }
    }

    // Counts only the steps passed on by reports; those since the last report are not in it.
    uint32_t Done() const { return done_; }

private:
    // May be null; then nothing is sent but the counting still goes on.
    ProgressSink* sink_;
    uint32_t total_;
    double span_;
    double base_;
    uint32_t batch_;
    uint32_t sinceReport_ = 0;
    uint32_t done_ = 0;
};

} // namespace

// ---- Tolerances ----

double EndVertexWidth(const TracePolyline& polyline, int32_t end)
{
    // End 0 is the start and any other value the far end; with no vertex there the width is zero.
    const TraceVertex* v = end == 0 ? polyline.First() : polyline.Last();
    return v ? v->startWidth : 0.0;
}

double EndSegmentWidth(const TracePolyline& polyline, int32_t end)
{
    // At the far end the width is read from the vertex before the last, where the final segment
    // starts; a polyline with one vertex or none gives zero.
    const TraceVertex* v = end == 0 ? polyline.First() : (polyline.Last() ? polyline.Last()->prev : nullptr);
    return v ? v->startWidth : 0.0;
}

int32_t SeedTolerance(double width)
{
    const int32_t connect = TraceSettings.i_ConDis;
    // The test rounds up and the result rounds down. With width 4 the bound is ceil(4.5)*1.5 =
    // 7.5, so a setting of 5 gives way to trunc(6.75) = 6; with width 3 the bound is 6 but the
    // result is trunc(5.25) = 5, so a setting of 5 comes out the same.
    if (connect < std::ceil(width + 0.5) * 1.5)
        return static_cast<int32_t>((width + 0.5) * 1.5);
    return connect;
}

int32_t ExtensionTolerance(double width)
{
    const int32_t connect = TraceSettings.i_ConDis;
    // Rounds the other way from SeedTolerance: truncation in the test, ceil in the result. With
    // width 4 the bound is trunc(4.5)*1.5 = 6, so a setting of 5 gives way to ceil(4.5)*1.5 = 7.5,
    // cast to 7; with width 3 the bound is 4.5 and a setting of 5 stays.
    if (connect < std::trunc(width + 0.5) * 1.5)
        return static_cast<int32_t>(std::ceil(width + 0.5) * 1.5);
    return connect;
}

// ---- EndpointRow ----

void EndpointRow::AddEntry(int32_t x, int32_t end, TracePolyline* primitive)
{
    // upper_bound places the new entry after every entry with the same x, so entries with equal x
    // keep the order they were added in.
    auto at = std::upper_bound(entries.begin(), entries.end(), x,
                               [](int32_t value, const EndpointEntry& e) { return value < e.x; });
    entries.insert(at, EndpointEntry{x, 0, primitive, end, false});
}

EndpointEntry* EndpointRow::FindEntry(int32_t x)
{
    // A range from x to x: only an entry at exactly x counts, and of several such the first.
    EndpointEntry* e = FindFirstInRange(x, x);
    return e;
}

EndpointEntry* EndpointRow::FindFirstInRange(int32_t x0, int32_t x1)
{
    // lower_bound finds the first entry at or after x0, and it counts only if it is not past x1,
    // so the range includes both ends.
    auto at = std::lower_bound(entries.begin(), entries.end(), x0,
                               [](const EndpointEntry& e, int32_t value) { return e.x < value; });
    if (at == entries.end() || at->x > x1)
        return nullptr;
    return &*at;
}

// ---- JunctionWindow ----

void JunctionWindow::Init(int32_t x, int32_t y, int32_t t)
{
    // The scanned box starts as the end's single pixel and grows toward the target box, t pixels
    // out on every side.
    scannedMinX = scannedMaxX = x;
    scannedMinY = scannedMaxY = y;
    targetMinX = x - t;
    targetMaxX = x + t;
    targetMinY = y - t;
    targetMaxY = y + t;
    // -1 marks a side that no end's direction has limited yet.
    limitMinX = limitMaxX = limitMinY = limitMaxY = -1;
}

bool JunctionWindow::Step()
{
    // Moves a side one pixel toward its target, or leaves it. A side can move inward when a limit
    // has pulled its target inside it.
    const auto toward = [](int32_t& side, int32_t target) {
        if (side < target)
            ++side;
        else if (side > target)
            --side;
    };
    toward(scannedMinX, targetMinX);
    toward(scannedMaxX, targetMaxX);
    toward(scannedMinY, targetMinY);
    toward(scannedMaxY, targetMaxY);
    // True while some side is still short of its target, so the caller keeps stepping; false once
    // all four sides sit on their targets.
    return scannedMinX != targetMinX || scannedMaxX != targetMaxX || scannedMinY != targetMinY
           || scannedMaxY != targetMaxY;
}

bool JunctionWindow::Contains(int32_t x, int32_t y) const
{
    // Inclusive on all four sides.
    return x >= scannedMinX && x <= scannedMaxX && y >= scannedMinY && y <= scannedMaxY;
}

void JunctionWindow::LimitMaxX(int32_t value)
{
    // Keeps the tightest limit seen, the least value. The target side is pulled in at once, even
    // inside the scanned box.
    if (limitMaxX < 0 || value < limitMaxX)
        limitMaxX = value;
    targetMaxX = std::min(targetMaxX, value);
}

void JunctionWindow::LimitMaxY(int32_t value)
{
    if (limitMaxY < 0 || value < limitMaxY)
        limitMaxY = value;
    targetMaxY = std::min(targetMaxY, value);
}

void JunctionWindow::LimitMinX(int32_t value)
{
    // For a lower side the tightest limit is the greatest value.
    if (limitMinX < 0 || value > limitMinX)
        limitMinX = value;
    targetMinX = std::max(targetMinX, value);
}

void JunctionWindow::LimitMinY(int32_t value)
{
    if (limitMinY < 0 || value > limitMinY)
        limitMinY = value;
    targetMinY = std::max(targetMinY, value);
}

EndReach EndReach::Of(const TracePolyline& primitive, int32_t end)
{
    // The seed box comes from the end vertex's width even for a degenerate polyline. Such an end
    // gets no direction, limits or extension box, and its usable stays false.
    EndReach reach{};
    reach.seed = SeedTolerance(EndVertexWidth(primitive, end));
    if (primitive.IsDegenerate())
        return reach;
    reach.usable = true;
    Point3d e;
    Point3d d;
    // o is the angle from the end point e toward d; the window side facing d is capped at the
    // midpoint of e and d.
    primitive.EndDirection(end, e, d);
    const double o = TraceNormalizeAngle(std::atan2(d.y - e.y, d.x - e.x));
    // floor rather than truncation, so a negative midpoint rounds down as well.
    reach.midX = static_cast<int32_t>(std::floor((e.x + d.x) / 2.0));
    reach.midY = static_cast<int32_t>(std::floor((e.y + d.y) / 2.0));
    const double m = kSectorHalf;
    const double quarter = kTracePi / 2.0;
    // Each sector spans kSectorHalf (2π/9, 40 degrees) either side of an axis. An o of 20 degrees
    // caps max x, 45 degrees caps max x and max y, and 100 degrees caps max y; the two-sided
    // sectors are only the 10-degree gaps between the axis sectors.
    if (o > kTraceTwoPi - m || o <= m)
        reach.limits = kMaxX;
    else if (o <= quarter - m)
        reach.limits = kMaxX | kMaxY;
    else if (o <= quarter + m)
        reach.limits = kMaxY;
    else if (o <= kTracePi - m)
        reach.limits = kMinX | kMaxY;
    else if (o <= kTracePi + m)
        reach.limits = kMinX;
    else if (o <= 3.0 * quarter - m)
        reach.limits = kMinX | kMinY;
    else if (o <= 3.0 * quarter + m)
        reach.limits = kMinY;
    else
        reach.limits = kMinY | kMaxX;
    // The extension box reaches t pixels from the end point itself on each side, truncated by the
    // casts.
    const int32_t t = ExtensionTolerance(EndVertexWidth(primitive, end));
    reach.minX = static_cast<int32_t>(e.x - t);
    reach.maxX = static_cast<int32_t>(e.x + t);
    reach.minY = static_cast<int32_t>(e.y - t);
    reach.maxY = static_cast<int32_t>(e.y + t);
    return reach;
}

void JunctionWindow::ExtendForEnd(const EndReach& reach)
{
    // An unusable end neither limits the window nor widens it.
    if (!reach.usable)
        return;
    // Limits are applied first, so this end's own capped sides already bind its widening below.
    if (reach.limits & EndReach::kMaxX)
        LimitMaxX(reach.midX);
    if (reach.limits & EndReach::kMaxY)
        LimitMaxY(reach.midY);
    if (reach.limits & EndReach::kMinX)
        LimitMinX(reach.midX);
    if (reach.limits & EndReach::kMinY)
        LimitMinY(reach.midY);
    // A side widens to the end's box only where its limit is not above zero, or the box stays
    // within that limit. With limitMaxX 50 and reach.maxX 60, the target keeps its old value
    // rather than moving to 50.
    if (reach.minX < targetMinX && (limitMinX <= 0 || reach.minX >= limitMinX))
        targetMinX = reach.minX;
    if (reach.maxX > targetMaxX && (limitMaxX <= 0 || reach.maxX <= limitMaxX))
        targetMaxX = reach.maxX;
    if (reach.minY < targetMinY && (limitMinY <= 0 || reach.minY >= limitMinY))
        targetMinY = reach.minY;
    if (reach.maxY > targetMaxY && (limitMaxY <= 0 || reach.maxY <= limitMaxY))
        targetMaxY = reach.maxY;
}

// ---- UnlinkedEndBlocks ----

void UnlinkedEndBlocks::Build(const EndCell* cells, EndpointEntry* const* entries, size_t count)
{
    // Clears first, so any early return leaves the blocks unbuilt and gathering searches the rows
    // instead.
    Clear();
    if (count == 0)
        return;
    int32_t minX = INT32_MAX, maxX = INT32_MIN;
    for (size_t rank = 0; rank < count; ++rank) {
        minX = std::min(minX, cells[rank].x);
        maxX = std::max(maxX, cells[rank].x);
    }
    // The ranks follow the rows: the first and last cells hold the least and greatest y.
    const int64_t size = int64_t{1} << kShift;
    // Origins are rounded down to a multiple of the block size; the shift floors negative
    // coordinates too.
    originX_ = static_cast<int32_t>((int64_t{minX} >> kShift) << kShift);
    originY_ = static_cast<int32_t>((int64_t{cells[0].y} >> kShift) << kShift);
    const int64_t columns = (int64_t{maxX} - originX_) / size + 1;
    // With 1,000 ends the grid may hold up to 16*1,000 + 1,048,576 blocks before the build gives
    // up.
    const int64_t blockRows = (int64_t{cells[count - 1].y} - originY_) / size + 1;
    // Ends scattered over a huge range are few: they are searched row by row as before.
    if (columns * blockRows > 16 * static_cast<int64_t>(count) + (int64_t{1} << 20))
        return;
    columns_ = static_cast<int32_t>(columns);
    blockRows_ = static_cast<int32_t>(blockRows);
    const auto blocks = static_cast<size_t>(columns * blockRows);
    const auto blockOf = [&](const EndCell& c) {
        // Row-major index: the block row times the number of columns, plus the block column.
        return static_cast<size_t>((c.y - originY_) >> kShift) * columns_ + static_cast<size_t>((c.x - originX_) >> kShift);
    };
    // counts_ holds each block's unlinked ends, the numbers Unlink lowers. starts_ first counts
    // every end, linked or not, and then becomes the offsets of each block's list in ranks_.
    counts_.assign(blocks, 0);
    starts_.assign(blocks + 1, 0);
    for (size_t rank = 0; rank < count; ++rank) {
        const size_t block = blockOf(cells[rank]);
        counts_[block] += entries[rank]->linked ? 0 : 1;
        ++starts_[block];
    }
    // Prefix sums: starts_[b] becomes the number of ends in blocks 0 through b.
    for (size_t block = 1; block < blocks; ++block)
        starts_[block] += starts_[block - 1];
    // Each block's count now marks where its list ends; filled from the last rank back, each
    // list comes out ascending and its mark moves to where it starts.
    starts_[blocks] = static_cast<uint32_t>(count);
    ranks_.resize(count);
    // rank-- > 0 runs rank from count-1 down to 0.
    for (size_t rank = count; rank-- > 0;)
        ranks_[--starts_[blockOf(cells[rank])]] = static_cast<uint32_t>(rank);
}

void UnlinkedEndBlocks::Unlink(int32_t x, int32_t y)
{
    // Nothing happens when the blocks were not built, when the point lies off the grid, or when
    // its block already counts zero.
    if (!Built())
        return;
    const int32_t bx = static_cast<int32_t>((int64_t{x} - originX_) >> kShift);
    const int32_t by = static_cast<int32_t>((int64_t{y} - originY_) >> kShift);
    if (Inside(bx, by) && At(bx, by) > 0)
        --At(bx, by);
}

int32_t UnlinkedEndBlocks::BlockRow(int32_t y) const
{
    // Clamped to one step past either edge, -1 or blockRows_, so a far-off coordinate maps just
    // outside the grid.
    return static_cast<int32_t>(std::clamp<int64_t>((int64_t{y} - originY_) >> kShift, -1, blockRows_));
}

int32_t UnlinkedEndBlocks::BlockColumn(int32_t x) const
{
    return static_cast<int32_t>(std::clamp<int64_t>((int64_t{x} - originX_) >> kShift, -1, columns_));
}

// ---- EndpointIndex ----

EndpointIndex& TheEndpointIndex()
{
    // Built on the first call and shared by every later caller.
    static EndpointIndex index;
    return index;
}

EndpointIndex::~EndpointIndex()
{
    // Rows and junctions go before the held polylines are deleted; released slots hold null, which
    // delete ignores.
    RemoveAllRows();
    RemoveAllJunctions();
    for (TracePolyline* polyline : held_)
        delete polyline;
    held_.clear();
    FreeRetired();
}

int EndpointIndex::AddEnd(int32_t x, int32_t y, int32_t end, TracePolyline* primitive)
{
    // A std::bad_alloc from adding the row, the entry or the custody slot becomes -2; other
    // exceptions pass through.
    try {
        EndpointRow* row = FindOrAddRow(y);
        row->AddEntry(x, end, primitive);
        // Hold ignores a polyline it already holds, so a polyline with both ends entered takes one
        // slot.
        Hold(primitive);
    } catch (const std::bad_alloc&) {
        return -2;
    }
    return 0;
}

void EndpointIndex::EnterEnds(std::vector<NewEnd>& ends)
{
    if (ends.empty())
        return;
    // New rows make the dense row table stale; RowAt uses the map until IndexRows runs again.
    rowAt_.clear();
    int32_t minY = INT32_MAX, maxY = INT32_MIN;
    for (const NewEnd& e : ends) {
        minY = std::min(minY, e.y);
        maxY = std::max(maxY, e.y);
    }
    // The span of rows the new ends cover. As in IndexRows, a span above four rows per end plus
    // 65536 counts as huge.
    const int64_t span = int64_t{maxY} - minY + 1;
    if (!rows_.empty() || span > 4 * static_cast<int64_t>(ends.size()) + 65536) {
        // Into rows that hold entries already, or over a huge range of rows: sorted, then each
        // end where AddEnd would put it.
        std::stable_sort(ends.begin(), ends.end(),
                         [](const NewEnd& a, const NewEnd& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
        // The hint follows the sorted ends, so each row is found or placed next to the previous
        // one without a full search.
        auto hint = rows_.end();
        for (const NewEnd& e : ends) {
            if (hint == rows_.end() || hint->first != e.y) {
                // try_emplace returns a row that already exists, so new entries join rows that are
                // already filled.
                hint = rows_.try_emplace(hint, e.y);
                hint->second.y = e.y;
            }
            hint->second.AddEntry(e.x, e.end, e.primitive);
        }
        return;
    }
    // The ends go to their rows in the order they came, then each row is sorted by x, keeping
    // that order for equal x: as AddEnd would put them one after the other.
    std::vector<uint32_t> counts(static_cast<size_t>(span), 0);
    // Counting pass: the number of new ends per row offset from minY, so each row is created once
    // with its entries reserved.
    for (const NewEnd& e : ends)
        ++counts[static_cast<size_t>(e.y - minY)];
    std::vector<EndpointRow*> rowOf(static_cast<size_t>(span), nullptr);
    std::vector<EndpointRow*> filled;
    filled.reserve(static_cast<size_t>(span));
    // rows_ is empty on this path and y rises, so each new row is the greatest so far; ++hint
    // leaves the hint at the end, where the next one goes.
    auto hint = rows_.end();
    for (int64_t at = 0; at < span; ++at) {
        if (counts[static_cast<size_t>(at)] == 0)
            continue;
        const auto y = static_cast<int32_t>(minY + at);
        hint = rows_.try_emplace(hint, y);
        EndpointRow& row = hint->second;
        ++hint;
        row.y = y;
        row.entries.reserve(counts[static_cast<size_t>(at)]);
        // rowOf maps a row offset to its row for the fill pass. Offsets with no ends stay null,
        // and no end looks them up.
        rowOf[static_cast<size_t>(at)] = &row;
        filled.push_back(&row);
    }
    // Entries are appended in input order; the stable sort below then orders each row by x.
    for (const NewEnd& e : ends)
        rowOf[static_cast<size_t>(e.y - minY)]->entries.push_back(EndpointEntry{e.x, 0, e.primitive, e.end, false});
    // Each row on its own, bands of rows at once (a stable sort without room to spare sorts in
    // place instead of throwing).
    const auto byX = [](const EndpointEntry& a, const EndpointEntry& b) { return a.x < b.x; };
    constexpr int32_t kLeastRowsPerBand = 256;
    // Each row in filled is sorted on its own, so bands of rows touch no common entries.
    RowBands::ForEach(static_cast<int32_t>(filled.size()), kLeastRowsPerBand, [&](int32_t i) {
        std::stable_sort(filled[i]->entries.begin(), filled[i]->entries.end(), byX);
    });
}

EndpointRow* EndpointIndex::FindOrAddRow(int32_t y)
{
    // An existing row is left as it is; y is written either way, the same value for an existing
    // row.
    auto [it, added] = rows_.try_emplace(y);
    it->second.y = y;
    // Only a new row makes the dense table stale.
    if (added)
        rowAt_.clear();
    return &it->second;
}

void EndpointIndex::IndexRows()
{
    rowAt_.clear();
    if (rows_.empty())
        return;
    const int64_t span = int64_t{rows_.rbegin()->first} - rows_.begin()->first + 1;
    // A sparse spread of rows keeps the map lookup. Rows at y 0 and 1,000,000 span 1,000,001, more
    // than 4*2+65536, so no table is built.
    if (span > 4 * static_cast<int64_t>(rows_.size()) + 65536)
        return;
    firstRow_ = rows_.begin()->first;
    rowAt_.assign(static_cast<size_t>(span), nullptr);
    for (auto& [y, row] : rows_)
        rowAt_[static_cast<size_t>(int64_t{y} - firstRow_)] = &row;
}

EndpointRow* EndpointIndex::FindRowInRange(int32_t y0, int32_t y1)
{
    // The first row at or after y0, and only if it is not past y1.
    auto it = rows_.lower_bound(y0);
    if (it == rows_.end() || it->first > y1)
        return nullptr;
    return &it->second;
}

TraceJunction* EndpointIndex::NewJunction()
{
    // Records come from the ahead block while it lasts, then from records_; a null here becomes -2
    // at the caller.
    void* memory = TakeRecord(sizeof(TraceJunction), alignof(TraceJunction));
    if (!memory)
        return nullptr;
    // Placement new into record memory: the junction is not deleted but goes with its memory
    // block.
    auto* junction = new (memory) TraceJunction;
    junction->index = this;
    // Pushed at the head, so the list runs from newest to oldest, the order ProcessJunctions
    // visits.
    junction->next = firstJunction_;
    firstJunction_ = junction;
    ++junctionCount_;
    return junction;
}

int EndpointIndex::LinkEnd(EndpointEntry& entry, TraceJunction* junction)
{
    // An end already linked returns success without a second record.
    if (entry.linked)
        return 0;
    void* memory = TakeRecord(sizeof(JunctionEnd), alignof(JunctionEnd));
    if (!memory)
        return -2;
    auto* record = new (memory) JunctionEnd;
    record->primitive = entry.primitive;
    record->end = entry.end;
    record->junction = junction;
    // The primitive points back to the record through the slot of the end that was linked.
    if (entry.end == 0)
        entry.primitive->startJunction = record;
    else
        entry.primitive->endJunction = record;
    entry.linked = true;
    junction->AddEnd(record);
    return 0;
}

int EndpointIndex::GatherJunction(EndpointEntry& entry, EndpointRow& row)
{
    if (entry.linked)
        return 0;
    TraceJunction* junction = NewJunction();
    if (!junction)
        return -2;
    // The window grows by the reach of every end it takes; the end a polyline was last taken by
    // stays selected.
    JunctionWindow window;
    const auto extendFor = [&](EndpointEntry& taken) {
        const EndReach& reach = reaches_[taken.rank];
        if (reach.usable)
            taken.primitive->selectedEnd = taken.end;
        window.ExtendForEnd(reach);
    };
    // The window starts at the end's pixel with its seed box as target; the end's own reach may
    // then cap sides and widen the target.
    window.Init(entry.x, row.y, reaches_[entry.rank].seed);
    extendFor(entry);
    if (LinkEnd(entry, junction) != 0)
        return -2;
    // Block counts drop as ends are linked, so a block emptied of unlinked ends yields no more
    // candidates.
    unlinked_.Unlink(entry.x, row.y);
    // A polyline taken into a junction is removed from the result that owned it.
    if (TraceResult* owner = entry.primitive->owner)
        owner->Remove(entry.primitive);

    bool moved = true; // the target moved since the candidates were found
    const auto take = [&](EndpointEntry& found, int32_t y) {
        // Ends already linked, to this junction or an earlier one, are passed over without
        // stopping the scan.
        if (found.linked)
            return true;
        if (LinkEnd(found, junction) != 0)
            return false;
        unlinked_.Unlink(found.x, y);
        extendFor(found);
        // This end's reach may have moved the target, so candidates are found again before the
        // next border.
        moved = true;
        if (TraceResult* owner = found.primitive->owner)
            owner->Remove(found.primitive);
        return true;
    };
    // Without blocks, each step reads its border straight from the rows.
    if (!unlinked_.Built()) {
        do {
            if (!TakeBorder(window, take))
                return -2;
        } while (window.Step());
        return 0;
    }
    do {
        // Candidates are recomputed only after the target moves; in between, each step filters the
        // same list against the new border.
        if (moved) {
            FindCandidates(window);
            moved = false;
        }
        // Without a candidate the window takes nothing more, however far it still grows.
        if (candidates_.empty())
            break;
        if (!TakeBorderOfCandidates(window, take))
            return -2;
    } while (window.Step());
    return 0;
}

EndpointRow* EndpointIndex::RowAt(int32_t y)
{
    // Before IndexRows, after a new row, or for a huge spread of rows, the table is empty and the
    // map is searched.
    if (rowAt_.empty()) {
        auto it = rows_.find(y);
        return it == rows_.end() ? nullptr : &it->second;
    }
    // An offset outside the table is a row with no entries.
    const int64_t at = int64_t{y} - firstRow_;
    if (at < 0 || at >= static_cast<int64_t>(rowAt_.size()))
        return nullptr;
    return rowAt_[static_cast<size_t>(at)];
}

template <typename Take>
bool EndpointIndex::TakeBorder(const JunctionWindow& window, Take take)
{
    // The entries of the row from x0 to x1, in the order of the row.
    const auto takeRange = [&](EndpointRow& row, int32_t x0, int32_t x1) {
        auto& entries = row.entries;
        auto e = std::lower_bound(entries.begin(), entries.end(), x0,
                                  [](const EndpointEntry& a, int32_t value) { return a.x < value; });
        for (; e != entries.end() && e->x <= x1; ++e) {
            if (!take(*e, row.y))
                return false;
        }
        return true;
    };
    // Only the ring of the scanned box is read; while the box grows one pixel per side each step,
    // the rings read before cover its inside.
    const int32_t minX = window.scannedMinX, maxX = window.scannedMaxX;
    const int32_t minY = window.scannedMinY, maxY = window.scannedMaxY;
    // The whole bottom and top rows, the two side cells of the rows between.
    for (int32_t y = minY; y <= maxY; ++y) {
        EndpointRow* row = RowAt(y);
        if (!row)
            continue;
        // Top and bottom rows are read across; a one-row box is read once.
        if (y == minY || y == maxY) {
            if (!takeRange(*row, minX, maxX))
                return false;
            continue;
        }
        if (!takeRange(*row, minX, minX))
            return false;
        // A one-column box reads its side cell once.
        if (maxX != minX && !takeRange(*row, maxX, maxX))
            return false;
    }
    return true;
}

void EndpointIndex::FindCandidates(const JunctionWindow& window)
{
    // Each side moves from where it is to its target, and a side may cross the opposite one.
    const int32_t minX = std::min({window.scannedMinX, window.scannedMaxX, window.targetMinX, window.targetMaxX});
    const int32_t maxX = std::max({window.scannedMinX, window.scannedMaxX, window.targetMinX, window.targetMaxX});
    const int32_t minY = std::min({window.scannedMinY, window.scannedMaxY, window.targetMinY, window.targetMaxY});
    const int32_t maxY = std::max({window.scannedMinY, window.scannedMaxY, window.targetMinY, window.targetMaxY});
    // Only unlinked ends inside the box enclosing both the scanned and the target sides become
    // candidates. Ranks follow the rows, and x within a row, so sorting them gives the order
    // TakeBorder would take them in.
    candidates_.clear();
    unlinked_.ForBlocksIn(minX, maxX, minY, maxY, [&](const uint32_t* first, const uint32_t* last) {
        for (const uint32_t* r = first; r != last; ++r) {
            const EndCell& c = cells_[*r];
            if (c.x >= minX && c.x <= maxX && c.y >= minY && c.y <= maxY && !ranked_[*r]->linked)
                candidates_.push_back(*r);
        }
    });
    std::sort(candidates_.begin(), candidates_.end());
}

template <typename Take>
bool EndpointIndex::TakeBorderOfCandidates(const JunctionWindow& window, Take take)
{
    const int32_t minX = window.scannedMinX, maxX = window.scannedMaxX;
    const int32_t minY = window.scannedMinY, maxY = window.scannedMaxY;
    // A box whose sides have crossed has no border.
    if (minY > maxY)
        return true;
    // The whole bottom and top rows, the two side cells of the rows between; taking an entry
    // links that entry alone, so the order of the ranks is that of the rows.
    const auto onBorder = [&](const EndCell& c) {
        if (c.y == minY || c.y == maxY)
            return c.x >= minX && c.x <= maxX;
        return c.y > minY && c.y < maxY && (c.x == minX || c.x == maxX);
    };
    for (const uint32_t r : candidates_) {
        if (onBorder(cells_[r]) && !take(*ranked_[r], cells_[r].y))
            return false;
    }
    return true;
}

void EndpointIndex::RankEnds()
{
    // Where each row's ranks start; the rows are then ranked in bands.
    std::vector<EndpointRow*> rows;
    std::vector<uint32_t> firstRanks;
    rows.reserve(rows_.size());
    firstRanks.reserve(rows_.size() + 1);
    // Running total of entries: each row's first rank, and at the end the number of ends.
    uint32_t count = 0;
    for (auto& [y, row] : rows_) {
        rows.push_back(&row);
        firstRanks.push_back(count);
        count += static_cast<uint32_t>(row.entries.size());
    }
    // Left unwritten here: the bands write every element, so each band touches its own memory.
    TakeTables(count);
    constexpr int32_t kLeastRowsPerBand = 64;
    const auto rowCount = static_cast<int32_t>(rows.size());
    const int32_t bands = RowBands::Count(rowCount, 0, kLeastRowsPerBand);
    // One write per 4096-byte page of the ahead block, with the pages split among the bands.
    constexpr size_t kPage = 4096;
    const size_t aheadPages = aheadLeft_ / kPage;
    RowBands::Run(bands, [&](int32_t band) {
        // volatile keeps these writes, which nothing reads back, from being dropped, so each page
        // is written before junction records are taken from it.
        auto* const ahead = reinterpret_cast<volatile char*>(aheadFree_);
        // Band b writes pages aheadPages*b/bands up to aheadPages*(b+1)/bands: with 10 pages and 4
        // bands, band 0 takes pages 0 and 1, band 1 pages 2 to 4.
        const size_t lastPage = aheadPages * static_cast<size_t>(band + 1) / static_cast<size_t>(bands);
        for (size_t page = aheadPages * static_cast<size_t>(band) / static_cast<size_t>(bands); page < lastPage; ++page)
            ahead[page * kPage] = 0;
        const int32_t last = RowBands::Start(band + 1, bands, 0, rowCount);
        for (int32_t i = RowBands::Start(band, bands, 0, rowCount); i < last; ++i) {
            // firstRanks gives each row its first rank, so bands fill disjoint slots of the
            // tables.
            uint32_t rank = firstRanks[i];
            for (EndpointEntry& e : rows[i]->entries) {
                e.rank = rank;
                ranked_[rank] = &e;
                cells_[rank] = {e.x, rows[i]->y};
                // The reach is computed once per end here and read by every window that takes the
                // end.
                reaches_[rank] = EndReach::Of(*e.primitive, e.end);
                ++rank;
            }
        }
    });
}

void EndpointIndex::TakeTables(size_t count)
{
    // The three arrays share one block, pointers first; the assert checks that the later arrays
    // need no more alignment than the pointers.
    static_assert(alignof(EndReach) <= alignof(EndpointEntry*) && alignof(EndCell) <= alignof(EndpointEntry*));
    const size_t bytes = count * (sizeof(EndpointEntry*) + sizeof(EndReach) + sizeof(EndCell));
    tables_.reset(AllocateHugePageBlock(bytes));
    // A failure here throws instead of returning -2.
    if (!tables_)
        throw std::bad_alloc();
    auto* base = static_cast<char*>(tables_.get());
    ranked_ = reinterpret_cast<EndpointEntry**>(base);
    reaches_ = reinterpret_cast<EndReach*>(base + count * sizeof(EndpointEntry*));
    cells_ = reinterpret_cast<EndCell*>(base + count * (sizeof(EndpointEntry*) + sizeof(EndReach)));
    rankedCount_ = count;
    // One junction and one end record per end, with no alignment padding counted; TakeRecord falls
    // back to records_ when this runs out.
    const size_t ahead = count * (sizeof(TraceJunction) + sizeof(JunctionEnd));
    ahead_.reset(AllocateHugePageBlock(ahead));
    aheadFree_ = static_cast<char*>(ahead_.get());
    // A failed allocation leaves no ahead room, and every record then comes from records_.
    aheadLeft_ = ahead_ ? ahead : 0;
}

void* EndpointIndex::TakeRecord(size_t bytes, size_t alignment)
{
    // Padding up to the next multiple of alignment: at an address ending in 0x13 with alignment 8,
    // 0x13 % 8 is 3 and skip is 5; an aligned address gives (8-0) % 8 = 0.
    const size_t skip = (alignment - reinterpret_cast<uintptr_t>(aheadFree_) % alignment) % alignment;
    if (!aheadFree_ || skip + bytes > aheadLeft_)
        return records_.Take(bytes, alignment);
    void* block = aheadFree_ + skip;
    aheadFree_ += skip + bytes;
    aheadLeft_ -= skip + bytes;
    return block;
}

int EndpointIndex::LinkJunctions(ProgressSink* sink)
{
    // Junctions from an earlier call are dropped first, and their records with them.
    RemoveAllJunctions();
    if (rows_.empty())
        return 0;
    // Linking moves progress from 0 to 50 by rows; ProcessJunctions then covers 50 to 90.
    TenthReporter progress(sink, static_cast<uint32_t>(rows_.size()), 50.0, 0.0);
    // The counts, ranks and reaches serve this gathering only.
    struct ClearWhenDone {
        EndpointIndex& index;
        // Runs on every way out, including errors, cancellation and exceptions, so the tables
        // never outlive the call.
        ~ClearWhenDone()
        {
            index.unlinked_.Clear();
            index.tables_.reset();
            index.ranked_ = nullptr;
            index.cells_ = nullptr;
            index.reaches_ = nullptr;
            index.rankedCount_ = 0;
        }
    } clearWhenDone{*this};
    // Order matters: RankEnds fills cells_ and ranked_, which Build reads, and IndexRows fills the
    // row table that TakeBorder reads through RowAt.
    IndexRows();
    RankEnds();
    unlinked_.Build(cells_, ranked_, rankedCount_);
    // Rows in y order, entries in x order: the first unlinked end met starts a junction and
    // gathers the others near it.
    for (auto& [y, row] : rows_) {
        for (EndpointEntry& entry : row.entries) {
            // On memory failure the sink is told and -2 is returned; cancellation returns -1 and
            // is checked once per row.
            if (GatherJunction(entry, row) == -2) {
                if (sink)
                    sink->PostMsg(WM_CAD_PROCESS_RESULT, PROCESS_RESULT_NO_MEMORY, 0);
                return -2;
            }
        }
        if (sink && sink->IsCancelled())
            return -1;
        progress.Advance();
    }
    return 0;
}

int EndpointIndex::ProcessJunctions(TraceResult& result, ProgressSink* sink, const TraceInk* ink)
{
    // With no junctions nothing is done and 0 is returned.
    if (!firstJunction_)
        return 0;
    // The ink is the caller's: the index keeps it only while the junctions are processed.
    struct InkForNow {
        const TraceInk*& held;
        ~InkForNow() { held = nullptr; }
    } inkForNow{ink_};
    // InkForNow sets ink_ back to null on every return.
    ink_ = ink;
    TenthReporter progress(sink, junctionCount_, 40.0, 50.0);
    for (TraceJunction* j = firstJunction_; j; j = j->next) {
        if (j->Process(result) == -2) {
            RemoveAllRows();
            return -2;
        }
        // No record names the polylines the junction's joins consumed any more: their memory is
        // taken again by the joins of the next junctions.
        FreeRetired();
        if (sink && sink->IsCancelled()) {
            RemoveAllRows();
            return -1;
        }
        progress.Advance();
    }
    // The junctions counted at the last report, which can trail the number processed by up to a
    // tenth of them.
    return static_cast<int>(progress.Done());
}

void EndpointIndex::RemoveAllRows()
{
    rows_.clear();
    rowAt_.clear();
}

void EndpointIndex::RemoveAllJunctions()
{
    // The asserts allow dropping junctions and end records without destructor calls; their memory
    // goes with records_ and the ahead block.
    static_assert(std::is_trivially_destructible_v<TraceJunction> && std::is_trivially_destructible_v<JunctionEnd>);
    while (TraceJunction* j = firstJunction_) {
        firstJunction_ = j->next;
        // next is read before ReleaseEnds, so the walk does not depend on the junction afterward.
        j->ReleaseEnds();
    }
    junctionCount_ = 0;
    records_.Clear();
    // The ahead pointers are cleared with their block, so TakeRecord falls back to records_
    // instead of carving freed memory.
    ahead_.reset();
    aheadFree_ = nullptr;
    aheadLeft_ = 0;
}

// ---- Custody ----

void EndpointIndex::Hold(TracePolyline* polyline)
{
    // custodySlot is the polyline's index in held_, negative when it is not held; null and a
    // second Hold are ignored.
    if (!polyline || polyline->custodySlot >= 0)
        return;
    held_.push_back(polyline);
    // Slots are not reused: held_ only grows, and a released slot stays null.
    polyline->custodySlot = static_cast<int64_t>(held_.size() - 1);
    ++heldCount_;
}

bool EndpointIndex::Release(TracePolyline* polyline)
{
    // Returns whether the polyline was held, which Retire relies on.
    if (polyline->custodySlot < 0)
        return false;
    held_[static_cast<size_t>(polyline->custodySlot)] = nullptr;
    polyline->custodySlot = -1;
    --heldCount_;
    return true;
}

void EndpointIndex::HandOver(TraceResult& result, TracePolyline* polyline)
{
    Release(polyline);
    // Its records die with their junctions.
    polyline->startJunction = nullptr;
    polyline->endJunction = nullptr;
    result.AddPrimitive(polyline);
}

void EndpointIndex::Retire(TracePolyline* polyline)
{
    // Only a held polyline is retired; one not held is left as it is.
    if (Release(polyline))
        retired_.push_back(polyline);
}

void EndpointIndex::Destroy(TracePolyline* polyline)
{
    // Deleted at once, held or not, unlike Retire.
    Release(polyline);
    delete polyline;
}

void EndpointIndex::FreeRetired()
{
    // Called after each junction and on teardown.
    for (TracePolyline* p : retired_)
        delete p;
    retired_.clear();
}

void EndpointIndex::ReturnAll(TraceResult& result)
{
    RemoveAllRows();
    RemoveAllJunctions();
    std::vector<TracePolyline*> left;
    // The swap empties held_ before any polyline is handed over.
    left.swap(held_);
    heldCount_ = 0;
    for (TracePolyline* polyline : left) {
        if (!polyline)
            continue;
        polyline->custodySlot = -1;
        polyline->startJunction = nullptr;
        polyline->endJunction = nullptr;
        // A degenerate polyline that was merged is deleted; every other one goes to the result
        // with its custody and junction links cleared.
        if (polyline->IsDegenerate() && polyline->merged)
            delete polyline;
        else
            result.AddPrimitive(polyline);
    }
    // Retired polylines are deleted last.
    FreeRetired();
}
