// User-defined functions: parsing of definitions, the table, calls, and the text file.
#include "expr/ExprFunctionTable.h"

#include "expr/ExprEvaluator.h"
#include "ExprTablesFixture.h"
#include "ExprTestSupport.h"
#include "common/ScratchDir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <string>
#include <vector>

namespace {

// Fills an ExprValueList in the given order; the position of each value decides which parameter it
// binds to.
ExprValueList Values(std::initializer_list<double> values)
{
    ExprValueList list;
    for (double value : values)
        list.AddTail(value);
    return list;
}

// The parameter names in declaration order; an empty parameter name is kept as "".
std::vector<std::string> Parameters(const ExprFunction& function)
{
    std::vector<std::string> names;
    for (const ExprConstant& parameter : function.parameters)
        names.push_back(parameter.name);
    return names;
}

// One function as the file shows it. The defaulted == lets vectors of lines be compared, and
// PrintTo gives gtest readable failure output.
struct Line {
    std::string signature;
    std::string body;
    std::string comment;
    friend bool operator==(const Line&, const Line&) = default;
    friend void PrintTo(const Line& l, std::ostream* out)
    {
        *out << l.signature << " = " << l.body << " ; " << l.comment;
    }
};

// Uses GetSignature rather than definition, so the spacing of the parameter list does not matter.
std::vector<Line> Lines(const ExprFunctionTable& table)
{
    std::vector<Line> lines;
    for (const ExprFunction& function : table.functions)
        lines.push_back({function.GetSignature(), function.body, function.comment});
    return lines;
}

// Writes the bytes as given, without text mode, so each test controls the exact line ends.
void WriteFile(const std::string& path, const std::string& text)
{
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
}

std::string ReadFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// ExprTables plus a scratch directory for the function files.
class ExprFunctionFiles : public ExprTables {
protected:
    ScratchDir dir;
};

} // namespace

// Parse returns whether a body follows '='. The body is taken as written, leading space included,
// and can contain a further '='. The signature drops spaces, and a bare name like "h" becomes
// "h()". A trailing comma yields an empty parameter.
TEST(ExprFunction, ParseTakesADefinitionApart)
{
    struct Case {
        const char* definition;
        bool hasBody;
        const char* name;
        std::vector<std::string> parameters;
        const char* body;
        const char* signature;
    };
    const Case cases[] = {
        {"f(x, y) = x + y", true, "f", {"x", "y"}, " x + y", "f(x,y)"},
        {"g()=5", true, "g", {}, "5", "g()"},
        {"h=1", true, "h", {}, "1", "h()"},
        {"area(r)=r*r*3.14", true, "area", {"r"}, "r*r*3.14", "area(r)"},
        {"k(x,)=x", true, "k", {"x", ""}, "x", "k(x,)"},
        {"m(a,b,c)", false, "m", {"a", "b", "c"}, "", "m(a,b,c)"},
        {"n(x)=a=b", true, "n", {"x"}, "a=b", "n(x)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        ExprFunction function;
        EXPECT_EQ(function.Parse(c.definition), c.hasBody);
        EXPECT_EQ(function.definition, c.definition);
        EXPECT_EQ(function.name, c.name);
        EXPECT_EQ(Parameters(function), c.parameters);
        EXPECT_EQ(function.body, c.body);
        EXPECT_EQ(function.GetSignature(), c.signature);
    }
}

// Values bind to parameters in order; the third parameter has no value and gets 0.
TEST(ExprFunction, ParseBindsGivenArgumentValues)
{
    ExprFunction function;
    const ExprValueList values = Values({3, 4});
    function.Parse("f(a,b,c)=a", &values);
    ASSERT_EQ(function.parameters.count, 3);
    EXPECT_EQ(function.parameters.GetAt(0)->element.value, 3);
    EXPECT_EQ(function.parameters.GetAt(1)->element.value, 4);
    EXPECT_EQ(function.parameters.GetAt(2)->element.value, 0);
}

// Surplus values are ignored. A missing value makes Evaluate return false with result 0, and its
// record moves to the caller's list, leaving the function's own list empty. Null arguments also
// give false.
TEST(ExprFunction, EvaluateBindsArgumentsAndReportsMissingOnes)
{
    ExprFunction function;
    function.Parse("f(x,y)=x*y");
    ExprTokenList caller;
    const ExprValueList both = Values({3, 4, 99});
    EXPECT_TRUE(function.Evaluate(&both, &caller));
    EXPECT_EQ(function.result, 12) << "surplus values are ignored";
    EXPECT_EQ(caller.count, 0);

    const ExprValueList one = Values({3});
    EXPECT_FALSE(function.Evaluate(&one, &caller));
    EXPECT_EQ(function.result, 0);
    EXPECT_EQ(Records(caller), (std::vector<Record>{NotApplied("y")}));
    EXPECT_EQ(function.messages.count, 0) << "the records moved to the caller";

    EXPECT_FALSE(function.Evaluate(nullptr, nullptr));
    EXPECT_FALSE(function.BindArguments(nullptr));
}

// Evaluate still returns true although the body's PI is unknown and yields 0. With no caller list,
// the record stays in function.messages.
TEST_F(ExprTables, BodyNamingAConstantRecordsItInTheFunctionsMessages)
{
    ExprConstants.Set("PI", 3.14, std::nullopt, true);
    ExprFunction function;
    function.Parse("circle(r)=2*PI*r");
    const ExprValueList radius = Values({1});
    EXPECT_TRUE(function.Evaluate(&radius, nullptr));
    EXPECT_EQ(function.result, 0);
    EXPECT_EQ(Records(function.messages), (std::vector<Record>{UnknownName("PI")}));
    function.Evaluate(&radius, nullptr);
    // Each evaluation resets the function's own list before adding records.
    EXPECT_EQ(function.messages.count, 1) << "only the last evaluation's records are kept";
}

// The source evaluated to 2, yet the copy's result is 0. The parameter list is a separate copy, so
// renaming a copy parameter leaves the source unchanged.
TEST(ExprFunction, CopyFromCopiesTheDefinitionNotTheResult)
{
    ExprFunction function;
    function.Parse("f(x)=x+1");
    function.comment = "plus one";
    const ExprValueList one = Values({1});
    function.Evaluate(&one, nullptr);
    ExprFunction copy;
    copy.CopyFrom(function);
    EXPECT_EQ(copy.GetSignature(), "f(x)");
    EXPECT_EQ(copy.body, "x+1");
    EXPECT_EQ(copy.comment, "plus one");
    EXPECT_EQ(copy.definition, "f(x)=x+1");
    EXPECT_EQ(copy.result, 0);
    copy.parameters.head->element.name = "y";
    EXPECT_EQ(function.parameters.head->element.name, "x");
}

// Add refuses a definition without '='. Call returns APPLIED with the value, NOT_APPLIED when the
// name exists without a matching count, and UNKNOWN when no function has the name.
TEST_F(ExprTables, TableCallsByNameAndParameterCount)
{
    ExprFunctionTable& table = ExprFunctions;
    EXPECT_TRUE(table.Add("f(x)=x*2", "double", true));
    EXPECT_TRUE(table.Add("f(x,y)=x*y", "product", true));
    EXPECT_FALSE(table.Add("nobody(x)", "no equals sign", true));
    EXPECT_EQ(table.functions.count, 2);

    double value = 0;
    const ExprValueList three = Values({3});
    const ExprValueList threeFour = Values({3, 4});
    const ExprValueList tooMany = Values({1, 2, 3});
    EXPECT_EQ(table.Call("f", three, value), EXPR_CALL_APPLIED);
    EXPECT_EQ(value, 6);
    EXPECT_EQ(table.Call("F", threeFour, value), EXPR_CALL_APPLIED);
    EXPECT_EQ(value, 12);
    EXPECT_EQ(table.Call("f", tooMany, value), EXPR_CALL_NOT_APPLIED);
    EXPECT_EQ(table.Call("nobody", three, value), EXPR_CALL_UNKNOWN);

    // HasSignature compares only the name, ignoring case, and the parameter count; parameter names
    // and any body are ignored.
    EXPECT_TRUE(table.HasSignature("f(a)"));
    EXPECT_TRUE(table.HasSignature("F(a,b)=1"));
    EXPECT_FALSE(table.HasSignature("f(a,b,c)"));
    EXPECT_FALSE(table.HasSignature("g()"));
}

// Compare orders by name without regard to case, with a prefix sorting first, then by parameter
// count. It gives -1, 0 or 1, and swapping the arguments negates the result.
TEST(ExprFunctionTable, CompareOrdersByNameThenParameterCount)
{
    struct Case {
        const char* a;
        const char* b;
        int32_t expected;
    };
    const Case cases[] = {
        {"f(x)=1", "F(y)=2", 0}, {"a(x)=1", "b(x)=1", -1}, {"b()=1", "a(x,y)=1", 1},
        {"f(x,y)=1", "f(x)=1", 1}, {"f()=1", "f(x)=1", -1}, {"abc()=1", "ab()=1", 1},
    };
    for (const Case& c : cases) {
        ExprFunction a;
        ExprFunction b;
        a.Parse(c.a);
        b.Parse(c.b);
        EXPECT_EQ(ExprFunctionTable::Compare(a, b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(ExprFunctionTable::Compare(b, a), -c.expected);
    }
}

// The file mixes \r\n, a blank line, \n, a lone \r and a last line with no ending. Leading spaces
// are dropped. The comment starts after the first ';' and keeps its whitespace and later
// semicolons. The table comes back sorted, with Area first.
TEST_F(ExprFunctionFiles, ReadsDefinitionsAndComments)
{
    WriteFile(dir.File("f.txt"), "f(x, y) = x + y ; sum of two\r\n"
                                 "\r\n"
                                 "   g()=5\n"
                                 "Area(r)=r*r;\tround; and round\r"
                                 "h(x)=x");
    ASSERT_TRUE(ExprFunctions.Read(dir.File("f.txt")));
    EXPECT_EQ(Lines(ExprFunctions), (std::vector<Line>{
                                        {"Area(r)", "r*r", "\tround; and round"},
                                        {"f(x,y)", "x+y", " sum of two"},
                                        {"g()", "5", ""},
                                        {"h(x)", "x", ""}, // the last line has no line end
                                    }));
    // Index 1 is f after sorting; its definition is rebuilt from the parts without spaces.
    EXPECT_EQ(ExprFunctions.functions.GetAt(1)->element.definition, "f(x,y)=x+y");
}

// Each function becomes signature=body;comment followed by \r\n, in sorted table order. The ';' is
// written even when the comment is empty.
TEST_F(ExprFunctionFiles, WritesOneLinePerFunction)
{
    ExprFunctions.Add("g()=5", "five", true);
    ExprFunctions.Add("f(x,y)=x*y", "", true);
    ASSERT_TRUE(ExprFunctions.Write(dir.File("f.txt")));
    EXPECT_EQ(ReadFile(dir.File("f.txt")), "f(x,y)=x*y;\r\ng()=5;five\r\n");
}

// Add with false appends unsorted, and Sort orders the table before the lines are captured. After
// reading, area(2) = 2*2*3.14 = 12.56.
TEST_F(ExprFunctionFiles, FileRoundTrip)
{
    ExprFunctions.Add("area(r)=r*r*3.14", "area of a circle", false);
    ExprFunctions.Add("f(x)=x*2", " doubled", false);
    ExprFunctions.Add("f(x,y)=if(x>y,x,y)", "larger of two", false);
    ExprFunctions.Add("one()=1", "", false);
    ExprFunctions.Add("面积(a,b)=a*b", "中文", false);
    ExprFunctions.Sort();
    const std::vector<Line> before = Lines(ExprFunctions);
    ASSERT_TRUE(ExprFunctions.Write(dir.File("f.txt")));

    ExprFunctionTable read;
    ASSERT_TRUE(read.Read(dir.File("f.txt")));
    EXPECT_EQ(Lines(read), before);
    ExprValueList args;
    args.AddTail(2);
    double value = 0;
    EXPECT_EQ(read.Call("AREA", args, value), EXPR_CALL_APPLIED);
    EXPECT_DOUBLE_EQ(value, 12.56);
}

// Each line break character in a comment is written as one space, so "\r\n" becomes two spaces and
// the text after it stays part of the comment.
TEST_F(ExprFunctionFiles, LineBreaksInsideACommentCannotAddAFunction)
{
    ExprFunctions.Add("f(x)=x", "first\r\nevil(x)=666", true);
    ASSERT_TRUE(ExprFunctions.Write(dir.File("f.txt")));
    ExprFunctionTable read;
    ASSERT_TRUE(read.Read(dir.File("f.txt")));
    EXPECT_EQ(Lines(read), (std::vector<Line>{{"f(x)", "x", "first  evil(x)=666"}}));
}

// Lines without '=' are skipped, including a line holding only a comment. Read returns false but
// keeps the functions it did find.
TEST_F(ExprFunctionFiles, LinesWithoutDefinitionAreSkipped)
{
    WriteFile(dir.File("f.txt"), "f(x)=x\r\nnot a definition\r\n;only a comment\r\ng(x)=2*x\r\n");
    EXPECT_FALSE(ExprFunctions.Read(dir.File("f.txt")));
    EXPECT_EQ(Lines(ExprFunctions), (std::vector<Line>{{"f(x)", "x", ""}, {"g(x)", "2*x", ""}}));
}

// A missing file gives false and adds nothing; a folder that does not exist makes Write fail.
TEST_F(ExprFunctionFiles, MissingOrUnwritableFiles)
{
    EXPECT_FALSE(ExprFunctions.Read(dir.File("missing.txt")));
    EXPECT_EQ(ExprFunctions.functions.count, 0);
    ExprFunctions.Add("f(x)=x", "", true);
    EXPECT_FALSE(ExprFunctions.Write(dir.File("no/such/folder/f.txt")));
}

// An empty file is a successful read with no functions.
TEST_F(ExprFunctionFiles, EmptyFileAddsNothing)
{
    WriteFile(dir.File("f.txt"), "");
    EXPECT_TRUE(ExprFunctions.Read(dir.File("f.txt")));
    EXPECT_EQ(ExprFunctions.functions.count, 0);
}
