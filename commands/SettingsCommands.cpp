/*
 * Implements the settings and panel commands on top of the command dialog factory and the engine's
 * frame messages. The dialog commands build the named dialog, run it modally and notify the frame
 * only when it ends with OK. The property command takes back a change by the ticket in its first
 * parameter and applies it to each entity still found.
 */
#include "commands/SettingsCommands.h"

#include "commands/CommandSteps.h"
#include "commands/PropertyChange.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxBlock.h"
#include "drawing/GxEntity.h"
#include "engine/CommandApi.h"
#include "engine/CommandDialog.h"
#include "engine/CommandEngine.h"
#include "engine/CommandFrame.h"
#include "engine/SessionContext.h"
#include "platform/Messages.h"

#include <memory>
#include <optional>

namespace {

constexpr int32_t kDialogOk = 1;

// Runs the named dialog modally; its result, or 0 when no library registered it.
int32_t RunDialog(const char* name)
{
    std::unique_ptr<CommandDialog> dialog = MakeCommandDialog(name);
    // 0 never equals kDialogOk, so a dialog that is not registered makes its caller send nothing
    // to the frame.
    return dialog ? CmdDoModal(*dialog) : 0;
}

}  // namespace

CommandResult ShowToolBarCommand()
{
    RunDialog(kToolBarStateDialog);
    return CMD_OK;
}

CommandResult ShowLayerCtrlCommand()
{
    if (CommandEngine* engine = GetCommandEngine())
        engine->SendToFrame(WM_CAD_TOGGLE_CTRL_BAR, 0, 0);
    return CMD_OK;
}

CommandResult OsnapCommand()
{
    CommandEngine* engine = GetCommandEngine();
    if (RunDialog(kObjectSnapDialog) == kDialogOk && engine)
        engine->PostToFrame(WM_CAD_INIT_PANES);
    return CMD_OK;
}

CommandResult CadOptionCommand()
{
    CommandEngine* engine = GetCommandEngine();
    // Sent, not posted: the command box has its new size before the command ends.
    if (RunDialog(kOptionDialog) == kDialogOk && engine)
        engine->SendToFrame(WM_CAD_SET_CMDLINE_ROWS);
    return CMD_OK;
}

CommandResult ClearCadCommand()
{
    // The answer is not looked at, so nothing is cleared whichever button is pressed.
    CmdMessageBox(LangText("ClearCadAsk", "确实要清除 CAD 图形吗?").c_str(), MB_YESNO, 0);
    return CMD_OK;
}

CommandResult UpdatePropertyCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    const int32_t ticket = database ? database->CommandParameter1() : 0;
    // A run without parameters reads 0, which is never a ticket.
    if (ticket == 0)
        return CMD_OK;
    // Taking removes the change, so a second run with the same ticket finds nothing and returns
    // quietly.
    std::optional<PropertyChange> change = TakePropertyChange(ticket);
    if (!change)
        return CMD_OK;
    GxBlock* model = database->CurrentBlock();
    // An entity erased since the change was handed over is passed by.
    for (ObjectHandle handle : change->entities) {
        if (GxEntity* entity = model ? model->FindEntity(handle) : nullptr)
            entity->SetProperty(change->item);
    }
    CmdPrint("ok");
    return CMD_OK;
}
