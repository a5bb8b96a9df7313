// Small geometric routines of the tracing engine, with the tracer's own tolerances (mostly 1e-5
// pixels), which differ from the drawing kernel's.
//
// Points are Point2d or Point3d; only x and y take part and the z of an output point is left as it
// was. Angles are radians.
#pragma once

#include "drawing/Point2d.h"
#include "trace/Point3d.h"
#include "trace/TraceBox.h"

#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

struct TraceVertex;

constexpr double kTracePi = std::numbers::pi;
constexpr double kTraceTwoPi = 2.0 * std::numbers::pi;

// Brings an angle into [0, 2*pi] by whole turns: 2*pi is subtracted while it is above 2*pi and
// added while it is negative (so 2*pi itself stays). Non-finite angles are returned unchanged.
double TraceNormalizeAngle(double angle);

// Modes of IntersectTraceLines.
constexpr int16_t kTraceLinesInfinite = 0;     // both lines unlimited
constexpr int16_t kTraceLinesFirstSegment = 1; // the crossing must lie on p1-p2
constexpr int16_t kTraceLinesBothSegments = 2; // on both segments (also any other value)

// The crossing of the line p1-p2 with the line p3-p4. Parallel lines (determinant exactly 0) give
// false with `out` untouched; in the segment modes `out` is written even when the answer is false.
// A parameter counts as on its segment within [-1e-5, 1.00001].
bool IntersectTraceLines(const Point2d& p1, const Point2d& p2, const Point2d& p3, const Point2d& p4, int16_t mode,
                         Point2d& out);

// The distance of two points, 0 when both coordinates differ by less than 1e-5.
double TracePointDistance(const Point2d& p, const Point2d& q);

// The distance of a point from the line through `a` along the unit vector `direction`.
double TraceDistanceFromLine(const Point2d& p, const Point2d& a, const Point2d& direction);

// The signed turn about the centre from one point to the next (positive counter-clockwise).
double TraceTurnAbout(const Point2d& centre, const Point2d& p, const Point2d& q);

// How far a point lies off the circle.
double TraceOffCircle(const Point2d& centre, double radius, const Point2d& p);

// How far the straight segment from a to b strays from the circle at most: at an end, or where it
// passes nearest to the centre (the distance from the centre along a line only falls, then rises).
double TraceSegmentOffCircle(const Point2d& centre, double radius, const Point2d& a, const Point2d& b);

// The angle between two vectors in [0, pi]; a zero vector is used as it is.
double AngleBetween(double ax, double ay, double bx, double by);

// The algebraic least-squares circle (x^2 + y^2 + D x + E y + F = 0) through the points, taken about
// their mean; false for fewer than three points or points on one line.
bool FitTraceCircle(std::span<const Point2d> points, Point2d& centre, double& radius);

// ---- Rings of vertices linked through next and prev ----
// Links the record in at the end of the ring (before `first`); with no ring it becomes one of its
// own. Returns the first record.
TraceVertex* RingInsertLast(TraceVertex* first, TraceVertex* record);
// Unlinks the record and clears its links; returns the new first record (null once empty).
TraceVertex* RingRemove(TraceVertex* first, TraceVertex* record);
// Unlinks and deletes the last record; returns the new first record.
TraceVertex* RingRemoveLast(TraceVertex* first);
// Deletes every record of the ring.
void RingDeleteAll(TraceVertex* first);

// ---- Clipping against the clip rectangle ----
struct TraceClipRect {
    double minX = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
    double minY = 0.0;
};
// The rectangle the clipping routines work against.
extern TraceClipRect TraceClipRectangle;
// 0 when the box lies wholly outside the clip rectangle; else 1 with `out` the common part.
int ClipBoxToRect(const TraceBox& box, TraceBox& out);
// Clip the ring of vertices from `first` (up to a null link or back to `first`) to the clip rectangle
// with the drawing kernel's ClipPolygonToRect or ClipPolygonToRectByRegions (x, y and z of each
// vertex; the third value travels along). `count` becomes the output's vertex count; the result is
// the clipper's. A null ring gives false and an empty polygon.
bool ClipRingToRect(const TraceVertex* first, int32_t& count, std::vector<Point3d>& polygon);
bool ClipRingToRectByRegions(const TraceVertex* first, int32_t& count, std::vector<Point3d>& polygon);
// Clips the rings of a poly-polygon (one after another in `vertices`, their sizes in `ringSizes`) to
// the clip rectangle with ClipPolyPolygonToRect. On success `ringSizes` holds the sizes of the pieces
// and `out` their vertices; otherwise the sizes stay as they were.
bool ClipRingsToRect(std::span<const Point3d> vertices, std::vector<int32_t>& ringSizes, std::vector<Point3d>& out);

// ---- Angle ranges and tolerance comparisons ----
// Whether the angles differ by less than the tolerance modulo a whole turn.
bool AnglesNear(double a, double b, double tolerance);
// The counter-clockwise sweep from one angle to the other, in [0, 2*pi].
double CounterClockwiseSweep(double from, double to);
// Whether the angle lies in the counter-clockwise arc from start to end (1e-5 slack).
bool AngleInArc(double start, double end, double angle);
// The same with the tolerance on both sides, and near either end modulo a whole turn.
bool AngleInArcWidened(double start, double end, double angle, double tolerance);
// Whether (x, y) lies in the box of the segment widened by 0.001 on each side.
bool PointNearSegmentBox(double x1, double y1, double x2, double y2, double x, double y);
bool IsNearWithinMilli(double a, double b);
bool IsNearEqual(double a, double b, double tolerance);
bool PointsNear(double x1, double y1, double x2, double y2, double tolerance);

// Roots of a*x*x + b*x + c = 0: -1 none (outputs untouched; also when a is 0), 0 one double root
// (r1 = r2), 1 two roots. (Named apart from the drawing kernel's SolveQuadratic, whose contract
// differs.)
int SolveTraceQuadratic(double a, double b, double c, double& r1, double& r2);

// ---- Arcs: centre, radius and a counter-clockwise sweep from start to end ----
struct TraceArcShape {
    Point2d centre;
    double radius = 0.0;
    double start = 0.0;
    double end = 0.0;
};
// The point where the line p1-p2 touches the arc, when it is tangent to it (1e-5).
bool LineArcTangentPoint(const Point2d& p1, const Point2d& p2, const TraceArcShape& arc, Point2d& out);
// Crossings of the segment p1-p2 with the arc; returns how many were written into out[0..1].
int IntersectTraceSegmentArc(const Point2d& p1, const Point2d& p2, const TraceArcShape& arc, Point2d out[2]);
// Crossings of two arcs; returns how many were written into out[0..1].
int IntersectTraceArcs(const TraceArcShape& a, const TraceArcShape& b, Point2d out[2]);
