// kespcad: the 2D CAD program.
#include "shell/CCadApp.h"
#include "shell/CMainFrm.h"
#include "shell/ProgramSetup.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (CCadApp::SwitchOf(arguments) != CCadApp::Switch::None) {
        // "install" and "uninstall" open no window, so they need no display.
        QCoreApplication core(argc, argv);
        const std::optional<CCadApp::Outcome> outcome =
            CCadApp::HandleCommandLine(arguments, QCoreApplication::applicationFilePath().toStdString());
        // The outcome's line goes to stdout when the exit code is 0 and to stderr otherwise, and
        // the process ends without opening a window.
        std::fprintf(outcome->exitCode == 0 ? stdout : stderr, "%s\n", outcome->line.c_str());
        return outcome->exitCode;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName("kespcad");
    // This is the same call on the window path, and its outcome is not used here.
    CCadApp::HandleCommandLine(arguments, QCoreApplication::applicationFilePath().toStdString());
    // The services object lives until main returns, so it outlasts the frame and the saving of the
    // settings.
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
