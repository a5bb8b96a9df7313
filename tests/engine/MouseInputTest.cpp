#include "engine/SelectionTestSupport.h"

#include "common/ScratchDir.h"

#include "display/GripSet.h"
#include "drawing/Preference.h"
#include "drawing/UndoHistory.h"
#include "engine/CommandApi.h"
#include "platform/Messages.h"
#include "platform/VirtualKeys.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// The view shows world 0..800 x 0..600 on pixels 0..800 x 600..0.
int32_t Px(double x) { return static_cast<int32_t>(std::lround(x)); }
int32_t Py(double y) { return static_cast<int32_t>(std::lround(600 - y)); }

struct PointRun {
    CommandResult result = CMD_NONE;
    Point2d point;
};
PointRun g_point;

CommandResult GetPointCommand()
{
    Point2d base(100, 100);
    std::string text;
    g_point.result = CmdGetPoint(&base, "Point", g_point.point, text);
    return CMD_OK;
}

class MouseInput : public DrawingFrameTest {
protected:
    MouseInput()
    {
        g_point = PointRun();
        const Preference& p = GetPreference();
        saved_ = {p.OSnapMode, p.Ortho, p.HighltEntity, p.RBtnMenu};
        AddCommand("getpt", &GetPointCommand);
        line_ = AddLine({100, 100}, {200, 100});
    }
    ~MouseInput() override
    {
        Preference& p = GetPreference();
        p.OSnapMode = saved_.snap;
        p.Ortho = saved_.ortho;
        p.HighltEntity = saved_.hover;
        p.RBtnMenu = saved_.menu;
    }

    void Click(double x, double y, uintptr_t keys = 0) { Frame().LeftClick(Px(x), Py(y), keys); }
    int GripSets()
    {
        int count = 0;
        Frame().RunOnUiThread([&] { count = Database().View().GripSetCount(); });
        return count;
    }
    InputKind PendingKind()
    {
        InputKind kind = kInputNone;
        Frame().RunOnUiThread([&] {
            if (Engine().Input().IsRequestActive())
                kind = Engine().Input().Request().kind;
        });
        return kind;
    }
    GxLine* Line(ObjectHandle handle)
    {
        return static_cast<GxLine*>(Database().CurrentBlock()->FindEntity(handle));
    }
    Point2d LineEnd(ObjectHandle handle)
    {
        Point2d end;
        Frame().RunOnUiThread([&] { end = Line(handle)->End(); });
        return end;
    }

    struct {
        uint32_t snap;
        bool ortho, hover, menu;
    } saved_{};
    ObjectHandle line_;
};

TEST_F(MouseInput, ClicksWithoutCommandGiveGripsAndWindows)
{
    const ObjectHandle other = AddLine({100, 300}, {200, 300});
    Click(130, 100);
    EXPECT_EQ(GripSets(), 1);
    Click(130, 100);  // the same entity, away from its grips: no second grip set
    EXPECT_EQ(GripSets(), 1);

    // Empty space opens a window; left to right takes only what lies wholly inside.
    Click(50, 250);
    EXPECT_EQ(PendingKind(), kInputWindow);
    EXPECT_EQ(Frame().Prompt(), "Specify opposite corner:");
    Click(150, 350);
    EXPECT_EQ(PendingKind(), kInputNone);
    EXPECT_EQ(GripSets(), 1);
    // Right to left takes what crosses.
    Click(150, 350);
    Click(50, 250);
    EXPECT_EQ(GripSets(), 2);
    Frame().RunOnUiThread([&] {
        EXPECT_TRUE(Database().View().HasGripSet(other));
        EXPECT_EQ(Database().View().Highlight().Count(), 2);
    });

    // Esc with grips and nothing pending removes them all.
    Frame().PressKey(VK_ESCAPE);
    EXPECT_EQ(GripSets(), 0);

    // A window over entities on a locked layer selects nothing and leaves no window open.
    const ObjectHandle locked = AddLine({400, 400}, {450, 400}, "dim");
    (void)locked;
    LockLayer("dim");
    Click(390, 390);
    Click(460, 410);
    EXPECT_EQ(PendingKind(), kInputNone);
    EXPECT_EQ(GripSets(), 0);
    Click(420, 400);  // a locked entity is not picked: a window starts instead
    EXPECT_EQ(PendingKind(), kInputWindow);
    Frame().PressKey(VK_ESCAPE);

    // A typed corner completes a window; unreadable text abandons it.
    Click(50, 50);
    Frame().TypeLine("@200,100");
    EXPECT_EQ(GripSets(), 1);
    Click(50, 500);
    const size_t start = Frame().HistorySize();
    Frame().TypeLine("nonsense");
    EXPECT_EQ(PendingKind(), kInputNone);
    EXPECT_TRUE(Contains(Frame().HistorySince(start), "Invalid input.!"));
}

TEST_F(MouseInput, GripStretchByClickAndByTypedPoint)
{
    Click(150, 100);
    // The end grip: a stretch begins with a rubber line from the grip.
    Click(200, 100);
    EXPECT_EQ(PendingKind(), kInputGripStretch);
    EXPECT_EQ(Frame().Prompt(), "Specify stretch point:");
    GetPreference().OSnapMode |= 0x4000;  // no snapping for the target
    Click(250, 150);
    EXPECT_EQ(PendingKind(), kInputNone);
    const Point2d end = LineEnd(line_);
    EXPECT_DOUBLE_EQ(end.x, 250);
    EXPECT_DOUBLE_EQ(end.y, 150);
    EXPECT_EQ(GripSets(), 1);
    std::string label;
    Frame().RunOnUiThread([&] { Database().Undo().Undo(label); });
    EXPECT_EQ(label, "Move OSnap");
    EXPECT_DOUBLE_EQ(LineEnd(line_).x, 200);

    // Typed: the start grip moves by a relative offset; the undo step has no name.
    Frame().RunOnUiThread([&] { Database().View().ClearGrips(); });
    Click(150, 100);
    Click(100, 100);
    Frame().TypeLine("@-10,5");
    Frame().RunOnUiThread([&] {
        EXPECT_DOUBLE_EQ(Line(line_)->Start().x, 90);
        EXPECT_DOUBLE_EQ(Line(line_)->Start().y, 105);
        std::string typedLabel = "x";
        Database().Undo().Undo(typedLabel);
        EXPECT_EQ(typedLabel, "");
    });

    // Esc ends a stretch without a change; the grips stay.
    Frame().RunOnUiThread([&] { Database().View().ClearGrips(); });
    Click(150, 100);
    Click(200, 100);
    Frame().PressKey(VK_ESCAPE);
    EXPECT_EQ(PendingKind(), kInputNone);
    EXPECT_EQ(GripSets(), 1);
    EXPECT_DOUBLE_EQ(LineEnd(line_).x, 200);
}

// A grip stretch refuses what a command refuses: a target beyond the numbers a drawing keeps, typed
// (absolute or relative to the grip) or picked in a view zoomed out that far, is refused with the
// command's message and the stretch waits for another point; a result the drawing cannot keep is taken
// back whole. Either way the drawing is as before and its grips stay.
TEST_F(MouseInput, AGripStretchRefusesWhatADrawingCannotKeep)
{
    GetPreference().OSnapMode |= 0x4000;  // no snapping for the targets
    const std::string beyond = "A drawing keeps no number beyond 1e15 (nor one that is not a number).";
    const auto refusedSince = [&](size_t mark, const std::string& message) {
        const std::vector<std::string> history = Frame().HistorySince(mark);
        return AnyContains(history, message) ? ::testing::AssertionSuccess()
                                             : ::testing::AssertionFailure() << ::testing::PrintToString(history);
    };
    uint64_t steps = 0;
    Frame().RunOnUiThread([&] { steps = Database().Undo().StepsPushed(); });
    Click(150, 100);
    Click(200, 100);  // the end grip
    ASSERT_EQ(PendingKind(), kInputGripStretch);
    for (const char* typed : {"1e300,0", "@1e15,0", "-2e15,50"}) {
        const size_t mark = Frame().HistorySize();
        Frame().TypeLine(typed);
        EXPECT_TRUE(refusedSince(mark, beyond)) << typed;
        EXPECT_EQ(PendingKind(), kInputGripStretch) << typed;
        EXPECT_EQ(Frame().Prompt(), "Specify stretch point:") << typed;
        EXPECT_EQ(LineEnd(line_), Point2d(200, 100)) << typed;
    }
    // Picked: the view shows 8e16 x 6e16 drawing units; its middle pixel is (4e16, 3e16).
    Frame().RunOnUiThread([&] { Database().View().Transform().ZoomWindow(Point2d(0, 0), Point2d(8e16, 6e16)); });
    size_t mark = Frame().HistorySize();
    Frame().LeftClick(400, 300);
    EXPECT_TRUE(refusedSince(mark, beyond));
    EXPECT_EQ(PendingKind(), kInputGripStretch);
    EXPECT_EQ(LineEnd(line_), Point2d(200, 100));
    Frame().RunOnUiThread([&] { Database().View().Transform().ZoomWindow(Point2d(0, 0), Point2d(800, 600)); });
    // A point the drawing keeps still ends the stretch.
    Click(250, 150);
    EXPECT_EQ(PendingKind(), kInputNone);
    EXPECT_EQ(LineEnd(line_), Point2d(250, 150));
    Frame().RunOnUiThread([&] {
        std::string label;
        Database().Undo().Undo(label);
        EXPECT_EQ(Database().Undo().StepsPushed(), steps + 1) << "the refusals pushed no step";
    });

    // The middle grip of an arc moved to a hair off its chord: the arc through the three points is
    // far larger than a drawing keeps. The view shows 0..8e6 x 0..6e6, 1e4 drawing units a pixel.
    const ObjectHandle arc = AddArc({2e6, 2e6}, 1e6, 0, 3.14159265358979323846);
    const auto arcRecord = [&] {
        std::vector<double> numbers;
        Frame().RunOnUiThread([&] {
            const auto* entity = static_cast<const GxArc*>(Database().CurrentBlock()->FindEntity(arc));
            numbers = {entity->Centre().x, entity->Centre().y, entity->Radius(), entity->StartAngle(), entity->EndAngle()};
        });
        return numbers;
    };
    const std::vector<double> before = arcRecord();
    Frame().PressKey(VK_ESCAPE);
    Frame().RunOnUiThread([&] { Database().View().Transform().ZoomWindow(Point2d(0, 0), Point2d(8e6, 6e6)); });
    Frame().LeftClick(Px(200 + 70.7106781), Py(200 + 70.7106781));  // on the arc
    Frame().LeftClick(Px(200), Py(300));                            // its middle grip
    ASSERT_EQ(PendingKind(), kInputGripStretch);
    mark = Frame().HistorySize();
    Frame().TypeLine("2e6,2000000.0001");
    EXPECT_TRUE(refusedSince(mark, "Nothing was changed: a drawing cannot keep the result. A number to store is not "
                                   "finite or lies beyond 1e15 in the record of object "));
    EXPECT_EQ(PendingKind(), kInputNone);
    EXPECT_EQ(arcRecord(), before);
    // The drawing saves and opens again, as after every refusal.
    const ScratchDir scratch;
    Frame().RunOnUiThread([&] {
        EXPECT_TRUE(Database().View().HasGripSet(arc));
        EXPECT_EQ(Database().SaveProjectFile(scratch.File("kept.ksp")), kProjectOk) << Database().SaveError();
        EXPECT_EQ(Database().LoadProjectFile(scratch.File("kept.ksp")), kProjectOk) << Database().LoadError();
    });
    EXPECT_EQ(arcRecord(), before);
    EXPECT_EQ(LineEnd(line_), Point2d(200, 100));
}

TEST_F(MouseInput, PointRequestClicks)
{
    // With object snap on a click lands on the snap point.
    Frame().TypeLine("getpt");
    Click(198, 102);
    EXPECT_EQ(g_point.result, CMD_OK);
    EXPECT_DOUBLE_EQ(g_point.point.x, 200);
    EXPECT_DOUBLE_EQ(g_point.point.y, 100);

    // Ortho: equal distances constrain to the vertical through the base point.
    GetPreference().OSnapMode |= 0x4000;
    GetPreference().Ortho = true;
    Frame().TypeLine("getpt");
    Click(150, 150);
    EXPECT_DOUBLE_EQ(g_point.point.x, 100);
    EXPECT_DOUBLE_EQ(g_point.point.y, 150);
    Frame().TypeLine("getpt");
    Click(160, 120);
    EXPECT_DOUBLE_EQ(g_point.point.x, 160);
    EXPECT_DOUBLE_EQ(g_point.point.y, 100);
    GetPreference().Ortho = false;

    // Ctrl and click only sets the reference point; a click with typed text does nothing.
    g_point = PointRun();
    Frame().TypeLine("getpt");
    Click(300, 300, MK_CONTROL);
    EXPECT_TRUE(Engine().IsCommandRunning());
    Frame().Type("12");
    Click(310, 310);
    EXPECT_TRUE(Engine().IsCommandRunning());
    EXPECT_EQ(Frame().TypedText(), "12");
    Frame().TypeLine(",0");  // "12,0"
    EXPECT_EQ(g_point.result, CMD_OK);
    EXPECT_DOUBLE_EQ(g_point.point.x, 12);
}

TEST_F(MouseInput, MovesShowStatusHoverAndDeferSlowSearches)
{
    Frame().MouseMove(Px(100), Py(250));
    EXPECT_EQ(Frame().StatusText(0), "X:100.0000, Y:250.0000");
    // Hover without a command marks the entity under the pick box; timer 3 shows its info text.
    Frame().MouseMove(Px(150), Py(101));
    EXPECT_EQ(Engine().Input().HoverHandle(), line_);
    EXPECT_TRUE(Frame().ArmedTimers().count(3));
    Frame().FireTimer(3);
    std::string hover;
    Frame().RunOnUiThread([&] { hover = Database().View().Snap().hoverText; });
    EXPECT_NE(hover.find("Line"), std::string::npos);
    // Hover highlight off: nothing is marked.
    GetPreference().HighltEntity = false;
    Frame().MouseMove(Px(150), Py(100));
    EXPECT_EQ(Engine().Input().HoverHandle().Value(), 0u);
    GetPreference().HighltEntity = true;

    // A new request starts as if the last search were slow: the snap search waits for timer 4.
    Frame().TypeLine("getpt");
    Frame().MouseMove(Px(199), Py(101));
    EXPECT_TRUE(Frame().ArmedTimers().count(4));
    Frame().FireTimer(4);
    Frame().RunOnUiThread([&] {
        EXPECT_EQ(Database().View().Snap().snapMode, 1);
        EXPECT_DOUBLE_EQ(Database().View().Snap().snapPoint.x, 200);
    });
    // The status shows the cursor point, not the snap point.
    EXPECT_EQ(Frame().StatusText(0), "X:199.0000, Y:101.0000");
    Frame().PressKey(VK_ESCAPE);
}

TEST_F(MouseInput, WheelZoomAndMiddleButtonPan)
{
    const auto window = [&] {
        ZoomWindowNode node;
        Frame().RunOnUiThread([&] { node = Database().View().Transform().CurrentWindow(); });
        return node;
    };
    Frame().Wheel(Px(200), Py(300), 1, MK_CONTROL);  // with Ctrl: nothing
    EXPECT_DOUBLE_EQ(window().x1 - window().x0, 800);
    Frame().Wheel(Px(200), Py(300), 1);
    const ZoomWindowNode in = window();
    EXPECT_NEAR(in.x1 - in.x0, 480, 1e-6);
    // The point under the cursor keeps its place.
    EXPECT_NEAR(in.x0 + (in.x1 - in.x0) * 200 / 800, 200, 1e-6);
    Frame().Wheel(Px(200), Py(300), -1);
    EXPECT_NEAR(window().x1 - window().x0, 800, 1e-6);

    const ZoomWindowNode before = window();
    Frame().MiddleDown(100, 100);
    EXPECT_TRUE(Frame().IsMouseCaptured());
    Frame().MouseMove(150, 80);
    Frame().MiddleUp(150, 80);
    EXPECT_FALSE(Frame().IsMouseCaptured());
    const ZoomWindowNode after = window();
    // The drawing follows the hand: right by 50 and up by 20 pixels.
    EXPECT_NEAR(after.x0 - before.x0, -50, 1e-6);
    EXPECT_NEAR(after.y0 - before.y0, -20, 1e-6);
}

TEST_F(MouseInput, RightButtonShowsTheSnapMenuOrActsAsEnter)
{
    Frame().TypeLine("getpt");
    Frame().RightClick(10, 10);
    EXPECT_EQ(Frame().SnapMenusShown(), 1);
    GetPreference().RBtnMenu = false;
    Frame().RightClick(10, 10);
    EXPECT_FALSE(Engine().IsCommandRunning());
    EXPECT_EQ(g_point.result, CMD_NONE);
}

}  // namespace
