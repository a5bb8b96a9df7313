// Break ("Break"): removes the part of a line, arc or circle between two break points, or cuts a
// line or arc in two at one point. The picked point is the first break point unless the user gives
// it separately ("First"); "@" at the second-point prompt breaks at the first point.
//
// A line or arc keeps its handle for the first remaining piece and gets a clone for a second one; a
// circle is replaced by the arc that remains. Break points need not lie on the entity: a line uses
// their perpendicular feet, an arc or circle their directions from the centre. Breaks that would
// leave nothing (a point at an end, the two ends) change nothing. One undo step "BREAK" when the
// drawing changed; no name is printed.
#pragma once

#include "drawing/HandleArray.h"
#include "drawing/Point2d.h"
#include "engine/CommandResult.h"

#include <cstdint>

class DrawingDatabase;
class EntityUndoRecord;
class GxArc;
class GxCircle;
class GxLine;

CommandResult BreakCommand();

// The pieces of the line A-B that a break at P1, P2 leaves: 0, 1 or 2; piece 1 is pieces[0] to
// pieces[1], piece 2 pieces[2] to pieces[3].
int32_t ComputeLineBreak(const Point2d& a, const Point2d& b, const Point2d& p1, const Point2d& p2,
                         Point2d pieces[4]);
// The angle ranges of the arc about the centre from start to end (end above start) that a break at
// P1, P2 leaves: 0, 1 or 2; range 1 is ranges[0] to ranges[1], range 2 ranges[2] to ranges[3].
int32_t ComputeArcBreak(const Point2d& centre, double start, double end, const Point2d& p1, const Point2d& p2,
                        double ranges[4]);

// Apply a break to one entity: the changes go into the undo record, the handles to redraw into the
// list.
void BreakLine(GxLine& line, const Point2d& p1, const Point2d& p2, DrawingDatabase& database,
               EntityUndoRecord& undo, HandleArray& changed);
void BreakArc(GxArc& arc, const Point2d& p1, const Point2d& p2, DrawingDatabase& database, EntityUndoRecord& undo,
              HandleArray& changed);
void BreakCircle(GxCircle& circle, const Point2d& p1, const Point2d& p2, DrawingDatabase& database,
                 EntityUndoRecord& undo, HandleArray& changed);
