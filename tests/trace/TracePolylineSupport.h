// Building and reading polylines in the primitive tests.
#pragma once

#include "trace/TracePolyline.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

struct XY {
    double x;
    double y;
};

// Every vertex gets the same width, and closed is set only after all the points are added.
inline std::unique_ptr<TracePolyline> PolylineOf(const std::vector<XY>& points, double width = 0.0, bool closed = false)
{
    auto polyline = std::make_unique<TracePolyline>();
    for (const XY& p : points)
        polyline->AddPoint(p.x, p.y, width);
    polyline->closed = closed;
    return polyline;
}

// Walks next links from First until it comes back there, so it relies on the vertices forming a
// ring even when the polyline is open. On the way it checks that each successor links back and
// that the count matches GetVertexCount. An empty polyline gives an empty list.
inline std::vector<const TraceVertex*> VerticesOf(const TracePolyline& polyline)
{
    std::vector<const TraceVertex*> vertices;
    const TraceVertex* v = polyline.First();
    if (!v)
        return vertices;
    do {
        EXPECT_EQ(v->next->prev, v);
        vertices.push_back(v);
        v = v->next;
    } while (v != polyline.First());
    EXPECT_EQ(static_cast<int>(vertices.size()), polyline.GetVertexCount());
    return vertices;
}

// Gives coordinates as pairs, so a whole polyline can be compared against a Points literal with
// EXPECT_EQ.
inline std::vector<std::pair<double, double>> PointsOf(const TracePolyline& polyline)
{
    std::vector<std::pair<double, double>> points;
    for (const TraceVertex* v : VerticesOf(polyline))
        points.emplace_back(v->x, v->y);
    return points;
}

inline std::vector<double> WidthsOf(const TracePolyline& polyline)
{
    std::vector<double> widths;
    for (const TraceVertex* v : VerticesOf(polyline))
        widths.push_back(v->startWidth);
    return widths;
}

using Points = std::vector<std::pair<double, double>>;

// A size mismatch ends the check before the loop would index past the shorter list. Each
// coordinate failure names its vertex index.
inline void ExpectPoints(const TracePolyline& polyline, const Points& expected, double tolerance = 1e-9)
{
    const Points actual = PointsOf(polyline);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].first, expected[i].first, tolerance) << "vertex " << i;
        EXPECT_NEAR(actual[i].second, expected[i].second, tolerance) << "vertex " << i;
    }
}
