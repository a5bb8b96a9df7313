/*
 * Keeps one glyph's points in order and, for each finished stroke, how many of them it has.
 * openCount_ counts the points added since the last stroke end.
 */
#include "display/StrokeBuffer.h"

#include <algorithm>

void StrokeBuffer::AddPoint(double x, double y, int32_t flag)
{
    // A point that cannot be stored is dropped uncounted, so stroke lengths add up to stored
    // points only.
    if (!points_.Add(Point2d(x, y)))
        return;
    ++openCount_;
    if (flag == kEndStroke)
        EndStroke();
}

void StrokeBuffer::EndStroke()
{
    // The open count is reset only when the length was stored; otherwise those points stay open.
    if (strokeLengths_.Add(openCount_))
        openCount_ = 0;
}

void StrokeBuffer::GetExtents(Point2d& minimum, Point2d& maximum) const
{
    if (points_.IsEmpty()) {
        minimum = Point2d();
        maximum = Point2d();
        return;
    }
    minimum = maximum = points_[0];
    for (const Point2d& point : points_) {
        minimum.x = std::min(minimum.x, point.x);
        minimum.y = std::min(minimum.y, point.y);
        maximum.x = std::max(maximum.x, point.x);
        maximum.y = std::max(maximum.y, point.y);
    }
}

void StrokeBuffer::Clear()
{
    kind_ = 0;
    points_.Clear();
    strokeLengths_.Clear();
    openCount_ = 0;
}
