#include "trace/OutlineVertexFit.h"

#include "trace/TraceOptions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// The length of a run; outline chains run along pixel edges, so hypot is seldom needed.
double RunLength(const TracePoint& a, const TracePoint& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    if (dx == 0 || dy == 0)
        return std::fabs(dx + dy);
    return std::hypot(dx, dy);
}

// A point of a pixel edge, standing for the stretch of edge round it.
struct EdgeSample {
    double x, y, weight;
};

// Samples standing for the chain's run from index `from` to `from + 1`, about the origin (so that
// large coordinates lose no precision): the middle of each unit piece of a short run, the three
// Gauss points of a longer one (exact for the polynomials of the fits, at three samples a run).
void SampleRun(const std::vector<TracePoint>& points, size_t from, double ox, double oy, std::vector<EdgeSample>& out)
{
    constexpr int kLongRun = 3;
    static constexpr std::array<double, 3> kGaussAt{0.5 - 0.3872983346207417, 0.5, 0.5 + 0.3872983346207417};
    static constexpr std::array<double, 3> kGaussWeight{5.0 / 18.0, 8.0 / 18.0, 5.0 / 18.0};
    const TracePoint& a = points[from];
    const TracePoint& b = points[from + 1];
    const double length = RunLength(a, b);
    const auto pieces = static_cast<int>(std::ceil(length - 1e-9));
    if (pieces >= kLongRun) {
        for (size_t k = 0; k < kGaussAt.size(); ++k)
            out.push_back({a.x + kGaussAt[k] * (b.x - a.x) - ox, a.y + kGaussAt[k] * (b.y - a.y) - oy,
                           length * kGaussWeight[k]});
        return;
    }
    for (int k = 0; k < pieces; ++k) {
        const double t = (k + 0.5) / pieces;
        out.push_back({a.x + t * (b.x - a.x) - ox, a.y + t * (b.y - a.y) - oy, length / pieces});
    }
}

// The least-squares line of a side as a unit normal and offset (n . p = offset about the origin),
// with its weight (the side's length).
struct FitLine {
    double nx = 0, ny = 0, offset = 0;
    double weight = 0;
    bool valid = false;
};

// The line of the chain's runs from index `from` to index `to`, every point of every run weighing
// the same, about the origin.
FitLine LineOf(const std::vector<TracePoint>& points, size_t from, size_t to, double ox, double oy)
{
    FitLine line;
    double w = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (size_t i = from; i < to; ++i) {
        const double ax = points[i].x - ox, ay = points[i].y - oy;
        const double bx = points[i + 1].x - ox, by = points[i + 1].y - oy;
        const double length = RunLength(points[i], points[i + 1]);
        w += length;
        sx += length * (ax + bx) / 2;
        sy += length * (ay + by) / 2;
        sxx += length * (ax * ax + ax * bx + bx * bx) / 3;
        syy += length * (ay * ay + ay * by + by * by) / 3;
        sxy += length * (2 * ax * ay + ax * by + bx * ay + 2 * bx * by) / 6;
    }
    if (w <= 0)
        return line;
    const double cx = sx / w, cy = sy / w;
    const double vxx = sxx - w * cx * cx, vyy = syy - w * cy * cy, vxy = sxy - w * cx * cy;
    // The normal is the direction of least spread: the eigenvector of the scatter's smaller
    // eigenvalue, taken from whichever row of (scatter - eigenvalue) is the better conditioned.
    const double least = (vxx + vyy) / 2 - std::hypot((vxx - vyy) / 2, vxy);
    double nx = vxy, ny = least - vxx;
    if (std::fabs(least - vyy) > std::fabs(least - vxx)) {
        nx = least - vyy;
        ny = vxy;
    }
    const double norm = std::hypot(nx, ny);
    if (!(norm > 0))
        return line;
    line.nx = nx / norm;
    line.ny = ny / norm;
    line.offset = line.nx * cx + line.ny * cy;
    line.weight = w;
    line.valid = true;
    return line;
}

// The sum of squared distances from the two lines, each weighing by its side's length, as a
// quadratic form in the point.
struct TwoLineError {
    double a = 0, b = 0, c = 0; // [a b; b c]
    double u = 0, v = 0;        // the linear part

    TwoLineError(const FitLine& first, const FitLine& second)
    {
        const double total = first.weight + second.weight;
        for (const FitLine* l : {&first, &second}) {
            const double w = l->weight / total;
            a += w * l->nx * l->nx;
            b += w * l->nx * l->ny;
            c += w * l->ny * l->ny;
            u += w * l->nx * l->offset;
            v += w * l->ny * l->offset;
        }
    }

    // Up to a constant.
    double At(double x, double y) const { return a * x * x + 2 * b * x * y + c * y * y - 2 * (u * x + v * y); }

    // The smallest value on the segment from p to q.
    std::array<double, 2> BestOnSegment(double px, double py, double qx, double qy) const
    {
        const double dx = qx - px, dy = qy - py;
        const double curvature = a * dx * dx + 2 * b * dx * dy + c * dy * dy;
        const double slope = (a * px + b * py - u) * dx + (b * px + c * py - v) * dy;
        const double t = curvature > 0 ? std::clamp(-slope / curvature, 0.0, 1.0) : 0.0;
        return {px + t * dx, py + t * dy};
    }
};

// Where the lines of the two sides meet, within the box round the origin (the vertex).
std::array<double, 2> Intersection(const FitLine& before, const FitLine& after, double reach)
{
    const TwoLineError error(before, after);
    const double determinant = error.a * error.c - error.b * error.b;
    // Near-parallel sides meet far outside the box, where the box's boundary decides.
    if (determinant > 1e-12) {
        const double x = (error.c * error.u - error.b * error.v) / determinant;
        const double y = (error.a * error.v - error.b * error.u) / determinant;
        if (std::fabs(x) <= reach && std::fabs(y) <= reach)
            return {x, y};
    }
    // The best point on the box's boundary (a convex quadratic has it there when not inside).
    const std::array<std::array<double, 4>, 4> sides{
        {{-reach, -reach, reach, -reach}, {reach, -reach, reach, reach}, {reach, reach, -reach, reach},
         {-reach, reach, -reach, -reach}}};
    std::array<double, 2> best{0, 0};
    double bestError = std::numeric_limits<double>::infinity();
    for (const auto& s : sides) {
        const std::array<double, 2> p = error.BestOnSegment(s[0], s[1], s[2], s[3]);
        const double e = error.At(p[0], p[1]);
        if (e < bestError) {
            bestError = e;
            best = p;
        }
    }
    return best;
}

// Sums of the edge samples near one vertex: those of the parabola y = p0 + p1 t + p2 t^2 in the
// frame of the chord from the vertex before to the vertex after (t along it, y across, both from the
// vertex), and the squared distances from the two sides' own lines.
struct BendSums {
    std::array<double, 5> st{}; // weighted t^0 .. t^4
    std::array<double, 3> sy{}; // weighted y t^0 .. y t^2
    double syy = 0;
    double linesResidual = 0;

    void Add(const EdgeSample* from, const EdgeSample* to, const FitLine& line, double vx, double vy, double ux,
             double uy)
    {
        for (const EdgeSample* s = from; s != to; ++s) {
            const double e = line.nx * s->x + line.ny * s->y - line.offset;
            linesResidual += s->weight * e * e;
            const double dx = s->x - vx, dy = s->y - vy;
            const double t = dx * ux + dy * uy;
            const double y = dy * ux - dx * uy;
            const double w = s->weight, t2 = t * t;
            st[0] += w;
            st[1] += w * t;
            st[2] += w * t2;
            st[3] += w * t2 * t;
            st[4] += w * t2 * t2;
            sy[0] += w * y;
            sy[1] += w * y * t;
            sy[2] += w * y * t2;
            syy += w * y * y;
        }
    }

    // Where the parabola crosses the vertex's normal, and the weighted sum of squared distances
    // from it; false when the samples cannot fix a parabola.
    bool Parabola(double& offset, double& residual) const
    {
        using Matrix = std::array<std::array<double, 3>, 3>;
        const Matrix m{{{st[0], st[1], st[2]}, {st[1], st[2], st[3]}, {st[2], st[3], st[4]}}};
        const auto det3 = [](const Matrix& a) {
            return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
                   + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
        };
        const double determinant = det3(m);
        if (!(std::fabs(determinant) > 1e-9 * st[0] * st[2] * st[4]))
            return false;
        std::array<double, 3> p{};
        for (int k = 0; k < 3; ++k) {
            Matrix replaced = m;
            for (int r = 0; r < 3; ++r)
                replaced[r][k] = sy[r];
            p[k] = det3(replaced) / determinant;
        }
        // At the least-squares solution the residual is sum y^2 - p . (sum y t^k).
        residual = syy - (p[0] * sy[0] + p[1] * sy[1] + p[2] * sy[2]);
        offset = p[0];
        return true;
    }
};

// Where the lines of two sides meet, about the vertex, when they cross at a clear angle and meet
// within `reach` of it.
bool LinesMeetNear(const FitLine& before, const FitLine& after, double reach, std::array<double, 2>& at)
{
    constexpr double kClearSine = 0.1; // about 6 degrees
    const double sine = before.nx * after.ny - before.ny * after.nx;
    if (std::fabs(sine) < kClearSine)
        return false;
    const double x = (before.offset * after.ny - after.offset * before.ny) / sine;
    const double y = (before.nx * after.offset - after.nx * before.offset) / sine;
    if (!(std::hypot(x, y) <= reach))
        return false;
    at = {x, y};
    return true;
}

// Where a thin stroke ends, the chord fit may keep one corner of the end (or a step beside it)
// and cut the other off: the ring turns back at one vertex between two near-parallel sides a
// stroke's width apart, and the stroke comes out as a long wedge. The end then gets a corner on
// each side: the vertex dropped onto each side's line, about the vertex (the origin). For a ring
// that turns back at the vertex.
bool EndCorners(const FitLine& before, const FitLine& after, std::array<double, 2>& onBefore,
                std::array<double, 2>& onAfter)
{
    constexpr double kParallelSine = 0.1;
    constexpr double kLeastWidth = 0.75;   // two sides closer than that meet in a point anyway
    constexpr double kFarthestDrop = 2.0;  // a vertex farther off a side is no corner of a thin end
    if (std::fabs(before.nx * after.ny - before.ny * after.nx) >= kParallelSine)
        return false;
    onBefore = {before.offset * before.nx, before.offset * before.ny};
    onAfter = {after.offset * after.nx, after.offset * after.ny};
    return std::hypot(onBefore[0] - onAfter[0], onBefore[1] - onAfter[1]) >= kLeastWidth
           && std::fabs(before.offset) <= kFarthestDrop && std::fabs(after.offset) <= kFarthestDrop;
}

// How far the chain strays from the chord between its points `from` and `to`.
double ChordStray(const std::vector<TracePoint>& points, size_t from, size_t to)
{
    const TracePoint& a = points[from];
    const TracePoint& b = points[to];
    const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
    double farthest = 0;
    if (!(length > 0))
        return farthest;
    for (size_t i = from + 1; i < to; ++i)
        farthest = std::max(farthest, std::fabs((points[i].x - a.x) * dy - (points[i].y - a.y) * dx) / length);
    return farthest;
}

// The chain's point halfway along it from `from` to `to`.
size_t HalfwayPoint(const std::vector<TracePoint>& points, size_t from, size_t to)
{
    double length = 0;
    for (size_t i = from; i < to; ++i)
        length += RunLength(points[i], points[i + 1]);
    double walked = 0;
    size_t i = from;
    while (i + 1 < to && walked < length / 2) {
        walked += RunLength(points[i], points[i + 1]);
        ++i;
    }
    return i;
}

// The vertices with one more in the middle of each side that bows away from its chord by more
// than three quarters of the tolerance: a curve's chord. A curve between two crossings often gets
// two or three chords, fewer than an arc fit needs to see the circle, and the chords cut into
// the ink by up to the tolerance; the middle vertex halves both.
std::vector<size_t> WithMiddlesOfCurves(const std::vector<TracePoint>& points, const std::vector<size_t>& vertices)
{
    constexpr size_t kShortestSplit = 4; // runs of the chain: a shorter side has no middle to add
    const double bow = 0.75 * TraceSettings.GetTolerance();
    std::vector<size_t> more;
    more.reserve(vertices.size() * 2);
    for (size_t k = 0; k < vertices.size(); ++k) {
        const size_t from = k > 0 ? vertices[k - 1] : 0, to = vertices[k];
        if (to - from >= kShortestSplit && ChordStray(points, from, to) > bow)
            more.push_back(HalfwayPoint(points, from, to));
        more.push_back(to);
    }
    return more;
}

// The line moved into the frame of a vertex at (vx, vy).
FitLine AboutVertex(FitLine line, double vx, double vy)
{
    line.offset -= line.nx * vx + line.ny * vy;
    return line;
}

} // namespace

std::vector<TracePoint> OutlineVertexFit::Fit(const std::vector<TracePoint>& points, const std::vector<size_t>& kept)
{
    std::vector<TracePoint> placed;
    if (kept.size() < 3 || points.size() < 2 || kept.back() + 1 != points.size()) {
        for (const size_t i : kept)
            placed.push_back(points[i]);
        return placed;
    }
    const std::vector<size_t> vertices = WithMiddlesOfCurves(points, kept);
    placed.reserve(vertices.size());
    for (const size_t i : vertices)
        placed.push_back(points[i]);
    const size_t count = vertices.size();
    // The second corner of a stroke's end, after the vertex of the same index.
    std::vector<std::pair<size_t, TracePoint>> ends;

    // Everything about the chain's head, sampled once: firstSample[i] is where the samples of the
    // run from point i begin.
    const double ox = points[0].x, oy = points[0].y;
    std::vector<EdgeSample> samples;
    std::vector<size_t> firstSample(points.size());
    samples.reserve(3 * points.size());
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        firstSample[i] = samples.size();
        SampleRun(points, i, ox, oy, samples);
    }
    firstSample.back() = samples.size();
    // side[k] runs from vertex k - 1 to vertex k; the side of vertex 0 starts at the chain's head,
    // which the last vertex repeats.
    std::vector<FitLine> sides(count);
    for (size_t k = 0; k < count; ++k)
        sides[k] = LineOf(points, k > 0 ? vertices[k - 1] : 0, vertices[k], ox, oy);

    for (size_t k = 0; k < count; ++k) {
        const size_t at = vertices[k];
        const size_t previous = k > 0 ? vertices[k - 1] : 0;
        const size_t afterFrom = k + 1 < count ? at : 0;
        const size_t next = vertices[(k + 1) % count];
        // Two sides of one run each meet exactly at the vertex.
        if (at - previous <= 1 && next - afterFrom <= 1)
            continue;
        const FitLine& before = sides[k];
        const FitLine& after = sides[(k + 1) % count];
        if (!before.valid || !after.valid)
            continue;
        const TracePoint& v = points[at];
        const double vx = v.x - ox, vy = v.y - oy;
        const TracePoint& a = points[previous];
        const TracePoint& b = points[next];
        const bool turnsBack = (v.x - a.x) * (b.x - v.x) + (v.y - a.y) * (b.y - v.y) < 0;
        std::array<double, 2> onBefore{}, onAfter{};
        if (turnsBack && EndCorners(AboutVertex(before, vx, vy), AboutVertex(after, vx, vy), onBefore, onAfter)) {
            placed[k] = TracePoint{v.x + onBefore[0], v.y + onBefore[1], v.flag};
            ends.emplace_back(k, TracePoint{v.x + onAfter[0], v.y + onAfter[1], v.flag});
            continue;
        }

        // A smooth bend keeps its vertex on the ink's curve: the two sides' lines would meet
        // outside it. A corner (two straight sides fit far better than one bend) goes where they meet.
        const double chord = std::hypot(b.x - a.x, b.y - a.y);
        double offset = 0, bendResidual = 0;
        bool bend = false;
        if (chord > 1e-9) {
            const double ux = (b.x - a.x) / chord, uy = (b.y - a.y) / chord;
            BendSums sums;
            sums.Add(samples.data() + firstSample[previous], samples.data() + firstSample[at], before, vx, vy, ux, uy);
            sums.Add(samples.data() + firstSample[afterFrom], samples.data() + firstSample[next], after, vx, vy, ux, uy);
            bend = sums.Parabola(offset, bendResidual) && sums.linesResidual >= 0.5 * bendResidual;
        }
        if (bend) {
            offset = std::clamp(offset, -kReach, kReach);
            const double nx = -(b.y - a.y) / chord, ny = (b.x - a.x) / chord;
            placed[k] = TracePoint{v.x + offset * nx, v.y + offset * ny, v.flag};
        } else {
            // The chord fit keeps the chain's point where a chord's error peaks, which on a corner
            // beside a step of the pixels is a pixel or more off the corner of the ink: where the
            // two sides cross clearly, the vertex goes all the way to their meeting point, short of
            // half its shorter side, so that neither side turns round.
            const FitLine lineBefore = AboutVertex(before, vx, vy), lineAfter = AboutVertex(after, vx, vy);
            const double shorterSide = std::min(std::hypot(a.x - v.x, a.y - v.y), std::hypot(b.x - v.x, b.y - v.y));
            std::array<double, 2> p{};
            if (!LinesMeetNear(lineBefore, lineAfter, shorterSide / 2, p))
                p = Intersection(lineBefore, lineAfter, kReach);
            placed[k] = TracePoint{v.x + p[0], v.y + p[1], v.flag};
        }
    }
    if (ends.empty())
        return placed;
    std::vector<TracePoint> withEnds;
    withEnds.reserve(placed.size() + ends.size());
    auto end = ends.begin();
    for (size_t k = 0; k < count; ++k) {
        withEnds.push_back(placed[k]);
        if (end != ends.end() && end->first == k)
            withEnds.push_back((end++)->second);
    }
    return withEnds;
}
