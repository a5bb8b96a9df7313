// Cutting segments and closed polygons to an axis-parallel rectangle (y up).
//
// ClipSegmentToRect is the segment clipper on which every other clipper rests: the two polygon
// clippers here, the poly-polygon clipper built on them, and the ring-set clipper of RingClipper.h.
// The vertices are the tracer's three-double records: x, y and a third value that the clippers carry
// along unread. A point moved onto a side keeps the third value of the vertex it came from; a
// rectangle corner put in by a clipper has 0 there.
//
// The sides are numbered counter-clockwise from the bottom; these side codes are the language of
// every routine here. Nothing here keeps state between calls, so the routines may run on any thread.
#pragma once

#include "trace/Point3d.h"  // header only: the kernel reads the tracer's vertex records without linking it

#include <cstdint>
#include <span>
#include <vector>

using ClipVertex = Point3d;

struct ClipRect {
    double xmin = 0.0;
    double ymin = 0.0;
    double xmax = 0.0;
    double ymax = 0.0;
};

// Side codes.
constexpr int16_t kClipSideNone = 0;  // the point was not moved
constexpr int16_t kClipSideBottom = 1;
constexpr int16_t kClipSideRight = 2;
constexpr int16_t kClipSideTop = 3;
constexpr int16_t kClipSideLeft = 4;

// Corner indices, counter-clockwise from the bottom-left.
constexpr int kCornerBottomLeft = 0;
constexpr int kCornerBottomRight = 1;
constexpr int kCornerTopRight = 2;
constexpr int kCornerTopLeft = 3;
constexpr int kNoCorner = 4;

// The rectangle corner with index 0..3 (third value 0).
ClipVertex RectCorner(const ClipRect& rect, int corner);
// The corner reached going counter-clockwise from the side (bottom: bottom-right, right: top-right,
// top: top-left, left: bottom-left).
constexpr int CornerAfterSide(int16_t side) { return side % 4; }
// The corner reached going clockwise from the side (bottom: bottom-left, right: bottom-right, ...).
constexpr int CornerBeforeSide(int16_t side) { return side - 1; }
// The next side counter-clockwise (left is followed by bottom).
constexpr int16_t NextSide(int16_t side) { return static_cast<int16_t>(side % 4 + 1); }

// The side line the point lies on exactly, tested bottom, right, top, left; 0 for none. The lines
// are unlimited: a point beyond a corner on a side's line counts too. A corner thus belongs to the
// bottom (the lower two), the right (top-right) or the top (top-left).
int16_t SideLineOf(const ClipRect& rect, double x, double y);

// Cuts the segment (x1, y1)-(x2, y2) to the rectangle. 1 when part of it lies in the rectangle: the
// points become the ends of that part, and each side code tells where its point was moved (0 for a
// point left where it was, also one on a side line). A point moved onto a corner from beyond it
// takes the left or right side; from beside it, the side it came from. 0 when the segment misses; the points and codes
// are then undefined. A coordinate on a side line counts as inside, and a segment that only reaches
// the left or right side line from outside, or leaves the bottom or top one outwards, misses.
int16_t ClipSegmentToRect(const ClipRect& rect, double& x1, double& y1, double& x2, double& y2, int16_t& side1,
                          int16_t& side2);

// Cuts the closed polygon (the last vertex joins the first) to the rectangle into `out`, whose old
// contents are dropped. All pieces of the polygon are joined into one ring through the rectangle's
// boundary. True when `out` holds a clipped polygon, or the rectangle itself when the polygon
// encloses it; false when nothing is left (or memory ran out). Right for counter-clockwise polygons
// whose outside stretches do not go around the whole rectangle; ClipPolygonToRectByRegions lifts both
// limits.
bool ClipPolygonToRect(const ClipRect& rect, std::span<const ClipVertex> polygon, std::vector<ClipVertex>& out);
// The same, deciding every walk along the boundary by how often the outside stretch went around each
// corner, so that polygons wound either way and stretches around the whole rectangle come out right.
bool ClipPolygonToRectByRegions(const ClipRect& rect, std::span<const ClipVertex> polygon,
                                std::vector<ClipVertex>& out);

// Clips each ring of a poly-polygon (rings one after another in `vertices`, their sizes in
// `ringSizes`) with ClipPolygonToRectByRegions. The sizes of the surviving pieces are written back to
// the front of `ringSizes` in order, their vertices appended to `out` (old contents dropped) and their
// number stored in `pieceCount`. True when a piece is left. Sizes that are negative or add up to more
// than the vertices given are refused (false, nothing changed).
bool ClipPolyPolygonToRect(const ClipRect& rect, std::span<const ClipVertex> vertices, std::span<int32_t> ringSizes,
                           std::vector<ClipVertex>& out, int32_t& pieceCount);

// Which side of a diagonal's line a point exactly on it counts to, for the part of the line beyond
// each end: true for the left of the direction from the start to the end.
struct DiagonalTies {
    bool leftBeyondStart = true;
    bool leftBeyondEnd = true;
};

// Where the edge P-Q crosses the line of the diagonal D1-D2: -1 at or beyond D1, 1 at or beyond D2,
// 0 between them or when the edge does not cross the line. The edge crosses when its ends lie on
// different sides of the line; a point on the line counts to the side the ties give, so a path that
// touches the line at a vertex and turns back crosses it twice or not at all, never once.
int CrossDiagonal(const Point2d& p, const Point2d& q, const Point2d& d1, const Point2d& d2,
                  DiagonalTies ties = {});

// How often a path outside the rectangle went around each corner. Outside the rectangle a path can
// cross a diagonal's line only beyond a corner, so each such crossing is one pass of that corner. A
// point exactly on a diagonal's line beyond a corner counts to the region of the side that
// SideLineOf names for that corner (bottom for the two lower corners, right for the top-right, top
// for the top-left); ClipPolygonToRectByRegions labels its entries and exits at corners alike, so
// that a path leaving a corner is judged by the region it goes into.
struct CornerPassCounts {
    int32_t passes[4] = {};       // indexed by corner: bottom-left, bottom-right, top-right, top-left
    ClipVertex diagonal1[2];      // (xmin, ymin) - (xmax, ymax)
    ClipVertex diagonal2[2];      // (xmin, ymax) - (xmax, ymin)
    int32_t lastCorner = kNoCorner;  // corner of the last pass counted

    void SetUp(const ClipRect& rect);
    // Passes to zero, no last corner; the diagonals stay.
    void Clear();
    void Add(const CornerPassCounts& other);
    // Counts the passes of the edge P-Q; returns the corner of the last one, or kNoCorner.
    int CountPasses(const Point2d& p, const Point2d& q);
};
