// The centre-line mode of the tracer: thinning, junction marking and following of the skeleton.
#include "trace/Tracer.h"

#include "platform/Messages.h"
#include "raster/RasterImage.h"
#include "raster/RowBands.h"
#include "shell/ProgressSink.h"
#include "trace/NeighbourWindow.h"
#include "trace/PixelNeighbourhood.h"
#include "trace/SkeletonThinning.h"
#include "trace/TraceText.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

// Neighbour codes of junction pixels: T-junctions (26, 88, ...), crosses (90, 165), Ys (37, ...).
constexpr uint8_t kJunctionCodes[] = {
    26,  27,  37,  49,  50,  53,  58,  60,  69,  74,  76,  77,  78,  81,  82,  83,  85,
    88,  89,  90,  92,  93,  94,  101, 113, 114, 115, 117, 119, 133, 138, 140, 141, 142,
    154, 161, 162, 163, 164, 165, 166, 167, 173, 177, 181, 186, 197, 202, 204, 210, 229,
};
static_assert(sizeof(kJunctionCodes) == 51);

constexpr std::array<bool, 256> MakeJunctionTable()
{
    std::array<bool, 256> table{};
    for (uint8_t code : kJunctionCodes)
        table[code] = true;
    return table;
}

constexpr std::array<bool, 256> kJunction = MakeJunctionTable();

constexpr uint8_t kFadedInkGrey = 210;

// Junction marking splits the skeleton into bands of at least this many rows.
constexpr int32_t kLeastRowsPerBand = 128;

void PostResult(ProgressSink* progress, uintptr_t code)
{
    if (progress)
        progress->PostMsg(WM_CAD_PROCESS_RESULT, code, 0);
}

// After row y of `rows`: the position goes to the progress when it moved; false when cancelled.
bool ReportRow(ProgressSink* progress, int32_t y, int32_t rows, int32_t& lastPosition)
{
    if (!progress)
        return true;
    if (progress->IsCancelled())
        return false;
    const int32_t position = static_cast<int32_t>(int64_t{y} * 100 / rows);
    if (position != lastPosition) {
        progress->StepTo(nullptr, position);
        lastPosition = position;
    }
    return true;
}

// The first ink pixel of the byte array at or after x (all bytes are 0 or 1), or `width`.
int32_t NextSetByte(const uint8_t* bytes, int32_t x, int32_t width)
{
    while (x < width) {
        if ((x & 7) == 0 && x + 8 <= width) {
            uint64_t eight;
            std::memcpy(&eight, bytes + x, sizeof(eight));
            if (eight == 0) {
                x += 8;
                continue;
            }
        }
        if (bytes[x])
            return x;
        ++x;
    }
    return width;
}

// The first ink pixel of the 1-bit row at or after x, or `width`.
int32_t NextSetPixel(const uint8_t* row, int32_t x, int32_t width)
{
    while (x < width) {
        const uint8_t bits = static_cast<uint8_t>(row[x / 8] << (x % 8));
        if (bits == 0) {
            x = (x / 8 + 1) * 8;
            continue;
        }
        return std::min(width, x + std::countl_zero(bits));
    }
    return width;
}

// Clears in row y of the skeleton every pixel set in the same row of the mask.
void RemoveMaskedPixels(RasterImage& skeleton, const RasterImage& mask, int32_t y)
{
    uint8_t* row = skeleton.Row(y);
    const uint8_t* masked = mask.Row(y);
    for (int32_t b = 0; b < skeleton.Pitch(); ++b)
        row[b] = static_cast<uint8_t>(row[b] & ~masked[b]);
}

// Near a junction the skeleton bends towards the junction pixels, the more the shallower two
// strokes cross, and a chain that ends there pulls its whole end segment off the ink. The last
// stretch of such an end is put back on the line of the straight stretch behind it. Lengths are
// path lengths in pixels along the chain from its end.
// The stretches of a bend: the one before the junction end that the bend spans, the one behind it
// that sets the line, and how far behind that the chain must not bend away; how far the stretch may
// bow (more is a gentle curve), how far off the line the end may lie (more is a real turn), and how
// far the bend off the stretch's chord may differ from it.
struct BendLengths {
    double bend, straightBehind, lookFurther, mostSag, mostBend, chordSlack;
};
constexpr BendLengths kJunctionBend{10.0, 30.0, 40.0, 0.3, 3.5, 0.75};
// A thin stroke that meets another at a few degrees runs straight on its own line up to where
// thinning forks, and only its last step jumps onto the junction pixel, up to its width off that
// line. Its line is set by a long run behind the step: over a short stretch, one step of the pixel
// grid of a line a degree or two off the axis looks like a bow of up to half a pixel. Over so long
// a stretch the chord and the fitted line part by little, so the chord turns most ends away unfitted.
constexpr BendLengths kJunctionStep{4.0, 96.0, 20.0, 0.5, 2.0, 0.25};
constexpr double kStraightSlack = 0.8;   // how far the stretch may lie off the line: the pixel grid
constexpr double kFurtherSlack = 1.5;    // the same for the chain behind it
constexpr double kLeastBend = 1.0;       // an end nearer the line lies on it already

struct StraightenedEnd {
    size_t bent = 0; // points of the end to drop, the end point first
    TracePoint end;  // the point that takes their place
};

// Points every pixel of path length along a chain from its end inwards, up to a length.
struct PathSamples {
    struct Point {
        double x, y; // no initialiser: the samples are not zeroed for each end
    };
    static constexpr int kMost = 128;
    std::array<Point, kMost> points;
    int count = 0;
    size_t bent = 0; // chain points nearer the end than the bend length

    template <typename It>
    void Take(It first, It last, double bendLength, double until)
    {
        count = 0;
        bent = 0;
        double along = 0.0;
        double next = 0.0; // the path length of the next sample
        for (It a = first, b = std::next(first); b != last && count < kMost; ++a, ++b) {
            const double dx = b->x - a->x, dy = b->y - a->y;
            const double length = std::sqrt(dx * dx + dy * dy);
            if (along < bendLength)
                ++bent;
            for (; next <= along + length && next <= until && count < kMost; next += 1.0) {
                const double f = length > 0.0 ? (next - along) / length : 0.0;
                Point& p = points[static_cast<size_t>(count++)];
                p.x = a->x + dx * f;
                p.y = a->y + dy * f;
            }
            along += length;
            if (along > until)
                return;
        }
    }
};

// The line fitted to samples [begin, end] of a path (their principal axis).
struct FittedLine {
    double mx = 0.0, my = 0.0; // a point on it
    double ux = 1.0, uy = 0.0; // its direction

    FittedLine(const PathSamples& path, int begin, int end)
    {
        for (int i = begin; i <= end; ++i) {
            mx += path.points[i].x;
            my += path.points[i].y;
        }
        const double n = end - begin + 1;
        mx /= n;
        my /= n;
        double sxx = 0.0, syy = 0.0, sxy = 0.0;
        for (int i = begin; i <= end; ++i) {
            const double dx = path.points[i].x - mx, dy = path.points[i].y - my;
            sxx += dx * dx;
            syy += dy * dy;
            sxy += dx * dy;
        }
        const double angle = 0.5 * std::atan2(2.0 * sxy, sxx - syy);
        ux = std::cos(angle);
        uy = std::sin(angle);
    }
    // The signed distance of the point from the line.
    template <typename Point>
    double Side(const Point& p) const
    {
        return (p.x - mx) * uy - (p.y - my) * ux;
    }
    TracePoint Foot(const TracePoint& p) const
    {
        const double t = (p.x - mx) * ux + (p.y - my) * uy;
        TracePoint foot;
        foot.x = mx + t * ux;
        foot.y = my + t * uy;
        return foot;
    }
};

// Whether samples [begin, end] lie on the line and the samples behind them near it: a gentle curve
// bows in the middle of the stretch (its middle third leans off the outer thirds) and bends away
// behind it.
bool LiesStraight(const PathSamples& path, const FittedLine& line, int begin, int end, double mostSag)
{
    double middle = 0.0, outer = 0.0;
    int middleCount = 0, outerCount = 0;
    for (int i = begin; i < path.count; ++i) {
        const double side = line.Side(path.points[i]);
        if (std::fabs(side) > (i <= end ? kStraightSlack : kFurtherSlack))
            return false;
        if (i > end)
            continue;
        const bool inMiddle = 3 * (i - begin) >= end - begin && 3 * (i - begin) <= 2 * (end - begin);
        (inMiddle ? middle : outer) += side;
        ++(inMiddle ? middleCount : outerCount);
    }
    return middleCount == 0 || outerCount == 0 || std::fabs(middle / middleCount - outer / outerCount) <= mostSag;
}

// How far the end point lies off the chord of the stretch behind its bend, a quick measure of the
// bend before the line is fitted; a negative value when the chain is too short.
template <typename It>
double ChordBend(It first, It last, const BendLengths& lengths)
{
    const double bend = lengths.bend;
    const double behind = lengths.straightBehind;
    double along = 0.0;
    double fromX = 0.0, fromY = 0.0;
    for (It a = first, b = std::next(first); b != last; ++a, ++b) {
        const double dx = b->x - a->x, dy = b->y - a->y;
        const double length = std::sqrt(dx * dx + dy * dy);
        const double next = along + length;
        if (along < bend && next >= bend) {
            const double f = (bend - along) / length;
            fromX = a->x + dx * f;
            fromY = a->y + dy * f;
        }
        if (next >= bend + behind) {
            const double f = (bend + behind - along) / length;
            const double cx = a->x + dx * f - fromX, cy = a->y + dy * f - fromY;
            return std::fabs((first->x - fromX) * cy - (first->y - fromY) * cx) / std::sqrt(cx * cx + cy * cy);
        }
        along = next;
    }
    return -1.0;
}

// The end of the chain from `first` (its end point) inwards put back on the line of the straight
// stretch behind its bend; false when the stretch is not straight, the chain is too short, or the
// end lies on the line already or turns away from it for real.
template <typename It>
bool StraightenBentEnd(It first, It last, const BendLengths& lengths, StraightenedEnd& out)
{
    // Most junction ends run straight in or turn for real: the chord tells without a fit.
    const double chordBend = ChordBend(first, last, lengths);
    if (chordBend < kLeastBend - lengths.chordSlack || chordBend > lengths.mostBend + lengths.chordSlack)
        return false;
    PathSamples path;
    const auto begin = static_cast<int>(lengths.bend);
    const auto end = static_cast<int>(lengths.bend + lengths.straightBehind);
    path.Take(first, last, lengths.bend, lengths.bend + lengths.straightBehind + lengths.lookFurther);
    if (path.count <= end)
        return false;
    const FittedLine line(path, begin, end);
    if (!LiesStraight(path, line, begin, end, lengths.mostSag))
        return false;
    const double bend = std::fabs(line.Side(*first));
    if (bend < kLeastBend || bend > lengths.mostBend)
        return false;
    out.bent = path.bent;
    out.end = line.Foot(*first);
    return true;
}

// Whether the point is a junction pixel or touches one.
bool AtJunction(const RasterImage& mask, const TracePoint& p)
{
    auto x = static_cast<int32_t>(p.x);
    auto y = static_cast<int32_t>(p.y);
    return IsInkPixel(mask, x, y) || StepToInkNeighbour(mask, x, y);
}

} // namespace

bool IsJunctionCode(uint8_t code)
{
    return kJunction[code];
}

bool Tracer::TraceCenterLine(ProgressSink* progress)
{
    ReleaseChains();
    FreeWorkRasters();
    bool traced = false;
    try {
        if (!MakeWorkCopy())
            return false;
        // Lines at 45 degrees that the first step would take off whole are made odd first.
        ThinEvenDiagonals(work.get());
        // The second thinning step works in the first one's memory, freed before the following.
        ThinningMemory thinning;
        traced = ThinFirstStep(work.get(), progress, ThinningSplit{}, &thinning)
                 && ThinSecondStep(work.get(), progress, ThinningSplit{}, &thinning);
        thinning = ThinningMemory();
        traced = traced && TraceCenterLineChains(progress);
    } catch (const std::bad_alloc&) {
        FreeWorkRasters();
        PostResult(progress, PROCESS_RESULT_NO_MEMORY);
        return false;
    } catch (...) {
        FreeWorkRasters();
        PostResult(progress, PROCESS_RESULT_EXCEPTION);
        return false;
    }
    FreeWorkRasters();
    if (!traced)
        return false;
    source->SetPaletteGray(1, kFadedInkGrey);
    return true;
}

// The chains of some rows as they are followed: the walk's points, the arena of the chains'
// points, the chains and their starts (raster order), and the pixels a band puts aside.
struct Tracer::BandChains {
    TraceChain* walked = nullptr;
    TraceArena* arena = nullptr;
    TraceChainList chains;
    std::vector<int64_t> starts;
    std::vector<std::pair<int32_t, int32_t>> putAside;
    std::vector<int32_t> leftRows; // after bands: the rows where they left skeleton, ascending
    std::function<bool(int32_t)> rowDone; // after each row; false stops
};

bool Tracer::TraceCenterLineChains(ProgressSink* progress)
{
    if (!work)
        return false;
    // Marking writes every row of the junction mask, so a new block needs no clearing.
    mask.reset(new (std::nothrow) RasterImage());
    if (!mask || !mask->CreateUninitialised(source->Width(), source->Height(), 1)) {
        FreeWorkRasters();
        PostResult(progress, PROCESS_RESULT_NO_MEMORY);
        return false;
    }
    if (!MarkJunctions(progress)) {
        FreeWorkRasters();
        return false;
    }

    const std::string text = TraceText("ProcessTraceCenterLine", "Trace center line");
    if (progress)
        progress->BeginStep(text.c_str(), 100);
    const int32_t height = work->Height();
    const int32_t bands = RowBands::Count(height, 0, kLeastRowsPerBand);
    bool followed = false;
    if (bands > 1) {
        followed = FollowChainsInBands(progress, bands);
    } else {
        BandChains all;
        all.walked = &walked_;
        all.arena = &chainArena_;
        int32_t lastPosition = 0;
        all.rowDone = [&](int32_t y) { return ReportRow(progress, y, height, lastPosition); };
        followed = FollowChainsInRows(0, height, all);
        chains.splice(chains.end(), all.chains);
    }
    if (!followed) {
        chains.clear();
        FreeWorkRasters();
        PostResult(progress, PROCESS_RESULT_CANCELLED);
        return false;
    }
    mask.reset();
    if (progress)
        progress->EndStep(text.c_str());
    return true;
}

bool Tracer::FollowChainsInRows(int32_t first, int32_t end, BandChains& out)
{
    const int32_t width = work->Width();
    const int32_t rowBytes = (width + 7) / 8;
    const uint8_t lastByteMask = static_cast<uint8_t>(0xFF << (8 * rowBytes - width));
    for (int32_t y = first; y < end; ++y) {
        const uint8_t* row = work->Row(y);
        for (int32_t b = 0; b < rowBytes; ++b) {
            if ((b & 7) == 0 && b + 8 <= rowBytes) {
                uint64_t eight;
                std::memcpy(&eight, row + b, sizeof(eight));
                if (eight == 0) {
                    b += 7;
                    continue;
                }
            }
            // Walks clear pixels (never set them), so the byte is read again after each walk.
            const uint8_t keep = (b == rowBytes - 1) ? lastByteMask : 0xFF;
            for (uint8_t bits = row[b] & keep; bits; bits = row[b] & keep) {
                const int32_t x = 8 * b + std::countl_zero(bits);
                if (TraceFrom(x, y, out))
                    out.starts.push_back(int64_t{y} * width + x);
            }
        }
        if (out.rowDone && !out.rowDone(y))
            return false;
    }
    return true;
}

// Bands of rows at once. Each piece of skeleton (8-connected pixels left after the junctions were
// taken out) is followed on its own: a walk reads and clears the pixels of its piece alone, and
// the chains of a piece start at its pixels in raster order. So a band may follow every piece that
// lies wholly inside its rows, its first and last rows left out, just as one thread would. Each
// band first puts aside the pieces that reach those edge rows, then follows the rest of its rows.
// A second round of bands, whose edges lie halfway between those of the first, follows what the
// first put aside and left on its edge rows; what both left is followed over all rows on one
// thread. The chains come out in the raster order of their starts, which is the order of one thread.
bool Tracer::FollowChainsInBands(ProgressSink* progress, int32_t bands)
{
    const int32_t height = work->Height();
    std::vector<int32_t> edges, halfway{0};
    for (int32_t band = 0; band <= bands; ++band)
        edges.push_back(RowBands::Start(band, bands, 0, height));
    for (int32_t band = 0; band < bands; ++band)
        halfway.push_back((edges[static_cast<size_t>(band)] + edges[static_cast<size_t>(band) + 1]) / 2);
    halfway.push_back(height);
    bandArenas_.clear();
    BandChains followed, second, rest;
    if (!FollowPiecesInBands(progress, edges, true, followed) || !FollowPiecesInBands(progress, halfway, false, second))
        return false;
    rest.walked = &walked_;
    rest.arena = &chainArena_;
    for (const int32_t y : second.leftRows)
        FollowChainsInRows(y, y + 1, rest);
    MergeByStart(followed, second);
    MergeByStart(followed, rest);
    chains.splice(chains.end(), followed.chains);
    return true;
}

bool Tracer::FollowPiecesInBands(ProgressSink* progress, const std::vector<int32_t>& edges, bool firstRound,
                                 BandChains& out)
{
    const auto bands = static_cast<int32_t>(edges.size()) - 1;
    std::vector<BandChains> inBands(static_cast<size_t>(bands));
    std::vector<TraceChain> walked(static_cast<size_t>(bands));
    const size_t firstArena = bandArenas_.size();
    for (int32_t band = 0; band < bands; ++band)
        bandArenas_.push_back(std::make_unique<TraceArena>());
    std::atomic<bool> stop{false};
    RowBands::Run(bands, [&](int32_t band) {
        const auto at = static_cast<size_t>(band);
        const int32_t first = edges[at];
        const int32_t end = edges[at + 1];
        BandChains& chains = inBands[at];
        chains.walked = &walked[at];
        chains.arena = bandArenas_[firstArena + at].get();
        int32_t lastPosition = 0;
        chains.rowDone = [&, band, first, end](int32_t y) {
            if (stop.load(std::memory_order_relaxed))
                return false;
            if (band != 0)
                return true;
            // The first round's rows are the step's progress; the second only polls the cancel.
            const bool going = firstRound ? ReportRow(progress, y - first, end - first, lastPosition)
                                          : !(progress && progress->IsCancelled());
            if (!going)
                stop = true;
            return going;
        };
        try {
            if (end - first >= 3) {
                PutAsidePiecesAtEdges(first, end, chains.putAside);
                FollowChainsInRows(first + 1, end - 1, chains);
            }
        } catch (...) {
            // The other bands stop at their next row; the run throws it again here.
            stop = true;
            throw;
        }
    });
    if (stop)
        return false;
    // After the last round, the rows where skeleton is left: the bands' edge rows (all the rows of
    // a band too thin to have others) and the rows of what they put aside.
    for (size_t band = 0; !firstRound && band + 1 < edges.size(); ++band) {
        out.leftRows.push_back(edges[band]);
        out.leftRows.push_back(edges[band + 1] - 1);
    }
    for (BandChains& band : inBands) {
        for (const auto& [x, y] : band.putAside) {
            SetInkPixel(*work, x, y, true);
            if (!firstRound)
                out.leftRows.push_back(y);
        }
        // The bands' chains are in raster order one band after the other.
        out.chains.splice(out.chains.end(), band.chains);
        out.starts.insert(out.starts.end(), band.starts.begin(), band.starts.end());
    }
    std::sort(out.leftRows.begin(), out.leftRows.end());
    out.leftRows.erase(std::unique(out.leftRows.begin(), out.leftRows.end()), out.leftRows.end());
    return true;
}

void Tracer::MergeByStart(BandChains& into, BandChains& from)
{
    TraceChainList merged;
    std::vector<int64_t> starts;
    starts.reserve(into.starts.size() + from.starts.size());
    size_t i = 0, j = 0;
    while (!into.chains.empty() || !from.chains.empty()) {
        if (into.chains.empty() || (!from.chains.empty() && from.starts[j] < into.starts[i])) {
            merged.splice(merged.end(), from.chains, from.chains.begin());
            starts.push_back(from.starts[j++]);
        } else {
            merged.splice(merged.end(), into.chains, into.chains.begin());
            starts.push_back(into.starts[i++]);
        }
    }
    into.chains.swap(merged);
    into.starts.swap(starts);
    from.starts.clear();
}

bool Tracer::MarkJunctions(ProgressSink* progress)
{
    const std::string text = TraceText("ProcessTraceCenterInit", "Trace center initialize");
    if (progress)
        progress->BeginStep(text.c_str(), 100);
    const int32_t height = work ? work->Height() : 0;
    const int32_t bands = RowBands::Count(height, 0, kLeastRowsPerBand);
    std::vector<NeighbourWindow> windows(static_cast<size_t>(bands));
    const auto attach = [&](NeighbourWindow& window) { return window.Attach(work.get()); };
    if (!work || !mask || !std::all_of(windows.begin(), windows.end(), attach)) {
        PostResult(progress, PROCESS_RESULT_EXCEPTION);
        return false;
    }
    const int32_t width = work->Width();
    const size_t maskRowBytes = static_cast<size_t>(mask->Pitch());
    // Bands of rows at once; the first band reports the progress and polls the cancel for all.
    // Every decision is taken on the skeleton as it was: a band's window keeps the rows it has
    // read, and a band's first and last rows, which the windows of the bands beside it read, lose
    // their junction pixels only once every band has finished.
    std::atomic<bool> stop{false};
    RowBands::Run(bands, [&](int32_t band) {
        const int32_t first = RowBands::Start(band, bands, 0, height);
        const int32_t end = RowBands::Start(band + 1, bands, 0, height);
        NeighbourWindow& window = windows[static_cast<size_t>(band)];
        int32_t lastPosition = -1;
        for (int32_t y = first; y < end && !stop.load(std::memory_order_relaxed); ++y) {
            if (y == first)
                window.Begin(y);
            else
                window.Advance(y);
            std::memset(mask->Row(y), 0, maskRowBytes);
            const bool edgeRow = y == first || y == end - 1;
            const uint8_t* current = window.Current();
            for (int32_t x = NextSetByte(current, 0, width); x < width; x = NextSetByte(current, x + 1, width)) {
                if (kJunction[window.Code(x)]) {
                    SetInkPixel(*mask, x, y, true);
                    if (!edgeRow)
                        SetInkPixel(*work, x, y, false);
                }
            }
            if (band == 0 && progress) {
                if (progress->IsCancelled()) {
                    stop = true;
                    break;
                }
                const int32_t position = static_cast<int32_t>(int64_t{y - first} * 100 / (end - first));
                if (position > lastPosition) {
                    progress->StepTo(nullptr, position);
                    lastPosition = position;
                }
            }
        }
    });
    if (stop) {
        PostResult(progress, PROCESS_RESULT_CANCELLED);
        return false;
    }
    for (int32_t band = 0; band < bands; ++band) {
        RemoveMaskedPixels(*work, *mask, RowBands::Start(band, bands, 0, height));
        RemoveMaskedPixels(*work, *mask, RowBands::Start(band + 1, bands, 0, height) - 1);
    }
    if (progress)
        progress->EndStep(text.c_str());
    return true;
}

bool Tracer::TraceFrom(int32_t x, int32_t y)
{
    BandChains all;
    all.walked = &walked_;
    all.arena = &chainArena_;
    const bool made = TraceFrom(x, y, all);
    chains.splice(chains.end(), all.chains);
    return made;
}

bool Tracer::TraceFrom(int32_t x, int32_t y, BandChains& out)
{
    // The walks gather the points in one chain kept for every start, and the new chain takes a
    // copy of just its points in the arena: grown point by point, every chain held twice the
    // memory it needs, and a block of its own cost an allocation and page faults of its own.
    TraceChain& walked = *out.walked;
    walked.points.clear();
    if (FollowForward(walked, x, y))
        FollowBackward(walked, x, y);
    if (walked.points.size() <= 1)
        return false;
    StraightenJunctionEnds(walked);
    try {
        TraceChainPoints points(walked.points, *out.arena);
        out.chains.emplace_back().points = std::move(points);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool Tracer::FollowForward(TraceChain& chain, int32_t x, int32_t y)
{
    int32_t jx = x;
    int32_t jy = y;
    const bool startTouchesJunction = StepToInkNeighbour(*mask, jx, jy);
    chain.AppendPoint(x, y);
    SetInkPixel(*work, x, y, false);
    Walk(chain, x, y, true, startTouchesJunction);
    return !startTouchesJunction;
}

bool Tracer::FollowBackward(TraceChain& chain, int32_t x, int32_t y)
{
    Walk(chain, x, y, false, false);
    return !chain.points.empty();
}

// Follows the skeleton from (x, y), clearing every pixel it passes. Points are the first
// neighbour, the pixels at which the direction changes, the last pixel and a junction pixel met
// at the end; forward walks append them, backward walks prepend them.
void Tracer::Walk(TraceChain& chain, int32_t x, int32_t y, bool forward, bool startTouchesJunction)
{
    const auto add = [&](int32_t px, int32_t py) {
        if (forward)
            chain.AppendPoint(px, py);
        else
            chain.PrependPoint(px, py);
    };
    const auto junctionNeighbour = [&](int32_t cx, int32_t cy, int32_t& jx, int32_t& jy, uint8_t& dj) {
        jx = cx;
        jy = cy;
        return StepToInkNeighbour(*mask, jx, jy, dj);
    };

    int32_t cx = x;
    int32_t cy = y;
    uint8_t lastDirection = 0;
    bool stepped = false;
    for (;;) {
        int32_t nx = cx;
        int32_t ny = cy;
        uint8_t direction;
        int32_t jx, jy;
        uint8_t junctionDirection;
        if (!StepToInkNeighbour(*work, nx, ny, direction)) {
            if (stepped) {
                add(cx, cy);
                if (junctionNeighbour(cx, cy, jx, jy, junctionDirection))
                    add(jx, jy);
            }
            return;
        }
        if (!stepped) {
            add(nx, ny);
            lastDirection = direction;
            if (startTouchesJunction) {
                // The point before the start lies opposite the first step, towards the junction.
                int32_t px = x;
                int32_t py = y;
                MoveByNeighbourCode(OppositeNeighbourCode(direction), px, py);
                chain.PrependPoint(px, py);
            }
            stepped = true;
        } else if (direction != lastDirection) {
            add(cx, cy);
            lastDirection = direction;
        }
        SetInkPixel(*work, nx, ny, false);
        cx = nx;
        cy = ny;
        if (junctionNeighbour(cx, cy, jx, jy, junctionDirection)) {
            if (junctionDirection != lastDirection)
                add(cx, cy);
            add(jx, jy);
            return;
        }
    }
}

// Takes out of the rows first + 1 .. end - 2 every piece of skeleton that reaches row first or
// row end - 1 and adds its pixels there to `putAside`; the edge rows stay as they are.
void Tracer::PutAsidePiecesAtEdges(int32_t first, int32_t end, std::vector<std::pair<int32_t, int32_t>>& putAside)
{
    const int32_t width = work->Width();
    std::vector<std::pair<int32_t, int32_t>> todo;
    const auto take = [&](int32_t x, int32_t y) {
        if (y <= first || y >= end - 1 || !IsInkPixel(*work, x, y))
            return;
        SetInkPixel(*work, x, y, false);
        putAside.emplace_back(x, y);
        todo.emplace_back(x, y);
    };
    const auto takeAround = [&](int32_t x, int32_t y) {
        for (uint8_t around = InkNeighbourCode(*work, x, y); around;) {
            const auto direction = static_cast<uint8_t>(around & (~around + 1));
            around = static_cast<uint8_t>(around & ~direction);
            int32_t nx = x, ny = y;
            MoveByNeighbourCode(direction, nx, ny);
            take(nx, ny);
        }
    };
    for (const int32_t edge : {first, end - 1}) {
        const uint8_t* row = work->Row(edge);
        for (int32_t x = NextSetPixel(row, 0, width); x < width; x = NextSetPixel(row, x + 1, width)) {
            takeAround(x, edge);
            while (!todo.empty()) {
                const auto [cx, cy] = todo.back();
                todo.pop_back();
                takeAround(cx, cy);
            }
        }
    }
}

void Tracer::StraightenJunctionEnds(TraceChain& chain) const
{
    TraceChainPoints& points = chain.points;
    StraightenedEnd end;
    const auto straighten = [&end](auto first, auto last) {
        return StraightenBentEnd(first, last, kJunctionBend, end)
               || StraightenBentEnd(first, last, kJunctionStep, end);
    };
    if (AtJunction(*mask, points.back()) && straighten(points.rbegin(), points.rend())) {
        for (size_t i = 0; i < end.bent; ++i)
            points.pop_back();
        points.push_back(end.end);
    }
    if (AtJunction(*mask, points.front()) && straighten(points.begin(), points.end())) {
        for (size_t i = 0; i < end.bent; ++i)
            points.pop_front();
        points.push_front(end.end);
    }
}
