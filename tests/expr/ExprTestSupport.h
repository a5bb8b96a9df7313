// Helpers of the evaluator's tests: message records as comparable values.
#pragma once

#include "expr/ExprToken.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// Flattens one token into a plain value, so gtest can compare whole message lists with == and
// print a differing entry through PrintTo.
struct Record {
    int32_t kind = 0;
    int32_t code = 0;
    std::string name;
    double value = 0;
    bool flag = false;

    // The defaulted equality compares all five fields, with value as an exact double.
    friend bool operator==(const Record&, const Record&) = default;
    friend void PrintTo(const Record& r, std::ostream* out)
    {
        *out << "(" << r.kind << ", " << r.code << ", \"" << r.name << "\", " << r.value << ", "
             << (r.flag ? "true" : "false") << ")";
    }
};

// Copies each token of the list into a Record, keeping list order; an empty list gives an empty
// vector.
inline std::vector<Record> Records(const ExprTokenList& list)
{
    std::vector<Record> records;
    for (const ExprToken& token : list)
        records.push_back({token.kind, token.code, token.name, token.value, token.flag});
    return records;
}

inline Record UnknownName(const std::string& name, double value = 0, bool local = false)
{
    // The `local` argument goes into the flag field.
    return {EXPR_KIND_NAME, EXPR_CODE_UNKNOWN_NAME, name, value, local};
}
// These helpers leave value at 0 and flag false; only the name-kind helpers set a nonzero code.
inline Record UnknownFunction(const std::string& name) { return {EXPR_KIND_NAME, EXPR_CODE_UNKNOWN_FUNCTION, name}; }
inline Record BadNumber(const std::string& text) { return {EXPR_KIND_NAME, EXPR_CODE_BAD_NUMBER, text}; }
inline Record NotApplied(const std::string& name) { return {EXPR_KIND_NOT_APPLIED, 0, name}; }
inline Record DivideByZero() { return {EXPR_KIND_DIVIDE_BY_ZERO, 0, ""}; }
inline Record OutOfRange(const std::string& what) { return {EXPR_KIND_OUT_OF_RANGE, 0, what}; }
inline Record Unbalanced(const std::string& operand) { return {EXPR_KIND_UNBALANCED, 0, operand}; }
// Built with kind EXPR_KIND_NO_MEMORY and code 0.
inline Record TooDeep() { return {EXPR_KIND_NO_MEMORY, 0, ""}; }
