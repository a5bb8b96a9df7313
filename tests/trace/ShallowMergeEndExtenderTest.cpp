#include "RasterArt.h"
#include "TracePolylineSupport.h"

#include "trace/ShallowMergeEndExtender.h"
#include "trace/TraceInk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kWidth = 400, kHeight = 130;

// A 3 px line falling at 15 degrees from (40, 100) crosses a 4 px bar along y = 50 at x 226.6
// (polylines in the tracer's terms, y up from the last row). The line's upper piece ends at x 200,
// where the inks part; its lower piece may reach back up into the merged ink to x 220. The upper end
// is carried on along its line to the bar's centre line; where the lower piece, as wide, lies on that
// line, the two are joined into one straight piece instead of overlapping. A wider piece or one
// beside the line is another stroke's.
TEST(ShallowMergeEndExtenderTest, AnEndCarriedIntoTheMergeStopsAtItsStrokesOtherPiece)
{
    const double slope = std::tan(15.0 * 3.14159265358979 / 180.0);
    const auto lineY = [slope](double x) { return 100.0 - slope * (x - 40.0); };
    struct Case {
        const char* name;
        double otherPieceWidth; // none where 0
        double otherPieceOff;   // across the line
        bool joined;
        double endX; // of the upper piece, where not joined
    };
    const Case cases[] = {{"no other piece", 0.0, 0.0, false, 226.6},
                          {"its other piece as wide", 3.0, 0.0, true, 0.0},
                          {"a wider piece", 5.0, 0.0, false, 226.6},
                          {"a piece beside the line", 3.0, 3.0, false, 226.6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<RasterImage> raster = BlankRaster(kWidth, kHeight);
        DrawThickLine(*raster, 10, kHeight - 1 - 50, 390, kHeight - 1 - 50, 4.0);
        DrawThickLine(*raster, 40, kHeight - 1 - lineY(40), 300, kHeight - 1 - lineY(300), 3.0);
        const std::unique_ptr<TracePolyline> bar = PolylineOf({{10, 50}, {390, 50}}, 4.0);
        const std::unique_ptr<TracePolyline> upper = PolylineOf({{40, lineY(40)}, {200, lineY(200)}}, 3.0);
        const std::unique_ptr<TracePolyline> lower =
            PolylineOf({{220, lineY(220) + c.otherPieceOff}, {300, lineY(300) + c.otherPieceOff}}, c.otherPieceWidth);
        std::vector<TracePolyline*> polylines{bar.get(), upper.get()};
        if (c.otherPieceWidth > 0.0)
            polylines.push_back(lower.get());
        const TraceInk ink(*raster);
        const std::vector<TracePolyline*> emptied =
            ShallowMergeEndExtender(ink).Extend(polylines, [](const TraceVertex*) { return true; });
        EXPECT_EQ(bar->GetVertexCount(), 2);
        if (c.joined) {
            ASSERT_EQ(emptied.size(), 1u);
            EXPECT_EQ(emptied.front(), lower.get());
            ASSERT_EQ(upper->GetVertexCount(), 2);
            EXPECT_NEAR(std::fabs(upper->First()->x - upper->Last()->x), 260.0, 0.01);
            continue;
        }
        EXPECT_TRUE(emptied.empty());
        EXPECT_EQ(upper->GetVertexCount(), 2);
        EXPECT_NEAR(upper->Last()->x, c.endX, 0.3);
        EXPECT_NEAR(upper->Last()->y, lineY(c.endX), 0.3);
    }
}

} // namespace
