// TrueType text: a string turned into filled geometry. The native outline of every character comes
// from FreeType; its quadratic (and, for CFF fonts, cubic) pieces are flattened into closed contours,
// each contour is marked outer boundary or hole, and the GLU tessellator turns the contours of each
// glyph into triangle strips. The text entity draws its string this way.
//
// Coordinates are doubles in the units of the requested font height (the cell height, ascent plus
// descent, as a CAD font height is meant), placed at the caller's origin, y up.
//
// Faces. A face name that is a font file's path uses that file. Any other name (the text entity asks
// for "txt", which names no installed face) gets the DejaVu Sans family of fonts-dejavu-core, in its
// bold, oblique or bold oblique face as asked, so the outlines are the same on every machine.
//
// Threads and speed. A TrueTypeText object belongs to one thread. The FreeType faces behind it are
// opened once per thread and kept for the thread's lifetime, and so are the outlines and triangle
// strips of the glyphs built on it, relative to their origin (regenerating a drawing draws the same
// few characters at one size over and over; tessellating costs far more than copying).
#pragma once

#include "drawing/DynArray.h"
#include "drawing/Point2d.h"
#include "drawing/SimpleList.h"

#include <cstdint>
#include <string>
#include <vector>

// The metrics of one glyph, in device units as the font was created (integers, as the system's glyph
// metrics are): black box size, black box origin (its upper-left corner relative to the glyph's
// origin on the baseline) and the cell increment (advance).
struct GlyphMetrics {
    int32_t blackBoxX = 0;
    int32_t blackBoxY = 0;
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t cellIncX = 0;
    int32_t cellIncY = 0;
};

// One closed contour of a glyph; the last point repeats the first.
class GlyphContour {
public:
    static constexpr int32_t kGrowBy = 512;

    // Room for n points (n + the grow step when it grows, the points kept); the count becomes n.
    // Null when no memory is left.
    Point2d* SetSize(int32_t n);
    void Add(const Point2d& point) { points_.Add(point); }
    int32_t Count() const { return points_.Count(); }
    const Point2d* Points() const { return points_.Data(); }
    const Point2d& Last() const { return points_[points_.Count() - 1]; }
    // The contour as the tessellator sees it and whether it is a hole: a contour that winds against
    // the font's outer contours (TrueType fonts wind outer contours clockwise, CFF fonts
    // counter-clockwise).
    bool ToVertexList(const Point2d*& points, int32_t& count, bool& hole, bool outerClockwise) const;

private:
    DynArray<Point2d> points_{kGrowBy};
};

using ContourList = SimpleList<GlyphContour>;

// A triangle strip: every three consecutive vertices (i - 2, i - 1, i) form a triangle.
struct TriangleStrip {
    std::vector<Point2d> vertices;
};
// The strips of one glyph.
struct TriangleStripSet {
    std::vector<TriangleStrip> strips;
};
using TriangleStripList = SimpleList<TriangleStripSet>;

class GlyphOutline {
public:
    // AddPoint flags: 1 appends; 2 and 3 append and then start a new empty contour (3 after the
    // last contour of the glyph).
    static constexpr int32_t kPoint = 1;
    static constexpr int32_t kEndContour = 2;
    static constexpr int32_t kEndLastContour = 3;

    // The contours of one character (Build's steps in TrueTypeText.cpp). False when the face cannot
    // be opened, or the character has no outline (a space has none).
    bool Build(uint32_t code, const char* face, double height, double width, bool bold, bool italic, bool underline,
               double originX, double originY, double scale, GlyphMetrics& metrics, int32_t subdivisions);
    // Appends to the last contour (making one when there is none); a flag other than 1 then starts a
    // new empty contour.
    void AddPoint(double x, double y, int32_t flag);
    // Starts a new empty contour after one that is closed already.
    void EndContour();
    // The glyph's triangle strips; false when the tessellator fails.
    bool ToTriangleStrips(TriangleStripSet& strips) const;
    // The same, for contours placed at the origin.
    bool TessellateContours(TriangleStripSet& strips) const;

    uint32_t Code() const { return code_; }
    const ContourList& Contours() const { return contours_; }
    // True when the font's outer contours wind clockwise (TrueType outlines).
    bool OuterClockwise() const { return outerClockwise_; }

private:
    // Builds the outline from the font, at the origin (0, 0).
    bool BuildFromFont(const std::string& file, double height, double width, double scale, GlyphMetrics& metrics,
                       int32_t subdivisions);

    uint32_t code_ = 0;
    bool outerClockwise_ = true;
    ContourList contours_;
    // Where the glyph was placed and which kept glyph it copies (empty: none).
    Point2d origin_;
    std::string cacheKey_;
};

using GlyphOutlineList = SimpleList<GlyphOutline>;

class TrueTypeText {
public:
    // Frees what a previous call built, then builds one glyph per character of the UTF-8 text from x
    // on: x moves by each glyph's cell increment plus its black box origin, or by `width` for a
    // character without an outline; after the last character y moves down by its vertical increment.
    // False only for a null text.
    bool BuildOutlines(const char* text, const char* face, double height, double width, bool bold, bool italic,
                       bool underline, double& x, double& y, int32_t subdivisions);
    // Empties the list, then appends the strip set of every glyph whose tessellation succeeded; true
    // when the list holds at least one set.
    bool GetTriangleStrips(TriangleStripList& out) const;

    const GlyphOutlineList& Glyphs() const { return glyphs_; }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
    GlyphOutlineList glyphs_;
};

// Quadrant winding test of a point against a closed polygon: -1 outside, 0 on the boundary, 1 inside
// with counter-clockwise winding, 2 inside with clockwise winding.
int16_t PointInContour(const Point2d& point, const Point2d* vertices, int32_t count);
// The winding of a contour, by the first centroid of three consecutive points that lies inside it:
// 1 counter-clockwise, 2 clockwise, 0 when none does (or the contour has at most 2 points).
int16_t ContourWinding(const Point2d* points, int32_t count);
// True unless the contour winds clockwise.
bool IsOuterContour(const Point2d* points, int32_t count);
// The flattened quadratic piece from a through control b to c in n steps: a, then the samples (the
// last exactly c), a sample equal in x and y to the one before it left out.
void FlattenQuadratic(const Point2d& a, const Point2d& b, const Point2d& c, int32_t n, std::vector<Point2d>& out);
// The same for a cubic piece with controls b1 and b2.
void FlattenCubic(const Point2d& a, const Point2d& b1, const Point2d& b2, const Point2d& c, int32_t n,
                  std::vector<Point2d>& out);
