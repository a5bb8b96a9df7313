// Angle constants and the helpers that bring every angle of the kernel, the entities and the display
// into one turn, [0, 2*pi).
#pragma once

#include "drawing/Point2d.h"

#include <numbers>

// std::numbers::pi is the double nearest pi, the same value as atan2(0, -1).
constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kHalfPi = kPi / 2.0;
constexpr double kDegreesToRadians = kPi / 180.0;
constexpr double kRadiansToDegrees = 180.0 / kPi;

// Absolute tolerance of the kernel for coordinates, angles and lengths.
constexpr double kGeometryTolerance = 1e-7;

// Brings the angle (radians) into [0, 2*pi); values within 1e-7 of either end become exactly 0.
void NormalizeAngle(double& angle);

// The direction of the vector from p to q, in [0, 2*pi).
double VectorAngle(const Point2d& p, const Point2d& q);
