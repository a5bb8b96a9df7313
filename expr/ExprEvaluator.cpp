/*
 * Connects the parser to the global tables. SetText splits off an assignment before parsing.
 * Evaluate runs the parser and stores the variable only when no record came back. The parser's
 * lookups arrive at LookupName and CallFunction, which consult the constant and variable tables,
 * then the built-in and user function tables.
 */
#include "expr/ExprEvaluator.h"

#include "expr/ExprBuiltinTable.h"
#include "expr/ExprConstantTable.h"
#include "expr/ExprFunctionTable.h"

#include <optional>
#include <string_view>

bool ExprEvaluator::SetText(const char* text)
{
    assignment_ = false;
    variableName_.clear();
    if (!text)
        return ExprParser::SetText(text);
    const std::string_view whole(text);
    // Without an equals sign the text is kept exactly as given, spaces included.
    if (whole.find('=') == std::string_view::npos) {
        text_ = whole;
        return true;
    }
    std::string name;
    // Spaces are dropped while the name is collected, so "my var = 1" yields the name "myvar".
    for (size_t i = 0; i < whole.size(); ++i) {
        const char c = whole[i];
        if (c == ' ')
            continue;
        if (c != '=') {
            name += c;
            continue;
        }
        std::string candidate = name;
        if (Classify(candidate) == EXPR_TEXT_NAME) {
            assignment_ = true;
            variableName_ = name;
            // The expression keeps its leading space: "v = 2*3" gives " 2*3" and the name "v".
            std::string_view expression = whole.substr(i + 1);
            // "v = a+b = 7" evaluates a+b.
            const size_t second = expression.find('=');
            if (second != std::string_view::npos) {
                expression = expression.substr(0, second);
                while (!expression.empty() && expression.back() == ' ')
                    expression.remove_suffix(1);
            }
            text_ = expression;
            return true;
        }
        // Not a name: the collected text, without its spaces, becomes the expression and the scan
        // goes on, so "2 + 3 = 5" evaluates "2+3" and answers false.
        text_ = name;
    }
    return false;
}

bool ExprEvaluator::Evaluate(ExprTokenList* messages, ExprConstantList* parameters)
{
    stored_ = false;
    ExprTokenList own;
    // Counting only this run's records decides whether the evaluation was clean, whatever the
    // caller's list already held.
    ExprParser::Evaluate(&own, parameters);
    if (own.count == 0) {
        if (messages)
            messages->RemoveAll();
        if (assignment_)
            stored_ = ExprVariables.Set(variableName_, result_, std::nullopt, true);
    } else if (messages) {
        messages->AppendList(&own);
    }
    return true;
}

bool ExprEvaluator::LookupName(const std::string& name, double& value)
{
    // A constant shadows a variable of the same name.
    const ExprConstant* found = ExprConstants.Find(name);
    if (!found)
        found = ExprVariables.Find(name);
    if (!found)
        return false;
    value = found->value;
    return true;
}

bool ExprEvaluator::CallFunction(const std::string& name, const ExprValueList& arguments, double& value)
{
    const int32_t builtin = ExprBuiltins.Call(name, arguments, value);
    if (builtin == EXPR_CALL_APPLIED)
        return true;
    // User functions are tried only when no built-in applied; their records go into this
    // evaluator's messages_.
    const int32_t user = ExprFunctions.Call(name, arguments, value, messages_);
    if (user == EXPR_CALL_APPLIED)
        return true;
    // The call yields 0 and evaluation goes on with a record: not applied when either table knows
    // the name, unknown function otherwise.
    value = 0;
    if (builtin == EXPR_CALL_NOT_APPLIED || user == EXPR_CALL_NOT_APPLIED)
        AddMessage(EXPR_KIND_NOT_APPLIED, 0, name);
    else
        AddMessage(EXPR_KIND_NAME, EXPR_CODE_UNKNOWN_FUNCTION, name);
    return true;
}
