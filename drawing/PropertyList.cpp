#include "drawing/PropertyList.h"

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
    if (hasRange) {
        item->minimum = minimum;
        item->maximum = maximum;
        item->hasRange = 1;
    }
    return true;
}
