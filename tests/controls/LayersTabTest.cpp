// The Layers tab as the main frame hosts it: a view whose only child is the tree list of the drawing's
// layers, forwarding every edited cell to the engine's message filter as a layer-state change.
#include "ControlsTestSupport.h"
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

#include <gtest/gtest.h>

namespace {

// Stands in for the frame's layer view: creates the list as the frame does and passes its edits on.
class LayersTabHost : public QWidget, public MessageTarget {
public:
    explicit LayersTabHost(MessageTarget& mainWindow) : mainWindow_(mainWindow), tree(this)
    {
        SetDlgCtrlID(&tree, CTreeListCtrl::kControlIdLayers);
        tree.InsertColumn(0, QString::fromStdString(GetLangString("LayerName", "LayerName", false)), 100);
        tree.InsertColumn(1, QString::fromStdString(GetLangString("Show", "Show", false)), 50);
        tree.InsertColumn(2, QString::fromStdString(GetLangString("Locked", "Locked", false)), 50);
        resize(220, 300);
        tree.setGeometry(rect());
    }
    bool IsTargetThread() const override { return true; }

    CTreeListCtrl tree;

protected:
    intptr_t DoSend(uint32_t msg, uintptr_t wParam, intptr_t lParam) override
    {
        if (msg == WM_CAD_TREELIST_ENDEDIT)
            return mainWindow_.Send(WM_CAD_LAYER_STATE_CHANGED, wParam, lParam);
        return 0;
    }
    bool DoPost(uint32_t, uintptr_t, intptr_t) override { return false; }

private:
    MessageTarget& mainWindow_;
};

HeadlessFrame::Options WithDrawingCommands()
{
    HeadlessFrame::Options options;
    options.commandSets = {&RegisterDrawingCommands};
    return options;
}

}  // namespace

TEST(LayersTab, ListsTheLayersAndTogglesThemThroughTheEngine)
{
    HeadlessFrame frame(WithDrawingCommands());
    ASSERT_TRUE(frame.WaitUntilSettled());
    GxLayer* dim = nullptr;
    frame.RunOnUiThread([&] {
        dim = frame.Database().LayerList()->GetOrCreateLayer("dim");
    });
    ASSERT_NE(dim, nullptr);

    LayersTabHost host(frame.FrameWindow());
    ShowActive(&host);
    frame.Database().FillLayerList(host.tree);  // the engine is idle: nothing else reads the layers
    int dimRow = -1;
    for (int r = 0; r < host.tree.GetItemCount(); ++r) {
        if (host.tree.GetItemText(r, 0) == QStringLiteral("dim"))
            dimRow = r;
    }
    ASSERT_GE(dimRow, 0);
    EXPECT_EQ(host.tree.GetItemText(dimRow, 1), QStringLiteral("True"));
    EXPECT_EQ(host.tree.GetItemText(dimRow, 2), QStringLiteral("False"));
    EXPECT_EQ(host.tree.GetRowNode(dimRow)->RowData()->owner, dim);

    auto doubleClick = [&](int column) {
        const QPoint at = host.tree.GetSubItemRect(dimRow, column).center();
        Press(host.tree.viewport(), at);
        Release(host.tree.viewport(), at);
        SendMouse(host.tree.viewport(), QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        Release(host.tree.viewport(), at);
    };

    // Hiding and locking are accepted while no command runs.
    doubleClick(1);
    EXPECT_EQ(host.tree.GetItemText(dimRow, 1), QStringLiteral("False"));
    doubleClick(2);
    EXPECT_EQ(host.tree.GetItemText(dimRow, 2), QStringLiteral("True"));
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
    EXPECT_EQ(host.tree.GetItemText(dimRow, 1), QStringLiteral("False"));
    EXPECT_EQ(frame.MessageBoxes().size(), boxes + 1);
    frame.PressKey(VK_ESCAPE);
    frame.RunOnUiThread([&] { EXPECT_FALSE(dim->IsVisible()); });
}
