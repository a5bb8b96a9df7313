// Stands in for CmdPickFilteredEntity of the selection (a later issue) until it is built, for picks that
// allow locked layers and ignore the work area: the user picks a point (clicked or typed, without
// object snap), and the newest entity of the given classes that crosses the pick box around it is taken.
#pragma once

#include "drawing/ObjectHandle.h"
#include "engine/CommandResult.h"

#include <initializer_list>

// CMD_OK with the handle of the entity picked, CMD_NONE when the box holds none of the classes, or
// the pick request's own ending result.
CommandResult PickEntityOfClasses(const char* prompt, std::initializer_list<const char*> classNames,
                                  ObjectHandle& handle);
