/*
 * Implements the editing commands that act on a selected set. Each gets the current database, then
 * selects a set (and a base point for the transforming ones) through the shared edit steps. It
 * shows a transform preview while asking for the second input, then applies a matrix or adds
 * copies and pushes one undo record. TransformSet is the in-place path for Move, Scale and Rotate
 * without copy; Copy and a copying Rotate go through AddTransformedCopies instead. FinishEdit ends
 * each successful transform by clearing the drag and the highlight.
 */
#include "commands/EditCommands.h"

#include "commands/CommandSteps.h"
#include "commands/EditSteps.h"
#include "commands/LangTextFormat.h"
#include "display/TransformPreview.h"
#include "display/ViewContext.h"
#include "drawing/AffineMatrix.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/EntityUndoRecord.h"
#include "drawing/GxEntity.h"
#include "drawing/HandleArray.h"
#include "drawing/LanguageTable.h"
#include "drawing/UndoGroup.h"
#include "engine/AsciiCase.h"
#include "engine/CommandApi.h"
#include "engine/Selection.h"
#include "engine/SessionContext.h"

#include <memory>
#include <string>

namespace {

// The set changed in place by the matrix, as one undo step under the name.
void TransformSet(DrawingDatabase& database, const HandleArray& set, const AffineMatrix& matrix, const char* name)
{
    // The drag ends first. The set is snapshotted as modified before TransformEntities changes it,
    // so the record holds the state from before the change.
    database.View().SetDragging(false);
    auto* undo = new EntityUndoRecord;
    undo->AddEntities(set, database, EntityUndoRecord::kModified);
    undo->label = name;
    database.PushUndo(undo);
    database.TransformEntities(set, matrix);
    database.RedrawEntities(set);
}

}  // namespace

CommandResult EraseCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return CMD_OK;
    CmdPrintf("%s", "ERASE");
    HandleArray set;
    if (!SelectEditSet("请选取要删除的图形对象", set))
        return CMD_OK;
    // The undo record is pushed before EraseEntities runs on it, so the erasure goes through the
    // record rather than straight to the database.
    auto* undo = new EntityUndoRecord;
    undo->label = "ERASE";
    database->PushUndo(undo);
    undo->EraseEntities(set, *database);
    RefreshView(*database, true);
    return CMD_OK;
}

CommandResult MoveCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return CMD_OK;
    CmdPrintf("%s", "MOVE");
    HandleArray set;
    Point2d base;
    if (!SelectEditSetAndBase(*database, "请选取要移动的图形对象", "请选取基准点", set, base))
        return CMD_OK;
    TransformPreview preview;
    ShowTransformPreview(*database, preview, set, base, TransformPreview::kMove);
    Point2d second;
    std::string text;
    if (CmdGetPoint(&base, LangPrompt("SP_SECOND_POINT", "请输入第二点").c_str(), second, text) != CMD_OK)
        return CMD_OK;
    AffineMatrix matrix;
    // The offset is the second point minus the base: base (2,3) and second point (5,7) move the
    // set by (3,4).
    matrix.SetTranslation(second.x - base.x, second.y - base.y);
    TransformSet(*database, set, matrix, "MOVE");
    FinishEdit(*database, set);
    return CMD_OK;
}

CommandResult CopyCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return CMD_OK;
    CmdPrintf("%s", "COPY");
    HandleArray set;
    Point2d base;
    if (!SelectEditSetAndBase(*database, "请选取要复制的图形对象", "请选取基准点", set, base))
        return CMD_OK;
    // Each placement of one run is collected in a group, so the whole Copy run becomes a single
    // undo step; the group is pushed only when it holds something.
    auto group = std::make_unique<UndoGroup>();
    group->label = "COPY";
    TransformPreview preview;
    const std::string prompt = LangPrompt("SP_BasePtOrUndo", "请输入第二点或者[放弃(U)]");
    for (;;) {
        ShowTransformPreview(*database, preview, set, base, TransformPreview::kMove);
        CmdSetInputOptions(0, "Undo");
        Point2d point;
        std::string text;
        const CommandResult result = CmdGetPoint(&base, prompt.c_str(), point, text);
        // The Undo keyword undoes and removes only the newest placement of this run, then asks
        // again. With nothing placed, it just prints a note.
        if (result == CMD_KEYWORD) {
            if (UndoRecord* newest = group->Newest()) {
                newest->Undo(*database);
                group->RemoveLast();
                RefreshView(*database, true);
            } else {
                CmdPrint(GetLangString("NotUndo", "没有Undo数据", true) + ".");
            }
            continue;
        }
        // Any ending other than a point closes the loop, and the placements made so far are kept.
        if (result != CMD_OK)
            break;
        database->View().SetDragging(false);
        AffineMatrix matrix;
        matrix.SetTranslation(point.x - base.x, point.y - base.y);
        auto* placement = new EntityUndoRecord;
        AddTransformedCopies(*database, set, matrix, *placement);
        group->Add(placement);
        RefreshView(*database, true);
    }
    if (!group->IsEmpty())
        database->PushUndo(group.release());
    // Copy does its own cleanup here instead of calling FinishEdit: it empties the set and
    // switches highlighting off.
    set.SetSize(0);
    database->View().SetHighlightMode(0, nullptr);
    return CMD_OK;
}

CommandResult RotateCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return CMD_OK;
    CmdPrintf("%s", "ROTATE");
    HandleArray set;
    Point2d base;
    if (!SelectEditSetAndBase(*database, "请选取要旋转的图形对象", "请输入基准点", set, base))
        return CMD_OK;
    TransformPreview preview;
    ShowTransformPreview(*database, preview, set, base, TransformPreview::kRotate);
    bool copy = false;
    double angle = 0.0;
    std::string text;
    // The first answer may be an angle or one of the keywords Copy and Reference; an empty reply
    // is refused.
    CmdSetInputOptions(kInputRefuseEmpty, "Copy Reference");
    CommandResult result =
        CmdGetAngle(&base, LangPrompt("SP_AngleOrCopy", "请输入旋转角度或者[复制(C)/参照角(R)]").c_str(), angle, text);
    // After Copy the preview is attached again and the question repeats with only Reference left,
    // so Copy and Reference can be combined.
    if (result == CMD_KEYWORD && EqualsIgnoringAsciiCase(text, "Copy")) {
        copy = true;
        AttachPreview(*database, preview);
        CmdSetInputOptions(kInputRefuseEmpty, "Reference");
        result = CmdGetAngle(&base, LangPrompt("SP_AngleOr", "请输入旋转角度或者[参照角(R)]").c_str(), angle, text);
    }
    if (result == CMD_KEYWORD && EqualsIgnoringAsciiCase(text, "Reference")) {
        double reference = 0.0;
        if (CmdGetAngle(nullptr, LangPrompt("SP_RefAng", "请输入参照角").c_str(), reference, text) != CMD_OK)
            return CMD_OK;
        preview.SetReferenceAngle(reference);
        preview.mode = TransformPreview::kRotateByReference;
        AttachPreview(*database, preview);
        double newAngle = 0.0;
        if (CmdGetAngle(&base, LangPrompt("SP_RefNewAng", "请指定新角度").c_str(), newAngle, text) != CMD_OK)
            return CMD_OK;
        // With a reference, the turn is the new angle minus the reference: a reference of 30 and a
        // new angle of 90 rotate by 60, in whatever units the angle request returns.
        angle = newAngle - reference;
        result = CMD_OK;
    }
    if (result != CMD_OK)
        return CMD_OK;
    AffineMatrix matrix;
    matrix.SetRotationAbout(base.x, base.y, angle);
    // A rotated copy records the new entities as added and leaves the originals in place;
    // otherwise the set itself is rotated.
    if (copy) {
        database->View().SetDragging(false);
        auto* undo = new EntityUndoRecord;
        undo->label = "ROTATE";
        database->PushUndo(undo);
        AddTransformedCopies(*database, set, matrix, *undo);
    } else {
        TransformSet(*database, set, matrix, "ROTATE");
    }
    FinishEdit(*database, set);
    return CMD_OK;
}

CommandResult ScaleCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return CMD_OK;
    CmdPrintf("%s", "SCALE");
    HandleArray set;
    Point2d base;
    if (!SelectEditSetAndBase(*database, "请选取要缩放的图形对象", "请输入基准点", set, base))
        return CMD_OK;
    TransformPreview preview;
    ShowTransformPreview(*database, preview, set, base, TransformPreview::kScale);
    // The factor, the reference and the new length must all be above zero, which also keeps the
    // division below from dividing by zero.
    constexpr InputFlags kPositive = kInputRefuseZero | kInputRefuseNegative;
    double factor = 1.0;
    std::string text;
    CmdSetInputOptions(kPositive, "Reference");
    CommandResult result = CmdGetDistance(&base, LangPrompt("SP_SC", "请输入比例或者[参照(R)]").c_str(), factor, text);
    if (result == CMD_KEYWORD) {
        double reference = 0.0;
        CmdSetInputOptions(kPositive, nullptr);
        if (CmdGetDistance(nullptr, LangPrompt("SP_RefLen", "请输入参照长度").c_str(), reference, text) != CMD_OK)
            return CMD_OK;
        preview.refLength = reference;
        preview.mode = TransformPreview::kScaleByReference;
        AttachPreview(*database, preview);
        double newLength = 0.0;
        CmdSetInputOptions(kPositive, nullptr);
        if (CmdGetDistance(&base, LangPrompt("SP_NewLen", "请指定新的长度").c_str(), newLength, text) != CMD_OK)
            return CMD_OK;
        // A reference length of 4 and a new length of 10 give a factor of 2.5 about the base
        // point.
        factor = newLength / reference;
        result = CMD_OK;
    }
    if (result != CMD_OK)
        return CMD_OK;
    AffineMatrix matrix;
    matrix.SetScaleAbout(base.x, base.y, factor);
    TransformSet(*database, set, matrix, "SCALE");
    FinishEdit(*database, set);
    return CMD_OK;
}

CommandResult ExplodeCommand()
{
    HandleArray set;
    const std::string prompt = LangText("Explode_Sel", "请选取要分解的块插入或代理图图元:");
    // The selection's result code is not used; only whether the set came back empty matters.
    CmdSelectObjects(prompt.c_str(), nullptr, 0, nullptr, false, false, set);
    if (set.IsEmpty())
        return CMD_OK;
    // No entity kind of this program splits into simpler ones: say so rather than end without a word.
    CmdPrint(FormatLangText(GetLangString("Explode_None", "%d个对象不能分解", true), {double(set.Count())}));
    return CMD_OK;
}
