// Expressions from the fuzzer's bytes: evaluating one (with its assignments and functions) ends with a
// value or messages, never a crash or a hang.
#include "FuzzInput.h"

#include "expr/ExprEvaluator.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    ExprEvaluator evaluator;
    if (evaluator.SetText(text.c_str()))
        evaluator.Evaluate();
    return 0;
}
