// The raster processing commands: rasthreshold, dynamicthreshold, rasterbright, rastercolorreplace,
// rasfill, rasfilfast and rasfiltertmp.
//
// Each opens the raster processing dialog with one page over the background raster and, after OK with
// something to do, processes the whole raster on the command thread with the command engine as
// progress sink. The redraw thread stays halted from the start to the end. The picture is captured
// into an ImageUndoRecord first; a processing that cannot keep the old picture does not run, and one
// that fails or is cancelled puts the old picture back, so the raster never stays half processed.
#pragma once

#include "engine/CommandResult.h"

class CommandCatalog;

CommandResult RasThresholdCommand();
CommandResult DynamicThresholdCommand();
CommandResult RasterBrightCommand();
CommandResult RasterColorReplaceCommand();
CommandResult RasFillCommand();
CommandResult RasFilFastCommand();
CommandResult RasFilterTmpCommand();

// Offers the handlers; the program and the test frames call it.
void RegisterRasterProcessCommands(CommandCatalog& catalog);
