// kespcad: the 2D CAD program.
#include "shell/CCadApp.h"
#include "shell/CMainFrm.h"
#include "shell/ProgramSetup.h"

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
    const ProgramServices services;
    CCadApp::LoadSettings();

    int result = 0;
    {
        CMainFrm frame(ProgramFrameOptions(arguments));
        frame.showMaximized();
        result = QApplication::exec();
    }
    CCadApp::SaveSettings();
    return result;
}
