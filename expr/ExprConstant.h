// A named value: the records of the constant and variable tables, the parameters of user functions
// and the local definitions of an evaluation.
#pragma once

#include "drawing/LinkedList.h"

#include <string>

struct ExprConstant {
    std::string name;
    double value = 0;
    std::string comment;
};

using ExprConstantList = LinkedList<ExprConstant>;
