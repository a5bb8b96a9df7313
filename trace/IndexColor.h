// Colours and display names of colour indices for the tracing settings, and two conversions of
// width-series units into printing units.
#pragma once

#include "drawing/ColorRef.h"

#include <cstdint>
#include <string>

// The colour of a colour index (1-255 from the colour table; below 1 means by layer, as 256) and,
// when 'name' is given, its display name. Index 7 is black on a light background of
// TraceSettings and white on a dark one, or always white when 'whiteFor7' is set. Indices outside
// 1-255 answer light grey 0xDEDEDE.
COLORREF GetIndexColor(int32_t index, std::string* name, bool whiteFor7);

// Unit codes of the width series: 0 inch, 1 cm, 2 mm, 3 pixel (a pixel counting as 0.25 mm).
// Both values are converted in place; another unit leaves them unchanged.
void GetUnitScaleTo40thMm(double& a, double& b, int32_t unit);
void GetUnitScaleToPoints(double& a, double& b, int32_t unit);
