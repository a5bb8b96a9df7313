// The rectangle commands: an axis-parallel rectangle drawn as four lines on layer "0", one undo step
// "Rectangle".
//   RectangleCommand ("rect", "rectangle"): by two opposite corners, or by a centre and a point that
//     sets a square whose half side is the point's larger offset; a RectangleJig shades it meanwhile.
//   RectFromCircleCommand ("rect1"): the box around a picked arc (its own sweep) or circle.
#pragma once

#include "engine/CommandResult.h"

CommandResult RectangleCommand();
CommandResult RectFromCircleCommand();
