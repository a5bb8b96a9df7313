/*
 * Tests the ARC command from start to finish through the test frame. Each typed construction is
 * checked against the arc it makes, the undo steps, the printed lines and the beeps. Further tests
 * cover the prompts and keywords of each step, the jig that is linked during a request, and the
 * layer the arc is put on. The last tests call ArcJig directly: Preview for each mode, and Draw
 * into an overlay device, where the y axis is mirrored for the window.
 */
#include "CommandTestSupport.h"
#include "OverlayDevice.h"

#include "commands/ArcJig.h"
#include "display/ViewContext.h"
#include "drawing/GxLayerList.h"

#include <cmath>
#include <numbers>
#include <optional>

namespace {

constexpr double kPi = std::numbers::pi;
// std::sqrt is not constexpr, so this is a plain const.
const double kRoot3 = std::sqrt(3.0);

class ArcCommand : public CommandTest {};

TEST_F(ArcCommand, Constructions)
{
    struct Case {
        const char* name;
        const char* line;
        std::optional<ArcShape> arc;  // none: nothing is made
        const char* message = nullptr;  // a line the run prints
        bool beeps = false;
    };
    // The line printed when an answer is refused.
    const char* const kInvalid = "invalid input.!";
    // Worked examples: 0,0 1,1 2,0 lie on the unit circle round (1,0), and the stored arc runs
    // from 0 to pi in whichever order the points are typed. A chord of 1 on radius 1 subtends
    // pi/3. A radius of 2 over the chord from 0,0 to 2,0 puts the centre sqrt(4-1) = sqrt(3) from
    // the midpoint (1,0), with the sign of the radius choosing the side.
    const Case cases[] = {
        {"three points", "arc 0,0 1,1 2,0", ArcShape{{1, 0}, 1, 0, kPi}},
        {"three points clockwise", "arc 2,0 1,1 0,0", ArcShape{{1, 0}, 1, 0, kPi}},
        {"three collinear points", "arc 0,0 1,0 2,0", std::nullopt},
        {"start, centre, end", "arc 1,0 c 0,0 0,1", ArcShape{{0, 0}, 1, 0, kPi / 2}},
        {"start, centre, negative angle", "arc 1,0 c 0,0 a -90", ArcShape{{0, 0}, 1, 3 * kPi / 2, 2 * kPi}},
        {"start, centre, angle", "arc 1,0 c 0,0 a 90", ArcShape{{0, 0}, 1, 0, kPi / 2}},
        {"start, centre, chord", "arc 1,0 c 0,0 l 1", ArcShape{{0, 0}, 1, 0, kPi / 3}},
        {"start, centre, chord too long", "arc 1,0 c 0,0 l 3", std::nullopt, kInvalid, false},
        {"start, centre, end at the start's angle", "arc 1,0 c 0,0 2,0", std::nullopt, kInvalid, true},
        {"start on the centre", "arc 1,1 c 1,1", std::nullopt},
        {"start angle within 1e-7 of a turn", "arc 1,-1e-9 c 0,0 0,1", ArcShape{{0, 0}, 1, 0, kPi / 2}},
        {"centre first", "arc c 0,0 1,0 0,1", ArcShape{{0, 0}, 1, 0, kPi / 2}},
        {"centre first, chord too long", "arc c 0,0 1,0 l 3", std::nullopt, kInvalid, true},
        // The centre form keeps the angles as they are: the end point only fixes the end angle.
        {"start, end, centre", "arc 0,0 e 2,0 1,-1", ArcShape{{1, -1}, std::sqrt(2.0), 3 * kPi / 4, 9 * kPi / 4}},
        {"start, end, centre on the start", "arc 0,0 e 2,0 0,0", std::nullopt, kInvalid, true},
        {"start, end, half turn", "arc 0,0 e 2,0 a 180", ArcShape{{1, 0}, 1, kPi, 2 * kPi}},
        {"start, end, quarter turn", "arc 0,0 e 2,0 a 90", ArcShape{{1, 1}, std::sqrt(2.0), 5 * kPi / 4, 7 * kPi / 4}},
        {"start, end, radius 1", "arc 0,0 e 2,0 r 1", ArcShape{{1, 0}, 1, kPi, 2 * kPi}},
        {"start, end, radius 2", "arc 0,0 e 2,0 r 2", ArcShape{{1, kRoot3}, 2, 4 * kPi / 3, 5 * kPi / 3}},
        {"start, end, radius -2", "arc 0,0 e 2,0 r -2", ArcShape{{1, -kRoot3}, 2, 2 * kPi / 3, 7 * kPi / 3}},
        {"start, end, radius too small", "arc 0,0 e 2,0 r 0.5", std::nullopt, kInvalid, false},
        {"start, end, direction along the chord", "arc 0,0 e 2,0 d 1,0", std::nullopt, kInvalid, true},
        // The end right of the tangent: the arc still leaves the start along the given direction.
        {"start, end, direction to the end's left", "arc 0,0 e 2,0 d 1,1",
         ArcShape{{1, -1}, std::sqrt(2.0), kPi / 4, 3 * kPi / 4}},
        {"start, end, direction to the end's right", "arc 0,0 e 2,0 d 1,-1",
         ArcShape{{1, 1}, std::sqrt(2.0), 5 * kPi / 4, 7 * kPi / 4}},
        {"start equal to end", "arc 0,0 e 0,0", std::nullopt},
        {"unknown answer", "arc 0,0 e 2,0", std::nullopt},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh drawing. The mark is where its history starts, so only this run's
        // lines are searched.
        const size_t mark = NewDrawing();
        // The beep count is read beforehand, so the difference counts only the beeps of this case.
        const int32_t beeps = Frame().BeepCount();
        Frame().TypeLine(c.line);
        // A case that leaves a request waiting, such as "unknown answer" after its end point, is
        // ended with Esc so the next case starts idle.
        if (Engine().IsCommandRunning())
            Frame().PressKey(VK_ESCAPE);
        ASSERT_TRUE(Frame().WaitUntilSettled()) << c.name;
        const auto arcs = Arcs();
        const std::vector<std::string> history = Frame().HistorySince(mark);
        // Every case echoes ARC into the history, including those that make nothing.
        EXPECT_TRUE(Contains(history, "ARC")) << c.name;
        if (!c.arc) {
            EXPECT_TRUE(arcs.empty()) << c.name;
            // A refused construction leaves no undo step.
            EXPECT_EQ(UndoSteps(), 0) << c.name;
        } else {
            ASSERT_EQ(arcs.size(), 1u) << c.name;
            EXPECT_TRUE(Near(arcs[0].centre, c.arc->centre)) << c.name;
            EXPECT_TRUE(Near(arcs[0].radius, c.arc->radius)) << c.name << " " << arcs[0].radius;
            EXPECT_TRUE(Near(arcs[0].startAngle, c.arc->startAngle)) << c.name << " " << arcs[0].startAngle;
            EXPECT_TRUE(Near(arcs[0].endAngle, c.arc->endAngle)) << c.name << " " << arcs[0].endAngle;
            // The arc goes on layer "0" whatever layer is current; the layer test below checks
            // this with "dim" current.
            EXPECT_EQ(arcs[0].layer, "0") << c.name;
            EXPECT_EQ(UndoLabels(), std::vector<std::string>{"ARC"}) << c.name;
        }
        if (c.message) {
            EXPECT_TRUE(Contains(history, c.message)) << c.name;
        }
        // Cases marked as beeping beep exactly once, and all others beep never.
        EXPECT_EQ(Frame().BeepCount() - beeps, c.beeps ? 1 : 0) << c.name;
    }
}

TEST_F(ArcCommand, PromptsCarryTheArcsNameAndItsKeywords)
{
    Frame().TypeLine("arc");
    EXPECT_EQ(Frame().Prompt(), "Specify start point of arc or [Center]:");
    Frame().TypeLine("0,0");
    EXPECT_EQ(Frame().Prompt(), "Specify the second point of arc or [Center/End]:");
    // The request's keyword string reads "Center Endpoint" while the prompt shows [Center/End]. It
    // is read on the UI thread.
    Frame().RunOnUiThread([&] { EXPECT_EQ(Engine().Input().Request().keywords, "Center Endpoint"); });
    Frame().TypeLine("e");
    EXPECT_EQ(Frame().Prompt(), "Specify the end point of arc:");
    Frame().TypeLine("2,0");
    EXPECT_EQ(Frame().Prompt(), "Specify the center point of arc or [Angle/Direction/Radius]:");
    Frame().TypeLine("r");
    EXPECT_EQ(Frame().Prompt(), "Specify radius of arc:");
    // Zero is refused, and the request asks again.
    Frame().TypeLine("0");
    // The command is still running after the 0, which shows that the request repeats rather than
    // ending.
    EXPECT_TRUE(Engine().IsCommandRunning());
    Frame().PressKey(VK_ESCAPE);
    EXPECT_TRUE(Arcs().empty());
    EXPECT_EQ(UndoSteps(), 0);
}

TEST_F(ArcCommand, TheJigPreviewsTheLastValueAndLeavesWithTheRequest)
{
    Frame().TypeLine("arc 0,0 1,1");
    // After two points the single linked jig is in three-point mode, and b holds the second point
    // typed.
    CheckLinkedJigs<ArcJig>([](const std::vector<ArcJig*>& jigs) {
        ASSERT_EQ(jigs.size(), 1u);
        EXPECT_EQ(jigs[0]->mode, ArcJig::kThreePoints);
        EXPECT_TRUE(Near(jigs[0]->b, {1, 1}));
    });
    Frame().TypeLine("2,0");
    // Once the last point is given, the jig is gone from the view.
    Frame().RunOnUiThread([&] { EXPECT_EQ(Database().View().FirstJig(), nullptr); });
    EXPECT_EQ(Arcs().size(), 1u);
}

TEST_F(ArcCommand, ArcsGoOnLayerZeroAsOneStepThatUndoRemoves)
{
    // "dim" is made current, yet the arc still lands on layer "0".
    Frame().RunOnUiThread([&] { Database().SetCurrentLayer(Database().LayerList()->FindLayer("dim")); });
    Frame().TypeLine("a 0,0 1,1 2,0");
    ASSERT_EQ(Arcs().size(), 1u);
    EXPECT_EQ(Arcs()[0].layer, "0");
    // UndoOnce returns the label of the step it undid.
    EXPECT_EQ(UndoOnce(), "ARC");
    EXPECT_TRUE(Arcs().empty());
}

TEST(ArcJigPreview, EachModeGivesTheArcOfItsConstruction)
{
    struct Case {
        const char* name;
        int32_t mode;
        Point2d a, b, cursor;
        std::optional<ArcShape> arc;
    };
    // The mode picks how a, b and the cursor form an arc. In the chord case, the cursor (1,1) lies
    // 1 from the start (1,0), and a chord of 1 on radius 1 gives the end angle pi/3. The
    // three-point and start-end previews are expected with the start angle above the end angle,
    // for example 2pi to pi.
    const Case cases[] = {
        {"centre, start, end", ArcJig::kCentreStartToEnd, {0, 0}, {1, 0}, {0, 5}, ArcShape{{0, 0}, 1, 0, kPi / 2}},
        {"zero radius", ArcJig::kCentreStartToEnd, {0, 0}, {0, 0}, {0, 5}, std::nullopt},
        {"chord", ArcJig::kCentreStartChord, {0, 0}, {1, 0}, {1, 1}, ArcShape{{0, 0}, 1, 0, kPi / 3}},
        {"chord too long", ArcJig::kCentreStartChord, {0, 0}, {1, 0}, {1, 3}, std::nullopt},
        {"included angle", ArcJig::kCentreStartAngle, {0, 0}, {1, 0}, {0, 2}, ArcShape{{0, 0}, 1, 0, kPi / 2}},
        {"three points", ArcJig::kThreePoints, {0, 0}, {1, 1}, {2, 0}, ArcShape{{1, 0}, 1, 2 * kPi, kPi}},
        {"centre at the cursor", ArcJig::kStartEndCentre, {0, 0}, {2, 0}, {1, 0}, ArcShape{{1, 0}, 1, kPi, 0}},
        {"direction on the chord", ArcJig::kStartEndDirection, {0, 0}, {2, 0}, {5, 0}, std::nullopt},
        {"radius from the end", ArcJig::kStartEndRadius, {0, 0}, {2, 0}, {2, 1}, ArcShape{{1, 0}, 1, kPi, 0}},
        {"radius below half the chord", ArcJig::kStartEndRadius, {0, 0}, {2, 0}, {2, 0.5}, std::nullopt},
        {"unknown mode", 8, {0, 0}, {1, 0}, {0, 1}, std::nullopt},
    };
    for (const Case& c : cases) {
        ArcJig jig;
        jig.mode = c.mode;
        jig.a = c.a;
        jig.b = c.b;
        ArcParams arc;
        // A result of false means there is no arc to show, and the arc's contents are then not
        // checked.
        const bool shown = jig.Preview(c.cursor, arc);
        ASSERT_EQ(shown, c.arc.has_value()) << c.name;
        if (!shown)
            continue;
        EXPECT_TRUE(Near(arc.centre, c.arc->centre)) << c.name;
        EXPECT_TRUE(Near(arc.radius, c.arc->radius)) << c.name;
        EXPECT_TRUE(Near(arc.startAngle, c.arc->startAngle)) << c.name << " " << arc.startAngle;
        EXPECT_TRUE(Near(arc.endAngle, c.arc->endAngle)) << c.name << " " << arc.endAngle;
    }
}

TEST(ArcJigDraw, DrawsThePreviewMirroredForTheWindow)
{
    ViewTransform transform;
    // The bottom of the viewport turns screen y into window y, as bottom minus y.
    const int32_t bottom = transform.GetViewport().y1;
    int32_t cx = 0, cy = 0, endX = 0, endY = 0, radius = 0;
    // These are the screen coordinates of the centre and of a point straight above it, and the
    // radius of 50 in pixels.
    transform.WorldToScreen(100, 100, &cx, &cy);
    transform.WorldToScreen(100, 2000, &endX, &endY);
    transform.WorldToPixels(50, radius);

    ArcJig jig;
    jig.mode = ArcJig::kCentreStartToEnd;
    jig.a = {100, 100};
    jig.b = {150, 100};
    OverlayDevice hidden;
    jig.Draw(transform, hidden);
    // No position has been set yet, so no arc is drawn.
    EXPECT_TRUE(hidden.arcs.empty());

    // The cursor straight above the centre: the quarter from 0 to pi/2, which runs from 0 to 3 pi/2 in
    // the window's downward y.
    jig.SetPosition(endX, bottom - endY);
    OverlayDevice quarter;
    jig.Draw(transform, quarter);
    ASSERT_EQ(quarter.arcs.size(), 1u);
    EXPECT_EQ(quarter.arcs[0].x, cx);
    EXPECT_EQ(quarter.arcs[0].y, bottom - cy);
    EXPECT_EQ(quarter.arcs[0].radius, radius);
    EXPECT_NEAR(quarter.arcs[0].start, 0.0, 1e-6);
    // The cursor is a whole pixel: its angle is as exact as that.
    EXPECT_NEAR(quarter.arcs[0].end, 3 * kPi / 2, 0.01);
    // This mode draws the arc alone.
    EXPECT_TRUE(quarter.lines.empty());

    // The centre at the cursor also draws its line towards the end point.
    jig.mode = ArcJig::kStartEndCentre;
    OverlayDevice centre;
    jig.Draw(transform, centre);
    EXPECT_EQ(centre.arcs.size(), 1u);
    EXPECT_EQ(centre.lines.size(), 1u);

    // Mode 8 is outside the known modes, so nothing is drawn.
    jig.mode = 8;
    OverlayDevice unknown;
    jig.Draw(transform, unknown);
    EXPECT_TRUE(unknown.arcs.empty());
}

}  // namespace
