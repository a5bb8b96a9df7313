/*
 * Looks up a tracing text by key, with the given default as fallback.
 */
#include "trace/TraceText.h"

#include "drawing/LanguageTable.h"

std::string TraceText(const char* key, const char* defaultText)
{
    return GetLangString(key, defaultText, false);
}
