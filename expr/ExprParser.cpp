/*
 * Turns an expression text into a double by walking a tree of ExprNode values. Evaluate first
 * moves name[value] definitions into the locals list, then EvalNode classifies each operand text:
 * numbers are parsed, names and calls are resolved, and operations are split into child nodes that
 * are each evaluated as soon as they are read and then combined by EvalChildren at two precedence
 * levels. Problems become records through AddMessage while the part concerned counts as 0. The
 * caller's message and parameter lists, and a per-thread node depth, are shared state that is
 * valid only inside one Evaluate call.
 */
#include "expr/ExprParser.h"

#include "expr/ExprOperatorTable.h"
#include "expr/ExprText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <new>

namespace {

// Operands nest by recursion (parentheses, signs, calls, user functions). Beyond this depth a node
// is refused like one that could not be allocated, before the stack runs out.
constexpr int kMaxNodeDepth = 256;
// Counts the EvalNode levels open on this thread; each thread has its own count.
thread_local int nodeDepth = 0;

// Raises the depth for one EvalNode call and lowers it on every exit, including a bad_alloc
// unwinding to Evaluate, so the count is back at 0 after each evaluation.
class NodeDepthGuard {
public:
    NodeDepthGuard() { ++nodeDepth; }
    ~NodeDepthGuard() { --nodeDepth; }
    NodeDepthGuard(const NodeDepthGuard&) = delete;
    NodeDepthGuard& operator=(const NodeDepthGuard&) = delete;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The white-space characters of isspace in the C locale, whatever the current locale is.
bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsRunOperator(char c) { return c == '*' || c == '/' || c == '&' || c == '|'; }

// A product run ends before + or -, or at the last operand, whose operator is 0.
bool EndsProductRun(char c) { return c == '+' || c == '-' || c == 0; }

// Decimal exponent of the leading significant digit of digits[.digits] times 10^exponent; tells an
// overflow from an underflow when the number is out of range.
long LeadingExponent(std::string_view mantissa, long exponent)
{
    // Example: mantissa "0.00012" with exponent -400 has 1 integer digit and 4 leading zeros (the
    // point is skipped), so 1-4-1-400 = -404, an underflow; "25" with exponent 400 gives 2-0-1+400
    // = 401, an overflow.
    const size_t point = mantissa.find('.');
    const long integerDigits = static_cast<long>(point == std::string_view::npos ? mantissa.size() : point);
    long leadingZeros = 0;
    for (char c : mantissa) {
        if (c == '.')
            continue;
        if (c != '0')
            break;
        ++leadingZeros;
    }
    return integerDigits - leadingZeros - 1 + exponent;
}

} // namespace

bool IsNumberText(std::string_view text)
{
    for (char c : text)
        if (!IsDigit(c) && c != '.')
            return false;
    return true;
}

ExprParser::ExprParser(const char* text)
{
    // The qualified call runs this class's SetText; while the base is being constructed an
    // override would not run anyway.
    ExprParser::SetText(text);
}

ExprParser::ExprParser(const ExprParser& other) : text_(other.text_)
{
}

bool ExprParser::SetText(const char* text)
{
    if (!text) {
        text_.clear();
        return false;
    }
    text_ = text;
    return true;
}

bool ExprParser::Evaluate(ExprTokenList* messages, ExprConstantList* parameters)
{
    // Result, lists and locals are reset first so that nothing from an earlier call carries over;
    // each evaluation collects its own definitions.
    result_ = 0;
    messages_ = messages;
    parameters_ = parameters;
    locals_.RemoveAll();
    try {
        // ExpandLocals replaces the stored text, so Text() afterwards no longer shows the
        // name[value] definitions.
        ExpandLocals();
        ExprNode root;
        root.text = text_;
        EvalNode(root);
        result_ = root.value;
    } catch (const std::bad_alloc&) {
        // Any allocation failure in the tree walk ends here: the partial result is dropped and one
        // no-memory record is added; the depth guards have already unwound.
        result_ = 0;
        AddMessage(EXPR_KIND_NO_MEMORY, 0, {});
    }
    // The lists are the caller's: forget them so that nothing reaches them after the call.
    messages_ = nullptr;
    parameters_ = nullptr;
    return true;
}

bool ExprParser::ParseNumber(std::string_view text, double& value)
{
    value = 0;
    // Only the leading number counts: scanning stops at the first character that cannot continue
    // it, and the rest is ignored.
    size_t i = 0;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const size_t mantissaStart = i;
    size_t digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && IsDigit(text[i]); ++i)
            ++digits;
    // No digit before or after the point: "", "+" or "." all give 0 and success.
    if (digits == 0)
        return true; // no number: 0
    const std::string_view mantissa = text.substr(mantissaStart, i - mantissaStart);
    long exponent = 0;
    // An exponent is taken only when a digit follows the e and its optional sign; otherwise "2e"
    // reads as 2 and the e stays unread.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        bool negativeExponent = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            negativeExponent = text[j++] == '-';
        if (j < text.size() && IsDigit(text[j])) {
            // The exponent stops growing once it reaches 100000, so a long digit run cannot
            // overflow the long, yet the number is still far out of range.
            for (; j < text.size() && IsDigit(text[j]); ++j)
                if (exponent < 100000)
                    exponent = exponent * 10 + (text[j] - '0');
            if (negativeExponent)
                exponent = -exponent;
            i = j;
        }
    }
    // The sign was read before mantissaStart, so from_chars sees an unsigned number and the sign
    // is applied at the end: "-1.5e3" parses "1.5e3" as 1500 and yields -1500.
    const std::string_view number = text.substr(mantissaStart, i - mantissaStart);
    double parsed = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), parsed,
                                              std::chars_format::general);
    // from_chars reports out of range for both overflow and underflow; the decimal exponent of the
    // first significant digit tells them apart.
    if (error == std::errc::result_out_of_range) {
        if (LeadingExponent(mantissa, exponent) >= 0)
            return false; // too large for a double
        parsed = 0;       // too small: 0
    } else if (error != std::errc() || !std::isfinite(parsed)) {
        return false;
    }
    value = negative ? -parsed : parsed;
    return true;
}

// Finds no name, so EvalName falls back to the locals; a derived class can override it.
bool ExprParser::LookupName(const std::string&, double&)
{
    return false;
}

// Finds no function, so every call is recorded as unknown and counts as 0.
bool ExprParser::CallFunction(const std::string&, const ExprValueList&, double&)
{
    return false;
}

int32_t ExprParser::Classify(std::string& text)
{
    if (text.empty())
        return EXPR_TEXT_EMPTY;
    int32_t kind = EXPR_TEXT_NUMBER;
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c) || c == '.')
            continue;
        // Example: "-5" becomes "0-5", an operation that EvalChildren computes as 0 minus 5.
        if (c == '-' && i == 0) {
            text.insert(0, 1, '0');
            return EXPR_TEXT_OPERATION;
        }
        if (kind == EXPR_TEXT_NUMBER)
            kind = EXPR_TEXT_NAME;
        // A parenthesis at the very start opens a group rather than a call and is not counted in
        // depth, so the operator in "(a+b)" still makes the text an operation.
        if (c == '(') {
            if (i != 0) {
                kind = EXPR_TEXT_CALL;
                ++depth;
            }
        } else if (c == ')') {
            --depth;
        } else if (c == '=') {
            return EXPR_TEXT_EQUATION;
        } else if (IsOperatorChar(c) && depth == 0) {
            return EXPR_TEXT_OPERATION;
        }
    }
    return kind;
}

void ExprParser::AddMessage(int32_t kind, int32_t code, const std::string& name, double value, bool flag)
{
    if (!messages_)
        return;
    try {
        // An unknown name resolved from a local (flag set) is recorded once: a later use of that
        // name, in any case, only updates the existing record's value.
        if (kind == EXPR_KIND_NAME && code == EXPR_CODE_UNKNOWN_NAME && flag) {
            for (ExprToken& token : *messages_) {
                if (token.kind == kind && token.code == code && ExprEqualNoCase(token.name, name)) {
                    token.value = value;
                    return;
                }
            }
        }
        // When AddNew gives no element the record is lost, like one that could not be allocated.
        ExprToken* token = messages_->AddNew();
        if (!token)
            return;
        token->kind = kind;
        token->code = code;
        token->value = value;
        token->flag = flag;
        token->name = name;
    } catch (const std::bad_alloc&) {
        // the record is lost, the evaluation goes on
    }
}

// Takes the local definitions name[value] out of the text: "2*x[3]+x" becomes "2*x+x" with x = 3.
// The name is the run of characters just before the "[", back to an operator or a parenthesis.
void ExprParser::ExpandLocals()
{
    std::string expanded;
    expanded.reserve(text_.size());
    bool inDefinition = false;
    std::string name;
    std::string valueText;
    for (size_t i = 0; i < text_.size(); ++i) {
        const char c = text_[i];
        if (!inDefinition) {
            if (c == '[') {
                // Walks back over characters already copied, so the name stays in the output and
                // only the bracket part is removed; in "2*x[3]" the walk stops at '*' and the name
                // is "x".
                size_t start = i;
                while (start > 0 && !IsOperatorChar(text_[start - 1]) && text_[start - 1] != '(' &&
                       text_[start - 1] != ')')
                    --start;
                name = text_.substr(start, i - start);
                valueText.clear();
                inDefinition = true;
            } else if (c != ']') {
                // A stray "]" outside a definition is dropped.
                expanded += c;
            }
        } else if (c == ']') {
            // An empty value reads as 0 and sets the local to 0; a value beyond the range of a
            // double leaves it unset. Text after an unclosed "[" never reaches the output.
            double value = 0;
            if (!name.empty() && ParseNumber(valueText, value))
                SetLocal(name, value);
            inDefinition = false;
        } else if (c != '[') {
            valueText += c;
        }
    }
    text_ = std::move(expanded);
}

void ExprParser::SetLocal(const std::string& name, double value)
{
    // Names match in any case, and a repeated definition keeps the last value: "x[1]+x[2]" leaves
    // x = 2.
    for (ExprConstant& local : locals_) {
        if (ExprEqualNoCase(local.name, name)) {
            local.value = value;
            return;
        }
    }
    if (ExprConstant* local = locals_.AddNew()) {
        local->name = name;
        local->value = value;
    }
}

const ExprConstant* ExprParser::FindLocal(const std::string& name) const
{
    for (const ExprConstant& local : locals_)
        if (ExprEqualNoCase(local.name, name))
            return &local;
    return nullptr;
}

void ExprParser::EvalNode(ExprNode& node)
{
    // Cleared first so that a refused, empty or unsplittable node counts as 0.
    node.value = 0;
    // The depth limit is reported with the same record as an allocation failure.
    if (nodeDepth >= kMaxNodeDepth) {
        AddMessage(EXPR_KIND_NO_MEMORY, 0, {});
        return;
    }
    NodeDepthGuard guard;
    // Spaces are removed before classifying, so "1 2" reads as the number 12.
    CompactText(node.text);
    // Classify may rewrite the text (a leading minus), and the cases below see the rewritten form.
    switch (Classify(node.text)) {
    case EXPR_TEXT_EMPTY:
        break;
    case EXPR_TEXT_NUMBER: {
        double value = 0;
        // A number text holds only digits and points, so this fails only on overflow, which
        // becomes a bad-number record and 0.
        if (ParseNumber(node.text, value))
            node.value = value;
        else
            AddMessage(EXPR_KIND_NAME, EXPR_CODE_BAD_NUMBER, node.text);
        break;
    }
    case EXPR_TEXT_NAME:
        node.value = EvalName(node.text);
        break;
    case EXPR_TEXT_CALL:
        node.value = EvalCall(node.text);
        break;
    // Operations and equations are split into child operands; when splitting fails the node keeps
    // 0.
    default:
        if (SplitOperands(node))
            EvalChildren(node);
        break;
    }
}

// Drops the spaces, and makes && and || single.
void ExprParser::CompactText(std::string& text)
{
    std::string compact;
    compact.reserve(text.size());
    char before = 0;
    // Each & or | equal to the character just before it is dropped, so a run collapses to one: "a
    // && b" becomes "a&b", while "a & & b" keeps "&&".
    for (char c : text) {
        const bool doubled = (c == before) && (c == '&' || c == '|');
        before = c;
        if (c != ' ' && !doubled)
            compact += c;
    }
    text = std::move(compact);
}

bool ExprParser::SplitOperands(ExprNode& node)
{
    // Resets the scan and drops old children so that a node evaluated again starts afresh.
    node.position = 0;
    node.children.RemoveAll();
    for (;;) {
        std::string operand;
        if (!ReadOperand(node, operand))
            return true;
        // A child with the same text would split the same way again without end, so splitting
        // stops here; "+5", for example, is read as the single operand "+5".
        if (operand == node.text)
            return false; // nothing to split: the text cannot be taken apart
        ExprNode* child = node.children.AddNew();
        if (!child) {
            AddMessage(EXPR_KIND_NO_MEMORY, 0, {});
            return false;
        }
        child->text = std::move(operand);
        // Each child is evaluated as soon as it is read, recursing into EvalNode for nested
        // groups.
        EvalNode(*child);
        // The operator after an operand is stored on that operand; the last one keeps 0.
        if (!ReadOperator(node, child->operatorChar))
            return true;
    }
}

// Reads the next operand from the node's scan position. A leading parenthesised group loses its
// outer parentheses; a call such as f(x) stays whole; a sign at the start belongs to the operand.
bool ExprParser::ReadOperand(ExprNode& node, std::string& operand)
{
    const std::string& text = node.text;
    int depth = 0;
    bool closingBelongs = false;
    auto position = static_cast<size_t>(node.position);
    for (; position < text.size(); ++position) {
        const char c = text[position];
        // A parenthesis at the start of the operand is dropped along with its match, so "(1+2)*3"
        // gives "1+2" and "3"; one after a name starts a call and its match is kept, so "f(x)+1"
        // gives "f(x)".
        if (c == '(') {
            ++depth;
            if (!operand.empty()) {
                operand += c;
                if (depth == 1)
                    closingBelongs = true;
            }
        } else if (c == ')') {
            --depth;
            if (depth == 0) {
                if (closingBelongs)
                    operand += c;
                ++position;
                break;
            }
            operand += c;
        } else if (c == ' ') {
            continue;
        } else if (depth == 0 && IsOperatorChar(c) && !operand.empty()) {
            break;
        } else {
            operand += c;
        }
    }
    node.position = static_cast<int32_t>(position);
    // Reaching the end with parentheses still open is recorded as unbalanced, naming what was
    // read.
    if (position >= text.size() && depth != 0)
        AddMessage(EXPR_KIND_UNBALANCED, 0, operand);
    return !operand.empty();
}

bool ExprParser::ReadOperator(ExprNode& node, char& operatorChar)
{
    const std::string& text = node.text;
    auto position = static_cast<size_t>(node.position);
    while (position < text.size() && text[position] == ' ')
        ++position;
    if (position >= text.size()) {
        node.position = static_cast<int32_t>(position);
        return false;
    }
    // The character is consumed even when it is not an operator; returning false then ends
    // SplitOperands.
    const char c = text[position++];
    node.position = static_cast<int32_t>(position);
    if (!IsOperatorChar(c))
        return false; // the rest of the text is ignored
    operatorChar = c;
    return true;
}

// Two levels of precedence, each left to right: * / & | bind tighter than + and -, which take a
// whole run of the tighter operators as their right operand; < and > compare the value so far with
// the next single operand.
void ExprParser::EvalChildren(ExprNode& node)
{
    double value = 0;
    char pending = 0;
    // Example "1+2*3-4": value starts at 1; at "+" the run 2*3 gives 6, value 7; at "-" the run 4
    // gives 3.
    for (NodeLink* link = node.children.head; link;) {
        NodeLink* last = link;
        const double operand = link->element.value;
        if (pending == 0) {
            value += operand;
        } else if (pending == '+' || pending == '-') {
            const auto [run, runEnd] = EvalProductRun(link);
            value = Combine(pending, value, run);
            last = runEnd;
        } else {
            value = Combine(pending, value, operand);
        }
        pending = last->element.operatorChar;
        link = last->next;
    }
    node.value = value;
}

// The value of a run of * / & | operands starting at the given one, and the operand where it ends.
// A < or > inside the run and its operand are passed over.
std::pair<double, ExprParser::NodeLink*> ExprParser::EvalProductRun(NodeLink* first)
{
    // Returns the run's last operand so that the caller goes on after it and takes that operand's
    // operator.
    double running = 0;
    char pending = 0;
    NodeLink* link = first;
    for (;; link = link->next) {
        const double operand = link->element.value;
        if (link == first)
            running += operand;
        else if (IsRunOperator(pending))
            running = Combine(pending, running, operand);
        pending = link->element.operatorChar;
        if (EndsProductRun(pending) || !link->next)
            return {running, link};
    }
}

double ExprParser::Combine(char operatorChar, double value, double operand)
{
    double combined = 0;
    switch (operatorChar) {
    case '+':
        combined = value + operand;
        break;
    case '-':
        combined = value - operand;
        break;
    case '*':
        combined = value * operand;
        break;
    case '/':
        // Division by zero gives a record and 0 instead of an infinity.
        if (operand == 0) {
            AddMessage(EXPR_KIND_DIVIDE_BY_ZERO, 0, {});
            return 0;
        }
        combined = value / operand;
        break;
    case '&':
        // The logical and comparison operators yield 1 or 0, and a value counts as true only when
        // positive.
        return (value > 0 && operand > 0) ? 1 : 0;
    case '|':
        return (value > 0 || operand > 0) ? 1 : 0;
    case '>':
        return value > operand ? 1 : 0;
    case '<':
        return value < operand ? 1 : 0;
    default:
        return value;
    }
    // A sum, difference, product or quotient beyond the range of a double becomes a record naming
    // the operator, and 0.
    if (!std::isfinite(combined)) {
        AddMessage(EXPR_KIND_OUT_OF_RANGE, 0, std::string(1, operatorChar));
        return 0;
    }
    return combined;
}

double ExprParser::EvalName(const std::string& name)
{
    // When parameters are given they are searched, and LookupName is not asked at all.
    if (parameters_) {
        for (const ExprConstant& parameter : *parameters_) {
            if (!ExprEqualNoCase(parameter.name, name))
                continue;
            // A parameter holding an infinity or NaN gives an out-of-range record and counts as 0.
            if (std::isfinite(parameter.value))
                return parameter.value;
            AddMessage(EXPR_KIND_OUT_OF_RANGE, 0, name);
            return 0;
        }
    } else {
        double value = 0;
        if (LookupName(name, value))
            return value;
    }
    // Names found nowhere else fall to the locals, and a record is added either way: with the
    // local's value and the flag set when a local exists, otherwise 0 and the flag clear.
    const ExprConstant* local = FindLocal(name);
    const double value = local ? local->value : 0;
    AddMessage(EXPR_KIND_NAME, EXPR_CODE_UNKNOWN_NAME, name, value, local != nullptr);
    return value;
}

double ExprParser::EvalCall(const std::string& text)
{
    std::string name;
    ExprValueList arguments;
    // All arguments are evaluated before CallFunction is asked, even when no function of that name
    // exists.
    SplitCall(text, name, arguments);
    double value = 0;
    if (!CallFunction(name, arguments, value)) {
        AddMessage(EXPR_KIND_NAME, EXPR_CODE_UNKNOWN_FUNCTION, name);
        return 0;
    }
    return value;
}

// f(g(1),2): the name before the first parenthesis, then each argument evaluated in order. A
// closing parenthesis right after "(" or "," ends no argument, so f() has none.
void ExprParser::SplitCall(const std::string& text, std::string& name, ExprValueList& arguments)
{
    // Without a parenthesis the whole text is the name and there are no arguments.
    const size_t opening = text.find('(');
    name = text.substr(0, opening);
    if (opening == std::string::npos)
        return;
    int depth = 0;
    std::string argument;
    for (size_t i = opening + 1; i < text.size(); ++i) {
        const char c = text[i];
        // Nested parentheses stay in the argument and their commas do not split it, so
        // "f(g(1,2),3)" has two arguments.
        if (c == '(') {
            ++depth;
            argument += c;
        } else if (c == ',' && depth == 0) {
            EvalArgument(argument, arguments);
            argument.clear();
        } else if (c == ')' && depth == 0) {
            if (!argument.empty()) {
                EvalArgument(argument, arguments);
                return; // anything after the call is ignored
            }
            --depth;
            argument += c;
        } else if (c == ')' && depth > 0) {
            --depth;
            argument += c;
        } else {
            argument += c;
        }
    }
}

void ExprParser::EvalArgument(const std::string& text, ExprValueList& arguments)
{
    // Each argument is evaluated in its own node, so it may be any number, name, call or
    // operation.
    ExprNode node;
    node.text = text;
    EvalNode(node);
    const int32_t before = arguments.count;
    // AddTail returns the count, and an unchanged count means the value was not stored.
    if (arguments.AddTail(node.value) == before)
        AddMessage(EXPR_KIND_NO_MEMORY, 0, {});
}
