// The property panel's selection, grouped by entity type: one group per type name in the order the
// types were first met, each holding the grip sets of its selected entities (not owned: they belong
// to the display's selection, or to the panel for the background image).
//
// Applying a changed property row writes it into every member entity, each with an undo step of its
// own, and collects the handles of the entities that took it. Callers bracket the change with the
// database's modify bracket (the redraw thread must not read an entity while it changes).
#pragma once

#include "drawing/DynArray.h"
#include "drawing/SimpleList.h"

#include <cstdint>
#include <string>

class GripSet;
class HandleArray;
struct PropertyItem;

struct EntityTypeGroup {
    std::string typeName;
    DynArray<GripSet*> members{16};

    // Each member's entity takes the row (null members skipped); an entity that refuses it, or whose
    // result the project file could not keep (`refusal` then says why, unless it holds a reason
    // already), is left as it was, without an undo step and without its handle in `handles`. True.
    bool ApplyValue(const PropertyItem& item, HandleArray& handles, std::string& refusal);
};

class EntityGroupList : public SimpleList<EntityTypeGroup> {
public:
    // The member counts of all groups together.
    int32_t TotalCount() const;
    // The index-th group from the first; null when there are fewer.
    EntityTypeGroup* GroupAt(int32_t index);
    // Applies to the one group of that index (false without it), or with a negative index to every
    // group in order, false at the first that fails.
    bool ApplyValue(int32_t groupIndex, const PropertyItem& item, HandleArray& handles, std::string& refusal);
};
