// Fillet ("Fillet"): rounds the corner between two entities (lines, arcs and circles in every
// pairing) with an arc of the drawing's fillet radius that touches both; in trim mode the lines and
// arcs are cut back or lengthened to the tangent points (circles never). One fillet per run; prints no
// name; one undo step "FILLET" when a fillet is made.
#pragma once

#include "drawing/Point2d.h"
#include "engine/CommandResult.h"

class DrawingDatabase;
class GxArc;
class GxCircle;
class GxEntity;
class GxLine;

CommandResult FilletCommand();

// By the kind of the first picked entity; each pick travels with its entity.
void FilletFromLine(GxLine& first, const Point2d& pick1, GxEntity& second, const Point2d& pick2,
                    DrawingDatabase& database);
void FilletFromArc(GxArc& first, const Point2d& pick1, GxEntity& second, const Point2d& pick2,
                   DrawingDatabase& database);
void FilletFromCircle(GxCircle& first, const Point2d& pick1, GxEntity& second, const Point2d& pick2,
                      DrawingDatabase& database);

// The pairs, their arguments always in the order line, arc, circle; `firstPicked` is true when the
// first argument was picked first.
void FilletLineLine(GxLine& line1, const Point2d& pick1, GxLine& line2, const Point2d& pick2,
                    DrawingDatabase& database);
void FilletLineArc(GxLine& line, const Point2d& linePick, GxArc& arc, const Point2d& arcPick, bool firstPicked,
                   DrawingDatabase& database);
void FilletLineCircle(GxLine& line, const Point2d& linePick, GxCircle& circle, const Point2d& circlePick,
                      bool firstPicked, DrawingDatabase& database);
void FilletArcArc(GxArc& arc1, const Point2d& pick1, GxArc& arc2, const Point2d& pick2, DrawingDatabase& database);
void FilletArcCircle(GxArc& arc, const Point2d& arcPick, GxCircle& circle, const Point2d& circlePick,
                     bool firstPicked, DrawingDatabase& database);
void FilletCircleCircle(GxCircle& circle1, const Point2d& pick1, GxCircle& circle2, const Point2d& pick2,
                        DrawingDatabase& database);
