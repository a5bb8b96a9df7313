// One built-in function of the evaluator: its name, help text and computation.
#pragma once

#include "expr/ExprValueList.h"

#include <cstdint>
#include <string>
#include <variant>

using ExprFunction0 = double (*)();
using ExprFunction1 = double (*)(double);
using ExprFunction2 = double (*)(double, double);
using ExprFunction3 = double (*)(double, double, double);

struct ExprBuiltin {
    int32_t arityCode = 0; // 1 no argument, 2 one, 3 two, 4 three
    std::string name;      // compared without regard to case
    std::string help;     // English, or the built-in default of the language key
    std::string helpKey;  // empty: the help text is not translated
    std::variant<ExprFunction0, ExprFunction1, ExprFunction2, ExprFunction3> function{ExprFunction0{}};

    int32_t ArgumentCount() const { return arityCode - 1; }
    // The help text in the user's language.
    std::string HelpText() const;

    // Runs the computation with the values, first argument first; the count must match.
    double Apply(const ExprValueList& arguments) const;
};
