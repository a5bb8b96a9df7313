// The work-area and origin commands. The work area is an axis-parallel rectangle around the part of
// the table being worked on; the origin point is the reference base point of the export. Their
// prompts and messages are fixed texts; none prints its name or makes an undo step.
//   SetOriginCommand ("setorg"): snapping back to end point, centre and intersection, then the origin.
//   WorkAreaCommand ("gzqy"): the work area from two corners (the origin moves to its centre).
//   ClearWorkAreaCommand ("qcgzqy"): clears the work area after a question (the origin stays).
//   ShowWorkAreaCommand ("xsgzqy"): zooms the view to the work area.
#pragma once

#include "engine/CommandResult.h"

CommandResult SetOriginCommand();
CommandResult WorkAreaCommand();
CommandResult ClearWorkAreaCommand();
CommandResult ShowWorkAreaCommand();
