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
// The file is written beside the target and put in place only once every byte is written, so a failed
// export leaves no half file and an existing file as it was.
#pragma once

#include "drawing/DxfEntitySink.h"
#include "drawing/Point2d.h"
#include "platform/SafeFileWriter.h"

#include <cstdint>
#include <string>
#include <string_view>

class DrawingDatabase;
class GxArc;
class GxCircle;
class GxDimension;
class GxEntity;
class GxLine;
class GxPolyline;
class GxPolyPolygon;
class GxText;

// DXF group and value lines into a string.
class DxfLines {
public:
    explicit DxfLines(std::string& out) : out_(out) {}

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

private:
    std::string& out_;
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

    // The text not yet written.
    std::string& Text() { return text_; }
    DxfLines Lines() { return DxfLines(text_); }

private:
    SafeFileWriter writer_;
    std::string text_;
    bool failed_ = false;
};

// The blocks of the dimensions: each sink entity lies on layer "0" without handle or colour, its
// coordinates relative to the origin. The text goes to `blocksText`, or to the given string (the
// export's file text, so large drawings are not held twice).
class DxfTextSink : public DxfEntitySink {
public:
    explicit DxfTextSink(const Point2d& origin = Point2d()) : origin_(origin), out_(&blocksText) {}
    DxfTextSink(std::string& out, const Point2d& origin) : origin_(origin), out_(&out) {}

    void AddPolyline(int32_t count, const Point2d* points) override;
    void AddPolygon(int32_t count, const Point2d* points) override;
    void AddArc(const Point2d& centre, double radius, double startAngle, double endAngle) override;
    void AddCircle(const Point2d& centre, double radius) override;
    void AddText(const Point2d& insertion, double height, double angle, const char* text, bool centred,
                 TextStyle* style) override;

    std::string blocksText;

private:
    Point2d origin_;
    std::string* out_;
};

// The colour index 1-255 nearest to the colour; black gives 7, the foreground colour.
int16_t DxfColorIndexOf(uint32_t rgb);
// The entity's group 62: its colour index 0-256 as it stands, its own RGB colour as the nearest index.
int16_t DxfEntityColor(const GxEntity& entity);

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
int ExportDxf(DrawingDatabase& database, const std::string& path);
