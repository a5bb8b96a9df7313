/*
 * Adds a circle of a given radius tangent to two picked objects. Each pick is reduced to a
 * TangentObject from the entity's first snap record at the pick point. The radius is asked next,
 * with the drawing's stored circle radius as the default. Solve then sends the pair to one of the
 * three CircleTTR functions according to which objects are lines. A found centre becomes a new
 * circle with its own undo step; otherwise a message is printed. Every path of the command returns
 * CMD_OK, so a cancelled pick or a missing solution ends it quietly.
 */
#include "commands/CircleTTRCommand.h"

#include "commands/CommandSteps.h"
#include "commands/FilletGeometry.h"
#include "drawing/AffineMatrix.h"
#include "drawing/Angle.h"
#include "drawing/CommandSettings.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/DynArray.h"
#include "drawing/EntityUndoRecord.h"
#include "drawing/GxBlock.h"
#include "drawing/GxCircle.h"
#include "drawing/LanguageTable.h"
#include "drawing/NewEntityStyle.h"
#include "drawing/SnapFeature.h"
#include "drawing/StringHelpers.h"
#include "engine/CommandApi.h"
#include "engine/Selection.h"
#include "engine/SessionContext.h"

#include <memory>
#include <string>

namespace {

// Distance input that refuses zero and negative values; AskRadius also refuses empty input, but
// only when there is no default.
constexpr InputFlags kPositive = kInputRefuseZero | kInputRefuseNegative;

std::string Text(const char* key, const char* defaultText)
{
    return GetLangString(key, defaultText, true);
}

// What the circle touches: a line through two points or a full circle.
struct TangentObject {
    // Selects which fields describe the object: start and end for a line, centre and radius
    // otherwise. The unused pair keeps its default values.
    bool isLine = false;
    Point2d start;
    Point2d end;
    Point2d centre;
    double radius = 0.0;
    // Filled by the pick request and passed to the solvers together with the geometry, so the
    // picks decide the side of the circle.
    Point2d pick;
};

// The picked entity's first snap record at the pick; false (and the reason printed) when it gives
// neither a line nor an arc.
CommandResult PickTangentObject(DrawingDatabase& database, const char* key, const char* defaultText,
                                TangentObject& object)
{
    ObjectHandle handle;
    std::string text;
    const std::string prompt = Text(key, defaultText);
    // A failed or cancelled pick returns its own result rather than CMD_CANCEL; the caller treats
    // every result other than CMD_OK alike.
    const CommandResult result = CmdPickEntity(prompt.c_str(), object.pick, false, true, handle, text);
    if (result != CMD_OK)
        return result;
    GxBlock* model = database.CurrentBlock();
    // A missing model block or an unknown handle leaves the feature list empty, which leads to the
    // NEED_OBJECT message.
    const GxEntity* entity = model ? model->FindEntity(handle) : nullptr;
    DynArray<SnapFeature> features;
    if (entity)
        entity->GetSnapFeatures(nullptr, object.pick, 0, AffineMatrix(), features);
    if (features.IsEmpty()) {
        CmdPrint(Text("NEED_OBJECT", "没有选择到对象。"));
        return CMD_CANCEL;
    }
    // Only the first record at the pick is used, whatever else the entity offers there.
    const SnapFeature& first = features[0];
    if (first.type == SnapFeature::kLine) {
        object.isLine = true;
        object.start = first.start;
        object.end = first.end;
        return CMD_OK;
    }
    // An arc record keeps only its centre and radius, so the arc counts as its whole circle;
    // isLine stays false.
    if (first.type == SnapFeature::kArc) {
        object.centre = first.centre;
        object.radius = first.radius;
        return CMD_OK;
    }
    CmdPrint(Text("CIR_NEED_OBJ", "没有选择到合适的对象。"));
    return CMD_CANCEL;
}

bool AskRadius(double defaultRadius, double& radius)
{
    std::string text;
    const std::string radiusText = Text("CIR_R", "指定公切圆半径");
    // With a stored default, Enter (CMD_NONE) accepts it. Example: with a default of 5, the prompt
    // shows FormatReal(5, 4) in angle brackets, and an empty reply sets radius to 5.
    if (defaultRadius > 0.0) {
        CmdSetInputOptions(kPositive, nullptr);
        const std::string prompt = radiusText + "<" + FormatReal(defaultRadius, 4) + ">:";
        const CommandResult result = CmdGetDistance(nullptr, prompt.c_str(), radius, text);
        if (result == CMD_NONE)
            radius = defaultRadius;
        return result == CMD_OK || result == CMD_NONE;
    }
    // A default of zero or below counts as none; an empty reply is then refused, so only CMD_OK
    // means a radius was typed.
    CmdSetInputOptions(kInputRefuseEmpty | kPositive, nullptr);
    return CmdGetDistance(nullptr, (radiusText + ":").c_str(), radius, text) == CMD_OK;
}

bool Solve(const TangentObject& first, const TangentObject& second, double radius, Point2d& centre)
{
    if (first.isLine && second.isLine)
        return CircleTTRLines(first.start, first.end, first.pick, second.start, second.end, second.pick, radius,
                              centre);
    if (first.isLine)
        return CircleTTRLineCircle(first.start, first.end, first.pick, second.centre, second.radius, second.pick,
                                   radius, centre);
    if (second.isLine)
        return CircleTTRLineCircle(second.start, second.end, second.pick, first.centre, first.radius, first.pick,
                                   radius, centre);
    // The remaining case is reached only when neither object is a line.
    return CircleTTRCircles(first.centre, first.radius, first.pick, second.centre, second.radius, second.pick, radius,
                            centre);
}

// The circle on the current layer, as its own undo step.
void AddTangentCircle(DrawingDatabase& database, const Point2d& centre, double radius)
{
    GxBlock* model = database.CurrentBlock();
    if (!model)
        return;
    // The circle stays owned by the unique_ptr until the block accepts it. A refused AddEntity
    // therefore destroys it, and no undo step is pushed.
    auto circle = std::make_unique<GxCircle>(centre, radius);
    database.AssignCurrentLayer(circle.get());
    NewEntityStyle::Apply(*circle);
    if (!model->AddEntity(circle.get()))
        return;
    GxCircle* added = circle.release();
    auto undo = std::make_unique<EntityUndoRecord>();
    undo->AddEntity(added, EntityUndoRecord::kAdded);
    PushUndoStep(database, std::move(undo), "Circle");
    database.RedrawEntity(added->Handle());
    RefreshView(database, true);
}

}  // namespace

bool CircleTTRLines(const Point2d& a1, const Point2d& a2, const Point2d& pick1, const Point2d& b1, const Point2d& b2,
                    const Point2d& pick2, double radius, Point2d& centre)
{
    return FindLineLineTangentCentre(a1, a2, pick1, b1, b2, pick2, radius, centre);
}

bool CircleTTRLineCircle(const Point2d& a1, const Point2d& a2, const Point2d& linePick, const Point2d& circleCentre,
                         double circleRadius, const Point2d& circlePick, double radius, Point2d& centre)
{
    // Local copies of the picks go to FindLineArcFillet, so nothing it does with them reaches the
    // caller's points.
    Point2d onLine = linePick;
    Point2d onCircle = circlePick;
    double start = 0.0;
    double end = 0.0;
    bool lineToArc = true;
    // The circle is passed as an arc from 0 to kTwoPi. The fillet's start, end and lineToArc
    // outputs are discarded; only the centre is returned.
    return FindLineArcFillet(a1, a2, onLine, circleCentre, circleRadius, 0.0, kTwoPi, onCircle, radius, centre, start,
                             end, lineToArc);
}

bool CircleTTRCircles(const Point2d& centre1, double radius1, const Point2d& pick1, const Point2d& centre2,
                      double radius2, const Point2d& pick2, double radius, Point2d& centre)
{
    return FindCircleCircleTangentCentre(centre1, radius1, pick1, centre2, radius2, pick2, radius, centre);
}

CommandResult CircleTTRCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return CMD_OK;
    TangentObject first;
    TangentObject second;
    // The second pick is asked only when the first succeeded; either failure ends the command.
    if (PickTangentObject(*database, "CIR_1P_TAN", "指定对象与圆的第一个切点:", first) != CMD_OK
        || PickTangentObject(*database, "CIR_2P_TAN", "指定对象与圆的第二个切点:", second) != CMD_OK)
        return CMD_OK;
    // A reference into the drawing's settings, so writing it stores the default for the next run.
    double& defaultRadius = database->Settings().circleRadius;
    double radius = 0.0;
    if (!AskRadius(defaultRadius, radius))
        return CMD_OK;
    // Stored before solving, so a radius for which no circle exists still becomes the default.
    defaultRadius = radius;
    Point2d centre;
    if (Solve(first, second, radius, centre))
        AddTangentCircle(*database, centre, radius);
    else
        CmdPrint(Text("CIR_NO_EXIST", "没有公切圆。"));
    return CMD_OK;
}
