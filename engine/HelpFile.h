// The user manual: an HTML file in the program's folder that the desktop's browser shows. Help (the
// command) and F1 both open it, or say which file is missing.
#pragma once

#include <string>

// The manual's full path: the help file name (the engine's, relative to the program's folder) in the
// program's folder.
std::string HelpFilePath(const std::string& helpFileName);
// The message of a missing manual, naming the file looked for.
std::string HelpMissingMessage(const std::string& path);
