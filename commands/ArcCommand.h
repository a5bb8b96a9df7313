// The arc command ("arc", "a"): one circular arc by any of nine constructions, three points; start,
// centre and end point, included angle or chord length; start, end and centre, included angle,
// tangent direction or radius; and the centre-first forms. While the last value is asked for an
// ArcJig draws the arc the cursor would give. The arc goes on layer "0" as one undo step "ARC".
//
// Arcs run counter-clockwise from the start angle to the end angle (radians); a clockwise arc is
// kept with its end angles exchanged.
#pragma once

#include "drawing/Point2d.h"
#include "engine/CommandResult.h"

#include <string>

// The result of the dialogue.
struct ArcParams {
    // The language text of the arc, put into the prompts' "%s"; at most 31 bytes.
    std::string name;
    Point2d centre;
    double radius = 0.0;
    double startAngle = 0.0;
    double endAngle = 0.0;
};

CommandResult ArcCommand();

// The whole dialogue: CMD_OK with the arc filled and its angles normalised (end above start), or
// CMD_NONE when no arc was defined (a cancel, an empty input, an unknown keyword, refused geometry).
CommandResult ArcConstruct(ArcParams& arc);
// The construction steps after the first point(s).
CommandResult ArcFromStartPoint(const Point2d& start, ArcParams& arc);
CommandResult ArcFromStartCenter(const Point2d& start, const Point2d& centre, ArcParams& arc);
CommandResult ArcFromStartEnd(const Point2d& start, const Point2d& end, ArcParams& arc);
CommandResult ArcFromCenterStart(const Point2d& centre, ArcParams& arc);

// The geometry of the start-end constructions, shared by the dialogue and the jig; each false (the
// arc untouched) where the construction has no arc.
// The included angle (0 < angle < 2 pi); above pi the centre lies right of start to end.
bool ArcByIncludedAngle(const Point2d& start, const Point2d& end, double angle, bool clockwise, ArcParams& arc);
// The tangent at the start points towards `direction`; false when it lies on the line start-end.
bool ArcByStartDirection(const Point2d& start, const Point2d& end, const Point2d& direction, ArcParams& arc);
// A positive radius gives the arc of at most half a circle, a negative one the larger arc; false
// when the radius is below half the chord.
bool ArcByRadius(const Point2d& start, const Point2d& end, double radius, ArcParams& arc);
// The start-centre form with a chord from the start (counter-clockwise); false for a chord longer
// than the diameter or a zero radius.
bool ArcByChord(const Point2d& centre, const Point2d& start, double chord, bool clockwise, ArcParams& arc);
