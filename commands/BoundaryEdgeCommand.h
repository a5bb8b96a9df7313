// The dialogue that Trim and Extend share: the user selects the edges, then picks one entity after
// the other, each pick changing the picked entity against the edges, until a pick hits nothing or the
// input ends. The keywords "Extend" and "Noextend" set the edge mode (a preference that outlives the
// run); "Undo" takes back the newest pick that changed something. The whole run is one undo step.
#pragma once

#include "engine/CommandResult.h"

#include <functional>
#include <initializer_list>

class BoundaryCurveArray;
class DrawingDatabase;
class EntityUndoRecord;
class GxEntity;
class HandleArray;
class Point2d;

// What one command says, as language keys with their built-in defaults.
struct BoundaryEdgeTexts {
    const char* selectKey;          // the edge selection, ":" appended
    const char* selectDefault;
    const char* pickWithUndoKey;    // the pick once a pick has changed something
    const char* pickWithUndoDefault;
    const char* pickKey;            // the pick before that
    const char* pickDefault;
    const char* refuseKey;          // the picked entity is of no kind the command handles ("!" appended)
    const char* refuseDefault;
    const char* undoName;
};

// Changes the picked entity against the edges: it records what it changes in the undo record and
// adds the handles it changed or made to `changed`. False when the entity is of no kind it handles.
using BoundaryEdgeAction = std::function<bool(GxEntity& entity, const Point2d& pick, const BoundaryCurveArray& edges,
                                              bool extendEdges, DrawingDatabase& database, EntityUndoRecord& undo,
                                              HandleArray& changed)>;

// Runs the dialogue; the pick offers only entities of the listed classes. CMD_OK in every case.
CommandResult RunBoundaryEdgeCommand(const BoundaryEdgeTexts& texts, std::initializer_list<const char*> pickClasses,
                                     const BoundaryEdgeAction& action);
