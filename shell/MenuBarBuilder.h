// The frame's menu bar, toolbars and toolbar bar, built from the menu file that the engine parsed.
//
// Menu items and toolbar buttons post WM_COMMAND with their ids to the frame, whose message filter
// runs their macros; accelerators need nothing here, as the filter looks every unhandled key up in
// the menu file. A highlighted menu item shows its help text in the status bar's first pane. The
// History entry of the File menu lists the recent files; choosing one opens exactly that file.
#pragma once

#include <string>

class CMainFrm;
class CommandEngine;

// The menu file compiled into the program.
constexpr const char* kEmbeddedMenuFile = ":/kespcad/kespcad.mnu";

// Parses the menu file (by default the embedded one) into the engine and fills the language table
// from it; false, with nothing loaded, when it cannot be read.
bool LoadMenuFile(CommandEngine& engine, const std::string& path = kEmbeddedMenuFile);
// Numbers the parsed menu file's commands and builds its menus and toolbars into the frame.
void BuildMenuBar(CMainFrm& frame);
// Opens entry `index` of the recent-file list as the one literal argument of "open" (after cancelling
// what runs); an index beyond the list does nothing.
void OpenRecentFile(CMainFrm& frame, int index);
// Installs LoadMenuFile and BuildMenuBar as the frame's menu step.
void InstallMenuBarHooks();
