#include "commands/ChamferCommand.h"

#include "commands/CommandSteps.h"
#include "commands/LangTextFormat.h"
#include "drawing/Angle.h"
#include "drawing/CommandSettings.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/EntityUndoRecord.h"
#include "drawing/Geometry.h"
#include "drawing/GxBlock.h"
#include "drawing/GxLine.h"
#include "drawing/HandleArray.h"
#include "drawing/Intersections.h"
#include "drawing/LanguageTable.h"
#include "drawing/StringHelpers.h"
#include "engine/AsciiCase.h"
#include "engine/CommandApi.h"
#include "engine/Selection.h"
#include "engine/SelectionFilter.h"
#include "engine/SessionContext.h"

#include <memory>
#include <string>

namespace {

double Dot(const Point2d& u, const Point2d& v)
{
    return u.x * v.x + u.y * v.y;
}

Point2d Minus(const Point2d& a, const Point2d& b)
{
    return Point2d(a.x - b.x, a.y - b.y);
}

std::string Text(const char* key, const char* defaultText)
{
    return GetLangString(key, defaultText, true);
}

std::string ModeText(const CommandSettings& settings)
{
    return settings.trimMode ? Text("Flt_Tr", "修剪") : Text("Flt_N_Tr", "不修剪");
}

// "<value>:" after the text, the value with the decimals given.
std::string WithDefault(const std::string& text, double value, int16_t decimals)
{
    return text + "<" + FormatReal(value, decimals) + ">:";
}

// The point at the distance from the corner along the line, towards the pick's foot (or, with the
// foot at the corner, towards B, else A).
Point2d PointTowardsPick(const Point2d& corner, const Point2d& foot, const Point2d& a, const Point2d& b,
                         double distance)
{
    // The direction comes from the corner towards the foot, falling back to B and then A when the
    // foot lies on the corner. This keeps the distance measured along the line.
    const Point2d& direction = !ArePointsClose(foot, corner) ? foot : !ArePointsClose(b, corner) ? b : a;
    return PointOnCircle(corner, distance, VectorAngle(corner, direction));
}

Point2d Foot(const Point2d& pick, const Point2d& a, const Point2d& b)
{
    Point2d foot = pick;
    PerpendicularFoot(pick, a, b, foot);
    return foot;
}

// The distance method: c1 at distance 1 from the corner on line 1, c2 at distance 2 on line 2.
bool ChamferByDistances(const Point2d& a1, const Point2d& b1, const Point2d& pick1, const Point2d& a2,
                        const Point2d& b2, const Point2d& pick2, const CommandSettings& settings,
                        const Point2d& corner, Point2d& c1, Point2d& c2)
{
    // A distance of zero or below leaves the end at the corner and skips the side check. Otherwise
    // the end must lie on the pick's side and short of that side's far end, or the chamfer is
    // refused.
    c1 = corner;
    if (settings.chamferDistance1 > 0.0) {
        const Point2d foot = Foot(pick1, a1, b1);
        c1 = PointTowardsPick(corner, foot, a1, b1, settings.chamferDistance1);
        if (!PointOnPickedSide(a1, b1, foot, c1, corner))
            return false;
    }
    c2 = corner;
    if (settings.chamferDistance2 <= 0.0)
        return true;
    const Point2d foot = Foot(pick2, a2, b2);
    c2 = PointTowardsPick(corner, foot, a2, b2, settings.chamferDistance2);
    return PointOnPickedSide(a2, b2, foot, c2, corner);
}

// The angle method: c1 at the length from the corner on line 1; the chamfer leaves it at the angle
// to line 1, turned towards the side of line 2's pick, and ends on line 2.
bool ChamferByAngle(const Point2d& a1, const Point2d& b1, const Point2d& pick1, const Point2d& a2, const Point2d& b2,
                    const Point2d& pick2, const CommandSettings& settings, const Point2d& corner, Point2d& c1,
                    Point2d& c2)
{
    const Point2d foot1 = Foot(pick1, a1, b1);
    c1 = corner;
    if (settings.chamferLength > 0.0) {
        c1 = PointTowardsPick(corner, foot1, a1, b1, settings.chamferLength);
        if (!PointOnPickedSide(a1, b1, foot1, c1, corner))
            return false;
    }
    const Point2d& from = !ArePointsClose(foot1, corner) ? foot1 : !ArePointsClose(a1, corner) ? a1 : b1;
    const double alongLine1 = VectorAngle(from, corner);
    const double direction = PointSideOfLine(pick2, from, corner) == 1 ? alongLine1 + settings.chamferAngle
                                                                       : alongLine1 - settings.chamferAngle;
    if (!IntersectLines(c1, PointOnCircle(c1, 1.0, direction), a2, b2, kLinesUnlimited, c2))
        return false;
    return PointOnPickedSide(a2, b2, Foot(pick2, a2, b2), c2, corner);
}

// The keyword's questions; false when the answer ends the command.
bool AskDistances(CommandSettings& settings)
{
    // An empty answer (CMD_NONE) keeps the current value, and a negative value is ignored. Any
    // other result than OK or NONE ends the command.
    double value = 0.0;
    std::string text;
    std::string prompt = WithDefault(Text("Cham_Ask4", "指定第一个倒角距离"), settings.chamferDistance1, 2);
    CommandResult result = CmdGetDistance(nullptr, prompt.c_str(), value, text);
    if (result == CMD_OK && value >= 0.0)
        settings.chamferDistance1 = value;
    else if (result != CMD_OK && result != CMD_NONE)
        return false;
    prompt = WithDefault(Text("Cham_Ask5", "指定第二个倒角距离"), settings.chamferDistance1, 2);
    result = CmdGetDistance(nullptr, prompt.c_str(), value, text);
    if (result == CMD_OK && value >= 0.0)
        settings.chamferDistance2 = value;
    else if (result == CMD_NONE)
        settings.chamferDistance2 = settings.chamferDistance1;
    // Answering the distance questions also switches to the distance method.
    settings.chamferMethod = 0;
    return true;
}

// The angle is shown and typed in degrees and kept in radians.
bool AskLengthAndAngle(CommandSettings& settings)
{
    double value = 0.0;
    std::string text;
    std::string prompt = WithDefault(Text("Cham_Ask6", "指定第一条直线的倒角长度"), settings.chamferLength, 2);
    const CommandResult result = CmdGetDistance(nullptr, prompt.c_str(), value, text);
    if (result == CMD_OK && value >= 0.0)
        settings.chamferLength = value;
    else if (result != CMD_OK && result != CMD_NONE)
        return false;
    prompt = WithDefault(Text("Cham_Ask7", "指定第一条直线的倒角角度"), settings.chamferAngle * kRadiansToDegrees, 4);
    if (CmdGetAngle(nullptr, prompt.c_str(), value, text) == CMD_OK) {
        // This reduces the angle into [0, π): for example, -π/6 becomes 5π/6 and 7π/6 becomes π/6.
        // A failed or empty angle request keeps the stored angle.
        while (value < 0.0)
            value += kPi;
        while (value >= kPi)
            value -= kPi;
        settings.chamferAngle = value;
    }
    settings.chamferMethod = 1;
    return true;
}

// A keyword of the list, asked for with the prompt; CMD_OK with it, or how the request ended.
CommandResult AskKeyword(const std::string& prompt, const char* keywords, std::string& keyword)
{
    // The keyword list, separated by spaces, is set just before each keyword request.
    CmdSetInputOptions(0, keywords);
    std::string text;
    return CmdGetKeyword(prompt.c_str(), keyword, text);
}

bool AskTrimMode(CommandSettings& settings)
{
    std::string keyword;
    const std::string prompt =
        Text("Flt_Ask4", "输入修剪模式选项 [修剪(T)/不修剪(N)]") + " <" + ModeText(settings) + ">:";
    const CommandResult result = AskKeyword(prompt, "Trim No", keyword);
    // Any accepted keyword other than Trim turns trimming off. An empty answer keeps the mode, and
    // any other result ends the command.
    if (result == CMD_OK)
        settings.trimMode = EqualsIgnoringAsciiCase(keyword, "Trim") ? 1 : 0;
    return result == CMD_OK || result == CMD_NONE;
}

bool AskMethod(CommandSettings& settings)
{
    std::string keyword;
    const std::string prompt = settings.chamferMethod == 1
                                   ? Text("Cham_Ask9", "输入修剪方法 [距离(D)/角度(A)] <角度>:")
                                   : Text("Cham_Ask8", "输入修剪方法 [距离(D)/角度(A)] <距离>:");
    const CommandResult result = AskKeyword(prompt, "Distance Angle", keyword);
    // An accepted keyword other than Distance selects the angle method.
    if (result == CMD_OK)
        settings.chamferMethod = EqualsIgnoringAsciiCase(keyword, "Distance") ? 0 : 1;
    return result == CMD_OK || result == CMD_NONE;
}

bool ApplyKeyword(const std::string& keyword, CommandSettings& settings)
{
    if (EqualsIgnoringAsciiCase(keyword, "Distance"))
        return AskDistances(settings);
    if (EqualsIgnoringAsciiCase(keyword, "Angle"))
        return AskLengthAndAngle(settings);
    if (EqualsIgnoringAsciiCase(keyword, "Trim"))
        return AskTrimMode(settings);
    if (EqualsIgnoringAsciiCase(keyword, "mEthod"))
        return AskMethod(settings);
    // An unknown keyword leaves the settings unchanged, and the pick loop asks again.
    return true;
}

void PrintSettings(const CommandSettings& settings)
{
    // The angle is kept in radians and printed in degrees. The angle method shows 2 decimals, and
    // the distance method shows 4.
    if (settings.chamferMethod == 1) {
        CmdPrint(FormatLangText(Text("Cham_Ask2", "%s 当前倒角距离 = %-.2f, 角度 = %-.2f"),
                                {ModeText(settings), settings.chamferLength, settings.chamferAngle * kRadiansToDegrees}));
    } else {
        CmdPrint(FormatLangText(Text("Cham_Ask1", "%s 当前倒角距离1 = %-.4f, 距离 2 = %-.4f"),
                                {ModeText(settings), settings.chamferDistance1, settings.chamferDistance2}));
    }
}

}  // namespace

bool PointOnPickedSide(const Point2d& a, const Point2d& b, const Point2d& picked, const Point2d& target,
                       const Point2d& corner)
{
    // With the pick on the corner, the target's own direction stands in for the pick side.
    const Point2d w = Minus(target, corner);
    const Point2d v = ArePointsClose(picked, corner) ? w : Minus(picked, corner);
    const double d = Dot(v, w);
    // A negative d means the target lies across the corner from the pick.
    if (d < 0.0)
        return false;
    const double e = Dot(v, Minus(a, corner));
    const double g = Dot(v, Minus(b, corner));
    // E and g project the ends onto the pick's direction, and the larger one is the far end on the
    // pick side. It must lie beyond the corner and beyond the target; all three products share the
    // factor |v|. Example: corner (0,0), A (-5,0), B (10,0), pick (4,0) give e = -20 and g = 40;
    // target (3,0) gives d = 12 (true), and target (12,0) gives d = 48 (false).
    if (e > g)
        return e > 0.0 && d < e;
    return g > 0.0 && d < g;
}

void MoveLineEndToPoint(GxLine& line, const Point2d& corner, const Point2d& target)
{
    const Point2d start = line.Start();
    const Point2d end = line.End();
    // With the target on the corner, the end nearer the corner is brought to it.
    if (ArePointsClose(target, corner)) {
        if (PointDistance(start, corner) < PointDistance(end, corner))
            line.SetStart(corner);
        else
            line.SetEnd(corner);
        return;
    }
    const Point2d u = Minus(target, corner);
    const double a = Dot(u, Minus(start, corner));
    const double b = Dot(u, Minus(end, corner));
    // An end whose projection onto corner→target is at most the tolerance lies at the corner or
    // past it. That end is the one cut back to the target.
    const bool startBeyond = a <= kGeometryTolerance;
    const bool endBeyond = b <= kGeometryTolerance;
    if (startBeyond && endBeyond)
        return;
    if (startBeyond)
        line.SetStart(target);
    else if (endBeyond)
        line.SetEnd(target);
    else if (a < b)
        line.SetStart(target);
    else
        line.SetEnd(target);
}

bool ComputeChamfer(const Point2d& a1, const Point2d& b1, const Point2d& pick1, const Point2d& a2, const Point2d& b2,
                    const Point2d& pick2, const CommandSettings& settings, Point2d& c1, Point2d& c2, Point2d& corner)
{
    // Lines that do not cross, such as parallel ones, give no corner and no chamfer.
    if (!IntersectLines(a1, b1, a2, b2, kLinesUnlimited, corner))
        return false;
    if (settings.chamferMethod == 1)
        return ChamferByAngle(a1, b1, pick1, a2, b2, pick2, settings, corner, c1, c2);
    return ChamferByDistances(a1, b1, pick1, a2, b2, pick2, settings, corner, c1, c2);
}

void ChamferLines(GxLine& line1, const Point2d& pick1, GxLine& line2, const Point2d& pick2,
                  DrawingDatabase& database)
{
    const CommandSettings& settings = database.Settings();
    Point2d c1, c2, corner;
    if (!ComputeChamfer(line1.Start(), line1.End(), pick1, line2.Start(), line2.End(), pick2, settings, c1, c2,
                        corner)) {
        CmdPrint(LangText("Cham_Fail", "倒角参数不合适，不能倒角！"));
        return;
    }
    auto undo = std::make_unique<EntityUndoRecord>();
    HandleArray changed;
    // When both ends meet at one point, as with both distances zero, no chamfer line is added;
    // trim mode still takes the lines to the corner.
    if (!ArePointsClose(c1, c2)) {
        // The unique_ptr owns the clone until the block accepts it, then releases it. If adding
        // fails, the clone is destroyed.
        std::unique_ptr<GxObject> clone = line1.Clone();
        auto* chamfer = static_cast<GxLine*>(clone.get());
        chamfer->SetStart(c1);
        chamfer->SetEnd(c2);
        GxBlock* model = database.CurrentBlock();
        if (model && model->AddEntity(chamfer)) {
            clone.release();
            undo->AddEntity(chamfer, EntityUndoRecord::kAdded);
            changed.Add(chamfer->Handle());
        }
    }
    if (settings.trimMode) {
        // Both lines enter the record before MoveLineEndToPoint changes them.
        undo->AddEntity(&line1, EntityUndoRecord::kModified);
        undo->AddEntity(&line2, EntityUndoRecord::kModified);
        MoveLineEndToPoint(line1, corner, c1);
        MoveLineEndToPoint(line2, corner, c2);
        changed.Add(line1.Handle());
        changed.Add(line2.Handle());
    }
    // The undo step is pushed and the changed handles redrawn only after every edit.
    PushUndoStep(database, std::move(undo), "CHAMFER");
    database.RedrawEntities(changed);
    RefreshView(database, true);
}

CommandResult ChamferCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    // Without a current drawing, the command ends quietly.
    if (!database)
        return CMD_OK;
    CommandSettings& settings = database->Settings();
    PrintSettings(settings);
    EntityFilter filter;
    // Only lines can be picked.
    filter.AddClassName("GxLine");

    Point2d pick1;
    ObjectHandle first;
    // Each keyword runs its questions, and then the first pick is asked again. A failed question
    // or any result other than a pick or keyword ends the command.
    for (;;) {
        CmdSetInputOptions(0, "Distance Angle Trim mEthod");
        std::string keyword;
        const std::string prompt = Text("Cham_Ask3", "选择第一条直线或者[距离(D)/角度(A)/修剪(T)/方式(E)]:");
        const CommandResult result = CmdPickFilteredEntity(prompt.c_str(), pick1, &filter, true, false, first, keyword);
        if (result == CMD_OK)
            break;
        if (result != CMD_KEYWORD || !ApplyKeyword(keyword, settings))
            return CMD_OK;
    }
    Point2d pick2;
    ObjectHandle second;
    std::string text;
    const std::string prompt = LangPrompt("Cham_Ask10", "选择第二条直线");
    if (CmdPickFilteredEntity(prompt.c_str(), pick2, &filter, true, false, second, text) != CMD_OK)
        return CMD_OK;
    GxBlock* model = database->CurrentBlock();
    // An entity that is missing or not a line leaves the drawing unchanged.
    auto* line1 = model ? dynamic_cast<GxLine*>(model->FindEntity(first)) : nullptr;
    auto* line2 = model ? dynamic_cast<GxLine*>(model->FindEntity(second)) : nullptr;
    if (line1 && line2)
        ChamferLines(*line1, pick1, *line2, pick2, *database);
    return CMD_OK;
}
