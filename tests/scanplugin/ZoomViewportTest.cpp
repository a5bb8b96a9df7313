/*
 * Tests ZoomViewport, which maps a window onto an image through a zoom and a pan offset. Init
 * takes the window size and the image size, and zoom steps of 0.5 start at the fit zoom. ZoomIn,
 * ZoomOut, ZoomAt and Pan each return whether anything changed.
 */
#include "scanplugin/ZoomViewport.h"

#include <gtest/gtest.h>

TEST(ZoomViewport, StepsFromTheFitZoomUpToNineBeyondIt)
{
    ZoomViewport v;
    v.Init(640, 480, 640, 480);
    EXPECT_EQ(v.GetVisibleRect(), QRect(0, 0, 640, 480));
    EXPECT_FALSE(v.ZoomOut());
    // Eighteen steps of 0.5 take the zoom from 1.0 to 10.0, the last allowed, where 640 / 10 by
    // 480 / 10 pixels are visible.
    for (int i = 0; i < 18; ++i)
        EXPECT_TRUE(v.ZoomIn()) << i;
    EXPECT_FALSE(v.ZoomIn());
    EXPECT_DOUBLE_EQ(v.GetZoom(), 10.0);
    int w = 0, h = 0;
    v.GetVisibleSize(w, h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
}

TEST(ZoomViewport, PanStaysInsideTheImageAndSmallDragsWaitForAWholePixel)
{
    ZoomViewport v;
    v.Init(640, 480, 640, 480);
    EXPECT_TRUE(v.Pan(30, 30));  // towards the top-left at the fit zoom
    EXPECT_EQ(v.GetPanOffset(), QPoint(0, 0));

    ASSERT_TRUE(v.ZoomIn());  // zoom 1.5
    ASSERT_TRUE(v.ZoomIn());  // zoom 2.0
    // At zoom 2 a one-pixel drag is half an image pixel, so the offset does not move and Pan
    // returns false.
    EXPECT_FALSE(v.Pan(1, 0));
    // A drag towards the top-left moves the view towards the bottom-right, clamped at 640 - 320
    // and 480 - 240.
    EXPECT_TRUE(v.Pan(-10000, -10000));
    EXPECT_EQ(v.GetPanOffset(), QPoint(320, 240));  // the bottom-right half
    QPoint p(10, 20);
    v.WindowToImage(p);
    // Window points are divided by the zoom and then offset: 10 / 2 + 320 = 325 and 20 / 2 + 240 =
    // 250.
    EXPECT_EQ(p, QPoint(325, 250));
}

TEST(ZoomViewport, ZoomAtKeepsThePointUnderTheCursor)
{
    ZoomViewport v;
    v.Init(640, 480, 640, 480);
    EXPECT_TRUE(v.ZoomAt(0, 0, 120));
    EXPECT_EQ(v.GetPanOffset(), QPoint(0, 0));

    v.Reset();
    QPoint before(400, 300);
    v.WindowToImage(before);
    EXPECT_TRUE(v.ZoomAt(400, 300, 120));
    EXPECT_TRUE(v.ZoomAt(400, 300, 120));
    QPoint after(400, 300);
    v.WindowToImage(after);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(v.ZoomAt(400, 300, -120));
    EXPECT_TRUE(v.ZoomAt(400, 300, -120));
    // After two steps in and two out the zoom is back at the fit zoom, so a third step out changes
    // nothing.
    EXPECT_FALSE(v.ZoomAt(400, 300, -120));
    EXPECT_EQ(v.GetPanOffset(), QPoint(0, 0));
}
