/*
 * Tests the editing commands (erase, move, copy, rotate, scale, explode) by typing their inputs
 * into the test frame, then reading the drawing, the printed history and the undo list back on the
 * UI thread. The fixture draws three lines and remembers where the history stood before each
 * Enter, so Printed returns only what that input produced. The erase tests also save the drawing
 * as project files and compare the bytes before the erase with those after undo and redo. The last
 * test drives a TransformPreview directly to check where it places entities and how it spends its
 * time budget.
 */
#include "engine/SelectionTestSupport.h"

#include "display/TransformPreview.h"
#include "drawing/GxCircle.h"
#include "drawing/GxPolyline.h"
#include "drawing/UndoHistory.h"
#include "drawing/UndoRecord.h"
#include "platform/VirtualKeys.h"

#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// True when both coordinates differ by less than 1e-9, which allows for results that pass through
// floating-point transforms.
bool Near(const Point2d& a, const Point2d& b)
{
    return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9;
}

// Line a runs from (100,100) to (200,100), b from (100,200) to (200,200) and c from (300,100) to
// (300,300), so a typed point such as 150,100 picks a and 150,200 picks b.
class EditCommands : public DrawingFrameTest {
protected:
    EditCommands()
    {
        a_ = AddLine({100, 100}, {200, 100});
        b_ = AddLine({100, 200}, {200, 200});
        c_ = AddLine({300, 100}, {300, 300});
    }
    // Remembers the history length first so that Printed covers only this input; "<esc>" presses
    // Escape and any other string is typed as a line, and the wait lets the engine finish before
    // the drawing is read.
    void Enter(const std::vector<std::string>& inputs)
    {
        start_ = Frame().HistorySize();
        for (const std::string& input : inputs) {
            if (input == "<esc>")
                Frame().PressKey(VK_ESCAPE);
            else
                Frame().TypeLine(input);
        }
        ASSERT_TRUE(Frame().WaitUntilSettled());
    }
    std::vector<std::string> Printed() { return Frame().HistorySince(start_); }
    // Null when the handle finds an entity that is no GxLine; callers reach it from inside
    // RunOnUiThread, because it reads the database directly.
    GxLine* Line(ObjectHandle handle)
    {
        return dynamic_cast<GxLine*>(Database().CurrentBlock()->FindEntity(handle));
    }
    // Copies the start point out on the UI thread, so the test thread never keeps a pointer into
    // the drawing.
    Point2d Start(ObjectHandle handle)
    {
        Point2d p;
        Frame().RunOnUiThread([&] { p = Line(handle)->Start(); });
        return p;
    }
    // The pointers lead into the drawing itself; the tests here only count them.
    std::vector<GxLine*> Lines()
    {
        std::vector<GxLine*> lines;
        Frame().RunOnUiThread([&] {
            for (GxEntity* entity : Database().CurrentBlock()->Entities())
                if (auto* line = dynamic_cast<GxLine*>(entity))
                    lines.push_back(line);
        });
        return lines;
    }
    // Counts the records by following next from First, so a command that adds no record leaves the
    // count as it was.
    int UndoSteps()
    {
        int steps = 0;
        Frame().RunOnUiThread([&] {
            for (UndoRecord* record = Database().Undo().First(); record; record = record->next)
                ++steps;
        });
        return steps;
    }
    // Undoes one step and returns the label Undo wrote, such as "MOVE" or "ERASE".
    std::string Undo()
    {
        std::string label;
        Frame().RunOnUiThread([&] { Database().Undo().Undo(label); });
        return label;
    }

    ObjectHandle a_, b_, c_;
    size_t start_ = 0;
};

TEST_F(EditCommands, EraseAllAndUndo)
{
    // "all" selects the three lines and the empty line ends the selection.
    Enter({"erase", "all", ""});
    const std::vector<std::string> lines = Printed();
    // The text "3 Found" must appear exactly twice in what the erase printed.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "3 Found"), 2);
    EXPECT_TRUE(Contains(lines, "ERASE"));
    EXPECT_EQ(EntityCount(), 0);
    EXPECT_EQ(Undo(), "ERASE");
    EXPECT_EQ(EntityCount(), 3);
    // After the undo, b's handle finds a line again, so the restored entity keeps its old handle.
    Frame().RunOnUiThread([&] { EXPECT_NE(Line(b_), nullptr); });
    // The restored entities can be selected again.
    Enter({"erase", "150,200", ""});
    // 150,200 is the midpoint of b, so only b is erased and two lines stay.
    EXPECT_EQ(EntityCount(), 2);
}

// The drawing's project file, read back as bytes.
std::string SavedBytes(DrawingDatabase& database, const std::string& path)
{
    EXPECT_EQ(database.SaveProjectFile(path), kProjectOk);
    // Binary mode keeps the bytes as they were written, so two saves can be compared byte for
    // byte.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Class, handle and layer of each entity, in the block's order.
std::vector<std::string> EntityList(DrawingDatabase& database)
{
    std::vector<std::string> list;
    for (const GxEntity* entity : database.CurrentBlock()->Entities())
        list.push_back(std::string(entity->ClassName()) + " " + std::to_string(entity->Handle().Value()) + " " +
                       entity->Layer()->Name());
    return list;
}

TEST_F(EditCommands, EraseAllUndoRedoGivesTheSavedDrawingBack)
{
    // Besides the three lines: an arc in one quadrant, a circle, and a polyline with a bulge and a
    // width on a layer of its own.
    AddArc({500, 400}, 40, 0.3, 1.2);
    Add(std::make_unique<GxCircle>(Point2d(600, 150), 25));
    // Creates the walls layer and sets it visible in the view's layer states before the polyline
    // is placed on it.
    Frame().RunOnUiThread([&] {
        const GxLayer* walls = Database().LayerList()->GetOrCreateLayer("walls");
        Database().View().Transform().LayerStates().SetVisible(walls->Handle(), 1);
    });
    auto polyline = std::make_unique<GxPolyline>();
    polyline->AddVertex(PolylineVertex(Point2d(420, 120), 0.4, 2.0, 1.0));
    polyline->AddVertex(PolylineVertex(Point2d(470, 130), 0.0, 0.0, 0.0));
    polyline->AddVertex(PolylineVertex(Point2d(470, 190), 0.0, 0.0, 0.0));
    Add(std::move(polyline), "walls");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string before = folder.filePath("before.ksp").toStdString();
    const std::string after = folder.filePath("after.ksp").toStdString();
    std::string saved;
    Frame().RunOnUiThread([&] { saved = SavedBytes(Database(), before); });
    ASSERT_FALSE(saved.empty());

    // Erasing all six entities must leave the block empty.
    Enter({"erase", "all", ""});
    std::vector<std::string> left;
    Frame().RunOnUiThread([&] { left = EntityList(Database()); });
    ASSERT_EQ(left, std::vector<std::string>());
    // In the second round the undo follows a redo, so the bytes must match after a full undo,
    // redo, undo cycle and not only after the first undo.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(Undo(), "ERASE");
        EXPECT_EQ(EntityCount(), 6);
        std::string now;
        Frame().RunOnUiThread([&] { now = SavedBytes(Database(), after); });
        // Byte equality covers every entity together with its handle and layer, as the file writes
        // them.
        EXPECT_TRUE(now == saved) << "the drawing after undo differs from the one saved before the erase";
        std::string label;
        Frame().RunOnUiThread([&] { EXPECT_TRUE(Database().Undo().Redo(label)); });
        EXPECT_EQ(EntityCount(), 0);
    }
    // The file saved before the erase reloads to the same drawing as the one undone.
    EXPECT_EQ(Undo(), "ERASE");
    // Loading the file saved before the erase must give the same class, handle and layer for each
    // entity, in the same order, as the undone drawing.
    Frame().RunOnUiThread([&] {
        const std::vector<std::string> undone = EntityList(Database());
        ASSERT_EQ(Database().LoadProjectFile(before), kProjectOk);
        EXPECT_EQ(EntityList(Database()), undone);
    });
}

// Erasing some entities from the middle of a longer drawing: one pick (found by search) and many
// (found by a walk along the entity and display arrays). The others stay, in the drawing and in the
// view; undo gives the saved drawing back and redo takes exactly the erased ones again.
TEST_F(EditCommands, EraseSomeFromTheMiddleUndoRedoGivesTheSavedDrawingBack)
{
    // Forty slanted lines of growing length in a row, behind the three lines of the fixture.
    std::vector<ObjectHandle> row;
    // Line i runs from (410+9i, 350) to (414+9i, 360+i), so at height 355 it lies at x =
    // 410+9i+20/(10+i): exactly 412 for i = 0, and about 563.7 for i = 17, next to the pick at 565
    // and 9 units from its neighbours.
    for (int i = 0; i < 40; ++i)
        row.push_back(AddLine({410.0 + 9 * i, 350}, {410.0 + 9 * i + 4, 360.0 + i}));
    const auto pickOf = [](int i) { return std::to_string(412 + 9 * i) + ",355"; };
    // Asks the view which entities a pick at the point hits, so the check covers the display and
    // not only the block.
    const auto onScreen = [this](ObjectHandle handle, const Point2d& at) {
        bool found = false;
        Frame().RunOnUiThread([&] {
            HandleArray picked;
            Database().View().PickEntity(at, picked);
            for (ObjectHandle h : picked)
                found = found || h == handle;
        });
        return found;
    };
    struct Case {
        const char* name;
        std::vector<int> erased;
    };
    const Case cases[] = {{"one", {17}}, {"many", {3, 4, 9, 17, 18, 19, 20, 21, 30, 38}}};
    // Each case starts from the drawing the previous case left behind, which the reload at the end
    // of that case has put back as saved.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const std::string before = folder.filePath("before.ksp").toStdString();
        std::string saved;
        std::vector<std::string> all;
        Frame().RunOnUiThread([&] {
            saved = SavedBytes(Database(), before);
            all = EntityList(Database());
        });
        // One pick for each erased line, then an empty line to end the selection.
        std::vector<std::string> input = {"erase"};
        for (int i : c.erased)
            input.push_back(pickOf(i));
        input.push_back("");
        Enter(input);

        // The expected block is the saved list without the erased lines, whose entries read
        // "GxLine <handle> 0" because they sit on layer 0.
        std::vector<std::string> kept = all;
        for (int i : c.erased)
            std::erase(kept, "GxLine " + std::to_string(row[static_cast<size_t>(i)].Value()) + " 0");
        // Checks that every erased line had an entry to remove, so a wrong entry string cannot let
        // the later comparison pass.
        ASSERT_EQ(kept.size(), all.size() - c.erased.size());
        std::vector<std::string> left;
        Frame().RunOnUiThread([&] { left = EntityList(Database()); });
        EXPECT_EQ(left, kept);
        // Each line of the row is picked at its own point: erased lines must be gone from the view
        // and kept lines still in it.
        for (int i = 0; i < 40; ++i) {
            const bool erased = std::find(c.erased.begin(), c.erased.end(), i) != c.erased.end();
            EXPECT_EQ(onScreen(row[static_cast<size_t>(i)], {412.0 + 9 * i, 355}), !erased) << "line " << i;
        }

        EXPECT_EQ(Undo(), "ERASE");
        std::string now;
        Frame().RunOnUiThread([&] { now = SavedBytes(Database(), folder.filePath("after.ksp").toStdString()); });
        EXPECT_TRUE(now == saved) << "the drawing after undo differs from the one saved before the erase";
        // After the undo, the erased lines are in the view again.
        for (int i : c.erased)
            EXPECT_TRUE(onScreen(row[static_cast<size_t>(i)], {412.0 + 9 * i, 355})) << "line " << i;
        std::string label;
        // Redo must erase exactly the same lines, and the undo after it brings them back before
        // the reload.
        Frame().RunOnUiThread([&] {
            EXPECT_TRUE(Database().Undo().Redo(label));
            EXPECT_EQ(EntityList(Database()), kept);
            EXPECT_TRUE(Database().Undo().Undo(label));
            // The file saved before the erase reloads to the drawing undone.
            const std::vector<std::string> undone = EntityList(Database());
            ASSERT_EQ(Database().LoadProjectFile(before), kProjectOk);
            EXPECT_EQ(EntityList(Database()), undone);
            // Rebuilds the display from the reloaded entities before the next case picks on them.
            Database().RegenerateDrawing();
        });
    }
}

TEST_F(EditCommands, ErasePreselectedWithoutPrompt)
{
    Frame().LeftClick(130, 500);  // line a, away from its grips
    // The selection made by the click is used as it stands: erase asks nothing, ends at once and
    // takes only line a.
    Enter({"erase"});
    EXPECT_FALSE(Engine().IsCommandRunning());
    EXPECT_EQ(EntityCount(), 2);
    Frame().RunOnUiThread([&] { EXPECT_EQ(Line(a_), nullptr); });
}

TEST_F(EditCommands, MoveAndItsEscape)
{
    // Picks a, ends the selection, then moves from base 0,0 to 10,5: a's start (100,100) becomes
    // (110,105) and b stays where it was.
    Enter({"move", "150,100", "", "0,0", "10,5"});
    EXPECT_TRUE(Near(Start(a_), {110, 105}));
    EXPECT_TRUE(Near(Start(b_), {100, 200}));
    EXPECT_EQ(Undo(), "MOVE");
    EXPECT_TRUE(Near(Start(a_), {100, 100}));

    const int steps = UndoSteps();
    // Escape at the second point ends the command with a unchanged and no new undo record.
    Enter({"move", "150,100", "", "0,0", "<esc>"});
    EXPECT_TRUE(Near(Start(a_), {100, 100}));
    EXPECT_EQ(UndoSteps(), steps);
    // A move by nothing still makes its step.
    Enter({"move", "150,100", "", "5,5", "5,5"});
    EXPECT_EQ(Undo(), "MOVE");
}

TEST_F(EditCommands, CopyPlacementsWithUndo)
{
    // "U" before any copy is placed has nothing to undo, so the command says so and asks for the
    // second point again.
    Enter({"copy", "150,100", "", "0,0", "U"});
    EXPECT_TRUE(Contains(Printed(), "Nothing to undo!."));
    EXPECT_EQ(Frame().Prompt(), "Specify second point or [Undo]:");
    // Three copies at 10, 20 and 30 units to the right, the last one taken back by U, so two
    // copies join the three lines: five in all.
    Enter({"10,0", "20,0", "30,0", "U", ""});
    std::vector<GxLine*> lines = Lines();
    ASSERT_EQ(lines.size(), 5u);
    // One undo takes back the whole command with every copy it placed.
    EXPECT_EQ(Undo(), "COPY");
    EXPECT_EQ(EntityCount(), 3);
}

TEST_F(EditCommands, CopiesKeepTheirSourceLayer)
{
    const ObjectHandle onDim = AddLine({100, 400}, {200, 400}, "dim");
    // The line on layer dim is copied up by 10, to y = 410.
    Enter({"copy", "150,400", "", "0,0", "0,10", ""});
    // The fixture holds only lines, so each entity is read as a GxLine; every line at y = 410
    // other than the source must be on dim.
    Frame().RunOnUiThread([&] {
        for (GxEntity* entity : Database().CurrentBlock()->Entities())
            if (entity->Handle() != onDim && static_cast<GxLine*>(entity)->Start().y == 410) {
                EXPECT_EQ(entity->Layer()->Name(), "dim");
            }
    });
    // Three fixture lines, the dim line and its copy.
    EXPECT_EQ(EntityCount(), 5);
}

TEST_F(EditCommands, RotateAndScale)
{
    // A rotated copy: the source stays.
    Enter({"rotate", "300,200", "", "300,100", "C", "90"});
    EXPECT_EQ(EntityCount(), 4);
    EXPECT_TRUE(Near(Start(c_), {300, 100}));
    EXPECT_EQ(Undo(), "ROTATE");
    EXPECT_EQ(EntityCount(), 3);

    // By reference: 30 then 90 turns by 60 degrees.
    Enter({"rotate", "150,100", "", "100,100", "R", "30", "90"});
    GxLine* line = nullptr;
    Point2d end;
    Frame().RunOnUiThread([&] {
        line = Line(a_);
        end = line->End();
    });
    EXPECT_NEAR(end.x, 100 + 100 * std::cos(M_PI / 3), 1e-9);
    EXPECT_NEAR(end.y, 100 + 100 * std::sin(M_PI / 3), 1e-9);
    Undo();

    // Scale by reference 2 and 5: factor 2.5; 0 and negative factors are refused.
    Enter({"scale", "150,200", "", "100,200", "0", "-1"});
    // 0 and -1 were refused, so the command is still waiting for a factor.
    EXPECT_TRUE(Engine().IsCommandRunning());
    // Reference length 2 and new length 5 give a factor of 2.5, so b's end (200,200), scaled about
    // (100,200), goes to x = 100 + 2.5 * 100 = 350.
    Enter({"R", "2", "5"});
    Frame().RunOnUiThread([&] { EXPECT_NEAR(Line(b_)->End().x, 350, 1e-9); });
    EXPECT_EQ(Undo(), "SCALE");
}

TEST_F(EditCommands, ExplodeOnlySelects)
{
    // The move makes an undo step that the explode can be measured against.
    Enter({"move", "150,100", "", "0,0", "1,0"});
    Enter({"explode", "150,200", ""});
    // Explode on line b prints its refusal and records no step, so the next undo still takes back
    // the MOVE.
    EXPECT_FALSE(Contains(Printed(), "EXPLODE"));
    EXPECT_TRUE(Contains(Printed(), "1个对象不能分解")) << ::testing::PrintToString(Printed());
    EXPECT_EQ(Undo(), "MOVE");
}

TEST_F(EditCommands, TransformPreviewUpdatesAndBudget)
{
    Frame().RunOnUiThread([&] {
        DrawingDatabase& database = Database();
        HandleArray set;
        set.Add(a_);
        TransformPreview preview;
        // The preview works on its own copies of the entities; the ones in the database must stay
        // where they are.
        preview.SetEntities(set, database);
        preview.basePoint = Point2d(100, 0);
        preview.mode = TransformPreview::kRotateByReference;
        preview.SetReferenceAngle(M_PI / 2);
        preview.Update(Point2d(105, 0));  // straight right: a turn by -90 degrees about (100, 0)
        // Turning a about (100,0) by -90 degrees takes its start (100,100), 100 above the base, to
        // 100 right of the base at (200,0), and its end to (200,-100).
        const auto* clone = static_cast<const GxLine*>(preview.At(0).Clone());
        ASSERT_NE(clone, nullptr);
        EXPECT_TRUE(Near(clone->Start(), {200, 0}));
        EXPECT_TRUE(Near(clone->End(), {200, -100}));
        EXPECT_TRUE(Near(Line(a_)->Start(), {100, 100}));  // the source never changes

        // A cursor shift of 1e-8 must not mark the preview dirty.
        preview.dirty = 0;
        preview.Update(Point2d(105 + 1e-8, 0));
        EXPECT_EQ(preview.dirty, 0);

        // A spent budget leaves the pass unfinished; drawing goes on from where it stopped.
        set.Add(b_);
        set.Add(c_);
        preview.SetEntities(set, database);
        preview.mode = TransformPreview::kMove;
        // A negative budget is spent from the start, so Update leaves the pass incomplete and the
        // two Draw calls carry it on to its end.
        preview.timeBudgetMs = -1;
        preview.Update(Point2d(7, 7));
        EXPECT_EQ(preview.complete, 0);
        preview.Draw(&database, database.View());
        preview.Draw(&database, database.View());
        EXPECT_EQ(preview.complete, 1);
        // The move goes from base (100,0) to (7,7), a shift of (-93,7), so c's start (300,100)
        // lands at (207,107).
        EXPECT_TRUE(Near(static_cast<const GxLine*>(preview.At(2).Clone())->Start(), {207, 107}));
    });
}

}  // namespace
