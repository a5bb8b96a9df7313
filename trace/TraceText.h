// Language texts of the tracing engine: the text of a key in the loaded language table, or the
// built-in English default.
#pragma once

#include <string>

std::string TraceText(const char* key, const char* defaultText);
