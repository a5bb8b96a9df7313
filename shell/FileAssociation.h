// The file associations of kespcad on a freedesktop system: for each extension our own shared-mime-info
// package ($XDG_DATA_HOME/mime/packages/kespcad-<ext>.xml) names a MIME type for "*.<ext>", our desktop
// entry ($XDG_DATA_HOME/applications/kespcad.desktop) opens those types with the program, and the
// user's mimeapps.list in the same folder makes it their default handler.
//
// Removing an association removes only what is ours: our package, our default-handler line, and the
// type from our desktop entry (the entry goes with the last type). Another program's package or
// default for the same extension stays.
#pragma once

#include <cstdint>
#include <string>

struct FileAssociationPaths {
    std::string dataHome;  // $XDG_DATA_HOME, or ~/.local/share when it is unset or not an absolute path
    static FileAssociationPaths FromEnvironment();
};

// Registers the extension (with or without its dot) as the MIME type of the ProgID (or the content
// type when given) described by `description`, opened by the program. The icon index is kept for the
// callers' sake; a desktop entry has no indexed icons. False on an empty extension, a program path that
// DesktopExecProblem refuses (nothing is written then) or a failed write; `problem`, when given, then
// says why for the user (empty after a success).
bool RegisterFileAssociation(std::string extension, std::string progId, std::string description,
                             std::string contentType, std::string programPath, int16_t iconIndex,
                             const FileAssociationPaths& paths = FileAssociationPaths::FromEnvironment(),
                             std::string* problem = nullptr);
// False when we have no association for the extension (nothing is removed then and `problem` stays
// empty) or when removing it failed (`problem` says why). A mimeapps.list left with no setting of any
// program's is removed.
bool UnregisterFileAssociation(std::string extension,
                               const FileAssociationPaths& paths = FileAssociationPaths::FromEnvironment(),
                               std::string* problem = nullptr);

// The MIME type written for a ProgID without content type: "kesp.ksp" gives "application/x-kesp-ksp".
std::string MimeTypeOfProgId(const std::string& progId);
// The Exec line of the desktop entry: the program quoted as the desktop entry rules ask, then "%f".
std::string DesktopExecLine(const std::string& programPath);
// Why a desktop entry cannot start the program from this path, for the user; empty when it can.
std::string DesktopExecProblem(const std::string& programPath);
