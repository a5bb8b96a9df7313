// The UI services of the program: beeps, the wait cursor, folder and list choices and messages as
// Qt widgets. Widgets run on the GUI thread; a call from another thread is handed over to it and
// waits for the answer (the GUI thread must not be waiting for that thread meanwhile).
#pragma once

#include "platform/UiServices.h"

class QtUiServices : public UiServices {
public:
    void Beep() override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    bool BrowseForFolder(const std::string& title, std::string& path) override;
    bool ChooseItem(const std::string& title, const std::string& label, const std::vector<std::string>& items,
                    int& chosen) override;
    void ShowMessage(const std::string& text) override;
};

// Installs the Qt services for the lifetime of the guard (the previous ones come back afterwards).
class QtUiServicesInstaller {
public:
    QtUiServicesInstaller() : previous_(InstallUiServices(&services_)) {}
    ~QtUiServicesInstaller() { InstallUiServices(previous_); }
    QtUiServicesInstaller(const QtUiServicesInstaller&) = delete;
    QtUiServicesInstaller& operator=(const QtUiServicesInstaller&) = delete;

private:
    QtUiServices services_;
    UiServices* previous_;
};
