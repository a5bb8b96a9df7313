/*
 * Constructing ProgramServices installs the Qt UI services through its member, which is set up
 * before the constructor body runs. The body then registers each folder's dialog runners and
 * installs the file, menu, property, layer and scanner hooks. ProgramFrameOptions lists the
 * command registration functions that the frame receives.
 */
#include "shell/ProgramSetup.h"

#include "commands/DrawingCommands.h"
#include "commands/FileCommands.h"
#include "raster/BackgroundImageCommands.h"
#include "raster/BackgroundImageDialogRunners.h"
#include "raster/RasterProcessCommands.h"
#include "raster/RasterProcessDialogRunners.h"
#include "shell/CInputDlg.h"
#include "shell/CLayerView.h"
#include "shell/CPropertyView.h"
#include "shell/MainFrameScanner.h"
#include "shell/MenuBarBuilder.h"
#include "shell/ShellCommands.h"
#include "shell/ShellDialogs.h"
#include "shell/ShellFileServices.h"
#include "trace/TraceCommands.h"
#include "traceui/TraceDialogRunners.h"
#include "traceui/TraceProgressDialogRunner.h"

ProgramServices::ProgramServices()
{
    RegisterTraceProgressDialog();
    RegisterTraceDialogs();
    RegisterBackgroundImageDialogs();
    RegisterRasterProcessDialogs();
    RegisterInputDialog();
    // The opener reports success only when opening the background image answers CMD_OK.
    InstallBackgroundImageOpener([](const std::string& path) { return OpenBackgroundImageFile(path) == CMD_OK; });
    InstallShellFileServices();
    InstallMenuBarHooks();
    InstallPropertyViewHook();
    InstallLayerViewHook();
    RegisterShellDialogs();
    InstallScannerBridge();
}

CMainFrm::Options ProgramFrameOptions(std::vector<std::string> arguments)
{
    CMainFrm::Options options;
    // Only the addresses of these registration functions are stored here; none of them is called.
    options.commandSets = {&RegisterDrawingCommands, &RegisterFileCommands,          &RegisterTraceCommands,
                           &RegisterShellCommands,   &RegisterBackgroundImageCommands, &RegisterRasterProcessCommands};
    options.arguments = std::move(arguments);
    return options;
}
