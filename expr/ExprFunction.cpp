/*
 * Holds one user function. Parse takes the definition apart into name, parameter list and body
 * text. BindArguments fills the parameters with the values of a call, and Evaluate runs the body
 * in a fresh ExprEvaluator with those parameters as local names. Records from binding and from the
 * body gather in messages and are passed on to the caller's list.
 */
#include "expr/ExprFunction.h"

#include "expr/ExprEvaluator.h"

#include <new>

bool ExprFunction::Evaluate(const ExprValueList* arguments, ExprTokenList* callerMessages)
{
    // Records left from an earlier call that had no caller list would otherwise pile up.
    messages.RemoveAll();
    // Binding first means a missing argument is recorded before the body could run; the body is
    // then skipped and the result is 0.
    const bool bound = BindArguments(arguments);
    result = 0;
    if (bound) {
        // A new evaluator for each call keeps each call's parse state apart; the bound parameters
        // go in as local definitions for the body.
        ExprEvaluator evaluator;
        evaluator.SetText(body);
        evaluator.Evaluate(&messages, &parameters);
        result = evaluator.Result();
    }
    if (callerMessages)
        callerMessages->AppendList(&messages);
    return bound;
}

bool ExprFunction::Parse(const std::string& text, const ExprValueList* arguments)
{
    definition = text;
    name.clear();
    body.clear();
    parameters.RemoveAll();
    const ExprValueList::Node* nextValue = arguments ? arguments->head : nullptr;
    bool inParameterList = false;
    bool anythingSinceOpening = false;
    std::string collected;
    // Spaces before the equals sign are skipped, so "area ( r ) = r*r" yields name "area",
    // parameter "r" and body " r*r" with its space.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The first equals sign ends the head; everything after it, further equals signs included,
        // is the body.
        if (c == '=') {
            body = text.substr(i + 1);
            return true;
        }
        if (c == ' ')
            continue;
        if (c == '(') {
            inParameterList = true;
            anythingSinceOpening = false;
            collected.clear();
        } else if (inParameterList && (c == ',' || c == ')')) {
            // f()=5 has no parameter, but f(x,)=5 has an empty second one.
            if (c == ',' || anythingSinceOpening)
                AddParameter(collected, nextValue);
            collected.clear();
            anythingSinceOpening = true;
            if (c == ')')
                inParameterList = false;
        } else if (inParameterList) {
            collected += c;
            anythingSinceOpening = true;
        } else {
            name += c;
        }
    }
    return false;
}

void ExprFunction::AddParameter(const std::string& parameterName, const ExprValueList::Node*& nextValue)
{
    ExprConstant* parameter = parameters.AddNew();
    if (parameter) {
        try {
            parameter->name = parameterName;
        } catch (const std::bad_alloc&) {
            parameter = nullptr;
        }
    }
    if (!parameter) {
        if (ExprToken* token = messages.AddNew())
            token->kind = EXPR_KIND_NO_MEMORY;
        return;
    }
    // Values are handed out in order; once they run out, the remaining parameters keep the value
    // they were created with.
    if (nextValue) {
        parameter->value = nextValue->element;
        nextValue = nextValue->next;
    }
}

std::string ExprFunction::GetSignature() const
{
    // Parameters x and y give "f(x,y)"; none gives "f()".
    std::string signature = name + "(";
    bool first = true;
    for (const ExprConstant& parameter : parameters) {
        if (!first)
            signature += ',';
        signature += parameter.name;
        first = false;
    }
    return signature + ")";
}

void ExprFunction::CopyFrom(const ExprFunction& other)
{
    parameters = other.parameters;
    definition = other.definition;
    name = other.name;
    body = other.body;
    comment = other.comment;
}

bool ExprFunction::BindArguments(const ExprValueList* values)
{
    if (!values)
        return false;
    bool bound = true;
    const ExprValueList::Node* value = values->head;
    // The loop goes on after a miss, so each unbound parameter gets its own record: with
    // parameters a and b and the single value 3, a becomes 3, b is recorded, and binding fails.
    for (ExprConstant& parameter : parameters) {
        if (value) {
            parameter.value = value->element;
            value = value->next;
            continue;
        }
        bound = false;
        if (ExprToken* token = messages.AddNew()) {
            token->kind = EXPR_KIND_NOT_APPLIED;
            token->name = parameter.name;
        }
    }
    return bound;
}
