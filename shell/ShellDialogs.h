// The shell's settings dialogs as the commands and the frame ask for them: the command dialog factory
// gets the toolbar visibility, object-snap and options dialogs under the names the settings commands
// use, and the frame's snapDialog hook gets the object-snap dialog. The program and the test frames
// call RegisterShellDialogs once, before the frame is made.
#pragma once

void RegisterShellDialogs();
