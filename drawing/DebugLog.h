// A developer's trace log: one file per day, named when the log is set up, in the per-user data
// folder ($XDG_DATA_HOME/kesp/log/YYYYMMDD.log). Nothing in the program writes to it by default.
#pragma once

#include <string>

void DebugLogInit();
// Appends an entry with the local time, the source file's name and line, and the text; false when
// the file cannot be opened (also before DebugLogInit).
bool DebugLogWrite(const char* sourceFile, int line, const std::string& text);
void DebugLogClose();
// The log file that DebugLogInit named; empty before.
std::string DebugLogPath();
