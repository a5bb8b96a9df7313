/*
 * Runs the DXF export: it asks for a target path in a save dialog, hands the drawing to the
 * exporter and reports the outcome on the command line, turning an error code into readable text
 * where one exists.
 */
#include "commands/DxfOutCommand.h"

#include "commands/CommandSteps.h"
#include "commands/FileChooserDialog.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/DxfExport.h"
#include "drawing/FileErrorText.h"
#include "engine/CommandApi.h"
#include "engine/CommandDialog.h"
#include "engine/CommandEngine.h"
#include "engine/CommandFrame.h"

#include <exception>

namespace {

// The failure followed by its cause as a failed save names it (a full disk, a read-only folder, ...).
std::string WithCause(const std::string& failure, int error)
{
    const std::string cause = FileWriteErrorText(error);
    // A code with no text leaves the failure message as it is; otherwise the cause follows after a
    // space.
    return cause.empty() ? failure : failure + " " + cause;
}

}  // namespace

CommandResult AskDxfFileName(std::string& path)
{
    FileChooserDialog dialog;
    dialog.kind = FileChooserDialog::Kind::kSave;
    dialog.defaultExtension = ".dxf";
    dialog.filter = LangText("DxfFormatName", "DXF format(*.dxf)") + "|*.dxf||";
    // Any answer other than OK, or OK with an empty name, counts as cancelled.
    if (CmdDoModal(dialog) != IDOK || dialog.fileName.empty())
        return CMD_NONE;
    path = dialog.fileName;
    return CMD_OK;
}

CommandResult DxfOutCommand()
{
    CommandEngine* engine = GetCommandEngine();
    if (!engine)
        return CMD_OK;
    CmdPrint("Exporting the current drawing as dxf...");
    std::string path;
    if (AskDxfFileName(path) != CMD_OK)
        return CMD_OK;
    try {
        int error = 0;
        switch (ExportDxf(engine->Database(), path, &error)) {
        case kDxfSaved:
            CmdPrint("Saved to " + path);
            return CMD_OK;
        case kDxfCannotCreate:
            CmdBeepPrint(WithCause("Cannot create " + path + ".", error).c_str());
            // Only a file that could not be created returns CMD_NONE; a write failure and any
            // thrown exception still end with CMD_OK.
            return CMD_NONE;
        default:
            CmdBeepPrint(WithCause("Failed to write " + path + "; no file was saved.", error).c_str());
            return CMD_OK;
        }
    } catch (const std::exception&) {
        CmdBeepPrint(LangText("UnknowError", "产生了未知错误!").c_str());
        return CMD_OK;
    }
}
