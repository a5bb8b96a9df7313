// A user-defined function written as a definition such as area(r)=r*r*3.14.
#pragma once

#include "expr/ExprConstant.h"
#include "expr/ExprToken.h"
#include "expr/ExprValueList.h"

#include <string>

class ExprFunction {
public:
    ExprConstantList parameters; // the parameter names in order, with the values bound for the current call
    std::string definition;      // the text given to Parse
    std::string name;
    std::string body;            // the expression after the equals sign, as written
    double result = 0;           // the value of the last evaluation
    std::string comment;
    ExprTokenList messages;      // the records of the last evaluation not yet handed to a caller

    ExprFunction() = default;
    ExprFunction(const ExprFunction& other) { CopyFrom(other); }
    ExprFunction& operator=(const ExprFunction& other)
    {
        if (&other != this)
            CopyFrom(other);
        return *this;
    }
    virtual ~ExprFunction() = default;

    // Evaluates the body with the arguments bound to the parameters. Its records are moved to the
    // caller's list when one is given. False when a parameter got no argument (result 0).
    virtual bool Evaluate(const ExprValueList* arguments, ExprTokenList* callerMessages);

    // Takes a definition apart into name, parameters and body; the parameters take the argument
    // values when given. True when the definition holds an equals sign.
    bool Parse(const std::string& text, const ExprValueList* arguments = nullptr);

    // name(p1,p2,...); empty parentheses without parameters.
    std::string GetSignature() const;

    // Copies parameters, definition, name, body and comment; not the result or the messages.
    void CopyFrom(const ExprFunction& other);

    // Gives each parameter, in order, the next value; a parameter left without one is recorded in
    // the messages and makes the binding fail. No list fails at once; surplus values are ignored.
    bool BindArguments(const ExprValueList* values);

private:
    void AddParameter(const std::string& parameterName, const ExprValueList::Node*& nextValue);
};

using ExprFunctionList = LinkedList<ExprFunction>;
