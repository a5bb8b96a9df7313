// Plain references for the rectangle clippers: a parametric segment clipper, an even-odd point test
// over a set of rings, shape makers for random polygons, and the check that a clipped result covers
// exactly the part of the input that lies in the rectangle, tried at sample points.
#pragma once

#include "drawing/RectangleClipping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace clipref {

struct Segment {
    double x1, y1, x2, y2;
};

// The part of the segment inside the rectangle by the parameter range of the four slabs; none when
// the range is empty or a single point.
inline std::optional<Segment> ClipSegment(const ClipRect& r, const Segment& s)
{
    double t0 = 0.0, t1 = 1.0;
    const double d[2] = {s.x2 - s.x1, s.y2 - s.y1};
    const double start[2] = {s.x1, s.y1};
    const double low[2] = {r.xmin, r.ymin};
    const double high[2] = {r.xmax, r.ymax};
    for (int axis = 0; axis < 2; ++axis) {
        if (d[axis] == 0.0) {
            if (start[axis] < low[axis] || start[axis] > high[axis])
                return std::nullopt;
            continue;
        }
        double a = (low[axis] - start[axis]) / d[axis];
        double b = (high[axis] - start[axis]) / d[axis];
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    if (t0 >= t1)
        return std::nullopt;
    return Segment{s.x1 + t0 * d[0], s.y1 + t0 * d[1], s.x1 + t1 * d[0], s.y1 + t1 * d[1]};
}

// Even-odd rule over all rings (rings one after another, their sizes in `sizes`).
inline bool InsideRings(std::span<const ClipVertex> vertices, std::span<const int32_t> sizes, double x, double y)
{
    bool inside = false;
    size_t start = 0;
    for (const int32_t size : sizes) {
        for (int32_t i = 0; i < size; ++i) {
            const ClipVertex& a = vertices[start + i];
            const ClipVertex& b = vertices[start + (i + 1) % size];
            if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y))
                inside = !inside;
        }
        start += size;
    }
    return inside;
}

inline bool InsidePolygon(std::span<const ClipVertex> polygon, double x, double y)
{
    const int32_t size = static_cast<int32_t>(polygon.size());
    return InsideRings(polygon, std::span<const int32_t>(&size, 1), x, y);
}

// A star-shaped polygon around the centre: `count` vertices at even angles with random radii in
// [minRadius, maxRadius]; counter-clockwise unless reversed. Vertex i carries i + 1 as third value.
inline std::vector<ClipVertex> StarPolygon(std::mt19937& random, double cx, double cy, int count, double minRadius,
                                           double maxRadius, bool clockwise)
{
    std::uniform_real_distribution<double> radius(minRadius, maxRadius);
    std::vector<ClipVertex> polygon;
    for (int i = 0; i < count; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / count;
        const double r = radius(random);
        polygon.emplace_back(cx + r * std::cos(angle), cy + r * std::sin(angle), i + 1.0);
    }
    if (clockwise)
        std::reverse(polygon.begin(), polygon.end());
    return polygon;
}

// A star-shaped polygon of `count` vertices on a circle of the radius, except one vertex pulled in
// to `notchRadius`: with the circle around the rectangle and the notch reaching into it, the outside
// stretch between the notch's two sides goes round the whole rectangle.
inline std::vector<ClipVertex> NotchedPolygon(double cx, double cy, int count, double radius, int notchIndex,
                                              double notchRadius, bool clockwise)
{
    std::vector<ClipVertex> polygon;
    for (int i = 0; i < count; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / count;
        const double r = i == notchIndex ? notchRadius : radius;
        polygon.emplace_back(cx + r * std::cos(angle), cy + r * std::sin(angle), i + 1.0);
    }
    if (clockwise)
        std::reverse(polygon.begin(), polygon.end());
    return polygon;
}

// The polygon with its coordinates rounded to whole numbers, so that vertices and edges fall on the
// sides of a rectangle with whole-number bounds.
inline std::vector<ClipVertex> Snapped(std::vector<ClipVertex> polygon)
{
    for (ClipVertex& v : polygon) {
        v.x = std::round(v.x);
        v.y = std::round(v.y);
    }
    return polygon;
}

// The convex hull of random points in the box, counter-clockwise.
inline std::vector<ClipVertex> ConvexPolygon(std::mt19937& random, double low, double high, int count)
{
    std::uniform_real_distribution<double> coordinate(low, high);
    std::vector<ClipVertex> points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(coordinate(random), coordinate(random), i + 1.0);
    std::sort(points.begin(), points.end(),
              [](const ClipVertex& a, const ClipVertex& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    const auto cross = [](const ClipVertex& o, const ClipVertex& a, const ClipVertex& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<ClipVertex> hull(2 * points.size());
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    hull.resize(k - 1);
    return hull;
}

// Sample points strictly inside the rectangle, on a grid shifted by irrational fractions so that
// none falls on an edge of the shapes.
inline std::vector<Point2d> SamplePoints(const ClipRect& r, int perSide)
{
    std::vector<Point2d> samples;
    for (int i = 0; i < perSide; ++i) {
        for (int j = 0; j < perSide; ++j) {
            const double fx = (i + std::numbers::sqrt2 / 2.0 - 0.2) / perSide;
            const double fy = (j + std::numbers::inv_sqrt3) / perSide;
            samples.emplace_back(r.xmin + fx * (r.xmax - r.xmin), r.ymin + fy * (r.ymax - r.ymin));
        }
    }
    return samples;
}

// Every vertex of the result lies in the rectangle, and the result covers a sample point of the
// rectangle exactly when the input does.
inline void ExpectSameAreaInRect(const ClipRect& r, std::span<const ClipVertex> input,
                                 std::span<const int32_t> inputSizes, std::span<const ClipVertex> output,
                                 std::span<const int32_t> outputSizes, const std::string& what)
{
    for (const ClipVertex& v : output) {
        ASSERT_TRUE(v.x >= r.xmin && v.x <= r.xmax && v.y >= r.ymin && v.y <= r.ymax)
            << what << ": vertex (" << v.x << ", " << v.y << ") outside";
    }
    for (const Point2d& s : SamplePoints(r, 23)) {
        ASSERT_EQ(InsideRings(output, outputSizes, s.x, s.y), InsideRings(input, inputSizes, s.x, s.y))
            << what << ": sample (" << s.x << ", " << s.y << ")";
    }
}

}  // namespace clipref
