// The settings and panel commands: they open the shell's settings dialogs, show or hide its panels,
// apply a pending property change and ask the one question of "clearcad". None prints its name or
// makes an undo step.
//   ShowToolBarCommand ("ShowToolBar"): the toolbar visibility dialog, which applies its changes itself.
//   ShowLayerCtrlCommand ("ShowLayerCtrl"): shows or hides the bar with the Property and Layers tabs.
//   OsnapCommand ("osnap"): the object-snap dialog; on OK the status-bar panes show the new state.
//   CadOptionCommand ("CADOption"): the options dialog; on OK the command box takes its row count.
//   ClearCadCommand ("clearcad"): asks whether to clear the drawing and changes nothing.
//   UpdatePropertyCommand ("_update_property"): applies the property change handed over under the
//     ticket of the first command parameter (commands/PropertyChange.h), if any.
//
// The dialogs belong to the shell, above this library: the commands ask the command dialog factory
// (engine/CommandDialog.h) for them by the names below. Until the shell registers a dialog, the
// command that opens it does nothing.
#pragma once

#include "engine/CommandResult.h"

// The names under which the shell registers its settings dialogs.
constexpr const char* kToolBarStateDialog = "CToolBarStateDlg";
constexpr const char* kObjectSnapDialog = "COSnapDlg";
constexpr const char* kOptionDialog = "COptionDlg";

CommandResult ShowToolBarCommand();
CommandResult ShowLayerCtrlCommand();
CommandResult OsnapCommand();
CommandResult CadOptionCommand();
CommandResult ClearCadCommand();
CommandResult UpdatePropertyCommand();
