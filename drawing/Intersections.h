// Crossing routines of the geometry kernel: line with line in every combination of segment,
// infinite line and ray, line with arc or circle, arc with arc, and the small tests they share.
//
// An arc is given by centre, radius, start and end angle (radians) and runs counter-clockwise from
// start to end; start and end equal after normalisation (0 and 2*pi) mean the full circle. A line
// is given by two points; whether it is a segment, an infinite line or a ray is the mode of a call.
// None of these allocates or fails other than through its result.
#pragma once

#include "drawing/Point2d.h"

#include <cstdint>

// Modes of IntersectLines. A parameter is within its segment when -1e-7 <= value <= 1.0000001.
constexpr int16_t kLinesUnlimited = 0;           // any non-parallel pair crosses
constexpr int16_t kLinesFirstSegment = 1;        // the first line is a segment
constexpr int16_t kLinesBothSegments = 2;        // both are segments (also any value not listed)
constexpr int16_t kLinesBothSegmentsTouching = 10;  // as 2; collinear segments touching at P2 count
constexpr int16_t kLinesFirstSegmentTouching = 11;  // as 1; the same collinear rule

// Modes of IntersectLineArc (the line is L1-L2).
constexpr int16_t kLineWithCircle = 0;      // infinite line, full circle (also any value not listed)
constexpr int16_t kSegmentWithArc = 1;      // segment, arc limited to its sweep
constexpr int16_t kLineWithArc = 2;         // infinite line, arc limited to its sweep
constexpr int16_t kRayWithArc = 3;          // ray from L1 through L2, arc limited to its sweep
constexpr int16_t kRayWithCircle = 4;       // ray from L1 through L2, full circle
constexpr int16_t kSegmentWithCircle = 5;   // segment, full circle

// Modes of IntersectArcs.
constexpr int16_t kCircles = 0;             // both full circles (also any value not listed)
constexpr int16_t kArcs = 1;                // both arcs limited to their sweeps
constexpr int16_t kArcWithCircle = 2;       // the first arc limited, the second a full circle
constexpr int16_t kArcsEndOnSameCircle = 3;    // as 1; on one circle the first arc's end point counts
constexpr int16_t kArcsStartOnSameCircle = 4;  // as 1; on one circle the first arc's start point counts

// Real roots of a*t*t + b*t + c = 0; returns their count 0, 1 or 2. A discriminant within 1e-7 of 0
// gives one (double) root. Two roots come in the order (-b - sqrt(disc)) / 2a, (-b + sqrt(disc)) / 2a.
int16_t SolveQuadratic(double a, double b, double c, double& root1, double& root2);

// True when the angle lies in the counter-clockwise sweep from start to end, 1e-7 tolerance; equal
// start and end (after normalisation) are the full circle.
bool AngleInSweep(double start, double end, double angle);

// True when P lies in the axis-parallel box spanned by A and B, each side widened by 1e-7.
inline bool PointInSegmentBox(const Point2d& a, const Point2d& b, const Point2d& p)
{
    constexpr double tolerance = 1e-7;
    const double minX = a.x < b.x ? a.x : b.x;
    const double maxX = a.x < b.x ? b.x : a.x;
    const double minY = a.y < b.y ? a.y : b.y;
    const double maxY = a.y < b.y ? b.y : a.y;
    return p.x >= minX - tolerance && p.x <= maxX + tolerance && p.y >= minY - tolerance
           && p.y <= maxY + tolerance;
}

// True when P (assumed on the line A-B) is not behind the ray from A through B: its parameter along
// A to B is at least -1e-7. False when A equals B exactly.
bool IsAheadOnRay(const Point2d& a, const Point2d& b, const Point2d& p);

// Crossing of the lines P1-P2 and P3-P4 under the mode's limits. Lines whose direction vectors have
// a cross product within 1e-7 of 0 count as parallel (output untouched); otherwise the output holds
// the crossing of the unlimited lines even when the limits refuse it.
bool IntersectLines(const Point2d& p1, const Point2d& p2, const Point2d& p3, const Point2d& p4, int16_t mode,
                    Point2d& out);
// The three below count lines as parallel only when the cross product is exactly 0, and write the
// output only when they return true.
// The segment S1-S2 with the ray from R1 through R2.
bool IntersectSegmentRay(const Point2d& s1, const Point2d& s2, const Point2d& r1, const Point2d& r2, Point2d& out);
// The ray from A1 through A2 with the ray from B1 through B2.
bool IntersectRays(const Point2d& a1, const Point2d& a2, const Point2d& b1, const Point2d& b2, Point2d& out);
// The infinite line L1-L2 with the ray from R1 through R2.
bool IntersectLineRay(const Point2d& l1, const Point2d& l2, const Point2d& r1, const Point2d& r2, Point2d& out);

// True when the infinite line L1-L2 touches the circle (the distance from the centre to the line
// within 1e-7 of the radius); the foot of the perpendicular from the centre is written whenever
// L1 and L2 differ. False, output untouched, when they are exactly equal (there is no line).
bool IsLineTangentToCircle(const Point2d& l1, const Point2d& l2, const Point2d& centre, double radius,
                           Point2d& foot);

// Crossings of the line L1-L2 with the arc, limited as the mode says; returns their count 0, 1 or 2.
// Two crossings come in the order of the line's direction. A touching line gives one point, the foot
// of the perpendicular from the centre. A line of length within 1e-7 counts as the point L1.
int16_t IntersectLineArc(const Point2d& centre, double start, double end, double radius, const Point2d& l1,
                         const Point2d& l2, int16_t mode, Point2d (&out)[2]);

// Crossings of two arcs, limited as the mode says; returns their count 0, 1 or 2. Two crossings of
// the full circles come with the one left of the direction from centre 1 to centre 2 first. Arcs on
// one circle (centres close) give nothing, except in modes 3 and 4; touching circles give one point.
int16_t IntersectArcs(const Point2d& centre1, double start1, double end1, double radius1, const Point2d& centre2,
                      double start2, double end2, double radius2, int16_t mode, Point2d (&out)[2]);
