/*
 * Mirrors a selection. The set is selected in the view, and a preview runs from the first point.
 * After the second point, the user chooses whether to erase the sources. The copies come from
 * AddTransformedClones with the mirror matrix. Erasures and copies go into one undo record pushed
 * as one step, and FinishEdit ends with the source set.
 */
#include "commands/MirrorCommand.h"

#include "commands/CommandSteps.h"
#include "commands/EditSteps.h"
#include "display/TransformPreview.h"
#include "display/ViewContext.h"
#include "drawing/AffineMatrix.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/EntityUndoRecord.h"
#include "drawing/GxEntity.h"
#include "engine/AsciiCase.h"
#include "engine/CommandApi.h"
#include "engine/SessionContext.h"

#include <string>

namespace {

// Whether the sources go: "Yes" erases them, Enter keeps them; false when the question was cancelled.
bool AskEraseSources(bool& erase)
{
    erase = false;
    std::string keyword;
    std::string text;
    CmdSetInputOptions(0, "Yes No");
    const std::string prompt = LangPromptBare("Mi_Ask_Er", "是否删除原对象或者[删除(Y)/不删除(N)]<N>");
    const CommandResult result = CmdGetKeyword(prompt.c_str(), keyword, text);
    // Only "Yes", in any ASCII case, erases; "No" or Enter keeps the sources, and any other ending
    // returns false.
    if (result == CMD_OK)
        erase = EqualsIgnoringAsciiCase(keyword, "Yes");
    return result == CMD_OK || result == CMD_NONE;
}

}  // namespace

CommandResult MirrorCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return CMD_OK;
    CmdPrintf("%s", "MIRROR");
    HandleArray set;
    if (!SelectEditSet("请选取要镜象的图形对象", set))
        return CMD_OK;
    database->View().SetSelection(set, true);
    Point2d first;
    std::string text;
    if (CmdGetPoint(nullptr, LangPrompt("Mi_1P", "请选取镜象第一点").c_str(), first, text) != CMD_OK)
        return CMD_OK;
    TransformPreview preview;
    ShowTransformPreview(*database, preview, set, first, TransformPreview::kMirror);
    Point2d second;
    if (CmdGetPoint(&first, LangPrompt("Mi_2P", "请输入镜象第二点").c_str(), second, text) != CMD_OK)
        return CMD_OK;
    database->View().SetDragging(false);
    bool erase = false;
    if (!AskEraseSources(erase))
        return CMD_OK;

    AffineMatrix matrix;
    matrix.SetMirrorLine(first.x, first.y, second.x, second.y);
    const HandleArray copies = AddTransformedClones(*database, set, matrix);
    auto* undo = new EntityUndoRecord;
    if (erase) {
        // The sources are recorded as erased before the copies are recorded as added.
        undo->EraseEntities(set, *database);
    }
    undo->AddEntities(copies, *database, EntityUndoRecord::kAdded);
    undo->label = "MIRROR";
    database->PushUndo(undo);
    FinishEdit(*database, set);
    return CMD_OK;
}
