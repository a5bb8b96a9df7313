// Join ("Join"): merges two entities that continue each other into the first one: two collinear
// lines of equal width that share an end point, or two arcs of one circle of equal width whose ends
// meet. The first entity keeps its handle and properties and is changed; the second is erased.
// Overlapping entities and an entity picked twice are not joined. The prompts and messages are fixed
// language texts; one undo step (its name the text of "JoinUndo") after a join.
#pragma once

#include "drawing/HandleArray.h"
#include "drawing/Point2d.h"
#include "engine/CommandResult.h"

class DrawingDatabase;
class EntityUndoRecord;
class GxArc;
class GxLine;

CommandResult JoinCommand();

// The joined line of A1-A2 and B1-B2: both ends of the first on the line through the second, a
// shared end, and the first's other end outside the second's box. False when they do not join.
bool FindJoinedLine(const Point2d& a1, const Point2d& a2, const Point2d& b1, const Point2d& b2, Point2d& start,
                    Point2d& end);
// The joined range of two arcs of one circle where one's end meets the other's start. False when
// the circles differ, the ends do not meet, or the arcs together sweep more than a turn (overlap).
bool FindJoinedArc(const Point2d& centre1, double radius1, double start1, double end1, const Point2d& centre2,
                   double radius2, double start2, double end2, double& start, double& end);

// Join the second entity into the first when they qualify: the first recorded as modified and its
// handle added to `changed`, the second recorded as deleted and erased.
void JoinLines(GxLine& first, GxLine& second, DrawingDatabase& database, EntityUndoRecord& undo,
               HandleArray& changed);
void JoinArcs(GxArc& first, GxArc& second, DrawingDatabase& database, EntityUndoRecord& undo,
              HandleArray& changed);
