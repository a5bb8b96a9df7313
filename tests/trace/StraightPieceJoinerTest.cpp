#include "RasterArt.h"
#include "TracePolylineSupport.h"

#include "trace/StraightPieceJoiner.h"
#include "trace/TraceInk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kWidth = 200, kHeight = 100;

// A line along y = 50 whose two pieces thinning left apart where a stroke ran along it (polylines
// in the tracer's terms, y up from the last row). The left piece's last segment, 12 px, is shorter
// than a run, and the segment before it reaches past the length a run is read to. On that
// segment's line, the run is read on into it and the pieces are joined; bent 1.5 px off it (a hook
// into the other stroke's ink), it would tilt the run's line, and the pieces are left alone.
TEST(StraightPieceJoinerTest, AShortLastSegmentIsReadOnIntoTheLongOneOnlyOnItsLine)
{
    struct Case {
        const char* name;
        double endY; // of the free end, 12 px past the long segment's end at (88, 50)
        bool joined;
    };
    const Case cases[] = {{"on the line", 50.2, true}, {"bent off it", 51.5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<RasterImage> raster = BlankRaster(kWidth, kHeight);
        DrawThickLine(*raster, 2, kHeight - 1 - 50, 190, kHeight - 1 - 50, 2.0);
        const std::unique_ptr<TracePolyline> shortEnd = PolylineOf({{2, 50}, {88, 50}, {100, c.endY}}, 2.0);
        const std::unique_ptr<TracePolyline> beyond = PolylineOf({{150, 50}, {170, 50.2}, {190, 50}}, 2.0);
        const TraceInk ink(*raster);
        const std::vector<TracePolyline*> emptied = StraightPieceJoiner(ink).Join({shortEnd.get(), beyond.get()});
        if (!c.joined) {
            EXPECT_TRUE(emptied.empty());
            EXPECT_EQ(shortEnd->GetVertexCount(), 3);
            EXPECT_EQ(beyond->GetVertexCount(), 3);
            continue;
        }
        ASSERT_EQ(emptied.size(), 1u);
        TracePolyline* through = emptied.front() == beyond.get() ? shortEnd.get() : beyond.get();
        EXPECT_EQ(through->GetVertexCount(), 6);
        EXPECT_NEAR(std::fabs(through->First()->x - through->Last()->x), 188.0, 0.01);
    }
}

} // namespace
