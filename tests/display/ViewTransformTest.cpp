/*
 * Checks how ViewTransform maps a world window onto a pixel viewport, rounds to whole pixels,
 * keeps a stack of zoom windows and refuses zooms that break image limits. The fixture routes the
 * warning sound to a counter, so a test can tell a silent refusal from one that beeps.
 * ZoomLimitTest starts each case from a one-unit-per-pixel view of a 1000-unit image. Depth is the
 * number of stacked windows, and ZoomPrevious pops one only while more than one remains.
 */
#include "display/ViewTransform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

int beeps = 0;
void CountBeep()
{
    ++beeps;
}

class ViewTransformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        beeps = 0;
        ViewTransform::SetWarningSound(&CountBeep);
    }
    void TearDown() override { ViewTransform::SetWarningSound(nullptr); }

    // Compares the top window's corners, lower-left (x0, y0) and upper-right (x1, y1), to within
    // 1e-9 world units.
    static void ExpectWindow(const ViewTransform& t, double x0, double y0, double x1, double y1)
    {
        const ZoomWindowNode& w = t.CurrentWindow();
        EXPECT_NEAR(w.x0, x0, 1e-9);
        EXPECT_NEAR(w.y0, y0, 1e-9);
        EXPECT_NEAR(w.x1, x1, 1e-9);
        EXPECT_NEAR(w.y1, y1, 1e-9);
    }
};

TEST_F(ViewTransformTest, ConstructionFitsTheDefaultWindowToTheViewport)
{
    ViewTransform t;
    // The default window is 4800 by 3600 units on the default 800 by 600 viewport, so one pixel
    // spans 6 units on both axes.
    ExpectWindow(t, 0, -300, 4800, 3300);
    EXPECT_EQ(t.ZoomDepth(), 1);
    EXPECT_TRUE(t.IsViewChanged());
    double length = 0;
    t.PixelsToWorld(1, length);
    EXPECT_DOUBLE_EQ(length, 6.0);
    const AffineMatrix& w2s = t.WorldToScreenMatrix();
    EXPECT_DOUBLE_EQ(w2s.b, 0.0);
    EXPECT_DOUBLE_EQ(w2s.d, 0.0);
    EXPECT_DOUBLE_EQ(w2s.a, w2s.e);  // the fit gives both axes one scale
}

TEST_F(ViewTransformTest, WorldAndPixelsRoundTrip)
{
    ViewTransform t;
    t.SetViewport(10, 410, 20, 320);  // 400 x 300 pixels with an offset
    const double worldPoints[][2] = {{0, 0}, {1234.5, 987.25}, {-300, 4000}, {4800, 3000}};
    for (const auto& p : worldPoints) {
        double sx = 0, sy = 0, wx = 0, wy = 0;
        t.WorldToScreenMatrix().Apply(p[0], p[1], &sx, &sy);
        t.ScreenToWorldMatrix().Apply(sx, sy, &wx, &wy);
        EXPECT_NEAR(wx, p[0], 1e-9);
        EXPECT_NEAR(wy, p[1], 1e-9);
    }
    // The lower-left corner of the window lands on the viewport's lower-left pixel.
    int32_t px = -1, py = -1;
    const ZoomWindowNode& w = t.CurrentWindow();
    // Pixel y grows with world y: the window's bottom edge maps to row 20, the viewport's lower
    // bound.
    t.WorldToScreen(w.x0, w.y0, &px, &py);
    EXPECT_EQ(px, 10);
    EXPECT_EQ(py, 20);
    t.WorldToScreen(w.x1, w.y1, &px, nullptr);
    EXPECT_EQ(px, 410);

    double exact = 0;
    t.WorldToPixelsExact(1000, exact);
    EXPECT_NEAR(t.PixelsToWorldExact(exact), 1000.0, 1e-9);
    t.PixelsOf1000();
    EXPECT_DOUBLE_EQ(t.Spare(), exact);
}

TEST_F(ViewTransformTest, PixelRoundingTakesHalvesToEven)
{
    ViewTransform t;
    t.SetWindowAndViewport(Point2d(0, 0), Point2d(100, 100), 100, 100);  // one unit per pixel
    const struct {
        double x;
        int32_t pixel;
    } cases[] = {{2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {7.49, 7}, {7.51, 8}};
    // Ties go to the even integer, so 2.5 gives 2 but 3.5 gives 4, and -1.5 gives -2;
    // WorldToPixels returns the magnitude of that same rounding.
    for (const auto& c : cases) {
        int32_t px = 99;
        t.WorldToScreen(c.x, 0, &px, nullptr);
        EXPECT_EQ(px, c.pixel) << c.x;
        int32_t length = 99;
        t.WorldToPixels(c.x, length);
        EXPECT_EQ(length, std::abs(c.pixel)) << c.x;
    }
}

TEST_F(ViewTransformTest, ZoomHistoryPushesAndPops)
{
    ViewTransform t;
    t.SetWindowAndViewport(Point2d(0, 0), Point2d(800, 600), 800, 600);
    const AffineMatrix before = t.WorldToScreenMatrix();
    EXPECT_FALSE(t.ZoomPrevious());  // a single window
    EXPECT_TRUE(t.WorldToScreenMatrix().IsEqual(before));

    t.SetViewChanged(false);
    t.ZoomWindow(Point2d(100, 100), Point2d(100, 300));  // corners on one vertical line
    EXPECT_EQ(t.ZoomDepth(), 1);
    EXPECT_FALSE(t.IsViewChanged());

    // Corners may come in either order; the stored window is normalized to lower-left then
    // upper-right.
    t.ZoomWindow(Point2d(400, 300), Point2d(0, 0));
    EXPECT_EQ(t.ZoomDepth(), 2);
    ExpectWindow(t, 0, 0, 400, 300);
    EXPECT_TRUE(t.IsViewChanged());

    // The factor scales the window about its centre (200, 150): 400 by 300 becomes 800 by 600,
    // from (-200, -150) to (600, 450).
    t.ZoomScale(2.0);
    EXPECT_EQ(t.ZoomDepth(), 3);
    ExpectWindow(t, -200, -150, 600, 450);
    t.ZoomScale(-1.0);  // refused factor: same window pushed again
    EXPECT_EQ(t.ZoomDepth(), 4);
    ExpectWindow(t, -200, -150, 600, 450);

    // With false the top window moves in place by the offset and depth stays 4; with true a moved
    // copy is pushed.
    t.Pan(Point2d(10, -20), false);
    EXPECT_EQ(t.ZoomDepth(), 4);
    ExpectWindow(t, -190, -170, 610, 430);
    t.Pan(Point2d(5, 5), true);
    EXPECT_EQ(t.ZoomDepth(), 5);

    EXPECT_TRUE(t.ZoomPrevious());
    EXPECT_TRUE(t.ZoomPrevious());
    EXPECT_TRUE(t.ZoomPrevious());
    ExpectWindow(t, 0, 0, 400, 300);
    EXPECT_TRUE(t.ZoomPrevious());
    EXPECT_FALSE(t.ZoomPrevious());
    ExpectWindow(t, 0, 0, 800, 600);
}

TEST_F(ViewTransformTest, ZoomWindowKeepsTheWholeBoxVisible)
{
    ViewTransform t;  // 800 x 600
    // The 100 by 100 box is widened about x = 50 to about 133.33 units, so its 4:3 shape matches
    // the viewport and none of the box is cut off.
    t.ZoomWindow(Point2d(0, 0), Point2d(100, 100));
    ExpectWindow(t, -100.0 / 6.0, 0, 100 + 100.0 / 6.0, 100);  // widened to 4:3
}

TEST_F(ViewTransformTest, WheelZoomKeepsTheCursorPointAndReturns)
{
    ViewTransform t;
    t.SetWindowAndViewport(Point2d(0, 0), Point2d(800, 600), 800, 600);
    const double cx = 200, cy = 450;
    int32_t beforeX = 0, beforeY = 0;
    t.WorldToScreen(cx, cy, &beforeX, &beforeY);
    // One wheel step shrinks the window to 0.6 of its size, 800 by 600 to 480 by 360, placed so
    // the world point under the cursor keeps its pixel.
    t.WheelZoomIn(cx, cy);
    const ZoomWindowNode& w = t.CurrentWindow();
    EXPECT_NEAR(w.x1 - w.x0, 480.0, 1e-9);
    EXPECT_NEAR(w.y1 - w.y0, 360.0, 1e-9);
    int32_t afterX = 0, afterY = 0;
    t.WorldToScreen(cx, cy, &afterX, &afterY);
    EXPECT_EQ(afterX, beforeX);
    EXPECT_EQ(afterY, beforeY);
    // Zooming out restores the window exactly but pushes rather than pops, so depth ends at 3.
    t.WheelZoomOut(cx, cy);
    ExpectWindow(t, 0, 0, 800, 600);
    EXPECT_EQ(t.ZoomDepth(), 3);
}

TEST_F(ViewTransformTest, ResetZoomStartsAFreshHistoryAndMarksTheView)
{
    ViewTransform t;
    t.ZoomScale(0.5);
    t.ZoomScale(0.5);
    t.SetViewChanged(false);
    // The history collapses to one window and the view is flagged changed although the flag was
    // cleared.
    t.ResetZoom();
    EXPECT_EQ(t.ZoomDepth(), 1);
    EXPECT_TRUE(t.IsViewChanged());
    const ZoomWindowNode& w = t.CurrentWindow();
    EXPECT_NEAR((w.x0 + w.x1) / 2, 418.0, 1e-9);
    EXPECT_NEAR((w.y0 + w.y1) / 2, 294.5, 1e-9);
    EXPECT_LE(w.x0, -15.0);
    EXPECT_GE(w.y1, 604.0);
}

TEST_F(ViewTransformTest, ZeroSizedViewportIsIgnored)
{
    ViewTransform t;
    const AffineMatrix before = t.WorldToScreenMatrix();
    t.SetViewChanged(false);
    // The width 50 - 50 is zero, so the matrices and the window stay as they were.
    t.SetViewport(50, 50, 0, 600);
    EXPECT_TRUE(t.WorldToScreenMatrix().IsEqual(before));
    ExpectWindow(t, 0, -300, 4800, 3300);
}

// An image of extent 1000 world units and pixel size 1, viewed through 1000 x 1000 pixels.
class ZoomLimitTest : public ViewTransformTest {
protected:
    void SetUp() override
    {
        ViewTransformTest::SetUp();
        t.SetWindowAndViewport(Point2d(0, 0), Point2d(1000, 1000), 1000, 1000);
        t.SetImageLimits(1000, 1.0);
        // The count restarts after the setup calls so each test sees only its own beeps.
        beeps = 0;
    }
    double ImageSpanPixels() const
    {
        double span = 0;
        t.WorldToPixelsExact(1000, span);
        return span;
    }
    ViewTransform t;
};

TEST_F(ZoomLimitTest, ZoomingOutBeyondTwentyPixelsIsUndone)
{
    const struct {
        double factor;
        bool kept;
    } cases[] = {{50.0, true}, {1000.0 / 19.9, false}};
    // Each case first pops back to the single window. Factor 50 shows the image at 1000 / 50 = 20
    // pixels, which is kept; 1000 / 19.9 gives 19.9 pixels, so that step is popped with one beep
    // and the span returns to 1000.
    for (const auto& c : cases) {
        ViewTransform& view = t;
        while (view.ZoomPrevious()) {
        }
        beeps = 0;
        view.ZoomScale(c.factor);
        EXPECT_EQ(view.ZoomDepth(), c.kept ? 2 : 1) << c.factor;
        EXPECT_EQ(beeps, c.kept ? 0 : 1) << c.factor;
        if (c.kept)
            EXPECT_NEAR(ImageSpanPixels(), 20.0, 1e-9);
        else
            EXPECT_NEAR(ImageSpanPixels(), 1000.0, 1e-9);
    }
}

TEST_F(ZoomLimitTest, ZoomingInBeyondFiftyPixelsPerImagePixelIsUndone)
{
    t.ZoomScale(1.0 / 50.0);
    EXPECT_EQ(t.ZoomDepth(), 2);  // exactly 50 passes
    EXPECT_EQ(beeps, 0);
    // This would make one image pixel 50.5 screen pixels, so the new window is dropped and the
    // 50-pixel view stays.
    t.ZoomScale(50.0 / 50.5);
    EXPECT_EQ(t.ZoomDepth(), 2);
    EXPECT_EQ(beeps, 1);
    double pixel = 0;
    t.WorldToPixelsExact(1.0, pixel);
    EXPECT_NEAR(pixel, 50.0, 1e-9);
}

TEST_F(ZoomLimitTest, ABrokenLimitOnTheOnlyWindowBeepsButDropsNothing)
{
    // At one unit per pixel a 10-unit image is 10 pixels, too small, yet with one window there is
    // nothing to pop.
    t.SetImageLimits(10, 1.0);  // 10 world units shown at 10 pixels
    EXPECT_FALSE(t.CheckZoomLimits(true));
    EXPECT_EQ(t.ZoomDepth(), 1);
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(t.CheckZoomLimits(false));
    EXPECT_EQ(beeps, 1);
    t.SetImageLimits(0, 0.0);
    EXPECT_TRUE(t.CheckZoomLimits(true));
}

TEST_F(ZoomLimitTest, SeveralStepsMayBeDropped)
{
    t.SetImageLimits(0, 0.0);
    t.ZoomScale(10.0);  // image 100 px
    t.ZoomScale(10.0);  // image 10 px: allowed while no image is known
    EXPECT_EQ(t.ZoomDepth(), 3);
    t.SetImageLimits(1000, 1.0);
    // Recomputing with the limits now known pops windows until the image fits: from 10 pixels at
    // depth 3 back to 100 pixels at depth 2.
    t.ComputeMatrices(true);  // both steps beyond the limit are dropped
    EXPECT_EQ(t.ZoomDepth(), 2);
    EXPECT_NEAR(ImageSpanPixels(), 100.0, 1e-9);
    EXPECT_GE(beeps, 1);
}

}  // namespace
