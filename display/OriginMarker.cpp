/*
 * Draws the work-area overlay: a frame round the drawing's extents, whose thick colour follows
 * level, and at the work-area centre a square of four coloured quadrants with a label and x and y
 * axis arrows. World points are turned into screen pixels by the view and then flipped to a y-down
 * viewport. Draw draws the frame first, then the marker only when the centre falls inside the
 * viewport, and leaves pen width 0.
 */
#include "display/OriginMarker.h"

#include "display/DisplayDevice.h"
#include "display/ViewTransform.h"
#include "drawing/DrawingDatabase.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kLabel = "DXF Origin";
constexpr COLORREF kDottedFrame = 0x00B4B4;

}  // namespace

void OriginMarker::Draw(ViewTransform& view, DisplayDevice& device)
{
    if (!database_)
        return;
    const Viewport& viewport = view.GetViewport();
    DrawFrame(view, device);
    device.PenWidth(0);
    const Point2d& centre = database_->WorkAreaCentre();
    int32_t ox = 0, screenY = 0;
    view.WorldToScreen(centre.x, centre.y, &ox, &screenY);
    // WorldToScreen's y grows upwards; subtracting from the viewport's bottom row gives the
    // device's downward y.
    const int32_t oy = viewport.y1 - screenY;
    // Marker arms are a tenth of the shorter viewport side: 800 x 600 gives e 60.
    const int32_t e = std::min(viewport.Width(), viewport.Height()) / 10;
    if (ox >= viewport.x0 && ox <= viewport.x1 && oy >= viewport.y0 && oy <= viewport.y1)
        DrawMarker(device, ox, oy, e);
    device.PenWidth(0);
}

// The work area as a thick frame with a dotted one over it; each edge only when it can be seen.
void OriginMarker::DrawFrame(ViewTransform& view, DisplayDevice& device)
{
    Point2d minimum, maximum;
    database_->GetExtents(minimum, maximum);
    // Extents spanning 1 unit or less in either direction draw no frame.
    if (!(std::fabs(minimum.x - maximum.x) > 1.0 && std::fabs(minimum.y - maximum.y) > 1.0))
        return;
    const Viewport& viewport = view.GetViewport();
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    view.WorldToScreen(minimum.x, minimum.y, &x0, &y0);
    view.WorldToScreen(maximum.x, maximum.y, &x1, &y1);
    y0 = viewport.y1 - y0;
    y1 = viewport.y1 - y1;
    const int32_t left = viewport.x0, right = viewport.x1, top = viewport.y0, bottom = viewport.y1;
    // Each edge is drawn only if its own line lies within the viewport and its span overlaps it.
    const bool bottomEdge = y0 >= top && y0 <= bottom && x0 <= right && x1 >= left;
    const bool rightEdge = x1 >= left && x1 <= right && y0 >= top && y1 <= bottom;
    const bool topEdge = y1 >= top && y1 <= bottom && x0 <= right && x1 >= left;
    const bool leftEdge = x0 >= left && x0 <= right && y0 >= top && y1 <= bottom;
    // Shift moves the start of every edge along its direction, so the dotted pass begins inset
    // pixels later than the thick one.
    const auto edges = [&](int32_t shift) {
        if (bottomEdge)
            device.Line(x0 + shift, y0, x1, y0);
        if (rightEdge)
            device.Line(x1, y0 - shift, x1, y1);
        if (topEdge)
            device.Line(x1 - shift, y1, x0, y1);
        if (leftEdge)
            device.Line(x0, y1 + shift, x0, y0);
    };
    const double t = level / 10.0;
    // Interpolates each channel by level in tenths: level 5 with red 200 to 0 gives 200 - 100 =
    // 100.
    const auto blend = [t](uint8_t from, uint8_t to) { return static_cast<uint32_t>(from + static_cast<int32_t>((to - from) * t)) & 0xFF; };
    // Red lands in the low byte, as COLORREF orders its channels.
    const COLORREF frame = blend(redFrom, redTo) | (blend(greenFrom, greenTo) << 8) | (blend(blueFrom, blueTo) << 16);
    device.PenColor(frame);
    device.PenWidth(5);
    device.PenStyle(0);
    edges(0);
    device.PenColor(kDottedFrame);
    device.PenWidth(0);
    device.PenStyle(1);
    edges(inset);
    device.PenStyle(0);
}

// The four-coloured square, the label and the axis arrows with their letters.
void OriginMarker::DrawMarker(DisplayDevice& device, int32_t ox, int32_t oy, int32_t e)
{
    device.PenColor(color);
    device.TextColor(color);
    int32_t w = 0, h = 0;
    device.MeasureText(kLabel, 36, w, h);
    // The square's half side shrinks as level grows: markerSize 9 gives 9 at level 0 and 4 at
    // level 10.
    const int32_t g = markerSize - level / 2;
    // The label sits right of the square with its bottom row one pixel above the square's top
    // edge.
    device.DrawText(kLabel, QRect(QPoint(ox + g, oy - g - h), QPoint(ox + g + w - 1, oy - g - 1)), 292);
    device.MoveTo(ox - g, oy + g);
    device.LineTo(ox - g, oy - g);
    device.LineTo(ox + g, oy - g);
    device.LineTo(ox + g, oy + g);
    device.LineTo(ox - g, oy + g);
    device.MaskRect(ox - g, oy + g + 1, ox + 1, oy, 0x0000FF);
    device.MaskRect(ox - g, oy - g, ox + 1, oy + 1, 0x00FF00);
    device.MaskRect(ox + g + 1, oy + g + 1, ox, oy, 0xFF0000);
    device.MaskRect(ox + g + 1, oy - g, ox, oy + 1, 0xFF7DFF);
    // The y axis, its head and the letter Y.
    device.MoveTo(ox, oy - e);
    device.LineTo(ox, oy + e / 5);
    const int32_t q = oy - e;
    device.MoveTo(ox - e / 10, q + e / 5);
    device.LineTo(ox, q);
    device.LineTo(ox + e / 10, q + e / 5);
    // The letter Y sits e/5 above the arrow's tip.
    const int32_t r = q - e / 5;
    device.MoveTo(ox - e / 15, r - e / 10);
    device.LineTo(ox, r);
    device.LineTo(ox, r + e / 8);
    device.MoveTo(ox + e / 15, r - e / 10);
    device.LineTo(ox, r);
    // The x axis, its head and the letter X.
    device.MoveTo(ox - e / 5, oy);
    device.LineTo(ox + e, oy);
    const int32_t m = ox + e;
    device.MoveTo(m - e / 5, oy - e / 10);
    device.LineTo(m, oy);
    device.LineTo(m - e / 5, oy + e / 10);
    // The letter X starts e/5 right of the arrow's tip, its strokes reaching k = e/12 each way: e
    // 60 gives 5.
    const int32_t n = m + e / 5;
    const int32_t k = e / 12;
    device.MoveTo(n - k, oy - k);
    device.LineTo(n + k + 1, oy + k + 1);
    device.MoveTo(n + k, oy - k);
    device.LineTo(n - k - 1, oy + k + 1);
}
