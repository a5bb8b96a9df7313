#include "drawing/Angle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Angle, PiIsTheValueOfAtan2)
{
    EXPECT_EQ(kPi, std::atan2(0.0, -1.0));
    EXPECT_EQ(kTwoPi, 2.0 * std::atan2(0.0, -1.0));
}

TEST(Angle, NormalizeAngleBringsIntoOneTurn)
{
    struct Case {
        double input;
        double expected;
    };
    const Case cases[] = {
        {0.0, 0.0},
        {kPi, kPi},
        {kTwoPi - 5e-8, 0.0},        // within the tolerance below a full turn
        {kTwoPi - 2e-7, kTwoPi - 2e-7},
        {5e-8, 0.0},                 // within the tolerance above 0
        {2e-7, 2e-7},
        {-kHalfPi, 3.0 * kHalfPi},
        {7.0 * kPi, kPi},
        {kTwoPi, 0.0},
        {-kTwoPi, 0.0},
        {-5e-8, 0.0},                // lands just below a full turn, which counts as 0
        {5.0 * kTwoPi + 1.0, 1.0},
        {-3.0 * kTwoPi - 1.0, kTwoPi - 1.0},
    };
    for (const Case& c : cases) {
        double angle = c.input;
        NormalizeAngle(angle);
        EXPECT_NEAR(angle, c.expected, 1e-12) << "input " << c.input;
        EXPECT_GE(angle, 0.0);
        EXPECT_LT(angle, kTwoPi);
    }
}

TEST(Angle, NormalizeAngleEndsForHugeAndNonFiniteAngles)
{
    double huge = 1e20;  // far beyond the spacing at which subtracting one turn changes nothing
    NormalizeAngle(huge);
    EXPECT_GE(huge, 0.0);
    EXPECT_LT(huge, kTwoPi);
    EXPECT_NEAR(huge, std::fmod(1e20, kTwoPi), 1e-9);

    double negativeHuge = -1e20;
    NormalizeAngle(negativeHuge);
    EXPECT_GE(negativeHuge, 0.0);
    EXPECT_LT(negativeHuge, kTwoPi);

    double infinite = std::numeric_limits<double>::infinity();
    NormalizeAngle(infinite);
    EXPECT_TRUE(std::isnan(infinite));
    double notANumber = std::numeric_limits<double>::quiet_NaN();
    NormalizeAngle(notANumber);
    EXPECT_TRUE(std::isnan(notANumber));
}

TEST(Angle, VectorAngleIsTheDirectionInOneTurn)
{
    struct Case {
        Point2d p;
        Point2d q;
        double expected;
    };
    const Case cases[] = {
        {{0, 0}, {1, 0}, 0.0},
        {{0, 0}, {0, 1}, kHalfPi},
        {{0, 0}, {-1, 0}, kPi},
        {{0, 0}, {0, -1}, 3.0 * kHalfPi},
        {{1, 1}, {0, 0}, 5.0 * kPi / 4.0},
        {{2, 3}, {2, 3}, 0.0},  // no direction: atan2(0, 0)
        {{0, 0}, {1, -1e-9}, 0.0},  // just below the x axis rounds to 0, not to a full turn
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(VectorAngle(c.p, c.q), c.expected) << c.q.x << "," << c.q.y;
}
