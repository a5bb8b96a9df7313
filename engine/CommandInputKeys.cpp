// The message filter's keys, characters and command ids: typing and submitting the command line,
// cancelling, drawing aids, help, paste, accelerators, menu commands and the keyword popup.
#include "engine/CommandInput.h"

#include "display/DisplayDevice.h"
#include "display/ViewContext.h"
#include "drawing/CoordinateInput.h"
#include "drawing/LanguageTable.h"
#include "drawing/PathHelpers.h"
#include "drawing/Preference.h"
#include "engine/CommandEngine.h"
#include "engine/CommandFrame.h"
#include "engine/HelpFile.h"
#include "engine/MenuFileManager.h"
#include "platform/Messages.h"
#include "platform/VirtualKeys.h"

#include <utility>

namespace {

// Character codes OnChar tests for by name. These three pass the control-character filter, while
// every other code from 0 to 30 is swallowed.
constexpr int32_t kEsc = 27;
constexpr int32_t kEnter = 13;
constexpr int32_t kBackspace = 8;
// A bit of the OSnapMode preference. When it is set, or when no mode bit is set at all, object
// snap counts as off.
constexpr uint32_t kSnapOffBit = 0x4000;

// Requests during which Ctrl shows the reference-point hint of the snap overlay.
bool TakesReferencePoint(InputKind kind)
{
    return kind == kInputPoint || kind == kInputGripStretch || kind == kInputDistance || kind == kInputAngle;
}

// Relies on the enumerators from kInputPoint to kInputGripStretch being contiguous, so any kind
// declared between them also counts as a point kind.
bool IsPointKind(InputKind kind)
{
    return kind >= kInputPoint && kind <= kInputGripStretch;
}

}  // namespace

bool CommandInput::IsKeyDown(int32_t virtualKey) const
{
    CommandFrame* frame = engine_->Frame();
    return frame && frame->IsKeyDown(virtualKey);
}

bool CommandInput::NoModifier() const
{
    return !IsKeyDown(VK_SHIFT) && !IsKeyDown(VK_CONTROL);
}

// Called on both Ctrl down and Ctrl up, so the reference-point hint follows the key's current
// state instead of toggling.
void CommandInput::SetCtrlHeld()
{
    engine_->Database().View().Snap().referencePoint = IsKeyDown(VK_CONTROL);
}

// With highlightRemaining, the gripped entities become the highlighted selection and keep their
// grips. Without it, they are selected unhighlighted and every grip set is cleared. When no entity
// has grips, nothing happens.
void CommandInput::DropGrips(bool highlightRemaining)
{
    ViewContext& view = engine_->Database().View();
    HandleArray gripped;
    view.GetGripHandles(gripped);
    if (gripped.IsEmpty())
        return;
    view.SetSelection(gripped, highlightRemaining);
    if (!highlightRemaining)
        view.ClearGrips();
}

// ---- Keys ----

bool CommandInput::OnKeyDown(int32_t virtualKey)
{
    CommandFrame* frame = engine_->Frame();
    ViewContext& view = engine_->Database().View();
    DynamicInput& dynamic = view.Dynamic();
    // Cleared on every key-down, so only an Esc handled further down can mark its own character
    // for OnChar.
    escCancelledCommand_ = false;

    // While dynamic text is typed, a Ctrl press leaves the hint alone.
    if (virtualKey == VK_CONTROL && requestActive_ && !dynamic.HasTypedText() && TakesReferencePoint(request_.kind))
        SetCtrlHeld();
    // Tab does not return, so after changing field or mode it still reaches the checks below, an
    // accelerator bound to Tab included.
    if (virtualKey == VK_TAB && requestActive_) {
        if (IsKeyDown(VK_CONTROL))
            dynamic.ToggleCoordinateMode();
        else
            dynamic.NextField();
        if (frame) {
            frame->SetViewCrosshair(true);
            frame->FocusDynamicInput();
        }
    }
    // Down only posts the popup request and then falls through; OnKeywordMenu decides later
    // whether anything shows.
    if (virtualKey == VK_DOWN)
        engine_->PostToFrame(WM_CAD_KEYWORD_MENU, 0, 0);
    if (virtualKey == VK_F2 && NoModifier()) {
        engine_->ToggleTextWindow();
        return true;
    }
    // Esc, or Ctrl+Pause with Shift up.
    const bool cancels = virtualKey == VK_ESCAPE || (virtualKey == VK_PAUSE && IsKeyDown(VK_CONTROL) && !IsKeyDown(VK_SHIFT));
    // Only cancelling reaches a command that works without asking; a cancel also reaches one that
    // works on the answer it was just given (its request takes nothing more).
    if (engine_->IsCommandRunning() && (!requestActive_ || (answered_ && cancels))) {
        // Keys that do not cancel are swallowed here as well, so function keys, paste and
        // accelerators do nothing while such a command works.
        if (cancels)
            engine_->GetCommandThread().SetCancelFlag();
        // Remembered so that the character message of this same Esc does not cancel a second time
        // in OnChar.
        escCancelledCommand_ = virtualKey == VK_ESCAPE;
        return true;
    }
    if (virtualKey == VK_F3 && NoModifier()) {
        engine_->SendToFrame(WM_CAD_TOGGLE_MODE, 3, 0);
        // The preference is read after the toggle, so the test sees the new state, and a snap that
        // ended up off hides its marker at once.
        const uint32_t modes = GetPreference().OSnapMode;
        if (modes == 0 || (modes & kSnapOffBit)) {
            view.Snap().snapMode = 0;
            engine_->RefreshView(false);
        }
        return true;
    }
    if (virtualKey == VK_F8 && NoModifier()) {
        engine_->SendToFrame(WM_CAD_TOGGLE_MODE, 2, 0);
        return true;
    }
    if (virtualKey == VK_F11 && NoModifier()) {
        engine_->SendToFrame(WM_CAD_TOGGLE_MODE, 4, 0);
        return true;
    }
    if (virtualKey == VK_F1 && NoModifier()) {
        OpenHelp();
        return true;
    }
    // F4 acts with any modifier held, unlike the function keys above.
    if (virtualKey == VK_F4) {
        dynamic.ClearValues();
        return true;
    }
    if (virtualKey == 'V' && IsKeyDown(VK_CONTROL)) {
        intptr_t ignored = 0;
        Paste(ignored);
        // Returns false after pasting, so the key-down is reported as not handled.
        return false;
    }
    std::string macro;
    // A matching accelerator consumes the key even when its macro is empty.
    if (engine_->MenuFile().FindAccelerator(IsKeyDown(VK_CONTROL), IsKeyDown(VK_SHIFT), virtualKey, macro)) {
        if (!macro.empty())
            engine_->RunMacro(macro, true);
        return true;
    }
    return false;
}

bool CommandInput::OnKeyUp(int32_t virtualKey)
{
    // At key-up IsKeyDown(VK_CONTROL) is already false, so this clears the hint. Unlike key-down,
    // it does so even while dynamic text is typed.
    if (virtualKey == VK_CONTROL && requestActive_ && TakesReferencePoint(request_.kind))
        SetCtrlHeld();
    return true;
}

void CommandInput::OpenHelp()
{
    const std::string path = HelpFilePath(engine_->GetHelpFileName());
    CommandFrame* frame = engine_->Frame();
    // Without a frame there is nowhere to show a message, so a missing help file goes unreported.
    if (!frame)
        return;
    if (!FileExists(path))
        frame->ShowMessageBox(HelpMissingMessage(path), MB_OK, 0);
    else if (!frame->OpenDocument(path))
        frame->ShowMessageBox(HelpNoViewerMessage(path), MB_OK, 0);
}

void CommandInput::Paste(intptr_t& result)
{
    CommandFrame* frame = engine_->Frame();
    std::string clipboard;
    if (!frame || !frame->GetClipboardText(clipboard))
        return;
    // Every character goes through OnChar, so the control-character filter and the command-line
    // typing rules apply as for keys. A line break or NUL ends the paste after the first line.
    for (const char c : clipboard) {
        if (c == '\n' || c == '\r' || c == '\0')
            break;
        // Pasting types; it never submits: a blank that would submit ends the paste.
        if (c == ' ' && !(requestActive_ && request_.blankIsLiteral))
            break;
        OnChar(static_cast<uint8_t>(c), result);
    }
}

// ---- Characters ----

bool CommandInput::OnChar(uintptr_t character, intptr_t& result)
{
    (void)result;
    // The low byte is read as signed, so bytes from 128 up become negative and pass the filter
    // below. For example, 0xE4 becomes -28 and is kept, while 9 (Tab) is dropped.
    const int32_t c = static_cast<int8_t>(static_cast<uint8_t>(character & 0xFF));
    if (c >= 0 && c <= 30 && c != kBackspace && c != kEnter && c != kEsc)
        return true;
    const bool commandRunning = engine_->IsCommandRunning();
    // The character of an Esc whose key-down already cancelled a working command: when that command
    // has ended in between, the one key press must not also cancel the command line and the grips.
    if (std::exchange(escCancelledCommand_, false) && c == kEsc && !commandRunning)
        return true;
    // Mirrors OnKeyDown: while a command works with no request, or after its request is answered,
    // Esc only raises the cancel flag and every other character is swallowed.
    if (commandRunning && (!requestActive_ || (answered_ && c == kEsc))) {
        if (c == kEsc)
            engine_->GetCommandThread().SetCancelFlag();
        return true;
    }
    std::string text;
    // With dynamic text typed, the character goes to DynamicInputChar instead of the command line.
    // OnChar goes on to submit only when PutCommandChar returns false.
    if (engine_->Database().View().Dynamic().HasTypedText()) {
        if (!DynamicInputChar(c, commandRunning, text))
            return true;
    } else if (engine_->PutCommandChar(c, text, requestActive_ && request_.blankIsLiteral)) {
        return true;
    }
    return commandRunning ? SubmitWithCommand(c, text) : SubmitWithoutCommand(c, text);
}

// Returns true only when typed text was moved into text for submitting. False means OnChar stops
// here, and an Esc cancels just the typing, not the request.
bool CommandInput::DynamicInputChar(int32_t c, bool commandRunning, std::string& text)
{
    DynamicInput& dynamic = engine_->Database().View().Dynamic();
    CommandFrame* frame = engine_->Frame();
    if (c == kEsc) {
        dynamic.CancelTyping();
        if (frame)
            frame->SetViewCrosshair(true);
        return false;
    }
    if (c != kEnter)
        return false;
    const InputKind kind = requestActive_ ? request_.kind : kInputNone;
    Point2d point;
    // With no command running, a point answer is used only by a grip stretch; for other point
    // kinds it is dropped.
    if (IsPointKind(kind) && dynamic.GetPointAnswer(point)) {
        if (commandRunning) {
            AnswerPoint(0, point);
            if (frame)
                frame->SetViewCrosshair(true);
        } else if (kind == kInputGripStretch) {
            ApplyGripStretch(point);
        }
        return false;
    }
    // Distance and angle requests take the typed value as their point answer.
    if ((kind == kInputDistance || kind == kInputAngle) && dynamic.GetValueAnswer(point)) {
        AnswerPoint(0, point);
        if (frame)
            frame->SetViewCrosshair(true);
        return false;
    }
    text = dynamic.GetTypedText();
    engine_->FlushCommandLine();
    // The text is taken: whether the request accepts or refuses it, the box follows the cursor again.
    dynamic.CancelTyping();
    if (frame)
        frame->SetViewCrosshair(true);
    return true;
}

bool CommandInput::SubmitWithCommand(int32_t c, const std::string& text)
{
    // Esc while a command runs cancels only its current request.
    if (c == kEsc)
        CancelRequest();
    else
        DispatchTypedInput(text, true);
    return true;
}

bool CommandInput::SubmitWithoutCommand(int32_t c, const std::string& text)
{
    if (c == kEsc) {
        EscapeWithoutCommand();
        return true;
    }
    if (TypedWithoutCommand(text))
        return true;
    std::string line = text;
    if (line.empty()) {
        // An empty line repeats the last command.
        if (lastCommand_.empty())
            return true;
        line = lastCommand_;
        // SubmitText gets a copy, so lastCommand_ is left untouched whatever SubmitText does with
        // its argument. The repeated command is echoed and then run as a macro.
        std::string echoed = lastCommand_;
        engine_->SubmitText(echoed);
    }
    // The second argument is false here, while the menu and accelerator macros pass true.
    engine_->RunMacro(line, false);
    return true;
}

// Typed text for an implied window or a grip stretch pending without a command: a point completes
// them; other text abandons them with a message. False when neither is pending.
bool CommandInput::TypedWithoutCommand(const std::string& text)
{
    const InputKind kind = requestActive_ ? request_.kind : kInputNone;
    if (kind != kInputWindow && kind != kInputGripStretch)
        return false;
    ViewContext& view = engine_->Database().View();
    double x = 0.0;
    double y = 0.0;
    const int32_t form = ::ParsePoint(text, x, y);
    // Text that is not a point ends either pending input. A grip stretch also loses its preview,
    // its temporary drawing and its grip selection.
    if (form == kNotAPoint) {
        if (kind == kInputGripStretch) {
            view.GripPreview().Clear();
            if (DisplayDevice* device = view.Device())
                device->DiscardTemp();
            view.ClearGripSelection();
        }
        request_.Reset();
        EndInput();
        DropGrips(true);
        engine_->RefreshView(true);
        engine_->PrintMessage(GetLangString("INVALID_INPUT", "输入错误", true) + "!");
        return true;
    }
    if (kind == kInputWindow) {
        Point2d corner(x, y);
        // With base (10,5) and the relative entry 3,4, the corner is (13,9); an absolute entry is
        // used as typed.
        if (form == kRelativeOffset)
            corner = Point2d(request_.base.x + x, request_.base.y + y);
        ResolveWindow(corner);
        engine_->RefreshView(true);
        return true;
    }
    // A relative point counts from the dynamic input's reference point, else from the grip picked.
    Point2d target;
    ReadPoint(text, target, true);
    ApplyGripStretch(target);
    return true;
}

void CommandInput::EscapeWithoutCommand()
{
    ViewContext& view = engine_->Database().View();
    DisplayDevice* device = view.Device();
    const InputKind kind = requestActive_ ? request_.kind : kInputNone;
    if (kind == kInputGripStretch) {
        // The drag is abandoned; the gripped entities stay selected, no grip is.
        EndInput();
        view.GripPreview().Clear();
        if (device)
            device->DiscardTemp();
        DropGrips(true);
        view.ClearGripSelection();
    } else if (kind == kInputWindow) {
        EndInput();
        request_.Reset();
        EndInput();
        DropGrips(true);
    } else {
        // Esc with nothing pending clears the selection and every grip.
        EndInput();
        DropGrips(false);
    }
    // Reset again after every branch, so none leaves a request behind.
    request_.Reset();
    // Only the selection, the grips and the overlays changed.
    engine_->RefreshView(false);
}

// ---- Command ids ----

bool CommandInput::OnCommand(int32_t commandId)
{
    // Ids outside the menu file's range are left unhandled. Keyword popup ids are recognised only
    // when they fall inside this range too.
    if (commandId < MenuFileManager::kFirstCommandId || commandId > MenuFileManager::kLastCommandId)
        return false;
    std::string keyword;
    // The keyword popup is tried first, so its ids shadow menu macros with the same id.
    if (keywordMenuPresent_ && KeywordFromMenuId(commandId, keywordMenu_, keyword)) {
        DispatchTypedInput(keyword, true);
        engine_->FlushCommandLine();
        return true;
    }
    MenuFileManager& menuFile = engine_->MenuFile();
    const std::string macro = menuFile.GetMacro(commandId);
    // An id in range without a macro is still reported handled. Otherwise the previously pressed
    // toolbar button is released before this id's button is pressed.
    if (!macro.empty()) {
        engine_->RunMacro(macro, true);
        menuFile.ReleaseToolbarButton();
        menuFile.PressToolbarButton(commandId);
    }
    return true;
}

bool CommandInput::OnKeywordMenu()
{
    CommandFrame* frame = engine_->Frame();
    ViewContext& view = engine_->Database().View();
    // Returns true even when nothing is shown, so the message counts as handled.
    if (!frame || !keywordMenuPresent_ || !view.Snap().showPromptBitmap)
        return true;
    // The crosshair is hidden while the popup is open and shown again once ShowKeywordMenu
    // returns.
    frame->SetViewCrosshair(false);
    frame->ShowKeywordMenu(keywordMenu_);
    frame->SetViewCrosshair(true);
    return true;
}
