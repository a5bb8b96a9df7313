// The tracing commands: "trace", "traceset", "traceparam", "traceperf" and "seperatelayers".
#pragma once

#include "engine/CommandResult.h"

class CommandCatalog;

// Set the options in the Set Parameter dialog, then trace the background image.
CommandResult TraceCommand();
// Only set the options.
CommandResult TraceSetCommand();
// Set the options; the dialog's Run button traces.
CommandResult TraceParamCommand();
// The preferences sheet.
CommandResult TracePerfCommand();

// Offers the tracing commands' handlers; the program and the test frames call it.
void RegisterTraceCommands(CommandCatalog& catalog);
