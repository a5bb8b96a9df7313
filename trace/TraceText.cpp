#include "trace/TraceText.h"

#if __has_include("drawing/LanguageTable.h")
#include "drawing/LanguageTable.h"
#define KESP_HAVE_LANGUAGE_TABLE 1
#endif

std::string TraceText(const char* key, const char* defaultText)
{
#ifdef KESP_HAVE_LANGUAGE_TABLE
    return GetLangString(key, defaultText, false);
#else
    return defaultText ? defaultText : "";
#endif
}
