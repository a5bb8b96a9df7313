/*
 * Tests EntityArray, GxBlock and GxBlockList: sorted insertion by handle, lookup, removal and
 * deletion, who destroys each entity, and the records a block writes and reads through
 * ProjectArchive. The fixture creates GxTestPointEntity objects and destroys them at teardown
 * unless a test calls GiveAway, which it does once an array or block is to destroy them instead.
 * GxTestPointEntity::liveCount lets tests count how many entities a call destroyed. The record
 * tests write through ProjectArchive into memory, then read the bytes back, compare exact bytes,
 * or cut and damage them.
 */
#include "CurrentDrawing.h"
#include "TestEntities.h"

#include "drawing/EntityArray.h"
#include "drawing/GxBlock.h"
#include "drawing/GxBlockList.h"
#include "drawing/GxLayer.h"
#include "drawing/GxLayerList.h"
#include "drawing/ProjectArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

namespace {
class BlockTest : public CurrentDrawingTest {
protected:
    BlockTest() { RegisterTestEntities(); }
    ~BlockTest() override
    {
        for (GxEntity* entity : owned_)
            delete entity;
    }

    // An entity with that handle, destroyed by the fixture unless a test gives it away.
    GxTestPointEntity* Entity(uint64_t handle)
    {
        auto* entity = new GxTestPointEntity();
        entity->SetHandle(ObjectHandle(handle));
        owned_.push_back(entity);
        return entity;
    }
    // std::erase drops every stored pointer equal to entity, so teardown no longer deletes it.
    void GiveAway(const GxEntity* entity) { std::erase(owned_, entity); }

    // Handles in array order, which for a sorted array is ascending.
    static std::vector<uint64_t> Handles(const EntityArray& array)
    {
        std::vector<uint64_t> handles;
        for (const GxEntity* entity : array)
            handles.push_back(entity->Handle().Value());
        return handles;
    }

private:
    std::vector<GxEntity*> owned_;
};
}

TEST_F(BlockTest, InsertKeepsTheArraySortedByHandle)
{
    struct Case {
        std::vector<uint64_t> inserted;
        std::vector<uint64_t> sorted;
        std::vector<bool> accepted;
    };
    // Each row gives the handles in insertion order, the sorted result and whether each Insert was
    // accepted. A repeated handle is refused, and handles past 32 bits still sort by their value.
    const Case cases[] = {
        {{5, 3, 9, 4, 4}, {3, 4, 5, 9}, {true, true, true, true, false}},
        {{1, 2, 3}, {1, 2, 3}, {true, true, true}},
        {{3, 2, 1}, {1, 2, 3}, {true, true, true}},
        {{7, 7, 0}, {7}, {true, false, false}},  // a handle of 0 names nothing: refused
        {{0xFFFFFFFF, 0x100000000ull, 1}, {1, 0xFFFFFFFF, 0x100000000ull}, {true, true, true}},
    };
    for (const Case& c : cases) {
        // None of these entities is given away, so teardown destroys them and the array only holds
        // them.
        EntityArray array(16);
        for (size_t i = 0; i < c.inserted.size(); ++i)
            EXPECT_EQ(array.Insert(Entity(c.inserted[i])), c.accepted[i]) << c.inserted[i];
        EXPECT_EQ(Handles(array), c.sorted);
    }
    EntityArray array(16);
    // A null entity is refused and adds nothing.
    EXPECT_FALSE(array.Insert(nullptr));
    EXPECT_EQ(array.Count(), 0);
}

TEST_F(BlockTest, DeleteHandlesClosesEveryGapInOnePass)
{
    struct Case {
        std::vector<uint64_t> doomed;
        std::vector<uint64_t> left;
    };
    // Starting from handles 10..50, the third case deletes 50 and 10, while the repeated 10,
    // handle 0 and the absent 35 count for nothing, so DeleteHandles returns 2.
    const Case cases[] = {
        {{}, {10, 20, 30, 40, 50}},
        {{30}, {10, 20, 40, 50}},
        {{50, 10, 10, 0, 35}, {20, 30, 40}},  // last and first, a repeat, handle 0, an absent handle
        {{40, 20}, {10, 30, 50}},
        {{10, 20, 30, 40, 50}, {}},
    };
    for (const Case& c : cases) {
        EntityArray array(16);
        for (uint64_t handle : {10, 20, 30, 40, 50}) {
            GxTestPointEntity* entity = Entity(handle);
            GiveAway(entity);  // the array's deletions and the block below destroy them
            array.Insert(entity);
        }
        HandleArray doomed;
        for (uint64_t handle : c.doomed)
            doomed.Add(ObjectHandle(handle));
        // The return value is the number of entities removed: 5 less those left.
        EXPECT_EQ(array.DeleteHandles(doomed), static_cast<int32_t>(5 - c.left.size()));
        EXPECT_EQ(Handles(array), c.left);
        // Slots past the new count, up to the old count of 5, must be null after the gaps close.
        for (int32_t i = array.Count(); i < 5; ++i)
            EXPECT_EQ(array.begin()[i], nullptr) << "freed slot " << i;
        // RemoveAll(true) destroys those left, since teardown no longer will.
        array.RemoveAll(true);
    }
}

TEST_F(BlockTest, AddEntitiesMergesTheAcceptedAndLeavesTheRefused)
{
    GxBlock block;
    for (uint64_t handle : {10, 20, 30}) {
        GxTestPointEntity* entity = Entity(handle);
        GiveAway(entity);
        block.AddEntity(entity);
    }
    std::vector<std::unique_ptr<GxEntity>> entities;
    for (uint64_t handle : {25, 5, 20, 40, 25, 0, 15}) {  // 20 is held, 25 comes twice, 0 names nothing
        GxTestPointEntity* entity = Entity(handle);
        GiveAway(entity);
        entities.emplace_back(entity);
    }
    HandleArray added;
    // AddEntities moves the accepted entities into the block and lists their handles in added in
    // ascending order, 5, 15, 25, 40, not in the input order.
    block.AddEntities(entities, added);
    EXPECT_EQ(Handles(block.Entities()), (std::vector<uint64_t>{5, 10, 15, 20, 25, 30, 40}));
    std::vector<uint64_t> addedValues;
    for (const ObjectHandle& handle : added)
        addedValues.push_back(handle.Value());
    EXPECT_EQ(addedValues, (std::vector<uint64_t>{5, 15, 25, 40}));
    // An added entity points back at its block.
    EXPECT_EQ(block.FindEntity(ObjectHandle(15))->Block(), &block);
    std::vector<uint64_t> refused;
    for (const std::unique_ptr<GxEntity>& entity : entities)
        refused.push_back(entity->Handle().Value());
    // The vector keeps only the refused entities, still owned by their unique_ptr, in the order 0,
    // 20, 25 rather than the input order 20, 25, 0.
    EXPECT_EQ(refused, (std::vector<uint64_t>{0, 20, 25}));
}

TEST_F(BlockTest, FindAndRemoveByHandle)
{
    EntityArray array(16);
    for (uint64_t handle : {10, 20, 30, 40})
        array.Insert(Entity(handle));
    EXPECT_EQ(array.Find(ObjectHandle(30))->Handle().Value(), 30u);
    EXPECT_EQ(array.IndexOf(ObjectHandle(40)), 3);
    EXPECT_EQ(array.IndexOf(ObjectHandle(10)), 0);
    for (uint64_t absent : {0, 5, 15, 45})
        EXPECT_EQ(array.Find(ObjectHandle(absent)), nullptr) << absent;
    EXPECT_EQ(array.IndexOf(ObjectHandle(0)), -1);
    // Handle 0 and the absent 25 remove nothing and return null.
    EXPECT_EQ(array.Remove(ObjectHandle(0)), nullptr);
    EXPECT_EQ(array.Remove(ObjectHandle(25)), nullptr);

    // Remove hands the entity back without destroying it, and teardown still owns it.
    GxEntity* twenty = array.Remove(ObjectHandle(20));
    ASSERT_NE(twenty, nullptr);
    EXPECT_EQ(twenty->Handle().Value(), 20u);
    EXPECT_EQ(Handles(array), (std::vector<uint64_t>{10, 30, 40}));
    // After the removal the array holds 10, 30, 40, so index 3 is past the end and -1 is before
    // the start.
    EXPECT_EQ(array.RemoveAt(3), nullptr);
    EXPECT_EQ(array.RemoveAt(-1), nullptr);
    EXPECT_EQ(array.RemoveAt(2)->Handle().Value(), 40u);
    // IndexOfPointer compares pointers, so the removed twenty and null are not found.
    EXPECT_EQ(array.IndexOfPointer(array.At(1)), 1);
    EXPECT_EQ(array.IndexOfPointer(twenty), -1);
    EXPECT_EQ(array.IndexOfPointer(nullptr), -1);
    EXPECT_TRUE(array.RemovePointer(array.At(0)));
    EXPECT_FALSE(array.RemovePointer(twenty));
    EXPECT_EQ(Handles(array), (std::vector<uint64_t>{30}));

    const int32_t capacity = array.Capacity();
    EXPECT_NE(array.Remove(ObjectHandle(30)), nullptr);
    EXPECT_EQ(array.Count(), 0);
    EXPECT_EQ(array.Capacity(), capacity);  // the storage stays
}

TEST_F(BlockTest, RandomOrderInsertAndLookupOfManyEntities)
{
    // Handles 1..5000 are shuffled with a fixed seed and then each multiplied by 3, so every
    // handle + 1 is not a multiple of 3 and must be absent.
    std::vector<uint64_t> handles(5000);
    std::iota(handles.begin(), handles.end(), 1);
    std::mt19937 random(7);
    std::shuffle(handles.begin(), handles.end(), random);
    EntityArray array(1024);
    for (uint64_t handle : handles)
        ASSERT_TRUE(array.Insert(Entity(handle * 3)));
    ASSERT_EQ(array.Count(), 5000);
    // Ascending order is checked across every pair of neighbours, not only through lookup.
    for (int32_t i = 1; i < array.Count(); ++i)
        ASSERT_LT(array.At(i - 1)->Handle(), array.At(i)->Handle());
    for (uint64_t handle : handles) {
        ASSERT_NE(array.Find(ObjectHandle(handle * 3)), nullptr);
        ASSERT_EQ(array.Find(ObjectHandle(handle * 3 + 1)), nullptr);
    }
}

TEST_F(BlockTest, RemoveAllDestroysOnlyWhenAsked)
{
    const int live = GxTestPointEntity::liveCount;
    {
        EntityArray array(16);
        for (uint64_t handle : {1, 2, 3}) {
            GxEntity* entity = Entity(handle);
            GiveAway(entity);
            array.Insert(entity);
        }
        EntityArray shallow(16);
        // CopyFrom copies the pointers, so RemoveAll(false) on the copy destroys nothing and all
        // three are still alive.
        ASSERT_TRUE(shallow.CopyFrom(array));
        EXPECT_EQ(Handles(shallow), Handles(array));
        shallow.RemoveAll(false);
        EXPECT_EQ(GxTestPointEntity::liveCount, live + 3);

        EntityArray taken(4);
        // TakeFrom moves the contents and leaves the source with neither count nor storage, while
        // taken keeps its own growth step of 4.
        taken.TakeFrom(array);
        EXPECT_EQ(array.Count(), 0);
        EXPECT_EQ(array.Capacity(), 0);
        EXPECT_EQ(Handles(taken), (std::vector<uint64_t>{1, 2, 3}));
        EXPECT_EQ(taken.GrowBy(), 4);

        EntityArray merged(16);
        merged.Insert(Entity(2));
        // InsertAll returns how many entities it accepted: 1 and 3.
        EXPECT_EQ(merged.InsertAll(taken), 2);  // 2 is already there
        EXPECT_EQ(Handles(merged), (std::vector<uint64_t>{1, 2, 3}));
        // merged shares its pointers with taken, so it lets them go without destroying them.
        merged.RemoveAll(false);

        // Destroys 1, 2 and 3.
        taken.RemoveAll(true);
        EXPECT_EQ(taken.Count(), 0);
        EXPECT_EQ(taken.Capacity(), 0);
        EXPECT_EQ(GxTestPointEntity::liveCount, live + 1);  // the fixture's second 2 is left
    }
}

TEST_F(BlockTest, BlockOwnsItsEntities)
{
    const int live = GxTestPointEntity::liveCount;
    {
        GxBlock block;
        EXPECT_EQ(block.Entities().GrowBy(), GxBlock::kEntityGrowBy);
        EXPECT_EQ(block.Entities().Owner(), &block);
        EXPECT_EQ(block.BasePoint(), Point2d(0, 0));
        GxEntity* a = Entity(8);
        GxEntity* b = Entity(6);
        GiveAway(a);
        GiveAway(b);
        // AddEntity sets both the entity's block and its owner to this block.
        EXPECT_TRUE(block.AddEntity(a));
        EXPECT_TRUE(block.AddEntity(b));
        EXPECT_EQ(a->Block(), &block);
        EXPECT_EQ(a->Owner(), &block);
        EXPECT_EQ(block.CountObjects(), 2);
        EXPECT_EQ(block.FindEntity(ObjectHandle(6)), b);
        EXPECT_EQ(block.Entities().Capacity(), 1024);

        // A second entity with a held handle stays out of the array but still points at the block.
        GxEntity* twin = Entity(8);
        EXPECT_FALSE(block.AddEntity(twin));
        EXPECT_EQ(Handles(block.Entities()), (std::vector<uint64_t>{6, 8}));
        EXPECT_EQ(block.FindEntity(ObjectHandle(8)), a);
        EXPECT_EQ(twin->Block(), &block);
        EXPECT_EQ(twin->Owner(), &block);

        // DeleteEntity destroys b, and the absent 99 changes nothing, which leaves a and the twin
        // alive: live + 2.
        block.DeleteEntity(ObjectHandle(6));
        block.DeleteEntity(ObjectHandle(99));
        EXPECT_EQ(GxTestPointEntity::liveCount, live + 2);
        // RemoveEntity clears the entity's block and owner, and a second call finds nothing to
        // remove.
        EXPECT_TRUE(block.RemoveEntity(a));
        EXPECT_EQ(a->Block(), nullptr);
        EXPECT_EQ(a->Owner(), nullptr);
        EXPECT_FALSE(block.RemoveEntity(a));
        // a goes back in, so the block's destructor destroys it.
        EXPECT_TRUE(block.AddEntity(a));
        block.DeleteEntityAt(5);  // outside: nothing
        EXPECT_EQ(block.Entities().Count(), 1);
    }
    EXPECT_EQ(GxTestPointEntity::liveCount, live + 1);  // the block destroyed its entity; the twin is the fixture's
}

TEST_F(BlockTest, BlockExtents)
{
    GxBlock block;
    Point2d minimum(5, 5);
    Point2d maximum(6, 6);
    // An empty block reports the origin for both corners instead of leaving the points passed in.
    block.GetExtents(minimum, maximum);
    EXPECT_EQ(minimum, Point2d(0, 0));
    EXPECT_EQ(maximum, Point2d(0, 0));

    for (auto [handle, point] : {std::pair{1, Point2d(2, -3)}, std::pair{2, Point2d(-1, 4)}}) {
        GxTestPointEntity* entity = Entity(handle);
        entity->point = point;
        GiveAway(entity);
        block.AddEntity(entity);
    }
    // The corners start inverted so that the result comes from the two entity points.
    minimum = Point2d(1e300, 1e300);
    maximum = Point2d(-1e300, -1e300);
    block.GetExtents(minimum, maximum);
    EXPECT_EQ(minimum, Point2d(-1, -3));
    EXPECT_EQ(maximum, Point2d(2, 4));
}

TEST_F(BlockTest, BlockCloneIsAnEmptyBlockWithAFreshHandle)
{
    GxBlock block;
    block.SetName("Model");
    GxEntity* entity = Entity(50);
    GiveAway(entity);
    block.AddEntity(entity);
    // Calling NextHandle does not use the handle up: the clone takes that same handle.
    const ObjectHandle fresh = Database().NextHandle();
    std::unique_ptr<GxObject> clone = block.Clone();
    const auto& copy = static_cast<const GxBlock&>(*clone);
    EXPECT_EQ(copy.Handle(), fresh);
    // The clone keeps neither the name nor the entities.
    EXPECT_EQ(copy.Name(), "");
    EXPECT_EQ(copy.Entities().Count(), 0);
}

TEST_F(BlockTest, BlockList)
{
    GxBlockList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    // CountObjects counts the list itself too: 1 when empty, and 4 with three blocks.
    EXPECT_EQ(list.CountObjects(), 1);
    GxBlock* model = list.AddNewBlock();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(list.Capacity(), 16);
    EXPECT_EQ(model->Owner(), &list);
    model->SetName("Model");
    GxBlock* second = list.AddNewBlock();
    second->SetName("Frame");
    GxBlock* third = list.AddNewBlock();
    third->SetName("Title");
    // Add of null reports success but adds nothing, so the count stays 3.
    EXPECT_TRUE(list.Add(nullptr));
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.CountObjects(), 4);

    // Names must match in full, without regard to case; a prefix does not match.
    EXPECT_EQ(list.FindByName("MODEL"), model);
    EXPECT_EQ(list.FindByName("frame"), second);
    EXPECT_EQ(list.FindByName("Mod"), nullptr);
    EXPECT_EQ(list.FindByHandle(third->Handle()), third);
    EXPECT_EQ(list.FindByHandle(ObjectHandle(0)), nullptr);

    // From model, second, third the list becomes third, second.
    EXPECT_TRUE(list.DeleteByName("model"));  // the last block moves into its place
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.At(0), third);
    EXPECT_EQ(list.At(1), second);
    EXPECT_FALSE(list.DeleteByName("Model"));
    EXPECT_TRUE(list.DeleteByHandle(second->Handle()));
    EXPECT_FALSE(list.DeleteByHandle(ObjectHandle(424242)));
    EXPECT_EQ(list.Count(), 1);
    // RemoveAll also frees the storage, so the capacity drops to 0.
    list.RemoveAll();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
}

TEST_F(BlockTest, BlockRecordLayout)
{
    GxBlock block;
    block.SetHandle(ObjectHandle(2));
    block.SetName("Model");
    block.SetBasePoint(Point2d(1.0, -2.0));
    GxEntity* first = Entity(0x300);
    GiveAway(first);
    block.AddEntity(first);
    ProjectArchive writer(&Database());
    writer.OpenMemoryForWriting();
    ASSERT_TRUE(block.Save(writer));
    const std::vector<uint8_t>& bytes = writer.Bytes();
    // Handle 2 is written as 0x00 0x02 and handle 0x300 as 0x01 0x03 0x00. The doubles and the
    // count are little-endian, so 1.0 ends in 0xF0 0x3F.
    const std::vector<uint8_t> head = ByteList({0x00, 0x02,                            // handle
                                                0xFF,                                  // no owner
                                                'M', 'o', 'd', 'e', 'l', 0,            // name
                                                0, 0, 0, 0, 0, 0, 0xF0, 0x3F,          // base x 1.0
                                                0, 0, 0, 0, 0, 0, 0x00, 0xC0,          // base y -2.0
                                                1, 0, 0, 0,                            // entity count
                                                0x01, 0x03, 0x00});                    // entity handle
    ASSERT_GT(bytes.size(), head.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(head.size())), head);
    // The entity's record follows: its class index, then its base record starting with its handle.
    EXPECT_EQ(bytes[head.size() + 2], 0x01);
    EXPECT_EQ(bytes[head.size() + 3], 0x03);
}

// A drawing's blocks, entities and layers written as records and read back.
TEST_F(BlockTest, DrawingRecordsRoundTrip)
{
    GxLayerList layers;
    GxLayer* zero = layers.GetOrCreateLayer("0");
    GxLayer* dim = layers.GetOrCreateLayer("dim");
    dim->SetColor(0x005000);
    GxBlockList blocks;
    GxBlock* model = blocks.AddNewBlock();
    model->SetName("Model");
    model->SetBasePoint(Point2d(0.5, 0.25));
    // Three entities on two layers, with colour indexes 256, 1 and -1, line width handle / 10 and
    // point (handle, -handle), added out of handle order.
    for (auto [handle, layer, color] : {std::tuple{40, zero, 256}, std::tuple{30, dim, 1}, std::tuple{50, zero, -1}}) {
        GxTestPointEntity* entity = Entity(handle);
        entity->SetLayer(layer);
        entity->SetColorIndex(static_cast<int16_t>(color));
        entity->SetRgb(0x00102030);
        entity->SetLineWidth(handle / 10.0);
        entity->point = Point2d(handle, -handle);
        GiveAway(entity);
        model->AddEntity(entity);
    }
    // Both lists are written as records into one byte vector.
    const std::vector<uint8_t> bytes = WriteRecords(Database(), {&layers, &blocks});

    const ObjectHandle counter = Database().NextHandle();
    ProjectArchive reader(&Database());
    reader.OpenMemoryForReading(bytes);
    ASSERT_TRUE(reader.ReadTables());
    std::unique_ptr<GxObject> loadedBlocks(reader.GetObject(blocks.Handle()));
    std::unique_ptr<GxObject> loadedLayers(reader.GetObject(layers.Handle()));
    ASSERT_NE(loadedBlocks, nullptr);
    ASSERT_NE(loadedLayers, nullptr);
    // Reading the objects back takes no new handles from the database.
    EXPECT_EQ(Database().NextHandle(), counter);

    const auto& layerCopy = static_cast<const GxLayerList&>(*loadedLayers);
    ASSERT_EQ(layerCopy.Count(), 2);
    EXPECT_EQ(layerCopy.At(1)->Color(), 0x005000u);
    const auto& blockCopy = static_cast<const GxBlockList&>(*loadedBlocks);
    ASSERT_EQ(blockCopy.Count(), 1);
    const GxBlock& modelCopy = *blockCopy.At(0);
    EXPECT_EQ(modelCopy.Name(), "Model");
    EXPECT_EQ(modelCopy.Handle(), model->Handle());
    EXPECT_EQ(modelCopy.Owner(), &blockCopy);
    EXPECT_EQ(modelCopy.BasePoint(), Point2d(0.5, 0.25));
    // The entities come back sorted by handle, each pointing at the loaded block.
    EXPECT_EQ(Handles(modelCopy.Entities()), (std::vector<uint64_t>{30, 40, 50}));
    for (const GxEntity* entity : modelCopy.Entities()) {
        const GxEntity& original = *model->FindEntity(entity->Handle());
        ASSERT_TRUE(entity->IsKindOf(&GxTestPointEntity::classDescriptor));
        EXPECT_EQ(entity->Block(), &modelCopy);
        EXPECT_EQ(entity->Owner(), &modelCopy);
        EXPECT_EQ(entity->Layer(), layerCopy.FindLayer(original.Layer()->Name()));  // the loaded layer object
        EXPECT_EQ(entity->ColorIndex(), original.ColorIndex());
        EXPECT_EQ(entity->Rgb(), original.Rgb());
        EXPECT_EQ(entity->LineWidth(), original.LineWidth());
        EXPECT_EQ(static_cast<const GxTestPointEntity*>(entity)->point,
                  static_cast<const GxTestPointEntity&>(original).point);
    }
    loadedBlocks.reset();  // blocks first: their entities point at the layers
}

TEST_F(BlockTest, BlockLoadSkipsHandlesWithoutAnEntityRecord)
{
    GxLayer layer;
    GxBlock block;
    block.SetName("Model");
    GxEntity* kept = Entity(11);
    kept->SetLayer(&layer);
    GiveAway(kept);
    block.AddEntity(kept);

    // The block lists 11, a handle with no record, and the layer; only 11's record is written.
    ProjectArchive writer(&Database());
    writer.OpenMemoryForWriting();
    ASSERT_TRUE(writer.BeginObject(block));
    ASSERT_TRUE(block.GxObject::Save(writer));
    // After the base object record come the name, the base point and a count of 3, then the three
    // compact handles.
    ASSERT_TRUE(writer.WriteString("Model") && writer.WriteF64(0) && writer.WriteF64(0) && writer.WriteU32(3));
    for (ObjectHandle handle : {kept->Handle(), ObjectHandle(0x999), layer.Handle()})
        ASSERT_TRUE(writer.WriteCompactHandle(handle));
    // Only 11's own record follows inside the block; the layer's record is written after
    // EndObject.
    ASSERT_TRUE(kept->WriteRecord(writer));
    ASSERT_TRUE(writer.EndObject(block));
    ASSERT_TRUE(layer.WriteRecord(writer));
    ASSERT_TRUE(writer.WriteTables());

    ProjectArchive reader(&Database());
    reader.OpenMemoryForReading(writer.Bytes());
    ASSERT_TRUE(reader.ReadTables());
    std::unique_ptr<GxObject> loaded(reader.GetObject(block.Handle()));
    ASSERT_NE(loaded, nullptr);
    const auto& copy = static_cast<const GxBlock&>(*loaded);
    // Of the three handles only 11 names an entity record. 0x999 has no record and the layer's
    // record is not an entity, so both are skipped.
    EXPECT_EQ(Handles(copy.Entities()), (std::vector<uint64_t>{11}));
    std::unique_ptr<GxObject> loadedLayer(reader.GetObject(layer.Handle()));
    // The entity's layer resolves to the layer object the reader loaded.
    EXPECT_EQ(copy.Entities().At(0)->Layer(), loadedLayer.get());
    // The block goes before loadedLayer, since its entity points at that layer object.
    loaded.reset();
}

TEST_F(BlockTest, DamagedBlockRecordsFailToLoad)
{
    GxBlock block;
    block.SetName("Model");
    GxEntity* entity = Entity(4);
    GiveAway(entity);
    block.AddEntity(entity);
    ProjectArchive writer(nullptr);
    writer.OpenMemoryForWriting();
    ASSERT_TRUE(block.Save(writer));
    // Up to and including the entity handles: every cut is a failure.
    const size_t headLength = 2 + 1 + 6 + 16 + 4 + 2;
    // Every prefix from 0 to 30 bytes must make Load fail.
    for (size_t length = 0; length < headLength; ++length) {
        ProjectArchive reader(&Database());
        reader.OpenMemoryForReading(std::vector<uint8_t>(writer.Bytes().begin(),
                                                         writer.Bytes().begin() + static_cast<long>(length)));
        GxBlock target;
        EXPECT_FALSE(target.Load(reader)) << length;
    }

    // Counts that cannot fit in what follows.
    for (GxObject* object : std::initializer_list<GxObject*>{new GxBlock(), new GxBlockList()}) {
        std::unique_ptr<GxObject> target(object);
        ProjectArchive damaged(nullptr);
        damaged.OpenMemoryForWriting();
        // A handle of 1 and an empty owner handle open both records; only the block adds a name
        // and a base point.
        ASSERT_TRUE(damaged.WriteCompactHandle(ObjectHandle(1)) && damaged.WriteCompactHandle(ObjectHandle()));
        if (object->IsKindOf(&GxBlock::classDescriptor)) {
            ASSERT_TRUE(damaged.WriteString("B") && damaged.WriteF64(0) && damaged.WriteF64(0));
        }
        // The count of 0x7FFFFFFF is followed by a single handle, far fewer entries than the count
        // promises.
        ASSERT_TRUE(damaged.WriteU32(0x7FFFFFFF) && damaged.WriteCompactHandle(ObjectHandle(2)));
        ProjectArchive reader(&Database());
        reader.OpenMemoryForReading(damaged.Bytes());
        EXPECT_FALSE(target->Load(reader)) << target->ClassName();
    }
}
