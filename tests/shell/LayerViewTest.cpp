// The Layers tab: the list of the drawing's layers, its toggles passed to the engine as layer-state
// changes, and the list filling the tab.
#include "shell/CLayerView.h"

#include "commands/DrawingCommands.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxLayer.h"
#include "drawing/GxLayerList.h"
#include "engine/HeadlessFrame.h"
#include "platform/VirtualKeys.h"

#include "controls/ControlsTestSupport.h"

#include <gtest/gtest.h>

// The Layers tab over a headless frame with the drawing commands: double clicks on the shown and
// locked cells of the layer "dim" flip both the list and the layer, and while a command waits for
// input a double click leaves the locked cell unchanged.
TEST(LayerView, TogglesShowAndLockThroughTheEngineAndRefusesThemWhileACommandRuns)
{
    HeadlessFrame::Options options;
    options.commandSets = {&RegisterDrawingCommands};
    HeadlessFrame frame(options);
    ASSERT_TRUE(frame.WaitUntilSettled());
    GxLayer* dim = nullptr;
    // The layer list is read on the UI thread, as every later look at the layer is.
    frame.RunOnUiThread([&] { dim = frame.Database().LayerList()->FindLayer("dim"); });
    ASSERT_NE(dim, nullptr);

    CLayerView view(frame.FrameWindow());
    view.resize(240, 300);
    ShowActive(&view);
    EXPECT_EQ(view.List().geometry(), view.rect());
    view.resize(260, 320);
    EXPECT_EQ(view.List().geometry(), view.rect()) << "the list fills the tab";
    EXPECT_EQ(view.List().GetColumnCount(), 3);
    frame.Database().FillLayerList(view.List());  // the engine is idle: nothing else reads the layers
    int row = -1;
    for (int r = 0; r < view.List().GetItemCount(); ++r) {
        if (view.List().GetItemText(r, 0) == QStringLiteral("dim"))
            row = r;
    }
    ASSERT_GE(row, 0);
    EXPECT_EQ(view.List().GetItemText(row, 1), QStringLiteral("True"));
    EXPECT_EQ(view.List().GetItemText(row, 2), QStringLiteral("False"));

    // Press, release, double click and release at the cell's centre: the events a real double
    // click brings to the list's viewport.
    auto doubleClick = [&](int column) {
        QWidget* viewport = view.List().viewport();
        const QPoint at = view.List().GetSubItemRect(row, column).center();
        Press(viewport, at);
        Release(viewport, at);
        SendMouse(viewport, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        Release(viewport, at);
    };
    doubleClick(1);
    doubleClick(2);
    EXPECT_EQ(view.List().GetItemText(row, 1), QStringLiteral("False"));
    EXPECT_EQ(view.List().GetItemText(row, 2), QStringLiteral("True"));
    // The list changes at once, but the layer changes through the engine, so the layer is checked
    // only after the engine settles.
    ASSERT_TRUE(frame.WaitUntilSettled());
    frame.RunOnUiThread([&] {
        EXPECT_FALSE(dim->IsVisible());
        EXPECT_TRUE(dim->IsLocked());
    });

    frame.TypeLine("line");
    ASSERT_TRUE(frame.IsCommandActive());
    doubleClick(2);
    EXPECT_EQ(view.List().GetItemText(row, 2), QStringLiteral("True")) << "refused while a command runs";
    frame.PressKey(VK_ESCAPE);
    // Still locked after Esc: the refused double click never reached the layer.
    frame.RunOnUiThread([&] { EXPECT_TRUE(dim->IsLocked()); });
}
