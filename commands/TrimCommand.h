// Trim ("Trim"): cuts away the piece of a picked line, arc or circle that lies between the cutting
// edges nearest to the pick on either side, or between one edge and the entity's end. A line or arc
// cut in its middle becomes two; a circle becomes the arc away from the pick. Prints no name; one
// undo step "TRIM" per run.
#pragma once

#include "engine/CommandResult.h"
#include "drawing/Point2d.h"

class BoundaryCurveArray;
class DrawingDatabase;
class EntityUndoRecord;
class GxArc;
class GxCircle;
class GxLine;
class HandleArray;

CommandResult TrimCommand();

// The pieces of the line S-E that remain when the pick K is trimmed: 0 nothing to trim, 1 the piece
// keep[0]-keep[1], 2 that piece and keep[2]-keep[3].
int FindLineTrimPoints(const Point2d& start, const Point2d& end, const Point2d& pick, const BoundaryCurveArray& edges,
                       bool extendEdges, Point2d (&keep)[4]);
// The same for the arc from a0 to a1 (a1 > a0): the remaining angle ranges keep[0]..keep[1] and
// keep[2]..keep[3].
int FindArcTrimAngles(const Point2d& centre, double radius, double a0, double a1, const Point2d& pick,
                      const BoundaryCurveArray& edges, bool extendEdges, double (&keep)[4]);
// 1 with the remaining arc start..end of the circle, 0 when fewer than two edge points cut it.
int FindCircleTrimAngles(const Point2d& centre, double radius, const Point2d& pick, const BoundaryCurveArray& edges,
                         bool extendEdges, double& start, double& end);

// Trim one entity at the pick; what changes is recorded and its handles added to `changed`.
void TrimLine(GxLine& line, const Point2d& pick, const BoundaryCurveArray& edges, bool extendEdges,
              DrawingDatabase& database, EntityUndoRecord& undo, HandleArray& changed);
void TrimArc(GxArc& arc, const Point2d& pick, const BoundaryCurveArray& edges, bool extendEdges,
             DrawingDatabase& database, EntityUndoRecord& undo, HandleArray& changed);
void TrimCircle(GxCircle& circle, const Point2d& pick, const BoundaryCurveArray& edges, bool extendEdges,
                DrawingDatabase& database, EntityUndoRecord& undo, HandleArray& changed);
