// Parser and evaluator of arithmetic expression texts: numbers, the operators + - * / & | > <,
// parentheses, named values, function calls and local definitions written as name[value].
//
// Evaluation never fails as a whole: every text yields a double, and each problem met on the way
// is appended as a record (ExprToken) to the caller's message list while the part concerned counts
// as 0. This base class resolves names only through the parameters handed to it and its local
// definitions; its hooks for named values and function calls find nothing.
#pragma once

#include "expr/ExprConstant.h"
#include "expr/ExprNode.h"
#include "expr/ExprToken.h"
#include "expr/ExprValueList.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// Classes of an operand text.
constexpr int32_t EXPR_TEXT_EMPTY = 0;
constexpr int32_t EXPR_TEXT_NUMBER = 1;
constexpr int32_t EXPR_TEXT_NAME = 2;
constexpr int32_t EXPR_TEXT_CALL = 3;
constexpr int32_t EXPR_TEXT_OPERATION = 4;
constexpr int32_t EXPR_TEXT_EQUATION = 5;

// True when the text holds only digits and decimal points (also when it is empty).
bool IsNumberText(std::string_view text);

class ExprParser {
public:
    ExprParser() = default;
    explicit ExprParser(const char* text);
    explicit ExprParser(const std::string& text) : ExprParser(text.c_str()) {}
    ExprParser(const ExprParser& other); // copies the text only
    ExprParser& operator=(const ExprParser&) = delete;
    virtual ~ExprParser() = default;

    // Stores the text; none stores the empty text and answers false.
    virtual bool SetText(const char* text);
    bool SetText(const std::string& text) { return SetText(text.c_str()); }

    // Evaluates the stored text into Result(). Records go to the messages when given; a name is
    // looked up among the parameters when they are given. Both lists are the caller's and are used
    // only during the call. Always true.
    virtual bool Evaluate(ExprTokenList* messages = nullptr, ExprConstantList* parameters = nullptr);

    // The longest leading decimal number of the text (white space, sign, digits with a decimal point,
    // exponent), 0 when there is none. Refused only when the number is beyond the range of a double.
    virtual bool ParseNumber(std::string_view text, double& value);

    virtual bool LookupName(const std::string& name, double& value);
    virtual bool CallFunction(const std::string& name, const ExprValueList& arguments, double& value);

    const std::string& Text() const { return text_; }
    double Result() const { return result_; }

    // The class of an operand text (EXPR_TEXT_*). A leading minus makes the text a subtraction from
    // 0: "0" is put in front of it.
    static int32_t Classify(std::string& text);

protected:
    void AddMessage(int32_t kind, int32_t code, const std::string& name, double value = 0, bool flag = false);

    ExprTokenList* messages_ = nullptr;
    std::string text_;
    double result_ = 0;
    ExprConstantList* parameters_ = nullptr;
    ExprConstantList locals_;

private:
    using NodeLink = ExprNodeList::Node;

    void ExpandLocals();
    void SetLocal(const std::string& name, double value);
    const ExprConstant* FindLocal(const std::string& name) const;
    void EvalNode(ExprNode& node);
    static void CompactText(std::string& text);
    bool SplitOperands(ExprNode& node);
    bool ReadOperand(ExprNode& node, std::string& operand);
    static bool ReadOperator(ExprNode& node, char& operatorChar);
    void EvalChildren(ExprNode& node);
    std::pair<double, NodeLink*> EvalProductRun(NodeLink* first);
    double Combine(char operatorChar, double value, double operand);
    double EvalName(const std::string& name);
    double EvalCall(const std::string& text);
    void SplitCall(const std::string& text, std::string& name, ExprValueList& arguments);
    void EvalArgument(const std::string& text, ExprValueList& arguments);
};
