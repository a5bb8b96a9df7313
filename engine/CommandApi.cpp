/*
 * Gives command code its input, output and UI services. Every input function follows one path: Ask
 * clears the text and fills the engine's shared InputRequest through a set-up lambda. AskUser then
 * hands the request to the UI thread and parks the command thread until it answers, and Finish
 * maps the answered request to a CommandResult before resetting it. CmdSetInputOptions writes
 * flags and keywords into that same request beforehand. Most services go through the engine,
 * several running on the UI thread through RunOnUi; without an engine they do nothing, return 0 or
 * return CMD_CANCEL.
 */
#include "engine/CommandApi.h"

#include "drawing/LanguageTable.h"
#include "engine/CommandEngine.h"
#include "engine/CommandFrame.h"
#include "engine/SessionContext.h"
#include "platform/MessageTarget.h"
#include "platform/Messages.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>

namespace {

struct DefaultPrompt {
    const char* key;
    const char* text;
};

constexpr DefaultPrompt kPointPrompt{"NEED_POINT", "输入点"};
constexpr DefaultPrompt kCornerPrompt{"NEED_CORNER", "输入角点"};
constexpr DefaultPrompt kDistancePrompt{"NEED_DIST", "输入距离"};
constexpr DefaultPrompt kAnglePrompt{"NEED_ANGLE", "输入角度"};
constexpr DefaultPrompt kRealPrompt{"NEED_REAL", "请输入一个实数"};
constexpr DefaultPrompt kStringPrompt{"NEED_STR", "请输入一个字符串"};
constexpr DefaultPrompt kKeywordPrompt{"NEED_KEYWORD", "请输入一个关键字"};

std::string PromptText(const char* prompt, const DefaultPrompt& fallback)
{
    // A prompt given by the caller wins; a null or empty one falls back to the language table
    // entry under the key, with the built-in text as its default.
    if (prompt && *prompt)
        return prompt;
    return GetLangString(fallback.key, fallback.text, true);
}

// The rubber band from a base point: a line, dashed when the request asks for it.
void SetBaseAndLine(InputRequest& request, const Point2d* base)
{
    if (!base)
        return;
    request.SetBase(*base);
    // The dashed flag comes from CmdSetInputOptions, so that call must come before the input
    // function.
    request.rubberBand.mode = (request.flags & kInputDashedBand) ? 2 : 1;
}

// Asks the UI thread and waits for the answer; the status of the answer. A request that nobody can
// answer (no frame, or the engine is closing) ends as cancelled.
InputKind AskUser(CommandEngine& engine)
{
    CommandThread& thread = engine.GetCommandThread();
    InputRequest& request = engine.Input().Request();
    MessageTarget* frameWindow = engine.FrameWindow();
    // The UI thread answers requests; asked on it, it would wait for itself.
    if (frameWindow && frameWindow->IsTargetThread())
        return kInputCancelled;
    thread.ResetAnswer();
    const bool canAsk = frameWindow != nullptr && !thread.IsClosing();
    if (canAsk) {
        // 1: a queued token answered at once and the command thread must not park.
        if (engine.SendToFrame(WM_CAD_INPUT_REQUEST, 1, 0) != 1)
            thread.WaitForAnswer();
        // A second message with 0 follows whether or not the first was answered at once.
        engine.SendToFrame(WM_CAD_INPUT_REQUEST, 0, 0);
    }
    // Closing is checked again after the wait, so a command released by the engine shutting down
    // sees a cancel whatever the request holds.
    if (!canAsk || thread.IsClosing())
        return kInputCancelled;
    return request.status;
}

// The common end of every input function: the answer's status and the request reset for the next.
template <class Map>
CommandResult Finish(CommandEngine& engine, InputKind status, Map map)
{
    InputRequest& request = engine.Input().Request();
    // The map reads the answer before Reset clears the request; the other order would lose it.
    const CommandResult result = map(request, status);
    request.Reset();
    return result;
}

CommandResult TextOrCancel(const InputRequest& request, InputKind status, std::string& text)
{
    // Used when the answer is not of the asked kind. Typed text gives CMD_TEXT, a keyword
    // CMD_KEYWORD, no input CMD_NONE and anything else CMD_CANCEL; text holds the answer's text
    // only in the first two cases.
    if (status == kInputNothing)
        return CMD_NONE;
    if (status == kInputString) {
        text = request.text;
        return CMD_TEXT;
    }
    if (status == kInputKeyword) {
        text = request.text;
        return CMD_KEYWORD;
    }
    return CMD_CANCEL;
}

CommandEngine* EngineOrNull()
{
    return GetCommandEngine();
}

// The shape of every input function: no text yet, the request set up (blank input not taken
// literally unless the set-up says so), the user asked, and the answer mapped.
template <class SetUp, class Map>
CommandResult Ask(std::string& text, SetUp setUp, Map map)
{
    // Cleared first, so text is empty on a cancel or on no input.
    text.clear();
    CommandEngine* engine = EngineOrNull();
    if (!engine)
        return CMD_CANCEL;
    InputRequest& request = engine->Input().Request();
    // Reset for every request, so only a set-up that sets it (CmdGetString) takes blank input
    // literally.
    request.blankIsLiteral = 0;
    setUp(request);
    return Finish(*engine, AskUser(*engine), map);
}

// The usual answer map: an answer of the asked kind is taken and gives CMD_OK; anything else gives
// typed text, a keyword, nothing or a cancel.
template <class Take>
auto TakeOr(InputKind kind, std::string& text, Take take)
{
    // text is captured by reference, so the map writes the caller's string.
    return [kind, &text, take](const InputRequest& answer, InputKind status) {
        if (status != kind)
            return TextOrCancel(answer, status, text);
        take(answer);
        return CMD_OK;
    };
}

}  // namespace

void CmdSetInputOptions(InputFlags flags, const char* keywords)
{
    if (CommandEngine* engine = EngineOrNull()) {
        InputRequest& request = engine->Input().Request();
        request.flags = flags;
        request.keywords = keywords ? keywords : "";
    }
}

CommandResult CmdGetPoint(const Point2d* base, const char* prompt, Point2d& point, std::string& text)
{
    return Ask(text, [&](InputRequest& request) {
        request.kind = kInputPoint;
        request.cursorStyle = kCursorSnapAperture;
        SetBaseAndLine(request, base);
        request.prompt = PromptText(prompt, kPointPrompt);
    }, TakeOr(kInputPoint, text, [&](const InputRequest& answer) {
        // A point answer also carries text, which is copied here for the caller.
        point = answer.point;
        text = answer.text;
    }));
}

CommandResult CmdGetCorner(const Point2d& firstCorner, const char* prompt, Point2d& point, std::string& text)
{
    return Ask(text, [&](InputRequest& request) {
        request.kind = kInputPoint;
        request.cursorStyle = kCursorNone;
        request.SetBase(firstCorner);
        // Mode 3 is used for a dashed band, otherwise 4. The first corner is always the base,
        // unlike the optional base of the other input functions.
        request.rubberBand.mode = (request.flags & kInputDashedBand) ? 3 : 4;
        request.prompt = PromptText(prompt, kCornerPrompt);
    }, TakeOr(kInputPoint, text, [&](const InputRequest& answer) { point = answer.point; }));
}

CommandResult CmdGetDistance(const Point2d* base, const char* prompt, double& distance, std::string& text)
{
    return Ask(text, [&](InputRequest& request) {
        request.kind = kInputDistance;
        request.cursorStyle = kCursorSnapAperture;
        SetBaseAndLine(request, base);
        request.prompt = PromptText(prompt, kDistancePrompt);
    }, TakeOr(kInputDistance, text, [&](const InputRequest& answer) { distance = answer.number; }));
}

CommandResult CmdGetAngle(const Point2d* base, const char* prompt, double& radians, std::string& text)
{
    return Ask(text, [&](InputRequest& request) {
        request.kind = kInputAngle;
        request.cursorStyle = kCursorSnapAperture;
        SetBaseAndLine(request, base);
        request.prompt = PromptText(prompt, kAnglePrompt);
    }, TakeOr(kInputAngle, text, [&](const InputRequest& answer) {
        radians = answer.angle;
        text = answer.text;
    }));
}

CommandResult CmdGetReal(const char* prompt, double& number, std::string& text)
{
    return Ask(text, [&](InputRequest& request) {
        request.kind = kInputReal;
        request.cursorStyle = kCursorCrosshair;
        request.prompt = PromptText(prompt, kRealPrompt);
    }, TakeOr(kInputReal, text, [&](const InputRequest& answer) { number = answer.number; }));
}

CommandResult CmdGetString(const char* prompt, std::string& text)
{
    return Ask(text, [&](InputRequest& request) {
        request.kind = kInputString;
        request.cursorStyle = kCursorCrosshair;
        request.prompt = PromptText(prompt, kStringPrompt);
        request.blankIsLiteral = 1;
    }, [&](const InputRequest& answer, InputKind status) {
        // There is no TakeOr here: a keyword answer is not mapped to CMD_KEYWORD and falls through
        // to CMD_CANCEL.
        if (status == kInputNothing)
            return CMD_NONE;
        if (status == kInputString) {
            text = answer.text;
            return CMD_OK;
        }
        return CMD_CANCEL;
    });
}

CommandResult CmdGetKeyword(const char* prompt, std::string& keyword, std::string& text)
{
    return Ask(text, [&](InputRequest& request) {
        request.kind = kInputKeyword;
        request.cursorStyle = kCursorCrosshair;
        request.prompt = PromptText(prompt, kKeywordPrompt);
    }, [&](const InputRequest& answer, InputKind status) {
        // A keyword answer fills both outputs; typed text that is no keyword gives CMD_TEXT with
        // only text set.
        if (status == kInputKeyword) {
            keyword = answer.text;
            text = answer.text;
            return CMD_OK;
        }
        if (status == kInputNothing)
            return CMD_NONE;
        if (status == kInputString) {
            text = answer.text;
            return CMD_TEXT;
        }
        return CMD_CANCEL;
    });
}

CommandResult CmdGetSelectionPoint(int32_t& keyFlags, Point2d& point, std::string& text)
{
    // Zeroed first, so keyFlags is 0 whenever the answer is not a point.
    keyFlags = 0;
    // Only a point status is taken as the answer to this pick request.
    return Ask(text, [&](InputRequest& request) { request.kind = kInputPick; },
               TakeOr(kInputPoint, text, [&](const InputRequest& answer) {
                   point = answer.point;
                   keyFlags = answer.keyFlags;
               }));
}

// ---- Output and other services ----

void CmdShowPrompt(const char* text)
{
    if (CommandEngine* engine = EngineOrNull())
        engine->ShowPrompt(text ? text : "");
}

void CmdPrint(const std::string& text)
{
    if (CommandEngine* engine = EngineOrNull())
        engine->PrintMessage(text);
}

void CmdPrint(const char* text)
{
    CmdPrint(std::string(text ? text : ""));
}

void CmdPrintf(const char* format, ...)
{
    if (!format)
        return;
    // Messages carry numbers in the C locale, whatever the desktop's locale is.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const locale_t previous = uselocale(cLocale);
    va_list args;
    va_start(args, format);
    va_list again;
    // vsnprintf consumes args, so a copy is kept for a second pass when the text does not fit.
    va_copy(again, args);
    char buffer[512];
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::string text;
    // Example: a 600-character message gives length 600, which does not fit the 512-byte buffer.
    // The string is then sized to 600 and formatted again with room for the terminator. A negative
    // length leaves text empty.
    if (length >= 0 && static_cast<size_t>(length) < sizeof buffer) {
        text.assign(buffer, static_cast<size_t>(length));
    } else if (length > 0) {
        text.resize(static_cast<size_t>(length));
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    // The thread's locale is restored before printing, so CmdPrint runs under the caller's locale.
    uselocale(previous);
    CmdPrint(text);
}

void CmdBeep()
{
    CommandEngine* engine = EngineOrNull();
    CommandFrame* frame = engine ? engine->Frame() : nullptr;
    if (frame)
        engine->RunOnUi([frame] { frame->Beep(); });
}

void CmdBeepPrint(const char* text)
{
    CmdBeep();
    CmdPrint(text);
}

int32_t CmdMessageBox(const char* text, uint32_t type, uint32_t helpId)
{
    CommandEngine* engine = EngineOrNull();
    CommandFrame* frame = engine ? engine->Frame() : nullptr;
    if (!frame)
        return 0;
    // Copied before the call, so the UI-thread lambda reads a string owned here.
    const std::string message = text ? text : "";
    int32_t pressed = 0;
    // pressed is captured by reference and read once RunOnUi returns.
    engine->RunOnUi([&] { pressed = frame->ShowMessageBox(message, type, helpId); });
    return pressed;
}

int32_t CmdDoModal(CommandDialog& dialog)
{
    CommandEngine* engine = EngineOrNull();
    return engine ? engine->DoModal(dialog) : 0;
}

intptr_t CmdCallOnUIThread(intptr_t (*function)(uintptr_t), uintptr_t argument)
{
    CommandEngine* engine = EngineOrNull();
    return engine ? engine->CallOnUi(function, argument) : 0;
}

bool CmdIsCancelled()
{
    SessionContext* context = CurrentSessionContext();
    // A missing session context counts as not cancelled.
    return context && context->IsCancelFlagSet();
}
