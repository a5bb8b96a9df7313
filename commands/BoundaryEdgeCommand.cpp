/*
 * Runs the shared Trim and Extend dialogue. The selected entities' boundary curves are collected
 * once and serve as the edges for every pick. Each pick runs the caller's action through ApplyPick
 * into a fresh EntityUndoRecord, and each record that holds changes joins one UndoGroup. The
 * "Undo" keyword pops the newest record from that group, and the group is pushed to the database
 * as a single step when the loop ends. The edge-mode preference is read again at each pick, so an
 * "Extend" or "Noextend" answer applies from the next pick on.
 */
#include "commands/BoundaryEdgeCommand.h"

#include "commands/CommandSteps.h"
#include "display/ViewContext.h"
#include "drawing/AffineMatrix.h"
#include "drawing/BoundaryCurveArray.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/EntityUndoRecord.h"
#include "drawing/GxBlock.h"
#include "drawing/GxEntity.h"
#include "drawing/HandleArray.h"
#include "drawing/LanguageTable.h"
#include "drawing/Preference.h"
#include "drawing/UndoGroup.h"
#include "engine/AsciiCase.h"
#include "engine/CommandApi.h"
#include "engine/Selection.h"
#include "engine/SelectionFilter.h"
#include "engine/SessionContext.h"

#include <memory>
#include <string>

namespace {

// The edges of the selected entities, visited from the last selected to the first.
void CollectEdges(DrawingDatabase& database, const HandleArray& selected, BoundaryCurveArray& edges)
{
    GxBlock* model = database.CurrentBlock();
    if (!model)
        return;
    // An identity matrix passes the curves on in the coordinates the entities store.
    const AffineMatrix identity;
    for (int32_t i = selected.Count() - 1; i >= 0; --i) {
        // Handles that no longer resolve in the current block are skipped.
        if (const GxEntity* entity = model->FindEntity(selected[i]))
            entity->GetBoundaryCurves(identity, edges);
    }
}

bool ExtendEdges()
{
    // Any nonzero edge mode means extending the edges.
    return GetPreference().EdgeMode != 0;
}

// "Extend", "Noextend" or "Undo" (the newest pick of the group taken back).
void ApplyKeyword(DrawingDatabase& database, const std::string& keyword, UndoGroup& group)
{
    if (EqualsIgnoringAsciiCase(keyword, "Extend")) {
        GetPreference().EdgeMode = 1;
    } else if (EqualsIgnoringAsciiCase(keyword, "Noextend")) {
        GetPreference().EdgeMode = 0;
    } else if (EqualsIgnoringAsciiCase(keyword, "Undo")) {
        if (UndoRecord* newest = group.Newest()) {
            newest->Undo(database);
            // The record is undone before it leaves the group; an empty group does nothing.
            group.RemoveLast();
            RefreshView(database, true);
        }
    }
}

// One pick: the action on the picked entity, its changes shown, its record filed when it holds any.
void ApplyPick(DrawingDatabase& database, ObjectHandle handle, const Point2d& pick, const BoundaryCurveArray& edges,
               const BoundaryEdgeTexts& texts, const BoundaryEdgeAction& action, UndoGroup& group)
{
    auto undo = std::make_unique<EntityUndoRecord>();
    HandleArray changed;
    GxBlock* model = database.CurrentBlock();
    GxEntity* entity = model ? model->FindEntity(handle) : nullptr;
    // The refusal is printed when the entity is gone or the action declines. Any changes it still
    // reports are redrawn and filed below.
    if (!entity || !action(*entity, pick, edges, ExtendEdges(), database, *undo, changed))
        CmdBeepPrint((GetLangString(texts.refuseKey, texts.refuseDefault, true) + "!").c_str());
    if (!changed.IsEmpty()) {
        database.RedrawEntities(changed);
        RefreshView(database, true);
    }
    if (!undo->Nodes().empty())
        group.Add(undo.release());
}

}  // namespace

CommandResult RunBoundaryEdgeCommand(const BoundaryEdgeTexts& texts, std::initializer_list<const char*> pickClasses,
                                     const BoundaryEdgeAction& action)
{
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return CMD_OK;
    HandleArray selected;
    const std::string selectPrompt = LangPrompt(texts.selectKey, texts.selectDefault);
    if (CmdSelectObjects(selectPrompt.c_str(), nullptr, 0, nullptr, true, false, selected) != CMD_OK)
        return CMD_OK;
    BoundaryCurveArray edges;
    CollectEdges(*database, selected, edges);
    // Without boundary curves there is nothing to cut or extend against, so the command ends after
    // the message.
    if (edges.IsEmpty()) {
        CmdBeepPrint((GetLangString("NO_EG", "没有有效边界", true) + "!").c_str());
        return CMD_OK;
    }
    if (ExtendEdges())
        CmdPrint(GetLangString("Trim_Mode_E", "当前边界模式是延伸边界模式", true));
    else
        CmdPrint(GetLangString("Trim_Mode_NE", "当前边界模式是不延伸边界模式", true));

    EntityFilter filter;
    for (const char* className : pickClasses)
        filter.AddClassName(className);
    auto group = std::make_unique<UndoGroup>();
    group->label = texts.undoName;
    Point2d pick;
    for (;;) {
        // The edge entities are highlighted again before each pick.
        database->View().SetSelection(selected, true);
        std::string prompt;
        // "Undo" is offered only after some pick has filed a record.
        if (group->IsEmpty()) {
            CmdSetInputOptions(0, "Extend Noextend");
            prompt = GetLangString(texts.pickKey, texts.pickDefault, true);
        } else {
            CmdSetInputOptions(0, "Extend Noextend Undo");
            prompt = GetLangString(texts.pickWithUndoKey, texts.pickWithUndoDefault, true);
        }
        ObjectHandle handle;
        std::string keyword;
        const CommandResult result =
            CmdPickFilteredEntity(prompt.c_str(), pick, &filter, true, false, handle, keyword);
        if (result == CMD_KEYWORD)
            ApplyKeyword(*database, keyword, *group);
        else if (result == CMD_OK)
            ApplyPick(*database, handle, pick, edges, texts, action, *group);
        else
            break;
    }
    if (!group->IsEmpty())
        database->PushUndo(group.release());
    return CMD_OK;
}
