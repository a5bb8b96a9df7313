#include "trace/ChordLineFit.h"

#include "drawing/Geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// A straight line: a point on it and its unit direction.
struct Line {
    Point2d at;
    Point2d along;

    double Across(const Point2d& p) const { return (p.x - at.x) * along.y - (p.y - at.y) * along.x; }
    Point2d Foot(const Point2d& p) const
    {
        const double t = (p.x - at.x) * along.x + (p.y - at.y) * along.y;
        return Point2d(at.x + t * along.x, at.y + t * along.y);
    }
};

double Distance(const Point2d& a, const Point2d& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The part of the piece from p to q that lies within the reach of the line, as parameters along
// the piece; false where none does.
bool ClipToBand(const Line& line, double reach, const Point2d& p, const Point2d& q, double& t0, double& t1)
{
    const double a = line.Across(p), b = line.Across(q);
    t0 = 0.0, t1 = 1.0;
    if (std::fabs(b - a) < 1e-12)
        return std::fabs(a) <= reach;
    const double ta = (-reach - a) / (b - a), tb = (reach - a) / (b - a);
    t0 = std::max(0.0, std::min(ta, tb));
    t1 = std::min(1.0, std::max(ta, tb));
    return t1 > t0;
}

// The total least-squares line along the path from point `first` to point `last`, each piece
// counting by its length, of the parts within the reach of `guess` (all of it without a guess);
// false where less than `least` of the path's length counts.
bool FitLine(const std::vector<Point2d>& path, size_t first, size_t last, const Line* guess, double reach,
             double least, Line& line)
{
    double mass = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (size_t i = first; i < last; ++i) {
        Point2d p = path[i], q = path[i + 1];
        if (guess) {
            double t0 = 0, t1 = 1;
            if (!ClipToBand(*guess, reach, p, q, t0, t1))
                continue;
            const Point2d from = p;
            p = Point2d(from.x + t0 * (q.x - from.x), from.y + t0 * (q.y - from.y));
            q = Point2d(from.x + t1 * (q.x - from.x), from.y + t1 * (q.y - from.y));
        }
        const double length = Distance(p, q);
        mass += length;
        // The moments of a uniform piece from p to q.
        sx += length * (p.x + q.x) / 2.0;
        sy += length * (p.y + q.y) / 2.0;
        sxx += length * (p.x * p.x + p.x * q.x + q.x * q.x) / 3.0;
        syy += length * (p.y * p.y + p.y * q.y + q.y * q.y) / 3.0;
        sxy += length * (2.0 * p.x * p.y + 2.0 * q.x * q.y + p.x * q.y + q.x * p.y) / 6.0;
    }
    if (mass < least || mass <= 0.0)
        return false;
    const double mx = sx / mass, my = sy / mass;
    const double cxx = sxx / mass - mx * mx, cyy = syy / mass - my * my, cxy = sxy / mass - mx * my;
    const double angle = 0.5 * std::atan2(2.0 * cxy, cxx - cyy);
    line = Line{Point2d(mx, my), Point2d(std::cos(angle), std::sin(angle))};
    return true;
}

// How far the parts of the path within the reach of the line bow off it: the sagitta of the
// parabola fitted by least squares to their offsets across the line over their extent along it.
// Each piece is integrated by three-point Gauss-Legendre quadrature, which is exact for the
// polynomials of degree four the normal equations need.
double Bow(const std::vector<Point2d>& path, size_t first, size_t last, const Line& line, double reach)
{
    constexpr double kNode = 0.7745966692414834; // sqrt(3/5)
    constexpr double kNodes[3] = {-kNode, 0.0, kNode};
    constexpr double kWeights[3] = {5.0 / 9.0, 8.0 / 9.0, 5.0 / 9.0};
    double m[5] = {0, 0, 0, 0, 0}; // the moments of t^0 .. t^4
    double r[3] = {0, 0, 0};       // the moments of o t^0 .. o t^2
    double low = 1e300, high = -1e300;
    for (size_t i = first; i < last; ++i) {
        double t0 = 0, t1 = 1;
        if (!ClipToBand(line, reach, path[i], path[i + 1], t0, t1))
            continue;
        const Point2d& p = path[i];
        const Point2d& q = path[i + 1];
        const Point2d a(p.x + t0 * (q.x - p.x), p.y + t0 * (q.y - p.y));
        const Point2d b(p.x + t1 * (q.x - p.x), p.y + t1 * (q.y - p.y));
        const double half = Distance(a, b) / 2.0;
        for (int k = 0; k < 3; ++k) {
            const double u = (1.0 + kNodes[k]) / 2.0;
            const Point2d at(a.x + u * (b.x - a.x), a.y + u * (b.y - a.y));
            const double t = (at.x - line.at.x) * line.along.x + (at.y - line.at.y) * line.along.y;
            const double o = line.Across(at);
            const double w = kWeights[k] * half;
            double power = w;
            for (int e = 0; e < 5; ++e, power *= t) {
                m[e] += power;
                if (e < 3)
                    r[e] += power * o;
            }
            low = std::min(low, t), high = std::max(high, t);
        }
    }
    if (m[0] <= 0.0 || high <= low)
        return 0.0;
    // Solve [m0 m1 m2; m1 m2 m3; m2 m3 m4] (a b c) = r for c by Cramer's rule.
    const auto det3 = [](double a, double b, double c, double d, double e, double f, double g, double h, double k) {
        return a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
    };
    const double det = det3(m[0], m[1], m[2], m[1], m[2], m[3], m[2], m[3], m[4]);
    if (std::fabs(det) < 1e-12)
        return 0.0;
    const double c = det3(m[0], m[1], r[0], m[1], m[2], r[1], m[2], m[3], r[2]) / det;
    const double halfExtent = (high - low) / 2.0;
    return std::fabs(c) * halfExtent * halfExtent;
}

// A stretch that rises by only a pixel step or two along a near-axis stroke tells its direction no
// better than its chord does: a run cut short at a stroke end or a junction tilts the fit as much
// as a pixel step tilts the chord. Where the two differ by less than half a pixel over the stretch,
// the line keeps the chord's direction through the fitted middle, so that a stroke meeting another
// at a shallow angle still crosses it near where its chord did (a small tilt there moves the
// crossing far along the other stroke, off the ink).
void KeepChordDirectionWithinPixelSteps(const Point2d& from, const Point2d& to, Line& line)
{
    const double length = Distance(from, to);
    if (length <= 0.0)
        return;
    const Point2d chord((to.x - from.x) / length, (to.y - from.y) / length);
    if (std::min(std::fabs(to.x - from.x), std::fabs(to.y - from.y)) > ChordLineFit::kFewestSteps)
        return;
    const double across = std::fabs(line.along.x * chord.y - line.along.y * chord.x);
    if (across * length < ChordLineFit::kPixelStepSlack)
        line.along = chord;
}

// The line of the path's stretch, fitted again without the parts off the first fit.
bool FitStretch(const std::vector<Point2d>& path, size_t first, size_t last, Line& line)
{
    constexpr int kRounds = 2;
    if (!FitLine(path, first, last, nullptr, 0.0, ChordLineFit::kLeastLength, line))
        return false;
    for (int round = 0; round < kRounds; ++round) {
        const Line guess = line;
        if (!FitLine(path, first, last, &guess, ChordLineFit::kReach, ChordLineFit::kLeastLength, line))
            return false;
    }
    KeepChordDirectionWithinPixelSteps(path[first], path[last], line);
    return Bow(path, first, last, line, ChordLineFit::kReach) <= ChordLineFit::kLargestBow;
}

// Where a vertex between two fitted segments goes.
Point2d Between(const Line& before, const Line& after, const Point2d& vertex, double largestMove)
{
    const double leastSine = std::sin(ChordLineFit::kLeastTurnDegrees * std::numbers::pi / 180.0);
    const double cross = before.along.x * after.along.y - before.along.y * after.along.x;
    if (std::fabs(cross) > leastSine) {
        const double t = ((after.at.x - before.at.x) * after.along.y - (after.at.y - before.at.y) * after.along.x)
                       / cross;
        const Point2d crossing(before.at.x + t * before.along.x, before.at.y + t * before.along.y);
        if (Distance(crossing, vertex) <= largestMove)
            return crossing;
    }
    const Point2d a = before.Foot(vertex), b = after.Foot(vertex);
    return Point2d((a.x + b.x) / 2.0, (a.y + b.y) / 2.0);
}

// Whether the segment between the placed vertices k and k + 1 keeps within the reach of every
// point of its stretch of the path (the path runs straight between its points, so they are enough).
bool KeepsToItsStretch(const std::vector<Point2d>& path, const std::vector<size_t>& kept, size_t k, double reach,
                       const std::vector<Point2d>& placed)
{
    for (size_t i = kept[k]; i <= kept[k + 1]; ++i) {
        if (PointSegmentDistance(path[i], placed[k], placed[k + 1]) > reach)
            return false;
    }
    return true;
}

// A moved vertex may take a segment farther than the tolerance from a point of its stretch (a
// stretch that bends a little, a crossing near its end): both its vertices go back to where
// straightening kept them, until every segment keeps to its stretch or is as straightening left it.
void KeepToThePath(const std::vector<Point2d>& path, const std::vector<size_t>& kept, double reach,
                   std::vector<Point2d>& placed)
{
    for (bool restored = true; restored;) {
        restored = false;
        for (size_t k = 0; k + 1 < kept.size(); ++k) {
            if (KeepsToItsStretch(path, kept, k, reach, placed))
                continue;
            for (const size_t v : {k, k + 1}) {
                if (placed[v] != path[kept[v]]) {
                    placed[v] = path[kept[v]];
                    restored = true;
                }
            }
        }
    }
}

} // namespace

std::vector<Point2d> ChordLineFit::Place(const std::vector<Point2d>& path, const std::vector<size_t>& kept,
                                         const std::vector<bool>& fits, const std::vector<bool>& fixed,
                                         double largestMove)
{
    std::vector<Point2d> placed;
    placed.reserve(kept.size());
    for (const size_t i : kept)
        placed.push_back(path[i]);
    if (kept.size() < 2)
        return placed;
    std::vector<Line> lines(kept.size() - 1);
    std::vector<bool> fitted(kept.size() - 1, false);
    for (size_t k = 0; k + 1 < kept.size(); ++k)
        fitted[k] = fits[k] && FitStretch(path, kept[k], kept[k + 1], lines[k]);
    for (size_t k = 0; k < kept.size(); ++k) {
        const bool before = k > 0 && fitted[k - 1];
        const bool after = k + 1 < kept.size() && fitted[k];
        if (fixed[k] || (!before && !after))
            continue;
        const Point2d& vertex = path[kept[k]];
        const Point2d moved = before && after ? Between(lines[k - 1], lines[k], vertex, largestMove)
                                              : (before ? lines[k - 1] : lines[k]).Foot(vertex);
        if (Distance(moved, vertex) <= largestMove)
            placed[k] = moved;
    }
    KeepToThePath(path, kept, largestMove, placed);
    return placed;
}
