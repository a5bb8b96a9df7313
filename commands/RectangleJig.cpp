/*
 * Draws the rectangle command's drag preview. SetPosition stores the cursor and makes the jig
 * visible. Draw maps the base point to pixels and XOR-draws either a shaded box from the base to
 * the cursor or, in centre mode, a shaded square around the base with its diagonals.
 */
#include "commands/RectangleJig.h"

#include "display/DisplayDevice.h"
#include "display/ViewTransform.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr COLORREF kPenColor = 0xFFFFFF;
constexpr COLORREF kShadeColor = 0xC0C0C0;
constexpr COLORREF kBorderColor = 0x000000;
constexpr int32_t kShadePercent = 30;

}  // namespace

void RectangleJig::SetPosition(int32_t x, int32_t y)
{
    cursorX = x;
    cursorY = y;
    hidden = false;
}

void RectangleJig::Draw(ViewTransform& transform, DisplayDevice& device)
{
    if (hidden)
        return;
    const int32_t bottom = transform.GetViewport().y1;
    int32_t sx = 0, sy = 0;  // the base point in pixels, y up
    transform.WorldToScreen(base.x, base.y, &sx, &sy);
    // The cursor arrives with y counted down, so subtracting it from the viewport's y1 puts it in
    // the base point's y-up frame; for example, y1 = 600 and cursorY = 100 give 500.
    const int32_t cy = bottom - cursorY;
    device.PenColor(kPenColor);
    device.XorOn();
    if (mode == kCornerMode) {
        device.BlendRect(sx, sy, cursorX, cy, kShadeColor, kShadePercent, false, kBorderColor);
    } else {
        const int32_t d = std::max(std::abs(sx - cursorX), std::abs(sy - cy));
        // The diagonals in window pixels (y down), then the shaded square with its border.
        device.Line(sx - d, bottom - sy - d, sx + d, bottom - sy + d);
        device.Line(sx - d, bottom - sy + d, sx + d, bottom - sy - d);
        device.BlendRect(sx - d, sy - d, sx + d, sy + d, kShadeColor, kShadePercent, true, kBorderColor);
    }
    device.RopRestore();
}
