/*
 * Tests ComputeCommonTangent and the gqx command that draws its result. From two circles and a
 * pick on each, the function returns the touch points T1 and T2 of a common tangent line, or a
 * TangentFailure. Picks on the same side of the line of centres give touch points on that side, an
 * outer tangent. Picks on opposite sides give an inner tangent, which crosses between the circles.
 * The command tests pick circles and an arc in the frame and read back the added lines, the
 * printed history and the undo labels.
 */
#include "EditTestSupport.h"

#include "commands/CommonTangentCommand.h"
#include "drawing/Geometry.h"

#include <cmath>
#include <vector>

namespace {

// Whether the line T1-T2 touches the circle at T: T on the circle and the radius to T square to the line.
bool Touches(const Point2d& centre, double radius, const Point2d& t, const Point2d& t1, const Point2d& t2)
{
    const double onCircle = PointDistance(centre, t) - radius;
    const double dot = (t.x - centre.x) * (t2.x - t1.x) + (t.y - centre.y) * (t2.y - t1.y);
    return std::fabs(onCircle) < 1e-9 && std::fabs(dot) < 1e-9;
}

TEST(CommonTangentGeometry, PicksChooseTheTangent)
{
    struct Case {
        const char* name;
        Point2d m1;
        double r1;
        Point2d pick1;
        Point2d m2;
        double r2;
        Point2d pick2;
        int side1, side2;  // where T1 and T2 lie against the line of centres: 1 above, -1 below
    };
    // Each case puts both centres on the x axis, so the expected sides are signs of y, and each
    // matches its pick.
    const Case cases[] = {
        {"both above", {0, 0}, 2, {0, 2}, {10, 0}, 1, {10, 1}, 1, 1},
        {"both below", {0, 0}, 2, {0, -2}, {10, 0}, 1, {10, -1}, -1, -1},
        {"first above, second below", {0, 0}, 2, {0, 2}, {10, 0}, 1, {10, -1}, 1, -1},
        {"first below, second above", {0, 0}, 2, {0, -2}, {10, 0}, 1, {10, 1}, -1, 1},
        {"larger second, both above", {0, 0}, 1, {0, 1}, {10, 0}, 2, {10, 2}, 1, 1},
        {"larger second, both below", {0, 0}, 1, {0, -1}, {10, 0}, 2, {10, -2}, -1, -1},
        {"overlapping, both above", {0, 0}, 2, {0, 2}, {3, 0}, 2, {3, 2}, 1, 1},
    };
    for (const Case& c : cases) {
        Point2d t1, t2;
        ASSERT_EQ(ComputeCommonTangent(c.m1, c.r1, c.pick1, c.m2, c.r2, c.pick2, t1, t2), TangentFailure::kNone)
            << c.name;
        EXPECT_TRUE(Touches(c.m1, c.r1, t1, t1, t2)) << c.name;
        EXPECT_TRUE(Touches(c.m2, c.r2, t2, t1, t2)) << c.name;
        EXPECT_EQ(t1.y > 0 ? 1 : -1, c.side1) << c.name;
        EXPECT_EQ(t2.y > 0 ? 1 : -1, c.side2) << c.name;
    }

    // Equal circles: parallel to the line of centres at the radius.
    Point2d t1, t2;
    // With equal radii the outer tangent is parallel to the line of centres, so it touches at
    // (0,3) and (10,3).
    ASSERT_EQ(ComputeCommonTangent({0, 0}, 3, {0, 3}, {10, 0}, 3, {10, 3}, t1, t2), TangentFailure::kNone);
    EXPECT_TRUE(Close(t1, {0, 3}, 1e-9));
    EXPECT_TRUE(Close(t2, {10, 3}, 1e-9));
}

TEST(CommonTangentGeometry, NoTangent)
{
    Point2d t1, t2;
    struct Case {
        const char* name;
        Point2d m1;
        double r1;
        Point2d pick1;
        Point2d m2;
        double r2;
        Point2d pick2;
        TangentFailure failure;
    };
    // Nested covers a circle inside another, concentric circles, the same circle twice and
    // touching from inside; Intersecting is expected where the picks ask for the inner tangent of
    // overlapping or outside-touching circles.
    const Case cases[] = {
        {"one inside the other", {0, 0}, 5, {0, 5}, {1, 0}, 1, {1, 1}, TangentFailure::kNested},
        {"concentric", {0, 0}, 5, {0, 5}, {0, 0}, 2, {0, 2}, TangentFailure::kNested},
        {"the same circle", {0, 0}, 5, {0, 5}, {0, 0}, 5, {0, -5}, TangentFailure::kNested},
        {"touching inside", {0, 0}, 5, {0, 5}, {3, 0}, 2, {3, 2}, TangentFailure::kNested},
        {"overlapping, inner asked", {0, 0}, 2, {0, 2}, {3, 0}, 2, {3, -2}, TangentFailure::kIntersecting},
        {"touching outside, inner asked", {0, 0}, 2, {0, 2}, {4, 0}, 2, {4, -2}, TangentFailure::kIntersecting},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeCommonTangent(c.m1, c.r1, c.pick1, c.m2, c.r2, c.pick2, t1, t2), c.failure) << c.name;
}

class CommonTangentCommand : public EditFrameTest {};

TEST_F(CommonTangentCommand, TangentLineOnTheCurrentLayer)
{
    AddCircle({0, 0}, 2);
    AddCircle({10, 0}, 1);
    // Makes dim the current layer so the test can see the line is drawn there.
    Frame().RunOnUiThread([&] { Database().SetCurrentLayer(Database().LayerList()->FindLayer("dim")); });
    const size_t mark = Frame().HistorySize();
    Frame().TypeLine("gqx");
    EXPECT_EQ(Frame().Prompt(), "Select the first arc:");
    Frame().TypeLine("0,2");
    EXPECT_EQ(Frame().Prompt(), "Select the second arc:");
    Enter({"10,1"});
    // The history written since the mark must not contain the name in upper case.
    EXPECT_FALSE(Contains(Frame().HistorySince(mark), "GQX"));
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    // For the outer tangent cos α = (r1 − r2) / d = (2 − 1) / 10 = 0.1; both touch points lie at
    // angle α on their circles, above the axis as picked.
    const double alpha = std::acos(0.1);
    EXPECT_TRUE(Close(lines[0].start, PointOnCircle({0, 0}, 2, alpha), 1e-9));
    EXPECT_TRUE(Close(lines[0].end, PointOnCircle({10, 0}, 1, alpha), 1e-9));
    EXPECT_EQ(lines[0].layer, "dim");
    // The command records one undo step with an empty label.
    EXPECT_EQ(UndoLabels(), std::vector<std::string>{""});
    UndoOnce();
    EXPECT_TRUE(Lines().empty());
}

TEST_F(CommonTangentCommand, MessagesWhenThereIsNone)
{
    AddCircle({0, 0}, 5);
    AddCircle({1, 0}, 1);
    // The arc at (20,0) and the circle at (23,0), both of radius 2, overlap since 3 < 2 + 2.
    AddArc({20, 0}, 2, 0, kPi);
    AddCircle({23, 0}, 2);
    // The radius 1 circle at (1,0) lies within the radius 5 circle at the origin.
    Enter({"gqx 0,5 1,1"});
    EXPECT_TRUE(Contains(Printed(), "One circle within the other, the inner common tangent line does not exist"));
    // The arc counts as its full circle; picks on different sides ask for the inner tangent.
    Enter({"gqx 20,2 23,-2"});
    EXPECT_TRUE(Contains(Printed(), "Two circles intersecting, the inner common tangent line does not exist"));
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(UndoLabels().empty());
}

}  // namespace
