// Compiled SHX shape fonts: recognition of the three file variants (shape font, unicode font, big
// font) by their layout, an index from character code to the file offset of the code's shape bytes,
// and the interpreter that runs those bytes into shape primitives (ShxFontInterpreter.cpp).
//
// One object can hold a main table (from a shape or unicode font) and a big-font table (from a big
// font); the text style keeps one object for each. Loading a table keeps its index and the file's
// bytes (the first kMaxKeptBytes of them) in memory: a glyph read runs the bytes from the glyph's
// offset, at most the largest shape of its table, without going back to the file.
//
// Work. A subshape (code 7) runs another glyph inside the current one, nested at most kMaxNesting
// deep; a damaged font whose shapes call each other several times would multiply the work by every
// level. So a glyph may run at most kMaxGlyphWork commands, its subshapes' included, and a text laid
// out inside an ShxTextWork at most kMaxTextWork. A glyph that runs out is missing (ReadGlyph gives
// false and adds nothing), and a glyph that ran out on its own bound is remembered as missing, so it
// costs nothing the next time.
//
// File layouts (little-endian; offsets from the start of the file; every shape is its name, a zero
// byte and its shape bytes; the first shape of every index, code 0, holds the font's name, then above,
// below and modes as unsigned bytes):
// - shape font: 28 header bytes, N (i16, entries including code 0), N entries {u16 code, u16 byte
//   count}, then the shapes back to back in index order;
// - unicode font: 25 header bytes, N (i16), a zero word, L (u16) and the L bytes of the
//   font-information shape, then N - 1 records {u16 code, u16 byte count, the bytes};
// - big font: 27 header bytes, N (i16), R (i16, 1 to 20 escape ranges), 4R bytes of ranges, then N
//   entries {u16 code, u16 byte count, i32 file offset}.
// The header text is never examined.
//
// Threads. The interpreter keeps its pen position, saved position, nesting depth and work per thread,
// and a font object its scale, last advance and missing glyphs: one font object must not lay out text
// on two threads at once.
#pragma once

#include "drawing/DynArray.h"

#include <cstdint>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

class ShapeComposite;
struct ShapePoint;

struct ShxCodeEntry {
    uint32_t code;
    int32_t offset;
};

// Code to file offset, sorted by code (unsigned) for binary search.
class ShxCodeTable {
public:
    explicit ShxCodeTable(int32_t growBy) : entries_(growBy) {}

    // The offset slot of the code; an absent code is inserted at its sorted place with offset 0.
    int32_t& FindOrInsert(uint32_t code);
    // The code's offset, or -1.
    int32_t Lookup(uint32_t code) const;
    // Room for n more entries (the table's grow step, or the step plus n when n is larger).
    void Reserve(int32_t n) { entries_.Reserve(n); }
    // Empties the table and frees its storage.
    void RemoveAll() { entries_.Clear(); }

    int32_t Count() const { return entries_.Count(); }
    const ShxCodeEntry& At(int32_t index) const { return entries_[index]; }

private:
    // The index of the first entry whose code is not below `code`.
    int32_t LowerBound(uint32_t code) const;

    DynArray<ShxCodeEntry> entries_;
};

class ShxFont {
public:
    // Table selectors: 2 the main table, any other value the big-font table.
    static constexpr int32_t kBigTable = 1;
    static constexpr int32_t kMainTable = 2;
    // File types of Detect and Load.
    static constexpr int32_t kBigFontFile = 1;
    static constexpr int32_t kMainFontFile = 2;
    static constexpr int32_t kMainAndBigFontFile = 3;
    // Kinds: mainKind 1 shape font, 3 unicode font; bigKind 2; 0 none.
    static constexpr int32_t kShapeFontKind = 1;
    static constexpr int32_t kBigFontKind = 2;
    static constexpr int32_t kUnicodeFontKind = 3;
    // Subshape calls nest at most this deep: a damaged font whose shapes call each other in a circle
    // must not recurse without end. Fonts nest one or two levels.
    static constexpr int32_t kMaxNesting = 16;
    // Commands (and code 9 and 13 steps) one glyph may run, and all glyphs of one text (ShxTextWork).
    // A real glyph runs a few hundred at most, and a dimension text a few dozen glyphs.
    static constexpr int32_t kMaxGlyphWork = 10000;
    static constexpr int32_t kMaxTextWork = 100000;
    // A file's bytes beyond this are not kept; glyphs there read as empty. Real fonts are a few MB.
    static constexpr size_t kMaxKeptBytes = size_t(64) << 20;

    ShxFont();
    virtual ~ShxFont();
    ShxFont(const ShxFont&) = delete;
    ShxFont& operator=(const ShxFont&) = delete;

    // Advance 0 and scale 1; the selected table's above, below, largest shape and path are reset and
    // the table is emptied. The kinds stay.
    void Clear(int32_t table);
    // Runs the main and the big test; true when either accepts. type: 2 main font, 1 big font, 3 both.
    // The tests leave the values they read in this object, so callers use a scratch font.
    bool Detect(const std::string& path, int32_t& type);
    // Recognises the file and loads one table from it: the main table from a main font (also from a
    // file that passes both tests), else the big table. type (may be null): 2 after a main table, 1
    // after a big table.
    bool Load(const std::string& path, int32_t* type);
    // Interprets the shape bytes of one code into the composite; false when the table has no such
    // code or the glyph ran out of work.
    bool ReadGlyph(uint16_t code, int32_t table, ShapeComposite& composite);
    // Runs one shape's bytes (its name first) into the composite; false when the glyph ran out of
    // work, and what this glyph added is removed again when it is the outermost shape.
    bool Interpret(ShapeComposite& composite, int32_t table, std::span<const uint8_t> bytes);
    // Start angle, in degrees, of a bulge arc of the chord (dx, dy) with that span and bulge byte.
    static double BulgeStartAngle(double dx, double dy, double span, int32_t bulge);

    int32_t MainAbove() const { return mainAbove_; }
    int32_t MainBelow() const { return mainBelow_; }
    int32_t MainKind() const { return mainKind_; }
    int32_t BigAbove() const { return bigAbove_; }
    int32_t BigBelow() const { return bigBelow_; }
    int32_t BigKind() const { return bigKind_; }
    // Removes the big font: both kind fields 0 (the text style's SetBigFont(null)).
    void ResetKinds() { mainKind_ = bigKind_ = 0; }
    int32_t MainMaxBytes() const { return mainMaxBytes_; }
    int32_t BigMaxBytes() const { return bigMaxBytes_; }
    const ShxCodeTable& MainTable() const { return mainTable_; }
    const ShxCodeTable& BigTable() const { return bigTable_; }
    // The path the table was loaded from.
    const std::string& TablePath(int32_t table) const { return table == kMainTable ? mainPath_ : bigPath_; }
    // Advance of the glyph interpreted last, in font units (the pen's final x times above).
    double Advance() const { return advance_; }
    double Scale() const { return scale_; }

private:
    // The tests and index loaders of the three variants (ShxFont.cpp).
    int32_t MainTest(const std::string& path);
    bool ShapeTest(const std::string& path);
    bool UnicodeTest(const std::string& path);
    bool BigTest(const std::string& path);
    bool LoadShapeIndex(const std::string& path);
    bool LoadUnicodeIndex(const std::string& path);
    bool LoadBigIndex(const std::string& path);
    // Keeps the file's bytes for the glyph reads of the table.
    bool KeepBytes(const std::string& path, std::vector<uint8_t>& bytes);

    // The interpreter's steps (ShxFontInterpreter.cpp).
    void OctantArc(double radius, uint8_t octants, double startOffset, double endOffset, bool pendown,
                   std::vector<ShapePoint>& points, ShapeComposite& composite);
    void Bulge(double dx, double dy, int32_t bulge, bool penDown, std::vector<ShapePoint>& points,
               ShapeComposite& composite);
    void ArcTo(double radius, double startDegrees, double endDegrees, bool clockwise, bool fullCircle,
               bool penDown, std::vector<ShapePoint>& points, ShapeComposite& composite);
    static void FlushPolyline(std::vector<ShapePoint>& points, ShapeComposite& composite);
    static void AddArc(const ShapePoint& centre, const ShapePoint& first, const ShapePoint& second,
                       ShapeComposite& composite);
    static void AddLine(const ShapePoint& from, const ShapePoint& to, ShapeComposite& composite);

    int32_t bigAbove_ = 0;
    int32_t bigBelow_ = 0;
    int32_t bigKind_ = 0;
    int32_t mainAbove_ = 0;
    int32_t mainBelow_ = 0;
    int32_t mainKind_ = 0;
    double advance_ = 0.0;
    ShxCodeTable mainTable_{256};
    ShxCodeTable bigTable_{1024};
    int32_t mainMaxBytes_ = 0;
    int32_t bigMaxBytes_ = 0;
    std::string mainPath_;
    std::string bigPath_;
    std::vector<uint8_t> mainBytes_;
    std::vector<uint8_t> bigBytes_;
    // Glyphs that ran out of their own work bound.
    std::unordered_set<uint16_t> mainOverWork_;
    std::unordered_set<uint16_t> bigOverWork_;
    double scale_ = 1.0;
};

// Bounds the work of one text: while one lives, the glyphs read on its thread together run at most
// ShxFont::kMaxTextWork commands, and the glyphs after that are missing. An inner one joins the
// outer one's count.
class ShxTextWork {
public:
    ShxTextWork();
    ~ShxTextWork();
    ShxTextWork(const ShxTextWork&) = delete;
    ShxTextWork& operator=(const ShxTextWork&) = delete;
};
