/*
 * Runs the shell's typed commands in a headless frame that has the drawing and shell command sets
 * registered, and checks the message that vectorcount shows and what the text command adds. All
 * database work in the fixture goes through RunOnUiThread. Each test types a command line with
 * TypeLine and waits with WaitUntilSettled before it reads the message boxes or the block. Texts()
 * rescans the current block on every call, so it reflects undo and cancel.
 */
#include "shell/ShellCommands.h"

#include "commands/DrawingCommands.h"
#include "display/GripSet.h"
#include "display/ViewContext.h"
#include "drawing/PointArray.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxBlock.h"
#include "drawing/GxLayer.h"
#include "drawing/GxLayerList.h"
#include "drawing/GxLine.h"
#include "drawing/GxText.h"
#include "drawing/UndoHistory.h"
#include "engine/CommandEngine.h"
#include "engine/HeadlessFrame.h"
#include "engine/Selection.h"
#include "platform/VirtualKeys.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class ShellCommands : public ::testing::Test {
protected:
    // Google Test builds a new fixture for each test, so every test starts with its own frame and
    // an empty drawing.
    ShellCommands()
    {
        HeadlessFrame::Options options;
        options.commandSets = {&RegisterDrawingCommands, &RegisterShellCommands};
        frame_ = std::make_unique<HeadlessFrame>(options);
    }
    HeadlessFrame& Frame() { return *frame_; }
    DrawingDatabase& Database() { return frame_->Database(); }

    // Three lines and two texts; the handles of the texts.
    std::vector<ObjectHandle> ThreeLinesTwoTexts()
    {
        std::vector<ObjectHandle> texts;
        Frame().RunOnUiThread([&] {
            for (int i = 0; i < 5; ++i) {
                // Entries 0 to 2 are lines from (0,i) to (10,i), so at heights 0, 1 and 2. Entries
                // 3 and 4 are texts inserted at (0,30) and (0,40).
                GxEntity* entity = i < 3 ? static_cast<GxEntity*>(new GxLine(Point2d(0, i), Point2d(10, i)))
                                         : static_cast<GxEntity*>(new GxText(Point2d(0, 10 * i), "label"));
                Database().AssignCurrentLayer(entity);
                Database().CurrentBlock()->AddEntity(entity);
                Database().RedrawEntity(entity->Handle());
                // Only the handles of the two texts are returned; the lines are found again
                // through the block.
                if (i >= 3)
                    texts.push_back(entity->Handle());
            }
        });
        return texts;
    }
    std::vector<GxText*> Texts()
    {
        std::vector<GxText*> texts;
        Frame().RunOnUiThread([&] {
            for (GxEntity* entity : Database().CurrentBlock()->Entities()) {
                // The dynamic_cast skips every entity that is not a text, so the lines never
                // appear in the result.
                if (auto* text = dynamic_cast<GxText*>(entity))
                    texts.push_back(text);
            }
        });
        return texts;
    }

    std::unique_ptr<HeadlessFrame> frame_;
};

}  // namespace

TEST_F(ShellCommands, VectorCountCountsVectorsAndTheSelection)
{
    const std::vector<ObjectHandle> texts = ThreeLinesTwoTexts();
    Frame().TypeLine("vectorcount");
    ASSERT_TRUE(Frame().WaitUntilSettled());
    ASSERT_FALSE(Frame().MessageBoxes().empty());
    // Only the three lines count as vectors. The two texts are left out of the total, and nothing
    // is selected yet.
    EXPECT_EQ(Frame().MessageBoxes().back(), "Total vectors count: 3\nSelected vectors count: 0");

    // With the two texts selected: they count as selected, not in the total.
    Frame().RunOnUiThread([&] {
        // Selection here means grip sets in the view. Each text gets a GripSet filled from its own
        // grip points, which is what the count then reports as selected.
        for (ObjectHandle handle : texts) {
            GxEntity* entity = Database().CurrentBlock()->FindEntity(handle);
            PointArray points;
            entity->GetGripPoints(points);
            auto* grips = new GripSet;
            grips->Set(entity, points);
            Database().View().AddGripSet(grips);
        }
    });
    // Typed in capitals to show that the command name is matched regardless of case.
    Frame().TypeLine("VECTORCOUNT");
    ASSERT_TRUE(Frame().WaitUntilSettled());
    EXPECT_EQ(Frame().MessageBoxes().back(), "Total vectors count: 3\nSelected vectors count: 2");
}

TEST_F(ShellCommands, TextGoesOnLayerZeroAsOneUndoStep)
{
    // The current layer is moved off "0" before the command, so the layer check below shows that
    // the text ignores the current layer.
    Frame().RunOnUiThread([&] { Database().SetCurrentLayer(Database().LayerList()->GetOrCreateLayer("walls")); });
    Frame().TypeLine("text");
    // The answer to the point prompt; the insertion x of 5 checked below comes from here.
    Frame().TypeLine("5,7");
    ASSERT_TRUE(Frame().WaitUntilSettled());
    std::vector<GxText*> texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->Text(), "1234567890- ZIVAR器期 - 文字测试 !");
    EXPECT_EQ(texts[0]->Insertion().x, 5);
    EXPECT_EQ(texts[0]->Layer()->Name(), "0");
    std::string label;
    // One Undo removes the whole text and returns the step's label, so the command records exactly
    // one undo step.
    Frame().RunOnUiThread([&] { EXPECT_TRUE(Database().Undo().Undo(label)); });
    EXPECT_EQ(label, "绘制文字");
    EXPECT_TRUE(Texts().empty());

    // Cancelled: nothing is added.
    Frame().TypeLine("text");
    // Escape answers the point prompt, so the command ends before it creates anything.
    Frame().PressKey(VK_ESCAPE);
    ASSERT_TRUE(Frame().WaitUntilSettled());
    EXPECT_TRUE(Texts().empty());
}
