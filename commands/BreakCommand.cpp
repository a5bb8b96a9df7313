/*
 * Breaks a picked line, arc or circle between two points. BreakCommand takes the pick point as the
 * first break point, and AskBreakPoints supplies the second, or both through "First".
 * ComputeLineBreak and ComputeArcBreak return 0 when nothing changes, 1 when the entity is only
 * shortened, and 2 when the entity keeps the first piece and a clone takes the second. A circle is
 * replaced by one arc. All changes go into one undo record pushed as "BREAK".
 */
#include "commands/BreakCommand.h"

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
#include <utility>

namespace {

bool AnglesEqual(double a, double b)
{
    return std::fabs(a - b) <= kGeometryTolerance;
}

// The foot of the perpendicular from P on the infinite line A-B.
Point2d FootOnLine(const Point2d& p, const Point2d& a, const Point2d& b)
{
    Point2d foot = p;
    PerpendicularFoot(p, a, b, foot);
    return foot;
}

int32_t OnePiece(const Point2d& from, const Point2d& to, Point2d pieces[4])
{
    pieces[0] = from;
    pieces[1] = to;
    return 1;
}

// Each piece takes two consecutive entries, from then to, so two pieces fill all four.
int32_t TwoPieces(const Point2d& a, const Point2d& f1, const Point2d& f2, const Point2d& b, Point2d pieces[4])
{
    pieces[0] = a;
    pieces[1] = f1;
    pieces[2] = f2;
    pieces[3] = b;
    return 2;
}

int32_t OneRange(double from, double to, double ranges[4])
{
    ranges[0] = from;
    ranges[1] = to;
    return 1;
}

int32_t TwoRanges(double s, double t1, double t2, double e, double ranges[4])
{
    ranges[0] = s;
    ranges[1] = t1;
    ranges[2] = t2;
    ranges[3] = e;
    return 2;
}

// The direction of P from the centre, normalised and raised into the turn that starts at `start`.
double AngleOnArcTurn(const Point2d& centre, const Point2d& p, double start)
{
    double angle = VectorAngle(centre, p);
    NormalizeAngle(angle);
    return RaiseAngleToAtLeast(angle, start);
}

void SetArcAngles(GxArc& arc, double start, double end)
{
    arc.SetAngles(start, arc.EndAngle());
    // The start is set and normalised together with the old end before the new end is set.
    arc.NormalizeAngles();
    arc.SetAngles(arc.StartAngle(), end);
    arc.NormalizeAngles();
}

// The clone of the entity after its change, added to the Model block and recorded as added.
template <class Entity, class Shape>
void AddSecondPiece(const Entity& entity, Shape shape, DrawingDatabase& database, EntityUndoRecord& undo,
                    HandleArray& changed)
{
    GxBlock* model = database.CurrentBlock();
    if (!model)
        return;
    // Clone yields the base type, so the pointer is cast back to the entity's own class.
    std::unique_ptr<Entity> clone(static_cast<Entity*>(entity.Clone().release()));
    shape(*clone);
    Entity* piece = clone.get();
    if (!model->AddEntity(piece))
        return;
    // Ownership passes to the block only after AddEntity accepts the clone; if it refuses, the
    // unique_ptr frees the clone.
    clone.release();
    undo.AddEntity(piece, EntityUndoRecord::kAdded);
    changed.Add(piece->Handle());
}

// The break points: P1 is the pick point unless "First" gives it; "@" as the second point is P1.
bool AskBreakPoints(Point2d& p1, Point2d& p2)
{
    std::string text;
    CmdSetInputOptions(kInputAcceptText, "First");
    // The first answer goes into p2, leaving p1 as the pick point. Accepting text lets "@" through
    // as an answer.
    CommandResult result = CmdGetPoint(nullptr, LangPromptBare("Bk_Ask1", "请指定打断点或者[指定打断的第一点(F)]").c_str(), p2, text);
    if (result == CMD_KEYWORD) {
        if (CmdGetPoint(nullptr, LangPromptBare("Bk_info1", "请指定打断的第一点").c_str(), p1, text) != CMD_OK)
            return false;
        CmdSetInputOptions(kInputAcceptText, nullptr);
        result = CmdGetPoint(nullptr, LangPromptBare("Bk_info2", "请指定打断的第二点").c_str(), p2, text);
    }
    if (result == CMD_OK)
        return true;
    // "@" breaks at one point, which is the pick point or the point typed after "First".
    if (text != "@")
        return false;
    p2 = p1;
    return true;
}

}  // namespace

int32_t ComputeLineBreak(const Point2d& a, const Point2d& b, const Point2d& p1, const Point2d& p2, Point2d pieces[4])
{
    if (ArePointsClose(a, b))
        return 0;
    Point2d f1 = FootOnLine(p1, a, b);
    Point2d f2 = FootOnLine(p2, a, b);
    // A first foot beyond the segment is clamped to the nearer end.
    if (!PointInSegmentBox(a, b, f1))
        f1 = PointDistance(f1, a) < PointDistance(f1, b) ? a : b;
    const bool f1AtEnd = ArePointsClose(f1, a) || ArePointsClose(f1, b);
    if (ArePointsClose(f1, f2))
        return f1AtEnd ? 0 : TwoPieces(a, f1, f1, b, pieces);
    if (PointInSegmentBox(a, b, f2)) {
        // The feet are ordered along the line from a.
        if (PointDistance(f1, a) > PointDistance(f2, a))
            std::swap(f1, f2);
        const bool firstAtStart = ArePointsClose(f1, a);
        const bool secondAtEnd = ArePointsClose(f2, b);
        if (firstAtStart && secondAtEnd)
            return 0;
        if (firstAtStart)
            return OnePiece(f2, b, pieces);
        if (secondAtEnd)
            return OnePiece(a, f1, pieces);
        return TwoPieces(a, f1, f2, b, pieces);
    }
    if (f1AtEnd)
        return 0;
    // A positive dot product means the second foot lies beyond b, so the part from a to f1 stays.
    // For example, a (0,0), b (10,0), p1 (4,0) and p2 (12,0) give along 120 and keep (0,0) to
    // (4,0).
    const double along = (b.x - a.x) * (f2.x - a.x) + (b.y - a.y) * (f2.y - a.y);
    return along >= 0.0 ? OnePiece(a, f1, pieces) : OnePiece(f1, b, pieces);
}

int32_t ComputeArcBreak(const Point2d& centre, double start, double end, const Point2d& p1, const Point2d& p2,
                        double ranges[4])
{
    double t1 = AngleOnArcTurn(centre, p1, start);
    double t2 = AngleOnArcTurn(centre, p2, start);
    // The angle opposite the arc's middle splits the gap outside the arc. A first point in the gap
    // before it snaps to the end, and one after it snaps to the start. For example, with start 0
    // and end π/2 the gap middle is 5π/4: π snaps to π/2, and 3π/2 snaps to 0.
    const double gapMiddle = (start + end) / 2.0 + kPi;
    if (t1 > end)
        t1 = t1 < gapMiddle ? end : start;
    if (AnglesEqual(t1, t2)) {
        const bool inside = t1 > start && t1 < end && !AnglesEqual(t1, start) && !AnglesEqual(t1, end);
        return inside ? TwoRanges(start, t1, t1, end, ranges) : 0;
    }
    if (t2 < t1)
        std::swap(t1, t2);
    const bool firstAtStart = AnglesEqual(t1, start);
    const bool firstAtEnd = AnglesEqual(t1, end);
    // Both points lie on the arc.
    if (t2 <= end || AnglesEqual(t2, end)) {
        const bool secondAtEnd = AnglesEqual(t2, end);
        if (firstAtStart && secondAtEnd)
            return 0;
        if (firstAtStart)
            return OneRange(t2, end, ranges);
        if (secondAtEnd)
            return OneRange(start, t1, ranges);
        return TwoRanges(start, t1, t2, end, ranges);
    }
    if (firstAtStart || firstAtEnd)
        return 0;
    // A second point in the gap keeps the side of the first point that is away from the gap half
    // nearer to it.
    return t2 < gapMiddle ? OneRange(start, t1, ranges) : OneRange(t1, end, ranges);
}

void BreakLine(GxLine& line, const Point2d& p1, const Point2d& p2, DrawingDatabase& database,
               EntityUndoRecord& undo, HandleArray& changed)
{
    Point2d pieces[4];
    const int32_t count = ComputeLineBreak(line.Start(), line.End(), p1, p2, pieces);
    if (count == 0)
        return;
    // The line is recorded as modified before its points change.
    undo.AddEntity(&line, EntityUndoRecord::kModified);
    line.SetStart(pieces[0]);
    line.SetEnd(pieces[1]);
    changed.Add(line.Handle());
    if (count == 2) {
        AddSecondPiece(line, [&](GxLine& piece) {
            piece.SetStart(pieces[2]);
            piece.SetEnd(pieces[3]);
        }, database, undo, changed);
    }
}

void BreakArc(GxArc& arc, const Point2d& p1, const Point2d& p2, DrawingDatabase& database, EntityUndoRecord& undo,
              HandleArray& changed)
{
    // Angles stored as given (the property panel does) are brought into the arc's normal form first.
    double start = arc.StartAngle();
    double end = arc.EndAngle();
    NormalizeAngle(start);
    NormalizeAngle(end);
    if (end <= start)
        end += kTwoPi;
    double ranges[4];
    const int32_t count = ComputeArcBreak(arc.Centre(), start, end, p1, p2, ranges);
    if (count == 0)
        return;
    undo.AddEntity(&arc, EntityUndoRecord::kModified);
    SetArcAngles(arc, ranges[0], ranges[1]);
    changed.Add(arc.Handle());
    if (count == 2)
        AddSecondPiece(arc, [&](GxArc& piece) { SetArcAngles(piece, ranges[2], ranges[3]); }, database, undo,
                       changed);
}

void BreakCircle(GxCircle& circle, const Point2d& p1, const Point2d& p2, DrawingDatabase& database,
                 EntityUndoRecord& undo, HandleArray& changed)
{
    double t1 = VectorAngle(circle.Centre(), p1);
    double t2 = VectorAngle(circle.Centre(), p2);
    NormalizeAngle(t1);
    NormalizeAngle(t2);
    // A circle is not cut at a single point.
    if (AnglesEqual(t1, t2))
        return;
    GxBlock* model = database.CurrentBlock();
    if (!model)
        return;
    auto arc = std::make_unique<GxArc>();
    const ObjectHandle ownHandle = arc->Handle();
    arc->CopyFrom(circle);
    // The arc's own handle is saved before CopyFrom and set back after it.
    arc->SetHandle(ownHandle);
    // The part from t1 counter-clockwise to t2 is removed. For example, t1 0 and t2 π/2 leave the
    // three quarters from π/2 back to 0.
    SetArcAngles(*arc, t2, t1);
    GxArc* remaining = arc.get();
    // If the block refuses the arc, the circle stays.
    if (!model->AddEntity(remaining))
        return;
    arc.release();
    undo.AddEntity(remaining, EntityUndoRecord::kAdded);
    // The new arc is recorded as added and the circle as deleted before the circle is erased.
    undo.AddEntity(&circle, EntityUndoRecord::kDeleted);
    database.EraseEntity(circle.Handle());
    changed.Add(remaining->Handle());
}

CommandResult BreakCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return CMD_OK;
    EntityFilter filter;
    filter.AddClassName("GxLine");
    filter.AddClassName("GxArc");
    filter.AddClassName("GxCircle");
    Point2d p1;
    ObjectHandle picked;
    std::string text;
    const std::string prompt = LangPromptBare("Bk_Ask4", "请选取要打断的图形对象");
    // The pick point becomes the first break point.
    if (CmdPickFilteredEntity(prompt.c_str(), p1, &filter, true, false, picked, text) != CMD_OK)
        return CMD_OK;
    GxBlock* model = database->CurrentBlock();
    if (!model || !model->FindEntity(picked))
        return CMD_OK;
    Point2d p2;
    if (!AskBreakPoints(p1, p2))
        return CMD_OK;

    // The entity is looked up again: nothing may have kept it across the requests.
    GxEntity* entity = model->FindEntity(picked);
    if (!entity)
        return CMD_OK;
    auto undo = std::make_unique<EntityUndoRecord>();
    HandleArray changed;
    // An arc is a circle too: it is tested first.
    if (auto* line = dynamic_cast<GxLine*>(entity))
        BreakLine(*line, p1, p2, *database, *undo, changed);
    else if (auto* arc = dynamic_cast<GxArc*>(entity))
        BreakArc(*arc, p1, p2, *database, *undo, changed);
    else if (auto* circle = dynamic_cast<GxCircle*>(entity))
        BreakCircle(*circle, p1, p2, *database, *undo, changed);
    PushUndoStep(*database, std::move(undo), "BREAK");
    // Only the entities that were changed or added are redrawn.
    if (!changed.IsEmpty()) {
        database->RedrawEntities(changed);
        RefreshView(*database, true);
    }
    return CMD_OK;
}
