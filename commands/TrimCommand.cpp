/*
 * Trims a picked line, arc or circle against cutting edges, through a callback handed to
 * RunBoundaryEdgeCommand that trims one entity at one pick. The Find functions turn the cut points
 * that BoundaryCurveArray returns into the ranges to keep, and the Trim functions apply them. A
 * line or arc is recorded as modified and narrowed in place; when the pick lies between two cuts,
 * a clone carries the second piece into the drawing through AddPiece. A circle is instead recorded
 * as deleted, replaced by a new arc and erased. Every handle touched goes into `changed`.
 */
#include "commands/TrimCommand.h"

#include "commands/BoundaryEdgeCommand.h"
#include "drawing/Angle.h"
#include "drawing/BoundaryCurveArray.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/EntityUndoRecord.h"
#include "drawing/Geometry.h"
#include "drawing/GxArc.h"
#include "drawing/GxBlock.h"
#include "drawing/GxLine.h"
#include "drawing/HandleArray.h"
#include "drawing/PointArray.h"

#include <memory>

namespace {

// A cut point on one side of the pick: the nearest one wins.
struct Candidate {
    // Until the first offer, point and distance hold no cut.
    bool found = false;
    Point2d point;
    double distance = 0.0;

    // Only a strictly nearer point replaces the kept one, so among equal distances the first
    // offered stays: offers at 3, 2 and 2 keep the first at 2.
    void Offer(const Point2d& p, double d)
    {
        if (!found || d < distance) {
            found = true;
            point = p;
            distance = d;
        }
    }
};

// The angle of the point about the centre, raised by whole turns to at least the floor.
double AngleFrom(const Point2d& centre, const Point2d& point, double floor)
{
    // With the floor at a0, every angle can be compared along the arc: centre (0,0), point (1,0)
    // and floor 5 give 0, raised by one turn to about 6.28.
    return RaiseAngleToAtLeast(VectorAngle(centre, point), floor);
}

// A new entity of the drawing that replaces or completes a trimmed one: into the Model block, recorded
// as added and listed as changed. Dropped when the drawing has no Model block.
void AddPiece(DrawingDatabase& database, std::unique_ptr<GxEntity> piece, EntityUndoRecord& undo,
              HandleArray& changed)
{
    // If the block refuses the piece, the unique_ptr still owns it and deletes it on return, and
    // nothing is recorded.
    GxBlock* model = database.CurrentBlock();
    if (!model || !model->AddEntity(piece.get()))
        return;
    // Released only once the block has accepted it; undo and `changed` then refer to the entity
    // the block holds.
    GxEntity* added = piece.release();
    undo.AddEntity(added, EntityUndoRecord::kAdded);
    changed.Add(added->Handle());
}

// Start, then end, each followed by the arc's normalisation.
void SetArcRange(GxArc& arc, double start, double end)
{
    // The start is set against the arc's old end, and the end is then set against the start as
    // normalised by the first call.
    arc.SetAngles(start, arc.EndAngle());
    arc.NormalizeAngles();
    arc.SetAngles(arc.StartAngle(), end);
    arc.NormalizeAngles();
}

}  // namespace

// Splits the cuts by the sign of their offset from the pick along the end-to-start direction and
// keeps the nearest cut on each side. For line (0,0)-(10,0), pick (5,0) and cuts at x 2, 4 and 7,
// towardsStart is (-10,0). x 2 gives 30 and x 4 gives 10, both on the start side at distances 3
// and 1; x 7 gives -20, on the end side at distance 2. The result is 2, with (0,0)-(4,0) and
// (7,0)-(10,0).
int FindLineTrimPoints(const Point2d& start, const Point2d& end, const Point2d& pick, const BoundaryCurveArray& edges,
                       bool extendEdges, Point2d (&keep)[4])
{
    PointArray cuts;
    // No cut at all leaves keep untouched.
    if (edges.CutLine(start, end, BoundaryCurve::kSegment, extendEdges, cuts) == 0)
        return 0;
    const Point2d towardsStart(start.x - end.x, start.y - end.y);
    Candidate startSide;
    Candidate endSide;
    // Walked from the last cut down, so on equal distances the later cut in the array wins; a cut
    // exactly at the pick gives 0 and counts as start side.
    for (int32_t i = cuts.Count() - 1; i >= 0; --i) {
        const Point2d& p = cuts[i];
        const double d = PointDistance(pick, p);
        if (towardsStart.x * (p.x - pick.x) + towardsStart.y * (p.y - pick.y) >= 0.0)
            startSide.Offer(p, d);
        else
            endSide.Offer(p, d);
    }
    // A cut at the line's own end trims nothing there.
    if (startSide.found && ArePointsClose(startSide.point, start))
        startSide.found = false;
    if (endSide.found && ArePointsClose(endSide.point, end))
        endSide.found = false;
    // With cuts on both sides, the stretch between them goes and the line keeps two pieces.
    if (startSide.found && endSide.found) {
        keep[0] = start;
        keep[1] = startSide.point;
        keep[2] = endSide.point;
        keep[3] = end;
        return 2;
    }
    // With only an end-side cut, everything from the start to it is cut away; in the example above
    // that leaves (7,0)-(10,0).
    if (endSide.found) {
        keep[0] = endSide.point;
        keep[1] = end;
        return 1;
    }
    // With only a start-side cut, everything from it to the end is cut away.
    if (startSide.found) {
        keep[0] = start;
        keep[1] = startSide.point;
        return 1;
    }
    return 0;
}

// All angles are measured from a0 upward, so "before" is the largest cut angle below the pick's
// and "after" the smallest at or above it. For arc 0 to π, pick at π/2 and cuts at π/4 and 3π/4,
// the result is 2, with 0..π/4 and 3π/4..π.
int FindArcTrimAngles(const Point2d& centre, double radius, double a0, double a1, const Point2d& pick,
                      const BoundaryCurveArray& edges, bool extendEdges, double (&keep)[4])
{
    PointArray cuts;
    if (edges.CutArc(centre, radius, a0, a1, extendEdges, cuts) == 0)
        return 0;
    const double p = AngleFrom(centre, pick, a0);
    bool hasBefore = false;
    bool hasAfter = false;
    double before = 0.0;
    double after = 0.0;
    for (const Point2d& cut : cuts) {
        const double t = AngleFrom(centre, cut, a0);
        // A cut at exactly the pick's angle counts as after.
        if (t < p) {
            if (!hasBefore || t > before)
                before = t;
            hasBefore = true;
        } else {
            if (!hasAfter || t < after)
                after = t;
            hasAfter = true;
        }
    }
    // Only a cut exactly at an end of the arc trims nothing there.
    if (hasBefore && before == a0)
        hasBefore = false;
    if (hasAfter && after == a1)
        hasAfter = false;
    if (hasBefore && hasAfter) {
        keep[0] = a0;
        keep[1] = before;
        keep[2] = after;
        keep[3] = a1;
        return 2;
    }
    // With only an after cut, the part from a0 to the cut goes; with only a before cut, the part
    // from the cut to a1 goes.
    if (hasAfter) {
        keep[0] = after;
        keep[1] = a1;
        return 1;
    }
    if (hasBefore) {
        keep[0] = a0;
        keep[1] = before;
        return 1;
    }
    return 0;
}

// A circle has no ends, so one cut trims nothing and at least two are required. Measured
// counter-clockwise from the pick, the smallest cut angle is the nearest cut ahead and the largest
// is the nearest behind; the arc between them, away from the pick, remains. For a pick at angle 0
// and cuts at π/2 and 3π/2, first is π/2 and last is 3π/2, so the arc π/2..3π/2 stays and the half
// through the pick goes.
int FindCircleTrimAngles(const Point2d& centre, double radius, const Point2d& pick, const BoundaryCurveArray& edges,
                         bool extendEdges, double& start, double& end)
{
    PointArray cuts;
    if (edges.CutArc(centre, radius, 0.0, kTwoPi, extendEdges, cuts) < 2)
        return 0;
    const double p = VectorAngle(centre, pick);
    double first = 0.0;  // the first cut counter-clockwise from the pick
    double last = 0.0;   // the first cut clockwise from the pick
    for (int32_t i = 0; i < cuts.Count(); ++i) {
        const double t = AngleFrom(centre, cuts[i], p);
        if (i == 0 || t < first)
            first = t;
        if (i == 0 || t > last)
            last = t;
    }
    NormalizeAngle(first);
    NormalizeAngle(last);
    start = first;
    // The end is raised to at least the start, so the arc runs counter-clockwise from first to
    // last even when normalising puts last below first.
    end = RaiseAngleToAtLeast(last, first);
    return 1;
}

// The line is recorded as modified before it is changed. With one piece it only gets new ends;
// with two, it keeps the first and a clone carries the second.
void TrimLine(GxLine& line, const Point2d& pick, const BoundaryCurveArray& edges, bool extendEdges,
              DrawingDatabase& database, EntityUndoRecord& undo, HandleArray& changed)
{
    Point2d keep[4];
    const int pieces = FindLineTrimPoints(line.Start(), line.End(), pick, edges, extendEdges, keep);
    if (pieces == 0)
        return;
    undo.AddEntity(&line, EntityUndoRecord::kModified);
    line.SetStart(keep[0]);
    line.SetEnd(keep[1]);
    changed.Add(line.Handle());
    if (pieces == 2) {
        // The clone keeps the line's other properties; only its ends are set, from keep[2] and
        // keep[3], before AddPiece takes it.
        std::unique_ptr<GxObject> clone = line.Clone();
        auto* second = static_cast<GxLine*>(clone.get());
        second->SetStart(keep[2]);
        second->SetEnd(keep[3]);
        clone.release();
        AddPiece(database, std::unique_ptr<GxEntity>(second), undo, changed);
    }
}

void TrimArc(GxArc& arc, const Point2d& pick, const BoundaryCurveArray& edges, bool extendEdges,
             DrawingDatabase& database, EntityUndoRecord& undo, HandleArray& changed)
{
    double keep[4];
    const int pieces = FindArcTrimAngles(arc.Centre(), arc.Radius(), arc.StartAngle(), arc.EndAngle(), pick, edges,
                                         extendEdges, keep);
    if (pieces == 0)
        return;
    undo.AddEntity(&arc, EntityUndoRecord::kModified);
    // Cloned before the original's range is narrowed, so the copy still starts from the full arc.
    std::unique_ptr<GxObject> clone = pieces == 2 ? arc.Clone() : nullptr;
    SetArcRange(arc, keep[0], keep[1]);
    changed.Add(arc.Handle());
    if (clone) {
        auto* second = static_cast<GxArc*>(clone.release());
        SetArcRange(*second, keep[2], keep[3]);
        AddPiece(database, std::unique_ptr<GxEntity>(second), undo, changed);
    }
}

void TrimCircle(GxCircle& circle, const Point2d& pick, const BoundaryCurveArray& edges, bool extendEdges,
                DrawingDatabase& database, EntityUndoRecord& undo, HandleArray& changed)
{
    double start = 0.0;
    double end = 0.0;
    if (FindCircleTrimAngles(circle.Centre(), circle.Radius(), pick, edges, extendEdges, start, end) != 1)
        return;
    undo.AddEntity(&circle, EntityUndoRecord::kDeleted);
    auto arc = std::make_unique<GxArc>();
    // CopyFrom takes over the circle's properties; the arc's own handle is saved and set back
    // afterwards so that it does not carry the circle's.
    const ObjectHandle own = arc->Handle();
    arc->CopyFrom(circle);
    arc->SetHandle(own);
    SetArcRange(*arc, start, end);
    // The circle's handle is read before AddPiece and used afterwards to erase it, so the arc is
    // added before the circle goes.
    const ObjectHandle circleHandle = circle.Handle();
    AddPiece(database, std::move(arc), undo, changed);
    database.EraseEntity(circleHandle);
}

// The callback returns false only for an entity that is none of the three kinds, and true even
// when the pick found nothing to trim.
CommandResult TrimCommand()
{
    static const BoundaryEdgeTexts kTexts = {
        "SL_CUT_EG", "请选取裁剪边界",
        "Trim_Sel1", "请选取要裁剪的图形对象或者[延伸边界(E)/不延伸边界(N)/取消(U)]",
        "Trim_Sel2", "请选取要裁剪的图形对象或者[延伸边界(E)/不延伸边界(N)]",
        "Trim_inf1", "不能裁剪此图形对象",
        "TRIM",
    };
    return RunBoundaryEdgeCommand(
        kTexts, {"GxLine", "GxArc", "GxCircle"},
        [](GxEntity& entity, const Point2d& pick, const BoundaryCurveArray& edges, bool extendEdges,
           DrawingDatabase& database, EntityUndoRecord& undo, HandleArray& changed) {
            // An arc is a kind of circle: it is tested first.
            if (entity.IsKindOf(&GxLine::classDescriptor))
                TrimLine(static_cast<GxLine&>(entity), pick, edges, extendEdges, database, undo, changed);
            else if (entity.IsKindOf(&GxArc::classDescriptor))
                TrimArc(static_cast<GxArc&>(entity), pick, edges, extendEdges, database, undo, changed);
            else if (entity.IsKindOf(&GxCircle::classDescriptor))
                TrimCircle(static_cast<GxCircle&>(entity), pick, edges, extendEdges, database, undo, changed);
            else
                return false;
            return true;
        });
}
