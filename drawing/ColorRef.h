// Colours as 32-bit values 0x00BBGGRR (red in the low byte), the layout stored in project files,
// the settings store and the display list.
#pragma once

#include <cstdint>

using COLORREF = uint32_t;

constexpr COLORREF MakeColorRef(uint8_t red, uint8_t green, uint8_t blue)
{
    return COLORREF(red) | (COLORREF(green) << 8) | (COLORREF(blue) << 16);
}
constexpr uint8_t RedOf(COLORREF color) { return uint8_t(color & 0xFF); }
constexpr uint8_t GreenOf(COLORREF color) { return uint8_t((color >> 8) & 0xFF); }
constexpr uint8_t BlueOf(COLORREF color) { return uint8_t((color >> 16) & 0xFF); }
