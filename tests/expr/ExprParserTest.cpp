// Parsing and evaluation of the base parser: numbers, operators and their precedence, parentheses,
// unary minus, local definitions and the message records of everything that goes wrong.
#include "expr/ExprParser.h"

#include "ExprTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// An expression, its exact expected result, and the records it must leave in order.
struct Case {
    std::string text;
    double value;
    std::vector<Record> records;
};

// Each case gets a fresh parser. Evaluate returns true even when records appear, and results are
// compared exactly, not within a tolerance.
void ExpectCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE("text: " + c.text);
        ExprParser parser(c.text);
        ExprTokenList messages;
        EXPECT_TRUE(parser.Evaluate(&messages));
        EXPECT_EQ(parser.Result(), c.value);
        EXPECT_EQ(Records(messages), c.records);
    }
}

} // namespace

// "--5" applies both minus signs to give 5. "1.5.2" reads as 1.5 without a record. Empty and blank
// texts give 0.
TEST(ExprParser, PrecedenceAndUnaryMinus)
{
    ExpectCases({
        {"2+3*4", 14, {}},
        {"8/2/2", 2, {}},
        {"2-3-4", -5, {}},
        {"(1+2)*3", 9, {}},
        {"2*(1+2)", 6, {}},
        {"2*-3", -6, {}},
        {"-5+2", -3, {}},
        {"-(1+2)", -3, {}},
        {"--5", 5, {}},
        {"1+2*3-4/2", 5, {}},
        {"2*3+4*5", 26, {}},
        {" 2 * 3 ", 6, {}},
        {"1.5.2", 1.5, {}},
        {"5.", 5, {}},
        {".5", 0.5, {}},
        {"", 0, {}},
        {"   ", 0, {}},
    });
}

// A true comparison gives 1, a false one 0, and logic treats only positive values as true, so
// 0.5&2 = 1. "10-2*3<5" gives 4, the same as 10-2*3, so the <5 is passed over as in "1+2<3".
TEST(ExprParser, ComparisonsAndLogic)
{
    ExpectCases({
        {"2<3", 1, {}},
        {"3<2", 0, {}},
        {"3>2", 1, {}},
        {"2>2", 0, {}},
        {"1<2*3", 3, {}},      // the 1 of the comparison times 3
        {"1+2<3", 3, {}},      // the comparison inside the run after + is passed over
        {"10-2*3<5", 4, {}},
        {"1&&0", 0, {}},
        {"1&1", 1, {}},
        {"1||0", 1, {}},
        {"(0-1)|0", 0, {}},    // negative values count as false
        {"2|0", 1, {}},
        {"-1|0", -1, {}},      // the leading minus subtracts the whole run 1|0 from 0
        {"0.5&2", 1, {}},
    });
}

// A failing part counts as 0, and the rest still evaluates. 10^400 is not a representable double,
// so "huge+1" = 0+1 = 1. The unclosed parenthesis still yields 2*7 = 14 with one record naming the
// inner text.
TEST(ExprParser, ProblemsGiveZeroAndRecords)
{
    const std::string huge = "1" + std::string(400, '0');
    const std::string large = "1" + std::string(300, '0');
    ExpectCases({
        {"1/0", 0, {DivideByZero()}},
        {"6/(3-3)+1", 1, {DivideByZero()}},
        {"q", 0, {UnknownName("q")}},
        {"q+q", 0, {UnknownName("q"), UnknownName("q")}},
        {"1e3", 0, {UnknownName("1e3")}},     // no exponents in expressions: a name
        {"f(1)", 0, {UnknownFunction("f")}},  // the base parser knows no functions
        {"2*(3+4", 14, {Unbalanced("3+4")}},
        {huge, 0, {BadNumber(huge)}},
        {huge + "+1", 1, {BadNumber(huge)}},
        {large + "*" + large, 0, {OutOfRange("*")}},
    });
}

// big/tiny = 10^300 / 10^-301 = 10^601, which overflows. "0-big*big-1" = 0-0-1 = -1. 2*tiny is
// small but finite, so it leaves no record.
TEST(ExprParser, OverflowOfEveryOperatorIsRecorded)
{
    // 1e300 * 1e300 and friends: no infinite value ever leaves the parser.
    const std::string big = "1" + std::string(300, '0');
    const std::string tiny = "0." + std::string(300, '0') + "1";
    ExpectCases({
        {big + "*" + big, 0, {OutOfRange("*")}},
        {big + "/" + tiny, 0, {OutOfRange("/")}},
        {"0-" + big + "*" + big + "-1", -1, {OutOfRange("*")}},
        {"2*" + tiny, 2e-301, {}},
    });
}

// name[n] defines a local with value n and stands for that value. 2*x[3]+x = 2*3+3 = 9, and X[2]*x
// = 4 ignoring case. In x[1]+x[2] the later definition applies to both: 2+2. A non-numeric value
// gives 0, so 0+0+1 = 1.
TEST(ExprParser, LocalDefinitions)
{
    ExpectCases({
        {"2*x[3]+x", 9, {UnknownName("x", 3, true)}},
        {"x[5]+x", 10, {UnknownName("x", 5, true)}},
        {"X[2]*x", 4, {UnknownName("X", 2, true)}},
        {"x[1]+x[2]", 4, {UnknownName("x", 2, true)}},  // a later definition of the name wins
        {"x[abc]+1", 1, {UnknownName("x", 0, true)}},
    });
}

// Evaluation rewrites the text, removing the bracket, so the definition is gone on the second run
// and both x are unknown.
TEST(ExprParser, SecondEvaluationNoLongerSeesTheLocalDefinition)
{
    ExprParser parser("x[5]+x");
    ExprTokenList messages;
    parser.Evaluate(&messages);
    EXPECT_EQ(parser.Result(), 10);
    EXPECT_EQ(Records(messages), (std::vector<Record>{UnknownName("x", 5, true)}));
    EXPECT_EQ(parser.Text(), "x+x");

    ExprTokenList again;
    parser.Evaluate(&again);
    EXPECT_EQ(parser.Result(), 0);
    EXPECT_EQ(Records(again), (std::vector<Record>{UnknownName("x"), UnknownName("x")}));
}

// Width and h match despite case: 4*2.5 = 10, and q counts as 0 with a record.
TEST(ExprParser, ParametersResolveNamesWithoutRegardToCase)
{
    ExprConstantList parameters;
    parameters.AddTail({"Width", 4, ""});
    parameters.AddTail({"h", 2.5, ""});
    ExprParser parser("width*H+q");
    ExprTokenList messages;
    parser.Evaluate(&messages, &parameters);
    EXPECT_EQ(parser.Result(), 10);
    EXPECT_EQ(Records(messages), (std::vector<Record>{UnknownName("q")}));
}

// The NaN parameter counts as 0 and is recorded under its name, so a+1 = 1.
TEST(ExprParser, NonFiniteParameterIsRecorded)
{
    ExprConstantList parameters;
    parameters.AddTail({"a", std::nan(""), ""});
    ExprParser parser("a+1");
    ExprTokenList messages;
    parser.Evaluate(&messages, &parameters);
    EXPECT_EQ(parser.Result(), 1);
    EXPECT_EQ(Records(messages), (std::vector<Record>{OutOfRange("a")}));
}

// Without a list the problems still count as 0, so 0+0+2 = 2, and Evaluate still returns true.
TEST(ExprParser, WithoutMessageListProblemsPassSilently)
{
    ExprParser parser("1/0+q+2");
    EXPECT_TRUE(parser.Evaluate());
    EXPECT_EQ(parser.Result(), 2);
}

// 5000 nested parentheses are refused with a too-deep record first, and the result stays finite.
TEST(ExprParser, DeepNestingIsRefusedWithoutCrash)
{
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "1+(";
    text += "1" + std::string(5000, ')');
    ExprParser parser(text);
    ExprTokenList messages;
    parser.Evaluate(&messages);
    EXPECT_TRUE(std::isfinite(parser.Result()));
    ASSERT_FALSE(messages.count == 0);
    EXPECT_EQ(Records(messages).front(), TooDeep());
}

// SetText(nullptr) returns false and leaves the text empty; a copy takes the text but starts with
// result 0.
TEST(ExprParser, SetTextAndCopies)
{
    ExprParser parser;
    EXPECT_FALSE(parser.SetText(nullptr));
    EXPECT_EQ(parser.Text(), "");
    EXPECT_TRUE(parser.SetText("1+1"));
    parser.Evaluate();
    const ExprParser copy(parser);
    EXPECT_EQ(copy.Text(), "1+1");
    EXPECT_EQ(copy.Result(), 0) << "a copy takes the text only";
}

// ParseNumber skips leading spaces, accepts a sign and an exponent, and stops at the first
// character that cannot continue the number. Text without a number gives 0 and true. Underflow to
// 0 is accepted, while overflow returns false with value 0. Each case overwrites the -99.
TEST(ExprParser, ParseNumberReadsTheLongestLeadingNumber)
{
    struct NumberCase {
        const char* text;
        bool accepted;
        double value;
    };
    const NumberCase cases[] = {
        {"  -12.5e2xyz", true, -1250}, {"+3", true, 3},      {"1.5.2", true, 1.5},
        {"2e", true, 2},               {"2e+", true, 2},     {"abc", true, 0},
        {"", true, 0},                 {"1e-400", true, 0},  {"1e400", false, 0},
        {"0.000e999", true, 0},        {".25", true, 0.25},  {"-", true, 0},
    };
    ExprParser parser;
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        double value = -99;
        EXPECT_EQ(parser.ParseNumber(c.text, value), c.accepted);
        EXPECT_EQ(value, c.value);
    }
}

// Classify can rewrite the text: a leading minus becomes "0-x". "1e3" counts as a name.
// IsNumberText accepts only digits and dots, including the empty text and "1.2.3".
TEST(ExprParser, ClassifyAndNumberText)
{
    struct ClassCase {
        std::string text;
        int32_t kind;
        std::string after;
    };
    const ClassCase cases[] = {
        {"", EXPR_TEXT_EMPTY, ""},          {"12.5", EXPR_TEXT_NUMBER, "12.5"},
        {"x1", EXPR_TEXT_NAME, "x1"},       {"1e3", EXPR_TEXT_NAME, "1e3"},
        {"f(x)", EXPR_TEXT_CALL, "f(x)"},   {"1+f(x)", EXPR_TEXT_OPERATION, "1+f(x)"},
        {"-x", EXPR_TEXT_OPERATION, "0-x"}, {"a=b", EXPR_TEXT_EQUATION, "a=b"},
        {"f(a+b)", EXPR_TEXT_CALL, "f(a+b)"},
    };
    for (const ClassCase& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(ExprParser::Classify(text), c.kind) << c.text;
        EXPECT_EQ(text, c.after);
    }
    EXPECT_TRUE(IsNumberText(""));
    EXPECT_TRUE(IsNumberText("1.2.3"));
    EXPECT_FALSE(IsNumberText("1e3"));
    EXPECT_FALSE(IsNumberText("-1"));
}
