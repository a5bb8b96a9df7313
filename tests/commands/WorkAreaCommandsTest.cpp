/*
 * Checks the commands that set, clear and show a work area, and the command that sets the export
 * origin. Read collects, on the UI thread, the database extents as the work area's corners and
 * WorkAreaCentre as the origin. Tests type the commands and compare those values, the prompts, the
 * message boxes, the beeps and the history lines. The origin test changes the shared object-snap
 * preference and restores it at the end.
 */
#include "CommandTestSupport.h"

#include "display/ViewContext.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/Preference.h"
#include "engine/CommandFrame.h"
#include "platform/Messages.h"

namespace {

struct WorkArea {
    Point2d minimum;
    Point2d maximum;
    Point2d origin;
};

class WorkAreaCommands : public CommandTest {
protected:
    WorkArea Read()
    {
        WorkArea area;
        Frame().RunOnUiThread([&] {
            Database().GetExtents(area.minimum, area.maximum);
            area.origin = Database().WorkAreaCentre();
        });
        return area;
    }
};

TEST_F(WorkAreaCommands, WorkAreaFromTwoCornersAsksAgainWhenTooSmall)
{
    Frame().TypeLine("gzqy");
    EXPECT_EQ(Frame().Prompt(), "请输入工作区域的第一点:");
    Frame().TypeLine("0,0");
    EXPECT_EQ(Frame().Prompt(), "请输入工作区域的第二点:");
    // A span of 100 by 0.5 is refused with a message box, and the command asks for the first
    // corner again.
    Frame().TypeLine("100,0.5");
    EXPECT_EQ(Frame().MessageBoxes(), std::vector<std::string>{"工作区域太小，请重新设置!"});
    EXPECT_EQ(Frame().Prompt(), "请输入工作区域的第一点:");
    // The corners are given in reverse order, yet the result is a minimum of (0,0) and a maximum
    // of (100,50).
    Frame().TypeLine("100,50 0,0");
    EXPECT_FALSE(Engine().IsCommandRunning());
    const WorkArea area = Read();
    EXPECT_TRUE(Near(area.minimum, {0, 0}));
    EXPECT_TRUE(Near(area.maximum, {100, 50}));
    EXPECT_TRUE(Near(area.origin, {0, 0}));  // the export's origin is setorg's alone
    // Setting the work area leaves no undo step.
    EXPECT_EQ(UndoSteps(), 0);

    // Esc at the second corner changes nothing.
    Frame().TypeLine("gzqy 0,0");
    // Esc at the second corner keeps the earlier area.
    Frame().PressKey(VK_ESCAPE);
    EXPECT_TRUE(Near(Read().maximum, {100, 50}));
}

TEST_F(WorkAreaCommands, ClearAsksFirstAndKeepsTheOrigin)
{
    // Without a work area: a beep and a message, no question.
    int32_t beeps = Frame().BeepCount();
    size_t mark = Frame().HistorySize();
    // With no work area there is one beep and a history message, and no message box.
    Frame().TypeLine("qcgzqy");
    EXPECT_TRUE(Contains(Frame().HistorySince(mark), "当前没有工作区域!"));
    EXPECT_EQ(Frame().BeepCount(), beeps + 1);
    EXPECT_TRUE(Frame().MessageBoxes().empty());

    Frame().TypeLine("setorg 50,25");
    Frame().TypeLine("gzqy 0,0 100,50");
    // Answering No keeps the area. The later Yes clears the extents to zero, while the origin set
    // by setorg stays at (50,25).
    Frame().SetMessageBoxAnswer(IDNO);
    Frame().TypeLine("qcgzqy");
    EXPECT_EQ(Frame().MessageBoxes(), std::vector<std::string>{"确实要清除工作区域吗?"});
    EXPECT_TRUE(Near(Read().maximum, {100, 50}));

    Frame().SetMessageBoxAnswer(IDYES);
    Frame().TypeLine("qcgzqy");
    const WorkArea area = Read();
    EXPECT_TRUE(Near(area.minimum, {0, 0}));
    EXPECT_TRUE(Near(area.maximum, {0, 0}));
    EXPECT_TRUE(Near(area.origin, {50, 25}));
}

TEST_F(WorkAreaCommands, ShowZoomsToTheWorkAreaWithAMargin)
{
    const int32_t beeps = Frame().BeepCount();
    const size_t mark = Frame().HistorySize();
    // With no area there is one beep and a message.
    Frame().TypeLine("xsgzqy");
    EXPECT_TRUE(Contains(Frame().HistorySince(mark), "没有工作区域!"));
    EXPECT_EQ(Frame().BeepCount(), beeps + 1);

    Frame().TypeLine("gzqy 0,0 100,50");
    Frame().TypeLine("xsgzqy");
    Frame().RunOnUiThread([&] {
        const ZoomWindowNode& window = Database().View().Transform().CurrentWindow();
        EXPECT_TRUE(Near(Point2d((window.x0 + window.x1) / 2, (window.y0 + window.y1) / 2), {50, 25}, 1e-6));
        // (-0.5, -0.25)-(100.5, 50.25), one axis widened for the viewport's aspect ratio.
        const bool widthKept = Near(window.x0, -0.5, 1e-6) && Near(window.x1, 100.5, 1e-6);
        const bool heightKept = Near(window.y0, -0.25, 1e-6) && Near(window.y1, 50.25, 1e-6);
        EXPECT_TRUE(widthKept || heightKept);
        // The minimum spans are the margins from the comment above: 100 + 2×0.5 = 101 and 50 +
        // 2×0.25 = 50.5.
        EXPECT_GE(window.x1 - window.x0, 101 - 1e-6);
        EXPECT_GE(window.y1 - window.y0, 50.5 - 1e-6);
    });
}

TEST_F(WorkAreaCommands, SetOriginTurnsSnappingOnAndTakesThePoint)
{
    Preference& preference = GetPreference();
    const uint32_t saved = preference.OSnapMode;
    // The preference is changed on the UI thread. Starting setorg must replace this mask with
    // exactly 37 before the point is given.
    Frame().RunOnUiThread([&] { preference.OSnapMode = 0x4000 | 0x200; });
    const int32_t panes = Frame().FrameMessageCount(WM_CAD_INIT_PANES);
    Frame().TypeLine("setorg");
    EXPECT_EQ(Frame().Prompt(), "请输入导出时的参照基准点:");
    EXPECT_EQ(preference.OSnapMode, 37u);
    size_t mark = Frame().HistorySize();
    Frame().TypeLine("12.5,-34");
    ASSERT_TRUE(Frame().WaitUntilSettled());
    // Taking the point sends at least one more panes message and prints the origin.
    EXPECT_GT(Frame().FrameMessageCount(WM_CAD_INIT_PANES), panes);
    EXPECT_TRUE(Near(Read().origin, {12.5, -34}));
    EXPECT_TRUE(Contains(Frame().HistorySince(mark), "DXF Origin: X=12.5, Y=-34"));

    // A work area drawn later leaves it where it is.
    Frame().TypeLine("gzqy 100,100 300,200");
    EXPECT_TRUE(Near(Read().origin, {12.5, -34}));

    // Esc leaves the origin where it was, and says nothing.
    mark = Frame().HistorySize();
    Frame().TypeLine("setorg");
    Frame().PressKey(VK_ESCAPE);
    EXPECT_TRUE(Near(Read().origin, {12.5, -34}));
    EXPECT_FALSE(AnyContains(Frame().HistorySince(mark), "DXF Origin"));
    // GetPreference returns a reference that outlives this test, so the saved mask is put back.
    Frame().RunOnUiThread([&] { preference.OSnapMode = saved; });
}

}  // namespace
