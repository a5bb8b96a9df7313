/*
 * Runs one built-in's stored computation on a list of argument values, and picks its help text:
 * the stored text, or a lookup through the language table keyed by helpKey with the stored text as
 * default.
 */
#include "expr/ExprBuiltin.h"

#include "drawing/LanguageTable.h"

#include <array>
#include <limits>

double ExprBuiltin::Apply(const ExprValueList& arguments) const
{
    // At most three values are copied, in list order. Later ones are dropped and unfilled slots
    // stay 0, so Apply itself never rejects a count; Call checks the count before it gets here.
    std::array<double, 3> values{};
    size_t count = 0;
    for (double value : arguments) {
        if (count == values.size())
            break;
        values[count++] = value;
    }
    struct Caller {
        const std::array<double, 3>& v;
        // An entry without computation gives no number, so it is never taken as applied.
        static double None() { return std::numeric_limits<double>::quiet_NaN(); }
        double operator()(ExprFunction0 f) const { return f ? f() : None(); }
        double operator()(ExprFunction1 f) const { return f ? f(v[0]) : None(); }
        double operator()(ExprFunction2 f) const { return f ? f(v[0], v[1]) : None(); }
        double operator()(ExprFunction3 f) const { return f ? f(v[0], v[1], v[2]) : None(); }
    };
    // std::visit calls the operator that matches the pointer type held, and that type decides how
    // many of the three slots are passed.
    return std::visit(Caller{values}, function);
}

std::string ExprBuiltin::HelpText() const
{
    return helpKey.empty() ? help : GetLangString(helpKey, help.c_str(), false);
}
