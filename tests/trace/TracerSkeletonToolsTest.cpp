// The skeleton helpers that the centre-line mode does not run: corner repair, drawing chains into a
// raster and lengthening chains.
#include "RasterArt.h"
#include "trace/Tracer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TracerSkeletonTools, ACornerPixelIsPutBackOnlyWithInkTwoAwayBothWays)
{
    // The skeleton steps diagonally from (2, 3) to (3, 2) round the corner (3, 3) that the source
    // still has; ink lies two pixels left of (3, 3) and two pixels above it.
    const std::vector<std::string> skeleton = {
        "...#...",
        "...#...",
        "...#...",
        ".##....",
        ".......",
    };
    std::vector<std::string> ink = skeleton;
    ink[3][3] = '#';
    auto source = RasterFromArt(ink);
    Tracer tracer(source.get());
    tracer.work = RasterFromArt(skeleton);
    EXPECT_EQ(tracer.RepairSkeletonCorners(), 1);
    EXPECT_TRUE(IsInkPixel(*tracer.work, 3, 3));

    // Without the ink two pixels up (the arm is one pixel long) nothing is set.
    std::vector<std::string> shortArm = skeleton;
    shortArm[0][3] = shortArm[1][3] = '.';
    std::vector<std::string> shortInk = shortArm;
    shortInk[3][3] = '#';
    auto shortSource = RasterFromArt(shortInk);
    Tracer other(shortSource.get());
    other.work = RasterFromArt(shortArm);
    EXPECT_EQ(other.RepairSkeletonCorners(), 0);
    // Nor where the source is white.
    Tracer white(tracer.work.get());
    white.work = RasterFromArt(skeleton);
    auto blank = RasterFromArt(skeleton);
    white.source = blank.get();
    EXPECT_EQ(white.RepairSkeletonCorners(), 0);
}

TEST(TracerSkeletonTools, ChainsAreDrawnAtTheirTruncatedPointsAndLengthenedOutwards)
{
    auto raster = BlankRaster(12, 8);
    Tracer tracer(raster.get());
    TraceChain& a = tracer.chains.emplace_back();
    a.AppendPoint(2, 2);
    a.AppendPoint(6, 2);
    a.AppendPoint(6.7, 5.9);
    TraceChain& single = tracer.chains.emplace_back();
    single.AppendPoint(9, 1);

    auto drawn = BlankRaster(12, 8);
    SetInkPixel(*drawn, 0, 0, true);
    tracer.DrawChains(*drawn);
    EXPECT_EQ(ArtFromRaster(*drawn), (std::vector<std::string>{
                                         "............",
                                         ".........#..",
                                         "..#...#.....",
                                         "............",
                                         "............",
                                         "......#.....",
                                         "............",
                                         "............",
                                     }));

    tracer.LengthenChains();
    // The head runs left (x difference -4 outwards), the tail runs down by 3.9 and right by 0.7.
    EXPECT_EQ(a.points.front().x, 1.0);
    EXPECT_EQ(a.points.front().y, 2.0);
    EXPECT_DOUBLE_EQ(a.points.back().x, 6.7);
    EXPECT_DOUBLE_EQ(a.points.back().y, 6.9);
    EXPECT_EQ(single.points.front().x, 9.0);
}

} // namespace
