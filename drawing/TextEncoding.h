// Conversions between the system's narrow encoding (UTF-8 on this platform, the "ANSI code page")
// and UTF-16. Bytes that are not valid UTF-8 become U+FFFD; unpaired surrogates become "?".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

std::u16string AnsiToWide(std::string_view text);
std::u16string Utf8ToWide(std::string_view text);
std::string WideToAnsi(std::u16string_view text);
std::string WideToUtf8(std::u16string_view text);

// The code point of the UTF-8 character at `pos`, which moves past it. A byte that starts no valid
// character (a stray continuation byte, a cut or overlong sequence, a surrogate) gives U+FFFD and
// moves one byte on. `pos` must be below the text's size.
char32_t NextCodePoint(std::string_view text, size_t& pos);
// The character's two-byte GBK code (lead << 8 | trail), or 0 when GBK has no two-byte code for it.
uint16_t CodePointToGbk(char32_t codePoint);
