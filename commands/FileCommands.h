// The file commands: quit, new, open, save, qsave, help and print.
//
// They run on the command thread; replacing or loading the drawing runs on the UI thread
// (CmdCallOnUIThread), file dialogs and the print dialog through CmdDoModal, questions through
// CmdMessageBox.
#pragma once

#include "engine/CommandResult.h"

#include <string>

class CommandCatalog;
class DrawingDatabase;

CommandResult QuitCommand();
CommandResult NewCommand();
CommandResult OpenCommand();
CommandResult SaveCommand();
CommandResult QSaveCommand();
CommandResult HelpCommand();
CommandResult PrintCommand();

// UI thread. Loads the project file into the current drawing; the loader's code (0 success). A file
// that does not load leaves a new, empty drawing and says so in a message box.
int OpenProjectFile(const std::string& path);
// UI thread. A new drawing, the command line flushed, the display list rebuilt; 0.
int NewDrawingOnUI(DrawingDatabase& database);

// The background-image loader of the open command (.ksi scans and raster files), run on the UI
// thread; the shell installs it. Without one, the drawing's own loader runs.
using BackgroundImageOpener = bool (*)(const std::string& path);
void InstallBackgroundImageOpener(BackgroundImageOpener opener);

void RegisterFileCommands(CommandCatalog& catalog);
