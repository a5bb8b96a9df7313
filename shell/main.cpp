// kespcad: the 2D CAD program.
#include "commands/DrawingCommands.h"
#include "commands/FileCommands.h"
#include "drawing/Preference.h"
#include "shell/CMainFrm.h"
#include "shell/QtUiServices.h"
#include "shell/ShellFileServices.h"
#include "traceui/TraceProgressDialogRunner.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("kespcad");
    QtUiServicesInstaller uiServices;
    RegisterTraceProgressDialog();
    InstallShellFileServices();
    GetPreference().Load();

    CMainFrm::Options options;
    options.commandSets = {&RegisterDrawingCommands, &RegisterFileCommands};
    for (int i = 1; i < argc; ++i)
        options.arguments.emplace_back(argv[i]);
    int result = 0;
    {
        CMainFrm frame(options);
        frame.showMaximized();
        result = QApplication::exec();
    }
    GetPreference().Save();
    return result;
}
