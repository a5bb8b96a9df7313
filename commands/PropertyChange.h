// A property change handed to the "_update_property" command: the entities it applies to, in order,
// and the property item each of them takes.
//
// The command parameter words that carry it are 32 bits wide, too narrow for a pointer, so the change
// is handed over under a ticket: the caller (the property panel) hands the change over, runs
// "_update_property" with the ticket as the first word (CommandEngine::RunCommandWithParams), and the
// command takes the change back. 0 is never a ticket, so a run without parameters finds nothing.
#pragma once

#include "drawing/ObjectHandle.h"
#include "shell/PropertyItem.h"

#include <cstdint>
#include <optional>
#include <vector>

struct PropertyChange {
    std::vector<ObjectHandle> entities;
    PropertyItem item;
};

// Any thread. Keeps the change until it is taken; its ticket (never 0).
int32_t HandOverPropertyChange(PropertyChange change);
// Any thread. The change of the ticket, removed from keeping; none for an unknown ticket or 0.
std::optional<PropertyChange> TakePropertyChange(int32_t ticket);
