// A fixture that empties the evaluator's global tables around each test.
#pragma once

#include "expr/ExprConstantTable.h"
#include "expr/ExprFunctionTable.h"

#include <gtest/gtest.h>

class ExprTables : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }

    static void Clear()
    {
        ExprConstants.constants.RemoveAll();
        ExprVariables.constants.RemoveAll();
        ExprFunctions.functions.RemoveAll();
    }
};
