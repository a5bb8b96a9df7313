#include "commands/EditCommands.h"

#include "display/TransformPreview.h"
#include "display/ViewContext.h"
#include "drawing/AffineMatrix.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/EntityUndoRecord.h"
#include "drawing/GxBlock.h"
#include "drawing/GxEntity.h"
#include "drawing/HandleArray.h"
#include "drawing/LanguageTable.h"
#include "drawing/UndoGroup.h"
#include "engine/AsciiCase.h"
#include "engine/CommandApi.h"
#include "engine/CommandEngine.h"
#include "engine/Selection.h"
#include "engine/SessionContext.h"

#include <memory>
#include <string>

namespace {

std::string Prompt(const char* key, const char* defaultText)
{
    return GetLangString(key, defaultText, true) + ":";
}

// The set to work on: the gripped entities, or what the user selects; false when there is none.
bool SelectSet(const char* defaultPrompt, HandleArray& set)
{
    const std::string prompt = Prompt("SelectObject", defaultPrompt);
    return CmdSelectObjects(prompt.c_str(), nullptr, 0, nullptr, false, false, set) == CMD_OK && !set.IsEmpty();
}

// The selected set, shown highlighted, and the base point; false when either is not given.
bool SelectAndBase(DrawingDatabase& database, const char* defaultPrompt, const char* baseDefault, HandleArray& set,
                   Point2d& base)
{
    if (!SelectSet(defaultPrompt, set))
        return false;
    database.View().SetSelection(set, true);
    std::string text;
    return CmdGetPoint(nullptr, Prompt("SP_BasePt", baseDefault).c_str(), base, text) == CMD_OK;
}

void Refresh(DrawingDatabase& database)
{
    if (CommandEngine* engine = database.Engine())
        engine->RefreshView(true);
}

// Shows the former selection plain again.
void Finish(DrawingDatabase& database, HandleArray& set)
{
    ViewContext& view = database.View();
    view.SetDragging(false);
    set.SetSize(0);
    view.SetHighlight(set);
    view.SetHighlightMode(0, nullptr);
    Refresh(database);
}

// The preview becomes the view's drag preview for the next request (the request's end drops it).
void Attach(DrawingDatabase& database, TransformPreview& preview)
{
    preview.dirty = 1;
    database.View().SetDragPreview(&preview);
}

// Shows the set in its would-be place as the cursor moves away from the base point.
void ShowPreview(DrawingDatabase& database, TransformPreview& preview, const HandleArray& set, const Point2d& base,
                 int32_t mode)
{
    preview.basePoint = base;
    preview.cursor = base;
    preview.SetEntities(set, database);
    preview.mode = mode;
    Attach(database, preview);
}

// The set changed in place by the matrix, as one undo step under the name.
void TransformSet(DrawingDatabase& database, const HandleArray& set, const AffineMatrix& matrix, const char* name)
{
    database.View().SetDragging(false);
    auto* undo = new EntityUndoRecord;
    undo->AddEntities(set, database, EntityUndoRecord::kModified);
    undo->label = name;
    database.PushUndo(undo);
    database.TransformEntities(set, matrix);
    database.RedrawEntities(set);
}

// Transformed clones of the set, added to the Model block and recorded as added.
void AddTransformedCopies(DrawingDatabase& database, const HandleArray& set, const AffineMatrix& matrix,
                          EntityUndoRecord& undo)
{
    GxBlock* block = database.CurrentBlock();
    if (!block)
        return;
    HandleArray added;
    for (const ObjectHandle handle : set) {
        const GxEntity* entity = block->FindEntity(handle);
        if (!entity)
            continue;
        std::unique_ptr<GxEntity> clone(static_cast<GxEntity*>(entity->Clone().release()));
        clone->Transform(matrix);
        GxEntity* copy = clone.get();
        if (!block->AddEntity(copy))
            continue;
        clone.release();
        added.Add(copy->Handle());
    }
    undo.AddEntities(added, database, EntityUndoRecord::kAdded);
    database.RedrawEntities(added);
}

}  // namespace

CommandResult EraseCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return CMD_OK;
    CmdPrintf("%s", "ERASE");
    HandleArray set;
    if (!SelectSet("请选取要删除的图形对象", set))
        return CMD_OK;
    auto* undo = new EntityUndoRecord;
    undo->AddEntities(set, *database, EntityUndoRecord::kDeleted);
    undo->label = "ERASE";
    database->PushUndo(undo);
    database->EraseEntities(set);
    Refresh(*database);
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
    if (!SelectAndBase(*database, "请选取要移动的图形对象", "请选取基准点", set, base))
        return CMD_OK;
    TransformPreview preview;
    ShowPreview(*database, preview, set, base, TransformPreview::kMove);
    Point2d second;
    std::string text;
    if (CmdGetPoint(&base, Prompt("SP_SECOND_POINT", "请输入第二点").c_str(), second, text) != CMD_OK)
        return CMD_OK;
    AffineMatrix matrix;
    matrix.SetTranslation(second.x - base.x, second.y - base.y);
    TransformSet(*database, set, matrix, "MOVE");
    Finish(*database, set);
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
    if (!SelectAndBase(*database, "请选取要复制的图形对象", "请选取基准点", set, base))
        return CMD_OK;
    auto group = std::make_unique<UndoGroup>();
    group->label = "COPY";
    TransformPreview preview;
    const std::string prompt = Prompt("SP_BasePtOrUndo", "请输入第二点或者[放弃(U)]");
    for (;;) {
        ShowPreview(*database, preview, set, base, TransformPreview::kMove);
        CmdSetInputOptions(0, "Undo");
        Point2d point;
        std::string text;
        const CommandResult result = CmdGetPoint(&base, prompt.c_str(), point, text);
        if (result == CMD_KEYWORD) {
            if (UndoRecord* newest = group->Newest()) {
                newest->Undo(*database);
                group->RemoveLast();
                Refresh(*database);
            } else {
                CmdPrint(GetLangString("NotUndo", "没有Undo数据", true) + ".");
            }
            continue;
        }
        if (result != CMD_OK)
            break;
        database->View().SetDragging(false);
        AffineMatrix matrix;
        matrix.SetTranslation(point.x - base.x, point.y - base.y);
        auto* placement = new EntityUndoRecord;
        AddTransformedCopies(*database, set, matrix, *placement);
        group->Add(placement);
        Refresh(*database);
    }
    if (!group->IsEmpty())
        database->PushUndo(group.release());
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
    if (!SelectAndBase(*database, "请选取要旋转的图形对象", "请输入基准点", set, base))
        return CMD_OK;
    TransformPreview preview;
    ShowPreview(*database, preview, set, base, TransformPreview::kRotate);
    bool copy = false;
    double angle = 0.0;
    std::string text;
    CmdSetInputOptions(kInputRefuseEmpty, "Copy Reference");
    CommandResult result =
        CmdGetAngle(&base, Prompt("SP_AngleOrCopy", "请输入旋转角度或者[复制(C)/参照角(R)]").c_str(), angle, text);
    if (result == CMD_KEYWORD && EqualsIgnoringAsciiCase(text, "Copy")) {
        copy = true;
        Attach(*database, preview);
        CmdSetInputOptions(kInputRefuseEmpty, "Reference");
        result = CmdGetAngle(&base, Prompt("SP_AngleOr", "请输入旋转角度或者[参照角(R)]").c_str(), angle, text);
    }
    if (result == CMD_KEYWORD && EqualsIgnoringAsciiCase(text, "Reference")) {
        double reference = 0.0;
        if (CmdGetAngle(nullptr, Prompt("SP_RefAng", "请输入参照角").c_str(), reference, text) != CMD_OK)
            return CMD_OK;
        preview.SetReferenceAngle(reference);
        preview.mode = TransformPreview::kRotateByReference;
        Attach(*database, preview);
        double newAngle = 0.0;
        if (CmdGetAngle(&base, Prompt("SP_RefNewAng", "请指定新角度").c_str(), newAngle, text) != CMD_OK)
            return CMD_OK;
        angle = newAngle - reference;
        result = CMD_OK;
    }
    if (result != CMD_OK)
        return CMD_OK;
    AffineMatrix matrix;
    matrix.SetRotationAbout(base.x, base.y, angle);
    if (copy) {
        database->View().SetDragging(false);
        auto* undo = new EntityUndoRecord;
        undo->label = "ROTATE";
        database->PushUndo(undo);
        AddTransformedCopies(*database, set, matrix, *undo);
    } else {
        TransformSet(*database, set, matrix, "ROTATE");
    }
    Finish(*database, set);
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
    if (!SelectAndBase(*database, "请选取要缩放的图形对象", "请输入基准点", set, base))
        return CMD_OK;
    TransformPreview preview;
    ShowPreview(*database, preview, set, base, TransformPreview::kScale);
    constexpr InputFlags kPositive = kInputRefuseZero | kInputRefuseNegative;
    double factor = 1.0;
    std::string text;
    CmdSetInputOptions(kPositive, "Reference");
    CommandResult result = CmdGetDistance(&base, Prompt("SP_SC", "请输入比例或者[参照(R)]").c_str(), factor, text);
    if (result == CMD_KEYWORD) {
        double reference = 0.0;
        CmdSetInputOptions(kPositive, nullptr);
        if (CmdGetDistance(nullptr, Prompt("SP_RefLen", "请输入参照长度").c_str(), reference, text) != CMD_OK)
            return CMD_OK;
        preview.refLength = reference;
        preview.mode = TransformPreview::kScaleByReference;
        Attach(*database, preview);
        double newLength = 0.0;
        CmdSetInputOptions(kPositive, nullptr);
        if (CmdGetDistance(&base, Prompt("SP_NewLen", "请指定新的长度").c_str(), newLength, text) != CMD_OK)
            return CMD_OK;
        factor = newLength / reference;
        result = CMD_OK;
    }
    if (result != CMD_OK)
        return CMD_OK;
    AffineMatrix matrix;
    matrix.SetScaleAbout(base.x, base.y, factor);
    TransformSet(*database, set, matrix, "SCALE");
    Finish(*database, set);
    return CMD_OK;
}

CommandResult ExplodeCommand()
{
    HandleArray set;
    CmdSelectObjects("请选取要分解的块插入或代理图图元:", nullptr, 0, nullptr, false, false, set);
    return CMD_OK;
}
