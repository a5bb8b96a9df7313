// The evaluator of expressions with everything named: constants and variables, the built-in and
// user-defined functions, and assignments "name = expression" that store a variable.
#pragma once

#include "expr/ExprParser.h"

#include <string>

class ExprEvaluator : public ExprParser {
public:
    ExprEvaluator() = default;

    // Splits off an assignment: "v = 2*3" stores the text "2*3" and the variable name v. When the
    // part before an equals sign is no name, it is the text ("2+3=5" evaluates 2+3) and the answer
    // is false.
    using ExprParser::SetText;
    bool SetText(const char* text) override;

    // Evaluates into a message list of its own. A clean evaluation empties the caller's list and
    // stores an assignment's variable; otherwise the records are appended to the caller's list and
    // nothing is stored.
    bool Evaluate(ExprTokenList* messages = nullptr, ExprConstantList* parameters = nullptr) override;

    // The constant table first, then the variable table.
    bool LookupName(const std::string& name, double& value) override;

    // The built-in table, then the user functions; a record when neither applies. Always true.
    bool CallFunction(const std::string& name, const ExprValueList& arguments, double& value) override;

    const std::string& VariableName() const { return variableName_; }
    bool IsAssignment() const { return assignment_; }
    bool Stored() const { return stored_; }

private:
    std::string variableName_;
    bool assignment_ = false;
    bool stored_ = false;
};
