// Row-wise grey levels shared by the raster operations (truncated grey, see GreyLevel.h).
#pragma once

#include <cstdint>

class RasterImage;

// The grey of every palette index of a 1-, 4- or 8-bit image (at 1 bit: background 255, ink 0).
void RasterGreyTable(const RasterImage& image, uint8_t* table);
// The grey of `count` pixels of picture row y from column x0; greyOfIndex from RasterGreyTable.
void RasterGreyRow(const RasterImage& image, const uint8_t* greyOfIndex, int32_t y, int32_t x0, int32_t count,
                   uint8_t* out);
