/*
 * Maps colour indices to RGB values and display names, and scales pairs of lengths by a unit code
 * into fortieths of a millimetre or into points.
 */
#include "trace/IndexColor.h"

#include "trace/TraceOptions.h"
#include "trace/TraceText.h"

#include "drawing/IndexColorTable.h"

namespace {

constexpr COLORREF kOutsideTableGrey = 0xDEDEDE;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr int32_t kByLayer = 256;

struct ColorName {
    const char* key;
    const char* defaultText;
};

// Names of the indices 1-8.
constexpr ColorName kNamedColors[] = {
    {"clRed", "Red"},       {"clYellow", "Yellow"},   {"clGreen", "green"}, {"clAqua", "Aqua"},
    {"clBlue", "Blue"},     {"clFuchsia", "Fuchsia"}, {"clWhite", "White"}, {"clDarkGray", "Dark Gray"},
};

// Index 7 is drawn so that it shows on the background of the trace settings.
COLORREF ColorOfIndex7()
{
    // COLORREF holds red in the low byte and blue in the third, and the weights make a luminance
    // from 0 to 255: a white background gives about 255, so index 7 is drawn black.
    const COLORREF background = TraceSettings.c_BackGroundColor;
    const double red = background & 0xFF;
    const double green = (background >> 8) & 0xFF;
    const double blue = (background >> 16) & 0xFF;
    const int luminance = static_cast<int>(0.299 * red + 0.587 * green + 0.114 * blue);
    return luminance > 128 ? kBlack : kWhite;
}

std::string NameOfIndex(int32_t index)
{
    // Tested before the named range, so 256 keeps its own name even though index 7 and the others
    // come from the table.
    if (index == kByLayer)
        return TraceText("clByLayer", "Bylayer");
    if (index >= 1 && index <= 8)
        return TraceText(kNamedColors[index - 1].key, kNamedColors[index - 1].defaultText);
    return TraceText("clColor", "Color") + " " + std::to_string(index);
}

void Scale(double& a, double& b, double factor)
{
    a *= factor;
    b *= factor;
}

} // namespace

COLORREF GetIndexColor(int32_t index, std::string* name, bool whiteFor7)
{
    // Every index below 1 falls to ByLayer, so it takes the grey and the ByLayer name.
    if (index < 1)
        index = kByLayer;
    COLORREF color;
    if (index > 255)
        color = kOutsideTableGrey;
    else if (index == 7)
        color = whiteFor7 ? kWhite : ColorOfIndex7();
    else
        color = IndexColorToRgb(index, nullptr);
    if (name)
        *name = NameOfIndex(index);
    return color;
}

void GetUnitScaleTo40thMm(double& a, double& b, int32_t unit)
{
    switch (unit) {
    // The factors follow inches (25.4 × 40 = 1016), centimetres, millimetres and quarter
    // millimetres, the same units the points conversion reads; any other code leaves both values
    // unchanged.
    case 0: Scale(a, b, 1016); break;
    case 1: Scale(a, b, 400); break;
    case 2: Scale(a, b, 40); break;
    case 3: Scale(a, b, 10); break;
    default: break;
    }
}

void GetUnitScaleToPoints(double& a, double& b, int32_t unit)
{
    switch (unit) {
    case 0:
        a = a * 72;
        b = b * 72;
        break;
    case 1:
        a = a / 2.54 * 72;
        b = b / 2.54 * 72;
        break;
    // For example 10 mm gives 10 / 25.4 × 72 ≈ 28.35 points.
    case 2:
        a = a / 25.4 * 72;
        b = b / 25.4 * 72;
        break;
    case 3:
        a = a * 0.25 / 25.4 * 72;
        b = b * 0.25 / 25.4 * 72;
        break;
    default: break;
    }
}
