/*
 * Carries out the fillet command. After the optional radius and trim-mode questions, it takes two
 * picks filtered to lines, arcs and circles. It then dispatches on the kinds of the picked
 * entities to one pair function, which asks the FilletGeometry solvers for the fillet centre, the
 * tangent points and the arc angles. Each pair function builds one FilletChange: it adds the
 * fillet arc when the radius is positive, records each entity in the undo record before trimming
 * it, and on Finish pushes the undo step and redraws the handles it gathered. A solver failure
 * prints one message and returns before Finish, so nothing is added, trimmed or pushed. Radius and
 * trim mode live in the drawing's CommandSettings, so they persist between runs.
 */
#include "commands/FilletCommand.h"

#include "commands/ChamferCommand.h"
#include "commands/CommandSteps.h"
#include "commands/FilletGeometry.h"
#include "commands/LangTextFormat.h"
#include "drawing/Angle.h"
#include "drawing/CommandSettings.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/EntityUndoRecord.h"
#include "drawing/Geometry.h"
#include "drawing/GxArc.h"
#include "drawing/GxBlock.h"
#include "drawing/GxLayerList.h"
#include "drawing/GxLine.h"
#include "drawing/HandleArray.h"
#include "drawing/LanguageTable.h"
#include "engine/AsciiCase.h"
#include "engine/CommandApi.h"
#include "engine/Selection.h"
#include "engine/SelectionFilter.h"
#include "engine/SessionContext.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

std::string Text(const char* key, const char* defaultText)
{
    return GetLangString(key, defaultText, true);
}

std::string ModeText(const CommandSettings& settings)
{
    // A nonzero trimMode means trim; FilletChange::Trims makes the same test.
    return settings.trimMode ? Text("Flt_Tr", "修剪") : Text("Flt_N_Tr", "不修剪");
}

// The change set of one fillet: the undo record and the handles to redraw.
class FilletChange {
public:
    // The undo record is created up front and reaches the undo stack only through Finish; a
    // FilletChange dropped without Finish destroys it along with whatever it recorded.
    explicit FilletChange(DrawingDatabase& database) : database_(database), undo_(new EntityUndoRecord) {}

    // Both read the settings live, so they reflect any Radius or Trim answer given earlier in the
    // same run.
    bool Trims() const { return database_.Settings().trimMode != 0; }
    double Radius() const { return database_.Settings().filletRadius; }

    // The fillet arc into the Model block, when the radius makes one.
    void AddArc(std::unique_ptr<GxArc> arc, const Point2d& centre, double start, double end)
    {
        // The arc goes into the drawing's current block. With no block, or when AddEntity refuses
        // the arc, the unique_ptr destroys it and nothing is recorded or redrawn.
        GxBlock* model = database_.CurrentBlock();
        if (!model)
            return;
        arc->SetCentre(centre);
        arc->SetRadius(Radius());
        // The start is set against the arc's existing end and normalised before the end is set, so
        // the end is applied to the already normalised start.
        arc->SetAngles(start, arc->EndAngle());
        arc->NormalizeAngles();
        arc->SetAngles(arc->StartAngle(), end);
        arc->NormalizeAngles();
        if (!model->AddEntity(arc.get()))
            return;
        // Ownership passes to the block only after AddEntity succeeds; the undo record and the
        // redraw list then refer to the same entity.
        GxArc* added = arc.release();
        undo_->AddEntity(added, EntityUndoRecord::kAdded);
        changed_.Add(added->Handle());
    }
    // Records the entity before a trim changes it.
    void Modify(GxEntity& entity)
    {
        undo_->AddEntity(&entity, EntityUndoRecord::kModified);
        changed_.Add(entity.Handle());
    }
    void Finish()
    {
        // Called only on the success path of each pair function, after AddArc and every Modify, so
        // the redraw covers every handle they gathered.
        PushUndoStep(database_, std::move(undo_), "FILLET");
        database_.RedrawEntities(changed_);
        RefreshView(database_, true);
    }

private:
    DrawingDatabase& database_;
    std::unique_ptr<EntityUndoRecord> undo_;
    HandleArray changed_;
};

void PrintFailure()
{
    // This is the one message for every solver failure, whatever the pair; the command still
    // returns CMD_OK.
    CmdPrint(Text("Flt_Info1", "倒圆半径不合适，不能倒圆") + "!");
}

// A new arc with the entity's colour and width, on layer "0" (the entity's layer when the drawing
// has no such layer).
std::unique_ptr<GxArc> MakeFilletArc(const GxEntity& from, DrawingDatabase& database)
{
    auto arc = std::make_unique<GxArc>();
    // The handle the arc was created with is saved before CopyFrom takes the colour, width and
    // other properties of `from`, and is put back after, so the new arc keeps its own handle
    // whatever CopyFrom copies.
    const ObjectHandle own = arc->Handle();
    arc->CopyFrom(from);
    arc->SetHandle(own);
    // Layer "0" is found by name; when the drawing has no layer list or no such layer, the layer
    // copied from `from` stays.
    if (GxLayerList* layers = database.LayerList()) {
        if (GxLayer* layer = layers->FindLayer("0"))
            arc->SetLayer(layer);
    }
    return arc;
}

// A clone of the arc, on its layer.
std::unique_ptr<GxArc> CloneArc(const GxArc& arc)
{
    // Clone returns the base type; the cast holds because the source is a GxArc. The clone's
    // centre, radius and angles are all overwritten by AddArc, so only its properties and layer
    // carry over.
    return std::unique_ptr<GxArc>(static_cast<GxArc*>(arc.Clone().release()));
}

// The angle of the point about the centre in one turn.
double AngleOf(const Point2d& centre, const Point2d& point)
{
    return VectorAngle(centre, point);
}

void SetArcStart(GxArc& arc, double angle)
{
    arc.SetAngles(angle, arc.EndAngle());
    arc.NormalizeAngles();
}

void SetArcEnd(GxArc& arc, double angle)
{
    arc.SetAngles(arc.StartAngle(), angle);
    arc.NormalizeAngles();
}

// The line's end on the tangent point's side of the fillet moves to the tangent point: the end on the
// same side of F->TL as the other tangent point, else the nearer end.
void TrimLineToTangent(GxLine& line, const Point2d& centre, const Point2d& onLine, const Point2d& onOther)
{
    // otherSide is where the other tangent point lies relative to the line from the fillet centre
    // to this line's tangent point. The first end found on that side moves; when neither end is
    // there, the end nearer the tangent point moves.
    const int otherSide = PointSideOfLine(onOther, centre, onLine);
    if (PointSideOfLine(line.Start(), centre, onLine) == otherSide)
        line.SetStart(onLine);
    else if (PointSideOfLine(line.End(), centre, onLine) == otherSide)
        line.SetEnd(onLine);
    else if (PointDistance(line.Start(), onLine) < PointDistance(line.End(), onLine))
        line.SetStart(onLine);
    else
        line.SetEnd(onLine);
}

// The line and an arc or circle (M, R) with its sweep; the fillet arc made by `makeArc`, the arc
// trimmed when it is one.
void FilletLineAndCurve(GxLine& line, const Point2d& linePick, GxCircle& curve, double sweepStart, double sweepEnd,
                        const Point2d& curvePick, GxArc* arcToTrim, std::unique_ptr<GxArc> filletArc,
                        DrawingDatabase& database)
{
    FilletChange change(database);
    // These start as the picks and are rewritten by FindLineArcFillet to the tangent points on the
    // line and on the curve.
    Point2d onLine = linePick;
    Point2d onCurve = curvePick;
    Point2d centre;
    double start = 0.0;
    double end = 0.0;
    bool lineToArc = true;
    if (!FindLineArcFillet(line.Start(), line.End(), onLine, curve.Centre(), curve.Radius(), sweepStart, sweepEnd,
                           onCurve, change.Radius(), centre, start, end, lineToArc)) {
        PrintFailure();
        return;
    }
    // With radius 0, no arc is added and filletArc is destroyed on return, but the trim below
    // still runs.
    if (change.Radius() > 0.0)
        change.AddArc(std::move(filletArc), centre, start, end);
    if (change.Trims()) {
        change.Modify(line);
        TrimLineToTangent(line, centre, onLine, onCurve);
        if (arcToTrim) {
            change.Modify(*arcToTrim);
            // t is the angle of the curve's tangent point about the arc's centre. When "fillet
            // centre inside the arc's circle" agrees with lineToArc, the arc's start moves to t;
            // otherwise its end does. A null arcToTrim, as for circles, leaves the curve
            // untouched.
            const double t = AngleOf(arcToTrim->Centre(), onCurve);
            const bool inside = PointDistance(centre, arcToTrim->Centre()) < arcToTrim->Radius();
            if (inside == lineToArc)
                SetArcStart(*arcToTrim, t);
            else
                SetArcEnd(*arcToTrim, t);
        }
    }
    change.Finish();
}

// Two circles (arcs as their circles); the arcs to trim by the fillet's direction.
void FilletCurves(const GxCircle& curve1, const Point2d& pick1, const GxCircle& curve2, const Point2d& pick2,
                  std::unique_ptr<GxArc> filletArc, DrawingDatabase& database,
                  const std::function<void(FilletChange&, const Point2d& centre, bool firstToSecond)>& trim)
{
    FilletChange change(database);
    Point2d centre;
    double start = 0.0;
    double end = 0.0;
    bool firstToSecond = true;
    if (!FindArcArcFillet(curve1.Centre(), curve1.Radius(), pick1, curve2.Centre(), curve2.Radius(), pick2,
                          change.Radius(), centre, start, end, firstToSecond)) {
        PrintFailure();
        return;
    }
    if (change.Radius() > 0.0)
        change.AddArc(std::move(filletArc), centre, start, end);
    // The trim callback runs only in trim mode and only when one is given; FilletCircleCircle
    // passes none, so circles are never trimmed.
    if (change.Trims() && trim)
        trim(change, centre, firstToSecond);
    change.Finish();
}

// What the fillet command asks before the first pick; false when the answer ends the command.
bool AskRadius(CommandSettings& settings)
{
    // The prompt shows the current radius with two decimals, for example "<5.00>", so that the
    // current value is visible.
    const std::string prompt = FormatLangText(Text("Flt_Ask3", "指定倒圆半径<%-.2f>"), {settings.filletRadius}) + ":";
    // Negative input is refused at the prompt; fabs below also keeps the stored radius
    // non-negative.
    CmdSetInputOptions(kInputRefuseNegative, nullptr);
    double value = 0.0;
    std::string text;
    const CommandResult result = CmdGetDistance(nullptr, prompt.c_str(), value, text);
    if (result == CMD_OK)
        settings.filletRadius = std::fabs(value);
    // CMD_NONE keeps the current radius and lets the command go on; any other result ends the
    // command.
    return result == CMD_OK || result == CMD_NONE;
}

bool AskTrimMode(CommandSettings& settings)
{
    const std::string prompt =
        Text("Flt_Ask4", "输入修剪模式选项 [修剪(T)/不修剪(N)]") + " <" + ModeText(settings) + ">:";
    // Only the keywords Trim and No are offered; any accepted keyword other than Trim, compared
    // ignoring ASCII case, turns trimming off.
    CmdSetInputOptions(0, "Trim No");
    std::string keyword;
    std::string text;
    const CommandResult result = CmdGetKeyword(prompt.c_str(), keyword, text);
    if (result == CMD_OK)
        settings.trimMode = EqualsIgnoringAsciiCase(keyword, "Trim") ? 1 : 0;
    return result == CMD_OK || result == CMD_NONE;
}

}  // namespace

void FilletLineLine(GxLine& line1, const Point2d& pick1, GxLine& line2, const Point2d& pick2,
                    DrawingDatabase& database)
{
    // With radius 0, the offset lines are the lines themselves, so the centre and both tangent
    // points come out at the corner; no arc is added, and a trim only makes the two lines meet
    // there.
    FilletChange change(database);
    Point2d tangent1 = pick1;
    Point2d tangent2 = pick2;
    Point2d corner, centre;
    double start = 0.0;
    double end = 0.0;
    if (!FindLineLineFillet(line1.Start(), line1.End(), tangent1, line2.Start(), line2.End(), tangent2,
                            change.Radius(), corner, centre, start, end)) {
        PrintFailure();
        return;
    }
    if (change.Radius() > 0.0)
        change.AddArc(MakeFilletArc(line1, database), centre, start, end);
    if (change.Trims()) {
        change.Modify(line1);
        change.Modify(line2);
        // The corner tells MoveLineEndToPoint which end of each line to move to that line's
        // tangent point.
        MoveLineEndToPoint(line1, corner, tangent1);
        MoveLineEndToPoint(line2, corner, tangent2);
    }
    change.Finish();
}

void FilletLineArc(GxLine& line, const Point2d& linePick, GxArc& arc, const Point2d& arcPick, bool firstPicked,
                   DrawingDatabase& database)
{
    // The fillet arc takes the properties of whichever entity was picked first: the line's on
    // layer 0, or a clone of the arc on the arc's own layer.
    std::unique_ptr<GxArc> filletArc = firstPicked ? MakeFilletArc(line, database) : CloneArc(arc);
    // The arc is passed as its circle together with its own angles as the sweep; passing &arc
    // makes it trimmable.
    FilletLineAndCurve(line, linePick, arc, arc.StartAngle(), arc.EndAngle(), arcPick, &arc, std::move(filletArc),
                       database);
}

void FilletLineCircle(GxLine& line, const Point2d& linePick, GxCircle& circle, const Point2d& circlePick,
                      bool firstPicked, DrawingDatabase& database)
{
    // A circle is never trimmed here (no arcToTrim), and the full turn from 0 to kTwoPi stands as
    // its sweep.
    std::unique_ptr<GxArc> filletArc = MakeFilletArc(firstPicked ? static_cast<GxEntity&>(line) : circle, database);
    FilletLineAndCurve(line, linePick, circle, 0.0, kTwoPi, circlePick, nullptr, std::move(filletArc), database);
}

void FilletArcArc(GxArc& arc1, const Point2d& pick1, GxArc& arc2, const Point2d& pick2, DrawingDatabase& database)
{
    // arc1 is the first argument, and the fillet arc is a clone of it on arc1's layer.
    FilletCurves(arc1, pick1, arc2, pick2, CloneArc(arc1), database,
                 [&](FilletChange& change, const Point2d& centre, bool firstToSecond) {
                     change.Modify(arc1);
                     change.Modify(arc2);
                     // Each fillet centre lies at R+r or R-r from an arc's centre, so the tangent
                     // point lies on the ray from that centre through the fillet centre. The
                     // fillet centre's angle therefore equals the tangent point's angle.
                     const double t1 = AngleOf(arc1.Centre(), centre);
                     const double t2 = AngleOf(arc2.Centre(), centre);
                     const bool insideBoth = PointDistance(centre, arc1.Centre()) < arc1.Radius()
                                             && PointDistance(centre, arc2.Centre()) < arc2.Radius();
                     // Inside both circles the fillet meets the arcs from their other ends.
                     if (insideBoth == firstToSecond) {
                         SetArcEnd(arc1, t1);
                         SetArcStart(arc2, t2);
                     } else {
                         SetArcStart(arc1, t1);
                         SetArcEnd(arc2, t2);
                     }
                 });
}

void FilletArcCircle(GxArc& arc, const Point2d& arcPick, GxCircle& circle, const Point2d& circlePick,
                     bool firstPicked, DrawingDatabase& database)
{
    // As with line and arc, the first picked entity supplies the fillet arc's properties: a clone
    // of the arc, or the circle's on layer 0.
    std::unique_ptr<GxArc> filletArc = firstPicked ? CloneArc(arc) : MakeFilletArc(circle, database);
    FilletCurves(arc, arcPick, circle, circlePick, std::move(filletArc), database,
                 [&](FilletChange& change, const Point2d& centre, bool firstToSecond) {
                     change.Modify(arc);
                     const double t = AngleOf(arc.Centre(), centre);
                     // The arc is always curve1 for the solver, whichever was picked first, so
                     // firstToSecond is read with the arc as the first circle. Its start moves
                     // when it is true, its end otherwise.
                     if (firstToSecond)
                         SetArcStart(arc, t);
                     else
                         SetArcEnd(arc, t);
                 });
}

void FilletCircleCircle(GxCircle& circle1, const Point2d& pick1, GxCircle& circle2, const Point2d& pick2,
                        DrawingDatabase& database)
{
    // Neither circle is trimmed; the fillet arc takes circle1's properties on layer 0.
    FilletCurves(circle1, pick1, circle2, pick2, MakeFilletArc(circle1, database), database, nullptr);
}

void FilletFromLine(GxLine& first, const Point2d& pick1, GxEntity& second, const Point2d& pick2,
                    DrawingDatabase& database)
{
    // GxArc converts to GxCircle in this file, so an arc is also a circle. The arc test must come
    // before the circle test, or arcs would be filleted as full circles. A second entity of any
    // other kind does nothing.
    if (second.IsKindOf(&GxLine::classDescriptor))
        FilletLineLine(first, pick1, static_cast<GxLine&>(second), pick2, database);
    else if (second.IsKindOf(&GxArc::classDescriptor))
        FilletLineArc(first, pick1, static_cast<GxArc&>(second), pick2, true, database);
    else if (second.IsKindOf(&GxCircle::classDescriptor))
        FilletLineCircle(first, pick1, static_cast<GxCircle&>(second), pick2, true, database);
}

void FilletFromArc(GxArc& first, const Point2d& pick1, GxEntity& second, const Point2d& pick2,
                   DrawingDatabase& database)
{
    if (second.IsKindOf(&GxLine::classDescriptor))
        FilletLineArc(static_cast<GxLine&>(second), pick2, first, pick1, false, database);
    else if (second.IsKindOf(&GxArc::classDescriptor))
        FilletArcArc(first, pick1, static_cast<GxArc&>(second), pick2, database);
    else if (second.IsKindOf(&GxCircle::classDescriptor))
        FilletArcCircle(first, pick1, static_cast<GxCircle&>(second), pick2, true, database);
}

void FilletFromCircle(GxCircle& first, const Point2d& pick1, GxEntity& second, const Point2d& pick2,
                      DrawingDatabase& database)
{
    if (second.IsKindOf(&GxLine::classDescriptor))
        FilletLineCircle(static_cast<GxLine&>(second), pick2, first, pick1, false, database);
    else if (second.IsKindOf(&GxArc::classDescriptor))
        FilletArcCircle(static_cast<GxArc&>(second), pick2, first, pick1, false, database);
    else if (second.IsKindOf(&GxCircle::classDescriptor))
        FilletCircleCircle(first, pick1, static_cast<GxCircle&>(second), pick2, database);
}

CommandResult FilletCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    // With no current drawing there is nothing to fillet; the command still reports CMD_OK.
    if (!database)
        return CMD_OK;
    CommandSettings& settings = database->Settings();
    CmdPrint(FormatLangText(Text("Flt_Ask1", "当前设置: 模式 = %s, 倒圆半径 = %-.2f"),
                            {ModeText(settings), settings.filletRadius}));
    // The filter admits only these three classes, which are exactly the kinds the dispatch below
    // handles.
    EntityFilter filter;
    filter.AddClassName("GxLine");
    filter.AddClassName("GxArc");
    filter.AddClassName("GxCircle");

    Point2d pick1;
    ObjectHandle first;
    for (;;) {
        // The keywords are set again on each pass, because a Radius or Trim answer comes back here
        // to ask for the first object again.
        CmdSetInputOptions(0, "Radius Trim");
        std::string keyword;
        const std::string prompt = Text("Flt_Ask2", "选择第一个对象或者[半径(R)/修剪(T)]:");
        const CommandResult result = CmdPickFilteredEntity(prompt.c_str(), pick1, &filter, true, false, first, keyword);
        if (result == CMD_OK)
            break;
        // Any result other than a pick or a keyword ends the command quietly.
        if (result != CMD_KEYWORD)
            return CMD_OK;
        if (EqualsIgnoringAsciiCase(keyword, "Radius") && !AskRadius(settings))
            return CMD_OK;
        if (EqualsIgnoringAsciiCase(keyword, "Trim") && !AskTrimMode(settings))
            return CMD_OK;
    }
    Point2d pick2;
    ObjectHandle second;
    std::string text;
    const std::string prompt = LangPrompt("Flt_Ask5", "选择第二个对象");
    // The second pick offers no keywords; any result other than CMD_OK ends the command.
    if (CmdPickFilteredEntity(prompt.c_str(), pick2, &filter, true, false, second, text) != CMD_OK)
        return CMD_OK;
    // Both handles are looked up in the current block; if either entity cannot be found there,
    // nothing happens.
    GxBlock* model = database->CurrentBlock();
    GxEntity* entity1 = model ? model->FindEntity(first) : nullptr;
    GxEntity* entity2 = model ? model->FindEntity(second) : nullptr;
    if (!entity1 || !entity2)
        return CMD_OK;
    if (entity1->IsKindOf(&GxLine::classDescriptor))
        FilletFromLine(static_cast<GxLine&>(*entity1), pick1, *entity2, pick2, *database);
    else if (entity1->IsKindOf(&GxArc::classDescriptor))
        FilletFromArc(static_cast<GxArc&>(*entity1), pick1, *entity2, pick2, *database);
    else if (entity1->IsKindOf(&GxCircle::classDescriptor))
        FilletFromCircle(static_cast<GxCircle&>(*entity1), pick1, *entity2, pick2, *database);
    // Every outcome, a failed fillet included, returns CMD_OK.
    return CMD_OK;
}
