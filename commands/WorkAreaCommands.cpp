/*
 * Sets, clears and shows the work area, which the drawing keeps as its extents, and sets the
 * export origin through SetWorkAreaCentre. HasWorkArea decides from those extents whether there is
 * a work area, so clearing and showing both refuse when either span is below kMinimumSpan.
 * WorkAreaCommand holds the corners the user gives to the same minimum.
 */
#include "commands/WorkAreaCommands.h"

#include "commands/CommandSteps.h"
#include "display/ViewContext.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/Preference.h"
#include "drawing/SnapFeature.h"
#include "drawing/StringHelpers.h"
#include "engine/CommandApi.h"
#include "engine/CommandEngine.h"
#include "engine/CommandFrame.h"
#include "platform/Messages.h"

#include <cmath>
#include <string>

namespace {

// A work area narrower than this in x or in y counts as none.
constexpr double kMinimumSpan = 1.0;
// The view shows the work area with a margin of half a percent on each side.
constexpr double kShowMargin = 1.01;

bool HasWorkArea(const DrawingDatabase& database, Point2d& minimum, Point2d& maximum)
{
    database.GetExtents(minimum, maximum);
    // Extents (0,0)-(100,0.5) have a y span of 0.5 and count as no work area.
    return maximum.x - minimum.x >= kMinimumSpan && maximum.y - minimum.y >= kMinimumSpan;
}

}  // namespace

CommandResult SetOriginCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return CMD_OK;
    // Snapping on, to end points, centres and intersections, whatever the user had chosen.
    OnUiThread(*database, [] { GetPreference().OSnapMode = kSnapEndPoint | kSnapCenter | kSnapIntersection; });
    // The frame is posted WM_CAD_INIT_PANES after the snapping preference has been changed.
    if (CommandEngine* engine = database->Engine())
        engine->PostToFrame(WM_CAD_INIT_PANES);

    Point2d origin;
    std::string text;
    if (CmdGetPoint(nullptr, LangText("WA_Origin", "请输入导出时的参照基准点:").c_str(), origin, text) == CMD_OK) {
        database->SetWorkAreaCentre(origin);
        // The export's coordinates count from here: the user sees where it is now.
        CmdPrint("DXF Origin: X=" + FormatRealTrimmed(origin.x, 4) + ", Y=" + FormatRealTrimmed(origin.y, 4));
    }
    return CMD_OK;
}

CommandResult WorkAreaCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return CMD_OK;
    // Asks again until both spans reach kMinimumSpan; cancelling either prompt ends the command
    // with nothing set. Corners (0,0) and (5,0.5) get the message and a new request for a pair.
    for (;;) {
        Point2d first, second;
        std::string text;
        if (CmdGetPoint(nullptr, LangText("WA_First", "请输入工作区域的第一点:").c_str(), first, text) != CMD_OK)
            return CMD_OK;
        if (CmdGetCorner(first, LangText("WA_Second", "请输入工作区域的第二点:").c_str(), second, text) != CMD_OK)
            return CMD_OK;
        if (std::fabs(first.x - second.x) >= kMinimumSpan && std::fabs(first.y - second.y) >= kMinimumSpan) {
            database->SetExtents(first, second);
            return CMD_OK;
        }
        CmdMessageBox(LangText("WA_TooSmall", "工作区域太小，请重新设置!").c_str(), MB_OK, 0);
    }
}

CommandResult ClearWorkAreaCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    Point2d minimum, maximum;
    if (!database)
        return CMD_OK;
    if (!HasWorkArea(*database, minimum, maximum)) {
        CmdBeepPrint(LangText("WA_NoneToClear", "当前没有工作区域!").c_str());
        return CMD_OK;
    }
    // Only a Yes answer clears the extents.
    if (CmdMessageBox(LangText("WA_ClearAsk", "确实要清除工作区域吗?").c_str(), MB_YESNO, 0) == IDYES) {
        database->ClearExtents();
        RefreshView(*database, false);
    }
    return CMD_OK;
}

CommandResult ShowWorkAreaCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    Point2d minimum, maximum;
    if (!database)
        return CMD_OK;
    if (!HasWorkArea(*database, minimum, maximum)) {
        CmdBeepPrint(LangText("WA_None", "没有工作区域!").c_str());
        return CMD_OK;
    }
    // Extents (0,0)-(100,50) give centre (50,25), half sizes 50.5 and 25.25, and the window
    // (-0.5,-0.25)-(100.5,50.25).
    const Point2d centre((minimum.x + maximum.x) / 2.0, (minimum.y + maximum.y) / 2.0);
    const double halfWidth = (maximum.x - minimum.x) * kShowMargin / 2.0;
    const double halfHeight = (maximum.y - minimum.y) * kShowMargin / 2.0;
    OnViewThread(*database, [&](ViewContext& view) {
        view.Transform().ZoomWindow(Point2d(centre.x - halfWidth, centre.y - halfHeight),
                                    Point2d(centre.x + halfWidth, centre.y + halfHeight));
    });
    RefreshView(*database, true);
    return CMD_OK;
}
