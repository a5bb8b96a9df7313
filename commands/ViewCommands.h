// The view, undo and measuring commands. They change what the view shows, step through the undo
// history or measure, and neither print their names nor make undo steps of their own.
//   DistCommand ("dist"): two points; their coordinates, deltas, angle and distance, printed and shown
//     as the tooltip beside the cursor.
//   ZoomCommand ("zoom"): a window by two corners, an "nX" factor, All/Extent, Scale, Window, Previous.
//   PanCommand ("pan"): moves the view by the vector between two points.
//   RegenCommand ("regen"): rebuilds the display list from the drawing; RedrawCommand ("redraw"):
//     repaints from the current one.
//   UndoCommand ("Undo"), RedoCommand ("Redo"): one step back or forward in the undo history.
#pragma once

#include "engine/CommandResult.h"

CommandResult DistCommand();
CommandResult ZoomCommand();
CommandResult PanCommand();
CommandResult RegenCommand();
CommandResult RedrawCommand();
CommandResult UndoCommand();
CommandResult RedoCommand();
