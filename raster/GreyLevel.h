// The two grey levels of a colour. The thresholds and the grey conversion truncate; the histogram
// rounds. Both are formed in double precision in exactly this order: the tracer's binarisation
// and every stored threshold depend on the exact results.
#pragma once

#include <cstdint>

inline uint8_t TruncatedGrey(uint8_t blue, uint8_t green, uint8_t red)
{
    const double grey = blue * 0.114 + (green * 0.587 + red * 0.299);
    return static_cast<uint8_t>(static_cast<int>(grey));
}

inline uint8_t RoundedGrey(uint8_t blue, uint8_t green, uint8_t red)
{
    const int grey = static_cast<int>(red * 0.299 + green * 0.587 + blue * 0.114 + 0.5);
    return static_cast<uint8_t>(grey > 255 ? 255 : grey);
}
