/*
 * Reads a first point; then each further point adds a segment from the previous one, all into one
 * undo record that is pushed at the end. Once two segments exist, "Close" is offered, and choosing
 * it adds a last segment back to the first point.
 */
#include "commands/LineCommand.h"

#include "commands/CommandSteps.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/EntityUndoRecord.h"
#include "drawing/GxLine.h"
#include "engine/CommandApi.h"

#include <memory>
#include <string>

namespace {

constexpr const char* kLineName = "LINE";
constexpr const char* kLineLayer = "0";

// One segment by the drawing commands' steps, shown at once.
bool AddSegment(DrawingDatabase& database, EntityUndoRecord& undo, const Point2d& start, const Point2d& end)
{
    if (!AddNewEntity(database, undo, std::make_unique<GxLine>(start, end), kLineLayer))
        return false;
    RefreshView(database, true);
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
    if (CmdGetPoint(nullptr, LangPrompt("Line_1P", "请输入直线段起点").c_str(), first, text) != CMD_OK)
        return CMD_OK;

    Point2d last = first;
    std::string prompt = LangPrompt("Line_2P", "请输入直线段终点");
    auto undo = std::make_unique<EntityUndoRecord>();
    int32_t segments = 0;
    CommandResult result = CMD_OK;
    for (;;) {
        Point2d next;
        result = CmdGetPoint(&last, prompt.c_str(), next, text);
        // Enter, a cancel or the keyword all stop the loop; only the keyword closes the chain
        // below.
        if (result != CMD_OK)
            break;
        if (AddSegment(*database, *undo, last, next))
            ++segments;
        // The chain moves to the entered point even when its segment could not be added.
        last = next;
        if (segments >= 2) {
            CmdSetInputOptions(0, "Close");
            prompt = LangPrompt("Line_2p_Cl", "请输入直线段终点或者[闭合(C)]");
        }
    }
    // "Close" is the only keyword that can have been offered.
    if (result == CMD_KEYWORD)
        AddSegment(*database, *undo, last, first);

    PushUndoStep(*database, std::move(undo), kLineName);
    return CMD_OK;
}
