/*
 * Checks the layer state table: lookups that append handles they have not seen, setters that
 * append absent layers, removal that moves the last entry into the gap, capacity that grows in
 * steps of 16, and index queries where an index past the end counts as visible.
 */
#include "display/LayerStateArray.h"

#include <gtest/gtest.h>

namespace {

TEST(LayerStateArray, UnknownLayerMetWhileDrawingIsHiddenUntilShown)
{
    LayerStateArray layers;
    layers.Add(ObjectHandle(10), 1, 0);
    EXPECT_EQ(layers.IndexOf(ObjectHandle(10)), 0);
    // IndexOf on an unseen handle appends it, so the returned index is the old count, 1; the new
    // entry starts hidden, and IsLocked reports 1 for it.
    const int32_t index = layers.IndexOf(ObjectHandle(77));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(layers.IsVisibleAt(index));
    EXPECT_EQ(layers.IsLocked(ObjectHandle(77)), 1);
    layers.SetVisible(ObjectHandle(77), 1);
    EXPECT_TRUE(layers.IsVisibleAt(index));
    EXPECT_EQ(layers.Count(), 2);
}

TEST(LayerStateArray, SettersAppendAbsentLayers)
{
    LayerStateArray layers;
    layers.SetVisible(ObjectHandle(1), 0);
    layers.SetLocked(ObjectHandle(2), 1);
    ASSERT_EQ(layers.Count(), 2);
    // An appended entry takes the value that was set and a default for the other flag: locked 0
    // when only visibility is set, visible 1 when only the lock is set.
    EXPECT_EQ(layers.At(0).visible, 0);
    EXPECT_EQ(layers.At(0).locked, 0);
    EXPECT_EQ(layers.At(1).visible, 1);
    EXPECT_EQ(layers.At(1).locked, 1);
    // The plain queries on a handle that was never added return 0 for both flags.
    EXPECT_EQ(layers.IsVisible(ObjectHandle(99)), 0);
    EXPECT_EQ(layers.IsLocked(ObjectHandle(99)), 0);
}

TEST(LayerStateArray, RemoveMovesTheLastEntryAndGrowthIsStepwise)
{
    LayerStateArray layers;
    for (uint64_t h = 1; h <= 20; ++h)
        layers.Add(ObjectHandle(h), 1, 0);
    EXPECT_EQ(layers.Capacity(), 32);  // 16, then 16 more when the 16th entry fills it
    layers.Remove(ObjectHandle(3));
    EXPECT_EQ(layers.Count(), 19);
    // Removing the entry at index 2 moves the last entry, handle 20, into that slot instead of
    // shifting the others down.
    EXPECT_EQ(layers.At(2).handle, ObjectHandle(20));
    layers.RemoveAll();
    EXPECT_EQ(layers.Count(), 0);
    // RemoveAll frees the storage as well as emptying the table.
    EXPECT_EQ(layers.Capacity(), 0);
}

TEST(LayerStateArray, IndexBeyondTheTableCountsAsVisible)
{
    LayerStateArray layers;
    EXPECT_TRUE(layers.IsVisibleAt(0));  // an entity without layer, drawn into an empty table
    layers.Add(ObjectHandle(5), 0, 0);
    // Index 0 now names handle 5, which was added hidden, so it reads false; index 1 lies past the
    // table and reads true.
    EXPECT_FALSE(layers.IsVisibleAt(0));
    EXPECT_TRUE(layers.IsVisibleAt(1));
}

}  // namespace
