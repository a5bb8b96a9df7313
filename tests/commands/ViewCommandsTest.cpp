/*
 * Checks the distance, zoom, pan, regen/redraw and undo/redo commands by typing them and reading
 * the view or the history afterwards. CurrentWindow copies the view transform's current zoom
 * window and zoom depth into a plain Window on the UI thread. This lets each test compare widths,
 * heights and centres before and after a command. Accepted zooms and pans raise the depth by one;
 * refused ones leave the depth and the window as they were. "zoom p" steps back through earlier
 * windows.
 */
#include "CommandTestSupport.h"

#include "display/ViewContext.h"
#include "drawing/DrawingDatabase.h"

#include <cmath>

namespace {

// A snapshot of one zoom window, from corner (x0,y0) to corner (x1,y1), together with the
// transform's zoom depth at the time.
struct Window {
    double x0, y0, x1, y1;
    int32_t depth;

    double Width() const { return x1 - x0; }
    double Height() const { return y1 - y0; }
    Point2d Centre() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
};

class ViewCommands : public CommandTest {
protected:
    Window CurrentWindow()
    {
        Window window{};
        // The window is filled by reference inside the UI-thread call and returned after that call
        // completes.
        Frame().RunOnUiThread([&] {
            const ViewTransform& transform = Database().View().Transform();
            const ZoomWindowNode& node = transform.CurrentWindow();
            window = {node.x0, node.y0, node.x1, node.y1, transform.ZoomDepth()};
        });
        return window;
    }
};

TEST_F(ViewCommands, DistPrintsCoordinatesDeltasAngleAndDistance)
{
    const size_t mark = Frame().HistorySize();
    Frame().TypeLine("dist 0,0 3,4");
    // The delta (3,4) gives a distance of 5 and an angle of atan2(4,3) ≈ 53.1301 degrees.
    const std::vector<std::string> expected = {
        "the first coordinate: X = 0.000, Y = 0.000",
        "the second coordinate: X = 3.000, Y = 4.000",
        "delta X: 3.000 , delta Y: 4.000, angle: 53.1301",
        "distance: 5.00000000",
    };
    const std::vector<std::string> history = Frame().HistorySince(mark);
    for (const std::string& line : expected)
        EXPECT_TRUE(Contains(history, line)) << line;
    // The same report beside the cursor.
    Frame().RunOnUiThread([&] {
        // The text beside the cursor holds the same four lines, joined with "\n".
        EXPECT_EQ(Database().View().Snap().prompt, expected[0] + "\n" + expected[1] + "\n" + expected[2] + "\n" +
                                                       expected[3]);
    });
    // Measuring leaves no undo step.
    EXPECT_EQ(UndoSteps(), 0);

    // The delta (-1,0) gives 180. The delta (1,-1) gives 315 rather than -45. A delta with y of
    // -1e-12 must print 0.0000.
    const struct {
        const char* line;
        const char* angle;
    } angles[] = {
        {"dist 1,1 0,1", "angle: 180.0000"},
        {"dist 0,0 1,-1", "angle: 315.0000"},
        {"dist 0,0 1,-1e-12", "angle: 0.0000"},
    };
    for (const auto& c : angles) {
        const size_t start = Frame().HistorySize();
        Frame().TypeLine(c.line);
        EXPECT_TRUE(AnyContains(Frame().HistorySince(start), c.angle)) << c.line;
    }

    // After one point and Esc, no distance line is printed.
    Frame().TypeLine("dist 0,0");
    EXPECT_EQ(Frame().Prompt(), "Specify Second point:");
    const size_t before = Frame().HistorySize();
    Frame().PressKey(VK_ESCAPE);
    EXPECT_FALSE(AnyContains(Frame().HistorySince(before), "distance"));
}

TEST_F(ViewCommands, ZoomByFactorText)
{
    struct Case {
        const char* text;
        double widthFactor;  // 0: refused with the invalid-input text
    };
    // "2x" halves the width and height, and "0.5x" doubles them. A number without x, a bare x, a
    // negative, a doubled x, zero, nan, a value that overflows and non-numeric text are all
    // refused.
    const Case cases[] = {
        {"2x", 0.5}, {"2X", 0.5}, {"0.5x", 2.0}, {"2", 0}, {"x", 0}, {"-2x", 0}, {"2xx", 0}, {"0x", 0},
        {"nanx", 0}, {"1e999x", 0}, {"abc", 0},
    };
    for (const Case& c : cases) {
        const Window before = CurrentWindow();
        const size_t mark = Frame().HistorySize();
        Frame().TypeLine(std::string("zoom ") + c.text);
        EXPECT_FALSE(Engine().IsCommandRunning()) << c.text;
        const Window after = CurrentWindow();
        // A refused factor keeps the depth and the exact width. An accepted one keeps the centre
        // and pushes one level.
        if (c.widthFactor == 0) {
            EXPECT_TRUE(Contains(Frame().HistorySince(mark), "invalid input.")) << c.text;
            EXPECT_EQ(after.depth, before.depth) << c.text;
            EXPECT_EQ(after.Width(), before.Width()) << c.text;
        } else {
            EXPECT_TRUE(Near(after.Width(), before.Width() * c.widthFactor, 1e-6)) << c.text;
            EXPECT_TRUE(Near(after.Height(), before.Height() * c.widthFactor, 1e-6)) << c.text;
            EXPECT_TRUE(Near(after.Centre(), before.Centre(), 1e-6)) << c.text;
            EXPECT_EQ(after.depth, before.depth + 1) << c.text;
        }
    }
}

TEST_F(ViewCommands, ZoomPreviousWindowAndScale)
{
    // A new drawing has no previous view.
    const size_t mark = Frame().HistorySize();
    const Window start = CurrentWindow();
    // On a fresh drawing, "zoom p" prints its message and the depth stays put.
    Frame().TypeLine("zoom p");
    EXPECT_TRUE(Contains(Frame().HistorySince(mark), "No previous view saved."));
    EXPECT_EQ(CurrentWindow().depth, start.depth);

    // The resulting window contains the rectangle 100 by 50 and is centred on (50,25); it may be
    // wider on one axis to fit the viewport.
    Frame().TypeLine("zoom 0,0 100,50");
    Window window = CurrentWindow();
    EXPECT_TRUE(Near(window.Centre(), {50, 25}, 1e-6));
    EXPECT_LE(window.x0, 1e-6);
    EXPECT_GE(window.x1, 100 - 1e-6);
    EXPECT_LE(window.y0, 1e-6);
    EXPECT_GE(window.y1, 50 - 1e-6);

    Frame().TypeLine("zoom w 10,10 20,30");
    EXPECT_TRUE(Near(CurrentWindow().Centre(), {15, 20}, 1e-6));

    // A window of zero span changes nothing.
    const int32_t depth = CurrentWindow().depth;
    // This window has zero width (x from 5 to 5), so nothing is pushed.
    Frame().TypeLine("zoom 5,5 5,9");
    EXPECT_EQ(CurrentWindow().depth, depth);

    const Window beforeScale = CurrentWindow();
    // Scale 4 makes the width a quarter of what it was.
    Frame().TypeLine("zoom s 4");
    EXPECT_TRUE(Near(CurrentWindow().Width(), beforeScale.Width() / 4, 1e-6));

    // The first "zoom p" undoes the scale. The next two step back past the "w" window and the
    // corner window to the starting width, since the zero-span window pushed nothing.
    Frame().TypeLine("zoom p");
    EXPECT_TRUE(Near(CurrentWindow().Width(), beforeScale.Width(), 1e-6));
    Frame().TypeLine("zoom p");
    Frame().TypeLine("zoom p");
    EXPECT_TRUE(Near(CurrentWindow().Width(), start.Width(), 1e-6));
}

TEST_F(ViewCommands, ZoomScaleTakesOnlyAPositiveFactor)
{
    const Window before = CurrentWindow();
    Frame().TypeLine("zoom s");
    EXPECT_EQ(Frame().Prompt(), "Enter a scale factor:");
    // Zero and negative answers are refused and asked again.
    for (const char* answer : {"0", "-2"}) {
        Frame().TypeLine(answer);
        EXPECT_TRUE(Engine().IsCommandRunning()) << answer;
    }
    // An empty answer arrives as 0: the command ends and the window never takes the factor 1/0.
    Frame().PressKey(VK_RETURN);
    EXPECT_FALSE(Engine().IsCommandRunning());
    const Window after = CurrentWindow();
    EXPECT_EQ(after.depth, before.depth);
    EXPECT_TRUE(std::isfinite(after.Width()));
    EXPECT_EQ(after.Width(), before.Width());

    // Enter or Esc at the first request: nothing.
    Frame().TypeLine("zoom");
    Frame().PressKey(VK_RETURN);
    EXPECT_FALSE(Engine().IsCommandRunning());
    EXPECT_EQ(CurrentWindow().depth, before.depth);
}

TEST_F(ViewCommands, ZoomExtentsShowsEverythingDrawn)
{
    // Both keywords, applied after zooming into a 1×1 window, must give back a window centred on
    // (50,50) whose smaller side is 100, the size of the line's extent.
    Frame().TypeLine("line 0,0 100,100");
    Frame().PressKey(VK_RETURN);
    for (const char* keyword : {"e", "a"}) {
        Frame().TypeLine("zoom 0,0 1,1");
        Frame().TypeLine(std::string("zoom ") + keyword);
        const Window window = CurrentWindow();
        EXPECT_TRUE(Near(window.Centre(), {50, 50}, 1e-6)) << keyword;
        EXPECT_GE(std::min(window.Width(), window.Height()), 100 - 1e-6) << keyword;
        EXPECT_LE(std::min(window.Width(), window.Height()), 100 + 1e-6) << keyword;
    }
}

TEST_F(ViewCommands, PanMovesTheWindowAgainstTheVector)
{
    const Window before = CurrentWindow();
    // The vector (10,0) moves the window by -10 in x, so the drawing appears to shift right; one
    // level is pushed.
    Frame().TypeLine("pan 0,0 10,0");
    const Window after = CurrentWindow();
    EXPECT_TRUE(Near(after.x0, before.x0 - 10, 1e-9));
    EXPECT_TRUE(Near(after.y0, before.y0, 1e-9));
    EXPECT_EQ(after.depth, before.depth + 1);

    // A zero vector pushes nothing and leaves x0 as it was.
    Frame().TypeLine("pan 3,3 3,3");
    EXPECT_EQ(CurrentWindow().depth, after.depth);
    EXPECT_EQ(CurrentWindow().x0, after.x0);

    // One "zoom p" returns to the window from before the pan.
    Frame().TypeLine("zoom p");
    EXPECT_EQ(CurrentWindow().x0, before.x0);
}

TEST_F(ViewCommands, RegenAndRedrawRefreshTheView)
{
    // Each command must raise the refresh count and keep a display record for the line; only the
    // line command counts as an undo step.
    Frame().TypeLine("line 0,0 1,1");
    Frame().PressKey(VK_RETURN);
    for (const char* command : {"regen", "redraw"}) {
        const int32_t refreshes = Frame().RefreshCount();
        Frame().TypeLine(command);
        EXPECT_FALSE(Engine().IsCommandRunning()) << command;
        EXPECT_GT(Frame().RefreshCount(), refreshes) << command;
        Frame().RunOnUiThread([&] {
            GxEntity* line = Database().CurrentBlock()->Entities().At(0);
            EXPECT_NE(Database().View().FindDisplayRecord(line->Handle()), nullptr) << command;
        });
    }
    EXPECT_EQ(UndoSteps(), 1);
}

// On an empty history both commands print their "Nothing to" message.
TEST_F(ViewCommands, UndoAndRedoStepThroughTheHistory)
{
    size_t mark = Frame().HistorySize();
    Frame().TypeLine("Undo");
    EXPECT_TRUE(Contains(Frame().HistorySince(mark), "Nothing to undo!"));
    Frame().TypeLine("redo");
    EXPECT_TRUE(Contains(Frame().HistorySince(mark), "Nothing to redo!"));

    Frame().TypeLine("line 0,0 1,0");
    Frame().PressKey(VK_RETURN);
    Frame().TypeLine("rect 0,0 2,2");
    // One line plus the rectangle's four lines gives five.
    ASSERT_EQ(Lines().size(), 5u);

    mark = Frame().HistorySize();
    Frame().TypeLine("undo");
    // Undo names the command it reverses and goes newest first: the rectangle, then the line.
    EXPECT_TRUE(Contains(Frame().HistorySince(mark), "undo: Rectangle"));
    EXPECT_EQ(Lines().size(), 1u);
    Frame().TypeLine("undo");
    EXPECT_TRUE(Contains(Frame().HistorySince(mark), "undo: LINE"));
    EXPECT_TRUE(Lines().empty());
    Frame().TypeLine("undo");
    EXPECT_TRUE(Contains(Frame().HistorySince(mark), "Nothing to undo!"));

    mark = Frame().HistorySize();
    // Redo replays in the original order, line then rectangle, until nothing is left; both steps
    // remain in the history.
    Frame().TypeLine("redo");
    EXPECT_TRUE(Contains(Frame().HistorySince(mark), "redo: LINE"));
    EXPECT_EQ(Lines().size(), 1u);
    Frame().TypeLine("redo");
    EXPECT_TRUE(Contains(Frame().HistorySince(mark), "redo: Rectangle"));
    EXPECT_EQ(Lines().size(), 5u);
    Frame().TypeLine("redo");
    EXPECT_TRUE(Contains(Frame().HistorySince(mark), "Nothing to redo!"));
    EXPECT_EQ(UndoSteps(), 2);
}

}  // namespace
