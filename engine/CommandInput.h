// The command-line input of the engine: the pending input request, the alias table, the token queue,
// the last command text, the keyword popup, and the message filter that sees the messages of the main
// frame, the drawing view, the command box's input line and the text window before they do.
//
// Everything here runs on the UI thread. The command thread writes the request only before it sends
// WM_CAD_INPUT_REQUEST 1 and reads it only after it was resumed; in between the UI thread answers it
// from a queued token, typed text, a click or a keyword of the popup, and resumes the command thread
// exactly once (CommandThread::SignalAnswer), never for an answer given at once from the queue.
//
// Requests and keys: BeginInput shows the prompt, answers at once from the token queue when a token
// waits, and otherwise prepares the view and lets the command park; DispatchTypedInput parses typed
// text for the pending kind; AnswerPoint takes a click; EndInput undoes the view state. The key
// handlers type into the command line, submit it, cancel, toggle drawing aids and run accelerators.
#pragma once

#include "drawing/HandleArray.h"
#include "drawing/ObjectHandle.h"
#include "drawing/Point2d.h"
#include "engine/AliasTable.h"
#include "engine/CommandResult.h"
#include "engine/CommandText.h"
#include "engine/InputRequest.h"
#include "engine/KeywordMenu.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

class CommandEngine;
class MessageTarget;
class SelectionFilter;
struct TreeListEditInfo;

class CommandInput {
public:
    // Fills the alias table with the built-in aliases.
    explicit CommandInput(CommandEngine* engine);
    virtual ~CommandInput() = default;
    CommandInput(const CommandInput&) = delete;
    CommandInput& operator=(const CommandInput&) = delete;

    // ---- Message filter ----
    // Dispatches a message of a window (the frame, the view, the command line or the text window);
    // true when the filter handled it, with the answer in `result`.
    bool FilterMessage(MessageTarget* window, uint32_t msg, uintptr_t wParam, intptr_t lParam, intptr_t& result);
    bool OnKeyDown(int32_t virtualKey);
    bool OnKeyUp(int32_t virtualKey);
    // One character (the low byte of wParam; bytes of multi-byte characters come one by one).
    bool OnChar(uintptr_t character, intptr_t& result);
    bool OnCommand(int32_t commandId);
    bool OnCommandDone(CommandResult result);
    // Command thread, just before it posts WM_CAD_COMMAND_DONE: the command's end awaits the UI thread.
    void NoteCommandEnded(CommandResult result);
    // UI thread: does the end of a command whose WM_CAD_COMMAND_DONE is still queued (the posted message
    // then does nothing), so a command started right after the previous one ended is not refused as
    // still running.
    void FinishEndedCommand();
    bool OnKeywordMenu();
    bool OnLayerStateChanged(const TreeListEditInfo* info, intptr_t& result);
    bool OnLayerComboChanged();
    // WM_CAD_INPUT_REQUEST: 1 begins (the answer is 1 when a queued token answered at once), 0 ends.
    intptr_t OnInputRequest(uintptr_t wParam);

    // ---- Mouse and timers (view client pixels in lParam; see platform/Messages.h) ----
    bool OnLButtonDown(MessageTarget* window, uintptr_t wParam, intptr_t lParam);
    bool OnLButtonUp(MessageTarget* window, uintptr_t wParam, intptr_t lParam);
    bool OnLButtonDblClk(MessageTarget* window, uintptr_t wParam, intptr_t lParam);
    bool OnRButtonDown(MessageTarget* window, uintptr_t wParam, intptr_t lParam);
    bool OnMButtonDown(MessageTarget* window, uintptr_t wParam, intptr_t lParam);
    bool OnMButtonUp(MessageTarget* window, uintptr_t wParam, intptr_t lParam);
    bool OnMButtonDblClk(MessageTarget* window, uintptr_t wParam, intptr_t lParam);
    bool OnMouseMove(MessageTarget* window, uintptr_t wParam, intptr_t lParam);
    bool OnMouseWheel(MessageTarget* window, uintptr_t wParam, intptr_t lParam);
    // True for the hover timers 2 and 3; the frame sees the others too.
    bool OnTimer(int32_t timerId);
    // Completes a pending grip stretch: the stretched grips move from the grip picked to the target,
    // as one undo step (named when `undoName` is given). A target beyond what a drawing keeps is
    // refused and the stretch goes on; a result the drawing cannot keep is taken back whole.
    void ApplyGripStretch(const Point2d& target, const char* undoName = nullptr);
    bool IsPanning() const { return panning_; }
    // The entity under the cursor found by the last hover search (0 none).
    ObjectHandle HoverHandle() const { return hoverHandle_; }

    // ---- Input requests ----
    // `redrawAll`: the drawing may have changed since the last request, so the whole view is redrawn;
    // a request of the view's own (an implied window, a grip stretch) only shows its overlays.
    int32_t BeginInput(bool redrawAll = true);
    void EndInput();
    // Parses the text for the pending kind; true when it answered the request (the command thread is
    // then resumed when `resume` is set). False for refused text and when no request can take text.
    bool DispatchTypedInput(const std::string& text, bool resume);
    // A click (or a snapped point): answers point and pick requests, or is the second point of a
    // distance or angle; always true.
    bool AnswerPoint(int32_t keyFlags, const Point2d& point);
    // Cancels the pending request (Esc): the command sees CMD_CANCEL.
    void CancelRequest();
    InputRequest& Request() { return request_; }
    const InputRequest& Request() const { return request_; }
    // A request is pending (from BeginInput to EndInput).
    bool IsRequestActive() const { return requestActive_; }
    // The pending request holds its answer (or cancellation) and takes no other.
    bool IsRequestAnswered() const { return answered_; }

    // The chain the hover highlight applies while the pending request waits; EndInput clears it.
    void SetPickFilter(SelectionFilter* chain) { pickFilter_ = chain; }
    SelectionFilter* PickFilter() const { return pickFilter_; }

    // ---- Keywords ----
    // On a match the text becomes the full keyword.
    static bool MatchKeyword(const InputRequest& request, std::string& text);
    // Builds the popup from the options in brackets of the request's prompt; sets the request's
    // lowest menu id; true when it has items.
    static bool BuildKeywordMenu(InputRequest& request, KeywordMenu& menu);
    // The keyword of a popup item: the letter(s) after "&" up to ")"; false for other ids.
    static bool KeywordFromMenuId(int32_t commandId, const KeywordMenu& menu, std::string& keyword);
    const KeywordMenu& GetKeywordMenu() const { return keywordMenu_; }
    bool HasKeywordMenu() const { return keywordMenuPresent_; }

    // ---- Aliases and tokens ----
    AliasTable& Aliases() { return aliases_; }
    // Queues the tokens of a command text; the first word is looked up as an alias on its own.
    void PushTokens(std::string_view text);
    // Replaces the queue with "^C", "^C", the name and the argument as one literal token.
    void PushCommandWithArgument(std::string_view name, std::string_view argument);
    bool PopToken(CommandToken& token);
    bool PopToken(std::string& token);
    TokenQueue& Tokens() { return tokens_; }
    const TokenQueue& Tokens() const { return tokens_; }
    const std::string& LastCommand() const { return lastCommand_; }
    void SetLastCommand(const std::string& text) { lastCommand_ = text; }
    // The command handed to the command thread last, as the user typed it (UI thread).
    const std::string& TypedCommand() const { return typedCommand_; }
    void SetTypedCommand(std::string text) { typedCommand_ = std::move(text); }

private:
    enum class Parsed { Refused, Accepted, RenewedAnswered, RenewedWaiting };

    // Requests.
    Parsed ParseTypedInput(const std::string& text);
    Parsed ParsePoint(const std::string& text);
    Parsed ParseDistance(const std::string& text);
    Parsed ParseAngle(const std::string& text);
    Parsed ParseString(const std::string& text);
    Parsed ParseReal(const std::string& text);
    Parsed ParseInteger(const std::string& text);
    Parsed ParseKeyword(const std::string& text);
    // Not a value of the kind: empty text, a keyword or free text, as the point parser decides them.
    Parsed ParseNonValue(const std::string& text, const char* refusal);
    Parsed Refuse(const std::string& message);
    // A typed number that a drawing can keep (ProjectArchive::IsStorableNumber); what lies beyond is
    // refused where it is typed, so no command makes what the project file cannot keep.
    static bool IsKeptNumber(double value);
    Parsed RefuseBeyondBound();
    Parsed Accept(InputKind status);
    // The first point of a two-point distance or angle becomes the base; the request begins again.
    Parsed RenewWithBase(const Point2d& base, const std::string& prompt);
    bool RelativeBase(Point2d& base) const;
    bool ReadPoint(const std::string& text, Point2d& point, bool dynamicBase) const;
    int32_t AnswerFromQueue(bool& answered);
    void PrepareViewForRequest(bool redrawAll);
    void PickDistance(const Point2d& point);
    void PickAngle(const Point2d& point);
    void Resume();

    // Keys and the command line.
    bool SubmitWithCommand(int32_t c, const std::string& text);
    bool SubmitWithoutCommand(int32_t c, const std::string& text);
    void EscapeWithoutCommand();
    bool DynamicInputChar(int32_t c, bool commandRunning, std::string& text);
    void OpenHelp();
    void Paste(intptr_t& result);
    bool IsKeyDown(int32_t virtualKey) const;
    bool NoModifier() const;
    void SetCtrlHeld();
    void DropGrips(bool highlightRemaining);
    bool TypedWithoutCommand(const std::string& text);

    // Mouse.
    bool IsView(const MessageTarget* window) const;
    Point2d PixelToWorld(int32_t x, int32_t y) const;
    bool ObjectSnapOn() const;
    void Ortho(Point2d& point) const;
    void ConstrainPoint(Point2d& point, bool bandTest, bool snap);
    void ResolveWindow(const Point2d& corner);
    void AddGrips(HandleArray& found);
    void StartGripStretch();
    // The grip sets of the stretched entities show their grip points as they are now.
    void FollowGrips(const HandleArray& stretched);
    void StartImpliedWindow(const Point2d& corner);
    void HighlightAfterViewChange();
    void PanTo(int32_t x, int32_t y);
    void SnapSearch(const Point2d& point);
    void HoverSearch(const Point2d& point);
    void DeferOrSearch(int32_t timerId, const Point2d& point, bool hover);
    void TrackCursor(int32_t x, int32_t y, Point2d& world, const Point2d& raw, bool bandTest);

    CommandEngine* engine_;
    InputRequest request_;
    bool requestActive_ = false;
    bool answered_ = false;
    // The last key-down was an Esc that set a working command's cancel flag.
    bool escCancelledCommand_ = false;
    SelectionFilter* pickFilter_ = nullptr;
    AliasTable aliases_;
    TokenQueue tokens_;
    std::string lastCommand_;
    std::string typedCommand_;
    // The command thread's last result, and whether its end still awaits OnCommandDone.
    std::atomic<CommandResult> endedResult_{CMD_OK};
    std::atomic<bool> endPending_{false};
    KeywordMenu keywordMenu_;
    bool keywordMenuPresent_ = false;
    // The hover search's last duration (ms); a new request starts it at 100.
    int32_t lastSearchMs_ = 0;
    bool panning_ = false;
    int32_t savedCursorStyle_ = 0;
    int32_t panAnchorX_ = 0, panAnchorY_ = 0;  // y from the bottom of the viewport
    int32_t lastMouseX_ = -1, lastMouseY_ = -1;
    Point2d deferredPoint_;
    ObjectHandle hoverHandle_;
};
