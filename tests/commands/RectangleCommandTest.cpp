/*
 * Tests the rectangle commands: by two corners, by a centre, and around a picked circle or arc. It
 * also checks their prompts, the shading jig shown while the opposite corner is asked, and their
 * single "Rectangle" undo step. Expected geometry is built by Sides in the order the commands
 * create the four lines, and ExpectLines compares index by index. The last test calls
 * RectangleJig::Draw directly on an OverlayDevice to check the screen rectangles and lines the jig
 * shades.
 */
#include "CommandTestSupport.h"

#include "commands/RectangleJig.h"
#include "display/ViewContext.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxCircle.h"
#include "OverlayDevice.h"

#include <memory>
#include <numbers>

namespace {

class RectangleCommand : public CommandTest {
protected:
    // The four sides of the box, in the order the commands make them: top, left, bottom, right.
    static std::vector<LineShape> Sides(double xmin, double ymin, double xmax, double ymax)
    {
        // The order is top, left, bottom, right, with each side starting at its lower or left end.
        // ExpectLines compares by position, so this order must match the order in which the
        // commands add lines.
        return {{{xmin, ymax}, {xmax, ymax}},
                {{xmin, ymax}, {xmin, ymin}},
                {{xmin, ymin}, {xmax, ymin}},
                {{xmax, ymin}, {xmax, ymax}}};
    }
    // Every side must lie on layer "0", whatever layer is current.
    void ExpectLines(const std::vector<LineShape>& expected, const char* name)
    {
        const std::vector<LineShape> lines = Lines();
        ASSERT_EQ(lines.size(), expected.size()) << name;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_TRUE(Near(lines[i].start, expected[i].start)) << name << " side " << i;
            EXPECT_TRUE(Near(lines[i].end, expected[i].end)) << name << " side " << i;
            EXPECT_EQ(lines[i].layer, "0") << name;
        }
    }
    // Assigns the current layer, adds the entity to the current block and redraws it, all on the
    // UI thread, so the command can pick the entity on screen.
    void AddToModel(GxEntity* entity)
    {
        Frame().RunOnUiThread([&] {
            Database().AssignCurrentLayer(entity);
            Database().CurrentBlock()->AddEntity(entity);
            Database().RedrawEntity(entity->Handle());
        });
    }
};

TEST_F(RectangleCommand, ByCornersOrByCentre)
{
    struct Case {
        const char* name;
        std::vector<std::string> inputs;
        std::vector<LineShape> lines;  // empty: nothing is made
    };
    // In centre mode the half side is the larger distance along either axis from the centre. For
    // centre 0,0 with 3,1 or with 1,3, the larger distance is 3, giving a square from -3,-3 to
    // 3,3. Equal corners still make four zero-length sides.
    const Case cases[] = {
        {"two corners", {"rect 0,0 3,1"}, Sides(0, 0, 3, 1)},
        {"upper right first", {"rect 3,1 0,0"}, Sides(0, 0, 3, 1)},
        {"other diagonal", {"rectangle 0,1 3,0"}, Sides(0, 0, 3, 1)},
        {"centre and a wide point", {"rect c 0,0 3,1"}, Sides(-3, -3, 3, 3)},
        {"centre and a tall point", {"rect c 0,0 1,3"}, Sides(-3, -3, 3, 3)},
        {"equal corners", {"rect 1,1 1,1"}, Sides(1, 1, 1, 1)},
        {"Esc at the opposite corner", {"rect 0,0", kEsc}, {}},
        {"Enter at the opposite corner", {"rect 0,0", ""}, {}},
        {"Esc at the centre", {"rect c", kEsc}, {}},
        {"Esc at the square's point", {"rect c 0,0", kEsc}, {}},
        {"Esc at the first corner", {"rect", kEsc}, {}},
    };
    for (const Case& c : cases) {
        // NewDrawing's result is the history mark from which this case's messages are searched.
        const size_t mark = NewDrawing();
        Enter(c.inputs);
        ExpectLines(c.lines, c.name);
        // The command's name appears in the history even when the command is cancelled and makes
        // nothing.
        EXPECT_TRUE(Contains(Frame().HistorySince(mark), "Rectangle")) << c.name;
        // An undo step is recorded only when lines were made.
        EXPECT_EQ(UndoLabels(), c.lines.empty() ? std::vector<std::string>{} : std::vector<std::string>{"Rectangle"})
            << c.name;
    }
}

TEST_F(RectangleCommand, PromptsAndTheShadingJig)
{
    Frame().TypeLine("rect");
    EXPECT_EQ(Frame().Prompt(), "Specify first corner point or [Center]:");
    Frame().TypeLine("1,2");
    EXPECT_EQ(Frame().Prompt(), "Specify opposite corner:");
    // While the opposite corner is asked, exactly one jig is linked, in corner mode, and its base
    // is the first corner.
    CheckLinkedJigs<RectangleJig>([](const std::vector<RectangleJig*>& jigs) {
        ASSERT_EQ(jigs.size(), 1u);
        EXPECT_EQ(jigs[0]->mode, RectangleJig::kCornerMode);
        EXPECT_TRUE(Near(jigs[0]->base, {1, 2}));
    });
    Frame().PressKey(VK_ESCAPE);
    // No shading is left on the screen.
    Frame().RunOnUiThread([&] { EXPECT_EQ(Database().View().FirstJig(), nullptr); });
    EXPECT_TRUE(Lines().empty());

    Frame().TypeLine("rect c");
    EXPECT_EQ(Frame().Prompt(), "Specify the center point:");
    Frame().TypeLine("5,5");
    EXPECT_EQ(Frame().Prompt(), "Specify opposite corner:");
    CheckLinkedJigs<RectangleJig>([](const std::vector<RectangleJig*>& jigs) {
        ASSERT_EQ(jigs.size(), 1u);
        EXPECT_EQ(jigs[0]->mode, RectangleJig::kCentreMode);
        EXPECT_TRUE(Near(jigs[0]->base, {5, 5}));
    });
    Frame().PressKey(VK_ESCAPE);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(RectangleCommand, OneUndoRemovesAllFourLines)
{
    Frame().TypeLine("rect c 0,0 3,1");
    ASSERT_EQ(Lines().size(), 4u);
    EXPECT_EQ(UndoOnce(), "Rectangle");
    EXPECT_TRUE(Lines().empty());
}

TEST_F(RectangleCommand, AroundAPickedCircleOrArc)
{
    // The pick at 3,2 lies on this circle (centre 2,2, radius 1), so the result is its square from
    // 1,1 to 3,3.
    auto* circle = new GxCircle({2, 2}, 1);
    AddToModel(circle);
    Frame().TypeLine("rect1");
    EXPECT_EQ(Frame().Prompt(), "Select arc or circle:");
    Frame().TypeLine("3,2");
    ExpectLines(Sides(1, 1, 3, 3), "circle");
    EXPECT_EQ(UndoLabels(), std::vector<std::string>{"Rectangle"});
    // The circle stays as it is.
    Frame().RunOnUiThread([&] { EXPECT_EQ(Database().CurrentBlock()->FindEntity(circle->Handle()), circle); });

    NewDrawing();
    // The box of a quarter arc from 0 to pi/2 is 2,2 to 3,3, the arc's own extent rather than the
    // full circle's.
    AddToModel(new GxArc({2, 2}, 1, 0, std::numbers::pi / 2));
    // A line nearer the top of the list is passed over: only arcs and circles can be picked.
    AddToModel(new GxLine({2, 2}, {3, 3}));
    Frame().TypeLine("rect1 3,2");
    std::vector<LineShape> expected = Sides(2, 2, 3, 3);
    // The line added before the command is read back first, ahead of the four new sides.
    expected.insert(expected.begin(), LineShape{{2, 2}, {3, 3}});
    ExpectLines(expected, "quarter arc");
}

TEST_F(RectangleCommand, APickWithoutArcOrCircleMakesNothing)
{
    // A pick that finds only a line makes no lines and no undo step; Esc at the pick prompt makes
    // none either.
    AddToModel(new GxLine({0, 0}, {1, 0}));
    Frame().TypeLine("rect1 0.5,0");
    EXPECT_EQ(Lines().size(), 1u);
    EXPECT_EQ(UndoSteps(), 0);
    Frame().TypeLine("rect1");
    Frame().PressKey(VK_ESCAPE);
    EXPECT_EQ(UndoSteps(), 0);
}

TEST(RectangleJigDraw, ShadesTheRectangleOrTheSquareUnderTheCursor)
{
    ViewTransform transform;
    const int32_t bottom = transform.GetViewport().y1;
    int32_t sx = 0, sy = 0;
    transform.WorldToScreen(100, 100, &sx, &sy);

    // With only base set, Draw produces no blended rectangle.
    RectangleJig jig;
    jig.base = {100, 100};
    OverlayDevice hidden;
    jig.Draw(transform, hidden);
    EXPECT_TRUE(hidden.blends.empty());

    jig.mode = RectangleJig::kCornerMode;
    // The cursor's y is given from the viewport bottom. Because of that, the shaded corner becomes
    // (sx + 40, sy + 10) against the base at (sx, sy).
    jig.SetPosition(sx + 40, bottom - sy - 10);
    OverlayDevice corner;
    jig.Draw(transform, corner);
    ASSERT_EQ(corner.blends.size(), 1u);
    EXPECT_EQ(corner.blends[0].x1, sx);
    EXPECT_EQ(corner.blends[0].y1, sy);
    EXPECT_EQ(corner.blends[0].x2, sx + 40);
    EXPECT_EQ(corner.blends[0].y2, sy + 10);
    EXPECT_FALSE(corner.blends[0].border);

    // Centre mode uses the larger offset, 40, as the half side, so the square spans sx - 40 to sx
    // + 40 and has a border. Its two lines give y as bottom minus the screen y, as the cursor
    // position was given.
    jig.mode = RectangleJig::kCentreMode;
    OverlayDevice square;
    jig.Draw(transform, square);
    ASSERT_EQ(square.blends.size(), 1u);
    EXPECT_EQ(square.blends[0].x1, sx - 40);
    EXPECT_EQ(square.blends[0].y2, sy + 40);
    EXPECT_TRUE(square.blends[0].border);
    ASSERT_EQ(square.lines.size(), 2u);
    EXPECT_EQ(square.lines[0].x1, sx - 40);
    EXPECT_EQ(square.lines[0].y1, bottom - sy - 40);
}

}  // namespace
