// The SHX text style of a drawing: a main shape font for ordinary characters and a big font for
// double-byte (GBK) characters, turning strings into straight strokes. One per database; dimensions
// draw and measure their texts with it, the DXF output writes its strokes as lines, and it is saved
// in the project file after the object records. Text entities do not use it (they are TrueType).
//
// Glyph coordinates are in percent of the font height: a main-font glyph reaches from y = 0 to
// y = 100 at its cap height, so a text height h scales them by h / 100. Strings are UTF-8 and are
// decoded into code points; a code point that the main font lacks is looked up in the big font by its
// GBK code. A character found in neither font, or whose glyph runs out of work (a damaged font,
// see ShxFont.h), draws a question mark of advance 60. A text's glyphs share the work bound of one
// text.
//
// Fonts are found by name: a name without extension gets ".shx"; a file that does not exist as named
// is looked for by its file name in the font search path (a process-wide list of folders separated by
// "," or ";", empty unless set). A font's bytes are read once, when it is selected.
//
// Threads. Layout uses the fonts' scale and advance: one style must not lay out text on two threads
// at once (the database's style is used by the command thread).
#pragma once

#include "display/ShxFont.h"
#include "drawing/Point2d.h"

#include <cstdint>
#include <string>
#include <string_view>

class ProjectArchive;
class StrokeBuffer;
class ViewContext;

// Where laid-out strokes go besides a view. The DXF output's sink derives from it.
class StrokeSink {
public:
    virtual ~StrokeSink() = default;
    virtual void AddPolyline(int32_t count, const Point2d* points) = 0;
};

class TextStyle {
public:
    // Names are kept to this many characters.
    static constexpr size_t kMaxNameLength = 511;

    TextStyle() = default;
    TextStyle(const TextStyle&) = delete;
    TextStyle& operator=(const TextStyle&) = delete;

    // The process-wide font search path.
    static void SetFontSearchPath(std::string_view directories);
    static std::string FontSearchPath();

    // Selects the main font. The same name (any letter case) changes nothing. The stored name is the
    // file name without its folder when the file is a main font; otherwise the name as given, and the
    // font stays empty unless that name itself loads.
    void SetFont(std::string_view name);
    // Selects the big font; an empty name, or one that cannot be found or is no big font, removes it.
    void SetBigFont(std::string_view name);
    // Selects the other style's fonts where the names differ and copies its style values.
    TextStyle& CopyFrom(const TextStyle& other);

    // The strokes of one character in glyph units and its advance (y always 0). Code 0 gives a text
    // cursor mark of no advance, 32 no strokes and the advance of "A", 0xA1E3 the degree sign (176).
    bool GetGlyphStrokes(uint32_t code, Point2d& advance, StrokeBuffer& buffer);
    // The strokes of one character scaled to the height (and width factor), sheared by the oblique
    // angle, mirrored in the x axis when asked, and placed at the pen, which moves on by the advance.
    bool PlaceGlyph(uint32_t code, double height, double widthFactor, double oblique, bool mirror, Point2d& pen,
                    StrokeBuffer& buffer);
    // Lays the text out from the insertion point along +x, then turns it by the angle about the
    // insertion point, or, centred, about the middle of the text box, which lands on the insertion
    // point. Each stroke becomes an open polyline of the view. False for a null text.
    bool DrawText(const Point2d& insertion, double height, double angle, const char* text, bool centred,
                  ViewContext& view);
    // The same layout into a stroke sink.
    bool WriteDxfText(const Point2d& insertion, double height, double angle, const char* text, bool centred,
                      StrokeSink& sink);
    // size.x = the summed advance at that height, size.y = the height (0 for an empty text). False for
    // a null text.
    bool GetTextExtent(const char* text, double height, Point2d& size);

    // Main font name, big font name (strings), style flags (i16), four style values (f64).
    bool Save(ProjectArchive& archive) const;
    // The same fields; a non-empty name selects its font (an absolute path as it is, a relative name by its
    // file name in the search path only). False at the first failed read (what was read before stays).
    bool Load(ProjectArchive& archive);

    const std::string& MainFontName() const { return mainFontName_; }
    const std::string& BigFontName() const { return bigFontName_; }
    const ShxFont& MainFont() const { return mainFont_; }
    const ShxFont& BigFont() const { return bigFont_; }
    // Stored and restored with the project file; nothing else reads them.
    int16_t styleFlags = 0;
    double styleValues[4] = {0.0, 0.0, 0.0, 0.0};

private:
    void RemoveBigFont();
    // The glyph's strokes from the main font, else from the big font; false when neither has it.
    bool ReadFontGlyph(uint32_t code, Point2d& advance, StrokeBuffer& buffer);
    bool LayOut(const Point2d& insertion, double height, double angle, const char* text, bool centred,
                StrokeSink& sink);

    std::string mainFontName_;
    std::string bigFontName_;
    ShxFont mainFont_;
    ShxFont bigFont_;
};
