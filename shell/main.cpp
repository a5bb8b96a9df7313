// kespcad: the 2D CAD program.
#include "commands/DrawingCommands.h"
#include "commands/FileCommands.h"
#include "raster/BackgroundImageCommands.h"
#include "raster/RasterProcessCommands.h"
#include "raster/BackgroundImageDialogRunners.h"
#include "raster/RasterProcessDialogRunners.h"
#include "shell/CCadApp.h"
#include "shell/CInputDlg.h"
#include "shell/CLayerView.h"
#include "shell/CMainFrm.h"
#include "shell/CPropertyView.h"
#include "shell/MainFrameScanner.h"
#include "shell/MenuBarBuilder.h"
#include "shell/QtUiServices.h"
#include "shell/ShellCommands.h"
#include "shell/ShellDialogs.h"
#include "shell/ShellFileServices.h"
#include "trace/TraceCommands.h"
#include "traceui/TraceDialogRunners.h"
#include "traceui/TraceProgressDialogRunner.h"

#include <QApplication>

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (CCadApp::SwitchOf(arguments) != CCadApp::Switch::None) {
        // "install" and "uninstall" open no window, so they need no display.
        QCoreApplication core(argc, argv);
        CCadApp::HandleCommandLine(arguments, QCoreApplication::applicationFilePath().toStdString());
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName("kespcad");
    CCadApp::HandleCommandLine(arguments, QCoreApplication::applicationFilePath().toStdString());
    QtUiServicesInstaller uiServices;
    RegisterTraceProgressDialog();
    RegisterTraceDialogs();
    RegisterBackgroundImageDialogs();
    RegisterRasterProcessDialogs();
    RegisterInputDialog();
    InstallBackgroundImageOpener([](const std::string& path) { return OpenBackgroundImageFile(path) == CMD_OK; });
    InstallShellFileServices();
    InstallMenuBarHooks();
    InstallPropertyViewHook();
    InstallLayerViewHook();
    RegisterShellDialogs();
    InstallScannerBridge();
    CCadApp::LoadSettings();

    CMainFrm::Options options;
    options.commandSets = {&RegisterDrawingCommands, &RegisterFileCommands, &RegisterTraceCommands,
                           &RegisterShellCommands, &RegisterBackgroundImageCommands,
                           &RegisterRasterProcessCommands};
    options.arguments = arguments;
    int result = 0;
    {
        CMainFrm frame(options);
        frame.showMaximized();
        result = QApplication::exec();
    }
    CCadApp::SaveSettings();
    return result;
}
