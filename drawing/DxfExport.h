// The DXF output of a drawing ("dxfout"): a text file of the header, the five tables (VPORT, LTYPE,
// LAYER, STYLE, DIMSTYLE), one anonymous block per dimension holding its generated primitives, and the
// entities of the Model block: lines, arcs, circles, dimensions, polylines (with bulges and widths),
// the rings of poly-polygons as closed polylines, and texts. Images and the camera-array simulation are
// not exported.
//
// Coordinates are written relative to the drawing's origin point (the "DXF Origin" marker that "setorg"
// sets), blocks included. Every line ends with CR LF; numbers use the C locale, "%f" six decimals.
// Colour 62 is never negative: an entity's own RGB colour becomes the nearest colour index.
//
// Every record has a handle of its own and the header's handle seed lies above them all, so readers
// keep every record (a reader numbers records without a handle itself, and its numbers may clash with
// ours). Entities keep their drawing handles; the other records (table entries, blocks and what they
// hold, vertices, sequence ends, the rings of a poly-polygon after the first) are numbered from above
// the entities'. Layer names that DXF forbids are written in a form it allows (DxfLayerNames).
//
// The file is written beside the target and put in place only once every byte is written, so a failed
// export leaves no half file and an existing file as it was.
#pragma once

#include "drawing/DxfEntitySink.h"
#include "drawing/Point2d.h"
#include "platform/SafeFileWriter.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

class DrawingDatabase;
class GxArc;
class GxCircle;
class GxDimension;
class GxEntity;
class GxLayer;
class GxLayerList;
class GxLine;
class GxPolyline;
class GxPolyPolygon;
class GxText;

// What the records of one export share: the handles of the records that are not the drawing's
// entities, and the DXF names of the layers.
struct DxfExportState {
    uint64_t nextHandle = 1;
    uint64_t handleSeed = 1;  // the header's $HANDSEED: above every handle of the file
    std::unordered_map<const GxLayer*, std::string> layerNames;

    uint64_t TakeHandle() { return nextHandle++; }
};

// DXF group and value lines into a string.
class DxfLines {
public:
    explicit DxfLines(std::string& out, DxfExportState* state = nullptr) : out_(out), state_(state) {}

    // The text as one line.
    void Line(std::string_view text)
    {
        out_.append(text);
        out_.append("\r\n");
    }
    void Pair(std::string_view group, std::string_view value)
    {
        Line(group);
        Line(value);
    }
    // "%f" of the value as one line.
    void Real(double value);
    void Integer(int64_t value);
    // Upper-case hexadecimal without leading zeros.
    void Hex(uint64_t value);
    void PairReal(std::string_view group, double value)
    {
        Line(group);
        Real(value);
    }
    void PairInteger(std::string_view group, int64_t value)
    {
        Line(group);
        Integer(value);
    }
    // Group 5 with a handle of the export's own (none without an export state).
    void NewHandle();
    DxfExportState* State() const { return state_; }

private:
    std::string& out_;
    DxfExportState* state_;
};

// The file being exported: text collected in memory and handed to the safe writer in large pieces.
class DxfFile {
public:
    // False when the new file cannot be created beside the target.
    bool Open(const std::string& path);
    // Writes what is collected once it is large; false when a write failed (and from then on).
    bool Flush(bool force = false);
    // Writes the rest and puts the file in place; false (no file left) when anything failed.
    bool Commit();
    void Abandon() { writer_.Abandon(); }
    // The system's error number behind the first failure of Open, Flush or Commit (0: none).
    int Error() const { return error_; }

    // The text not yet written.
    std::string& Text() { return text_; }
    DxfLines Lines() { return DxfLines(text_, &state_); }
    DxfExportState& State() { return state_; }

private:
    SafeFileWriter writer_;
    std::string text_;
    DxfExportState state_;
    bool failed_ = false;
    int error_ = 0;
};

// The blocks of the dimensions: each sink entity lies on layer "0" without colour, its coordinates
// relative to the origin, with a handle from the export's state (or the sink's own). The text goes to
// `blocksText`, or to the given string (the export's file text, so large drawings are not held twice).
class DxfTextSink : public DxfEntitySink {
public:
    explicit DxfTextSink(const Point2d& origin = Point2d()) : origin_(origin), out_(&blocksText), state_(&ownState_) {}
    DxfTextSink(std::string& out, const Point2d& origin, DxfExportState& state)
        : origin_(origin), out_(&out), state_(&state)
    {
    }

    void AddPolyline(int32_t count, const Point2d* points) override;
    void AddPolygon(int32_t count, const Point2d* points) override;
    void AddArc(const Point2d& centre, double radius, double startAngle, double endAngle) override;
    void AddCircle(const Point2d& centre, double radius) override;
    void AddText(const Point2d& insertion, double height, double angle, const char* text, bool centred,
                 TextStyle* style) override;

    std::string blocksText;
    // How many records a sink of its own handle numbered.
    uint64_t HandlesTaken() const { return ownState_.nextHandle - 1; }

private:
    DxfLines Lines() const { return DxfLines(*out_, state_); }

    Point2d origin_;
    std::string* out_;
    DxfExportState ownState_;
    DxfExportState* state_;
};

// The DXF name of each layer of the list. A name DXF allows stays as it is; in others every character
// DXF forbids in names (< > / \ " : ; ? * | = ` , control characters, anything beyond ASCII) becomes
// "_" and its code in hexadecimal ("图层1" gives "_56FE_5C421"), and a name longer than DXF's 255
// characters is cut to them. A name that would then equal an earlier layer's (DXF names ignore case)
// takes "_2", "_3", ... (cut shorter where the suffix needs the room). So the same drawing always
// gives the same names, and different layers stay different.
std::unordered_map<const GxLayer*, std::string> DxfLayerNames(const GxLayerList& layers);
// The name with the characters DXF forbids written as above and cut to 255 characters (no check
// against other names).
std::string DxfLayerName(std::string_view name);

// The colour index 1-255 nearest to the colour; black gives 7, the foreground colour.
int16_t DxfColorIndexOf(uint32_t rgb);
// The entity's group 62: its colour index 0-256 as it stands, its own RGB colour as the nearest index.
int16_t DxfEntityColor(const GxEntity& entity);

// Numbers the records of the export (the file's state): from above every handle of the drawing, the
// handle seed above the last record, and names the layers.
void PrepareDxfExport(DxfFile& file, DrawingDatabase& database);
// The header and the tables, and the start of the blocks section (up to and including "BLOCKS").
bool WriteDxfHeader(DxfFile& file, DrawingDatabase& database, const Point2d& origin);
// One block per dimension of the Model block, named "*U" and the entity's index in the block, holding
// its generated primitives; then the end of the blocks section and the start of the entities section
// (up to and including "ENTITIES").
bool WriteDxfBlocks(DxfFile& file, DrawingDatabase& database, const Point2d& origin);
bool WriteDxfLine(DxfFile& file, const GxLine& line, const Point2d& origin);
bool WriteDxfArc(DxfFile& file, const GxArc& arc, const Point2d& origin);
bool WriteDxfCircle(DxfFile& file, const GxCircle& circle, const Point2d& origin);
bool WriteDxfDimension(DxfFile& file, const GxDimension& dimension, const Point2d& origin);
// POLYLINE, one VERTEX per vertex with its widths and bulge, SEQEND; closed when the polyline is.
bool WriteDxfPolyline(DxfFile& file, const GxPolyline& polyline, const GxEntity& owner, const Point2d& origin);
// Each ring as a closed POLYLINE on the poly-polygon's layer and colour.
bool WriteDxfPolyPolygon(DxfFile& file, const GxPolyPolygon& polygon, const Point2d& origin);
bool WriteDxfText(DxfFile& file, const GxText& text, const Point2d& origin);
bool WriteDxfTail(DxfFile& file);

enum DxfExportResult : int {
    kDxfSaved = 0,
    kDxfCannotCreate = 1,  // the file cannot be created
    kDxfWriteFailed = 2,   // a write failed: no file was left
};
// Names the dimensions' blocks ("*U" and the entity's index in the Model block) and writes the drawing.
// On failure `error` (when given) receives the system's error number behind it (ENOSPC, EACCES, ...).
int ExportDxf(DrawingDatabase& database, const std::string& path, int* error = nullptr);
