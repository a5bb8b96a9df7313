/*
 * Draws display items packed by DisplayListBuilder onto a 100 x 100 offscreen bitmap and checks
 * which pixels turn red. The fixture copies a one-unit-per-pixel view's world-to-screen matrix,
 * unit length and window into the render context's drawing transform. That same transform also
 * serves as the view and item window. The tests cover the size thresholds that choose between a
 * single pixel, a line, an open outline and a fill, the thinning of near points, and how run and
 * box summaries change what is drawn.
 */
#include "display/DisplayListBuilder.h"
#include "display/OffscreenDC.h"

#include "DisplayTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kRed = 0x0000FF;

// One unit per pixel on a 100 x 100 white bitmap, the surface selected.
class ItemDrawing : public ::testing::Test {
protected:
    // The surface is selected before any drawing and deselected in TearDown. The drawing transform
    // gets the six matrix terms, the screen length of one unit and the window corners, so every
    // threshold below scales with that length.
    void SetUp() override
    {
        surface.Resize(100, 100);
        surface.Fill(kWhite);
        surface.SetBrushColor(kWhite);
        surface.Select();
        const AffineMatrix& m = view.transform.WorldToScreenMatrix();
        const ZoomWindowNode& w = view.transform.CurrentWindow();
        context.drawing.Init(m.a, m.b, m.c, m.d, m.e, m.f, m.TransformLength(1.0), w.x0, w.y0, w.x1, w.y1);
        context.view = context.itemWindow = context.drawing;
        context.surface = &surface;
    }
    void TearDown() override { surface.Deselect(); }

    // Packs one red item of the given mode with one polyline or polygon per point list. A box,
    // when given, goes to BeginItem for the box-summary mode.
    DisplayItem* Build(uint16_t mode, const std::vector<std::vector<Point2d>>& polylines, bool filled = false,
                       const Point2d* box = nullptr)
    {
        builder.BeginItem(mode, ObjectHandle(1), 0, box);
        builder.SetColor(kRed);
        for (const auto& points : polylines) {
            if (filled)
                builder.AddPolygon(static_cast<int32_t>(points.size()), points.data());
            else
                builder.AddPolyline(static_cast<int32_t>(points.size()), points.data());
        }
        return builder.Finish();
    }
    // Counts the pixels exactly equal to red over the whole surface.
    int CountRed() const
    {
        int count = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                count += surface.PixelAt(x, y) == kRed;
        return count;
    }

    TestView view;
    OffscreenDC surface;
    RenderContext context;
    DisplayListBuilder builder;
};

TEST_F(ItemDrawing, ThresholdsFollowTheScale)
{
    // At one unit per pixel the base size h is 0.99, so the dot, box and fill thresholds are 1.98,
    // 2.97 and 4.95 pixels.
    const float h = (1.0f / 1.0f) * 0.99f;
    EXPECT_FLOAT_EQ(context.drawing.pixelSize, h);
    EXPECT_FLOAT_EQ(context.drawing.dotSize, 2 * h);
    EXPECT_FLOAT_EQ(context.drawing.boxSize, 3 * h);
    EXPECT_FLOAT_EQ(context.drawing.fillSize, 5 * h);
    EXPECT_FLOAT_EQ(context.drawing.yMax, 100.0f);
    FloatTransform degenerate;
    // A zero, negative or tiny scale all give the same tolerance as 0.0001, that is 1 / 0.0001 *
    // 0.99 = 9900.
    for (double scale : {0.0, -3.0, 0.0001}) {
        degenerate.Init(1, 0, 0, 0, 1, 0, scale, 0, 0, 1, 1);
        EXPECT_FLOAT_EQ(degenerate.tolerance, (1.0f / 0.0001f) * 0.99f) << scale;
    }
    // Moving c by 0.01 still counts as nearly equal, but 0.02 does not.
    FloatTransform other = context.drawing;
    other.c += 0.01f;
    EXPECT_TRUE(other.NearlyEquals(context.drawing));
    other.c += 0.01f;
    EXPECT_FALSE(other.NearlyEquals(context.drawing));
}

TEST_F(ItemDrawing, PrimitiveBelowTwoPixelsIsOnePixel)
{
    const float dot = context.drawing.dotSize;
    // The segment is 0.99 * 1.98 ≈ 1.96 long, which is below the dot size, so only one pixel is
    // written.
    DisplayItem* small = Build(0, {{{10, 10}, {10 + 0.99 * dot, 10}}});
    small->DrawForeground(context);
    EXPECT_EQ(CountRed(), 1);
    EXPECT_EQ(surface.PixelAt(10, 10), kRed);  // written at (minX, minY)

    surface.Fill(kWhite);
    // A segment exactly dotSize long is no longer below the limit, so it is drawn as a line.
    DisplayItem* atLimit = Build(0, {{{0, 20}, {static_cast<double>(dot), 20}}});
    atLimit->DrawForeground(context);
    EXPECT_EQ(surface.PixelAt(0, 19), kRed);  // drawn as a line, on the line's row
    EXPECT_EQ(surface.PixelAt(0, 20), kWhite);
}

TEST_F(ItemDrawing, SmallFilledPolygonIsAnOpenOutline)
{
    // The largest extent, 4, is below the fill size of 4.95, so only the first two sides are
    // stroked.
    DisplayItem* small = Build(0, {{{10, 10}, {14, 10}, {14, 14}}}, true);  // 4 px < 5h
    small->DrawForeground(context);
    EXPECT_EQ(surface.PixelAt(11, 9), kRed);    // first side
    EXPECT_EQ(surface.PixelAt(14, 11), kRed);   // second side
    EXPECT_EQ(surface.PixelAt(12, 11), kWhite); // no closing side, no fill

    surface.Fill(kWhite);
    // The 20-unit square is well above the fill size, so it is filled.
    DisplayItem* large = Build(0, {{{30, 30}, {50, 30}, {50, 50}, {30, 50}}}, true);
    large->DrawForeground(context);
    EXPECT_EQ(surface.PixelAt(40, 40), kRed);  // filled
}

TEST_F(ItemDrawing, TwoPointPolygonIsALine)
{
    // Two points enclose no area, so the polygon is drawn as a line through them.
    DisplayItem* item = Build(0, {{{10, 50}, {60, 50}}}, true);
    item->DrawForeground(context);
    EXPECT_EQ(surface.PixelAt(30, 49), kRed);
}

TEST_F(ItemDrawing, PointsCloserThanAPixelAreThinnedOut)
{
    // The middle point lies 0.3 + 0.6 (Manhattan) from the first: dropped, so no kink is drawn.
    DisplayItem* item = Build(0, {{{10, 10}, {10.3, 10.6}, {40, 10}}});
    item->DrawForeground(context);
    EXPECT_EQ(surface.PixelAt(10, 9), kRed);
    EXPECT_EQ(surface.PixelAt(10, 10), kWhite);

    // A poly-polygon keeps every vertex.
    surface.Fill(kWhite);
    builder.BeginItem(0, ObjectHandle(2), 0, nullptr);
    builder.SetColor(kRed);
    const Point2d ring[] = {{10, 10}, {10.3, 10.6}, {40, 10}, {40, 40}, {10, 40}};
    const int32_t counts[] = {5};
    builder.AddPolyPolygon(1, ring, counts);
    DisplayItem* kept = builder.Finish();
    // CoordinateCount counts the vertices only, without the slot that stores the ring size.
    EXPECT_EQ(kept->primitives[0].CoordinateCount(), 5u);
    kept->DrawForeground(context);
    EXPECT_EQ(surface.PixelAt(25, 25), kRed);  // filled
}

TEST_F(ItemDrawing, RunListGapDecidesWhetherRunsConnect)
{
    // Mode 1 records runs. Here the half-unit jump from x 20 to 20.5 is small enough for the two
    // runs to be drawn as one line.
    DisplayItem* close = Build(1, {{{10, 10}, {20, 10}}, {{20.5, 10}, {30, 10}}});
    ASSERT_TRUE(close->HasRunSummary());
    close->DrawForeground(context);
    EXPECT_EQ(surface.PixelAt(20, 9), kRed);  // one connected polyline

    surface.Fill(kWhite);
    // A five-unit jump is too wide, so each run is drawn on its own.
    DisplayItem* apart = Build(1, {{{10, 10}, {20, 10}}, {{25, 10}, {30, 10}}});
    apart->DrawForeground(context);
    EXPECT_EQ(surface.PixelAt(15, 9), kRed);
    EXPECT_EQ(surface.PixelAt(22, 9), kWhite);  // the jump between runs is not drawn
    EXPECT_EQ(surface.PixelAt(27, 9), kRed);
}

TEST_F(ItemDrawing, ClippedRunsDrawEnteringAndLeavingSegmentsOnly)
{
    // The second run leaves the window on the right, runs round below it and comes back from the
    // left. Its pieces inside are drawn; the run's way outside is never cut short through the window.
    DisplayItem* item = Build(1, {{{5, 90}, {8, 90}},
                                  {{50, 30}, {120, 30}, {120, -50}, {-20, -50}, {-20, 10}, {50, 10}}});
    ASSERT_TRUE(item->HasRunSummary());
    item->DrawForeground(context);
    EXPECT_EQ(surface.PixelAt(80, 29), kRed);   // leaving segment
    EXPECT_EQ(surface.PixelAt(20, 9), kRed);    // entering segment
    EXPECT_EQ(surface.PixelAt(50, 19), kWhite); // no chord from the exit to the re-entry
    EXPECT_EQ(surface.PixelAt(6, 89), kRed);    // first run
}

TEST_F(ItemDrawing, BoxSummaryStandsInForTinyItems)
{
    const Point2d outlineBox[] = {{10, 12}, {11.5, 12}, {11.5, 11}, {10, 11}};  // size 2.5: between 2h and 3h
    DisplayItem* outlined = Build(2, {{{10, 11}, {11.5, 12}}}, false, outlineBox);
    ASSERT_TRUE(outlined->HasBoxSummary());
    // With a box size between the dot and box thresholds, the box's c0 to c1 edge is drawn instead
    // of the stroke.
    outlined->DrawForeground(context);
    EXPECT_EQ(surface.PixelAt(10, 11), kRed);  // top edge c0 -> c1 at y 12
    EXPECT_EQ(surface.PixelAt(11, 11), kRed);

    surface.Fill(kWhite);
    const Point2d lineBox[] = {{30, 31}, {31, 31}, {31, 30.5}, {30, 30.5}};  // size 1.5: below 2h
    DisplayItem* lined = Build(2, {{{30, 30.5}, {31, 31}}}, false, lineBox);
    lined->DrawForeground(context);
    EXPECT_EQ(CountRed(), 1);  // the line c3 -> c2, one pixel long
}

TEST_F(ItemDrawing, ItemBelowOnePixelIsWrittenAtItsCorner)
{
    // Both points fall inside one pixel. DrawAsPixel writes that pixel at the item's minimum
    // corner, (70.2, 60.4), truncated to (70, 60).
    DisplayItem* item = Build(0, {{{70.2, 60.4}, {70.6, 60.8}}});
    item->DrawAsPixel(context);
    EXPECT_EQ(CountRed(), 1);
    EXPECT_EQ(surface.PixelAt(70, 60), kRed);
}

TEST_F(ItemDrawing, HotDotHasAContrastingCentre)
{
    const struct {
        COLORREF color;
        COLORREF centre;
    } cases[] = {{0xF1F2F3, 0x000000}, {0xF1F2F0, 0xFFFFFF}, {kRed, 0xFFFFFF}};
    for (const auto& c : cases) {
        surface.Fill(0x808080);
        builder.BeginItem(0, ObjectHandle(1), 0, nullptr);
        builder.SetColor(c.color);
        const Point2d dot[] = {{50, 50}, {50.5, 50}};
        builder.AddPolyline(2, dot);
        DisplayPrimitive& p = builder.Finish()->primitives[0];
        p.DrawHot(context);
        EXPECT_EQ(surface.PixelAt(50, 50), c.centre) << std::hex << c.color;
        // The hot dot also paints the pixels around its point in the item's colour, but not two
        // pixels to the side.
        EXPECT_EQ(surface.PixelAt(49, 51), c.color) << std::hex << c.color;
        EXPECT_EQ(surface.PixelAt(51, 49), c.color) << std::hex << c.color;
        EXPECT_EQ(surface.PixelAt(52, 50), 0x808080u);
    }
}

TEST_F(ItemDrawing, TransformMovesPointsBoundsAndSummaries)
{
    const Point2d box[] = {{0, 2}, {4, 2}, {4, 0}, {0, 0}};
    DisplayItem* item = Build(2, {{{0, 0}, {4, 2}}}, false, box);
    FloatTransform shift;
    // This is a pure shift by (10, 20) at scale 1. The bounds, the points and the box corners all
    // move, while the box size of 6 (x extent 4 plus y extent 2) stays the same because it is a
    // length.
    shift.Init(1, 0, 10, 0, 1, 20, 1, 0, 0, 0, 0);
    item->Transform(shift);
    EXPECT_FLOAT_EQ(item->minX, 10);
    EXPECT_FLOAT_EQ(item->maxY, 22);
    EXPECT_FLOAT_EQ(item->primitives[0].points[1].x, 14);
    EXPECT_FLOAT_EQ(item->Box()->c3.x, 14);
    EXPECT_FLOAT_EQ(item->Box()->size, 6);
}

}  // namespace
