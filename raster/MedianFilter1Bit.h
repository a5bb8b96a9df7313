// Majority filter of a 1-bit image over an n x n window, with sliding column counts.
#pragma once

#include <cstdint>

class ProgressSink;
class RasterImage;

class MedianFilter1Bit {
public:
    // Window n x n; a pixel becomes ink when more than ((n * n) - 1) / 2 window pixels are ink.
    void SetSize(int n);
    // Pixels closer than (n - 1) / 2 to a border keep their values. Clears the thinned flag.
    bool Apply(RasterImage* image, ProgressSink* sink);

    int WindowWidth() const { return windowWidth_; }
    int MajorityBound() const { return majorityBound_; }

private:
    uint8_t area_ = 9;
    uint8_t majorityBound_ = 4;
    uint8_t windowWidth_ = 3;
    uint8_t windowHeight_ = 3;
};
