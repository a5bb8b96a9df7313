#include "commands/LineCommand.h"

#include "drawing/DrawingDatabase.h"
#include "drawing/EntityUndoRecord.h"
#include "drawing/GxBlock.h"
#include "drawing/GxLayerList.h"
#include "drawing/GxLine.h"
#include "drawing/LanguageTable.h"
#include "engine/CommandApi.h"
#include "engine/CommandEngine.h"
#include "engine/SessionContext.h"

#include <memory>
#include <string>

namespace {

constexpr const char* kLineName = "LINE";
constexpr const char* kLineLayer = "0";

std::string Prompt(const char* key, const char* defaultText)
{
    return GetLangString(key, defaultText, true) + ":";
}

// Makes one segment by the steps every drawing command follows; false when the drawing has no Model
// block to take it.
bool AddSegment(DrawingDatabase& database, EntityUndoRecord& undo, const Point2d& start, const Point2d& end)
{
    GxBlock* model = database.CurrentBlock();
    if (!model)
        return false;
    auto line = std::make_unique<GxLine>(start, end);
    database.AssignCurrentLayer(line.get());
    // A drawing without layer "0" keeps the current layer.
    if (GxLayerList* layers = database.LayerList()) {
        if (GxLayer* layer = layers->FindLayer(kLineLayer))
            line->SetLayer(layer);
    }
    GxLine* added = line.get();
    if (!model->AddEntity(added))
        return false;
    line.release();
    undo.AddEntity(added, EntityUndoRecord::kAdded);
    database.RedrawEntity(added->Handle());
    if (CommandEngine* engine = database.Engine())
        engine->RefreshView(true);
    return true;
}

}  // namespace

CommandResult LineCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return CMD_OK;
    CmdPrintf("%s", kLineName);

    Point2d first;
    std::string text;
    if (CmdGetPoint(nullptr, Prompt("Line_1P", "请输入直线段起点").c_str(), first, text) != CMD_OK)
        return CMD_OK;

    Point2d last = first;
    std::string prompt = Prompt("Line_2P", "请输入直线段终点");
    auto undo = std::make_unique<EntityUndoRecord>();
    int32_t segments = 0;
    CommandResult result = CMD_OK;
    for (;;) {
        Point2d next;
        result = CmdGetPoint(&last, prompt.c_str(), next, text);
        if (result != CMD_OK)
            break;
        if (AddSegment(*database, *undo, last, next))
            ++segments;
        last = next;
        if (segments >= 2) {
            CmdSetInputOptions(0, "Close");
            prompt = Prompt("Line_2p_Cl", "请输入直线段终点或者[闭合(C)]");
        }
    }
    // "Close" is the only keyword that can have been offered.
    if (result == CMD_KEYWORD)
        AddSegment(*database, *undo, last, first);

    if (!undo->Nodes().empty()) {
        undo->label = kLineName;
        database->PushUndo(undo.release());
    }
    return CMD_OK;
}
