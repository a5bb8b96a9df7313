/*
 * Joins two picked entities into the first. The second pick is limited to the first one's class,
 * and the pair then goes to JoinLines or JoinArcs. Those test the pair with FindJoinedLine or
 * FindJoinedArc, which only compute the merged ends or angles. On success they record the first as
 * modified and the second as deleted, change the first and erase the second. Whether a join
 * happened is read from that undo record.
 */
#include "commands/JoinCommand.h"

#include "commands/CommandSteps.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/EntityUndoRecord.h"
#include "drawing/Geometry.h"
#include "drawing/GxArc.h"
#include "drawing/GxBlock.h"
#include "drawing/GxLine.h"
#include "drawing/Intersections.h"
#include "engine/CommandApi.h"
#include "engine/Selection.h"
#include "engine/SelectionFilter.h"
#include "engine/SessionContext.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

bool Near(double a, double b)
{
    return std::fabs(a - b) <= kGeometryTolerance;
}

// Within the tolerance of 0 or of a full turn.
bool NearZeroOrTurn(double value)
{
    return Near(value, 0.0) || Near(value, kTwoPi);
}

// The end raised by whole turns until it is not below the start, both normalised first.
void NormalizeRange(double& start, double& end)
{
    NormalizeAngle(start);
    NormalizeAngle(end);
    end = RaiseAngleToAtLeast(end, start);
}

// How far the arc turns from start to end: in (0, 2 pi], 0 only for equal angles. A full turn is
// told apart from an empty arc by the stored angles, which a normalisation would make equal.
double Sweep(double start, double end)
{
    // fmod keeps the sign of end - start, so a negative remainder is lifted by a turn: start 3 pi
    // / 2 and end pi / 2 give -pi, so the sweep is pi.
    double sweep = std::fmod(end - start, kTwoPi);
    if (sweep < 0.0)
        sweep += kTwoPi;
    // A remainder near 0 or a turn means an empty or a full arc: start 0 and end 2 pi give 0, and
    // as the stored angles differ, the sweep is a full turn.
    if (NearZeroOrTurn(sweep))
        return Near(end, start) ? 0.0 : kTwoPi;
    return sweep;
}

// The range from `from` to the end of the following arc, or the full turn when it closes the circle.
void FollowingRange(double from, double followingEnd, double& start, double& end)
{
    // Only the following arc's end is normalised here; `from` comes already normalised from
    // NormalizeRange.
    NormalizeAngle(followingEnd);
    followingEnd = RaiseAngleToAtLeast(followingEnd, from);
    // An end that comes back to `from` closes the circle.
    if (NearZeroOrTurn(followingEnd - from)) {
        // A closed circle is stored as 0 to 2 pi, whatever angle the arcs met at.
        start = 0.0;
        end = kTwoPi;
    } else {
        start = from;
        end = followingEnd;
    }
}

GxEntity* PickJoinEntity(GxBlock& model, const char* prompt, EntityFilter& filter, ObjectHandle& handle)
{
    Point2d point;
    std::string text;
    // Any result but CMD_OK ends with no entity, and a found handle can still give null from
    // FindEntity.
    if (CmdPickFilteredEntity(prompt, point, &filter, true, false, handle, text) != CMD_OK)
        return nullptr;
    return model.FindEntity(handle);
}

}  // namespace

bool FindJoinedLine(const Point2d& a1, const Point2d& a2, const Point2d& b1, const Point2d& b2, Point2d& start,
                    Point2d& end)
{
    // A side of 0 from PointSideOfLine counts as on the line; both ends of the first must have it.
    if (PointSideOfLine(a1, b1, b2) != 0 || PointSideOfLine(a2, b1, b2) != 0)
        return false;
    if (ArePointsClose(b1, a1) || ArePointsClose(b2, a1)) {
        // The far end a2 inside the second's box means the first doubles back over the second, so
        // they overlap.
        if (PointInSegmentBox(b1, b2, a2))
            return false;
        start = a2;
        end = ArePointsClose(b1, a1) ? b2 : b1;
        return true;
    }
    // Example: A (0,0)-(2,0) and B (2,0)-(5,0) meet here at a2 = b1; (0,0) lies outside B's box,
    // so the result runs from (0,0) to (5,0).
    if (ArePointsClose(b1, a2) || ArePointsClose(b2, a2)) {
        if (PointInSegmentBox(b1, b2, a1))
            return false;
        start = a1;
        end = ArePointsClose(b1, a2) ? b2 : b1;
        return true;
    }
    return false;
}

bool FindJoinedArc(const Point2d& centre1, double radius1, double start1, double end1, const Point2d& centre2,
                   double radius2, double start2, double end2, double& start, double& end)
{
    if (!ArePointsClose(centre1, centre2) || !Near(radius1, radius2))
        return false;
    // Arcs that together turn more than once overlap: joining them would lose a part of one.
    if (Sweep(start1, end1) + Sweep(start2, end2) > kTwoPi + kGeometryTolerance)
        return false;
    NormalizeRange(start1, end1);
    NormalizeRange(start2, end2);
    // Example: [0, pi/2] and [pi/2, pi] give [0, pi], while [0, pi] and [pi, 2 pi] close the
    // circle.
    if (NearZeroOrTurn(end1 - start2)) {
        FollowingRange(start1, end2, start, end);
        return true;
    }
    if (NearZeroOrTurn(end2 - start1)) {
        FollowingRange(start2, end1, start, end);
        return true;
    }
    return false;
}

void JoinLines(GxLine& first, GxLine& second, DrawingDatabase& database, EntityUndoRecord& undo,
               HandleArray& changed)
{
    Point2d start, end;
    // An entity picked twice, or lines of different width, are left alone and the record stays
    // empty.
    if (&first == &second || !Near(first.LineWidth(), second.LineWidth())
        || !FindJoinedLine(first.Start(), first.End(), second.Start(), second.End(), start, end))
        return;
    undo.AddEntity(&first, EntityUndoRecord::kModified);
    undo.AddEntity(&second, EntityUndoRecord::kDeleted);
    first.SetStart(start);
    first.SetEnd(end);
    changed.Add(first.Handle());
    database.EraseEntity(second.Handle());
}

void JoinArcs(GxArc& first, GxArc& second, DrawingDatabase& database, EntityUndoRecord& undo,
              HandleArray& changed)
{
    double start = 0.0;
    double end = 0.0;
    if (&first == &second || !Near(first.LineWidth(), second.LineWidth())
        || !FindJoinedArc(first.Centre(), first.Radius(), first.StartAngle(), first.EndAngle(), second.Centre(),
                          second.Radius(), second.StartAngle(), second.EndAngle(), start, end))
        return;
    undo.AddEntity(&first, EntityUndoRecord::kModified);
    undo.AddEntity(&second, EntityUndoRecord::kDeleted);
    // Each angle is set and then NormalizeAngles runs: first the new start with the old end, then
    // the new end against the normalised start.
    first.SetAngles(start, first.EndAngle());
    first.NormalizeAngles();
    first.SetAngles(first.StartAngle(), end);
    first.NormalizeAngles();
    changed.Add(first.Handle());
    database.EraseEntity(second.Handle());
}

CommandResult JoinCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    GxBlock* model = database ? database->CurrentBlock() : nullptr;
    if (!model)
        return CMD_OK;
    EntityFilter filter;
    filter.AddClassName("GxLine");
    filter.AddClassName("GxArc");
    ObjectHandle firstHandle;
    const std::string firstPrompt = LangText("JoinFirst", "请选择要连接的第一个图形对象:");
    GxEntity* first = PickJoinEntity(*model, firstPrompt.c_str(), filter, firstHandle);
    if (!first)
        return CMD_OK;
    // The second entity must be of the first one's class.
    filter.Clear();
    filter.AddClassName(first->ClassName());
    ObjectHandle secondHandle;
    const std::string secondPrompt = LangText("JoinSecond", "请选择要连接的第二个图形对象:");
    GxEntity* second = PickJoinEntity(*model, secondPrompt.c_str(), filter, secondHandle);
    if (!second)
        return CMD_OK;
    // The first is found again by its handle after the second pick; if it is gone, the command
    // ends quietly.
    first = model->FindEntity(firstHandle);
    if (!first)
        return CMD_OK;

    auto undo = std::make_unique<EntityUndoRecord>();
    HandleArray changed;
    auto* firstArc = dynamic_cast<GxArc*>(first);
    auto* secondArc = dynamic_cast<GxArc*>(second);
    auto* firstLine = dynamic_cast<GxLine*>(first);
    auto* secondLine = dynamic_cast<GxLine*>(second);
    if (firstLine && secondLine)
        JoinLines(*firstLine, *secondLine, *database, *undo, changed);
    else if (firstArc && secondArc)
        JoinArcs(*firstArc, *secondArc, *database, *undo, changed);
    // JoinLines and JoinArcs return nothing, so a join is known only by the nodes they added.
    const bool joined = !undo->Nodes().empty();
    PushUndoStep(*database, std::move(undo), LangText("JoinUndo", "连接").c_str());
    CmdPrint(joined ? LangText("JoinDone", "已连接这两个图形对象。")
                    : LangText("JoinRefused", "不能连接这两个对象，因为它们不共线，或者不相邻，或者不是同一构件。"));
    if (!changed.IsEmpty()) {
        database->RedrawEntities(changed);
        RefreshView(*database, true);
    }
    return CMD_OK;
}
