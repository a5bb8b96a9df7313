// Numbers as text in the C locale ("." decimal point, no grouping), whatever locale the process
// runs in: for files, the settings store, G-code, DXF and fixed-format messages.
//
// Only the "locale" helpers of the user interface show the user's own decimal separator; they do
// not use this class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class NumberText {
public:
    // printf("%.*f", decimals, value).
    static std::string Fixed(double value, int decimals);
    // printf("%.*g", precision, value); "%g" is General(value).
    static std::string General(double value, int precision = 6);
    // The shortest text that reads back as exactly the same double.
    static std::string Shortest(double value);
    static std::string Integer(int64_t value);
    // printf with the C locale on this thread, e.g. Printf("G01 X%.4f Y%.4f", x, y).
    static std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Strict parses: the whole text must be the number (surrounding blanks and a leading "+" are
    // allowed). Doubles must be finite decimals ("1.5", "-2e3", ".5"); no hex, inf or nan.
    // Integers must fit their type.
    static std::optional<double> ParseDouble(std::string_view text);
    static std::optional<int64_t> ParseInt64(std::string_view text);
    static std::optional<int32_t> ParseInt32(std::string_view text);

    // The number at the start of text after blanks, as strtod and strtol read it; 'length' gets
    // the characters used (0 when there is no number). Atof and Atoi return 0 when there is none.
    static std::optional<double> ParseLeadingDouble(std::string_view text, size_t& length);
    static std::optional<int64_t> ParseLeadingInt64(std::string_view text, size_t& length);
    static double Atof(std::string_view text);
    static int32_t Atoi(std::string_view text);
};
