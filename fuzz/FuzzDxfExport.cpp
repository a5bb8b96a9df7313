// DXF export of drawings made from the fuzzer's bytes: layers of any name, lines, arcs, circles,
// polylines with widths and bulges, poly-polygons of several rings, texts and dimensions. Every file
// is checked as a reader takes it: group and value lines in pairs ending in CR LF, every record's handle
// its own and below the header's handle seed, layer names that DXF allows, numbers that are numbers.
// With KESP_FUZZ_EZDXF set, ezdxf also reads and audits every file (slow: for replaying a corpus).
#include "FuzzInput.h"

#include "common/DxfReader.h"
#include "drawing/DimensionGeometry.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/DxfExport.h"
#include "drawing/GxArc.h"
#include "drawing/GxBlock.h"
#include "drawing/GxCircle.h"
#include "drawing/GxDimension.h"
#include "drawing/GxLayer.h"
#include "drawing/GxLayerList.h"
#include "drawing/GxLine.h"
#include "drawing/GxPolyPolygon.h"
#include "drawing/GxPolyline.h"
#include "drawing/GxText.h"
#include "engine/CommandEngine.h"
#include "engine/SessionContext.h"

#include <QCoreApplication>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <vector>

namespace {

// Characters a layer name (group 8) may not hold; CheckFile also refuses control bytes and bytes
// of 0x7F and above.
constexpr std::string_view kForbiddenInNames = "<>/\\\":;?*|=`,";

// Binary mode keeps every CR LF as written; a file that cannot be opened gives an empty string,
// which CheckFile then refuses as having no pairs.
std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Splits on CR LF only, so text after the last CR LF, or a lone CR or LF inside a line, stops the
// run; empty text gives no lines.
std::vector<std::string> CrLfLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        FUZZ_CHECK(end != std::string::npos, "the file does not end with CR LF");
        lines.push_back(text.substr(start, end - start));
        FUZZ_CHECK(lines.back().find_first_of("\r\n") == std::string::npos, "a bare line break");
        start = end + 2;
    }
    return lines;
}

void CheckFile(const std::string& path)
{
    const std::vector<std::string> lines = CrLfLines(ReadAll(path));
    // Pairs must be complete and the last value must be "EOF".
    FUZZ_CHECK(lines.size() % 2 == 0 && !lines.empty() && lines.back() == "EOF", "the file is no list of pairs");
    std::set<uint64_t> handles;
    // Stays 0 when there is no $HANDSEED, which fails the final check.
    uint64_t seed = 0;
    // The value of the latest group 0, that is the name of the record being read.
    std::string record;
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
        const std::string& group = lines[i];
        const std::string& value = lines[i + 1];
        // Group codes may carry leading spaces: "  5" gives digits 2 and code 5; a line of spaces
        // only finds no digits and fails.
        const size_t digits = group.find_first_not_of(' ');
        FUZZ_CHECK(digits != std::string::npos && group.find_first_not_of("0123456789", digits) == std::string::npos,
                   "a group code that is no number");
        const int code = std::stoi(group.substr(digits));
        if (code == 0)
            record = value;
        // A dimension style's handle is group 105 (its group 5 names a block).
        if (code == 9 && value == "$HANDSEED" && i + 3 < lines.size())
            seed = std::stoull(lines[i + 3], nullptr, 16);
        else if (record != "SECTION" && code == (record == "DIMSTYLE" ? 105 : 5))
            FUZZ_CHECK(handles.insert(std::stoull(value, nullptr, 16)).second, "two records share a handle");
        if (code == 8) {
            for (const char c : value) {
                FUZZ_CHECK(c >= 0x20 && c < 0x7F && kForbiddenInNames.find(c) == std::string_view::npos,
                           "a layer name that DXF forbids");
            }
        }
        // Coordinates and reals may hold only digits, spaces, minus signs and points, so an
        // exponent such as "1e+20" or a text such as "nan" fails.
        if ((code >= 10 && code <= 59) || (code >= 140 && code <= 147)) {
            FUZZ_CHECK(value.find_first_not_of(" -0123456789.") == std::string::npos, "a number that is no number");
            FUZZ_CHECK(value.size() < 40, "a number of too many digits");
        }
    }
    // The set is ordered: begin is the smallest handle, which must be above 0, and rbegin the
    // largest, which the seed must exceed.
    FUZZ_CHECK(!handles.empty() && *handles.begin() > 0 && seed > *handles.rbegin(), "the handle seed is not above every handle");
    // When ezdxf cannot be run, available is false and the check passes.
    if (std::getenv("KESP_FUZZ_EZDXF")) {
        const DxfReadResult read = ReadDxfWithEzdxf(path);
        if (read.available && !read.ok)
            std::fprintf(stderr, "%s\n", read.output.c_str());
        FUZZ_CHECK(!read.available || read.ok, "ezdxf found faults");
    }
}

// Each coordinate lies on the quarter grid from -64 to 64.
Point2d PointOf(FuzzInput& in) { return Point2d(in.Quarter(64), in.Quarter(64)); }

// Makes 0 to 6 vertices, each a point and three further values on the grid from -2 to 2; the
// byte's low bit closes it.
std::unique_ptr<GxPolyline> PolylineOf(FuzzInput& in)
{
    auto polyline = std::make_unique<GxPolyline>();
    const int count = in.Byte() % 7;
    for (int i = 0; i < count; ++i)
        polyline->AddVertex(PolylineVertex(PointOf(in), in.Quarter(2), in.Quarter(2), in.Quarter(2)));
    polyline->SetClosed(in.Byte() % 2 != 0);
    return polyline;
}

std::unique_ptr<GxEntity> EntityOf(FuzzInput& in)
{
    // Byte values 6, 13, 20 and so on all give a dimension.
    switch (in.Byte() % 7) {
    case 0: return std::make_unique<GxLine>(PointOf(in), PointOf(in));
    case 1: return std::make_unique<GxCircle>(PointOf(in), in.Quarter(8));
    case 2: return std::make_unique<GxArc>(PointOf(in), in.Quarter(8), in.Quarter(8), in.Quarter(8));
    case 3: return PolylineOf(in);
    case 4: {
        auto polygon = std::make_unique<GxPolyPolygon>();
        // 0 to 4 rings, each from its own polyline.
        const int rings = in.Byte() % 5;
        for (int r = 0; r < rings; ++r)
            polygon->AddRing(*PolylineOf(in));
        return polygon;
    }
    // The text takes up to 12 raw input bytes, any values.
    case 5: return std::make_unique<GxText>(PointOf(in), in.Text(12));
    default: {
        auto dimension = std::make_unique<GxDimension>();
        DimensionGeometry& g = dimension->geometry;
        // Kinds 0 to 5; the six definition points, groups 10 to 15, are set before Generate runs
        // with keepAngle cleared.
        g.kind = int32_t(in.Byte() % 6);
        g.keepAngle = 0;
        for (int16_t code : {10, 11, 12, 13, 14, 15})
            g.SetDefPoint(code, PointOf(in));
        g.Generate(10);
        g.keepAngle = 1;
        return dimension;
    }
    }
}

}  // namespace

// The engine whose drawing is current on the fuzzing thread: entities take their handles from it.
CommandEngine* engine = nullptr;

// The application and engine are static, so they live across inputs; the engine's context is made
// current before any entity is made.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv);
    static CommandEngine current;
    SetThreadSessionContext(&current.Context());
    engine = &current;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One path per process, rewritten for each input and removed at exit.
    static FuzzScratchFile output(".dxf");
    FuzzInput in(data, size);
    DrawingDatabase& database = engine->Database();
    // Each input starts from a new drawing.
    database.New();
    // Layer 0 is always listed, so the layer pick below always has a layer to choose.
    std::vector<GxLayer*> layers = {database.LayerList()->At(0)};
    // Up to 7 layers named by up to 10 raw bytes; a name that gives no layer is skipped.
    for (int i = in.Byte() % 8; i > 0; --i) {
        if (GxLayer* layer = database.LayerList()->GetOrCreateLayer(in.Text(10)))
            layers.push_back(layer);
    }
    // Up to 23 entities, stopping once the input is used up.
    for (int i = in.Byte() % 24; i > 0 && !in.Empty(); --i) {
        std::unique_ptr<GxEntity> entity = EntityOf(in);
        entity->SetLayer(layers[in.Byte() % layers.size()]);
        // Byte 0 gives -1 and byte 255 gives 254.
        entity->SetColorIndex(int16_t(int(in.Byte()) - 1));
        // The block takes the entity only when AddEntity succeeds; otherwise the unique_ptr
        // deletes it.
        if (database.CurrentBlock()->AddEntity(entity.get()))
            entity.release();
    }
    FUZZ_CHECK(ExportDxf(database, output.Path()) == kDxfSaved, "the export failed");
    CheckFile(output.Path());
    return 0;
}
