/*
 * Checks the tab control's side setting, its memory of the previously selected tab, and pictures
 * cut from an image strip. Each test builds its own control with QLabel pages.
 */
#include "ControlsTestSupport.h"
#include "controls/CXPTabCtrl.h"

#include <QLabel>
#include <QTabBar>
#include <gtest/gtest.h>

TEST(XPTabCtrl, SideFollowsTheTabPosition)
{
    CXPTabCtrl tabs;
    EXPECT_EQ(tabs.GetSide(), CXPTabCtrl::kTop);
    for (int side : {CXPTabCtrl::kBottom, CXPTabCtrl::kLeft, CXPTabCtrl::kRight, CXPTabCtrl::kTop}) {
        tabs.SetSide(side);
        EXPECT_EQ(tabs.GetSide(), side);
    }
    // A value outside the four named sides falls back to the top.
    tabs.SetSide(7);
    EXPECT_EQ(tabs.GetSide(), CXPTabCtrl::kTop);
}

TEST(XPTabCtrl, RemembersThePreviousSelection)
{
    CXPTabCtrl tabs;
    // With no tabs yet there is no previous selection, reported as -1.
    EXPECT_EQ(tabs.PreviousSelection(), -1);
    tabs.addTab(new QLabel(QStringLiteral("p")), QStringLiteral("Property"));
    tabs.addTab(new QLabel(QStringLiteral("l")), QStringLiteral("Layers"));
    tabs.setCurrentIndex(1);
    EXPECT_EQ(tabs.PreviousSelection(), 0);
    tabs.setCurrentIndex(0);
    EXPECT_EQ(tabs.PreviousSelection(), 1);
}

TEST(XPTabCtrl, PicturesComeFromAStripWithMagentaLeftOut)
{
    CXPTabCtrl tabs;
    // A 48 x 16 strip cut into 16-pixel squares gives three pictures, so the blue pixel at x 20
    // lands at x 4 of picture 1, while magenta turns transparent.
    QImage strip(48, 16, QImage::Format_RGB32);
    strip.fill(QColor(255, 0, 255));
    strip.setPixelColor(20, 5, QColor(0, 0, 255));
    ASSERT_TRUE(tabs.InitImageList(strip));
    EXPECT_EQ(tabs.PictureCount(), 3);
    EXPECT_FALSE(tabs.InitImageList(strip));  // only once
    tabs.addTab(new QLabel, QStringLiteral("Layers"));
    tabs.SetTabPicture(0, 1);
    const QImage shown = tabs.tabIcon(0).pixmap(16, 16).toImage();
    EXPECT_EQ(shown.pixelColor(4, 5), QColor(0, 0, 255));
    EXPECT_EQ(shown.pixelColor(0, 0).alpha(), 0);
}
