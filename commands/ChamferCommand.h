// Chamfer ("Chamfer"): bevels the corner where two lines meet or would meet with a straight chamfer
// line, set by two distances from the corner or by a length on the first line and an angle; in trim
// mode both lines are cut back or lengthened to the chamfer's ends. The settings belong to the
// drawing and change through keywords before the first line is picked. Prints no name; one undo step
// "CHAMFER".
#pragma once

#include "drawing/Point2d.h"
#include "engine/CommandResult.h"

class DrawingDatabase;
class GxLine;
struct CommandSettings;

CommandResult ChamferCommand();

// Computes and applies one chamfer of the two lines picked at P1 and P2, or prints why it cannot.
void ChamferLines(GxLine& line1, const Point2d& pick1, GxLine& line2, const Point2d& pick2,
                  DrawingDatabase& database);
// The corner X and the chamfer's ends c1 on line A1-B1 and c2 on line A2-B2 by the settings; false
// for parallel lines and for a chamfer that leaves a line's picked part. Changes nothing.
bool ComputeChamfer(const Point2d& a1, const Point2d& b1, const Point2d& pick1, const Point2d& a2, const Point2d& b2,
                    const Point2d& pick2, const CommandSettings& settings, Point2d& c1, Point2d& c2, Point2d& corner);

// Whether T, a point of the line A-B, lies on the side of the corner X where the line was picked (F,
// the pick or its foot on the line) and short of the line's far end on that side.
bool PointOnPickedSide(const Point2d& a, const Point2d& b, const Point2d& picked, const Point2d& target,
                       const Point2d& corner);
// Moves the end of the line that lies towards the corner X (the far side of T) to T; with T at X the
// end nearer to X. A line lying wholly on the far side stays as it is.
void MoveLineEndToPoint(GxLine& line, const Point2d& corner, const Point2d& target);
