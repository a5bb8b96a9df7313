/*
 * Formats numbers with std::to_chars and parses them with std::from_chars, neither of which looks
 * at the process locale; only Printf uses vsnprintf, and it runs under a per-thread switch to the
 * C locale. All parses go through ReadNumber: whole parses allow only blanks after the number,
 * leading parses report how far it reached, and Atof and Atoi turn "no number" into 0.
 */
#include "platform/NumberText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <locale.h>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

size_t SkipBlanks(std::string_view text, size_t pos)
{
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    return pos;
}

template <class... Format>
std::string ToChars(double value, Format... format)
{
    // Short numbers fit at once; a huge value in fixed notation (1e308 has 309 digits) needs more.
    std::string text(64, '\0');
    for (;;) {
        // format... is empty for Shortest, a format for Fixed or General, or a format plus a
        // precision; on value_too_large the buffer grows fourfold (64, 256, 1024) until the text
        // fits.
        auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value, format...);
        if (error == std::errc()) {
            text.resize(end - text.data());
            return text;
        }
        text.resize(text.size() * 4);
    }
}

// Reads a sign-optional decimal number at text[pos]; returns the end position (pos when none).
template <class Number>
size_t ReadNumber(std::string_view text, size_t pos, Number& value)
{
    size_t digits = pos;
    if (digits < text.size() && text[digits] == '+') {  // from_chars takes no "+" itself
        ++digits;
        if (digits < text.size() && text[digits] == '-')  // ... and would read "+-5" as -5
            return pos;
    }
    const char* first = text.data() + digits;
    const char* last = text.data() + text.size();
    std::from_chars_result result;
    if constexpr (std::is_floating_point_v<Number>)
        result = std::from_chars(first, last, value, std::chars_format::general);
    else
        result = std::from_chars(first, last, value, 10);
    // result.ptr == first catches text with no digits, and an out-of-range value sets
    // result_out_of_range, so "3000000000" read as int32 counts as no number at all.
    if (result.ptr == first || result.ec != std::errc())
        return pos;
    if constexpr (std::is_floating_point_v<Number>) {
        if (!std::isfinite(value))  // "inf" and "nan" are no numbers here
            return pos;
    }
    return result.ptr - text.data();
}

template <class Number>
std::optional<Number> ParseWhole(std::string_view text)
{
    const size_t start = SkipBlanks(text, 0);
    Number value{};
    const size_t end = ReadNumber(text, start, value);
    // Trailing blanks are allowed but nothing else: " 1.5 " parses, while "1.5x" gives nullopt.
    if (end == start || SkipBlanks(text, end) != text.size())
        return std::nullopt;
    return value;
}

template <class Number>
std::optional<Number> ParseLeading(std::string_view text, size_t& length)
{
    const size_t start = SkipBlanks(text, 0);
    Number value{};
    const size_t end = ReadNumber(text, start, value);
    // end counts from the start of text, so length includes the leading blanks: for "  42abc" the
    // value is 42 and length is 4.
    length = end == start ? 0 : end;
    if (length == 0)
        return std::nullopt;
    return value;
}

// Makes the calling thread use the C locale for as long as it lives.
class CLocaleScope {
public:
    CLocaleScope() : previous_(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    static locale_t CLocale()
    {
        // Made once and kept for the life of the program; uselocale changes only the calling
        // thread, so other threads keep their locale.
        static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        return locale;
    }
    locale_t previous_;
};

} // namespace

std::string NumberText::Fixed(double value, int decimals)
{
    return ToChars(value, std::chars_format::fixed, decimals);
}

std::string NumberText::General(double value, int precision)
{
    return ToChars(value, std::chars_format::general, precision);
}

std::string NumberText::Shortest(double value)
{
    return ToChars(value);
}

// Twenty-four characters hold the longest int64, "-9223372036854775808", which is 20.
std::string NumberText::Integer(int64_t value)
{
    std::array<char, 24> buffer;
    auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    return std::string(buffer.data(), end);
}

std::string NumberText::Printf(const char* format, ...)
{
    CLocaleScope cLocale;
    std::array<char, 256> buffer;
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    // The first attempt writes into the stack buffer; a length of 256 or more means the text was
    // cut, so the string is sized exactly and formatted again from the copy, because args is
    // already spent. A negative length gives an empty string.
    const int length = std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    std::string text;
    if (length >= 0 && static_cast<size_t>(length) < buffer.size()) {
        text.assign(buffer.data(), length);
    } else if (length > 0) {
        text.resize(length);
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

std::optional<double> NumberText::ParseDouble(std::string_view text)
{
    return ParseWhole<double>(text);
}

std::optional<int64_t> NumberText::ParseInt64(std::string_view text)
{
    return ParseWhole<int64_t>(text);
}

std::optional<int32_t> NumberText::ParseInt32(std::string_view text)
{
    return ParseWhole<int32_t>(text);
}

std::optional<double> NumberText::ParseLeadingDouble(std::string_view text, size_t& length)
{
    return ParseLeading<double>(text, length);
}

std::optional<int64_t> NumberText::ParseLeadingInt64(std::string_view text, size_t& length)
{
    return ParseLeading<int64_t>(text, length);
}

double NumberText::Atof(std::string_view text)
{
    size_t length;
    return ParseLeadingDouble(text, length).value_or(0.0);
}

int32_t NumberText::Atoi(std::string_view text)
{
    size_t length;
    // Numbers past the int32 range saturate instead of wrapping around.
    const int64_t value = ParseLeadingInt64(text, length).value_or(0);
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}
