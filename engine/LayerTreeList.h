// The tree list of the Layers tab as the engine sees it: one row per layer, rebuilt by
// DrawingDatabase::FillLayerList whenever the drawing's layers change.
//
// The shell's layer view owns the widget and hands itself to CommandEngine::SetLayerTreeList; the
// engine never includes widget headers, so it reaches the list only through this interface.
// GUI thread only: the database refills it through CommandEngine::RunOnUi.
#pragma once

#include "controls/TreeListRowData.h"

#include <memory>

class LayerTreeList {
public:
    virtual ~LayerTreeList() = default;

    // Drawing off while the rows are rebuilt, on again afterwards.
    virtual void SetRedraw(bool on) = 0;
    virtual void RemoveAllRows() = 0;
    // Appends a row at the top level; the list takes the row's data over.
    virtual void InsertRootItem(std::unique_ptr<TreeListRowData> rowData) = 0;
    // Repaints the whole list.
    virtual void InvalidateAll() = 0;
};
