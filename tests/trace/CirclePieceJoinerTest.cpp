#include "RasterArt.h"
#include "TraceSettingsGuard.h"
#include "TracedResult.h"

#include "trace/CirclePieceJoiner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

namespace {

// Ink on every pixel within half the width of the circle.
void DrawRing(RasterImage& raster, double cx, double cy, double radius, double width)
{
    const double reach = radius + width;
    for (auto y = static_cast<int32_t>(cy - reach); y <= cy + reach; ++y) {
        for (auto x = static_cast<int32_t>(cx - reach); x <= cx + reach; ++x) {
            if (std::fabs(std::hypot(x - cx, y - cy) - radius) <= width / 2)
                SetInkPixelChecked(raster, x, y, true);
        }
    }
}

// Rings of many sizes and widths, each cut by strokes through it, some of them crossing near its
// ink, and a few arcs that are no circles.
std::unique_ptr<RasterImage> CutRings(uint32_t seed)
{
    std::mt19937 rng(seed);
    const auto uniform = [&](double low, double high) { return std::uniform_real_distribution<>(low, high)(rng); };
    auto raster = BlankRaster(640, 480);
    for (int i = 0; i < 14; ++i) {
        const double cx = uniform(80, 560), cy = uniform(80, 400), radius = uniform(10, 75), width = uniform(1, 4.5);
        if (i % 5 == 4) {
            // A ring with a quarter missing: an arc.
            DrawRing(*raster, cx, cy, radius, width);
            FillRect(*raster, static_cast<int32_t>(cx), static_cast<int32_t>(cy - radius - width),
                     static_cast<int32_t>(radius + width + 1), static_cast<int32_t>(radius + width));
            continue;
        }
        DrawRing(*raster, cx, cy, radius, width);
        for (int stroke = 1 + i % 4; stroke > 0; --stroke) {
            const double a = uniform(0, 6.3), offset = uniform(-0.8, 0.8) * radius;
            const double nx = -std::sin(a), ny = std::cos(a);
            const double mx = cx + offset * nx, my = cy + offset * ny, half = 1.6 * radius;
            DrawThickLine(*raster, mx - half * std::cos(a), my - half * std::sin(a), mx + half * std::cos(a),
                          my + half * std::sin(a), uniform(1, 4));
        }
    }
    return raster;
}

} // namespace

// The joiner works out the pieces' circles and its looks at the ink ahead on several threads; it
// joins the same circles as when it works everything out in turn on one thread.
TEST(CirclePieceJoiner, WorkingAheadOnThreadsJoinsWhatOneThreadJoins)
{
    TraceSettingsGuard guard;
    TraceSettings.SetDefaults();
    TraceSettings.i_AutoTraceWhat = TraceOptions::kCenterLine;
    int joinedInAll = 0;
    for (const uint32_t seed : {3u, 17u, 46u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::unique_ptr<RasterImage> raster = CutRings(seed);
        const double radiusLimit = std::max(raster->Width(), raster->Height());
        std::unique_ptr<TraceResult> inTurn = TracedUpTo(*raster, TracedPass::kJoining);
        const std::string before = Described(*inTurn);
        const int joined = CirclePieceJoiner(*raster, radiusLimit, 1).Join(*inTurn);
        ASSERT_GE(joined, 0);
        joinedInAll += joined;
        const std::string expected = Described(*inTurn);
        EXPECT_NE(expected, before);
        for (const int32_t threads : {4, 0}) {
            std::unique_ptr<TraceResult> ahead = TracedUpTo(*raster, TracedPass::kJoining);
            EXPECT_EQ(Described(*ahead), before);
            EXPECT_EQ(CirclePieceJoiner(*raster, radiusLimit, threads).Join(*ahead), joined);
            EXPECT_EQ(Described(*ahead), expected) << threads << " threads";
        }
    }
    EXPECT_GE(joinedInAll, 10);
}
