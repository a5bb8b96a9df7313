// The tangent-tangent-radius form of the circle command: the user picks two objects (lines, arcs or
// circles; an arc counts as its full circle) and gives a radius; the circle of that radius touching
// both, on the sides of the picks, is added on the current layer as one undo step "Circle". The
// radius becomes the drawing's default circle radius. Prints no name of its own.
#pragma once

#include "drawing/Point2d.h"
#include "engine/CommandResult.h"

CommandResult CircleTTRCommand();

// The centre of the tangent circle of radius r, false when none exists. The line comes first in the
// mixed case, whichever was picked first.
bool CircleTTRLines(const Point2d& a1, const Point2d& a2, const Point2d& pick1, const Point2d& b1, const Point2d& b2,
                    const Point2d& pick2, double radius, Point2d& centre);
bool CircleTTRLineCircle(const Point2d& a1, const Point2d& a2, const Point2d& linePick, const Point2d& circleCentre,
                         double circleRadius, const Point2d& circlePick, double radius, Point2d& centre);
bool CircleTTRCircles(const Point2d& centre1, double radius1, const Point2d& pick1, const Point2d& centre2,
                      double radius2, const Point2d& pick2, double radius, Point2d& centre);
