/*
 * Offsets lines, arcs and circles. The distance lives in one shared atomic that keeps its value
 * between runs. Above 0 it is fixed and the point only picks the side; at 0 or below, each offset
 * passes through the point. AskDistance sets it and the erase choice, then OffsetEntities repeats
 * pick, point and offset. Each offset gets its own undo record in an UndoGroup, so "Undo" can take
 * back the newest, and the group becomes one step.
 */
#include "commands/OffsetCommand.h"

#include "commands/CommandSteps.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/EntityUndoRecord.h"
#include "drawing/Geometry.h"
#include "drawing/GxArc.h"
#include "drawing/GxBlock.h"
#include "drawing/GxLine.h"
#include "drawing/UndoGroup.h"
#include "engine/AsciiCase.h"
#include "engine/CommandApi.h"
#include "engine/Selection.h"
#include "engine/SelectionFilter.h"
#include "engine/SessionContext.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

std::atomic<double> offsetDistance{kStartOffsetDistance};

// The distance prompt: the default with two decimals in angle brackets, or the through-mode text.
// The language text is never used as a format.
std::string DistancePrompt()
{
    const double distance = OffsetDistance();
    if (distance <= 0.0)
        return LangPromptBare("Off_Ask1", "请输入偏移距离或者[通过点(T)/删除(E)]<通过点>");
    char value[64];
    // Example: 2.5 shows as "<2.50>", appended to the text rather than formatted into it.
    std::snprintf(value, sizeof value, "<%-.2f>", distance);
    return LangPromptBare("Off_Ask2", "请输入偏移距离或者[通过点(T)/删除(E)]") + value;
}

enum class Setup { kDone, kEnded };

// The distance loop, with the Erase question; kEnded when the user cancelled.
Setup AskDistance(bool& erase)
{
    for (;;) {
        double distance = OffsetDistance();
        std::string text;
        CmdSetInputOptions(kInputRefuseZero | kInputRefuseNegative, "Through Erase");
        const CommandResult result = CmdGetDistance(nullptr, DistancePrompt().c_str(), distance, text);
        // A typed distance is stored; Enter (CMD_NONE) keeps the stored one, and any ending other
        // than a keyword cancels.
        if (result == CMD_OK) {
            SetOffsetDistance(distance);
            return Setup::kDone;
        }
        if (result == CMD_NONE)
            return Setup::kDone;
        if (result != CMD_KEYWORD)
            return Setup::kEnded;
        // "Through" sets through mode; the only other keyword, "Erase", asks Yes or No, then the
        // distance prompt comes back. Enter answers No.
        if (EqualsIgnoringAsciiCase(text, "Through")) {
            SetOffsetDistance(kThroughOffsetDistance);
            return Setup::kDone;
        }
        std::string keyword;
        CmdSetInputOptions(0, "Yes No");
        const CommandResult answer =
            CmdGetKeyword(LangPrompt("Mi_Ask_Er", "要在偏移后删除源对象吗？[是(Y)/否(N)] <否>").c_str(), keyword, text);
        if (answer != CMD_OK && answer != CMD_NONE)
            return Setup::kEnded;
        erase = answer == CMD_OK && EqualsIgnoringAsciiCase(keyword, "Yes");
    }
}

// The clone, changed by `shape`, added to the Model block and recorded; with `erase` the source goes.
template <class Entity, class Shape>
void AddOffsetCopy(Entity& source, Shape shape, bool erase, DrawingDatabase& database, EntityUndoRecord& undo,
                   HandleArray& added)
{
    GxBlock* model = database.CurrentBlock();
    if (!model)
        return;
    // The clone is taken to be of the source's type; the unique_ptr frees it if AddEntity fails,
    // and then nothing is recorded and the source stays.
    std::unique_ptr<Entity> clone(static_cast<Entity*>(source.Clone().release()));
    shape(*clone);
    Entity* copy = clone.get();
    if (!model->AddEntity(copy))
        return;
    clone.release();
    undo.AddEntity(copy, EntityUndoRecord::kAdded);
    added.Add(copy->Handle());
    if (erase) {
        // The copy is recorded before the source is recorded as deleted and erased.
        undo.AddEntity(&source, EntityUndoRecord::kDeleted);
        database.EraseEntity(source.Handle());
    }
}

// The radius of the offset circle, or 0 when none is made.
double OffsetRadius(const GxCircle& circle, double distance, const Point2d& point)
{
    const double radius = circle.Radius();
    const double fromCentre = PointDistance(point, circle.Centre());
    double offset = fromCentre;
    if (distance > 0.0)
        offset = fromCentre < radius ? radius - distance : radius + distance;
    // A radius equal to the old one, as for a through point on the circle, would only duplicate
    // it.
    return offset <= 0.0 || offset == radius ? 0.0 : offset;
}

void OffsetOne(GxEntity& entity, const Point2d& point, bool erase, DrawingDatabase& database,
               EntityUndoRecord& undo, HandleArray& added)
{
    const double distance = OffsetDistance();
    // An arc is a circle too: it is tested first.
    if (auto* line = dynamic_cast<GxLine*>(&entity))
        OffsetLine(*line, distance, point, erase, database, undo, added);
    else if (auto* arc = dynamic_cast<GxArc*>(&entity))
        OffsetArc(*arc, distance, point, erase, database, undo, added);
    else if (auto* circle = dynamic_cast<GxCircle*>(&entity))
        OffsetCircle(*circle, distance, point, erase, database, undo, added);
}

// The offset loop: pick, point, apply, until the user stops; "Undo" takes back the newest offset.
void OffsetEntities(DrawingDatabase& database, bool erase, UndoGroup& group)
{
    EntityFilter filter;
    filter.AddClassName("GxLine");
    filter.AddClassName("GxArc");
    filter.AddClassName("GxCircle");
    const std::string firstPrompt = LangPrompt("Off_Ask4", "请选择要偏移的图形对象");
    const std::string undoPrompt = LangPrompt("Off_Ask3", "请选择要偏移的图形对象或者[放弃(U)]");
    for (;;) {
        const bool canUndo = !group.IsEmpty();
        if (canUndo)
            CmdSetInputOptions(0, "Undo");
        Point2d pick;
        ObjectHandle picked;
        std::string text;
        const CommandResult result = CmdPickFilteredEntity((canUndo ? undoPrompt : firstPrompt).c_str(), pick,
                                                           &filter, true, false, picked, text);
        // Undo reverses the newest record and drops it from the group; a keyword with nothing to
        // undo ends the loop like a cancel.
        if (result == CMD_KEYWORD && canUndo) {
            group.Newest()->Undo(database);
            group.RemoveLast();
            RefreshView(database, true);
            continue;
        }
        if (result != CMD_OK)
            return;
        GxBlock* model = database.CurrentBlock();
        // A pick with no entity asks again; the entity is looked up once more after the point is
        // given.
        if (!model || !model->FindEntity(picked))
            continue;
        const std::string sidePrompt = OffsetDistance() > 0.0 ? LangPromptBare("Off_Ask5", "请指定偏移方向")
                                                              : LangPromptBare("Off_Ask5", "请指定偏移点");
        Point2d point;
        if (CmdGetPoint(nullptr, sidePrompt.c_str(), point, text) != CMD_OK)
            return;
        GxEntity* entity = model->FindEntity(picked);
        if (!entity)
            continue;
        auto undo = std::make_unique<EntityUndoRecord>();
        HandleArray added;
        OffsetOne(*entity, point, erase, database, *undo, added);
        // Empty records are dropped, so "Undo" never spends itself on an offset that made nothing.
        if (!undo->Nodes().empty())
            group.Add(undo.release());
        if (!added.IsEmpty()) {
            database.RedrawEntities(added);
            RefreshView(database, true);
        }
    }
}

}  // namespace

double OffsetDistance()
{
    // The value set by an earlier run stays, so it is the next run's default.
    return offsetDistance.load();
}

void SetOffsetDistance(double distance)
{
    offsetDistance.store(distance);
}

void OffsetLine(GxLine& line, double distance, const Point2d& point, bool erase, DrawingDatabase& database,
                EntityUndoRecord& undo, HandleArray& added)
{
    const Point2d a = line.Start();
    const Point2d b = line.End();
    if (distance <= 0.0)
        distance = PointLineDistance(point, a, b);
    if (distance <= 0.0)
        return;
    double angle = VectorAngle(a, b);
    NormalizeAngle(angle);
    // The shift is turned +pi/2 when PointSideOfLine gives 1 and -pi/2 otherwise, including 0.
    // Example: (0,0)-(10,0) at distance 2 on side 1 gives shift (0,2) and copy (0,2)-(10,2).
    angle += PointSideOfLine(point, a, b) == 1 ? kHalfPi : -kHalfPi;
    const Point2d shift(distance * std::cos(angle), distance * std::sin(angle));
    AddOffsetCopy(line, [&](GxLine& copy) {
        copy.SetStart(Point2d(a.x + shift.x, a.y + shift.y));
        copy.SetEnd(Point2d(b.x + shift.x, b.y + shift.y));
    }, erase, database, undo, added);
}

void OffsetCircle(GxCircle& circle, double distance, const Point2d& point, bool erase, DrawingDatabase& database,
                  EntityUndoRecord& undo, HandleArray& added)
{
    const double radius = OffsetRadius(circle, distance, point);
    if (radius <= 0.0)
        return;
    AddOffsetCopy(circle, [&](GxCircle& copy) { copy.SetRadius(radius); }, erase, database, undo, added);
}

void OffsetArc(GxArc& arc, double distance, const Point2d& point, bool erase, DrawingDatabase& database,
               EntityUndoRecord& undo, HandleArray& added)
{
    // The clone of an arc is an arc: it keeps its angles on the new radius.
    OffsetCircle(arc, distance, point, erase, database, undo, added);
}

CommandResult OffsetCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return CMD_OK;
    CmdPrintf("%s", "OFFSET");
    bool erase = false;
    if (AskDistance(erase) == Setup::kEnded)
        return CMD_OK;
    auto group = std::make_unique<UndoGroup>();
    group->label = "OFFSET";
    OffsetEntities(*database, erase, *group);
    // An empty group is not pushed, and its unique_ptr frees it.
    if (!group->IsEmpty())
        database->PushUndo(group.release());
    return CMD_OK;
}
