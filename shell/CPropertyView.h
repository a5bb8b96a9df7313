// The "Property" tab of the main window: the properties of the selected entities, and the place to
// change them.
//
// At the top a combo names the entity types of the selection with their counts; below it a property
// grid shows one section per property group and one row per property. With nothing selected the grid
// shows the background image's properties.
//
// Callers, all on the GUI thread:
// - the main frame calls OnEngineEvent for WM_CAD_NOTIFY_OBSERVERS: a selection change rebuilds the
//   panel, a command's start disables the grid and its end enables it again;
// - the grid sends WM_CAD_PROPGRID_CHANGED when the user changed a row: the value goes to the
//   entities through the property list, with undo, inside the database's modify bracket. While that
//   runs the panel does not listen, so the refresh it causes does not rebuild the grid under the edit.
#pragma once

#include "controls/CPropertyGrid.h"
#include "controls/CodeGridItem.h"
#include "controls/GradientGridItem.h"
#include "controls/PointGridItem.h"
#include "controls/TreeGridItem.h"
#include "display/GripSet.h"
#include "drawing/PropertyList.h"
#include "drawing/SimpleList.h"
#include "engine/EngineObserver.h"
#include "platform/MessageTarget.h"

#include <QComboBox>
#include <QWidget>

class CMainFrm;

class CPropertyView : public QWidget, public EngineObserver, public MessageTarget {
    Q_OBJECT
public:
    static constexpr int kGridId = 2222;
    static constexpr int kTypeComboId = 2223;

    explicit CPropertyView(QWidget* parent = nullptr);
    ~CPropertyView() override;

    // 4 rebuilds the panel from the view's selection (false stops the other observers), 5 disables
    // the grid, 6 enables it (both true).
    bool OnEngineEvent(uintptr_t event, intptr_t data) override;

    CPropertyGrid& Grid() { return grid_; }
    QComboBox& TypeCombo() { return typeCombo_; }
    PropertyList& Properties() { return propertyList_; }
    bool IsListening() const { return listening_; }
    bool IsTargetThread() const override { return true; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    intptr_t DoSend(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
    bool DoPost(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

private:
    // Groups, combo and grid from the selection; a null selection is an empty one.
    void RebuildFromSelection(const void* selection);
    // The grid from the combo's entry.
    void RebuildGrid();
    void InsertRow(PropertyItem& item, int& section);
    // The edited grid row back into the entities.
    void ApplyEdit(int gridItemId);
    bool ReadChangedValue(PropertyItem& item, int gridItemId);

    CPropertyGrid grid_;
    GradientGridItem gradientSample_;
    CodeGridItem codeSample_;
    TreeGridItem treeSample_;
    SimpleList<PointGridItem> pointItems_;
    QComboBox typeCombo_;
    GripSet noSelectionGrips_;
    bool listening_ = true;
    PropertyList propertyList_;
};

// Makes the main frame's Property tab a CPropertyView.
void InstallPropertyViewHook();
