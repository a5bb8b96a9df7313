// Stretch ("Stretch"): moves the stretch points of the selected entities that lie inside the
// crossing window or crossing polygon the user selected them with, and leaves the other points
// where they are: a line with one end inside gets longer or shorter, an entity wholly inside moves.
// Any other way of selecting (picks, windows, a pre-selection) is refused. One undo step "STRETCH".
#pragma once

#include "engine/CommandResult.h"

CommandResult StretchCommand();
