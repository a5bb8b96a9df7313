/*
 * Gives the arc command its drag preview. SetPosition stores the cursor in window pixels and
 * unhides the jig. Draw flips the cursor against the viewport's bottom into world space, and
 * Preview builds the arc the pending step would give from a, b and mode, mostly through the ArcBy*
 * functions. Draw then maps that arc back to pixels and mirrors its angles for the downward y axis
 * before drawing it with XOR.
 */
#include "commands/ArcJig.h"

#include "display/DisplayDevice.h"
#include "display/ViewTransform.h"
#include "drawing/Angle.h"
#include "drawing/Geometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr COLORREF kJigColor = 0xFFFFFF;

bool AroundCentre(const Point2d& centre, const Point2d& start, double sweepOrEnd, bool isSweep, ArcParams& arc)
{
    const double radius = PointDistance(centre, start);
    if (radius == 0.0)
        return false;
    arc.centre = centre;
    arc.radius = radius;
    arc.startAngle = VectorAngle(centre, start);
    // With `isSweep` the value is added to the start angle; otherwise it is the end angle itself.
    arc.endAngle = isSweep ? arc.startAngle + sweepOrEnd : sweepOrEnd;
    return true;
}

// The angle mirrored for the window's downward y axis.
double Mirrored(double angle)
{
    // Mirroring across the x axis turns θ into −θ, written as 2π − θ. For example, π/2 becomes
    // 3π/2.
    angle = kTwoPi - angle;
    NormalizeAngle(angle);
    return angle;
}

}  // namespace

void ArcJig::SetPosition(int32_t x, int32_t y)
{
    cursorX = x;
    cursorY = y;
    hidden = false;
}

bool ArcJig::Preview(const Point2d& cursor, ArcParams& arc) const
{
    switch (mode) {
    case kCentreStartToEnd:
        return AroundCentre(a, b, VectorAngle(a, cursor), false, arc);
    case kCentreStartChord: {
        const double chord = PointDistance(cursor, b);
        // A cursor on the start gives a zero chord and no preview.
        return chord != 0.0 && ArcByChord(a, b, chord, false, arc);
    }
    case kCentreStartAngle:
        // The cursor's direction from the centre is used as the sweep, so a cursor at π/2 previews
        // a quarter arc.
        return AroundCentre(a, b, VectorAngle(a, cursor), true, arc);
    case kThreePoints:
        return ArcFrom3Points(a, b, cursor, arc.centre, arc.radius, arc.startAngle, arc.endAngle);
    case kStartEndCentre:
        arc.centre = cursor;
        arc.radius = PointDistance(a, cursor);
        arc.startAngle = VectorAngle(cursor, a);
        arc.endAngle = VectorAngle(cursor, b);
        return arc.radius != 0.0;
    case kStartEndAngle:
        return ArcByIncludedAngle(a, b, VectorAngle(a, cursor), false, arc);
    case kStartEndDirection:
        return ArcByStartDirection(a, b, cursor, arc);
    case kStartEndRadius:
        // A distance is never negative, so the preview always puts the centre on the left.
        return ArcByRadius(a, b, PointDistance(cursor, b), arc);
    default:
        return false;
    }
}

void ArcJig::Draw(ViewTransform& transform, DisplayDevice& device)
{
    // An unknown mode draws nothing.
    if (hidden || mode < kCentreStartToEnd || mode > kStartEndRadius)
        return;
    const int32_t bottom = transform.GetViewport().y1;
    Point2d cursor;
    // The screen-to-world matrix works with y up, so the pixel y is flipped against the viewport
    // bottom.
    transform.ScreenToWorldMatrix().Apply(cursorX, bottom - cursorY, &cursor.x, &cursor.y);
    ArcParams arc;
    if (!Preview(cursor, arc))
        return;

    device.PenColor(kJigColor);
    device.XorOn();
    int32_t centreX = 0, centreY = 0, radius = 0;
    transform.WorldToScreen(arc.centre.x, arc.centre.y, &centreX, &centreY);
    transform.WorldToPixels(arc.radius, radius);
    const double start = Mirrored(arc.startAngle);
    // The end is raised to at least the start, so the device gets an increasing pair of angles.
    const double end = RaiseAngleToAtLeast(Mirrored(arc.endAngle), start);
    device.Arc(centreX, bottom - centreY, radius, static_cast<float>(start), static_cast<float>(end));
    if (mode == kStartEndCentre) {
        // The line from the centre towards the end point, on to the circle when the end lies inside it.
        const double reach = std::max(PointDistance(cursor, b), arc.radius);
        const Point2d tip = PointOnCircle(cursor, reach, VectorAngle(cursor, b));
        int32_t tipX = 0, tipY = 0;
        transform.WorldToScreen(tip.x, tip.y, &tipX, &tipY);
        device.Line(centreX, bottom - centreY, tipX, bottom - tipY);
    }
    // This undoes the XorOn above.
    device.RopRestore();
}
