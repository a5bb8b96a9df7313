// The geometry of a fillet: the arc of a given radius that touches two lines, a line and a circle, or
// two circles, chosen by the points where the user picked them. Changes nothing in the drawing; the
// fillet command and the tangent form of the circle command build on it.
#pragma once

#include "drawing/Point2d.h"

// Two lines P1-P2 (picked at K1) and Q1-Q2 (picked at K2): the corner X, the fillet's centre F and
// its counter-clockwise angles facing the corner. Fails for parallel lines and when a tangent point
// leaves the picked part of its line; on success the picks become the tangent points.
bool FindLineLineFillet(const Point2d& p1, const Point2d& p2, Point2d& pick1, const Point2d& q1, const Point2d& q2,
                        Point2d& pick2, double radius, Point2d& corner, Point2d& centre, double& startAngle,
                        double& endAngle);

// The line S-E (picked at KL) and the arc or circle (M, R) with its sweep (picked at KA): the centre
// F of the fillet of that radius and its angles; `lineToArc` is true when the fillet runs
// counter-clockwise from the line's tangent point to the arc's. The fillet lies inside the circle
// when the line's pick does. Fails for a line of no length, an inner fillet too large for the circle
// and offset curves that do not meet; on success the picks become the tangent points.
bool FindLineArcFillet(const Point2d& start, const Point2d& end, Point2d& linePick, const Point2d& arcCentre,
                       double arcRadius, double arcStart, double arcEnd, Point2d& arcPick, double radius,
                       Point2d& centre, double& startAngle, double& endAngle, bool& lineToArc);

// The circles (M1, R1) picked at K1 and (M2, R2) picked at K2: the fillet's centre, its angles and
// whether it runs counter-clockwise from its tangent point on circle 1 to the one on circle 2.
bool FindArcArcFillet(const Point2d& centre1, double radius1, const Point2d& pick1, const Point2d& centre2,
                      double radius2, const Point2d& pick2, double radius, Point2d& centre, double& startAngle,
                      double& endAngle, bool& firstToSecond);

// The centre of the circle of that radius touching both lines, on the side of line 1 where pick 2
// lies and on the side of line 2 where pick 1 lies (the tangent points may lie beyond the segments).
// False for parallel lines.
bool FindLineLineTangentCentre(const Point2d& p1, const Point2d& p2, const Point2d& pick1, const Point2d& q1,
                               const Point2d& q2, const Point2d& pick2, double radius, Point2d& centre);

// The first half of FindArcArcFillet: the centre of the circle of that radius touching both circles,
// on the side of the line of centres where the first pick lies. False when there is none.
bool FindCircleCircleTangentCentre(const Point2d& centre1, double radius1, const Point2d& pick1,
                                   const Point2d& centre2, double radius2, const Point2d& pick2, double radius,
                                   Point2d& centre);
