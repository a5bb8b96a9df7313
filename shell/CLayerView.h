// The window of the "Layers" tab of the main frame's Ctrl bar: one tree list (id 2006) with a row per
// layer of the drawing and the columns layer name, shown and locked.
//
// The drawing database fills the rows (through CommandEngine::GetLayerTreeList) when a drawing is
// created or loaded and when its layers change; the view only creates and lays out the list and hands
// every edited cell to the main window as WM_CAD_LAYER_STATE_CHANGED. The main window's answer decides
// whether the cell keeps its new text: the engine refuses while a command runs. GUI thread only.
#pragma once

#include "controls/CTreeListCtrl.h"
#include "engine/LayerTreeList.h"
#include "platform/MessageTarget.h"

#include <QWidget>

class CLayerView : public QWidget, public MessageTarget, public LayerTreeList {
public:
    // Column widths in pixels: name, shown, locked.
    static constexpr int kNameWidth = 100;
    static constexpr int kShowWidth = 50;
    static constexpr int kLockedWidth = 50;

    explicit CLayerView(MessageTarget& mainWindow, QWidget* parent = nullptr);

    CTreeListCtrl& List() { return list_; }

    // LayerTreeList
    void SetRedraw(bool on) override { list_.SetRedraw(on); }
    void RemoveAllRows() override { list_.RemoveAllRows(); }
    void InsertRootItem(std::unique_ptr<TreeListRowData> rowData) override;
    void InvalidateAll() override { list_.InvalidateAll(); }

    // MessageTarget: the list's notifications.
    bool IsTargetThread() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    intptr_t DoSend(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
    bool DoPost(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

private:
    MessageTarget& mainWindow_;
    CTreeListCtrl list_;
};

// Makes the frame's Layers tab a CLayerView and hands its list to the engine.
void InstallLayerViewHook();
