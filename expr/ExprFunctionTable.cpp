#include "expr/ExprFunctionTable.h"

#include "expr/ExprListSort.h"
#include "expr/ExprText.h"
#include "platform/SafeFileWriter.h"

#include <QFile>

#include <cstring>

ExprFunctionTable ExprFunctions;

namespace {

// User functions may call each other, and since every argument is evaluated before a call, a
// function that calls itself never ends. Calls nest only this deep, and one outermost call makes only
// so many calls in all (functions that each call the next twice double the work with every line).
// Once either bound is passed, every user function call fails at once until the outermost call has
// returned, so the failure stays cheap however often the bodies call.
constexpr int kMaxCallDepth = 32;
constexpr int64_t kMaxCallsPerEvaluation = 100000;
thread_local int callDepth = 0;
thread_local int64_t callCount = 0;
thread_local bool callsRefused = false;

class CallDepthGuard {
public:
    CallDepthGuard() { ++callDepth; }
    ~CallDepthGuard()
    {
        if (--callDepth == 0)
            callsRefused = false;
    }
    CallDepthGuard(const CallDepthGuard&) = delete;
    CallDepthGuard& operator=(const CallDepthGuard&) = delete;
};

// One line of the file: a text field ends at a zero byte, and line breaks inside it become spaces
// so that the line cannot turn into two.
std::string OneLine(const std::string& text)
{
    std::string line(text.c_str(), std::strlen(text.c_str()));
    for (char& c : line)
        if (c == '\r' || c == '\n')
            c = ' ';
    return line;
}

} // namespace

bool ExprFunctionTable::Add(const std::string& definition, const std::string& comment, bool sort)
{
    ExprFunction function;
    if (!function.Parse(definition))
        return false;
    function.comment = comment;
    const int32_t before = functions.count;
    if (functions.AddTail(function) == before)
        return false;
    if (sort)
        Sort();
    return true;
}

int32_t ExprFunctionTable::Call(const std::string& name, const ExprValueList& arguments, double& value,
                                ExprTokenList* callerMessages)
{
    bool found = false;
    for (ExprFunction& function : functions) {
        if (!ExprEqualNoCase(function.name, name))
            continue;
        found = true;
        if (function.parameters.count != arguments.count)
            continue;
        if (callDepth == 0)
            callCount = 0;
        if (callsRefused || callDepth >= kMaxCallDepth || ++callCount > kMaxCallsPerEvaluation) {
            callsRefused = true;
            return EXPR_CALL_NOT_APPLIED;
        }
        CallDepthGuard guard;
        try {
            if (function.Evaluate(&arguments, callerMessages)) {
                value = function.result;
                return EXPR_CALL_APPLIED;
            }
        } catch (...) {
            // counts as not applied
        }
    }
    return found ? EXPR_CALL_NOT_APPLIED : EXPR_CALL_UNKNOWN;
}

bool ExprFunctionTable::HasSignature(const std::string& definition) const
{
    ExprFunction scratch;
    scratch.Parse(definition.find('=') == std::string::npos ? definition + "=x" : definition);
    for (const ExprFunction& function : functions)
        if (Compare(function, scratch) == 0)
            return true;
    return false;
}

void ExprFunctionTable::Sort()
{
    SortLinkedList(functions, [](const ExprFunction& a, const ExprFunction& b) { return Compare(a, b) < 0; });
}

int32_t ExprFunctionTable::Compare(const ExprFunction& a, const ExprFunction& b)
{
    if (const int32_t byName = ExprCompareNoCase(a.name, b.name))
        return byName;
    if (a.parameters.count == b.parameters.count)
        return 0;
    return a.parameters.count > b.parameters.count ? 1 : -1;
}

bool ExprFunctionTable::Write(const std::string& fileName) const
{
    QByteArray bytes;
    for (const ExprFunction& function : functions) {
        const std::string line =
            OneLine(function.GetSignature()) + "=" + OneLine(function.body) + ";" + OneLine(function.comment);
        bytes.append(line.data(), static_cast<qsizetype>(line.size()));
        bytes.append("\r\n");
    }
    return SafeFileWriter::WriteFile(fileName, std::string_view(bytes.constData(), size_t(bytes.size())));
}

bool ExprFunctionTable::Read(const std::string& fileName)
{
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    enum class State { BetweenLines, Definition, Comment };
    State state = State::BetweenLines;
    std::string definition;
    std::string comment;
    bool everyLineAdded = true;
    const auto endLine = [&] {
        if (!definition.empty() && !Add(definition, comment, false))
            everyLineAdded = false;
        definition.clear();
        comment.clear();
        state = State::BetweenLines;
    };
    char byte = 0;
    while (file.getChar(&byte)) {
        const bool lineEnd = byte == '\r' || byte == '\n';
        switch (state) {
        case State::BetweenLines:
            if (!lineEnd && byte != ' ') {
                definition += byte;
                state = State::Definition;
            }
            break;
        case State::Definition:
            if (lineEnd)
                endLine();
            else if (byte == ';')
                state = State::Comment;
            else if (byte != ' ')
                definition += byte;
            break;
        case State::Comment:
            if (lineEnd)
                endLine();
            else
                comment += byte;
            break;
        }
    }
    endLine(); // a last line without a line end is a line too
    Sort();
    return everyLineAdded && file.error() == QFileDevice::NoError;
}
