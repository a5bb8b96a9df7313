// Text and number helpers: a tokenizer, strict number parsing and formatting, hexadecimal digits.
//
// Numbers are read and written in the C locale ("." as decimal point) whatever the desktop's
// locale, except ParseLocaleDouble, which also takes the user's decimal separator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The text from position up to the next of the delimiters (or the end); position moves behind that
// delimiter. At the end of the text position stays there, so every further call gives an empty
// token; two delimiters in a row give an empty token.
std::string_view NextToken(std::string_view text, size_t& position, std::string_view delimiters);

// Strict decimal integer: leading white space and a sign are accepted, nothing may follow. False
// for a null or empty text and for a number outside the 32-bit range (out then holds the nearest
// limit). Out is written whenever the text is not empty.
bool ParseInt(const char* text, int32_t& out);
bool ParseInt(std::string_view text, int32_t& out);
// Strict real number with "." as decimal point, the same way; false as well for a result that is
// not a finite number ("inf", "nan", 1e999).
bool ParseDouble(const char* text, double& out);
bool ParseDouble(std::string_view text, double& out);
// As ParseDouble, with every occurrence of the user's decimal separator read as ".".
bool ParseLocaleDouble(std::string_view text, double& out);

// The value with that many decimals ("%-.Nf" in the C locale); a negative count counts as 0.
std::string FormatReal(double value, int16_t decimals);
// The same without trailing zeros after the decimal point, nor a point left at the end.
std::string FormatRealTrimmed(double value, int16_t decimals);

// Hexadecimal digits only, no prefix; more than 16 digits wrap. False (out 0) for a null or empty
// text or any other character.
bool ParseHex64(const char* text, uint64_t& out);
bool ParseHex64(std::string_view text, uint64_t& out);
// 16 * first + second; a character that is no hexadecimal digit counts as 0.
uint8_t HexPairToByte(char high, char low);
// 0-15 for "0"-"9", "A"-"F" and "a"-"f"; -1 for any other character.
int HexDigit(char c);
// Replaces each "\M+5XXXX" (a GB2312 character as four hexadecimal digits) by that character in
// UTF-8; texts shorter than such a sequence come back unchanged.
std::string DecodeMultibyteEscapes(std::string_view text);
