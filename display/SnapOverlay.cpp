/*
 * Paints the cursor overlay on a DisplayDevice: a crosshair and/or box chosen by cursorMode, an
 * optional cursor bitmap, a tooltip, and the object-snap marker with its label. LoadNames must run
 * first, because Draw, DrawTooltip, DrawSnapMarker and SetTooltipText return early until the names
 * table is loaded. Draw clears the stored tooltip rectangle, and DrawTooltip sets it again only
 * when it actually paints one. DrawSnapMarker sets markerLabel only for the tooltip it draws
 * itself, then clears it.
 */
#include "display/SnapOverlay.h"

#include "display/DisplayDevice.h"
#include "display/ViewTransform.h"
#include "drawing/LanguageTable.h"
#include "drawing/Preference.h"

#include <QPainter>

#include <algorithm>

namespace {

// When this bit is set in OSnapMode, the snap box is hidden even if other snap bits are set.
constexpr uint32_t kSnapOff = 0x4000;
constexpr uint32_t kMeasureFlags = 261;  // the tooltip text measured in one line
constexpr uint32_t kTooltipTextFlags = 260;
// Tooltip text longer than this is cut to this many bytes before measuring.
constexpr size_t kMaxTooltipBytes = 511;
constexpr COLORREF kTooltipBack = 0xA5CDCD;
constexpr COLORREF kTooltipText = 0xE1E1E1;
// Matches the fill colour of MakeTooltipBitmap, so the bitmap's background is left out when it is
// drawn.
constexpr COLORREF kTooltipKey = 0xFF00FF;
// Index of the reference-point label in names.
constexpr int32_t kRefPointName = 14;

// Name index of each snap-mode bit.
int32_t NameIndexOf(int32_t mode)
{
    // Gives the same set of bits that DrawMarker accepts. A name is looked up only after
    // DrawMarker succeeds, so -1 never indexes names.
    switch (mode) {
    case 1: return 2;
    case 2: return 3;
    case 4: return 4;
    case 8: return 11;
    case 16: return 5;
    case 32: return 6;
    case 64: return 7;
    case 128: return 8;
    case 256: return 9;
    case 512: return 10;
    default: return -1;
    }
}

void Path(DisplayDevice& device, std::initializer_list<std::pair<int32_t, int32_t>> points)
{
    // The first point is a MoveTo and every later one a LineTo. An empty list draws nothing.
    bool first = true;
    for (const auto& [x, y] : points) {
        if (first)
            device.MoveTo(x, y);
        else
            device.LineTo(x, y);
        first = false;
    }
}

void Square(DisplayDevice& device, int32_t x, int32_t y, int32_t h)
{
    // A closed square with half width h that ends on its starting corner.
    Path(device, {{x - h, y - h}, {x + h, y - h}, {x + h, y + h}, {x - h, y + h}, {x - h, y - h}});
}

void Cross(DisplayDevice& device, int32_t x, int32_t y, int32_t s)
{
    Path(device, {{x - s, y - s}, {x + s + 1, y + s + 1}});
    Path(device, {{x + s, y - s}, {x - s - 1, y + s + 1}});
}

// The marker of one snap-mode bit at (x, y); false for a value that is not a single known bit.
bool DrawMarker(DisplayDevice& device, int32_t mode, int32_t x, int32_t y, int32_t s)
{
    // s is the marker's half size. Every case here returns true, and all other values, including
    // combinations of bits, draw nothing.
    switch (mode) {
    case 1:
        Path(device, {{x - s, y - s}, {x - s, y + s}, {x + s, y + s}, {x + s, y - s}, {x - s, y - s}});
        return true;
    case 2:
        Path(device, {{x - s, y + s}, {x + s, y + s}, {x, y - s}, {x - s, y + s}});
        return true;
    case 4:
        device.Circle(x, y, s + 1);
        return true;
    case 8:
        device.Circle(x, y, s);
        Cross(device, x, y, s);
        return true;
    case 16:
        Path(device, {{x - s, y}, {x, y + s}, {x + s, y}, {x, y - s}, {x - s, y}});
        return true;
    case 32:
        Cross(device, x, y, s);
        return true;
    case 64:
        Path(device, {{x - s, y + s}, {x + 1, y + s}, {x + 1, y + 1}, {x + s, y + 1}, {x + s, y - s}, {x - 1, y - s},
                      {x - 1, y - 1}, {x - s, y - 1}, {x - s, y + s}});
        return true;
    case 128:
        Path(device, {{x - s, y - s}, {x - s, y + s}, {x + s + 1, y + s}});
        Path(device, {{x - s, y}, {x, y}, {x, y + s}});
        return true;
    case 256:
        device.Circle(x, y, s);
        Path(device, {{x + s, y - s}, {x - s - 1, y - s}});
        return true;
    case 512:
        Path(device, {{x - s, y - s}, {x + s, y - s}, {x - s, y + s}, {x + s, y + s}, {x - s, y - s}});
        return true;
    default:
        return false;
    }
}

}  // namespace

// The tooltip bitmap is built once, when the overlay is constructed.
SnapOverlay::SnapOverlay() : tooltipBitmap(MakeTooltipBitmap()) {}

QImage SnapOverlay::MakeTooltipBitmap()
{
    // A downward arrow over a bar in a light rounded square, on the transparent magenta.
    QImage image(13, 13, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    QPainter painter(&image);
    painter.setPen(QColor(160, 160, 160));
    painter.setBrush(QColor(235, 235, 235));
    painter.drawRoundedRect(0, 0, 12, 12, 3, 3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 40, 40));
    const QPoint arrow[] = {QPoint(3, 4), QPoint(10, 4), QPoint(6, 8)};
    painter.drawPolygon(arrow, 3);
    painter.drawRect(3, 9, 7, 1);
    return image;
}

QImage SnapOverlay::MakePanBitmap()
{
    QImage image(16, 14, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    QPainter painter(&image);
    painter.setPen(QColor(0, 0, 0));
    painter.setBrush(QColor(255, 255, 255));
    // Four fingers over a palm.
    for (int finger = 0; finger < 4; ++finger)
        painter.drawRoundedRect(3 + finger * 3, 1 + (finger == 0 || finger == 3 ? 2 : 0), 2, 7, 1, 1);
    painter.drawRoundedRect(3, 6, 11, 7, 2, 2);
    painter.drawRoundedRect(0, 6, 4, 3, 1, 1);
    return image;
}

void SnapOverlay::LoadNames()
{
    // Runs only once, and later calls do nothing.
    if (namesLoaded)
        return;
    struct Name {
        int32_t index;
        const char* key;
        const char* defaultText;
        bool capitalise;
    };
    // Each entry's index is its slot in names, and the key and default text are handed to
    // GetLangString.
    static const Name kNames[] = {
        {2, "EndPoint", "终止点", true},     {3, "MidPoint", "中点", true},       {4, "Center", "中心点", true},
        {5, "Quadrant", "象限点", true},     {6, "Intersection", "交点", true},   {7, "Insertion", "插入点", true},
        {8, "Perpendicular", "", true},      {9, "Tangent", "垂足", true},        {10, "Nearest", "最近点", true},
        {11, "Node", "节点", true},          {12, "OR", "或", false},             {13, "ORS", "或则", false},
        {14, "SP_RefPt", "选取参照点", true},
    };
    for (const Name& name : kNames)
        names[name.index] = GetLangString(name.key, name.defaultText, name.capitalise);
    // OR and ORS are padded with spaces, so SetTooltipText matches ORS only as a word between
    // spaces and appends OR with its spaces.
    names[12] = " " + names[12] + " ";
    names[13] = " " + names[13] + " ";
    namesLoaded = true;
}

void SnapOverlay::SetTooltipText(const char* text)
{
    if (!namesLoaded)
        return;
    // A null text gives an empty prompt, and the checks below then leave it empty.
    prompt = text ? text : "";
    const size_t orAt = prompt.find(names[13]);
    // With orAt > 0, a prompt that begins with the ORS word is kept whole. Otherwise everything
    // from ORS onwards is replaced by the OR word.
    if (orAt != std::string::npos && orAt > 0) {
        prompt.resize(orAt);
        prompt += names[12];
        return;
    }
    const size_t bracket = prompt.find('[');
    // Options in brackets are cut: "Next point [Undo]:" becomes "Next point ", trailing space
    // included.
    if (bracket != std::string::npos && bracket > 0)
        prompt.resize(bracket);
}

void SnapOverlay::Draw(ViewTransform& view, DisplayDevice& device)
{
    tooltipLeft = tooltipTop = tooltipRight = tooltipBottom = 0;  // set again when this paint shows one
    if (!namesLoaded)
        return;
    const Preference& preference = GetPreference();
    device.PenColor(preference.CursorColor);
    // Mode 0 draws no cursor shape. The other modes are drawn between XorOn and the RopRestore
    // below.
    if (cursorMode != 0) {
        device.XorOn();
        device.PenStyle(0);
        const Viewport& viewport = view.GetViewport();
        // The arm starts as the longer viewport side, so at CursorSize 100 the crosshair crosses
        // the whole view. Otherwise it is scaled: side 800 and size 5 give 800 × 5 / 200 = 20
        // pixels each way.
        int32_t arm = std::max(viewport.Width(), viewport.Height());
        if (preference.CursorSize != 100)
            arm = arm * preference.CursorSize / 200;
        const auto crosshair = [&] {
            device.Line(cursorX, cursorY - arm, cursorX, cursorY + arm);
            device.Line(cursorX - arm, cursorY, cursorX + arm, cursorY);
        };
        // Mode 1 draws a crosshair, mode 2 a pick box, mode 3 both, and mode 4 a crosshair plus
        // the snap box when a snap mode is on and not switched off.
        switch (cursorMode) {
        case 1:
            crosshair();
            break;
        case 2:
            Square(device, cursorX, cursorY, preference.HalfSelBoxWidth);
            break;
        case 3:
            crosshair();
            Square(device, cursorX, cursorY, preference.HalfSelBoxWidth);
            break;
        case 4:
            crosshair();
            if (preference.OSnapMode != 0 && !(preference.OSnapMode & kSnapOff))
                Square(device, cursorX, cursorY, preference.HalfOSnapBoxWidth);
            break;
        default:
            break;
        }
        device.RopRestore();
    }
    if (!cursorBitmap.isNull())
        device.DrawBitmapTransparent(cursorBitmap, cursorX, cursorY, cursorBitmapKey);
    if (!markerLabel.empty() || referencePoint || !prompt.empty())
        DrawTooltip(view, device);
    // The marker is drawn after the tooltip, and it paints its own label tooltip over the last
    // one.
    if (snapMode != 0)
        DrawSnapMarker(view, device);
}

void SnapOverlay::DrawTooltip(ViewTransform& view, DisplayDevice& device)
{
    if (!namesLoaded)
        return;
    std::string text;
    bool withBitmap = false;
    // A reference point shows its name plus ",label". Without a label or snap, the prompt is shown
    // with the optional bitmap. Otherwise the label is shown, and an empty label returns below.
    if (referencePoint) {
        text = names[kRefPointName];
        if (!markerLabel.empty())
            text += "," + markerLabel;
    } else if (markerLabel.empty() && snapMode == 0) {
        text = prompt;
        withBitmap = showPromptBitmap && !tooltipBitmap.isNull();
    } else {
        text = markerLabel;
    }
    if (text.size() > kMaxTooltipBytes)
        text.resize(kMaxTooltipBytes);
    if (text.empty())
        return;
    int32_t w = 0, h = 0;
    device.MeasureText(text, kMeasureFlags, w, h);
    if (withBitmap)
        w += tooltipBitmap.width();
    const int32_t a = GetPreference().HalfSelBoxWidth;
    const Viewport& viewport = view.GetViewport();
    // The box is placed below and right of the cursor, past the half pick box plus 2, with 4
    // pixels of padding.
    int32_t left = cursorX + a + 2;
    int32_t top = cursorY + a + 2;
    int32_t right = left + w + 4;
    int32_t bottom = top + h + 4;
    // If the box crosses the right edge, it moves left so that it ends 2 pixels inside: with x1
    // 500, cursorX 480, a 5 and w 60, it becomes 434 to 498. It is pinned at 0 when the view is
    // too narrow.
    if (right > viewport.x1) {
        right = viewport.x1 - 2;
        left = viewport.x1 - w - 6;
        if (left < 0) {
            left = 0;
            right = w + 4;
        }
    }
    if (bottom > viewport.y1) {
        bottom = viewport.y1 - 2;
        top = viewport.y1 - h - 6;
        if (top < 0) {
            top = 0;
            bottom = h + 4;
        }
    }
    device.MaskRect(left, top, right, bottom, kTooltipBack);
    device.TextColor(kTooltipText);
    // The text is inset by 2. The stored rectangle keeps the inset left and top, but the outer
    // right and bottom.
    left += 2;
    top += 2;
    device.DrawText(text, QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), kTooltipTextFlags);
    tooltipLeft = left;
    tooltipBottom = bottom;
    tooltipRight = right;
    tooltipTop = top;
    if (withBitmap) {
        // The bitmap sits against the right edge, centred vertically.
        device.DrawBitmapTransparent(tooltipBitmap, right - tooltipBitmap.width() - 2,
                                     (bottom + top - tooltipBitmap.height()) / 2, kTooltipKey);
    }
}

void SnapOverlay::DrawSnapMarker(ViewTransform& view, DisplayDevice& device)
{
    if (!namesLoaded)
        return;
    const Preference& preference = GetPreference();
    device.XorOn();
    device.PenColor(preference.OSnapMarkerColor);
    device.PenWidth(2);
    int32_t x = 0, screenY = 0;
    view.WorldToScreen(snapPoint.x, snapPoint.y, &x, &screenY);
    // Screen rows are counted from viewport.y1, so the marker is drawn at y1 minus the transformed
    // row.
    const int32_t y = view.GetViewport().y1 - screenY;
    if (DrawMarker(device, snapMode, x, y, preference.OSnapMarkerSize)) {
        markerLabel = names[NameIndexOf(snapMode)];
        device.PenColor(0xFFFFFF);
        DrawTooltip(view, device);
    }
    // The raster operation and pen width are restored, and the label is cleared, so this marker's
    // name never lasts beyond this call.
    device.RopRestore();
    device.PenWidth(0);
    markerLabel.clear();
}
