// "dxfout": writes the current drawing as a DXF file chosen in a save dialog.
#pragma once

#include "engine/CommandResult.h"

#include <string>

// Asks for the file with the save dialog (default extension "dxf", no initial name): CMD_OK with the
// path, CMD_NONE when cancelled.
CommandResult AskDxfFileName(std::string& path);
// Prints "Exporting the current drawing as dxf...", asks for the file and writes it; "Saved to <path>"
// only when every byte is in place. A failed export says so and leaves no file.
CommandResult DxfOutCommand();
