#include "RasterArt.h"
#include "TracePolylineSupport.h"

#include "trace/ParallelOverlapSplitter.h"
#include "trace/TraceInk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kWidth = 500, kHeight = 200;

double RowToY(double row)
{
    return kHeight - 1 - row;
}

// A 4 px stroke from x 150 to 450 along row 103.5 has a 3 px stroke touching it along row 100 over
// its start, from x 20 to 300. The run traced along the 4 px stroke starts at x 170, inside the
// ink both share (a junction ended it there): the 3 px stroke goes on alone past the run's start.
// The run is laid on the 4 px stroke's middle and the 3 px stroke's piece along the run is added
// on its own middle, up to where its ink ends; the same with the run the other way round. Where the
// wider ink is one 7 px stroke that the 4 px one goes on from, flush with its edge, the run is left
// as it is.
TEST(ParallelOverlapSplitterTest, AStrokeLeavingTheRunPastItsEndIsAddedAlongTheRun)
{
    struct Case {
        const char* name;
        bool oneWideStroke;
        bool runBackwards;
    };
    const Case cases[] = {{"leaving past the start", false, false},
                          {"leaving past the end", false, true},
                          {"one wider stroke", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<RasterImage> raster = BlankRaster(kWidth, kHeight);
        DrawThickLine(*raster, 150, 103.5, 450, 103.5, 4.0);
        if (c.oneWideStroke)
            DrawThickLine(*raster, 20, 102.0, 150, 102.0, 7.0);
        else
            DrawThickLine(*raster, 20, 100.0, 300, 100.0, 3.0);
        // The run as thinning and straightening leave it: down the band's middle, then the stroke's.
        std::vector<XY> run{{170, RowToY(102.0)}, {300, RowToY(102.5)}, {448, RowToY(103.5)}};
        if (c.runBackwards)
            run = {run[2], run[1], run[0]};
        const std::unique_ptr<TracePolyline> polyline = PolylineOf(run, 4.0);
        const TraceInk ink(*raster);
        const std::vector<TracePolyline*> made = ParallelOverlapSplitter(ink).Split({polyline.get()});
        const std::unique_ptr<TracePolyline> beside(made.empty() ? nullptr : made.front());
        if (c.oneWideStroke) {
            EXPECT_TRUE(made.empty());
            EXPECT_EQ(polyline->GetVertexCount(), 3);
            continue;
        }
        ASSERT_EQ(made.size(), 1u);
        ASSERT_EQ(polyline->GetVertexCount(), 2);
        for (const TraceVertex* v : {polyline->First(), polyline->Last()})
            EXPECT_NEAR(v->y, RowToY(103.5), 0.5);
        EXPECT_NEAR(std::fabs(polyline->First()->x - polyline->Last()->x), 278.0, 0.5);
        ASSERT_EQ(beside->GetVertexCount(), 2);
        const TraceVertex* from = beside->First();
        const TraceVertex* to = beside->Last();
        EXPECT_NEAR(from->y, RowToY(100.0), 0.5);
        EXPECT_NEAR(to->y, RowToY(100.0), 0.5);
        EXPECT_NEAR(std::min(from->x, to->x), 170.0, 0.5);
        EXPECT_NEAR(std::max(from->x, to->x), 300.0, 2.0);
        EXPECT_NEAR(beside->First()->startWidth, 3.0, 0.5);
    }
}

} // namespace
