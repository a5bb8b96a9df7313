/*
 * Checks the UTF-8, ANSI and UTF-16 conversions, the U+FFFD replacements they make for bad input,
 * the code point reader NextCodePoint and the code point to GBK lookup.
 */
#include "drawing/TextEncoding.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(TextEncoding, Utf8AndUtf16RoundTrip)
{
    // The narrow form holds the wide text's UTF-8 bytes; for this input the ANSI conversions must
    // give the same results as the UTF-8 ones.
    const std::string narrow = "Color 12 \xE4\xB8\xAD\xE6\x96\x87 \xC2\xB0 \xF0\x9F\x93\x90";
    const std::u16string wide = u"Color 12 中文 ° 📐";
    EXPECT_EQ(Utf8ToWide(narrow), wide);
    EXPECT_EQ(AnsiToWide(narrow), wide);
    EXPECT_EQ(WideToUtf8(wide), narrow);
    EXPECT_EQ(WideToAnsi(wide), narrow);
    EXPECT_EQ(Utf8ToWide(""), u"");
    EXPECT_EQ(WideToUtf8(u""), "");
}

TEST(TextEncoding, InvalidInputGetsReplacements)
{
    EXPECT_EQ(Utf8ToWide("a\xFF" "b"), u"a\uFFFDb");
    // 0xD800 is a high surrogate with no low surrogate after it.
    const std::u16string loneSurrogate = {u'a', char16_t(0xD800), u'b'};
    const std::string narrow = WideToUtf8(loneSurrogate);
    EXPECT_EQ(narrow.front(), 'a');
    EXPECT_EQ(narrow.back(), 'b');
    // Whatever stands in for the surrogate reads back as exactly one UTF-16 unit between 'a' and
    // 'b'.
    EXPECT_EQ(Utf8ToWide(narrow).size(), 3u);
}

}  // namespace

TEST(TextEncoding, CodePointsOfUtf8)
{
    const std::string_view text = "a\xC2\xB0\xE4\xB8\xAD\xF0\x9F\x98\x80\xFF\xC2";
    std::vector<char32_t> codes;
    for (size_t pos = 0; pos < text.size();)
        codes.push_back(NextCodePoint(text, pos));
    // A stray byte and a sequence cut at the end give U+FFFD one byte at a time.
    EXPECT_EQ(codes, (std::vector<char32_t>{'a', 0xB0, 0x4E2D, 0x1F600, 0xFFFD, 0xFFFD}));
    // Overlong forms and surrogates are no characters.
    for (std::string_view bad : {std::string_view("\xC0\xAF"), std::string_view("\xED\xA0\x80")}) {
        size_t pos = 0;
        EXPECT_EQ(NextCodePoint(bad, pos), char32_t(0xFFFD));
        // Only the first byte is consumed, so the following bytes are read again by the next call.
        EXPECT_EQ(pos, 1u);
    }
}

TEST(TextEncoding, CodePointsToGbk)
{
    EXPECT_EQ(CodePointToGbk(0x4E2D), 0xD6D0);
    EXPECT_EQ(CodePointToGbk(0xB0), 0xA1E3);  // the degree sign
    EXPECT_EQ(CodePointToGbk('A'), 0);
    EXPECT_EQ(CodePointToGbk(0x1F600), 0);
}
