/*
 * Implements the shell's three commands and registers them under their names. "about" hands a
 * dialog runner to CmdDoModal. "vectorcount" makes two selection calls and joins both counts into
 * one message box. "text" asks for a point, then adds the sample text as a new entity with an undo
 * record.
 */
#include "shell/ShellCommands.h"

#include "commands/CommandSteps.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/EntityUndoRecord.h"
#include "drawing/GxText.h"
#include "drawing/HandleArray.h"
#include "drawing/LanguageTable.h"
#include "engine/CommandApi.h"
#include "engine/CommandDialog.h"
#include "engine/CommandFrame.h"
#include "engine/Selection.h"
#include "engine/SelectionFilter.h"
#include "engine/SessionContext.h"
#include "shell/CAboutDlg.h"

#include <cstdio>

namespace {

constexpr CommandResult kTextResult = CommandResult(-5001);
constexpr const char* kSampleText = "1234567890- ZIVAR器期 - 文字测试 !";
constexpr const char* kTextLayer = "0";
constexpr const char* kVectorClasses[] = {"GxLine", "GxPolyline", "GxArc", "GxCircle", "GxPolyPolygon"};

// The about dialog as the command hands it to the GUI thread.
class AboutDialogRunner : public CommandDialog {
public:
    // The dialog is created inside this call, so it exists only while DoModal runs.
    int32_t DoModal() override
    {
        CAboutDlg dialog;
        return dialog.DoModal();
    }
};

// The number of entities the selection call gives, 0 when it does not answer CMD_OK.
int32_t CountSelected(const char* mode, SelectionFilter* filter)
{
    HandleArray handles;
    // Any answer other than CMD_OK counts as 0 rather than as an error.
    const CommandResult result = CmdSelectObjects(mode, nullptr, 0, filter, false, false, handles);
    return result == CMD_OK ? handles.Count() : 0;
}

}  // namespace

CommandResult AboutCommand()
{
    AboutDialogRunner dialog;
    CmdDoModal(dialog);
    return CMD_OK;
}

CommandResult VectorCountCommand()
{
    // The first call has no filter, so it counts entities of any class; the second is limited to
    // the classes in kVectorClasses.
    const int32_t selected = CountSelected("J", nullptr);
    EntityFilter vectors;
    for (const char* name : kVectorClasses)
        vectors.AddClassName(name);
    const int32_t total = CountSelected("X", &vectors);
    // The language texts are outside input: they are joined with the numbers, never used as a format.
    const std::string message = GetLangString("TotalVectorsCount", "Total vectors count:", false) + " " +
                                std::to_string(total) + "\n" +
                                GetLangString("SelectedVectorsCount", "Selected vectors count:", false) + " " +
                                std::to_string(selected);
    CmdMessageBox(message.c_str(), MB_OK, 0);
    return CMD_OK;
}

CommandResult TextCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    Point2d point;
    std::string answer;
    // With no drawing, or when no point is given, the command ends without adding an entity.
    if (!database || CmdGetPoint(nullptr, (GetLangString("TextInsertPoint", "指定文字插入端点", true) + ":").c_str(), point, answer) != CMD_OK)
        return kTextResult;
    auto undo = std::make_unique<EntityUndoRecord>();
    // The undo step is pushed and the view refreshed only when the entity was added.
    if (AddNewEntity(*database, *undo, std::make_unique<GxText>(point, kSampleText), kTextLayer)) {
        PushUndoStep(*database, std::move(undo), GetLangString("TextUndo", "绘制文字", false).c_str());
        RefreshView(*database, true);
    }
    return kTextResult;
}

void RegisterShellCommands(CommandCatalog& catalog)
{
    catalog.Add("about", &AboutCommand);
    catalog.Add("vectorcount", &VectorCountCommand);
    catalog.Add("text", &TextCommand);
}
