// The text form of the settings file.
//
//   # KESP settings
//   [Software\KESP\CAD\Preference]
//   "Width"=dword:00000320
//   "Title"="two\nlines \"quoted\""
//   "Layout"=hex:01,02,ff
//
// Value names and strings are quoted with C escapes (\\ \" \n \r \t, \xHH for other control bytes
// and for bytes that are not valid UTF-8), so any byte string reads back exactly. Key names cannot
// hold "\" (the separator); in them "%", control bytes and invalid UTF-8 are written as %HH. Every
// key is listed, also an empty one, so created keys survive a round trip.
#pragma once

#include "platform/SettingsKey.h"

#include <string>
#include <string_view>

class SettingsFileFormat {
public:
    static std::string Write(const SettingsKey& root);
    // Lines that cannot be read are skipped and counted in *badLines.
    static SettingsKey Read(std::string_view text, int* badLines = nullptr);

    static std::string QuoteString(std::string_view text);
    // Reads a quoted string starting at text[pos]; pos moves past the closing quote. False when malformed.
    static bool UnquoteString(std::string_view text, size_t& pos, std::string& out);
    static std::string EscapeKeyName(std::string_view name);
    static bool UnescapeKeyName(std::string_view text, std::string& out);
};
