// The user manual: an HTML file in the program's folder that the desktop's browser shows. Help (the
// command) and F1 both open it, or say which file is missing or that nothing could show it.
#pragma once

#include <string>

// The manual's full path: the help file name (the engine's, relative to the program's folder) in the
// program's folder.
std::string HelpFilePath(const std::string& helpFileName);
// The message of a missing manual, naming the file looked for.
std::string HelpMissingMessage(const std::string& path);
// The message of a manual that no program on the desktop could open (no browser), naming the file,
// so the user can open it by hand.
std::string HelpNoViewerMessage(const std::string& path);
