/*
 * Tests number formatting and parsing that must match the C library in the C locale whatever
 * locale the thread has. Fixed and General follow printf's %.Nf and %g, including
 * round-half-to-even, negative zero and very long outputs. Shortest must read back to the same
 * double, and a random sweep compares thousands of values with snprintf. Strict parses accept only
 * a whole number with surrounding white space, while the leading parses and Atof/Atoi read a
 * prefix and report or clamp.
 */
#include "platform/NumberText.h"

#include "common/CommaLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

namespace {

// Formats with the C library, so its output follows the current locale; the 512-byte buffer holds
// any value the tests pass.
std::string CPrintf(const char* format, double value)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

} // namespace

TEST(NumberText, FormatsLikePrintfInTheCLocale)
{
    struct Case {
        double value;
        int digits;
        const char* fixed;
        const char* general;
    };
    const Case cases[] = {
        {0.0, 5, "0.00000", "0"},
        {-0.0, 2, "-0.00", "-0"},
        {1.5, 0, "2", "1.5"},
        {2.5, 0, "2", "2.5"},  // exact halves go to even, as printf does
        {0.125, 2, "0.12", "0.125"},
        {123.456789, 4, "123.4568", "123.457"},
        {-1e-7, 4, "-0.0000", "-1e-07"},
        {0.0001, 5, "0.00010", "0.0001"},
        {1234567.0, 1, "1234567.0", "1.23457e+06"},
        {100.0, 3, "100.000", "100"},
        {1e21, 1, "1000000000000000000000.0", "1e+21"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NumberText::Fixed(c.value, c.digits), c.fixed) << c.value;
        EXPECT_EQ(NumberText::General(c.value), c.general) << c.value;
    }
    // 1e308 has 309 integer digits, so with no decimals the text is exactly 309 characters long.
    EXPECT_EQ(NumberText::Fixed(1e308, 0).size(), 309u);
    // The smallest int64 has no positive counterpart, so it cannot be printed by negating it
    // first.
    EXPECT_EQ(NumberText::Integer(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(NumberText::Shortest(0.1), "0.1");
    EXPECT_EQ(NumberText::Printf("G01 X%.4f Y%.4f F%d", 1.5, -2.25, 300), "G01 X1.5000 Y-2.2500 F300");
    // An output of over 300 characters must come back whole.
    const std::string wide(300, 'x');
    EXPECT_EQ(NumberText::Printf("%s%.1f", wide.c_str(), 0.5), wide + "0.5");
}

TEST(NumberText, AgreesWithPrintfOnManyValues)
{
    // A fixed seed makes every run test the same values.
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-12, 12);
    for (int i = 0; i < 20000; ++i) {
        // The exponent is a multiple of 3 from -36 to 36, so values run from tiny fractions up to
        // about 6.9e10 in magnitude with either sign.
        const double value = std::ldexp(mantissa(random), exponent(random) * 3);
        ASSERT_EQ(NumberText::Fixed(value, 4), CPrintf("%.4f", value));
        ASSERT_EQ(NumberText::Fixed(value, 5), CPrintf("%.5f", value));
        ASSERT_EQ(NumberText::General(value), CPrintf("%g", value));
        // The shortest text must parse back to exactly the same double.
        ASSERT_EQ(NumberText::ParseDouble(NumberText::Shortest(value)), value);
    }
}

TEST(NumberText, StrictParsesTakeOnlyAWholeNumber)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // Accepted: surrounding white space, one sign, a point at either end, exponents. Rejected:
    // commas, trailing text, empty or blank text, inf, nan, hex, out-of-range values, doubled or
    // detached signs, and a lone point or exponent.
    const Case doubles[] = {
        {"1.5", 1.5},     {" -2e3 ", -2000.0}, {"+.5", 0.5},        {"5.", 5.0},
        {"\t7\r\n", 7.0}, {"-0", -0.0},        {"1E-2", 0.01},      {"1,5", std::nullopt},
        {"1.5x", std::nullopt}, {"", std::nullopt}, {"  ", std::nullopt}, {"inf", std::nullopt},
        {"nan", std::nullopt},  {"0x10", std::nullopt}, {"1e999", std::nullopt}, {"+-1", std::nullopt},
        {"--1", std::nullopt},  {"1 2", std::nullopt},  {"e5", std::nullopt},  {".", std::nullopt},
        {"- 1", std::nullopt},
    };
    for (const Case& c : doubles)
        EXPECT_EQ(NumberText::ParseDouble(c.text), c.value) << '"' << c.text << '"';

    EXPECT_EQ(NumberText::ParseInt32("42"), 42);
    EXPECT_EQ(NumberText::ParseInt32(" -7 "), -7);
    EXPECT_EQ(NumberText::ParseInt32("+3"), 3);
    EXPECT_EQ(NumberText::ParseInt32("2147483647"), INT32_MAX);
    EXPECT_EQ(NumberText::ParseInt32("-2147483648"), INT32_MIN);
    // One past INT32_MAX is rejected rather than wrapped.
    EXPECT_EQ(NumberText::ParseInt32("2147483648"), std::nullopt);
    EXPECT_EQ(NumberText::ParseInt64("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(NumberText::ParseInt64("9223372036854775808"), std::nullopt);
    for (const char* bad : {"12.5", "0x1F", "1e3", "", "12a", "+-3"})
        EXPECT_EQ(NumberText::ParseInt32(bad), std::nullopt) << '"' << bad << '"';
}

TEST(NumberText, LeadingParsesReadAsFarAsTheNumberGoes)
{
    // Starts at 99 so each call is seen to overwrite it, also with 0 when nothing was read.
    size_t length = 99;
    EXPECT_EQ(NumberText::ParseLeadingDouble("12.5mm", length), 12.5);
    EXPECT_EQ(length, 4u);
    // Two spaces, the sign and the digit make 4 characters; the comma is not a decimal point, so
    // reading stops there.
    EXPECT_EQ(NumberText::ParseLeadingDouble("  -3,5", length), -3.0);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(NumberText::ParseLeadingDouble("abc", length), std::nullopt);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(NumberText::ParseLeadingInt64(" 17,3", length), 17);
    EXPECT_EQ(length, 3u);

    EXPECT_EQ(NumberText::Atof("2.5e1 rest"), 25.0);
    EXPECT_EQ(NumberText::Atof("abc"), 0.0);
    EXPECT_EQ(NumberText::Atoi(" 12abc"), 12);
    EXPECT_EQ(NumberText::Atoi("-8.9"), -8);
    // Out-of-range text clamps to the int32 limits instead of failing.
    EXPECT_EQ(NumberText::Atoi("99999999999"), INT32_MAX);
    EXPECT_EQ(NumberText::Atoi("-99999999999"), INT32_MIN);
    EXPECT_EQ(NumberText::Atoi(""), 0);
}

TEST(NumberText, IgnoresACommaDecimalLocale)
{
    // Switches the thread to a locale whose decimal mark is a comma; the test is skipped where no
    // such locale exists.
    CommaLocale locale;
    if (!locale.Active())
        GTEST_SKIP() << "no comma-decimal locale available";
    // Confirms the switch took effect, so the checks below really run under a comma locale.
    ASSERT_EQ(CPrintf("%.1f", 1.5), "1,5");  // the C library does follow the locale now

    EXPECT_EQ(NumberText::Fixed(1234.5, 2), "1234.50");
    EXPECT_EQ(NumberText::General(0.25), "0.25");
    EXPECT_EQ(NumberText::Shortest(-0.1), "-0.1");
    EXPECT_EQ(NumberText::Printf("X%.4f Y%g", 1.5, 0.5), "X1.5000 Y0.5");
    EXPECT_EQ(NumberText::ParseDouble("1.5"), 1.5);
    EXPECT_EQ(NumberText::ParseDouble("1,5"), std::nullopt);
    EXPECT_EQ(NumberText::Atof("2.75"), 2.75);
    // The thread's own locale is back after Printf.
    EXPECT_EQ(CPrintf("%.1f", 1.5), "1,5");
}
