// Small geometric predicates of the display-list hit tests, over float points.
//
// Their tolerances are absolute (0.0001) and their inclusive or exclusive bounds are part of what a
// selection picks, so they are kept exactly as the tests rely on them.
#pragma once

#include "display/FloatTransform.h"

#include <cstdint>

// Segment AB against segment KL: true for a proper crossing (0.0001 < t, s < 0.9999, t along AB and
// s along KL). onFirst tells whether the lines meet on AB (t in [-0.0001, 1.0001]), onSecond whether
// they meet on KL. Near-parallel segments (|det| < 0.0001) give false and leave both outputs alone.
bool SegmentsCross(const FloatPoint& a, const FloatPoint& b, const FloatPoint& k, const FloatPoint& l,
                   bool* onFirst = nullptr, bool* onSecond = nullptr);
// Mode 0: the lines meet; 1: they meet on AB; 2: the closed segments meet (ends included with the
// tolerance). Near-parallel segments never meet.
bool SegmentsMeet(const FloatPoint& a, const FloatPoint& b, const FloatPoint& k, const FloatPoint& l, int mode);
// 1 left of the line A->B, -1 right, 0 on it (within 0.0001 of the cross product).
int SideOfLine(const FloatPoint& p, const FloatPoint& a, const FloatPoint& b);
// Quadrant of Q around P: 0 to 3 counter-clockwise from the positive x axis, -1 when Q equals P.
int FloatQuadrantOf(const FloatPoint& p, const FloatPoint& q);
// -1 outside, 0 on the boundary, 1 inside (anticlockwise winding), 2 inside (clockwise winding).
int FloatPointInPolygon(const FloatPoint& p, const FloatPoint* vertices, int32_t count);
float PointSegmentDistanceSquared(const FloatPoint& p, const FloatPoint& a, const FloatPoint& b);
