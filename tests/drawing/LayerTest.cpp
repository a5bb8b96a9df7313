#include "CurrentDrawing.h"
#include "TestEntities.h"

#include "drawing/GxBlock.h"
#include "drawing/GxLayer.h"
#include "drawing/GxLayerList.h"
#include "drawing/ProjectArchive.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
// Stands in for the Layers tab's tree list: keeps the rows it is given.
struct RecordingTreeList {
    // The recorder owns the rows: AddTreeRows hands over one unique_ptr per layer.
    std::vector<std::unique_ptr<TreeListRowData>> rows;
    void InsertRootItem(std::unique_ptr<TreeListRowData> row) { rows.push_back(std::move(row)); }
};

// Stands in for the view's layer-state array.
struct RecordingLayerStates {
    struct Entry {
        ObjectHandle handle;
        uint8_t visible;
        uint8_t locked;
    };
    std::vector<Entry> entries;
    // Lets a test check that the states were cleared exactly once before they were refilled.
    int removeAllCalls = 0;
    void RemoveAll()
    {
        entries.clear();
        ++removeAllCalls;
    }
    void Add(ObjectHandle handle, uint8_t visible, uint8_t locked) { entries.push_back({handle, visible, locked}); }
};

class LayerTest : public CurrentDrawingTest {
protected:
    LayerTest() { RegisterTestEntities(); }

    // A list holding layers of the given names, in order.
    static std::unique_ptr<GxLayerList> ListOf(std::initializer_list<const char*> names)
    {
        // Each AddNewLayer draws the next handle from Database, so the layers get rising handles
        // in the order of names.
        auto list = std::make_unique<GxLayerList>();
        for (const char* name : names)
            list->AddNewLayer()->SetName(name);
        return list;
    }
    static std::vector<std::string> Names(const GxLayerList& list)
    {
        std::vector<std::string> names;
        for (const GxLayer* layer : list)
            names.push_back(layer->Name());
        return names;
    }
};
}

TEST_F(LayerTest, NewLayerHasItsDefaults)
{
    // The constructor takes its handle from the database counter, so this layer gets handle 20.
    Database().SetNextHandle(ObjectHandle(20));
    const GxLayer layer;
    EXPECT_EQ(layer.Handle().Value(), 20u);
    EXPECT_EQ(layer.Color(), 0x0000FFu);
    EXPECT_EQ(layer.ColorIndex(), 7);
    EXPECT_EQ(layer.Name(), "");
    EXPECT_TRUE(layer.IsVisible());
    EXPECT_FALSE(layer.IsLocked());
    // A lone layer counts as one object; a list adds its layers to its own count, as in
    // ListOwnsItsLayersAndGrowsBySixteen.
    EXPECT_EQ(layer.CountObjects(), 1);
    EXPECT_TRUE(layer.IsKindOf(&GxObject::classDescriptor));
    // A layer is a GxObject but not a drawable GxEntity.
    EXPECT_FALSE(layer.IsKindOf(&GxEntity::classDescriptor));
}

TEST_F(LayerTest, LayersAreFoundByNameWithoutRegardToCase)
{
    // The lookup of "EBENE-ä" below shows that case folding covers that non-ASCII letter as well
    // as ASCII.
    auto list = ListOf({"0", "dim", "Ebene-Ä"});
    GxLayer* dim = list->At(1);
    EXPECT_EQ(list->FindLayer("DIM"), dim);
    EXPECT_EQ(list->FindLayer("dim"), dim);
    EXPECT_EQ(list->FindLayer("EBENE-ä"), list->At(2));
    // There is no prefix matching, and an empty name finds nothing.
    EXPECT_EQ(list->FindLayer("di"), nullptr);
    EXPECT_EQ(list->FindLayer(""), nullptr);

    // When a layer already matches without regard to case, GetOrCreateLayer returns it and adds
    // nothing, so Count stays 3.
    EXPECT_EQ(list->GetOrCreateLayer("Dim"), dim);
    EXPECT_EQ(list->Count(), 3);
    GxLayer* created = list->GetOrCreateLayer("Holes");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(list->Count(), 4);
    EXPECT_EQ(created->Name(), "Holes");
    EXPECT_EQ(list->FindLayer("HOLES"), created);
    EXPECT_EQ(list->FindByHandle(created->Handle()), created);
    EXPECT_EQ(list->FindByHandle(ObjectHandle(9999)), nullptr);
}

TEST_F(LayerTest, ListOwnsItsLayersAndGrowsBySixteen)
{
    GxLayerList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.CountObjects(), 1);
    // Add(nullptr) reports success but stores nothing.
    EXPECT_TRUE(list.Add(nullptr));
    EXPECT_EQ(list.Count(), 0);
    GxLayer* layer = list.AddNewLayer();
    ASSERT_NE(layer, nullptr);
    // AddNewLayer makes the list the layer's owner.
    EXPECT_EQ(layer->Owner(), &list);
    // The first allocation holds 16 slots. The 16th layer fills them and triggers growth to 32.
    EXPECT_EQ(list.Capacity(), 16);
    for (int i = 0; i < 15; ++i)
        list.AddNewLayer();
    EXPECT_EQ(list.Capacity(), 32);  // growth leaves a free slot
    // The count is the list itself plus its 16 layers.
    EXPECT_EQ(list.CountObjects(), 17);
}

TEST_F(LayerTest, LayerCopyFromTakesEverythingButTheColourIndex)
{
    GxLayer source;
    source.SetName("cut");
    source.SetColor(0x112233);
    source.SetColorIndex(3);
    source.SetVisible(false);
    source.SetLocked(true);
    GxLayer target;
    // CopyFrom takes the source handle along with the name, colour and flags, but leaves the
    // target's colour index at its default of 7.
    target.CopyFrom(source);
    EXPECT_EQ(target.Handle(), source.Handle());
    EXPECT_EQ(target.Name(), "cut");
    EXPECT_EQ(target.Color(), 0x112233u);
    EXPECT_EQ(target.ColorIndex(), 7);
    EXPECT_FALSE(target.IsVisible());
    EXPECT_TRUE(target.IsLocked());

    // Clone does not keep the source handle: the copy takes the next handle from the database.
    const ObjectHandle next = Database().NextHandle();
    std::unique_ptr<GxObject> clone = source.Clone();
    EXPECT_EQ(clone->Handle(), next);
    EXPECT_EQ(static_cast<GxLayer&>(*clone).Name(), "cut");
}

TEST_F(LayerTest, ListCopyFromMatchesLayersByHandle)
{
    // The source holds handles 10 and 11, the target 10 and 12, so one layer is shared, one is new
    // and one goes away.
    GxLayerList source;
    GxLayer* s10 = source.AddNewLayer();
    GxLayer* s11 = source.AddNewLayer();
    s10->SetHandle(ObjectHandle(10));
    s10->SetName("ten, renamed");
    s11->SetHandle(ObjectHandle(11));
    s11->SetName("eleven");
    s11->SetLocked(true);

    GxLayerList target;
    GxLayer* t10 = target.AddNewLayer();
    GxLayer* t12 = target.AddNewLayer();
    t10->SetHandle(ObjectHandle(10));
    t10->SetName("ten");
    t12->SetHandle(ObjectHandle(12));
    t12->SetName("twelve");

    // Matching is by handle. Layer 10 is updated in place and keeps its object, 11 arrives as a
    // new copy owned by the target, and 12 is set aside rather than deleted.
    target.CopyFrom(source);
    ASSERT_EQ(target.Count(), 2);
    EXPECT_EQ(target.At(0), t10);  // updated in place
    EXPECT_EQ(t10->Name(), "ten, renamed");
    EXPECT_NE(target.At(1), s11);  // a copy with the source's handle
    EXPECT_EQ(target.At(1)->Handle().Value(), 11u);
    EXPECT_EQ(target.At(1)->Name(), "eleven");
    EXPECT_TRUE(target.At(1)->IsLocked());
    EXPECT_EQ(target.At(1)->Owner(), &target);
    // Layer 12 left the list but still exists for the entities that point at it.
    EXPECT_EQ(target.FindByHandle(ObjectHandle(12)), nullptr);
    EXPECT_EQ(target.SetAsideCount(), 1);
    EXPECT_EQ(t12->Name(), "twelve");

    // Restoring a list that holds 12 again brings back the same object.
    GxLayerList older;
    // Through CopyFrom the first layer takes handle 10 from t10, so the restore below matches 10
    // again.
    older.AddNewLayer()->CopyFrom(*t10);
    GxLayer* o12 = older.AddNewLayer();
    o12->SetHandle(ObjectHandle(12));
    o12->SetName("twelve, again");
    // This swaps the roles: 11 now goes aside, while 12 comes back as the same object t12, updated
    // and owned by the target again.
    target.CopyFrom(older);
    EXPECT_EQ(target.SetAsideCount(), 1);  // 11 went aside
    EXPECT_EQ(target.FindByHandle(ObjectHandle(12)), t12);
    EXPECT_EQ(t12->Name(), "twelve, again");
    EXPECT_EQ(t12->Owner(), &target);
}

TEST_F(LayerTest, ListCloneHoldsCopiesWithTheSameHandles)
{
    auto list = ListOf({"0", "dim"});
    std::unique_ptr<GxObject> clone = list->Clone();
    const auto& copy = static_cast<const GxLayerList&>(*clone);
    // The list clone gets a new handle, but the cloned layers keep their handles while being
    // distinct objects.
    EXPECT_NE(copy.Handle(), list->Handle());
    ASSERT_EQ(copy.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(copy.At(i), list->At(i));
        EXPECT_EQ(copy.At(i)->Handle(), list->At(i)->Handle());
        EXPECT_EQ(copy.At(i)->Name(), list->At(i)->Name());
    }
}

TEST_F(LayerTest, MoveDefaultsToFront)
{
    struct Case {
        std::initializer_list<const char*> before;
        std::vector<std::string> after;
    };
    // Going by these rows, "0" and "dim" are default names, matched without regard to case. "0"
    // goes first even when it stood last, other layers keep their relative order, and lists
    // without defaults stay as they were.
    const Case cases[] = {
        {{"dim", "x", "0"}, {"0", "dim", "x"}},
        {{"x", "DIM", "0"}, {"0", "DIM", "x"}},
        {{"0", "dim", "x"}, {"0", "dim", "x"}},
        {{"a", "b", "c"}, {"a", "b", "c"}},
        {{"dim"}, {"dim"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        auto list = ListOf(c.before);
        list->MoveDefaultsToFront(kDefaultLayerNames);
        EXPECT_EQ(Names(*list), c.after);
    }
}

TEST_F(LayerTest, RemoveDeleteAndSort)
{
    auto list = ListOf({"b", "A", "c", "d"});
    GxLayer* a = list->At(1);
    // The caller owns the removed layer and must delete it.
    list->RemoveLayer(a);  // the last layer moves into its place
    EXPECT_EQ(Names(*list), (std::vector<std::string>{"b", "d", "c"}));
    delete a;  // it became ours

    // DeleteByName matches without regard to case and frees the layer, so a second attempt finds
    // nothing and returns false.
    EXPECT_TRUE(list->DeleteByName("D"));
    EXPECT_EQ(Names(*list), (std::vector<std::string>{"b", "c"}));
    EXPECT_FALSE(list->DeleteByName("d"));
    EXPECT_TRUE(list->DeleteByHandle(list->At(0)->Handle()));
    EXPECT_EQ(Names(*list), (std::vector<std::string>{"c"}));
    EXPECT_FALSE(list->DeleteByHandle(ObjectHandle(12345)));

    auto unsorted = ListOf({"walls", "Doors", "0", "axes", "Dim"});
    // Sorting ignores case ("axes" < "Dim" < "Doors" < "walls"), and "0" sorts ahead of the
    // letters.
    unsorted->SortByName();
    EXPECT_EQ(Names(*unsorted), (std::vector<std::string>{"0", "axes", "Dim", "Doors", "walls"}));
}

TEST_F(LayerTest, TreeRowsShowNameAndFlags)
{
    auto list = ListOf({"0", "hidden"});
    list->At(1)->SetVisible(false);
    list->At(1)->SetLocked(true);
    RecordingTreeList tree;
    // Adds one root row per layer, in list order.
    list->AddTreeRows(tree);
    ASSERT_EQ(tree.rows.size(), 2u);

    const std::vector<std::string> trueFalse{"True", "False"};
    const TreeListRowData& visible = *tree.rows[0];
    EXPECT_EQ(visible.owner, list->At(0));
    EXPECT_EQ(visible.text, "0");
    // Column 0 holds the name with cell kind 1, while columns 1 and 2 hold visible and locked with
    // cell kind 3. Their texts sit at sub-item indices 0 and 1, so index 2 throws.
    EXPECT_EQ(visible.picture, 3);
    EXPECT_EQ(visible.cellKinds, (std::map<int32_t, int32_t>{{0, 1}, {1, 3}, {2, 3}}));
    EXPECT_EQ(visible.GetSubItemText(0), "True");
    EXPECT_EQ(visible.GetSubItemText(1), "False");
    EXPECT_THROW(visible.GetSubItemText(2), std::out_of_range);
    // Only the two flag columns offer the True/False choices; the name column has no options.
    EXPECT_EQ(visible.options.at(1), trueFalse);
    EXPECT_EQ(visible.options.at(2), trueFalse);
    EXPECT_EQ(visible.options.count(0), 0u);

    const TreeListRowData& hidden = *tree.rows[1];
    EXPECT_EQ(hidden.owner, list->At(1));
    EXPECT_EQ(hidden.text, "hidden");
    EXPECT_EQ(hidden.subItemTexts, (std::vector<std::string>{"False", "True"}));
}

TEST_F(LayerTest, FillLayerStatesReplacesTheStates)
{
    auto list = ListOf({"0", "dim", "locked"});
    list->At(1)->SetVisible(false);
    list->At(2)->SetLocked(true);
    RecordingLayerStates states;
    // This stale entry must disappear: FillLayerStates calls RemoveAll once, then adds one entry
    // per layer in list order.
    states.Add(ObjectHandle(999), 1, 1);
    list->FillLayerStates(states);
    EXPECT_EQ(states.removeAllCalls, 1);
    ASSERT_EQ(states.entries.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(states.entries[i].handle, list->At(i)->Handle());
    EXPECT_EQ(states.entries[0].visible, 1);
    EXPECT_EQ(states.entries[0].locked, 0);
    EXPECT_EQ(states.entries[1].visible, 0);
    EXPECT_EQ(states.entries[2].locked, 1);
}

TEST_F(LayerTest, LayerRecordLayout)
{
    GxLayer layer;
    layer.SetHandle(ObjectHandle(0x1234));
    layer.SetColor(0x00A0B0C0);
    layer.SetColorIndex(-2);
    layer.SetName("Ä1");
    layer.SetVisible(false);
    layer.SetLocked(true);
    // Colour 0x00A0B0C0 is written low byte first (C0 B0 A0 00). Index -2 is written as the 16-bit
    // FE FF, also low byte first. The name's UTF-8 bytes follow, then one byte each for visible
    // and locked.
    EXPECT_EQ(SaveBytes(layer), ByteList({0x01, 0x12, 0x34,           // handle, compact
                                          0xFF,                        // no owner
                                          0xC0, 0xB0, 0xA0, 0x00,      // colour
                                          0xFE, 0xFF,                  // colour index
                                          0xC3, 0x84, '1', 0x00,       // name, UTF-8, zero-terminated
                                          0x00, 0x01}));               // visible, locked
}

TEST_F(LayerTest, LayerListRecordRoundTrip)
{
    auto list = ListOf({"0", "dim", "Gravur"});
    list->At(1)->SetColor(0x005000);
    list->At(2)->SetColorIndex(3);
    list->At(2)->SetVisible(false);
    list->At(2)->SetLocked(true);
    // WriteRecords stores the list and its layer records together with the tables. Reading the
    // list by handle then loads the layers and sets the loaded list as their owner.
    const std::vector<uint8_t> bytes = WriteRecords(Database(), {list.get()});

    ProjectArchive reader(&Database());
    reader.OpenMemoryForReading(bytes);
    ASSERT_TRUE(reader.ReadTables());
    std::unique_ptr<GxObject> loaded(reader.GetObject(list->Handle()));
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->IsKindOf(&GxLayerList::classDescriptor));
    const auto& copy = static_cast<const GxLayerList&>(*loaded);
    ASSERT_EQ(copy.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const GxLayer& original = *list->At(i);
        const GxLayer& layer = *copy.At(i);
        EXPECT_EQ(layer.Handle(), original.Handle());
        EXPECT_EQ(layer.Name(), original.Name());
        EXPECT_EQ(layer.Color(), original.Color());
        EXPECT_EQ(layer.ColorIndex(), original.ColorIndex());
        EXPECT_EQ(layer.IsVisible(), original.IsVisible());
        EXPECT_EQ(layer.IsLocked(), original.IsLocked());
        EXPECT_EQ(layer.Owner(), &copy);
    }
}

TEST_F(LayerTest, LayerListLoadSkipsWhatIsNoLayer)
{
    auto list = ListOf({"0", "dim"});
    GxBlock block;                         // not a layer
    const ObjectHandle missing(0xABCDEF);  // no record at all
    ProjectArchive writer(&Database());
    writer.OpenMemoryForWriting();
    ASSERT_TRUE(writer.BeginObject(*list));
    ASSERT_TRUE(list->GxObject::Save(writer));
    // Five handles are listed: layer 0, the block, a handle with no record, layer 0 again, and
    // layer 1.
    ASSERT_TRUE(writer.WriteU32(5));
    for (ObjectHandle handle : {list->At(0)->Handle(), block.Handle(), missing, list->At(0)->Handle(),
                                list->At(1)->Handle()})
        ASSERT_TRUE(writer.WriteCompactHandle(handle));
    ASSERT_TRUE(list->At(0)->WriteRecord(writer));
    ASSERT_TRUE(list->At(1)->WriteRecord(writer));
    ASSERT_TRUE(block.WriteRecord(writer));
    ASSERT_TRUE(writer.WriteTables());

    ProjectArchive reader(&Database());
    reader.OpenMemoryForReading(writer.Bytes());
    ASSERT_TRUE(reader.ReadTables());
    std::unique_ptr<GxObject> loaded(reader.GetObject(list->Handle()));
    ASSERT_NE(loaded, nullptr);
    const auto& copy = static_cast<const GxLayerList&>(*loaded);
    // The block, the missing handle and the repeated layer are skipped.
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.At(0)->Name(), "0");
    EXPECT_EQ(copy.At(1)->Name(), "dim");
    // The reader loaded the block while resolving the handles, but no list took it, so the test
    // frees it.
    delete reader.GetObject(block.Handle());  // loaded on the way, owned by nobody
}

TEST_F(LayerTest, DamagedLayerRecordsFailToLoad)
{
    GxLayer layer;
    layer.SetName("cut");
    const std::vector<uint8_t> full = SaveBytes(layer);
    // Every proper prefix of a valid record, including the empty one, must fail to load.
    for (size_t length = 0; length < full.size(); ++length) {
        ProjectArchive reader(&Database());
        reader.OpenMemoryForReading(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(length)));
        GxLayer target;
        EXPECT_FALSE(target.Load(reader)) << length;
    }

    // A list whose count cannot fit in what follows.
    GxLayerList list;
    ProjectArchive writer(nullptr);
    writer.OpenMemoryForWriting();
    ASSERT_TRUE(list.GxObject::Save(writer));
    // A count of 0xFFFFFFF0 followed by only one handle must make Load fail and leave the list
    // empty, with no layers partly read.
    ASSERT_TRUE(writer.WriteU32(0xFFFFFFF0));
    ASSERT_TRUE(writer.WriteCompactHandle(ObjectHandle(1)));
    ProjectArchive reader(&Database());
    reader.OpenMemoryForReading(writer.Bytes());
    GxLayerList target;
    EXPECT_FALSE(target.Load(reader));
    EXPECT_EQ(target.Count(), 0);
}
