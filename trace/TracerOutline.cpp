// The outline mode of the tracer: the boundary between ink and white is followed along pixel
// edges (crack following) into closed chains of the corners where it turns, and the region
// analysis sorts the chains into outer boundaries and the holes inside them.
//
// The edge pass visits every white pixel next to ink in raster order and adds its edges to the
// chains: an edge extends the first open chain (in list order) that ends on one of its corners,
// a horizontal edge may join two chains or close one, and an edge that touches no chain starts a
// new one. Searching the whole list for every edge would cost edges x chains; since an open chain
// can only still grow at an end on the two corner lines of the current pixel row, the pass keeps
// the chain ends of those two lines in a slot per corner and finds the candidates there, in list
// order, with the same outcome.
#include "trace/Tracer.h"

#include "platform/Messages.h"
#include "raster/RasterImage.h"
#include "shell/ProgressSink.h"
#include "trace/PackedBitmap.h"
#include "trace/PixelNeighbourhood.h"
#include "trace/TraceNotifier.h"
#include "trace/TraceText.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>
#include <string>
#include <vector>

namespace {

// Neighbour flags of a white pixel (the bits of the neighbour code, four-neighbours only).
constexpr uint8_t kInkAbove = 2;
constexpr uint8_t kInkLeft = 8;
constexpr uint8_t kInkRight = 16;
constexpr uint8_t kInkBelow = 64;
// The fading of traced ink in the source.
constexpr uint8_t kOutlineFadeGrey = 220;

bool SamePoint(const TracePoint& a, double x, double y)
{
    return a.x == x && a.y == y;
}

struct Corner {
    double x;
    double y;
};

// Corner coordinates are whole numbers plus 0.5; these keys are whole numbers.
int32_t CornerLine(double y)
{
    return static_cast<int32_t>(std::floor(y + 0.5));
}

int32_t CornerColumn(double x)
{
    return static_cast<int32_t>(std::floor(x + 0.5)) + 1;
}

// The chains of the edge pass with the index of their ends on the two live corner lines.
class OutlineEdgePass {
public:
    OutlineEdgePass(TraceChainList& chains, int32_t width) : chains_(chains)
    {
        for (auto& line : lines_)
            line.assign(static_cast<size_t>(width) + 3, Slot{});
    }

    // Row y touches the corner lines y (its top) and y + 1 (its bottom); the bottom line starts empty.
    void BeginRow(int32_t y)
    {
        top_ = y;
        std::fill(lines_[(y + 1) & 1].begin(), lines_[(y + 1) & 1].end(), Slot{});
    }

    // The edges of the white pixel (x, y) in the order top, left, right, bottom.
    void AddEdges(int32_t x, int32_t y, uint8_t flags)
    {
        const Corner c0{x + 0.5, y - 0.5};
        const Corner c1{x - 0.5, y - 0.5};
        const Corner c2{x - 0.5, y + 0.5};
        const Corner c3{x + 0.5, y + 0.5};
        if ((flags & kInkAbove) && !AttachHorizontal(c0, c1))
            NewChain(c0, c1, true, true);
        if ((flags & kInkLeft) && !AttachVertical(c1, c2))
            NewChain(c1, c2, false, false);
        if ((flags & kInkRight) && !AttachVertical(c0, c3))
            NewChain(c0, c3, false, false);
        if ((flags & kInkBelow) && !AttachHorizontal(c2, c3))
            NewChain(c2, c3, true, false);
    }

private:
    static constexpr int kSlotCapacity = 8; // at most four edges meet at a corner

    struct EndRef {
        int32_t chain;
        bool tail;
    };
    struct Slot {
        uint8_t count = 0;
        EndRef ends[kSlotCapacity];
    };

    TraceChain& Chain(int32_t id) { return *iterators_[id]; }

    TracePoint& EndPoint(int32_t id, bool tail)
    {
        TraceChain& c = Chain(id);
        return tail ? c.points.back() : c.points.front();
    }

    // The slot of a corner on a live line, or null for a corner on a line no edge touches again.
    Slot* SlotOf(double x, double y)
    {
        const int32_t line = CornerLine(y);
        if (line != top_ && line != top_ + 1)
            return nullptr;
        return &lines_[line & 1][static_cast<size_t>(CornerColumn(x))];
    }

    void Index(int32_t id, bool tail)
    {
        const TracePoint& p = EndPoint(id, tail);
        Slot* slot = SlotOf(p.x, p.y);
        if (slot && slot->count < kSlotCapacity)
            slot->ends[slot->count++] = EndRef{id, tail};
    }

    void Unindex(int32_t id, bool tail)
    {
        const TracePoint& p = EndPoint(id, tail);
        Slot* slot = SlotOf(p.x, p.y);
        if (!slot)
            return;
        for (int i = 0; i < slot->count; ++i) {
            if (slot->ends[i].chain == id && slot->ends[i].tail == tail) {
                slot->ends[i] = slot->ends[--slot->count];
                return;
            }
        }
    }

    // The open chains with an end on a or b, in list order.
    int Candidates(const Corner& a, const Corner& b, int32_t* ids)
    {
        int n = 0;
        for (const Corner& corner : {a, b}) {
            const Slot* slot = SlotOf(corner.x, corner.y);
            if (!slot)
                continue;
            for (int i = 0; i < slot->count; ++i) {
                const int32_t id = slot->ends[i].chain;
                if (std::find(ids, ids + n, id) == ids + n)
                    ids[n++] = id;
            }
        }
        std::sort(ids, ids + n);
        return n;
    }

    void NewChain(const Corner& a, const Corner& b, bool horizontal, bool hole)
    {
        TraceChain& chain = chains_.emplace_back();
        chain.points.push_back(TracePoint{a.x, a.y, 0});
        chain.points.push_back(TracePoint{b.x, b.y, 0});
        chain.headHorizontal = chain.tailHorizontal = horizontal;
        chain.hole = hole;
        const auto id = static_cast<int32_t>(iterators_.size());
        iterators_.push_back(std::prev(chains_.end()));
        Index(id, false);
        Index(id, true);
    }

    // Moves the end onto the corner (a collinear edge) or adds the corner there (a turn).
    void Extend(int32_t id, bool tail, const Corner& to, bool horizontalEdge)
    {
        TraceChain& c = Chain(id);
        bool& horizontal = tail ? c.tailHorizontal : c.headHorizontal;
        Unindex(id, tail);
        if (horizontal == horizontalEdge) {
            TracePoint& p = EndPoint(id, tail);
            p.x = to.x;
            p.y = to.y;
        } else if (tail) {
            c.points.push_back(TracePoint{to.x, to.y, 0});
        } else {
            c.points.push_front(TracePoint{to.x, to.y, 0});
        }
        horizontal = horizontalEdge;
        Index(id, tail);
    }

    void Close(int32_t id)
    {
        Unindex(id, false);
        Unindex(id, true);
        Chain(id).closed = true;
    }

    bool Join(int32_t first, int32_t second)
    {
        for (const int32_t id : {first, second}) {
            Unindex(id, false);
            Unindex(id, true);
        }
        const bool joined = JoinChains(Chain(first), Chain(second));
        if (joined)
            chains_.erase(iterators_[second]);
        for (const int32_t id : joined ? std::vector<int32_t>{first} : std::vector<int32_t>{first, second}) {
            Index(id, false);
            Index(id, true);
        }
        return joined;
    }

    // Offers visit(id, tail, onA) the first end (head before tail) on a or b of every open chain
    // that has one, in list order, until visit answers true; answers whether it did.
    template <typename Visit>
    bool VisitEndsOn(const Corner& a, const Corner& b, Visit visit)
    {
        int32_t ids[2 * kSlotCapacity];
        const int n = Candidates(a, b, ids);
        for (int i = 0; i < n; ++i) {
            const TraceChain& s = Chain(ids[i]);
            if (s.closed)
                continue;
            for (const bool tail : {false, true}) {
                const TracePoint& end = tail ? s.points.back() : s.points.front();
                const bool onA = SamePoint(end, a.x, a.y);
                if (!onA && !SamePoint(end, b.x, b.y))
                    continue;
                if (visit(ids[i], tail, onA))
                    return true;
                break;
            }
        }
        return false;
    }

    // A top or bottom edge from a to b: extends, joins or closes chains; false when none ends there.
    bool AttachHorizontal(const Corner& a, const Corner& b)
    {
        int32_t last = -1;
        bool extended = false;
        const bool settled = VisitEndsOn(a, b, [&](int32_t id, bool tail, bool onA) {
            const Corner& other = onA ? b : a;
            if (last >= 0 && Join(last, id))
                return true;
            Extend(id, tail, other, true);
            extended = true;
            const TraceChain& s = Chain(id);
            const TracePoint& far = tail ? s.points.front() : s.points.back();
            if (SamePoint(far, other.x, other.y)) {
                Close(id);
                return true;
            }
            last = id;
            return false;
        });
        return settled || extended;
    }

    // A left or right edge from a to b: lengthens the first chain that ends on either corner.
    bool AttachVertical(const Corner& a, const Corner& b)
    {
        return VisitEndsOn(a, b, [&](int32_t id, bool tail, bool onA) {
            Extend(id, tail, onA ? b : a, false);
            return true;
        });
    }

    TraceChainList& chains_;
    std::vector<TraceChainList::iterator> iterators_;
    std::vector<Slot> lines_[2];
    int32_t top_ = -1;
};

// The regions whose outer chain passes through each cell of a coarse grid, so that the hole
// analysis asks only the regions whose boundary comes near the point.
class RegionGrid {
public:
    static constexpr int32_t kCell = 32;

    RegionGrid(int32_t width, int32_t height)
        : columns_(width / kCell + 2), rows_(height / kCell + 2),
          cells_(static_cast<size_t>(columns_) * static_cast<size_t>(rows_))
    {
    }

    void Add(TraceRegion* region)
    {
        const auto id = static_cast<int32_t>(regions_.size());
        regions_.push_back(region);
        const TraceChainPoints& points = region->outer->points;
        if (points.empty())
            return;
        auto p = points.begin();
        for (auto q = std::next(p); q != points.end(); p = q, ++q)
            Cover(id, std::min(p->x, q->x), std::min(p->y, q->y), std::max(p->x, q->x), std::max(p->y, q->y));
        Cover(id, p->x, p->y, p->x, p->y);
    }

    TraceRegion* Find(double x, double y)
    {
        const std::vector<int32_t>& ids = cells_[CellIndex(x, y)];
        for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
            TraceRegion* r = regions_[*it];
            if (x >= r->minX - 1e-6 && x <= r->maxX + 1e-6 && y >= r->minY - 1e-6 && y <= r->maxY + 1e-6
                && r->outer->IsOnChain(x, y))
                return r;
        }
        return nullptr;
    }

private:
    int32_t Column(double x) const { return std::clamp(static_cast<int32_t>(std::floor((x + 1.0) / kCell)), 0, columns_ - 1); }
    int32_t Row(double y) const { return std::clamp(static_cast<int32_t>(std::floor((y + 1.0) / kCell)), 0, rows_ - 1); }
    size_t CellIndex(double x, double y) const { return static_cast<size_t>(Row(y)) * columns_ + Column(x); }

    void Cover(int32_t id, double minX, double minY, double maxX, double maxY)
    {
        for (int32_t r = Row(minY - 0.01); r <= Row(maxY + 0.01); ++r) {
            for (int32_t c = Column(minX - 0.01); c <= Column(maxX + 0.01); ++c) {
                std::vector<int32_t>& ids = cells_[static_cast<size_t>(r) * columns_ + c];
                if (ids.empty() || ids.back() != id)
                    ids.push_back(id);
            }
        }
    }

    int32_t columns_;
    int32_t rows_;
    std::vector<std::vector<int32_t>> cells_;
    std::vector<TraceRegion*> regions_;
};

} // namespace

bool Tracer::TraceOutline(ProgressSink* progress, TraceRegionList* regions)
{
    FreeWorkRasters();
    if (!TraceOutlineEdges(progress))
        return false;
    return !regions || AnalyseOutline(progress, *regions);
}

bool Tracer::TraceOutlineEdges(ProgressSink* progress)
{
    ReleaseChains();
    if (!source || source->Width() <= 0 || source->Height() <= 0)
        return false;
    const std::string text = TraceText("ProcessTraceOutline", "Trace outline");
    if (progress)
        progress->BeginStep(text.c_str(), 100);
    const int32_t width = source->Width();
    const int32_t height = source->Height();
    try {
        PackedBitmap bits;
        if (!bits.Load(*source, PackedBitmap::RowOrder::TopDown))
            throw std::bad_alloc();
        OutlineEdgePass pass(chains, width);
        const int32_t words = bits.WordsPerRow();
        // Every pixel of the image and of a one-pixel white frame round it, so that shapes that
        // touch the border close.
        for (int32_t y = -1; y <= height; ++y) {
            pass.BeginRow(y);
            const uint64_t* above = y > -1 ? bits.Row(y - 1) : nullptr;
            const uint64_t* row = bits.Row(y);
            const uint64_t* below = y < height ? bits.Row(y + 1) : nullptr;
            for (int32_t k = -1; k <= words; ++k) {
                const uint64_t c = row[k];
                const uint64_t u = above ? above[k] : 0;
                const uint64_t d = below ? below[k] : 0;
                const uint64_t l = (c >> 1) | (k > -1 ? row[k - 1] << 63 : 0);
                const uint64_t r = (c << 1) | (k < words ? row[k + 1] >> 63 : 0);
                uint64_t white = ~c & (u | d | l | r);
                if (k == -1)
                    white &= 1; // only the frame pixel x = -1
                while (white) {
                    const int lead = __builtin_clzll(white);
                    const uint64_t bit = uint64_t{1} << (63 - lead);
                    white &= ~bit;
                    const uint8_t flags = ((u & bit) ? kInkAbove : 0) | ((l & bit) ? kInkLeft : 0)
                                          | ((r & bit) ? kInkRight : 0) | ((d & bit) ? kInkBelow : 0);
                    pass.AddEdges(k * 64 + lead, y, flags);
                }
            }
            if (progress) {
                if (progress->IsCancelled()) {
                    progress->PostMsg(WM_CAD_PROCESS_RESULT, PROCESS_RESULT_CANCELLED, 0);
                    return false;
                }
                progress->StepTo(nullptr, y * 100 / height);
            }
        }
    } catch (const std::bad_alloc&) {
        // A chain that could not grow would leave a broken boundary: the pass fails as a whole.
        if (progress)
            progress->PostMsg(WM_CAD_PROCESS_RESULT, PROCESS_RESULT_NO_MEMORY, 0);
        return false;
    }
    if (progress)
        progress->EndStep(text.c_str());
    source->SetPaletteGray(1, kOutlineFadeGrey);
    return true;
}

TraceRegion* Tracer::FindRegionOnContour(TraceRegionList& regions, double x, double y)
{
    for (auto it = regions.rbegin(); it != regions.rend(); ++it) {
        TraceRegion& r = *it;
        if (x >= r.minX - 1e-6 && x <= r.maxX + 1e-6 && y >= r.minY - 1e-6 && y <= r.maxY + 1e-6 && r.outer
            && r.outer->IsOnChain(x, y))
            return &r;
    }
    return nullptr;
}

bool Tracer::AnalyseOutline(ProgressSink* progress, TraceRegionList& regions)
{
    if (!source)
        return false;
    const std::string text = TraceText("ProcessAnalyseOutline", "Analyse Outline");
    if (progress)
        progress->BeginStep(text.c_str(), 100);
    RegionGrid grid(source->Width(), source->Height());
    for (TraceRegion& r : regions) {
        if (r.outer)
            grid.Add(&r);
    }
    const size_t count = chains.size();
    size_t done = 0;
    int32_t lastSent = 0;
    int orphans = 0;
    for (TraceChain& c : chains) {
        if (c.hole && !c.points.empty()) {
            // Scan left along the row of the hole's first point for the boundary that encloses it;
            // the scan reaches the white frame at x = -1, so ink touching the left border counts.
            const auto px0 = static_cast<int32_t>(c.points.front().x - 0.5);
            const auto py = static_cast<int32_t>(c.points.front().y - 0.5);
            TraceRegion* found = nullptr;
            for (int32_t px = px0; px >= -1 && !found; --px) {
                if (HasInkFourNeighbour(*source, px, py))
                    found = grid.Find(px + 0.5, py + 0.5);
            }
            if (found)
                found->holes.push_back(&c);
            else
                ++orphans;
        } else if (!c.hole) {
            TraceRegion& r = regions.emplace_back();
            r.outer = &c;
            c.GetBox(r.minX, r.minY, r.maxX, r.maxY);
            grid.Add(&r);
        }
        c.Reverse();
        if (progress) {
            if (progress->IsCancelled()) {
                progress->PostMsg(WM_CAD_PROCESS_RESULT, PROCESS_RESULT_CANCELLED, 0);
                return false;
            }
            const auto value = static_cast<int32_t>(done * 100 / count);
            if (value != lastSent) {
                progress->StepTo(nullptr, value);
                lastSent = value;
            }
        }
        ++done;
    }
    if (progress)
        progress->EndStep(text.c_str());
    // A hole with no enclosing boundary cannot arise from a raster; should one appear, it is said
    // once, not once per hole.
    if (orphans > 0)
        ShowTraceMessage("Error");
    return true;
}
