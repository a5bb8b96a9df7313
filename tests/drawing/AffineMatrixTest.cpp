/*
 * Checks AffineMatrix, a 2-D affine map held in six fields a to f with x' = a·x + b·y + c and y' =
 * d·x + e·y + f, along with Point2d's in-place transforms. Helpers map a copy of a point, compare
 * points to 1e-12, and build a matrix through one setter from a filled start. The tests cover the
 * setters, the order Append and Multiply compose in, inversion, length scaling, tolerant equality
 * and Apply with null outputs.
 */
#include "drawing/AffineMatrix.h"
#include "drawing/Angle.h"
#include "drawing/Point2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {
// The point is taken by value, so the caller's point is unchanged.
Point2d Map(const AffineMatrix& m, Point2d p)
{
    p.Transform(m);
    return p;
}

void ExpectPointNear(const Point2d& actual, const Point2d& expected, const std::string& what = {})
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-12) << what;
}

AffineMatrix Made(const std::function<void(AffineMatrix&)>& set)
{
    // Starting from nines rather than identity means a setter that skipped a field would leave a 9
    // and fail its case.
    AffineMatrix m(9, 9, 9, 9, 9, 9);  // the setters overwrite all six fields
    set(m);
    return m;
}
}

TEST(AffineMatrix, DefaultIsIdentity)
{
    const AffineMatrix m;
    EXPECT_TRUE(m.IsEqual(AffineMatrix(1, 0, 0, 0, 1, 0)));
    ExpectPointNear(Map(m, {3, -4}), {3, -4});
}

TEST(AffineMatrix, SettersMapPoints)
{
    struct Case {
        const char* name;
        AffineMatrix matrix;
        Point2d in;
        Point2d out;
    };
    // For example, rotation about (1, 1) by pi takes (2, 1) to (0, 1); the shear adds tan(pi/4) =
    // 1 times y to x, so (0, 2) goes to (2, 2); equal mirror points give the horizontal line y = 1
    // through them.
    const Case cases[] = {
        {"identity", Made([](AffineMatrix& m) { m.SetIdentity(); }), {2, 3}, {2, 3}},
        {"translation", Made([](AffineMatrix& m) { m.SetTranslation(10, -5); }), {2, 3}, {12, -2}},
        {"rotation", Made([](AffineMatrix& m) { m.SetRotation(kHalfPi); }), {1, 0}, {0, 1}},
        {"rotation about", Made([](AffineMatrix& m) { m.SetRotationAbout(1, 1, kPi); }), {2, 1}, {0, 1}},
        {"uniform scale", Made([](AffineMatrix& m) { m.SetUniformScale(3); }), {2, -1}, {6, -3}},
        {"scale", Made([](AffineMatrix& m) { m.SetScale(2, 5); }), {1, 1}, {2, 5}},
        {"scale about", Made([](AffineMatrix& m) { m.SetScaleAbout(1, 1, 2); }), {2, 3}, {3, 5}},
        {"scale about xy", Made([](AffineMatrix& m) { m.SetScaleAboutXY(1, 1, 2, 3); }), {2, 3}, {3, 7}},
        {"flip y", Made([](AffineMatrix& m) { m.SetFlipY(); }), {2, 3}, {2, -3}},
        {"flip x", Made([](AffineMatrix& m) { m.SetFlipX(); }), {2, 3}, {-2, 3}},
        {"shear", Made([](AffineMatrix& m) { m.SetShear(kPi / 4); }), {0, 2}, {2, 2}},
        {"shear factor", Made([](AffineMatrix& m) { m.SetShearFactor(0.5); }), {1, 4}, {3, 4}},
        {"from axes", Made([](AffineMatrix& m) { m.SetFromAxes(10, 20, 0, 1, -1, 0); }), {1, 0}, {10, 21}},
        {"mirror line", Made([](AffineMatrix& m) { m.SetMirrorLine(0, 1, 1, 2); }), {0, 0}, {-1, 1}},
        {"mirror in horizontal", Made([](AffineMatrix& m) { m.SetMirrorLine(0, 2, 5, 2); }), {3, 5}, {3, -1}},
        {"mirror equal points", Made([](AffineMatrix& m) { m.SetMirrorLine(4, 1, 4, 1); }), {0, 3}, {0, -1}},
    };
    for (const Case& c : cases)
        ExpectPointNear(Map(c.matrix, c.in), c.out, c.name);
}

TEST(AffineMatrix, SetRotationAboutFields)
{
    AffineMatrix m;
    m.SetRotationAbout(2, 3, 0.3);
    const double cosA = std::cos(0.3);
    const double sinA = std::sin(0.3);
    // EXPECT_EQ is exact, so the fields must come from these very expressions, not merely agree
    // within a tolerance.
    EXPECT_EQ(m.a, cosA);
    EXPECT_EQ(m.b, -sinA);
    EXPECT_EQ(m.c, 2 - 2 * cosA + 3 * sinA);
    EXPECT_EQ(m.d, sinA);
    EXPECT_EQ(m.e, cosA);
    EXPECT_EQ(m.f, 3 - 2 * sinA - 3 * cosA);
}

TEST(AffineMatrix, AppendAppliesOtherSecondAndMultiplyAppliesOtherFirst)
{
    AffineMatrix translate;
    translate.SetTranslation(10, 0);
    AffineMatrix rotate;
    rotate.SetRotation(kHalfPi);

    // Multiply applies its argument first: (1, 0) turns to (0, 1), then moves to (10, 1).
    const AffineMatrix product = translate.Multiply(rotate);
    ExpectPointNear(Map(product, {1, 0}), {10, 1}, "multiply: turned, then moved");
    ExpectPointNear(Map(translate, {1, 0}), {11, 0}, "multiply leaves this unchanged");

    AffineMatrix chain = translate;
    // Append applies its argument after this matrix: (1, 0) moves to (11, 0), then turns to (0,
    // 11).
    chain.Append(rotate);
    ExpectPointNear(Map(chain, {1, 0}), {0, 11}, "append: moved, then turned");
}

TEST(AffineMatrix, ProductsMatchStepwiseApplication)
{
    const AffineMatrix first(1.5, -0.25, 3, 0.5, 2, -7);
    const AffineMatrix second(-0.75, 2, 1, 0.125, 1.25, 4);
    const Point2d points[] = {{0, 0}, {1, 0}, {0, 1}, {-3.5, 2.25}, {1e3, -1e3}};
    AffineMatrix appended = first;
    appended.Append(second);
    // Both products mean second after first.
    const AffineMatrix multiplied = second.Multiply(first);
    for (const Point2d& p : points) {
        const Point2d stepwise = Map(second, Map(first, p));
        EXPECT_NEAR(Map(appended, p).x, stepwise.x, 1e-9);
        EXPECT_NEAR(Map(appended, p).y, stepwise.y, 1e-9);
        EXPECT_NEAR(Map(multiplied, p).x, stepwise.x, 1e-9);
        EXPECT_NEAR(Map(multiplied, p).y, stepwise.y, 1e-9);
    }
}

TEST(AffineMatrix, InverseUndoesTheTransform)
{
    const AffineMatrix matrices[] = {
        Made([](AffineMatrix& m) { m.SetIdentity(); }),
        Made([](AffineMatrix& m) { m.SetTranslation(-4, 9); }),
        Made([](AffineMatrix& m) { m.SetRotationAbout(3, -2, 1.1); }),
        Made([](AffineMatrix& m) { m.SetScaleAboutXY(1, 2, 0.5, -4); }),
        Made([](AffineMatrix& m) { m.SetMirrorLine(0, 1, 1, 2); }),
        AffineMatrix(1.5, -0.25, 3, 0.5, 2, -7),
        AffineMatrix(1, 1, 0, 1, 1 + 1e-12, 0),  // nearly singular: still inverted
    };
    for (const AffineMatrix& m : matrices) {
        AffineMatrix inverse;
        ASSERT_TRUE(m.Invert(inverse));
        AffineMatrix roundTrip = m;
        roundTrip.Append(inverse);
        // The determinant is a·e - b·d; the last matrix has 1e-12, so its inverse has entries near
        // 1e12 and only Invert's success is asserted for it.
        if (std::fabs(m.a * m.e - m.b * m.d) > 1e-6) {  // a nearly singular one only has to invert
            EXPECT_TRUE(roundTrip.IsEqual(AffineMatrix())) << m.a << " " << m.b << " " << m.c;
        }
    }
}

TEST(AffineMatrix, InverseFields)
{
    const AffineMatrix m(2, 1, 3, 1, 1, -1);  // det = 1
    AffineMatrix inverse;
    ASSERT_TRUE(m.Invert(inverse));
    // With determinant 1 the linear part inverts to (e, -b; -d, a) = (1, -1; -1, 2), and the
    // offset is minus that part applied to (3, -1): -(4, -5) = (-4, 5).
    EXPECT_TRUE(inverse.IsEqual(AffineMatrix(1, -1, -4, -1, 2, 5)));
}

TEST(AffineMatrix, SingularMatrixIsNotInvertedAndLeavesOutputAlone)
{
    const AffineMatrix singular[] = {
        AffineMatrix(0, 0, 1, 0, 0, 2),
        AffineMatrix(1, 2, 3, 2, 4, 5),  // rows proportional
        Made([](AffineMatrix& m) { m.SetUniformScale(0); }),
    };
    // Each has a·e - b·d = 0, such as 1·4 - 2·2; Invert returns false and writes nothing.
    for (const AffineMatrix& m : singular) {
        AffineMatrix output(7, 7, 7, 7, 7, 7);
        EXPECT_FALSE(m.Invert(output));
        EXPECT_TRUE(output.IsEqual(AffineMatrix(7, 7, 7, 7, 7, 7)));
    }
}

TEST(AffineMatrix, TransformLengthIsTheScaleAlongX)
{
    AffineMatrix m;
    m.SetScale(2, 5);
    // Each setter replaces the whole matrix rather than composing with it. Only the x scale
    // counts, so 3 becomes 6 and y's 5 is ignored; a pure rotation keeps 4 and translation has no
    // effect.
    EXPECT_DOUBLE_EQ(m.TransformLength(-3), 6);  // positive, and only the x scale
    m.SetRotation(0.7);
    EXPECT_DOUBLE_EQ(m.TransformLength(4), 4);
    m.SetTranslation(100, 100);
    EXPECT_DOUBLE_EQ(m.TransformLength(4), 4);
}

TEST(AffineMatrix, IsEqualIncludesTheToleranceBound)
{
    const AffineMatrix zero(0, 0, 0, 0, 0, 0);
    // Each field is compared by absolute difference, and 1e-7 still counts as equal, so the bound
    // is inclusive.
    EXPECT_TRUE(zero.IsEqual(AffineMatrix(1e-7, 0, 0, 0, 0, -1e-7)));
    EXPECT_FALSE(zero.IsEqual(AffineMatrix(0, 0, 0, 0, 0, 1.01e-7)));
    EXPECT_FALSE(zero.IsEqual(AffineMatrix(0, 0, -1.01e-7, 0, 0, 0)));
}

TEST(AffineMatrix, ApplySkipsNullOutputsAndScaleAllScalesEveryField)
{
    AffineMatrix m(1, 2, 3, 4, 5, 6);
    double x = 0;
    double y = 0;
    // For the point (1, 1), x = 1 + 2 + 3 = 6 and y = 4 + 5 + 6 = 15; the call with two nulls only
    // has to return.
    m.Apply(1, 1, &x, nullptr);
    EXPECT_EQ(x, 6);
    m.Apply(1, 1, nullptr, &y);
    EXPECT_EQ(y, 15);
    m.Apply(1, 1, nullptr, nullptr);
    // The translation fields c and f are scaled as well.
    m.ScaleAll(2);
    EXPECT_TRUE(m.IsEqual(AffineMatrix(2, 4, 6, 8, 10, 12)));
}

TEST(Point2d, InPlaceOperations)
{
    Point2d zero;
    // Normalizing the zero vector leaves it at zero instead of dividing by a zero length.
    zero.Normalize();
    EXPECT_EQ(zero, Point2d(0, 0));

    Point2d v(3, 4);
    v.Normalize();
    ExpectPointNear(v, {0.6, 0.8});

    Point2d r(1, 0);
    r.Rotate(kHalfPi);
    ExpectPointNear(r, {0, 1});

    Point2d about(2, 1);
    about.RotateAbout({1, 1}, kHalfPi);
    ExpectPointNear(about, {1, 2});

    Point2d scaled(3, 3);
    // Each axis is scaled from the centre by its own factor: (1 + 2·2, 1 - 1·2) = (5, -1).
    scaled.ScaleAbout({1, 1}, 2, -1);
    ExpectPointNear(scaled, {5, -1});

    Point2d mirrored(0, 0);
    mirrored.MirrorAbout({0, 1}, {1, 2});
    ExpectPointNear(mirrored, {-1, 1});
}

TEST(Point2d, RotateQuarterTurns)
{
    struct Case {
        int16_t n;
        Point2d out;
    };
    const Case cases[] = {
        {0, {-2, 1}}, {1, {-2, 1}}, {2, {-1, -2}}, {3, {2, -1}}, {4, {-2, 1}}, {-1, {-2, 1}},
    };
    // Turns go counterclockwise: (1, 2) becomes (-2, 1) after one, (-1, -2) after two and (2, -1)
    // after three.
    for (const Case& c : cases) {
        Point2d p(1, 2);
        p.RotateQuarterTurns(c.n);
        EXPECT_EQ(p, c.out) << "n = " << c.n;
    }
}
