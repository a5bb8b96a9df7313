// The endpoint index of Connect line: every end of the centre-line polylines entered at its
// integer pixel cell, grouped into junctions of ends that lie close together.
//
// Connect line (TraceResult::ConnectLines) empties the one program-wide index, enters both ends of
// every polyline (which leaves the result and is then held by the index), gathers the junctions
// and processes them, which hands the polylines, joined where the junction rules say so, back to
// the result. Only one trace or preview runs at a time, on one thread, so the index has no lock.
//
// Custody: from the moment a polyline is entered until it is handed back, the index answers for
// it. Polylines consumed by a join (merged) are kept until the junction that joined them is
// processed, because its records (and those of a junction across a stem) still name them; then
// they are deleted, so the next joins take their memory again. A failed or cancelled run hands
// every polyline still held back to the result, so no traced geometry is lost or leaked.
#pragma once

#include "trace/TraceArena.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

class ProgressSink;
class TraceInk;
class TracePolyline;
class TraceResult;
struct TraceJunction;

struct EndpointEntry {
    int32_t x = 0;
    uint32_t rank = 0; // the place of the entry in the order of the rows, given by the gathering
    TracePolyline* primitive = nullptr;
    int32_t end = 0;     // 0 the start, 1 the end
    bool linked = false; // the end belongs to a junction
};

// The entries of one grid row, in ascending order of x (equal x in insertion order).
struct EndpointRow {
    int32_t y = 0;
    std::vector<EndpointEntry> entries;

    // A new unlinked entry before the first entry with a greater x.
    void AddEntry(int32_t x, int32_t end, TracePolyline* primitive);
    // The first entry with exactly this x, or null.
    EndpointEntry* FindEntry(int32_t x);
    // The first entry with x >= x0 when its x <= x1, else null.
    EndpointEntry* FindFirstInRange(int32_t x0, int32_t x1);
};

// What a gathering reads of one end: worked out for every end before the gathering, bands of
// ends at once, so that the gathering itself does not walk the polylines' vertices.
// (No member initialisers: the gathering's table of them is written once, by the bands.)
struct EndReach {
    enum Limit : uint8_t { kMaxX = 1, kMaxY = 2, kMinX = 4, kMinY = 8 };
    bool usable;    // the polyline has a segment
    uint8_t limits; // the sides the direction of the end limits
    int32_t midX, midY; // the cell of the middle between the end and its direction point
    // The end's point widened by its extension tolerance.
    int32_t minX, maxX, minY, maxY;
    int32_t seed; // the seed tolerance of the end

    static EndReach Of(const TracePolyline& primitive, int32_t end);
};

// The cell of an entry.
struct EndCell {
    int32_t x;
    int32_t y;
};

// The search window of one gathering: the scanned rectangle, the target it grows to and limits
// that stop the target from growing along the polyline (a value <= 0 means no limit).
struct JunctionWindow {
    int32_t scannedMinX = 0, scannedMaxX = 0, scannedMaxY = 0, scannedMinY = 0;
    int32_t targetMinX = 0, targetMaxX = 0, targetMaxY = 0, targetMinY = 0;
    int32_t limitMinX = -1, limitMaxX = -1, limitMaxY = -1, limitMinY = -1;

    void Init(int32_t x, int32_t y, int32_t t);
    // Moves each scanned side one cell towards its target side; whether any side still differs.
    bool Step();
    // Limits the target so the search does not run back along the polyline, then widens it by the
    // end's extension tolerance.
    void ExtendForEnd(const EndReach& reach);
    bool Contains(int32_t x, int32_t y) const;

private:
    void LimitMaxX(int32_t value);
    void LimitMaxY(int32_t value);
    void LimitMinX(int32_t value);
    void LimitMinY(int32_t value);
};

// The ends in each square block of cells and how many of them are not yet in a junction: a
// gathering reads only the ends of the blocks its window reaches, instead of searching the rows
// cell by cell, and skips the blocks where every end is linked.
class UnlinkedEndBlocks {
public:
    // Counts the unlinked entries and lists the ranks of each block's entries in ascending order,
    // from the entries and their cells by rank; the entries must not move until Clear.
    void Build(const EndCell* cells, EndpointEntry* const* entries, size_t count);
    void Clear()
    {
        counts_.clear();
        starts_.clear();
        ranks_.clear();
    }
    bool Built() const { return !counts_.empty(); }
    void Unlink(int32_t x, int32_t y);
    // Calls visit(first, last) with the ranks (ascending, first to past the last) of every block
    // that holds a cell of the rectangle and an unlinked end.
    template <typename Visit>
    void ForBlocksIn(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY, Visit visit) const
    {
        const int32_t bx1 = std::min(BlockColumn(maxX), columns_ - 1);
        const int32_t by1 = std::min(BlockRow(maxY), blockRows_ - 1);
        for (int32_t by = std::max(BlockRow(minY), 0); by <= by1; ++by) {
            for (int32_t bx = std::max(BlockColumn(minX), 0); bx <= bx1; ++bx) {
                const size_t block = static_cast<size_t>(by) * columns_ + bx;
                if (counts_[block] != 0)
                    visit(ranks_.data() + starts_[block], ranks_.data() + starts_[block + 1]);
            }
        }
    }

private:
    static constexpr int kShift = 5; // blocks of 32 x 32 cells
    bool Inside(int32_t bx, int32_t by) const { return bx >= 0 && by >= 0 && bx < columns_ && by < blockRows_; }
    uint32_t& At(int32_t bx, int32_t by) { return counts_[static_cast<size_t>(by) * columns_ + bx]; }
    // The block row (or column) of the cell row y (or column x), clamped to the grid.
    int32_t BlockRow(int32_t y) const;
    int32_t BlockColumn(int32_t x) const;

    std::vector<uint32_t> counts_;
    std::vector<uint32_t> starts_; // by block, where its ranks start in ranks_; one more at the end
    std::vector<uint32_t> ranks_;
    int32_t originX_ = 0, originY_ = 0; // the first cell of block (0, 0), a multiple of the block size
    int32_t columns_ = 0, blockRows_ = 0;
};

// The seed and extension tolerances of an end of width w with the connect distance of the settings.
int32_t SeedTolerance(double width);
int32_t ExtensionTolerance(double width);
// The start width of the segment at the end (0 the first vertex, 1 the second-to-last vertex).
double EndSegmentWidth(const TracePolyline& polyline, int32_t end);
// The start width of the end vertex (0 the first, 1 the last) that the tolerances read.
double EndVertexWidth(const TracePolyline& polyline, int32_t end);

class EndpointIndex {
public:
    EndpointIndex() = default;
    ~EndpointIndex();
    EndpointIndex(const EndpointIndex&) = delete;
    EndpointIndex& operator=(const EndpointIndex&) = delete;

    // Enters one end at the cell (x, y) and takes custody of the polyline. 0, or -2 out of memory.
    int AddEnd(int32_t x, int32_t y, int32_t end, TracePolyline* primitive);
    // One end of EnterEnds.
    struct NewEnd {
        int32_t x = 0;
        int32_t y = 0;
        int32_t end = 0;
        TracePolyline* primitive = nullptr;
    };
    // Enters the ends as AddEnd would one after the other, sorted into rows at once instead of one
    // by one; the caller has taken their polylines into custody (Hold). Reorders `ends`; throws
    // std::bad_alloc.
    void EnterEnds(std::vector<NewEnd>& ends);
    // The row with this y, made when missing.
    EndpointRow* FindOrAddRow(int32_t y);
    // The row with the smallest y in [y0, y1], or null.
    EndpointRow* FindRowInRange(int32_t y0, int32_t y1);
    // Groups the ends into junctions. 0, -1 cancelled, -2 out of memory.
    int LinkJunctions(ProgressSink* sink);
    int GatherJunction(EndpointEntry& entry, EndpointRow& row);
    int LinkEnd(EndpointEntry& entry, TraceJunction* junction);
    TraceJunction* NewJunction();
    // Processes every junction into the result. The number processed, -1 cancelled, -2 out of memory.
    // The joins put corners only on the ink, when given (the raster the trace was made from).
    int ProcessJunctions(TraceResult& result, ProgressSink* sink, const TraceInk* ink = nullptr);
    // The ink of the junctions being processed, or null.
    const TraceInk* Ink() const { return ink_; }
    void RemoveAllRows();
    void RemoveAllJunctions();

    // ---- Custody of the polylines ----
    // Hands the polyline to the result; the index no longer answers for it.
    void HandOver(TraceResult& result, TracePolyline* polyline);
    // A polyline made by a join: the index answers for it until it is handed over.
    void Hold(TracePolyline* polyline);
    // Room to hold this many polylines and all that their joins make, at most one fewer.
    void ReserveCustody(size_t polylines) { held_.reserve(held_.size() + 2 * polylines); }
    // A polyline consumed by a join: kept (empty) until its junction is processed or the index is
    // emptied.
    void Retire(TracePolyline* polyline);
    // A polyline dropped by the junction rules (a stem): deleted at once.
    void Destroy(TracePolyline* polyline);
    // Hands every polyline still held back to the result (links cleared), in the order they were
    // taken, and deletes the consumed ones. Empties the rows and junctions.
    void ReturnAll(TraceResult& result);
    // Number of polylines the index answers for.
    size_t HeldCount() const { return heldCount_; }

    const std::map<int32_t, EndpointRow>& Rows() const { return rows_; }
    TraceJunction* FirstJunction() const { return firstJunction_; }
    uint32_t JunctionCount() const { return junctionCount_; }

private:
    void FreeRetired();
    // Indexes the rows by y for the gathering, where the rows span a range not much larger than
    // their number; otherwise the gathering walks the map.
    void IndexRows();
    EndpointRow* RowAt(int32_t y);
    // Calls take(entry, y) on the entries on the border of the scanned rectangle in ascending rows
    // (in a row, from left to right); false when a take failed. For ends scattered too far for
    // the blocks.
    template <typename Take>
    bool TakeBorder(const JunctionWindow& window, Take take);
    // The same through the blocks: takes the unlinked candidates on the border, in the order of
    // their ranks.
    template <typename Take>
    bool TakeBorderOfCandidates(const JunctionWindow& window, Take take);
    // The unlinked entries in the rectangle that the scanned rectangle and its target span, in the
    // order of their ranks: the window can take no others until a take moves its target.
    void FindCandidates(const JunctionWindow& window);
    // Ranks the entries in the order of the rows and works out every end's cell and reach.
    void RankEnds();

    std::map<int32_t, EndpointRow> rows_;
    std::vector<EndpointRow*> rowAt_; // by y - firstRow_, null where no row is; empty when not indexed
    int32_t firstRow_ = 0;
    UnlinkedEndBlocks unlinked_; // built while the junctions are gathered
    struct FreeMemory {
        void operator()(void* memory) const { std::free(memory); }
    };
    // While the junctions are gathered, by rank: the entries, their cells and their ends' reach,
    // in one block of huge pages (touching fresh small pages one by one costs more than the work).
    std::unique_ptr<void, FreeMemory> tables_;
    EndpointEntry** ranked_ = nullptr;
    EndCell* cells_ = nullptr;
    EndReach* reaches_ = nullptr;
    size_t rankedCount_ = 0;
    // Room for the junctions and end records of the gathering, at most one of each per end, taken
    // and touched in bands before it, so that the gathering does not stop at every fresh page;
    // the records_ arena serves what does not fit. Lives as long as the junctions.
    std::unique_ptr<void, FreeMemory> ahead_;
    char* aheadFree_ = nullptr;
    size_t aheadLeft_ = 0;
    void* TakeRecord(size_t bytes, size_t alignment);
    // Takes the tables and the room ahead; throws std::bad_alloc without the tables.
    void TakeTables(size_t count);
    std::vector<uint32_t> candidates_; // of the gathering of one junction
    TraceJunction* firstJunction_ = nullptr;
    uint32_t junctionCount_ = 0;
    // The junctions and their end records: hundreds of thousands on a large drawing, made one by
    // one and all given back at once, so they come out of slabs instead of one allocation each.
    TraceArena records_;
    // Forgets the polyline's custody; whether the index held it.
    bool Release(TracePolyline* polyline);

    // The polylines in the order they were taken into custody, null where one has left it; each
    // held polyline knows its place (custodySlot), so taking and releasing cost no search.
    std::vector<TracePolyline*> held_;
    size_t heldCount_ = 0;
    std::vector<TracePolyline*> retired_;
    const TraceInk* ink_ = nullptr;
};

// The one index of the program.
EndpointIndex& TheEndpointIndex();
