// The common tangent ("gqx"): a line touching two picked arcs or circles (arcs count as their full
// circles). Of the four common tangents it takes the one that passes on the sides of the line of
// centres where the picks were made: picks on one side give the outer tangent on that side, picks
// on different sides the inner tangent. The line goes on the current layer; one undo step without a
// name. No name is printed.
#pragma once

#include "drawing/Point2d.h"
#include "engine/CommandResult.h"

CommandResult CommonTangentCommand();

// Why a tangent could not be made.
enum class TangentFailure { kNone, kNested, kIntersecting };

// The touching points T1 on circle 1 and T2 on circle 2 of the tangent the picks choose, or why there
// is none: kNested when one circle lies within the other (or touches it inside, or is the same),
// kIntersecting when an inner tangent is asked for but the circles meet.
TangentFailure ComputeCommonTangent(const Point2d& centre1, double radius1, const Point2d& pick1,
                                    const Point2d& centre2, double radius2, const Point2d& pick2, Point2d& t1,
                                    Point2d& t2);

// Computes the tangent and adds the line, or prints why there is none.
void DrawCommonTangent(const Point2d& centre1, double radius1, const Point2d& pick1, const Point2d& centre2,
                       double radius2, const Point2d& pick2);
