/*
 * Tests how the drawing database starts a new drawing. New builds a block list holding the "Model"
 * block, a layer list with layers "0" and "dim", and a background image. It hands out handles from
 * a counter in creation order and replaces any earlier drawing, while Clear releases all of it.
 * The fixture comes from CurrentDrawingTest and registers the test entity types before each test.
 */
#include "CurrentDrawing.h"
#include "TestEntities.h"

#include "drawing/DrawingDatabase.h"
#include "drawing/GxBlock.h"
#include "drawing/GxBlockList.h"
#include "drawing/GxImage.h"
#include "drawing/GxLayer.h"
#include "drawing/GxLayerList.h"

#include <gtest/gtest.h>

namespace {
class NewDrawingTest : public CurrentDrawingTest {
protected:
    NewDrawingTest() { RegisterTestEntities(); }
};
}

TEST_F(NewDrawingTest, HoldsTheModelBlockAndTheDefaultLayers)
{
    DrawingDatabase& database = Database();
    // Until New runs, the database has neither a block list nor a layer list.
    EXPECT_EQ(database.BlockList(), nullptr);
    EXPECT_EQ(database.LayerList(), nullptr);
    database.New();

    // Handles in the order of creation: block list, "Model", layer list, dimension style, "0", "dim",
    // background image.
    ASSERT_NE(database.BlockList(), nullptr);
    EXPECT_EQ(database.BlockList()->Handle().Value(), 1u);
    ASSERT_EQ(database.BlockList()->Count(), 1);
    GxBlock* model = database.BlockList()->At(0);
    EXPECT_EQ(database.CurrentBlock(), model);
    EXPECT_EQ(model->Name(), "Model");
    EXPECT_EQ(model->Handle().Value(), 2u);
    EXPECT_EQ(model->Entities().Count(), 0);
    // Name lookups ignore case: "model" finds "Model", and "DIM" finds "dim" below.
    EXPECT_EQ(database.BlockList()->FindByName("model"), model);

    GxLayerList* layers = database.LayerList();
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers->Handle().Value(), 3u);
    ASSERT_EQ(layers->Count(), 2);
    EXPECT_EQ(layers->At(0)->Name(), "0");
    EXPECT_EQ(layers->At(0)->Color(), 0x000000u);
    // Handle 4 went to the dimension style, so layer "0" gets 5 and the counter ends at 8.
    EXPECT_EQ(layers->At(0)->Handle().Value(), 5u);
    EXPECT_EQ(layers->At(1)->Name(), "dim");
    EXPECT_EQ(layers->At(1)->Color(), 0x005000u);
    EXPECT_EQ(layers->At(1)->Handle().Value(), 6u);
    EXPECT_EQ(database.CurrentLayer(), layers->At(0));
    EXPECT_EQ(layers->FindLayer("DIM"), layers->At(1));
    ASSERT_NE(database.BackgroundImage(), nullptr);
    EXPECT_EQ(database.BackgroundImage()->Handle().Value(), 7u);
    EXPECT_EQ(database.NextHandle().Value(), 8u);
    EXPECT_FALSE(database.IsModified());
    EXPECT_FALSE(database.HasFile());
}

TEST_F(NewDrawingTest, NewAgainReplacesTheDrawing)
{
    DrawingDatabase& database = Database();
    database.New();
    // The live count is taken before the entity is made, so getting back to it proves that New
    // destroyed the entity owned by the old drawing.
    const int live = GxTestPointEntity::liveCount;
    auto* entity = new GxTestPointEntity();
    database.AssignCurrentLayer(entity);
    EXPECT_EQ(entity->Layer(), database.CurrentLayer());
    ASSERT_TRUE(database.CurrentBlock()->AddEntity(entity));
    database.LayerList()->GetOrCreateLayer("extra");

    database.New();
    EXPECT_EQ(GxTestPointEntity::liveCount, live);  // the old drawing's entities are gone
    EXPECT_EQ(database.CurrentBlock()->Entities().Count(), 0);
    // Handles restart, so the new Model block is 2 and layer "0" is 5 again, and the "extra" layer
    // is gone.
    EXPECT_EQ(database.CurrentBlock()->Handle().Value(), 2u);
    EXPECT_EQ(database.LayerList()->Count(), 2);
    EXPECT_EQ(database.CurrentLayer()->Handle().Value(), 5u);
}

TEST_F(NewDrawingTest, ClearDropsBlocksAndLayers)
{
    DrawingDatabase& database = Database();
    database.New();
    database.CurrentBlock()->AddEntity(new GxTestPointEntity());
    database.Clear();
    EXPECT_EQ(database.BlockList(), nullptr);
    EXPECT_EQ(database.CurrentBlock(), nullptr);
    EXPECT_EQ(database.LayerList(), nullptr);
    EXPECT_EQ(database.CurrentLayer(), nullptr);
    // Clear also resets the handle counter to 1.
    EXPECT_EQ(database.NextHandle().Value(), 1u);
    database.Clear();  // nothing is released twice
    EXPECT_EQ(database.BlockList(), nullptr);
}
