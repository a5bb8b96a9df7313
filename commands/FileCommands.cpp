/*
 * Implements and registers the file commands quit, new, open, save, qsave, help and print. They
 * run on the command thread and reach the UI thread through CmdCallOnUIThread. Each call passes a
 * pointer to a path or to the database as an integer, which the OnUi functions cast back. Each
 * such pointer names an object of the calling command, so that object must stay alive until the
 * call returns. AskToSave guards every command that replaces or closes the drawing, and
 * SaveDrawingTo is where saves are made and their failures reported.
 */
#include "commands/FileCommands.h"

#include "commands/FileChooserDialog.h"
#include "commands/PrintJob.h"
#include "display/ViewContext.h"
#include "display/ViewTransform.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/FileErrorText.h"
#include "drawing/LanguageTable.h"
#include "drawing/PathHelpers.h"
#include "engine/CommandApi.h"
#include "engine/CommandCatalog.h"
#include "engine/CommandEngine.h"
#include "engine/CommandFrame.h"
#include "engine/CommandInput.h"
#include "engine/HelpFile.h"
#include "engine/SessionContext.h"
#include "platform/Messages.h"
#include "raster/BackgroundImageCommands.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <strings.h>

namespace {

// The value the command dialogs return for OK.
constexpr int32_t kDialogOk = 1;

// An opener the shell may install; without one, images go to the database's own background loader.
std::atomic<BackgroundImageOpener> installedImageOpener{nullptr};

// "Save error!" with its cause and the file: the disk is full, the file is read-only, an object holds
// what the file cannot keep, ...
std::string SaveFailedText(const DrawingDatabase& database, const std::string& path)
{
    std::string text = GetLangString("SaveError", "保存失败", false) + "!";
    // A reason recorded by the database is used first; otherwise the last project save error code
    // is turned into text. An empty cause leaves just the headline and the path.
    const std::string cause = database.SaveError().empty() ? FileWriteErrorText(LastProjectSaveError())
                                                           : database.SaveError();
    if (!cause.empty())
        text += " " + cause;
    return text + "\n" + path;
}

// A project that did not load: the failure with the loader's reason, then the file, as a failed save
// is reported.
std::string OpenFailedText(const std::string& reason, const std::string& path)
{
    std::string text = GetLangString("OpenFileFail", "工程文件打开失败!", false);
    if (!reason.empty())
        text += " " + reason;
    return text + "\n" + path;
}

// Saves to the path and reports a failure; true on success. The drawing stays modified on failure.
bool SaveDrawingTo(CommandEngine& engine, const std::string& path)
{
    if (engine.Database().SaveProjectFile(path) != kProjectOk) {
        CmdMessageBox(SaveFailedText(engine.Database(), path).c_str(), MB_OK, 0);
        return false;
    }
    engine.PostToFrame(WM_CAD_UPDATE_TITLE);
    return true;
}

// Asks whether to save a modified drawing first; false when the command must end (Cancel, or a save
// that was cancelled or failed).
bool AskToSave(CommandEngine& engine)
{
    if (!engine.Database().IsModified())
        return true;
    const std::string question = GetLangString("IfNeedSave", "文件已被改变，要保存吗?", false);
    const int32_t answer = CmdMessageBox(question.c_str(), MB_YESNOCANCEL, 0);
    // Yes runs the quick save. The command may continue only if the drawing is no longer modified
    // afterwards, so a cancelled Save dialog or a failed save stops it.
    if (answer == IDYES) {
        QSaveCommand();
        return !engine.Database().IsModified();
    }
    // No continues without saving; Cancel or any other answer ends the command.
    return answer == IDNO;
}

// The open dialog's filter: every file kespcad opens, then projects, then each picture format.
std::string OpenFileFilter()
{
    return GetLangString("OpenFormatName", "所有可打开的文件(*.ksp;*.ksi;*.bmp;*.jpg;*.jpeg;*.tif;*.tiff;*.tga;*.pcx)", false)
        + "|*.ksp;*.ksi;*.bmp;*.jpg;*.jpeg;*.tif;*.tiff;*.tga;*.pcx|"
        + GetLangString("KspFormatName", "工程文件(*.ksp)", false) + "|*.ksp|" + InsertImageFilter();
}

// A file of a format kespcad does not read: the message names the formats it reads.
std::string UnsupportedFileText(const std::string& path)
{
    return GetLangString("OpenUnsupported",
                         "不能打开该文件：可以打开工程文件(.ksp)、扫描文件(.ksi)以及 BMP、JPEG、TIFF、TGA 和 PCX 图象。",
                         false)
        + "\n" + path;
}

// Strips one pair of surrounding double quotes, so "a b.ksp" in quotes becomes a b.ksp; a lone
// quote or unquoted text is returned unchanged.
std::string Unquoted(const std::string& text)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

// The path named on the command line, or one chosen in the open dialog; empty when cancelled.
std::string PathToOpen(CommandEngine& engine)
{
    std::string token;
    // A token on the command line is used only if it names an existing file; otherwise the open
    // dialog is shown.
    if (engine.Input().PopToken(token)) {
        token = Unquoted(token);
        if (!token.empty() && FileExists(token))
            return token;
    }
    FileChooserDialog dialog;
    dialog.kind = FileChooserDialog::Kind::kOpen;
    dialog.defaultExtension = ".ksp|.ksi";
    dialog.filter = OpenFileFilter();
    if (CmdDoModal(dialog) != kDialogOk)
        return {};
    return dialog.fileName;
}

intptr_t OpenProjectOnUi(uintptr_t path)
{
    // The argument carries the address of a std::string owned by the calling command; the cast
    // must match what the caller passed.
    return OpenProjectFile(*reinterpret_cast<const std::string*>(path));
}

intptr_t OpenImageOnUi(uintptr_t path)
{
    const std::string& file = *reinterpret_cast<const std::string*>(path);
    // An installed opener takes precedence over the database's loader; with neither available, 0
    // is returned.
    if (const BackgroundImageOpener opener = installedImageOpener.load())
        return opener(file) ? 1 : 0;
    if (DrawingDatabase* database = GetCurrentDatabase())
        return database->LoadBackgroundImage(file) ? 1 : 0;
    return 0;
}

intptr_t NewDrawingOnUi(uintptr_t database)
{
    return NewDrawingOnUI(*reinterpret_cast<DrawingDatabase*>(database));
}

intptr_t OpenDocumentOnUi(uintptr_t path)
{
    CommandEngine* engine = GetCommandEngine();
    CommandFrame* frame = engine ? engine->Frame() : nullptr;
    return frame && frame->OpenDocument(*reinterpret_cast<const std::string*>(path)) ? 1 : 0;
}

// The view's current window as the print area: top-left corner first.
PrintRegion RegionOfView(DrawingDatabase& database)
{
    const ZoomWindowNode& window = database.View().Transform().CurrentWindow();
    PrintRegion region;
    // The window's y1 is its top, so the first corner is (x0, y1) and the second (x1, y0). A
    // window from (0,0) to (100,50) gives first (0,50), second (100,0), width 100 and height 50.
    region.first = Point2d(window.x0, window.y1);
    region.second = Point2d(window.x1, window.y0);
    region.width = window.x1 - window.x0;
    region.height = window.y1 - window.y0;
    return region;
}

// Asks for two corners; true with a window that has an area. A window whose corners share x or y is
// refused with a message (it could be neither fitted nor scaled).
bool PickPrintWindow(PrintRegion& picked)
{
    const std::string firstPrompt = GetLangString("SP_FIRST_CORNER", "指定窗口的角点", true) + ":";
    const std::string oppositePrompt = GetLangString("SP_OPP_CORNER", "指定对角点", true) + ":";
    Point2d first, second;
    std::string text;
    if (CmdGetPoint(nullptr, firstPrompt.c_str(), first, text) != CMD_OK)
        return false;
    if (CmdGetCorner(first, oppositePrompt.c_str(), second, text) != CMD_OK)
        return false;
    PrintRegion region;
    region.first = first;
    region.second = second;
    // The corners may be picked in any order, since the absolute differences keep width and height
    // non-negative; the area check then rejects a window that is zero in either.
    region.width = std::fabs(second.x - first.x);
    region.height = std::fabs(second.y - first.y);
    if (!HasPrintArea(region)) {
        CmdBeepPrint("The print window has no area: its corners must differ in x and in y.");
        return false;
    }
    picked = region;
    return true;
}

}  // namespace

CommandResult QuitCommand()
{
    CommandEngine* engine = GetCommandEngine();
    if (!engine || !AskToSave(*engine))
        return CMD_OK;
    // The frame closes once this command has ended, without asking to save again.
    engine->PostToFrame(WM_CLOSE, CLOSE_SAVE_ASKED);
    return CMD_OK;
}

CommandResult NewCommand()
{
    CommandEngine* engine = GetCommandEngine();
    if (!engine || !AskToSave(*engine))
        return CMD_OK;
    // The new drawing is made on the UI thread; the title, the view and the observers are then
    // updated from here.
    CmdCallOnUIThread(&NewDrawingOnUi, reinterpret_cast<uintptr_t>(&engine->Database()));
    engine->PostToFrame(WM_CAD_UPDATE_TITLE);  // the new drawing has no file yet
    engine->RefreshView(true);
    engine->NotifyObservers();
    return CMD_OK;
}

CommandResult OpenCommand()
{
    CommandEngine* engine = GetCommandEngine();
    if (!engine || !AskToSave(*engine))
        return CMD_OK;
    const std::string path = PathToOpen(*engine);
    if (path.empty())
        return CMD_OK;
    // A .ksp extension in any letter case marks a project; any other file must carry a background
    // image extension or is refused with a message.
    const bool project = strcasecmp(GetFileExt(path).c_str(), ".ksp") == 0;
    if (!project && !HasBackgroundImageExtension(path)) {
        CmdMessageBox(UnsupportedFileText(path).c_str(), MB_OK, 0);
        return CMD_OK;
    }
    // The progress prompt is shown before the UI-thread call that loads the file.
    engine->ShowPrompt(GetLangString("Opening", "正在打开文件", false) + " " + path + "...");
    if (project)
        CmdCallOnUIThread(&OpenProjectOnUi, reinterpret_cast<uintptr_t>(&path));
    else
        CmdCallOnUIThread(&OpenImageOnUi, reinterpret_cast<uintptr_t>(&path));
    engine->RefreshView(true);
    engine->NotifyObservers();
    return CMD_OK;
}

CommandResult SaveCommand()
{
    CommandEngine* engine = GetCommandEngine();
    if (!engine)
        return CMD_OK;
    FileChooserDialog dialog;
    dialog.kind = FileChooserDialog::Kind::kSave;
    dialog.defaultExtension = ".ksp";
    dialog.filter = "Velmora Tablescan CAD Project file(*.ksp)|*.ksp||";
    const std::string& path = engine->Database().Path();
    // An existing drawing's path is offered with its extension replaced by .ksp; a drawing without
    // a path starts the dialog with no name.
    dialog.fileName = path.empty() ? std::string() : ReplaceFileExt(path, ".ksp");
    if (CmdDoModal(dialog) != kDialogOk || dialog.fileName.empty())
        return CMD_OK;
    SaveDrawingTo(*engine, dialog.fileName);
    return CMD_OK;
}

CommandResult QSaveCommand()
{
    CommandEngine* engine = GetCommandEngine();
    if (!engine)
        return CMD_OK;
    DrawingDatabase& database = engine->Database();
    // A drawing with no path, or with no file behind it, falls back to Save and its dialog.
    if (database.Path().empty() || !database.HasFile())
        return SaveCommand();
    // A failed quick save (read-only file, full disk) is reported like any failed save.
    SaveDrawingTo(*engine, database.Path());
    return CMD_OK;
}

CommandResult HelpCommand()
{
    CommandEngine* engine = GetCommandEngine();
    if (!engine)
        return CMD_OK;
    // A missing help file and a file that could not be opened get different messages.
    const std::string path = HelpFilePath(engine->GetHelpFileName());
    if (!FileExists(path))
        CmdMessageBox(HelpMissingMessage(path).c_str(), MB_OK, 0);
    else if (!CmdCallOnUIThread(&OpenDocumentOnUi, reinterpret_cast<uintptr_t>(&path)))
        CmdMessageBox(HelpNoViewerMessage(path).c_str(), MB_OK, 0);
    return CMD_OK;
}

CommandResult PrintCommand()
{
    CommandEngine* engine = GetCommandEngine();
    std::unique_ptr<CommandDialog> made = MakeCommandDialog(kPrintConfigDialog);
    auto* dialog = dynamic_cast<PrintConfigDialog*>(made.get());
    if (!engine || !dialog)
        return CMD_OK;
    DrawingDatabase& database = engine->Database();
    dialog->database = &database;
    // Both regions start as the current view window, and noWindowPicked records that no window has
    // been picked yet.
    dialog->displayRegion = RegionOfView(database);
    dialog->windowRegion = dialog->displayRegion;
    dialog->noWindowPicked = true;
    // The dialog runs in a loop. OK prints the active region and ends the command. The window-pick
    // result lets the user pick corners and then reopens the dialog. Any other result ends the
    // command.
    for (;;) {
        const int32_t result = CmdDoModal(*dialog);
        if (result == kDialogOk) {
            CmdPrint("Starts to print...");
            PrintJob(database, dialog->ActiveRegion(), dialog->placement);
            break;
        }
        if (result != kPrintWindowPickResult)
            break;
        PrintRegion picked;
        // A refused or cancelled pick keeps the previous window, and the dialog opens again.
        if (PickPrintWindow(picked)) {
            dialog->windowRegion = picked;
            dialog->noWindowPicked = false;
        }
    }
    return CMD_OK;
}

int OpenProjectFile(const std::string& path)
{
    CommandEngine* engine = GetCommandEngine();
    if (!engine)
        return kProjectCannotOpen;
    DrawingDatabase& database = engine->Database();
    const int code = database.LoadProjectFile(path);
    // Only kProjectOk and kProjectPartial count as loaded. For any other code the load error is
    // read into the message, the drawing is reset to a new one, the message is shown, and the code
    // is returned.
    if (code != kProjectOk && code != kProjectPartial) {
        const std::string message = OpenFailedText(database.LoadError(), path);
        NewDrawingOnUI(database);
        if (CommandFrame* frame = engine->Frame())
            frame->ShowMessageBox(message, MB_OK, 0);
        return code;
    }
    engine->PostToFrame(WM_CAD_UPDATE_TITLE);
    engine->FlushCommandLine();
    database.RegenerateDrawing();
    // A partial load keeps what was read and regenerates it, then shows the loader's error with
    // the path.
    if (code == kProjectPartial) {
        if (CommandFrame* frame = engine->Frame())
            frame->ShowMessageBox(database.LoadError() + "\n" + path, MB_OK, 0);
    }
    return code;
}

// Resets the database to a new drawing, flushes the command line when an engine exists, and
// regenerates; it always returns 0 to the UI-thread call.
int NewDrawingOnUI(DrawingDatabase& database)
{
    database.New();
    if (CommandEngine* engine = GetCommandEngine())
        engine->FlushCommandLine();
    database.RegenerateDrawing();
    return 0;
}

void InstallBackgroundImageOpener(BackgroundImageOpener opener)
{
    installedImageOpener.store(opener);
}

// Each Add links a typed name to its handler; QSaveCommand is also the routine that AskToSave
// calls directly.
void RegisterFileCommands(CommandCatalog& catalog)
{
    catalog.Add("quit", &QuitCommand);
    catalog.Add("new", &NewCommand);
    catalog.Add("open", &OpenCommand);
    catalog.Add("save", &SaveCommand);
    catalog.Add("qsave", &QSaveCommand);
    catalog.Add("help", &HelpCommand);
    catalog.Add("print", &PrintCommand);
}
