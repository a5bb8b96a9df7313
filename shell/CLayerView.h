// The "Layers" tab of the main window: one tree-list row per layer of the drawing, with the columns
// layer name, shown and locked.
//
// The drawing database fills the rows; the view only creates and lays out the list and hands every
// edit of a cell (an in-place rename or a toggle of "True" / "False") to the main window as
// WM_CAD_LAYER_STATE_CHANGED, where the command input applies it as a layer change with undo. The
// main window's answer decides whether the cell keeps its new text: it refuses while a command runs.
// GUI thread only.
#pragma once

#include "controls/CTreeListCtrl.h"
#include "platform/MessageTarget.h"

#include <QWidget>

class CMainFrm;

class CLayerView : public QWidget, public MessageTarget {
    Q_OBJECT
public:
    // `mainWindow`: the target of the layer changes (the main frame's window), not owned.
    explicit CLayerView(MessageTarget& mainWindow, QWidget* parent = nullptr);
    ~CLayerView() override;

    CTreeListCtrl& List() { return list_; }
    bool IsTargetThread() const override { return true; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    intptr_t DoSend(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
    bool DoPost(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

private:
    MessageTarget& mainWindow_;
    CTreeListCtrl list_;
};

// Makes the main frame's Layers tab a CLayerView filled from the drawing's layers.
void InstallLayerViewHook();
