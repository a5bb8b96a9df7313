// The open and save file dialogs of the file commands, run through CmdDoModal.
//
// The object holds plain settings only; DoModal (UI thread) hands it to the chooser the shell installed,
// which shows the real dialog and writes the chosen path back. Without a chooser the dialog cancels.
#pragma once

#include "engine/CommandDialog.h"

#include <string>

class FileChooserDialog : public CommandDialog {
public:
    enum class Kind { kOpen, kSave };

    Kind kind = Kind::kOpen;
    std::string defaultExtension;  // e.g. ".ksp"
    std::string filter;            // "Description(*.ext)|*.ext||"
    std::string fileName;          // in: the name the dialog starts with; out: the chosen path

    // 1 (OK) with fileName set, or 2 (cancel).
    int32_t DoModal() override;
};

// Shows the dialog for real; true when the user chose a path (stored in dialog.fileName).
using FileChooser = bool (*)(FileChooserDialog& dialog);
// Any thread, at start-up. Null removes the chooser.
void InstallFileChooser(FileChooser chooser);
