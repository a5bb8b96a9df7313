// The circle command ("circle", "c"): one circle by centre and radius or diameter, through the two
// ends of a diameter ("2P"), through three points ("3P"), or tangent to two objects ("Ttr",
// CircleTTRCommand). The radius given to the centre form becomes the drawing's default radius, which
// the next circle offers. Prints "CIRCLE"; one undo step "CIRCLE".
#pragma once

#include "engine/CommandResult.h"

CommandResult CircleCommand();
// The 2P and 3P forms, run by the circle command for their keywords.
CommandResult Circle2PCommand();
CommandResult Circle3PCommand();
