#include "drawing/Angle.h"

#include <cmath>

namespace {
// Beyond this many turns, stepping one turn at a time would take long (and, once 2*pi falls below
// the spacing of doubles, forever), so the remainder is taken at once.
constexpr double kStepwiseLimit = 1024.0 * kTwoPi;
}

void NormalizeAngle(double& angle)
{
    if (std::fabs(angle) > kStepwiseLimit)
        angle = std::fmod(angle, kTwoPi);  // NaN for an infinite angle, which then passes through
    while (angle >= kTwoPi)
        angle -= kTwoPi;
    while (angle < 0.0)
        angle += kTwoPi;
    if (angle >= kTwoPi - kGeometryTolerance || angle < kGeometryTolerance)
        angle = 0.0;
}

double VectorAngle(const Point2d& p, const Point2d& q)
{
    double angle = std::atan2(q.y - p.y, q.x - p.x);
    NormalizeAngle(angle);
    return angle;
}
