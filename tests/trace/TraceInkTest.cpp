#include "RasterArt.h"

#include "trace/TraceInk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Which ink pixel a point falls on decides where the passes may put a line: the rounding must be
// std::lround's to the last bit, halves away from nought included.
TEST(TraceInkTest, NearestWholeRoundsAsTheLibraryDoes)
{
    const double justBelowHalf = std::nextafter(0.5, 0.0);
    const std::vector<double> values = {
        0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 9999.5, -9999.5, 999999999.5, -999999999.5,
        justBelowHalf, -justBelowHalf, std::nextafter(0.5, 1.0), 1.0 - 1e-17, 123456.49999999999,
        // Out of the fast path's range: the library's own answer.
        1e9, -1e9, 3e9, -3e9, std::numeric_limits<double>::infinity(),
    };
    for (const double v : values) {
        SCOPED_TRACE(v);
        EXPECT_EQ(TraceInk::NearestWhole(v), static_cast<int32_t>(std::lround(v)));
    }
    // A sweep across whole numbers and halves, and a hair either side of them.
    for (int i = -4000; i <= 4000; ++i) {
        const double quarter = i / 4.0;
        for (const double v : {quarter, std::nextafter(quarter, -1e9), std::nextafter(quarter, 1e9), i * 0.1}) {
            SCOPED_TRACE(v);
            ASSERT_EQ(TraceInk::NearestWhole(v), static_cast<int32_t>(std::lround(v)));
        }
    }
}

// The point reads the pixel whose centre lies nearest, y counted upwards from the last row, and
// nothing outside the raster.
TEST(TraceInkTest, AtReadsThePixelNearestThePoint)
{
    const auto raster = RasterFromArt({
        "#..#.",
        ".#...",
        "...##",
        "#....",
    });
    const TraceInk ink(*raster);
    for (double x = -1.5; x <= 5.5; x += 0.25) {
        for (double y = -1.5; y <= 4.5; y += 0.25) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            const auto column = static_cast<int32_t>(std::lround(x));
            const auto row = raster->Height() - 1 - static_cast<int32_t>(std::lround(y));
            EXPECT_EQ(ink.At(Point2d(x, y)), IsInkPixel(*raster, column, row));
        }
    }
}

} // namespace
