/*
 * Builds axis-parallel rectangles from user input and adds each one as four lines through one
 * shared helper. The rectangle command asks for a first corner or takes the Center keyword. It
 * sets the jig's base and mode and links the jig before the second request, so the drag shows the
 * shape, and then hands on two corners. The circle variant picks an arc or circle, measures its
 * box and hands those corners on instead. A cancelled or failed request ends the command with
 * nothing added.
 */
#include "commands/RectangleCommand.h"

#include "commands/CommandSteps.h"
#include "commands/RectangleJig.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/EntityUndoRecord.h"
#include "drawing/Geometry.h"
#include "drawing/GxArc.h"
#include "drawing/GxBlock.h"
#include "drawing/GxLine.h"
#include "engine/CommandApi.h"
#include "engine/Selection.h"
#include "engine/SelectionFilter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

constexpr const char* kRectangleName = "Rectangle";
constexpr const char* kRectangleLayer = "0";

// The four lines of the box in their fixed order (top, left, bottom, right), one undo step, shown once.
void AddRectangle(DrawingDatabase& database, const Point2d& corner1, const Point2d& corner2)
{
    // The corners may come in any order, and min and max make the sides independent of it; for
    // example, corners (5,1) and (2,4) give x from 2 to 5 and y from 1 to 4.
    const double xmin = std::min(corner1.x, corner2.x);
    const double xmax = std::max(corner1.x, corner2.x);
    const double ymin = std::min(corner1.y, corner2.y);
    const double ymax = std::max(corner1.y, corner2.y);
    const Point2d sides[4][2] = {
        {{xmin, ymax}, {xmax, ymax}},
        {{xmin, ymax}, {xmin, ymin}},
        {{xmin, ymin}, {xmax, ymin}},
        {{xmax, ymin}, {xmax, ymax}},
    };
    // All four lines go into one record, and the record is pushed only after the last line is
    // added, so the whole box is a single undo step.
    auto undo = std::make_unique<EntityUndoRecord>();
    for (const auto& side : sides)
        AddNewEntity(database, *undo, std::make_unique<GxLine>(side[0], side[1]), kRectangleLayer);
    PushUndoStep(database, std::move(undo), kRectangleName);
    RefreshView(database, true);
}

}  // namespace

CommandResult RectangleCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return CMD_OK;
    RectangleJig jig;
    // Link is called only in the branches below, after base and mode are set, so the jig never
    // draws with the defaults.
    JigLink link(database, jig);
    CmdPrintf("%s", kRectangleName);

    CmdSetInputOptions(0, "Center");
    Point2d first;
    std::string text;
    const std::string firstPrompt = LangPrompt("SP_FIRST_CORNER_OR_CENTER", "请指定第一个角点或[中心点(C)]");
    // CMD_OK gives the first corner and CMD_KEYWORD the Center option; any other result skips both
    // branches and ends the command with nothing drawn.
    const CommandResult result = CmdGetPoint(nullptr, firstPrompt.c_str(), first, text);
    // The prompt is fetched before branching because the corner branch and the centre branch both
    // use it.
    const std::string oppositePrompt = LangPrompt("SP_OPP_CORNER", "请另一个角点");

    if (result == CMD_OK) {
        jig.base = first;
        jig.mode = RectangleJig::kCornerMode;
        link.Link();
        Point2d opposite;
        if (CmdGetCorner(first, oppositePrompt.c_str(), opposite, text) != CMD_OK)
            return CMD_OK;
        AddRectangle(*database, first, opposite);
    } else if (result == CMD_KEYWORD) {
        // "Center" is the only keyword offered.
        Point2d centre;
        if (CmdGetPoint(nullptr, LangPrompt("SP_CENTER", "请指定中心点").c_str(), centre, text) != CMD_OK)
            return CMD_OK;
        jig.base = centre;
        jig.mode = RectangleJig::kCentreMode;
        link.Link();
        Point2d point;
        if (CmdGetPoint(nullptr, oppositePrompt.c_str(), point, text) != CMD_OK)
            return CMD_OK;
        // Always a square: its half side is the larger offset of the point from the centre.
        const double d = std::max(std::fabs(centre.x - point.x), std::fabs(centre.y - point.y));
        // For example, centre (0,0) and point (3,-5) give d = 5, which gives corners (-5,-5) and
        // (5,5).
        AddRectangle(*database, Point2d(centre.x - d, centre.y - d), Point2d(centre.x + d, centre.y + d));
    }
    return CMD_OK;
}

CommandResult RectFromCircleCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return CMD_OK;
    CmdPrintf("%s", kRectangleName);
    EntityFilter arcsAndCircles;
    arcsAndCircles.AddClassName("GxArc");
    arcsAndCircles.AddClassName("GxCircle");
    ObjectHandle picked;
    Point2d point;
    std::string text;
    const std::string prompt = LangPrompt("RE_SEL", "请选择一个园或圆弧");
    // The filter admits only arcs and circles; any result other than CMD_OK, such as a cancel,
    // ends the command.
    if (CmdPickFilteredEntity(prompt.c_str(), point, &arcsAndCircles, false, true, picked, text) != CMD_OK)
        return CMD_OK;

    GxBlock* model = database->CurrentBlock();
    // Without a current block, or if the handle is no longer found, neither cast below matches,
    // and the prompt text is printed instead of drawing a box.
    GxEntity* entity = model ? model->FindEntity(picked) : nullptr;
    Point2d minimum, maximum;
    // An arc is a circle too: it is tested first.
    if (auto* arc = dynamic_cast<GxArc*>(entity)) {
        // The box covers only the arc's own sweep, taken from its start and end angles, not its
        // whole circle.
        GetArcExtents(arc->Centre(), arc->Radius(), arc->StartAngle(), arc->EndAngle(), minimum, maximum);
    } else if (auto* circle = dynamic_cast<GxCircle*>(entity)) {
        const double r = circle->Radius();
        minimum = Point2d(circle->Centre().x - r, circle->Centre().y - r);
        maximum = Point2d(circle->Centre().x + r, circle->Centre().y + r);
    } else {
        CmdPrint(LangText("RE_SEL", "请选择一个园或圆弧"));
        return CMD_OK;
    }
    AddRectangle(*database, minimum, maximum);
    return CMD_OK;
}
