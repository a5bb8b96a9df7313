// The commands of this folder, offered to the engine's registry.
#pragma once

class CommandCatalog;

void RegisterDrawingCommands(CommandCatalog& catalog);
