// Median filter of grey and colour images over an n x n window.
//
// Grey images take the median of the window's values; 16-, 24- and 32-bit images the colour of
// median luminance; other palette images are converted to 8-bit grey first. Window positions
// outside the picture repeat its nearest edge pixel, so a uniform picture stays uniform up to its
// corners.
#pragma once

#include <cstdint>

class ProgressSink;
class RasterImage;

// False for an empty or 1-bit image (those take MedianFilter1Bit) and for a window below 1.
bool ApplyMedianFilter(RasterImage* image, ProgressSink* sink, int n);

// Order of two blue, green, red entries by (11 * blue + 59 * green + 30 * red) / 100.
int CompareLuminance(const uint8_t* a, const uint8_t* b);
int CompareBytes(uint8_t a, uint8_t b);
