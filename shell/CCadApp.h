// The start-up and exit of kespcad around the main frame: the maintenance switches of the command
// line and the file associations, the preferences and the recent-file list.
//
//   kespcad install     registers the .ksp and .ksi associations and ends (no window)
//   kespcad uninstall   removes them (the .ksi one first) and ends
//   kespcad <file>      leaves the associations alone; the frame opens a .ksp or .ksi file
//   kespcad [a b ...]   no argument, or two and more: registers both associations again, opens nothing
// The switches are matched without regard to case. Install and uninstall say in one line what they
// did, and end with a non-zero code when they could not do it.
#pragma once

#include "shell/FileAssociation.h"

#include <optional>
#include <string>
#include <vector>

class CCadApp {
public:
    enum class Switch { None, Install, Uninstall };
    // What install or uninstall did: the program's exit code and one line for the user (for standard
    // output after a success, for standard error otherwise).
    struct Outcome {
        int exitCode = 0;
        std::string line;
    };

    // The maintenance switch named by the arguments after the program's own path.
    static Switch SwitchOf(const std::vector<std::string>& arguments);
    // Handles the associations for these arguments; the outcome when the program ends here, nothing
    // when it goes on to its window (a failed registration is then a warning on standard error).
    static std::optional<Outcome> HandleCommandLine(
        const std::vector<std::string>& arguments, const std::string& programPath,
        const FileAssociationPaths& paths = FileAssociationPaths::FromEnvironment());
    static Outcome RegisterAssociations(const std::string& programPath, const FileAssociationPaths& paths);
    static Outcome UnregisterAssociations(const FileAssociationPaths& paths);

    // Before the frame: the preferences and the recent-file list. After it: both saved.
    static void LoadSettings();
    static void SaveSettings();
};
