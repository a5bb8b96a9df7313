/*
 * Implements the chain walk and the two concrete filters. ChainAccepts stops at the first filter
 * that rejects. EntityFilter matches the record's class name against its list without regard to
 * case. AreaFilter checks the locked layer first, then asks the view's display device whether the
 * entity lies inside its box.
 */
#include "engine/SelectionFilter.h"

#include "display/DisplayDevice.h"
#include "display/EntityDisplayRecord.h"
#include "display/ViewContext.h"
#include "engine/AsciiCase.h"

#include <algorithm>
#include <cmath>

bool ChainAccepts(SelectionFilter* head, ViewContext& view, const EntityDisplayRecord& entity)
{
    for (SelectionFilter* filter = head; filter; filter = filter->next) {
        if (!filter->Accept(view, entity))
            return false;
    }
    return true;
}

SelectionFilter* LastFilter(SelectionFilter* head)
{
    while (head && head->next)
        head = head->next;
    return head;
}

bool EntityFilter::AddClassName(const std::string& name)
{
    // A duplicate is refused without regard to case, so adding "Line" after "LINE" returns false
    // and leaves the list unchanged.
    const bool present = std::any_of(classNames_.begin(), classNames_.end(),
                                     [&](const std::string& held) { return EqualsIgnoringAsciiCase(held, name); });
    if (present)
        return false;
    classNames_.push_back(name);
    return true;
}

bool EntityFilter::Accept(ViewContext&, const EntityDisplayRecord& entity)
{
    if (classNames_.empty())
        return true;
    return std::any_of(classNames_.begin(), classNames_.end(), [&](const std::string& name) {
        return EqualsIgnoringAsciiCase(name, entity.ClassName());
    });
}

void AreaFilter::SetRect(double x1, double y1, double x2, double y2)
{
    if (std::fabs(x1 - x2) < 1.0 || std::fabs(y1 - y2) < 1.0) {
        hasRect = false;
        return;
    }
    minX = std::min(x1, x2);
    maxX = std::max(x1, x2);
    minY = std::min(y1, y2);
    maxY = std::max(y1, y2);
    hasRect = true;
}

bool AreaFilter::Accept(ViewContext& view, const EntityDisplayRecord& entity)
{
    if (skipLocked && view.IsOnLockedLayer(entity))
        return false;
    // Without a usable rectangle, or without a device, only the lock check applies.
    if (!hasRect || maxX - minX < 1.0 || maxY - minY < 1.0)
        return true;
    DisplayDevice* device = view.Device();
    if (!device)
        return true;
    // The device trims a one-entry set to the entities inside the box, so a count of one means
    // this entity lies within it.
    HandleArray one;
    one.Add(entity.handle);
    device->KeepInsideBox(Point2d(minX, minY), Point2d(maxX, maxY), one);
    return one.Count() == 1;
}
