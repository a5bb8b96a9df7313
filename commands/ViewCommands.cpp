/*
 * Carries out the measuring, zoom, pan, regenerate, redraw, undo and redo commands on the current
 * drawing; each returns CMD_OK and does nothing without a drawing. Input comes through the Cmd
 * prompt functions. Every change to the view runs inside OnViewThread on the ViewContext, and a
 * RefreshView follows. Undo and Redo step the database's UndoHistory and report through
 * ReportStep, which also sets the engine's drawingChanged flag.
 */
#include "commands/ViewCommands.h"

#include "commands/CommandSteps.h"
#include "display/ViewContext.h"
#include "drawing/Angle.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/Geometry.h"
#include "drawing/UndoHistory.h"
#include "drawing/UndoRecord.h"
#include "engine/AsciiCase.h"
#include "engine/CommandApi.h"
#include "engine/CommandEngine.h"
#include "platform/NumberText.h"

#include <cmath>
#include <optional>
#include <string>

namespace {

// Two points, the second with a rubber band from the first; false for any other answer.
bool AskTwoPoints(const char* firstDefault, const char* secondDefault, Point2d& first, Point2d& second)
{
    std::string text;
    // A cancelled first point ends the question before the second point is asked.
    if (CmdGetPoint(nullptr, LangPrompt("SP_FIRST_POINT", firstDefault).c_str(), first, text) != CMD_OK)
        return false;
    return CmdGetPoint(&first, LangPrompt("SP_SECOND_POINT", secondDefault).c_str(), second, text) == CMD_OK;
}

std::string CoordinateLine(const char* key, const char* defaultText, const Point2d& point)
{
    // Three decimals, e.g. the key's text followed by ": X = 1.500, Y = -2.000".
    return LangText(key, defaultText) + NumberText::Printf(": X = %-.3f, Y = %-.3f", point.x, point.y);
}

// A zoom factor the view can take: positive and finite (a factor of 1/0 or of NaN would break the window).
bool IsZoomFactor(double n)
{
    // The reciprocal test refuses tiny positives: 1e-310 is positive and finite, but 1/1e-310
    // overflows to infinity.
    return n > 0.0 && std::isfinite(n) && std::isfinite(1.0 / n);
}

void ZoomToWindow(DrawingDatabase& database, const Point2d& corner1, const Point2d& corner2)
{
    OnViewThread(database, [&](ViewContext& view) { view.Transform().ZoomWindow(corner1, corner2); });
    RefreshView(database, true);
}

// The view takes the reciprocal, so n = 2 gives ZoomScale(0.5).
void ZoomByFactor(DrawingDatabase& database, double n)
{
    // n above 1 magnifies: the window shrinks about its centre.
    OnViewThread(database, [n](ViewContext& view) { view.Transform().ZoomScale(1.0 / n); });
    RefreshView(database, true);
}

// "nX": a number above 0 followed by "x" or "X".
std::optional<double> ParseZoomFactor(std::string text)
{
    // "2.5x" becomes "2.5" and then 2.5; a lone "x" leaves nothing, and "-2x" or "0X" fail
    // IsZoomFactor.
    if (text.empty() || (text.back() != 'x' && text.back() != 'X'))
        return std::nullopt;
    text.pop_back();
    if (text.empty())
        return std::nullopt;
    const auto n = NumberText::ParseDouble(text);
    if (!n || !IsZoomFactor(*n))
        return std::nullopt;
    return n;
}

void ZoomWindowFromCorner(DrawingDatabase& database, const Point2d& first)
{
    Point2d second;
    std::string text;
    // Cancelling the opposite corner leaves the view as it was.
    if (CmdGetCorner(first, LangPrompt("SP_OPP_CORNER", "指定对角点").c_str(), second, text) == CMD_OK)
        ZoomToWindow(database, first, second);
}

void ZoomKeyword(DrawingDatabase& database, const std::string& keyword)
{
    std::string text;
    // Keywords are compared ignoring ASCII case. All and Extent both zoom to the extents the view
    // reports; any other keyword does nothing.
    if (EqualsIgnoringAsciiCase(keyword, "All") || EqualsIgnoringAsciiCase(keyword, "Extent")) {
        Point2d minimum, maximum;
        OnViewThread(database, [&](ViewContext& view) { view.GetExtents(minimum, maximum); });
        ZoomToWindow(database, minimum, maximum);
    } else if (EqualsIgnoringAsciiCase(keyword, "Window")) {
        Point2d first;
        if (CmdGetPoint(nullptr, LangPrompt("SP_FIRST_CORNER", "输入第一个角点").c_str(), first, text) == CMD_OK)
            ZoomWindowFromCorner(database, first);
    } else if (EqualsIgnoringAsciiCase(keyword, "Scale")) {
        // The input options refuse empty, zero and negative entries; IsZoomFactor still refuses a
        // value whose reciprocal is infinite.
        CmdSetInputOptions(kInputRefuseEmpty | kInputRefuseZero | kInputRefuseNegative, nullptr);
        double n = 0.0;
        if (CmdGetReal(LangPrompt("SP_SCALE", "请输入缩放比例").c_str(), n, text) == CMD_OK && IsZoomFactor(n))
            ZoomByFactor(database, n);
    } else if (EqualsIgnoringAsciiCase(keyword, "Previous")) {
        bool popped = false;
        // ZoomPrevious reports whether there was an earlier view to go back to; only then is the
        // view refreshed.
        OnViewThread(database, [&](ViewContext& view) { popped = view.Transform().ZoomPrevious(); });
        if (popped)
            RefreshView(database, true);
        else
            CmdPrint(LangText("NO_PRE_VIEW", "没有前一视图") + ".");
    }
}

UndoHistory* HistoryOf(DrawingDatabase* database)
{
    // Lets UndoCommand and RedoCommand test one pointer for both a missing drawing and its
    // history.
    return database ? &database->Undo() : nullptr;
}

// Prints the step's label after the key's text, marks the drawing changed by the step's result and
// refreshes the view.
void ReportStep(DrawingDatabase& database, const char* key, const char* defaultText, const std::string& label,
                bool changed)
{
    // Stored as 1 or 0, replacing whatever value the flag had.
    if (CommandEngine* engine = database.Engine())
        engine->drawingChanged.store(changed ? 1 : 0);
    // An empty label prints nothing, but the view is still refreshed.
    if (!label.empty())
        CmdPrint(LangText(key, defaultText) + ": " + label);
    RefreshView(database, true);
}

}  // namespace

CommandResult DistCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    Point2d first, second;
    if (!database || !AskTwoPoints("请输入第一个点", "请输入第二个点", first, second))
        return CMD_OK;

    const double dx = second.x - first.x;
    const double dy = second.y - first.y;
    // The angle is printed in degrees with four decimals; the distance is printed with eight.
    const double degrees = VectorAngle(first, second) * kRadiansToDegrees;
    const std::string lines[] = {
        CoordinateLine("CO_FIRST_POINT", "第一点坐标是", first),
        CoordinateLine("CO_SECOND_POINT", "第二点坐标是", second),
        LangText("DELTAX", "X 方向增量") + NumberText::Printf(": %-.3f , ", dx) + LangText("DELTAY", "Y 方向增量") +
            NumberText::Printf(": %-.3f, ", dy) + LangText("ANGLE", "角度") + NumberText::Printf(": %-.4f", degrees),
        LangText("DISTANCE", "两点的距离是") + NumberText::Printf(": %-.8f", PointDistance(first, second)),
    };
    std::string report;
    // Each line is printed on its own, while report joins them with newlines, with no trailing
    // newline, for the tooltip.
    for (const std::string& line : lines) {
        CmdPrint(line);
        if (!report.empty())
            report += '\n';
        report += line;
    }
    // Shown beside the cursor as well.
    OnViewThread(*database, [&](ViewContext& view) { view.Snap().SetTooltipText(report.c_str()); });
    RefreshView(*database, false);
    return CMD_OK;
}

CommandResult ZoomCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return CMD_OK;
    // Text input is accepted, so besides points and keywords a typed "nX" reaches this command as
    // CMD_TEXT.
    CmdSetInputOptions(kInputAcceptText, "All Extent Scale Window Previous");
    Point2d corner;
    std::string text;
    const std::string prompt = LangPrompt("ZOOM_HINT", "指定窗口的角点, 输入比例因子nX, 或者[全部(A)/范围(E)/上一个(P)/比例(S)/窗口(W)]");
    const CommandResult result = CmdGetPoint(nullptr, prompt.c_str(), corner, text);
    if (result == CMD_OK) {
        ZoomWindowFromCorner(*database, corner);
    } else if (result == CMD_KEYWORD) {
        ZoomKeyword(*database, text);
    } else if (result == CMD_TEXT && !text.empty()) {
        // Empty text never gets here; text that is not a valid factor prints the input error.
        if (const auto n = ParseZoomFactor(text))
            ZoomByFactor(*database, *n);
        else
            CmdPrint(LangText("INVALID_INPUT", "输入错误!"));
    }
    return CMD_OK;
}

CommandResult PanCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    Point2d first, second;
    if (!database || !AskTwoPoints("第一点", "第二点", first, second))
        return CMD_OK;
    // Two coinciding points would pan by nothing, so the view is left alone.
    if (ArePointsClose(first, second))
        return CMD_OK;
    // The drawing moves on the screen from the first point to the second; the old window stays below
    // for zoom Previous.
    const Point2d offset(first.x - second.x, first.y - second.y);
    OnViewThread(*database, [&](ViewContext& view) { view.Transform().Pan(offset, true); });
    RefreshView(*database, true);
    return CMD_OK;
}

CommandResult RegenCommand()
{
    if (DrawingDatabase* database = GetCurrentDatabase()) {
        database->RegenerateDrawing();
        RefreshView(*database, true);
    }
    return CMD_OK;
}

CommandResult RedrawCommand()
{
    if (DrawingDatabase* database = GetCurrentDatabase())
        RefreshView(*database, true);
    return CMD_OK;
}

CommandResult UndoCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    UndoHistory* history = HistoryOf(database);
    if (!history)
        return CMD_OK;
    // No current record means nothing is left to undo.
    if (!history->Current()) {
        CmdPrint(LangText("NotUndo", "没有 Undo 数据!"));
        return CMD_OK;
    }
    std::string label;
    const bool changed = history->Undo(label);
    ReportStep(*database, "Undo", "取消", label, changed);
    return CMD_OK;
}

CommandResult RedoCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    UndoHistory* history = HistoryOf(database);
    if (!history)
        return CMD_OK;
    const UndoRecord* current = history->Current();
    // With a current record, a redo needs the record after it; without one, when every step has
    // been undone, it needs the first record.
    const bool canRedo = current ? current->next != nullptr : history->First() != nullptr;
    if (!canRedo) {
        CmdPrint(LangText("NotRedo", "没有 Redo 数据!"));
        return CMD_OK;
    }
    std::string label;
    const bool changed = history->Redo(label);
    ReportStep(*database, "Redo", "恢复", label, changed);
    return CMD_OK;
}
