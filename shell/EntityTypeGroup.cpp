/*
 * Applies one property row to the entities of a grouped selection. For each entity it snapshots
 * the content into an undo record, sets the property, and then either undoes the change when the
 * project file cannot store it or pushes the record and refreshes the grips. The list methods walk
 * the groups in order, picking one by position or all.
 */
#include "shell/EntityTypeGroup.h"

#include "display/GripSet.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/EntityUndoRecord.h"
#include "drawing/GxEntity.h"
#include "drawing/HandleArray.h"
#include "drawing/LanguageTable.h"
#include "drawing/PointArray.h"
#include "drawing/ProjectArchive.h"
#include "shell/PropertyItem.h"

#include <memory>

bool EntityTypeGroup::ApplyValue(const PropertyItem& item, HandleArray& handles, std::string& refusal)
{
    DrawingDatabase* database = GetCurrentDatabase();
    for (GripSet* member : members) {
        GxEntity* entity = member ? member->Entity() : nullptr;
        if (!entity)
            continue;
        // The record is made before SetProperty, so it holds the entity's content as it was; when
        // SetProperty refuses, the unique_ptr frees the record and no undo step is pushed.
        auto record = std::make_unique<EntityUndoRecord>();
        record->AddEntity(entity, EntityUndoRecord::kModified);
        if (!entity->SetProperty(item))
            continue;
        // A value that the project file cannot keep is refused: the entity takes its content back.
        if (std::string reason = ProjectArchive::UnstorableReason(*entity); !reason.empty() && database) {
            record->Undo(*database);
            if (refusal.empty())
                refusal = std::move(reason);
            continue;
        }
        record->label = GetLangString("MoveOSnap", "夹点拖动", true);
        // release hands the record to the database; with no database it is freed at the end of the
        // pass.
        if (database)
            database->PushUndo(record.release());
        PointArray grips;
        entity->GetGripPoints(grips);
        // The grip points are taken again because the new value may have moved them.
        member->Set(entity, grips);
        handles.Reserve(1);
        handles.Add(entity->Handle());
    }
    return true;
}

int32_t EntityGroupList::TotalCount() const
{
    int32_t total = 0;
    for (const EntityTypeGroup& group : *this)
        total += group.members.Count();
    return total;
}

EntityTypeGroup* EntityGroupList::GroupAt(int32_t index)
{
    for (EntityTypeGroup& group : *this) {
        // Index 2 returns the third group; a negative index never reaches zero, so it returns
        // null.
        if (index-- == 0)
            return &group;
    }
    return nullptr;
}

bool EntityGroupList::ApplyValue(int32_t groupIndex, const PropertyItem& item, HandleArray& handles,
                                 std::string& refusal)
{
    if (groupIndex >= 0) {
        EntityTypeGroup* group = GroupAt(groupIndex);
        return group && group->ApplyValue(item, handles, refusal);
    }
    for (EntityTypeGroup& group : *this) {
        if (!group.ApplyValue(item, handles, refusal))
            return false;
    }
    return true;
}
