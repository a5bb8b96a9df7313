#include "trace/ParallelOverlapSplitter.h"

#include "raster/RowBands.h"
#include "trace/TraceInk.h"
#include "trace/TracePolyline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Shorter runs give too few places to tell two strokes' lines apart.
constexpr double kLeastRun = 40.0;
// The ink is read across every pixel along a run once a look every few pixels has found it wider
// between the run's ends than at them, or one end wider than the other.
constexpr double kLookStep = 4.0;
constexpr double kReadStep = 1.0;
// Across, in the ink's edge steps: the ink nearest the run's line within a few pixels, no longer
// across than two wide strokes side by side (longer ink is a stroke lying across).
constexpr double kAcrossStep = TraceInk::kEdgeStep;
constexpr double kNearestInk = 3.0;
constexpr double kLongestRun = 16.0;
// Each stroke's width is read at this many places at its end of the run.
constexpr int kWidthPlaces = 9;
// The band is at least this much wider than either stroke, and it and each stroke alone go on
// for this long at least.
constexpr double kLeastWidening = 1.0;
constexpr double kLeastStretch = 8.0;
// A place's width, or its edge, agrees with a stroke's within this; this share of the places
// agrees (the rest are strokes crossing) ...
constexpr double kEdgeSlack = 0.75;
constexpr double kLeastAgreement = 0.75;
// ... and at least this share of each stroke's places alone, which may be few among the band's
// (the ends of a stroke alone are its cap and the junction it comes from).
constexpr double kLeastAloneAgreement = 0.5;
// The strokes' middles lie at least this far apart (nearer, the line down the band is as good),
// and the strokes run along the run within a couple of degrees.
constexpr double kLeastApart = 1.5;
constexpr double kMostSlope = 0.035;
// A stroke alongside shows only as the band's widening, and a pixel's widening is as often the
// pixel steps of a slanted stroke or a curve touching it: it is taken for a stroke from this on,
// and a narrower widening only where it goes on for this long, as no curve's nor step's does.
constexpr double kLeastBesideWidth = 1.5;
constexpr double kLeastThinBesideLength = 200.0;
// A stroke that leaves the run at its end is looked for this far past it, where it needs to show
// at the stroke's width places and this share of the places at least (the run ends at a junction,
// whose other strokes cover the first places past it).
constexpr double kLookPast = 60.0;
constexpr double kLeastPastAgreement = 0.3;
// Segments whose joints lie this near the chord of the run are read as one (the straightening's
// tolerance: the steps onto the band and off it leave such joints).
constexpr double kRunSlack = 2.0;
constexpr int32_t kLeastPerBand = 64;

// The edges of the ink across a place along a run, as offsets along the run's normal.
struct Across {
    double along = 0.0;
    double low = 0.0;
    double high = 0.0;

    double Width() const { return high - low; }
};

// A straight run's line: from its start along its unit direction, offsets along the normal.
struct Frame {
    Point2d from;
    Point2d along;
    Point2d normal;
    double length = 0.0;

    Point2d At(double t, double offset) const
    {
        return Point2d(from.x + t * along.x + offset * normal.x, from.y + t * along.y + offset * normal.y);
    }
};

// The ink across the place `t` along the frame that lies nearest the frame's line, or the line
// `around` off it; none where no ink lies near or it is wider than strokes side by side.
std::optional<Across> ReadAcross(const TraceInk& ink, const Frame& frame, double t, double around = 0.0)
{
    const std::optional<TraceInk::Edges> edges = ink.EdgesAcross(frame.At(t, around), frame.normal, kNearestInk, kLongestRun);
    if (!edges)
        return std::nullopt;
    return Across{t, around + edges->low, around + edges->high};
}

std::vector<Across> ReadAlong(const TraceInk& ink, const Frame& frame, double step)
{
    std::vector<Across> places;
    const int count = static_cast<int>(frame.length / step);
    for (int i = 1; i < count; ++i) {
        if (std::optional<Across> across = ReadAcross(ink, frame, i * step))
            places.push_back(*across);
    }
    return places;
}

// The upper median; the values must not be empty.
double Median(std::vector<double> values)
{
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

double MedianWidth(std::vector<Across>::const_iterator first, std::vector<Across>::const_iterator last)
{
    std::vector<double> widths;
    for (auto it = first; it != last; ++it)
        widths.push_back(it->Width());
    return Median(std::move(widths));
}

// The quick look: the ink at one end of the run wider than at the other by a stroke alongside, or
// places in a row, over a band's least length, wider than the ink at both ends by the band's least
// widening (to the quarter pixels the edges are read in) and as wide as each other. A stroke
// crossing the run widens the ink over a few places, by more at the crossing than away from it.
bool WidensBetween(const std::vector<Across>& look)
{
    constexpr std::ptrdiff_t kEndPlaces = 3;
    constexpr size_t kLeastWidePlaces = static_cast<size_t>(kLeastStretch / kLookStep) + 1;
    if (look.size() < 2 * kEndPlaces + kLeastWidePlaces)
        return false;
    const double atStart = MedianWidth(look.begin(), look.begin() + kEndPlaces);
    const double atEnd = MedianWidth(look.end() - kEndPlaces, look.end());
    if (std::fabs(atStart - atEnd) >= kLeastBesideWidth - kAcrossStep)
        return true;
    const double wider = std::max(atStart, atEnd) + kLeastWidening - kAcrossStep;
    size_t rowStart = 0; // the first place of the row of wide places that ends at the place looked at
    for (size_t i = 0; i < look.size(); ++i) {
        if (look[i].Width() < wider) {
            rowStart = i + 1;
            continue;
        }
        // The row goes on only over the next place along, and while its widths agree.
        if (i > rowStart && look[i].along - look[i - 1].along > 1.5 * kLookStep)
            rowStart = i;
        while (rowStart < i && std::fabs(look[rowStart].Width() - look[i].Width()) > 2 * kEdgeSlack)
            ++rowStart;
        if (i + 1 - rowStart >= kLeastWidePlaces)
            return true;
    }
    return false;
}

// Where the places change from the first stroke alone to the band and from the band to the second
// stroke alone: places [0, bandFrom) are the first's, [bandFrom, bandTo) the band's.
struct Stretches {
    size_t bandFrom = 0;
    size_t bandTo = 0;
    double firstWidth = 0.0;
    double secondWidth = 0.0;
    double bandWidth = 0.0;
};

std::optional<Stretches> FindStretches(const std::vector<Across>& places, double length)
{
    const size_t n = places.size();
    if (n < 3 * kWidthPlaces)
        return std::nullopt;
    Stretches s;
    s.firstWidth = MedianWidth(places.begin(), places.begin() + kWidthPlaces);
    s.secondWidth = MedianWidth(places.end() - kWidthPlaces, places.end());
    const double bandAbove = std::max(s.firstWidth, s.secondWidth) + kEdgeSlack;
    // Counts of the places before each index that agree with the first stroke, and with the band,
    // and of those from each index on that agree with the second stroke.
    std::vector<int> first(n + 1, 0), band(n + 1, 0), second(n + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        const double w = places[i].Width();
        first[i + 1] = first[i] + (std::fabs(w - s.firstWidth) <= kEdgeSlack);
        band[i + 1] = band[i] + (w > bandAbove);
    }
    for (size_t i = n; i-- > 0;)
        second[i] = second[i + 1] + (std::fabs(places[i].Width() - s.secondWidth) <= kEdgeSlack);
    // The best pair of changes: for each end of the band, the best start before it.
    int best = -1;
    size_t bestStart = 0;
    for (size_t to = 0, start = 0; to <= n; ++to) {
        if (first[to] - band[to] > first[start] - band[start])
            start = to;
        const int agree = first[start] + band[to] - band[start] + second[to];
        if (agree > best) {
            best = agree;
            bestStart = start;
            s.bandTo = to;
        }
    }
    s.bandFrom = bestStart;
    if (s.bandFrom == 0 || s.bandTo >= n || s.bandTo <= s.bandFrom)
        return std::nullopt;
    if (best < kLeastAgreement * static_cast<double>(n))
        return std::nullopt;
    const double bandStart = places[s.bandFrom].along, bandEnd = places[s.bandTo - 1].along;
    if (bandStart < kLeastStretch || bandEnd - bandStart < kLeastStretch || length - bandEnd < kLeastStretch)
        return std::nullopt;
    s.bandWidth = MedianWidth(places.begin() + static_cast<std::ptrdiff_t>(s.bandFrom),
                              places.begin() + static_cast<std::ptrdiff_t>(s.bandTo));
    if (s.bandWidth < std::max(s.firstWidth, s.secondWidth) + kLeastWidening)
        return std::nullopt;
    return s;
}

// One of two parallel lines fitted to the ink's edges: the low or the high edge of the places
// [from, to).
struct EdgeRange {
    size_t from = 0;
    size_t to = 0;
    bool high = false;
};

// The two lines: their offsets at the run's start, their common slope along it, and the share of
// the places fitted that lie on them, nought where the lines are no parallel pair.
struct EdgeLines {
    double offsets[2] = {};
    double slope = 0.0;
    double agreement = 0.0;
};

// Least squares with a common slope, then again without the places off the lines (crossings).
// The lines are no parallel pair where their own slopes part by more than the slack over the
// shorter one, or where a line holds at fewer than kLeastAloneAgreement of its places along the
// band or off it: a short stretch counts for little among the others' places.
EdgeLines FitEdgeLines(const std::vector<Across>& places, const Stretches& s, const std::array<EdgeRange, 2>& ranges)
{
    const auto edge = [&](int line, size_t i) { return ranges[line].high ? places[i].high : places[i].low; };
    const auto inRange = [&](int line, size_t i) { return i >= ranges[line].from && i < ranges[line].to; };
    const size_t n = places.size();
    EdgeLines lines;
    std::vector<bool> kept(2 * n, true);
    for (int round = 0; round < 2; ++round) {
        // Per line: count, sums of t, y, tt, ty over the kept places.
        double sums[2][5] = {};
        for (size_t i = 0; i < n; ++i) {
            for (int line = 0; line < 2; ++line) {
                if (!inRange(line, i) || !kept[2 * i + static_cast<size_t>(line)])
                    continue;
                const double t = places[i].along, y = edge(line, i);
                double* sum = sums[line];
                sum[0] += 1, sum[1] += t, sum[2] += y, sum[3] += t * t, sum[4] += t * y;
            }
        }
        if (sums[0][0] < 2 || sums[1][0] < 2)
            return EdgeLines{};
        double tt = 0, ty = 0, slopes[2] = {}, spans[2] = {};
        for (int line = 0; line < 2; ++line) {
            const double* sum = sums[line];
            const double spread = sum[3] - sum[1] * sum[1] / sum[0], along = sum[4] - sum[1] * sum[2] / sum[0];
            slopes[line] = spread > 1e-9 ? along / spread : 0.0;
            spans[line] = places[ranges[line].to - 1].along - places[ranges[line].from].along;
            tt += spread;
            ty += along;
        }
        lines.slope = tt > 1e-9 ? ty / tt : 0.0;
        for (int line = 0; line < 2; ++line)
            lines.offsets[line] = (sums[line][2] - lines.slope * sums[line][1]) / sums[line][0];
        // Places on the line, and all places, of each line along the band and off it.
        int on[2][2] = {}, all[2][2] = {};
        for (size_t i = 0; i < n; ++i) {
            const bool inBand = i >= s.bandFrom && i < s.bandTo;
            for (int line = 0; line < 2; ++line) {
                if (!inRange(line, i))
                    continue;
                const bool agrees = std::fabs(edge(line, i) - lines.offsets[line] - lines.slope * places[i].along)
                                    <= kEdgeSlack;
                kept[2 * i + static_cast<size_t>(line)] = agrees;
                on[line][inBand] += agrees;
                ++all[line][inBand];
            }
        }
        bool pair = std::fabs(slopes[0] - slopes[1]) * std::min(spans[0], spans[1]) <= kEdgeSlack;
        for (int line = 0; line < 2; ++line) {
            for (int inBand = 0; inBand < 2; ++inBand)
                pair = pair && on[line][inBand] >= kLeastAloneAgreement * all[line][inBand];
        }
        const int onLines = on[0][0] + on[0][1] + on[1][0] + on[1][1];
        const int allPlaces = all[0][0] + all[0][1] + all[1][0] + all[1][1];
        lines.agreement = pair ? static_cast<double>(onLines) / allPlaces : 0.0;
    }
    return lines;
}

// Of the two sides a second stroke may lie on, the fit of the ranges it gives that agrees best;
// `secondAbove` tells which (towards the normal). `ranges(above)` gives the ranges for a side.
template <typename Ranges>
EdgeLines FitBetterSide(const std::vector<Across>& places, const Stretches& s, Ranges ranges, bool& secondAbove)
{
    const EdgeLines fitAbove = FitEdgeLines(places, s, ranges(true)), fitBelow = FitEdgeLines(places, s, ranges(false));
    secondAbove = fitAbove.agreement >= fitBelow.agreement;
    return secondAbove ? fitAbove : fitBelow;
}

// Whether the middles of the places [from, to) as wide as the stroke (the others are crossings)
// lie on the line at offset `middle` with the slope: their median within the slack, and over a
// stretch long enough to tell, their own least-squares slope within half the slack over its length.
bool KeepsToItsMiddle(const std::vector<Across>& places, size_t from, size_t to, double width, double middle,
                      double slope)
{
    constexpr size_t kLeastPlacesForSlope = 24;
    std::vector<double> off;
    double st = 0, so = 0, stt = 0, sto = 0, first = 0, last = 0;
    for (size_t i = from; i < to; ++i) {
        if (std::fabs(places[i].Width() - width) > kEdgeSlack)
            continue;
        if (off.empty())
            first = places[i].along;
        last = places[i].along;
        const double t = places[i].along, o = (places[i].low + places[i].high) / 2 - slope * t - middle;
        off.push_back(o);
        st += t, so += o, stt += t * t, sto += t * o;
    }
    if (off.empty() || std::fabs(Median(off)) > kEdgeSlack)
        return false;
    const auto n = static_cast<double>(off.size());
    const double spread = stt - st * st / n;
    if (off.size() < kLeastPlacesForSlope || spread < 1e-9)
        return true;
    const double drift = (sto - st * so / n) / spread;
    return std::fabs(drift) * (last - first) <= kEdgeSlack / 2;
}

// A straight run of segments, from vertex `start` to vertex `end`, that lies along two strokes,
// and the segments of the two. Where the strokes overlap end to end, the first's segment replaces
// the run's start and the second's its end; where a stroke lies alongside the run's over part of
// it (`alongside`), the first segment replaces the whole run and the second is the other stroke.
struct RunSplit {
    TracePolyline* polyline = nullptr;
    TraceVertex* start = nullptr;
    TraceVertex* end = nullptr;
    bool alongside = false;
    Point2d firstFrom, firstTo, secondFrom, secondTo;
    double firstWidth = 0.0;
    double secondWidth = 0.0;
};

// Where a stroke whose end lies in the band ends: half its width inside the band's first or last
// place. The ink's end lies within a place beyond that place: the end is kept inside by up to a
// place rather than left to stick out of the ink.
double BandStart(const std::vector<Across>& places, const Stretches& s, double width)
{
    return places[s.bandFrom].along + width / 2;
}

double BandEnd(const std::vector<Across>& places, const Stretches& s, double width)
{
    return places[s.bandTo - 1].along - width / 2;
}

// Two strokes overlapping end to end: the first's outer edge runs from the start along the band,
// the second's from the band's start to the end, and each stroke alone keeps to its middle.
std::optional<RunSplit> OverlapEndToEnd(const std::vector<Across>& places, const Stretches& s, const Frame& frame)
{
    const size_t n = places.size();
    bool secondAbove = false;
    const EdgeLines edges = FitBetterSide(places, s, [&](bool above) {
        return std::array<EdgeRange, 2>{EdgeRange{0, s.bandTo, !above}, EdgeRange{s.bandFrom, n, above}};
    }, secondAbove);
    if (edges.agreement < kLeastAgreement || std::fabs(edges.slope) > kMostSlope)
        return std::nullopt;
    // Each stroke's middle lies half its width inside its outer edge.
    const double side = secondAbove ? 1.0 : -1.0;
    const double firstMiddle = edges.offsets[0] + side * s.firstWidth / 2;
    const double secondMiddle = edges.offsets[1] - side * s.secondWidth / 2;
    // Each stroke alone keeps to that middle and, where it goes on alone long enough to tell,
    // runs along it: a line cut by a stroke crossing it at a small angle is no two strokes, though
    // the crossing stroke's ink would give its halves parallel lines.
    if (!KeepsToItsMiddle(places, 0, s.bandFrom, s.firstWidth, firstMiddle, edges.slope)
        || !KeepsToItsMiddle(places, s.bandTo, n, s.secondWidth, secondMiddle, edges.slope))
        return std::nullopt;
    // The band is the two strokes side by side: as wide as their middles lie apart and their half
    // widths (a stroke crossing the other at a small angle widens the ink otherwise).
    const double apart = side * (secondMiddle - firstMiddle);
    if (apart < kLeastApart || std::fabs(apart + (s.firstWidth + s.secondWidth) / 2 - s.bandWidth) > kEdgeSlack)
        return std::nullopt;
    const auto onFirst = [&](double t) { return frame.At(t, firstMiddle + edges.slope * t); };
    const auto onSecond = [&](double t) { return frame.At(t, secondMiddle + edges.slope * t); };
    RunSplit split;
    split.firstFrom = onFirst(0.0);
    split.firstTo = onFirst(BandEnd(places, s, s.firstWidth));
    split.secondFrom = onSecond(BandStart(places, s, s.secondWidth));
    split.secondTo = onSecond(frame.length);
    split.firstWidth = s.firstWidth;
    split.secondWidth = s.secondWidth;
    return split;
}

// A stroke's line along the run: its middle's offset at the run's start, and its width.
struct StrokeLine {
    double middle = 0.0;
    double width = 0.0;
};

// The run laid on its stroke's middle all along, and the stroke beside it from `besideFrom` to
// `besideTo` along the run.
RunSplit Alongside(const Frame& frame, double slope, StrokeLine line, StrokeLine beside, double besideFrom,
                   double besideTo)
{
    const auto on = [&](const StrokeLine& stroke, double t) { return frame.At(t, stroke.middle + slope * t); };
    RunSplit split;
    split.alongside = true;
    split.firstFrom = on(line, 0.0);
    split.firstTo = on(line, frame.length);
    split.secondFrom = on(beside, besideFrom);
    split.secondTo = on(beside, besideTo);
    split.firstWidth = line.width;
    split.secondWidth = beside.width;
    return split;
}

// A shorter stroke alongside the run's stroke, within the run: the run's stroke is as wide at both
// ends, its inner edge runs on through the band and it keeps to one middle on both sides of the
// band; the other stroke's outer edge is the band's. Its inner edge lies hidden in the ink: it is
// taken to be as wide as the band is wider, which it is where the two only touch, and which keeps
// it off the run's stroke by no more than half their overlap.
std::optional<RunSplit> StrokeAlongside(const std::vector<Across>& places, const Stretches& s, const Frame& frame)
{
    if (std::fabs(s.firstWidth - s.secondWidth) > kEdgeSlack)
        return std::nullopt;
    const size_t n = places.size();
    bool besideAbove = false;
    const EdgeLines edges = FitBetterSide(places, s, [&](bool above) {
        return std::array<EdgeRange, 2>{EdgeRange{0, n, !above}, EdgeRange{s.bandFrom, s.bandTo, above}};
    }, besideAbove);
    if (edges.agreement < kLeastAgreement || std::fabs(edges.slope) > kMostSlope)
        return std::nullopt;
    const double side = besideAbove ? 1.0 : -1.0;
    const double lineWidth = (s.firstWidth + s.secondWidth) / 2, besideWidth = s.bandWidth - lineWidth;
    const double lineMiddle = edges.offsets[0] + side * lineWidth / 2;
    const double besideMiddle = edges.offsets[1] - side * besideWidth / 2;
    if (side * (besideMiddle - lineMiddle) < kLeastApart
        || !KeepsToItsMiddle(places, 0, s.bandFrom, lineWidth, lineMiddle, edges.slope)
        || !KeepsToItsMiddle(places, s.bandTo, n, lineWidth, lineMiddle, edges.slope))
        return std::nullopt;
    const double besideStart = BandStart(places, s, besideWidth), besideEnd = BandEnd(places, s, besideWidth);
    if (besideEnd - besideStart < (besideWidth < kLeastBesideWidth ? kLeastThinBesideLength : kLeastStretch))
        return std::nullopt;
    return Alongside(frame, edges.slope, {lineMiddle, lineWidth}, {besideMiddle, besideWidth}, besideStart, besideEnd);
}

// The places read along the frame the other way round.
std::vector<Across> Reversed(const std::vector<Across>& places, double length)
{
    std::vector<Across> reversed;
    reversed.reserve(places.size());
    for (auto it = places.rbegin(); it != places.rend(); ++it)
        reversed.push_back(Across{length - it->along, -it->high, -it->low});
    return reversed;
}

Frame Reversed(const Frame& frame)
{
    Frame reversed = frame;
    reversed.from = frame.At(frame.length, 0.0);
    reversed.along = Point2d(-frame.along.x, -frame.along.y);
    reversed.normal = Point2d(-frame.normal.x, -frame.normal.y);
    return reversed;
}

// A stroke that runs along the run's stroke from the run's start and leaves the ink past it: the
// ink is wider at the start than at the end by the other stroke's part, the run's stroke's inner
// edge runs on from the end through the band and it keeps to one middle after the band; the other
// stroke's outer edge is the band's. Past the run's start the other stroke goes on alone, which
// gives its width and middle (the ink there is read around its line). Without that, the wider ink
// is as likely one wider stroke that the narrower one goes on from, flush with its edge.
std::optional<RunSplit> StrokeLeavingAtStart(const TraceInk& ink, const std::vector<Across>& places, const Frame& frame)
{
    const size_t n = places.size();
    if (n < 3 * kWidthPlaces)
        return std::nullopt;
    Stretches s;
    s.bandWidth = s.firstWidth = MedianWidth(places.begin(), places.begin() + kWidthPlaces);
    s.secondWidth = MedianWidth(places.end() - kWidthPlaces, places.end());
    if (s.bandWidth < s.secondWidth + kLeastBesideWidth)
        return std::nullopt;
    // Where the ink narrows: the best split between places as wide as the band and as the stroke.
    std::vector<int> band(n + 1, 0), line(n + 1, 0);
    for (size_t i = 0; i < n; ++i)
        band[i + 1] = band[i] + (std::fabs(places[i].Width() - s.bandWidth) <= kEdgeSlack);
    for (size_t i = n; i-- > 0;)
        line[i] = line[i + 1] + (std::fabs(places[i].Width() - s.secondWidth) <= kEdgeSlack);
    int best = -1;
    for (size_t k = 1; k < n; ++k) {
        if (band[k] + line[k] > best) {
            best = band[k] + line[k];
            s.bandTo = k;
        }
    }
    if (best < kLeastAgreement * static_cast<double>(n) || places[s.bandTo - 1].along < kLeastStretch)
        return std::nullopt;
    bool besideAbove = false;
    const EdgeLines edges = FitBetterSide(places, s, [&](bool above) {
        return std::array<EdgeRange, 2>{EdgeRange{0, n, !above}, EdgeRange{0, s.bandTo, above}};
    }, besideAbove);
    if (edges.agreement < kLeastAgreement || std::fabs(edges.slope) > kMostSlope)
        return std::nullopt;
    const double side = besideAbove ? 1.0 : -1.0;
    const double lineMiddle = edges.offsets[0] + side * s.secondWidth / 2;
    if (!KeepsToItsMiddle(places, s.bandTo, n, s.secondWidth, lineMiddle, edges.slope))
        return std::nullopt;
    // Past the start, around the other stroke's line as the band gives it.
    const double outer = edges.offsets[1];
    const double guess = outer - side * (s.bandWidth - s.secondWidth) / 2;
    std::vector<double> widths, middles;
    int read = 0;
    for (double t = -kReadStep; t >= -kLookPast; t -= kReadStep) {
        ++read;
        const std::optional<Across> a = ReadAcross(ink, frame, t, guess + edges.slope * t);
        if (!a)
            continue;
        const double edgeOff = (side > 0 ? a->high : a->low) - outer - edges.slope * t;
        // The other stroke alone: narrower than the band (where the band goes on, so does the
        // run's stroke), and as wide at least as the band is wider than the run's stroke.
        if (std::fabs(edgeOff) > kEdgeSlack || a->Width() > s.bandWidth - kLeastWidening
            || a->Width() < s.bandWidth - s.secondWidth - kEdgeSlack)
            continue;
        widths.push_back(a->Width());
        middles.push_back((a->low + a->high) / 2 - edges.slope * t);
    }
    if (widths.size() < static_cast<size_t>(kWidthPlaces) || widths.size() < kLeastPastAgreement * read)
        return std::nullopt;
    const double besideWidth = Median(std::move(widths)), besideMiddle = Median(std::move(middles));
    if (side * (besideMiddle - lineMiddle) < kLeastApart)
        return std::nullopt;
    const double besideEnd = places[s.bandTo - 1].along - besideWidth / 2;
    if (besideEnd < kLeastStretch)
        return std::nullopt;
    return Alongside(frame, edges.slope, {lineMiddle, s.secondWidth}, {besideMiddle, besideWidth}, 0.0, besideEnd);
}

// The same where the other stroke leaves at the run's end.
std::optional<RunSplit> StrokeLeavingAtEnd(const TraceInk& ink, const std::vector<Across>& places, const Frame& frame)
{
    std::optional<RunSplit> split = StrokeLeavingAtStart(ink, Reversed(places, frame.length), Reversed(frame));
    if (split)
        std::swap(split->firstFrom, split->firstTo);
    return split;
}

std::optional<RunSplit> SplitOfRun(const TraceInk& ink, TraceVertex* start, TraceVertex* end)
{
    Frame frame;
    frame.from = Point2d(start->x, start->y);
    frame.length = std::hypot(end->x - start->x, end->y - start->y);
    if (frame.length < kLeastRun)
        return std::nullopt;
    frame.along = Point2d((end->x - start->x) / frame.length, (end->y - start->y) / frame.length);
    frame.normal = Point2d(-frame.along.y, frame.along.x);
    if (!WidensBetween(ReadAlong(ink, frame, kLookStep)))
        return std::nullopt;
    const std::vector<Across> places = ReadAlong(ink, frame, kReadStep);
    std::optional<RunSplit> split;
    if (const std::optional<Stretches> s = FindStretches(places, frame.length)) {
        split = OverlapEndToEnd(places, *s, frame);
        if (!split)
            split = StrokeAlongside(places, *s, frame);
    }
    if (!split)
        split = StrokeLeavingAtStart(ink, places, frame);
    if (!split)
        split = StrokeLeavingAtEnd(ink, places, frame);
    if (split) {
        split->start = start;
        split->end = end;
    }
    return split;
}

// Whether the vertices between `from` and `to` lie within the straightening's reach of their chord,
// and the segments between are straight.
bool RunsStraight(const TraceVertex* from, const TraceVertex* to)
{
    const double dx = to->x - from->x, dy = to->y - from->y;
    const double length = std::hypot(dx, dy);
    if (length < 1e-9)
        return false;
    for (const TraceVertex* v = from; v != to; v = v->next) {
        if (!v->StartsStraight())
            return false;
        if (v != from && std::fabs((v->x - from->x) * dy - (v->y - from->y) * dx) / length > kRunSlack)
            return false;
    }
    return true;
}

// The first straight run of the polyline's segments that lies along two overlapping strokes.
void FindSplit(TracePolyline* polyline, const TraceInk& ink, std::vector<RunSplit>& splits)
{
    if (polyline->closed || polyline->GetVertexCount() < 2)
        return;
    const TraceVertex* last = polyline->Last();
    for (TraceVertex* from = polyline->First(); from != last;) {
        TraceVertex* to = from->next;
        while (to != last && RunsStraight(from, to->next))
            to = to->next;
        if (!from->StartsStraight() && to == from->next) {
            from = to;
            continue;
        }
        if (std::optional<RunSplit> split = SplitOfRun(ink, from, to)) {
            split->polyline = polyline;
            splits.push_back(*split);
            return;
        }
        from = to;
    }
}

void SetSegment(TraceVertex* v, const Point2d& from, const Point2d& to, double width)
{
    v->bulge = 0.0;
    v->x = from.x;
    v->y = from.y;
    v->next->x = to.x;
    v->next->y = to.y;
    v->startWidth = v->endWidth = width;
}

// The first stroke's polyline ends with the run's first segment, laid on its line; the second's
// (a copy of the polyline) starts with the run's last segment, laid on its own.
void CutEndToEnd(TracePolyline& polyline, const RunSplit& split, TracePolyline& second)
{
    int beforeLastSegment = 0;
    for (const TraceVertex* v = polyline.First(); v->next != split.end; v = v->next)
        ++beforeLastSegment;
    for (int k = 0; k < beforeLastSegment; ++k)
        second.RemoveEndVertex(0);
    while (polyline.Last() != split.start->next)
        polyline.RemoveEndVertex(1);
    SetSegment(split.start, split.firstFrom, split.firstTo, split.firstWidth);
    SetSegment(second.First(), split.secondFrom, split.secondTo, split.secondWidth);
}

// The run becomes one segment on its stroke's middle; the stroke alongside becomes a polyline of
// its own (the copy `beside`, emptied).
void LayAlongside(TracePolyline& polyline, const RunSplit& split, TracePolyline& beside)
{
    if (split.start->next != split.end)
        polyline.RemoveVerticesBetween(split.start, split.end);
    SetSegment(split.start, split.firstFrom, split.firstTo, split.firstWidth);
    beside.RemoveAllVertices();
    beside.corners.clear();
    if (beside.AddPoint(split.secondFrom.x, split.secondFrom.y, split.secondWidth)
        && beside.AddPoint(split.secondTo.x, split.secondTo.y))
        beside.First()->endWidth = split.secondWidth;
}

} // namespace

std::vector<TracePolyline*> ParallelOverlapSplitter::Split(const std::vector<TracePolyline*>& polylines) const
{
    const std::vector<RunSplit> splits = RowBands::Gather<RunSplit>(
        polylines, kLeastPerBand,
        [this](TracePolyline* polyline, std::vector<RunSplit>& found) { FindSplit(polyline, ink_, found); });
    std::vector<TracePolyline*> made;
    for (const RunSplit& split : splits) {
        auto* second = static_cast<TracePolyline*>(split.polyline->Clone());
        if (!second)
            continue;
        if (split.alongside)
            LayAlongside(*split.polyline, split, *second);
        else
            CutEndToEnd(*split.polyline, split, *second);
        if (second->GetVertexCount() < 2) {
            delete second; // memory ran out
            continue;
        }
        for (TracePolyline* p : {split.polyline, second}) {
            if (!p->allStraight)
                p->Flatten(TracePolyline::kFlattenPieces);
        }
        made.push_back(second);
    }
    return made;
}
