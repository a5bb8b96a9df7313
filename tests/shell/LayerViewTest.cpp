// The Layers tab: a view whose only child is the tree list of the drawing's layers, forwarding every
// edited cell to the engine's message filter as a layer-state change.
#include "controls/ControlsTestSupport.h"
#include "commands/DrawingCommands.h"
#include "controls/CTreeListCtrl.h"
#include "controls/DialogControls.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxLayer.h"
#include "drawing/GxLayerList.h"
#include "drawing/LanguageTable.h"
#include "engine/HeadlessFrame.h"
#include "platform/Messages.h"
#include "platform/VirtualKeys.h"
#include "shell/CLayerView.h"

#include <gtest/gtest.h>

namespace {

HeadlessFrame::Options WithDrawingCommands()
{
    HeadlessFrame::Options options;
    options.commandSets = {&RegisterDrawingCommands};
    return options;
}

}  // namespace

TEST(LayerView, ListsTheLayersAndTogglesThemThroughTheEngine)
{
    HeadlessFrame frame(WithDrawingCommands());
    ASSERT_TRUE(frame.WaitUntilSettled());
    GxLayer* dim = nullptr;
    frame.RunOnUiThread([&] {
        dim = frame.Database().LayerList()->GetOrCreateLayer("dim");
    });
    ASSERT_NE(dim, nullptr);

    CLayerView view(frame.FrameWindow());
    view.resize(220, 300);
    ShowActive(&view);
    CTreeListCtrl& tree = view.List();
    EXPECT_EQ(GetDlgCtrlID(&tree), CTreeListCtrl::kControlIdLayers);
    EXPECT_EQ(tree.geometry(), view.rect());  // the list fills the view
    ASSERT_EQ(tree.GetColumnCount(), 3);
    EXPECT_EQ(tree.GetColumnWidth(0), 100);
    EXPECT_EQ(tree.GetColumnWidth(1), 50);
    EXPECT_EQ(tree.GetColumnWidth(2), 50);
    frame.Database().FillLayerList(view);  // the engine is idle: nothing else reads the layers
    int dimRow = -1;
    for (int r = 0; r < tree.GetItemCount(); ++r) {
        if (tree.GetItemText(r, 0) == QStringLiteral("dim"))
            dimRow = r;
    }
    ASSERT_GE(dimRow, 0);
    EXPECT_EQ(tree.GetItemText(dimRow, 1), QStringLiteral("True"));
    EXPECT_EQ(tree.GetItemText(dimRow, 2), QStringLiteral("False"));
    EXPECT_EQ(tree.GetRowNode(dimRow)->RowData()->owner, dim);

    auto doubleClick = [&](int column) {
        const QPoint at = tree.GetSubItemRect(dimRow, column).center();
        Press(tree.viewport(), at);
        Release(tree.viewport(), at);
        SendMouse(tree.viewport(), QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        Release(tree.viewport(), at);
    };

    // Hiding and locking are accepted while no command runs.
    doubleClick(1);
    EXPECT_EQ(tree.GetItemText(dimRow, 1), QStringLiteral("False"));
    doubleClick(2);
    EXPECT_EQ(tree.GetItemText(dimRow, 2), QStringLiteral("True"));
    ASSERT_TRUE(frame.WaitUntilSettled());
    frame.RunOnUiThread([&] {
        EXPECT_FALSE(dim->IsVisible());
        EXPECT_TRUE(dim->IsLocked());
    });

    // While a command runs the engine refuses, and the cell keeps its text.
    frame.TypeLine("line");
    ASSERT_TRUE(frame.IsCommandActive());
    const size_t boxes = frame.MessageBoxes().size();
    doubleClick(1);
    EXPECT_EQ(tree.GetItemText(dimRow, 1), QStringLiteral("False"));
    EXPECT_EQ(frame.MessageBoxes().size(), boxes + 1);
    frame.PressKey(VK_ESCAPE);
    frame.RunOnUiThread([&] { EXPECT_FALSE(dim->IsVisible()); });
}
