/*
 * Expands a language text without handing it to printf. Plain characters are copied, "%%" becomes
 * '%', and ReadConversion parses each other '%' into flags, width, precision and kind. A
 * conversion is used only when its kind is known and the next value has the matching kind. It then
 * consumes that value, padded by Padded, and the scan jumps past it.
 */
#include "commands/LangTextFormat.h"

#include "drawing/StringHelpers.h"

#include <cctype>
#include <cmath>

namespace {

constexpr int16_t kDefaultDecimals = 6;

struct Conversion {
    bool leftAlign = false;
    size_t width = 0;
    int16_t precision = -1;
    char kind = 0;
    size_t length = 0;  // characters from the '%' to the kind, both included
};

// The conversion that begins at the '%' at `at`; kind 0 when it is none of "s", "f" and "d".
Conversion ReadConversion(const std::string& format, size_t at)
{
    Conversion c;
    size_t i = at + 1;
    while (i < format.size() && (format[i] == '-' || format[i] == '+' || format[i] == ' ' || format[i] == '#'
                                 || format[i] == '0')) {
        c.leftAlign = c.leftAlign || format[i] == '-';
        ++i;
    }
    // Width stops growing once it reaches 1000: in "%12345s" it stops at 1234, the unread '5' is
    // no kind, and the '%' stays text.
    while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])) && c.width < 1000)
        c.width = c.width * 10 + static_cast<size_t>(format[i++] - '0');
    if (i < format.size() && format[i] == '.') {
        ++i;
        c.precision = 0;
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])) && c.precision < 100)
            c.precision = static_cast<int16_t>(c.precision * 10 + (format[i++] - '0'));
    }
    if (i < format.size() && (format[i] == 's' || format[i] == 'f' || format[i] == 'd')) {
        c.kind = format[i];
        c.length = i - at + 1;
    }
    return c;
}

std::string Padded(std::string text, const Conversion& c)
{
    if (text.size() < c.width) {
        const std::string padding(c.width - text.size(), ' ');
        text = c.leftAlign ? text + padding : padding + text;
    }
    return text;
}

}  // namespace

std::string FormatLangText(const std::string& format, std::initializer_list<LangTextValue> values)
{
    std::string out;
    auto next = values.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        const Conversion c = ReadConversion(format, i);
        const bool wantsNumber = c.kind == 'f' || c.kind == 'd';
        // An unusable conversion writes only its '%', later rounds copy the rest as text, and the
        // value waits for the next conversion.
        if (c.kind == 0 || next == values.end() || next->isNumber != wantsNumber) {
            out += format[i];
            continue;
        }
        if (c.kind == 's')
            out += Padded(next->text, c);
        else if (c.kind == 'f')
            out += Padded(FormatReal(next->number, c.precision < 0 ? kDefaultDecimals : c.precision), c);
        else
            out += Padded(FormatReal(std::trunc(next->number), 0), c);
        ++next;
        // The loop's own ++i steps past the kind; for "%-8.2f" the length is 6.
        i += c.length - 1;
    }
    return out;
}
