/*
 * Stretches entities by moving only those of their stretch points that lie inside the crossing
 * shape the user drew while selecting. The command selects a set, reads back that shape and
 * collects each entity's points inside it into a GripStretchPreview. It shows that preview while
 * the second point is dragged, then moves the same points by the offset from the base point to the
 * second point in one undo step. Any refused or cancelled step ends the command without changing
 * the drawing.
 */
#include "commands/StretchCommand.h"

#include "commands/CommandSteps.h"
#include "commands/EditSteps.h"
#include "display/GripSet.h"
#include "display/GripStretchPreview.h"
#include "display/ViewContext.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/EntityUndoRecord.h"
#include "drawing/GxBlock.h"
#include "drawing/GxEntity.h"
#include "drawing/PointArray.h"
#include "engine/CommandApi.h"
#include "engine/InputRequest.h"
#include "engine/Selection.h"
#include "engine/SessionContext.h"

#include <algorithm>
#include <string>

namespace {

void RefuseSelection(const char* defaultText)
{
    CmdBeepPrint((LangText("INVALID_INPUT", defaultText) + ".").c_str());
}

// The stretch points of each entity of the set that lie in the shape, as preview entries; false
// when no point of any entity does.
bool CollectStretchPoints(DrawingDatabase& database, const HandleArray& set, int32_t shape,
                          const PointArray& shapePoints, GripStretchPreview& preview)
{
    GxBlock* model = database.CurrentBlock();
    if (!model)
        return false;
    Point2d minimum, maximum;
    // Only the crossing window needs its two corners put in order as a box; a polygon is tested
    // with its points as they are, and the caller has already checked that the points exist.
    if (shape == kShapeCrossing) {
        const Point2d& a = shapePoints[0];
        const Point2d& b = shapePoints[1];
        minimum = Point2d(std::min(a.x, b.x), std::min(a.y, b.y));
        maximum = Point2d(std::max(a.x, b.x), std::max(a.y, b.y));
    }
    for (const ObjectHandle handle : set) {
        GxEntity* entity = model->FindEntity(handle);
        if (!entity)
            continue;
        PointArray points;
        entity->GetStretchPoints(points);
        GripSet grips;
        grips.Set(entity, points);
        const bool any =
            shape == kShapeCrossing ? grips.SelectInBox(minimum, maximum) : grips.SelectInPolygon(shapePoints);
        if (!any)
            continue;
        DynArray<int32_t> indices;
        grips.GetSelectedGrips(indices);
        // A null entry stops the collection, but the entries gathered so far still count toward
        // the result.
        StretchEntry* entry = preview.AddEntry();
        if (!entry)
            break;
        entry->useStretchPoints = true;
        entry->Set(entity, indices);
    }
    return preview.Count() > 0;
}

// Moves the entries' points of the entities themselves, as one undo step.
void ApplyStretch(DrawingDatabase& database, const GripStretchPreview& preview, const Point2d& offset)
{
    auto* undo = new EntityUndoRecord;
    undo->label = "STRETCH";
    // The record is pushed before any entity changes, and each entity is added to it as modified
    // just before its points move.
    database.PushUndo(undo);
    HandleArray changed;
    for (int32_t i = 0; i < preview.Count(); ++i) {
        const StretchEntry* entry = preview.At(i);
        GxEntity* entity = entry->Entity();
        undo->AddEntity(entity, EntityUndoRecord::kModified);
        entity->MoveStretchPoints(entry->Indices(), offset);
        changed.Add(entity->Handle());
    }
    database.RedrawEntities(changed);
    RefreshView(database, true);
}

}  // namespace

CommandResult StretchCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return CMD_OK;
    CmdPrintf("%s", "STRETCH");
    HandleArray set;
    if (!SelectEditSet("请选取要拉伸的图形对象", set))
        return CMD_OK;
    // Only a crossing window or polygon drawn for this selection says which points to move.
    PointArray shapePoints;
    const int32_t shape = CmdGetSelectionPolygon(shapePoints);
    const bool crossingBox = shape == kShapeCrossing && shapePoints.Count() >= 2;
    const bool crossingPolygon = shape == kShapeCrossingPolygon && shapePoints.Count() >= 3;
    if (!crossingBox && !crossingPolygon) {
        RefuseSelection("请用叉选或者多边形叉选模式选取图形对象");
        return CMD_OK;
    }
    GripStretchPreview preview;
    if (!CollectStretchPoints(*database, set, shape, shapePoints, preview)) {
        RefuseSelection("没有选取到拉伸点");
        return CMD_OK;
    }

    ViewContext& view = database->View();
    // The selected set stays highlighted while the base point is asked for.
    view.SetSelection(set, true);
    Point2d base;
    std::string text;
    if (CmdGetPoint(nullptr, LangPrompt("SP_BasePt", "请输入基准点").c_str(), base, text) != CMD_OK)
        return CMD_OK;
    preview.basePoint = base;
    // The preview starts at zero offset from the base point and is flagged dirty before the view
    // takes it.
    preview.offset = Point2d();
    preview.dirty = 1;
    view.SetDragPreview(&preview);
    view.SetSelection(set, true);
    Point2d second;
    const CommandResult result =
        CmdGetPoint(&base, LangPrompt("SP_SECOND_POINT", "请输入拉伸位置").c_str(), second, text);
    // The preview is a local object, so it is unhooked from the view before the result is checked;
    // a cancel therefore leaves the view holding no pointer to it.
    view.SetDragPreview(nullptr);
    if (result != CMD_OK)
        return CMD_OK;
    // For example, base (1,1) and second point (4,3) move each collected point by (3,2).
    ApplyStretch(*database, preview, Point2d(second.x - base.x, second.y - base.y));
    return CMD_OK;
}
