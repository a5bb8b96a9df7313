/*
 * Tests joining two lines or two arcs into one entity, first through the pure geometry functions
 * FindJoinedLine and FindJoinedArc driven by case tables, then through the join command in an edit
 * frame. The command tests check the printed result message, which entity and layer survive, the
 * undo stack, and that refused pairs leave every entity as it was. Picks are typed as coordinate
 * strings, and points on arcs are formatted with std::to_string from PointOnCircle.
 */
#include "EditTestSupport.h"

#include "commands/JoinCommand.h"
#include "drawing/Geometry.h"

#include <vector>

namespace {

constexpr const char* kJoined = "已连接这两个图形对象。";
constexpr const char* kRefused = "不能连接这两个对象，因为它们不共线，或者不相邻，或者不是同一构件。";

TEST(JoinGeometry, Lines)
{
    struct Case {
        const char* name;
        Point2d a1, a2, b1, b2;
        bool joins;
        Point2d start, end;
    };
    // Lines join only when collinear and touching at exactly one endpoint, whichever ends those
    // are; the result spans the two far endpoints.
    const Case cases[] = {
        {"end to start", {0, 0}, {5, 0}, {5, 0}, {10, 0}, true, {0, 0}, {10, 0}},
        {"start to start", {5, 0}, {0, 0}, {5, 0}, {10, 0}, true, {0, 0}, {10, 0}},
        {"end to end", {0, 0}, {5, 0}, {10, 0}, {5, 0}, true, {0, 0}, {10, 0}},
        {"slanted", {0, 0}, {1, 1}, {1, 1}, {3, 3}, true, {0, 0}, {3, 3}},
        {"overlapping", {0, 0}, {6, 0}, {5, 0}, {10, 0}, false, {}, {}},
        {"one inside the other", {0, 0}, {5, 0}, {0, 0}, {10, 0}, false, {}, {}},
        {"with a gap", {0, 0}, {4, 0}, {5, 0}, {10, 0}, false, {}, {}},
        {"not collinear", {0, 0}, {5, 0}, {5, 0}, {10, 1}, false, {}, {}},
        {"the same line", {0, 0}, {5, 0}, {0, 0}, {5, 0}, false, {}, {}},
    };
    for (const Case& c : cases) {
        Point2d start, end;
        ASSERT_EQ(FindJoinedLine(c.a1, c.a2, c.b1, c.b2, start, end), c.joins) << c.name;
        if (c.joins) {
            EXPECT_TRUE(Close(start, c.start)) << c.name;
            EXPECT_TRUE(Close(end, c.end)) << c.name;
        }
    }
}

TEST(JoinGeometry, Arcs)
{
    const Point2d m(0, 0);
    struct Case {
        const char* name;
        double s1, e1, s2, e2;
        bool joins;
        double start, end;
    };
    // Angles are radians; the joined span may run past 2π, as in "across zero", where 1.5π..2π and
    // 0..π/2 become 1.5π..2.5π.
    const Case cases[] = {
        {"second follows", 0, kHalfPi, kHalfPi, kPi, true, 0, kPi},
        {"first follows", kHalfPi, kPi, 0, kHalfPi, true, 0, kPi},
        {"across zero", 1.5 * kPi, kTwoPi, 0, kHalfPi, true, 1.5 * kPi, 2.5 * kPi},
        {"closing the circle", 0, kPi, kPi, kTwoPi, true, 0, kTwoPi},
        {"apart", 0, 1, 2, 3, false, 0, 0},
        // Overlaps: the second runs on over the first; a full turn and any other arc; one arc twice.
        {"running on over the first", 0, kPi, kPi, 2.5 * kPi, false, 0, 0},
        {"full turn and an arc", 0, kTwoPi, 0, kHalfPi, false, 0, 0},
        {"a full turn twice", 0, kTwoPi, 0, kTwoPi, false, 0, 0},
    };
    for (const Case& c : cases) {
        double start = 0, end = 0;
        ASSERT_EQ(FindJoinedArc(m, 5, c.s1, c.e1, m, 5, c.s2, c.e2, start, end), c.joins) << c.name;
        if (c.joins) {
            EXPECT_NEAR(start, c.start, 1e-9) << c.name;
            EXPECT_NEAR(end, c.end, 1e-9) << c.name;
        }
    }
    double start = 0, end = 0;
    // A centre moved by 1e-6 or a radius of 5.001 is already refused, so both must match within a
    // smaller tolerance.
    EXPECT_FALSE(FindJoinedArc(m, 5, 0, kHalfPi, Point2d(0, 1e-6), 5, kHalfPi, kPi, start, end));
    EXPECT_FALSE(FindJoinedArc(m, 5, 0, kHalfPi, m, 5.001, kHalfPi, kPi, start, end));
}

class JoinCommand : public EditFrameTest {};

TEST_F(JoinCommand, TwoCollinearLinesBecomeTheFirst)
{
    const ObjectHandle first = AddLine({0, 0}, {5, 0}, "dim");
    AddLine({5, 0}, {10, 0});
    Frame().TypeLine("join");
    EXPECT_EQ(Frame().Prompt(), "请选择要连接的第一个图形对象:");
    Frame().TypeLine("2,0");
    EXPECT_EQ(Frame().Prompt(), "请选择要连接的第二个图形对象:");
    Enter({"7,0"});
    EXPECT_TRUE(Contains(Printed(), kJoined));
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    // The first picked line keeps its handle and its "dim" layer; the second is removed.
    EXPECT_EQ(lines[0].handle, first);
    EXPECT_EQ(lines[0].layer, "dim");
    EXPECT_TRUE(Close(lines[0].start, {0, 0}));
    EXPECT_TRUE(Close(lines[0].end, {10, 0}));
    EXPECT_EQ(UndoLabels(), std::vector<std::string>{"连接"});
    EXPECT_EQ(UndoOnce(), "连接");
    EXPECT_EQ(Lines().size(), 2u);
}

TEST_F(JoinCommand, RefusedPairsChangeNothing)
{
    AddLine({0, 0}, {5, 0});
    AddLine({4, 0}, {10, 0});  // overlaps the first
    AddLine({0, 5}, {5, 5});
    // Same line as the pair above it except for the width, which alone makes the join refused.
    auto wide = std::make_unique<GxLine>(Point2d(5, 5), Point2d(10, 5));
    wide->SetLineWidth(0.5);
    Add(std::move(wide));
    AddLine({0, -5}, {4, -5});
    AddLine({5, -5}, {10, -5});  // a gap between them
    struct Case {
        const char* name;
        std::string inputs;
    };
    // Each case gives the command name and both picks as one space-separated entry.
    const Case cases[] = {
        {"overlapping", "join 2,0 8,0"},
        {"the same line twice", "join 2,0 2,0"},
        {"different widths", "join 2,5 8,5"},
        {"with a gap", "join 2,-5 8,-5"},
    };
    for (const Case& c : cases) {
        Enter({c.inputs});
        EXPECT_TRUE(Contains(Printed(), kRefused)) << c.name;
        // All six lines are still there after each refusal.
        EXPECT_EQ(Lines().size(), 6u) << c.name;
    }
    EXPECT_TRUE(UndoLabels().empty());
}

TEST_F(JoinCommand, ArcsOfOneCircle)
{
    const ObjectHandle first = AddArc({0, 0}, 5, 0, kHalfPi);
    AddArc({0, 0}, 5, kHalfPi, kPi);
    const Point2d p1 = PointOnCircle({0, 0}, 5, kPi / 4), p2 = PointOnCircle({0, 0}, 5, 0.75 * kPi);
    const std::string pick1 = std::to_string(p1.x) + "," + std::to_string(p1.y);
    const std::string pick2 = std::to_string(p2.x) + "," + std::to_string(p2.y);
    // A line cannot be the second entity after an arc.
    AddLine({10, 10}, {15, 10});
    // The first pick is the 45° point of the first arc; the line at 12,10 is not accepted after an
    // arc, so nothing joins.
    Enter({"join " + pick1 + " 12,10"});
    EXPECT_FALSE(Contains(Printed(), kJoined));
    EXPECT_EQ(Arcs().size(), 2u);

    Enter({"join " + pick2 + " " + pick1});
    EXPECT_TRUE(Contains(Printed(), kJoined));
    const auto arcs = Arcs();
    ASSERT_EQ(arcs.size(), 1u);
    // The arc picked first, the one added second, survives with the combined span 0..π.
    EXPECT_NE(arcs[0].handle, first);  // the first picked one stays
    EXPECT_NEAR(arcs[0].start, 0, 1e-9);
    EXPECT_NEAR(arcs[0].end, kPi, 1e-9);
}

TEST_F(JoinCommand, OverlappingArcsAndAFullTurnPickedTwiceAreRefused)
{
    AddArc({0, 0}, 5, 0, kPi);
    AddArc({0, 0}, 5, kPi, 2.5 * kPi);
    AddArc({20, 0}, 5, 0, kTwoPi);
    // The picks land at 135° on the first arc and 270° on the second, which overlaps the first
    // from 2π to 2.5π; the second entry picks the full circle twice.
    Enter({"join -3.535534,3.535534 0,-5"});
    EXPECT_TRUE(Contains(Printed(), kRefused));
    Enter({"join 25,0 25,0"});
    EXPECT_TRUE(Contains(Printed(), kRefused));
    const auto arcs = Arcs();
    ASSERT_EQ(arcs.size(), 3u);
    EXPECT_NEAR(arcs[0].end, kPi, 1e-9);
    EXPECT_NEAR(arcs[2].end - arcs[2].start, kTwoPi, 1e-9);
    EXPECT_TRUE(UndoLabels().empty());
}

}  // namespace
