/*
 * Drives Stretch and Mirror through scripted input on a frame that holds a single line, and tests
 * GripSet's box and polygon selection directly. Each Stretch case enters its inputs, checks both
 * ends of the line and the printed STRETCH label, then undoes once. That restores the original
 * line, so the next case starts from it. The Mirror tests pick the line at its midpoint (3,1),
 * give two points of the mirror axis and answer the erase question. They then compare the lines
 * left, their handles and layer, and the undo labels.
 */
#include "EditTestSupport.h"

#include "display/GripSet.h"
#include "drawing/PointArray.h"

#include <vector>

namespace {

class StretchCommand : public EditFrameTest {
protected:
    StretchCommand() { line_ = AddLine({0, 0}, {10, 0}); }

    ObjectHandle line_;
};

TEST_F(StretchCommand, CrossingWindowMovesTheEndsInside)
{
    struct Case {
        const char* name;
        std::vector<std::string> inputs;
        Point2d start, end;
    };
    // The window from x 8 to 12 holds only the end (10,0), so the displacement (0,0)→(5,0) moves
    // that end to (15,0) and leaves the start. The window from -1,-1 to 11,1 holds both ends, so
    // both move by (5,2). The square polygon holds the end, and the displacement (1,1)→(1,4) moves
    // it by (0,3) to (10,3).
    const Case cases[] = {
        {"one end in a window", {"stretch C 8,-1 12,1", "", "0,0 5,0"}, {0, 0}, {15, 0}},
        {"window drawn the other way", {"stretch C 12,1 8,-1", "", "0,0 5,0"}, {0, 0}, {15, 0}},
        {"the whole line", {"stretch C -1,-1 11,1", "", "0,0 5,2"}, {5, 2}, {15, 2}},
        {"one end in a polygon", {"stretch CP 8,-1 12,-1 12,1 8,1", "", "", "1,1 1,4"}, {0, 0}, {10, 3}},
    };
    for (const Case& c : cases) {
        Enter(c.inputs);
        EXPECT_FALSE(Engine().IsCommandRunning()) << c.name;
        const auto lines = Lines();
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_TRUE(Close(lines[0].start, c.start)) << c.name;
        EXPECT_TRUE(Close(lines[0].end, c.end)) << c.name;
        EXPECT_TRUE(Contains(Printed(), "STRETCH")) << c.name;
        // Undo reports the STRETCH label and puts the end back at (10,0), so every case starts
        // from the same line.
        EXPECT_EQ(UndoOnce(), "STRETCH") << c.name;
        EXPECT_TRUE(Close(Lines()[0].end, {10, 0})) << c.name;
    }
}

TEST_F(StretchCommand, RefusedSelectionsChangeNothing)
{
    // A single pick, and a window from x 4 to 6 that holds neither end, are both refused with a
    // message and one beep each, and neither leaves an undo label.
    const int beeps = Frame().BeepCount();
    // A pick, and a crossing window without a stretch point inside.
    Enter({"stretch 5,0", ""});
    EXPECT_TRUE(Contains(Printed(), "invalid input.."));
    Enter({"stretch C 4,-1 6,1", ""});
    EXPECT_TRUE(Contains(Printed(), "invalid input.."));
    EXPECT_EQ(Frame().BeepCount(), beeps + 2);
    EXPECT_FALSE(Engine().IsCommandRunning());
    EXPECT_TRUE(UndoLabels().empty());

    // Esc at the second point.
    Enter({"stretch C 8,-1 12,1", "", "0,0", "<esc>"});
    EXPECT_TRUE(Close(Lines()[0].end, {10, 0}));
    EXPECT_TRUE(UndoLabels().empty());
}

// A window left over from the ended run must not be reused. Stretch started on a gripped line is
// refused and changes nothing.
TEST_F(StretchCommand, GripPreselectionDoesNotTakeAnEarlierCommandsWindow)
{
    // A crossing window drawn for an earlier run that then ended.
    Enter({"stretch C 8,-1 12,1", "", "<esc>"});
    // The line gripped by a click away from its grips, then Stretch.
    Frame().LeftClick(PixelX(3), PixelY(0));
    Enter({"stretch"});
    EXPECT_TRUE(Contains(Printed(), "invalid input.."));
    EXPECT_FALSE(Engine().IsCommandRunning());
    EXPECT_TRUE(Close(Lines()[0].end, {10, 0}));
    EXPECT_TRUE(UndoLabels().empty());
}

TEST(GripSetSelection, BoxAndPolygonIncludeTheirBorders)
{
    PointArray points;
    points.Add(Point2d(0, 0));
    points.Add(Point2d(10, 0));
    points.Add(Point2d(4, 5));
    GripSet grips;
    // Set succeeds with a null first argument, storing the three points as grips 0, 1 and 2.
    ASSERT_TRUE(grips.Set(nullptr, points));
    // The box (4,0)-(10,5) has (10,0) on its right edge and (4,5) on its top-left corner, and both
    // count as inside; (0,0) lies outside.
    EXPECT_TRUE(grips.SelectInBox(Point2d(4, 0), Point2d(10, 5)));
    EXPECT_FALSE(grips.IsSelected(0));
    EXPECT_TRUE(grips.IsSelected(1));
    EXPECT_TRUE(grips.IsSelected(2));
    // A box that catches no grip returns false and also drops the earlier selection, so grip 1 is
    // no longer selected.
    EXPECT_FALSE(grips.SelectInBox(Point2d(20, 20), Point2d(30, 30)));
    EXPECT_FALSE(grips.IsSelected(1));

    PointArray triangle;
    triangle.Add(Point2d(-1, -1));
    triangle.Add(Point2d(10, -1));
    triangle.Add(Point2d(-1, 10));
    // The slanted edge runs from (10,-1) to (-1,10), the line x+y=9. Grip (10,0) sums to 10 and
    // lies beyond it, grip (4,5) sums to 9 and lies on it, and (0,0) lies inside.
    EXPECT_TRUE(grips.SelectInPolygon(triangle));
    EXPECT_TRUE(grips.IsSelected(0));
    EXPECT_FALSE(grips.IsSelected(1));  // beyond the slanted edge
    EXPECT_TRUE(grips.IsSelected(2));   // on the slanted edge
    DynArray<int32_t> selected;
    // Indices come back in ascending order, 0 then 2.
    grips.GetSelectedGrips(selected);
    ASSERT_EQ(selected.Count(), 2);
    EXPECT_EQ(selected[1], 2);
}

class MirrorCommand : public EditFrameTest {
protected:
    // The line's midpoint is (3,1), the point every Mirror test picks it at.
    MirrorCommand() { line_ = AddLine({1, 0}, {5, 2}, "dim"); }

    ObjectHandle line_;
};

TEST_F(MirrorCommand, CopyAboutTheYAxisKeepsTheSource)
{
    Frame().TypeLine("mirror 3,1");
    Frame().TypeLine("");
    EXPECT_EQ(Frame().Prompt(), "Specify first point of mirror line:");
    Frame().TypeLine("0,0");
    EXPECT_EQ(Frame().Prompt(), "Specify second point of mirror line:");
    // The axis is x=0, so (1,0) maps to (-1,0) and (5,2) maps to (-5,2).
    Frame().TypeLine("0,1");
    EXPECT_EQ(Frame().Prompt(), "Erase source objects? [Yes/No] <N>");
    Enter({""});
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    // The source keeps its handle and comes first, and the copy takes the source's layer.
    EXPECT_EQ(lines[0].handle, line_);
    EXPECT_TRUE(Close(lines[0].start, {1, 0}));
    EXPECT_TRUE(Close(lines[1].start, {-1, 0}));
    EXPECT_TRUE(Close(lines[1].end, {-5, 2}));
    EXPECT_EQ(lines[1].layer, "dim");
    EXPECT_EQ(UndoLabels(), std::vector<std::string>{"MIRROR"});
    EXPECT_EQ(UndoOnce(), "MIRROR");
    EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(MirrorCommand, YesErasesTheSources)
{
    // With Y only the mirrored copy remains, under a new handle. Undo brings back the source with
    // its own handle and its original end.
    Enter({"mirror 3,1", "", "0,0 0,1 Y"});
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].handle, line_);
    EXPECT_TRUE(Close(lines[0].end, {-5, 2}));
    EXPECT_EQ(UndoOnce(), "MIRROR");
    lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].handle, line_);
    EXPECT_TRUE(Close(lines[0].end, {5, 2}));
}

TEST_F(MirrorCommand, EqualPointsMirrorInTheHorizontalAndEscMakesNothing)
{
    // Two equal axis points give a horizontal axis through them, here y=-1, which maps y to -2-y.
    // The first run, ended by Esc, makes nothing. The second maps (1,0) to (1,-2) and (5,2) to
    // (5,-4).
    Enter({"mirror 3,1", "", "0,-1 0,-1", "<esc>"});
    EXPECT_EQ(Lines().size(), 1u);
    EXPECT_TRUE(UndoLabels().empty());
    Enter({"mirror 3,1", "", "0,-1 0,-1 N"});
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(Close(lines[1].start, {1, -2}));
    EXPECT_TRUE(Close(lines[1].end, {5, -4}));
}

}  // namespace
