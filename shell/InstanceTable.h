// The table of running copies of kespcad, shared by all copies of one user.
//
// 100 slots of 32 bits, each the process id of a running copy's main frame or 0 (free), in a POSIX
// shared-memory object private to the user (mode 0600), so every copy sees the same 400 bytes. Each
// operation holds an exclusive lock on the object for its duration, so two copies that enter at the
// same moment never take the same slot. A slot whose process no longer exists counts as free.
//
// A process id stands for the main window's handle: a copy has one main frame, and the id
// tells whether its owner still runs (kill(pid, 0)).
#pragma once

#include <cstdint>
#include <string>

// Enters (add) or removes the id. Add takes the first slot that is free or names a dead process;
// false when there is none. Remove clears the first slot equal to the id; false when there is none.
// False too when the table cannot be opened.
bool RegisterInstanceWindow(int64_t id, bool add);
// True when a slot holds the id.
bool IsInstanceWindow(int64_t id);
// True while the process with that id exists (it may belong to another user).
bool IsLiveInstance(int64_t id);
// The id of this copy's main frame: its process id.
int64_t CurrentInstanceId();

// The name of the shared-memory object; tests give every run a table of its own.
std::string InstanceTableName();
void SetInstanceTableName(const std::string& name);
