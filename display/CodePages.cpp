/*
 * Converts CAD texts in a code page into 16-bit character codes. DecodeTextWide first converts the
 * whole text to UTF-16 with iconv and then replaces control sequences; DecodeTextBytes replaces
 * them in the raw bytes, joining a lead byte of a double-byte code page and its trail into one
 * code; DecodeMixedText alternates the two, converting single-byte runs and keeping double-byte
 * characters raw. All three share DecodeSequences, which scans left to right, takes the first
 * matching form at each position and appends a terminating zero that the returned count leaves
 * out.
 */
#include "display/CodePages.h"

#include "drawing/StringHelpers.h"

#include <algorithm>
#include <cctype>
#include <iconv.h>
#include <string>
#include <type_traits>

namespace {
constexpr int32_t kDefaultCodePage = 1252;
constexpr int32_t kUtf16CodePage = 1200;

struct ControlCode {
    char letter;
    uint16_t wide;
    uint16_t byte;
};
// Each letter after "%%" maps to one code for converted (wide) text and one for raw bytes; '%'
// gives '%' in both.
constexpr ControlCode kControlCodes[] = {
    {'d', 176, 1}, {'p', 177, 2}, {'c', 216, 3}, {'%', 37, 37}, {'o', 4, 4},
    {'u', 5, 5},   {'v', 6, 6},   {'t', 7, 7},   {'b', 8, 8},
};

// The code of "%%" followed by the character c (wide or byte column).
uint16_t ControlCodeOf(uint16_t c, bool allowV, bool wide)
{
    // Only ASCII is lowered, so "%%D" matches like "%%d"; a letter outside the table, or 'v'
    // without allowV, gives the letter itself, e.g. "%%x" becomes 'x'.
    const int lower = c < 128 ? std::tolower(c) : c;
    if (lower == 'v' && !allowV)
        return c;
    for (const ControlCode& code : kControlCodes) {
        if (code.letter == lower)
            return wide ? code.wide : code.byte;
    }
    return c;
}

// The value of four hexadecimal digits, or -1.
template <class Char>
int32_t FourHexDigits(const Char* digits)
{
    int32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const int32_t digit = HexDigitValue(digits[i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

bool IsUnicodeEscape(uint16_t a, uint16_t b, uint16_t c)
{
    return a == '\\' && b == 'U' && c == '+';
}

// The text converted to UTF-16 code units; false when the code page has no converter or the text
// does not convert.
bool ToUtf16(std::string_view text, int32_t codePage, std::u16string& wide)
{
    // Code page 1200 is already UTF-16LE; every other page goes to iconv as "CP" and its number,
    // e.g. "CP1252".
    const std::string from = codePage == kUtf16CodePage ? "UTF-16LE" : "CP" + std::to_string(codePage);
    iconv_t converter = iconv_open("UTF-16LE", from.c_str());
    if (converter == iconv_t(-1))
        return false;
    std::string input(text);
    std::string output(input.size() * 4 + 4, '\0');
    char* in = input.data();
    size_t inLeft = input.size();
    char* out = output.data();
    size_t outLeft = output.size();
    const size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
    iconv_close(converter);
    if (result == size_t(-1))
        return false;
    const size_t bytes = output.size() - outLeft;
    wide.resize(bytes / 2);
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = char16_t(uint8_t(output[2 * i]) | (uint8_t(output[2 * i + 1]) << 8));
    return true;
}

// The control sequences of a text (UTF-16 units or bytes) decoded into `out` with its terminating
// zero; a lead byte of the code page and the byte after it form one code (bytes only: pass code page
// 0 for converted text).
template <class Text>
int32_t DecodeSequences(const Text& text, int32_t codePage, bool allowV, bool wide, std::vector<uint16_t>& out)
{
    out.clear();
    // Reading through the unsigned type of the character keeps bytes above 127 at 128-255 instead
    // of negative values.
    const auto at = [&text](size_t i) { return uint16_t(std::make_unsigned_t<typename Text::value_type>(text[i])); };
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const size_t left = n - i;
        const uint16_t c = at(i);
        // A sequence is only taken when all its characters fit, so a trailing "%%" or "^" is
        // copied as is.
        if (c == '%' && left >= 3 && at(i + 1) == '%') {
            out.push_back(ControlCodeOf(at(i + 2), allowV, wide));
            i += 3;
        } else if (c == '^' && left >= 2 && at(i + 1) == 'J') {
            out.push_back(10);
            i += 2;
        } else if (c < 256 && IsLeadByteOf(codePage, uint8_t(c)) && left >= 2) {
            out.push_back(uint16_t((c << 8) | at(i + 1)));
            i += 2;
        } else if (left >= 7 && IsUnicodeEscape(c, at(i + 1), at(i + 2)) && FourHexDigits(text.data() + i + 3) >= 0) {
            // Characters that are not hexadecimal digits leave the backslash standing for itself.
            out.push_back(uint16_t(FourHexDigits(text.data() + i + 3)));
            i += 7;
        } else {
            out.push_back(c);
            ++i;
        }
    }
    const auto count = int32_t(out.size());
    out.push_back(0);
    return count;
}
}

const std::vector<int32_t>& SupportedCodePages()
{
    static const std::vector<int32_t> pages = {1200, 1250, 1251, 1252, 1253, 1254, 1255,
                                               1256, 1257, 874,  932,  936,  949,  950};
    return pages;
}

bool IsSupportedCodePage(int32_t codePage)
{
    const auto& pages = SupportedCodePages();
    return std::find(pages.begin(), pages.end(), codePage) != pages.end();
}

int32_t CodePageFromName(std::string_view name)
{
    for (int32_t page : SupportedCodePages()) {
        // Example: "ansi_936" matches page 936; a name matching no page, such as "ANSI_1", gives
        // 1252.
        const std::string candidate = "ANSI_" + std::to_string(page);
        if (candidate.size() == name.size()
            && std::equal(candidate.begin(), candidate.end(), name.begin(), [](char a, char b) {
                   return std::toupper(uint8_t(a)) == std::toupper(uint8_t(b));
               }))
            return page;
    }
    return kDefaultCodePage;
}

int32_t CharsetFromCodePage(int32_t codePage)
{
    switch (codePage) {
    case 874: return 222;
    case 932: return 128;
    case 936: return 134;
    case 949: return 130;
    case 950: return 136;
    case 1250: return 238;
    case 1251: return 204;
    case 1253: return 161;
    case 1254: return 162;
    case 1255: return 177;
    case 1256: return 178;
    case 1257: return 186;
    default: return 0;
    }
}

int32_t HexDigitValue(int32_t c)
{
    // Values outside 0-127 are refused before the narrowing cast to char, so no other value can
    // alias a hex digit.
    return c >= 0 && c < 128 ? HexDigit(char(c)) : -1;
}

bool IsLeadByteOf(int32_t codePage, uint8_t byte)
{
    switch (codePage) {
    case 932:
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950:
        return byte >= 0x81 && byte <= 0xFE;
    default:
        return false;
    }
}

int32_t DecodeTextWide(std::string_view text, int32_t codePage, bool allowV, std::vector<uint16_t>& out)
{
    std::u16string wide;
    if (!ToUtf16(text, codePage, wide)) {
        out.assign(1, 0);
        return 0;
    }
    // Code page 0 has no lead bytes, so the converted units are never joined in pairs.
    return DecodeSequences(wide, 0, allowV, true, out);
}

int32_t DecodeMixedText(std::string_view text, int32_t codePage, bool allowV, std::vector<int16_t>& out)
{
    out.clear();
    std::vector<uint16_t> run;
    const auto appendRun = [&](size_t first, size_t last) {
        // A run that is empty or fails to convert adds nothing; otherwise its codes are added
        // without the run's terminating zero.
        if (last > first && DecodeTextWide(text.substr(first, last - first), codePage, allowV, run) > 0)
            out.insert(out.end(), run.begin(), run.end() - 1);
    };
    size_t runStart = 0;
    size_t i = 0;
    while (i < text.size()) {
        const auto byte = uint8_t(text[i]);
        // A lead byte with no byte after it stays in the current run and goes through the
        // conversion.
        if (IsLeadByteOf(codePage, byte) && i + 1 < text.size()) {
            appendRun(runStart, i);
            out.push_back(int16_t(uint16_t((byte << 8) | uint8_t(text[i + 1]))));
            i += 2;
            runStart = i;
        } else {
            ++i;
        }
    }
    appendRun(runStart, text.size());
    const auto count = int32_t(out.size());
    out.push_back(0);
    return count;
}

int32_t DecodeTextBytes(std::string_view text, int32_t codePage, bool allowV, std::vector<uint16_t>& out)
{
    return DecodeSequences(text, codePage, allowV, false, out);
}
