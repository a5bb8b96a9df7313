// Mirror ("Mirror"): adds mirrored copies of the selected set about the line through two points,
// and erases the sources when the user answers "Yes". The copies keep their sources' layer, colour
// and width. One undo step "MIRROR".
#pragma once

#include "engine/CommandResult.h"

CommandResult MirrorCommand();
