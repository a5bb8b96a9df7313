// Line width measurement: a centre-line polyline knows where its stroke runs, not how thick it
// is. Each segment counts the ink across the stroke on the binarised raster; end segments that
// are artefacts of the thickness are then folded into their neighbours, and once the pieces are
// connected, each straight run of one stroke gets one width.
#include "trace/TracePolyline.h"

#include "raster/RasterImage.h"
#include "trace/ShortLineFilter.h"
#include "trace/TraceGeometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kShortSegment = 5.0;
constexpr int kDivisions = 6;
constexpr double kWidthAgreement = 0.1;
constexpr double kLeastMeanWidth = 0.01;
constexpr double kNoMeasurement = -10.0;
constexpr double kBlobRatio = 0.95;
// How much further than its width a blob's ink may spread: the pixel grid's error on both sides.
constexpr double kBlobSpread = 3.0;
// 0.6 as the single-precision value it is stored as.
constexpr double kBandFactor = 0.6000000238418579;
constexpr double kFoldEndFactor = 2.0;
constexpr double kFoldNextFactor = 2.5;
constexpr double kFoldLengthFactor = 5.0;
constexpr double kFoldAngle = kTracePi / 3.0;
constexpr double kLeastBand = 0.005;
constexpr double kLeastLength = 0.01;
constexpr double kOrientationSlack = 1e-5;
// Both sides of a centred segment hold the same ink within this many pixels.
constexpr double kCentringTolerance = 1.9;
// Centring moves a segment at most this many times (each move halves the imbalance).
constexpr int kCentringRounds = 16;

// The raster cell of a point in the tracer's pixel coordinates (y upwards).
void CellOf(const RasterImage& raster, double x, double y, int32_t& column, int32_t& row)
{
    column = static_cast<int32_t>(x + 0.5);
    row = raster.Height() - 1 - static_cast<int32_t>(y + 0.5);
}

int32_t CountInk(const RasterImage& raster, double x1, double y1, double x2, double y2)
{
    int32_t c1, r1, c2, r2;
    CellOf(raster, x1, y1, c1, r1);
    CellOf(raster, x2, y2, c2, r2);
    return raster.CountInkAlongLine(c1, r1, c2, r2);
}

// The stroke width at (x, y) across the direction (dx, dy) from the left and right probes.
double WidthAt(const RasterImage& raster, double x, double y, double dx, double dy)
{
    const int32_t left = CountInk(raster, x, y, x - dy, y + dx);
    const int32_t right = CountInk(raster, x, y, x + dy, y - dx);
    double raw = kNoMeasurement;
    if (left >= 0 && right >= 0)
        raw = left + right;
    else if (left >= 0)
        raw = 2.0 * left;
    else if (right >= 0)
        raw = 2.0 * right;
    if (raw > 2.0)
        return raw - 1.0; // the start pixel counts in both probes
    if (raw > 0.0)
        return 0.0;
    return raw;
}

// The ink count as a side value: -10 where the probe left the raster.
double SideCount(const RasterImage& raster, double x, double y, const Point2d& normal)
{
    const int32_t count = CountInk(raster, x, y, x + normal.x, y + normal.y);
    return count < 0 ? kNoMeasurement : count;
}

// Whether the ink under a polyline no longer than its width is a blob: it spreads no further than
// the width and the pixel grid's error on both sides. Ink that spreads further is a stroke, and the
// polyline the piece of it that thinning left between two junctions. Without the binarised raster
// every such polyline is taken for a blob.
bool IsBlobInk(const RasterImage* raster, const TraceVertex& start)
{
    if (!raster || raster->BitsPerPixel() != 1)
        return true;
    const auto spread = static_cast<int32_t>(std::ceil(start.startWidth + kBlobSpread));
    return !InkUnderPointReaches(*raster, start.x, start.y, spread);
}

double Distance(const TraceVertex* a, const TraceVertex* b)
{
    return TracePointDistance(Point2d(a->x, a->y), Point2d(b->x, b->y));
}

// A piece of a stroke this short may lie wholly in the ink of a stroke that crosses it.
constexpr double kCrossingPiece = 12.0;
// Widths measured on one stroke: a pixel and a half apart at most, or both no more than 2 (a stroke
// one or two pixels wide measures 0 or 2 as the grid falls).
constexpr double kWidthGrain = 1.5;
constexpr double kThinStroke = 2.0;
// A joint this near the line through its neighbours lies on a straight stroke: the pixel grid.
constexpr double kJointReach = 1.0;

bool SameStrokeWidth(double a, double b)
{
    return std::fabs(a - b) <= kWidthGrain || std::max(a, b) <= kThinStroke;
}

// Whether every vertex after `from` and before `to` lies within the reach of the chord from `from`
// to `to`, between its ends.
bool LiesOnChord(const TraceVertex* from, const TraceVertex* to, double reach)
{
    const double dx = to->x - from->x, dy = to->y - from->y;
    const double squared = dx * dx + dy * dy;
    if (squared < 1e-10)
        return false;
    const double length = std::sqrt(squared);
    for (const TraceVertex* v = from->next; v != to; v = v->next) {
        const double t = ((v->x - from->x) * dx + (v->y - from->y) * dy) / squared;
        const double off = std::fabs((v->x - from->x) * dy - (v->y - from->y) * dx) / length;
        if (t <= 0.0 || t >= 1.0 || off > reach)
            return false;
    }
    return true;
}

// The segments of one run and the least width among those long enough to measure their own
// stroke (a piece across a crossing measures the crossing stroke's ink too), or among all.
struct WidthRun {
    std::vector<TraceVertex*> segments;
    double leastLong = -1.0, leastAll = -1.0;

    double Width() const { return leastLong >= 0.0 ? leastLong : std::max(leastAll, 0.0); }
    void Add(TraceVertex* v, double length)
    {
        segments.push_back(v);
        leastAll = leastAll < 0.0 ? v->startWidth : std::min(leastAll, v->startWidth);
        if (length >= kCrossingPiece)
            leastLong = leastLong < 0.0 ? v->startWidth : std::min(leastLong, v->startWidth);
    }
    // Whether the segment from v, of the given length, measures the run's stroke.
    bool Takes(const TraceVertex* v, double length) const
    {
        return length < kCrossingPiece || leastLong < 0.0 || SameStrokeWidth(Width(), v->startWidth);
    }
    void Close()
    {
        if (segments.size() >= 2) {
            const double width = Width();
            for (TraceVertex* v : segments)
                v->startWidth = width;
        }
        *this = WidthRun();
    }
};

// The pieces of a thin stroke across another stroke's ink: together no longer than this, between
// two segments of the stroke that go on in line (each joint within the reach of the line through
// their outer ends, turning by no more than the angle).
constexpr double kCrossingSpan = 30.0;
constexpr double kCrossingReach = 3.0;
constexpr double kCrossingTurn = 15.0 * kTracePi / 180.0;
// Only a stroke this thin: its pieces across a wider stroke's ink measure that ink, and its own
// straightening reach does not depend on its width.
constexpr double kThinCrossedStroke = 3.0;

// Whether the segments from `before`'s successor up to `after` are pieces of one thin stroke
// across another's ink: short together, every one wider than the segments before and after them,
// which have one thin width and go on in line.
bool CrossesOtherInk(const TraceVertex* before, const TraceVertex* after)
{
    const double outer = std::max(before->startWidth, after->startWidth);
    if (outer > kThinCrossedStroke || !SameStrokeWidth(before->startWidth, after->startWidth)
        || !before->StartsStraight() || !after->StartsStraight())
        return false;
    double span = 0.0;
    for (const TraceVertex* v = before->next; v != after; v = v->next) {
        if (!v->StartsStraight() || v->startWidth <= outer)
            return false;
        span += Distance(v, v->next);
    }
    if (span > kCrossingSpan)
        return false;
    const TraceVertex* end = after->next;
    const double turn = AngleBetween(before->next->x - before->x, before->next->y - before->y, end->x - after->x,
                                     end->y - after->y);
    return turn <= kCrossingTurn && LiesOnChord(before, end, kCrossingReach);
}

} // namespace

void TracePolyline::MeasureWidths(const RasterImage& raster)
{
    TraceVertex* v = First();
    if (!v)
        return;
    do {
        if (StartsSegment(v))
            MeasureSegmentWidth(raster, v);
        v = v->next;
    } while (v != First());
}

void TracePolyline::MeasureSegmentWidth(const RasterImage& raster, TraceVertex* v)
{
    const TraceVertex* w = v->next;
    const double length = Distance(v, w);
    const double dx = w->x - v->x;
    const double dy = w->y - v->y;
    double width = 0.0;
    if (length < kShortSegment) {
        const double g = WidthAt(raster, v->x, v->y, dx, dy);
        const double h = WidthAt(raster, w->x, w->y, dx, dy);
        double mean = 0.0;
        if (g >= 0.0 && h >= 0.0)
            mean = (g + h) / 2.0;
        else if (g >= 0.0)
            mean = g;
        else if (h >= 0.0)
            mean = h;
        if (mean > 0.0) {
            if (std::fabs(g - mean) / mean <= kWidthAgreement && std::fabs(h - mean) / mean <= kWidthAgreement)
                width = mean;
            else if (g < 0.0 || h < 0.0)
                width = mean; // only one end measured
            else
                width = std::min(g, h);
        }
    } else {
        double samples[kDivisions - 1];
        int n = 0;
        double sum = 0.0;
        double smallest = 0.0;
        for (int k = 1; k < kDivisions; ++k) {
            const double s = WidthAt(raster, v->x + k * dx / kDivisions, v->y + k * dy / kDivisions, dx, dy);
            if (s < 0.0)
                continue;
            smallest = n == 0 ? s : std::min(smallest, s);
            samples[n++] = s;
            sum += s;
        }
        const double mean = n > 0 ? sum / n : 0.0;
        if (mean > kLeastMeanWidth) {
            const bool agree = std::all_of(samples, samples + n, [mean](double s) {
                return std::fabs(s - mean) / mean <= kWidthAgreement;
            });
            width = agree ? mean : smallest;
        }
    }
    v->startWidth = width;
}

bool TracePolyline::TrimEnds(const RasterImage* raster)
{
    if (GetVertexCount() == 2 && First()->startWidth * kBlobRatio >= GetLength() && IsBlobInk(raster, *First()))
        return false;
    if (GetVertexCount() < 3)
        return true;
    TraceVertex* first = First();
    TrimEndSegment(first, first->next, first->next->next, kBandFactor * first->next->startWidth, first->startWidth);
    if (GetVertexCount() >= 3) {
        TraceVertex* last = Last();
        TrimEndSegment(last, last->prev, last->prev->prev, kBandFactor * last->prev->prev->startWidth,
                       last->prev->startWidth);
    }
    return true;
}

void TracePolyline::TrimEndSegment(TraceVertex* e, TraceVertex* s, TraceVertex* t, double band, double endWidth)
{
    const double endLength = Distance(e, s);
    const double nextLength = Distance(s, t);
    if (endLength < kLeastLength) {
        RemoveVertex(e);
        return;
    }
    if (nextLength / 2.0 <= endLength || nextLength < kLeastLength)
        return;
    const double turn = AngleBetween(s->x - t->x, s->y - t->y, e->x - s->x, e->y - s->y);
    const auto fold = [&] {
        const double shift = endLength * std::cos(turn) / nextLength;
        s->x += (s->x - t->x) * shift;
        s->y += (s->y - t->y) * shift;
        RemoveVertex(e);
    };
    if (endLength < kFoldEndFactor * endWidth && nextLength > kFoldNextFactor * band && turn < kFoldAngle
        && endLength < kFoldLengthFactor * nextLength) {
        fold();
        return;
    }
    if (band <= kLeastBand)
        return;
    // E within the band of half-width b around the line T-S.
    const double ux = (s->x - t->x) / nextLength;
    const double uy = (s->y - t->y) / nextLength;
    const double offset = (e->x - t->x) * -uy + (e->y - t->y) * ux; // to the left is positive
    if (offset - band <= kOrientationSlack && offset + band >= -kOrientationSlack)
        fold();
}

void TracePolyline::GiveCrossingPiecesTheirStrokeWidth()
{
    const int count = GetVertexCount();
    if (count < 4)
        return;
    // Each segment in turn as the one before the pieces; the pieces run on to the first segment
    // no wider than it.
    TraceVertex* before = First();
    for (int i = 0; i < count; ++i, before = before->next) {
        if (!StartsSegment(before) || !StartsSegment(before->next))
            continue;
        TraceVertex* after = before->next;
        while (after != before && StartsSegment(after) && after->startWidth > before->startWidth)
            after = after->next;
        if (after == before || after == before->next || !StartsSegment(after) || !CrossesOtherInk(before, after))
            continue;
        const double width = std::min(before->startWidth, after->startWidth);
        for (TraceVertex* v = before->next; v != after; v = v->next)
            v->startWidth = width;
    }
}

void TracePolyline::EvenStrokeWidths()
{
    const int count = GetVertexCount();
    if (count < 3)
        return;
    WidthRun run;
    TraceVertex* v = First();
    for (int i = 0; i < count; ++i, v = v->next) {
        if (!StartsSegment(v) || std::fabs(v->bulge) >= 1e-5) {
            run.Close();
            continue;
        }
        const double length = Distance(v, v->next);
        const bool continues = !run.segments.empty() && run.segments.back() == v->prev
                               && LiesOnChord(run.segments.front(), v->next, kJointReach);
        if (!continues || !run.Takes(v, length))
            run.Close();
        run.Add(v, length);
    }
    run.Close();
}

void TracePolyline::CenterSegments(const RasterImage& raster)
{
    TraceVertex* v = First();
    if (!v)
        return;
    do {
        TraceVertex* next = v->next;
        if (StartsSegment(v))
            CenterSegment(raster, v);
        v = next;
    } while (v != First());
}

Point2d TracePolyline::SlideDirection(const TraceVertex* v, bool atEnd) const
{
    if (!atEnd) {
        if (closed || v != First())
            return Point2d(v->x - v->prev->x, v->y - v->prev->y);
        const TraceVertex* w = v->next;
        return Point2d(-(w->y - v->y), w->x - v->x);
    }
    if (closed || v != Last())
        return Point2d(v->x - v->next->x, v->y - v->next->y);
    const TraceVertex* u = v->prev;
    return Point2d(-(v->y - u->y), v->x - u->x);
}

void TracePolyline::MeasureSides(const RasterImage& raster, const TraceVertex* v, const Point2d& normal,
                                 double& nearValue, double& farValue) const
{
    const TraceVertex* w = v->next;
    const double dx = w->x - v->x;
    const double dy = w->y - v->y;
    if (Distance(v, w) < kShortSegment) {
        nearValue = SideCount(raster, v->x, v->y, normal);
        farValue = SideCount(raster, w->x, w->y, normal);
        return;
    }
    // Three samples weighted towards the end they stand for.
    constexpr double kNearWeights[3] = {1.0, 2.0 / 3.0, 1.0 / 3.0};
    constexpr double kFarWeights[3] = {1.0 / 3.0, 2.0 / 3.0, 1.0};
    double nearSum = 0.0, nearWeight = 0.0, farSum = 0.0, farWeight = 0.0;
    for (int k = 2; k <= 4; ++k) {
        const int32_t count = CountInk(raster, v->x + k * dx / kDivisions, v->y + k * dy / kDivisions,
                                       v->x + k * dx / kDivisions + normal.x, v->y + k * dy / kDivisions + normal.y);
        if (count < 0)
            continue;
        nearSum += kNearWeights[k - 2] * count;
        nearWeight += kNearWeights[k - 2];
        farSum += kFarWeights[k - 2] * count;
        farWeight += kFarWeights[k - 2];
    }
    nearValue = nearWeight > 0.0 ? nearSum / nearWeight : 0.0;
    farValue = farWeight > 0.0 ? farSum / farWeight : 0.0;
}

void TracePolyline::CenterSegment(const RasterImage& raster, TraceVertex* v)
{
    TraceVertex* w = v->next;
    const double dx = w->x - v->x;
    const double dy = w->y - v->y;
    const double length = std::hypot(dx, dy);
    if (length < kLeastLength)
        return;
    // The slide directions, each on the left side of the segment, and the unit left normal.
    const auto leftSide = [dx, dy](Point2d s) {
        if (dx * s.y - dy * s.x < 0.0)
            s = Point2d(-s.x, -s.y);
        const double n = std::hypot(s.x, s.y);
        return n > 0.0 ? Point2d(s.x / n, s.y / n) : s;
    };
    const Point2d slideV = leftSide(SlideDirection(v, false));
    const Point2d slideW = leftSide(SlideDirection(w, true));
    const Point2d left(-dy, dx);
    const Point2d right(dy, -dx);
    const Point2d unit(-dy / length, dx / length);
    const double dotV = unit.x * slideV.x + unit.y * slideV.y;
    const double dotW = unit.x * slideW.x + unit.y * slideW.y;
    const double kV = dotV != 0.0 ? 1.0 / dotV : 0.0;
    const double kW = dotW != 0.0 ? 1.0 / dotW : 0.0;

    double leftNear, leftFar, rightNear, rightFar;
    MeasureSides(raster, v, left, leftNear, leftFar);
    MeasureSides(raster, v, right, rightNear, rightFar);
    for (int round = 0; round < kCentringRounds; ++round) {
        const double nearOff = leftNear - rightNear;
        const double farOff = leftFar - rightFar;
        if (std::fabs(nearOff) <= kCentringTolerance && std::fabs(farOff) <= kCentringTolerance)
            break;
        if (std::fabs(nearOff) > kCentringTolerance) {
            v->x += nearOff / 2.0 * kV * slideV.x;
            v->y += nearOff / 2.0 * kV * slideV.y;
        }
        if (std::fabs(farOff) > kCentringTolerance) {
            w->x += farOff / 2.0 * kW * slideW.x;
            w->y += farOff / 2.0 * kW * slideW.y;
        }
        MeasureSides(raster, v, left, leftNear, leftFar);
        MeasureSides(raster, v, right, rightNear, rightFar);
    }
    v->startWidth = (leftNear + rightNear + leftFar + rightFar) / 2.0;
}
