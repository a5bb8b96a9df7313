// The 2D affine transform of the geometry kernel and of the scan calibration.
//
// A matrix maps (x, y) to (a*x + b*y + c, d*x + e*y + f). The scan plug-in builds this file too, so it
// depends on nothing but the standard library.
#pragma once

class AffineMatrix {
public:
    double a = 1.0;  // x' coefficient of x
    double b = 0.0;  // x' coefficient of y
    double c = 0.0;  // x' translation
    double d = 0.0;  // y' coefficient of x
    double e = 1.0;  // y' coefficient of y
    double f = 0.0;  // y' translation

    // The identity.
    constexpr AffineMatrix() = default;
    constexpr AffineMatrix(double a_, double b_, double c_, double d_, double e_, double f_)
        : a(a_), b(b_), c(c_), d(d_), e(e_), f(f_)
    {
    }

    // Setters: each overwrites all six fields.
    void SetIdentity();
    void SetTranslation(double dx, double dy);
    void SetRotation(double angle);
    void SetRotationAbout(double px, double py, double angle);
    void SetUniformScale(double s);
    void SetScale(double sx, double sy);
    void SetScaleAbout(double px, double py, double s);
    void SetScaleAboutXY(double px, double py, double sx, double sy);
    void SetFlipY();  // mirror in the x axis
    void SetFlipX();  // mirror in the y axis
    void SetMirrorLine(double x1, double y1, double x2, double y2);
    void SetShear(double angle);     // x' = x + tan(angle) * y
    void SetShearFactor(double k);   // x' = x + k * y
    // The origin goes to (cx, cy), the unit x vector to (ax, ay), the unit y vector to (bx, by).
    void SetFromAxes(double cx, double cy, double ax, double ay, double bx, double by);

    // Writes the image of (x, y); a null output is skipped.
    void Apply(double x, double y, double* outX, double* outY) const
    {
        if (outX)
            *outX = a * x + b * y + c;
        if (outY)
            *outY = d * x + e * y + f;
    }
    // The length of the image of (length, 0): the scale along x, used for radii, widths and text heights.
    double TransformLength(double length) const;
    // False, with the output untouched, when the determinant is exactly 0.
    bool Invert(AffineMatrix& inverse) const;
    // This becomes the transform that applies this first and `other` second.
    void Append(const AffineMatrix& other);
    // A new transform that applies `other` first and this second; this is unchanged.
    AffineMatrix Multiply(const AffineMatrix& other) const;
    void ScaleAll(double factor);
    // Each field within 1e-7 of the other's (bounds included).
    bool IsEqual(const AffineMatrix& other) const;
};
