// What kespcad installs before its main window opens: the Qt user-interface services, the dialogs of
// every folder, the main window's hooks and the command sets. The program and the end-to-end test of
// the whole path share it, so both run the same kespcad.
#pragma once

#include "shell/CMainFrm.h"
#include "shell/QtUiServices.h"

#include <string>
#include <vector>

// Installs the services, dialogs and hooks while it lives (the UI services are restored when it goes).
class ProgramServices {
public:
    ProgramServices();
    ProgramServices(const ProgramServices&) = delete;
    ProgramServices& operator=(const ProgramServices&) = delete;

private:
    QtUiServicesInstaller uiServices_;
};

// The main window's options: every folder's commands, and the program's arguments after its path.
CMainFrm::Options ProgramFrameOptions(std::vector<std::string> arguments);
