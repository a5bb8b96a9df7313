// RasterEngine: the in-place colour, brightness and template operations of the raster pages.
//
// A page makes one on the stack for one operation over a raster (not owned) with an optional
// ProgressSink (not owned). Each operation reports one step of range 100 and polls the sink's cancel
// between rows; a cancelled operation returns false and may have changed part of the raster, so a
// caller that works on the whole picture keeps its undo record to put the picture back.
#pragma once

#include <cstdint>

class ProgressSink;
class RasterImage;

// A convolution template: coefficient k lies in row k / width, column k % width.
struct TemplateWindow {
    int32_t width = 3;
    int32_t height = 3;
    int32_t centreX = 1;
    int32_t centreY = 1;
    const double* coefficients = nullptr;  // width * height values
    double factor = 1.0;

    // Square of side 3 or 5 with the centre inside it and coefficients given; anything else would read
    // outside the coefficients or write outside the picture.
    bool IsValid() const;
};

class RasterEngine {
public:
    RasterEngine(RasterImage* raster, ProgressSink* progress) : raster_(raster), progress_(progress) {}

    // Colours (red in the low byte) within `bound` of the source colour by WeightedColorDistance take
    // the new colour: every pixel above 8 bits per pixel, every palette entry otherwise. False for a
    // 1-bit raster or a palette raster without palette.
    bool ReplaceColor(uint32_t sourceColor, uint32_t newColor, int32_t bound);
    // Brightness and contrast in -100 .. 100 on every channel (palette entries up to 8 bits per pixel).
    bool AdjustBrightnessContrast(int32_t brightness, int32_t contrast);
    // Weighted sum of the neighbourhood of the unfiltered picture times the factor, made positive and
    // saturated at 255; pixels the window cannot cover keep their values. A palette raster becomes
    // 8-bit grey first. False for a 1-bit raster or an invalid window.
    bool ApplyTemplate(const TemplateWindow& window);

private:
    RasterImage* raster_;
    ProgressSink* progress_;
};

// The value of one channel after brightness and contrast (both already checked).
uint8_t MapBrightnessContrast(uint8_t value, int32_t brightness, int32_t contrast);
