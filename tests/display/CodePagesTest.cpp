// Code pages, character sets and the decoders of texts with control sequences.
#include "display/CodePages.h"

#include <gtest/gtest.h>

namespace {
// Runs the wide decoder and checks its contract: the returned count leaves out a terminating zero
// that is appended to the output, and the zero is then popped so the cases compare only real
// codes.
std::vector<uint16_t> Wide(std::string_view text, int32_t codePage = 1252, bool allowV = false)
{
    std::vector<uint16_t> out;
    const int32_t count = DecodeTextWide(text, codePage, allowV, out);
    EXPECT_EQ(size_t(count) + 1, out.size());
    EXPECT_EQ(out.back(), 0);
    out.pop_back();
    return out;
}

// Same check for the byte decoder, except that only the size is compared with the count and the
// terminator's value is not checked.
std::vector<uint16_t> Narrow(std::string_view text, int32_t codePage = 936, bool allowV = false)
{
    std::vector<uint16_t> out;
    const int32_t count = DecodeTextBytes(text, codePage, allowV, out);
    EXPECT_EQ(size_t(count) + 1, out.size());
    out.pop_back();
    return out;
}

std::vector<uint16_t> Codes(std::string_view text)
{
    return std::vector<uint16_t>(text.begin(), text.end());
}
}

TEST(CodePages, NamesAndCharacterSets)
{
    EXPECT_EQ(CodePageFromName("ansi_936"), 936);
    EXPECT_EQ(CodePageFromName("ANSI_1200"), 1200);
    EXPECT_EQ(CodePageFromName("ANSI_65001"), 1252);
    EXPECT_EQ(CodePageFromName(""), 1252);
    EXPECT_TRUE(IsSupportedCodePage(874));
    EXPECT_FALSE(IsSupportedCodePage(1258));
    EXPECT_EQ(CharsetFromCodePage(936), 134);
    EXPECT_EQ(CharsetFromCodePage(1257), 186);
    EXPECT_EQ(CharsetFromCodePage(1252), 0);
    EXPECT_EQ(HexDigitValue('b'), 11);
    EXPECT_EQ(HexDigitValue('F'), 15);
    EXPECT_EQ(HexDigitValue('g'), -1);
}

TEST(CodePages, WideDecoder)
{
    struct Case {
        std::string_view text;
        std::vector<uint16_t> codes;
    };
    // The %%d, %%p and %%c sequences each give one code and %%% gives one percent sign. Unknown
    // letters after %% keep only the letter. ^J gives a line feed, and \U+00B0 gives the same 176
    // as %%d. A malformed \U+ escape or a lone trailing percent stays literal.
    const Case cases[] = {
        {"%%d", {176}},
        {"90%%D", {'9', '0', 176}},
        {"%%p%%c%%%", {177, 216, '%'}},
        {"%%v", {'v'}},
        {"%%x", {'x'}},
        {"a^Jb", {'a', 10, 'b'}},
        {"\\U+00B0", {176}},
        {"\\U+00G0", Codes("\\U+00G0")},
        {"\\U+00B", Codes("\\U+00B")},
        {"5%", Codes("5%")},
        {"5%%", Codes("5%%")},
        {"\xE9", {0xE9}},  // 1252: e acute
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wide(c.text), c.codes) << c.text;
    // With allowV set, %%v gives code 6 instead of a plain v.
    EXPECT_EQ(Wide("%%v", 1252, true), std::vector<uint16_t>{6});
    // GBK bytes convert through code page 936.
    EXPECT_EQ(Wide("\xA1\xE3", 936), std::vector<uint16_t>{0x00B0});
    // A conversion that fails gives no codes.
    EXPECT_EQ(Wide("\x81", 936), std::vector<uint16_t>{});
}

TEST(CodePages, ByteAndMixedDecoders)
{
    // The byte decoder gives %%d and %%P the small codes 1 and 2 rather than character codes. It
    // joins a double-byte pair into one code with the lead byte in the high half, so D6 D0 becomes
    // 0xD6D0.
    EXPECT_EQ(Narrow("%%d%%P%%%"), (std::vector<uint16_t>{1, 2, '%'}));
    EXPECT_EQ(Narrow("%%v"), std::vector<uint16_t>{'v'});
    EXPECT_EQ(Narrow("%%v", 936, true), std::vector<uint16_t>{6});
    EXPECT_EQ(Narrow("a\xD6\xD0"), (std::vector<uint16_t>{'a', 0xD6D0}));
    EXPECT_EQ(Narrow("\\U+00b0^J"), (std::vector<uint16_t>{176, 10}));
    EXPECT_EQ(Narrow("x\xD6"), (std::vector<uint16_t>{'x', 0xD6}));  // a lead byte at the end stands alone

    // The mixed decoder writes signed 16-bit codes, so 0xD6D0 compares equal only after a cast to
    // unsigned. It still appends a terminating zero after the three codes.
    std::vector<int16_t> mixed;
    ASSERT_EQ(DecodeMixedText("%%d\xD6\xD0x", 936, false, mixed), 3);
    EXPECT_EQ(mixed[0], 176);
    EXPECT_EQ(uint16_t(mixed[1]), 0xD6D0);
    EXPECT_EQ(mixed[2], 'x');
    EXPECT_EQ(mixed[3], 0);
}
