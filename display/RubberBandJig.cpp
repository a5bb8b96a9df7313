/*
 * Draws the rubber band as an XOR overlay. The base point and the stored vertices are world
 * coordinates turned into window pixels, while the cursor is already in window pixels. The mode
 * picks a line, rectangle, highlighted box, polygon, circle or polyline between them. Dashed modes
 * switch the pen style for the drawing and back to solid after it, and RopRestore ends the XOR
 * drawing.
 */
#include "display/RubberBandJig.h"

#include "display/DisplayDevice.h"
#include "display/ViewTransform.h"

#include <QPoint>

#include <cmath>
#include <vector>

void RubberBandJig::Draw(ViewTransform& view, DisplayDevice& device)
{
    if (hidden)
        return;
    device.PenColor(color);
    device.XorOn();
    const Viewport& viewport = view.GetViewport();
    const auto toPixel = [&](const Point2d& world) {
        int32_t x = 0, y = 0;
        view.WorldToScreen(world.x, world.y, &x, &y);
        // Flips WorldToScreen's y within the viewport height so the point shares the cursor's
        // pixel frame: with a height of 600, y 100 becomes 500.
        return QPoint(x, viewport.y1 - viewport.y0 - y);
    };
    const QPoint b = toPixel(base);
    const int32_t cx = cursorX;
    const int32_t cy = cursorY;
    const bool dotted = mode == 2 || mode == 3 || mode == 6 || mode == 8 || mode == 10 || mode == 12;
    if (dotted)
        device.PenStyle(1);
    switch (mode) {
    case 1:
    case 2:
        device.MoveTo(b.x(), b.y());
        device.LineTo(cx, cy);
        break;
    case 3:
    case 4:
        device.MoveTo(b.x(), b.y());
        device.LineTo(b.x(), cy);
        device.LineTo(cx, cy);
        device.LineTo(cx, b.y());
        device.LineTo(b.x(), b.y());
        break;
    case 5:
        // The box is dashed only while the cursor lies left of the base point.
        device.PenStyle(cx < b.x() ? 1 : 0);
        device.HiliteRect(b.x(), b.y(), cx, cy);
        break;
    case 6:
    case 7:
        device.HiliteRect(b.x(), b.y(), cx, cy);
        break;
    case 8:
    case 9: {
        // Before the first vertex there is no polygon to show.
        if (vertices.Count() == 0)
            break;
        std::vector<QPoint> pixels;
        pixels.reserve(static_cast<size_t>(vertices.Count()) + 1);
        for (int32_t i = 0; i < vertices.Count(); ++i)
            pixels.push_back(toPixel(vertices.Data()[i]));
        // The cursor closes the list as the polygon's moving last vertex.
        pixels.emplace_back(cx, cy);
        device.HilitePolygon(pixels.data(), static_cast<int32_t>(pixels.size()));
        break;
    }
    case 10:
    case 11: {
        const double dx = cx - b.x();
        const double dy = cy - b.y();
        // The radius is the pixel distance from base to cursor, truncated: a cursor 3 right of and
        // 4 below the base gives 5.
        device.HiliteCircle(b.x(), b.y(), static_cast<int32_t>(std::sqrt(dx * dx + dy * dy)));
        break;
    }
    case 12:
        if (vertices.Count() == 0)
            break;
        for (int32_t i = 0; i < vertices.Count(); ++i) {
            const QPoint p = toPixel(vertices.Data()[i]);
            if (i == 0)
                device.MoveTo(p.x(), p.y());
            else
                device.LineTo(p.x(), p.y());
        }
        device.LineTo(cx, cy);
        break;
    default:
        break;
    }
    if (dotted)
        device.PenStyle(0);
    device.RopRestore();
}
