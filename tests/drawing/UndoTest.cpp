/*
 * Exercises undo and redo: UndoHistory keeps a list of records with a current position, pushing a
 * step destroys the undone tail, and open groups gather pushes into one step. UndoGroup,
 * EntityUndoRecord, LayerUndoRecord and ImageUndoRecord are pushed through the DrawingDatabase and
 * checked against the block, the recording device, the view and the temp folder. LoggingRecord
 * writes its undo, redo and destruction into a vector the fixture owns, so order and ownership can
 * be read off the log. ImageUndoTest points the temp folder at a scratch directory to count the
 * files records park there.
 */
#include "EntityDrawing.h"

#include "common/ScratchDir.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/EntityUndoRecord.h"
#include "drawing/GxBlock.h"
#include "drawing/GxCircle.h"
#include "drawing/GxImage.h"
#include "drawing/GxLayer.h"
#include "drawing/GxLayerList.h"
#include "drawing/GxLine.h"
#include "drawing/ImageUndoRecord.h"
#include "drawing/LayerUndoRecord.h"
#include "drawing/UndoGroup.h"
#include "drawing/UndoHistory.h"
#include "shell/TempFolder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {
// A record that logs its undo and redo calls and its destruction.
class LoggingRecord : public UndoRecord {
public:
    // Logs under its name so the order of undo and redo calls, and when the history deletes a
    // record, can be read from one shared vector.
    LoggingRecord(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log)
    {
        // The history reports this label from Undo and Redo and through Current()->label.
        label = name_;
    }
    ~LoggingRecord() override { log_.push_back("~" + name_); }
    bool Undo(DrawingDatabase&) override
    {
        log_.push_back("undo " + name_);
        return true;
    }
    bool Redo(DrawingDatabase&) override
    {
        log_.push_back("redo " + name_);
        return true;
    }

private:
    std::string name_;
    // Held by reference: the vector has to outlive every record that logs into it.
    std::vector<std::string>& log_;
};

class UndoTest : public EntityDrawingTest {
protected:
    UndoTest() { Database().New(); }
    // The records log into log_, which goes before the drawing does.
    ~UndoTest() override { Database().Undo().Clear(); }

    // Returns a raw pointer; Push, PushUndo or UndoGroup::Add takes it over, and the log shows
    // those delete it.
    LoggingRecord* Record(const char* name) { return new LoggingRecord(name, log_); }
    UndoHistory& History() { return Database().Undo(); }

    GxLine* AddLine(const Point2d& start, const Point2d& end)
    {
        auto* line = new GxLine(start, end);
        // The layer is set before the entity joins the block, and the redraw puts it on the
        // recording device, where later checks look for it.
        Database().AssignCurrentLayer(line);
        EXPECT_TRUE(Database().CurrentBlock()->AddEntity(line));
        Database().RedrawEntity(line->Handle());
        return line;
    }
    // Null when the current block has no entity with the handle.
    GxEntity* Find(ObjectHandle handle) { return Database().CurrentBlock()->FindEntity(handle); }

    std::vector<std::string> log_;
};
}

TEST_F(UndoTest, ANewStepDropsTheRedoTail)
{
    std::string label;
    // On an empty history both directions report false.
    EXPECT_FALSE(History().Undo(label));
    EXPECT_FALSE(History().Redo(label));

    History().Push(Record("A"));
    History().Push(Record("B"));
    ASSERT_TRUE(History().Undo(label));
    EXPECT_EQ(label, "B");
    // Current is the newest step still applied, so after undoing B it is A.
    EXPECT_EQ(History().Current()->label, "A");
    History().Push(Record("C"));
    // Pushing C deleted the undone B: the redo tail is destroyed, not kept.
    EXPECT_EQ(log_, (std::vector<std::string>{"undo B", "~B"}));
    EXPECT_FALSE(History().Redo(label));  // nothing after C

    // Back to the start, then a new step: the whole old history goes.
    ASSERT_TRUE(History().Undo(label));
    EXPECT_EQ(label, "C");
    ASSERT_TRUE(History().Undo(label));
    EXPECT_EQ(label, "A");
    // With every step undone Current is null and a further Undo fails.
    EXPECT_EQ(History().Current(), nullptr);
    EXPECT_FALSE(History().Undo(label));
    log_.clear();
    History().Push(Record("D"));
    // The whole old list is destroyed oldest first, and D becomes the first step.
    EXPECT_EQ(log_, (std::vector<std::string>{"~A", "~C"}));
    EXPECT_EQ(History().First()->label, "D");
    History().Push(nullptr);  // ignored
    EXPECT_EQ(History().Current()->label, "D");
}

TEST_F(UndoTest, RedoFromTheStartRedoesTheFirstStep)
{
    History().Push(Record("A"));
    History().Push(Record("B"));
    std::string label;
    ASSERT_TRUE(History().Undo(label));
    ASSERT_TRUE(History().Undo(label));
    log_.clear();
    // With Current null, Redo applies First, then moves forward one step per call.
    ASSERT_TRUE(History().Redo(label));
    EXPECT_EQ(label, "A");
    ASSERT_TRUE(History().Redo(label));
    EXPECT_EQ(label, "B");
    EXPECT_FALSE(History().Redo(label));
    EXPECT_EQ(log_, (std::vector<std::string>{"redo A", "redo B"}));
}

TEST_F(UndoTest, DropLastAndClear)
{
    History().Push(Record("A"));
    History().Push(Record("B"));
    History().Push(Record("C"));
    std::string label;
    ASSERT_TRUE(History().Undo(label));  // C is the redo tail
    History().DropLast();                // C, then B
    // DropLast deletes the undone C, then the current B without calling its Undo, leaving A
    // current.
    EXPECT_EQ(log_, (std::vector<std::string>{"undo C", "~C", "~B"}));
    EXPECT_EQ(History().Current()->label, "A");
    History().DropLast();
    EXPECT_EQ(History().Current(), nullptr);
    EXPECT_EQ(History().First(), nullptr);
    History().Push(Record("D"));
    // Clear deletes the records, applied or not.
    History().Clear();
    EXPECT_EQ(History().First(), nullptr);
    EXPECT_EQ(log_.back(), "~D");
}

TEST_F(UndoTest, GroupsUndoNewestFirstAndRedoOldestFirst)
{
    auto* group = new UndoGroup();
    group->label = "COPY";
    group->Add(Record("A"));
    group->Add(Record("B"));
    // A null child is skipped: the log below holds only A and B.
    group->Add(nullptr);
    Database().PushUndo(group);
    std::string label;
    ASSERT_TRUE(History().Undo(label));
    // The group's label, not a child's, is what Undo reports.
    EXPECT_EQ(label, "COPY");
    ASSERT_TRUE(History().Redo(label));
    EXPECT_EQ(log_, (std::vector<std::string>{"undo B", "undo A", "redo A", "redo B"}));

    // The command's own Undo keyword: the newest child undone and removed.
    UndoGroup running;
    running.Add(Record("X"));
    running.Add(Record("Y"));
    log_.clear();
    // Newest gives the child without taking it; RemoveLast then deletes it, as the ~Y entry shows.
    running.Newest()->Undo(Database());
    running.RemoveLast();
    EXPECT_EQ(log_, (std::vector<std::string>{"undo Y", "~Y"}));
    // X is the only child left, so Newest and Oldest agree before the second removal.
    EXPECT_EQ(running.Newest(), running.Oldest());
    running.RemoveLast();
    EXPECT_TRUE(running.IsEmpty());

    // An open history group collects pushes until it ends, then is one step.
    log_.clear();
    History().BeginGroup();
    Database().PushUndo(Record("P"));
    Database().PushUndo(Record("Q"));
    // While the group is open the pushes are not steps yet: Current is still COPY.
    EXPECT_EQ(History().Current()->label, "COPY");
    History().EndGroup();
    ASSERT_TRUE(History().Undo(label));
    // The closed group undoes as one step, newest push first.
    EXPECT_EQ(log_, (std::vector<std::string>{"undo Q", "undo P"}));
}

TEST_F(UndoTest, PushMarksTheDrawingModified)
{
    EXPECT_FALSE(Database().IsModified());
    Database().PushUndo(Record("A"));
    // PushUndo alone sets the modified flag.
    EXPECT_TRUE(Database().IsModified());

    // A database outside any engine: modified, no engine touched.
    DrawingDatabase loose;
    // A database of its own, outside the fixture's engine, still takes the record and marks itself
    // modified.
    loose.PushUndo(new LoggingRecord("L", log_));
    EXPECT_TRUE(loose.IsModified());
}

TEST_F(UndoTest, AddedEntitiesGoOnUndoAndComeBackOnRedo)
{
    GxLine* line = AddLine(Point2d(0, 0), Point2d(5, 5));
    const ObjectHandle handle = line->Handle();
    auto* record = new EntityUndoRecord();
    record->label = "LINE";
    // kAdded: undoing removes the entity, redoing puts it back.
    record->AddEntity(line, EntityUndoRecord::kAdded);
    Database().PushUndo(record);
    ASSERT_NE(Device().Find(handle), nullptr);

    std::string label;
    ASSERT_TRUE(History().Undo(label));
    EXPECT_EQ(label, "LINE");
    EXPECT_EQ(Find(handle), nullptr);
    EXPECT_EQ(Device().Find(handle), nullptr);
    // Undo takes the line out of the block, off the device and out of the view's display records.
    EXPECT_EQ(View().FindDisplayRecord(handle), nullptr);

    ASSERT_TRUE(History().Redo(label));
    auto* back = static_cast<GxLine*>(Find(handle));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->End(), Point2d(5, 5));
    // The restored line keeps its layer and block.
    EXPECT_EQ(back->Layer(), Database().CurrentLayer());
    EXPECT_EQ(back->Block(), Database().CurrentBlock());
    EXPECT_NE(Device().Find(handle), nullptr);  // drawn again
    ASSERT_NE(View().FindDisplayRecord(handle), nullptr);
    EXPECT_EQ(View().FindDisplayRecord(handle)->ClassName(), "GxLine");
}

TEST_F(UndoTest, ErasedEntitiesComeBackOnUndo)
{
    GxLine* line = AddLine(Point2d(1, 1), Point2d(2, 2));
    const ObjectHandle handle = line->Handle();
    auto* record = new EntityUndoRecord();
    record->AddEntity(line, EntityUndoRecord::kDeleted);  // recorded before the erase
    Database().EraseEntity(handle);
    Database().PushUndo(record);
    ASSERT_EQ(Find(handle), nullptr);

    std::string label;
    ASSERT_TRUE(History().Undo(label));
    ASSERT_NE(Find(handle), nullptr);
    EXPECT_EQ(static_cast<GxLine*>(Find(handle))->Start(), Point2d(1, 1));
    EXPECT_NE(Device().Find(handle), nullptr);
    // The record can be applied again and again: redo erases the line, a second undo restores it.
    ASSERT_TRUE(History().Redo(label));
    EXPECT_EQ(Find(handle), nullptr);
    ASSERT_TRUE(History().Undo(label));
    EXPECT_NE(Find(handle), nullptr);
}

// Undo and redo put back and take away many entities between kept ones at once; the entity array
// stays sorted and the display follows.
TEST_F(UndoTest, ManyErasedEntitiesBetweenKeptOnesComeBackInOrder)
{
    std::vector<ObjectHandle> all;
    for (int i = 0; i < 200; ++i)
        all.push_back(AddLine(Point2d(i, 0), Point2d(i, 5))->Handle());
    HandleArray doomed;
    // Every even index, 100 of the 200 lines, is erased; the odd ones stay between them.
    for (size_t i = 0; i < all.size(); i += 2)
        doomed.Add(all[i]);
    auto* record = new EntityUndoRecord();
    // Records by handle, looking each one up in the drawing.
    record->AddEntities(doomed, Database(), EntityUndoRecord::kDeleted);
    Database().EraseEntities(doomed);
    Database().PushUndo(record);
    const auto handlesInBlock = [&] {
        std::vector<ObjectHandle> handles;
        for (const GxEntity* entity : Database().CurrentBlock()->Entities())
            handles.push_back(entity->Handle());
        return handles;
    };
    ASSERT_EQ(handlesInBlock().size(), 100u);

    std::string label;
    ASSERT_TRUE(History().Undo(label));
    // The restored lines go back between the kept ones, so the block's order matches creation
    // order exactly.
    EXPECT_EQ(handlesInBlock(), all);
    for (const ObjectHandle& handle : all)
        EXPECT_NE(Device().Find(handle), nullptr) << handle.Value();
    // all[10] is an even index, so this line came back from its copy with its geometry and block.
    EXPECT_EQ(static_cast<GxLine*>(Find(all[10]))->Start(), Point2d(10, 0));
    EXPECT_EQ(Find(all[10])->Block(), Database().CurrentBlock());

    ASSERT_TRUE(History().Redo(label));
    EXPECT_EQ(handlesInBlock().size(), 100u);
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(Device().Find(all[i]) == nullptr, i % 2 == 0) << i;
}

TEST_F(UndoTest, ChangedEntitiesSwapWithTheirCopy)
{
    GxLine* line = AddLine(Point2d(0, 0), Point2d(1, 0));
    GxLayer* walls = Database().LayerList()->GetOrCreateLayer("walls");
    const ObjectHandle handle = line->Handle();
    auto* record = new EntityUndoRecord();
    record->AddEntity(line, EntityUndoRecord::kModified);  // before the change
    line->SetEnd(Point2d(9, 9));
    line->SetLayer(walls);
    Database().PushUndo(record);

    std::string label;
    ASSERT_TRUE(History().Undo(label));
    auto* same = static_cast<GxLine*>(Find(handle));
    ASSERT_EQ(same, line);  // changed in place: pointers to it stay valid
    EXPECT_EQ(line->End(), Point2d(1, 0));
    // Undo swaps the copy's contents back into the same object, layer included.
    EXPECT_EQ(line->Layer(), Database().CurrentLayer());
    EXPECT_EQ(line->Block(), Database().CurrentBlock());
    ASSERT_TRUE(History().Redo(label));
    EXPECT_EQ(line->End(), Point2d(9, 9));
    EXPECT_EQ(line->Layer(), walls);
    ASSERT_TRUE(History().Undo(label));
    EXPECT_EQ(line->End(), Point2d(1, 0));

    // An entity that no longer exists is skipped.
    Database().EraseEntity(handle);
    // Redo still reports success, and the erased line is not recreated.
    EXPECT_TRUE(History().Redo(label));
    EXPECT_EQ(Find(handle), nullptr);
}

TEST_F(UndoTest, AnEntityAddedAndErasedInOneRecordKeepsOneNode)
{
    GxLine* line = AddLine(Point2d(0, 0), Point2d(3, 0));
    const ObjectHandle handle = line->Handle();
    auto* record = new EntityUndoRecord();
    record->AddEntity(line, EntityUndoRecord::kAdded);
    line->SetEnd(Point2d(7, 7));  // changed after it was recorded: the copy keeps the first state
    record->AddEntity(line, EntityUndoRecord::kDeleted);
    Database().EraseEntity(handle);
    // The second AddEntity for the same handle updated the existing node's state instead of adding
    // one.
    ASSERT_EQ(record->Nodes().size(), 1u);
    EXPECT_EQ(record->Nodes().front().state, EntityUndoRecord::kDeleted);
    Database().PushUndo(record);

    std::string label;
    ASSERT_TRUE(History().Undo(label));
    ASSERT_NE(Find(handle), nullptr);
    // Undo restores the first recorded state, end (3, 0), not (7, 7).
    EXPECT_EQ(static_cast<GxLine*>(Find(handle))->End(), Point2d(3, 0));
}

TEST_F(UndoTest, RecordsByHandleAndDroppedNodes)
{
    GxLine* a = AddLine(Point2d(0, 0), Point2d(1, 0));
    GxLine* b = AddLine(Point2d(0, 1), Point2d(1, 1));
    EntityUndoRecord record;
    HandleArray handles;
    handles.Add(a->Handle());
    handles.Add(ObjectHandle(9999));  // no such entity: ignored, but counted
    handles.Add(b->Handle());
    // The return counts the handles passed, three, while only the two existing entities get nodes.
    EXPECT_EQ(record.AddEntities(handles, Database(), EntityUndoRecord::kModified), 3);
    ASSERT_EQ(record.Nodes().size(), 2u);
    EXPECT_EQ(record.Nodes().front().copy->Handle(), a->Handle());
    // The copy holds no layer pointer; its layer is kept as a handle, which is looked up again
    // when the entity is restored.
    EXPECT_EQ(record.Nodes().front().copy->Layer(), nullptr);
    EXPECT_EQ(record.Nodes().front().layerHandle, Database().CurrentLayer()->Handle());
    // A null entity adds no node.
    record.AddEntity(nullptr, EntityUndoRecord::kAdded);
    // DropEntity removes the node with that handle, leaving only b's.
    record.DropEntity(a->Handle());
    ASSERT_EQ(record.Nodes().size(), 1u);
    EXPECT_EQ(record.Nodes().front().handle, b->Handle());
}

TEST_F(UndoTest, ARestoredEntityWhoseLayerIsGoneHasNone)
{
    GxLayer* temporary = Database().LayerList()->GetOrCreateLayer("temporary");
    auto* line = new GxLine(Point2d(0, 0), Point2d(1, 1));
    line->SetLayer(temporary);
    // Added straight to the block with its own layer, without AssignCurrentLayer.
    Database().CurrentBlock()->AddEntity(line);
    const ObjectHandle handle = line->Handle();
    auto* record = new EntityUndoRecord();
    record->AddEntity(line, EntityUndoRecord::kDeleted);
    Database().EraseEntity(handle);
    Database().PushUndo(record);
    // The layer is deleted after the record was made, so its handle no longer resolves.
    Database().LayerList()->DeleteByName("temporary");

    std::string label;
    ASSERT_TRUE(History().Undo(label));
    ASSERT_NE(Find(handle), nullptr);
    // The restored line comes back with no layer rather than failing.
    EXPECT_EQ(Find(handle)->Layer(), nullptr);
}

TEST_F(UndoTest, LayerFlagsSwapWithTheSnapshot)
{
    GxLayerList& layers = *Database().LayerList();
    GxLayer* dim = layers.FindLayer("dim");
    auto* record = new LayerUndoRecord();
    record->label = "LAYER";
    // Snapshots the layers' flags now, before the change it will undo.
    record->CaptureFrom(layers);
    dim->SetVisible(false);
    Database().PushUndo(record);

    std::string label;
    ASSERT_TRUE(History().Undo(label));
    EXPECT_EQ(layers.FindLayer("dim"), dim);  // the same layer object, its flag back
    EXPECT_TRUE(dim->IsVisible());
    // The view's layer states follow the restored flag, 1 for visible and 0 for hidden.
    EXPECT_EQ(View().Transform().LayerStates().IsVisible(dim->Handle()), 1);
    ASSERT_TRUE(History().Redo(label));
    EXPECT_FALSE(dim->IsVisible());
    EXPECT_EQ(View().Transform().LayerStates().IsVisible(dim->Handle()), 0);
}

namespace {
class ImageUndoTest : public UndoTest {
protected:
    // Points the instance temp folder at the scratch directory so parked files can be counted; the
    // destructor restores the previous folder.
    ImageUndoTest()
    {
        previousFolder_ = GetTempFolder().InstanceFolder();
        GetTempFolder().SetInstanceFolder(temp_.Path());
    }
    ~ImageUndoTest() override { GetTempFolder().SetInstanceFolder(previousFolder_); }

    // A grey raster whose pixels all have the value.
    static void Paint(RasterImage& raster, int32_t width, int32_t height, uint8_t value)
    {
        // ASSERT in this void helper returns only from the helper, so the calling test keeps
        // running.
        ASSERT_TRUE(raster.Create(width, height, 8));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                raster.SetPixel(x, y, value);
    }
    // The database's background image; the fixture takes it to exist.
    GxImage& Background() { return *Database().BackgroundImage(); }
    // Counts the entries in the scratch temp folder.
    size_t TempFiles() const
    {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(temp_.Path()),
                                                 std::filesystem::directory_iterator()));
    }

    ScratchDir temp_;
    std::string previousFolder_;
};
}

TEST_F(ImageUndoTest, ReplacedPixelsComeBackFromTheParkedFile)
{
    Paint(Background().Raster(), 6, 4, 200);
    Background().fade = 80;
    auto* record = new ImageUndoRecord();
    // The true argument parks the current pixels in a file in the temp folder.
    ASSERT_TRUE(record->Capture(Background(), ImageUndoRecord::kImageChanged, true));
    ASSERT_TRUE(record->HasFile());
    EXPECT_FALSE(record->IsParkedInMemory());
    EXPECT_TRUE(std::filesystem::exists(record->FilePath()));
    const std::string firstFile = record->FilePath();
    Paint(Background().Raster(), 3, 3, 7);  // the change
    Background().fade = 50;
    Database().PushUndo(record);

    std::string label;
    ASSERT_TRUE(History().Undo(label));
    EXPECT_EQ(Background().Raster().Width(), 6);
    EXPECT_EQ(Background().Raster().GetPixel(5, 3), 200);
    EXPECT_EQ(Background().fade, 80);
    EXPECT_FALSE(std::filesystem::exists(firstFile));  // given up once the raster was back
    ASSERT_TRUE(record->HasFile());                      // now holding the changed pixels
    EXPECT_EQ(TempFiles(), 1u);

    // Redo brings back the 3 by 3 raster and the fade of 50 from that file.
    ASSERT_TRUE(History().Redo(label));
    EXPECT_EQ(Background().Raster().Width(), 3);
    EXPECT_EQ(Background().Raster().GetPixel(2, 2), 7);
    EXPECT_EQ(Background().fade, 50);

    // Destroying the record deletes its file.
    History().Clear();
    EXPECT_EQ(TempFiles(), 0u);
}

TEST_F(ImageUndoTest, AChangeThatKeptThePixelsParksNothing)
{
    Paint(Background().Raster(), 4, 4, 9);
    Background().insertion = Point2d(1, 1);
    auto* record = new ImageUndoRecord();
    // With false nothing is parked: the record keeps only the state beside the pixels, and notes
    // that a raster was there.
    ASSERT_TRUE(record->Capture(Background(), ImageUndoRecord::kImageChanged, false));
    EXPECT_FALSE(record->HasFile());
    EXPECT_TRUE(record->HadRaster());
    EXPECT_EQ(TempFiles(), 0u);
    Background().insertion = Point2d(5, 5);  // a move
    Database().PushUndo(record);

    std::string label;
    ASSERT_TRUE(History().Undo(label));
    EXPECT_EQ(Background().insertion, Point2d(1, 1));
    // The raster stays as it was, since only the insertion point was swapped.
    EXPECT_EQ(Background().Raster().Width(), 4);
    ASSERT_TRUE(History().Redo(label));
    EXPECT_EQ(Background().insertion, Point2d(5, 5));
    EXPECT_EQ(TempFiles(), 0u);
}

TEST_F(ImageUndoTest, UndoOfALoadedImageTakesTheRasterAwayAndRedoBringsItBack)
{
    auto* record = new ImageUndoRecord();
    ASSERT_TRUE(record->Capture(Background(), ImageUndoRecord::kImageLoaded, true));  // no raster yet
    EXPECT_FALSE(record->HasFile());
    EXPECT_FALSE(record->HadRaster());
    Paint(Background().Raster(), 5, 2, 33);  // the load
    Database().PushUndo(record);

    std::string label;
    ASSERT_TRUE(History().Undo(label));
    // Undoing the load removes the raster and parks it in a file, so redo can bring it back.
    EXPECT_FALSE(Background().HasRaster());
    EXPECT_TRUE(record->HasFile());
    EXPECT_EQ(record->ChangeKind(), ImageUndoRecord::kImageLoaded);
    ASSERT_TRUE(History().Redo(label));
    ASSERT_TRUE(Background().HasRaster());
    EXPECT_EQ(Background().Raster().Width(), 5);
    EXPECT_EQ(Background().Raster().GetPixel(4, 1), 33);
}

TEST_F(ImageUndoTest, AMissingParkedFileChangesNothing)
{
    Paint(Background().Raster(), 4, 4, 1);
    auto* record = new ImageUndoRecord();
    ASSERT_TRUE(record->Capture(Background(), ImageUndoRecord::kImageChanged, true));
    Paint(Background().Raster(), 2, 2, 2);
    Database().PushUndo(record);
    // Deleting the parked file leaves the record unable to restore.
    std::filesystem::remove(record->FilePath());

    std::string label;
    // Undo fails and the raster stays as the change left it.
    EXPECT_FALSE(History().Undo(label));
    EXPECT_EQ(Background().Raster().Width(), 2);
    EXPECT_EQ(Background().Raster().GetPixel(1, 1), 2);

    // A damaged file as well.
    History().Clear();
    auto* damaged = new ImageUndoRecord();
    ASSERT_TRUE(damaged->Capture(Background(), ImageUndoRecord::kImageChanged, true));
    QFile file(QString::fromStdString(damaged->FilePath()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Overwrites the parked file with bytes that are no raster.
    file.write("garbage!");
    file.close();
    Paint(Background().Raster(), 3, 3, 3);
    Database().PushUndo(damaged);
    EXPECT_FALSE(History().Undo(label));
    EXPECT_EQ(Background().Raster().Width(), 3);
    EXPECT_TRUE(std::filesystem::exists(damaged->FilePath()));  // kept: nothing replaced it
}

TEST_F(ImageUndoTest, WithoutAWritableFolderTheRasterIsKeptInMemory)
{
    // A folder that does not exist: nothing can be written there.
    GetTempFolder().SetInstanceFolder(temp_.File("no/such/folder"));
    Paint(Background().Raster(), 4, 3, 77);
    auto* record = new ImageUndoRecord();
    ASSERT_TRUE(record->Capture(Background(), ImageUndoRecord::kImageChanged, true));
    // The raster is then kept in memory, and undo and redo work from that.
    EXPECT_TRUE(record->IsParkedInMemory());
    Paint(Background().Raster(), 1, 1, 0);
    Database().PushUndo(record);

    std::string label;
    ASSERT_TRUE(History().Undo(label));
    EXPECT_EQ(Background().Raster().Width(), 4);
    EXPECT_EQ(Background().Raster().GetPixel(3, 2), 77);
    ASSERT_TRUE(History().Redo(label));
    EXPECT_EQ(Background().Raster().Width(), 1);
}
