#include "EntityDrawing.h"

#include "common/DxfGeometry.h"
#include "common/DxfReader.h"
#include "common/EzdxfScript.h"
#include "common/FileSizeLimit.h"
#include "common/ScratchDir.h"
#include "drawing/Angle.h"
#include "drawing/DxfExport.h"
#include "drawing/Geometry.h"
#include "drawing/GxArc.h"
#include "drawing/GxBlock.h"
#include "drawing/GxCircle.h"
#include "drawing/GxDimStyle.h"
#include "drawing/GxDimension.h"
#include "drawing/GxLayer.h"
#include "drawing/GxLayerList.h"
#include "drawing/GxLine.h"
#include "drawing/GxPolyPolygon.h"
#include "drawing/GxPolyline.h"
#include "drawing/GxText.h"
#include "drawing/IndexColorTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll().toStdString();
}

// The lines of a file whose every line ends with CR LF; a bare LF or CR fails the test.
std::vector<std::string> SplitCrLf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "the file does not end with CR LF";
            break;
        }
        const std::string line = text.substr(start, end - start);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a line break other than CR LF: " << line;
        lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

// Where the sequence starts in the lines, or -1.
int Find(const std::vector<std::string>& lines, const std::vector<std::string>& sequence, size_t from = 0)
{
    if (sequence.size() > lines.size())
        return -1;
    for (size_t i = from; i + sequence.size() <= lines.size(); ++i) {
        if (std::equal(sequence.begin(), sequence.end(), lines.begin() + long(i)))
            return int(i);
    }
    return -1;
}

int Count(const std::vector<std::string>& lines, const std::string& line)
{
    return int(std::count(lines.begin(), lines.end(), line));
}

class DxfExport : public EntityDrawingTest {
protected:
    DxfExport() { Database().New(); }

    template <class Entity>
    Entity* Add(std::unique_ptr<Entity> entity, const char* layer = "0")
    {
        Entity* raw = entity.release();
        raw->SetLayer(Database().LayerList()->FindLayer(layer));
        EXPECT_TRUE(Database().CurrentBlock()->AddEntity(raw));
        return raw;
    }
    GxDimension* AddDimension(int32_t kind, const std::vector<std::pair<int16_t, Point2d>>& points, double value = 0)
    {
        auto dimension = std::make_unique<GxDimension>();
        DimensionGeometry& g = dimension->geometry;
        g.kind = kind;
        g.keepAngle = 0;
        g.value = value;
        for (const auto& [code, point] : points)
            g.SetDefPoint(code, point);
        g.Generate(10);
        g.keepAngle = 1;
        return Add(std::move(dimension), "dim");
    }
    std::unique_ptr<GxPolyline> Polyline(std::initializer_list<PolylineVertex> vertices, bool closed)
    {
        auto polyline = std::make_unique<GxPolyline>();
        for (const PolylineVertex& vertex : vertices)
            polyline->AddVertex(vertex);
        polyline->SetClosed(closed);
        return polyline;
    }
    // Exports into the scratch folder; the file's lines.
    std::vector<std::string> Export(const std::string& name = "out.dxf")
    {
        path_ = scratch_.File(name);
        EXPECT_EQ(ExportDxf(Database(), path_), kDxfSaved);
        return SplitCrLf(ReadFile(path_));
    }
    void ExpectEzdxfAccepts(const char* what, const std::vector<std::string>& expectedLines = {})
    {
        const DxfReadResult read = ReadDxfWithEzdxf(path_);
        if (!read.available) {
            GTEST_SKIP() << "python3-ezdxf is not installed";
        }
        EXPECT_TRUE(read.ok) << what << ":\n" << read.output;
        for (const std::string& line : expectedLines)
            EXPECT_NE(read.output.find(line + "\n"), std::string::npos) << what << ": " << line << "\n" << read.output;
    }

    ScratchDir scratch_;
    std::string path_;
};

TEST_F(DxfExport, ANewDrawingGivesTheHeaderTablesAndEmptySections)
{
    const std::vector<std::string> lines = Export();
    ASSERT_GT(lines.size(), 20u);
    EXPECT_EQ(Find(lines, {"0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1006", "9", "$INSBASE", "10", "0.0",
                           "20", "0.0", "30", "0.0", "  9", "$LIMMIN", " 10"}),
              0);
    EXPECT_GE(Find(lines, {"9", "$ORTHOMODE", "70", "1", "9", "$OSMODE", "70", "0", "9", "$CECOLOR", "62", "7", "9",
                           "$LTSCALE", "40", "1.0", "9", "$CLAYER", "8", "0", "9", "$DIMSCALE", "40", "0.100000", "9",
                           "$HANDLING", "70", "1", "9", "$HANDSEED", "5", "E", "0", "ENDSEC", "0", "SECTION", "2",
                           "TABLES", "0", "TABLE", "  2", "VPORT", "70", "  1", "0", "VPORT", "5", "8", "  2",
                           "*ACTIVE", " 70", "  0", " 10", "0.0", " 20", "0.0", " 11", "1.0", " 21", "1.0", " 12"}),
              0);
    EXPECT_GE(Find(lines, {" 71", "   0", " 72", " 100", " 73", "   1", " 74", "   1", " 77", "   0", " 78", "   0",
                           "  0", "ENDTAB", "0", "TABLE", "2", "LTYPE", "70", "1", "0", "LTYPE", "5", "9", "2",
                           "CONTINUOUS", "70", "64", "3", "Solid line", "72", "65", "73", "0", "40", "0.000", "0",
                           "ENDTAB"}),
              0);
    // The layers of a new drawing: "0" black (the foreground index) and "dim" with its own index. Table
    // entries are numbered from the drawing's next handle (8) on; the seed follows the last (DIMSTYLE).
    const std::string dimIndex = std::to_string(DxfColorIndexOf(0x005000));
    EXPECT_NE(dimIndex, "7");
    EXPECT_GE(Find(lines, {"0", "TABLE", "2", "LAYER", "70", "2", "0", "LAYER", "5", "A", "2", "0", "70", "64", "62",
                           "7", "6", "CONTINUOUS", "0", "LAYER", "5", "B", "2", "dim", "70", "64", "62", dimIndex, "6",
                           "CONTINUOUS", "0", "ENDTAB", "0", "TABLE", "2", "STYLE", "70", "1", "0", "STYLE", "5", "C"}),
              0);
    EXPECT_GE(Find(lines, {"0", "TABLE", "2", "DIMSTYLE", "70", "2", "0", "DIMSTYLE", "105", "D", "2", "ISO-25"}), 0);
    EXPECT_GE(Find(lines, {"178", "0", "0", "ENDTAB", "0", "ENDSEC", "0", "SECTION", "2", "BLOCKS", "0", "ENDSEC", "0",
                           "SECTION", "2", "ENTITIES", "0", "ENDSEC", "0", "EOF"}),
              0);
    EXPECT_EQ(lines.back(), "EOF");
    ExpectEzdxfAccepts("new drawing");
}

TEST_F(DxfExport, LinesArcsAndCirclesAsTheirRecords)
{
    GxLine* line = Add(std::make_unique<GxLine>(Point2d(0, 0), Point2d(10, 5)));
    line->SetHandle(ObjectHandle(0x2A));
    Add(std::make_unique<GxArc>(Point2d(1, 2), 3, kHalfPi, kPi));
    GxCircle* circle = Add(std::make_unique<GxCircle>(Point2d(-4, 0.5), 2.25), "dim");
    circle->SetColorIndex(-1);
    circle->SetRgb(MakeColorRef(255, 0, 0));
    Database().CurrentBlock()->Entities();

    const std::vector<std::string> lines = Export();
    EXPECT_GE(Find(lines, {"  0", "LINE", "5", "2A", "8", "0", "62", "256", "  10", "0.000000", "  20", "0.000000",
                           "  11", "10.000000", "  21", "5.000000"}),
              0);
    const int arc = Find(lines, {"  0", "ARC"});
    ASSERT_GE(arc, 0);
    EXPECT_EQ(Find(lines, {"8", "0", "62", "256", "  10", "1.000000", "  20", "2.000000", "  40", "3.000000", "  50",
                           "90.000000", "  51", "180.000000"}, size_t(arc)),
              arc + 4);
    // An RGB colour is written as the nearest colour index, never as a negative number.
    const int red = Find(lines, {"  0", "CIRCLE"});
    ASSERT_GE(red, 0);
    EXPECT_EQ(Find(lines, {"8", "dim", "62", "1", "  10", "-4.000000", "  20", "0.500000", "  40", "2.250000"},
                   size_t(red)),
              red + 4);
    ExpectEzdxfAccepts("lines, arcs, circles", {"LINE 0 256 0,0 10,5", "ARC 0 256 1,2 3 90 180", "CIRCLE dim 1 -4,0.5 2.25"});
}

TEST_F(DxfExport, DimensionsBecomeBlocksOfTheirPrimitives)
{
    Add(std::make_unique<GxLine>(Point2d(0, 0), Point2d(1, 0)));
    Add(std::make_unique<GxLine>(Point2d(0, 1), Point2d(1, 1)));
    Add(std::make_unique<GxLine>(Point2d(0, 2), Point2d(1, 2)));
    GxDimension* aligned = AddDimension(DimensionGeometry::kAligned, {{13, {0, 0}}, {14, {10, 0}}, {10, {5, 5}}});
    AddDimension(DimensionGeometry::kRotated, {{13, {0, 0}}, {14, {4, 3}}, {10, {9, 1}}});
    AddDimension(DimensionGeometry::kRadial, {{13, {0, 0}}, {14, {5, 0}}, {10, {8, 6}}}, 5);
    AddDimension(DimensionGeometry::kDiameter, {{13, {0, 0}}, {10, {1, 1}}}, 10);
    AddDimension(DimensionGeometry::kAngular,
                 {{13, {1, 0}}, {15, {10, 0}}, {14, {0, 1}}, {12, {0, 10}}, {10, {5, 5}}});

    const std::vector<std::string> lines = Export();
    // Block names count every entity of the Model block: the first dimension is the fourth entity.
    EXPECT_EQ(aligned->blockName, "*U3");
    for (const char* name : {"*U3", "*U4", "*U5", "*U6", "*U7"}) {
        // The block's head, with a handle of its own.
        const int block =
            Find(lines, {"  8", "0", "  2", name, "  70", "1", "  10", "0", "  20", "0", "  3", name, "  1", " "});
        ASSERT_GE(block, 4) << name;
        EXPECT_EQ(lines[size_t(block) - 4], "  0") << name;
        EXPECT_EQ(lines[size_t(block) - 3], "BLOCK") << name;
        EXPECT_EQ(lines[size_t(block) - 2], "5") << name;
    }
    EXPECT_EQ(Count(lines, "ENDBLK"), 5);
    EXPECT_EQ(Count(lines, "DIMENSION"), 5);
    // The aligned dimension's record, with the text its block draws.
    EXPECT_GE(Find(lines, {"  8", "dim", "  2", "*U3", "  10", "10.000000", "  20", "5.062500", "  11", "5.000000",
                           "  21", "5.250000", "  70", "1", "  1", "10", "  13", "0.000000", "  23", "0.000000", "  14",
                           "10.000000", "  24", "0.000000"}),
              0);
    for (const char* flag : {"0", "132", "131", "5"})
        EXPECT_GE(Find(lines, {"  70", flag}), 0) << flag;

    // Blocks hold only LINE, ARC and SOLID (texts as strokes); each SOLID repeats its third corner.
    const int blocks = Find(lines, {"2", "BLOCKS"});
    const int entities = Find(lines, {"2", "ENTITIES"});
    ASSERT_GE(blocks, 0);
    ASSERT_GT(entities, blocks);
    int solids = 0;
    for (int i = blocks; i < entities; ++i) {
        if (lines[size_t(i)] != "  0")
            continue;
        const std::string& type = lines[size_t(i) + 1];
        EXPECT_TRUE(type == "LINE" || type == "ARC" || type == "SOLID" || type == "BLOCK" || type == "ENDBLK") << type;
        if (type == "SOLID") {
            ++solids;
            EXPECT_EQ(lines[size_t(i) + 15], lines[size_t(i) + 19]);  // x of corners 3 and 4
            EXPECT_EQ(lines[size_t(i) + 17], lines[size_t(i) + 21]);  // y
        }
    }
    EXPECT_EQ(solids, 8);  // two arrows each, one for the radius and the diameter with the text inside
    ExpectEzdxfAccepts("dimensions");
}

// Dimension ink as lines and arcs (angles in degrees, counter-clockwise), sampled and searched.
struct DimensionInk {
    struct Arc {
        Point2d centre;
        double radius, start, end;
    };
    std::vector<std::pair<Point2d, Point2d>> lines;
    std::vector<Arc> arcs;

    static double Sweep(const Arc& arc)
    {
        double sweep = std::fmod(arc.end - arc.start, 360.0);
        return sweep <= 0.0 ? sweep + 360.0 : sweep;
    }
    bool Near(const Point2d& p, double tolerance) const
    {
        for (const auto& [a, b] : lines) {
            const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
            const double t = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
            if (std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y) <= tolerance)
                return true;
        }
        for (const Arc& arc : arcs) {
            const double distance = std::hypot(p.x - arc.centre.x, p.y - arc.centre.y);
            double at = std::fmod(std::atan2(p.y - arc.centre.y, p.x - arc.centre.x) * kRadiansToDegrees - arc.start, 360.0);
            at = at < 0 ? at + 360.0 : at;
            const double slack = tolerance / std::max(arc.radius, 1e-9) * kRadiansToDegrees;
            if (std::fabs(distance - arc.radius) <= tolerance && (at <= Sweep(arc) + slack || at >= 360.0 - slack))
                return true;
        }
        return false;
    }
    std::vector<Point2d> Samples(double step) const
    {
        std::vector<Point2d> points;
        for (const auto& [a, b] : lines) {
            const int n = std::max(1, int(std::hypot(b.x - a.x, b.y - a.y) / step));
            for (int k = 0; k <= n; ++k)
                points.emplace_back(a.x + (b.x - a.x) * k / n, a.y + (b.y - a.y) * k / n);
        }
        for (const Arc& arc : arcs) {
            const double sweep = Sweep(arc);
            const int n = std::max(1, int(arc.radius * sweep * kDegreesToRadians / step));
            for (int k = 0; k <= n; ++k) {
                const double a = (arc.start + sweep * k / n) * kDegreesToRadians;
                points.emplace_back(arc.centre.x + arc.radius * std::cos(a), arc.centre.y + arc.radius * std::sin(a));
            }
        }
        return points;
    }
};

// The share of the points that lie on the ink.
double ShareOnInk(const std::vector<Point2d>& points, const std::function<bool(const Point2d&)>& onInk)
{
    int hits = 0;
    for (const Point2d& point : points)
        hits += onInk(point);
    return points.empty() ? 0.0 : double(hits) / double(points.size());
}

// Per DIMENSION of the file: the lines and arcs of its block, then those of ezdxf's own rebuild of it
// from the definition points (its text and arrowheads are neither).
struct RebuiltDimension {
    DimensionInk block, rebuilt;
};

std::vector<RebuiltDimension> RebuildDimensionsWithEzdxf(const std::string& path, std::string& report, bool& available)
{
    static const char* const kScript = R"(
doc = ezdxf.readfile(sys.argv[1])
def ink(tag, block):
    for e in block:
        if e.dxftype() == "LINE":
            print(tag, "L %r %r %r %r" % (e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y))
        elif e.dxftype() == "ARC":
            print(tag, "A %r %r %r %r %r" % (e.dxf.center.x, e.dxf.center.y, e.dxf.radius, e.dxf.start_angle,
                                             e.dxf.end_angle))
for dimension in doc.modelspace().query("DIMENSION"):
    print("DIMENSION", dimension.dimtype)
    ink("BLOCK", doc.blocks.get(dimension.dxf.geometry))
    try:
        dimension.override().render()
    except Exception as error:
        print("REBUILD-ERROR", type(error).__name__, error)
        continue
    ink("REBUILT", doc.blocks.get(dimension.dxf.geometry))
)";
    const EzdxfRun run = RunEzdxfScript(kScript, path);
    report = run.output;
    available = run.available;
    std::vector<RebuiltDimension> dimensions;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        std::string tag, kind;
        fields >> tag;
        if (tag == "DIMENSION")
            dimensions.emplace_back();
        if ((tag != "BLOCK" && tag != "REBUILT") || dimensions.empty() || !(fields >> kind))
            continue;
        DimensionInk& ink = tag == "BLOCK" ? dimensions.back().block : dimensions.back().rebuilt;
        if (kind == "L") {
            Point2d a, b;
            if (fields >> a.x >> a.y >> b.x >> b.y)
                ink.lines.push_back({a, b});
        } else if (kind == "A") {
            DimensionInk::Arc arc{};
            if (fields >> arc.centre.x >> arc.centre.y >> arc.radius >> arc.start >> arc.end)
                ink.arcs.push_back(arc);
        }
    }
    return dimensions;
}

// The page of a DXF file as LibreCAD prints it (into the folder, named after the file), the drawing
// fitted to the page inside 10 mm margins; null without LibreCAD.
QImage RenderWithLibreCad(const std::string& dxf, const std::string& folder)
{
    if (QStandardPaths::findExecutable("librecad").isEmpty() || QStandardPaths::findExecutable("pdftoppm").isEmpty())
        return {};
    QProcess print;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    print.setProcessEnvironment(environment);
    print.start("librecad", {"dxf2pdf", "-a", "-m", "-f", "10,10,10,10", "-t", QString::fromStdString(folder),
                             QString::fromStdString(dxf)});
    if (!print.waitForFinished(120000) || print.exitCode() != 0)
        return {};
    const QString pdf = QString::fromStdString(folder) + "/" + QFileInfo(QString::fromStdString(dxf)).completeBaseName() + ".pdf";
    const QString png = QString::fromStdString(folder) + "/librecad-page";
    QProcess render;
    render.start("pdftoppm", {"-scale-to", "2000", "-png", "-singlefile", pdf, png});
    if (!render.waitForFinished(60000) || render.exitCode() != 0)
        return {};
    return QImage(png + ".png");
}

// A vertical rotated dimension, a horizontal one placed below, and an angular dimension in each of its
// placements: readers that rebuild a dimension from its definition points draw its dimension line or
// arc where the program's block has it. ezdxf's rebuild and LibreCAD's printed page are compared with
// the block's ink.
TEST_F(DxfExport, ReadersRebuildDimensionsWhereTheirBlocksLie)
{
    struct Case {
        const char* what;
        int32_t kind;
        std::vector<std::pair<int16_t, Point2d>> points;
    };
    const Case cases[] = {
        {"vertical, right", DimensionGeometry::kRotated, {{13, {0, 0}}, {14, {20, 40}}, {10, {45, 20}}}},
        {"vertical, left", DimensionGeometry::kRotated, {{13, {60, 0}}, {14, {80, 40}}, {10, {50, 20}}}},
        {"horizontal, below", DimensionGeometry::kRotated, {{13, {100, 10}}, {14, {140, 40}}, {10, {120, 0}}}},
        {"angular inside", DimensionGeometry::kAngular,
         {{13, {8, 60}}, {15, {40, 60}}, {14, {0, 68}}, {12, {0, 100}}, {10, {20, 80}}}},
        {"angular opposite", DimensionGeometry::kAngular,
         {{13, {88, 80}}, {15, {110, 80}}, {14, {80, 88}}, {12, {80, 110}}, {10, {65, 65}}}},
        {"angular beside the second line", DimensionGeometry::kAngular,
         {{13, {158, 60}}, {15, {180, 60}}, {14, {150, 68}}, {12, {150, 90}}, {10, {135, 75}}}},
        {"angular beside the first line", DimensionGeometry::kAngular,
         {{13, {28, 140}}, {15, {50, 140}}, {14, {20, 148}}, {12, {20, 170}}, {10, {35, 125}}}},
        {"angular reflex", DimensionGeometry::kAngular,
         {{13, {110, 150}}, {15, {130, 150}}, {14, {110, 150}}, {12, {110, 170}}, {10, {98, 138}}}},
    };
    std::vector<GxDimension*> dimensions;
    for (const Case& c : cases)
        dimensions.push_back(AddDimension(c.kind, c.points));
    // A frame around everything: LibreCAD fits it to its page, so it tells where the drawing lies there.
    const Point2d low(-20, -20), high(200, 320);
    Add(std::make_unique<GxLine>(low, Point2d(high.x, low.y)));
    Add(std::make_unique<GxLine>(Point2d(high.x, low.y), high));
    Add(std::make_unique<GxLine>(high, Point2d(low.x, high.y)));
    Add(std::make_unique<GxLine>(Point2d(low.x, high.y), low));
    Export();

    // As the file counts coordinates.
    const Point2d origin = Database().WorkAreaCentre();
    const Point2d frameLow(low.x - origin.x, low.y - origin.y), frameHigh(high.x - origin.x, high.y - origin.y);

    // The program's own dimension line (the third line of a linear dimension, between its arrows) or
    // arc, without the part near its text, which readers may break around their own text.
    std::vector<std::vector<Point2d>> programInk;
    for (GxDimension* dimension : dimensions) {
        const DimensionGeometry& g = dimension->geometry;
        DimensionInk ink;
        int lineIndex = 0;
        for (const DimPrimitive& p : g.primitives) {
            if (p.type == DimPrimitive::kLine && ++lineIndex == 3 && g.kind != DimensionGeometry::kAngular)
                ink.lines.push_back({p.p, Point2d(p.d1, p.d2)});
            if (p.type == DimPrimitive::kArc)
                ink.arcs.push_back({p.p, p.d3, p.d1 * kRadiansToDegrees, p.d2 * kRadiansToDegrees});
        }
        std::vector<Point2d> samples;
        for (const Point2d& point : ink.Samples(0.5))
            if (PointDistance(point, g.DefPoint(11)) > 4.0)
                samples.push_back(Point2d(point.x - origin.x, point.y - origin.y));
        EXPECT_GT(samples.size(), 20u);
        programInk.push_back(samples);
    }

    std::string report;
    bool available = false;
    const std::vector<RebuiltDimension> rebuilt = RebuildDimensionsWithEzdxf(path_, report, available);
    if (!available)
        GTEST_SKIP() << "python3-ezdxf is not installed";
    ASSERT_EQ(rebuilt.size(), std::size(cases)) << report;
    EXPECT_EQ(report.find("REBUILD-ERROR"), std::string::npos) << report;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const RebuiltDimension& r = rebuilt[i];
        // ezdxf reads the block as written, and its rebuild draws where the block does, and draws it all.
        EXPECT_GT(ShareOnInk(programInk[i], [&](const Point2d& p) { return r.block.Near(p, 1e-5); }), 0.99)
            << cases[i].what;
        EXPECT_GT(ShareOnInk(r.rebuilt.Samples(0.5), [&](const Point2d& p) { return r.block.Near(p, 0.3); }), 0.95)
            << cases[i].what;
        EXPECT_GT(ShareOnInk(programInk[i], [&](const Point2d& p) { return r.rebuilt.Near(p, 0.1); }), 0.95)
            << cases[i].what;
    }

    const QImage page = RenderWithLibreCad(path_, scratch_.Path());
    if (page.isNull())
        GTEST_SKIP() << "LibreCAD's dxf2pdf and poppler's pdftoppm are not installed";
    const auto isInk = [](QRgb pixel) { return qGray(pixel) < 128; };
    QRect frame;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (isInk(page.pixel(x, y)))
                frame |= QRect(x, y, 1, 1);
    ASSERT_GT(frame.width(), 200);
    const double scale = (frame.width() - 1) / (frameHigh.x - frameLow.x);
    EXPECT_NEAR((frame.height() - 1) / (frameHigh.y - frameLow.y), scale, scale * 0.02);
    const auto onPage = [&](const Point2d& p) {
        const int x = frame.left() + int(std::lround((p.x - frameLow.x) * scale));
        const int y = frame.bottom() - int(std::lround((p.y - frameLow.y) * scale));
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (page.valid(x + dx, y + dy) && isInk(page.pixel(x + dx, y + dy)))
                    return true;
        return false;
    };
    // LibreCAD (2.2) rebuilds no three-point angular dimension at all, not even one that ezdxf wrote:
    // its page is asked about the linear dimensions only.
    for (size_t i = 0; i < std::size(cases); ++i) {
        if (cases[i].kind != DimensionGeometry::kAngular) {
            EXPECT_GT(ShareOnInk(programInk[i], onPage), 0.95) << cases[i].what << " on LibreCAD's page";
        }
    }
}

TEST_F(DxfExport, TracedPolylinesRingsAndTextsAreExported)
{
    Add(Polyline({{{0, 0}, 0.5, 0.1, 0.2}, {{10, 0}, 0, 0.2, 0.3}, {{10, 10}, -1, 0, 0}}, false));
    auto outer = Polyline({{{0, 0}, 0, 0, 0}, {{20, 0}, 0, 0, 0}, {{20, 20}, 0, 0, 0}, {{0, 20}, 0, 0, 0}}, false);
    auto hole = Polyline({{{5, 5}, 1, 0, 0}, {{15, 5}, 1, 0, 0}}, true);
    auto polygon = std::make_unique<GxPolyPolygon>();
    polygon->AddRing(*outer);
    polygon->AddRing(*hole);
    Add(std::move(polygon), "dim");
    Add(std::make_unique<GxText>(Point2d(1, 2), "Tag \xE4\xB8\xAD\nline"));

    const std::vector<std::string> lines = Export();
    EXPECT_EQ(Count(lines, "POLYLINE"), 3);
    EXPECT_EQ(Count(lines, "VERTEX"), 9);
    EXPECT_EQ(Count(lines, "SEQEND"), 3);
    // The first segment is drawn from the first vertex's start width to the second one's end width.
    EXPECT_GE(Find(lines, {"  8", "0", "  10", "0.000000", "  20", "0.000000", "  40", "0.100000",
                           "  41", "0.300000", "  42", "0.500000"}),
              0);
    // A text's line break cannot end its value early; other characters are written as \U+ codes.
    EXPECT_GE(Find(lines, {"  1", "Tag \\U+4E2D line"}), 0);
    ExpectEzdxfAccepts("traced output", {"POLYLINE 0 256 open 0,0,0.1,0.3,0.5 10,0,0.2,0,0 10,10,0,0,-1",
                                         "POLYLINE dim 256 closed 0,0,0,0,0 20,0,0,0,0 20,20,0,0,0 0,20,0,0,0",
                                         "POLYLINE dim 256 closed 5,5,0,0,1 15,5,0,0,1", "TEXT 0 256 Tag \\U+4E2D line"});
}

// An asymmetric figure read back by ezdxf: every number as kespcad draws it, counted from the origin
// point that setorg sets (a work area drawn afterwards leaves it).
TEST_F(DxfExport, AnOutsideReaderSeesTheFigureAsDrawn)
{
    const Point2d origin(20, 10);
    Database().SetWorkAreaCentre(origin);
    Database().SetExtents(Point2d(-100, -100), Point2d(300, 200));
    Add(std::make_unique<GxLine>(Point2d(0, 0), Point2d(100, 0)));  // an L
    Add(std::make_unique<GxLine>(Point2d(0, 0), Point2d(0, 60)));
    Add(std::make_unique<GxArc>(Point2d(50, 40), 10.0, 0.2, 1.3));  // in the first quadrant only
    // A traced polyline: segment i runs from vertex i's start width to vertex i + 1's end width, so it
    // is drawn 3 -> 3, 1 -> 1.5 and 2 -> 2, whatever the vertices' other widths are.
    Add(Polyline({{{0, 0}, 0, 3, 0.5}, {{10, 0}, 0, 1, 3}, {{20, 5}, 0.25, 2, 1.5}, {{30, 5}, 0, 0, 2}}, false));
    // Closed: the last segment ends with the first vertex's end width.
    Add(Polyline({{{40, 0}, 0, 4, 0.5}, {{50, 0}, 0, 2, 1}, {{50, 8}, 0, 1, 6}}, true), "dim");
    Add(std::make_unique<GxText>(Point2d(5, 70), "Hk"));
    // How the text is drawn: the baseline and the height of a capital above it.
    GxText capital(Point2d(5, 70), "H");
    double bottom = 1e300, top = -1e300;
    for (const RecordingDevice::Primitive& primitive : Draw(capital))
        for (const Point2d& point : primitive.points) {
            bottom = std::min(bottom, point.y);
            top = std::max(top, point.y);
        }
    ASSERT_LT(bottom, top);

    Export();
    const DxfGeometry read = ReadDxfGeometry(path_);
    if (!read.available)
        GTEST_SKIP() << "python3-ezdxf is not installed";
    EXPECT_TRUE(read.clean) << read.report;
    struct Expected {
        const char* type;
        const char* layer;
        std::vector<double> numbers;
        double tolerance;
    };
    const double ox = origin.x, oy = origin.y;
    const Expected expected[] = {
        {"LINE", "0", {0 - ox, 0 - oy, 100 - ox, 0 - oy}, 1e-6},
        {"LINE", "0", {0 - ox, 0 - oy, 0 - ox, 60 - oy}, 1e-6},
        {"ARC", "0", {50 - ox, 40 - oy, 10, 0.2 * kRadiansToDegrees, 1.3 * kRadiansToDegrees}, 1e-5},
        {"POLYLINE", "0", {0, 0 - ox, 0 - oy, 3, 3, 0, 10 - ox, 0 - oy, 1, 1.5, 0, 20 - ox, 5 - oy, 2, 2, 0.25,
                           30 - ox, 5 - oy, 0, 2, 0}, 1e-6},
        {"POLYLINE", "dim", {1, 40 - ox, 0 - oy, 4, 1, 0, 50 - ox, 0 - oy, 2, 6, 0, 50 - ox, 8 - oy, 1, 0.5, 0}, 1e-6},
        {"TEXT", "0", {5 - ox, bottom - oy, top - bottom}, 0.01 * (top - bottom)},
    };
    ASSERT_EQ(read.entities.size(), std::size(expected)) << read.report;
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Expected& e = expected[i];
        const DxfEntityGeometry& got = read.entities[i];
        EXPECT_EQ(got.type, e.type) << i;
        EXPECT_EQ(got.layer, e.layer) << i;
        ASSERT_EQ(got.numbers.size(), e.numbers.size()) << i << ": " << read.report;
        for (size_t k = 0; k < e.numbers.size(); ++k)
            EXPECT_NEAR(got.numbers[k], e.numbers[k], e.tolerance) << e.type << " " << i << " number " << k;
    }
    EXPECT_EQ(read.entities.back().text, "Hk");
}

TEST_F(DxfExport, CoordinatesAreRelativeToTheOrigin)
{
    Database().SetWorkAreaCentre(Point2d(100, 50));
    Add(std::make_unique<GxLine>(Point2d(100, 50), Point2d(110, 55)));
    Add(std::make_unique<GxCircle>(Point2d(101, 52), 1));
    GxDimension* dimension =
        AddDimension(DimensionGeometry::kAligned, {{13, {100, 50}}, {14, {110, 50}}, {10, {105, 55}}});
    const std::vector<std::string> lines = Export();
    EXPECT_GE(Find(lines, {"  10", "0.000000", "  20", "0.000000", "  11", "10.000000", "  21", "5.000000"}), 0);
    EXPECT_GE(Find(lines, {"  10", "1.000000", "  20", "2.000000", "  40", "1.000000"}), 0);
    EXPECT_GE(Find(lines, {"  2", dimension->blockName, "  10", "10.000000", "  20", "5.062500"}), 0);
    // The block's first extension line starts at the offset above the first origin.
    EXPECT_GE(Find(lines, {"  8", "0", "  10", "0.000000", "  20", "0.062500"}), 0);
    ExpectEzdxfAccepts("origin", {"LINE 0 256 0,0 10,5"});
}

TEST_F(DxfExport, TheReaderRejectsAFileWithTwoEntitiesOfOneHandle)
{
    // The reader's verdict means something: an export whose two lines share a handle is refused.
    GxLine* first = Add(std::make_unique<GxLine>(Point2d(0, 0), Point2d(1, 0)));
    GxLine* second = Add(std::make_unique<GxLine>(Point2d(0, 1), Point2d(1, 1)));
    Export();
    std::string text = ReadFile(path_);
    const std::string own = "5\r\n" + second->Handle().ToHexString() + "\r\n";
    const size_t at = text.find(own);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, own.size(), "5\r\n" + first->Handle().ToHexString() + "\r\n");
    ASSERT_TRUE(SafeFileWriter::WriteFile(path_, text));
    const DxfReadResult read = ReadDxfWithEzdxf(path_);
    if (!read.available)
        GTEST_SKIP() << "python3-ezdxf is not installed";
    EXPECT_FALSE(read.ok) << read.output;
}

// The handles of a file's records (group 5, a dimension style's 105) and its handle seed.
struct FileHandles {
    std::vector<uint64_t> records;
    uint64_t seed = 0;
};

FileHandles HandlesOf(const std::vector<std::string>& lines)
{
    FileHandles handles;
    std::string record;
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
        const std::string group = lines[i].substr(lines[i].find_first_not_of(' '));
        const std::string& value = lines[i + 1];
        if (group == "0")
            record = value;
        if (group == "9" && value == "$HANDSEED" && i + 3 < lines.size())
            handles.seed = std::stoull(lines[i + 3], nullptr, 16);
        else if (record != "SECTION" && group == (record == "DIMSTYLE" ? "105" : "5"))
            handles.records.push_back(std::stoull(value, nullptr, 16));
    }
    return handles;
}

TEST_F(DxfExport, EveryRecordHasItsOwnHandleAndReadersKeepThemAll)
{
    // Each drawing as a trace leaves them: a filled area of several rings followed by lines, the layers
    // that layer separation makes, dimensions (blocks of their own), polylines and a text.
    struct Case {
        const char* what;
        int rings;
        int lines;
        int extraLayers;
        bool dimensionAndText;
    };
    const Case cases[] = {
        {"3 rings then 5 lines", 3, 5, 0, false},
        {"4 rings then 10 lines", 4, 10, 0, false},
        {"5 layers", 3, 5, 3, false},
        {"8 layers, a dimension and a text", 4, 10, 6, true},
    };
    for (const Case& c : cases) {
        Database().New();
        std::vector<std::string> layers = {"0", "dim"};
        for (int i = 0; i < c.extraLayers; ++i) {
            layers.push_back("width " + std::to_string(i));
            Database().LayerList()->GetOrCreateLayer(layers.back());
        }
        auto polygon = std::make_unique<GxPolyPolygon>();
        for (int r = 0; r < c.rings; ++r) {
            const double at = 10.0 * r;
            auto ring = Polyline({{{at, 0}, 0, 0, 0}, {{at + 5, 0}, 0, 0, 0}, {{at + 5, 5}, 0, 0, 0}}, true);
            polygon->AddRing(*ring);
        }
        Add(std::move(polygon), layers.back().c_str());
        for (int i = 0; i < c.lines; ++i)
            Add(std::make_unique<GxLine>(Point2d(i, 1), Point2d(i, 2)), layers[size_t(i) % layers.size()].c_str());
        Add(Polyline({{{0, 0}, 0.5, 0.1, 0.2}, {{10, 0}, 0, 0.2, 0.3}}, false));
        if (c.dimensionAndText) {
            AddDimension(DimensionGeometry::kAligned, {{13, {0, 0}}, {14, {10, 0}}, {10, {5, 5}}});
            Add(std::make_unique<GxText>(Point2d(1, 2), "Tag"));
        }

        const FileHandles handles = HandlesOf(Export());
        std::vector<uint64_t> sorted = handles.records;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << c.what << ": a handle twice";
        ASSERT_FALSE(sorted.empty()) << c.what;
        EXPECT_GT(sorted.front(), 0u) << c.what;
        // The seed is the next free handle: above every record, and no wider than needed.
        EXPECT_EQ(handles.seed, sorted.back() + 1) << c.what;
        // Tables (VPORT, LTYPE, the layers, STYLE, DIMSTYLE), rings, lines, the polyline and its two
        // vertices and sequence end, each vertex and sequence end of every ring.
        const size_t expected = 4 + layers.size() + size_t(c.rings) * 5 + size_t(c.lines) + 4;
        if (c.dimensionAndText)
            EXPECT_GT(handles.records.size(), expected + 4) << c.what;
        else
            EXPECT_EQ(handles.records.size(), expected) << c.what;

        // The reader keeps every ring and line, nothing fixed or removed.
        const DxfReadResult read = ReadDxfWithEzdxf(path_);
        if (!read.available)
            GTEST_SKIP() << "python3-ezdxf is not installed";
        EXPECT_TRUE(read.ok) << c.what << ":\n" << read.output;
        const auto count = [&](const std::string& type) {
            size_t n = 0;
            for (size_t at = read.output.find(type + " "); at != std::string::npos; at = read.output.find(type + " ", at + 1))
                n += at == 0 || read.output[at - 1] == '\n';
            return n;
        };
        EXPECT_EQ(count("POLYLINE"), size_t(c.rings) + 1) << c.what << "\n" << read.output;
        EXPECT_EQ(count("LINE"), size_t(c.lines)) << c.what << "\n" << read.output;
    }
}

TEST_F(DxfExport, LayerNamesThatDxfForbidsAreMadeValidTheSameWayEveryTime)
{
    struct Case {
        const char* name;
        const char* written;
    };
    const Case cases[] = {
        {"walls 2", "walls 2"},
        {"\xE5\x9B\xBE\xE5\xB1\x82" "1", "_56FE_5C421"},  // 图层1
        {"a/b:c*d", "a_2Fb_3Ac_2Ad"},
        {"<x> \"q\"=;\\|?`,", "_3Cx_3E _22q_22_3D_3B_5C_7C_3F_60_2C"},
        {"tab\tend", "tab_09end"},
        {"", "_"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DxfLayerName(c.name), c.written) << c.name;

    // A converted name never takes the name of another layer, whatever the order and the case.
    Database().LayerList()->GetOrCreateLayer("a/b");
    Database().LayerList()->GetOrCreateLayer("A_2FB");
    Database().LayerList()->GetOrCreateLayer("\xE5\x9B\xBE\xE5\xB1\x82" "1");
    Database().LayerList()->GetOrCreateLayer("w:1");
    Database().LayerList()->GetOrCreateLayer("w*1");
    Add(Polyline({{{0, 0}, 0, 0, 0}, {{10, 0}, 0, 0, 0}}, false), "\xE5\x9B\xBE\xE5\xB1\x82" "1");
    Add(std::make_unique<GxLine>(Point2d(0, 0), Point2d(1, 0)), "a/b");
    Add(std::make_unique<GxLine>(Point2d(0, 1), Point2d(1, 1)), "A_2FB");
    Add(std::make_unique<GxLine>(Point2d(0, 2), Point2d(1, 2)), "w*1");
    const std::vector<std::string> first = Export("first.dxf");
    const std::vector<std::string> second = Export("second.dxf");
    EXPECT_EQ(first, second);
    for (const char* name : {"A_2FB", "a_2Fb_2", "_56FE_5C421", "w_3A1", "w_2A1"})
        EXPECT_GE(Find(first, {"2", name, "70", "64"}), 0) << name;
    ExpectEzdxfAccepts("forbidden layer names", {"POLYLINE _56FE_5C421 256 open 0,0,0,0,0 10,0,0,0,0",
                                                 "LINE a_2Fb_2 256 0,0 1,0", "LINE A_2FB 256 0,1 1,1",
                                                 "LINE w_2A1 256 0,2 1,2"});
}

TEST_F(DxfExport, LongLayerNamesAndCollapsedExtentsGiveWhatReadersTake)
{
    // Two layer names longer than DXF's 255 characters that share their first 300, and a drawing whose
    // extents have no width (one upright line at the edge of what a drawing holds): the view's aspect
    // ratio was written as "inf", the names as they were.
    const std::string shared(300, 'w');
    Database().LayerList()->GetOrCreateLayer(shared + "1");
    Database().LayerList()->GetOrCreateLayer(shared + "2");
    Add(std::make_unique<GxLine>(Point2d(1e15, 0), Point2d(1e15, 5)), (shared + "1").c_str());
    Add(std::make_unique<GxLine>(Point2d(1e15, 1), Point2d(1e15, 2)), (shared + "2").c_str());
    const std::vector<std::string> first = Export("first.dxf");
    EXPECT_EQ(Export("second.dxf"), first);  // the same names every time
    for (const std::string& line : first) {
        EXPECT_EQ(line.find("nan"), std::string::npos) << line;
        EXPECT_EQ(line.find("inf"), std::string::npos) << line;
        EXPECT_LE(line.size(), 255u);
    }
    ExpectEzdxfAccepts("long layer names and collapsed extents");
    const EzdxfRun run = RunEzdxfScript(R"(
import math
doc = ezdxf.readfile(sys.argv[1])
for viewport in doc.viewports:
    print("VPORT", math.isfinite(viewport.dxf.aspect_ratio) and viewport.dxf.aspect_ratio > 0)
for layer in doc.layers:
    print("LAYER", len(layer.dxf.name), layer.dxf.name[:3], layer.dxf.name[-2:])
for entity in doc.modelspace():
    print("ON", len(entity.dxf.layer), doc.layers.has_entry(entity.dxf.layer))
)", path_);
    if (!run.available)
        GTEST_SKIP() << "python3-ezdxf is not installed";
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("VPORT True\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("VPORT False"), std::string::npos) << run.output;
    // Four layers, the two long ones cut to 255 characters, the second made unique.
    for (const char* layer : {"LAYER 1 0 0\n", "LAYER 3 dim im\n", "LAYER 255 www ww\n", "LAYER 255 www _2\n"})
        EXPECT_NE(run.output.find(layer), std::string::npos) << layer << run.output;
    EXPECT_NE(run.output.find("ON 255 True\nON 255 True\n"), std::string::npos) << run.output;
}

TEST_F(DxfExport, AFailedWriteLeavesNoFileAndSaysSo)
{
    for (int i = 0; i < 2000; ++i)
        Add(std::make_unique<GxLine>(Point2d(i, 0), Point2d(i, 1)));
    const std::string path = scratch_.File("drawing.dxf");
    // A disk that fills up at any byte: no file, and none beside it.
    for (rlim_t limit : {rlim_t(0), rlim_t(10), rlim_t(4000), rlim_t(150000)}) {
        int result = kDxfSaved;
        {
            FileSizeLimit guard(limit);
            result = ExportDxf(Database(), path);
        }
        EXPECT_EQ(result, kDxfWriteFailed) << limit;
        EXPECT_TRUE(QDir(QString::fromStdString(scratch_.Path())).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            << limit;
    }
    // An existing file stays as it was.
    ASSERT_TRUE(SafeFileWriter::WriteFile(path, "old"));
    {
        FileSizeLimit guard(4000);
        EXPECT_EQ(ExportDxf(Database(), path), kDxfWriteFailed);
    }
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(ExportDxf(Database(), scratch_.File("missing/folder/x.dxf")), kDxfCannotCreate);
    EXPECT_EQ(ExportDxf(Database(), path), kDxfSaved);
    EXPECT_NE(ReadFile(path).find("EOF"), std::string::npos);
}

}  // namespace
