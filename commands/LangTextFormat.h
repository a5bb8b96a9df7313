// Formatting of language texts that carry printf conversions ("%s", "%-.4f", "%d"). A language text
// is outside input, so it never becomes a real format string: each "%s" takes the next text value and
// each "%f" or "%d" conversion (with its flags, width and precision) the next number, in the order
// given; a conversion whose value is missing or of the other kind, and every other '%', stay as text.
// Numbers are written in the C locale.
#pragma once

#include <initializer_list>
#include <string>

struct LangTextValue {
    LangTextValue(const char* value) : text(value ? value : ""), isNumber(false) {}
    LangTextValue(std::string value) : text(std::move(value)), isNumber(false) {}
    LangTextValue(double value) : number(value), isNumber(true) {}

    std::string text;
    double number = 0.0;
    bool isNumber;
};

std::string FormatLangText(const std::string& format, std::initializer_list<LangTextValue> values);
