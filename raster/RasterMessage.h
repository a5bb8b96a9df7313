// Messages of the raster subsystem to the user ("Not enough memory ...", "Clone DIB failed !").
//
// Raster operations run on the UI thread (previews) and on the command thread (whole images), so
// they cannot open a message box themselves. They hand the text to one replaceable handler; tests
// install one that records the texts. Without a handler the text goes to the installed UI services
// (ShowMessage), which the program's shell shows in a message box.
#pragma once

#include <string>

using RasterMessageHandler = void (*)(const std::string& text);

// Installs the handler (null restores the default) and returns the previous one.
RasterMessageHandler SetRasterMessageHandler(RasterMessageHandler handler);

void ShowRasterMessage(const std::string& text);

// The "NoMemoryMsg" text, shown when a bitmap or its row table cannot be allocated.
void ShowNoMemoryMessage();
// The "RasterProcessFailMsg" text, shown when an operation on the picture failed otherwise.
void ShowRasterFailureMessage();
