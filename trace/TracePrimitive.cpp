/*
 * Gives trace primitives their default behaviour: origin endpoints, width rounding to the live
 * width series, a box-containment test through the box cache, and copying of the common fields.
 * TraceLine keeps its length in step with its two points.
 */
#include "trace/TracePrimitive.h"

#include "trace/TraceGeometry.h"
#include "trace/TraceOptions.h"

// For example, a connect distance of 3 presets the length to 6.0.
TracePrimitive::TracePrimitive() : length(2.0 * static_cast<double>(TraceSettings.i_ConDis)) {}

Point3d& TracePrimitive::GetStartPoint(Point3d& out) const
{
    // The base has no geometry, so both ends are reported at the origin.
    out.Set(0.0, 0.0, 0.0);
    return out;
}

Point3d& TracePrimitive::GetEndPoint(Point3d& out) const
{
    out.Set(0.0, 0.0, 0.0);
    return out;
}

void TracePrimitive::RoundWidth(double scale)
{
    width = TraceSettings.s_WidthSeries.Quantize(width, scale);
}

bool TracePrimitive::IsInsideBox(const Point2d& min, const Point2d& max)
{
    // A primitive with hit testing turned off is never inside any box.
    if (!hitTestEnabled)
        return false;
    // A figure without a box leaves the cache as it was, and the test below uses that.
    GetBoundingBox(nullptr, box);
    // The test is inclusive: a box of (1,1)-(4,4) is inside (1,1)-(5,5).
    return min.x <= box.minX && min.y <= box.minY && max.x >= box.maxX && max.y >= box.maxY;
}

bool TracePrimitive::CopyFrom(const TracePrimitive& source)
{
    colour = source.colour;
    type = source.type;
    owner = source.owner;
    closed = source.closed;
    width = source.width;
    length = source.length;
    hitTestEnabled = source.hitTestEnabled;
    // The mark is copied only for polylines; other types keep their own.
    if (type == kPolyline)
        mark = source.mark;
    return true;
}

void TraceLine::SetLineStart(double x, double y, double)
{
    start.x = x;
    start.y = y;
    // The length is recomputed after each endpoint change, and z is ignored.
    length = TracePointDistance(start, end);
}

void TraceLine::SetLineEnd(double x, double y, double)
{
    end.x = x;
    end.y = y;
    length = TracePointDistance(start, end);
}

bool TraceLine::GetLineBox(TraceBox* accumulate, TraceBox& out) const
{
    // Seeding with one point and then including the other gives the right box whichever point is
    // smaller.
    out.SetPoint(start.x, start.y);
    out.Include(end.x, end.y);
    if (accumulate)
        accumulate->Include(out);
    return true;
}
