// The shell's commands: "about" shows the about dialog; "vectorcount" reports in a message box how many
// vector entities (lines, polylines, arcs, circles, poly-polygons) the drawing holds and how many
// entities of any class are selected; "text" asks for a point and places a fixed sample text there on
// layer "0" (or the current layer when the drawing has no "0"), one undo step, and answers -5001 in
// every case. "seperatelayers" is the tracer's (trace/TraceCommands.h).
//
// Command thread; dialogs and message boxes run on the GUI thread through the command API.
#pragma once

#include "engine/CommandCatalog.h"
#include "engine/CommandResult.h"

CommandResult AboutCommand();
CommandResult VectorCountCommand();
CommandResult TextCommand();

void RegisterShellCommands(CommandCatalog& catalog);
