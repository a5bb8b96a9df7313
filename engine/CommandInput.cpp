#include "engine/CommandInput.h"

#include "controls/TreeListEditInfo.h"
#include "controls/TreeListRowData.h"
#include "display/ViewContext.h"
#include "drawing/GxBlock.h"
#include "drawing/GxEntity.h"
#include "drawing/GxLayer.h"
#include "drawing/GxLayerList.h"
#include "drawing/LanguageTable.h"
#include "drawing/LayerUndoRecord.h"
#include "engine/AsciiCase.h"
#include "engine/CommandEngine.h"
#include "engine/CommandFrame.h"
#include "platform/MessageTarget.h"
#include "platform/Messages.h"

#include <chrono>
#include <thread>

CommandInput::CommandInput(CommandEngine* engine) : engine_(engine)
{
    aliases_.AddBuiltinAliases();
}

// ---- Tokens ----

void CommandInput::PushTokens(std::string_view text)
{
    // The first word is looked up as an alias on its own: it is expanded again until an expansion
    // gives one token, starts with a cancel, or gives nothing.
    int32_t count = ExpandCommandText(aliases_, text, tokens_);
    while (count != 1 && count != 0 && !tokens_.empty()) {
        if (IsCancelToken(tokens_.front()))
            break;
        const CommandToken first = std::move(tokens_.front());
        tokens_.pop_front();
        count = ExpandCommandText(aliases_, first.text, tokens_, first.typed);
    }
}

void CommandInput::PushCommandWithArgument(std::string_view name, std::string_view argument)
{
    tokens_.clear();
    tokens_.push_back(CommandToken{"^C", false, {}});
    tokens_.push_back(CommandToken{"^C", false, {}});
    tokens_.push_back(CommandToken{std::string(name), false, {}});
    tokens_.push_back(CommandToken{std::string(argument), true, {}});
}

bool CommandInput::PopToken(CommandToken& token)
{
    if (tokens_.empty())
        return false;
    token = std::move(tokens_.front());
    tokens_.pop_front();
    return true;
}

bool CommandInput::PopToken(std::string& token)
{
    CommandToken popped;
    if (!PopToken(popped))
        return false;
    token = std::move(popped.text);
    return true;
}

// ---- Message filter ----

bool CommandInput::FilterMessage(MessageTarget* window, uint32_t msg, uintptr_t wParam, intptr_t lParam,
                                 intptr_t& result)
{
    result = 0;
    switch (msg) {
    case WM_KEYDOWN:
        return OnKeyDown(static_cast<int32_t>(wParam));
    case WM_KEYUP:
        return OnKeyUp(static_cast<int32_t>(wParam));
    case WM_CHAR:
        return OnChar(wParam, result);
    case WM_COMMAND:
        return OnCommand(static_cast<int32_t>(wParam & 0xFFFF));
    case WM_LBUTTONDOWN:
        return OnLButtonDown(window, wParam, lParam);
    case WM_LBUTTONUP:
        return OnLButtonUp(window, wParam, lParam);
    case WM_LBUTTONDBLCLK:
        return OnLButtonDblClk(window, wParam, lParam);
    case WM_RBUTTONDOWN:
        return OnRButtonDown(window, wParam, lParam);
    case WM_MBUTTONDOWN:
        return OnMButtonDown(window, wParam, lParam);
    case WM_MBUTTONUP:
        return OnMButtonUp(window, wParam, lParam);
    case WM_MBUTTONDBLCLK:
        return OnMButtonDblClk(window, wParam, lParam);
    case WM_MOUSEMOVE:
        return OnMouseMove(window, wParam, lParam);
    case WM_MOUSEWHEEL:
        return OnMouseWheel(window, wParam, lParam);
    case WM_TIMER:
        return OnTimer(static_cast<int32_t>(wParam));
    case WM_CAD_COMMAND_DONE:
        // Nothing left to do when a command typed meanwhile already finished this end.
        if (!endPending_.exchange(false))
            return true;
        return OnCommandDone(endedResult_.load());
    case WM_CAD_INPUT_REQUEST:
        result = OnInputRequest(wParam);
        return true;
    case WM_CAD_TREEBAR_CLICK:
        if (lParam != 0)
            engine_->PostToFrame(WM_CAD_TREEBAR_CHANGED, wParam, lParam);
        return true;
    case WM_CAD_LAYERCOMBO_CHANGED:
        return OnLayerComboChanged();
    case WM_CAD_TREEBAR_CHANGED:
        return true;
    case WM_CAD_DYNINPUT_NEXT:
        engine_->Database().View().Dynamic().CommitFirstField();
        return true;
    case WM_CAD_DYNINPUT_ANGLE:
        engine_->Database().View().Dynamic().CommitLength();
        return true;
    case WM_CAD_KEYWORD_MENU:
        return OnKeywordMenu();
    case WM_CAD_LAYER_STATE_CHANGED:
        return OnLayerStateChanged(reinterpret_cast<const TreeListEditInfo*>(lParam), result);
    case WM_CAD_COMVIEW_ENDEDIT:
    case WM_CAD_COMVIEW_DBLCLK:
        return true;
    default:
        return false;
    }
}

void CommandInput::NoteCommandEnded(CommandResult result)
{
    endedResult_.store(result);
    endPending_.store(true);
}

void CommandInput::FinishEndedCommand()
{
    if (endPending_.exchange(false))
        OnCommandDone(endedResult_.load());
}

bool CommandInput::OnCommandDone(CommandResult result)
{
    CommandThread& thread = engine_->GetCommandThread();
    // The command thread posts this before it leaves its handler; the next command waits for that.
    while (thread.IsBusy())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (result == CMD_UNKNOWN) {
        // The command as the user typed it (an alias, a "_" word), not the name that was looked up;
        // the last command text may be another line (a recent-file open leaves it as it was).
        engine_->PrintMessage(GetLangString("UnknowCmd", "未找到命令", true) + ": " + typedCommand_);
        lastCommand_.clear();
        // The rest of the line belonged to the command that does not exist: none of it is run.
        tokens_.clear();
    }
    engine_->SetCommandActive(false);

    CommandToken token;
    if (!PopToken(token)) {
        thread.SetIdle();
        engine_->MenuFile().ReleaseToolbarButton();
        return true;
    }
    thread.SetIdle();
    // Cancels are skipped; a literal argument that its command did not take never runs as a command.
    while (IsCancelToken(token) || token.literal) {
        if (!PopToken(token))
            return false;
    }
    std::string typed = token.text;
    engine_->SubmitText(typed);
    if (engine_->RunCommand(token.text, token.AsTyped()) == CMD_BUSY) {
        tokens_.clear();
        engine_->PrintMessage(GetLangString("HasCommandRunning1", "命令执行中，不能执行新命令.", true) + ": " +
                              token.text);
    }
    return true;
}

bool CommandInput::OnLayerComboChanged()
{
    std::string layerName;
    engine_->MenuFile().GetLayerComboText(layerName);
    return true;
}

bool CommandInput::OnLayerStateChanged(const TreeListEditInfo* info, intptr_t& result)
{
    result = 0;
    CommandFrame* frame = engine_->Frame();
    if (engine_->IsCommandRunning()) {
        if (frame) {
            frame->ShowMessageBox(GetLangString("HasCommandRunning1", "命令执行中，不能改变层状态.", true), MB_OK,
                                  0);
        }
        return false;
    }
    GxLayer* layer = info && info->rowData ? static_cast<GxLayer*>(info->rowData->owner) : nullptr;
    DrawingDatabase& database = engine_->Database();
    if (!layer || !database.LayerList() || (info->column != 1 && info->column != 2))
        return false;

    auto* record = new LayerUndoRecord;
    record->CaptureFrom(*database.LayerList());
    database.PushUndo(record);

    ViewContext& view = database.View();
    const bool on = EqualsIgnoringAsciiCase(info->newText, "True");
    bool hiddenOrLocked = false;
    {
        // The background pass reads the layer states.
        RedrawHalt halt(&engine_->GetRedrawThread());
        if (info->column == 1) {
            layer->SetVisible(on);
            view.Transform().LayerStates().SetVisible(layer->Handle(), on ? 1 : 0);
            hiddenOrLocked = !on;
        } else {
            layer->SetLocked(on);
            view.Transform().LayerStates().SetLocked(layer->Handle(), on ? 1 : 0);
            hiddenOrLocked = on;
        }
    }
    if (info->column == 1 && on)
        engine_->RefreshView(true);

    if (hiddenOrLocked) {
        HandleArray gripped;
        view.GetGripHandles(gripped);
        GxBlock* block = database.CurrentBlock();
        for (ObjectHandle handle : gripped) {
            GxEntity* entity = block ? block->FindEntity(handle) : nullptr;
            const GxLayer* entityLayer = entity ? entity->Layer() : nullptr;
            if (entityLayer && (!entityLayer->IsVisible() || entityLayer->IsLocked()))
                view.RemoveGripSet(handle);
        }
        HandleArray remaining;
        view.GetGripHandles(remaining);
        view.SetSelection(remaining, true);
        // As if typed: a pending grip drag or window ends keeping the remaining grips; otherwise the
        // remaining grips go too.
        engine_->PostToFrame(WM_CHAR, 27, 0);
        engine_->RefreshView(true);
    }
    result = 1;
    if (frame)
        frame->FocusView();
    return true;
}
