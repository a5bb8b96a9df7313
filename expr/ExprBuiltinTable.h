// The built-in functions of the evaluator.
#pragma once

#include "expr/ExprBuiltin.h"
#include "expr/ExprCallResult.h"
#include "drawing/LinkedList.h"

#include <cstdint>
#include <string>

using ExprBuiltinList = LinkedList<ExprBuiltin>;

// pi of the evaluator, atan2(0, -1).
extern const double ExprPi;

class ExprBuiltinTable {
public:
    ExprBuiltinTable();
    ~ExprBuiltinTable();
    ExprBuiltinTable(const ExprBuiltinTable&) = delete;
    ExprBuiltinTable& operator=(const ExprBuiltinTable&) = delete;

    // Applies the first entry of that name (any case) taking as many arguments as given. A result
    // that is infinite or not a number counts as not applied.
    int32_t Call(const std::string& name, const ExprValueList& arguments, double& value) const;

    // Whether a user function definition would have the name and parameter count of a built-in.
    bool HasSignature(const std::string& definition) const;

    const ExprBuiltinList& Entries() const { return entries_; }

private:
    ExprBuiltin* AddEntry(const char* name, const char* help, ExprFunction0 function);
    ExprBuiltin* AddEntry(const char* name, const char* help, ExprFunction1 function);
    ExprBuiltin* AddEntry(const char* name, const char* help, ExprFunction2 function);
    ExprBuiltin* AddEntry(const char* name, const char* help, ExprFunction3 function);
    // An entry whose help text is the language key's text, `help` its built-in default.
    template <class Function>
    void AddTranslatedEntry(const char* name, const char* helpKey, const char* help, Function function);
    template <class Function>
    ExprBuiltin* AppendEntry(const char* name, const char* help, int32_t arityCode, Function function);

    ExprBuiltinList entries_;
};

extern ExprBuiltinTable ExprBuiltins;
