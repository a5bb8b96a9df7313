// The colour tables of the entity colour indices 0-255 and their display names.
//
// Indices 0-9 are named colours, 10-249 a ramp of 24 hues (15 degrees apart) at five values and two
// saturations, 250-255 greys. IndexColorTable is what entities draw with: index 7 ("White") is
// black there, because the drawing background is white. PaletteColorTable differs only there and
// is what colour pickers show: index 7 is white.
#pragma once

#include "drawing/ColorRef.h"

#include <array>
#include <string>

extern const std::array<COLORREF, 256> IndexColorTable;
extern const std::array<COLORREF, 256> PaletteColorTable;

// The colour of an index 0-255 (an index outside that range gives black). With a name, the
// colour's language text is stored there: "Red" ... "Dark Gray" for 0-8, "Color <n>" otherwise.
COLORREF IndexColorToRgb(int index, std::string* name = nullptr);
// The same from the palette table (index 7 is white).
COLORREF PaletteColorToRgb(int index, std::string* name = nullptr);
// The palette index nearest to the colour, weighting the components 3 (red), 4 (green), 2 (blue);
// ties keep the lower index.
int NearestPaletteIndex(COLORREF color);
// The first palette index of exactly that colour, or -1; with blackAsWhiteIndex, black gives 7.
int FindPaletteIndex(COLORREF color, bool blackAsWhiteIndex);
