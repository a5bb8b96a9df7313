// The line command ("line", "l"): a chain of straight segments from point to point, closed back to
// its first point with "Close" (offered from the fourth point on), as one undo step "LINE".
//
// It is the model of every command handler: it runs on the command thread without arguments, prints
// its name, asks for input only through the command API, makes each entity by the same steps (handle
// from the drawing, current layer, then its own layer, into the Model block, into the undo record,
// drawn at once, view refreshed), pushes one undo step named after itself when it changed anything,
// and returns CMD_OK however it ended.
#pragma once

#include "engine/CommandResult.h"

CommandResult LineCommand();
