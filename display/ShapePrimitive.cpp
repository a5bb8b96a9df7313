/*
 * Turns shape primitives into strokes. Each arc and polyline emits its points scaled by 100 and
 * ends one stroke, and a composite marks the buffer with kind 1 before drawing its primitives in
 * order.
 */
#include "display/ShapePrimitive.h"

#include "display/StrokeBuffer.h"

#include <cmath>
#include <numbers>

namespace {
constexpr double kGlyphUnits = 100.0;
constexpr int kArcChords = 60;
}

void ShapeArc::Draw(StrokeBuffer& buffer) const
{
    const double radius = std::hypot(first_.x - centre_.x, first_.y - centre_.y);
    const double a0 = std::atan2(first_.y - centre_.y, first_.x - centre_.x);
    double a1 = std::atan2(second_.y - centre_.y, second_.x - centre_.x);
    // Pushes the end angle past the start so the arc runs counter-clockwise, and equal angles give
    // a full turn. Example: a0 = 0 and a1 = pi/2 give a step of pi/120.
    while (a1 <= a0)
        a1 += 2.0 * std::numbers::pi;
    const double step = (a1 - a0) / kArcChords;
    // Counted steps rather than a running angle: exactly 61 points, the last on the end angle.
    for (int i = 0; i <= kArcChords; ++i) {
        const double a = i == kArcChords ? a1 : a0 + step * i;
        buffer.AddPoint((centre_.x + radius * std::cos(a)) * kGlyphUnits,
                        (centre_.y + radius * std::sin(a)) * kGlyphUnits, StrokeBuffer::kAppend);
    }
    buffer.EndStroke();
}

void ShapePolyline::Draw(StrokeBuffer& buffer) const
{
    for (const ShapePoint& point : points_)
        buffer.AddPoint(point.x * kGlyphUnits, point.y * kGlyphUnits, StrokeBuffer::kAppend);
    buffer.EndStroke();
}

void ShapeComposite::Draw(StrokeBuffer& buffer) const
{
    buffer.SetKind(1);
    for (const auto& primitive : primitives_)
        primitive->Draw(buffer);
}
