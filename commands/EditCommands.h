// The editing commands that act on a selected set: Erase ("Erase") deletes it; Move ("Move")
// translates it; Copy ("Copy") places translated copies any number of times, with its own "Undo";
// Rotate ("Rotate") turns it about a base point, in place or as a copy, by an angle or a reference
// angle; Scale ("Scale") scales it about a base point by a factor or a reference length; Explode
// ("Explode") only selects, since no entity of this program is made of simpler ones.
//
// Each follows the line command's conventions: name printed first (not Explode), prompts through the
// language table, one undo step per run that changed the drawing, CMD_OK however it ended. While the
// second point, angle or factor is asked, a transform preview shows the set in its would-be place.
#pragma once

#include "engine/CommandResult.h"

CommandResult EraseCommand();
CommandResult MoveCommand();
CommandResult CopyCommand();
CommandResult RotateCommand();
CommandResult ScaleCommand();
CommandResult ExplodeCommand();
