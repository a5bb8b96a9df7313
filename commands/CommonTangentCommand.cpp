/*
 * Draws a line tangent to two picked arcs or circles. Each pick is reduced to a centre and a
 * radius through its first snap record. ComputeCommonTangent chooses the tangent from the sides of
 * the picks against the line from the first centre to the second. It uses no database or prompts.
 * DrawCommonTangent then either adds the line or prints the reason for failure.
 */
#include "commands/CommonTangentCommand.h"

#include "commands/CommandSteps.h"
#include "drawing/AffineMatrix.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/EntityUndoRecord.h"
#include "drawing/Geometry.h"
#include "drawing/GxBlock.h"
#include "drawing/GxLine.h"
#include "drawing/NewEntityStyle.h"
#include "drawing/SnapFeature.h"
#include "engine/CommandApi.h"
#include "engine/Selection.h"
#include "engine/SelectionFilter.h"
#include "engine/SessionContext.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

// The side of the pick against the directed line of centres; a pick on the line counts as left.
int PickSide(const Point2d& pick, const Point2d& centre1, const Point2d& centre2)
{
    return PointSideOfLine(pick, centre1, centre2) == -1 ? -1 : 1;
}

// The circle of the picked arc or circle, from its first snap record at the pick point; false (and
// the message printed) when the entity gives no arc record.
bool PickCircle(DrawingDatabase& database, const char* key, const char* defaultText, EntityFilter& filter,
                Point2d& centre, double& radius, Point2d& pick)
{
    const std::string prompt = LangPrompt(key, defaultText);
    ObjectHandle handle;
    std::string text;
    // The filter set up by the command limits the pick to GxArc and GxCircle; a failed pick ends
    // without a message.
    if (CmdPickFilteredEntity(prompt.c_str(), pick, &filter, false, true, handle, text) != CMD_OK)
        return false;
    GxBlock* model = database.CurrentBlock();
    const GxEntity* entity = model ? model->FindEntity(handle) : nullptr;
    DynArray<SnapFeature> features;
    if (entity)
        entity->GetSnapFeatures(nullptr, pick, 0, AffineMatrix(), features);
    // Only the first record decides. A missing entity leaves the list empty and prints the same
    // message.
    if (features.Count() == 0 || features[0].type != SnapFeature::kArc) {
        CmdPrint(LangText("Tan_Ask5", "没有选择到圆弧") + "!");
        return false;
    }
    centre = features[0].centre;
    radius = features[0].radius;
    return true;
}

void AddTangentLine(DrawingDatabase& database, const Point2d& t1, const Point2d& t2)
{
    GxBlock* model = database.CurrentBlock();
    if (!model)
        return;
    auto line = std::make_unique<GxLine>(t1, t2);
    database.AssignCurrentLayer(line.get());
    NewEntityStyle::Apply(*line);
    GxLine* added = line.get();
    if (!model->AddEntity(added))
        return;
    line.release();
    // The record gets no label and is handed to the database as a raw pointer, without going
    // through PushUndoStep.
    auto* undo = new EntityUndoRecord;
    undo->AddEntity(added, EntityUndoRecord::kAdded);
    database.PushUndo(undo);
    database.RedrawEntity(added->Handle());
    RefreshView(database, true);
}

}  // namespace

TangentFailure ComputeCommonTangent(const Point2d& centre1, double radius1, const Point2d& pick1,
                                    const Point2d& centre2, double radius2, const Point2d& pick2, Point2d& t1,
                                    Point2d& t2)
{
    // Both sides are measured against the same directed line from centre1 to centre2. side1 may be
    // flipped later, which is why it is not const.
    int side1 = PickSide(pick1, centre1, centre2);
    const int side2 = PickSide(pick2, centre1, centre2);
    const double distance = PointDistance(centre1, centre2);
    // This also covers concentric circles, since a distance of 0 fails here. Passing the check
    // keeps gap / distance below 1, so the acos below is defined.
    if (std::fabs(radius1 - radius2) + kGeometryTolerance > distance)
        return TangentFailure::kNested;
    double theta = VectorAngle(centre1, centre2);
    NormalizeAngle(theta);
    // Equal sides ask for an outer tangent, different sides for an inner one.
    if (side1 == side2) {
        // The outer tangent on the picks' side, constructed from the larger circle.
        double gap = radius1 - radius2;
        // When circle 2 is larger, the direction is reversed to start from its centre. side1 is
        // flipped so that it still names the same side of the original line.
        if (radius1 < radius2) {
            side1 = -side1;
            theta += kPi;
            gap = radius2 - radius1;
        }
        // Example: centres (0,0) and (10,0) with radii 3 and 1 give theta 0, gap 2 and phi =
        // acos(0.2) ≈ 1.369. With side1 at 1, alpha ≈ 1.369, so T1 ≈ (0.60, 2.94) and T2 ≈ (10.20,
        // 0.98).
        const double phi = std::acos(gap / distance);
        const double alpha = side1 == 1 ? theta + phi : theta - phi;
        t1 = PointOnCircle(centre1, radius1, alpha);
        // Both points use the same angle because an outer tangent touches each circle where their
        // radii are parallel.
        t2 = PointOnCircle(centre2, radius2, alpha);
        return TangentFailure::kNone;
    }
    // The inner tangent, which crosses between the circles.
    if (radius1 + radius2 + kGeometryTolerance > distance)
        return TangentFailure::kIntersecting;
    // The inner tangent touches the circles at opposite normals, hence alpha + kPi for T2. With
    // the same circles, phi = acos(0.4) ≈ 1.159, so T1 ≈ (1.20, 2.75) and T2 ≈ (9.60, -0.92).
    const double phi = std::acos((radius1 + radius2) / distance);
    const double alpha = side1 == 1 ? theta + phi : theta - phi;
    t1 = PointOnCircle(centre1, radius1, alpha);
    t2 = PointOnCircle(centre2, radius2, alpha + kPi);
    return TangentFailure::kNone;
}

void DrawCommonTangent(const Point2d& centre1, double radius1, const Point2d& pick1, const Point2d& centre2,
                       double radius2, const Point2d& pick2)
{
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return;
    Point2d t1, t2;
    // Every enumerator has a case, so each outcome either prints a message or adds the line.
    switch (ComputeCommonTangent(centre1, radius1, pick1, centre2, radius2, pick2, t1, t2)) {
    case TangentFailure::kNested:
        CmdPrint(LangText("Tan_Ask1", "一个圆在另一个圆的内部, 没有公切线."));
        return;
    case TangentFailure::kIntersecting:
        CmdPrint(LangText("Tan_Ask2", "两个圆相交, 没有内公切线."));
        return;
    case TangentFailure::kNone:
        AddTangentLine(*database, t1, t2);
        return;
    }
}

CommandResult CommonTangentCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return CMD_OK;
    EntityFilter filter;
    filter.AddClassName("GxArc");
    filter.AddClassName("GxCircle");
    Point2d centre1, centre2, pick1, pick2;
    double radius1 = 0.0;
    double radius2 = 0.0;
    if (!PickCircle(*database, "Tan_Ask3", "请选择第一段圆弧", filter, centre1, radius1, pick1))
        return CMD_OK;
    // The second pick is asked only after the first succeeded.
    if (!PickCircle(*database, "Tan_Ask4", "请选择第二段圆弧", filter, centre2, radius2, pick2))
        return CMD_OK;
    DrawCommonTangent(centre1, radius1, pick1, centre2, radius2, pick2);
    return CMD_OK;
}
