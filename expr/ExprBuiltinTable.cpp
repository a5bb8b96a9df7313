/*
 * Builds the evaluator's fixed table of built-in functions and answers calls against it. The
 * global ExprBuiltins fills itself at construction. Each AddEntry overload takes the arity code
 * from the function pointer's type and hands off to AppendEntry, which appends to the list;
 * translated entries then get a language key. Call walks the list by name, ignoring case, checks
 * the argument count and applies the first entry that fits. HasSignature parses a user definition
 * to see whether it would clash with a built-in.
 */
#include "expr/ExprBuiltinTable.h"

#include "expr/ExprFunction.h"
#include "expr/ExprText.h"

#include <atomic>
#include <cmath>
#include <new>

// atan2(0, -1) is pi; the angle conversions read it each time they run.
const double ExprPi = std::atan2(0.0, -1.0);

namespace {

// The evaluator's own pseudo-random generator: integers 0 to 32767 on every platform, the same
// sequence in every run (it is never seeded, as the C library's generator starts unseeded).
std::atomic<uint32_t> randomState{1};

// The compare-exchange loop makes each caller advance the shared state exactly once, even when
// threads call at the same moment; on failure compare_exchange_weak reloads state and the step is
// computed again. The answer is bits 16 to 30 of the new state: from the starting state 1,
// 1*214013+2531011 = 2745024, and 2745024 >> 16 gives 41.
int32_t NextRandom()
{
    uint32_t state = randomState.load(std::memory_order_relaxed);
    uint32_t next = 0;
    do {
        next = state * 214013u + 2531011u;
    } while (!randomState.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return static_cast<int32_t>((next >> 16) & 0x7FFF);
}

double Abs(double x) { return std::fabs(x); }
double Acos(double x) { return std::acos(x); }
double AngleToRadian(double x) { return x * ExprPi / 180.0; }
double Asin(double x) { return std::asin(x); }
double Atan(double x) { return std::atan(x); }
double Atan2(double y, double x) { return std::atan2(y, x); }
double Ceil(double x) { return std::ceil(x); }
double Cos(double x) { return std::cos(x); }
double Cosh(double x) { return std::cosh(x); }
double Exp(double x) { return std::exp(x); }
double Floor(double x) { return std::floor(x); }
double Log(double x) { return std::log(x); }
double Log10(double x) { return std::log10(x); }
double Mod(double x, double y) { return std::fmod(x, y); }
double Pow(double x, double y) { return std::pow(x, y); }
double RadianToAngle(double x) { return x * 180.0 / ExprPi; }
// Divides by the largest value NextRandom gives, so both ends are reachable: 0 gives 0 and 32767
// gives exactly 1.0.
double Rand() { return NextRandom() / 32767.0; }
// Halves round upward: 2.5 gives 3, and -2.5 gives -2.
double Round(double x) { return std::floor(x + 0.5); }
double Sin(double x) { return std::sin(x); }
double Sinh(double x) { return std::sinh(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Tan(double x) { return std::tan(x); }
double Tanh(double x) { return std::tanh(x); }
// Any condition above 0.0000001 picks a; zero, negatives, tiny positives and NaN pick b.
double If(double condition, double a, double b) { return condition > 0.0000001 ? a : b; }
// Equal within an open margin of 0.0001, answered as a number so it can feed if: Eq(1, 1.00005) is
// 1 and Eq(1, 1.0002) is 0.
double Eq(double a, double b)
{
    const double difference = a - b;
    return (-0.0001 < difference && difference < 0.0001) ? 1.0 : 0.0;
}

} // namespace

ExprBuiltinTable ExprBuiltins;

// Names are stored as written, AngleToRadian in mixed case, but Call and HasSignature compare them
// without regard to case. The overload chosen by each function's type sets its argument count.
ExprBuiltinTable::ExprBuiltinTable()
{
    AddEntry("abs", "abs(x), Return absolute value", Abs);
    AddEntry("acos", "acos(x), Calculate arccosine, -1 <= x <= 1", Acos);
    AddEntry("AngleToRadian", "AngleToRadian(x), Convert angles to radians", AngleToRadian);
    AddEntry("asin", "asin(x), Calculate arcsine, -1 <= x <= 1", Asin);
    AddEntry("atan", "atan(x), Calculate arctangent", Atan);
    AddEntry("atan2", "atan2(y,x),calculates the arctangent of y/x", Atan2);
    AddEntry("ceil", "ceil(x), Find integer ceiling", Ceil);
    AddEntry("cos", "cos(x), Calculate cosine", Cos);
    AddEntry("cosh", "cosh(x), Calculate hyperbolic cosine", Cosh);
    AddEntry("exp", "exp(x),Calculate exponential function", Exp);
    AddEntry("floor", "floor(x), Find largest integer less than or equal to argument", Floor);
    AddEntry("log", "log(x), Calculate natural logarithm, x > 0", Log);
    AddEntry("log10", "log10(x), Calculate base-10 logarithm, x > 0", Log10);
    AddEntry("mod", "fmod(x,y),Find remainder of x/y", Mod);
    AddEntry("pow", "pow(x,y),Calculate value raised to a power,x^y", Pow);
    AddEntry("RadianToAngle", "RadianToAngle(x), Convert radians to angles", RadianToAngle);
    AddEntry("rand", "rand(), Get pseudorandom number,(0-1.0)", Rand);
    AddEntry("round", "round(x), Rounds to the nearest numeric", Round);
    AddEntry("sin", "sin(x), Calculate sine", Sin);
    AddEntry("sinh", "sinh(x), Calculate hyperbolic sine", Sinh);
    AddEntry("sqrt", "sqrt(x), Find square root, x >= 0", Sqrt);
    AddEntry("tan", "tan(x), Calculate tangent", Tan);
    AddEntry("tanh", "tanh(x), Calculate hyperbolic tangent", Tanh);
    // These two keep their help under a language key; the literal text is used when the key has no
    // translation.
    AddTranslatedEntry("if", "ExprIfHelp", "if(条件,表达式1,表达式2),条件判断函数", If);
    AddTranslatedEntry("eq", "ExprEqHelp", "Eq(表达式1,表达式2),判断两值是否相等函数", Eq);
}

ExprBuiltinTable::~ExprBuiltinTable()
{
    entries_.RemoveAll();
}

template <class Function>
ExprBuiltin* ExprBuiltinTable::AppendEntry(const char* name, const char* help, int32_t arityCode,
                                           Function function)
{
    // A failed string allocation gives up on this entry with nullptr, so the table's constructor
    // does not throw.
    ExprBuiltin entry;
    try {
        entry.name = name;
        entry.help = help;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    entry.arityCode = arityCode;
    entry.function = function;
    const int32_t before = entries_.count;
    // AddTail answers with the list count, and an unchanged count means nothing was appended. The
    // tail pointer returned lets AddTranslatedEntry set the key on the entry held in the list.
    if (entries_.AddTail(entry) == before)
        return nullptr;
    return &entries_.tail->element;
}

template <class Function>
void ExprBuiltinTable::AddTranslatedEntry(const char* name, const char* helpKey, const char* help, Function function)
{
    // When AddEntry fails, the entry is missing and the key is dropped with it.
    if (ExprBuiltin* entry = AddEntry(name, help, function))
        entry->helpKey = helpKey;
}

ExprBuiltin* ExprBuiltinTable::AddEntry(const char* name, const char* help, ExprFunction0 function)
{
    // The arity code is the argument count plus one, since ArgumentCount takes one off.
    return AppendEntry(name, help, 1, function);
}

ExprBuiltin* ExprBuiltinTable::AddEntry(const char* name, const char* help, ExprFunction1 function)
{
    return AppendEntry(name, help, 2, function);
}

ExprBuiltin* ExprBuiltinTable::AddEntry(const char* name, const char* help, ExprFunction2 function)
{
    return AppendEntry(name, help, 3, function);
}

ExprBuiltin* ExprBuiltinTable::AddEntry(const char* name, const char* help, ExprFunction3 function)
{
    return AppendEntry(name, help, 4, function);
}

// A name match marks the name as known even when its count is wrong, and the search goes on so a
// later entry of the same name can still fit. The first entry that runs decides the answer. atan2
// with one argument gives EXPR_CALL_NOT_APPLIED; sqrt(-1) yields NaN and log(0) minus infinity,
// both NOT_APPLIED; an unknown name gives EXPR_CALL_UNKNOWN.
int32_t ExprBuiltinTable::Call(const std::string& name, const ExprValueList& arguments, double& value) const
{
    bool found = false;
    for (const ExprBuiltin& entry : entries_) {
        if (!ExprEqualNoCase(entry.name, name))
            continue;
        found = true;
        if (entry.ArgumentCount() != arguments.count)
            continue;
        try {
            value = entry.Apply(arguments);
        } catch (...) {
            continue;
        }
        return std::isfinite(value) ? EXPR_CALL_APPLIED : EXPR_CALL_NOT_APPLIED;
    }
    return found ? EXPR_CALL_NOT_APPLIED : EXPR_CALL_UNKNOWN;
}

bool ExprBuiltinTable::HasSignature(const std::string& definition) const
{
    ExprFunction scratch;
    // Without an equals sign, "=x" is appended so the text reads as a definition; Parse takes the
    // name and parameters from the part before the first equals sign. "sin(a)" becomes "sin(a)=x",
    // name sin with one parameter, which matches; "sin(a,b)=a" does not.
    scratch.Parse(definition.find('=') == std::string::npos ? definition + "=x" : definition);
    for (const ExprBuiltin& entry : entries_)
        if (ExprEqualNoCase(entry.name, scratch.name) && entry.ArgumentCount() == scratch.parameters.count)
            return true;
    return false;
}
