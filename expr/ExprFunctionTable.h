// The table of user-defined functions, kept sorted by name (any case) and number of parameters.
// Several functions may share a name; a call takes the first whose parameter count fits.
//
// File (text): one line per function, "signature=body;comment" and CR LF.
#pragma once

#include "expr/ExprCallResult.h"
#include "expr/ExprFunction.h"

#include <cstdint>
#include <string>

class ExprFunctionTable {
public:
    ExprFunctionList functions;

    // Appends the function a definition describes, with its comment. A definition without an
    // equals sign has no body: it is refused (false) and the table stays as it was.
    bool Add(const std::string& definition, const std::string& comment, bool sort);

    // Applies the first function of that name taking as many parameters as there are arguments:
    // EXPR_CALL_APPLIED, EXPR_CALL_NOT_APPLIED (the name exists, none applied) or EXPR_CALL_UNKNOWN.
    // The records of the body's evaluation go to the caller's list when one is given.
    int32_t Call(const std::string& name, const ExprValueList& arguments, double& value,
                 ExprTokenList* callerMessages = nullptr);

    // Whether a function with the definition's name and number of parameters is in the table.
    bool HasSignature(const std::string& definition) const;

    void Sort();

    // Names without regard to case, then the number of parameters; -1, 0 or 1.
    static int32_t Compare(const ExprFunction& a, const ExprFunction& b);

    // Writes every function as one line, replacing the file only once all are written. False when
    // the file cannot be written.
    bool Write(const std::string& fileName) const;

    // Adds the functions of a file, its last line also without a line end, then sorts. False when
    // the file cannot be read or a line holds no definition (that line is skipped).
    bool Read(const std::string& fileName);
};

extern ExprFunctionTable ExprFunctions;
