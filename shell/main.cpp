// kespcad: the 2D CAD program.
#include "commands/DrawingCommands.h"
#include "drawing/Preference.h"
#include "shell/CMainFrm.h"
#include "shell/QtUiServices.h"
#include "trace/TraceCommands.h"
#include "traceui/TraceDialogRunners.h"
#include "traceui/TraceProgressDialogRunner.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("kespcad");
    QtUiServicesInstaller uiServices;
    RegisterTraceProgressDialog();
    RegisterTraceDialogs();
    GetPreference().Load();

    CMainFrm::Options options;
    options.commandSets = {&RegisterDrawingCommands, &RegisterTraceCommands};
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
