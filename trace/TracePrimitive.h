// Base of the vector primitives a trace produces before they become drawing entities: polylines
// with widths and bulges, circles, arcs, poly-polygons and point lists. A primitive lives in the
// doubly linked list of a TraceResult, which owns it; the post-processing passes work through the
// virtual operations below and dispatch on the type code, not on the dynamic class.
//
// Coordinates are raster pixels (x to the right, y upwards) as doubles; z is carried along as 0.
#pragma once

#include "drawing/Point2d.h"
#include "trace/Point3d.h"
#include "trace/TraceBox.h"

#include <cstdint>

class TraceResult;
struct JunctionEnd;

class TracePrimitive {
public:
    // Type codes. No class of the family carries kLine; the output step knows it.
    enum Type : int32_t {
        kBase = 0,
        kLine = 1,
        kPolyline = 2,
        kCircle = 3,
        kArc = 4,
        kPointList = 6,
        kPolyPolygon = 7,
    };

    // Colour by layer, width 0, length preset to twice the connect distance of the live settings.
    TracePrimitive();
    TracePrimitive(const TracePrimitive&) = delete;
    TracePrimitive& operator=(const TracePrimitive&) = delete;

    virtual void Mark() {}
    virtual ~TracePrimitive() = default;
    virtual Point3d& GetStartPoint(Point3d& out) const;
    virtual Point3d& GetEndPoint(Point3d& out) const;
    virtual double GetZeroValue() const { return 0.0; }
    virtual double GetLength() { return length; }
    virtual int GetVertexCount() const { return 0; }
    virtual bool IsValid() const { return true; }
    virtual bool IsSingleSegment() const { return true; }
    // The point of the selected end and a second point giving the direction in which the figure
    // leaves that end (x and y only). The base leaves both untouched.
    virtual void GetEndDirection(Point3d& endPoint, Point3d& directionPoint) {}
    // Joins the selected end of this primitive with the selected end of `other` (or closes this one
    // when `other` is itself) into a new primitive that the caller owns; null when impossible.
    virtual TracePrimitive* JoinAtEnd(TracePrimitive* other, bool force) { return nullptr; }
    virtual void CloseIfEndsMeet() {}
    virtual void AdjustAngles() {}
    virtual void SetWidth(double w) { width = w; }
    virtual double GetWidth() const { return width; }
    virtual bool IsDegenerate() const { return true; }
    // Rounds the width to the width series of the live settings; scale is pixels per metre.
    virtual void RoundWidth(double scale);
    virtual bool HitsBox(const Point2d& min, const Point2d& max) { return false; }
    // Whether the box (min, max) holds the whole figure. Refreshes the box cache; when the figure
    // has no box, the comparison uses whatever the cache held.
    bool IsInsideBox(const Point2d& min, const Point2d& max);
    // Computes the box into `out` and widens `accumulate` (when given) to include it; false when
    // there is nothing to measure.
    virtual bool GetBoundingBox(TraceBox* accumulate, TraceBox& out) { return false; }
    // Copies the common fields (not the selected end, merged flag, box cache or links); false when
    // memory ran out while copying the figure.
    virtual bool CopyFrom(const TracePrimitive& source);
    // A new primitive of the same class holding a copy; null when it cannot be allocated.
    virtual TracePrimitive* Clone() const { return nullptr; }

    // Clears both list links; the owner's first and last are the caller's business.
    void Unlink()
    {
        next = nullptr;
        prev = nullptr;
    }

    int16_t colour = 256;
    double width = 0.0;
    double length = 0.0;
    TraceResult* owner = nullptr;
    int32_t selectedEnd = 0;   // 0 the start, 1 the end
    int32_t type = kBase;
    bool hitTestEnabled = true;
    int32_t mark = 1;
    bool closed = false;
    bool merged = false;       // consumed by a join; to be deleted by the junction pass
    TraceBox box;              // cache written by IsInsideBox
    TracePrimitive* next = nullptr;
    TracePrimitive* prev = nullptr;
    JunctionEnd* startJunction = nullptr;
    JunctionEnd* endJunction = nullptr;
    // Its place in the custody list of the endpoint index while the index answers for it, else -1.
    int64_t custodySlot = -1;
};

// The straight-line operations that act on a primitive holding a start and an end point. No
// class of the family carries the line type, so this one keeps type 0.
class TraceLine : public TracePrimitive {
public:
    void SetLineStart(double x, double y, double z = 0.0);
    void SetLineEnd(double x, double y, double z = 0.0);
    // The box of the two points; widens `accumulate` when given.
    bool GetLineBox(TraceBox* accumulate, TraceBox& out) const;

    Point3d start;
    Point3d end;
};
