// Helpers beside the text engines: the supported ANSI code pages, code page to character set, and
// decoders of texts with CAD control sequences into 16-bit character codes: "%%" and a letter (d
// degree, p plus-minus, c diameter, % percent, o, u, v, t, b the overline, underline and other
// toggles), "^J" a new line, and "\U+" with four hexadecimal digits a Unicode character.
//
// Conversions from a code page go through iconv ("CP<n>"; 1200 is UTF-16LE).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// The supported code pages in their order.
const std::vector<int32_t>& SupportedCodePages();
bool IsSupportedCodePage(int32_t codePage);
// The first supported code page whose "ANSI_<n>" equals the name without regard to case; 1252 when
// none does.
int32_t CodePageFromName(std::string_view name);
// The GDI character set of a code page (0 for those without one of their own).
int32_t CharsetFromCodePage(int32_t codePage);
// 0-9 and 10-15 for "0"-"9", "A"-"F" and "a"-"f"; -1 otherwise.
int32_t HexDigitValue(int32_t character);
// True for a lead byte of a double-byte character of the code page (932, 936, 949 and 950).
bool IsLeadByteOf(int32_t codePage, uint8_t byte);

// Each decoder fills `out` with the codes and a terminating zero and returns the number of codes.
// The whole text converted from the code page to UTF-16, then the control sequences decoded; 0 (and
// `out` holding only the zero) when the conversion fails.
int32_t DecodeTextWide(std::string_view text, int32_t codePage, bool allowV, std::vector<uint16_t>& out);
// Runs of single-byte text decoded as DecodeTextWide; each double-byte character of the code page is
// kept as (lead << 8) | trail, unconverted.
int32_t DecodeMixedText(std::string_view text, int32_t codePage, bool allowV, std::vector<int16_t>& out);
// The bytes without a conversion: control sequences give the small codes 1-8 for d, p, c, o, u, v, t,
// b; a double-byte character gives (lead << 8) | trail.
int32_t DecodeTextBytes(std::string_view text, int32_t codePage, bool allowV, std::vector<uint16_t>& out);
