/*
 * Builds and applies the list of properties shown for the current selection. AddToGroups sorts
 * grip sets into groups by entity type name, Fill has the first entity of the chosen group add its
 * items through AddGroup and AddItem, and Apply writes an edited item back to the entities. Fill
 * and Apply map the combo index the same way: with one group it is ignored, otherwise entry 0 is
 * the shared entry and entry n is group n-1. With no groups, Apply handles only a list of type
 * "Image".
 */
#include "drawing/PropertyList.h"

#include "display/GripSet.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxEntity.h"
#include "drawing/GxImage.h"
#include "drawing/HandleArray.h"
#include "drawing/ImageUndoRecord.h"
#include "engine/CommandEngine.h"
#include "engine/SessionContext.h"

#include <memory>

bool PropertyList::AddGroup(std::string_view title)
{
    PropertyItem* item = NewItem();
    if (!item)
        return false;
    item->name.assign(title);
    item->kind = PropertyKind::kGroupHeader;
    return true;
}

bool PropertyList::AddItem(std::string_view name, const PropertyValue& value, bool editable, int32_t kind,
                           bool hasRange, double minimum, double maximum)
{
    PropertyItem* item = NewItem();
    if (!item)
        return false;
    item->name.assign(name);
    item->value.Assign(value);
    item->editable = editable ? 1 : 0;
    item->kind = kind;
    // Minimum and maximum are set only when a range is given.
    if (hasRange) {
        item->minimum = minimum;
        item->maximum = maximum;
        item->hasRange = 1;
    }
    return true;
}

void PropertyList::Clear()
{
    typeName.clear();
    items.RemoveAll();
    groups.RemoveAll();
}

void PropertyList::AddToGroups(GripSet* grips)
{
    if (!grips || !grips->Entity())
        return;
    std::string name;
    grips->Entity()->GetTypeName(name);
    // A grip set joins the first group whose type name matches; a new type gets a new group.
    for (EntityTypeGroup& group : groups) {
        if (group.typeName == name) {
            group.members.Reserve(1);
            group.members.Add(grips);
            return;
        }
    }
    if (EntityTypeGroup* group = groups.AddNew()) {
        group->typeName = name;
        group->members.Add(grips);
    }
}

bool PropertyList::Fill(int32_t comboIndex)
{
    typeName.clear();
    items.RemoveAll();
    const int32_t total = groups.TotalCount();
    if (total == 0)
        return false;
    // With three groups, combo entry 2 gives group 1 and combo entry 0 gives -1, which reads group
    // 0 but fills only the shared properties.
    const int32_t groupIndex = total == 1 ? 0 : comboIndex - 1;
    EntityTypeGroup* group = groups.GroupAt(groupIndex >= 1 ? groupIndex : 0);
    if (!group || group->members.IsEmpty() || !group->members[0] || !group->members[0]->Entity())
        return false;
    const GxEntity* entity = group->members[0]->Entity();
    // The "all" entry of a mixed selection, or one type selected more than once: what all share.
    if (groupIndex < 0)
        entity->GxEntity::FillProperties(*this);
    else
        entity->FillProperties(*this);
    return true;
}

PropertyItem* PropertyList::FindItemByGridId(int32_t gridItemId)
{
    for (PropertyItem& item : items) {
        if (item.gridItemId == gridItemId)
            return &item;
    }
    return nullptr;
}

bool PropertyList::Apply(int32_t comboIndex, const PropertyItem* item)
{
    // Cleared first so that a reason from an earlier Apply is not reported again.
    refusal.clear();
    if (!item)
        return false;
    CommandEngine* engine = GetCommandEngine();
    DrawingDatabase* database = engine ? &engine->Database() : GetCurrentDatabase();
    if (!database)
        return false;
    const int32_t total = groups.TotalCount();
    if (total > 0) {
        HandleArray handles(16);
        // The redraw thread must not read the entities while they change.
        database->BeginModify();
        // The same index mapping as Fill; the changed entities' handles are collected, then
        // redrawn and selected again.
        groups.ApplyValue(total == 1 ? 0 : comboIndex - 1, *item, handles, refusal);
        database->RedrawEntities(handles);
        database->View().SetSelection(handles, true);
        database->EndModify(false);
        if (engine)
            engine->RefreshView(true);
        return true;
    }
    if (items.IsEmpty() || typeName != "Image")
        return false;
    GxImage* image = database->BeginModify();
    if (image) {
        auto record = std::make_unique<ImageUndoRecord>();
        // The undo step is pushed only when both the capture and the change succeed; otherwise the
        // unique_ptr deletes the record.
        if (record->Capture(*image, ImageUndoRecord::kImageChanged, false) && image->SetProperty(*item))
            database->PushUndo(record.release());
    }
    database->EndModify(true);
    if (engine)
        engine->RefreshView(true);
    return true;
}
