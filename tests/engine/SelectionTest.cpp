/*
 * Registers three test commands that call the engine's selection calls (CmdSelectObjects,
 * CmdPickFilteredEntity, CmdPickEntity) and copy what they got into the file-wide g_run. The tests
 * then type input into the headless frame and check g_run and the printed history. The fixture
 * draws three lines in a view of one drawing unit per pixel, so each typed coordinate is a drawing
 * coordinate. The tests and the commands share g_run, so a test resets it before each run. It also
 * sets mode, points, filterClass and allowLocked before Run, because SelectCommand reads them when
 * the command starts. The last test uses EntityFilter, AreaFilter and HandleArray directly, with
 * no frame.
 */
#include "engine/SelectionTestSupport.h"

#include "display/GripSet.h"
#include "drawing/PointArray.h"
#include "engine/CommandApi.h"
#include "engine/Selection.h"
#include "engine/SelectionFilter.h"
#include "platform/VirtualKeys.h"

#include <string>
#include <vector>

namespace {

// What the selecting test command saw.
struct SelectionRun {
    CommandResult result = CMD_NONE;
    std::vector<uint64_t> handles;
    // Stays -1 until Record stores the shape code that CmdGetSelectionPolygon returns.
    int32_t shape = -1;
    int32_t shapePoints = 0;
    std::string filterClass;   // an EntityFilter of this class when not empty
    bool allowLocked = false;
    // Null sends CmdSelectObjects into the interactive prompts. A string such as "W" or "X"
    // selects at once, using points, so Run needs no inputs.
    const char* mode = nullptr;
    // Handed over as a null pointer when empty.
    std::vector<Point2d> points;
};
// The commands write it, and the tests read it only after Run has waited for the frame to settle.
SelectionRun g_run;

// Stores handles as raw values so the tests can compare them with EXPECT_EQ. It also asks the
// engine for the polygon of the selection, keeping its shape code and vertex count.
void Record(CommandResult result, const HandleArray& set)
{
    g_run.result = result;
    g_run.handles.clear();
    for (const ObjectHandle handle : set)
        g_run.handles.push_back(handle.Value());
    PointArray points;
    g_run.shape = CmdGetSelectionPolygon(points);
    g_run.shapePoints = points.Count();
}

// The filter pointer is null unless filterClass is set. The command always returns CMD_OK, so the
// engine's real answer is found only in g_run.result.
CommandResult SelectCommand()
{
    EntityFilter filter;
    if (!g_run.filterClass.empty())
        filter.AddClassName(g_run.filterClass);
    HandleArray set;
    const CommandResult result =
        CmdSelectObjects(g_run.mode, g_run.points.empty() ? nullptr : g_run.points.data(),
                         static_cast<int32_t>(g_run.points.size()), g_run.filterClass.empty() ? nullptr : &filter,
                         false, g_run.allowLocked, set);
    Record(result, set);
    return CMD_OK;
}

// Accepts only arcs and circles. A handle is recorded only on CMD_OK, so a miss leaves
// g_run.handles empty.
CommandResult PickFilteredCommand()
{
    EntityFilter filter;
    filter.AddClassName("GxArc");
    filter.AddClassName("GxCircle");
    Point2d point;
    ObjectHandle handle;
    std::string text;
    const CommandResult result = CmdPickFilteredEntity("Pick", point, &filter, false, false, handle, text);
    HandleArray set;
    if (result == CMD_OK)
        set.Add(handle);
    Record(result, set);
    return CMD_OK;
}

// Honours g_run.allowLocked: a click on a line on a locked layer gives CMD_NONE when it is false.
CommandResult PickCommand()
{
    Point2d point;
    ObjectHandle handle;
    std::string text;
    const CommandResult result = CmdPickEntity("Pick", point, false, g_run.allowLocked, handle, text);
    HandleArray set;
    if (result == CMD_OK)
        set.Add(handle);
    Record(result, set);
    return CMD_OK;
}

// The fixture has three lines. a_ runs along y=100 from x=100 to 200, b_ runs along y=200 over the
// same x range, and c_ runs along x=300 from y=100 to 300.
class Selection : public DrawingFrameTest {
protected:
    Selection()
    {
        g_run = SelectionRun();
        AddCommand("sel", &SelectCommand);
        AddCommand("pickf", &PickFilteredCommand);
        AddCommand("pick1", &PickCommand);
        a_ = AddLine({100, 100}, {200, 100}).Value();
        b_ = AddLine({100, 200}, {200, 200}).Value();
        c_ = AddLine({300, 100}, {300, 300}).Value();
    }
    // Runs the inputs ("<esc>" presses Esc) through the command, then waits.
    void Run(const char* command, const std::vector<std::string>& inputs)
    {
        // Notes the history length before the command, so Printed returns only the lines this run
        // produced.
        start_ = Frame().HistorySize();
        Frame().TypeLine(command);
        for (const std::string& input : inputs) {
            if (input == "<esc>")
                Frame().PressKey(VK_ESCAPE);
            else
                Frame().TypeLine(input);
        }
        // A fatal assertion here returns from Run only; the calling test goes on.
        ASSERT_TRUE(Frame().WaitUntilSettled());
    }
    std::vector<std::string> Printed() { return Frame().HistorySince(start_); }

    uint64_t a_ = 0, b_ = 0, c_ = 0;
    size_t start_ = 0;
};

using Handles = std::vector<uint64_t>;

TEST_F(Selection, InteractiveSteps)
{
    struct Case {
        const char* name;
        std::vector<std::string> inputs;
        CommandResult result;
        Handles handles;
        int32_t shape;
    };
    // Example: the window from (90,90) to (250,150) holds all of a_, misses b_, and covers only
    // part of c_ (y 100..300), so only a_ is taken. In "all, remove, pick", the point (300,200)
    // lies on c_ and R removes it, leaving a_ and b_. Each polygon case ends with two Enters: one
    // closes the polygon and one ends the selection.
    const std::vector<Case> cases = {
        {"pick one line, Enter", {"150,100", ""}, CMD_OK, {a_}, kShapePick},
        {"window left to right takes only what is wholly inside", {"90,90", "250,150", ""}, CMD_OK, {a_},
         kShapeWindow},
        {"window right to left takes crossing entities", {"250,150", "150,90", ""}, CMD_OK, {a_}, kShapeCrossing},
        {"crossing window over two", {"310,250", "150,90", ""}, CMD_OK, {a_, b_, c_}, kShapeCrossing},
        {"explicit window keyword", {"W", "90,90", "210,210", ""}, CMD_OK, {a_, b_}, kShapeWindow},
        {"crossing keyword", {"C", "150,50", "160,250", ""}, CMD_OK, {a_, b_}, kShapeCrossing},
        {"all, then Enter", {"ALL", ""}, CMD_OK, {a_, b_, c_}, kShapeNone},
        {"all, remove, pick", {"ALL", "R", "300,200", ""}, CMD_OK, {a_, b_}, kShapePick},
        {"all in remove mode empties", {"150,100", "R", "ALL", ""}, CMD_NONE, {}, kShapeNone},
        {"remove then add again", {"R", "A", "150,200", ""}, CMD_OK, {b_}, kShapePick},
        {"window polygon, U drops the last vertex",
         {"WP", "90,90", "310,90", "310,310", "U", "", ""}, CMD_NONE, {}, kShapeNone},
        {"window polygon", {"WP", "90,90", "310,90", "310,310", "90,310", "", ""}, CMD_OK, {a_, b_, c_},
         kShapeWindowPolygon},
        {"crossing polygon", {"CP", "150,50", "160,50", "160,150", "", ""}, CMD_OK, {a_}, kShapeCrossingPolygon},
        {"WP then Enter at once", {"WP", "", ""}, CMD_NONE, {}, kShapeNone},
        {"fence", {"F", "150,50", "150,250", "", ""}, CMD_OK, {a_, b_}, kShapeFence},
        {"window circle", {"WC", "150,100", "160,160", ""}, CMD_OK, {a_}, kShapeWindowCircle},
        {"crossing circle", {"CC", "150,150", "150,210", ""}, CMD_OK, {a_, b_}, kShapeCrossingCircle},
        {"same layer", {"TC", "150,100", ""}, CMD_OK, {a_, b_, c_}, kShapeNone},
        {"help keyword changes nothing", {"?", ""}, CMD_NONE, {}, kShapeNone},
        {"Enter at once", {""}, CMD_NONE, {}, kShapeNone},
        {"Esc empties", {"150,100", "<esc>"}, CMD_CANCEL, {}, kShapePick},
    };
    // The fixture is built once per TEST_F, not once per case, so g_run is reset here.
    for (const Case& c : cases) {
        g_run = SelectionRun();
        Run("sel", c.inputs);
        EXPECT_EQ(g_run.result, c.result) << c.name;
        EXPECT_EQ(g_run.handles, c.handles) << c.name;
        EXPECT_EQ(g_run.shape, c.shape) << c.name;
    }
}

TEST_F(Selection, CountLinesAndPrompts)
{
    Frame().TypeLine("sel");
    EXPECT_EQ(Frame().Prompt(), "Select objects");
    start_ = Frame().HistorySize();
    Frame().TypeLine("500,500");  // empty space: an implied window
    // The empty point finds nothing, so it starts a window instead of picking.
    EXPECT_TRUE(Contains(Printed(), "0 Found"));
    EXPECT_EQ(Frame().Prompt(), "Specify opposite corner");
    Frame().TypeLine("600,550");
    Frame().TypeLine("R");
    EXPECT_EQ(Frame().Prompt(), "Remove object");
    Frame().TypeLine("A");
    Frame().TypeLine("WP");
    EXPECT_EQ(Frame().Prompt(), "First polygon point");
    Frame().TypeLine("0,0");
    EXPECT_EQ(Frame().Prompt(), "Specify the endpoints of the line segments [Undo]");
    // Undo on the only vertex goes back to asking for the first point.
    Frame().TypeLine("U");
    EXPECT_EQ(Frame().Prompt(), "First polygon point");
    Frame().TypeLine("");
    Frame().TypeLine("ALL");
    Frame().TypeLine("");
    ASSERT_TRUE(Frame().WaitUntilSettled());
    // The step's count and the total.
    const std::vector<std::string> lines = Printed();
    // ALL finds the three lines. The window before it found nothing, so the running total is also
    // 3, and "3 Found" is printed twice.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "3 Found"), 2);
}

TEST_F(Selection, FilterRejectsAndLockedLayers)
{
    // The click on a_ finds a line that the GxArc filter refuses. With nothing accepted, the point
    // becomes the first corner of a window.
    g_run.filterClass = "GxArc";
    Run("sel", {"150,100"});
    EXPECT_TRUE(Contains(Printed(), "0 found, 1 removed"));
    EXPECT_EQ(Frame().Prompt(), "Specify opposite corner");
    Frame().PressKey(VK_ESCAPE);
    ASSERT_TRUE(Frame().WaitUntilSettled());

    // A fourth line on layer "dim" at y=400, which is then locked.
    const uint64_t onDim = AddLine({100, 400}, {200, 400}, "dim").Value();
    LockLayer("dim");
    g_run = SelectionRun();
    Run("sel", {"ALL", ""});
    EXPECT_EQ(g_run.handles, (Handles{a_, b_, c_}));
    // ALL leaves the locked line out and counts it apart.
    EXPECT_TRUE(Contains(Printed(), "3 Found, 1 locked"));

    // Explicit "X" with a class filter; locked entities only when allowed.
    g_run = SelectionRun();
    g_run.mode = "X";
    g_run.filterClass = "GxLine";
    Run("sel", {});
    EXPECT_EQ(g_run.handles, (Handles{a_, b_, c_}));
    g_run = SelectionRun();
    // Lower-case "x" selects the same way as "X". With allowLocked set, the locked line is added
    // after the other three.
    g_run.mode = "x";
    g_run.allowLocked = true;
    Run("sel", {});
    EXPECT_EQ(g_run.handles, (Handles{a_, b_, c_, onDim}));

    g_run = SelectionRun();
    // (150,400) lies on the locked line, and pick1 refuses it because allowLocked is false.
    Run("pick1", {"150,400"});
    EXPECT_EQ(g_run.result, CMD_NONE);
}

// Locked and refused entities spread through a larger selection: the others stay, in their order,
// and each kind is counted.
TEST_F(Selection, FiltersTakeOutEntitiesFromAnywhereInTheSelection)
{
    Handles kept = {a_, b_, c_};
    // Twelve entities, in three kinds by i % 3. i = 0, 3, 6, 9 give four lines on the locked "dim"
    // layer. i = 1, 4, 7, 10 give four arcs that the GxLine filter refuses. The other four are
    // kept lines, which with a_, b_ and c_ make the "7 found".
    for (int i = 0; i < 12; ++i) {
        const Point2d at(400.0 + 20 * i, 100.0 + 7 * i);
        if (i % 3 == 0)
            AddLine(at, {at.x + 5, at.y + 30}, "dim");
        else if (i % 3 == 1)
            AddArc(at, 6.0 + i, 0.2, 1.4);
        else
            kept.push_back(AddLine(at, {at.x + 10, at.y}).Value());
    }
    LockLayer("dim");
    g_run.filterClass = "GxLine";
    Run("sel", {"ALL", ""});
    // Not sorted: the kept handles must stay in creation order.
    EXPECT_EQ(g_run.handles, kept);
    EXPECT_TRUE(Contains(Printed(), "7 found, 4 removed, 4 locked")) << ::testing::PrintToString(Printed());

    g_run = SelectionRun();
    g_run.mode = "x";
    g_run.filterClass = "GxLine";
    Run("sel", {});
    EXPECT_EQ(g_run.handles, kept);
}

TEST_F(Selection, ExplicitModesWithPoints)
{
    struct Case {
        const char* mode;
        std::vector<Point2d> points;
        Handles handles;
    };
    // Example for "WC": centre (150,150) and radius 150. The ends of a_ and b_ lie about 70.7 from
    // the centre, so they are inside. The end (300,100) of c_ lies about 158 away, so c_ is not
    // wholly inside. The "F" fence crosses a_ at (150,100) and c_ at (300,150), but never reaches
    // y=200, where b_ lies.
    const std::vector<Case> cases = {
        {"W", {{90, 90}, {210, 210}}, {a_, b_}},
        {"c", {{150, 50}, {160, 150}}, {a_}},
        {"WC", {{150, 150}, {150, 300}}, {a_, b_}},
        {"CC", {{300, 200}, {300, 210}}, {c_}},
        {"P", {{300, 150}}, {c_}},
        {"F", {{150, 50}, {150, 150}, {350, 150}}, {a_, c_}},
    };
    for (const Case& c : cases) {
        g_run = SelectionRun();
        g_run.mode = c.mode;
        g_run.points = c.points;
        Run("sel", {});
        Handles sorted = g_run.handles;
        // The order of explicit selections is not checked, only the set.
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, c.handles) << c.mode;
    }
}

TEST_F(Selection, PreviousSelectionAndGrips)
{
    g_run = SelectionRun();
    g_run.mode = "P";
    Run("sel", {"P", ""});  // nothing before: "P" adds nothing
    EXPECT_EQ(g_run.result, CMD_NONE);

    Run("sel", {"150,100", "150,200", ""});
    g_run = SelectionRun();
    // At the prompt, "P" gives back the two lines the run before chose.
    Run("sel", {"P", ""});
    EXPECT_EQ(g_run.handles, (Handles{a_, b_}));

    // Grips: the gripped entities are taken at once, the grips go, and no earlier shape is handed on.
    Frame().RunOnUiThread([&] {
        auto* grips = new GripSet;
        GxEntity* entity = Database().CurrentBlock()->FindEntity(ObjectHandle(c_));
        PointArray points;
        entity->GetGripPoints(points);
        grips->Set(entity, points);
        Database().View().AddGripSet(grips);
    });
    g_run = SelectionRun();
    Run("sel", {});
    EXPECT_EQ(g_run.result, CMD_OK);
    EXPECT_EQ(g_run.handles, (Handles{c_}));
    EXPECT_EQ(g_run.shape, kShapeNone);
    EXPECT_EQ(g_run.shapePoints, 0);
    // The grip count is read on the UI thread, after the selection has taken the grips.
    Frame().RunOnUiThread([&] { EXPECT_EQ(Database().View().GripSetCount(), 0); });
    g_run = SelectionRun();
    g_run.mode = "J";
    Run("sel", {});
    EXPECT_EQ(g_run.result, CMD_NONE);
}

TEST_F(Selection, PickFilteredEntityTakesTheArcWhereALineCrossesIt)
{
    const uint64_t arc = AddArc({150, 150}, 50, 0.0, 3.14159).Value();
    // The arc passes through (150, 200), where line b also runs.
    Run("pickf", {"150,200"});
    EXPECT_EQ(g_run.result, CMD_OK);
    EXPECT_EQ(g_run.handles, (Handles{arc}));
    g_run = SelectionRun();
    // (120,100) lies only on line a_, which the arc-and-circle filter refuses, so nothing is
    // picked.
    Run("pickf", {"120,100"});
    EXPECT_EQ(g_run.result, CMD_NONE);
}

// These checks run without a frame or any commands.
TEST(SelectionFilters, EntityAndAreaFilters)
{
    EntityFilter filter;
    EXPECT_TRUE(filter.AddClassName("GxLine"));
    // A name that differs only in case is refused.
    EXPECT_FALSE(filter.AddClassName("gxline"));
    AreaFilter area;
    // A rectangle only half a unit wide leaves hasRect false.
    area.SetRect(10, 10, 10.5, 40);
    EXPECT_FALSE(area.hasRect);
    // The corners are given in reverse and come back ordered: minX is 0 and maxY is 50.
    area.SetRect(100, 50, 0, 0);
    EXPECT_TRUE(area.hasRect);
    EXPECT_EQ(area.minX, 0.0);
    EXPECT_EQ(area.maxY, 50.0);

    HandleArray set;
    for (uint64_t h : {5, 1, 3})
        set.Add(ObjectHandle(h));
    set.Sort();
    HandleArray more;
    for (uint64_t h : {3, 4})
        more.Add(ObjectHandle(h));
    // {1,3,5} merged with {3,4} gives four handles. Merge also reduces more to the handles that
    // were new, so only 4 is left in it.
    set.Merge(more);
    ASSERT_EQ(set.Count(), 4);
    EXPECT_EQ(more.Count(), 1);  // only the new handle
    EXPECT_EQ(more[0].Value(), 4u);
    // Subtracting {4} takes the set back to {1,3,5}.
    set.Subtract(more);
    EXPECT_EQ(set.Count(), 3);
    EXPECT_FALSE(set.Contains(ObjectHandle(4)));
}

}  // namespace
