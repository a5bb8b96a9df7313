// The built-in functions: the table, every function at its edges, and the answers of Call.
#include "expr/ExprBuiltinTable.h"
#include "drawing/LanguageTable.h"

#include "expr/ExprEvaluator.h"
#include "ExprTablesFixture.h"
#include "ExprTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

// Builds the argument list in the given order with AddTail.
ExprValueList Values(std::initializer_list<double> values)
{
    ExprValueList list;
    for (double value : values)
        list.AddTail(value);
    return list;
}

struct Case {
    std::string text;
    double value;
    bool applied; // false: the call is not applied and gives a (5, 0) record with value 0
};

} // namespace

TEST(ExprBuiltinTable, HoldsTheTwentyFiveFunctionsInOrder)
{
    std::vector<std::string> names;
    std::vector<const ExprBuiltin*> entries;
    for (const ExprBuiltin& entry : ExprBuiltins.Entries()) {
        names.push_back(entry.name);
        entries.push_back(&entry);
    }
    const std::vector<std::string> expected = {
        "abs",  "acos", "AngleToRadian", "asin", "atan",  "atan2", "ceil",          "cos",  "cosh",
        "exp",  "floor", "log",          "log10", "mod",  "pow",   "RadianToAngle", "rand", "round",
        "sin",  "sinh", "sqrt",          "tan",  "tanh",  "if",    "eq"};
    EXPECT_EQ(names, expected);
    ASSERT_EQ(entries.size(), 25u);
    EXPECT_EQ(entries[0]->help, "abs(x), Return absolute value");
    // In the entries checked here, arityCode is one more than the number of parameters: abs 2,
    // atan2 3, rand 1, if 4.
    EXPECT_EQ(entries[0]->arityCode, 2);
    EXPECT_EQ(entries[5]->arityCode, 3);
    EXPECT_EQ(entries[5]->help, "atan2(y,x),calculates the arctangent of y/x");
    // Entry 13 is "mod", but its help text names fmod.
    EXPECT_EQ(entries[13]->help, "fmod(x,y),Find remainder of x/y");
    EXPECT_EQ(entries[16]->arityCode, 1);
    EXPECT_EQ(entries[23]->arityCode, 4);
    // The two whose help comes from a language key: its text, or the built-in default without one.
    EXPECT_EQ(entries[23]->HelpText(), "if(条件,表达式1,表达式2),条件判断函数");
    // Adds the key ExprEqHelp to the language table. Eq's help then comes from it, while the help
    // of abs stays unchanged.
    GetLanguageTable().ParseLine("ExprEqHelp = Eq(a,b), equal");
    EXPECT_EQ(entries[24]->HelpText(), "Eq(a,b), equal");
    EXPECT_EQ(entries[0]->HelpText(), "abs(x), Return absolute value");
}

TEST(ExprBuiltinTable, CallAnswers)
{
    double value = -1;
    ExprValueList four = Values({4});
    EXPECT_EQ(ExprBuiltins.Call("sqrt", four, value), EXPR_CALL_APPLIED);
    EXPECT_EQ(value, 2);
    ExprValueList minusOne = Values({-1});
    // The square root of -1 is not applied. pow with one argument is also not applied, and an
    // unknown name gives a third answer.
    EXPECT_EQ(ExprBuiltins.Call("sqrt", minusOne, value), EXPR_CALL_NOT_APPLIED);
    ExprValueList two = Values({2});
    EXPECT_EQ(ExprBuiltins.Call("pow", two, value), EXPR_CALL_NOT_APPLIED);
    EXPECT_EQ(ExprBuiltins.Call("foo", two, value), EXPR_CALL_UNKNOWN);
    ExprValueList none;
    // The name matches regardless of case, and rand takes no arguments.
    EXPECT_EQ(ExprBuiltins.Call("RAND", none, value), EXPR_CALL_APPLIED);
}

class ExprBuiltinEdges : public ExprTables {};

TEST_F(ExprBuiltinEdges, EveryFunctionAtItsEdges)
{
    const double pi = ExprPi;
    // Notes on the edges: mod keeps the sign of the dividend (-7 mod 3 gives -1). round takes
    // halves upward (2.5 gives 3, -2.5 gives -2). if treats 0.0000001 and -1 as false and
    // 0.0000002 as true. eq accepts a difference of 0.00005 but not 0.0002. exp(0-1000) is applied
    // with 0, while exp(1000) is not applied.
    const std::vector<Case> cases = {
        {"abs(-3)", 3, true},
        {"ABS(-3)", 3, true},
        {"abs(0)", 0, true},
        {"abs()", 0, false},
        {"abs(1,2)", 0, false},
        {"acos(1)", 0, true},
        {"acos(-1)", pi, true},
        {"acos(1.0001)", 0, false},
        {"AngleToRadian(180)", pi, true},
        {"angletoradian(-90)", -pi / 2, true},
        {"asin(1)", pi / 2, true},
        {"asin(-1.5)", 0, false},
        {"atan(1)", pi / 4, true},
        {"atan(0)", 0, true},
        {"atan2(1,0)", pi / 2, true},
        {"atan2(0,-1)", pi, true},
        {"atan2(-1,-1)", -3 * pi / 4, true},
        {"atan2(0,0)", 0, true},
        {"atan2(1)", 0, false},
        {"ceil(1.2)", 2, true},
        {"ceil(-1.2)", -1, true},
        {"ceil(3)", 3, true},
        {"cos(0)", 1, true},
        {"cos(AngleToRadian(180))", -1, true},
        {"cosh(0)", 1, true},
        {"cosh(1000)", 0, false},
        {"exp(0)", 1, true},
        {"exp(1)", std::exp(1.0), true},
        {"exp(1000)", 0, false},
        {"exp(0-1000)", 0, true},
        {"floor(-1.5)", -2, true},
        {"floor(1.5)", 1, true},
        {"log(1)", 0, true},
        {"log(exp(2))", 2, true},
        {"log(0)", 0, false},
        {"log(-1)", 0, false},
        {"log10(1000)", 3, true},
        {"log10(0)", 0, false},
        {"mod(-7,3)", -1, true},
        {"mod(7,3)", 1, true},
        {"mod(7.5,2)", 1.5, true},
        {"mod(7,0)", 0, false},
        {"pow(2,10)", 1024, true},
        {"pow(2,-1)", 0.5, true},
        {"pow(0,0)", 1, true},
        {"pow(0,-1)", 0, false},
        {"pow(-8,1/3)", 0, false},
        {"pow(10,400)", 0, false},
        {"pow(2)", 0, false},
        {"RadianToAngle(AngleToRadian(90))", 90, true},
        {"RadianToAngle(0)", 0, true},
        {"round(2.5)", 3, true},
        {"round(-2.5)", -2, true},
        {"round(0.4)", 0, true},
        {"round(-0.6)", -1, true},
        {"sin(0)", 0, true},
        {"SIN(0)", 0, true},
        {"sin(AngleToRadian(90))", 1, true},
        {"sinh(0)", 0, true},
        {"sinh(1000)", 0, false},
        {"sqrt(4)", 2, true},
        {"sqrt(0)", 0, true},
        {"sqrt(-1)", 0, false},
        {"tan(0)", 0, true},
        {"tan(AngleToRadian(45))", std::tan(pi / 4), true},
        {"tanh(0)", 0, true},
        {"tanh(1000)", 1, true},
        {"if(0.0000001,1,2)", 2, true},
        {"if(0.0000002,1,2)", 1, true},
        {"if(-1,1,2)", 2, true},
        {"if(1,2)", 0, false},
        {"eq(1,1.00005)", 1, true},
        {"eq(1,1.0002)", 0, true},
        {"eq(1.00005,1)", 1, true},
        {"Eq(2,2)", 1, true},
        {"rand(1)", 0, false},
    };
    // A fresh evaluator for each case, so no messages carry over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ExprEvaluator evaluator;
        evaluator.SetText(c.text);
        ExprTokenList messages;
        evaluator.Evaluate(&messages);
        EXPECT_DOUBLE_EQ(evaluator.Result(), c.value);
        // The expected record uses the outer function's name exactly as typed, taken up to the
        // first '('.
        const std::string name = c.text.substr(0, c.text.find('('));
        const std::vector<Record> expected =
            c.applied ? std::vector<Record>{} : std::vector<Record>{NotApplied(name)};
        EXPECT_EQ(Records(messages), expected);
    }
}

TEST_F(ExprBuiltinEdges, RandGivesStepsOfOne32767thFromZeroToOne)
{
    std::set<double> seen;
    ExprEvaluator evaluator;
    evaluator.SetText("rand()");
    for (int i = 0; i < 5000; ++i) {
        evaluator.Evaluate();
        const double value = evaluator.Result();
        ASSERT_GE(value, 0.0);
        ASSERT_LE(value, 1.0);
        // Each value must be a whole number of steps of 1/32767.
        const double steps = value * 32767.0;
        ASSERT_NEAR(steps, std::nearbyint(steps), 1e-6);
        seen.insert(value);
    }
    // At least 4000 distinct values out of 5000 draws.
    EXPECT_GT(seen.size(), 4000u) << "the values spread over the range";
}

TEST(ExprBuiltinTable, HasSignatureComparesNameAndParameterCount)
{
    // Only the name and the count of parameters matter. The text after '=' is ignored and the name
    // matches regardless of case.
    EXPECT_TRUE(ExprBuiltins.HasSignature("pow(a,b)=a"));
    EXPECT_FALSE(ExprBuiltins.HasSignature("pow(a,b,c)=a"));
    EXPECT_TRUE(ExprBuiltins.HasSignature("SIN(t)"));
    EXPECT_TRUE(ExprBuiltins.HasSignature("rand()"));
    EXPECT_FALSE(ExprBuiltins.HasSignature("rand(x)"));
    EXPECT_FALSE(ExprBuiltins.HasSignature("area(r)=r*r"));
}
