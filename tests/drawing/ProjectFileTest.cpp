/*
 * Drives DrawingDatabase's SaveProjectFile and LoadProjectFile through real files in a scratch
 * folder. The tests check the header's fixed layout, that a saved drawing reopens unchanged and
 * saves again to the same bytes, and the result code, progress calls and message for each kind of
 * damage. Helpers build sample drawings, write files record by record with ProjectArchive, and
 * find records through the index and trailer so that single bytes can be patched. A load that
 * fails outright has to leave a new empty drawing; a partial load keeps the sound records,
 * replaces what was lost, explains it in LoadError, and what it kept has to save and reopen whole.
 * A save that fails, under a file size limit or with bad handles, has to leave the old file and
 * the folder as they were.
 */
#include "RecordingEngine.h"
#include "StoredProjectFile.h"
#include "TestEntities.h"

#include "common/AsymmetricFigure.h"
#include "common/FileSizeLimit.h"
#include "common/ScratchDir.h"
#include "display/ShxFontWriter.h"
#include "display/TextStyle.h"
#include "drawing/CCameraArraySim.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxArc.h"
#include "drawing/GxBlock.h"
#include "drawing/GxBlockList.h"
#include "drawing/GxCircle.h"
#include "drawing/GxDimension.h"
#include "drawing/GxDimStyle.h"
#include "drawing/GxImage.h"
#include "drawing/GxLayer.h"
#include "drawing/GxLayerList.h"
#include "drawing/GxLine.h"
#include "drawing/GxPolyPolygon.h"
#include "drawing/GxPolyline.h"
#include "drawing/GxText.h"
#include "drawing/ProjectArchive.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <functional>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
// Offsets of the header items.
constexpr size_t kVersionOffset = 9;
// The header is the 9-byte magic, a 16-bit version at 9, an 8-byte unit size at 11, then the unit
// name and its zero byte. With "Inch" the next-handle counter sits at 24 and ten doubles fill 32
// to 112, of which the last four, 80 to 112, are the view window.
constexpr size_t kViewWindowOffset = 80;
// The command settings follow the ten doubles and, with "Inch" as the unit, end here, where the
// four compact root handles begin.
constexpr size_t kRootsOffset = 162;
// How the message of a partial load begins when the damage cost no record.
const std::string kNothingLeftOut = "The file is damaged, though none of its records was left out: ";

// A path that cannot be opened gives an empty vector, so a missing file compares equal to an empty
// one.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return std::vector<uint8_t>(data.begin(), data.end());
}

// The bytes with the values written from offset `at` on.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t at, std::initializer_list<int> values)
{
    for (int v : values)
        bytes[at++] = static_cast<uint8_t>(v);
    return bytes;
}

// Truncate keeps a shorter file from ending in the tail of one written earlier under the same
// name. A failing ASSERT leaves only this helper, and the calling test goes on.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())),
              static_cast<qint64>(bytes.size()));
}

QStringList FolderEntries(const std::string& folder)
{
    // Hidden files are listed as well, so any file a save leaves behind, even a dot file, shows up
    // in the comparisons.
    return QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

template <class T>
T* Add(DrawingDatabase& database, std::unique_ptr<T> entity, GxLayer* layer)
{
    T* raw = entity.get();
    entity->SetLayer(layer);
    // The block takes ownership only when AddEntity accepts the entity; otherwise the unique_ptr
    // deletes it when the helper returns.
    if (database.CurrentBlock()->AddEntity(raw))
        entity.release();
    return raw;
}

class ProjectFileTest : public RecordingEngineTest {
protected:
    // The sample drawing's file bytes, saved with the unit "Inch": the header offsets the damage
    // tables patch are those of that unit name.
    std::vector<uint8_t> SavedSampleInInches()
    {
        MakeSampleDrawing();
        // MM would take 3 bytes with its zero byte instead of 5, moving every later header offset
        // back by 2.
        Database().SetUnit(25.4, "Inch");
        const std::string path = dir_.File("good.ksp");
        EXPECT_EQ(Database().SaveProjectFile(path), kProjectOk);
        return ReadFile(path);
    }

    // A drawing with lines, circles and arcs on three layers and changed settings, work area and unit.
    void MakeSampleDrawing()
    {
        DrawingDatabase& db = Database();
        db.New();
        GxLayer* walls = db.LayerList()->GetOrCreateLayer("walls");
        walls->SetColor(0x0000C0);
        walls->SetVisible(false);
        // Layer "0" exists in every new drawing, and so does the "dim" layer used below.
        GxLayer* zero = db.LayerList()->FindLayer("0");
        Add(db, std::make_unique<GxLine>(Point2d(0, 0), Point2d(10, 5)), zero)->SetLineWidth(0.5);
        Add(db, std::make_unique<GxCircle>(Point2d(3, 3), 2.5), walls)->SetColorIndex(3);
        auto* arc = Add(db, std::make_unique<GxArc>(Point2d(-1, 2), 4.0, 0.5, 2.5), walls);
        arc->SetColorIndex(-1);
        arc->SetRgb(0x00A0B0C0);
        Add(db, std::make_unique<GxLine>(Point2d(-5, -5), Point2d(-5, 7)), db.LayerList()->FindLayer("dim"));
        db.Settings().filletRadius = 2.25;
        db.Settings().chamferMethod = 1;
        db.Settings().circleRadius = 7.5;
        db.SetExtents(Point2d(-10, -20), Point2d(30, 40));
        db.SetWorkAreaCentre(Point2d(10, 10));
        db.SetUnit(1.0, "MM");
        db.View().Transform().ZoomWindow(Point2d(-50, -40), Point2d(150, 110));
    }

    void ExpectNewEmptyDrawing(const char* what)
    {
        DrawingDatabase& db = Database();
        ASSERT_NE(db.BlockList(), nullptr) << what;
        // New makes the handles below 8, among them the block list 1, the layer list 3, the
        // dimension style 4 and the image 7 that the header names.
        ASSERT_EQ(db.BlockList()->Count(), 1) << what;
        EXPECT_EQ(db.CurrentBlock()->Name(), "Model") << what;
        EXPECT_EQ(db.CurrentBlock()->Entities().Count(), 0) << what;
        ASSERT_NE(db.LayerList(), nullptr) << what;
        ASSERT_EQ(db.LayerList()->Count(), 2) << what;
        EXPECT_EQ(db.CurrentLayer(), db.LayerList()->At(0)) << what;
        EXPECT_NE(db.DimStyle(), nullptr) << what;
        EXPECT_NE(db.BackgroundImage(), nullptr) << what;
        EXPECT_EQ(db.NextHandle().Value(), 8u) << what;
        EXPECT_EQ(db.UnitName(), "Inch") << what;
        EXPECT_FALSE(db.HasFile()) << what;
        EXPECT_TRUE(db.Path().empty()) << what;
        // A failed load has to close any progress it opened.
        EXPECT_FALSE(Engine().ProgressOpen()) << what;
    }

    // A project file with the given roots and records, written as the program writes one.
    std::vector<uint8_t> ProjectBytes(const ObjectHandle (&roots)[4], std::initializer_list<const GxObject*> records,
                                      uint64_t counter = 1000,
                                      const std::function<void(ProjectArchive&)>& moreRecords = nullptr)
    {
        ProjectArchive writer(&Database());
        writer.OpenMemoryForWriting();
        // The magic, version 2, unit 25.4 "Inch" and the handle counter come first, in the order
        // the loader reads them.
        EXPECT_TRUE(writer.WriteBytes("QorvTrace", 9) && writer.WriteU16(2) && writer.WriteF64(25.4)
                    && writer.WriteString("Inch") && writer.WriteU64(counter));
        // The ten header doubles; the last four fall on the view window's offset.
        for (double value : {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 100.0, 0.0, 100.0})
            EXPECT_TRUE(writer.WriteF64(value));
        EXPECT_TRUE(CommandSettings().Save(writer));
        // Roots go in header order: block list, layer list, dimension style, background image. A
        // null root is the single byte 0xFF.
        for (ObjectHandle root : roots)
            EXPECT_TRUE(writer.WriteCompactHandle(root));
        for (const GxObject* record : records)
            EXPECT_TRUE(record->WriteRecord(writer));
        // Hand-written records go after the listed ones and before the text style block, whose
        // names have to end where the index begins.
        if (moreRecords)
            moreRecords(writer);
        EXPECT_TRUE(TextStyle().Save(writer));
        EXPECT_TRUE(writer.WriteTables());
        return writer.Bytes();
    }

    int LoadBytes(const std::vector<uint8_t>& bytes)
    {
        // Every call overwrites the same file, so each load sees only the bytes just given.
        const std::string path = dir_.File("crafted.ksp");
        WriteFile(path, bytes);
        return Database().LoadProjectFile(path);
    }

    ScratchDir dir_;
};
}

TEST_F(ProjectFileTest, SavedAndReopenedDrawingIsTheSame)
{
    MakeSampleDrawing();
    DrawingDatabase& db = Database();
    const std::string path = dir_.File("sample.ksp");
    // The counter is taken once the drawing is built; the load has to restore it, not move it on.
    const uint64_t counter = db.NextHandle().Value();
    const ZoomWindowNode window = db.View().Transform().CurrentWindow();
    ASSERT_EQ(db.SaveProjectFile(path), kProjectOk);
    EXPECT_TRUE(db.HasFile());
    EXPECT_EQ(db.Path(), path);
    EXPECT_FALSE(db.IsModified());
    const std::vector<uint8_t> saved = ReadFile(path);

    // New clears the drawing, so everything checked below comes from the file.
    db.New();
    ASSERT_EQ(db.LoadProjectFile(path), kProjectOk);
    EXPECT_EQ(db.NextHandle().Value(), counter);  // loading consumed no handles
    EXPECT_TRUE(db.HasFile());
    EXPECT_EQ(db.Path(), path);
    EXPECT_FALSE(db.IsModified());
    EXPECT_EQ(db.UnitName(), "MM");
    EXPECT_EQ(db.UnitSize(), 1.0);
    EXPECT_EQ(db.Settings().filletRadius, 2.25);
    EXPECT_EQ(db.Settings().chamferMethod, 1);
    EXPECT_EQ(db.Settings().circleRadius, 7.5);
    Point2d minimum, maximum;
    db.GetExtents(minimum, maximum);
    EXPECT_EQ(minimum, Point2d(-10, -20));
    EXPECT_EQ(maximum, Point2d(30, 40));
    EXPECT_EQ(db.WorkAreaCentre(), Point2d(10, 10));
    const ZoomWindowNode& loadedWindow = db.View().Transform().CurrentWindow();
    EXPECT_NEAR(loadedWindow.x0, window.x0, 1e-9);
    EXPECT_NEAR(loadedWindow.x1, window.x1, 1e-9);
    EXPECT_NEAR(loadedWindow.y0, window.y0, 1e-9);
    EXPECT_NEAR(loadedWindow.y1, window.y1, 1e-9);

    ASSERT_EQ(db.LayerList()->Count(), 3);
    EXPECT_EQ(db.LayerList()->At(0)->Name(), "0");
    EXPECT_EQ(db.LayerList()->At(1)->Name(), "dim");
    const GxLayer* walls = db.LayerList()->At(2);
    EXPECT_EQ(walls->Name(), "walls");
    EXPECT_EQ(walls->Color(), 0x0000C0u);
    EXPECT_EQ(walls->VisibleFlag(), 0);
    EXPECT_EQ(db.CurrentLayer(), db.LayerList()->At(0));
    // There is one layer state for each of the three loaded layers.
    EXPECT_EQ(db.View().Transform().LayerStates().Count(), 3);

    const EntityArray& entities = db.CurrentBlock()->Entities();
    ASSERT_EQ(entities.Count(), 4);
    ASSERT_TRUE(entities.At(0)->IsKindOf(&GxLine::classDescriptor));
    EXPECT_EQ(static_cast<const GxLine*>(entities.At(0))->End(), Point2d(10, 5));
    EXPECT_EQ(entities.At(0)->LineWidth(), 0.5);
    ASSERT_TRUE(entities.At(1)->IsKindOf(&GxCircle::classDescriptor));
    EXPECT_FALSE(entities.At(1)->IsKindOf(&GxArc::classDescriptor));
    EXPECT_EQ(entities.At(1)->Layer(), walls);
    EXPECT_EQ(entities.At(1)->Block(), db.CurrentBlock());
    ASSERT_TRUE(entities.At(2)->IsKindOf(&GxArc::classDescriptor));
    EXPECT_EQ(static_cast<const GxArc*>(entities.At(2))->EndAngle(), 2.5);
    EXPECT_EQ(entities.At(2)->Rgb(), 0x00A0B0C0u);
    EXPECT_EQ(entities.At(3)->Layer()->Name(), "dim");

    // Saved again, the file is the same byte for byte (the view window may differ in its last bits,
    // being fitted to the view once more).
    const std::string again = dir_.File("again.ksp");
    ASSERT_EQ(db.SaveProjectFile(again), kProjectOk);
    std::vector<uint8_t> resaved = ReadFile(again);
    ASSERT_EQ(resaved.size(), saved.size());
    std::vector<uint8_t> original = saved;
    std::fill_n(original.begin() + kViewWindowOffset, 32, 0);
    std::fill_n(resaved.begin() + kViewWindowOffset, 32, 0);
    EXPECT_EQ(resaved, original);
}

// One entity as its own getters tell it: class, handle, layer and every number of its geometry.
std::string Described(const GxEntity& entity)
{
    std::string text = std::string(entity.ClassName()) + " " + entity.Handle().ToHexString() + " "
        + (entity.Layer() ? entity.Layer()->Name() : "-");
    // to_chars with no precision writes the shortest text that reads back to the same double, so a
    // change in any bit shows up in the comparison.
    const auto number = [&text](double value) {
        char digits[32];
        text += " " + std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);  // exact
    };
    // The comma operator runs both calls in order, x before y.
    const auto point = [&](const Point2d& p) { number(p.x), number(p.y); };
    if (const auto* line = dynamic_cast<const GxLine*>(&entity)) {
        point(line->Start());
        point(line->End());
    } else if (const auto* arc = dynamic_cast<const GxArc*>(&entity)) {
        point(arc->Centre());
        number(arc->Radius());
        number(arc->StartAngle());
        number(arc->EndAngle());
    } else if (const auto* polyline = dynamic_cast<const GxPolyline*>(&entity)) {
        text += polyline->IsClosed() ? " closed" : " open";
        for (const PolylineVertex& vertex : polyline->Vertices()) {
            point(vertex);
            number(vertex.bulge);
            number(vertex.startWidth);
            number(vertex.endWidth);
        }
    } else if (const auto* label = dynamic_cast<const GxText*>(&entity)) {
        point(label->Insertion());
        text += " " + label->Text();
    }
    return text;
}

// A drawing with one entity of every kind that a drawing holds, over two layers: lines, a circle, an
// arc in one quadrant, an open polyline with bulges of both signs and changing widths, a closed one,
// a poly-polygon of two rings, a text, an aligned dimension and a camera array. Its handles follow
// from a new drawing, so a drawing made by it matches one loaded from a file it was saved to.
void AddEveryEntityKind(DrawingDatabase& db)
{
    GxLayer* zero = db.LayerList()->FindLayer("0");
    GxLayer* walls = db.LayerList()->GetOrCreateLayer("walls");
    walls->SetColor(0x00C08040);
    // A failing ASSERT ends only this lambda; the function goes on adding the rest.
    const auto add = [&db](GxEntity* entity, GxLayer* layer) {
        entity->SetLayer(layer);
        ASSERT_TRUE(db.CurrentBlock()->AddEntity(entity));
    };
    // Entities are made with new; the block takes each one that AddEntity accepts.
    add(new GxLine({0, 0}, {1000, 0}), zero);
    auto* diagonal = new GxLine({100, 100}, {500, 400});
    diagonal->SetLineWidth(0.35);
    diagonal->SetColorIndex(-1);
    diagonal->SetRgb(0x00123456);
    add(diagonal, walls);
    auto* circle = new GxCircle({-300, 200}, 75.5);
    circle->SetColorIndex(3);
    add(circle, walls);
    add(new GxArc({900, 500}, 250, 0.1, 1.4), zero);

    auto* open = new GxPolyline;
    open->AddVertex({{800, 100}, 0.4, 60, 0});
    open->AddVertex({{1100, 100}, -0.25, 20, 60});
    open->AddVertex({{1300, 300}, 0, 0, 40});
    open->AddVertex({{1350, 420}, 0, 0, 0});
    add(open, walls);
    auto* closed = new GxPolyline;
    closed->AddVertex({{-50, -50}, 0, 0, 0});
    closed->AddVertex({{150, -50}, 1.0, 0, 0});
    closed->AddVertex({{150, -10}, 0, 0, 0});
    closed->SetClosed(true);
    add(closed, zero);

    auto* fill = new GxPolyPolygon;
    GxPolyline outer;
    for (const Point2d& p : {Point2d(2000, 0), Point2d(2600, 0), Point2d(2600, 300), Point2d(2000, 500)})
        outer.AddVertex({p, 0, 0, 0});
    GxPolyline hole;
    for (const Point2d& p : {Point2d(2100, 100), Point2d(2300, 100), Point2d(2100, 250)})
        hole.AddVertex({p, 0.2, 0, 0});
    fill->AddRing(outer);
    fill->AddRing(hole);
    fill->SetFillFlag(1);
    add(fill, walls);

    add(new GxText({100, 650}, "FL7"), zero);
    auto* dimension = new GxDimension;
    dimension->geometry.kind = DimensionGeometry::kAligned;
    dimension->geometry.SetDefPoint(13, {0, 0});
    dimension->geometry.SetDefPoint(14, {1000, 0});
    dimension->geometry.SetDefPoint(10, {500, -120});
    dimension->geometry.Generate(10);
    add(dimension, walls);
    auto* camera = new CCameraArraySim;
    camera->areaWidth = 4.5;
    camera->angle = 0.3;
    add(camera, zero);
}

TEST_F(ProjectFileTest, AsymmetricFigureComesBackEntityByEntity)
{
    DrawingDatabase& db = Database();
    db.New();
    AddAsymmetricFigure(db);
    db.SetWorkAreaCentre(Point2d(20, 10));
    db.SetExtents(Point2d(-100, -100), Point2d(1500, 900));
    std::vector<std::string> before;
    for (const GxEntity* entity : db.CurrentBlock()->Entities())
        before.push_back(Described(*entity));
    // AddAsymmetricFigure adds six entities.
    ASSERT_EQ(before.size(), 6u);
    const std::string path = dir_.File("figure.ksp");
    ASSERT_EQ(db.SaveProjectFile(path), kProjectOk);

    db.New();
    ASSERT_EQ(db.LoadProjectFile(path), kProjectOk);
    std::vector<std::string> after;
    for (const GxEntity* entity : db.CurrentBlock()->Entities())
        after.push_back(Described(*entity));
    EXPECT_EQ(after, before);
    EXPECT_EQ(db.WorkAreaCentre(), Point2d(20, 10));  // the export's origin comes back where it was set
}

// Each entity of the drawing as its getters tell it and as its own record stores it.
std::vector<std::string> EntitiesOf(DrawingDatabase& db)
{
    std::vector<std::string> entities;
    for (const GxEntity* entity : db.CurrentBlock()->Entities()) {
        // Writing a single record into memory needs no database. The record's bytes cover fields
        // that no getter shows, so two entities with the same description can still differ here.
        ProjectArchive record(nullptr);
        record.OpenMemoryForWriting();
        EXPECT_TRUE(entity->WriteRecord(record));
        std::string text = Described(*entity) + " |";
        for (uint8_t byte : record.Bytes()) {
            char hex[4];
            // A space, two hex digits and the terminating zero fill the four-byte buffer.
            std::snprintf(hex, sizeof hex, " %02X", byte);
            text += hex;
        }
        entities.push_back(text);
    }
    return entities;
}

TEST_F(ProjectFileTest, StoredFileOfEveryKindLoadsEntityByEntity)
{
    DrawingDatabase& db = Database();
    db.New();
    AddEveryEntityKind(db);
    const std::vector<std::string> made = EntitiesOf(db);
    // One entity of each of the ten kinds AddEveryEntityKind adds.
    ASSERT_EQ(made.size(), 10u);

    // A file that an earlier version of the program wrote.
    ASSERT_EQ(LoadBytes(kStoredEveryKindProject), kProjectOk);
    // Matching on record bytes as well as getters shows that every stored field of
    // kStoredEveryKindProject is read back.
    EXPECT_EQ(EntitiesOf(db), made);
    ASSERT_NE(db.LayerList()->FindLayer("walls"), nullptr);
    EXPECT_EQ(db.LayerList()->FindLayer("walls")->Color(), 0x00C08040u);

    // Saved by this version and opened again: the same entities, and the same bytes as the stored
    // file but for the view window, which is fitted to the view once more.
    const std::string path = dir_.File("again.ksp");
    ASSERT_EQ(db.SaveProjectFile(path), kProjectOk);
    db.New();
    ASSERT_EQ(db.LoadProjectFile(path), kProjectOk);
    EXPECT_EQ(EntitiesOf(db), made);
    std::vector<uint8_t> resaved = ReadFile(path);
    std::vector<uint8_t> stored = kStoredEveryKindProject;
    ASSERT_EQ(resaved.size(), stored.size());
    std::fill_n(resaved.begin() + kViewWindowOffset, 32, 0);
    std::fill_n(stored.begin() + kViewWindowOffset, 32, 0);
    EXPECT_EQ(resaved, stored);
}

TEST_F(ProjectFileTest, HeaderLayout)
{
    DrawingDatabase& db = Database();
    db.New();
    const std::string path = dir_.File("new.ksp");
    ASSERT_EQ(db.SaveProjectFile(path), kProjectOk);
    const std::vector<uint8_t> bytes = ReadFile(path);
    // A new drawing's roots are small handles, 2 bytes each, so they end 8 bytes after
    // kRootsOffset.
    ASSERT_GT(bytes.size(), kRootsOffset + 8);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 9), "QorvTrace");
    EXPECT_EQ(bytes[9], 2);
    EXPECT_EQ(bytes[10], 0);
    double unit = 0;
    // The double is copied out, since offset 11 need not be aligned for one.
    std::memcpy(&unit, bytes.data() + 11, 8);
    EXPECT_EQ(unit, 25.4);
    // The name is compared with its zero byte: five bytes from offset 19.
    EXPECT_EQ(std::string(bytes.begin() + 19, bytes.begin() + 24), std::string("Inch\0", 5));
    EXPECT_EQ(bytes[24], 8);  // next handle, low byte first
    // Roots as compact handles: block list 1, layer list 3, dimension style 4, background image 7.
    const std::vector<uint8_t> roots(bytes.begin() + kRootsOffset, bytes.begin() + kRootsOffset + 8);
    EXPECT_EQ(roots, (std::vector<uint8_t>{0, 1, 0, 3, 0, 4, 0, 7}));
    // The block list's record follows: class index 0, then its handle.
    EXPECT_EQ(bytes[kRootsOffset + 8], 0);
    // The 16-bit class index takes the first two bytes after the roots; the compact handle 1
    // follows as its length byte 0 and then 1.
    EXPECT_EQ(bytes[kRootsOffset + 10], 0);
    EXPECT_EQ(bytes[kRootsOffset + 11], 1);
}

TEST_F(ProjectFileTest, ProgressOfASaveAndALoad)
{
    MakeSampleDrawing();
    DrawingDatabase& db = Database();
    Engine().ResetCounts();
    const std::string path = dir_.File("progress.ksp");
    ASSERT_EQ(db.SaveProjectFile(path), kProjectOk);
    EXPECT_EQ(Engine().begun, 1);
    EXPECT_EQ(Engine().ended, 1);
    // Range: block list + its block, layer list + 3 layers, the image, one more.
    EXPECT_EQ(Engine().lastRange, 2 + 4 + 1 + 1);
    // Every record steps once: lists, block, 4 entities, 3 layers, style, image.
    EXPECT_EQ(Engine().steps, 2 + 4 + 4 + 1 + 1);

    Engine().ResetCounts();
    ASSERT_EQ(db.LoadProjectFile(path), kProjectOk);
    EXPECT_EQ(Engine().begun, 1);
    EXPECT_EQ(Engine().ended, 1);
    // The first label the load shows is its opening message.
    EXPECT_EQ(Engine().labels[0], "正在打开文件...");
    // The load's range is twelve, the same number as the save's record steps.
    EXPECT_EQ(Engine().lastRange, 12);
}

TEST_F(ProjectFileTest, EveryLoadErrorLeavesANewEmptyDrawing)
{
    const std::vector<uint8_t> good = SavedSampleInInches();
    // The first n bytes of the good file.
    const auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)); };
    const auto patched = [&](size_t at, std::initializer_list<int> values) { return Patched(good, at, values); };
    const size_t trailer = good.size() - 8;

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int code;
    };
    // The cut lengths fall inside fields of the Inch layout: 5 inside the 9-byte magic, 10 inside
    // the version at 9 and 10, 15 inside the unit size at 11 to 18, 21 inside "Inch" and its zero
    // byte at 19 to 23, 60 inside the ten doubles, 100 inside the view window at 80 to 111, and
    // 140 inside the settings at 112 to 161.
    const Case cases[] = {
        {"empty file", {}, kProjectBadMagic},
        {"ends inside the magic", cut(5), kProjectBadMagic},
        {"another magic", patched(0, {'q'}), kProjectBadMagic},
        {"ends inside the version", cut(10), kProjectBadVersion},
        {"version 3", patched(kVersionOffset, {3}), kProjectBadVersion},
        {"ends inside the unit size", cut(15), kProjectBadHeader},
        {"ends inside the unit name", cut(21), kProjectBadHeader},
        {"ends inside the work area", cut(60), kProjectBadHeader},
        {"ends inside the view window", cut(100), kProjectBadHeader},
        {"ends inside the command settings", cut(140), kProjectBadHeader},
        {"ends inside the root handles", cut(kRootsOffset + 3), kProjectBadHeader},
        {"trailer points outside", patched(trailer, {0xFF, 0xFF, 0xFF, 0x7F}), kProjectBadTables},
        {"class table points outside", patched(trailer + 4, {0xFF, 0xFF, 0xFF, 0x7F}), kProjectBadTables},
    };
    for (const Case& c : cases) {
        Engine().ResetCounts();
        EXPECT_EQ(LoadBytes(c.bytes), c.code) << c.what;
        ExpectNewEmptyDrawing(c.what);
    }

    EXPECT_EQ(Database().LoadProjectFile(dir_.File("no such file.ksp")), kProjectCannotOpen);
    ExpectNewEmptyDrawing("missing file");
    // A folder cannot be opened as a file either.
    EXPECT_EQ(Database().LoadProjectFile(dir_.Path()), kProjectCannotOpen);
    ExpectNewEmptyDrawing("a folder");
}

TEST_F(ProjectFileTest, RootsTheHeaderLosesAreFoundAmongTheRecords)
{
    // The header's handles of the block list (1), the layer list (3) and the dimension style (4) damaged:
    // the sound record of that kind that nothing else holds is taken, and the user told of the damage.
    const std::vector<uint8_t> good = SavedSampleInInches();
    const auto patched = [&](size_t at, std::initializer_list<int> values) { return Patched(good, at, values); };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string reason;
    };
    // Each patch overwrites the value byte of a root's compact handle, so for example the layer
    // list's 3 becomes 1. In the last case the root bytes become 00 01 FF FF 00 04 00 07: block
    // list 1, layer list null, dimension style null and image 4, and the final two bytes are not
    // read as a root.
    const Case cases[] = {
        {"layer list root names the block list", patched(kRootsOffset + 3, {1}),
         kNothingLeftOut + "The file's header lists object 1 (GxBlockList), which is of another kind."},
        {"dimension style root names the layer list", patched(kRootsOffset + 5, {3}),
         kNothingLeftOut + "The file's header lists object 3 (GxLayerList), which another object holds already."},
        {"block list root names the dimension style", patched(kRootsOffset + 1, {4}),
         kNothingLeftOut + "The file's header lists object 4 (GxDimStyle), which another object holds already."},
        // One byte shorter: the next roots are read from the bytes after it, and the image's names the
        // dimension style; the image is found among the records too.
        {"no layer list", patched(kRootsOffset + 2, {0xFF, 0xFF}), kNothingLeftOut + "The file names no layer list."},
    };
    DrawingDatabase& db = Database();
    for (const Case& c : cases) {
        // Every root is found again among the records, so the whole sample loads and the result is
        // partial only because of the message.
        ASSERT_EQ(LoadBytes(c.bytes), kProjectPartial) << c.what;
        EXPECT_EQ(db.LoadError(), c.reason + " The rest of the drawing is open; save it under a new name.")
            << c.what;
        EXPECT_EQ(db.CurrentBlock()->Entities().Count(), 4) << c.what;
        EXPECT_EQ(db.Settings().filletRadius, 2.25) << c.what;
        ASSERT_EQ(db.LayerList()->Count(), 3) << c.what;
        EXPECT_EQ(db.LayerList()->At(2)->Name(), "walls") << c.what;
        EXPECT_EQ(db.LayerList()->At(2)->Color(), 0x0000C0u) << c.what;
        EXPECT_EQ(db.CurrentLayer(), db.LayerList()->At(0)) << c.what;
    }
}

TEST_F(ProjectFileTest, OlderVersionsLoadAlike)
{
    MakeSampleDrawing();
    const std::string path = dir_.File("v.ksp");
    ASSERT_EQ(Database().SaveProjectFile(path), kProjectOk);
    std::vector<uint8_t> bytes = ReadFile(path);
    // Versions 0 and 1 read the same bytes as version 2 does; the load error cases show that
    // version 3 is refused.
    for (uint8_t version : {0, 1}) {
        bytes[kVersionOffset] = version;
        ASSERT_EQ(LoadBytes(bytes), kProjectOk) << int(version);
        EXPECT_EQ(Database().CurrentBlock()->Entities().Count(), 4);
    }
}

TEST_F(ProjectFileTest, MissingObjectsAreMadeAfterTheStoredCounter)
{
    // A file with only the three required roots: the model block, the default layers and the image
    // are made on load and take the handles from the stored counter on.
    GxLayerList layers;
    GxDimStyle style;
    GxBlockList blocks;
    // A null fourth root leaves the background image for the load to make.
    const ObjectHandle roots[4] = {blocks.Handle(), layers.Handle(), style.Handle(), ObjectHandle()};
    ASSERT_EQ(LoadBytes(ProjectBytes(roots, {&blocks, &layers, &style}, 500)), kProjectOk);
    DrawingDatabase& db = Database();
    ASSERT_EQ(db.BlockList()->Count(), 1);
    EXPECT_EQ(db.CurrentBlock()->Name(), "Model");
    // Worked handles: objects made during the load take handles from the stored counter 500 on, so
    // the model block gets 500, the image 501 and the two layers 502 and 503, and 504 is left as
    // the next handle.
    EXPECT_EQ(db.CurrentBlock()->Handle().Value(), 500u);
    ASSERT_EQ(db.LayerList()->Count(), 2);
    EXPECT_EQ(db.LayerList()->At(0)->Name(), "0");
    EXPECT_EQ(db.LayerList()->At(0)->Color(), 0u);
    EXPECT_EQ(db.LayerList()->At(1)->Color(), 0x005000u);
    EXPECT_EQ(db.BackgroundImage()->Handle().Value(), 501u);
    EXPECT_EQ(db.LayerList()->At(0)->Handle().Value(), 502u);
    EXPECT_EQ(db.NextHandle().Value(), 504u);
}

TEST_F(ProjectFileTest, DamagedOwnershipGivesEachObjectOneOwner)
{
    DrawingDatabase& db = Database();
    GxLayerList layers;
    GxLayer* zero = layers.GetOrCreateLayer("0");
    GxLayerList otherLayers;
    GxLayer* stray = otherLayers.GetOrCreateLayer("stray");
    GxDimStyle style;
    GxBlockList lists;
    GxBlock* first = lists.AddNewBlock();
    auto* owned = new GxLine(Point2d(0, 0), Point2d(1, 1));
    owned->SetLayer(zero);
    first->AddEntity(owned);
    GxBlock* other = lists.AddNewBlock();
    const ObjectHandle roots[4] = {lists.Handle(), layers.Handle(), style.Handle(), ObjectHandle()};

    // The second block's record names the first block's entity twice; the entity has one record.
    const auto listRecords = [&](ProjectArchive& writer) {
        // The block list's record names first and other, and first's record follows it.
        EXPECT_TRUE(writer.BeginObject(lists) && writer.WriteCompactHandle(lists.Handle())
                    && writer.WriteCompactHandle(ObjectHandle()) && writer.WriteU32(2)
                    && writer.WriteCompactHandle(first->Handle()) && writer.WriteCompactHandle(other->Handle())
                    && first->WriteRecord(writer));
        EXPECT_TRUE(writer.BeginObject(*other) && writer.WriteCompactHandle(other->Handle())
                    && writer.WriteCompactHandle(lists.Handle()) && writer.WriteString("Other") && writer.WriteF64(0)
                    && writer.WriteF64(0) && writer.WriteU32(2) && writer.WriteCompactHandle(owned->Handle())
                    && writer.WriteCompactHandle(owned->Handle()));
    };
    ASSERT_EQ(LoadBytes(ProjectBytes(roots, {&layers, &style}, 1000, listRecords)), kProjectPartial);
    ASSERT_EQ(db.BlockList()->Count(), 2);
    // first keeps the line; both of other's claims on it are dropped, leaving other empty.
    EXPECT_EQ(db.BlockList()->At(0)->Entities().Count(), 1);
    EXPECT_EQ(db.BlockList()->At(1)->Entities().Count(), 0);
    EXPECT_EQ(db.LoadError(), "The file is damaged, though none of its records was left out: The record of object "
                                  + other->Handle().ToHexString() + " (GxBlock) lists object "
                                  + owned->Handle().ToHexString() + " (GxLine), which another object holds already. "
                                  "The rest of the drawing is open; save it under a new name.");

    // Two roots naming one object: the second gets a new one.
    const ObjectHandle twice[4] = {lists.Handle(), layers.Handle(), layers.Handle(), ObjectHandle()};
    EXPECT_EQ(LoadBytes(ProjectBytes(twice, {&lists, &layers, &style})), kProjectPartial);
    EXPECT_EQ(db.LayerList()->FindByHandle(zero->Handle()), db.LayerList()->At(0));
    // The dimension style root named the layer list, which the layer list root already holds, so
    // the style is replaced by one with a new handle.
    EXPECT_NE(db.DimStyle()->Handle(), layers.Handle());
    EXPECT_EQ(db.BlockList()->At(0)->Entities().Count(), 1);

    // An entity whose layer is in no list of the drawing goes onto a layer of that name of the drawing.
    owned->SetLayer(stray);
    EXPECT_EQ(LoadBytes(ProjectBytes(roots, {&lists, &layers, &style, &otherLayers})), kProjectPartial);
    ASSERT_EQ(db.BlockList()->At(0)->Entities().Count(), 1);
    const GxLayer* layer = db.BlockList()->At(0)->Entities().At(0)->Layer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->Name(), "stray");
    EXPECT_EQ(db.LayerList()->FindLayer("stray"), layer);
    // otherLayers is a layer list nothing holds; the message counts two records left out and gives
    // otherLayers as the first reason.
    EXPECT_NE(db.LoadError().find("2 damaged record(s) of the file were left out, the first because: Nothing in the "
                                  "drawing holds object " + otherLayers.Handle().ToHexString() + " (GxLayerList)."),
              std::string::npos) << db.LoadError();
    owned->SetLayer(zero);
}

TEST_F(ProjectFileTest, IndexWithAHandleTwiceIsRefused)
{
    MakeSampleDrawing();
    const std::string path = dir_.File("index.ksp");
    ASSERT_EQ(Database().SaveProjectFile(path), kProjectOk);
    std::vector<uint8_t> bytes = ReadFile(path);
    uint32_t indexOffset = 0;
    // The trailer's first word is the index's offset.
    std::memcpy(&indexOffset, bytes.data() + bytes.size() - 8, 4);
    // The second entry takes the first one's handle.
    std::memcpy(bytes.data() + indexOffset + 4 + 16, bytes.data() + indexOffset + 4, 8);
    EXPECT_EQ(LoadBytes(bytes), kProjectBadTables);
    ExpectNewEmptyDrawing("handle twice in the index");
}

TEST_F(ProjectFileTest, NamesStoredInGbkAreConverted)
{
    DrawingDatabase& db = Database();
    db.New();
    db.LayerList()->GetOrCreateLayer("\xCD\xBC\xB2\xE3");  // 图层 in GBK
    const std::string path = dir_.File("gbk.ksp");
    ASSERT_EQ(db.SaveProjectFile(path), kProjectOk);
    ASSERT_EQ(db.LoadProjectFile(path), kProjectOk);
    ASSERT_EQ(db.LayerList()->Count(), 3);
    // The loaded name is compared with the Chinese text, not with the bytes it was created from.
    EXPECT_EQ(db.LayerList()->At(2)->Name(), "图层");
}

TEST_F(ProjectFileTest, SaveThatCannotCreateTheFile)
{
    Database().New();
    // A folder that does not exist cannot take the file; nothing is left open and no file is tied
    // to the drawing.
    EXPECT_EQ(Database().SaveProjectFile(dir_.File("missing/folder/x.ksp")), kProjectCannotOpen);
    EXPECT_FALSE(Engine().ProgressOpen());
    EXPECT_FALSE(Database().HasFile());
}

TEST_F(ProjectFileTest, FailedSaveLeavesTheOldFileUntouched)
{
    MakeSampleDrawing();
    DrawingDatabase& db = Database();
    const std::string path = dir_.File("drawing.ksp");
    ASSERT_EQ(db.SaveProjectFile(path), kProjectOk);
    const std::vector<uint8_t> old = ReadFile(path);
    ASSERT_GT(old.size(), 300u);

    // A longer drawing now, so that every write of the new file can be made to fail: the header, the
    // records, the index, the class table and the trailer.
    for (int i = 0; i < 50; ++i)
        Add(db, std::make_unique<GxLine>(Point2d(i, 0), Point2d(i, 1)), db.CurrentLayer());
    const std::string fresh = dir_.File("fresh.ksp");
    ASSERT_EQ(db.SaveProjectFile(fresh), kProjectOk);
    const size_t size = ReadFile(fresh).size();
    const std::string pathBefore = db.Path();
    // Only its size is kept. Removing the file leaves drawing.ksp alone in the folder, which is
    // what every failed save below is checked against.
    QFile::remove(QString::fromStdString(fresh));

    // The limits cut the new file at its start, inside the header at 20, among the roots at
    // kRootsOffset + 4, among the records at half its size, in the tables at size - 60, on the
    // last byte before the 8-byte trailer at size - 9, and inside the trailer at size - 1.
    for (rlim_t limit : {rlim_t(0), rlim_t(20), rlim_t(kRootsOffset + 4), rlim_t(size / 2), rlim_t(size - 60),
                         rlim_t(size - 9), rlim_t(size - 1)}) {
        Engine().ResetCounts();
        int result = 0;
        {
            // The limit holds for this save only and is lifted when the block ends, before the
            // checks read any files.
            FileSizeLimit guard(limit);
            result = db.SaveProjectFile(path);
        }
        EXPECT_EQ(result, kProjectWriteFailed) << limit;
        EXPECT_EQ(ReadFile(path), old) << limit;
        // Neither the old file nor the folder changes: no partial or temporary file is left
        // behind.
        EXPECT_EQ(FolderEntries(dir_.Path()), QStringList{"drawing.ksp"}) << limit;
        EXPECT_FALSE(Engine().ProgressOpen()) << limit;
        EXPECT_EQ(db.Path(), pathBefore) << limit;  // a failed save changes no file state
    }

    // Without the limit the same save replaces the file and leaves nothing else behind.
    ASSERT_EQ(db.SaveProjectFile(path), kProjectOk);
    EXPECT_EQ(ReadFile(path).size(), size);
    EXPECT_EQ(FolderEntries(dir_.Path()), QStringList{"drawing.ksp"});
}

TEST_F(ProjectFileTest, DamagedFilesNeverCrashAndLoadNothingHalf)
{
    DrawingDatabase& db = Database();
    db.New();
    GxLayer* walls = db.LayerList()->GetOrCreateLayer("walls");
    Add(db, std::make_unique<GxLine>(Point2d(0, 0), Point2d(1, 1)), walls);
    Add(db, std::make_unique<GxCircle>(Point2d(1, 1), 1.0), db.CurrentLayer());
    Add(db, std::make_unique<GxArc>(Point2d(2, 2), 1.0, 0.0, 1.0), walls);
    const std::string path = dir_.File("small.ksp");
    ASSERT_EQ(db.SaveProjectFile(path), kProjectOk);
    const std::vector<uint8_t> good = ReadFile(path);

    const auto check = [&](const std::vector<uint8_t>& bytes, const std::string& what) {
        const int result = LoadBytes(bytes);
        // Every result has to lie in the codes from kProjectOk to kProjectPartial.
        ASSERT_GE(result, kProjectOk) << what;
        ASSERT_LE(result, kProjectPartial) << what;
        EXPECT_FALSE(Engine().ProgressOpen()) << what;
        // Only a whole load ties the drawing to the file.
        EXPECT_EQ(db.HasFile(), result == kProjectOk) << what;
        if (result != kProjectOk && result != kProjectPartial) {
            ExpectNewEmptyDrawing(what.c_str());
            return;
        }
        // Whatever loaded is whole: every entity in the model block with a layer of the list.
        ASSERT_NE(db.CurrentBlock(), nullptr) << what;
        ASSERT_NE(db.CurrentLayer(), nullptr) << what;
        for (const GxEntity* entity : db.CurrentBlock()->Entities()) {
            EXPECT_EQ(entity->Block(), db.CurrentBlock()) << what;
            if (entity->Layer()) {
                EXPECT_EQ(db.LayerList()->FindByHandle(entity->Layer()->Handle()), entity->Layer()) << what;
            }
        }
    };
    // Every prefix, from the empty file to one byte short.
    for (size_t n = 0; n < good.size(); ++n)
        check(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)), "cut at " + std::to_string(n));
    for (size_t at = 0; at < good.size(); ++at) {
        // Each byte is flipped wholly, then in its low bit only, then in its high bit only.
        for (uint8_t mask : {0xFF, 0x01, 0x80}) {
            std::vector<uint8_t> bytes = good;
            bytes[at] ^= mask;
            check(bytes, "byte " + std::to_string(at) + " ^ " + std::to_string(mask));
        }
    }
}

TEST_F(ProjectFileTest, TextStyleBlockRoundTrips)
{
    MakeSampleDrawing();
    DrawingDatabase& db = Database();
    ShxFontWriter big(ShxFontWriter::kBigFont);
    big.SetInfo("big", 10, 2);
    big.AddShape(0xD6D0, "zhong", {2, 1, 0x14, 0});
    ASSERT_TRUE(big.WriteFile(dir_.File("hz.shx")));
    TextStyle& style = *db.GetTextStyle();
    style.SetBigFont(dir_.File("hz.shx"));
    style.styleFlags = 3;
    style.styleValues[0] = 1.5;
    style.styleValues[3] = -2.0;
    const std::string path = dir_.File("styled.ksp");
    ASSERT_EQ(db.SaveProjectFile(path), kProjectOk);

    // The stored big font is named without its folder: the search path finds it.
    TextStyle::SetFontSearchPath(dir_.Path());
    // Clearing the style first shows that the load sets each value back.
    style.SetBigFont("");
    style.styleFlags = 0;
    style.styleValues[0] = style.styleValues[3] = 0.0;
    ASSERT_EQ(db.LoadProjectFile(path), kProjectOk);
    TextStyle::SetFontSearchPath("");
    EXPECT_EQ(style.MainFontName(), "txt.shx");
    EXPECT_EQ(style.MainFont().MainKind(), ShxFont::kShapeFontKind);
    EXPECT_EQ(style.BigFontName(), "hz.shx");
    EXPECT_EQ(style.BigFont().BigTable().Count(), 1);
    EXPECT_EQ(style.styleFlags, 3);
    EXPECT_EQ(style.styleValues[0], 1.5);
    EXPECT_EQ(style.styleValues[3], -2.0);

    // A block whose names do not end where the index starts is not read; the file still loads.
    std::vector<uint8_t> bytes = ReadFile(path);
    const std::string stored = "hz.shx";
    const auto at = std::search(bytes.begin(), bytes.end(), stored.begin(), stored.end());
    ASSERT_NE(at, bytes.end());
    *(at + 6) = 'x';  // the big font name's zero byte
    style.styleFlags = 0;
    // The damaged block is skipped without failing the load; styleFlags keeps the 0 set just
    // before, so nothing from the block was applied.
    EXPECT_EQ(LoadBytes(bytes), kProjectOk);
    EXPECT_EQ(style.styleFlags, 0);
    EXPECT_EQ(style.MainFontName(), "txt.shx");
}

TEST_F(ProjectFileTest, NumbersNoDrawingHoldsLeaveTheirRecordOut)
{
    // A line's coordinate replaced by a number that no drawing holds: the line is left out and the rest
    // loads, tied to no file; no "nan", "inf" or 300-digit number reaches a DXF file.
    DrawingDatabase& db = Database();
    db.New();
    Add(db, std::make_unique<GxLine>(Point2d(1234.5, 2), Point2d(3, 4)), db.CurrentLayer());
    Add(db, std::make_unique<GxCircle>(Point2d(5, 6), 1.0), db.CurrentLayer());
    const std::string path = dir_.File("numbers.ksp");
    ASSERT_EQ(db.SaveProjectFile(path), kProjectOk);
    const std::vector<uint8_t> good = ReadFile(path);
    const auto bytesOf = [](double value) {
        std::vector<uint8_t> bytes(8);
        std::memcpy(bytes.data(), &value, 8);
        return bytes;
    };
    // The line's start x is found by its 8 bytes, and each case overwrites them in place, so the
    // record keeps its length and every index offset stays right.
    const std::vector<uint8_t> stored = bytesOf(1234.5);
    const auto at = std::search(good.begin(), good.end(), stored.begin(), stored.end());
    ASSERT_NE(at, good.end());
    struct Case {
        const char* what;
        double value;
        int code;
    };
    // -2e15 lies beyond 1e15 in size and is refused; 1e15 itself still loads.
    const Case cases[] = {
        {"NaN", std::numeric_limits<double>::quiet_NaN(), kProjectPartial},
        {"infinity", std::numeric_limits<double>::infinity(), kProjectPartial},
        {"minus infinity", -std::numeric_limits<double>::infinity(), kProjectPartial},
        {"1e300", 1e300, kProjectPartial},
        {"-2e15", -2e15, kProjectPartial},
        {"1e15 (the largest a file may hold)", 1e15, kProjectOk},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        const std::vector<uint8_t> patch = bytesOf(c.value);
        std::copy(patch.begin(), patch.end(), bytes.begin() + (at - good.begin()));
        EXPECT_EQ(LoadBytes(bytes), c.code) << c.what;
        const bool whole = c.code == kProjectOk;
        ASSERT_EQ(db.CurrentBlock()->Entities().Count(), whole ? 2 : 1) << c.what;
        EXPECT_EQ(db.HasFile(), whole) << c.what;
        // A partial load marks the drawing modified and ties it to no file.
        EXPECT_EQ(db.IsModified(), !whole) << c.what;
        if (!whole) {
            // What is left is the circle, now the only entity.
            EXPECT_NE(dynamic_cast<const GxCircle*>(db.CurrentBlock()->Entities().At(0)), nullptr) << c.what;
            EXPECT_NE(db.LoadError().find("1 damaged record(s) of the file were left out, the first because: A stored "
                                          "number is not finite or lies beyond 1e15 in the record of object"),
                      std::string::npos)
                << c.what;
        }
    }
}

TEST_F(ProjectFileTest, FontsTheFileNamesAreReadOnlyFromRegularFilesAndTheFontFolder)
{
    // A big font under a long name, so that the stored name can be swapped for a path of its length.
    DrawingDatabase& db = Database();
    MakeSampleDrawing();
    // 127 characters, long enough for a pipe path in the scratch folder to be padded to the same
    // length.
    const std::string name = "big" + std::string(120, 'x') + ".shx";
    ShxFontWriter big(ShxFontWriter::kBigFont);
    big.SetInfo("big", 10, 2);
    big.AddShape(0xD6D0, "zhong", {2, 1, 0x14, 0});
    ASSERT_TRUE(big.WriteFile(dir_.File(name)));
    db.GetTextStyle()->SetBigFont(dir_.File(name));
    ASSERT_EQ(db.GetTextStyle()->BigFontName(), name);
    const std::string path = dir_.File("fonts.ksp");
    ASSERT_EQ(db.SaveProjectFile(path), kProjectOk);
    const std::vector<uint8_t> good = ReadFile(path);
    // The stored name is swapped in place for a string of the same length, so no record offset in
    // the index moves.
    const auto named = [&](const std::string& stored) {
        EXPECT_EQ(stored.size(), name.size());
        std::vector<uint8_t> bytes = good;
        const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
        EXPECT_NE(at, bytes.end());
        std::copy(stored.begin(), stored.end(), at);
        return bytes;
    };

    // A pipe in the font's place: the load neither waits on it nor takes it as a font.
    std::string fifo = dir_.File("pipe");
    // Padding with p's makes the pipe's path as long as the font's name.
    fifo += std::string(name.size() - fifo.size() - 4, 'p') + ".shx";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(LoadBytes(named(fifo)), kProjectOk);
    // Opening a pipe that has no writer can block; finishing within two seconds shows the load did
    // not wait on it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(db.GetTextStyle()->BigFontName(), "");

    // A relative name is looked for in the font folder only, never in the working folder.
    const QString working = QDir::currentPath();
    // With the scratch folder as the working folder, a lookup there would find the font, so an
    // empty name shows that the working folder is never searched.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir_.Path())));
    TextStyle::SetFontSearchPath("");
    EXPECT_EQ(LoadBytes(good), kProjectOk);
    EXPECT_EQ(db.GetTextStyle()->BigFontName(), "");
    TextStyle::SetFontSearchPath(dir_.Path());
    // With the search path set, the same bytes find the font by its stored name.
    EXPECT_EQ(LoadBytes(good), kProjectOk);
    EXPECT_EQ(db.GetTextStyle()->BigFontName(), name);
    TextStyle::SetFontSearchPath("");
    QDir::setCurrent(working);
}

namespace {
// Where the file's index keeps the record offset of the handle.
size_t RecordOffsetField(const std::vector<uint8_t>& bytes, ObjectHandle handle)
{
    uint32_t indexOffset = 0;
    uint32_t indexBytes = 0;
    std::memcpy(&indexOffset, bytes.data() + bytes.size() - 8, 4);
    std::memcpy(&indexBytes, bytes.data() + indexOffset, 4);
    // Entries start at indexOffset + 4 and take 16 bytes each: the handle's low word, its high
    // word, then the record offset at +8.
    for (uint32_t at = indexOffset + 4; at < indexOffset + 4 + indexBytes; at += 16) {
        uint32_t low = 0;
        uint32_t high = 0;
        std::memcpy(&low, bytes.data() + at, 4);
        std::memcpy(&high, bytes.data() + at + 4, 4);
        if (ObjectHandle::FromWords(low, high) == handle)
            return at + 8;
    }
    // ADD_FAILURE marks the test failed but lets it go on, with offset 0 returned.
    ADD_FAILURE() << "no record of " << handle.ToHexString();
    return 0;
}

// Where the record of the handle starts, from the file's index.
size_t RecordOffset(const std::vector<uint8_t>& bytes, ObjectHandle handle)
{
    uint32_t offset = 0;
    std::memcpy(&offset, bytes.data() + RecordOffsetField(bytes, handle), 4);
    return offset;
}

// The bytes of a compact handle below 256: its length byte and the handle's byte.
constexpr size_t kSmallHandleBytes = 2;

// What an entity is: its kind, handle, layer and geometry.
std::string Describe(const GxEntity& entity)
{
    std::string text = std::string(entity.ClassName()) + " " + entity.Handle().ToHexString() + " on "
        + (entity.Layer() ? entity.Layer()->Name() : std::string("no layer")) + ":";
    // std::to_string prints six decimals, so descriptions match only to that many places, unlike
    // those of Described.
    const auto point = [&](const Point2d& p) { text += " " + std::to_string(p.x) + "," + std::to_string(p.y); };
    if (const auto* line = dynamic_cast<const GxLine*>(&entity)) {
        point(line->Start());
        point(line->End());
    } else if (const auto* arc = dynamic_cast<const GxArc*>(&entity)) {
        point(arc->Centre());
        text += " r" + std::to_string(arc->Radius()) + " " + std::to_string(arc->StartAngle()) + "-"
            + std::to_string(arc->EndAngle());
    } else if (const auto* circle = dynamic_cast<const GxCircle*>(&entity)) {
        point(circle->Centre());
        text += " r" + std::to_string(circle->Radius());
    } else if (const auto* label = dynamic_cast<const GxText*>(&entity)) {
        point(label->Insertion());
        text += " \"" + label->Text() + "\"";
    } else if (const auto* polyline = dynamic_cast<const GxPolyline*>(&entity)) {
        for (const PolylineVertex& v : polyline->Vertices())
            point(Point2d(v.x, v.y));
        text += polyline->IsClosed() ? " closed" : " open";
    }
    return text;
}

std::vector<std::string> DescribeModel(const DrawingDatabase& db)
{
    std::vector<std::string> described;
    for (const GxEntity* entity : db.CurrentBlock()->Entities()) {
        // Besides describing, checks that each entity sits in the current block and that its layer
        // is the very object the list finds by that handle.
        EXPECT_EQ(entity->Block(), db.CurrentBlock()) << Describe(*entity);
        EXPECT_TRUE(!entity->Layer() || db.LayerList()->FindByHandle(entity->Layer()->Handle()) == entity->Layer())
            << Describe(*entity);
        described.push_back(Describe(*entity));
    }
    return described;
}

std::unique_ptr<GxPolyline> Polyline(std::initializer_list<Point2d> points, bool closed)
{
    auto polyline = std::make_unique<GxPolyline>();
    for (const Point2d& p : points)
        polyline->AddVertex(PolylineVertex(p, 0.0, 0.0, 0.0));
    polyline->SetClosed(closed);
    return polyline;
}
}  // namespace

TEST_F(ProjectFileTest, DamagedRecordsCostThemselvesOnlyAndTheMessageSaysWhat)
{
    // Lines, circles, arcs, texts, polylines and a camera array on the layers "0" and "walls", each of
    // its own size, over a 64 x 48 picture.
    DrawingDatabase& db = Database();
    db.New();
    RasterImage& picture = db.BackgroundImage()->Raster();
    ASSERT_TRUE(picture.Create(64, 48, 8));
    picture.SetPixel(63, 0, 200);
    picture.SetPixel(0, 47, 17);
    GxLayer* walls = db.LayerList()->GetOrCreateLayer("walls");
    walls->SetColor(0x0000C0);
    walls->SetVisible(false);
    GxLayer* zero = db.LayerList()->FindLayer("0");
    GxEntity* first = Add(db, std::make_unique<GxLine>(Point2d(0, 0), Point2d(10, 5)), zero);
    GxEntity* second = Add(db, std::make_unique<GxCircle>(Point2d(3, 3), 2.5), walls);
    Add(db, std::make_unique<GxArc>(Point2d(-1, 2), 4.0, 0.5, 2.5), walls);
    Add(db, std::make_unique<GxText>(Point2d(7, -2), "North"), zero);
    GxEntity* triangle = Add(db, Polyline({{0, 0}, {4, 0}, {0, 3}}, true), walls);
    GxEntity* openPolyline = Add(db, Polyline({{1, 1}, {2, 5}, {6, 5}, {8, 9}}, false), zero);
    Add(db, std::make_unique<GxText>(Point2d(-3, 8), "Door"), walls);
    auto camera = std::make_unique<CCameraArraySim>();
    camera->areaWidth = 4.5;
    camera->angle = 0.3;
    GxEntity* cameraArray = Add(db, std::move(camera), zero);
    GxEntity* last = Add(db, std::make_unique<GxLine>(Point2d(-5, -5), Point2d(-5, 7)), walls);
    db.DimStyle()->textHeight = 7.25;
    const std::string path = dir_.File("drawing.ksp");
    ASSERT_EQ(db.SaveProjectFile(path), kProjectOk);
    const std::vector<uint8_t> good = ReadFile(path);
    const std::vector<std::string> whole = DescribeModel(db);
    ASSERT_EQ(whole.size(), 9u);
    ASSERT_LT(db.NextHandle().Value(), 0xF0u);  // every handle is a small one; 0xF0 names no record

    const std::string block = db.CurrentBlock()->Handle().ToHexString();
    const std::string wallsHandle = walls->Handle().ToHexString();
    const size_t blockRecord = RecordOffset(good, db.CurrentBlock()->Handle());
    // Class, handle, owner, "Model", base point: the entity count follows, then the entities' handles.
    const size_t blockCount = blockRecord + 2 + 2 * kSmallHandleBytes + 6 + 16;
    // The entity count takes 4 bytes; the first handle's length byte is at firstChild and its
    // value byte at firstChild + 1.
    const size_t firstChild = blockCount + 4;
    // Class, handle and the null owner of a root: the layer count follows.
    const size_t layerListCount = RecordOffset(good, db.LayerList()->Handle()) + 2 + kSmallHandleBytes + 1;
    const size_t wallsRecord = RecordOffset(good, walls->Handle());
    // Class, handle, owner, colour, colour number: the name follows.
    const size_t wallsNameEnd = wallsRecord + 2 + 2 * kSmallHandleBytes + 4 + 2 + 5;
    // Class, handle, owner, colour number, colour, width, block and layer: the vertex count follows.
    const size_t triangleCount = RecordOffset(good, triangle->Handle()) + 2 + 2 * kSmallHandleBytes + 2 + 4 + 8 + 16;
    // After the 2-byte class index comes the compact handle's length byte, so + 3 reaches its
    // value byte; flipping its top bit makes it name another object.
    const size_t styleHandle = RecordOffset(good, db.DimStyle()->Handle()) + 2 + 1;
    const uint8_t blockListClass = good[RecordOffset(good, db.BlockList()->Handle())];
    const size_t imageRecord = RecordOffset(good, db.BackgroundImage()->Handle());
    // The image's record ends with the stored picture and the scan flag after it.
    const size_t pictureLastByte = imageRecord + 2 + SaveBytes(*db.BackgroundImage()).size() - 2;
    const std::string imageHandle = db.BackgroundImage()->Handle().ToHexString();
    // The header's compact handles of the block list, layer list and dimension style come first.
    const size_t imageRoot = kRootsOffset + 3 * kSmallHandleBytes;
    // What the camera array writes after its entity part: area, camera size, resolution, FOV, spare, angle.
    const uint32_t cameraFields = 2 * 8 + 3 * 4 + 3 * 8;

    // Replaces the layer name in each description; from.size() + 5 covers " on ", the name and the
    // colon.
    const auto onLayer = [&](std::vector<std::string> described, const std::string& from, const std::string& to) {
        for (std::string& text : described) {
            const size_t at = text.find(" on " + from + ":");
            if (at != std::string::npos)
                text.replace(at, from.size() + 5, " on " + to + ":");
        }
        return described;
    };
    const auto without = [&](std::vector<std::string> described, const GxEntity* entity) {
        // std::erase removes every description equal to the entity's.
        std::erase(described, Describe(*entity));
        return described;
    };
    const auto patched = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> bytes = good;
        bytes[at] = value;
        return bytes;
    };
    // The index puts the entity's record that many bytes before where it starts.
    const auto movedBack = [&](const GxEntity* entity, uint32_t by) {
        std::vector<uint8_t> bytes = good;
        const size_t field = RecordOffsetField(bytes, entity->Handle());
        // Only the 4-byte offset field is rewritten; the records themselves stay where they are.
        const uint32_t offset = static_cast<uint32_t>(RecordOffset(bytes, entity->Handle())) - by;
        std::memcpy(bytes.data() + field, &offset, 4);
        return bytes;
    };
    const std::string rest = " The rest of the drawing is open; save it under a new name.";
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<std::string> entities;
        std::string message;
        // The colour of the loaded "walls" layer, or 0 when no such layer is loaded.
        COLORREF wallsColour;
    };
    // When a block or list record is damaged, every entity is still loaded: a bad entity handle is
    // dropped from the block's list, and a bad count replaces the block or list. When a layer's
    // name is lost, its entities go onto "0" and no "walls" layer is left.
    const Case cases[] = {
        {"the block's first entity handle names no record", patched(firstChild + 1, 0xF0), whole,
         kNothingLeftOut + "The record of object " + block
             + " (GxBlock) lists object F0, which has no record." + rest,
         0x0000C0},
        {"the block's first entity handle names its second entity",
         patched(firstChild + 1, static_cast<uint8_t>(second->Handle().Value())), whole,
         kNothingLeftOut + "The record of object " + block
             + " (GxBlock) lists object " + second->Handle().ToHexString()
             + " (GxCircle), which another object holds already." + rest,
         0x0000C0},
        {"the block's entity count is one too many", patched(blockCount, good[blockCount] + 1), whole,
         "1 damaged record(s) of the file were left out, the first because: A field runs past the end of the "
         "record in the record of object " + block + " (GxBlock). In place of damaged records, with what they "
         "held: a new model block." + rest,
         0x0000C0},
        {"the layer walls holds another handle", patched(wallsRecord + 3, good[wallsRecord + 3] ^ 0x80), whole,
         "1 damaged record(s) of the file were left out, the first because: Another object's handle is stored "
         "in the record of object " + wallsHandle + " (GxLayer). In place of damaged records, with what they "
         "held: a new layer \"walls\"." + rest,
         GxLayer().Color()},
        {"the layer list's count is one too many", patched(layerListCount, good[layerListCount] + 1), whole,
         "1 damaged record(s) of the file were left out, the first because: A field runs past the end of the "
         "record in the record of object " + db.LayerList()->Handle().ToHexString() + " (GxLayerList). In place "
         "of damaged records, with what they held: a new layer list." + rest,
         0x0000C0},
        {"the dimension style holds another handle", patched(styleHandle, good[styleHandle] ^ 0x80), whole,
         "1 damaged record(s) of the file were left out, the first because: Another object's handle is stored "
         "in the record of object " + db.DimStyle()->Handle().ToHexString() + " (GxDimStyle). In place of "
         "damaged records, with what they held: a new dimension style." + rest,
         0x0000C0},
        {"the triangle's vertex count is 2", patched(triangleCount, 2), without(whole, triangle),
         "1 damaged record(s) of the file were left out, the first because: Fields are missing or left over in "
         "the record of object " + triangle->Handle().ToHexString() + " (GxPolyline)." + rest,
         0x0000C0},
        {"the name walls lost its zero byte", patched(wallsNameEnd, 'x'), onLayer(whole, "walls", "0"),
         "1 damaged record(s) of the file were left out, the first because: A field runs past the end of the "
         "record in the record of object " + wallsHandle + " (GxLayer). In place of damaged records, with what "
         "they held: layer \"0\" for a layer whose name was lost." + rest,
         0},
        {"the layer walls' record reads as a block list", patched(wallsRecord, blockListClass),
         onLayer(whole, "walls", "0"),
         "1 damaged record(s) of the file were left out, the first because: A count is larger than the record in "
         "the record of object " + wallsHandle + " (GxBlockList). In place of damaged records, with what they "
         "held: layer \"0\" for a layer whose name was lost." + rest,
         0},
        {"the header's handle of the picture is nulled", Patched(good, imageRoot, {0xFF, 0xFF}), whole,
         kNothingLeftOut + "The file names no background picture. The background picture was recovered." + rest,
         0x0000C0},
        {"the picture holds another handle", patched(imageRecord + 3, good[imageRecord + 3] ^ 0x80), whole,
         "1 damaged record(s) of the file were left out, the first because: Another object's handle is stored "
         "in the record of object " + imageHandle + " (GxImage). The background picture was lost." + rest,
         0x0000C0},
        {"the stored picture's last byte is damaged", patched(pictureLastByte, good[pictureLastByte] ^ 0xFF), whole,
         kNothingLeftOut + "The stored picture cannot be read in the record of object " + imageHandle
             + " (GxImage). The background picture was lost." + rest,
         0x0000C0},
        // The closed triangle's record then ends before its closing byte, as an older program wrote it.
        {"the record after the triangle starts one byte early", movedBack(openPolyline, 1),
         without(without(whole, openPolyline), triangle),
         "2 damaged record(s) of the file were left out, the first because: The last fields are missing in the "
         "record of object " + triangle->Handle().ToHexString() + " (GxPolyline)." + rest,
         0x0000C0},
        {"the record after the camera array starts at its own fields", movedBack(last, cameraFields),
         without(without(whole, last), cameraArray),
         "2 damaged record(s) of the file were left out, the first because: The last fields are missing in the "
         "record of object " + cameraArray->Handle().ToHexString() + " (CCameraArraySim)." + rest,
         0x0000C0},
    };
    // These checks confirm that the computed offsets point at the bytes the cases mean to change.
    ASSERT_EQ(good[wallsNameEnd], 0);
    ASSERT_EQ(good[triangleCount], 3);
    ASSERT_EQ(good[firstChild + 1], first->Handle().Value());
    ASSERT_EQ(good[imageRoot + 1], db.BackgroundImage()->Handle().Value());
    // The picture's size and, when it is the drawing's, the two pixels set in its corners.
    const auto describePicture = [&] {
        const RasterImage& loaded = db.BackgroundImage()->Raster();
        std::string text = std::to_string(loaded.Width()) + " x " + std::to_string(loaded.Height());
        if (loaded.Width() == 64 && loaded.Height() == 48)
            text += ": " + std::to_string(loaded.GetPixel(63, 0)) + ", " + std::to_string(loaded.GetPixel(0, 47));
        return text;
    };
    // The picture's corner pixels are checked once before any damaged load.
    ASSERT_EQ(describePicture(), "64 x 48: 200, 17");
    for (const Case& c : cases) {
        ASSERT_EQ(LoadBytes(c.bytes), kProjectPartial) << c.what;
        EXPECT_EQ(DescribeModel(db), c.entities) << c.what;
        EXPECT_EQ(db.LoadError(), c.message) << c.what;
        EXPECT_FALSE(db.HasFile()) << c.what;
        EXPECT_EQ(db.CurrentBlock()->Name(), "Model") << c.what;
        const GxLayer* loadedWalls = db.LayerList()->FindLayer("walls");
        EXPECT_EQ(loadedWalls ? loadedWalls->Color() : 0u, c.wallsColour) << c.what;
        // The expected style and picture follow from the message: a replaced style has the default
        // text height, and a lost picture is 0 x 0.
        const bool styleReplaced = c.message.find("dimension style") != std::string::npos;
        EXPECT_EQ(db.DimStyle()->textHeight, styleReplaced ? GxDimStyle().textHeight : 7.25) << c.what;
        const std::string picture =
            c.message.find("picture was lost") == std::string::npos ? "64 x 48: 200, 17" : "0 x 0";
        EXPECT_EQ(describePicture(), picture) << c.what;

        // What loaded saves, and opens again whole and the same.
        const std::string saved = dir_.File("saved.ksp");
        // What a partial load kept has to save and reopen as a whole load, with the same entities
        // and picture.
        ASSERT_EQ(db.SaveProjectFile(saved), kProjectOk) << c.what;
        ASSERT_EQ(db.LoadProjectFile(saved), kProjectOk) << c.what << ": " << db.LoadError();
        EXPECT_EQ(DescribeModel(db), c.entities) << c.what;
        EXPECT_EQ(describePicture(), picture) << c.what;
    }
}

TEST_F(ProjectFileTest, ALoadWithoutEngineSavesHandlesThatOpenAgain)
{
    // A file without model block, layers or image: what the load makes must take handles of the
    // drawing being loaded even on a thread without a command engine.
    GxLayerList layers;
    GxDimStyle style;
    GxBlockList blocks;
    const ObjectHandle roots[4] = {blocks.Handle(), layers.Handle(), style.Handle(), ObjectHandle()};
    const std::string path = dir_.File("bare.ksp");
    WriteFile(path, ProjectBytes(roots, {&blocks, &layers, &style}, 500));
    const std::string saved = dir_.File("saved.ksp");
    int loaded = -1;
    int savedResult = -1;
    int reopened = -1;
    std::vector<uint64_t> handles;
    // A new thread has no current database; a failing ASSERT ends only this lambda.
    std::thread([&] {
        ASSERT_EQ(GetCurrentDatabase(), nullptr);
        // A database with no engine still has to number the objects it makes from the stored
        // counter.
        DrawingDatabase db(nullptr);
        loaded = db.LoadProjectFile(path);
        handles = {db.CurrentBlock()->Handle().Value(), db.BackgroundImage()->Handle().Value(),
                   db.LayerList()->At(0)->Handle().Value(), db.LayerList()->At(1)->Handle().Value()};
        savedResult = db.SaveProjectFile(saved);
        DrawingDatabase again(nullptr);
        reopened = again.LoadProjectFile(saved);
    }).join();
    EXPECT_EQ(loaded, kProjectOk);
    // Worked handles: 500 for the model block, 501 for the image, 502 and 503 for the two layers.
    EXPECT_EQ(handles, (std::vector<uint64_t>{500, 501, 502, 503}));
    EXPECT_EQ(savedResult, kProjectOk);
    EXPECT_EQ(reopened, kProjectOk);
}

TEST_F(ProjectFileTest, SaveRefusesAHandleTwiceOrTheHandle0)
{
    MakeSampleDrawing();
    DrawingDatabase& db = Database();
    const std::string path = dir_.File("drawing.ksp");
    ASSERT_EQ(db.SaveProjectFile(path), kProjectOk);
    const std::vector<uint8_t> old = ReadFile(path);
    GxEntity* circle = db.CurrentBlock()->Entities().At(1);
    const ObjectHandle own = circle->Handle();
    const ObjectHandle line = db.CurrentBlock()->Entities().At(0)->Handle();
    struct Case {
        ObjectHandle handle;
        std::string message;
    };
    // The circle first takes the line's handle and then the null handle 0; each save is refused
    // with its own message, and the old file is left as it was.
    for (const Case& c : {Case{line, "Two objects to store have the handle " + line.ToHexString() + "."},
                          Case{ObjectHandle(), "An object to store has the handle 0."}}) {
        circle->SetHandle(c.handle);
        EXPECT_EQ(db.SaveProjectFile(path), kProjectWriteFailed) << c.message;
        EXPECT_EQ(db.SaveError(), c.message);
        EXPECT_EQ(ReadFile(path), old) << c.message;
        EXPECT_EQ(FolderEntries(dir_.Path()), QStringList{"drawing.ksp"}) << c.message;
    }
    // With its own handle back, the same save succeeds.
    circle->SetHandle(own);
    EXPECT_EQ(db.SaveProjectFile(path), kProjectOk);
}
