// Helpers of the raster tests: small rasters made in code, the recording progress sink and the
// capture of the raster subsystem's user messages.
#pragma once

#include "common/RecordingSink.h"
#include "raster/RasterImage.h"
#include "raster/RasterMessage.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Collects the user messages of the raster subsystem while alive (instead of message boxes).
class MessageCapture {
public:
    MessageCapture() { previous_ = SetRasterMessageHandler(&Record); Texts().clear(); }
    ~MessageCapture() { SetRasterMessageHandler(previous_); }
    static std::vector<std::string>& Texts()
    {
        static std::vector<std::string> texts;
        return texts;
    }

private:
    static void Record(const std::string& text) { Texts().push_back(text); }
    RasterMessageHandler previous_ = nullptr;
};

// An 8-bit grey-ramp image from rows of values, top row first.
inline void MakeGray(RasterImage& image, const std::vector<std::vector<int>>& rows)
{
    const int32_t height = static_cast<int32_t>(rows.size());
    const int32_t width = static_cast<int32_t>(rows.front().size());
    ASSERT_TRUE(image.Create(width, height, 8));
    image.SetGrayRampPalette();
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            image.SetPixel(x, y, static_cast<uint32_t>(rows[y][x]));
}

inline void MakeUniformGray(RasterImage& image, int32_t width, int32_t height, int value)
{
    ASSERT_TRUE(image.Create(width, height, 8));
    image.SetGrayRampPalette();
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            image.SetPixel(x, y, static_cast<uint32_t>(value));
}

// A 1-bit image from text rows: '#' is ink, anything else background.
inline void MakeBits(RasterImage& image, const std::vector<std::string>& rows)
{
    const int32_t height = static_cast<int32_t>(rows.size());
    const int32_t width = static_cast<int32_t>(rows.front().size());
    ASSERT_TRUE(image.Create(width, height, 1));
    image.Fill(0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            image.SetPixel(x, y, rows[y][x] == '#' ? 1 : 0);
}

inline std::vector<std::string> BitsOf(const RasterImage& image)
{
    std::vector<std::string> rows;
    for (int32_t y = 0; y < image.Height(); ++y) {
        std::string row;
        for (int32_t x = 0; x < image.Width(); ++x)
            row += image.GetPixel(x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

inline std::vector<std::vector<int>> GrayOf(const RasterImage& image)
{
    std::vector<std::vector<int>> rows;
    for (int32_t y = 0; y < image.Height(); ++y) {
        std::vector<int> row;
        for (int32_t x = 0; x < image.Width(); ++x)
            row.push_back(image.GetPixel(x, y));
        rows.push_back(row);
    }
    return rows;
}

// A 24-bit image whose pixel (x, y) is blue x, green y, red x + y.
inline void MakeGradient24(RasterImage& image, int32_t width, int32_t height)
{
    ASSERT_TRUE(image.Create(width, height, 24));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            image.SetPixelRGB(x, y, uint8_t(x + y), uint8_t(y), uint8_t(x));
}

inline uint32_t ColourAt(const RasterImage& image, int32_t x, int32_t y)
{
    uint8_t r = 0, g = 0, b = 0;
    image.GetPixelRGB(x, y, r, g, b);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}
