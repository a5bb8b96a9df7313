// One message record of an evaluation: every problem met while evaluating becomes one of these in
// the caller's message list, and the part concerned takes the value 0.
#pragma once

#include "drawing/LinkedList.h"

#include <cstdint>
#include <string>

// Kinds of message records, and the codes within kind 0.
constexpr int32_t EXPR_KIND_NAME = 0;              // a name, number or function could not be resolved
constexpr int32_t EXPR_CODE_BAD_NUMBER = 1;        //   a text of digits that is no number in range
constexpr int32_t EXPR_CODE_UNKNOWN_NAME = 2;      //   a name not found (value: what was used)
constexpr int32_t EXPR_CODE_UNKNOWN_FUNCTION = 3;  //   no function of that name
constexpr int32_t EXPR_KIND_NO_MEMORY = 1;         // a node or parameter could not be made (or nesting too deep)
constexpr int32_t EXPR_KIND_UNBALANCED = 2;        // an operand ended with unbalanced parentheses
constexpr int32_t EXPR_KIND_OUT_OF_RANGE = 3;      // an operator's result or a value is not a finite number
constexpr int32_t EXPR_KIND_DIVIDE_BY_ZERO = 4;    // division by zero
constexpr int32_t EXPR_KIND_NOT_APPLIED = 5;       // a function exists but could not be applied, or a parameter got no argument

struct ExprToken {
    int32_t kind = 0;
    int32_t code = 0;      // detail within kind 0
    std::string name;      // the text, name or function the record is about
    double value = 0;      // kind 0 code 2 only: the value that was used
    bool flag = false;     // kind 0 code 2 only: the name was one of the local definitions

    void CopyFrom(const ExprToken& other) { *this = other; }
};

using ExprTokenList = LinkedList<ExprToken>;
