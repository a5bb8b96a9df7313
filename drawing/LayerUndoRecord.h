// The undo record of a layer flag change (the Layers tab's visible and locked columns): a snapshot of
// the whole layer list taken before the change. Undo and redo swap the snapshot with the drawing's
// list; layers are matched by handle, so the entities' layer pointers stay valid.
#pragma once

#include "drawing/GxLayerList.h"
#include "drawing/UndoRecord.h"

class LayerUndoRecord : public UndoRecord {
public:
    LayerUndoRecord() = default;

    // Takes the snapshot from the drawing's layer list.
    void CaptureFrom(const GxLayerList& layers) { layers_.CopyFrom(layers); }
    const GxLayerList& Layers() const { return layers_; }

    // Swaps the snapshot with the drawing's layers, refreshes the Layers tab, the view's layer states
    // and the view.
    bool Undo(DrawingDatabase& database) override;

private:
    GxLayerList layers_;
};
