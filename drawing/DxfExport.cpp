#include "drawing/DxfExport.h"

#include "display/ViewContext.h"
#include "drawing/Angle.h"
#include "drawing/DrawingDatabase.h"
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

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <unordered_set>

namespace {

// Collected text is handed to the file in pieces of about this size.
constexpr size_t kFlushSize = 1 << 20;
// The foreground colour index (white on dark screens, black on paper).
constexpr int16_t kForegroundIndex = 7;
// The longest name a DXF reader takes.
constexpr size_t kMaxDxfNameLength = 255;

Point2d Relative(const Point2d& point, const Point2d& origin)
{
    return Point2d(point.x - origin.x, point.y - origin.y);
}

void Lines(DxfLines& out, std::initializer_list<const char*> lines)
{
    for (const char* line : lines)
        out.Line(line);
}

// The code point of the UTF-8 character at `i`, which moves past it; a byte that starts no valid
// character gives U+FFFD and moves one byte.
uint32_t NextCodePoint(std::string_view text, size_t& i)
{
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
        ++i;
        return byte;
    }
    const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    uint32_t code = length == 4 ? byte & 0x07 : length == 3 ? byte & 0x0F : length == 2 ? byte & 0x1F : 0xFFFD;
    bool valid = length > 1 && i + length <= text.size();
    for (int k = 1; valid && k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        valid = (next & 0xC0) == 0x80;
        code = (code << 6) | (next & 0x3F);
    }
    if (!valid) {
        i += 1;
        return 0xFFFD;
    }
    i += length;
    return code;
}

// Upper-case hexadecimal digits of the code, at least `width` of them.
std::string HexDigits(uint32_t code, size_t width)
{
    char hex[16];
    const auto result = std::to_chars(hex, hex + sizeof hex, code, 16);
    std::string digits(hex, result.ptr);
    for (char& c : digits)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return std::string(digits.size() < width ? width - digits.size() : 0, '0') + digits;
}

// A name or text as one value line: line breaks and other control characters would end the value
// early and break the file, so they become blanks; characters beyond ASCII are written as "\U+XXXX",
// which DXF readers turn back into the character whatever their code page.
std::string ValueText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const uint32_t code = NextCodePoint(text, i);
        if (code < 0x80)
            out.push_back(code < 0x20 || code == 0x7F ? ' ' : char(code));
        else
            out += "\\U+" + HexDigits(code, 4);
    }
    return out;
}

// A dimension's text as one value line. DXF writes its three special characters as "%%" codes,
// which every reader turns into the character whatever its code page: "%%c" the diameter sign, "%%d"
// the degree sign, "%%p" the plus-minus sign. The rest is written as other texts are.
std::string DimensionTextValue(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        switch (NextCodePoint(text, i)) {
        case 0xD8:
            out += "%%c";
            break;
        case 0xB0:
            out += "%%d";
            break;
        case 0xB1:
            out += "%%p";
            break;
        default:
            out += ValueText(text.substr(start, i - start));
            break;
        }
    }
    return out;
}

// The layer's DXF name: the export's name of the layer, or (for a layer outside the list) the name
// made valid. Entities come in runs on one layer, so the last conversion is kept.
const std::string& LayerName(const DxfLines& out, const GxEntity& entity)
{
    static const std::string kNoLayer = "0";
    const GxLayer* layer = entity.Layer();
    if (!layer)
        return kNoLayer;
    if (const DxfExportState* state = out.State()) {
        const auto found = state->layerNames.find(layer);
        if (found != state->layerNames.end())
            return found->second;
    }
    thread_local std::string raw, converted;
    if (layer->Name() != raw || converted.empty()) {
        raw = layer->Name();
        converted = DxfLayerName(raw);
    }
    return converted;
}

// The common head of an entity record: type, handle (the entity's, or one of the export's for a
// record that shares its entity with an earlier one), layer, colour.
void EntityHead(DxfLines& out, const char* type, const GxEntity& entity, bool entityHandle = true)
{
    out.Pair("  0", type);
    if (entityHandle) {
        out.Line("5");
        out.Hex(entity.Handle().Value());
    } else {
        out.NewHandle();
    }
    out.Pair("8", LayerName(out, entity));
    out.PairInteger("62", DxfEntityColor(entity));
}

// A DXF vertex carries the widths of the segment that starts at it. Ours draw the segment from vertex
// i to vertex i + 1 with i's start width and i + 1's end width; the last vertex of an open polyline
// starts no segment and keeps its own.
double SegmentEndWidth(const VertexArray& vertices, int32_t i, bool closed)
{
    const int32_t n = vertices.Count();
    if (i + 1 < n)
        return vertices[i + 1].endWidth;
    return closed ? vertices[0].endWidth : vertices[i].endWidth;
}

// POLYLINE with the owner's handle, layer and colour, a VERTEX per vertex with its widths and bulge,
// and SEQEND.
void WritePolylineRecord(DxfLines out, const GxPolyline& polyline, bool closed, const GxEntity& owner,
                         const Point2d& origin, bool withHandle = true)
{
    EntityHead(out, "POLYLINE", owner, withHandle);
    out.Pair("  66", "1");
    out.Pair("  10", "0.0");
    out.Pair("  20", "0.0");
    out.Pair("  30", "0.0");
    out.Pair("  70", closed ? "1" : "0");
    const std::string& layer = LayerName(out, owner);
    const VertexArray& vertices = polyline.Vertices();
    const int32_t n = vertices.Count();
    for (int32_t i = 0; i < n; ++i) {
        const PolylineVertex& vertex = vertices[i];
        const Point2d p = Relative(vertex, origin);
        out.Pair("  0", "VERTEX");
        out.NewHandle();
        out.Pair("  8", layer);
        out.PairReal("  10", p.x);
        out.PairReal("  20", p.y);
        out.PairReal("  40", vertex.startWidth);
        out.PairReal("  41", SegmentEndWidth(vertices, i, closed));
        out.PairReal("  42", vertex.bulge);
    }
    out.Pair("  0", "SEQEND");
    out.NewHandle();
    out.Pair("  8", layer);
}

void WriteBlock(DxfLines out, DxfTextSink& sink, GxDimension& dimension)
{
    out.Pair("  0", "BLOCK");
    out.NewHandle();
    out.Pair("  8", "0");
    out.Pair("  2", dimension.blockName);
    out.Pair("  70", "1");
    out.Pair("  10", "0");
    out.Pair("  20", "0");
    out.Pair("  3", dimension.blockName);
    out.Pair("  1", " ");
    dimension.geometry.WriteDxf(sink);
    out.Pair("  0", "ENDBLK");
    out.NewHandle();
    out.Pair("  8", "0");
}

// Where the export's own handles start: above every handle of the drawing.
uint64_t FirstFreeHandle(DrawingDatabase& database)
{
    uint64_t first = std::max<uint64_t>(database.NextHandle().Value(), 1);
    if (GxBlock* model = database.CurrentBlock()) {
        for (const GxEntity* entity : model->Entities())
            first = std::max(first, entity->Handle().Value() + 1);
    }
    return first;
}

// The records of a polyline after its head: a vertex each and the sequence end.
uint64_t PolylineTailRecords(const GxPolyline& polyline)
{
    return uint64_t(polyline.VertexCount()) + 1;
}

// How many records of the export take a handle of its own: the table entries, the dimensions' blocks
// (counted by writing them aside), the polylines' vertices and sequence ends, the later rings.
uint64_t OwnHandleRecords(DrawingDatabase& database, const Point2d& origin)
{
    uint64_t count = 4;  // the entries of VPORT, LTYPE, STYLE and DIMSTYLE
    if (const GxLayerList* layers = database.LayerList())
        count += uint64_t(layers->Count());
    GxBlock* model = database.CurrentBlock();
    if (!model)
        return count;
    for (GxEntity* entity : model->Entities()) {
        if (entity->IsKindOf(&GxDimension::classDescriptor)) {
            DxfTextSink aside(origin);
            static_cast<GxDimension*>(entity)->geometry.WriteDxf(aside);
            count += 2 + aside.HandlesTaken();  // BLOCK and ENDBLK around the primitives
        } else if (entity->IsKindOf(&GxPolyline::classDescriptor)) {
            count += PolylineTailRecords(static_cast<const GxPolyline&>(*entity));
        } else if (entity->IsKindOf(&GxPolyPolygon::classDescriptor)) {
            const auto& polygon = static_cast<const GxPolyPolygon&>(*entity);
            bool first = true;
            for (int32_t i = 0; i < polygon.RingCount(); ++i) {
                const GxPolyline* ring = polygon.Ring(i);
                if (!ring || ring->VertexCount() == 0)
                    continue;
                count += PolylineTailRecords(*ring) + (first ? 0 : 1);
                first = false;
            }
        }
    }
    return count;
}

// A table entry's head: its type and a handle of the export's (a dimension style's in group 105, its
// group 5 being the arrow block's name).
void TableEntry(DxfLines& out, const char* type)
{
    out.Pair("0", type);
    if (std::string_view(type) == "DIMSTYLE") {
        out.Line("105");
        out.Hex(out.State()->TakeHandle());
    } else {
        out.NewHandle();
    }
}

}  // namespace

// ---- Lines and file ----

void DxfLines::Real(double value)
{
    // Readers refuse "nan" and "inf"; the drawing's own numbers are always finite (the project file
    // keeps no other), so only a derived value could ever be one.
    if (!std::isfinite(value))
        value = 0.0;
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    out_.append(text, result.ptr);
    out_.append("\r\n");
}

void DxfLines::Integer(int64_t value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out_.append(text, result.ptr);
    out_.append("\r\n");
}

void DxfLines::NewHandle()
{
    if (!state_)
        return;
    Line("5");
    Hex(state_->TakeHandle());
}

void DxfLines::Hex(uint64_t value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, 16);
    for (char* c = text; c != result.ptr; ++c)
        *c = char(std::toupper(static_cast<unsigned char>(*c)));
    out_.append(text, result.ptr);
    out_.append("\r\n");
}

bool DxfFile::Open(const std::string& path)
{
    text_.clear();
    text_.reserve(2 * kFlushSize);
    failed_ = false;
    error_ = 0;
    if (writer_.Open(path))
        return true;
    error_ = errno;
    return false;
}

bool DxfFile::Flush(bool force)
{
    if (failed_)
        return false;
    if (!force && text_.size() < kFlushSize)
        return true;
    failed_ = !writer_.Write(text_.data(), text_.size());
    if (failed_)
        error_ = errno;
    text_.clear();
    return !failed_;
}

bool DxfFile::Commit()
{
    if (!Flush(true)) {
        writer_.Abandon();
        return false;
    }
    if (writer_.Commit())
        return true;
    error_ = errno;
    return false;
}

// ---- Sink ----

void DxfTextSink::AddPolyline(int32_t count, const Point2d* points)
{
    DxfLines out = Lines();
    for (int32_t i = 1; i < count; ++i) {
        const Point2d a = Relative(points[i - 1], origin_);
        const Point2d b = Relative(points[i], origin_);
        out.Pair("  0", "LINE");
        out.NewHandle();
        out.Pair("  8", "0");
        out.PairReal("  10", a.x);
        out.PairReal("  20", a.y);
        out.PairReal("  11", b.x);
        out.PairReal("  21", b.y);
    }
}

void DxfTextSink::AddPolygon(int32_t count, const Point2d* points)
{
    if (count != 3)
        return;
    DxfLines out = Lines();
    out.Pair("  0", "SOLID");
    out.NewHandle();
    out.Pair("  8", "0");
    static constexpr const char* kGroups[4][2] = {{"  10", "  20"}, {"  11", "  21"}, {"  12", "  22"}, {"  13", "  23"}};
    for (int corner = 0; corner < 4; ++corner) {
        const Point2d p = Relative(points[corner < 3 ? corner : 2], origin_);
        out.PairReal(kGroups[corner][0], p.x);
        out.PairReal(kGroups[corner][1], p.y);
    }
}

void DxfTextSink::AddArc(const Point2d& centre, double radius, double startAngle, double endAngle)
{
    DxfLines out = Lines();
    const Point2d c = Relative(centre, origin_);
    out.Pair("  0", "ARC");
    out.NewHandle();
    out.Pair("  8", "0");
    out.PairReal("  10", c.x);
    out.PairReal("  20", c.y);
    out.PairReal("  40", radius);
    out.PairReal("  50", startAngle * kRadiansToDegrees);
    out.PairReal("  51", endAngle * kRadiansToDegrees);
}

void DxfTextSink::AddCircle(const Point2d& centre, double radius)
{
    DxfLines out = Lines();
    const Point2d c = Relative(centre, origin_);
    out.Pair("  0", "CIRCLE");
    out.NewHandle();
    out.Pair("  8", "0");
    out.PairReal("  10", c.x);
    out.PairReal("  20", c.y);
    out.PairReal("  40", radius);
}

void DxfTextSink::AddText(const Point2d& insertion, double height, double angle, const char* text, bool centred,
                          TextStyle* style)
{
    if (style)
        style->WriteDxfText(insertion, height, angle, text, centred, *this);
}

// ---- Colours ----

int16_t DxfColorIndexOf(uint32_t rgb)
{
    const int index = NearestPaletteIndex(rgb);
    return int16_t(index <= 0 || index > 255 ? kForegroundIndex : index);
}

int16_t DxfEntityColor(const GxEntity& entity)
{
    const int16_t index = entity.ColorIndex();
    return index < 0 ? DxfColorIndexOf(entity.Rgb()) : index;
}

// ---- Handles and layer names ----

std::string DxfLayerName(std::string_view name)
{
    static constexpr std::string_view kForbidden = "<>/\\\":;?*|=`,";
    if (name.empty())
        return "_";
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        const uint32_t code = NextCodePoint(name, i);
        const bool allowed = code >= 0x20 && code < 0x7F && kForbidden.find(char(code)) == std::string_view::npos;
        if (allowed)
            out += char(code);
        else
            out += "_" + HexDigits(code, 2);
    }
    out.resize(std::min(out.size(), kMaxDxfNameLength));  // all ASCII: any cut ends between characters
    return out;
}

std::unordered_map<const GxLayer*, std::string> DxfLayerNames(const GxLayerList& layers)
{
    std::unordered_map<const GxLayer*, std::string> names;
    std::unordered_set<std::string> taken;  // upper case
    const auto upper = [](std::string text) {
        for (char& c : text)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    // Names DXF allows come first, so that a converted name never takes one of them.
    for (int32_t i = 0; i < layers.Count(); ++i) {
        const std::string& name = layers.At(i)->Name();
        if (DxfLayerName(name) == name && taken.insert(upper(name)).second)
            names.emplace(layers.At(i), name);
    }
    for (int32_t i = 0; i < layers.Count(); ++i) {
        const GxLayer* layer = layers.At(i);
        if (names.count(layer))
            continue;
        const std::string base = DxfLayerName(layer->Name());
        std::string name = base;
        for (int n = 2; !taken.insert(upper(name)).second; ++n) {
            const std::string suffix = "_" + std::to_string(n);
            name = base.substr(0, std::min(base.size(), kMaxDxfNameLength - suffix.size())) + suffix;
        }
        names.emplace(layer, name);
    }
    return names;
}

void PrepareDxfExport(DxfFile& file, DrawingDatabase& database)
{
    DxfExportState& state = file.State();
    state.nextHandle = FirstFreeHandle(database);
    state.handleSeed = state.nextHandle + OwnHandleRecords(database, database.WorkAreaCentre());
    state.layerNames.clear();
    if (const GxLayerList* layers = database.LayerList())
        state.layerNames = DxfLayerNames(*layers);
}

// ---- Sections ----

bool WriteDxfHeader(DxfFile& file, DrawingDatabase& database, const Point2d& origin)
{
    Point2d low, high;
    database.View().GetExtents(low, high);
    low = Relative(low, origin);
    high = Relative(high, origin);
    DxfLines out = file.Lines();
    Lines(out, {"0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1006", "9", "$INSBASE", "10", "0.0", "20",
                "0.0", "30", "0.0", "  9", "$LIMMIN"});
    out.PairReal(" 10", low.x);
    out.PairReal(" 20", low.y);
    out.Pair("  9", "$LIMMAX");
    out.PairReal(" 10", high.x);
    out.PairReal(" 20", high.y);
    // $OSMODE is the input request's third word, which every request reset leaves at 0.
    Lines(out, {"9", "$ORTHOMODE", "70", "1", "9", "$OSMODE", "70", "0", "9", "$CECOLOR", "62", "7", "9",
                "$LTSCALE", "40", "1.0", "9", "$CLAYER", "8", "0", "9", "$DIMSCALE"});
    const GxDimStyle* style = database.DimStyle();
    out.PairReal("40", style ? style->dimScale : GxDimStyle().dimScale);
    Lines(out, {"9", "$HANDLING", "70", "1", "9", "$HANDSEED", "5"});
    out.Hex(file.State().handleSeed);
    Lines(out, {"0", "ENDSEC"});

    Lines(out, {"0", "SECTION", "2", "TABLES"});
    Lines(out, {"0", "TABLE", "  2", "VPORT", "70", "  1"});
    TableEntry(out, "VPORT");
    Lines(out, {"  2", "*ACTIVE", " 70", "  0", " 10", "0.0", " 20", "0.0", " 11", "1.0", " 21", "1.0"});
    out.PairReal(" 12", (low.x + high.x) / 2.0);
    out.PairReal(" 22", (low.y + high.y) / 2.0);
    out.PairReal(" 13", 0.0);
    out.PairReal(" 23", 0.0);
    out.PairReal(" 14", 0.1);
    out.PairReal(" 24", 0.1);
    out.PairReal(" 15", 0.1);
    out.PairReal(" 25", 0.1);
    Lines(out, {" 16", "0.0", " 26", "0.0", " 36", "1.0", " 17", "0.0", " 27", "0.0", " 37", "0.0", " 42", "50.0",
                " 43", "0.0", " 44", "0.0"});
    out.PairReal(" 50", 0.0);
    Lines(out, {" 51", " 0", " 75", "  1", " 76", "  1"});
    const double height = std::fabs(high.y - low.y);
    const double width = std::fabs(high.x - low.x);
    out.PairReal(" 40", height);
    // The aspect ratio; extents without width or height (one point, one upright line) give 1.
    const double aspect = height / width;
    out.PairReal(" 41", std::isfinite(aspect) && aspect > 0.0 ? aspect : 1.0);
    Lines(out, {" 71", "   0", " 72", " 100", " 73", "   1", " 74", "   1", " 77", "   0", " 78", "   0", "  0",
                "ENDTAB"});

    Lines(out, {"0", "TABLE", "2", "LTYPE", "70", "1"});
    TableEntry(out, "LTYPE");
    Lines(out, {"2", "CONTINUOUS", "70", "64", "3", "Solid line", "72", "65", "73", "0", "40", "0.000", "0", "ENDTAB"});

    const GxLayerList* layers = database.LayerList();
    Lines(out, {"0", "TABLE", "2", "LAYER"});
    out.PairInteger("70", layers ? layers->Count() : 0);
    for (int32_t i = 0; layers && i < layers->Count(); ++i) {
        const GxLayer* layer = layers->At(i);
        TableEntry(out, "LAYER");
        const auto name = file.State().layerNames.find(layer);
        out.Pair("2", name != file.State().layerNames.end() ? name->second : DxfLayerName(layer->Name()));
        out.Pair("70", "64");
        out.PairInteger("62", layer->ColorIndex());
        out.Pair("6", "CONTINUOUS");
    }
    Lines(out, {"0", "ENDTAB"});

    Lines(out, {"0", "TABLE", "2", "STYLE", "70", "1"});
    TableEntry(out, "STYLE");
    Lines(out, {"2", "STANDARD", "70", "0", "40", "0.0", "41", "1.0", "50", "0.0", "71", "0", "42", "2.5", "3", "txt",
                "4", " ", "0", "ENDTAB"});

    Lines(out, {"0", "TABLE", "2", "DIMSTYLE", "70", "2"});
    TableEntry(out, "DIMSTYLE");
    Lines(out, {"2", "ISO-25", "70", "0", "3", " ", "4", " ",
                "5", " ", "6", " ", "7", " ", "40", "1.0", "41", "2.5", "42", "0.625", "43", "3.75", "44", "1.25",
                "45", "0.0", "46", "0.0", "47", "0.0", "48", "0.0", "140", "2.5", "141", "2.5", "142", "0.0", "143",
                "0.03937007874016", "144", "1.0", "145", "0.0", "146", "1.0", "147", "0.625", "71", "0", "72", "0",
                "73", "0", "74", "0", "75", "0", "76", "0", "77", "1", "78", "8", "170", "0", "171", "3", "172", "1",
                "173", "0", "174", "0", "175", "0", "176", "0", "177", "0", "178", "0", "0", "ENDTAB"});
    Lines(out, {"0", "ENDSEC"});

    Lines(out, {"0", "SECTION", "2", "BLOCKS"});
    return file.Flush();
}

bool WriteDxfBlocks(DxfFile& file, DrawingDatabase& database, const Point2d& origin)
{
    DxfTextSink sink(file.Text(), origin, file.State());
    if (GxBlock* model = database.CurrentBlock()) {
        const EntityArray& entities = model->Entities();
        for (int32_t k = 0; k < entities.Count(); ++k) {
            GxEntity* entity = entities.At(k);
            if (!entity->IsKindOf(&GxDimension::classDescriptor))
                continue;
            auto* dimension = static_cast<GxDimension*>(entity);
            dimension->blockName = "*U" + std::to_string(k);
            WriteBlock(file.Lines(), sink, *dimension);
            if (!file.Flush())
                return false;
        }
    }
    DxfLines out = file.Lines();
    Lines(out, {"0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"});
    return file.Flush();
}

bool WriteDxfLine(DxfFile& file, const GxLine& line, const Point2d& origin)
{
    DxfLines out = file.Lines();
    const Point2d start = Relative(line.Start(), origin);
    const Point2d end = Relative(line.End(), origin);
    EntityHead(out, "LINE", line);
    out.PairReal("  10", start.x);
    out.PairReal("  20", start.y);
    out.PairReal("  11", end.x);
    out.PairReal("  21", end.y);
    return file.Flush();
}

bool WriteDxfArc(DxfFile& file, const GxArc& arc, const Point2d& origin)
{
    DxfLines out = file.Lines();
    const Point2d centre = Relative(arc.Centre(), origin);
    EntityHead(out, "ARC", arc);
    out.PairReal("  10", centre.x);
    out.PairReal("  20", centre.y);
    out.PairReal("  40", arc.Radius());
    out.PairReal("  50", arc.StartAngle() * kRadiansToDegrees);
    out.PairReal("  51", arc.EndAngle() * kRadiansToDegrees);
    return file.Flush();
}

bool WriteDxfCircle(DxfFile& file, const GxCircle& circle, const Point2d& origin)
{
    DxfLines out = file.Lines();
    const Point2d centre = Relative(circle.Centre(), origin);
    EntityHead(out, "CIRCLE", circle);
    out.PairReal("  10", centre.x);
    out.PairReal("  20", centre.y);
    out.PairReal("  40", circle.Radius());
    return file.Flush();
}

namespace {

// Readers rebuild a three-point angular dimension from its vertex and one point on each leg, sweeping
// counter-clockwise from the first leg to the second at the distance of the arc point, and draw an
// extension line from each leg point to the arc. The legs are therefore taken along the start and the
// end of the generated arc, each leg point where the block's extension line starts: the end of the
// measured line that the arc does not reach, or the arc's own end where the arc crosses the line (no
// extension line), or next to the vertex where the leg continues a line through the vertex.
struct AngularLegs {
    Point2d vertex, first, second;
};

// How far from the vertex a leg point that stands for the vertex itself lies, relative to the radius.
constexpr double kNearVertexShare = 1e-3;

Point2d LegPoint(const DimensionGeometry& g, const Point2d& vertex, double radius, double angle)
{
    const Point2d direction(std::cos(angle), std::sin(angle));
    auto at = [&](double distance) {
        return Point2d(vertex.x + distance * direction.x, vertex.y + distance * direction.y);
    };
    // The ends of the measured lines on this ray (an end at the vertex lies on every ray).
    double nearest = 0.0, farthest = 0.0;
    bool onRay = false;
    for (int16_t code : {13, 15, 14, 12}) {
        const Point2d& end = g.DefPoint(code);
        const double along = (end.x - vertex.x) * direction.x + (end.y - vertex.y) * direction.y;
        const double across = (end.x - vertex.x) * direction.y - (end.y - vertex.y) * direction.x;
        if (along < -kGeometryTolerance || std::fabs(across) > kGeometryTolerance * std::max(1.0, along))
            continue;
        nearest = onRay ? std::min(nearest, along) : along;
        farthest = onRay ? std::max(farthest, along) : along;
        onRay = true;
    }
    if (!onRay || farthest <= kGeometryTolerance)
        return at(radius * kNearVertexShare);
    if (radius < nearest)
        return at(nearest);
    if (radius > farthest)
        return at(farthest);
    return at(radius);
}

// False when the dimension has no arc (its lines are parallel).
bool FindAngularLegs(const DimensionGeometry& g, AngularLegs& legs)
{
    for (const DimPrimitive& primitive : g.primitives) {
        if (primitive.type != DimPrimitive::kArc)
            continue;
        legs.vertex = primitive.p;
        legs.first = LegPoint(g, primitive.p, primitive.d3, primitive.d1);
        legs.second = LegPoint(g, primitive.p, primitive.d3, primitive.d2);
        return true;
    }
    return false;
}

}  // namespace

bool WriteDxfDimension(DxfFile& file, const GxDimension& dimension, const Point2d& origin)
{
    DxfLines out = file.Lines();
    out.Pair("  0", "DIMENSION");
    out.Line("  5");
    out.Hex(dimension.Handle().Value());
    out.Pair("  8", LayerName(out, dimension));
    out.Pair("  2", dimension.blockName);
    const DimensionGeometry& g = dimension.geometry;
    auto write = [&](const char* x, const char* y, const Point2d& at) {
        const Point2d p = Relative(at, origin);
        out.PairReal(x, p.x);
        out.PairReal(y, p.y);
    };
    auto point = [&](const char* x, const char* y, int16_t code) { write(x, y, g.DefPoint(code)); };
    // The kind, then the text the block draws: without it a reader shows its own measure of the
    // definition points, in its own precision and without the R or diameter sign.
    auto kindAndText = [&](const char* kind) {
        out.Pair("  70", kind);
        if (!g.text.empty())
            out.Pair("  1", DimensionTextValue(g.text));
    };
    switch (g.kind) {
    case DimensionGeometry::kRotated:
    case DimensionGeometry::kAligned:
        point("  10", "  20", 10);
        point("  11", "  21", 11);
        kindAndText(g.kind == DimensionGeometry::kRotated ? "0" : "1");
        point("  13", "  23", 13);
        point("  14", "  24", 14);
        // The direction of the dimension line: without it a reader measures along x.
        if (g.kind == DimensionGeometry::kRotated)
            out.PairReal("  50", g.value * kRadiansToDegrees);
        break;
    case DimensionGeometry::kRadial:
        point("  10", "  20", 13);
        point("  11", "  21", 10);
        kindAndText("132");
        point("  15", "  25", 14);
        break;
    case DimensionGeometry::kAngular: {
        point("  10", "  20", 10);
        point("  11", "  21", 11);
        kindAndText("5");
        AngularLegs legs;
        if (!FindAngularLegs(g, legs))
            legs = {g.DefPoint(13), g.DefPoint(15), g.DefPoint(12)};
        write("  13", "  23", legs.first);
        write("  14", "  24", legs.second);
        write("  15", "  25", legs.vertex);
        break;
    }
    case DimensionGeometry::kDiameter:
        point("  10", "  20", 14);
        point("  11", "  21", 10);
        kindAndText("131");
        point("  15", "  25", 15);
        break;
    default:
        break;
    }
    return file.Flush();
}

bool WriteDxfPolyline(DxfFile& file, const GxPolyline& polyline, const GxEntity& owner, const Point2d& origin)
{
    WritePolylineRecord(file.Lines(), polyline, polyline.IsClosed(), owner, origin);
    return file.Flush();
}

bool WriteDxfPolyPolygon(DxfFile& file, const GxPolyPolygon& polygon, const Point2d& origin)
{
    // Rings are closed outlines whatever their flag says. The first carries the poly-polygon's handle,
    // the others handles of the export's (a handle is unique in a file).
    bool first = true;
    for (int32_t i = 0; i < polygon.RingCount(); ++i) {
        const GxPolyline* ring = polygon.Ring(i);
        if (ring && ring->VertexCount() > 0) {
            WritePolylineRecord(file.Lines(), *ring, true, polygon, origin, first);
            first = false;
        }
    }
    return file.Flush();
}

bool WriteDxfText(DxfFile& file, const GxText& text, const Point2d& origin)
{
    DxfLines out = file.Lines();
    const Point2d insertion = Relative(text.Insertion(), origin);
    EntityHead(out, "TEXT", text);
    out.PairReal("  10", insertion.x);
    out.PairReal("  20", insertion.y);
    out.PairReal("  40", GxText::CapHeight());
    out.Pair("  1", ValueText(text.Text()));
    return file.Flush();
}

bool WriteDxfTail(DxfFile& file)
{
    DxfLines out = file.Lines();
    Lines(out, {"0", "ENDSEC", "0", "EOF"});
    return file.Flush();
}

namespace {

int ExportDxfInto(DxfFile& file, DrawingDatabase& database, const std::string& path)
{
    const Point2d origin = database.WorkAreaCentre();
    GxBlock* model = database.CurrentBlock();
    if (!file.Open(path))
        return kDxfCannotCreate;
    PrepareDxfExport(file, database);
    bool written = WriteDxfHeader(file, database, origin) && WriteDxfBlocks(file, database, origin);
    if (model) {
        for (GxEntity* entity : model->Entities()) {
            if (!written)
                break;
            if (entity->IsKindOf(&GxLine::classDescriptor))
                written = WriteDxfLine(file, static_cast<const GxLine&>(*entity), origin);
            else if (entity->IsKindOf(&GxArc::classDescriptor))
                written = WriteDxfArc(file, static_cast<const GxArc&>(*entity), origin);
            else if (entity->IsKindOf(&GxCircle::classDescriptor))
                written = WriteDxfCircle(file, static_cast<const GxCircle&>(*entity), origin);
            else if (entity->IsKindOf(&GxDimension::classDescriptor))
                written = WriteDxfDimension(file, static_cast<const GxDimension&>(*entity), origin);
            else if (entity->IsKindOf(&GxPolyline::classDescriptor))
                written = WriteDxfPolyline(file, static_cast<const GxPolyline&>(*entity), *entity, origin);
            else if (entity->IsKindOf(&GxPolyPolygon::classDescriptor))
                written = WriteDxfPolyPolygon(file, static_cast<const GxPolyPolygon&>(*entity), origin);
            else if (entity->IsKindOf(&GxText::classDescriptor))
                written = WriteDxfText(file, static_cast<const GxText&>(*entity), origin);
        }
    }
    written = written && WriteDxfTail(file);
    if (!written) {
        file.Abandon();
        return kDxfWriteFailed;
    }
    return file.Commit() ? kDxfSaved : kDxfWriteFailed;
}

}  // namespace

int ExportDxf(DrawingDatabase& database, const std::string& path, int* error)
{
    DxfFile file;
    const int result = ExportDxfInto(file, database, path);
    if (error)
        *error = result == kDxfSaved ? 0 : file.Error();
    return result;
}
