/*
 * Builds and combines the 2D affine transforms: each setter writes all six coefficients directly,
 * while SetMirrorLine composes five simpler setters with Append, so that each step runs after the
 * one before. Append and Multiply are the two composition orders: Append puts the other matrix
 * after this one and stores the result, Multiply puts it before and returns a new matrix.
 * TransformLength reads only the x column, and IsEqual compares fields with an absolute tolerance.
 */
#include "drawing/AffineMatrix.h"

#include <cmath>

namespace {
// Absolute, not relative; used only by IsEqual.
constexpr double kMatrixTolerance = 1e-7;
}

void AffineMatrix::SetIdentity()
{
    *this = AffineMatrix();
}

void AffineMatrix::SetTranslation(double dx, double dy)
{
    *this = AffineMatrix(1.0, 0.0, dx, 0.0, 1.0, dy);
}

void AffineMatrix::SetRotation(double angle)
{
    const double cosA = std::cos(angle);
    const double sinA = std::sin(angle);
    *this = AffineMatrix(cosA, -sinA, 0.0, sinA, cosA, 0.0);
}

void AffineMatrix::SetRotationAbout(double px, double py, double angle)
{
    // The translation keeps (px, py) fixed: a quarter turn about (1, 0) gives c = 1, f = -1, and
    // (1, 0) maps back to itself.
    const double cosA = std::cos(angle);
    const double sinA = std::sin(angle);
    *this = AffineMatrix(cosA, -sinA, px - px * cosA + py * sinA, sinA, cosA, py - px * sinA - py * cosA);
}

void AffineMatrix::SetUniformScale(double s)
{
    *this = AffineMatrix(s, 0.0, 0.0, 0.0, s, 0.0);
}

void AffineMatrix::SetScale(double sx, double sy)
{
    *this = AffineMatrix(sx, 0.0, 0.0, 0.0, sy, 0.0);
}

void AffineMatrix::SetScaleAbout(double px, double py, double s)
{
    *this = AffineMatrix(s, 0.0, px - s * px, 0.0, s, py - s * py);
}

void AffineMatrix::SetScaleAboutXY(double px, double py, double sx, double sy)
{
    *this = AffineMatrix(sx, 0.0, px - sx * px, 0.0, sy, py - sy * py);
}

void AffineMatrix::SetFlipY()
{
    *this = AffineMatrix(1.0, 0.0, 0.0, 0.0, -1.0, 0.0);
}

void AffineMatrix::SetFlipX()
{
    *this = AffineMatrix(-1.0, 0.0, 0.0, 0.0, 1.0, 0.0);
}

// Turns the line onto the horizontal through (x1, y1), flips it there and turns it back. Two equal
// points give the mirror in the horizontal line through them.
void AffineMatrix::SetMirrorLine(double x1, double y1, double x2, double y2)
{
    const double theta = std::atan2(y2 - y1, x2 - x1);
    // The rotation is applied first to a point; because it turns about (x1, y1), the line ends up
    // as y = y1, which the translate, flip and translate steps mirror.
    SetRotationAbout(x1, y1, -theta);
    AffineMatrix step;
    step.SetTranslation(0.0, -y1);
    Append(step);
    step.SetFlipY();
    Append(step);
    step.SetTranslation(0.0, y1);
    Append(step);
    step.SetRotationAbout(x1, y1, theta);
    Append(step);
}

void AffineMatrix::SetShear(double angle)
{
    SetShearFactor(std::tan(angle));
}

void AffineMatrix::SetShearFactor(double k)
{
    *this = AffineMatrix(1.0, k, 0.0, 0.0, 1.0, 0.0);
}

void AffineMatrix::SetFromAxes(double cx, double cy, double ax, double ay, double bx, double by)
{
    *this = AffineMatrix(ax, bx, cx, ay, by, cy);
}

double AffineMatrix::TransformLength(double length) const
{
    // sqrt(a*a + d*d) is the length of the image of the unit x vector; for scale (2, 3) a length
    // of 10 gives 20, whatever e is. The sign of the length is dropped.
    return std::fabs(length) * std::sqrt(a * a + d * d);
}

bool AffineMatrix::Invert(AffineMatrix& inverse) const
{
    // Only an exactly zero determinant fails; a nearly singular matrix still inverts, with very
    // large coefficients.
    const double det = a * e - d * b;
    if (det == 0.0)
        return false;
    inverse = AffineMatrix(e / det, -b / det, (b * f - e * c) / det, -d / det, a / det, -(a * f - d * c) / det);
    return true;
}

// Stores o times this. This translation by (1, 0), o a uniform scale of 2: the result is x' = 2x +
// 2, so points are shifted first and then scaled.
void AffineMatrix::Append(const AffineMatrix& o)
{
    *this = AffineMatrix(o.a * a + o.b * d, o.a * b + o.b * e, o.a * c + o.b * f + o.c,
                         o.d * a + o.e * d, o.d * b + o.e * e, o.d * c + o.e * f + o.f);
}

AffineMatrix AffineMatrix::Multiply(const AffineMatrix& o) const
{
    // Returns this times o, the reverse order to Append.
    return AffineMatrix(a * o.a + b * o.d, a * o.b + b * o.e, a * o.c + b * o.f + c,
                        d * o.a + e * o.d, d * o.b + e * o.e, d * o.c + e * o.f + f);
}

void AffineMatrix::ScaleAll(double factor)
{
    // The translation is scaled as well, so the result equals a scale about the origin applied
    // after this transform.
    a *= factor;
    b *= factor;
    c *= factor;
    d *= factor;
    e *= factor;
    f *= factor;
}

bool AffineMatrix::IsEqual(const AffineMatrix& o) const
{
    auto near = [](double u, double v) { return std::fabs(u - v) <= kMatrixTolerance; };
    return near(a, o.a) && near(b, o.b) && near(c, o.c) && near(d, o.d) && near(e, o.e) && near(f, o.f);
}
