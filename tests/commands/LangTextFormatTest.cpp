#include "commands/LangTextFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(LangTextFormat, ConversionsTakeTheirValuesAndEverythingElseStaysText)
{
    EXPECT_EQ(FormatLangText("(%s mode) Dist1: %-.4f, Dist2: %-.2f", {"TRIM", 0.5, 2.0}),
              "(TRIM mode) Dist1: 0.5000, Dist2: 2.00");
    EXPECT_EQ(FormatLangText("%d found, 100%%", {7.0}), "7 found, 100%");
    EXPECT_EQ(FormatLangText("[%-6s|%5.1f]", {"ab", 2.25}), "[ab    |  2.2]");
    // A text that asks for more, other or unknown conversions than given cannot read beyond them.
    EXPECT_EQ(FormatLangText("%s %s %n %x %p", {"one"}), "one %s %n %x %p");
    EXPECT_EQ(FormatLangText("%f then %s", {"text", 1.0}), "%f then text");
    EXPECT_EQ(FormatLangText("ends with %", {}), "ends with %");
}

}  // namespace
