/*
 * Provides the steps the editing commands share. They choose the set and base point, attach a
 * transform preview to the view, clone transformed entities into the current block, and clean up
 * at the end. Commands call them in that order. AddTransformedCopies wraps AddTransformedClones so
 * that the clones are also recorded in an undo record.
 */
#include "commands/EditSteps.h"

#include "commands/CommandSteps.h"
#include "display/TransformPreview.h"
#include "display/ViewContext.h"
#include "drawing/AffineMatrix.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/EntityUndoRecord.h"
#include "drawing/GxBlock.h"
#include "drawing/GxEntity.h"
#include "engine/CommandApi.h"
#include "engine/Selection.h"

#include <memory>
#include <string>

bool SelectEditSet(const char* defaultPrompt, HandleArray& set)
{
    const std::string prompt = LangPrompt("SelectObject", defaultPrompt);
    return CmdSelectObjects(prompt.c_str(), nullptr, 0, nullptr, false, false, set) == CMD_OK && !set.IsEmpty();
}

bool SelectEditSetAndBase(DrawingDatabase& database, const char* defaultPrompt, const char* baseDefault,
                          HandleArray& set, Point2d& base)
{
    if (!SelectEditSet(defaultPrompt, set))
        return false;
    // The chosen set is shown selected while the base point is asked for.
    database.View().SetSelection(set, true);
    std::string text;
    return CmdGetPoint(nullptr, LangPrompt("SP_BasePt", baseDefault).c_str(), base, text) == CMD_OK;
}

void AttachPreview(DrawingDatabase& database, TransformPreview& preview)
{
    preview.dirty = 1;
    database.View().SetDragPreview(&preview);
}

void ShowTransformPreview(DrawingDatabase& database, TransformPreview& preview, const HandleArray& set,
                          const Point2d& base, int32_t mode)
{
    preview.basePoint = base;
    // The cursor starts at the base point, before any cursor movement is seen.
    preview.cursor = base;
    preview.SetEntities(set, database);
    preview.mode = mode;
    AttachPreview(database, preview);
}

HandleArray AddTransformedClones(DrawingDatabase& database, const HandleArray& set, const AffineMatrix& matrix)
{
    HandleArray added;
    GxBlock* block = database.CurrentBlock();
    if (!block)
        return added;
    for (const ObjectHandle handle : set) {
        const GxEntity* entity = block->FindEntity(handle);
        if (!entity)
            continue;
        // The unique pointer owns the clone until the block accepts it. A refused clone is freed
        // when the pointer leaves scope, and only accepted clones are listed and redrawn.
        std::unique_ptr<GxEntity> clone(static_cast<GxEntity*>(entity->Clone().release()));
        clone->Transform(matrix);
        GxEntity* copy = clone.get();
        if (!block->AddEntity(copy))
            continue;
        clone.release();
        added.Add(copy->Handle());
    }
    database.RedrawEntities(added);
    return added;
}

void AddTransformedCopies(DrawingDatabase& database, const HandleArray& set, const AffineMatrix& matrix,
                          EntityUndoRecord& undo)
{
    const HandleArray added = AddTransformedClones(database, set, matrix);
    undo.AddEntities(added, database, EntityUndoRecord::kAdded);
}

void FinishEdit(DrawingDatabase& database, HandleArray& set)
{
    ViewContext& view = database.View();
    view.SetDragging(false);
    // The set is emptied before SetHighlight, so the highlight is set from an empty set and the
    // former selection no longer shows as highlighted.
    set.SetSize(0);
    view.SetHighlight(set);
    view.SetHighlightMode(0, nullptr);
    RefreshView(database, true);
}
