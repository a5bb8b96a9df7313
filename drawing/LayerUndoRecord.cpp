/*
 * Undoes a layer flag change by swapping the snapshot with the drawing's list, then refreshing
 * what depends on it.
 */
#include "drawing/LayerUndoRecord.h"

#include "drawing/DrawingDatabase.h"
#include "engine/CommandEngine.h"

bool LayerUndoRecord::Undo(DrawingDatabase& database)
{
    GxLayerList* current = database.LayerList();
    if (!current)
        return true;
    // A temporary copy leaves the pre-undo layers in layers_, so calling Undo again redoes.
    GxLayerList swap;
    swap.CopyFrom(*current);
    current->CopyFrom(layers_);
    layers_.CopyFrom(swap);
    database.RefreshLayerList();
    current->FillLayerStates(database.View().Transform().LayerStates());
    if (CommandEngine* engine = database.Engine())
        engine->RefreshView(true);
    return true;
}
