// Conversions between the system's narrow encoding (UTF-8 on this platform, the "ANSI code page")
// and UTF-16. Bytes that are not valid UTF-8 become U+FFFD; unpaired surrogates become "?".
#pragma once

#include <string>
#include <string_view>

std::u16string AnsiToWide(std::string_view text);
std::u16string Utf8ToWide(std::string_view text);
std::string WideToAnsi(std::u16string_view text);
std::string WideToUtf8(std::u16string_view text);
