/*
 * Parses and formats numbers and tokens. The integer, double and hexadecimal parsers accept a
 * whole string only. Reals can be formatted with trailing zeros trimmed, and escape sequences that
 * carry a GBK double-byte character as four hexadecimal digits are decoded. Both decimal parsers
 * take white space and one sign through SplitSign, because std::from_chars accepts neither, and
 * then hand the digits to std::from_chars. ParseLocaleDouble swaps the preferred decimal separator
 * for '.' and then uses ParseDouble.
 */
#include "drawing/StringHelpers.h"

#include "drawing/Preference.h"
#include "platform/NumberText.h"

#include <charconv>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cmath>
#include <iconv.h>
#include <limits>

namespace {

// White space as strtol and strtod skip it in the C locale.
bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Skips leading white space and one sign; false when the sign is followed by another sign, which
// the number parsers below would otherwise take as a second sign.
bool SplitSign(std::string_view& text, bool& negative)
{
    size_t i = 0;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            return false;
    }
    text.remove_prefix(i);
    return true;
}

// What strtod gives for a number too large or too small for a double: infinity, or 0 for a
// number that underflows (such as 1e-400), which counts as a valid zero.
double OutOfRangeValue(std::string_view number)
{
    // Created once and reused, so '.' is the decimal point whatever the process locale is.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const std::string text(number);
    return strtod_l(text.c_str(), nullptr, cLocale);
}


// One GB2312/GBK double-byte character as UTF-8; empty when it names no character.
std::string GbkPairToUtf8(uint8_t lead, uint8_t trail)
{
    // Each call opens and closes its own converter. Any failure gives an empty string, so the
    // caller keeps the escape text unchanged.
    iconv_t converter = iconv_open("UTF-8", "GBK");
    if (converter == iconv_t(-1))
        return {};
    char in[2] = {char(lead), char(trail)};
    char out[8] = {};
    char* inPtr = in;
    char* outPtr = out;
    size_t inLeft = 2, outLeft = sizeof(out);
    const size_t result = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(converter);
    // Input left over means the pair did not convert as one complete character.
    if (result == size_t(-1) || inLeft != 0)
        return {};
    return std::string(out, sizeof(out) - outLeft);
}

}  // namespace

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Returns the text from position up to the next delimiter and moves position past that delimiter.
// Adjacent delimiters give empty tokens: "a,,b" split on "," yields "a", "", "b", then empty with
// position at the end.
std::string_view NextToken(std::string_view text, size_t& position, std::string_view delimiters)
{
    if (position >= text.size()) {
        position = text.size();
        return {};
    }
    const size_t end = text.find_first_of(delimiters, position);
    const size_t start = position;
    if (end == std::string_view::npos) {
        position = text.size();
        return text.substr(start);
    }
    position = end + 1;
    return text.substr(start, end - start);
}

bool ParseInt(const char* text, int32_t& out)
{
    return text && ParseInt(std::string_view(text), out);
}

bool ParseInt(std::string_view text, int32_t& out)
{
    if (text.empty())
        return false;
    // Zeroed first, so input rejected before the digits leaves 0.
    out = 0;
    bool negative = false;
    if (!SplitSign(text, negative))
        return false;
    uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (end == text.data())
        return false;  // no digits
    // A negative number may reach one past INT32_MAX, so "-2147483648" gives INT32_MIN.
    const uint64_t limit = negative ? uint64_t(INT32_MAX) + 1 : uint64_t(INT32_MAX);
    const bool inRange = error == std::errc() && magnitude <= limit;
    // Out-of-range input is clamped and rejected: "3000000000" leaves INT32_MAX in out and returns
    // false.
    if (!inRange)
        magnitude = limit;
    out = negative ? int32_t(-int64_t(magnitude)) : int32_t(magnitude);
    // Trailing characters keep the parsed value but fail: "12ab" leaves 12 and returns false.
    return inRange && end == text.data() + text.size();
}

bool ParseDouble(const char* text, double& out)
{
    return text && ParseDouble(std::string_view(text), out);
}

bool ParseDouble(std::string_view text, double& out)
{
    if (text.empty())
        return false;
    bool negative = false;
    if (!SplitSign(text, negative))
        return false;
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (end == text.data())
        return false;
    // std::from_chars leaves value unset when out of range, so strtod gives the result instead.
    // Underflow then passes as 0, and overflow fails the isfinite test.
    if (error == std::errc::result_out_of_range)
        value = OutOfRangeValue(std::string_view(text.data(), size_t(end - text.data())));
    // Set even when the parse fails.
    out = negative ? -value : value;
    return std::isfinite(value) && end == text.data() + text.size();
}

bool ParseLocaleDouble(std::string_view text, double& out)
{
    if (text.empty())
        return false;
    // Only the preferred separator is replaced. With ',' as the separator, "1,5" becomes "1.5".
    const char separator = GetPreference().DecimalSeparator;
    std::string normalised(text);
    for (char& c : normalised) {
        if (c == separator)
            c = '.';
    }
    return ParseDouble(std::string_view(normalised), out);
}

std::string FormatReal(double value, int16_t decimals)
{
    // Negative decimals count as 0.
    return NumberText::Fixed(value, decimals < 0 ? 0 : decimals);
}

std::string FormatRealTrimmed(double value, int16_t decimals)
{
    std::string text = FormatReal(value, decimals);
    // Without a point no zeros are trimmed, so "100" stays as it is.
    if (text.find('.') == std::string::npos)
        return text;
    // "2.500" becomes "2.5", and "3.000" becomes "3." and then "3".
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (text.size() > 1 && text.back() == '.')
        text.pop_back();
    return text;
}

bool ParseHex64(const char* text, uint64_t& out)
{
    out = 0;
    return text && ParseHex64(std::string_view(text), out);
}

bool ParseHex64(std::string_view text, uint64_t& out)
{
    // Any non-hexadecimal character fails with out left at 0.
    out = 0;
    if (text.empty())
        return false;
    uint64_t value = 0;
    for (char c : text) {
        const int digit = HexDigit(c);
        if (digit < 0)
            return false;
        value = (value << 4) | uint64_t(digit);  // beyond 16 digits the high ones drop out
    }
    out = value;
    return true;
}

uint8_t HexPairToByte(char high, char low)
{
    const int h = HexDigit(high), l = HexDigit(low);
    // An invalid digit counts as 0.
    return uint8_t(16 * (h < 0 ? 0 : h) + (l < 0 ? 0 : l));
}

std::string DecodeMultibyteEscapes(std::string_view text)
{
    constexpr std::string_view kPrefix = "\\M+5";
    constexpr size_t kSequenceLength = 8;  // the prefix and four hexadecimal digits
    // Text shorter than one sequence cannot hold an escape.
    if (text.size() < kSequenceLength)
        return std::string(text);
    std::string result;
    result.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        // An escape is taken only when four hexadecimal digits follow the prefix and they convert
        // to a character. Otherwise one character is copied and scanning resumes at the next one.
        if (i + kSequenceLength <= text.size() && text.substr(i, kPrefix.size()) == kPrefix) {
            const std::string_view digits = text.substr(i + kPrefix.size(), 4);
            bool allHex = true;
            for (char c : digits)
                allHex = allHex && HexDigit(c) >= 0;
            if (allHex) {
                const std::string character = GbkPairToUtf8(HexPairToByte(digits[0], digits[1]),
                                                            HexPairToByte(digits[2], digits[3]));
                if (!character.empty()) {
                    result += character;
                    i += kSequenceLength;
                    continue;
                }
            }
        }
        result += text[i++];
    }
    return result;
}
