#include "drawing/TextEncoding.h"

#include <gtest/gtest.h>

namespace {

TEST(TextEncoding, Utf8AndUtf16RoundTrip)
{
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
    const std::u16string loneSurrogate = {u'a', char16_t(0xD800), u'b'};
    const std::string narrow = WideToUtf8(loneSurrogate);
    EXPECT_EQ(narrow.front(), 'a');
    EXPECT_EQ(narrow.back(), 'b');
    EXPECT_EQ(Utf8ToWide(narrow).size(), 3u);
}

}  // namespace
