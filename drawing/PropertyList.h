// The list through which the property panel and the entities exchange properties.
//
// The panel puts the selection into the groups (AddToGroups) and asks the list to fill itself for
// the chosen entry of its type combo (Fill): an entity appends its rows through AddGroup and AddItem,
// each class calling its base class's FillProperties first and then overwriting the type name with
// its own, so the most derived class's name is the title. Rows are appended in order: group headers
// (kind 15) followed by their items. The background image's fill empties the whole list first.
// When the user changes a row, Apply writes it back into the entities of the chosen group with undo.
//
// GUI thread only. Apply changes the drawing inside the database's modify bracket, so the redraw
// thread never reads an entity while it changes.
#pragma once

#include "drawing/SimpleList.h"
#include "shell/EntityTypeGroup.h"
#include "shell/PropertyItem.h"

#include <cstdint>
#include <string>
#include <string_view>

class GripSet;

using PropertyItemList = SimpleList<PropertyItem>;

class PropertyList {
public:
    PropertyList() = default;
    PropertyList(const PropertyList&) = delete;
    PropertyList& operator=(const PropertyList&) = delete;

    // Appends a group header with that title; the row has no value. False when no row could be made.
    bool AddGroup(std::string_view title);
    // Appends a row with a copy of the value; minimum, maximum and the range flag are set only when
    // hasRange is true. False when no row could be made.
    bool AddItem(std::string_view name, const PropertyValue& value, bool editable, int32_t kind,
                 bool hasRange = false, double minimum = 0.0, double maximum = 0.0);
    // A freshly made row linked at the tail, or null when no node could be allocated.
    PropertyItem* NewItem() { return items.AddNew(); }

    // The title, the items and the groups emptied.
    void Clear();
    // Adds the grip set to the group of its entity's type name (a new group at the end for a new
    // name). Nothing for null.
    void AddToGroups(GripSet* grips);
    // Fills the title and the items for the type combo's entry: with one selected entity its own
    // properties; otherwise entry 0 the common properties of the first entity and entry k the own
    // properties of group k - 1's first entity. False, with the list empty, without such a group.
    bool Fill(int32_t comboIndex);
    // The first item shown as that grid row; null when none.
    PropertyItem* FindItemByGridId(int32_t gridItemId);
    // Writes the item into the entities of the combo entry's group, each with an undo step, redraws
    // them, makes them the highlighted selection and refreshes the view; without groups, an "Image"
    // list writes it into the background image with one image undo step. False for a null item or
    // when there is nothing to apply to.
    bool Apply(int32_t comboIndex, const PropertyItem* item);
    // After Apply: why an entity kept its value because the project file could not keep the new one
    // (naming the entity); empty when every entity took it or refused it on its own.
    std::string refusal;

    std::string typeName;         // the title of the group of entities
    int32_t index = -1;           // kept for the panel; entities do not use it
    PropertyItemList items;       // in the order appended
    EntityGroupList groups;       // the selection by entity type, in the order the types were met
};
