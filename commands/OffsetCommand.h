// Offset ("Offset"): parallel copies of lines and concentric copies of circles and arcs, at a
// distance on the side of a point the user shows, or through a point ("Through"); "Erase" takes the
// sources away after each offset. The user offsets one entity after another until an empty answer,
// Esc or a pick on empty space; "Undo" takes back the run's last offset. One undo step "OFFSET".
//
// The distance is kept for the whole program (not per drawing, not saved): the next run offers it as
// its default. A value not above 0 is the through mode.
#pragma once

#include "drawing/HandleArray.h"
#include "drawing/Point2d.h"
#include "engine/CommandResult.h"

class DrawingDatabase;
class EntityUndoRecord;
class GxArc;
class GxCircle;
class GxLine;

// The program's offset distance: 10 at start, -10 after "Through".
constexpr double kStartOffsetDistance = 10.0;
constexpr double kThroughOffsetDistance = -10.0;
double OffsetDistance();
void SetOffsetDistance(double distance);

CommandResult OffsetCommand();

// Offset one entity by the distance (through the point when the distance is not above 0) on the
// point's side: the copy is added and recorded, its handle appended; with `erase` the source goes.
// Nothing is made for a through point on the line, or a radius that would not be above 0 or stay
// as it is.
void OffsetLine(GxLine& line, double distance, const Point2d& point, bool erase, DrawingDatabase& database,
                EntityUndoRecord& undo, HandleArray& added);
void OffsetArc(GxArc& arc, double distance, const Point2d& point, bool erase, DrawingDatabase& database,
               EntityUndoRecord& undo, HandleArray& added);
void OffsetCircle(GxCircle& circle, double distance, const Point2d& point, bool erase, DrawingDatabase& database,
                  EntityUndoRecord& undo, HandleArray& added);
