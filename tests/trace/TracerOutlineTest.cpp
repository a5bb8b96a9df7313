// Outline tracing, region analysis and hatch fill.
#include "OutlineReference.h"
#include "RasterArt.h"
#include "common/RecordingSink.h"
#include "TraceTestSupport.h"
#include "drawing/RecordingDevice.h"
#include "platform/Messages.h"
#include "trace/Tracer.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<double, double>>;

// Plain coordinate pairs, so EXPECT_EQ can compare whole chains and print them on a mismatch.
Points PointsOf(const TraceChain& chain)
{
    Points points;
    for (const TracePoint& p : chain.points)
        points.emplace_back(p.x, p.y);
    return points;
}

// Each test gets its own settings store and its own list of message boxes through TraceStoreTest.
class TracerOutlineTest : public TraceStoreTest {};

// The outline runs on pixel corners, half a pixel from the centre, and closes by repeating its
// first point.
TEST_F(TracerOutlineTest, ASinglePixelIsOneClosedChainRoundItsCorners)
{
    auto raster = BlankRaster(10, 10);
    SetInkPixel(*raster, 5, 5, true);
    Tracer tracer(raster.get());
    ASSERT_TRUE(tracer.TraceOutline(nullptr, nullptr));
    ASSERT_EQ(tracer.chains.size(), 1u);
    const TraceChain& c = tracer.chains.front();
    EXPECT_TRUE(c.closed);
    EXPECT_FALSE(c.hole);
    EXPECT_EQ(PointsOf(c), (Points{{5.5, 5.5}, {4.5, 5.5}, {4.5, 4.5}, {5.5, 4.5}, {5.5, 5.5}}));
}

// Pixels that touch only at a corner join into one chain, which passes the shared corner (3.5,
// 3.5) twice.
TEST_F(TracerOutlineTest, TwoPixelsTouchingAtACornerPassTheSharedCornerTwice)
{
    auto raster = BlankRaster(8, 8);
    SetInkPixel(*raster, 3, 3, true);
    SetInkPixel(*raster, 4, 4, true);
    Tracer tracer(raster.get());
    ASSERT_TRUE(tracer.TraceOutline(nullptr, nullptr));
    ASSERT_EQ(tracer.chains.size(), 1u);
    EXPECT_EQ(PointsOf(tracer.chains.front()), (Points{{4.5, 4.5}, {3.5, 4.5}, {3.5, 3.5}, {2.5, 3.5}, {2.5, 2.5},
                                                      {3.5, 2.5}, {3.5, 3.5}, {4.5, 3.5}, {4.5, 4.5}}));
}

// The 4×3 block starting at pixel 0 ends at pixels 3 and 2, so its outline reaches −0.5 on the
// outside of the raster.
TEST_F(TracerOutlineTest, InkTouchingTheBorderClosesAlongTheWhiteFrame)
{
    auto raster = BlankRaster(10, 10);
    FillRect(*raster, 0, 0, 4, 3);
    Tracer tracer(raster.get());
    ASSERT_TRUE(tracer.TraceOutline(nullptr, nullptr));
    ASSERT_EQ(tracer.chains.size(), 1u);
    const TraceChain& c = tracer.chains.front();
    EXPECT_TRUE(c.closed);
    double minX, minY, maxX, maxY;
    c.GetBox(minX, minY, maxX, maxY);
    EXPECT_EQ(minX, -0.5);
    EXPECT_EQ(minY, -0.5);
    EXPECT_EQ(maxX, 3.5);
    EXPECT_EQ(maxY, 2.5);
}

TEST_F(TracerOutlineTest, ASquareWithAHoleIsOneRegionWithOneHoleAndReversedChains)
{
    auto raster = BlankRaster(16, 16);
    // Ink covers the pixels 2..11, so the outer outline lies on 1.5 and 11.5. The cleared 2×2
    // block at 6..7 gives the hole outline on 5.5 and 7.5.
    FillRect(*raster, 2, 2, 10, 10);
    for (int y = 6; y <= 7; ++y)
        for (int x = 6; x <= 7; ++x)
            SetInkPixel(*raster, x, y, false);
    const std::vector<std::string> before = ArtFromRaster(*raster);

    Tracer plain(raster.get());
    ASSERT_TRUE(plain.TraceOutline(nullptr, nullptr));
    ASSERT_EQ(plain.chains.size(), 2u);
    EXPECT_EQ(PointsOf(plain.chains.front()), (Points{{11.5, 11.5}, {1.5, 11.5}, {1.5, 1.5}, {11.5, 1.5}, {11.5, 11.5}}));
    EXPECT_EQ(PointsOf(plain.chains.back()),
              (Points{{6.5, 7.5}, {7.5, 7.5}, {7.5, 5.5}, {5.5, 5.5}, {5.5, 7.5}, {6.5, 7.5}}));
    EXPECT_TRUE(plain.chains.back().hole);

    // A trace that collects regions also reverses the outer chain. It keeps the start point and
    // walks the corners the other way.
    Tracer tracer(raster.get());
    TraceRegionList regions;
    ASSERT_TRUE(tracer.TraceOutline(nullptr, &regions));
    ASSERT_EQ(regions.size(), 1u);
    ASSERT_EQ(regions.front().holes.size(), 1u);
    // The region's hole points at the chain the tracer owns, not at a copy.
    EXPECT_EQ(regions.front().holes[0], &tracer.chains.back());
    EXPECT_EQ(PointsOf(tracer.chains.front()), (Points{{11.5, 11.5}, {11.5, 1.5}, {1.5, 1.5}, {1.5, 11.5}, {11.5, 11.5}}));
    EXPECT_TRUE(messages_.empty());
    // The pixels stay, the ink shows faded.
    EXPECT_EQ(ArtFromRaster(*raster), before);
    ASSERT_NE(raster->Palette(), nullptr);
    // Palette entry 1 shows the ink; a red value of 220 is the faded look. The cancel test below
    // checks it is left alone.
    EXPECT_EQ(raster->Palette()[1].rgbRed, 220);
}

TEST_F(TracerOutlineTest, AHoleWhoseInkTouchesTheLeftBorderIsAttachedWithoutAnError)
{
    auto raster = BlankRaster(16, 16);
    FillRect(*raster, 0, 2, 10, 10);
    for (int y = 6; y <= 7; ++y)
        for (int x = 4; x <= 5; ++x)
            SetInkPixel(*raster, x, y, false);
    Tracer tracer(raster.get());
    TraceRegionList regions;
    ASSERT_TRUE(tracer.TraceOutline(nullptr, &regions));
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions.front().holes.size(), 1u);
    EXPECT_TRUE(messages_.empty());
}

// The outer frame with its empty inside is one region. The small ring inside that empty area is a
// second region with its own hole.
TEST_F(TracerOutlineTest, AnIslandInsideAHoleIsItsOwnRegion)
{
    auto raster = RasterFromArt({
        "..............",
        ".############.",
        ".#..........#.",
        ".#..####....#.",
        ".#..#..#....#.",
        ".#..####....#.",
        ".#..........#.",
        ".############.",
        "..............",
    });
    Tracer tracer(raster.get());
    TraceRegionList regions;
    ASSERT_TRUE(tracer.TraceOutline(nullptr, &regions));
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions.front().holes.size(), 1u);
    EXPECT_EQ(regions.back().holes.size(), 1u);
}

TEST_F(TracerOutlineTest, TheFastEdgePassGivesTheLiteralPassesChains)
{
    // A fixed seed gives the same 150 rasters on every run. Widths run 24..113 and heights 12..51,
    // and the failing index is printed.
    std::mt19937 rng(21);
    for (int i = 0; i < 150; ++i) {
        auto raster = RandomDrawing(rng, 24 + static_cast<int32_t>(rng() % 90), 12 + static_cast<int32_t>(rng() % 40));
        const TraceChainList expected = outline_reference::TraceEdges(*raster);
        Tracer tracer(raster.get());
        ASSERT_TRUE(tracer.TraceOutline(nullptr, nullptr));
        ASSERT_EQ(tracer.chains.size(), expected.size()) << i;
        auto e = expected.begin();
        for (const TraceChain& c : tracer.chains) {
            ASSERT_EQ(PointsOf(c), PointsOf(*e)) << i;
            EXPECT_EQ(c.closed, e->closed);
            EXPECT_EQ(c.hole, e->hole);
            ++e;
        }
    }
}

TEST_F(TracerOutlineTest, ACancelEndsTheEdgePassWithoutFading)
{
    auto raster = BlankRaster(20, 20);
    FillRect(*raster, 2, 2, 10, 10);
    RecordingSink sink;
    // The sink cancels at its third poll, so the trace stops early, reports failure and posts one
    // result.
    sink.cancelAtPoll = 3;
    Tracer tracer(raster.get());
    EXPECT_FALSE(tracer.TraceOutline(&sink, nullptr));
    ASSERT_EQ(sink.posted.size(), 1u);
    EXPECT_EQ(sink.posted[0].code, PROCESS_RESULT_CANCELLED);
    ASSERT_NE(raster->Palette(), nullptr);
    EXPECT_NE(raster->Palette()[1].rgbRed, 220);
}

// The pattern lines as {x0, y0, x1, y1}.
std::vector<std::vector<double>> Ends(const std::vector<PatternLine>& lines)
{
    std::vector<std::vector<double>> ends;
    for (const PatternLine& line : lines)
        ends.push_back({line.from.x, line.from.y, line.to.x, line.to.y});
    return ends;
}

TEST_F(TracerOutlineTest, HatchMakesOneLinePerInkRunOfTheSampledRowsAndColumns)
{
    auto raster = RasterFromArt({"....", ".##.", "...."});
    Tracer tracer(raster.get());
    std::vector<PatternLine> lines;
    // Direction 3 and a spacing of 0 are both refused, and neither adds a line.
    EXPECT_FALSE(tracer.Hatch(3, 1.0, lines, nullptr));
    EXPECT_FALSE(tracer.Hatch(0, 0.0, lines, nullptr));
    EXPECT_TRUE(lines.empty());
    // Row 1 is y = 3 - 1 - 1 = 1; the line runs across the whole pixels 1 and 2.
    ASSERT_TRUE(tracer.Hatch(0, 1.0, lines, nullptr));
    EXPECT_EQ(Ends(lines), (std::vector<std::vector<double>>{{0.5, 1, 2.5, 1}}));
    lines.clear();
    ASSERT_TRUE(tracer.Hatch(1, 1.0, lines, nullptr));
    // One-pixel runs in the columns 1 and 2 of row 1, from its top edge down to its bottom edge.
    EXPECT_EQ(Ends(lines), (std::vector<std::vector<double>>{{1, 1.5, 1, 0.5}, {2, 1.5, 2, 0.5}}));

    // Runs at the raster's ends reach the pixel edges at −0.5 and 3.5, half a pixel outside the
    // centres.
    auto edges = RasterFromArt({"#..#"});
    Tracer edgeTracer(edges.get());
    lines.clear();
    ASSERT_TRUE(edgeTracer.Hatch(0, 1.0, lines, nullptr));
    EXPECT_EQ(Ends(lines), (std::vector<std::vector<double>>{{-0.5, 0, 0.5, 0}, {2.5, 0, 3.5, 0}}));
}

TEST_F(TracerOutlineTest, FractionalHatchSpacingSamplesTheFlooredRows)
{
    auto raster = BlankRaster(3, 11);
    FillRect(*raster, 0, 0, 3, 11);
    Tracer tracer(raster.get());
    std::vector<PatternLine> lines;
    ASSERT_TRUE(tracer.HatchRows(2.5, lines, nullptr));
    std::vector<double> heights;
    for (const PatternLine& line : lines)
        heights.push_back(line.from.y);
    // Rows 0, 2, 5, 7, 10; each line lies on the row it samples.
    EXPECT_EQ(heights, (std::vector<double>{10, 8, 5, 3, 0}));
}

} // namespace
