// Extend ("Extend"): lengthens a picked line or arc at its end nearer to the pick, along the line or
// around the arc's circle, to the nearest boundary edge. The twin of Trim: the same edge selection,
// edge mode, keywords and in-command undo; prints no name; one undo step "EXTEND" per run.
#pragma once

#include "drawing/Point2d.h"
#include "engine/CommandResult.h"

class BoundaryCurveArray;
class EntityUndoRecord;
class GxArc;
class GxLine;
class HandleArray;

CommandResult ExtendCommand();

// Moves the nearer end of the entity out to the first boundary; nothing when it reaches none.
void ExtendLineEnd(GxLine& line, const Point2d& pick, const BoundaryCurveArray& edges, bool extendEdges,
                   EntityUndoRecord& undo, HandleArray& changed);
void ExtendArcEnd(GxArc& arc, const Point2d& pick, const BoundaryCurveArray& edges, bool extendEdges,
                  EntityUndoRecord& undo, HandleArray& changed);
