/*
 * Tests BREAK. First come the geometry functions, which write the remaining line pieces or arc
 * ranges into fixed arrays and return how many there are. Then the command is tested on lines,
 * circles, arcs that cross zero and locked layers through the edit frame. Those tests check that
 * the picked object keeps its handle, that the new piece keeps its layer, and that undo restores
 * everything in one step.
 */
#include "EditTestSupport.h"

#include "commands/BreakCommand.h"
#include "drawing/Geometry.h"

#include <vector>

namespace {

Point2d AtDegrees(double degrees, double radius = 5.0)
{
    // A point on the circle of the given radius round the origin, at a direction given in degrees.
    return PointOnCircle(Point2d(0, 0), radius, degrees * kDegreesToRadians);
}

TEST(BreakGeometry, LinePieces)
{
    const Point2d a(0, 0), b(10, 0);
    struct Case {
        const char* name;
        Point2d p1, p2;
        std::vector<Point2d> pieces;  // two points per piece
    };
    // Break points off the line count by their projection onto it, so (7,1) cuts at (7,0). In
    // "between", 0 to 3 and 7 to 10 remain, and exchanging the points gives the same pieces.
    const Case cases[] = {
        {"between", {3, 0}, {7, 1}, {{0, 0}, {3, 0}, {7, 0}, {10, 0}}},
        {"points exchanged", {7, 1}, {3, -2}, {{0, 0}, {3, 0}, {7, 0}, {10, 0}}},
        {"past the end", {3, 0}, {12, 0}, {{0, 0}, {3, 0}}},
        {"before the start", {3, 0}, {-5, 0}, {{3, 0}, {10, 0}}},
        {"at one point", {3, 0}, {3, 0}, {{0, 0}, {3, 0}, {3, 0}, {10, 0}}},
        {"from the start", {0, 0}, {4, 0}, {{4, 0}, {10, 0}}},
        {"to the end", {4, 0}, {10, 0}, {{0, 0}, {4, 0}}},
        {"first point beyond the start", {-3, 1}, {4, 0}, {{4, 0}, {10, 0}}},
        {"both ends", {0, 0}, {10, 0}, {}},
        {"at an end only", {10, 0}, {10, 0}, {}},
        {"at the start and beyond", {0, 0}, {-4, 0}, {}},
    };
    for (const Case& c : cases) {
        Point2d pieces[4];
        // The count is 0, 1 or 2, and pieces holds two points for each piece.
        const int32_t count = ComputeLineBreak(a, b, c.p1, c.p2, pieces);
        ASSERT_EQ(count * 2, static_cast<int32_t>(c.pieces.size())) << c.name;
        for (int32_t i = 0; i < count * 2; ++i)
            EXPECT_TRUE(Close(pieces[i], c.pieces[i])) << c.name << " point " << i;
    }
    Point2d pieces[4];
    EXPECT_EQ(ComputeLineBreak(a, a, {3, 0}, {7, 0}, pieces), 0);  // a line of no length
}

TEST(BreakGeometry, ArcRanges)
{
    struct Case {
        const char* name;
        double start, end;   // degrees, end above start
        double p1, p2;       // directions of the break points, degrees
        std::vector<double> ranges;  // degrees, two per range
    };
    // In "across zero", the arc runs from 300 to 420 and the points lie at 350 and 10 (that is,
    // 370). Cutting 350 to 370 leaves two ranges. A first point in the gap acts as the nearer end:
    // 100 counts as 90 and 340 as 0.
    const Case cases[] = {
        {"across zero", 300, 420, 350, 10, {300, 350, 370, 420}},
        {"second point past the end", 0, 90, 45, 120, {0, 45}},
        {"second point past the start", 0, 90, 45, 300, {45, 90}},
        {"first point in the gap near the end", 0, 90, 100, 30, {0, 30}},
        {"first point in the gap near the start", 0, 90, 340, 30, {30, 90}},
        {"at one angle", 0, 90, 30, 30, {0, 30, 30, 90}},
        {"at one angle at the start", 0, 90, 0, 0, {}},
        {"both ends", 0, 90, 0, 90, {}},
        {"from the start", 0, 90, 0, 60, {60, 90}},
        {"to the end", 0, 90, 30, 90, {0, 30}},
    };
    for (const Case& c : cases) {
        double ranges[4];
        const int32_t count = ComputeArcBreak(Point2d(0, 0), c.start * kDegreesToRadians, c.end * kDegreesToRadians,
                                              AtDegrees(c.p1), AtDegrees(c.p2), ranges);
        ASSERT_EQ(count * 2, static_cast<int32_t>(c.ranges.size())) << c.name;
        for (int32_t i = 0; i < count * 2; ++i)
            EXPECT_NEAR(ranges[i] * kRadiansToDegrees, c.ranges[i], 1e-9) << c.name << " angle " << i;
    }
}

class BreakCommand : public EditFrameTest {};

TEST_F(BreakCommand, LineInTwoKeepsItsHandleAndUndoesInOneStep)
{
    const ObjectHandle line = AddLine({0, 0}, {10, 0}, "dim");
    Frame().TypeLine("break 3,0");
    EXPECT_EQ(Frame().Prompt(), "Specify second break point or [First point]:");
    Enter({"7,1"});
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    // The first piece keeps the original handle; the second piece is a new object on the same
    // layer.
    EXPECT_EQ(lines[0].handle, line);
    EXPECT_TRUE(Close(lines[0].start, {0, 0}) && Close(lines[0].end, {3, 0}));
    EXPECT_NE(lines[1].handle, line);
    EXPECT_TRUE(Close(lines[1].start, {7, 0}) && Close(lines[1].end, {10, 0}));
    EXPECT_EQ(lines[1].layer, "dim");
    EXPECT_EQ(UndoLabels(), std::vector<std::string>{"BREAK"});
    EXPECT_EQ(UndoOnce(), "BREAK");
    const auto restored = Lines();
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0].handle, line);
    EXPECT_TRUE(Close(restored[0].end, {10, 0}));
}

TEST_F(BreakCommand, TypedBreaksOfALine)
{
    struct Case {
        const char* name;
        std::vector<std::string> inputs;
        std::vector<Point2d> ends;  // two per remaining line
        bool undoStep;
    };
    // "@" repeats the pick point, so the break has no length and leaves two touching pieces. A
    // break over the whole line, a cancelled command or an empty pick changes nothing and leaves
    // no undo step.
    const Case cases[] = {
        {"past the end", {"break 3,0 12,0"}, {{0, 0}, {3, 0}}, true},
        {"before the start", {"break 3,0 -5,0"}, {{3, 0}, {10, 0}}, true},
        {"at the pick point", {"break 3,0 @"}, {{0, 0}, {3, 0}, {3, 0}, {10, 0}}, true},
        {"first point given", {"break 3,0 F 0,0 4,0"}, {{4, 0}, {10, 0}}, true},
        {"first point given, @", {"break 3,0 F 5,0 @"}, {{0, 0}, {5, 0}, {5, 0}, {10, 0}}, true},
        {"both ends", {"break 3,0 F 0,0 10,0"}, {{0, 0}, {10, 0}}, false},
        {"Esc at the second point", {"break 3,0", "<esc>"}, {{0, 0}, {10, 0}}, false},
        {"Enter at the second point", {"break 3,0", ""}, {{0, 0}, {10, 0}}, false},
        {"empty space", {"break 20,20"}, {{0, 0}, {10, 0}}, false},
    };
    for (const Case& c : cases) {
        // A fresh drawing for each case.
        Frame().RunOnUiThread([&] { Database().New(); });
        AddLine({0, 0}, {10, 0});
        Enter(c.inputs);
        EXPECT_FALSE(Engine().IsCommandRunning()) << c.name;
        const auto lines = Lines();
        ASSERT_EQ(lines.size() * 2, c.ends.size()) << c.name;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_TRUE(Close(lines[i].start, c.ends[2 * i])) << c.name;
            EXPECT_TRUE(Close(lines[i].end, c.ends[2 * i + 1])) << c.name;
        }
        EXPECT_EQ(UndoLabels().size(), c.undoStep ? 1u : 0u) << c.name;
    }
}

TEST_F(BreakCommand, CircleBecomesTheRemainingArc)
{
    const ObjectHandle circle = AddCircle({0, 0}, 5, "dim");
    Enter({"break 5,0 0,5"});
    const auto arcs = Arcs();
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_TRUE(Circles().empty());
    EXPECT_NE(arcs[0].handle, circle);
    // Breaking from 5,0 (0°) to 0,5 (90°) removes that quarter and leaves a new arc from pi/2 to
    // 2pi. Undo brings back the circle under its old handle.
    EXPECT_NEAR(arcs[0].start, kHalfPi, 1e-9);
    EXPECT_NEAR(arcs[0].end, kTwoPi, 1e-9);
    EXPECT_EQ(arcs[0].radius, 5);
    EXPECT_EQ(arcs[0].layer, "dim");
    EXPECT_EQ(UndoOnce(), "BREAK");
    EXPECT_TRUE(Arcs().empty());
    ASSERT_EQ(Circles().size(), 1u);
    EXPECT_EQ(Circles()[0].handle, circle);

    // A circle is not cut at one point.
    Frame().RunOnUiThread([&] { Database().Undo().Clear(); });
    Enter({"break 5,0 @"});
    EXPECT_EQ(Circles().size(), 1u);
    EXPECT_TRUE(UndoLabels().empty());
}

TEST_F(BreakCommand, ArcAcrossZeroInTwo)
{
    // Stored as given, not in the arc's normal form (end below start).
    const ObjectHandle arc = AddArc({0, 0}, 5, 300 * kDegreesToRadians, 60 * kDegreesToRadians);
    // Both points lie inside the arc from 300 to 60 degrees, which crosses zero.
    const Point2d p1 = AtDegrees(350), p2 = AtDegrees(10);
    // std::to_string writes six decimals, hence the 1e-4 tolerances on the resulting angles.
    Enter({"break " + std::to_string(p1.x) + "," + std::to_string(p1.y) + " " + std::to_string(p2.x) + ","
           + std::to_string(p2.y)});
    const auto arcs = Arcs();
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_EQ(arcs[0].handle, arc);
    EXPECT_NEAR(arcs[0].start * kRadiansToDegrees, 300, 1e-4);
    EXPECT_NEAR(arcs[0].end * kRadiansToDegrees, 350, 1e-4);
    EXPECT_NEAR(arcs[1].start * kRadiansToDegrees, 10, 1e-4);
    EXPECT_NEAR(arcs[1].end * kRadiansToDegrees, 60, 1e-4);
    EXPECT_EQ(UndoOnce(), "BREAK");
    ASSERT_EQ(Arcs().size(), 1u);
    EXPECT_NEAR(Arcs()[0].end * kRadiansToDegrees, 60, 1e-4);
}

TEST_F(BreakCommand, LockedLayerCannotBePicked)
{
    AddLine({0, 0}, {10, 0}, "dim");
    LockLayer("dim");
    Enter({"break 3,0"});
    // A pick on a locked layer finds nothing, so the command ends and the line stays whole.
    EXPECT_FALSE(Engine().IsCommandRunning());
    EXPECT_EQ(Lines().size(), 1u);
}

}  // namespace
