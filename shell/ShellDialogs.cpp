/*
 * Registers the shell's settings dialogs with the command dialog factory. Each one is a runner
 * that builds its dialog only when DoModal is called. Also sets the frame's snapDialog hook.
 */
#include "shell/ShellDialogs.h"

#include "commands/SettingsCommands.h"
#include "engine/CommandDialog.h"
#include "shell/CMainFrm.h"
#include "shell/COSnapDlg.h"
#include "shell/COptionDlg.h"
#include "shell/CToolBarStateDlg.h"
#include "shell/MainFrameHooks.h"

#include <memory>

namespace {

// A dialog made on the GUI thread when the command's DoModal runs there.
template <typename Dialog>
class DialogRunner : public CommandDialog {
public:
    int32_t DoModal() override
    {
        Dialog dialog;
        return dialog.DoModal();
    }
};

template <typename Dialog>
std::unique_ptr<CommandDialog> MakeRunner()
{
    return std::make_unique<DialogRunner<Dialog>>();
}

}  // namespace

void RegisterShellDialogs()
{
    RegisterCommandDialog(kToolBarStateDialog, &MakeRunner<CToolBarStateDlg>);
    RegisterCommandDialog(kObjectSnapDialog, &MakeRunner<COSnapDlg>);
    RegisterCommandDialog(kOptionDialog, &MakeRunner<COptionDlg>);
    // Unlike the factory runners, this hook parents the dialog on the frame it is given and
    // returns the dialog's result.
    GetMainFrameHooks().snapDialog = [](CMainFrm& frame) {
        COSnapDlg dialog(&frame);
        return int32_t(dialog.DoModal());
    };
}
