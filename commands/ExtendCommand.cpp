/*
 * Extends lines and arcs to boundary edges through the shared boundary-edge runner, which supplies
 * the edges, the edge mode and the undo record. The callback here dispatches by entity class and
 * returns false for anything it cannot extend. Each helper chooses the end nearer to the pick and
 * asks the boundary array where that end reaches. It then records the entity before changing it.
 */
#include "commands/ExtendCommand.h"

#include "commands/BoundaryEdgeCommand.h"
#include "drawing/Angle.h"
#include "drawing/BoundaryCurveArray.h"
#include "drawing/EntityUndoRecord.h"
#include "drawing/Geometry.h"
#include "drawing/GxArc.h"
#include "drawing/GxLine.h"
#include "drawing/HandleArray.h"

#include <cmath>

void ExtendLineEnd(GxLine& line, const Point2d& pick, const BoundaryCurveArray& edges, bool extendEdges,
                   EntityUndoRecord& undo, HandleArray& changed)
{
    const Point2d start = line.Start();
    const Point2d end = line.End();
    // Equal distances extend the end.
    const bool atStart = PointDistance(start, pick) < PointDistance(end, pick);
    Point2d reached;
    // The opposite end is passed as the anchor and the chosen end as the one that moves; nothing
    // changes when no boundary is reached.
    if (!edges.ExtendLine(atStart ? end : start, atStart ? start : end, extendEdges, reached))
        return;
    undo.AddEntity(&line, EntityUndoRecord::kModified);
    if (atStart)
        line.SetStart(reached);
    else
        line.SetEnd(reached);
    changed.Add(line.Handle());
}

void ExtendArcEnd(GxArc& arc, const Point2d& pick, const BoundaryCurveArray& edges, bool extendEdges,
                  EntityUndoRecord& undo, HandleArray& changed)
{
    const double a0 = arc.StartAngle();
    const double a1 = arc.EndAngle();
    // The pick's angle gains full turns until it is at or above the start angle, so it lies in the
    // same numbering as the sweep and can be compared with the sweep's midpoint even when the arc
    // crosses angle zero.
    const double pickAngle = RaiseAngleToAtLeast(VectorAngle(arc.Centre(), pick), a0);
    // A pick before the middle of the sweep extends the start clockwise, otherwise the end
    // counter-clockwise.
    const bool atStart = pickAngle < (a0 + a1) / 2.0;
    double fixed = atStart ? a1 : a0;
    const double moving = atStart ? a0 : a1;
    Point2d reached;
    // The flag !atStart gives the direction of the search: counter-clockwise when the end moves,
    // clockwise when the start moves.
    if (!edges.ExtendArc(arc.Centre(), arc.Radius(), fixed, moving, !atStart, extendEdges, reached))
        return;
    const double t = VectorAngle(arc.Centre(), reached);
    // The fixed angle is normalized here so that it is compared with the reached angle in the same
    // range.
    NormalizeAngle(fixed);
    if (std::fabs(t - fixed) <= kGeometryTolerance)
        return;  // the arc would close on itself
    undo.AddEntity(&arc, EntityUndoRecord::kModified);
    if (atStart)
        arc.SetAngles(t, a1);
    else
        arc.SetAngles(a0, t);
    arc.NormalizeAngles();
    changed.Add(arc.Handle());
}

CommandResult ExtendCommand()
{
    static const BoundaryEdgeTexts kTexts = {
        "Ex_Ask1", "请选取延伸边界",
        "Ex_Sel1", "请选取要延伸的图形对象或者[延伸边界(E)/不延伸边界(N)/取消(U)]",
        "Ex_Sel2", "请选取要延伸的图形对象或者[延伸边界(E)/不延伸边界(N)]",
        "Ex_inf1", "不能延伸此图形对象",
        "EXTEND",
    };
    // The first four names belong to no class of this program: the pick offers lines and arcs.
    return RunBoundaryEdgeCommand(
        kTexts, {"GxLineGirder", "GxArcGirder", "GxLineWall", "GxArcWall", "GxLine", "GxArc"},
        [](GxEntity& entity, const Point2d& pick, const BoundaryCurveArray& edges, bool extendEdges, DrawingDatabase&,
           EntityUndoRecord& undo, HandleArray& changed) {
            if (entity.IsKindOf(&GxLine::classDescriptor))
                ExtendLineEnd(static_cast<GxLine&>(entity), pick, edges, extendEdges, undo, changed);
            else if (entity.IsKindOf(&GxArc::classDescriptor))
                ExtendArcEnd(static_cast<GxArc&>(entity), pick, edges, extendEdges, undo, changed);
            else
                return false;
            return true;
        });
}
