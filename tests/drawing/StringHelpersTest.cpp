/*
 * Tests the string helpers: splitting into tokens, strict integer and real parsing, reading reals
 * with the locale's decimal separator, fixed-decimal formatting, hexadecimal parsing and decoding
 * of multibyte escapes. Most tests are tables of cases, and each failing check prints the input
 * text. The LocaleSeparator fixture changes the shared preference's decimal separator and restores
 * it afterwards, so later tests see the value from before.
 */
#include "drawing/StringHelpers.h"

#include "drawing/Preference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Each call returns the text up to the next delimiter and moves position past it. Trace of "a,,b":
// "a", then "" between the two commas, then "b". Once position reaches the end, further calls give
// "" and leave it there.
TEST(NextToken, EmptyTokensBetweenAndAfterDelimiters)
{
    const std::string text = "a,,b";
    size_t position = 0;
    std::vector<std::string> tokens;
    for (int i = 0; i < 5; ++i)
        tokens.emplace_back(NextToken(text, position, ","));
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "", "b", "", ""}));
    EXPECT_EQ(position, text.size());
}

TEST(NextToken, AnyDelimiterOfTheSetEndsAToken)
{
    // The trailing ';' is consumed with "dir3", so position lands exactly on the end rather than
    // before it.
    const std::string text = "dir1;dir2,dir3;";
    size_t position = 0;
    EXPECT_EQ(NextToken(text, position, ",;"), "dir1");
    EXPECT_EQ(NextToken(text, position, ",;"), "dir2");
    EXPECT_EQ(NextToken(text, position, ",;"), "dir3");
    EXPECT_EQ(position, text.size());
    EXPECT_EQ(NextToken(text, position, ",;"), "");
    // An empty text yields one empty token and does not move the position.
    size_t start = 0;
    EXPECT_EQ(NextToken("", start, ","), "");
    EXPECT_EQ(start, 0u);
}

// ok is the expected return, and value is what the output should hold afterwards, even when
// parsing fails.
struct IntCase {
    const char* text;
    bool ok;
    int32_t value;
};

TEST(ParseInt, StrictDecimal)
{
    // Leading whitespace and one sign are accepted, but trailing characters are not. A failed
    // parse still writes the digits read so far ("12a" gives 12). Overflow clamps to the nearest
    // int32 limit and reports failure.
    const IntCase cases[] = {
        {"12", true, 12},          {" 12", true, 12},        {"\t-7", true, -7},
        {"+7", true, 7},           {"-0", true, 0},          {"12 ", false, 12},
        {"12a", false, 12},        {"", false, 0},           {" ", false, 0},
        {"abc", false, 0},         {"+-1", false, 0},        {"- 1", false, 0},
        {"0x10", false, 0},        {"1.5", false, 1},        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},                    {"2147483648", false, INT32_MAX},
        {"-99999999999999999999", false, INT32_MIN},
    };
    for (const IntCase& c : cases) {
        // The sentinel shows whether ParseInt touched the output at all.
        int32_t value = -12345;
        EXPECT_EQ(ParseInt(c.text, value), c.ok) << '"' << c.text << '"';
        const int32_t expected = *c.text ? c.value : -12345;  // an empty text leaves out alone
        EXPECT_EQ(value, expected) << '"' << c.text << '"';
    }
    int32_t value = 0;
    // The cast picks the const char* overload, which must reject null.
    EXPECT_FALSE(ParseInt(static_cast<const char*>(nullptr), value));
}

struct DoubleCase {
    const char* text;
    bool ok;
    double value;
};

TEST(ParseDouble, StrictWithPointAsDecimal)
{
    // Only '.' is a decimal point here. Exponents are accepted, and an underflow such as 1e-400
    // reads as 0. Overflow, inf, nan, hexadecimal floats and trailing text all fail.
    const DoubleCase cases[] = {
        {"3.5", true, 3.5},        {" -2.25e2", true, -225}, {"+.5", true, 0.5},
        {"5.", true, 5},           {"1e-400", true, 0},      {"7", true, 7},
        {"3,5", false, 0},         {"1.5 ", false, 0},       {"1e", false, 0},
        {"", false, 0},            {".", false, 0},          {"inf", false, 0},
        {"-infinity", false, 0},   {"nan", false, 0},        {"1e999", false, 0},
        {"0x1p3", false, 0},       {"--1", false, 0},
    };
    for (const DoubleCase& c : cases) {
        double value = -1;
        EXPECT_EQ(ParseDouble(c.text, value), c.ok) << '"' << c.text << '"';
        // The value is checked only on success, because these cases don't fix what a failed parse
        // leaves in the output.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        }
    }
}

// TearDown runs even after a failed assertion, so a ',' separator never leaks into other tests.
class LocaleSeparator : public ::testing::Test {
protected:
    void SetUp() override { saved = GetPreference().DecimalSeparator; }
    void TearDown() override { GetPreference().DecimalSeparator = saved; }
    char saved = '.';
};

TEST_F(LocaleSeparator, CommaAndPointBothRead)
{
    // With ',' as the separator, both ',' and '.' read as the decimal point, but a second
    // separator ("1,2,3") fails.
    GetPreference().DecimalSeparator = ',';
    const DoubleCase cases[] = {
        {"3,5", true, 3.5}, {"3.5", true, 3.5}, {"-0,25", true, -0.25},
        {"1,2,3", false, 0}, {"", false, 0},     {"3,5x", false, 0},
    };
    for (const DoubleCase& c : cases) {
        double value = -1;
        EXPECT_EQ(ParseLocaleDouble(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    // Once the separator is '.' again, a comma is no longer accepted.
    GetPreference().DecimalSeparator = '.';
    double value = 0;
    EXPECT_FALSE(ParseLocaleDouble("3,5", value));
}

struct FormatCase {
    double value;
    int16_t decimals;
    const char* full;
    const char* trimmed;
};

TEST(FormatReal, FixedDecimalsAndTrimmed)
{
    // The trimmed form drops trailing zeros and then the point, only after a point, so 100 keeps
    // its zeros. A negative count gives no decimals. At 20 decimals the binary value of 0.1 shows
    // through.
    const FormatCase cases[] = {
        {1.0, 2, "1.00", "1"},
        {2.5, 3, "2.500", "2.5"},
        {2.0, 3, "2.000", "2"},
        {0.0, 2, "0.00", "0"},
        {100.0, 2, "100.00", "100"},
        {100.0, 0, "100", "100"},      // no point: the zeros of the number stay
        {1234.5, 0, "1234", "1234"},   // halves go to even, as printf does
        {0.125, 2, "0.12", "0.12"},
        {-3.75, 1, "-3.8", "-3.8"},
        {1e21, 1, "1000000000000000000000.0", "1000000000000000000000"},
        {7.0, -2, "7", "7"},
        {0.1, 20, "0.10000000000000000555", "0.10000000000000000555"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(FormatReal(c.value, c.decimals), c.full) << c.value << " " << c.decimals;
        EXPECT_EQ(FormatRealTrimmed(c.value, c.decimals), c.trimmed) << c.value << " " << c.decimals;
    }
}

// Only bare digits in either case are read: no prefix and no whitespace. Past 16 digits only the
// low 64 bits remain, so "1F0000000000000001" gives 1. Every failure leaves 0 in the output.
TEST(ParseHex64, DigitsOnly)
{
    const struct {
        const char* text;
        bool ok;
        uint64_t value;
    } cases[] = {
        {"FF", true, 255},
        {"ff", true, 255},
        {"0", true, 0},
        {"123456789ABCDEF0", true, 0x123456789ABCDEF0ull},
        {"FFFFFFFFFFFFFFFF", true, ~0ull},
        {"10000000000000000", true, 0},   // the 17th digit wraps out
        {"1F0000000000000001", true, 1},
        {"", false, 0},
        {"1G", false, 0},
        {"0x1F", false, 0},
        {" 1", false, 0},
    };
    for (const auto& c : cases) {
        uint64_t value = 99;
        EXPECT_EQ(ParseHex64(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    // A null text also fails and resets the output from 99 to 0.
    uint64_t value = 99;
    EXPECT_FALSE(ParseHex64(static_cast<const char*>(nullptr), value));
    EXPECT_EQ(value, 0u);
}

TEST(HexPairToByte, NonDigitsCountAsZero)
{
    // Each character is one nibble, high then low, and a non-hexadecimal character counts as 0.
    EXPECT_EQ(HexPairToByte('4', '1'), 0x41);
    EXPECT_EQ(HexPairToByte('f', 'F'), 0xFF);
    EXPECT_EQ(HexPairToByte('z', '1'), 0x01);
    EXPECT_EQ(HexPairToByte('A', '?'), 0xA0);
}

TEST(DecodeMultibyteEscapes, GbCharactersBecomeUtf8)
{
    // A backslash, "M+5" and four hexadecimal digits in either case become UTF-8 bytes. A short,
    // non-hexadecimal or other-page sequence stays as written.
    const struct {
        const char* text;
        const char* decoded;
    } cases[] = {
        {"\\M+5D6D0", "\xE4\xB8\xAD"},                      // GB2312 D6D0
        {"x\\M+5D6D0\\M+5CEC4y", "x\xE4\xB8\xAD\xE6\x96\x87y"},
        {"\\M+5d6d0", "\xE4\xB8\xAD"},
        {"\\M+5D6D", "\\M+5D6D"},                           // too short
        {"ab\\M+5D6", "ab\\M+5D6"},                         // the sequence runs past the end
        {"\\M+5ZZZZ", "\\M+5ZZZZ"},                         // no hexadecimal digits
        {"\\M+1D6D0", "\\M+1D6D0"},                         // another code page
        {"plain text", "plain text"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeMultibyteEscapes(c.text), c.decoded) << c.text;
}

}  // namespace
