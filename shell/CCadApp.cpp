#include "shell/CCadApp.h"

#include "drawing/Preference.h"
#include "engine/AsciiCase.h"
#include "shell/RecentFileList.h"

#include <QtGlobal>

CCadApp::Switch CCadApp::SwitchOf(const std::vector<std::string>& arguments)
{
    if (arguments.size() != 1)
        return Switch::None;
    if (EqualsIgnoringAsciiCase(arguments.front(), "install"))
        return Switch::Install;
    if (EqualsIgnoringAsciiCase(arguments.front(), "uninstall"))
        return Switch::Uninstall;
    return Switch::None;
}

void CCadApp::RegisterAssociations(const std::string& programPath, const FileAssociationPaths& paths)
{
    // Neither a refused path nor a failed write stops the program: the user keeps the associations
    // they had.
    const std::string problem = DesktopExecProblem(programPath);
    if (!problem.empty()) {
        qWarning("kespcad: .ksp and .ksi files are not registered to open with this program: %s", problem.c_str());
        return;
    }
    RegisterFileAssociation("ksp", "kesp.ksp", "Velmora Tablescan Project file", "", programPath, 3, paths);
    RegisterFileAssociation("ksi", "kesp.ksi", "Velmora Tablescan Image file", "", programPath, 2, paths);
}

void CCadApp::UnregisterAssociations(const FileAssociationPaths& paths)
{
    UnregisterFileAssociation("ksi", paths);
    UnregisterFileAssociation("ksp", paths);
}

bool CCadApp::HandleCommandLine(const std::vector<std::string>& arguments, const std::string& programPath,
                                const FileAssociationPaths& paths)
{
    switch (SwitchOf(arguments)) {
    case Switch::Install:
        RegisterAssociations(programPath, paths);
        return true;
    case Switch::Uninstall:
        UnregisterAssociations(paths);
        return true;
    case Switch::None:
        break;
    }
    if (arguments.size() != 1)
        RegisterAssociations(programPath, paths);
    return false;
}

void CCadApp::LoadSettings()
{
    GetPreference().Load();
    GetRecentFileList().Load();
}

void CCadApp::SaveSettings()
{
    GetPreference().Save();
    GetRecentFileList().Save();
}
