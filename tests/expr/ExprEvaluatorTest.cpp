// The evaluator with its tables: constants and variables, assignments, built-in and user functions,
// and how the records of an evaluation reach the caller.
#include "expr/ExprEvaluator.h"

#include "common/Slowdown.h"
#include "expr/ExprBuiltinTable.h"
#include "ExprTablesFixture.h"
#include "ExprTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

// The fixture helpers run expressions against the global tables. Eval builds a fresh evaluator
// each time, so no state carries over apart from what the tables hold.
class ExprEvaluatorTables : public ExprTables {
protected:
    double Eval(const std::string& text, std::vector<Record>* records = nullptr)
    {
        ExprEvaluator evaluator;
        evaluator.SetText(text);
        ExprTokenList messages;
        evaluator.Evaluate(&messages);
        // Records are converted only when the caller asks for them.
        if (records)
            *records = Records(messages);
        return evaluator.Result();
    }

    // Gives NaN for a missing variable, so a numeric EXPECT_EQ fails instead of dereferencing
    // null.
    static double Variable(const std::string& name)
    {
        const ExprConstant* variable = ExprVariables.Find(name);
        return variable ? variable->value : std::nan("");
    }
};

} // namespace

// Reading a path that does not exist with the default flag loads only PI and g. R and r both
// resolve to the variable r = 2, so pi*R*r = 4π. The name g finds the constant 9.80665 before the
// variable g = 1.
TEST_F(ExprEvaluatorTables, NamesResolveThroughConstantsThenVariables)
{
    ExprConstants.Read("/nonexistent/constants.bin", true);
    ExprVariables.Set("r", 2, std::nullopt, true);
    ExprVariables.Set("g", 1, std::nullopt, true); // hidden by the constant g
    std::vector<Record> records;
    EXPECT_DOUBLE_EQ(Eval("pi*R*r", &records), 4 * ExprPi);
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(Eval("g"), 9.80665);
    // x[3] defines a local x = 3, but g still resolves to the constant, and the local definition
    // leaves its own record.
    EXPECT_EQ(Eval("x[3]*g", &records), 3 * 9.80665) << "locals come after constants and variables";
    EXPECT_EQ(records, (std::vector<Record>{UnknownName("x", 3, true)}));
}

// The result is computed even when records appear, with the unknown q counting as 0. The variable
// is stored only when the evaluation leaves no record.
TEST_F(ExprEvaluatorTables, AssignmentStoresTheVariableOnlyWhenClean)
{
    ExprEvaluator evaluator;
    EXPECT_TRUE(evaluator.SetText("v = 2*3"));
    EXPECT_TRUE(evaluator.IsAssignment());
    EXPECT_EQ(evaluator.VariableName(), "v");
    ExprTokenList messages;
    evaluator.Evaluate(&messages);
    EXPECT_EQ(evaluator.Result(), 6);
    EXPECT_TRUE(evaluator.Stored());
    EXPECT_EQ(Variable("v"), 6);

    evaluator.SetText("v = 2*3 + q");
    evaluator.Evaluate(&messages);
    EXPECT_EQ(evaluator.Result(), 6);
    EXPECT_FALSE(evaluator.Stored());
    EXPECT_EQ(Records(messages), (std::vector<Record>{UnknownName("q")}));
    EXPECT_EQ(Variable("v"), 6);

    // "V" assigns the existing v, so the table keeps one variable and v becomes 6 + 1 = 7.
    evaluator.SetText("V = v+1"); // same variable, any case
    evaluator.Evaluate(&messages);
    EXPECT_EQ(Variable("v"), 7);
    EXPECT_EQ(ExprVariables.constants.count, 1);
    // The list still held the record for q from the previous step; a clean evaluation clears it.
    EXPECT_EQ(messages.count, 0) << "a clean evaluation empties the caller's list";

    // Division by zero leaves a record, so w is never created.
    evaluator.SetText("w = 1/0");
    evaluator.Evaluate(&messages);
    EXPECT_FALSE(evaluator.Stored());
    EXPECT_EQ(ExprVariables.Find("w"), nullptr);
}

// SetText splits at the first '=' only when the left side is a plain name. The text kept is the
// right side up to any second '=', with its spaces, as in " a+b". When the left side is not a
// name, SetText returns false and keeps the left side.
TEST_F(ExprEvaluatorTables, SetTextSplitsAssignments)
{
    struct Case {
        const char* text;
        bool answer;
        bool assignment;
        const char* name;
        const char* stored;
    };
    const Case cases[] = {
        {"2+3", true, false, "", "2+3"},
        {"v = a+b = 7", true, true, "v", " a+b"},
        {"total=1", true, true, "total", "1"},
        {"2+3=5", false, false, "", "2+3"},
        {"f(x)=1", false, false, "", "f(x)"}, // f(x) is a call, not a name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ExprEvaluator evaluator;
        EXPECT_EQ(evaluator.SetText(c.text), c.answer);
        EXPECT_EQ(evaluator.IsAssignment(), c.assignment);
        EXPECT_EQ(evaluator.VariableName(), c.name);
        EXPECT_EQ(evaluator.Text(), c.stored);
    }
    // "2+3=5" evaluates the kept left side to 5. "v = a+b = 7" gives 0 with a and b unknown, so
    // nothing is stored.
    EXPECT_EQ(Eval("2+3=5"), 5);
    EXPECT_EQ(Eval("v = a+b = 7"), 0);
    EXPECT_EQ(ExprVariables.Find("v"), nullptr) << "a and b are unknown";
}

// Neither evaluation is clean, so the second appends its record after the first one's record
// instead of clearing the list.
TEST_F(ExprEvaluatorTables, RecordsAreAppendedToTheCallersList)
{
    ExprEvaluator evaluator;
    ExprTokenList messages;
    evaluator.SetText("q");
    evaluator.Evaluate(&messages);
    evaluator.SetText("1/0");
    evaluator.Evaluate(&messages);
    EXPECT_EQ(Records(messages), (std::vector<Record>{UnknownName("q"), DivideByZero()}));
}

// A call that fails counts as 0 and leaves one record. sqrt(-1) makes 2*0+1 = 1, and the unknown
// max makes pow(2,0) = 1. Built-in names ignore case.
TEST_F(ExprEvaluatorTables, CallsOfBuiltinsAndUnknownFunctions)
{
    std::vector<Record> records;
    EXPECT_EQ(Eval("sin(0)", &records), 0);
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(Eval("SIN(0)"), 0);
    EXPECT_EQ(Eval("foo(1)", &records), 0);
    EXPECT_EQ(records, (std::vector<Record>{UnknownFunction("foo")}));
    EXPECT_EQ(Eval("2*sqrt(-1)+1", &records), 1);
    EXPECT_EQ(records, (std::vector<Record>{NotApplied("sqrt")}));
    EXPECT_EQ(Eval("pow(2)", &records), 0);
    EXPECT_EQ(records, (std::vector<Record>{NotApplied("pow")}));
    EXPECT_EQ(Eval("pow(2,max(1,2))", &records), 1) << "the unknown inner call counts as 0";
    EXPECT_EQ(records, (std::vector<Record>{UnknownFunction("max")}));
    EXPECT_EQ(Eval("atan2(0,-1)"), ExprPi);
    // if(2>1,10,20) gives 10, and eq(0.1+0.2,0.3) gives 1 although the two doubles differ, so eq
    // is not an exact comparison.
    EXPECT_EQ(Eval("if(2>1,10,20)+eq(0.1+0.2,0.3)"), 11);
    EXPECT_EQ(Eval("abs(sin(-(1+1))*-2)"), std::fabs(std::sin(-2.0) * -2));
}

// A user function is chosen by its name, ignoring case, and by its parameter count. f(g(),f(1))+1
// = f(5,2)+1 = 10+1 = 11.
TEST_F(ExprEvaluatorTables, UserFunctionsByNameAndNumberOfParameters)
{
    ASSERT_TRUE(ExprFunctions.Add("f(x)=x*2", "", true));
    ASSERT_TRUE(ExprFunctions.Add("f(x,y)=x*y", "", true));
    ASSERT_TRUE(ExprFunctions.Add("g()=5", "", true));
    std::vector<Record> records;
    EXPECT_EQ(Eval("f(3)"), 6);
    EXPECT_EQ(Eval("F(3,4)"), 12);
    EXPECT_EQ(Eval("g()"), 5);
    EXPECT_EQ(Eval("f(g(),f(1))+1"), 11);
    // No f takes three parameters, so the call is not applied and counts as 0.
    EXPECT_EQ(Eval("f(1,2,3)", &records), 0);
    EXPECT_EQ(records, (std::vector<Record>{NotApplied("f")}));
    EXPECT_EQ(Eval("v=f(4)"), 8);
    EXPECT_EQ(Variable("v"), 8);
}

// The built-in abs takes precedence over the user abs. sqrt(-4) cannot apply as a built-in, so the
// user sqrt returns -1 without a record.
TEST_F(ExprEvaluatorTables, BuiltinsComeBeforeUserFunctions)
{
    ExprFunctions.Add("abs(x)=99", "", true);
    ExprFunctions.Add("sqrt(x)=-1", "", true);
    std::vector<Record> records;
    EXPECT_EQ(Eval("abs(-3)"), 3);
    EXPECT_EQ(Eval("sqrt(-4)", &records), -1) << "a built-in that cannot apply leaves the call to the user function";
    EXPECT_TRUE(records.empty());
}

// PI exists in the constant table, yet the body cannot see it. area(2) = 2*2*0 = 0, with one
// record.
TEST_F(ExprEvaluatorTables, BodyResolvesOnlyParametersAndLocals)
{
    ExprConstants.Read("/nonexistent/constants.bin", true);
    ExprFunctions.Add("area(r)=r*r*PI", "", true);
    std::vector<Record> records;
    EXPECT_EQ(Eval("area(2)", &records), 0);
    EXPECT_EQ(records, (std::vector<Record>{UnknownName("PI")}));
}

// h(5) = 0 + 1 = 1 after the division record, and k gives 2. The record from inside h reaches the
// outer list, so v is not stored.
TEST_F(ExprEvaluatorTables, ProblemsInsideABodyReachTheCaller)
{
    ExprFunctions.Add("h(x)=x/0+1", "", true);
    ExprFunctions.Add("k(x)=h(x)*2", "", true);
    std::vector<Record> records;
    EXPECT_EQ(Eval("v=k(5)", &records), 2);
    EXPECT_EQ(records, (std::vector<Record>{DivideByZero()}));
    EXPECT_EQ(ExprVariables.Find("v"), nullptr) << "a failed evaluation stores nothing";
}

// The body's assignment stores last = 40, and keep returns that value, so the total is 41.
TEST_F(ExprEvaluatorTables, AssignmentInsideABodyStoresAVariable)
{
    ExprFunctions.Add("keep(x)=last=x*10", "", true);
    EXPECT_EQ(Eval("keep(4)+1"), 41);
    EXPECT_EQ(Variable("last"), 40);
}

// Infinite recursion, mutual recursion and calls that double at each level all end with a
// not-applied record first. Each produces a finite value within two seconds times
// kCheckingBuildSlowdown.
TEST_F(ExprEvaluatorTables, RecursionEndsWithARecordInsteadOfACrash)
{
    ExprFunctions.Add("r(x)=r(x-1)+1", "", true);
    ExprFunctions.Add("twice(x)=twice(x)+twice(x)", "", true);
    ExprFunctions.Add("ping(x)=pong(x)", "", true);
    ExprFunctions.Add("pong(x)=ping(x)", "", true);
    // Thirty functions, each calling the next twice: 2^30 calls, none of them deeper than 30.
    for (int i = 0; i < 30; ++i)
        ExprFunctions.Add("g" + std::to_string(i) + "(x)=g" + std::to_string(i + 1) + "(x)+g" + std::to_string(i + 1) + "(x)", "", true);
    ExprFunctions.Add("g30(x)=x", "", true);
    for (const char* text : {"r(3)", "twice(1)", "ping(1)", "g0(1)"}) {
        SCOPED_TRACE(text);
        const auto start = std::chrono::steady_clock::now();
        std::vector<Record> records;
        const double value = Eval(text, &records);
        EXPECT_TRUE(std::isfinite(value));
        EXPECT_FALSE(records.empty());
        EXPECT_EQ(records.front().kind, EXPR_KIND_NOT_APPLIED);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2) * kCheckingBuildSlowdown);
    }
    // f2 is undefined, so it gives 0 in the ordinary way; the earlier aborted calls leave no state
    // behind.
    EXPECT_EQ(Eval("f2(1)"), 0) << "later calls are not affected";
    // g20 doubles its value through ten levels to g30(x)=x, so g20(1) = 2^10 = 1024.
    EXPECT_EQ(Eval("g20(1)"), 1024) << "a call of 2^11 calls stays within the bound";
    ExprFunctions.Add("one(x)=1", "", true);
    EXPECT_EQ(Eval("one(1)"), 1);
}

// Each text hits one overflow, domain or division problem: exactly one record, and a finite
// result.
TEST_F(ExprEvaluatorTables, NoEvaluationPassesOnANonFiniteValue)
{
    const std::string big = "1" + std::string(300, '0');
    for (const std::string& text : std::vector<std::string>{"exp(1000)", "pow(10,400)", "cosh(1000)*2", big + "*" + big,
                                    "log(0)-1", "1/0", "sqrt(-1)", "acos(2)", "mod(1,0)", "pow(0,-1)"}) {
        SCOPED_TRACE(text);
        std::vector<Record> records;
        EXPECT_TRUE(std::isfinite(Eval(text, &records)));
        EXPECT_EQ(records.size(), 1u);
    }
}
