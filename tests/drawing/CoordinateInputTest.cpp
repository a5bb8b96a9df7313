#include "drawing/CoordinateInput.h"

#include <gtest/gtest.h>

#include <string>

TEST(CoordinateInput, ParsePoint)
{
    struct Case {
        const char* text;
        int32_t result;
        double x, y;
    };
    const Case cases[] = {
        {"3,4", kAbsolutePoint, 3, 4},
        {"@3,4", kRelativeOffset, 3, 4},
        {"-1.5,2e-3", kAbsolutePoint, -1.5, 0.002},
        {"1e1,2", kAbsolutePoint, 10, 2},
        {"+.5,-.25", kAbsolutePoint, 0.5, -0.25},
        {"10<90", kAbsolutePoint, 0, 10},
        {"@5<180", kRelativeOffset, -5, 0},
        {"-2<0", kAbsolutePoint, -2, 0},
        {"2<-90", kAbsolutePoint, 0, -2},
        {"3, 4", kAbsolutePoint, 3, 4},       // white space before a number is skipped
        {" 3,4", kAbsolutePoint, 3, 4},
        {"5< 45", kAbsolutePoint, 3.5355339059327378, 3.5355339059327373},
        {",4", kAbsolutePoint, 0, 4},         // an empty part reads as 0
        {"5<", kAbsolutePoint, 5, 0},
        {",", kAbsolutePoint, 0, 0},
        {"@,", kRelativeOffset, 0, 0},
        {"3<4,5", kNotAPoint, 0, 0},          // the comma is looked for first: "3<4" is no number
        {"3 ,4", kNotAPoint, 0, 0},           // a space after a number
        {"3,4 ", kNotAPoint, 0, 0},
        {"3,4,5", kNotAPoint, 0, 0},
        {"12", kNotAPoint, 0, 0},
        {"@", kNotAPoint, 0, 0},
        {"", kNotAPoint, 0, 0},
        {"@@3,4", kNotAPoint, 0, 0},          // only the first character may be "@"
        {"3@,4", kNotAPoint, 0, 0},
        {"a,4", kNotAPoint, 0, 0},
        {"3,", kAbsolutePoint, 3, 0},
        {"3, ", kNotAPoint, 0, 0},            // white space alone is no number
        {"1e,2", kNotAPoint, 0, 0},           // an exponent needs digits
        {"0x10,2", kNotAPoint, 0, 0},         // decimal numbers only
        {"inf,2", kNotAPoint, 0, 0},
        {"nan,2", kNotAPoint, 0, 0},
        {"1e999,2", kNotAPoint, 0, 0},
        {"--3,2", kNotAPoint, 0, 0},
        {"1,5e-400", kAbsolutePoint, 1, 0},   // underflows to 0
    };
    for (const Case& c : cases) {
        double x = -99, y = -99;
        ASSERT_EQ(ParsePoint(c.text, x, y), c.result) << '"' << c.text << '"';
        if (c.result != kNotAPoint) {
            EXPECT_NEAR(x, c.x, 1e-12) << c.text;
            EXPECT_NEAR(y, c.y, 1e-12) << c.text;
        }
    }
}

TEST(CoordinateInput, TextIsLeftAsItWas)
{
    const std::string text = "@3<45";
    double x = 0, y = 0;
    EXPECT_EQ(ParsePoint(text, x, y), kRelativeOffset);
    EXPECT_EQ(text, "@3<45");
    EXPECT_EQ(ParsePoint(static_cast<const char*>(nullptr), x, y), kNotAPoint);
    // Text with an embedded terminator ends there for C strings only.
    EXPECT_EQ(ParsePoint(std::string_view("1,2\0x", 5), x, y), kNotAPoint);
    EXPECT_EQ(ParsePoint("1,2\0x", x, y), kAbsolutePoint);
}
