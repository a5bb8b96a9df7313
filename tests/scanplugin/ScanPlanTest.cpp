#include "scanplugin/ScanPlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kPiValue = 3.14159265358979323846;

// A plan worked out by hand: area 10 x 5 inch, camera 640 x 480, 0.01 inch per pixel, 90 % usable.
ScanPlan ExamplePlan(double angle = 0.0)
{
    ScanPlan plan;
    ScanSetup& s = plan.GetSetup();
    s.SetWidth(10);
    s.SetDepth(5);
    s.SetInch(true);
    s.SetCameraWidth(640);
    s.SetCameraHeight(480);
    s.SetScale(0.01);
    s.SetFovPercent(90);
    s.SetAngle(angle);
    return plan;
}

// Is the point inside the usable field of view 0..w x 0..h (with a little slack)?
bool InsideFov(const Point2d& p, double w, double h)
{
    return p.x >= -1e-9 && p.x <= w + 1e-9 && p.y >= -1e-9 && p.y <= h + 1e-9;
}

}  // namespace

TEST(ScanPlan, NewPlanIsEmpty)
{
    ScanPlan plan;
    EXPECT_EQ(plan.GetColumnCount(), 0);
    EXPECT_EQ(plan.GetRowCount(), 0);
    EXPECT_EQ(plan.GetPictureCount(), 0);
    EXPECT_TRUE(plan.GetTransform().IsEqual(AffineMatrix()));
    Point2d out(7, 7);
    EXPECT_FALSE(plan.GetPictureCentre(0, 0, out));
    EXPECT_EQ(out, Point2d(7, 7));
}

TEST(ScanPlan, AxisAlignedExample)
{
    ScanPlan plan = ExamplePlan();
    ASSERT_TRUE(plan.Build()) << plan.GetError();
    EXPECT_NEAR(plan.GetStepX(), 5.76, 1e-12);
    EXPECT_NEAR(plan.GetStepY(), 4.32, 1e-12);
    EXPECT_EQ(plan.GetColumnCount(), 2);
    EXPECT_EQ(plan.GetRowCount(), 2);
    EXPECT_EQ(plan.GetPictureCount(), 4);
    EXPECT_NEAR(plan.GetStart().x, 2.88, 1e-12);
    EXPECT_NEAR(plan.GetStart().y, 2.16, 1e-12);
    EXPECT_EQ(plan.GetCentre(), plan.GetStart());
    EXPECT_TRUE(plan.GetTransform().IsEqual(AffineMatrix()));

    Point2d centre;
    ASSERT_TRUE(plan.GetPictureCentre(1, 1, centre));
    EXPECT_NEAR(centre.x, 5.76 + 2.88, 1e-12);
    EXPECT_NEAR(centre.y, 4.32 + 2.16, 1e-12);
}

TEST(ScanPlan, RotatedExampleUsesConstructionA)
{
    ScanPlan plan = ExamplePlan(0.05);
    ASSERT_TRUE(plan.Build()) << plan.GetError();
    EXPECT_NEAR(plan.GetCentre().x, 2.88, 1e-5);
    EXPECT_NEAR(plan.GetCentre().y, 2.16505, 1e-5);
    EXPECT_NEAR(plan.GetStepX(), 5.56520, 1e-5);
    EXPECT_NEAR(plan.GetStepY(), 4.03680, 1e-5);
    EXPECT_EQ(plan.GetColumnCount(), 2);
    EXPECT_EQ(plan.GetRowCount(), 2);
    // The rectangle's machine-X sides run in picture direction +angle (the calibration's sense), so
    // the field of view's centre, 0.00505 below the rectangle's centre, lands left of the cell's middle.
    EXPECT_NEAR(plan.GetStart().x, 2.78235, 1e-5);
    EXPECT_NEAR(plan.GetStart().y, 2.01336, 1e-5);

    // The transform turns by -angle about the centre, then moves the centre to the cell's middle; the
    // start is where it puts the field of view's centre.
    Point2d centre = plan.GetCentre();
    centre.Transform(plan.GetTransform());
    EXPECT_NEAR(centre.x, plan.GetStepX() / 2, 1e-9);
    EXPECT_NEAR(centre.y, plan.GetStepY() / 2, 1e-9);
    EXPECT_NEAR(plan.GetTransform().a, std::cos(0.05), 1e-12);
    EXPECT_NEAR(plan.GetTransform().b, std::sin(0.05), 1e-12);
    Point2d fovCentre(2.88, 2.16);
    fovCentre.Transform(plan.GetTransform());
    EXPECT_NEAR(fovCentre.x, plan.GetStart().x, 1e-12);
    EXPECT_NEAR(fovCentre.y, plan.GetStart().y, 1e-12);
}

TEST(ScanPlan, TinyAngleIsAxisAlignedAndAFullTurnGivesTheSamePlan)
{
    ScanPlan straight = ExamplePlan();
    ASSERT_TRUE(straight.Build());
    for (double angle : {0.000005, -0.000005, 2 * kPiValue}) {
        ScanPlan plan = ExamplePlan(angle);
        ASSERT_TRUE(plan.Build()) << angle;
        EXPECT_NEAR(plan.GetStepX(), straight.GetStepX(), 1e-9) << angle;
        EXPECT_NEAR(plan.GetStepY(), straight.GetStepY(), 1e-9) << angle;
        EXPECT_EQ(plan.GetColumnCount(), straight.GetColumnCount());
        EXPECT_EQ(plan.GetRowCount(), straight.GetRowCount());
        EXPECT_NEAR(plan.GetStart().x, straight.GetStart().x, 1e-9) << angle;
        EXPECT_NEAR(plan.GetStart().y, straight.GetStart().y, 1e-9) << angle;
    }
}

TEST(ScanPlan, CountsRoundUpUnlessTheDivisionIsExact)
{
    ScanPlan plan = ExamplePlan();
    ScanSetup& s = plan.GetSetup();
    s.SetScale(0.0125);  // footprint 8 x 6, steps 7.2 x 5.4
    s.SetWidth(14.3);    // scan width 14.3 + 2 x 0.05 = 14.4 = 2 x 7.2
    s.SetDepth(10.7);    // scan depth 10.7 + 2 x 0.05 = 10.8 = 2 x 5.4
    ASSERT_TRUE(plan.Build());
    // In doubles 14.4 / 7.2 is exactly 2, and 10.8 / 5.4 a hair below 2 (10.799999999999999 / 5.4):
    // both round up to 2, neither to 3.
    EXPECT_EQ(plan.GetColumnCount(), 2);
    EXPECT_EQ(plan.GetRowCount(), 2);
    s.SetWidth(14.31);  // 14.41 / 7.2 = 2.0014
    ASSERT_TRUE(plan.Build());
    EXPECT_EQ(plan.GetColumnCount(), 3);
}

TEST(ScanPlan, PictureCentreRefusesIndicesOutsideTheGrid)
{
    ScanPlan plan = ExamplePlan();
    ASSERT_TRUE(plan.Build());
    Point2d out(1, 1);
    EXPECT_FALSE(plan.GetPictureCentre(2, 0, out));
    EXPECT_FALSE(plan.GetPictureCentre(0, 2, out));
    EXPECT_FALSE(plan.GetPictureCentre(-1, 0, out));
    EXPECT_FALSE(plan.GetPictureCentre(0, -1, out));
    EXPECT_EQ(out, Point2d(1, 1));
}

TEST(ScanPlan, RefusesSetupsThatGiveNoGrid)
{
    struct Case {
        const char* name;
        void (*change)(ScanSetup&);
    };
    const Case cases[] = {
        {"scale 0 (not calibrated)", [](ScanSetup& s) { s.SetScale(0); }},
        {"negative scale", [](ScanSetup& s) { s.SetScale(-0.01); }},
        {"NaN scale", [](ScanSetup& s) { s.SetScale(std::nan("")); }},
        {"camera size unknown", [](ScanSetup& s) { s.SetCameraWidth(0); }},
        {"negative camera height", [](ScanSetup& s) { s.SetCameraHeight(-480); }},
        {"no usable field of view", [](ScanSetup& s) { s.SetFovPercent(0); }},
        {"field of view above 100", [](ScanSetup& s) { s.SetFovPercent(120); }},
        {"negative width", [](ScanSetup& s) { s.SetWidth(-3); }},
        {"infinite depth", [](ScanSetup& s) { s.SetDepth(std::numeric_limits<double>::infinity()); }},
        {"count beyond 32 bits", [](ScanSetup& s) { s.SetScale(1e-12); }},
        {"NaN angle", [](ScanSetup& s) { s.SetAngle(std::nan("")); }},
    };
    for (const Case& c : cases) {
        ScanPlan plan = ExamplePlan();
        c.change(plan.GetSetup());
        EXPECT_FALSE(plan.Build()) << c.name;
        EXPECT_FALSE(plan.GetError().empty()) << c.name;
        EXPECT_EQ(plan.GetPictureCount(), 0) << c.name;
    }
}

// For every angle, the rectangle the plan uses lies inside the camera's usable field of view and is
// aligned with the machine axes: the cell's corners, taken back into the picture through the inverse
// of the file's transform, are inside the field of view.
TEST(ScanPlan, RotatedRectangleFitsInsideTheFieldOfView)
{
    const double w = 5.76, h = 4.32;
    for (double angle : {0.05, 0.3, 0.6, 0.65, 0.9, 1.2, 1.5, -0.05, -0.6, -0.9, -1.5, 3.0, -3.0}) {
        ScanPlan plan = ExamplePlan(angle);
        ASSERT_TRUE(plan.Build()) << angle << ": " << plan.GetError();
        AffineMatrix inverse;
        ASSERT_TRUE(plan.GetTransform().Invert(inverse));
        const double sx = plan.GetStepX(), sy = plan.GetStepY();
        for (Point2d corner : {Point2d(0, 0), Point2d(sx, 0), Point2d(sx, sy), Point2d(0, sy)}) {
            corner.Transform(inverse);
            EXPECT_TRUE(InsideFov(corner, w, h)) << "angle " << angle << " corner " << corner.x << "," << corner.y;
        }
        EXPECT_GT(sx * sy, 0.0);
    }
}

// Beyond about 53 degrees neither construction fits inside the field of view; the rectangle is then
// built from the angle brought back by quarter turns, its machine-X sides being the other pair after
// an odd number of turns.
TEST(ScanPlan, SteepAnglesUseTheRectangleOfTheQuarterTurnedAngle)
{
    ScanPlan quarter = ExamplePlan(kPiValue / 2);
    ASSERT_TRUE(quarter.Build()) << quarter.GetError();
    EXPECT_NEAR(quarter.GetStepX(), 4.32, 1e-9);  // machine X runs along the camera's height
    EXPECT_NEAR(quarter.GetStepY(), 5.76, 1e-9);
    EXPECT_EQ(quarter.GetColumnCount(), 3);       // ceil(10.1 / 4.32)
    EXPECT_EQ(quarter.GetRowCount(), 1);          // ceil(5.1 / 5.76)

    ScanPlan steep = ExamplePlan(1.2);
    ScanPlan mirrored = ExamplePlan(1.2 - kPiValue / 2);
    ASSERT_TRUE(steep.Build());
    ASSERT_TRUE(mirrored.Build());
    EXPECT_NEAR(steep.GetStepX(), mirrored.GetStepY(), 1e-9);
    EXPECT_NEAR(steep.GetStepY(), mirrored.GetStepX(), 1e-9);

    ScanPlan halfTurn = ExamplePlan(kPiValue);
    ScanPlan straight = ExamplePlan();
    ASSERT_TRUE(halfTurn.Build());
    ASSERT_TRUE(straight.Build());
    EXPECT_NEAR(halfTurn.GetStepX(), straight.GetStepX(), 1e-9);
    EXPECT_NEAR(halfTurn.GetStepY(), straight.GetStepY(), 1e-9);
}

TEST(ScanPlan, DescribesThePlan)
{
    ScanPlan plan = ExamplePlan();
    ASSERT_TRUE(plan.Build());
    EXPECT_EQ(plan.Describe(),
              "DistX: 10.00000, DistY: 5.00000\nCamera: [640 x 480]\npic array [2 , 2]\n"
              "startPt [2.88000, 2.16000]\nstep length [5.76000 , 4.32000]\nscale: 0.01000 per pixel\n"
              "angle: 0.0000 degree\nFOV: 90.00 %\nunit: inch");
    plan.GetSetup().SetInch(false);
    EXPECT_NE(plan.Describe().find("unit: mm"), std::string::npos);
}
