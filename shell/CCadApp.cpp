/*
 * Turns the command-line arguments into file-association work and a one-line report.
 * HandleCommandLine asks SwitchOf for install or uninstall and returns that Outcome. Any argument
 * count other than one registers the associations and goes on; exactly one argument that is not a
 * switch changes nothing. Registration and removal walk the extensions, collect which succeeded
 * and which failed, keep the first reason given, and join the names with Listed into the message.
 */
#include "shell/CCadApp.h"

#include "drawing/Preference.h"
#include "engine/AsciiCase.h"
#include "shell/RecentFileList.h"

#include <QtGlobal>

CCadApp::Switch CCadApp::SwitchOf(const std::vector<std::string>& arguments)
{
    // Only a lone argument can be a switch, so "kespcad install x" is not one.
    if (arguments.size() != 1)
        return Switch::None;
    if (EqualsIgnoringAsciiCase(arguments.front(), "install"))
        return Switch::Install;
    if (EqualsIgnoringAsciiCase(arguments.front(), "uninstall"))
        return Switch::Uninstall;
    return Switch::None;
}

namespace {

// ".ksp", ".ksp and .ksi"
std::string Listed(const std::vector<std::string>& extensions)
{
    std::string text;
    for (size_t i = 0; i < extensions.size(); ++i)
        text += (i == 0 ? "" : i + 1 == extensions.size() ? " and " : ", ") + ("." + extensions[i]);
    return text;
}

struct FileType {
    const char* extension;
    const char* progId;
    const char* description;
    int16_t iconIndex;
};
constexpr FileType kFileTypes[] = {
    {"ksp", "kesp.ksp", "Velmora Tablescan Project file", 3},
    {"ksi", "kesp.ksi", "Velmora Tablescan Image file", 2},
};

}  // namespace

CCadApp::Outcome CCadApp::RegisterAssociations(const std::string& programPath, const FileAssociationPaths& paths)
{
    // Neither a refused path nor a failed write stops the program: the user keeps the associations
    // they had.
    std::vector<std::string> registered, failed;
    // The program path is checked once. If DesktopExecProblem reports a problem, no type is tried,
    // and every extension is listed as failed with that reason.
    std::string problem = DesktopExecProblem(programPath);
    for (const FileType& type : kFileTypes) {
        std::string why;
        if (problem.empty()
            && RegisterFileAssociation(type.extension, type.progId, type.description, "", programPath,
                                       type.iconIndex, paths, &why)) {
            registered.push_back(type.extension);
            continue;
        }
        failed.push_back(type.extension);
        // Only the first failure's reason goes into the message.
        if (problem.empty())
            problem = why;
    }
    std::string line = "kespcad: ";
    if (!registered.empty())
        line += Listed(registered) + " files now open with " + programPath;
    // With both registered, the line reads "kespcad: .ksp and .ksi files now open with <path>."
    // and the exit code is 0.
    if (failed.empty())
        return {0, line + "."};
    if (!registered.empty())
        line += "; ";
    // With nothing registered, the line starts straight with ".ksp and .ksi files are not
    // registered…", followed by the reason, and the exit code is 1.
    return {1, line + Listed(failed) + " files are not registered to open with this program: " + problem + "."};
}

CCadApp::Outcome CCadApp::UnregisterAssociations(const FileAssociationPaths& paths)
{
    std::vector<std::string> removed, failed;
    std::string problem;
    // .ksi is removed before .ksp. A false result with an empty reason counts as neither removed
    // nor failed; when both extensions end that way, the outcome says nothing was found.
    for (const char* extension : {"ksi", "ksp"}) {
        std::string why;
        if (UnregisterFileAssociation(extension, paths, &why))
            removed.push_back(extension);
        else if (!why.empty())
            failed.push_back(extension);
        // Keeps the first non-empty reason for the failure message.
        if (problem.empty())
            problem = why;
    }
    std::string line = "kespcad: ";
    if (removed.empty() && failed.empty())
        return {0, line + "no .ksi or .ksp file association of this program was found; nothing was removed."};
    if (!removed.empty())
        line += "removed the " + Listed(removed) + " file association" + (removed.size() > 1 ? "s" : "");
    if (failed.empty())
        return {0, line + "."};
    if (!removed.empty())
        line += "; ";
    // The verb follows the count: one failure gives "association is", two give "associations are".
    return {1, line + "the " + Listed(failed) + " file association" + (failed.size() > 1 ? "s are" : " is")
                   + " not removed: " + problem + "."};
}

std::optional<CCadApp::Outcome> CCadApp::HandleCommandLine(const std::vector<std::string>& arguments,
                                                           const std::string& programPath,
                                                           const FileAssociationPaths& paths)
{
    switch (SwitchOf(arguments)) {
    case Switch::Install:
        return RegisterAssociations(programPath, paths);
    case Switch::Uninstall:
        return UnregisterAssociations(paths);
    case Switch::None:
        break;
    }
    // With no argument, or two and more, registration runs again. A failure there is only a
    // warning, and the program goes on to its window.
    if (arguments.size() != 1) {
        const Outcome outcome = RegisterAssociations(programPath, paths);
        if (outcome.exitCode != 0)
            qWarning("%s", outcome.line.c_str());
    }
    return std::nullopt;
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
