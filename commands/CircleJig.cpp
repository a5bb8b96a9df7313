/*
 * Previews the circle the cursor would give. The UI thread stores the cursor in window pixels
 * through SetPosition, and Draw turns that into a world point, asks Preview for centre and radius
 * by mode, and XOR-draws the circle.
 */
#include "commands/CircleJig.h"

#include "display/DisplayDevice.h"
#include "display/ViewTransform.h"
#include "drawing/Geometry.h"

void CircleJig::SetPosition(int32_t x, int32_t y)
{
    cursorX = x;
    cursorY = y;
    // The jig draws nothing until its first cursor position arrives.
    hidden = false;
}

bool CircleJig::Preview(const Point2d& cursor, Point2d& centre, double& radius) const
{
    switch (mode) {
    case kCentreRadius:
        centre = a;
        radius = PointDistance(cursor, a);
        return true;
    case kCentreDiameter:
        centre = a;
        radius = PointDistance(cursor, a) / 2.0;
        return true;
    case kTwoPoints:
        Midpoint(a, cursor, centre);
        radius = PointDistance(a, cursor) / 2.0;
        return true;
    case kThreePoints:
        // Three points that give no circle yield false, and Draw then skips the frame.
        return CircleFrom3Points(a, b, cursor, centre, &radius);
    default:
        return false;
    }
}

void CircleJig::Draw(ViewTransform& transform, DisplayDevice& device)
{
    if (hidden)
        return;
    // Window y runs down, so it is flipped against the viewport's y1 into the transform's world
    // point and flipped again for the screen centre.
    const int32_t bottom = transform.GetViewport().y1;
    Point2d cursor;
    transform.ScreenToWorldMatrix().Apply(cursorX, bottom - cursorY, &cursor.x, &cursor.y);
    Point2d centre;
    double radius = 0.0;
    if (!Preview(cursor, centre, radius))
        return;
    int32_t centreX = 0, centreY = 0, pixels = 0;
    transform.WorldToScreen(centre.x, centre.y, &centreX, &centreY);
    transform.WorldToPixels(radius, pixels);
    device.XorOn();
    device.Circle(centreX, bottom - centreY, pixels);
    device.RopRestore();
}
