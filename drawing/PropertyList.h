// The list an entity describes itself in for the property panel.
//
// The panel makes the list, empties it before each fill and destroys it; entities only append, each
// class calling its base class's FillProperties first and then overwriting the type name with its own,
// so the most derived class's name is the title. Rows are appended in order: group headers (kind 15)
// followed by their items.
#pragma once

#include "drawing/SimpleList.h"
#include "shell/EntityGroup.h"
#include "shell/PropertyItem.h"

#include <cstdint>
#include <string>
#include <string_view>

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

    std::string typeName;             // the title of the group of entities
    int32_t index = -1;               // kept for the panel; entities do not use it
    SimpleList<PropertyItem> items;   // in the order appended
    SimpleList<EntityGroup> groups;   // the panel's entity-type groups
};
